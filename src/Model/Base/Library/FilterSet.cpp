/*
 * Holds sets that name their members by identifier alone, and reads them from the tree and stream
 * forms. Each member is an ItemRecord; no code here looks the identifier up in the document, so a
 * set can be read whether or not its members are. Both readers return either a complete set or
 * null with the context failed, except that an element of another name gives plain null.
 */
#include "Model/Base/Library/FilterSet.h"

#include "Core/IO/StreamReader.h"

#include <memory>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::Types::Uuid;

FilterSet::ItemRecord::ItemRecord(Document* document, const Uuid& item) : ProjectItem(document, TypeId), item(item) {}

FilterSet::ItemRecord::~ItemRecord() = default;

FilterSet::FilterSet(Document* document) : ProjectItem(document, TypeId) {}

FilterSet::~FilterSet() = default;

bool FilterSet::ContainsItem(const DocumentNode& node) const
{
    return ContainsItem(node.GetIdentifier());
}

// A linear scan; the readers keep duplicate records, which do not change the answer.
bool FilterSet::ContainsItem(const Uuid& identifier) const
{
    for (std::size_t i = 0; i < Items.GetCount(); ++i)
    {
        if (Items[i]->GetItem() == identifier)
            return true;
    }
    return false;
}

FilterSet* FilterSet::ReadTree(StreamingContext& context, const BlockTree* element, Document* document)
{
    if (!element || !(element->GetName() == u"LayerSet"))
        return nullptr;
    auto set = std::make_unique<FilterSet>(document);
    // Starts from the new set's own identifier, which stays in place when the element delivers
    // none.
    Uuid identifier = set->GetIdentifier();
    if (element->GetGuid(context, u"Identifier", identifier))
        set->SetIdentifier(identifier);
    element->GetString(context, u"Name", *set->Name.GetValuePointer());
    element->GetDword(context, u"DMXControlSlot", *set->DMXControlSlot.GetValuePointer());
    for (const BlockTree* child : element->GetChildren())
    {
        if (context.HasFailed())
            break;
        if (!child || !(child->GetName() == u"LayerRecord"))
            continue;
        Uuid item;
        child->GetGuid(context, u"Identifier", item);
        // Tested again before adding, so that no record is made from an identifier that failed to
        // read.
        if (context.HasFailed())
            break;
        set->Items.AddWithoutUndo(new ItemRecord(document, item));
    }
    // Also catches failures of the name and slot, which leave the loop at its first child.
    if (context.HasFailed())
        return nullptr;
    return set.release();
}

FilterSet* FilterSet::ReadStream(StreamingContext& context, StreamReader& reader, Document* document)
{
    auto set = std::make_unique<FilterSet>(document);
    set->SetIdentifier(reader.ReadGuid());
    *set->Name.GetValuePointer() = reader.ReadString();
    *set->DMXControlSlot.GetValuePointer() = reader.ReadInt32();
    const std::uint32_t count = reader.ReadUInt32();
    // Each record is 16 bytes: a count the bytes left cannot hold is forged.
    if (reader.HasFailed() || context.HasFailed() || !context.CountFits(reader, count, 16, u"layer set items"))
    {
        // A failed reader or a refused count need not have marked the context yet, and callers
        // look there.
        context.SetFailed();
        return nullptr;
    }
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const Uuid item = reader.ReadGuid();
        // Tested in each round, so a stream that breaks off ends the loop at the first incomplete
        // record.
        if (reader.HasFailed() || context.HasFailed())
        {
            context.SetFailed();
            return nullptr;
        }
        set->Items.AddWithoutUndo(new ItemRecord(document, item));
    }
    return set.release();
}

} // namespace Model::Base
