#pragma once

#include "Core/Destructable.h"
#include "Core/IO/ReadBudget.h"

#include <cstdint>

namespace Core::IO
{

// The state of one read or write of stored objects: a sticky failure flag that every block-tree getter and adder
// sets on bad data, so that a whole object is read or written before the caller tests it once, and the file
// version that version-gated readers and writers compare with (0 unless the reader of the file sets it). A read
// with a memory budget counts as failed once the budget is exceeded, so every loop that tests the context stops.
class StreamingContext : public Core::Destructable
{
public:
    StreamingContext() = default;
    explicit StreamingContext(std::uint32_t fileVersion) : fileVersion(fileVersion) {}

    void SetFailed() { failed = true; }
    bool HasFailed() const { return failed || (budget != nullptr && budget->IsExceeded()); }

    // The budget the read runs under (null: none); it must outlive its use here.
    void SetBudget(const ReadBudget* value) { budget = value; }

    std::uint32_t GetFileVersion() const { return fileVersion; }
    void SetFileVersion(std::uint32_t version) { fileVersion = version; }

private:
    bool failed = false;
    std::uint32_t fileVersion = 0;
    const ReadBudget* budget = nullptr;
};

} // namespace Core::IO
