#pragma once

#include "Platform/Gpu/Device.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Platform::Gpu
{

// A set of GPU timestamp queries: each records the GPU's clock, in nanoseconds, when the commands issued before it
// have run. OpenGL has no disjoint intervals: every finished timestamp is valid. Deleting the set never waits for
// the device's lock.
class TimestampQueries
{
public:
    // Null with *error set for a count of 0 (GL_INVALID_VALUE), a device whose timestamps have no counter bits
    // (GL_INVALID_OPERATION) or a code OpenGL raised.
    static std::unique_ptr<TimestampQueries> Create(Device& device, std::uint32_t count, ErrorCode* error = nullptr);
    ~TimestampQueries();
    TimestampQueries(const TimestampQueries&) = delete;
    TimestampQueries& operator=(const TimestampQueries&) = delete;

    std::uint32_t GetCount() const { return std::uint32_t(names.size()); }
    // Records query i once the commands issued so far have run. GL_INVALID_VALUE for an index past the set.
    ErrorCode Issue(std::uint32_t index);
    // Waits for query i and gives its time. GL_INVALID_OPERATION for a query never issued.
    ErrorCode Read(std::uint32_t index, std::uint64_t& nanoseconds);

private:
    explicit TimestampQueries(Device& device) : device(device) {}

    Device& device;
    std::vector<std::uint32_t> names;
    std::vector<bool> issued;
};

} // namespace Platform::Gpu
