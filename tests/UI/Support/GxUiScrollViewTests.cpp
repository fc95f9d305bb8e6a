/*
 * Checks a view that scrolls content larger than itself: when its bars appear, how wheel turns and
 * bar drags move the content, and how a new content size changes the arrangement. The content
 * window moves inside a viewport window, so scrolling shows as a negative Left or Top of the
 * content. The bar's Position runs from 0 to 1 over the hidden part, which is the content's length
 * less the viewport's. The tests set the content's size directly and send input through the space.
 */
#include "UI/Support/GxUiScrollView.h"

#include "WidgetTesting.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace WidgetTesting;
using UI::Support::GxUiScrollView;
namespace Mouse = UI::Support::GxUiMouse;

// A scroll view of 100 x 80 at (20, 10) in a space without a host (bars 14 thick).
struct View
{
    Ref<GxUiSpace> space = GxUiSpace::Create(nullptr, nullptr, nullptr);
    Ref<GxUiWindow> root{new GxUiWindow(space.Get(), nullptr, 0)};
    // The view creates its own content, viewport and bars; the tests reach them through its
    // getters.
    Ref<GxUiScrollView> view{new GxUiScrollView(root.Get())};
    View()
    {
        root->SetBounds(Box(0, 0, 299, 199));
        view->SetBounds(Box(20, 10, 119, 89));
    }
    // Sets the size and also puts the content back at (0, 0). The edges are inclusive, hence the -
    // 1.
    void Content(int width, int height) { view->GetContent()->SetBounds(Box(0, 0, width - 1, height - 1)); }
};

TEST(WidgetScrollViewTests, BarsAppearOnlyWhenTheContentDoesNotFit)
{
    struct Case
    {
        const char* what;
        int width, height;
        bool horizontal, vertical;
        // A bar takes 14 pixels, so 100 by 80 becomes 86 wide beside a vertical bar and 66 high
        // above a horizontal one. Content of 110 by 70 needs the horizontal bar, and its 70 rows
        // then no longer fit into 66, which brings in the vertical bar too.
        Rectangle viewport;
    } cases[] = {
        {"fits", 100, 80, false, false, Box(0, 0, 99, 79)},
        {"10 pixels wider: the horizontal bar", 110, 50, true, false, Box(0, 0, 99, 65)},
        {"wider, and too tall once the bar takes its height: both", 110, 70, true, true, Box(0, 0, 85, 65)},
        {"taller, and too wide once the bar takes its width: both", 100, 90, true, true, Box(0, 0, 85, 65)},
        {"taller, with room for the bar: the vertical bar", 86, 90, false, true, Box(0, 0, 85, 79)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        View v;
        v.Content(c.width, c.height);
        auto* horizontal = v.view->GetHorizontalScrollbar();
        auto* vertical = v.view->GetVerticalScrollbar();
        EXPECT_EQ(horizontal->Visible, c.horizontal);
        EXPECT_EQ(horizontal->Enabled, c.horizontal);
        EXPECT_EQ(vertical->Visible, c.vertical);
        EXPECT_EQ(v.view->GetViewport()->Bounds, c.viewport);
        if (c.horizontal)
        {
            // The bar lies directly below the viewport and ends where the viewport ends, which
            // leaves the corner free when both bars are shown.
            EXPECT_EQ(horizontal->Bounds, Box(0, c.viewport.Bottom + 1, c.viewport.Right, c.viewport.Bottom + 14));
            // The visible share is viewport over content, for example 100 / 110 in the second
            // case.
            EXPECT_FLOAT_EQ(horizontal->VisibleFraction, float(c.viewport.Right + 1) / float(c.width));
        }
        if (c.vertical)
        {
            EXPECT_EQ(vertical->Bounds, Box(c.viewport.Right + 1, 0, c.viewport.Right + 14, c.viewport.Bottom));
            EXPECT_FLOAT_EQ(vertical->VisibleFraction, float(c.viewport.Bottom + 1) / float(c.height));
        }
    }
}

TEST(WidgetScrollViewTests, OneWheelNotchOverTheContentMovesItTwentyPixelsAndNeverPastEitherEnd)
{
    View v;
    v.Content(80, 300);
    // The content is 80 wide and fits beside the vertical bar, so the full height of 80 stays and
    // 300 - 80 = 220 pixels can be scrolled.
    ASSERT_EQ(v.view->GetViewport()->GetHeight(), 80);
    // A child of the content that does not take the wheel: the turn reaches the scroll view.
    Ref<Recorder> row(new Recorder(v.space.Get(), v.view->GetContent(), Box(0, 0, 79, 19)));
    const Vector2i over(30, 15);
    struct Step
    {
        float notches;
        int top;
    } steps[] = {{+1, 0}, {-1, -20}, {-1, -40}, {+1, -20}, {-20, -220}, {-1, -220}, {+30, 0}};
    for (const Step& step : steps)
    {
        // One notch is a wheel amount of 2, so a unit of the amount is worth 10 pixels.
        EXPECT_TRUE(v.space->Mouse(Mouse::Wheel, over, {step.notches * 2, step.notches * 2}, 0));
        EXPECT_EQ(v.view->GetContent()->Bounds.Top, step.top) << step.notches;
        EXPECT_EQ(v.view->GetContent()->GetHeight(), 300) << "the content keeps its size";
        EXPECT_FLOAT_EQ(v.view->GetVerticalScrollbar()->Position, -step.top / 220.0f);
    }
    // The first two turns start with the content at 0 and meet the row at y = 5 of the view. From
    // -20 on the row lies above the viewport.
    EXPECT_EQ(row->events.size(), 2u) << "the row is under the pointer only while the content is at its top";

    // A turn that is not a number is taken and moves nothing.
    v.space->Mouse(Mouse::Wheel, over, {-2, -2}, 0);
    // Comparisons with NaN are false, so a plain range clamp can let it through into the position;
    // the content must stay at the -20 of the turn before.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(v.space->Mouse(Mouse::Wheel, over, {nan, nan}, 0));
    EXPECT_EQ(v.view->GetContent()->Bounds.Top, -20);
}

TEST(WidgetScrollViewTests, TheBothAxesWheelMovesEachAxisWithABar)
{
    View v;
    v.Content(300, 300);
    const Vector2i over(30, 15);
    // The two amounts are separate: -2 is one notch across (20 pixels), -4 is two notches down (40
    // pixels).
    EXPECT_TRUE(v.space->Mouse(Mouse::WheelBoth, over, {-2, -4}, 0));
    EXPECT_EQ(v.view->GetContent()->Bounds.Left, -20);
    EXPECT_EQ(v.view->GetContent()->Bounds.Top, -40);

    View narrow;
    narrow.Content(50, 300);
    EXPECT_TRUE(narrow.space->Mouse(Mouse::WheelBoth, over, {-2, -2}, 0));
    EXPECT_EQ(narrow.view->GetContent()->Bounds.Left, 0) << "no horizontal bar: no horizontal scrolling";
    EXPECT_EQ(narrow.view->GetContent()->Bounds.Top, -20);
}

TEST(WidgetScrollViewTests, DraggingABarMovesTheContentAndANewContentSizeLaysTheViewOutAgain)
{
    View v;
    v.Content(80, 300);
    auto* bar = v.view->GetVerticalScrollbar();
    ASSERT_EQ(bar->Bounds, Box(86, 0, 99, 79));
    // The thumb: 80 / 300 of the 80-pixel bar at the top; dragged down 29 of the free 59 pixels.
    const Vector2i thumb(20 + 90, 10 + 5);
    v.space->Mouse(Mouse::Move, thumb, {}, 0);
    v.space->Mouse(Mouse::LeftDown, thumb, {}, 0);
    ASSERT_EQ(bar->Dragging, 1);
    v.space->Mouse(Mouse::Move, {thumb.x, thumb.y + 59}, {}, 0);
    EXPECT_FLOAT_EQ(bar->Position, 1.0f);
    // The thumb is about 21 of the bar's 80 pixels long, which leaves 59 to travel. Dragging it by
    // all 59 gives position 1 and moves the content by the whole 220.
    EXPECT_EQ(v.view->GetContent()->Bounds.Top, -220);
    v.space->Mouse(Mouse::LeftUp, {thumb.x, thumb.y + 59}, {}, 0);

    // The content shrinks to fit: the bar goes and the content is back at the top.
    v.Content(80, 60);
    EXPECT_EQ(bar->Visible, 0);
    EXPECT_EQ(v.view->GetContent()->Bounds, Box(0, 0, 79, 59));
    EXPECT_EQ(v.view->GetViewport()->Bounds, Box(0, 0, 99, 79));
}

TEST(WidgetScrollViewTests, TheWidthForAHeightAddsTheBarOnlyWhenTheContentIsTaller)
{
    View v;
    v.Content(120, 200);
    EXPECT_EQ(v.view->GetWidthForHeight(300), 120);
    EXPECT_EQ(v.view->GetWidthForHeight(200), 120);
    // At 199 the 200 rows no longer fit, and the bar adds its 14 pixels to the 120. An exact fit
    // at 200 needs no bar.
    EXPECT_EQ(v.view->GetWidthForHeight(199), 134);
    // The view asks for no size of its own, whatever its content measures.
    EXPECT_EQ(v.view->PreferredSize(), Vector2i(0, 0));
}

} // namespace
