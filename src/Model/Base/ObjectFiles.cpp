// The object part of the stored forms, shared by every object class, and the stream dispatch on the object kind.
#include "Core/IO/StreamReader.h"
#include "Model/Base/Camera.h"
#include "Model/Base/Object.h"
#include "Model/Base/ProjectServices.h"

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::Types::Uuid;
using Core::Types::Composite::Matrix4f;

namespace
{

// Placements farther out than this are taken for damage.
constexpr float MaxOriginDistance = 100000.0f;

// Accepts a valid matrix whose origin lies within the limit, the limit itself included. An origin
// of (60000, 80000, 0) gives 3.6e9 + 6.4e9 = 1e10, exactly the square of 100000, and passes;
// (60000, 80001, 0) does not.
bool IsUsablePlacement(const Matrix4f& m)
{
    if (!m.IsValid())
        return false;
    // Doubles hold the square of any finite float without overflow.
    const double x = m[12], y = m[13], z = m[14];
    return x * x + y * y + z * z <= static_cast<double>(MaxOriginDistance) * MaxOriginDistance;
}

// Writes the placement straight into the property's storage, or the identity in place of an
// unusable one. The flag is raised but not lowered here, so a caller can pass the same one for
// many objects; it may be null.
void StorePlacement(Object& object, const Matrix4f& placement, bool* reset)
{
    if (IsUsablePlacement(placement))
    {
        *object.Transformation.GetValuePointer() = placement;
        return;
    }
    *object.Transformation.GetValuePointer() = Matrix4f::Identity;
    if (reset)
        *reset = true;
}

void StoreLayer(Object& object, const Uuid& identifier)
{
    // An identifier equal to the default one names no layer, and the object keeps the layer it
    // has.
    if (identifier == Uuid())
        return;
    ProjectServices* project = ProjectServices::Of(&object);
    // Without a project, or with an identifier the project does not know, the layer is likewise
    // left alone.
    if (Layer* layer = project ? project->FindLayer(identifier) : nullptr)
        object.Layer.Set(layer, false);
}

// Takes the elements in storage order. A read failure is not reported here; the caller has to ask
// the reader.
Matrix4f ReadMatrix(StreamReader& reader)
{
    Matrix4f m;
    for (float& element : m.m)
        element = reader.ReadFloat();
    return m;
}

} // namespace

// Reads by key and stores as it goes, so a failure found at the end does not take back what was
// stored before it.
bool Object::ReadTreeFields(Object& object, StreamingContext& context, const BlockTree* element, bool* reset)
{
    if (!element)
        return false;
    object.ProjectItem::ReadTree(context, element);
    // Read into a copy, so that the value passes the placement check before it reaches the
    // property.
    Matrix4f placement = object.Transformation.Get();
    if (element->GetMatrix4f(context, u"Transformation", placement))
        StorePlacement(object, placement, reset);
    // The plot adjustments go directly into their properties, without that check.
    element->GetMatrix4f(context, u"PlotTopTransformation", *object.PlotTopTransformation.GetValuePointer());
    element->GetMatrix4f(context, u"PlotFrontTransformation", *object.PlotFrontTransformation.GetValuePointer());
    element->GetMatrix4f(context, u"PlotSectionTransformation", *object.PlotSectionTransformation.GetValuePointer());
    Uuid layer;
    if (element->GetGuid(context, u"Layer", layer))
        StoreLayer(object, layer);
    Uuid motionFixture;
    // Unlike the layer, the fixture is not looked up here; the object just keeps its identifier.
    if (element->GetGuid(context, u"MotionFixture", motionFixture))
        object.SetPendingMotionFixtureIdentifier(motionFixture);
    element->GetBoolFromDword(context, u"IncludeInScenes", *object.IncludeInScenes.GetValuePointer());
    element->GetBoolFromDword(context, u"Hidden", *object.Hidden.GetValuePointer());
    element->GetBoolFromDword(context, u"AffectsLight", *object.AffectsLight.GetValuePointer());
    element->GetString(context, u"Unit", *object.Unit.GetValuePointer());
    element->GetString(context, u"Note", *object.Note.GetValuePointer());
    return !context.HasFailed();
}

// Reads by position, so the order of the reads is the format itself. The object's own fields are
// gathered in locals and stored once all of them have arrived; the ProjectItem part has been read
// into the object by then.
bool Object::ReadStreamFields(Object& object, StreamingContext& context, StreamReader& reader, bool* reset)
{
    object.ProjectItem::ReadStream(context, reader);
    const Matrix4f placement = ReadMatrix(reader);
    const Matrix4f top = ReadMatrix(reader);
    const Matrix4f front = ReadMatrix(reader);
    const Matrix4f section = ReadMatrix(reader);
    const Uuid layer = reader.ReadGuid();
    const Uuid motionFixture = reader.ReadGuid();
    const bool includeInScenes = reader.ReadUInt8() != 0;
    const bool hidden = reader.ReadUInt8() != 0;
    const bool affectsLight = reader.ReadUInt8() != 0;
    Core::Types::String unit = reader.ReadString();
    Core::Types::String note = reader.ReadString();
    if (reader.HasFailed() || context.HasFailed())
    {
        // Carries a failure of the reader over to the context, where later readers look for it.
        context.SetFailed();
        return false;
    }
    StorePlacement(object, placement, reset);
    *object.PlotTopTransformation.GetValuePointer() = top;
    *object.PlotFrontTransformation.GetValuePointer() = front;
    *object.PlotSectionTransformation.GetValuePointer() = section;
    StoreLayer(object, layer);
    object.SetPendingMotionFixtureIdentifier(motionFixture);
    *object.IncludeInScenes.GetValuePointer() = includeInScenes;
    *object.Hidden.GetValuePointer() = hidden;
    *object.AffectsLight.GetValuePointer() = affectsLight;
    *object.Unit.GetValuePointer() = unit;
    *object.Note.GetValuePointer() = note;
    return true;
}

Object* Object::ReadStream(StreamingContext& context, StreamReader& reader, Document* document)
{
    // The kind comes first in the record; the reader chosen by it goes on from the position behind
    // it.
    const std::int32_t kind = reader.ReadInt32();
    if (reader.HasFailed() || context.HasFailed())
    {
        context.SetFailed();
        return nullptr;
    }
    switch (static_cast<Kind>(kind))
    {
    case Kind::Camera:
        return Camera::ReadStream(context, reader, document);
    default:
        // The readers of the other kinds join here as their classes do.
        context.SetFailed();
        return nullptr;
    }
}

} // namespace Model::Base
