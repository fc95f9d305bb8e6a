/*
 * Turns a shape number, a colour and a few sizes into a housing body, and reads, writes and copies
 * such bodies. Both readers collect a full set of values and perhaps a stored mesh, then hand them
 * to Create, which adopts that mesh or has one looked up or built by key, and afterwards derives
 * the front and rear points. Both writers put out the values, and add the mesh only when the
 * project supplied it. Origin and power-connector location are not written: the caller passes them
 * in again on reading, and they count towards the mesh key.
 */
#include "Model/Base/Geometry/LightingFixtureBody.h"

#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Geometry/FixtureBodyShapes.h"

#include <new>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::Types::Ref;
using Core::Types::String;
using Core::Types::Composite::Vector3f;

namespace
{

// These names are the stored format. A renamed key would not fail on old projects: the value would
// quietly read as its default. "BodyModel" holds the shape number, while the mesh itself goes
// under "BodyGeometry" or "BodyGeometryHash".
const String ShapeKey(u"BodyModel");
const String ColorKey(u"BodyColor");
const String WidthKey(u"BodyWidth");
const String HeightKey(u"BodyHeight");
const String LengthKey(u"BodyLength");
const String ApertureWidthKey(u"BodyApertureWidth");
const String GeometryKey(u"BodyGeometry");
const String GeometryHashKey(u"BodyGeometryHash");

} // namespace

LightingFixtureBody::LightingFixtureBody(Document* document, bool hasStoredGeometry, const Vector3f& origin,
                                         std::int32_t powerConnectorLocation, const Values& values)
    : Body(document), storedGeometry(hasStoredGeometry), origin(origin), powerConnectorLocation(powerConnectorLocation),
      values(values)
{
}

LightingFixtureBody::~LightingFixtureBody() = default;

LightingFixtureBody* LightingFixtureBody::Create(Document* document, Ref<StoredBodyModel> stored,
                                                 const Vector3f& origin, std::int32_t powerConnectorLocation,
                                                 const Values& values)
{
    // The test for a stored mesh has to come before the move below, which empties the reference.
    auto* body =
        new (std::nothrow) LightingFixtureBody(document, stored != nullptr, origin, powerConnectorLocation, values);
    if (body == nullptr)
        return nullptr;
    // A supplied mesh is taken as it is; its key is not compared with the one the values would
    // give.
    if (stored)
        *body->BodyModel.GetValuePointer() = std::move(stored);
    else
        body->BuildGeometry();
    body->UpdateReferencePoints();
    return body;
}

std::uint32_t LightingFixtureBody::ComputeGeometryKey(const Vector3f& origin, std::int32_t powerConnectorLocation,
                                                      const Values& values)
{
    using FixtureBodyShapes::FoldKey;
    std::uint32_t key = GeometryKeySeed;
    FoldKey(key, origin);
    FoldKey(key, std::uint32_t(values.Shape));
    // The colour is no input of FixtureBodyShapes::Add, yet it counts here, so housings that
    // differ only in colour are looked up under different keys.
    FoldKey(key, FixtureBodyShapes::ColorWord(values.Color));
    FoldKey(key, origin);
    FoldKey(key, values.Width);
    FoldKey(key, values.Height);
    FoldKey(key, values.Length);
    FoldKey(key, values.ApertureWidth);
    // The raw number is folded, so locations 0 and 7 give different keys although neither adds a
    // connector.
    FoldKey(key, std::uint32_t(powerConnectorLocation));
    return key;
}

void LightingFixtureBody::BuildGeometry()
{
    // The cast keeps the 32 bits and changes only their reading: 0xFFFFFFFF becomes -1.
    FixtureBodyShapes::AssignKeyedModel(
        *this, static_cast<std::int32_t>(GetGeometryKey()), [this](BodyModelBuilder& builder) {
            // The braces fill Dimensions by position. Width, height, length and aperture width are
            // all floats, so a swapped pair would still compile and give a wrong housing.
            FixtureBodyShapes::Add(builder, {origin, values.Shape, values.Width, values.Height, values.Length,
                                             values.ApertureWidth, powerConnectorLocation});
        });
}

// Works from the origin and the values alone, never from the mesh, so a stored mesh of other
// proportions does not move the points.
void LightingFixtureBody::UpdateReferencePoints()
{
    const float w = values.Width;
    const float h = values.Height;
    const float l = values.Length;
    switch (values.Shape)
    {
    // The origin is the rear end here, and the front lies half a length below it: 0.25 for length
    // 0.5.
    case FixtureBodyShapes::ConicalBackCan:
    case FixtureBodyShapes::Barrel:
        frontPoint = origin + Vector3f(0, -l / 2, 0);
        rearPoint = origin;
        break;
    // With length 0.5 and width 0.3 the front lies 0.2 below the origin; a width greater than the
    // length puts it above.
    case FixtureBodyShapes::BoxBackCan:
        frontPoint = origin + Vector3f(0, -(l - w), 0);
        rearPoint = origin;
        break;
    case FixtureBodyShapes::SnoutCan:
        frontPoint = origin + Vector3f(0, -3 * l / 4, 0);
        rearPoint = origin;
        break;
    case FixtureBodyShapes::NarrowBackBarrel:
    case FixtureBodyShapes::TaperedBarrel:
        // This comes to two thirds of the length: length 1.5 gives 2 / 2 = 1 below the origin.
        frontPoint = origin + Vector3f(0, -(4 * l / 3) / 2, 0);
        rearPoint = origin;
        break;
    case FixtureBodyShapes::LyingBox:
        // The front is offset on two axes: height 0.4 and length 0.5 give y -0.3 and z -0.25 from
        // the origin.
        frontPoint = origin + Vector3f(0, -3 * h / 4, -l / 2);
        rearPoint = origin;
        break;
    // In a body fresh from Create the points are therefore (0, 0, 0), not the origin.
    case FixtureBodyShapes::PlatedBox:
    case FixtureBodyShapes::Yoke:
    case FixtureBodyShapes::RaisedBox:
    case FixtureBodyShapes::HangingCan:
    case FixtureBodyShapes::OpenFrame:
        // These housings carry no light exit of their own: both points stay where they are.
        break;
    // Covers Can, the emitter boxes and every number without a case: the origin is the middle, so
    // length 0.5 puts the points 0.25 below and above it.
    default:
        frontPoint = origin + Vector3f(0, -l / 2, 0);
        rearPoint = origin + Vector3f(0, l / 2, 0);
        break;
    }
}

LightingFixtureBody* LightingFixtureBody::ReadTree(StreamingContext& context, const BlockTree* element,
                                                   const String& name, Document* document, const Vector3f& origin,
                                                   std::int32_t powerConnectorLocation)
{
    if (element == nullptr || !(element->GetName() == name))
        return nullptr;
    Values values;
    element->GetDword(context, ShapeKey, values.Shape);
    element->GetColor(context, ColorKey, values.Color);
    element->GetDword(context, WidthKey, values.Width);
    element->GetDword(context, HeightKey, values.Height);
    element->GetDword(context, LengthKey, values.Length);
    element->GetDword(context, ApertureWidthKey, values.ApertureWidth);
    Ref<StoredBodyModel> stored =
        StoredBodyModel::ReadTree(context, element, document, GeometryKey, GeometryHashKey);
    // One check after all the reads is enough, and it must precede Create, which would otherwise
    // build and register a mesh from half-read values.
    if (context.HasFailed())
        return nullptr;
    LightingFixtureBody* body = Create(document, std::move(stored), origin, powerConnectorLocation, values);
    if (body == nullptr)
        context.Fail(u"fixture body", u"memory ran out");
    return body;
}

LightingFixtureBody* LightingFixtureBody::ReadStream(StreamingContext& context, Core::IO::StreamReader& reader,
                                                     Document* document, const Vector3f& origin,
                                                     std::int32_t powerConnectorLocation)
{
    // The reads follow the order of WriteStream exactly; the record has no names or tags to
    // recover by.
    Values values;
    values.Shape = reader.ReadInt32();
    values.Color = Core::Types::Color::FromArgb(reader.ReadUInt32());
    values.Width = reader.ReadFloat();
    values.Height = reader.ReadFloat();
    values.Length = reader.ReadFloat();
    values.ApertureWidth = reader.ReadFloat();
    const std::uint8_t hasStored = reader.ReadUInt8();
    Ref<StoredBodyModel> stored;
    // Only 1 announces a mesh; with any other flag the body gets its mesh by key. A failed reader
    // is not asked for more.
    if (hasStored == 1 && !reader.HasFailed() && !context.HasFailed())
        stored = StoredBodyModel::ReadStream(context, reader, document);
    if (reader.HasFailed() || context.HasFailed())
    {
        context.Explain(u"fixture body", u"the record ends before its end");
        return nullptr;
    }
    LightingFixtureBody* body = Create(document, std::move(stored), origin, powerConnectorLocation, values);
    if (body == nullptr)
        context.Fail(u"fixture body", u"memory ran out");
    return body;
}

BlockTree* LightingFixtureBody::WriteTree(StreamingContext& context, const String& name, BlockTree* parent) const
{
    return WriteNewElement(context, parent, name, [&](BlockTree* element) {
        // The chain stops at the first value that cannot be added, and the result tells
        // WriteNewElement whether the element is complete.
        bool written = element->AddInt(context, ShapeKey, values.Shape) &&
                       element->AddColor(context, ColorKey, values.Color) &&
                       element->AddFloat(context, WidthKey, values.Width) &&
                       element->AddFloat(context, HeightKey, values.Height) &&
                       element->AddFloat(context, LengthKey, values.Length) &&
                       element->AddFloat(context, ApertureWidthKey, values.ApertureWidth);
        // A built mesh is left out because the values suffice to find or build it again on
        // reading.
        if (written && storedGeometry && BodyModel.Get())
            written = BodyModel.Get()->WriteTree(context, element, GeometryKey, GeometryHashKey);
        return written;
    });
}

void LightingFixtureBody::WriteStream(StreamingContext& context, Core::IO::StreamWriter& writer) const
{
    writer.WriteInt32(values.Shape);
    writer.WriteUInt32(values.Color.ToArgb());
    writer.WriteFloat(values.Width);
    writer.WriteFloat(values.Height);
    writer.WriteFloat(values.Length);
    writer.WriteFloat(values.ApertureWidth);
    // The flag and the mesh record hang on the same condition, so a 1 is always followed by a
    // mesh.
    const bool writeStored = storedGeometry && BodyModel.Get();
    writer.WriteUInt8(writeStored ? 1 : 0);
    if (writeStored)
        BodyModel.Get()->WriteStream(context, writer);
}

LightingFixtureBody* LightingFixtureBody::Clone(Document* target) const
{
    // Calls the constructor rather than Create, which would mark any mesh it is handed as stored;
    // the copy of a built housing would then start writing its mesh.
    auto* copy = new (std::nothrow) LightingFixtureBody(target, storedGeometry, origin, powerConnectorLocation, values);
    if (copy == nullptr)
        return nullptr;
    *copy->BodyModel.GetValuePointer() = StoredBodyModel::CopyToProject(BodyModel.Get(), target);
    *copy->Scale.GetValuePointer() = Scale.Get();
    // The constructor leaves the points at zero and UpdateReferencePoints is not run here, so they
    // are copied by hand.
    copy->frontPoint = frontPoint;
    copy->rearPoint = rearPoint;
    return copy;
}

} // namespace Model::Base
