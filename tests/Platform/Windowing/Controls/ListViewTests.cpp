/*
 * Checks the report-style list view together with the header it owns: columns, selection, keys,
 * dragging, sorting, scrolling and drawing. SetUp hooks a NoticeLog to the host, and the log both
 * records what the controls tell their parent and can answer for it through its answers map.
 * MakeList builds a list of known sizes and empties the log, after which a test sends input,
 * pumps, and compares the control's state with the notices taken. Taking the notices empties the
 * log, so each check covers only the steps since the one before.
 */
#include "ControlFixture.h"
#include "NoticeLog.h"

#include "Platform/Windowing/Controls/ListView.h"

using namespace ControlTests;
namespace LVM = C::ListViewMessages;
namespace LVN = C::ListViewNotifications;
namespace HDM = C::HeaderMessages;
namespace HDN = C::HeaderNotifications;
namespace CN = C::CommonNotifications;
constexpr unsigned Sel = C::ListViewItemState::Selected;
constexpr unsigned Foc = C::ListViewItemState::Focused;

namespace
{
class ListViewTests : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // A new log for each test, shared between the fixture and the listener on the host.
        log = std::make_shared<NoticeLog>();
        Listen(host, log);
    }
    // The columns cover 0 to 100, 100 to 180 and 180 to 240 in a list 300 wide, which leaves free
    // space on the right. Many tests use these numbers as click positions and expected edges, so a
    // change here reaches all of them.
    W::WindowHandle MakeList(std::uint32_t style = 0, int rows = 6)
    {
        W::WindowHandle list =
            Make(C::ClassNames::ListView, "", C::ListViewStyles::Report | style, 10, 10, 300, 200, 7);
        AddColumn(list, 0, "Name", 100);
        AddColumn(list, 1, "Universe", 80);
        AddColumn(list, 2, "Notes", 60);
        // Row 3 becomes "Row 3", "30" and "www" with data 103. The third text grows with the row,
        // so the last row has the widest cell.
        for (int i = 0; i < rows; ++i)
            AddRow(list,
                   {"Row " + std::to_string(i), std::to_string(10 * i), std::string(static_cast<std::size_t>(i), 'w')},
                   100 + i);
        // Whatever is still pending runs before the log is emptied, or it could turn up later
        // among a test's own notices.
        Pump();
        log->notices.clear();
        return list;
    }
    static void AddColumn(W::WindowHandle list, int at, const std::string& text, int width)
    {
        C::ListViewColumn column;
        column.mask = C::ListViewColumnMask::Text | C::ListViewColumnMask::Width;
        column.text = text;
        column.width = width;
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(C::ListView::InsertColumn(list, at, column), at);
    }
    static int AddRow(W::WindowHandle list, const std::vector<std::string>& texts, std::intptr_t data)
    {
        C::ListViewItem item;
        item.mask = C::ListViewItemMask::Text | C::ListViewItemMask::Data;
        // The current count as index puts the new row at the end.
        item.item = C::ListView::GetItemCount(list);
        item.text = texts[0];
        item.data = data;
        int at = C::ListView::InsertItem(list, item);
        // The first text went in with the row itself. The others need the row to exist and are set
        // one by one at the index InsertItem gave back.
        for (std::size_t i = 1; i < texts.size(); ++i)
        {
            C::ListViewItem sub;
            sub.mask = C::ListViewItemMask::Text;
            sub.item = at;
            sub.subItem = static_cast<int>(i);
            sub.text = texts[i];
            C::ListView::SetItem(list, sub);
        }
        return at;
    }
    static Platform::Paint::Rect RowRect(W::WindowHandle list, int row)
    {
        Platform::Paint::Rect rect;
        // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT.
        EXPECT_TRUE(C::ListView::GetItemRect(list, row, C::ListViewRect::Bounds, rect));
        return rect;
    }
    void ClickRow(W::WindowHandle list, int row, int modifier = 0)
    {
        auto rect = RowRect(list, row);
        if (modifier)
            W::Input::KeyDown(modifier);
        // 30 pixels in is inside the first column. The modifier is held around the whole click,
        // and 0 stands for none.
        Click(list, rect.left + 30, rect.top + rect.Height() / 2);
        if (modifier)
            W::Input::KeyUp(modifier);
        Pump();
    }
    static unsigned State(W::WindowHandle list, int row) { return C::ListView::GetItemState(list, row, Sel | Foc); }
    static std::vector<int> Selected(W::WindowHandle list)
    {
        std::vector<int> rows;
        // The search starts after the index it is given, so -1 takes in row 0, and each row found
        // is the start for the next search. A negative result ends it.
        for (int i = C::ListView::GetNextItem(list, -1, C::ListViewNext::Selected); i >= 0;
             i = C::ListView::GetNextItem(list, i, C::ListViewNext::Selected))
            rows.push_back(i);
        return rows;
    }
    // The item-changed notices as (item, old, new).
    std::vector<std::tuple<int, unsigned, unsigned>> TakeChanges()
    {
        std::vector<std::tuple<int, unsigned, unsigned>> changes;
        // Take empties the log, so notices of other kinds are lost here as well; a test that needs
        // them has to read the log first.
        for (const Recorded& r : log->Take())
            if (r.code == LVN::ItemChanged)
                changes.emplace_back(r.item, r.oldState, r.newState);
        return changes;
    }
    static W::WindowHandle HeaderOf(W::WindowHandle list) { return C::ListView::GetHeader(list); }
    static int Width(W::WindowHandle list, int column) { return C::ListView::GetColumnWidth(list, column); }
    std::shared_ptr<NoticeLog> log;
};
} // namespace

TEST_F(ListViewTests, ColumnsLiveInTheHeaderAndCellsKeepTheirTexts)
{
    W::WindowHandle list = MakeList();
    W::WindowHandle header = HeaderOf(list);
    ASSERT_NE(header, W::NoWindow);
    EXPECT_EQ(W::GetParent(header), list);
    EXPECT_EQ(C::Header::GetItemCount(header), 3);
    EXPECT_EQ(Width(list, 1), 80);
    // A column inserted in the middle starts empty and the texts to its right move along.
    AddColumn(list, 1, "Mode", 40);
    C::ListViewItem item;
    item.mask = C::ListViewItemMask::Text;
    item.item = 2;
    item.subItem = 2;
    ASSERT_TRUE(C::ListView::GetItem(list, item));
    // "20" is row 2's text for "Universe", which the new column at 1 has moved from index 1 to 2.
    EXPECT_EQ(item.text, "20");
    item.subItem = 1;
    C::ListView::GetItem(list, item);
    EXPECT_EQ(item.text, "");
    ASSERT_TRUE(C::ListView::DeleteColumn(list, 1));
    item.subItem = 1;
    C::ListView::GetItem(list, item);
    // Deleting the column brings the texts back to where they were, so "20" is at index 1 again.
    EXPECT_EQ(item.text, "20");
    // Rows lie below the header; a sub-item's rectangle is its column's.
    Platform::Paint::Rect cell;
    ASSERT_TRUE(C::ListView::GetSubItemRect(list, 0, 1, C::ListViewRect::Label, cell));
    EXPECT_EQ(cell.left, 100);
    EXPECT_EQ(cell.right, 180);
    // Row 0 starts right where the header ends, so the rectangle counts from the top of the list
    // and not from below the header.
    EXPECT_EQ(cell.top, W::GetClientRect(header).bottom);
    C::ListViewHitTest hit;
    hit.x = 150;
    hit.y = cell.top + 1;
    // The result is the row and the column comes back in the record: 150 lies between 100 and 180,
    // so it is column 1.
    EXPECT_EQ(C::ListView::SubItemHitTest(list, hit), 0);
    EXPECT_EQ(hit.subItem, 1);
    hit.x = 250; // right of the last column
    // The columns end at 240, so a point at 250 hits no row even at a row's height.
    EXPECT_EQ(C::ListView::SubItemHitTest(list, hit), -1);
    // Bad indices are refused.
    item.item = 99;
    EXPECT_FALSE(C::ListView::GetItem(list, item));
    EXPECT_FALSE(C::ListView::DeleteItem(list, 99));
    EXPECT_EQ(C::ListView::GetItemCount(list), 6);
}

TEST_F(ListViewTests, ClicksWithCtrlAndShiftSelectAndEachChangeIsNoticed)
{
    W::WindowHandle list = MakeList();
    ClickRow(list, 1);
    // Both bits change in one notice, not one for each bit.
    EXPECT_EQ(TakeChanges(), (std::vector<std::tuple<int, unsigned, unsigned>>{{1, 0u, Sel | Foc}}));
    ClickRow(list, 3, W::Keys::Control);
    // Row 1 stays selected and loses only the focus, which is why it is told of too.
    EXPECT_EQ(TakeChanges(),
              (std::vector<std::tuple<int, unsigned, unsigned>>{{1, Sel | Foc, Sel}, {3, 0u, Sel | Foc}}));
    EXPECT_EQ(Selected(list), (std::vector<int>{1, 3}));
    // Shift selects from the anchor (the last Ctrl-click) to the row and drops the rest; losers are told first.
    ClickRow(list, 5, W::Keys::Shift);
    EXPECT_EQ(TakeChanges(), (std::vector<std::tuple<int, unsigned, unsigned>>{
                                 {1, Sel, 0u}, {3, Sel | Foc, Sel}, {4, 0u, Sel}, {5, 0u, Sel | Foc}}));
    EXPECT_EQ(Selected(list), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(C::ListView::GetSelectedCount(list), 3);
    // Ctrl-click on a selected row takes it out.
    ClickRow(list, 4, W::Keys::Control);
    // The range 3..5 loses its middle, so taking out one row does not touch the others.
    EXPECT_EQ(Selected(list), (std::vector<int>{3, 5}));
    // The row just taken out still has the focus, since focus and selection are separate bits.
    EXPECT_EQ(State(list, 4), Foc);
    // A plain click selects one row; a click below the rows clears the selection.
    ClickRow(list, 2);
    EXPECT_EQ(Selected(list), (std::vector<int>{2}));
    // Drops the changes of the clicks since the last TakeChanges, so only the click below the rows
    // is left to compare.
    log->notices.clear();
    Click(list, 50, 190);
    EXPECT_EQ(Selected(list), std::vector<int>{});
    // The focus stays on row 2 although nothing is selected any more.
    EXPECT_EQ(TakeChanges(), (std::vector<std::tuple<int, unsigned, unsigned>>{{2, Sel | Foc, Foc}}));
}

TEST_F(ListViewTests, SingleSelectionKeepsOneRow)
{
    W::WindowHandle list = MakeList(C::ListViewStyles::SingleSelection);
    ClickRow(list, 1);
    ClickRow(list, 3, W::Keys::Control);
    // With this style a Ctrl-click replaces the selection, where a normal list would now have rows
    // 1 and 3.
    EXPECT_EQ(Selected(list), (std::vector<int>{3}));
    ClickRow(list, 5, W::Keys::Shift);
    // Shift gives no range either: only row 5 is selected, not 3..5.
    EXPECT_EQ(Selected(list), (std::vector<int>{5}));
    Key('A'); // no Ctrl+A select-all either
    W::Input::KeyDown(W::Keys::Control);
    Key('A');
    W::Input::KeyUp(W::Keys::Control);
    EXPECT_EQ(Selected(list), (std::vector<int>{5}));
    C::ListView::SetItemState(list, 2, Sel, Sel);
    // The rule holds for the program as well: selecting row 2 takes the selection from row 5.
    EXPECT_EQ(Selected(list), (std::vector<int>{2}));
}

TEST_F(ListViewTests, KeysMoveTheFocusAndExtendTheSelection)
{
    // Thirty rows, so that the list is longer than one page.
    W::WindowHandle list = MakeList(0, 30);
    ClickRow(list, 0);
    Key(W::Keys::Down);
    EXPECT_EQ(Selected(list), (std::vector<int>{1}));
    W::Input::KeyDown(W::Keys::Shift);
    Key(W::Keys::Down);
    Key(W::Keys::Down);
    W::Input::KeyUp(W::Keys::Shift);
    // The plain Down moved the anchor to row 1 along with the selection, so the range runs from 1
    // and not from the clicked row 0.
    EXPECT_EQ(Selected(list), (std::vector<int>{1, 2, 3}));
    // Ctrl moves only the focus; Ctrl+Space adds the focused row.
    W::Input::KeyDown(W::Keys::Control);
    Key(W::Keys::Down);
    Key(W::Keys::Down);
    Key(W::Keys::Space);
    W::Input::KeyUp(W::Keys::Control);
    // The focus walked from 3 over 4 to 5 without selecting; Space then added only row 5, so 4 is
    // left out.
    EXPECT_EQ(Selected(list), (std::vector<int>{1, 2, 3, 5}));
    EXPECT_EQ(C::ListView::GetNextItem(list, -1, C::ListViewNext::Focused), 5);
    // Page Down goes to the last row of the page, then a page further; End to the last row, scrolled into view.
    int page = C::ListView::GetCountPerPage(list);
    // How many rows fit depends on their height, so the rows expected below are worked out from
    // page. If all 30 fitted, Page Down and End would have nothing to scroll.
    ASSERT_GT(page, 3);
    ASSERT_LT(page, 30);
    Key(C::Keys::PageDown);
    EXPECT_EQ(Selected(list), (std::vector<int>{page - 1}));
    Key(C::Keys::PageDown);
    // The second Page Down moves page - 1 rows on: with a page of 10 the focus goes to 9 and then
    // to 18.
    EXPECT_EQ(Selected(list), (std::vector<int>{2 * page - 2}));
    Key(C::Keys::End);
    EXPECT_EQ(Selected(list), (std::vector<int>{29}));
    // Row 29 is then the last one in view, with no empty space below it.
    EXPECT_EQ(C::ListView::GetTopIndex(list), 30 - page);
    Key(C::Keys::Home);
    EXPECT_EQ(C::ListView::GetTopIndex(list), 0);
    W::Input::KeyDown(W::Keys::Control);
    Key('A');
    W::Input::KeyUp(W::Keys::Control);
    EXPECT_EQ(C::ListView::GetSelectedCount(list), 30);
    // Every key is offered to the parent first.
    int keys = 0;
    for (const Recorded& r : log->Take())
        keys += r.code == LVN::KeyDown ? 1 : 0;
    // Eleven keys besides Shift and Control are pressed above. The lower bound leaves open whether
    // those two are reported as well.
    EXPECT_GE(keys, 10);
}

TEST_F(ListViewTests, DraggingARowOfASelectionKeepsItAndSendsOneBeginDrag)
{
    W::WindowHandle list = MakeList();
    ClickRow(list, 1);
    ClickRow(list, 2, W::Keys::Control);
    log->notices.clear();
    auto rect = RowRect(list, 2);
    int x = rect.left + 30, y = rect.top + 3;
    Screen(list, x, y);
    // Keeps this press from joining the last ClickRow into a double click.
    W::Input::AdvanceTime(1000);
    W::Input::MouseDown(x, y);
    Pump();
    // A small move must not start a drag; the next one goes far enough and starts it, and the
    // third must not start another.
    W::Input::MouseMove(x + 2, y + 1); // within the drag distance
    W::Input::MouseMove(x + 20, y + 12);
    W::Input::MouseMove(x + 40, y + 30);
    Pump();
    std::vector<Recorded> drags;
    for (const Recorded& r : log->notices)
        if (r.code == LVN::BeginDrag)
            drags.push_back(r);
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].item, 2);
    // The notice carries the point of the press in the list's own coordinates, not the point 20
    // pixels further on where the drag began.
    EXPECT_EQ(drags[0].x, rect.left + 30);
    // A press on a row that is already selected must not drop the others at once, or several rows
    // could never be dragged together.
    EXPECT_EQ(Selected(list), (std::vector<int>{1, 2}));
    W::Input::MouseUp(x + 40, y + 30);
    Pump();
    // After a drag the release leaves the selection as it was.
    EXPECT_EQ(Selected(list), (std::vector<int>{1, 2}));
    // Without a drag, releasing selects the row alone.
    W::Input::AdvanceTime(1000);
    W::Input::MouseDown(x, y);
    Pump();
    // Still both rows: the list waits for the release to learn whether this is a click or a drag.
    EXPECT_EQ(Selected(list), (std::vector<int>{1, 2}));
    W::Input::MouseUp(x, y);
    Pump();
    EXPECT_EQ(Selected(list), (std::vector<int>{2}));
}

TEST_F(ListViewTests, DoubleAndRightClicksAreReportedWithTheCell)
{
    W::WindowHandle list = MakeList();
    auto rect = RowRect(list, 3);
    // 150 is in column 1, which is the sub-item expected below.
    int x = 150, y = rect.top + 2;
    W::ClientToScreen(list, x, y);
    W::Input::AdvanceTime(1000);
    // Two clicks at one spot with no time between them make the double click.
    W::Input::Click(x, y);
    W::Input::Click(x, y);
    Pump();
    auto notices = log->Take();
    auto doubled =
        std::find_if(notices.begin(), notices.end(), [](const Recorded& r) { return r.code == CN::DoubleClick; });
    ASSERT_NE(doubled, notices.end());
    EXPECT_EQ(doubled->item, 3);
    EXPECT_EQ(doubled->subItem, 1);
    W::Input::AdvanceTime(1000);
    // One row height further down is row 4. The right click selects it as well as being reported.
    W::Input::Click(x, y + rect.Height(), W::Input::Button::Right);
    Pump();
    EXPECT_EQ(Selected(list), (std::vector<int>{4}));
    notices = log->Take();
    auto right =
        std::find_if(notices.begin(), notices.end(), [](const Recorded& r) { return r.code == CN::RightClick; });
    ASSERT_NE(right, notices.end());
    EXPECT_EQ(right->item, 4);
}

TEST_F(ListViewTests, DraggingADividerResizesTheColumn)
{
    W::WindowHandle list = MakeList();
    W::WindowHandle header = HeaderOf(list);
    int x = 100, y = 5; // the divider between columns 0 and 1
    W::ClientToScreen(header, x, y);
    W::Input::AdvanceTime(1000);
    // Pressed one pixel right of the divider, and that offset is kept: moving to x + 11 gives a
    // width of 110 and x + 31 gives 130, not 111 and 131.
    W::Input::MouseDown(x + 1, y);
    Pump();
    W::Input::MouseMove(x + 11, y);
    W::Input::MouseMove(x + 31, y);
    W::Input::MouseUp(x + 31, y);
    Pump();
    EXPECT_EQ(Width(list, 0), 130);
    // The column to the right keeps its width and is pushed along, so the row grows from 240 to
    // 270.
    EXPECT_EQ(Width(list, 1), 80);
    auto rect = RowRect(list, 0);
    EXPECT_EQ(rect.right - rect.left, 130 + 80 + 60);
    std::vector<int> codes;
    std::vector<int> widths;
    for (const Recorded& r : log->Take())
        if (r.from == header)
        {
            codes.push_back(r.code);
            if (r.code == HDN::ItemChanged)
                widths.push_back(r.width);
        }
    // Each move gives one pair of changing and changed between the start and the end of the track.
    // The release at the place of the last move adds no further pair.
    EXPECT_EQ(codes, (std::vector<int>{HDN::BeginTrack, HDN::ItemChanging, HDN::ItemChanged, HDN::ItemChanging,
                                       HDN::ItemChanged, HDN::EndTrack}));
    EXPECT_EQ(widths, (std::vector<int>{110, 130}));
    // A parent that refuses the start of the track keeps the width.
    log->answers[HDN::BeginTrack] = 1;
    // The divider now stands at 130, where the first drag left it.
    x = 130;
    y = 5;
    W::ClientToScreen(header, x, y);
    W::Input::AdvanceTime(1000);
    W::Input::MouseDown(x, y);
    Pump();
    W::Input::MouseMove(x - 50, y);
    W::Input::MouseUp(x - 50, y);
    Pump();
    // The refused start ends the matter: the moves after it do not touch the width, which would
    // otherwise be 80.
    EXPECT_EQ(Width(list, 0), 130);
    // Narrowing below nothing stops at 0.
    log->answers.clear();
    // x and y still point at the divider, because the refused drag left it at 130.
    W::Input::AdvanceTime(1000);
    W::Input::MouseDown(x, y);
    Pump();
    W::Input::MouseMove(x - 200, y);
    W::Input::MouseUp(x - 200, y);
    Pump();
    // 130 - 200 would be -70.
    EXPECT_EQ(Width(list, 0), 0);
}

TEST_F(ListViewTests, DoubleClickOnADividerFitsTheWidestCellUnlessTheParentTakesIt)
{
    W::WindowHandle list = MakeList();
    W::WindowHandle header = HeaderOf(list);
    auto font = C::GetControlFont(list);
    int widest = 0;
    // Measures the same texts in the list's own font, so the expected width follows the font; the
    // widest is row 5's "wwwww".
    for (int i = 0; i < 6; ++i)
        widest =
            std::max(widest, Platform::Paint::MeasureText(font, std::string(static_cast<std::size_t>(i), 'w')).width);
    // Aims one pixel left of the column's right edge and asks for the rectangle on each call,
    // since the column may have been resized in between. The clock moves before the pair of
    // clicks, not between them, so they count as one double click.
    auto divider = [&](int column) {
        Platform::Paint::Rect rect;
        C::Header::GetItemRect(header, column, rect);
        int x = rect.right - 1, y = 5;
        W::ClientToScreen(header, x, y);
        W::Input::AdvanceTime(1000);
        W::Input::Click(x, y);
        W::Input::Click(x, y);
        Pump();
    };
    // An answer other than 0 means the parent has dealt with it, so the column stays at 60.
    log->answers[HDN::DividerDoubleClick] = 1;
    divider(2);
    EXPECT_EQ(Width(list, 2), 60);
    log->answers.clear();
    // The first double click is dropped from the log, so the count below covers only the second.
    log->notices.clear();
    divider(2);
    EXPECT_EQ(Width(list, 2), widest + 12);
    // Guards against a measured width of 0, with which the comparison above would hold without any
    // text having counted.
    EXPECT_GT(widest + 12, 12);
    int doubles = 0;
    for (const Recorded& r : log->Take())
        doubles += r.code == HDN::DividerDoubleClick && r.item == 2 ? 1 : 0;
    EXPECT_EQ(doubles, 1);
    // The caption counts with the header-fitting width.
    C::ListView::SetColumnWidth(list, 2, C::AutoSizeColumnUseHeader);
    // Here the caption takes part too, measured in the header's font, and the wider of the two
    // decides.
    EXPECT_EQ(Width(list, 2),
              std::max(widest, Platform::Paint::MeasureText(C::GetControlFont(header), "Notes").width) + 12);
}

TEST_F(ListViewTests, HeaderClicksBecomeColumnClicks)
{
    W::WindowHandle list = MakeList();
    W::WindowHandle header = HeaderOf(list);
    // 140 lies in column 1, which covers 100 to 180.
    Click(header, 140, 5);
    std::vector<Recorded> clicks;
    for (const Recorded& r : log->Take())
        if (r.code == LVN::ColumnClick)
            clicks.push_back(r);
    ASSERT_EQ(clicks.size(), 1u);
    // The header's click is passed on as a notice of the list itself, with the column in subItem.
    EXPECT_EQ(clicks[0].subItem, 1);
    EXPECT_EQ(clicks[0].from, list);
    // A press that leaves the item before the release is no click.
    int x = 140, y = 5;
    W::ClientToScreen(header, x, y);
    W::Input::AdvanceTime(1000);
    W::Input::MouseDown(x, y);
    Pump();
    // 60 pixels down is outside the header, so the release does not fall on the item that was
    // pressed.
    W::Input::MouseMove(x, y + 60);
    W::Input::MouseUp(x, y + 60);
    Pump();
    for (const Recorded& r : log->Take())
        EXPECT_NE(r.code, LVN::ColumnClick);
}

TEST_F(ListViewTests, SortArrowsPointUpOrDown)
{
    W::WindowHandle list = MakeList();
    W::WindowHandle header = HeaderOf(list);
    C::HeaderItem item;
    // With only the format in the mask, the items keep their texts and widths.
    item.mask = C::HeaderItemMask::Format;
    item.format = C::HeaderFormat::String | C::HeaderFormat::SortUp;
    C::Header::SetItem(header, 1, item);
    item.format = C::HeaderFormat::String | C::HeaderFormat::SortDown;
    C::Header::SetItem(header, 2, item);
    auto image = W::CaptureWindow(host);
    ASSERT_TRUE(image);
    // The image starts at the host's window corner, so screen positions are made relative to it
    // when pixels are read.
    auto window = W::GetWindowRect(host);
    const auto shadow = Platform::Paint::GetSystemColor(Platform::Paint::SystemColor::ButtonShadow);
    // The arrow's rows (widths of shadow-coloured runs, top to bottom) in the right part of an item.
    auto arrowRows = [&](int column) {
        Platform::Paint::Rect rect;
        C::Header::GetItemRect(header, column, rect);
        std::vector<int> rows;
        // Looks at the right 20 pixels of the item and leaves out two at the top, bottom and
        // right, where lines along its edges could count as arrow.
        for (int y = rect.top + 2; y < rect.bottom - 2; ++y)
        {
            int run = 0;
            for (int x = rect.right - 20; x < rect.right - 2; ++x)
            {
                int sx = x, sy = y;
                W::ClientToScreen(header, sx, sy);
                if ((image->GetPixel(sx - window.left, sy - window.top) & 0xFFFFFF) == shadow)
                    ++run;
            }
            // Rows without the colour are skipped, so front() and back() are the arrow's own first
            // and last rows.
            if (run > 0)
                rows.push_back(run);
        }
        return rows;
    };
    auto up = arrowRows(1);
    auto down = arrowRows(2);
    auto none = arrowRows(0);
    // Fewer than three rows could not show a shape that widens or narrows.
    ASSERT_GE(up.size(), 3u);
    ASSERT_GE(down.size(), 3u);
    EXPECT_LT(up.front(), up.back());     // narrow at the top
    EXPECT_GT(down.front(), down.back()); // narrow at the bottom
    EXPECT_LE(none.size(), 1u);           // at most the edge's shadow line
}

TEST_F(ListViewTests, OwnerDrawnRowsAreMeasuredAndDrawnWithTheirStates)
{
    // Set before the list is made, because the rows' height is asked of the parent then.
    Host().measuredHeight = 22;
    W::WindowHandle list = MakeList(C::ListViewStyles::OwnerDrawFixed, 3);
    ASSERT_FALSE(Host().measured.empty());
    EXPECT_EQ(Host().measured[0].controlType, C::OwnerDraw::ListView);
    ClickRow(list, 1);
    auto rect = RowRect(list, 1);
    EXPECT_EQ(rect.Height(), 22);
    // The click has already caused drawing; only what the capture draws is to be counted.
    Host().drawn.clear();
    W::InvalidateRect(list, nullptr, true);
    auto image = W::CaptureWindow(host);
    ASSERT_TRUE(image);
    ASSERT_EQ(Host().drawn.size(), 3u);
    // Row 1's data is 100 + 1.
    EXPECT_EQ(Host().drawn[1].itemData, 101);
    // The whole state is compared, so a stray bit would fail as well.
    EXPECT_EQ(Host().drawn[1].state, C::OwnerDraw::Selected | C::OwnerDraw::Focus);
    EXPECT_EQ(Host().drawn[0].state, 0u);
    EXPECT_EQ(Host().drawn[2].rect, RowRect(list, 2));
}

TEST_F(ListViewTests, SortingIsStableAndTheFocusFollowsItsRow)
{
    W::WindowHandle list = MakeList(0, 0);
    // The texts tell the order of insertion and the data is the sort key: r0 has 3, r1 has 1, r2
    // has 2, r3 has 1 and r4 has 3.
    for (std::intptr_t data : {3, 1, 2, 1, 3})
        AddRow(list, {"r" + std::to_string(C::ListView::GetItemCount(list))}, data);
    ClickRow(list, 3); // "r3", data 1
    // The comparison gets the data of two rows, not their indices or texts. Its third argument is
    // not used here.
    C::ListView::SortItems(
        list, [](std::intptr_t a, std::intptr_t b, std::intptr_t) { return a < b   ? -1
                                                                           : a > b ? 1
                                                                                   : 0; }, 0);
    std::vector<std::string> order;
    for (int i = 0; i < 5; ++i)
    {
        C::ListViewItem item;
        item.mask = C::ListViewItemMask::Text;
        item.item = i;
        C::ListView::GetItem(list, item);
        order.push_back(item.text);
    }
    // Equal keys keep their earlier order: r1 stays before r3, and r0 before r4.
    EXPECT_EQ(order, (std::vector<std::string>{"r1", "r3", "r2", "r0", "r4"}));
    // r3 went from index 3 to 1, and its selection and the selection mark went with it.
    EXPECT_EQ(Selected(list), (std::vector<int>{1}));
    EXPECT_EQ(C::ListView::GetSelectionMark(list), 1);
}

TEST_F(ListViewTests, ScrollingByBarWheelAndEnsureVisibleGoesThroughScrollMessages)
{
    W::WindowHandle list = MakeList(0, 40);
    int page = C::ListView::GetCountPerPage(list);
    C::ListView::EnsureVisible(list, 20);
    // Scrolling down moves no further than needed: row 20 becomes the last in view, so the top is
    // 20 - page + 1.
    EXPECT_EQ(C::ListView::GetTopIndex(list), 21 - page);
    C::ListView::EnsureVisible(list, 2);
    // Scrolling up puts the wanted row at the top.
    EXPECT_EQ(C::ListView::GetTopIndex(list), 2);
    // A subclass sees the scrolls the bar and the wheel make.
    int scrolls = 0;
    // The lambda is built before the old procedure is known, so it holds shared storage that is
    // filled in when the call returns.
    auto previous = std::make_shared<W::WindowProcedure>();
    *previous = W::SetWindowProcedure(list, [previous, &scrolls](const W::Message& m) {
        if (m.message == W::Messages::VerticalScroll)
            ++scrolls;
        return W::CallWindowProcedure(*previous, m);
    });
    Click(list, 300 - 8, 200 - 5); // the bar's down arrow
    EXPECT_EQ(C::ListView::GetTopIndex(list), 3);
    int x = 100, y = 100;
    W::ClientToScreen(list, x, y);
    W::SetFocus(list);
    W::Input::Wheel(x, y, -120);
    Pump();
    // One notch is three lines, so the top goes from 3 to 6.
    EXPECT_EQ(C::ListView::GetTopIndex(list), 6);
    // One message from the arrow and three from the wheel; there may be others, such as the end of
    // a scroll.
    EXPECT_GE(scrolls, 4);
    // The last page stops at the end.
    W::Input::Wheel(x, y, -120 * 50);
    Pump();
    // Fifty notches ask for 150 lines, far more than the 40 rows, and the top stops where the last
    // row is at the bottom.
    EXPECT_EQ(C::ListView::GetTopIndex(list), 40 - page);
}

TEST_F(ListViewTests, WideColumnsScrollSidewaysWithTheHeader)
{
    W::WindowHandle list = MakeList();
    // The columns now need 100 + 80 + 400 = 580 pixels in a list 300 wide.
    C::ListView::SetColumnWidth(list, 2, 400);
    W::WindowHandle header = HeaderOf(list);
    W::SendMessage(list, W::Messages::HorizontalScroll, C::ScrollCodes::PageDown, 0);
    int scrolled = C::ListView::GetHorizontalScroll(list);
    EXPECT_GT(scrolled, 0);
    Platform::Paint::Rect rect;
    C::Header::GetItemRect(header, 1, rect);
    // The header and the rows move left by the same amount; otherwise the captions would no longer
    // stand over their cells.
    EXPECT_EQ(rect.left, 100 - scrolled);
    EXPECT_EQ(RowRect(list, 0).left, -scrolled);
    W::SendMessage(list, W::Messages::HorizontalScroll, C::ScrollCodes::Bottom, 0);
    // The furthest position brings the right edge of the last column to the right edge of the
    // view.
    EXPECT_EQ(C::ListView::GetHorizontalScroll(list), 580 - W::GetClientRect(header).Width());
}

TEST_F(ListViewTests, ProgramStateChangesNotifyEachChangedItemOnly)
{
    W::WindowHandle list = MakeList();
    // An index of -1 means all items. The last argument says which bits may change and the one
    // before it gives their new values.
    C::ListView::SetItemState(list, -1, Sel, Sel);
    EXPECT_EQ(TakeChanges().size(), 6u);
    EXPECT_EQ(C::ListView::GetSelectedCount(list), 6);
    // Selecting again changes nothing and says nothing.
    C::ListView::SetItemState(list, -1, Sel, Sel);
    EXPECT_TRUE(TakeChanges().empty());
    // The focus is one item's: giving it to another takes it from the first.
    C::ListView::SetItemState(list, 2, Foc, Foc);
    C::ListView::SetItemState(list, 4, Foc, Foc);
    // Two calls give three notices: row 2 gains the focus, then loses it before row 4 gains it.
    // Each row stays selected throughout.
    EXPECT_EQ(TakeChanges(), (std::vector<std::tuple<int, unsigned, unsigned>>{
                                 {2, Sel, Sel | Foc}, {2, Sel | Foc, Sel}, {4, Sel, Sel | Foc}}));
    // Clearing every selection.
    C::ListView::SetItemState(list, -1, 0, Sel);
    EXPECT_EQ(Selected(list), std::vector<int>{});
    // Only the selection was in the mask, so the focus on row 4 is untouched.
    EXPECT_EQ(State(list, 4), Foc);
    // Deleting rows says nothing and keeps the others' states; a bad index is refused.
    TakeChanges();
    EXPECT_TRUE(C::ListView::DeleteItem(list, 0));
    // With row 0 gone, the row that has the focus moves from index 4 to 3.
    EXPECT_EQ(State(list, 3), Foc);
    EXPECT_TRUE(TakeChanges().empty());
    EXPECT_FALSE(C::ListView::SetItemState(list, 40, 0, Sel));
}

TEST_F(ListViewTests, TheCursorShowsWhereADividerCanBeDragged)
{
    W::WindowHandle list = MakeList();
    W::WindowHandle header = HeaderOf(list);
    // Takes a position in the header and pumps after the move, because the cursor is set while the
    // move is handled.
    auto moveTo = [&](int cx) {
        int x = cx, y = 5;
        W::ClientToScreen(header, x, y);
        W::Input::MouseMove(x, y);
        Pump();
    };
    moveTo(50);
    int plain = W::GetCursor();
    EXPECT_NE(plain, 32644);
    // One pixel left of the divider at 100 is near enough to grab it.
    moveTo(99);
    EXPECT_EQ(W::GetCursor(), 32644);
    moveTo(140);
    // Back over the middle of an item the cursor has to change again, or the one for the divider
    // would stay.
    EXPECT_EQ(W::GetCursor(), 32512);
}

TEST_F(ListViewTests, RequestsWithoutTheirRecordOrWithBadIndicesFailQuietly)
{
    W::WindowHandle list = MakeList();
    W::WindowHandle header = HeaderOf(list);
    struct Case
    {
        W::WindowHandle to;
        std::uint32_t message;
        std::intptr_t wParam;
        // -1 where a good answer is an index, which could itself be 0, and 0 for the other
        // requests.
        std::intptr_t failure;
    };
    const Case cases[] = {
        {list, LVM::InsertItem, 0, -1},    {list, LVM::GetItem, 0, 0},         {list, LVM::SetItem, 0, 0},
        {list, LVM::SetItemState, 0, 0},   {list, LVM::InsertColumn, 0, -1},   {list, LVM::SetColumn, 0, 0},
        {list, LVM::GetColumn, 0, 0},      {list, LVM::GetItemRect, 0, 0},     {list, LVM::GetSubItemRect, 0, 0},
        {list, LVM::HitTest, 0, -1},       {list, LVM::SubItemHitTest, 0, -1}, {list, LVM::SortItems, 0, 0},
        {list, LVM::SetColumnWidth, 9, 0}, {list, LVM::DeleteColumn, 9, 0},    {list, LVM::GetItemState, 9, 0},
        {header, HDM::InsertItem, 0, -1},  {header, HDM::GetItem, 0, 0},       {header, HDM::SetItem, 0, 0},
        {header, HDM::GetItemRect, 0, 0},  {header, HDM::HitTest, 0, -1},      {header, HDM::DeleteItem, 9, 0},
    };
    // The last argument is 0, so a request that needs a record or a comparison gets none. Those
    // with 9 name a row or column past the end. The message number is printed in hex because the
    // cases have no names.
    for (const Case& c : cases)
        EXPECT_EQ(W::SendMessage(c.to, c.message, static_cast<std::uintptr_t>(c.wParam), 0), c.failure)
            << std::hex << c.message;
    // Cells past the columns are refused, and nothing changed.
    C::ListViewItem item;
    item.mask = C::ListViewItemMask::Text;
    item.item = 0;
    // Three columns have the indices 0 to 2, so 3 is the first one past them.
    item.subItem = 3;
    item.text = "x";
    EXPECT_FALSE(C::ListView::SetItem(list, item));
    item.subItem = -1;
    EXPECT_FALSE(C::ListView::GetItem(list, item));
    // None of the refused requests above may have added or removed a row or a column.
    EXPECT_EQ(C::ListView::GetItemCount(list), 6);
    EXPECT_EQ(C::Header::GetItemCount(header), 3);
}
