// The stored forms of a static drawing, its "Static" element and its stream record, and the conversions the
// readers apply to what old files stored: polygon elements become a mesh, an old transparency and the colour of a
// one-block mesh become materials, and a mesh of several polygon blocks becomes a group of one static per block.
#include "Core/IO/ReadSupport.h"
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Objects/Group.h"
#include "Model/Base/Library/MaterialColor.h"
#include "Model/Base/Document/ProjectServices.h"
#include "Model/Base/Files/ProjectDeserializationContext.h"
#include "Model/Base/Objects/Static.h"

#include <memory>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::NonNull;
using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::IO::StreamWriter;
using Core::Types::Ref;
using Core::Types::String;

namespace
{

// ReadTree and WriteTreeContent both take the name from here, so what one writes the other finds.
// The string is built on the first call and the reference stays valid for the rest of the run.
const String& BodyKey()
{
    static const String key(u"Body");
    return key;
}

// Passed along with BodyKey by both the reader and the writer of the tree form; changing either
// name would cut off elements already stored.
const String& HashKey()
{
    static const String key(u"BodyModelHash");
    return key;
}

// The material for a polygon block's image, colour, smoothness and metallic: the reading context's shared
// conversion, or a new material when the context is not a project's.
Material* ConvertBlockMaterial(StreamingContext& context, Document* document, const BodyModel::PolygonBlock& block)
{
    // The conversion needs the project's document, not just the document the static is read into,
    // so the lookup goes through ProjectServices.
    if (auto* reading = dynamic_cast<ProjectDeserializationContext*>(&context))
        return reading->ConvertMaterialByReference(ProjectServices::ProjectDocumentOf(document), block.Image, block.Color,
                                                   block.Smoothness, block.Metallic);
    // The unique_ptr owns the material while its fields are filled and gives it up only on return;
    // the callers hand the result to SetMaterial.
    auto material = std::make_unique<Material>(document);
    *material->Image.GetValuePointer() = block.Image;
    *material->BaseColor.GetValuePointer() = MaterialColor::FromRgb8(block.Color.red, block.Color.green, block.Color.blue);
    *material->Smoothness.GetValuePointer() = block.Smoothness;
    *material->Metallic.GetValuePointer() = block.Metallic;
    return material.release();
}

// The material for an old transparency on top of the material read (or none), white: the reading context's
// shared conversion, or a new material when the context is not a project's.
Material* ConvertTransparency(StreamingContext& context, Document* document, const Material* source, float transparency)
{
    const Core::Types::Color white(255, 255, 255, 255);
    if (auto* reading = dynamic_cast<ProjectDeserializationContext*>(&context))
        return reading->ConvertMaterialByIdentifier(ProjectServices::ProjectDocumentOf(document), source, white, transparency);
    // Works on a clone, so the material that was read keeps its own colour and transparency.
    // Without a source, a new material supplies the remaining values.
    auto material = std::unique_ptr<Material>(source ? source->Clone(document, false) : new Material(document));
    *material->BaseColor.GetValuePointer() = MaterialColor::FromRgb8(255, 255, 255);
    *material->Transparency.GetValuePointer() = transparency;
    return material.release();
}

BodyModelStore* StoreOf(Document* document)
{
    return ProjectServices::BodyModelStoreOf(document);
}

// The mesh of the "Polygon" children of an old element, stored under its content hash; null (the context
// untouched) when they give neither a triangle nor a line, null with the context failed for a broken one.
Ref<StoredBodyModel> ReadPolygons(StreamingContext& context, const BlockTree* element, Document* document)
{
    BodyModelBuilder builder(ProjectServices::ImageStoreOf(document));
    for (const BlockTree* child : element->GetChildren())
    {
        // A child that yields no polygon is passed over, while a child that fails the context ends
        // the whole read at the check below.
        if (const auto polygon = Object::ReadPolygonTree(context, child))
            builder.AddTriangle(*polygon);
        if (context.HasFailed())
            return nullptr;
    }
    // Tested before Build so that an element without geometry returns null with no error set.
    // ReadTree then reports the missing body in its own words, and a null from Build can be taken
    // as a lack of memory.
    const Ref<BodyModel>& built = builder.GetModel();
    if (!built || (built->GetPositions().Count() == 0 && built->GetLines().Count() == 0))
        return nullptr;
    const Ref<BodyModel> model = builder.Build();
    if (!model)
    {
        context.Fail(u"static", u"memory ran out while its polygons were joined into a mesh");
        return nullptr;
    }
    // The store key is the content hash as a signed 32-bit number, so a hash of 4294967295 becomes
    // key -1. SplitByPolygonBlock forms its keys with the same cast, and the two must stay alike
    // for equal meshes to get equal keys.
    return StoredBodyModel::Obtain(static_cast<std::int32_t>(model->GetContentHash()), model, StoreOf(document));
}

} // namespace

// Fills a new static in three steps: the plain fields, the material with any old transparency laid
// over it, then the body model. The model comes from the stored forms first and from polygons
// second. Until the last line a unique_ptr holds the static, so every early return deletes the
// half-read object. The scale and polygon blocks are left to FinishLoad.
Static* Static::ReadTree(StreamingContext& context, const BlockTree* element, Document* document)
{
    if (!element || !(element->GetName() == u"Static"))
        return nullptr;
    // Create rather than the constructor, because the body it brings is used without a null check
    // when the model is set below.
    std::unique_ptr<Static> read(Create(document));
    Object::ReadTreeFields(*read, context, element, nullptr);
    element->GetDword(context, u"DrawingUnit", *read->DrawingUnit.GetValuePointer());
    element->GetString(context, u"DrawingBlock", *read->DrawingBlock.GetValuePointer());
    element->GetMatrix4f(context, u"DrawingBlockRotation", *read->DrawingBlockRotation.GetValuePointer());
    element->GetObject(context, u"Material", read->Material);
    float transparency = 0.0f;
    // Must follow the material read, since the conversion builds on that material. The version is
    // tested before the field is looked up: a file of version 199999999 with a transparency of 0.4
    // gets a converted material, one of version 200000000 never has the field read, and a value of
    // 0 changes nothing.
    if (!context.HasFailed() && context.GetFileVersion() < VersionTransparencyBelow &&
        element->GetDword(context, u"Transparency", transparency) && transparency > 0.0f)
    {
        Model::Base::Material* converted =
            ConvertTransparency(context, document, read->Material.GetMaterial(), transparency);
        if (!converted)
        {
            context.SetFailed();
            return nullptr;
        }
        read->Material.SetMaterial(converted, false);
    }
    // One check serves all the field reads above, which go on after a failure without testing each
    // result.
    if (context.HasFailed())
        return nullptr;
    Ref<StoredBodyModel> handle =
        StoredBodyModel::ReadTree(context, element, document, BodyKey(), HashKey());
    // Polygons are tried only when no stored model was found and nothing failed, so a broken
    // stored model is reported and not covered up by older data.
    if (!handle && !context.HasFailed())
        handle = ReadPolygons(context, element, document);
    if (context.HasFailed())
        return nullptr;
    if (!handle)
    {
        context.Fail(u"static", u"it has no body model: no stored model, no known key and no polygons");
        return nullptr;
    }
    read->Body.Get()->BodyModel.Set(handle, false);
    return read.release();
}

// The record has no field names, so the reads must keep exactly the order of WriteStream: object
// part, unit, drawing name, block name, rotation, body model, material, label. A read left out or
// moved would shift everything after it.
Static* Static::ReadStream(StreamingContext& context, StreamReader& reader, Document* document)
{
    std::unique_ptr<Static> read(Create(document));
    const std::uint32_t version = context.GetFileVersion();
    if (!Object::ReadStreamFields(*read, context, reader, nullptr))
    {
        context.SetFailed();
        return nullptr;
    }
    *read->DrawingUnit.GetValuePointer() = reader.ReadFloat();
    // The comparison is strict: a record of version 230000006 goes straight from the unit to the
    // block name, while version 230000007 has the drawing name between them.
    if (version > VersionDrawingNameAfter)
        *read->DrawingName.GetValuePointer() = NonNull(reader.ReadString());
    *read->DrawingBlock.GetValuePointer() = NonNull(reader.ReadString());
    *read->DrawingBlockRotation.GetValuePointer() = Object::ReadStreamMatrix(reader);
    // Stops before the body model is looked up, so that a key is not taken from a record that has
    // already ended early.
    if (reader.HasFailed() || context.HasFailed())
    {
        context.SetFailed();
        return nullptr;
    }
    const Ref<StoredBodyModel> handle = StoredBodyModel::ReadStream(context, reader, document);
    if (!handle)
    {
        // A reason already given by the model reader is kept. Otherwise the message tells a record
        // that ended early from a key that the store does not know.
        if (!context.HasFailed())
            context.Fail(u"static", reader.HasFailed() ? u"its body model ends early"
                                                       : u"its body model names a key that no stored model has");
        context.SetFailed();
        return nullptr;
    }
    read->Body.Get()->BodyModel.Set(handle, false);
    if (!read->Material.ReadStream(context, reader))
    {
        context.SetFailed();
        return nullptr;
    }
    // Here the limit is inclusive, unlike that of the drawing name: version 2020000016 has a label
    // after the material, version 2020000015 ends with the material.
    if (version >= VersionLabel)
    {
        if (StaticAnnotation* label = read->GetAnnotation())
            Annotation::ReadStreamFields(*label, context, reader);
    }
    return FinishStreamRead(std::move(read), context, reader);
}

// The result may be this static or a new group in its place, so a caller must go on with the
// returned pointer and not with the static it read.
Selectable* Static::FinishLoad(StreamingContext& context)
{
    Model::Base::Body* body = Body.Get();
    if (!body)
    {
        context.Fail(u"static", u"it has no body");
        return nullptr;
    }
    // The readers wrote DrawingUnit through its value pointer and not through Set, so the body's
    // scale is brought in line here. It has to happen before a split, which copies this scale to
    // each part.
    body->Scale.Set(DrawingUnit.Get(), false);
    const BodyModel* model = GetModel();
    // A model with no blocks, or no model, also takes this way; the conversion then returns at
    // once and the static stands as read.
    if (!model || model->GetPolygonBlocks().Count() <= 1)
    {
        ConvertSingleBlockMaterial(context);
        return context.HasFailed() ? nullptr : this;
    }
    return SplitByPolygonBlock(context);
}

void Static::ConvertSingleBlockMaterial(StreamingContext& context)
{
    const BodyModel* model = GetModel();
    // These returns leave the context untouched, so FinishLoad can take a failed context as a real
    // failure.
    if (!model || model->GetPolygonBlocks().Count() != 1 || Material.GetMaterial())
        return;
    Model::Base::Material* converted = ConvertBlockMaterial(context, GetDocument(), model->GetPolygonBlocks()[0]);
    if (!converted)
    {
        context.SetFailed();
        return;
    }
    Material.SetMaterial(converted, false);
    Material.MappingStyle.Set(MaterialProperty::Default, false);
    Material.MappingTransformation.Set(Core::Types::Composite::Matrix4f::Identity, false);
}

// Builds the group beside this static, which stays unchanged. The group is held by a unique_ptr
// until the last line, so a failure at a later block deletes it and no partial group is returned.
Group* Static::SplitByPolygonBlock(StreamingContext& context)
{
    const Model::Base::Body* body = Body.Get();
    // This reference keeps the stored model alive for the whole loop; the plain model pointer
    // below depends on it.
    const Ref<StoredBodyModel> handle = body ? body->BodyModel.Get() : nullptr;
    const BodyModel* model = handle ? handle->GetModel().Get() : nullptr;
    if (!model)
    {
        context.Fail(u"static", u"it has no body model to split");
        return nullptr;
    }
    Document* document = GetDocument();
    auto group = std::make_unique<Group>(document);
    // The model of several blocks stays in the store under its key while the load goes on.
    if (auto* reading = dynamic_cast<ProjectDeserializationContext*>(&context))
        reading->RegisterStoredBodyModel(handle);
    BodyModelStore* store = StoreOf(document);
    const Model::Base::Material* material = Material.GetMaterial();
    const std::uint32_t blocks = model->GetPolygonBlocks().Count();
    for (std::uint32_t i = 0; i < blocks; ++i)
    {
        auto part = std::make_unique<Static>(document);
        // The constructor makes a static without a body, and the model and scale set further down
        // need one.
        part->Body.Set(new Model::Base::Body(document), false);
        // The qualified call copies just the object part. The override in Static would also clone
        // this static's body, with the mesh of all blocks, into every part.
        part->Object::CopyObjectProperties(*this);
        part->DrawingUnit.Set(DrawingUnit.Get(), false);
        part->DrawingName.Set(DrawingName.Get(), false);
        part->DrawingBlock.Set(DrawingBlock.Get(), false);
        part->DrawingBlockRotation.Set(DrawingBlockRotation.Get(), false);
        // Each part gets a clone of its own when this static has a material; otherwise block i
        // supplies the image and colours for part i.
        Model::Base::Material* own = material ? material->Clone(document, false)
                                              : ConvertBlockMaterial(context, document, model->GetPolygonBlocks()[i]);
        if (!own)
        {
            context.SetFailed();
            return nullptr;
        }
        part->Material.SetMaterial(own, false);
        // The mapping goes with the material: a cloned one keeps this static's style and
        // transformation, a converted one starts with the default style and the identity.
        part->Material.MappingStyle.Set(material ? Material.MappingStyle.Get() : MaterialProperty::Default, false);
        part->Material.MappingTransformation.Set(
            material ? Material.MappingTransformation.Get() : Core::Types::Composite::Matrix4f::Identity, false);
        const Ref<BodyModel> extracted = model->ExtractBlock(i);
        const Ref<StoredBodyModel> stored =
            extracted ? StoredBodyModel::Obtain(static_cast<std::int32_t>(extracted->GetContentHash()), extracted, store)
                      : nullptr;
        if (!stored || context.HasFailed())
        {
            context.Fail(u"static", u"memory ran out while its {0} polygon blocks were split", blocks);
            return nullptr;
        }
        Model::Base::Body* ownBody = part->Body.Get();
        ownBody->BodyModel.Set(stored, false);
        ownBody->Scale.Set(body->Scale.Get(), false);
        // Release passes the finished part to the group. Parts are added in block order, so part i
        // holds block i.
        group->Members.AddWithoutUndo(part.release());
    }
    return group.release();
}

// The model is checked before any element is made, so a static without one adds nothing to the
// tree.
bool Static::WriteTreeContent(StreamingContext& context, BlockTree* element) const
{
    const Model::Base::Body* body = Body.Get();
    const Ref<StoredBodyModel> handle = body ? body->BodyModel.Get() : nullptr;
    if (!handle)
    {
        context.Fail(u"static", u"it has no body model, which its stored forms cannot do without");
        return false;
    }
    // The chain stops at the first field that fails, and the model is written last under the two
    // keys that ReadTree looks for.
    return WriteClassElement(context, element, String(u"Static"), [&](BlockTree* own) {
        // The material property saves itself into the child it is given; it does not change.
        return own->AddFloat(context, u"DrawingUnit", DrawingUnit.Get()) &&
               own->AddString(context, u"DrawingBlock", NonNull(DrawingBlock.Get())) &&
               own->AddMatrix4f(context, u"DrawingBlockRotation", DrawingBlockRotation.Get()) &&
               own->AddObject(context, u"Material", const_cast<MaterialProperty&>(Material)) &&
               handle->WriteTree(context, own, BodyKey(), HashKey());
    });
}

bool Static::WriteStream(StreamingContext& context, StreamWriter& writer) const
{
    const Model::Base::Body* body = Body.Get();
    const Ref<StoredBodyModel> handle = body ? body->BodyModel.Get() : nullptr;
    const StaticAnnotation* label = GetAnnotation();
    // The label is required along with the model because the record below uses it without another
    // null check.
    if (!handle || !label)
    {
        context.Fail(u"static", u"it has no body model, which its stored forms cannot do without");
        return false;
    }
    const std::uint32_t version = context.GetFileVersion();
    // Field order and version limits mirror ReadStream and must be changed together with it.
    return WriteStreamRecord(context, writer, [&] {
        writer.WriteFloat(DrawingUnit.Get());
        if (version > VersionDrawingNameAfter)
            writer.WriteString(NonNull(DrawingName.Get()));
        writer.WriteString(NonNull(DrawingBlock.Get()));
        Object::WriteStreamMatrix(writer, DrawingBlockRotation.Get());
        handle->WriteStream(context, writer);
        Material.WriteStream(context, writer);
        // The version is tested first, so older records never reach the label. The lambda returns
        // nothing, so a failed label write is passed on through the context.
        if (version >= VersionLabel && !label->WriteStream(context, writer))
            context.SetFailed();
    });
}

} // namespace Model::Base
