/*
 * Builds, searches, reads and writes trees of named nodes, where a node owns its children and its
 * malloc'ed data block. Create ties a node to its parent from both sides, through the parent's
 * list and the node's own entry and parent fields, and the destructor undoes both. Read goes depth
 * first through ReadLevel, in the order Write puts nodes out. The typed adders that store plain
 * values end in AddData, the fixed-size getters in GetData and FindSized, which checks the size
 * before a byte is copied. A missing child leaves the context alone, so callers can tell an absent
 * field from a broken one.
 */
#include "Core/IO/BlockTree.h"

#include "Core/IO/ReadBudget.h"
#include "Core/IO/ReadSupport.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"

#include <cstdlib>
#include <new>

namespace Core::IO
{

namespace
{

// The smallest serialised node: an empty name's NUL, a data size and a child count.
constexpr std::uint32_t SmallestNodeSize = 1 + 4 + 4;

} // namespace

BlockTree::BlockTree(const Core::Types::String& name) : name(name) {}

BlockTree* BlockTree::Create(const Core::Types::String& name, BlockTree* parent)
{
    // With nothrow a failed allocation gives null instead of an exception, which the callers here
    // test for.
    auto* node = new (std::nothrow) BlockTree(name);
    if (node == nullptr)
    {
        return nullptr;
    }
    if (parent != nullptr)
    {
        // The list node is kept in entry so that the destructor can unlink this node without
        // searching the parent's list.
        node->entry = parent->children.Append(node);
        if (node->entry == nullptr)
        {
            // The parent field is still null here, so the destructor does not try to remove an
            // entry that was never made.
            delete node;
            return nullptr;
        }
        node->parent = parent;
    }
    return node;
}

BlockTree* BlockTree::CreateWithData(const Core::Types::String& name, BlockTree* parent, const void* data,
                                     std::uint32_t size)
{
    BlockTree* node = Create(name, parent);
    if (node != nullptr && !node->SetData(data, size))
    {
        // The node is already linked at this point; its destructor takes it out of the parent's
        // list again.
        delete node;
        return nullptr;
    }
    return node;
}

// Empties the child list from its head, then unlinks this node from a living parent and frees the
// data. Deleting a child runs this same destructor, so the recursion goes as deep as the tree.
BlockTree::~BlockTree()
{
    beingDestroyed = true;
    while (auto* first = children.Head())
    {
        // The item is fetched before its list node is removed, since first can no longer be used
        // after that.
        BlockTree* child = first->Item();
        // The child must not unlink itself from the list being emptied here.
        child->parent = nullptr;
        child->entry = nullptr;
        children.RemoveNode(first);
        delete child;
    }
    // This applies to a node deleted on its own. Children deleted by the loop above arrive here
    // with a null parent and skip it.
    if (parent != nullptr && !parent->beingDestroyed)
    {
        parent->children.RemoveNode(entry);
    }
    std::free(data);
}

// The old block is freed before the new one is copied, so bytes must not point into this node's
// own data.
bool BlockTree::SetData(const void* bytes, std::uint32_t count)
{
    std::free(data);
    data = nullptr;
    size = 0;
    if (bytes == nullptr || count == 0)
    {
        return true;
    }
    data = static_cast<std::uint8_t*>(std::malloc(count));
    if (data == nullptr)
    {
        return false;
    }
    std::memcpy(data, bytes, count);
    // The size is set only once the copy exists, which keeps a null data pointer paired with size
    // 0.
    size = count;
    return true;
}

// Scans the children in the order they were added, so among equal names the earliest wins.
BlockTree* BlockTree::FindChild(const Core::Types::String& childName) const
{
    if (!childName.IsNotNull())
    {
        return nullptr;
    }
    for (BlockTree* child : children)
    {
        if (child->name == childName)
        {
            return child;
        }
    }
    return nullptr;
}

// Works out the level at which the new nodes will sit, so that MaxDepth counts from the real root
// even when reading into an existing tree: a null parent gives 1, a root as parent gives 2. A
// count of 0 reads nothing and also returns null.
BlockTree* BlockTree::Read(BlockTree* parent, std::uint32_t count, StreamReader& reader)
{
    std::uint32_t depth = 1;
    for (const BlockTree* above = parent; above != nullptr; above = above->parent)
    {
        ++depth;
    }
    return ReadLevel(parent, count, reader, depth);
}

BlockTree* BlockTree::Read(StreamReader& reader, StreamingContext& context, BlockTree* parent, std::uint32_t count)
{
    BlockTree* result = Read(parent, count, reader);
    if (result == nullptr)
    {
        // The position is taken after reading has stopped, so it tells how far the reader got, not
        // where the broken node began.
        context.Fail(u"block tree", u"it breaks off at byte {0}", reader.GetPosition());
    }
    return result;
}

// Reads count siblings, each with its whole subtree before the next. A node is created only after
// its name, data and child count have been read and checked; until then block belongs to this
// function and must be freed on each way out.
BlockTree* BlockTree::ReadLevel(BlockTree* parent, std::uint32_t count, StreamReader& reader, std::uint32_t depth)
{
    BlockTree* last = nullptr;
    bool error = depth > MaxDepth;
    for (std::uint32_t i = 0; i < count && !error && !reader.HasFailed(); ++i)
    {
        Core::Types::String nodeName = reader.ReadLatin1CString();
        std::uint32_t dataSize = reader.ReadUInt32();
        if (!nodeName.IsNotNull() || reader.HasFailed())
        {
            error = true;
            break;
        }
        // A tree read under a read budget is charged for its nodes and their data (no charge is given back:
        // the tree of a file is dropped only after the file has been read).
        if (!ReadBudget::Charge(std::uint64_t(sizeof(BlockTree)) + dataSize))
        {
            error = true;
            break;
        }
        std::uint8_t* block = nullptr;
        if (dataSize != 0)
        {
            // Memory is taken only for bytes that are really there (see ReadBoundedBlock).
            block = ReadBoundedBlock(reader, dataSize);
            if (block == nullptr)
            {
                error = true;
                break;
            }
        }
        std::uint32_t childCount = reader.ReadUInt32();
        if (reader.HasFailed())
        {
            std::free(block);
            error = true;
            break;
        }
        if (childCount != 0)
        {
            std::uint32_t remaining = reader.GetRemaining();
            // A node on level MaxDepth may exist but may not have children, which bounds the
            // recursion. The count is also held against the bytes left: with 20 remaining, 20 / 9
            // allows 2 children, and a claim of 3 is refused before any is read. A reader that
            // cannot tell what remains skips this second test.
            if (depth >= MaxDepth ||
                (remaining != StreamReader::UnknownRemaining && childCount > remaining / SmallestNodeSize))
            {
                std::free(block);
                error = true;
                break;
            }
        }
        BlockTree* node = Create(nodeName, parent);
        if (node == nullptr)
        {
            std::free(block);
            error = true;
            break;
        }
        // The node takes over the block as it is, without the second copy SetData would make; from
        // here on the destructor frees it.
        node->data = block;
        node->size = dataSize;
        if (parent == nullptr)
        {
            // Parentless siblings have nobody to keep them: only the newest is handed back.
            delete last;
        }
        last = node;
        // With a nonzero count a null result can only mean failure, so it is not confused with a
        // node that has no children.
        if (childCount != 0 && ReadLevel(node, childCount, reader, depth + 1) == nullptr)
        {
            error = true;
        }
    }
    if (error || reader.HasFailed())
    {
        // Here last is the newest node made on this level, and deleting it also unlinks it from a
        // parent. Earlier siblings stay with that parent; in a nested call the level above then
        // deletes the parent itself, and so on up to the first level.
        delete last;
        return nullptr;
    }
    return last;
}

// Puts the node out before its children, in the field order ReadLevel expects. A node named "ab"
// with 4 data bytes and no children takes 3 + 4 + 4 + 4 = 15 bytes.
bool BlockTree::Write(StreamWriter& writer) const
{
    char* latin1 = name.ToLatin1();
    // When no Latin-1 text is given, only the NUL below is written, which reads back as an empty
    // name.
    if (latin1 != nullptr)
    {
        writer.Write(latin1, static_cast<std::uint32_t>(std::strlen(latin1)));
        std::free(latin1);
    }
    writer.WriteUInt8(0);
    writer.WriteUInt32(size);
    if (size != 0)
    {
        writer.Write(data, size);
    }
    writer.WriteUInt32(children.Count());
    for (const BlockTree* child : children)
    {
        if (!child->Write(writer))
        {
            return false;
        }
    }
    // The writer's failure state is checked here once for all the writes above, not after each of
    // them.
    return !writer.HasFailed();
}

bool BlockTree::AddData(StreamingContext& context, const Core::Types::String& childName, const void* bytes,
                        std::uint32_t count)
{
    // The new child belongs to this node, so the pointer is needed only to see whether it was
    // made.
    if (CreateWithData(childName, this, bytes, count) == nullptr)
    {
        context.SetFailed();
        return false;
    }
    return true;
}

bool BlockTree::AddInt(StreamingContext& context, const Core::Types::String& childName, std::int32_t value)
{
    // Shifting fixes the byte order whatever the machine's own is: 0x01020304 is stored as 04 03
    // 02 01, and -2 as FE FF FF FF.
    std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                             static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    return AddData(context, childName, bytes, 4);
}

bool BlockTree::AddDword(StreamingContext& context, const Core::Types::String& childName, const void* value)
{
    if (value == nullptr)
    {
        context.SetFailed();
        return false;
    }
    return AddData(context, childName, value, 4);
}

bool BlockTree::AddUInt16(StreamingContext& context, const Core::Types::String& childName, std::uint16_t value)
{
    // Low byte first, the order GetUInt16 puts together again.
    std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    return AddData(context, childName, bytes, 2);
}

bool BlockTree::AddBool(StreamingContext& context, const Core::Types::String& childName, bool value)
{
    std::uint8_t byte = value ? 1 : 0;
    return AddData(context, childName, &byte, 1);
}

bool BlockTree::AddFloat(StreamingContext& context, const Core::Types::String& childName, float value)
{
    return AddData(context, childName, &value, 4);
}

bool BlockTree::AddVector2f(StreamingContext& context, const Core::Types::String& childName, const float* xy)
{
    if (xy == nullptr)
    {
        context.SetFailed();
        return false;
    }
    return AddData(context, childName, xy, 8);
}

bool BlockTree::AddVector3f(StreamingContext& context, const Core::Types::String& childName, const float* xyz)
{
    if (xyz == nullptr)
    {
        context.SetFailed();
        return false;
    }
    return AddData(context, childName, xyz, 12);
}

bool BlockTree::AddMatrix4f(StreamingContext& context, const Core::Types::String& childName, const float* elements)
{
    if (elements == nullptr)
    {
        context.SetFailed();
        return false;
    }
    return AddData(context, childName, elements, 64);
}

bool BlockTree::AddVector2f(StreamingContext& context, const Core::Types::String& childName,
                            const Core::Types::Composite::Vector2f& value)
{
    // The components are copied into an array so that the stored order does not depend on how the
    // vector type lays them out.
    const float xy[2] = {value.x, value.y};
    return AddData(context, childName, xy, 8);
}

bool BlockTree::AddVector3f(StreamingContext& context, const Core::Types::String& childName,
                            const Core::Types::Composite::Vector3f& value)
{
    const float xyz[3] = {value.x, value.y, value.z};
    return AddData(context, childName, xyz, 12);
}

bool BlockTree::AddMatrix4f(StreamingContext& context, const Core::Types::String& childName,
                            const Core::Types::Composite::Matrix4f& value)
{
    return AddData(context, childName, value.m, 64);
}

bool BlockTree::AddColor(StreamingContext& context, const Core::Types::String& childName,
                         const Core::Types::Color& value)
{
    const std::uint8_t bytes[4] = {value.red, value.green, value.blue, value.alpha};
    return AddData(context, childName, bytes, 4);
}

bool BlockTree::AddGuid(StreamingContext& context, const Core::Types::String& childName, const Core::Types::Uuid& value)
{
    Core::Types::Uuid::Bytes bytes = value.ToBytes();
    return AddData(context, childName, bytes.data(), 16);
}

bool BlockTree::AddString(StreamingContext& context, const Core::Types::String& childName,
                          const Core::Types::String& text)
{
    if (!text.IsNotNull())
    {
        return false;
    }
    // The units little-endian with their 0 unit, as the text holds them.
    auto bytes = static_cast<std::uint32_t>((static_cast<std::uint64_t>(text.Length()) + 1) * 2);
    return AddData(context, childName, text.Text(), bytes);
}

// The child is linked before Save runs, so the object can fill it and see its parent.
bool BlockTree::AddObject(StreamingContext& context, const Core::Types::String& childName, Streamable& object)
{
    BlockTree* child = Create(childName, this);
    if (child == nullptr)
    {
        context.SetFailed();
        return false;
    }
    if (!object.Save(context, child))
    {
        // Deleting the child also drops whatever Save had already added below it.
        delete child;
        context.SetFailed();
        return false;
    }
    return true;
}

// The failure messages are filed under this node's name and quote the child's, so a report shows
// both.
const BlockTree* BlockTree::FindSized(StreamingContext& context, const Core::Types::String& childName,
                                      std::uint32_t expected) const
{
    const BlockTree* child = FindChild(childName);
    if (child == nullptr)
    {
        return nullptr;
    }
    if (child->size != expected)
    {
        context.Fail(name, u"its \"{0}\" holds {1} bytes instead of {2}", childName, child->size, expected);
        return nullptr;
    }
    // An expected size of 0 matches an empty child and ends here, since there is nothing to copy
    // from.
    if (child->data == nullptr)
    {
        context.Fail(name, u"its \"{0}\" holds no data", childName);
        return nullptr;
    }
    return child;
}

// The copy happens only after all checks, so out is either filled completely or left as it was.
bool BlockTree::GetData(StreamingContext& context, const Core::Types::String& childName, void* out,
                        std::uint32_t expected) const
{
    const BlockTree* child = FindSized(context, childName, expected);
    if (child == nullptr)
    {
        return false;
    }
    // This is tested after the lookup: a null out for a missing child returns false without
    // failing the context.
    if (out == nullptr)
    {
        context.SetFailed();
        return false;
    }
    std::memcpy(out, child->data, expected);
    return true;
}

bool BlockTree::GetDword(StreamingContext& context, const Core::Types::String& childName, void* out) const
{
    return GetData(context, childName, out, 4);
}

bool BlockTree::GetBoolFromDword(StreamingContext& context, const Core::Types::String& childName, bool& out) const
{
    // Only a comparison with 0 follows, so the byte order of the stored value does not matter.
    std::uint32_t value = 0;
    if (!GetData(context, childName, &value, 4))
    {
        return false;
    }
    out = value != 0;
    return true;
}

bool BlockTree::GetUInt16(StreamingContext& context, const Core::Types::String& childName, std::uint16_t& out) const
{
    std::uint8_t bytes[2];
    if (!GetData(context, childName, bytes, 2))
    {
        return false;
    }
    // The first byte is the low one: 34 12 gives 0x1234.
    out = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
    return true;
}

bool BlockTree::GetBool(StreamingContext& context, const Core::Types::String& childName, bool& out) const
{
    std::uint8_t byte = 0;
    if (!GetData(context, childName, &byte, 1))
    {
        return false;
    }
    out = byte != 0;
    return true;
}

bool BlockTree::GetVector2f(StreamingContext& context, const Core::Types::String& childName, float* xy) const
{
    return GetData(context, childName, xy, 8);
}

bool BlockTree::GetVector3f(StreamingContext& context, const Core::Types::String& childName, float* xyz) const
{
    return GetData(context, childName, xyz, 12);
}

bool BlockTree::GetColor3f(StreamingContext& context, const Core::Types::String& childName, float* components) const
{
    return GetData(context, childName, components, 12);
}

bool BlockTree::GetMatrix4f(StreamingContext& context, const Core::Types::String& childName, float* elements) const
{
    return GetData(context, childName, elements, 64);
}

bool BlockTree::GetVector2f(StreamingContext& context, const Core::Types::String& childName,
                            Core::Types::Composite::Vector2f& out) const
{
    float xy[2];
    if (!GetData(context, childName, xy, 8))
    {
        return false;
    }
    out = Core::Types::Composite::Vector2f(xy[0], xy[1]);
    return true;
}

bool BlockTree::GetVector3f(StreamingContext& context, const Core::Types::String& childName,
                            Core::Types::Composite::Vector3f& out) const
{
    float xyz[3];
    if (!GetData(context, childName, xyz, 12))
    {
        return false;
    }
    out = Core::Types::Composite::Vector3f(xyz[0], xyz[1], xyz[2]);
    return true;
}

bool BlockTree::GetColor3f(StreamingContext& context, const Core::Types::String& childName,
                           Core::Types::XyyColor& out) const
{
    float components[3];
    if (!GetData(context, childName, components, 12))
    {
        return false;
    }
    // The three floats are taken in the order x, y, Y.
    out.x = components[0];
    out.y = components[1];
    out.Y = components[2];
    return true;
}

bool BlockTree::GetMatrix4f(StreamingContext& context, const Core::Types::String& childName,
                            Core::Types::Composite::Matrix4f& out) const
{
    float elements[16];
    if (!GetData(context, childName, elements, 64))
    {
        return false;
    }
    std::memcpy(out.m, elements, sizeof elements);
    return true;
}

bool BlockTree::GetColor(StreamingContext& context, const Core::Types::String& childName, Core::Types::Color& out) const
{
    std::uint8_t bytes[4];
    if (!GetData(context, childName, bytes, 4))
    {
        return false;
    }
    out = Core::Types::Color(bytes[0], bytes[1], bytes[2], bytes[3]);
    return true;
}

bool BlockTree::GetGuid(StreamingContext& context, const Core::Types::String& childName, Core::Types::Uuid& out) const
{
    std::uint8_t bytes[16];
    if (!GetData(context, childName, bytes, 16))
    {
        return false;
    }
    // The bytes are expected in the order that ToBytes gives in AddGuid.
    out = Core::Types::Uuid::FromBytes(bytes);
    return true;
}

bool BlockTree::GetString(StreamingContext& context, const Core::Types::String& childName,
                          Core::Types::String& out) const
{
    const BlockTree* child = FindChild(childName);
    if (child == nullptr)
    {
        return false;
    }
    // The size test comes first because an empty child has no data to index. The last two bytes
    // must be 0 even when the size is odd.
    if (child->size < 2 || child->data[child->size - 1] != 0 || child->data[child->size - 2] != 0)
    {
        context.Fail(name, u"its \"{0}\" is no text: {1} bytes without the 0 unit that ends one", childName,
                     child->size);
        return false;
    }
    // The units up to the first 0 unit; an odd trailing byte before the terminator cannot be part of a unit.
    std::uint32_t units = 0;
    std::uint32_t whole = child->size / 2;
    // For 41 00 42 00 00 00 whole is 3 and the loop stops at units 2, giving "AB". The bound keeps
    // the scan inside the block when an odd size puts the terminator off the unit grid.
    while (units < whole && (child->data[2 * units] != 0 || child->data[2 * units + 1] != 0))
    {
        ++units;
    }
    Core::Types::String text = DecodeWideUnchanged(child->data, units);
    // A null text here means decoding gave no result, while an empty stored text is valid; out
    // keeps its old value.
    if (!text.IsNotNull())
    {
        context.SetFailed();
        return false;
    }
    out = text;
    return true;
}

bool BlockTree::GetObject(StreamingContext& context, const Core::Types::String& childName, Streamable& object) const
{
    BlockTree* child = FindChild(childName);
    if (child == nullptr)
    {
        return false;
    }
    if (!object.Load(context, child))
    {
        // This adds the name of the child to the report, on top of anything Load itself has put
        // into the context.
        context.Fail(name, u"its \"{0}\" could not be read", childName);
        return false;
    }
    return true;
}

} // namespace Core::IO
