#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Imaging/Image.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"
#include "Model/Base/Library/BodyShadingTextureStore.h"
#include "Model/Base/Library/CatalogueItem.h"
#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentNodeReferenceProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Library/ImageStoredImage.h"
#include "Model/Base/Library/MaterialColor.h"
#include "Model/Base/Library/MediaStreamBroker.h"
#include "Model/Base/Document/ProjectItem.h"
#include "Model/Base/Document/ProjectServices.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Base/Library/TextureGenerator.h"

#include <cstdint>

namespace Core::IO
{
class StreamWriter;
} // namespace Core::IO

namespace Model::Base
{

// How a surface looks: a base colour, an optional picture (a stored image, a live video stream or the image of a
// DMX-driven texture generator), the size one repeat of the picture covers, and the shading values. Materials
// come from the material library (then they carry its identity) or are made by the user. The project keeps a list
// of materials, and every object that shows one owns a copy of its own inside a MaterialProperty.
//
// Copies of one material share its identifier. A user change of any property of an attached copy gives it a new
// identifier, drops the library identity and, inside the same change, carries the change and the new identifier
// to every copy of the project that had the old one (SynchronizationVisitor); a size or mode change of the
// generator it shows does the same without copying a value. Undo and redo carry nothing: their steps restore each
// copy for itself and keep the identifiers. Every property change but the name's is announced again as an
// appearance change (AppearanceChangedCode), so that owners refresh what they draw.
class Material : public ProjectItem, public LibraryIdentity, public BodyShadingTextureStore
{
public:
    static constexpr std::int32_t TypeId = 0x2E0000;
    static constexpr std::uint32_t NameId = TypeId + 0x01;
    static constexpr std::uint32_t BaseColorId = TypeId + 0x02;
    static constexpr std::uint32_t ImageId = TypeId + 0x03;
    static constexpr std::uint32_t TextureGeneratorId = TypeId + 0x04;
    static constexpr std::uint32_t VideoStreamId = TypeId + 0x05;
    static constexpr std::uint32_t WidthId = TypeId + 0x06;
    static constexpr std::uint32_t HeightId = TypeId + 0x07;
    static constexpr std::uint32_t SmoothnessId = TypeId + 0x08;
    static constexpr std::uint32_t MetallicId = TypeId + 0x09;
    static constexpr std::uint32_t LuminanceId = TypeId + 0x0A;
    static constexpr std::uint32_t TransparencyId = TypeId + 0x0B;
    static constexpr std::uint32_t AuxiliaryShading1Id = TypeId + 0x0C;
    static constexpr std::uint32_t AuxiliaryShading2Id = TypeId + 0x0D;
    static constexpr std::uint32_t AppearanceChangedCode = 0x2EF001;

    // The scheme revision the writers store.
    static constexpr std::uint32_t RecognizedSchemeRevision = 1;
    // Stream versions above which the library identity and the generator reference are stored; files below the
    // first are old block trees whose objects bring their materials into the project's list.
    static constexpr std::uint32_t VersionLibraryIdentity = 220000020;
    static constexpr std::uint32_t VersionTextureGenerator = 230000013;
    static constexpr std::uint32_t FirstStreamVersion = 220000000;
    // What an old "SelfIlluminated" key stands for.
    static constexpr float SelfIlluminatedLuminance = 3000.0f;

    // The defaults (RGB 200, 200, 200; 1 m x 1 m; smoothness 0.2; the rest 0 but AuxiliaryShading1 1), a new
    // identifier, no library identity, detached.
    explicit Material(Document* document);
    ~Material() override;

    DocumentProperty<Core::Types::String> Name{this, NameId, Core::Types::String(u"")};
    DocumentProperty<MaterialColor> BaseColor{this, BaseColorId, MaterialColor::FromRgb8(200, 200, 200)};
    DocumentProperty<Core::Types::Ref<ImageStoredImage>> Image{this, ImageId};
    DocumentNodeReferenceProperty<TextureGenerator> Generator{this, TextureGeneratorId};
    // The media stream shown; its path names it (empty: none). The files keep the path alone.
    DocumentProperty<MediaStreamBinding> VideoStream{this, VideoStreamId};
    DocumentProperty<float> Width{this, WidthId, 1.0f};
    DocumentProperty<float> Height{this, HeightId, 1.0f};
    DocumentProperty<float> Smoothness{this, SmoothnessId, 0.2f};
    DocumentProperty<float> Metallic{this, MetallicId, 0.0f};
    DocumentProperty<float> Luminance{this, LuminanceId, 0.0f};
    DocumentProperty<float> Transparency{this, TransparencyId, 0.0f};
    DocumentProperty<float> AuxiliaryShading1{this, AuxiliaryShading1Id, 1.0f};
    DocumentProperty<float> AuxiliaryShading2{this, AuxiliaryShading2Id, 0.0f};

    // While attached (and not silently), the broker follows VideoStream; detached, it is unbound.
    void Attach(DocumentNode* parent, bool undoRedo, bool silent) override;
    void Detach(bool undoRedo) override;
    // The synchronisation of the copies, the broker's rebinding on a VideoStream change and the appearance
    // change (see the class).
    void Notify(const Change& change) override;
    // A size or mode change of the referenced generator renews the family's identifier.
    void OnNodeNotification(DocumentNode* source, const Change& change) override;

    // The video stream's frame when a stream is named, else the generator's image when one is referenced, else
    // the stored image's picture; null when there is none.
    Core::Types::Ref<Core::Imaging::Image> GetShadingTexture() const override;
    // No video stream and a generator.
    bool HasGeneratedTexture() const override;
    const Core::Types::String& GetVideoStreamPath() const { return VideoStream.Get().path; }
    // The stream re-resolution: a bound broker that is not connected connects to a stream of its path that has
    // appeared (Project::RecreateVideoStreamsVisitor).
    void ConnectVideoStream() { broker.Connect(); }
    // The live side of VideoStream (for the renderer's frame reads and for tests).
    const MediaStreamBroker& GetVideoStreamBroker() const { return broker; }
    MediaStreamBroker& GetVideoStreamBroker() { return broker; }

    // A copy in the target document, its values set without undo steps and its image registered in the target's
    // image store. Unless newIdentity: the identifier and the library identity too. The generator: the same one
    // in the source's own document; in another project the one of that project with the same identifier; none
    // with newIdentity, without a target or when the target has none. Not in any list: the caller appends it.
    Material* Clone(Document* target, bool newIdentity) const;

    // A "Material" element; its "Image" child goes into the image store of the document (none without a
    // project). "SelfIlluminated" stands for a luminance of 3000 unless "Luminance" is there too. Null without
    // touching the context for an element of another name; null with the context failed for a broken one.
    static Material* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                              Document* document);
    // The stream record of the context's version; a stored generator identifier is resolved among the project's
    // generators (none when absent). Null with the context failed when it cannot be read.
    static Material* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                Document* document);
    // The "Material" element below parent, or null (no element left, the context failed).
    Core::IO::BlockTree* WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent) const;
    // The stream record of the context's version, with the fields the reader of that version expects.
    void WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const;

    void Accept(ProjectVisitor& visitor) { visitor.VisitMaterial(this); }

    // Carries one change of a source material to the other materials of the project that had its old
    // identifier: each takes the source's identifier and library identity (not the scheme revision it was saved
    // with) and the changed value, with an undo step when the change had one; nothing but the identity for
    // property 0. The material it changes is guarded meanwhile, so it starts nothing of its own.
    class SynchronizationVisitor : public ProjectVisitor
    {
    public:
        SynchronizationVisitor(const Material& source, const Core::Types::Uuid& oldIdentifier,
                               std::uint32_t propertyId, bool recorded);
        void VisitMaterial(Material* material) override;

    private:
        const Material& source;
        const Core::Types::Uuid oldIdentifier;
        const std::uint32_t propertyId;
        const bool recorded;
    };

private:
    // Steps 1.1 to 1.3 of a user change: the new identity and the synchronisation over the project.
    void Renew(std::uint32_t propertyId, bool recorded);

    // Set while a synchronisation changes this material.
    bool synchronizing = false;
    // Last member: it leaves its stream before anything else of the material goes.
    MediaStreamBroker broker{ProjectServices::CommunicationManagerOf(this)};
};

// The material an object shows (a static, a truss, a part of a set piece): an owned copy of a material and how
// it is mapped onto the object. The three members carry the owner's property id, so a change of any of them
// notifies the owner with that one code.
class MaterialProperty : public Core::IO::BlockTree::Streamable
{
public:
    enum MappingStyles : std::int32_t
    {
        // The object maps the material its own way.
        Default = 0,
        // MappingTransformation applies.
        Explicit = 1,
    };

    MaterialProperty(DocumentNode* owner, std::uint32_t propertyId, Document* document);

    Material* GetMaterial() const { return material.Get(); }
    // Replaces the owned material (the old one is detached and deleted, or kept by the undo step when recorded).
    void SetMaterial(Material* value, bool record) { material.Set(value, record); }

    DocumentProperty<MappingStyles> MappingStyle;
    DocumentProperty<Core::Types::Composite::Matrix4f> MappingTransformation;

    // A "Material" child (the material's element), "MappingStyle" and "MappingTransformation"; nothing at all
    // without a material.
    bool Save(Core::IO::StreamingContext& context, Core::IO::BlockTree* element) override;
    // Without a "Material" child: nothing to read. A broken material fails. For block-tree files (below the
    // first stream version) a material whose identifier the project's list lacks brings a copy into the list.
    bool Load(Core::IO::StreamingContext& context, Core::IO::BlockTree* element) override;
    // u8 has-material; when 1 the material's record, i32 style and the 16 floats of the matrix.
    void WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const;
    // The same; false (the context failed) when the material or the rest cannot be read.
    bool ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader);

    // The owned material's visit (the owner's AcceptChildren calls it).
    void Accept(ProjectVisitor& visitor) const
    {
        if (Material* owned = material.Get())
            owned->Accept(visitor);
    }

private:
    DocumentNodeProperty<Material> material;
    Document* const document;
};

} // namespace Model::Base
