/*
 * Keeps a fixed set of OpenGL timestamp queries, addressed by index. Create allocates the names,
 * Issue asks the GPU to record its time, and Read fetches that time later; an index must have been
 * issued before it can be read. The names and the issued flags are parallel arrays of equal
 * length, touched by OpenGL only under the ContextLock.
 */
#include "Platform/Gpu/TimestampQueries.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

namespace Platform::Gpu
{

std::unique_ptr<TimestampQueries> TimestampQueries::Create(Device& device, std::uint32_t count, ErrorCode* error)
{
    auto fail = [error](ErrorCode code) {
        if (error)
            *error = code;
        return nullptr;
    };
    if (count == 0)
        return fail(GL_INVALID_VALUE);
    if (device.GetCapabilities().timestampBits == 0)
        return fail(GL_INVALID_OPERATION);
    ContextLock lock(device);
    if (!lock.IsCurrent())
        return fail(EGL_BAD_CONTEXT);
    device.TakeError();
    std::unique_ptr<TimestampQueries> queries(new TimestampQueries(device));
    queries->names.assign(count, 0);
    queries->issued.assign(count, false);
    glCreateQueries(GL_TIMESTAMP, GLsizei(count), queries->names.data());
    // On failure the queries object is destroyed while the lock is held, and its destructor hands
    // the names to the device.
    if (const ErrorCode code = device.TakeError(); code != Success)
        return fail(code);
    if (error)
        *error = Success;
    return queries;
}

TimestampQueries::~TimestampQueries()
{
    device.DeleteQueries(std::move(names));
}

ErrorCode TimestampQueries::Issue(std::uint32_t index)
{
    if (index >= names.size())
        return GL_INVALID_VALUE;
    ContextLock lock(device);
    if (!lock.IsCurrent())
        return EGL_BAD_CONTEXT;
    device.TakeError();
    // The time is taken once the GPU has finished the commands before this one, not when the call
    // returns.
    glQueryCounter(names[index], GL_TIMESTAMP);
    const ErrorCode code = device.TakeError();
    if (code == Success)
        issued[index] = true;
    return code;
}

ErrorCode TimestampQueries::Read(std::uint32_t index, std::uint64_t& nanoseconds)
{
    if (index >= names.size())
        return GL_INVALID_VALUE;
    // OpenGL has no result for a query that was never issued, so this is refused before the lock
    // is taken.
    if (!issued[index])
        return GL_INVALID_OPERATION;
    ContextLock lock(device);
    if (!lock.IsCurrent())
        return EGL_BAD_CONTEXT;
    device.TakeError();
    GLuint64 value = 0;
    // The device's lock stays held during this wait.
    glGetQueryObjectui64v(names[index], GL_QUERY_RESULT, &value); // waits until the result is there
    const ErrorCode code = device.TakeError();
    if (code == Success)
        nanoseconds = value;
    return code;
}

} // namespace Platform::Gpu
