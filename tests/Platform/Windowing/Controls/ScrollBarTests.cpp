/*
 * Checks scrolling on three levels: the arithmetic of ScrollState and ScrolledPosition, a scroll
 * bar control worked with the mouse, and the bars that belong to a window. The highest position is
 * the maximum less the page plus one, so that the last position shows a full last page. A bar
 * control only asks: it sends codes to its parent and keeps its position until someone sets it.
 * The fixture's host records those messages, and TakeScrolls hands them to the test.
 */
#include "ControlFixture.h"

using namespace ControlTests;
namespace SC = C::ScrollCodes;

TEST(ScrollStateTests, PageAndPositionStayInTheRange)
{
    struct Case
    {
        int minimum, maximum;
        unsigned page;
        int position;
        unsigned pageAfter;
        int positionAfter;
    };
    // A page is cut to the number of items first, then the position to the highest one. For 0 to
    // 99 with a page of 500 the page becomes 100 and the highest position 0; for -50 to 50 with a
    // page of 20 it is 50 - 20 + 1 = 31.
    const std::vector<Case> cases = {
        {0, 99, 10, 50, 10, 50},   // inside
        {0, 99, 10, 95, 10, 90},   // the last position shows the last page
        {0, 99, 10, -4, 10, 0},    // below the range
        {0, 99, 0, 99, 0, 99},     // no page: the maximum itself
        {0, 99, 500, 30, 100, 0},  // the page is at most the range
        {10, 20, 1, 20, 1, 20},    // a page of one item
        {-50, 50, 20, 45, 20, 31}, // negative minimum
        {5, 5, 3, 9, 1, 5},        // a range of one
    };
    for (const Case& c : cases)
    {
        C::ScrollState state;
        C::ScrollInfo info;
        info.minimum = c.minimum;
        info.maximum = c.maximum;
        info.page = c.page;
        info.position = c.position;
        int position = state.Apply(info);
        EXPECT_EQ(state.page, c.pageAfter) << c.minimum << ".." << c.maximum << " page " << c.page;
        EXPECT_EQ(position, c.positionAfter) << c.minimum << ".." << c.maximum << " page " << c.page;
        // With no drag under way the track position follows the position.
        EXPECT_EQ(state.trackPosition, position);
    }
}

TEST(ScrollStateTests, ThumbSizeAndPlaceFollowPageAndPosition)
{
    C::ScrollState state;
    C::ScrollInfo info;
    info.minimum = 0;
    info.maximum = 99;
    info.page = 25;
    info.position = 0;
    state.Apply(info);
    // The track is 200 long and a thumb is at least 8. A page of 25 out of 100 items gives 200 *
    // 25 / 100 = 50.
    auto thumb = state.ThumbIn(200, 8);
    EXPECT_EQ(thumb.length, 50);
    EXPECT_EQ(thumb.offset, 0);
    // With this mask Apply takes the position alone; range and page stay as they were.
    info.mask = C::ScrollMask::Position;
    info.position = 75; // the last position
    state.Apply(info);
    thumb = state.ThumbIn(200, 8);
    // The thumb can travel 200 - 50 = 150, and the last position uses all of it.
    EXPECT_EQ(thumb.offset, 150);
    // Offsets map back to positions, clamped at both ends.
    EXPECT_EQ(state.PositionAt(75, 200, 8), 38);
    // The argument is the thumb's offset. In the line above, 75 is half of the travel of 150, so
    // the position is half of 75, 37.5, rounded to 38.
    EXPECT_EQ(state.PositionAt(-30, 200, 8), 0);
    EXPECT_EQ(state.PositionAt(400, 200, 8), 75);
    // A tiny page still gets a thumb that can be grabbed.
    info.mask = C::ScrollMask::Page;
    info.page = 1;
    state.Apply(info);
    // In proportion the thumb would be 200 * 1 / 100 = 2 long, so the minimum of 8 applies.
    EXPECT_EQ(state.ThumbIn(200, 8).length, 8);
}

namespace
{
class ScrollBarTests : public ControlTest
{
protected:
    // A vertical bar 17 wide and 217 high: arrows of 17, a track of 183.
    W::WindowHandle MakeBar()
    {
        W::WindowHandle bar =
            Make(C::ClassNames::ScrollBar, "", C::ScrollBarStyles::Vertical, 300, 10, 17, 217, 5);
        C::ScrollInfo info;
        info.minimum = 0;
        info.maximum = 99;
        info.page = 10;
        info.position = 40;
        C::SetScrollInfo(bar, C::ScrollBarKind::Control, info);
        Pump();
        return bar;
    }
    std::vector<Notice> TakeScrolls()
    {
        std::vector<Notice> scrolls;
        for (const Notice& notice : Host().notices)
            if (notice.message == W::Messages::VerticalScroll)
                scrolls.push_back(notice);
        // Clears the whole list, so notices of other kinds are dropped too.
        Host().notices.clear();
        return scrolls;
    }
};
} // namespace

TEST_F(ScrollBarTests, ArrowsAndTrackAskTheParentToScroll)
{
    W::WindowHandle bar = MakeBar();
    struct Case
    {
        int y;
        unsigned code;
    };
    // The arrows take 0 to 16 and 200 to 216. At position 40 the thumb lies near the middle of the
    // track, so 25 is above it and 190 below it.
    for (Case c : {Case{5, SC::LineUp}, Case{211, SC::LineDown}, Case{25, SC::PageUp}, Case{190, SC::PageDown}})
    {
        Click(bar, 8, c.y);
        auto scrolls = TakeScrolls();
        // A click gives the request itself and then EndScroll.
        ASSERT_EQ(scrolls.size(), 2u) << c.y;
        EXPECT_EQ(scrolls[0].code, c.code) << c.y;
        EXPECT_EQ(scrolls[0].control, bar);
        EXPECT_EQ(scrolls[1].code, SC::EndScroll);
    }
    // The bar itself does not move: the parent sets the position.
    EXPECT_EQ(C::GetScrollPosition(bar, C::ScrollBarKind::Control), 40);
}

TEST_F(ScrollBarTests, DraggingTheThumbTracksUntilReleased)
{
    W::WindowHandle bar = MakeBar();
    C::ScrollState state;
    C::ScrollInfo info;
    C::GetScrollInfo(bar, C::ScrollBarKind::Control, info);
    // Rebuilds the bar's state from what it reports, so that the test can work out where the thumb
    // is.
    state.Apply(info);
    auto thumb = state.ThumbIn(183, 8);
    // The middle of the thumb: ThumbIn counts from the start of the track, which begins below the
    // arrow of 17.
    int x = 8, y = 17 + thumb.offset + thumb.length / 2;
    Screen(bar, x, y);
    W::Input::AdvanceTime(1000);
    W::Input::MouseDown(x, y);
    Pump();
    W::Input::MouseMove(x, y + 2000); // far past the end
    // Pumped before the next move, so that each of the two moves gives its own ThumbTrack.
    Pump();
    C::ScrollInfo during;
    C::GetScrollInfo(bar, C::ScrollBarKind::Control, during);
    // The drag is clamped to the highest position, 99 - 10 + 1 = 90, while the position itself
    // stays at 40.
    EXPECT_EQ(during.trackPosition, 90);
    EXPECT_EQ(during.position, 40);
    W::Input::MouseMove(x, y - 2000); // far past the start
    Pump();
    W::Input::MouseUp(x, y - 2000);
    Pump();
    auto scrolls = TakeScrolls();
    ASSERT_EQ(scrolls.size(), 4u);
    EXPECT_EQ(scrolls[0], (Notice{W::Messages::VerticalScroll, SC::ThumbTrack, 90, bar}));
    EXPECT_EQ(scrolls[1], (Notice{W::Messages::VerticalScroll, SC::ThumbTrack, 0, bar}));
    EXPECT_EQ(scrolls[2], (Notice{W::Messages::VerticalScroll, SC::ThumbPosition, 0, bar}));
    EXPECT_EQ(scrolls[3].code, SC::EndScroll);
    C::ScrollInfo after;
    C::GetScrollInfo(bar, C::ScrollBarKind::Control, after);
    // The parent set no position, so the track position falls back to the old one when the drag
    // ends.
    EXPECT_EQ(after.trackPosition, after.position);
    EXPECT_EQ(W::GetCapture(), W::NoWindow);
}

TEST_F(ScrollBarTests, WindowBarsKeepTheirOwnState)
{
    EXPECT_EQ(C::GetScrollPosition(host, C::ScrollBarKind::Vertical), 0);
    C::ScrollInfo info;
    info.minimum = 0;
    info.maximum = 9;
    info.page = 4;
    info.position = 8;
    // Returns the position after clamping: 8 is cut to 9 - 4 + 1 = 6.
    EXPECT_EQ(C::SetScrollInfo(host, C::ScrollBarKind::Vertical, info), 6);
    // Setting the horizontal bar must leave the vertical one at 6.
    EXPECT_EQ(C::SetScrollPosition(host, C::ScrollBarKind::Horizontal, 30), 30);
    EXPECT_EQ(C::GetScrollPosition(host, C::ScrollBarKind::Vertical), 6);
    C::ScrollInfo read;
    read.mask = C::ScrollMask::Page | C::ScrollMask::Range;
    ASSERT_TRUE(C::GetScrollInfo(host, C::ScrollBarKind::Vertical, read));
    EXPECT_EQ(read.page, 4u);
    EXPECT_EQ(read.maximum, 9);
    EXPECT_FALSE(C::GetScrollInfo(W::NoWindow, C::ScrollBarKind::Vertical, read));
}

TEST(ScrollStateTests, EachScrollCodeAsksForItsPosition)
{
    struct Case
    {
        unsigned code;
        std::optional<int> position; // from 40, lines of 3, pages of 10, the thumb at 17, the end at 90
    };
    const std::vector<Case> cases = {
        {SC::LineUp, 37},   {SC::LineDown, 43},   {SC::PageUp, 30},
        {SC::PageDown, 50}, {SC::ThumbTrack, 17}, {SC::ThumbPosition, 17},
        {SC::Top, 0},       {SC::Bottom, 90},     {SC::EndScroll, std::nullopt},
        {99, std::nullopt},
    };
    // EndScroll and the unknown code 99 give no position at all, which differs from asking for
    // position 0.
    for (const Case& c : cases)
        EXPECT_EQ(C::ScrolledPosition(c.code, 40, 3, 10, 17, 90), c.position) << "code " << c.code;
}
