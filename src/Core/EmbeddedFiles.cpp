/*
 * Looks up embedded files by a linear search through the current table, whose pointer is shared by
 * all threads.
 */
#include "Core/EmbeddedFiles.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace Core
{

namespace
{
// Only the pointer is kept, so the table must outlive its use. The release store and acquire load
// let a searching thread see the records written before SetTable.
std::atomic<const EmbeddedFiles::Record*> searched{nullptr};
}

void EmbeddedFiles::SetTable(const Record* table) noexcept
{
    searched.store(table, std::memory_order_release);
}

const EmbeddedFiles::Record* EmbeddedFiles::GetTable() noexcept
{
    return searched.load(std::memory_order_acquire);
}

const EmbeddedFiles::Record* EmbeddedFiles::Find(const char* name) noexcept
{
    const Record* record = GetTable();
    if (record == nullptr || name == nullptr)
        return nullptr;
    for (; record->name != nullptr; ++record)
    {
        if (std::strcmp(record->name, name) == 0)
            return record;
    }
    return nullptr;
}

const EmbeddedFiles::Record* EmbeddedFiles::Find(const Types::String& name)
{
    char* ascii = name.ToAscii();
    if (ascii == nullptr)
        return nullptr;
    const Record* record = Find(ascii);
    // The record points into the table, not into this text, so it stays valid.
    std::free(ascii);
    return record;
}

} // namespace Core
