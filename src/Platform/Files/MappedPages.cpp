/*
 * Manages one anonymous mapping through its start, its length and the length already given back at
 * the front. The bytes still mapped run from released to mapped, both multiples of the page size.
 * Shrink lowers the end and ReleaseBefore raises the start, while Unmap returns what is left and
 * resets all three.
 */
#include "Platform/Files/MappedPages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace Platform::Files
{

namespace
{

// bytes rounded up to whole pages; false when that does not fit a size.
bool RoundUpToPage(std::size_t bytes, std::size_t& rounded)
{
    const std::size_t page = MappedPages::PageSize();
    // Tested first because the sum below could wrap. With 4096-byte pages, 5000 becomes 8192.
    if (bytes > SIZE_MAX - (page - 1))
        return false;
    rounded = (bytes + page - 1) / page * page;
    return true;
}

} // namespace

std::size_t MappedPages::PageSize()
{
    static const std::size_t size = [] {
        const long page = sysconf(_SC_PAGESIZE);
        return page > 0 ? std::size_t(page) : std::size_t(4096);
    }();
    return size;
}

MappedPages::~MappedPages()
{
    Unmap();
}

bool MappedPages::Map(std::size_t bytes)
{
    Unmap();
    std::size_t rounded = 0;
    // mmap refuses a length of zero, so an empty request takes one page.
    if (!RoundUpToPage(bytes == 0 ? 1 : bytes, rounded))
        return false;
    void* memory = mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED)
        return false;
    pages = static_cast<std::uint8_t*>(memory);
    mapped = rounded;
    return true;
}

void MappedPages::Shrink(std::size_t bytes)
{
    std::size_t kept = 0;
    if (pages == nullptr || !RoundUpToPage(bytes, kept) || kept >= mapped)
        return;
    // Pages already given back at the front are not unmapped twice.
    const std::size_t from = kept > released ? kept : released;
    if (from < mapped)
        munmap(pages + from, mapped - from);
    // With 4096-byte pages, 16384 mapped and 8192 released, Shrink(1) unmaps from 8192 on, then
    // sets both lengths to 4096.
    mapped = kept;
    if (released > mapped)
        released = mapped;
}

void MappedPages::ReleaseBefore(std::size_t offset)
{
    if (pages == nullptr)
        return;
    const std::size_t page = PageSize();
    // Rounds down, so the page holding offset stays: 10000 gives 8192.
    std::size_t passed = offset / page * page;
    if (passed > mapped)
        passed = mapped;
    if (passed <= released)
        return;
    munmap(pages + released, passed - released);
    released = passed;
}

void MappedPages::Unmap()
{
    if (pages != nullptr && mapped > released)
        munmap(pages + released, mapped - released);
    pages = nullptr;
    mapped = 0;
    released = 0;
}

} // namespace Platform::Files
