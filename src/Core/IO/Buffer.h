#pragma once

#include "Core/Destructable.h"
#include "Core/IO/BlockTree.h"

#include <cstdint>

namespace Core::IO
{

// A growable, owned block of bytes: what memory writers fill, what readers collect text in and what block-tree
// nodes save and load. It only grows; taking bytes from the front keeps the capacity. Allocation failures give
// false results, never exceptions.
class Buffer : public Core::Destructable, public BlockTree::Streamable
{
public:
    Buffer() = default;
    ~Buffer() override;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // Makes room for count more bytes and, unless data is null, copies them behind the bytes held.
    bool Append(const void* data, std::uint32_t count);
    // Copies the first count bytes out and, unless peek, removes them. False for a null out, a count of 0 or
    // fewer bytes held than count.
    bool Read(void* out, std::uint32_t count, bool peek);
    // Removes the first count bytes; false for 0 or more than are held.
    bool Discard(std::uint32_t count);
    // Frees the block: no bytes, no capacity.
    void Free();

    const std::uint8_t* GetData() const { return data; }
    std::uint8_t* GetData() { return data; }
    std::uint32_t GetSize() const { return size; }
    std::uint32_t GetCapacity() const { return capacity; }
    // The share of the size by which a full buffer grows at least, in tenths (20: to three times the size).
    void SetGrowth(std::uint32_t tenths) { growth = tenths; }

    // Saves the bytes as the node's data.
    bool Save(StreamingContext& context, BlockTree* node) override;
    // Replaces the bytes with a copy of the node's data.
    bool Load(StreamingContext& context, BlockTree* node) override;

private:
    std::uint8_t* data = nullptr;
    std::uint32_t capacity = 0;
    std::uint32_t size = 0;
    std::uint32_t growth = 20;
};

} // namespace Core::IO
