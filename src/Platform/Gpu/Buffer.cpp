/*
 * Creates OpenGL buffers and replaces their contents, holding a ContextLock around the OpenGL
 * calls. Create checks the request, then allocates storage; Write copies new bytes into it. Both
 * empty the device's error queue first, so the code they return comes from their own calls.
 */
#include "Platform/Gpu/Buffer.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

namespace Platform::Gpu
{

std::unique_ptr<Buffer> Buffer::Create(Device& device, std::uint32_t size, BufferUsage usage, const void* data,
                                       const char* debugName, ErrorCode* error)
{
    auto fail = [error](ErrorCode code) {
        if (error)
            *error = code;
        return nullptr;
    };
    if (size == 0)
        return fail(GL_INVALID_VALUE);
    GLbitfield flags = 0;
    switch (usage)
    {
    case BufferUsage::Immutable:
        if (!data)
            return fail(GL_INVALID_OPERATION);
        break;
    case BufferUsage::Default:
        flags = GL_DYNAMIC_STORAGE_BIT;
        break;
    case BufferUsage::Dynamic:
        flags = GL_DYNAMIC_STORAGE_BIT | GL_MAP_WRITE_BIT;
        break;
    default:
        return fail(GL_INVALID_ENUM);
    }
    // The checks above run for a null device too, so it refuses the same requests. The name stays
    // 0, which DeleteBuffer skips.
    if (device.IsNull())
    {
        if (error)
            *error = Success;
        return std::unique_ptr<Buffer>(new Buffer(device, size, usage));
    }
    ContextLock lock(device);
    if (!lock.IsCurrent())
        return fail(EGL_BAD_CONTEXT);
    device.TakeError();
    std::unique_ptr<Buffer> buffer(new Buffer(device, size, usage));
    glCreateBuffers(1, &buffer->name);
    glNamedBufferStorage(buffer->name, GLsizeiptr(size), data, flags);
    if (debugName && debugName[0])
        glObjectLabel(GL_BUFFER, buffer->name, -1, debugName);
    // The buffer is declared after the lock, so on failure it is destroyed while the lock is still
    // held and its name is deleted at once.
    if (const ErrorCode code = device.TakeError(); code != Success)
        return fail(code); // the buffer's destructor deletes the name
    if (error)
        *error = Success;
    return buffer;
}

Buffer::~Buffer()
{
    device.DeleteBuffer(name);
}

ErrorCode Buffer::Write(std::uint32_t offset, std::uint32_t bytes, const void* data)
{
    if (usage == BufferUsage::Immutable)
        return GL_INVALID_OPERATION;
    // The sum needs 64 bits: offset 4294967295 plus 2 bytes would wrap to 1 in 32 bits and pass.
    if (std::uint64_t(offset) + bytes > size || (bytes > 0 && !data))
        return GL_INVALID_VALUE;
    if (bytes == 0 || device.IsNull())
        return Success;
    ContextLock lock(device);
    if (!lock.IsCurrent())
        return EGL_BAD_CONTEXT;
    device.TakeError();
    glNamedBufferSubData(name, GLintptr(offset), GLsizeiptr(bytes), data);
    return device.TakeError();
}

} // namespace Platform::Gpu
