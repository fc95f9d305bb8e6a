/*
 * Checks the pixel images of the program's own cursors and the state kept for the current cursor
 * and its display counter. The image tests sample single pixels and count opaque ones in small
 * rectangles, so a drawing may change in detail as long as its tip, ring, bar and frames stay
 * where the samples expect them. The last two tests change state that outlives them, and both end
 * with the value they started from.
 */
#include "Platform/Windowing/Cursors.h"
#include "Platform/Windowing/Window.h"

#include <gtest/gtest.h>

#include <set>

namespace Native = Platform::Windowing;
namespace Cursors = Platform::Windowing::Cursors;

namespace
{
// The top byte is the opacity, so 0xFF there means opaque and a whole value of 0 means fully
// transparent.
constexpr std::uint32_t Black = 0xFF000000u;
constexpr std::uint32_t White = 0xFFFFFFFFu;

// Both corners are included: 10, 20 to 22, 30 covers 13 by 11 pixels.
int OpaqueCount(const Native::CursorImage& image, int left, int top, int right, int bottom)
{
    int count = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            count += (image.PixelAt(x, y) >> 24) != 0 ? 1 : 0;
    return count;
}
} // namespace

TEST(CursorsTests, TheProgramsOwnCursorsHaveImagesWithTheirHotSpots)
{
    struct Case
    {
        int cursor;
        int hotX, hotY;
    };
    for (Case c : {Case{Cursors::DragFrame, 0, 0}, Case{Cursors::DragWideFrame, 0, 0}, Case{Cursors::NoDrop, 15, 15}})
    {
        SCOPED_TRACE(c.cursor);
        // Kept as a reference because the last check of the loop compares its address with that of
        // a second call; a copy would always differ.
        const Native::CursorImage& image = Native::GetCursorImage(c.cursor);
        ASSERT_TRUE(image.IsValid());
        EXPECT_EQ(image.width, 32);
        EXPECT_EQ(image.height, 32);
        ASSERT_EQ(image.pixels.size(), 32u * 32u);
        EXPECT_EQ(image.hotX, c.hotX);
        EXPECT_EQ(image.hotY, c.hotY);
        // Only opaque black, opaque white and fully transparent pixels, so straight and premultiplied agree.
        std::set<std::uint32_t> colours(image.pixels.begin(), image.pixels.end());
        // The set leaves one entry per distinct colour, so a wrong colour is reported once and not
        // for each of 1024 pixels.
        for (std::uint32_t colour : colours)
            EXPECT_TRUE(colour == 0 || colour == Black || colour == White) << std::hex << colour;
        EXPECT_EQ(&Native::GetCursorImage(c.cursor), &image) << "made once";
    }
}

TEST(CursorsTests, ArrowCursorsPointWithTheirTipAndCarryFramesOfDifferentWidths)
{
    const auto& frame = Native::GetCursorImage(Cursors::DragFrame);
    const auto& wide = Native::GetCursorImage(Cursors::DragWideFrame);
    for (const auto* image : {&frame, &wide})
    {
        EXPECT_EQ(image->PixelAt(0, 0), Black) << "the tip is the hot spot";
        EXPECT_EQ(image->PixelAt(2, 5), White) << "inside the arrow";
        EXPECT_EQ(image->PixelAt(20, 5), 0u) << "right of the arrow";
    }
    // The frames lie below the arrow; the wide one reaches further left and right and has dividers inside.
    EXPECT_GT(OpaqueCount(frame, 10, 20, 22, 30), 0);
    // The same rectangle is tested on both images: empty for the narrow frame, partly filled for
    // the wide one, so it tells the two apart.
    EXPECT_EQ(OpaqueCount(frame, 24, 19, 31, 31), 0);
    EXPECT_GT(OpaqueCount(wide, 24, 19, 31, 31), 0);
    // This is the rectangle counted above, 10, 20 to 22, 30, drawn in by one pixel on each side.
    // Opaque pixels there but none here means that just the outline is drawn.
    EXPECT_EQ(OpaqueCount(frame, 11, 21, 21, 29), 0) << "a frame, not a filled box";
    EXPECT_GT(OpaqueCount(wide, 11, 21, 21, 29), 0) << "the cells' dividers";
}

TEST(CursorsTests, TheNoDropSignIsARingWithABarThroughItsCentre)
{
    const auto& sign = Native::GetCursorImage(Cursors::NoDrop);
    EXPECT_EQ(sign.PixelAt(15, 15), Black) << "the bar crosses the hot spot";
    EXPECT_EQ(sign.PixelAt(15, 6), Black) << "the ring";
    // Measured upwards from the centre at 15, the black ring is met 9 pixels out and its white
    // outline 12 pixels out.
    EXPECT_EQ(sign.PixelAt(15, 3), White) << "the ring's outline";
    // This point is 4 right of and 4 above the centre. Being transparent, it also shows that the
    // bar does not run along that diagonal.
    EXPECT_EQ(sign.PixelAt(19, 11), 0u) << "inside the ring, off the bar";
    EXPECT_EQ(sign.PixelAt(0, 0), 0u);
    EXPECT_EQ(sign.PixelAt(31, 31), 0u);
}

TEST(CursorsTests, StandardShapesAndUnknownNumbersHaveNoImage)
{
    for (int cursor : {Cursors::Arrow, Cursors::IBeam, 0, 123, 127, -1})
        EXPECT_FALSE(Native::GetCursorImage(cursor).IsValid()) << cursor;
    // An image without pixels has to answer 0 for a point and not index into its empty storage.
    EXPECT_EQ(Native::GetCursorImage(0).PixelAt(0, 0), 0u);
}

TEST(CursorsTests, TheHeadlessDesktopRecordsTheCursorSet)
{
    // SetCursor returns the cursor it replaces. That value is put back below, so later tests find
    // the state unchanged.
    int before = Native::SetCursor(Cursors::NoDrop);
    EXPECT_EQ(Native::GetCursor(), Cursors::NoDrop);
    EXPECT_EQ(Native::SetCursor(before), Cursors::NoDrop);
    EXPECT_EQ(Native::GetCursor(), before);
}

TEST(CursorsTests, TheDisplayCounterHidesTheCursorBelowZeroAndCountsNestedHides)
{
    const int start = Native::GetCursorDisplayCount();
    // The expected counts are absolute, so any other start would make the steps fail for the wrong
    // reason.
    ASSERT_EQ(start, 0) << "the cursor starts shown";
    // Two hides need two shows before the cursor shows again; a show too many leaves it shown at 1.
    struct Step
    {
        bool show;
        int count;
    } steps[] = {{false, -1}, {false, -2}, {true, -1}, {true, 0}, {true, 1}, {false, 0}};
    // Three hides and three shows cancel out, so the counter ends at 0 again for whatever runs
    // next.
    for (const Step& step : steps)
    {
        EXPECT_EQ(Native::ShowCursor(step.show), step.count);
        EXPECT_EQ(Native::GetCursorDisplayCount(), step.count);
    }
}
