#pragma once

// Memory taken from the system in whole pages, for one large buffer that is written once and then read through
// from front to back (an inflated file body, say):
//
//     MappedPages pages;
//     if (!pages.Map(largest)) ...            // address space only: a page takes memory once it is written
//     made = Fill(pages.Data(), largest);
//     pages.Shrink(made);                     // the pages past what was written go back at once
//     ... read from pages.Data() on, and as the reading passes bytes:
//     pages.ReleaseBefore(position);          // the pages wholly behind the position go back
//
// The pages are private and anonymous and reserve no swap, so a range far larger than what is later written
// costs nothing until it is used. A range that the system refuses shows as false from Map, never as an error
// later. Addresses stay where they are: bytes not given back keep their place from Data() on. One object holds
// one range and gives back what is left of it when destroyed; it is not safe to share between threads.

#include <cstddef>
#include <cstdint>

namespace Platform::Files
{

class MappedPages
{
public:
    // The size of a page in bytes (a power of two).
    static std::size_t PageSize();

    MappedPages() = default;
    ~MappedPages();
    MappedPages(const MappedPages&) = delete;
    MappedPages& operator=(const MappedPages&) = delete;

    // Maps at least bytes, in whole pages (one page at the least), giving back any range held before. Fresh pages
    // read as zero. False, with nothing held, when the system will not give that much address space.
    bool Map(std::size_t bytes);

    // Gives back the pages past the first bytes (rounded up to whole pages); nothing when the range is no longer.
    void Shrink(std::size_t bytes);

    // Gives back the pages that lie wholly before offset (a byte offset from Data()), those not given back yet;
    // the bytes from the page holding offset on stay.
    void ReleaseBefore(std::size_t offset);

    // Gives back the whole range.
    void Unmap();

    // The first byte of the range (null before Map and after Unmap). It stays the same as pages are given back,
    // though the bytes before GetReleased and from GetSize on are gone.
    std::uint8_t* Data() const { return pages; }
    // The bytes of the range from Data() on, those given back at the front included.
    std::size_t GetSize() const { return mapped; }
    // The bytes at the front already given back (whole pages).
    std::size_t GetReleased() const { return released; }

private:
    std::uint8_t* pages = nullptr;
    std::size_t mapped = 0;
    std::size_t released = 0;
};

} // namespace Platform::Files
