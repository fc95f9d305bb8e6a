#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Document/ProjectItem.h"

#include <cstdint>
#include <memory>

namespace Core::IO
{
class StreamWriter;
} // namespace Core::IO

namespace Model::Base
{

// Where an item of the fixture library came from: the item's identifier in the library (nil for an item made
// here), its revision, the revision of the library's data scheme for its kind (which decides how some of its
// fields are stored) and the newest scheme revision the program that saved it knew. Plain members: nothing is
// notified when they change.
struct LibraryIdentity
{
    Core::Types::Uuid LibraryIdentifier;
    std::uint32_t LibraryRevision = 0;
    std::uint32_t LibrarySchemeRevision = 0;
    std::uint32_t LibrarySchemeRevisionRecognizedAtSave = 0;

    // "LibraryIdentifier", "LibraryRevision", "LibrarySchemeRevision" and
    // "LibrarySchemeRevisionRecognizedAtSave"; a missing key keeps the member, a wrong size fails the context.
    void ReadLibraryTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element);
    // The same keys; the last holds the writer's own scheme revision, whatever was read.
    bool WriteLibraryTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* element,
                          std::uint32_t recognized) const;
    // Identifier, then the three revisions as u32.
    void ReadLibraryStream(Core::IO::StreamReader& reader);
    void WriteLibraryStream(Core::IO::StreamWriter& writer, std::uint32_t recognized) const;

    friend bool operator==(const LibraryIdentity&, const LibraryIdentity&) = default;
};

// A colour filter or a gobo: an item of a maker's catalogue, with its library identity and the catalogue texts
// "Make", "Code", "Name", "PartNo" and "Origin". Both kinds store the same head before their own fields, in the
// tree (keys) and in the stream (in this order): the node identifier, the library identity and the five texts.
class CatalogueItem : public ProjectItem, public LibraryIdentity
{
public:
    // The property ids of the five texts, which differ by kind.
    struct TextIds
    {
        std::uint32_t make;
        std::uint32_t code;
        std::uint32_t name;
        std::uint32_t partNo;
        std::uint32_t origin;
    };

    CatalogueItem(Document* document, std::int32_t typeId, const TextIds& ids);
    ~CatalogueItem() override;

    // The name shown for the item: "Code" when it is not empty, else "Name", else "Origin", else "PartNo" (which
    // may be empty).
    Core::Types::String GetDisplayName() const;

    DocumentProperty<Core::Types::String> Make;
    DocumentProperty<Core::Types::String> Code;
    DocumentProperty<Core::Types::String> Name;
    DocumentProperty<Core::Types::String> PartNo;
    DocumentProperty<Core::Types::String> Origin;

protected:
    // Whether the five texts are equal (a null text counts as empty).
    bool HasSameTexts(const CatalogueItem& other) const;
    // Copies the library identity and sets the five texts on the copy without undo steps.
    void CopyCatalogueFields(CatalogueItem& copy) const;

    // The stored head. Readers store straight into the properties (no notification) and turn a null text into
    // an empty one; failures show in the context's and the reader's flags.
    void ReadHeadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element);
    bool WriteHeadTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* element,
                       std::uint32_t recognized) const;
    void ReadHeadStream(Core::IO::StreamReader& reader);
    void WriteHeadStream(Core::IO::StreamWriter& writer, std::uint32_t recognized) const;

    // A new element of that name below parent holding the head and then what fields (element) -> bool adds. Null,
    // with no element left and the context failed, when anything fails.
    template <typename Fields>
    Core::IO::BlockTree* WriteElement(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent,
                                      const Core::Types::String& name, std::uint32_t recognized, Fields&& fields) const
    {
        return WriteNewElement(context, parent, name, [&](Core::IO::BlockTree* element) {
            return WriteHeadTree(context, element, recognized) && fields(element);
        });
    }
};

} // namespace Model::Base
