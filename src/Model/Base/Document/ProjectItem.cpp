/*
 * Loads and saves a node's identifier and its custom properties, which are byte blocks keyed by
 * Uuid, in two forms: a tree of named elements and a flat binary stream. Each reader mirrors its
 * writer, so a change to one side needs the same change in the other. Failures collect in the
 * streaming context or the stream writer, and the returned bool reflects that state.
 */
#include "Model/Base/Document/ProjectItem.h"

#include "Core/IO/BoundedRead.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"

#include <new>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::Types::String;
using Core::Types::Uuid;
using Bytes = Core::Types::Collections::ValBuffer<std::uint8_t>;

ProjectItem::ProjectItem(Document* document, std::int32_t typeId) : DocumentNode(document, typeId) {}

ProjectItem::~ProjectItem() = default;

bool ProjectItem::AddCustomProperty(const Uuid& key, const void* data, std::uint32_t size)
{
    // The block belongs to this function until AddOwned is called, so a failed copy has to delete
    // it here.
    Bytes* value = new (std::nothrow) Bytes();
    if (!value)
        return false;
    // A size of 0 skips the copy, so data may then be null and the property is stored with an
    // empty block.
    if (size != 0 && value->Append(static_cast<const std::uint8_t*>(data), size) != size)
    {
        delete value;
        return false;
    }
    return customProperties.AddOwned(key, value);
}

bool ProjectItem::ReadTree(Core::IO::StreamingContext& context, const BlockTree* element)
{
    if (!element)
        return false;
    // Starts from the current identifier, which stays in place when the element yields none.
    Uuid identifier = GetIdentifier();
    if (element->GetGuid(context, u"Identifier", identifier))
        SetIdentifier(identifier);
    const String customName(u"CustomProperty");
    for (BlockTree* child : element->GetChildren())
    {
        if (!(child->GetName() == customName))
            continue;
        Uuid key;
        child->GetGuid(context, u"Key", key);
        const BlockTree* data = child->FindChild(u"Data");
        if (!data || data->GetSize() == 0)
            continue;
        // A failed add marks the context but does not end the loop, so later properties are still
        // read and the method returns false at the end.
        if (!AddCustomProperty(key, data->GetData(), data->GetSize()))
            context.SetFailed();
    }
    return !context.HasFailed();
}

bool ProjectItem::ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader)
{
    SetIdentifier(reader.ReadGuid());
    const std::uint16_t count = reader.ReadUInt16();
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // A failed reader gives the nil key and an empty block; the loop still runs its count.
        const Uuid key = reader.ReadGuid();
        Bytes* value = new (std::nothrow) Bytes();
        if (!value)
        {
            context.SetFailed();
            return false;
        }
        const std::uint32_t length = reader.ReadUInt32();
        // After a failure the length is not used: the block stays empty and is still added under
        // its key.
        if (length != 0 && !context.HasFailed() && !reader.HasFailed())
        {
            if (!Core::IO::ReadBoundedValues(reader, length, *value))
            {
                context.SetFailed();
                delete value;
                return false;
            }
        }
        if (!customProperties.AddOwned(key, value))
            context.SetFailed();
    }
    // Carries the reader's failure over to the context, which alone decides the result.
    if (reader.HasFailed())
        context.SetFailed();
    return !context.HasFailed();
}

bool ProjectItem::WriteTree(Core::IO::StreamingContext& context, BlockTree* element) const
{
    if (!element || !element->AddGuid(context, u"Identifier", GetIdentifier()))
        return false;
    for (const auto* pair : customProperties)
    {
        BlockTree* custom = BlockTree::Create(u"CustomProperty", element);
        if (!custom)
        {
            context.SetFailed();
            return false;
        }
        const Bytes* value = pair->Value();
        // A null value is written as an empty block. Elements already added stay in the tree when
        // a later one fails.
        if (!custom->AddGuid(context, u"Key", pair->Key()) ||
            !custom->AddData(context, u"Data", value ? value->Data() : nullptr, value ? value->Count() : 0))
            return false;
    }
    return !context.HasFailed();
}

bool ProjectItem::WriteStream(Core::IO::StreamWriter& writer) const
{
    writer.WriteGuid(GetIdentifier());
    // The count precedes the entries because ReadStream loops by it. One property of 3 bytes gives
    // count 1, the key, length 3, then the 3 bytes.
    writer.WriteUInt16(static_cast<std::uint16_t>(customProperties.Count()));
    for (const auto* pair : customProperties)
    {
        writer.WriteGuid(pair->Key());
        const Bytes* value = pair->Value();
        const std::uint32_t length = value ? value->Count() : 0;
        writer.WriteUInt32(length);
        if (length != 0)
            writer.Write(value->Data(), length);
    }
    return !writer.HasFailed();
}

} // namespace Model::Base
