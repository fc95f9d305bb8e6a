#pragma once

#include "Platform/Gpu/Device.h"

#include <cstdint>
#include <memory>

namespace Platform::Gpu
{

// How a buffer's contents change after creation.
enum class BufferUsage : std::uint32_t
{
    Immutable, // the contents given at creation, for good
    Default,   // replaced from the command stream (Write), never mapped
    Dynamic,   // also written through a CPU mapping, typically whole each frame
};

// A buffer object with immutable storage; what it holds (vertices, indices, uniform blocks, shader storage) is the
// user's business, since OpenGL binds any buffer to any of them. Deleting it never waits for the device's lock.
class Buffer
{
public:
    // Null, with *error set, for a size of 0 (GL_INVALID_VALUE), immutable contents without data
    // (GL_INVALID_OPERATION) or a code OpenGL raised (GL_OUT_OF_MEMORY).
    static std::unique_ptr<Buffer> Create(Device& device, std::uint32_t size, BufferUsage usage, const void* data,
                                          const char* debugName = nullptr, ErrorCode* error = nullptr);
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    Device& GetDevice() const { return device; }
    std::uint32_t GetName() const { return name; }
    std::uint32_t GetSize() const { return size; }
    BufferUsage GetUsage() const { return usage; }

    // Replaces size bytes at offset. GL_INVALID_OPERATION for an immutable buffer, GL_INVALID_VALUE for a range
    // past the end.
    ErrorCode Write(std::uint32_t offset, std::uint32_t bytes, const void* data);

private:
    Buffer(Device& device, std::uint32_t size, BufferUsage usage) : device(device), size(size), usage(usage) {}

    Device& device;
    std::uint32_t name = 0;
    std::uint32_t size;
    BufferUsage usage;
};

} // namespace Platform::Gpu
