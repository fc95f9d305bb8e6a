/*
 * Runs a scroll window inside a borderless host and checks its orientation, its position
 * arithmetic, resizing, the drawn scroll bar and the wheel. RowsContent answers each new area with
 * a scroll range and records the positions it is told, so the window's size drives the page and
 * with it the last position. Each content lives on its test's stack while the scroll window lasts
 * until TearDown(), so a test has to detach it with SetContent(nullptr) before it returns.
 */
#include "Core/Windows/Controls/ScrollWindow.h"

#include "Platform/Windowing/Capture.h"
#include "Platform/Windowing/Controls/ScrollBar.h"
#include "Platform/Windowing/Input.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include "Core/Windows/WindowFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace Core::Windows;
using Core::Types::String;
using Core::Windows::Controls::ScrollWindow;
namespace Native = Platform::Windowing;
namespace Bars = Platform::Windowing::Controls;
using WindowTests::Pump;

namespace
{

// A content that shows `total` rows of one pixel each: it asks for the whole height as range and its area as page.
class RowsContent : public ScrollWindow::Content
{
public:
    // The owner is a reference to the test's own pointer. If that is null, SetArea() only records,
    // and the range set by the test stays in force.
    explicit RowsContent(ScrollWindow*& owner, int total = 1000) : owner(owner), total(total) {}
    // The range is given by its highest row and the page by the area's height. With 1000 rows and
    // a height of 100 that is 0 to 999, which makes 999 - 100 + 1 = 900 the last position.
    void SetArea(const Core::Types::Composite::Rectangle& area) override
    {
        areas.push_back(area);
        if (owner != nullptr)
            owner->SetScrollRange(total - 1, static_cast<unsigned>(area.GetHeight()));
    }
    void SetScrollPosition(int position) override { positions.push_back(position); }

    ScrollWindow*& owner;
    int total;
    std::vector<Core::Types::Composite::Rectangle> areas;
    std::vector<int> positions;
};

class ScrollWindowTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed creation has deleted the object: it is kept only once it has its window.
        auto* made = new Window();
        ASSERT_TRUE(made->Create(WindowHandle(), String(u"Scroll host"), WindowFlags::Borderless, 100, 100, 400, 300));
        top = made;
        Native::ShowWindow(top->handle, Native::ShowCommands::Show);
        scroll = ScrollWindow::Create(WindowHandle(top->handle), ScrollWindow::Vertical);
        ASSERT_NE(scroll, nullptr);
    }
    // The host may be missing if SetUp() stopped early. Destroying it takes the scroll window, its
    // child, along.
    void TearDown() override
    {
        if (top != nullptr && top->IsValid())
            top->Destroy();
        Pump();
    }
    // The message is sent and not posted, so the new position can be read as soon as this returns.
    void Scroll(unsigned code) { Native::SendMessage(scroll->handle, Native::Messages::VerticalScroll, code, 0); }

    Window* top = nullptr;
    ScrollWindow* scroll = nullptr;
};

} // namespace

TEST_F(ScrollWindowTests, TheWindowIsAChildWithTheBarOfItsOrientation)
{
    EXPECT_EQ(Native::GetParent(scroll->handle), top->handle);
    EXPECT_TRUE(Native::GetStyle(scroll->handle) & Native::Styles::VerticalScroll);
    EXPECT_FALSE(Native::GetStyle(scroll->handle) & Native::Styles::HorizontalScroll);
    // A second window under the same parent, to show that each orientation gets its own bar and
    // not the other's.
    ScrollWindow* across = ScrollWindow::Create(WindowHandle(top->handle), ScrollWindow::Horizontal);
    ASSERT_NE(across, nullptr);
    EXPECT_TRUE(Native::GetStyle(across->handle) & Native::Styles::HorizontalScroll);
    EXPECT_FALSE(Native::GetStyle(across->handle) & Native::Styles::VerticalScroll);
    EXPECT_EQ(ScrollWindow::Create(WindowHandle(), ScrollWindow::Vertical), nullptr) << "a child needs a parent";
}

TEST_F(ScrollWindowTests, RequestsMoveThePositionWithinTheRange)
{
    ScrollWindow* owner = scroll;
    RowsContent content(owner);
    scroll->SetContent(&content);
    // Set after the content is attached, so that it stands over any range the content asks for.
    // The last position is 99 - 30 + 1 = 70.
    scroll->SetScrollRange(99, 30); // positions 0 .. 70
    EXPECT_EQ(scroll->GetLastPosition(), 70);
    struct Case
    {
        int from;
        unsigned code;
        int expected;
    };
    // Pages move by 30 and are cut off at both ends: 60 + 30 = 90 becomes 70, and 10 - 30 = -20
    // becomes 0.
    const Case cases[] = {
        {0, Bars::ScrollCodes::LineUp, 0},     {0, Bars::ScrollCodes::LineDown, 1},
        {60, Bars::ScrollCodes::PageDown, 70}, {70, Bars::ScrollCodes::LineDown, 70},
        {40, Bars::ScrollCodes::PageUp, 10},   {10, Bars::ScrollCodes::PageUp, 0},
        {30, Bars::ScrollCodes::Top, 30},      {30, Bars::ScrollCodes::EndScroll, 30},
    };
    for (const Case& c : cases)
    {
        // Reach the start position by single lines from the top, as the user would.
        scroll->SetScrollRange(99, 30);
        // Both loops come to an end because each start position lies within 0 to 70.
        while (scroll->GetPosition() > 0)
            Scroll(Bars::ScrollCodes::PageUp);
        while (scroll->GetPosition() < c.from)
            Scroll(Bars::ScrollCodes::LineDown);
        // Drops the positions reported on the way to the start, so only the request under test is
        // left.
        content.positions.clear();
        Scroll(c.code);
        EXPECT_EQ(scroll->GetPosition(), c.expected) << "from " << c.from << " code " << c.code;
        EXPECT_EQ(Bars::GetScrollPosition(scroll->handle, Bars::ScrollBarKind::Vertical), c.expected);
        // The line and page codes are the lowest ones, so this comparison picks out the steps. A
        // step is reported even if the position cannot move, as with LineUp at 0.
        if (c.code <= Bars::ScrollCodes::PageDown)
            EXPECT_EQ(content.positions, std::vector<int>{c.expected}) << "the content hears every step";
        else
            EXPECT_TRUE(content.positions.empty()) << "requests that are not steps scroll nothing";
    }
    scroll->SetContent(nullptr);
}

TEST_F(ScrollWindowTests, ANewRangeKeepsThePositionWhereItStillFits)
{
    // With no owner the content never sets a range, so the ranges below are the only ones in play.
    ScrollWindow* owner = nullptr;
    RowsContent content(owner);
    scroll->SetContent(&content);
    scroll->SetScrollRange(99, 30);
    for (int i = 0; i < 50; ++i)
        Scroll(Bars::ScrollCodes::LineDown);
    ASSERT_EQ(scroll->GetPosition(), 50);
    // The last position rises to 199 - 30 + 1 = 170, so 50 still fits.
    scroll->SetScrollRange(199, 30);
    EXPECT_EQ(scroll->GetPosition(), 50) << "more to show: the position stays";
    // Now the last position is 59 - 30 + 1 = 30, which is below 50.
    scroll->SetScrollRange(59, 30);
    EXPECT_EQ(scroll->GetPosition(), 30) << "less to show: the position comes down to the last one";
    // A page of 30 exceeds the 21 positions from 0 to 20. The difference would be negative, 20 -
    // 30 + 1 = -9, and is held at 0.
    scroll->SetScrollRange(20, 30);
    EXPECT_EQ(scroll->GetPosition(), 0) << "the page shows everything";
    EXPECT_EQ(content.positions.back(), 0);
    Bars::ScrollInfo info;
    Bars::GetScrollInfo(scroll->handle, Bars::ScrollBarKind::Vertical, info);
    EXPECT_EQ(info.minimum, 0);
    EXPECT_EQ(info.maximum, 20);
    EXPECT_EQ(info.page, 21u) << "the bar never shows a page larger than its range";
    scroll->SetContent(nullptr);
}

TEST_F(ScrollWindowTests, RangesAtTheEndsOfTheIntegersStayInTheRange)
{
    // The last position is worked out without overflowing: a page larger than any int shows everything, and the
    // largest range keeps its last position.
    scroll->SetScrollRange(99, 0x80000000u);
    EXPECT_EQ(scroll->GetLastPosition(), 0);
    EXPECT_EQ(scroll->GetPosition(), 0);
    // Read as a signed number this page would be -5 and give 99 + 5 + 1 = 105 as the last
    // position.
    scroll->SetScrollRange(99, 0xFFFFFFFBu);
    EXPECT_EQ(scroll->GetLastPosition(), 0) << "a page past the range is never a negative one";
    // Here the usual maximum - page + 1 would go one past the largest int, so a page of 0 has to
    // give the maximum itself. A page of 1 reaches the same value without passing it.
    scroll->SetScrollRange(std::numeric_limits<int>::max(), 0);
    EXPECT_EQ(scroll->GetLastPosition(), std::numeric_limits<int>::max());
    scroll->SetScrollRange(std::numeric_limits<int>::max(), 1);
    EXPECT_EQ(scroll->GetLastPosition(), std::numeric_limits<int>::max());
    EXPECT_EQ(scroll->GetPosition(), 0);
}

TEST_F(ScrollWindowTests, ResizingTellsTheContentItsAreaAndKeepsThePosition)
{
    ScrollWindow* owner = scroll;
    RowsContent content(owner);
    scroll->SetContent(&content);
    // The window has a one-pixel border; the bar takes its width from the client area.
    const int barWidth = Native::GetSystemMetrics(Native::Metrics::VerticalScrollWidth);
    Native::MoveWindow(scroll->handle, 0, 0, 217 + 2, 100 + 2, true);
    ASSERT_FALSE(content.areas.empty());
    EXPECT_EQ(content.areas.back().Left, 0);
    // Right and Bottom are inclusive, so each is one less than the size: a height of 100 gives 99.
    EXPECT_EQ(content.areas.back().Right, 217 - barWidth - 1);
    EXPECT_EQ(content.areas.back().Bottom, 99);
    EXPECT_TRUE(content.areas.back().Valid);
    // The page comes from the content, which answers its new area with SetScrollRange().
    EXPECT_EQ(scroll->GetPage(), 100u);
    // Five pages of 100 reach 500, well short of the last position, 900.
    for (int i = 0; i < 5; ++i)
        Scroll(Bars::ScrollCodes::PageDown);
    ASSERT_EQ(scroll->GetPosition(), 500);
    // The last position is now 999 - 250 + 1 = 750, so 500 stays.
    Native::MoveWindow(scroll->handle, 0, 0, 217 + 2, 250 + 2, true);
    EXPECT_EQ(scroll->GetPage(), 250u);
    EXPECT_EQ(scroll->GetPosition(), 500) << "a taller window keeps the position that still fits";
    // With a page of 600 the last position drops to 999 - 600 + 1 = 400, and the position has to
    // come down with it.
    Native::MoveWindow(scroll->handle, 0, 0, 217 + 2, 600 + 2, true);
    EXPECT_EQ(scroll->GetPosition(), 400) << "at the end the position follows the page";
    scroll->SetContent(nullptr);
}

TEST_F(ScrollWindowTests, TheFrameBarIsDrawnAndDrivenByTheMouse)
{
    ScrollWindow* owner = scroll;
    RowsContent content(owner, 400);
    scroll->SetContent(&content);
    Native::MoveWindow(scroll->handle, 10, 10, 217 + 2, 200 + 2, true); // 200 of 400 rows: the thumb is half the track
    Native::Rect bar;
    ASSERT_TRUE(Bars::GetFrameBarRect(scroll->handle, Bars::ScrollBarKind::Vertical, bar));
    // The arrow buttons are as high as the bar is wide; what lies between the two is the track.
    const int arrow = bar.Width();
    const int track = bar.Height() - 2 * arrow;
    Native::Rect window = Native::GetWindowRect(top->handle);
    auto picture = Native::CaptureWindow(top->handle);
    ASSERT_NE(picture, nullptr);
    // The bar is in screen coordinates and the picture starts at the host's corner, so the middle
    // of the bar is made relative to that.
    const int px = bar.left - window.left + bar.Width() / 2;
    // The thumb has the raised edge of a button and bare track has none: the rows of the track that are not plain
    // track colour are the thumb's edges.
    auto thumbSpan = [&](const Platform::Paint::Bitmap& image) {
        // First and last row of the thumb, counted from the top of the track. Both stay -1 if the
        // whole track is bare.
        std::pair<int, int> span{-1, -1};
        for (int y = 0; y < track; ++y)
            if (WindowTests::Rgb(image, px, bar.top - window.top + arrow + y) != 0xF0F0F0u)
            {
                if (span.first < 0)
                    span.first = y;
                span.second = y;
            }
        return span;
    };
    auto span = thumbSpan(*picture);
    EXPECT_EQ(span.first, 0) << "at position 0 the thumb starts the track";
    EXPECT_NEAR(span.second, track / 2 - 1, 1) << "and fills half of it";
    // The arrow below the track scrolls one line.
    const int x = bar.left + bar.Width() / 2;
    Native::Input::AdvanceTime(1000);
    Native::Input::Click(x, bar.bottom - arrow / 2);
    Pump();
    EXPECT_EQ(scroll->GetPosition(), 1);
    // The track below the thumb scrolls a page.
    Native::Input::AdvanceTime(1000);
    // Three pixels above the lower arrow is below the thumb, which still sits near the top. The
    // request leads to 1 + 200 = 201, one more than the range allows.
    Native::Input::Click(x, bar.bottom - arrow - 3);
    Pump();
    EXPECT_EQ(scroll->GetPosition(), 200) << "clamped to the last position, 399 - 200 + 1";
    span = thumbSpan(*Native::CaptureWindow(top->handle));
    EXPECT_NEAR(span.first, track - track / 2, 1) << "at the last position the thumb ends the track";
    EXPECT_EQ(span.second, track - 1);
    // Dragging the thumb up reports track positions that the window follows at once.
    Native::Input::AdvanceTime(1000);
    // At the last position the thumb fills the lower half of the track, so its middle is at three
    // quarters.
    const int thumbMiddle = bar.top + arrow + track * 3 / 4;
    Native::Input::MouseDown(x, thumbMiddle);
    Pump();
    EXPECT_TRUE(Bars::IsTrackingFrameBar(scroll->handle));
    content.positions.clear();
    // The thumb can travel half the track, so a quarter of the track is half its way, and 200
    // positions come down to about 100.
    Native::Input::MouseMove(x + 40, thumbMiddle - track / 4); // the mouse may leave the bar sideways
    Pump();
    ASSERT_FALSE(content.positions.empty());
    EXPECT_NEAR(content.positions.back(), 100, 2);
    // Far above the track the position stops at 0 instead of turning negative.
    Native::Input::MouseMove(x, thumbMiddle - 2 * track);
    Pump();
    EXPECT_EQ(content.positions.back(), 0);
    Native::Input::MouseUp(x, thumbMiddle - 2 * track);
    Pump();
    EXPECT_FALSE(Bars::IsTrackingFrameBar(scroll->handle));
    // The mouse is captured during the drag and has to be given back on release, or other windows
    // would get no mouse input.
    EXPECT_EQ(Native::GetCapture(), Native::NoWindow);
    EXPECT_EQ(scroll->GetPosition(), 0);
    Bars::ScrollInfo info;
    Bars::GetScrollInfo(scroll->handle, Bars::ScrollBarKind::Vertical, info);
    EXPECT_EQ(info.trackPosition, 0);

    EXPECT_EQ(thumbSpan(*Native::CaptureWindow(top->handle)).first, 0) << "the thumb is back at the start";
    scroll->SetContent(nullptr);
}

TEST_F(ScrollWindowTests, TheWheelScrollsThreeLinesANotch)
{
    ScrollWindow* owner = scroll;
    RowsContent content(owner, 100);
    scroll->SetContent(&content);
    Native::MoveWindow(scroll->handle, 0, 0, 200, 50, true);
    // The wheel is meant for the window with the focus, so the scroll window takes it first.
    Native::SetFocus(scroll->handle);
    int x = 0, y = 0;
    WindowTests::ClientCentre(scroll->handle, x, y);
    // One notch is 120, so -240 moves two notches of three lines each, from 0 to 6.
    Native::Input::Wheel(x, y, -240); // two notches towards the user
    Pump();
    EXPECT_EQ(scroll->GetPosition(), 6);
    Native::Input::Wheel(x, y, 120);
    Pump();
    EXPECT_EQ(scroll->GetPosition(), 3);
    // Ten notches would go back 30 lines from 3, so the position is held at 0.
    Native::Input::Wheel(x, y, 1200);
    Pump();
    EXPECT_EQ(scroll->GetPosition(), 0);
    scroll->SetContent(nullptr);
}
