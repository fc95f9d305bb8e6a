/*
 * Keeps equal copies of a surface description in step across a project, and moves them to and from
 * block trees and streams. A change arrives in Notify or OnNodeNotification, goes on to Renew, and
 * from there a visitor takes it to the copies that still have the old identifier; the
 * synchronizing flag keeps those copies from answering with a renewal of their own. Reading fills
 * a fresh, unattached object that is handed out once the read has succeeded. MaterialProperty puts
 * the mapping around one owned copy and leaves the inner record to Material. Each stream reader
 * must take the same fields, in the same order and under the same version tests, as its writer.
 */
#include "Model/Base/Library/Material.h"

#include "Core/IO/ReadSupport.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Document/ProjectServices.h"

#include <array>
#include <memory>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::Failed;
using Core::IO::NonNull;
using Core::IO::StreamingContext;
using Core::Types::Ref;
using Core::Types::String;

namespace
{

// The texture generators of the document's project; null when the document is no project.
DocumentNodeList<TextureGenerator>* TextureGeneratorsOf(Document* document)
{
    ProjectServices* project = ProjectServices::OfDocument(document);
    return project ? project->GetTextureGeneratorList() : nullptr;
}

bool IsOwnProperty(std::uint32_t code)
{
    // A plain range test is enough because the ids run without a gap from TypeId + 0x01 to TypeId
    // + 0x0D. AppearanceChangedCode lies outside the range and so never counts as a change of a
    // value.
    return code >= Material::NameId && code <= Material::AuxiliaryShading2Id;
}

// The eight floats in their stored order.
template <typename M> auto Floats(M& material)
{
    // The order serves two purposes: it is the order in the stream, and it matches the ids from
    // WidthId upwards, so that VisitMaterial can index by id. Moving an entry breaks both. The
    // template lets a const material yield pointers to const properties.
    return std::array{&material.Width,        &material.Height,      &material.Smoothness,
                      &material.Metallic,     &material.Luminance,   &material.Transparency,
                      &material.AuxiliaryShading1, &material.AuxiliaryShading2};
}

} // namespace

Material::Material(Document* document) : ProjectItem(document, TypeId) {}

Material::~Material() = default;

void Material::Attach(DocumentNode* parent, bool undoRedo, bool silent)
{
    ProjectItem::Attach(parent, undoRedo, silent);
    // A silent attach leaves the broker as it is; a later VideoStream change while attached still
    // binds it in Notify.
    if (!silent)
        broker.SetStream(VideoStream.Get());
}

void Material::Detach(bool undoRedo)
{
    ProjectItem::Detach(undoRedo);
    broker.SetStream(MediaStreamBinding{});
}

void Material::Notify(const Change& change)
{
    // Three cases start no renewal: a detached material, such as one being read or cloned; a copy
    // that a visitor is just changing; and an undo or redo step. Renew comes before the base class
    // passes the change on, so whoever hears of it there finds the new identifier in place.
    if (IsAttached() && IsOwnProperty(change.code) && !synchronizing && !change.IsUndoRedo())
        Renew(change.code, change.IsRecorded());
    if (IsAttached() && change.code == VideoStreamId)
        broker.SetStream(VideoStream.Get());
    ProjectItem::Notify(change);
    // The second announcement goes straight to the base class and does not run through this method
    // again. The range starts at BaseColorId, which leaves out the name.
    if (IsAttached() && change.code >= BaseColorId && change.code <= AuxiliaryShading2Id)
        ProjectItem::Notify(change.WithCode(AppearanceChangedCode));
}

void Material::OnNodeNotification(DocumentNode* source, const Change& change)
{
    // The test of source matters when no generator is referenced: without it a null source would
    // equal the null reference and renew the material.
    if (IsAttached() && source && source == Generator.Get() && !synchronizing && !change.IsUndoRedo() &&
        (change.code == TextureGenerator::MatrixColumnsId || change.code == TextureGenerator::MatrixRowsId ||
         change.code == TextureGenerator::PatchModeId))
        Renew(0, change.IsRecorded());
    ProjectItem::OnNodeNotification(source, change);
}

// Outside a project nothing happens at all, and the material keeps its identifier and its library
// identity.
void Material::Renew(std::uint32_t propertyId, bool recorded)
{
    ProjectServices* project = ProjectServices::Of(this);
    if (!project)
        return;
    // Taken as a value before the new identifier is set, since the visitor can recognise the other
    // copies by the old one alone.
    const Core::Types::Uuid oldIdentifier = GetIdentifier();
    SetIdentifier(Core::Types::Uuid::Create());
    // Cleared before the visitor starts, because the visitor copies these fields from this
    // material to the others.
    LibraryIdentifier = Core::Types::Uuid();
    LibraryRevision = 0;
    LibrarySchemeRevision = 0;
    SynchronizationVisitor visitor(*this, oldIdentifier, propertyId, recorded);
    project->Accept(visitor, false);
}

// The source is held by reference, so the visitor must not outlive it; Renew keeps the visitor on
// its stack for a single pass. The changed value is read from the source during the visit, not
// stored here.
Material::SynchronizationVisitor::SynchronizationVisitor(const Material& source, const Core::Types::Uuid& oldIdentifier,
                                                         std::uint32_t propertyId, bool recorded)
    : ProjectVisitor(FilterAll, ScopeProject), source(source), oldIdentifier(oldIdentifier), propertyId(propertyId),
      recorded(recorded)
{
}

void Material::SynchronizationVisitor::VisitMaterial(Material* material)
{
    // A copy that has been handled carries the new identifier, so meeting it a second time in the
    // same pass changes nothing.
    if (material == &source || !(material->GetIdentifier() == oldIdentifier))
        return;
    // Must be set before the first Set below. Otherwise Notify would take the carried value for a
    // user change and renew this copy too, which would split it from its source again.
    material->synchronizing = true;
    material->SetIdentifier(source.GetIdentifier());
    material->LibraryIdentifier = source.LibraryIdentifier;
    material->LibraryRevision = source.LibraryRevision;
    material->LibrarySchemeRevision = source.LibrarySchemeRevision;
    // Exactly one value is carried, so differences in other properties stay as they are. Property
    // 0, sent after a generator change, matches no case and fails the range test in the default
    // branch, which leaves the identity as the whole effect.
    switch (propertyId)
    {
    case NameId:
        material->Name.Set(source.Name.Get(), recorded);
        break;
    case BaseColorId:
        material->BaseColor.Set(source.BaseColor.Get(), recorded);
        break;
    case ImageId:
        // The reference itself is passed on, unlike in Clone, where the target may be another
        // document and the image goes through CopyToStore.
        material->Image.Set(source.Image.Get(), recorded);
        break;
    case TextureGeneratorId:
        material->Generator.Set(source.Generator.Get(), recorded);
        break;
    case VideoStreamId:
        material->VideoStream.Set(source.VideoStream.Get(), recorded);
        break;
    default:
        if (propertyId >= WidthId && propertyId <= AuxiliaryShading2Id)
        {
            // For SmoothnessId this is 0x08 - 0x06 = 2, the third entry of Floats.
            // AuxiliaryShading2Id gives 7, the last one.
            const std::size_t index = propertyId - WidthId;
            Floats(*material)[index]->Set(Floats(source)[index]->Get(), recorded);
        }
        break;
    }
    material->synchronizing = false;
}

Ref<Core::Imaging::Image> Material::GetShadingTexture() const
{
    // The first source that is set decides alone. With a stream named, the broker's answer is
    // returned even when it is null; neither the generator nor the stored image steps in for a
    // missing frame.
    if (!VideoStream.Get().path.IsEmpty())
        return broker.GetVideoFrame();
    if (const TextureGenerator* generator = Generator.Get())
        return generator->GetImage();
    if (const Ref<ImageStoredImage>& image = Image.Get())
        return image->GetImage();
    return Ref<Core::Imaging::Image>();
}

bool Material::HasGeneratedTexture() const
{
    // Mirrors the first two tests of GetShadingTexture, so a change to the precedence there has to
    // be made here as well.
    return VideoStream.Get().path.IsEmpty() && Generator.Get() != nullptr;
}

Material* Material::Clone(Document* target, bool newIdentity) const
{
    // The copy is never attached here, so the Set calls below cannot start a renewal in Notify,
    // and the identifier taken over from this material survives them.
    auto copy = std::make_unique<Material>(target);
    if (!newIdentity)
    {
        copy->SetIdentifier(GetIdentifier());
        // The cast limits the assignment to the library part; the document, the identifier and the
        // properties of the copy are not touched by it.
        static_cast<LibraryIdentity&>(*copy) = *this;
    }
    TextureGenerator* generator = nullptr;
    if (Generator.Get() && target && !newIdentity)
    {
        // A reference must stay within one document, so the source's pointer is used only when the
        // target is that very document. For another project the lookup goes by identifier, and a
        // miss leaves the copy without a generator.
        if (target == GetDocument())
            generator = Generator.Get();
        else if (DocumentNodeList<TextureGenerator>* generators = TextureGeneratorsOf(target))
            generator = generators->FindByIdentifier(Generator.Get()->GetIdentifier());
    }
    copy->Name.Set(Name.Get(), false);
    copy->BaseColor.Set(BaseColor.Get(), false);
    copy->Image.Set(ImageStoredImage::CopyToStore(Image.Get(), ProjectServices::ImageStoreOf(target)), false);
    copy->Generator.Set(generator, false);
    copy->VideoStream.Set(VideoStream.Get(), false);
    const auto to = Floats(*copy);
    const auto from = Floats(*this);
    for (std::size_t i = 0; i < to.size(); ++i)
        to[i]->Set(from[i]->Get(), false);
    return copy.release();
}

Material* Material::ReadTree(StreamingContext& context, const BlockTree* element, Document* document)
{
    if (!element || !(element->GetName() == u"Material"))
        return nullptr;
    auto material = std::make_unique<Material>(document);
    material->ProjectItem::ReadTree(context, element);
    material->ReadLibraryTree(context, element);
    std::int32_t selfIlluminated = 0;
    // Must come before the table of floats is read, so that an explicit value wins. With
    // "SelfIlluminated" 1 alone the luminance becomes 3000; with "Luminance" 500 beside it, it
    // ends at 500.
    if (element->GetDword(context, u"SelfIlluminated", selfIlluminated) && selfIlluminated != 0)
        *material->Luminance.GetValuePointer() = SelfIlluminatedLuminance;
    String name;
    if (element->GetString(context, u"Name", name))
        *material->Name.GetValuePointer() = NonNull(name);
    Core::Types::Color colour;
    // The alpha of the stored colour is not taken over, as MaterialColor has three components.
    if (element->GetColor(context, u"BaseColor", colour))
        *material->BaseColor.GetValuePointer() = MaterialColor::FromRgb8(colour.red, colour.green, colour.blue);
    if (const BlockTree* image = element->FindChild(u"Image"))
    {
        if (Ref<ImageStoredImage> read = ImageStoredImage::ReadTree(ProjectServices::ImageStoreOf(document), context, image))
            *material->Image.GetValuePointer() = std::move(read);
    }
    String stream;
    if (element->GetString(context, u"VideoStream", stream))
        material->VideoStream.GetValuePointer()->path = NonNull(stream);
    // Six of the eight floats have a key in the element. The two auxiliary shading values have
    // none and keep their defaults, 1 and 0, after a read.
    const struct
    {
        const char16_t* key;
        DocumentProperty<float>* value;
    } floats[] = {
        {u"Width", &material->Width},         {u"Height", &material->Height},
        {u"Smoothness", &material->Smoothness}, {u"Metallic", &material->Metallic},
        {u"Luminance", &material->Luminance}, {u"Transparency", &material->Transparency},
    };
    // The result is ignored on purpose: a missing key is no error and leaves the default, or the
    // luminance set above.
    for (const auto& entry : floats)
        element->GetDword(context, entry.key, *entry.value->GetValuePointer());
    // One test covers all reads above. On failure the half-filled material is deleted with its
    // unique_ptr and never reaches the caller.
    if (context.HasFailed())
        return nullptr;
    return material.release();
}

Material* Material::ReadStream(StreamingContext& context, Core::IO::StreamReader& reader, Document* document)
{
    const std::uint32_t version = context.GetFileVersion();
    auto material = std::make_unique<Material>(document);
    material->ProjectItem::ReadStream(context, reader);
    // The comparison is strict: a file of version 220000020 itself has no library identity, one of
    // 220000021 has it. WriteStream uses the same test, and if the two differed, every later field
    // would be read from the wrong place.
    if (version > VersionLibraryIdentity)
        material->ReadLibraryStream(reader);
    *material->Name.GetValuePointer() = NonNull(reader.ReadString());
    if (Failed(context, reader))
        return FinishStreamRead(std::move(material), context, reader);
    *material->BaseColor.GetValuePointer() = MaterialColor::ReadStream(context, reader);
    // The byte tells whether an image record follows. The second test keeps a broken stream from
    // being decoded as an image.
    if (reader.ReadUInt8() != 0 && !Failed(context, reader))
        *material->Image.GetValuePointer() = ImageStoredImage::ReadStream(ProjectServices::ImageStoreOf(document), context, reader);
    if (version > VersionTextureGenerator)
    {
        // Read before anything is known about the document, because the bytes are in the record
        // even when there is no project to resolve them in. The lookup happens at once, so the
        // generators have to be in the project's list before the materials are read.
        const Core::Types::Uuid generator = reader.ReadGuid();
        DocumentNodeList<TextureGenerator>* generators = TextureGeneratorsOf(document);
        if (generators && !generator.IsNil() && !Failed(context, reader))
            material->Generator.Set(generators->FindByIdentifier(generator), false);
    }
    material->VideoStream.GetValuePointer()->path = NonNull(reader.ReadString());
    // Here all eight floats are stored, without keys, so their order alone tells them apart.
    for (DocumentProperty<float>* value : Floats(*material))
        *value->GetValuePointer() = reader.ReadFloat();
    return FinishStreamRead(std::move(material), context, reader);
}

BlockTree* Material::WriteTree(StreamingContext& context, BlockTree* parent) const
{
    return WriteNewElement(context, parent, String(u"Material"), [&](BlockTree* element) {
        // The chain stops at the first part that fails, and the lambda returns false for the whole
        // element. The generator reference has no key in this form.
        bool written = ProjectItem::WriteTree(context, element) &&
                       WriteLibraryTree(context, element, RecognizedSchemeRevision) &&
                       element->AddString(context, u"Name", NonNull(Name.Get())) &&
                       element->AddColor(context, u"BaseColor", BaseColor.Get().ToRgba8());
        // A material without an image writes no child, which ReadTree takes as having none.
        if (written && Image.Get())
            written = Image.Get()->WriteTree(context, element, String(u"Image")) != nullptr;
        return written && element->AddString(context, u"VideoStream", NonNull(VideoStream.Get().path)) &&
               element->AddFloat(context, u"Width", Width.Get()) &&
               element->AddFloat(context, u"Height", Height.Get()) &&
               element->AddFloat(context, u"Smoothness", Smoothness.Get()) &&
               element->AddFloat(context, u"Metallic", Metallic.Get()) &&
               element->AddFloat(context, u"Luminance", Luminance.Get()) &&
               element->AddFloat(context, u"Transparency", Transparency.Get());
    });
}

void Material::WriteStream(StreamingContext& context, Core::IO::StreamWriter& writer) const
{
    const std::uint32_t version = context.GetFileVersion();
    ProjectItem::WriteStream(writer);
    // The library identity only where the reader of the version expects it.
    if (version > VersionLibraryIdentity)
        WriteLibraryStream(writer, RecognizedSchemeRevision);
    writer.WriteString(NonNull(Name.Get()));
    BaseColor.Get().WriteStream(context, writer);
    const Ref<ImageStoredImage>& image = Image.Get();
    // The flag is written in either case, since the reader has to know whether to expect an image
    // before the next field.
    writer.WriteUInt8(image ? 1 : 0);
    if (image)
        image->WriteStream(context, writer);
    if (version > VersionTextureGenerator)
    {
        const TextureGenerator* generator = Generator.Get();
        // Without a generator an empty identifier fills the place, so the record keeps its layout;
        // ReadStream looks up no generator for it.
        writer.WriteGuid(generator ? generator->GetIdentifier() : Core::Types::Uuid());
    }
    writer.WriteString(NonNull(VideoStream.Get().path));
    for (const DocumentProperty<float>* value : Floats(*this))
        writer.WriteFloat(value->Get());
    // The writes above are not checked one by one; a failure of the writer reaches the context
    // here.
    if (writer.HasFailed())
        context.SetFailed();
}

// ---- MaterialProperty ----

MaterialProperty::MaterialProperty(DocumentNode* owner, std::uint32_t propertyId, Document* document)
    : MappingStyle(owner, propertyId, Default),
      MappingTransformation(owner, propertyId, Core::Types::Composite::Matrix4f::Identity), material(owner, propertyId),
      document(document)
{
}

bool MaterialProperty::Save(StreamingContext& context, BlockTree* element)
{
    const Material* owned = material.Get();
    if (!owned)
        return true;
    // A null element counts as a failure only when there is a material to save; without one the
    // method has already returned true.
    return element && owned->WriteTree(context, element) != nullptr &&
           element->AddInt(context, u"MappingStyle", MappingStyle.Get()) &&
           element->AddMatrix4f(context, u"MappingTransformation", MappingTransformation.Get());
}

bool MaterialProperty::Load(StreamingContext& context, BlockTree* element)
{
    const BlockTree* child = element ? element->FindChild(u"Material") : nullptr;
    // Success with nothing changed: a material and a mapping that the property already holds stay
    // in place.
    if (!child)
        return true;
    std::unique_ptr<Material> read(Material::ReadTree(context, child, document));
    if (!read)
    {
        // ReadTree may return null without marking the context, so it is marked here to let a
        // false result come with a failed context.
        context.SetFailed();
        return false;
    }
    // Old files held materials only inside their objects: the project's list learns each of them once.
    ProjectServices* project = ProjectServices::OfDocument(document);
    DocumentNodeList<Material>* materials = project ? project->GetMaterialList() : nullptr;
    // Two objects with copies of one material show why the identifier is tested: the first adds a
    // clone to the list, the second finds it and adds nothing. The clone keeps the identifier,
    // which makes that lookup work and lets later changes reach both. It has to be made before the
    // material is released to the property below.
    if (materials && context.GetFileVersion() < Material::FirstStreamVersion &&
        !materials->FindByIdentifier(read->GetIdentifier()))
        materials->AddWithoutUndo(read->Clone(document, false));
    material.Set(read.release(), false);
    // Missing mapping keys are accepted and leave the current style and matrix.
    element->GetDword(context, u"MappingStyle", *MappingStyle.GetValuePointer());
    element->GetMatrix4f(context, u"MappingTransformation", *MappingTransformation.GetValuePointer());
    return !context.HasFailed();
}

void MaterialProperty::WriteStream(StreamingContext& context, Core::IO::StreamWriter& writer) const
{
    const Material* owned = material.Get();
    // A zero byte is the whole record when there is no material; the mapping is not written then.
    writer.WriteUInt8(owned ? 1 : 0);
    if (!owned)
        return;
    owned->WriteStream(context, writer);
    writer.WriteInt32(MappingStyle.Get());
    for (float value : MappingTransformation.Get().m)
        writer.WriteFloat(value);
    if (writer.HasFailed())
        context.SetFailed();
}

bool MaterialProperty::ReadStream(StreamingContext& context, Core::IO::StreamReader& reader)
{
    const std::uint8_t has = reader.ReadUInt8();
    if (reader.HasFailed())
    {
        context.SetFailed();
        return false;
    }
    // Nothing follows a zero byte, so reading on would eat into the next record. Any other value
    // means that a material follows.
    if (has == 0)
        return true;
    Material* read = Material::ReadStream(context, reader, document);
    if (!read)
        return false;
    // The property takes ownership at once, so a failure further down does not leak the material.
    material.Set(read, false);
    *MappingStyle.GetValuePointer() = static_cast<MappingStyles>(reader.ReadInt32());
    // Filled as a local first, so that a stream ending among the 16 floats does not leave a
    // half-read matrix in the property.
    Core::Types::Composite::Matrix4f matrix;
    for (float& value : matrix.m)
        value = reader.ReadFloat();
    if (reader.HasFailed())
    {
        context.SetFailed();
        return false;
    }
    *MappingTransformation.GetValuePointer() = matrix;
    return !context.HasFailed();
}

} // namespace Model::Base
