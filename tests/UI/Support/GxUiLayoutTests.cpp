/*
 * Checks how a layout measures its items and places them in a rectangle, in rows, columns and
 * nested layouts. Windows with a fixed preferred size make every expected rectangle computable by
 * hand. The measure is the sum of items, margins and spacings along the layout's axis; arranging
 * compares it with the given length, shrinks everything in proportion if there is too little, and
 * shares a surplus by stretch if there is too much. Rectangles are inclusive, so a width of 20
 * from x = 4 ends at 23.
 */
#include "UI/Support/GxUiLayout.h"

#include "WidgetTesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace WidgetTesting;
using UI::Support::GxUiLayout;
namespace Native = Platform::Windowing;

// A window of a given preferred size.
class Sized : public GxUiWindow
{
public:
    // The size is fixed by the caller and may be negative, which one of the tests uses.
    Sized(GxUiSpace* space, GxUiWindow* parent, Vector2i size) : GxUiWindow(space, parent, 0), size(size) {}
    Vector2i PreferredSize() override { return size; }
    Vector2i size;
};

// The row used by several tests. Its measure is 4 + 20 + 2 + 20 + 2 + 20 + 4 = 72 by 4 + 10 + 4 =
// 18.
struct Row
{
    Ref<GxUiSpace> space;
    Ref<GxUiWindow> owner;
    Ref<GxUiLayout> layout;
    // Holds the reference that keeps each window alive; setting an entry to null makes that window
    // go.
    std::vector<Ref<Sized>> windows;

    // Three windows of 20 x 10 in a horizontal layout with margin 4 and spacing 2.
    explicit Row(Core::Windows::Window* host = nullptr, std::vector<int> stretch = {0, 0, 0})
        : space(GxUiSpace::Create(host, nullptr, nullptr)), owner(new GxUiWindow(space.Get(), nullptr, 0)),
          layout(GxUiLayout::CreateHorizontal(space.Get()))
    {
        layout->Margin = 4;
        layout->Spacing = 2;
        // One window is added for each stretch value, so the length of the list also sets the
        // number of items.
        for (int s : stretch)
        {
            windows.emplace_back(new Sized(space.Get(), owner.Get(), {20, 10}));
            layout->AddWindow(windows.back().Get(), s);
        }
        // From here on the owner's bounds drive the layout: SetBounds on the owner arranges the
        // windows.
        owner->SetLayout(layout);
    }
};

TEST(WidgetLayoutTests, AHorizontalRowMeasuresItsItemsMarginsAndSpacings)
{
    Row row;
    EXPECT_EQ(row.layout->Measure(), Vector2i(8 + 60 + 4, 8 + 10));
    EXPECT_EQ(row.owner->PreferredSize(), Vector2i(72, 18)) << "a window with a layout prefers its measure";
    row.layout->MinimumWidth = 100;
    // The minimum is a floor for the whole measure, margins included: 72 is raised to 100, and the
    // height is untouched.
    EXPECT_EQ(row.layout->Measure(), Vector2i(100, 18));

    // An invisible window takes no room and no spacing.
    row.layout->MinimumWidth = 0;
    row.windows[1]->Visible = 0;
    // Two windows are left with one gap between them: 8 + 40 + 2 = 50. Keeping the gaps of the
    // hidden window would give 52.
    EXPECT_EQ(row.layout->Measure(), Vector2i(8 + 40 + 2, 18));
    row.windows[0]->Visible = 0;
    EXPECT_EQ(row.layout->Measure(), Vector2i(8 + 20, 18)) << "one item: no spacing";
}

TEST(WidgetLayoutTests, ArrangingShrinksEveryItemAlikeOrSharesTheSurplusByStretch)
{
    struct Case
    {
        const char* what;
        int width;
        std::vector<int> stretch;
        // Rectangles are relative to the owner, so the position of the owner doesn't show in them.
        std::vector<Rectangle> expected;
    } cases[] = {
        {"36 pixels: items, margin and spacing at half size",
         36,
         {0, 0, 0},
         {Box(2, 4, 11, 13), Box(13, 4, 22, 13), Box(24, 4, 33, 13)}},
        {"92 pixels, stretch 0, 1, 1: ten pixels more for each of the last two",
         92,
         {0, 1, 1},
         {Box(4, 4, 23, 13), Box(26, 4, 55, 13), Box(58, 4, 87, 13)}},
        {"92 pixels, no stretch: the surplus stays empty at the end",
         92,
         {0, 0, 0},
         {Box(4, 4, 23, 13), Box(26, 4, 45, 13), Box(48, 4, 67, 13)}},
        {"94 pixels, stretch 1 and 2: the integer shares of 22 leave one pixel",
         94,
         {0, 1, 2},
         {Box(4, 4, 23, 13), Box(26, 4, 52, 13), Box(55, 4, 88, 13)}},
        {"the measured width", 72, {1, 1, 1}, {Box(4, 4, 23, 13), Box(26, 4, 45, 13), Box(48, 4, 67, 13)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Row row(nullptr, c.stretch);
        // Arranged through the owner: its local rectangle is 0 .. width - 1 across 0 .. 17.
        row.owner->SetBounds(Box(500, 500, 500 + c.width - 1, 517));
        // At 36 of 72 pixels the factor is one half: margin 2, width 10, spacing 1, hence 2..11,
        // 13..22 and 24..33. At 94 the surplus is 22, and stretch 1 and 2 get 22 * 1 / 3 = 7 and
        // 22 * 2 / 3 = 14 in integers, so the last window ends at 88 and the 22nd pixel stays
        // unused.
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(row.windows[i]->Bounds, c.expected[i]) << "window " << i;
    }
}

TEST(WidgetLayoutTests, AColumnIsTheRowWithTheAxesExchanged)
{
    Ref<GxUiSpace> space = GxUiSpace::Create(nullptr, nullptr, nullptr);
    Ref<GxUiLayout> column = GxUiLayout::CreateVertical(space.Get());
    column->Margin = 4;
    column->Spacing = 2;
    Ref<Sized> a(new Sized(space.Get(), nullptr, {10, 20})), b(new Sized(space.Get(), nullptr, {30, 20}));
    column->AddWindow(a.Get(), 0);
    // A spacing item counts as an item of its own, so it has the layout's regular spacing on both
    // sides.
    column->AddSpacing(6, 0);
    column->AddWindow(b.Get(), 1);
    // Three items make two gaps, so the height is 8 + 20 + 6 + 20 + 4 = 58.
    EXPECT_EQ(column->Measure(), Vector2i(8 + 30, 8 + 20 + 6 + 20 + 2 * 2));
    column->Arrange(Box(0, 0, 49, 99));
    EXPECT_EQ(a->Bounds, Box(4, 4, 45, 23)) << "full width less the margins";
    // Of the 100 pixels 42 are left over. The item before ends at 23, then come 2 + 6 + 2 pixels
    // of space, and b takes 20 + 42 = 62 pixels from 34 to 95.
    EXPECT_EQ(b->Bounds, Box(4, 34, 45, 95)) << "the whole surplus of 42";
}

TEST(WidgetLayoutTests, NestedLayoutsMeasureAndArrangeTheirOwnItems)
{
    Ref<GxUiSpace> space = GxUiSpace::Create(nullptr, nullptr, nullptr);
    Ref<GxUiLayout> outer = GxUiLayout::CreateHorizontal(space.Get());
    Ref<GxUiLayout> inner = GxUiLayout::CreateVertical(space.Get());
    Ref<Sized> left(new Sized(space.Get(), nullptr, {10, 10}));
    Ref<Sized> top(new Sized(space.Get(), nullptr, {15, 5})), bottom(new Sized(space.Get(), nullptr, {15, 5}));
    inner->AddWindow(top.Get(), 0);
    inner->AddWindow(bottom.Get(), 0);
    outer->AddWindow(left.Get(), 0);
    outer->AddLayout(inner, 1);
    // A layout that contained itself could never finish measuring, so the call has to be refused.
    outer->AddLayout(outer, 1); // adds nothing
    EXPECT_EQ(outer->GetItems().Count(), 2u);
    // The inner column measures 15 by 10, and the outer row adds the 10 pixels of the left window.
    // Margin and spacing are 0 unless set.
    EXPECT_EQ(outer->Measure(), Vector2i(25, 10));
    outer->Arrange(Box(0, 0, 34, 9));
    EXPECT_EQ(left->Bounds, Box(0, 0, 9, 9));
    // The surplus of 35 - 25 = 10 goes to the inner layout, which hands its full width of 25 to
    // both of its windows and keeps their heights of 5.
    EXPECT_EQ(top->Bounds, Box(10, 0, 34, 4));
    EXPECT_EQ(bottom->Bounds, Box(10, 5, 34, 9));
}

TEST(WidgetLayoutTests, RemovingAWindowKeepsTheOthersInOrderAndAWindowThatGoesLeavesNoItem)
{
    Row row;
    Ref<Sized> stranger(new Sized(row.space.Get(), nullptr, {5, 5}));
    // Removing a window that was never added must leave the items as they are.
    row.layout->RemoveWindow(stranger.Get());
    EXPECT_EQ(row.layout->GetItems().Count(), 3u) << "no item holds it: nothing";
    row.layout->RemoveWindow(row.windows[1].Get());
    ASSERT_EQ(row.layout->GetItems().Count(), 2u);
    EXPECT_EQ(row.layout->GetItems()[0]->Window, row.windows[0].Get());
    EXPECT_EQ(row.layout->GetItems()[1]->Window, row.windows[2].Get());
    // A child of the owner that goes takes its item with it: the layout never reaches a window that is gone.
    row.windows[0] = nullptr;
    ASSERT_EQ(row.layout->GetItems().Count(), 1u);
    row.owner->SetBounds(Box(0, 0, 99, 17));
    // The single remaining window moves up to the margin and keeps its 20 pixels, because without
    // stretch it takes no surplus.
    EXPECT_EQ(row.windows[2]->Bounds, Box(4, 4, 23, 13));
}

TEST(WidgetLayoutTests, SizesBelowZeroCountAsZero)
{
    Ref<GxUiSpace> space = GxUiSpace::Create(nullptr, nullptr, nullptr);
    Ref<GxUiLayout> row = GxUiLayout::CreateHorizontal(space.Get());
    Ref<Sized> negative(new Sized(space.Get(), nullptr, {-50, -5}));
    Ref<Sized> plain(new Sized(space.Get(), nullptr, {10, 10}));
    // Unclamped, the stretch of -3 would make the sum -2 and turn the other window's share of the
    // surplus into a negative one.
    row->AddWindow(negative.Get(), -3);
    row->AddSpacing(-20, 0);
    row->AddWindow(plain.Get(), 1);
    EXPECT_EQ(row->Measure(), Vector2i(10, 10));
    row->Arrange(Box(0, 0, 29, 9));
    EXPECT_EQ(negative->Bounds.GetWidth(), 0);
    // The measure is 10, so all of the surplus of 20 goes to this window.
    EXPECT_EQ(plain->Bounds, Box(0, 0, 29, 9)) << "a negative stretch takes no share";
    // The right edge lies left of the left edge, which gives a width of -39 before it is clamped.
    row->Arrange(Box(0, 0, -40, 9));
    EXPECT_EQ(plain->Bounds.GetWidth(), 0) << "a rectangle of negative width is an empty one";
}

TEST(WidgetLayoutTests, TheMarginScalesWithTheHostsDpiButTheSpacingDoesNot)
{
    DpiAwareProcess process;
    Core::Windows::Window* host = MakeHost();
    ASSERT_NE(host, nullptr);
    // 144 DPI against the base of 96 is a scale of 1.5, so a margin of 4 becomes 6.
    Native::SetMonitorDpi(0, 144);
    {
        // The inner block makes the row and its space go before the host they were created with is
        // destroyed.
        Row row(host);
        EXPECT_FLOAT_EQ(row.space->GetDpiScale(), 1.5f);
        EXPECT_EQ(row.layout->Measure(), Vector2i(12 + 60 + 4, 12 + 10)) << "margin 6 on each side, spacing 2";
        // Exactly the measured 76 by 22, so that neither shrinking nor stretching hides the effect
        // of the scaled margin.
        row.owner->SetBounds(Box(0, 0, 75, 21));
        EXPECT_EQ(row.windows[0]->Bounds, Box(6, 6, 25, 15));
        EXPECT_EQ(row.windows[1]->Bounds, Box(28, 6, 47, 15));
    }
    // The monitor's DPI outlives this test, so it is set back for the tests that follow.
    Native::SetMonitorDpi(0, 96);
    host->Destroy();
}

} // namespace
