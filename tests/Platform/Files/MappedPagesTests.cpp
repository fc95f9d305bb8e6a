#include "Platform/Files/MappedPages.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

using Platform::Files::MappedPages;

namespace
{

// Whether every page of [from, from + bytes) (at most 64 pages) is still mapped: mincore fails with ENOMEM on an
// unmapped page. Nothing here allocates, so no new mapping can take the place of one just given back.
bool Mapped(const std::uint8_t* from, std::size_t bytes)
{
    unsigned char residency[64];
    return bytes <= 64 * MappedPages::PageSize() && mincore(const_cast<std::uint8_t*>(from), bytes, residency) == 0;
}

// Whether no page of [from, from + bytes) is mapped any more.
bool Unmapped(const std::uint8_t* from, std::size_t bytes)
{
    const std::size_t page = MappedPages::PageSize();
    for (std::size_t at = 0; at < bytes; at += page)
    {
        unsigned char residency = 0;
        if (mincore(const_cast<std::uint8_t*>(from + at), page, &residency) == 0 || errno != ENOMEM)
            return false;
    }
    return true;
}

} // namespace

TEST(MappedPages, APageIsAPowerOfTwo)
{
    const std::size_t page = MappedPages::PageSize();
    EXPECT_GE(page, 4096u);
    EXPECT_EQ(page & (page - 1), 0u);
}

TEST(MappedPages, MapsWholePagesThatReadZeroAndTakeWrites)
{
    const std::size_t page = MappedPages::PageSize();
    struct Case
    {
        std::size_t asked;
        std::size_t pages;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{page, 1}, Case{page + 1, 2}, Case{5 * page - 1, 5}})
    {
        MappedPages pages;
        ASSERT_TRUE(pages.Map(c.asked)) << c.asked;
        ASSERT_NE(pages.Data(), nullptr);
        EXPECT_EQ(pages.GetSize(), c.pages * page) << c.asked;
        EXPECT_EQ(pages.GetReleased(), 0u);
        EXPECT_TRUE(Mapped(pages.Data(), pages.GetSize()));
        for (std::size_t at = 0; at < pages.GetSize(); at += 97)
        {
            EXPECT_EQ(pages.Data()[at], 0u) << at;
            pages.Data()[at] = static_cast<std::uint8_t>(at);
        }
        pages.Data()[pages.GetSize() - 1] = 0xA5;
        EXPECT_EQ(pages.Data()[pages.GetSize() - 1], 0xA5);
    }
}

TEST(MappedPages, ARangeFarBeyondTheAddressSpaceIsRefusedAndNothingHeld)
{
    MappedPages pages;
    ASSERT_TRUE(pages.Map(1));
    const std::uint8_t* before = pages.Data();
    for (const std::size_t asked : {SIZE_MAX, SIZE_MAX - 1, SIZE_MAX / 2})
    {
        EXPECT_FALSE(pages.Map(asked)) << asked;
        EXPECT_EQ(pages.Data(), nullptr);
        EXPECT_EQ(pages.GetSize(), 0u);
    }
    // The range held before the refused call went back.
    EXPECT_TRUE(Unmapped(before, MappedPages::PageSize()));
    // A fresh one can still be had.
    EXPECT_TRUE(pages.Map(1));
}

TEST(MappedPages, MappingAgainGivesBackTheEarlierRange)
{
    const std::size_t page = MappedPages::PageSize();
    MappedPages pages;
    ASSERT_TRUE(pages.Map(4 * page));
    std::uint8_t* first = pages.Data();
    pages.Data()[0] = 1;
    ASSERT_TRUE(pages.Map(8 * page));
    EXPECT_EQ(pages.GetSize(), 8 * page);
    EXPECT_EQ(pages.Data()[0], 0u) << "fresh pages";
    // Where the new range does not lie over the old one, the old pages are gone.
    if (first + 4 * page <= pages.Data() || first >= pages.Data() + 8 * page)
    {
        EXPECT_TRUE(Unmapped(first, 4 * page));
    }
}

TEST(MappedPages, ShrinkKeepsTheLeadingBytesAndGivesBackTheTail)
{
    const std::size_t page = MappedPages::PageSize();
    struct Case
    {
        std::size_t kept;      // bytes asked to keep
        std::size_t remaining; // whole pages then left
    };
    for (const Case c :
         {Case{0, 0}, Case{1, 1}, Case{page, 1}, Case{2 * page + 3, 3}, Case{8 * page, 8}, Case{100 * page, 8}})
    {
        MappedPages pages;
        ASSERT_TRUE(pages.Map(8 * page));
        std::uint8_t* data = pages.Data();
        for (std::size_t at = 0; at < 8 * page; at += page)
            data[at] = static_cast<std::uint8_t>(1 + at / page);
        pages.Shrink(c.kept);
        EXPECT_EQ(pages.GetSize(), c.remaining * page) << c.kept;
        EXPECT_EQ(pages.Data(), data) << "the bytes keep their place";
        if (c.remaining > 0)
        {
            EXPECT_TRUE(Mapped(data, c.remaining * page)) << c.kept;
        }
        for (std::size_t at = 0; at < c.remaining * page; at += page)
            EXPECT_EQ(data[at], 1 + at / page) << c.kept;
        if (c.remaining < 8)
        {
            EXPECT_TRUE(Unmapped(data + c.remaining * page, (8 - c.remaining) * page)) << c.kept;
        }
    }
}

TEST(MappedPages, ReleaseBeforeGivesBackOnlyWholePassedPages)
{
    const std::size_t page = MappedPages::PageSize();
    MappedPages pages;
    ASSERT_TRUE(pages.Map(10 * page));
    std::uint8_t* data = pages.Data();
    for (std::size_t at = 0; at < 10 * page; ++at)
        data[at] = static_cast<std::uint8_t>(at * 7);
    // Not yet a whole page behind: nothing goes.
    pages.ReleaseBefore(page - 1);
    EXPECT_EQ(pages.GetReleased(), 0u);
    EXPECT_TRUE(Mapped(data, 10 * page));
    // Partway into the fourth page: the first three go, the fourth stays whole.
    pages.ReleaseBefore(3 * page + 5);
    EXPECT_EQ(pages.GetReleased(), 3 * page);
    EXPECT_TRUE(Unmapped(data, 3 * page));
    EXPECT_TRUE(Mapped(data + 3 * page, 7 * page));
    for (std::size_t at = 3 * page; at < 10 * page; at += 13)
        ASSERT_EQ(data[at], static_cast<std::uint8_t>(at * 7)) << at;
    // An offset behind what has gone already changes nothing.
    pages.ReleaseBefore(page);
    EXPECT_EQ(pages.GetReleased(), 3 * page);
    // An offset past the end gives back the whole range, and no more.
    pages.ReleaseBefore(50 * page);
    EXPECT_EQ(pages.GetReleased(), 10 * page);
    EXPECT_TRUE(Unmapped(data, 10 * page));
    EXPECT_EQ(pages.GetSize(), 10 * page);
}

TEST(MappedPages, ShrinkAndUnmapAfterReleasingTheFront)
{
    const std::size_t page = MappedPages::PageSize();
    MappedPages pages;
    ASSERT_TRUE(pages.Map(10 * page));
    std::uint8_t* data = pages.Data();
    data[6 * page] = 42;
    pages.ReleaseBefore(4 * page);
    // Shrinking into the released front leaves nothing mapped, and the released count no larger than the range.
    pages.Shrink(2 * page);
    EXPECT_EQ(pages.GetSize(), 2 * page);
    EXPECT_EQ(pages.GetReleased(), 2 * page);
    EXPECT_TRUE(Unmapped(data, 10 * page));
    pages.Unmap();
    EXPECT_EQ(pages.Data(), nullptr);
    EXPECT_EQ(pages.GetSize(), 0u);
    EXPECT_EQ(pages.GetReleased(), 0u);

    ASSERT_TRUE(pages.Map(10 * page));
    data = pages.Data();
    pages.ReleaseBefore(4 * page);
    pages.Shrink(7 * page);
    EXPECT_EQ(pages.GetSize(), 7 * page);
    EXPECT_EQ(pages.GetReleased(), 4 * page);
    EXPECT_TRUE(Mapped(data + 4 * page, 3 * page));
    EXPECT_TRUE(Unmapped(data + 7 * page, 3 * page));
    pages.Unmap();
    EXPECT_TRUE(Unmapped(data, 10 * page));
}

TEST(MappedPages, AnEmptyObjectIgnoresEveryCall)
{
    MappedPages pages;
    pages.Shrink(0);
    pages.ReleaseBefore(1 << 20);
    pages.Unmap();
    EXPECT_EQ(pages.Data(), nullptr);
    EXPECT_EQ(pages.GetSize(), 0u);
    EXPECT_EQ(pages.GetReleased(), 0u);
}
