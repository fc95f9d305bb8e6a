#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"
#include "Model/Base/Document/DocumentNodeList.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Document/ProjectItem.h"

#include <cstdint>

namespace Core::IO
{
class StreamReader;
} // namespace Core::IO

namespace Model::Base
{

// A layer set: a named set of layers and DMX universes, listed by identifier, that a view shows. A view without
// a set hides nothing by layer. A camera patched as a DMX device selects the set whose control slot its
// layer-set channel names (slot 0 is never selected).
class FilterSet : public ProjectItem
{
public:
    static constexpr std::int32_t TypeId = 0x140000;
    static constexpr std::uint32_t NameId = TypeId + 1;
    static constexpr std::uint32_t DMXControlSlotId = TypeId + 2;
    static constexpr std::uint32_t ItemsId = TypeId + 3;

    // One member: the identifier of a layer or a universe, fixed at construction. A record does not follow its
    // item; one whose item is gone stays without effect.
    class ItemRecord : public ProjectItem
    {
    public:
        static constexpr std::int32_t TypeId = 0x370000;

        ItemRecord(Document* document, const Core::Types::Uuid& item);
        ~ItemRecord() override;

        const Core::Types::Uuid& GetItem() const { return item; }

    private:
        const Core::Types::Uuid item;
    };

    // An empty set with a new identifier.
    explicit FilterSet(Document* document);
    ~FilterSet() override;

    // Whether a record of the set holds the node's identifier (the node may be a layer or a universe).
    bool ContainsItem(const DocumentNode& node) const;
    bool ContainsItem(const Core::Types::Uuid& identifier) const;

    // A "LayerSet" element: "Identifier", "Name", "DMXControlSlot" and one "LayerRecord" (with its
    // "Identifier") per member; other children are skipped. Null without touching the context for another name;
    // null with the context failed when a child does not fit its field.
    static FilterSet* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                               Document* document);
    // Identifier, name, control slot, u32 count and that many identifiers. Null with the context failed when the
    // record cannot be read.
    static FilterSet* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                 Document* document);

    DocumentProperty<Core::Types::String> Name{this, NameId, Core::Types::String(u"")};
    DocumentProperty<std::int32_t> DMXControlSlot{this, DMXControlSlotId, 0};
    DocumentNodeList<ItemRecord> Items{this, ItemsId};
};

} // namespace Model::Base
