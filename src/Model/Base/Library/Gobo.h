#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Ref.h"
#include "Core/Types/Uuid.h"
#include "Model/Base/Library/CatalogueItem.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Library/ImageStoredImage.h"
#include "Model/Base/Document/ProjectVisitor.h"

#include <cstdint>

namespace Core::IO
{
class StreamReader;
class StreamWriter;
} // namespace Core::IO

namespace Model::Base
{

// A gobo: an image pattern or a prism of a maker's catalogue that a lighting fixture carries in a frame. It holds
// its catalogue identity and texts, its kind, its image (an entry of the project's image store) and a text of
// tags. The project keeps a list of gobos, and every frame owns a copy of its own.
//
// Copies of one gobo share their node identifier. A change of Make, Name, Type or the image of a gobo that is
// attached to a project gives it a new identifier and, inside the same change, carries the change and the new
// identifier to every gobo of the project that had the old one (the project's and those of every frame). Undo
// and redo carry nothing: their steps restore each copy for itself. Code, PartNo, Origin and Tags are the
// gobo's own.
class Gobo : public CatalogueItem
{
public:
    static constexpr std::int32_t TypeId = 0x110000;
    static constexpr std::uint32_t MakeId = TypeId + 1;
    static constexpr std::uint32_t CodeId = TypeId + 2;
    static constexpr std::uint32_t NameId = TypeId + 3;
    static constexpr std::uint32_t PartNoId = TypeId + 4;
    static constexpr std::uint32_t OriginId = TypeId + 5;
    static constexpr std::uint32_t GoboTypeId = TypeId + 6;
    static constexpr std::uint32_t ImageId = TypeId + 7;
    static constexpr std::uint32_t TagsId = TypeId + 8;

    // The newest scheme revision of gobos this program knows; the writers store it.
    static constexpr std::uint32_t RecognizedSchemeRevision = 1;

    // Kinds of gobo: 0 an image, 1 an animation (effect) wheel, 12 to 23 prisms; other values are kept as read.
    enum Types : std::int32_t
    {
        ImageGobo = 0,
        AnimationWheel = 1,
        FirstPrism = 12,
        LastPrism = 23,
    };

    // One copy of the beam image that a prism makes: its offset from the beam axis (in units of the beam's
    // radius) and its direction in radians.
    struct PrismFacet
    {
        float offset;
        float angle;
    };

    // A gobo of kind 0 without image, with empty texts and a new identifier, detached.
    explicit Gobo(Document* document);
    ~Gobo() override;

    // Moves the beam content revision (BeamContentRevision) and starts the synchronisation of the copies (see
    // the class) before passing the notification on.
    void Notify(const Change& change) override;

    // A copy in the target document with the same identifier and library identity, its texts, kind and tags set
    // without undo steps, and its image registered in the target's image store (ImageStoredImage::CopyToStore;
    // an unstored handle when the target has no store). Not in any list: the caller appends it.
    Gobo* Clone(Document* target) const;

    // The facet table of a prism kind (12 to 23), with its facet count and the factor by which the prism widens
    // the beam's outer extent. Null for any other kind, and count and spread are left as they were. The tables
    // are constant data: safe on any thread, and nothing is allocated.
    static const PrismFacet* GetPrismFacets(std::int32_t kind, float& spread, std::uint32_t& count);

    // A "Gobo" element; its "Image" child is read into the image store of the document (none without a project).
    // Null without touching the context for an element of another name; null with the context failed when a child
    // does not fit its field (or the context had failed before).
    static Gobo* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element, Document* document);
    // The stream record; null with the context failed when it cannot be read.
    static Gobo* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader, Document* document);
    // The "Gobo" element added to the parent, with an "Image" child only when the gobo has an image. Null (and no
    // element left) when the context failed.
    Core::IO::BlockTree* WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent) const;
    // The stream record: a has-image byte 1 and the stored image, or the byte 0.
    void WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const;

    DocumentProperty<Types> Type{this, GoboTypeId, ImageGobo};
    DocumentProperty<Core::Types::Ref<ImageStoredImage>> Image{this, ImageId};
    DocumentProperty<Core::Types::String> Tags{this, TagsId, Core::Types::String(u"")};

    // Carries one change of a source gobo to the other gobos of the project that had the source's old
    // identifier: each takes the new identifier and the changed value (with an undo step when the change had
    // one); the gobo it changes is guarded meanwhile, so it starts nothing of its own.
    class SynchronizationVisitor : public ProjectVisitor
    {
    public:
        SynchronizationVisitor(const Gobo& source, const Core::Types::Uuid& oldIdentifier, std::uint32_t code,
                               bool recorded);
        void VisitGobo(Gobo* gobo, std::uint32_t index) override;

    private:
        const Gobo& source;
        const Core::Types::Uuid oldIdentifier;
        const std::uint32_t code;
        const bool recorded;
    };

private:
    // Set while a synchronisation changes this gobo.
    bool synchronizing = false;
};

} // namespace Model::Base
