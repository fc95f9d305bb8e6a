/*
 * Drives a real tab control through its message wrappers and simulated input, and checks row
 * layout, page-area conversion, selection notices and results for bad requests. A test builds its
 * control with MakeTabs, which throws away the notices of the set-up, so the shared log then holds
 * what the test itself caused. Layout and selection are read back from the control after each
 * action. The notice checks build on one another: they rely on TakeCodes emptying the log, so a
 * later check sees just the newer codes.
 */
#include "ControlFixture.h"
#include "NoticeLog.h"

#include "Platform/Windowing/Controls/TabControl.h"

using namespace ControlTests;
namespace TCM = C::TabControlMessages;
namespace TCN = C::TabControlNotifications;
using Platform::Paint::Rect;

namespace
{
class TabControlTests : public ControlTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to run before Listen, which takes a host that this class does not
        // create itself.
        ControlTest::SetUp();
        log = std::make_shared<NoticeLog>();
        Listen(host, log);
    }
    W::WindowHandle MakeTabs(int width, const std::vector<std::string>& captions,
                             std::uint32_t style = C::TabControlStyles::Multiline)
    {
        W::WindowHandle tabs = Make(C::ClassNames::TabControl, "", style, 10, 10, width, 200, 9);
        for (const std::string& caption : captions)
        {
            // The mask names the text as the one field this item supplies.
            C::TabItem item;
            item.mask = C::TabItemMask::Text;
            item.text = caption;
            // Index 1000 lies past the end of these short lists, and the tests count on that
            // meaning append: tab i carries captions[i].
            EXPECT_GE(C::TabControl::InsertItem(tabs, 1000, item), 0);
        }
        Pump();
        // Clearing has to follow Pump, or notices from messages still queued by the insertions
        // would land in the test's log.
        log->notices.clear();
        return tabs;
    }
    // A failed lookup is reported but does not stop the test; the caller then works with whatever
    // the rectangle holds.
    static Rect TabRect(W::WindowHandle tabs, int index)
    {
        Rect rect;
        EXPECT_TRUE(C::TabControl::GetItemRect(tabs, index, rect));
        return rect;
    }
    static int Selection(W::WindowHandle tabs) { return C::TabControl::GetCurrentSelection(tabs); }
    std::shared_ptr<NoticeLog> log;
};

// Together these six are too wide for one row of a 200 pixel control, which the wrapping tests
// depend on.
const std::vector<std::string> Captions{"General", "Connectivity", "Rendering", "Devices", "Output", "Advanced"};
} // namespace

TEST_F(TabControlTests, TabsWrapOntoRowsThatFillTheWidth)
{
    W::WindowHandle narrow = MakeTabs(200, Captions);
    int rows = C::TabControl::GetRowCount(narrow);
    EXPECT_GE(rows, 2);
    // Every tab lies inside the control, tabs of a row touch and the rows span the width.
    std::map<int, std::vector<Rect>> byRow;
    for (int i = 0; i < static_cast<int>(Captions.size()); ++i)
    {
        Rect rect = TabRect(narrow, i);
        EXPECT_GE(rect.left, 0);
        EXPECT_LE(rect.right, 200);
        // Tabs with the same top edge form a row. The map is sorted by that edge, so its size is
        // the row count and its last key is the lowest row.
        byRow[rect.top].push_back(rect);
    }
    EXPECT_EQ(static_cast<int>(byRow.size()), rows);
    for (auto& [top, rects] : byRow)
    {
        // The check for touching neighbours needs left-to-right order, which the order of
        // insertion is not relied on to give.
        std::sort(rects.begin(), rects.end(), [](const Rect& a, const Rect& b) { return a.left < b.left; });
        for (std::size_t k = 1; k < rects.size(); ++k)
            EXPECT_EQ(rects[k].left, rects[k - 1].right);
        // A margin of 2 pixels stays free on both sides: in a control 200 wide a row runs from 2
        // to 198.
        EXPECT_EQ(rects.front().left, 2);
        EXPECT_EQ(rects.back().right, 198);
    }
    // The selected tab's row is next to the page; choosing a tab of another row brings that row down.
    int lowest = byRow.rbegin()->first;
    EXPECT_EQ(TabRect(narrow, 0).top, lowest);
    int last = static_cast<int>(Captions.size()) - 1;
    // If the last tab already stood in the lowest row, selecting it would move nothing and the
    // checks below would prove nothing, so the test stops here.
    ASSERT_NE(TabRect(narrow, last).top, lowest);
    C::TabControl::SetCurrentSelection(narrow, last);
    // The value taken before the selection still holds: the rows trade places while the set of row
    // positions stays the same.
    EXPECT_EQ(TabRect(narrow, last).top, lowest);
    EXPECT_NE(TabRect(narrow, 0).top, lowest);
    // Without Multiline the tabs stay on one row.
    W::WindowHandle single = MakeTabs(200, Captions, 0);
    EXPECT_EQ(C::TabControl::GetRowCount(single), 1);
    W::WindowHandle wide = MakeTabs(400, {"One", "Two"});
    EXPECT_EQ(C::TabControl::GetRowCount(wide), 1);
    // Stretched like the wrapped rows, the second tab would end near 398 in this 400 wide control.
    EXPECT_LT(TabRect(wide, 1).right, 300); // a single row keeps its natural widths
}

TEST_F(TabControlTests, ThePageAreaLiesBelowTheRowsAndConvertsBack)
{
    W::WindowHandle tabs = MakeTabs(200, Captions);
    Rect window = W::GetClientRect(tabs);
    Rect page = window;
    // AdjustRect changes the rectangle in place: false turns a window area into its page area,
    // true goes the other way.
    C::TabControl::AdjustRect(tabs, false, page);
    int bottomOfTabs = 0;
    for (int i = 0; i < static_cast<int>(Captions.size()); ++i)
        bottomOfTabs = std::max(bottomOfTabs, TabRect(tabs, i).bottom);
    EXPECT_GT(page.top, bottomOfTabs);
    EXPECT_GT(page.left, window.left);
    EXPECT_LT(page.right, window.right);
    EXPECT_LT(page.bottom, window.bottom);
    Rect back = page;
    C::TabControl::AdjustRect(tabs, true, back);
    // The match is exact, so both directions have to use the same margins and the same row count.
    EXPECT_EQ(back, window);
    // More rows, a lower page.
    W::WindowHandle wide = MakeTabs(400, {"One", "Two"});
    Rect widePage = W::GetClientRect(wide);
    C::TabControl::AdjustRect(wide, false, widePage);
    EXPECT_LT(widePage.top, page.top);
    // A tiny window gives an empty area, not an inverted one.
    Rect tiny{0, 0, 4, 4};
    // A 4 by 4 area is smaller than the rows and margins taken off it, so plain subtraction would
    // put right before left and bottom above top.
    C::TabControl::AdjustRect(tabs, false, tiny);
    EXPECT_GE(tiny.right, tiny.left);
    EXPECT_GE(tiny.bottom, tiny.top);
}

TEST_F(TabControlTests, ClicksAndArrowsChangeTheSelectionWithNotices)
{
    W::WindowHandle tabs = MakeTabs(400, {"One", "Two", "Three"});
    EXPECT_EQ(Selection(tabs), 0); // the first tab inserted is selected
    Rect two = TabRect(tabs, 1);
    Click(tabs, two.left + 5, two.top + 5);
    EXPECT_EQ(Selection(tabs), 1);
    // The keys further down name no window. They reach this control because the click gave it the
    // focus.
    EXPECT_EQ(W::GetFocus(), tabs);
    // The order matters: SelectionChanging asks while the old tab can still be kept,
    // SelectionChange reports the finished switch.
    EXPECT_EQ(log->TakeCodes(), (std::vector<int>{TCN::SelectionChanging, TCN::SelectionChange}));
    // Clicking the selected tab again changes nothing.
    Click(tabs, two.left + 5, two.top + 5);
    EXPECT_TRUE(log->TakeCodes().empty());
    Key(W::Keys::Right);
    EXPECT_EQ(Selection(tabs), 2);
    Key(W::Keys::Right); // already the last
    EXPECT_EQ(Selection(tabs), 2);
    // Two presses of Right leave a single pair of notices, so the press on the last tab does not
    // even ask.
    EXPECT_EQ(log->TakeCodes(), (std::vector<int>{TCN::SelectionChanging, TCN::SelectionChange}));
    // A parent that refuses keeps the old tab.
    log->answers[TCN::SelectionChanging] = 1;
    Key(W::Keys::Left);
    EXPECT_EQ(Selection(tabs), 2);
    // The nonzero answer stops the switch after the question, so no SelectionChange follows.
    EXPECT_EQ(log->TakeCodes(), (std::vector<int>{TCN::SelectionChanging}));
    // The program's choice sends nothing.
    EXPECT_EQ(C::TabControl::SetCurrentSelection(tabs, 0), 2);
    // The call above returned the previous index, 2. Index 7 does not exist among three tabs, so
    // this one returns -1 and leaves tab 0 selected, as checked below.
    EXPECT_EQ(C::TabControl::SetCurrentSelection(tabs, 7), -1);
    EXPECT_TRUE(log->TakeCodes().empty());
    EXPECT_EQ(Selection(tabs), 0);
    // Deleting tabs keeps the selection on its tab.
    log->answers.clear();
    C::TabControl::SetCurrentSelection(tabs, 2);
    C::TabControl::DeleteItem(tabs, 0);
    // "Three" was selected at index 2. Removing index 0 moves it to 1, and the selected index has
    // to move with it.
    EXPECT_EQ(Selection(tabs), 1);
    C::TabItem item;
    item.mask = C::TabItemMask::Text;
    ASSERT_TRUE(C::TabControl::GetItem(tabs, 1, item));
    EXPECT_EQ(item.text, "Three");
    EXPECT_FALSE(C::TabControl::GetItem(tabs, 5, item));
}

TEST_F(TabControlTests, RequestsWithoutTheirRecordOrWithBadIndicesFailQuietly)
{
    W::WindowHandle tabs = MakeTabs(300, {"One", "Two"});
    // Each message is paired with its own failure value: -1 where the result is an index, 0 where
    // it tells success or, for AdjustRect, carries nothing.
    const std::pair<std::uint32_t, std::intptr_t> cases[] = {
        {TCM::InsertItem, -1}, {TCM::GetItem, 0},  {TCM::SetItem, 0},
        {TCM::GetItemRect, 0}, {TCM::HitTest, -1}, {TCM::AdjustRect, 0},
    };
    // Both parameters are zero, so a message that expects a record gets a null pointer and must
    // return without reading it.
    for (auto [message, failure] : cases)
        EXPECT_EQ(W::SendMessage(tabs, message, 0, 0), failure) << std::hex << message;
    Rect rect;
    // With two tabs the valid indices are 0 and 1, so 2 is the first one past the end.
    EXPECT_FALSE(C::TabControl::GetItemRect(tabs, 2, rect));
    EXPECT_FALSE(C::TabControl::DeleteItem(tabs, 5));
    EXPECT_EQ(C::TabControl::GetItemCount(tabs), 2);
    // A point off every tab hits nothing.
    C::TabHitTest hit;
    hit.x = 290;
    hit.y = 5;
    EXPECT_EQ(C::TabControl::HitTest(tabs, hit), -1);
    EXPECT_FALSE(hit.onItem);
    // The y of 5 is kept from the miss above, which shows that the miss came from x alone.
    hit.x = TabRect(tabs, 1).left + 3;
    EXPECT_EQ(C::TabControl::HitTest(tabs, hit), 1);
    EXPECT_TRUE(hit.onItem);
}
