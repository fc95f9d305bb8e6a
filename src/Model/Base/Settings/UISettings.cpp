/*
 * Keeps blocks of bytes under text keys and moves them to and from the two project forms, the
 * block tree and the stream. SetValue builds the new bytes before it touches the map, and the
 * block-tree reader and the window placements go through it, while the stream reader appends its
 * pairs directly. A window placement is a small versioned record, encoded into such a block and
 * bound to the machine that wrote it.
 */
#include "Model/Base/Settings/UISettings.h"

#include "Core/IO/BoundedRead.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Core/Thread.h"

#include <new>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::Types::String;

// The pointer leads into the map and allows writing although the method is const: SetValue uses it
// to replace bytes in place. Null means that there is no such pair.
UISettings::ByteBuffer* UISettings::Find(const String& key) const
{
    if (key.IsEmpty())
        return nullptr;
    return values.Find(key);
}

bool UISettings::GetValue(const String& key, ByteBuffer& out) const
{
    const ByteBuffer* stored = Find(key);
    if (!stored)
        return false;
    out = *stored;
    // Comparing the counts turns a copy that came up short into a failure.
    return out.Count() == stored->Count();
}

bool UISettings::SetValue(const String& key, const void* data, std::uint32_t size)
{
    if (key.IsEmpty())
        return false;
    // The new bytes are complete before the stored ones are touched, so running out of memory here
    // leaves the old value in place, and data may even point into the value being replaced. With
    // size 0 data is not read, and the key gets an empty block.
    ByteBuffer replacement;
    if (size != 0 && replacement.Append(static_cast<const std::uint8_t*>(data), size) != size)
        return false;
    if (ByteBuffer* stored = Find(key))
    {
        *stored = std::move(replacement);
        return true;
    }
    ByteBuffer* value = new (std::nothrow) ByteBuffer(std::move(replacement));
    return value && values.AddOwned(key, value);
}

String UISettings::ComposeKey(const String& key, const Core::Types::Uuid& identifier)
{
    // Each Format call fills the next placeholder, so the key has to come before the identifier.
    String composed(u"{0}[{1}]");
    composed.Format(key).Format(identifier.ToString());
    return composed;
}

bool UISettings::WriteWindowPlacement(const String& key, const Core::Types::Uuid& identifier,
                                      const WindowPlacement& placement)
{
    // With bounds the record takes 4 + 4 + 1 + 1 + 16 + 1 = 27 bytes, without them 11. The flag
    // before the bounds tells the reader which of the two it has.
    ByteBuffer bytes;
    Core::IO::MemoryStreamWriter writer(&bytes);
    writer.WriteUInt32(PlacementFormat);
    writer.WriteUInt32(Core::GetSystemVolumeSerialNumber());
    writer.WriteUInt8(2); // record version
    writer.WriteUInt8(placement.hasBounds ? 1 : 0);
    if (placement.hasBounds)
    {
        for (std::int32_t bound : placement.bounds)
            writer.WriteInt32(bound);
    }
    writer.WriteUInt8(placement.state);
    if (writer.HasFailed())
        return false;
    return SetValue(ComposeKey(key, identifier), bytes.Data(), bytes.Count());
}

bool UISettings::ReadWindowPlacement(const String& key, const Core::Types::Uuid& identifier, WindowPlacement& out) const
{
    const ByteBuffer* stored = Find(ComposeKey(key, identifier));
    if (!stored)
        return false;
    Core::IO::MemoryStreamReader reader(stored->Data(), stored->Count());
    if (reader.ReadUInt32() >= FirstUnknownPlacementFormat)
        return false;
    // This failure check covers both header fields, so a block too short for them is refused
    // before the record is decoded.
    if (reader.ReadUInt32() != Core::GetSystemVolumeSerialNumber() || reader.HasFailed())
        return false;
    // The record is decoded into a local value and copied out after the last check; a block that
    // ends early cannot leave out half filled.
    WindowPlacement record;
    const std::uint8_t recordVersion = reader.ReadUInt8();
    // Record versions 1 and 2 are read with the same layout.
    if (recordVersion != 1 && recordVersion != 2)
        return false;
    record.hasBounds = reader.ReadUInt8() != 0;
    if (record.hasBounds)
    {
        for (std::int32_t& bound : record.bounds)
            bound = reader.ReadInt32();
    }
    record.state = reader.ReadUInt8();
    if (reader.HasFailed())
        return false;
    out = record;
    return true;
}

bool UISettings::Save(Core::IO::StreamingContext& context, BlockTree* element)
{
    if (!element)
        return false;
    // The first child that cannot be added ends the loop; the children added before it stay in the
    // element.
    for (const auto* pair : values)
    {
        if (!element->AddObject(context, pair->Key(), *pair->Value()))
            return false;
    }
    return !context.HasFailed();
}

bool UISettings::Load(Core::IO::StreamingContext& context, BlockTree* element)
{
    if (!element)
        return false;
    // Pairs already in the map are kept. Because SetValue replaces, the last of several children
    // with the same name wins.
    for (BlockTree* child : element->GetChildren())
    {
        // A value that cannot be kept (no memory) fails the read instead of going missing; a child without a
        // name is no setting.
        ByteBuffer bytes;
        if (!bytes.Load(context, child) ||
            (!child->GetName().IsEmpty() && !SetValue(child->GetName(), bytes.Data(), bytes.Count())))
        {
            context.SetFailed();
            break;
        }
    }
    return !context.HasFailed();
}

bool UISettings::ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader)
{
    const std::uint32_t count = reader.ReadUInt32();
    // The count comes from the file, so nothing is allocated from it; the loop ends at the first
    // failed read, however large the count is.
    for (std::uint32_t i = 0; i < count && !reader.HasFailed(); ++i)
    {
        const String key = reader.ReadString();
        const std::uint32_t size = reader.ReadUInt32();
        if (reader.HasFailed())
            break;
        ByteBuffer* value = new (std::nothrow) ByteBuffer();
        if (!value)
        {
            context.SetFailed();
            return false;
        }
        // The byte count comes from the file: it is bounded by what the source holds, read in pieces.
        if (!Core::IO::ReadBoundedValues(reader, size, *value) && !reader.HasFailed())
            context.SetFailed();
        // The value has not been handed to the map yet, so it has to be freed here.
        if (reader.HasFailed() || context.HasFailed())
        {
            delete value;
            break;
        }
        // Pairs are appended in stream order.
        if (!values.AddOwned(key, value))
            context.SetFailed();
    }
    // A failure of the reader alone would not show in the result, which is taken from the context.
    if (reader.HasFailed())
        context.SetFailed();
    return !context.HasFailed();
}

bool UISettings::WriteStream(Core::IO::StreamWriter& writer) const
{
    writer.WriteUInt32(values.Count());
    // An empty block is written as its count of 0 with no bytes after it.
    for (const auto* pair : values)
    {
        writer.WriteString(pair->Key());
        writer.WriteUInt32(pair->Value()->Count());
        if (pair->Value()->Count() != 0)
            writer.Write(pair->Value()->Data(), pair->Value()->Count());
    }
    return !writer.HasFailed();
}

} // namespace Model::Base
