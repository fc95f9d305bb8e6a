#pragma once

// The tagged-tree format of stored objects: named nodes, each with one block of bytes and ordered children.
//
// Serialised form of a node (integers little-endian): the name as 8-bit (Latin-1) characters and a NUL byte,
// u32 data size, the data, u32 child count, then the children in the same form. A stream holds one root node.

#include "Core/IO/StreamingContext.h"
#include "Core/ReferenceCounted.h"
#include "Core/Types/Collections/PtrList.h"
#include "Core/Types/Color.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Core::IO
{

class StreamReader;
class StreamWriter;

class BlockTree : public Core::ReferenceCounted
{
public:
    // An object that saves itself into a node and loads itself from one.
    class Streamable
    {
    public:
        virtual bool Save(StreamingContext& context, BlockTree* node) = 0;
        virtual bool Load(StreamingContext& context, BlockTree* node) = 0;

    protected:
        ~Streamable() = default;
    };

    // Deepest nesting Read accepts (the root is level 1); deeper data counts as broken.
    static constexpr std::uint32_t MaxDepth = 256;

    // A new node with that name, no data and no children, appended as the last child of parent when one is given.
    // Null when it cannot be allocated. Nodes are destroyed with delete, which takes their subtree along and
    // unlinks them from their parent.
    static BlockTree* Create(const Core::Types::String& name, BlockTree* parent);
    // Create, then SetData; null (and no node left behind) when the data cannot be copied.
    static BlockTree* CreateWithData(const Core::Types::String& name, BlockTree* parent, const void* data,
                                     std::uint32_t size);

    ~BlockTree() override;
    BlockTree(const BlockTree&) = delete;
    BlockTree& operator=(const BlockTree&) = delete;

    // Replaces the data with a copy of size bytes; null data (or size 0) leaves the node without data. False when
    // the copy cannot be allocated (the node is then without data).
    bool SetData(const void* data, std::uint32_t size);

    // The first child, in order, whose name equals name exactly (case-sensitive); null if none or name is null.
    BlockTree* FindChild(const Core::Types::String& name) const;

    const Core::Types::String& GetName() const { return name; }
    const std::uint8_t* GetData() const { return data; }
    std::uint32_t GetSize() const { return size; }
    BlockTree* GetParent() const { return parent; }
    const Core::Types::Collections::PtrList<BlockTree>& GetChildren() const { return children; }
    std::uint32_t GetChildCount() const { return children.Count(); }

    // Reads count sibling nodes in serialised form as children of parent (or as roots when parent is null) and
    // returns the last one read; a whole tree is read with a null parent and a count of 1 and gives the root.
    // Broken data (cut short, sizes or counts beyond the bytes left, nesting deeper than MaxDepth) gives null:
    // the node being read is deleted with its subtree, and so is any parentless node read before it.
    static BlockTree* Read(BlockTree* parent, std::uint32_t count, StreamReader& reader);
    // The same, setting the context's failure flag when the result is null.
    static BlockTree* Read(StreamReader& reader, StreamingContext& context, BlockTree* parent, std::uint32_t count);

    // Writes this node and its subtree in serialised form; false when the writer has failed. Name characters
    // above U+00FF are written as ' '.
    bool Write(StreamWriter& writer) const;

    // Typed adders: each appends a new child named name (even when one of that name exists) holding the value's
    // bytes and returns true. When the child cannot be made the context fails and the result is false.
    bool AddData(StreamingContext& context, const Core::Types::String& name, const void* data, std::uint32_t size);
    bool AddInt(StreamingContext& context, const Core::Types::String& name, std::int32_t value);
    // The 4 bytes as they lie in memory (integers, enumerations, 32-bit flags, floats).
    bool AddDword(StreamingContext& context, const Core::Types::String& name, const void* value);
    template <typename T>
    requires(sizeof(T) == 4 && std::is_trivially_copyable_v<T> &&
             !std::is_pointer_v<T>) bool AddDword(StreamingContext& context, const Core::Types::String& name,
                                                  const T& value)
    {
        return AddDword(context, name, static_cast<const void*>(&value));
    }
    bool AddUInt16(StreamingContext& context, const Core::Types::String& name, std::uint16_t value);
    // 1 byte, 0 or 1.
    bool AddBool(StreamingContext& context, const Core::Types::String& name, bool value);
    bool AddFloat(StreamingContext& context, const Core::Types::String& name, float value);
    // 8 bytes: x, y.
    bool AddVector2f(StreamingContext& context, const Core::Types::String& name, const float* xy);
    // 12 bytes: x, y, z.
    bool AddVector3f(StreamingContext& context, const Core::Types::String& name, const float* xyz);
    bool AddVector2f(StreamingContext& context, const Core::Types::String& name,
                     const Core::Types::Composite::Vector2f& value);
    bool AddVector3f(StreamingContext& context, const Core::Types::String& name,
                     const Core::Types::Composite::Vector3f& value);
    // 64 bytes: the 16 floats in memory order.
    bool AddMatrix4f(StreamingContext& context, const Core::Types::String& name, const float* elements);
    bool AddMatrix4f(StreamingContext& context, const Core::Types::String& name,
                     const Core::Types::Composite::Matrix4f& value);
    // 4 bytes red, green, blue, alpha (the colour holds them blue, green, red, alpha in memory).
    bool AddColor(StreamingContext& context, const Core::Types::String& name, const Core::Types::Color& value);
    // 16 bytes: Data1, Data2 and Data3 most significant byte first, then Data4.
    bool AddGuid(StreamingContext& context, const Core::Types::String& name, const Core::Types::Uuid& value);
    // The UTF-16LE units and a 0 unit. A null text adds nothing and returns false without touching the context.
    bool AddString(StreamingContext& context, const Core::Types::String& name, const Core::Types::String& text);
    bool AddUtf16String(StreamingContext& context, const Core::Types::String& name, const Core::Types::String& text)
    {
        return AddString(context, name, text);
    }
    // An empty child that the object saves itself into; when Save fails the child is deleted and the context fails.
    bool AddObject(StreamingContext& context, const Core::Types::String& name, Streamable& object);

    // Typed getters: each looks at the first child named name only. No such child: false, the out value and the
    // context untouched (optional and newer fields). A child whose data does not fit: false and the context fails.
    // Otherwise the out value is set and the result is true.
    // Exactly size bytes (an empty child never fits).
    bool GetData(StreamingContext& context, const Core::Types::String& name, void* out, std::uint32_t size) const;
    bool GetDword(StreamingContext& context, const Core::Types::String& name, void* out) const;
    template <typename T>
    requires(sizeof(T) == 4 && std::is_trivially_copyable_v<T> &&
             !std::is_pointer_v<T>) bool GetDword(StreamingContext& context, const Core::Types::String& name,
                                                  T& out) const
    {
        return GetDword(context, name, static_cast<void*>(&out));
    }
    // 4 bytes, true when not 0.
    bool GetBoolFromDword(StreamingContext& context, const Core::Types::String& name, bool& out) const;
    bool GetUInt16(StreamingContext& context, const Core::Types::String& name, std::uint16_t& out) const;
    // 1 byte, true when not 0.
    bool GetBool(StreamingContext& context, const Core::Types::String& name, bool& out) const;
    bool GetVector2f(StreamingContext& context, const Core::Types::String& name, float* xy) const;
    bool GetVector3f(StreamingContext& context, const Core::Types::String& name, float* xyz) const;
    // 12 bytes: three floats of a floating-point colour.
    bool GetColor3f(StreamingContext& context, const Core::Types::String& name, float* components) const;
    bool GetMatrix4f(StreamingContext& context, const Core::Types::String& name, float* elements) const;
    bool GetVector2f(StreamingContext& context, const Core::Types::String& name,
                     Core::Types::Composite::Vector2f& out) const;
    bool GetVector3f(StreamingContext& context, const Core::Types::String& name,
                     Core::Types::Composite::Vector3f& out) const;
    bool GetColor3f(StreamingContext& context, const Core::Types::String& name, Core::Types::XyyColor& out) const;
    bool GetMatrix4f(StreamingContext& context, const Core::Types::String& name,
                     Core::Types::Composite::Matrix4f& out) const;
    // 4 bytes red, green, blue, alpha.
    bool GetColor(StreamingContext& context, const Core::Types::String& name, Core::Types::Color& out) const;
    // 16 bytes, Data1 to Data3 most significant byte first.
    bool GetGuid(StreamingContext& context, const Core::Types::String& name, Core::Types::Uuid& out) const;
    // At least 2 bytes ending in a 0 unit: the units up to the first 0 unit, unchanged; 2 bytes give "".
    bool GetString(StreamingContext& context, const Core::Types::String& name, Core::Types::String& out) const;
    // Any data: the object loads itself from the child; when Load fails the context fails.
    bool GetObject(StreamingContext& context, const Core::Types::String& name, Streamable& object) const;

private:
    explicit BlockTree(const Core::Types::String& name);

    static BlockTree* ReadLevel(BlockTree* parent, std::uint32_t count, StreamReader& reader, std::uint32_t depth);
    // The first child named name when it holds exactly size bytes; null when there is none, and null with the
    // context failed when it holds another size.
    const BlockTree* FindSized(StreamingContext& context, const Core::Types::String& name, std::uint32_t size) const;

    BlockTree* parent = nullptr;
    Core::Types::Collections::PtrList<BlockTree>::Node* entry = nullptr;
    Core::Types::Collections::PtrList<BlockTree> children;
    bool beingDestroyed = false;
    Core::Types::String name;
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
};

} // namespace Core::IO
