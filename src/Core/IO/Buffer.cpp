/*
 * Keeps a growable run of bytes that is filled at the end by Append and emptied from the front by
 * Read and Discard. Unread bytes are always moved back to the start of the block, so no read
 * offset is needed. Save and Load carry the contents through a tree node.
 */
#include "Core/IO/Buffer.h"

#include <cstdlib>
#include <cstring>

namespace Core::IO
{

Buffer::~Buffer()
{
    std::free(data);
}

void Buffer::Free()
{
    std::free(data);
    data = nullptr;
    capacity = 0;
    size = 0;
}

// With null bytes this only makes room for count more and leaves size unchanged. If growing fails,
// the old contents stay.
bool Buffer::Append(const void* bytes, std::uint32_t count)
{
    if (count == 0)
    {
        return true;
    }
    const std::uint64_t needed = static_cast<std::uint64_t>(size) + count;
    if (needed > UINT32_MAX)
    {
        return false;
    }
    if (data == nullptr)
    {
        data = static_cast<std::uint8_t*>(std::calloc(count, 1));
        if (data == nullptr)
        {
            return false;
        }
        capacity = count;
        size = 0;
    }
    else if (capacity < needed)
    {
        // Growth is in tenths of the current size: at 5, a full 100-byte buffer gains 50 bytes, or
        // count if that is more.
        std::uint64_t extra = static_cast<std::uint64_t>(size) * growth / 10;
        if (extra < count)
        {
            extra = count;
        }
        std::uint64_t wanted = size + extra;
        if (wanted > UINT32_MAX)
        {
            wanted = needed;
        }
        auto* grown = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(wanted), 1));
        if (grown != nullptr)
        {
            std::memcpy(grown, data, size);
            std::free(data);
            data = grown;
            capacity = static_cast<std::uint32_t>(wanted);
        }
    }
    if (capacity < needed)
    {
        return false;
    }
    if (bytes != nullptr)
    {
        std::memcpy(data + size, bytes, count);
        size = static_cast<std::uint32_t>(needed);
    }
    return true;
}

bool Buffer::Read(void* out, std::uint32_t count, bool peek)
{
    if (out == nullptr || count == 0 || count > size)
    {
        return false;
    }
    std::memcpy(out, data, count);
    if (!peek)
    {
        // The ranges may overlap, hence memmove.
        std::memmove(data, data + count, size - count);
        size -= count;
    }
    return true;
}

bool Buffer::Discard(std::uint32_t count)
{
    if (count == 0 || count > size)
    {
        return false;
    }
    std::memmove(data, data + count, size - count);
    size -= count;
    return true;
}

bool Buffer::Save(StreamingContext&, BlockTree* node)
{
    return node != nullptr && node->SetData(data, size);
}

bool Buffer::Load(StreamingContext&, BlockTree* node)
{
    // The old contents go first, so a node without data succeeds and leaves the buffer empty.
    Free();
    if (node == nullptr || node->GetData() == nullptr)
    {
        return true;
    }
    return Append(node->GetData(), node->GetSize());
}

} // namespace Core::IO
