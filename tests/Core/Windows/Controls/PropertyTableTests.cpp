/*
 * Drives a real property table in a visible host window and checks its columns, sorting,
 * selection, in-place editing, painting, context menu and dragging. The PropertyTableTests fixture
 * turns a row and a column into screen points, feeds synthetic input and pumps messages, so that
 * posted work is done before the expectations run. FixtureRow supplies the cells and writes its
 * selection callbacks to a log shared with the fixture, while Owner counts the table's notices and
 * copies an edited count to the other selected rows. Where a test expects merged or delayed
 * notices, it checks once before and once after the pump.
 */
#include "Core/Windows/Controls/PropertyTable.h"

#include "../WindowFixture.h"
#include "Core/Types/IntProperty.h"
#include "Core/Types/StringProperty.h"
#include "Core/Windows/Controls/EditBox.h"
#include "Core/Windows/DragAndDrop.h"
#include "Core/Windows/PaintContext.h"
#include "Platform/Windowing/Controls/ListView.h"
#include "Platform/Windowing/Controls/ScrollBar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Core::Windows;
using namespace Core::Windows::Controls;
using namespace WindowTests;
using Core::Types::IntProperty;
using Core::Types::Property;
using Core::Types::String;
using Core::Types::StringProperty;
using Core::Types::Uuid;
namespace Native = Platform::Windowing;
namespace NativeControls = Platform::Windowing::Controls;
using Platform::Paint::GetSystemColor;
using Platform::Paint::SystemColor;

namespace
{
// Adds nothing to Window and only serves as the top-level parent in which the table is created.
class HostWindow : public Window
{
};

// A fixture in the table: its name (column 0), its channel count (column 1) and, when it has one, its mode
// (column 2). The count may be edited for several rows at once.
class FixtureRow : public PropertyTableRow
{
public:
    // A null mode leaves the pointer empty, so that GetProperty(2) returns null and the row counts
    // as having no such cell. The log is held by reference and has to outlive the row.
    FixtureRow(std::vector<std::string>& log, const char16_t* name, int count, const char16_t* mode)
        : log(log), name(String(u"Name"), String(name), this), count(String(u"Count"), count, 0, 0, this)
    {
        if (mode != nullptr)
            this->mode = std::make_unique<StringProperty>(String(u"Mode"), String(mode), this);
        // A new identifier for each row lets SelectRows() address it independently of its name,
        // which tests change.
        identifier = Uuid::Create();
    }
    void GetIdentifier(Uuid& out) const override { out = identifier; }
    // The pointers refer to members, so the row keeps ownership of its properties. Null means that
    // the row has no cell in that column: it then sorts first and a double click there opens no
    // editor.
    Property* GetProperty(int column) override
    {
        switch (column)
        {
        case 0:
            return &name;
        case 1:
            return &count;
        case 2:
            return mode.get();
        default:
            return nullptr;
        }
    }
    // Asked when several rows are selected. Only the count allows it, so Return on the name column
    // does nothing then.
    bool CanEditSelection(int column) override { return column == 1; }
    // Null refuses the drag. Otherwise the caller receives a new object of which the row keeps no
    // pointer, carrying the row's name as its text.
    DragAndDrop* CreateDragAndDrop() override
    {
        if (!draggable)
            return nullptr;
        auto* drag = new DragAndDrop(0x46495854); // 'FIXT'
        drag->text = name.GetValue();
        return drag;
    }
    // Off by default, so a row refuses to be dragged until a test turns this on.
    bool draggable = false;
    void OnSelected(unsigned, unsigned) override { log.push_back("selected " + Name()); }
    void OnDeselected(unsigned, unsigned) override { log.push_back("deselected " + Name()); }
    std::string Name() const { return name.GetValue().ToUtf8String(); }

    // Rows append to one common list, which preserves the order of callbacks across different
    // rows.
    std::vector<std::string>& log;
    Uuid identifier;
    StringProperty name;
    IntProperty count;
    std::unique_ptr<StringProperty> mode;
};

// Records the notices and carries an edit over to every selected row, as owners do.
class Owner : public PropertyTableHandler
{
public:
    void OnSelectionChanged(PropertyTable*) override { ++selectionNotices; }
    // Records the row and column, for example "Spot 1", and then copies the count to each row
    // whose list item is selected. The edited row is among them and merely gets its own value
    // again. The column is not consulted when copying, which fits because CanEditSelection()
    // admits column 1 alone.
    void OnSelectionEdited(PropertyTable* table, PropertyTableRow* row, int column) override
    {
        edits.push_back(static_cast<FixtureRow*>(row)->Name() + " " + std::to_string(column));
        auto* edited = static_cast<FixtureRow*>(row);
        // The native list is asked by row->index, so this depends on the indexes following the
        // order shown, which Order() checks.
        for (PropertyTableRow* other : table->GetRows())
            if (NativeControls::ListView::GetItemState(table->GetListView()->handle, other->index,
                                                       NativeControls::ListViewItemState::Selected) != 0)
                static_cast<FixtureRow*>(other)->count.SetValue(edited->count.GetValue(), false);
    }
    // Keeps the raw handle and the point as they came, so that a test can compare them with the
    // list view and the place it clicked.
    void OnTableContextMenu(PropertyTable*, WindowHandle listView, Core::Types::Composite::Vector2i point) override
    {
        menus.push_back(listView.handle);
        menuPoint = point;
    }
    int selectionNotices = 0;
    std::vector<std::string> edits;
    std::vector<Native::WindowHandle> menus;
    Core::Types::Composite::Vector2i menuPoint;
};

// The table holds a pointer to owner and the rows a reference to log. Both are members of the
// fixture, so they still exist while TearDown() destroys the windows and late callbacks arrive.
class PropertyTableTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed creation has deleted the object: it is kept only once it has its window.
        auto* made = new HostWindow();
        ASSERT_TRUE(made->Create(WindowHandle(), String(u"Table"), 0, 100, 100, 440, 330));
        host = made;
        Native::ShowWindow(host->handle, Native::ShowCommands::Show);
        table = PropertyTable::Create(*host, &owner);
        ASSERT_NE(table, nullptr);
        // At 420 pixels the table is wider than its three columns, 120 + 60 + 100 = 280, so
        // nothing scrolls sideways until a test narrows it.
        Native::MoveWindow(table->handle, 0, 0, 420, 260, true);
        other = Native::CreateWindow(0, "EDIT", "", Native::Styles::Child | Native::Styles::Visible, 0, 270, 100, 20,
                                     host->handle, 0, nullptr);
        Pump();
    }
    // A SetUp() that stopped early leaves host null, hence the check. Destroying the host takes
    // its child windows along, and the pump then handles what that left in the queue.
    void TearDown() override
    {
        if (host != nullptr && Native::IsWindow(host->handle))
            host->Destroy();
        Pump();
    }
    // The widths put the header's dividers at 120, 180 and 280. Header clicks and the scrolling
    // test use these numbers, so a changed width has to be carried over to them.
    void Columns(bool sortable = true)
    {
        Core::Types::Collections::PtrArrayList<PropertyTableColumn> columns;
        columns.AddOwned(new PropertyTableColumn(String(u"Name"), 120));
        columns.AddOwned(new PropertyTableColumn(String(u"Count"), 60));
        columns.AddOwned(new PropertyTableColumn(String(u"Mode"), 100));
        table->SetColumns(columns, sortable);
    }
    // The row is handed to the table and never deleted here; the returned pointer is only for
    // reaching it.
    FixtureRow* Add(const char16_t* name, int count, const char16_t* mode)
    {
        auto* row = new FixtureRow(log, name, count, mode);
        table->AddRow(row);
        return row;
    }
    // Spot (4, "Wash"), Beam (8, none), Zoom (2, "Spot"), in that order.
    void Fill()
    {
        Columns();
        spot = Add(u"Spot", 4, u"Wash");
        beam = Add(u"Beam", 8, nullptr);
        zoom = Add(u"Zoom", 2, u"Spot");
        Pump();
    }
    // The list view is a window of its own inside the table. Focus, item queries and the editor's
    // parent concern this handle, not the table's.
    Native::WindowHandle View() const { return table->GetListView()->handle; }
    // Reads the order from the native list rather than from GetRows(), through the row pointer
    // that each item carries. It also compares each row's index with its place, because
    // CellPoint() and IsSelected() find items by that index.
    std::vector<std::string> Order()
    {
        std::vector<std::string> names;
        int count = NativeControls::ListView::GetItemCount(View());
        for (int i = 0; i < count; ++i)
        {
            NativeControls::ListViewItem item;
            // The mask names the fields that GetItem() is to fill; only the data is needed here.
            item.mask = NativeControls::ListViewItemMask::Data;
            item.item = i;
            NativeControls::ListView::GetItem(View(), item);
            // The cast relies on the item's data being the row's address and on the tests adding
            // no rows but FixtureRow.
            auto* row = reinterpret_cast<FixtureRow*>(item.data);
            names.push_back(row->Name());
            EXPECT_EQ(row->index, i) << "the row knows its place";
        }
        return names;
    }
    // A screen point in a cell.
    void CellPoint(PropertyTableRow* row, int column, int& x, int& y)
    {
        // The rectangle is in client coordinates of the list, while the input functions take
        // screen coordinates, so the centre is converted last. ASSERT_TRUE needs a function
        // returning void, so the point is passed back through references.
        Native::Rect rect;
        ASSERT_TRUE(NativeControls::ListView::GetSubItemRect(View(), row->index, column,
                                                             NativeControls::ListViewRect::Label, rect));
        x = rect.left + rect.Width() / 2;
        y = rect.top + rect.Height() / 2;
        Native::ClientToScreen(View(), x, y);
    }
    void ClickCell(PropertyTableRow* row, int column, bool twice = false)
    {
        int x = 0, y = 0;
        CellPoint(row, column, x, y);
        // Moving the clock on by 1000 keeps this click from pairing with an earlier one into a
        // double click. With twice set, the second click follows without any time passing and does
        // form a pair.
        Native::Input::AdvanceTime(1000);
        Native::Input::Click(x, y);
        if (twice)
            Native::Input::Click(x, y);
        Pump();
    }
    static void Key(int key)
    {
        Native::Input::Key(key);
        Pump();
    }
    // Sends characters rather than key presses. They go to the window with the focus, so an editor
    // has to be open first.
    static void Type(const std::u16string& text)
    {
        for (char16_t c : text)
            Native::Input::Char(c);
        Pump();
    }
    // Asks the native list, so it also tells the state of rows in a multiple selection, where
    // GetSelectedRow() names just one row.
    bool IsSelected(PropertyTableRow* row)
    {
        return NativeControls::ListView::GetItemState(View(), row->index,
                                                      NativeControls::ListViewItemState::Selected) != 0;
    }

    std::vector<std::string> log;
    Owner owner;
    HostWindow* host = nullptr;
    PropertyTable* table = nullptr;
    Native::WindowHandle other = Native::NoWindow;
    // Null until Fill() or the test itself adds the rows.
    FixtureRow* spot = nullptr;
    FixtureRow* beam = nullptr;
    FixtureRow* zoom = nullptr;
};

// Counts the items of the native header, which would reveal a column left over even if
// GetColumnCount() were right.
int HeaderCount(PropertyTable* table)
{
    auto header = NativeControls::ListView::GetHeader(table->GetListView()->handle);
    return NativeControls::Header::GetItemCount(header);
}

// The sort arrow is one bit among others in the result, so callers mask it with SortUp instead of
// comparing the whole value.
int HeaderFormat(PropertyTable* table, int item)
{
    auto header = NativeControls::ListView::GetHeader(table->GetListView()->handle);
    NativeControls::HeaderItem format;
    format.mask = NativeControls::HeaderItemMask::Format;
    NativeControls::Header::GetItem(header, item, format);
    return format.format;
}
} // namespace

TEST_F(PropertyTableTests, ColumnsFollowTheListAndTheFirstNativeColumnStays)
{
    Columns();
    EXPECT_EQ(HeaderCount(table), 3);
    EXPECT_EQ(table->GetColumnCount(), 3u);
    EXPECT_EQ(table->GetColumnWidth(0), 120);
    EXPECT_EQ(table->GetColumnWidth(2), 100);
    Core::Types::Collections::PtrArrayList<PropertyTableColumn> two;
    two.AddOwned(new PropertyTableColumn(String(u"A"), 30));
    two.AddOwned(new PropertyTableColumn(String(u"B"), 40));
    // Going from three columns to two shows that the surplus native column is removed and that a
    // kept one takes its new width, 40 in place of 60.
    table->SetColumns(two, false);
    EXPECT_EQ(HeaderCount(table), 2);
    EXPECT_EQ(table->GetColumnWidth(1), 40);
    EXPECT_FALSE(table->IsSortable());
    // Although sorting is allowed here, no sort column is chosen and GetSortColumn() reports -1.
    table->SetColumns(Core::Types::Collections::PtrArrayList<PropertyTableColumn>(), true);
    EXPECT_EQ(HeaderCount(table), 1) << "an empty list keeps one native column";
    EXPECT_EQ(table->GetSortColumn(), -1);
}

// Stands outside the fixture because the awareness and the monitor's DPI have to be set before the
// host window is created. Widths are given for 96 DPI, so at 144 they grow by 1.5: 100 becomes 150
// and 33 becomes 49.5.
TEST(PropertyTableDpiTests, ColumnWidthsScaleWithTheDpi)
{
    DpiAwareProcess process;
    Native::SetMonitors({Native::Monitor{Native::Rect{0, 0, 1920, 1080}, Native::Rect{0, 0, 1920, 1040}, 144}});
    auto* host = new HostWindow();
    ASSERT_TRUE(host->Create(WindowHandle(), String(u"Table"), 0, 100, 100, 440, 330));
    // A table without a handler can be created; no one receives its notices.
    PropertyTable* table = PropertyTable::Create(*host, nullptr);
    ASSERT_NE(table, nullptr);
    Core::Types::Collections::PtrArrayList<PropertyTableColumn> columns;
    columns.AddOwned(new PropertyTableColumn(String(u"Name"), 100));
    columns.AddOwned(new PropertyTableColumn(String(u"Odd"), 33));
    table->SetColumns(columns, true);
    EXPECT_EQ(table->GetColumnWidth(0), 150);
    EXPECT_EQ(table->GetColumnWidth(1), 50) << "49.5 rounds up";
    // After the parent's change to 192 DPI every width is scaled by 192 / 144.
    Native::SetMonitorDpi(0, 192);
    Pump();
    // Child windows get this message once their parent has changed over, so the pump for the host
    // comes first.
    Native::SendMessage(table->handle, Native::Messages::DpiChangedAfterParent, 0, 0);
    EXPECT_EQ(table->GetColumnWidth(0), 200);
    // Scaling starts from the rounded width: 50 * 192 / 144 = 66.7, which gives 67. Starting again
    // from the original 33 would give 66.
    EXPECT_EQ(table->GetColumnWidth(1), 67);
    EXPECT_EQ(table->GetDpiOfColumns(), 192u);
    // No TearDown() does this for a plain TEST, so the host is destroyed here.
    host->Destroy();
    Pump();
}

// The steps build on one another: the header click below sets the sort column by which the rows
// added and renamed later are placed.
TEST_F(PropertyTableTests, SortingPutsRowsWithoutThePropertyFirstAndFollowsTheirChanges)
{
    Fill();
    EXPECT_EQ(Order(), (std::vector<std::string>{"Spot", "Beam", "Zoom"}));
    table->SortByColumn(2);
    EXPECT_EQ(Order(), (std::vector<std::string>{"Beam", "Zoom", "Spot"})) << "no mode first, then Spot < Wash";
    EXPECT_EQ(table->GetSortColumn(), 2);
    EXPECT_NE(HeaderFormat(table, 2) & NativeControls::HeaderFormat::SortUp, 0);
    EXPECT_EQ(HeaderFormat(table, 0) & NativeControls::HeaderFormat::SortUp, 0);

    // A click on the Name header sorts by name and moves the arrow.
    auto header = NativeControls::ListView::GetHeader(View());
    // The Name header spans 0 to 120, so 40 lies well inside it and away from the divider, where a
    // click would concern the width.
    int x = 40, y = 5;
    Native::ClientToScreen(header, x, y);
    Native::Input::AdvanceTime(1000);
    Native::Input::Click(x, y);
    Pump();
    EXPECT_EQ(Order(), (std::vector<std::string>{"Beam", "Spot", "Zoom"}));
    EXPECT_EQ(HeaderFormat(table, 2) & NativeControls::HeaderFormat::SortUp, 0);
    EXPECT_NE(HeaderFormat(table, 0) & NativeControls::HeaderFormat::SortUp, 0);

    // Rows added outside a batch are sorted in at once; inside one, at its end.
    Add(u"Arc", 1, nullptr);
    EXPECT_EQ(Order().front(), "Arc");
    table->BeginAddingRows();
    Add(u"Aaa", 1, nullptr);
    // "Aaa" sorts before "Arc", so finding it last shows that sorting is put off until
    // EndAddingRows().
    EXPECT_EQ(Order().back(), "Aaa");
    table->EndAddingRows();
    EXPECT_EQ(Order().front(), "Aaa");

    // Renaming a row re-sorts once the posted notice is handled; changing another column does not.
    beam->name.SetValue(String(u"Wide"), false);
    // Place 2, between Arc and Spot, is where Beam stood; its new name shows up there until the
    // re-sort.
    EXPECT_EQ(Order()[2], "Wide") << "not before the table's queue is handled";
    Pump();
    EXPECT_EQ(Order(), (std::vector<std::string>{"Aaa", "Arc", "Spot", "Wide", "Zoom"}));
    // With a count of 0 Zoom would come first if the count had any influence on the order.
    zoom->count.SetValue(0, false);
    Pump();
    EXPECT_EQ(Order(), (std::vector<std::string>{"Aaa", "Arc", "Spot", "Wide", "Zoom"}));
}

TEST_F(PropertyTableTests, AnUnsortableTableIgnoresSortRequests)
{
    Columns(false);
    // Spot is added before Beam, the reverse of their order by name, so an unchanged list proves
    // that the request had no effect.
    spot = Add(u"Spot", 4, nullptr);
    beam = Add(u"Beam", 8, nullptr);
    table->SortByColumn(0);
    EXPECT_EQ(Order(), (std::vector<std::string>{"Spot", "Beam"}));
    EXPECT_EQ(table->GetSortColumn(), -1);
}

TEST_F(PropertyTableTests, ArrowsMoveTheCurrentColumnWithinTheColumns)
{
    Fill();
    table->SelectRow(spot);
    // The focus is given to the table, which passes it on to its list view; the arrow keys below
    // depend on that.
    Native::SetFocus(table->handle);
    Pump();
    EXPECT_EQ(Native::GetFocus(), View());
    Key(Native::Keys::Left);
    EXPECT_EQ(table->GetCurrentColumn(), 0) << "Left on the first column changes nothing";
    Key(Native::Keys::Right);
    Key(Native::Keys::Right);
    EXPECT_EQ(table->GetCurrentColumn(), 2);
    Key(Native::Keys::Right);
    EXPECT_EQ(table->GetCurrentColumn(), 2) << "Right on the last column changes nothing";
    Key(Native::Keys::Left);
    EXPECT_EQ(table->GetCurrentColumn(), 1);
    // In a narrow table the current column is scrolled into view.
    Native::MoveWindow(table->handle, 0, 0, 200, 260, true);
    Pump();
    Key(Native::Keys::Right);
    // The columns end at 280, so the offset that brings this edge to the right of the view is 280
    // less the visible width, taken here as the client width minus 4.
    int visible = Native::GetClientRect(View()).Width() - 4;
    EXPECT_EQ(NativeControls::ListView::GetHorizontalScroll(View()), 280 - visible)
        << "the Mode column's right edge at the view's right";
    // Two steps lead from column 2 to column 0, whose left edge is at 0, so the view has to scroll
    // all the way back.
    Key(Native::Keys::Left);
    Key(Native::Keys::Left);
    EXPECT_EQ(NativeControls::ListView::GetHorizontalScroll(View()), 0);
    // The full width is restored so that the cells clicked next are in view.
    Native::MoveWindow(table->handle, 0, 0, 420, 260, true);
    Pump();
    // A press on a cell makes its column the current one.
    ClickCell(zoom, 0);
    EXPECT_EQ(table->GetCurrentColumn(), 0);
    EXPECT_TRUE(IsSelected(zoom));
    // The list claims Return when asked about it. Otherwise a surrounding dialog would take the
    // key for its default button and no editor would open.
    EXPECT_NE(
        Native::SendMessage(View(), Native::Messages::GetDialogCode, Native::Keys::Return, 0) & Native::WantAllKeys, 0);
    EXPECT_EQ(Native::SendMessage(table->handle, Native::Messages::GetDialogCode, 0, 0), Native::WantAllKeys);
}

TEST_F(PropertyTableTests, ReturnAndDoubleClickEditACellInPlace)
{
    Fill();
    // The click selects Beam and makes the count the current column, which together decide the
    // cell that Return edits.
    ClickCell(beam, 1);
    Key(Native::Keys::Return);
    // The property itself gives access to its editor; GetEditBox() is null again once the edit has
    // ended.
    EditBox* box = beam->count.GetEditBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(table->GetEditingRow(), beam);
    EXPECT_EQ(table->GetEditingProperty(), &beam->count);
    EXPECT_EQ(Native::GetParent(box->handle), View());
    // Over the cell, less its last column and row of pixels.
    Native::Rect rect;
    NativeControls::ListView::GetSubItemRect(View(), beam->index, 1, NativeControls::ListViewRect::Label, rect);
    Native::Rect placed = Native::GetWindowRect(box->handle);
    int left = rect.left, top = rect.top;
    // The cell is in client coordinates of the list and the editor's rectangle in screen
    // coordinates, so the corner is converted before the two are compared.
    Native::ClientToScreen(View(), left, top);
    EXPECT_EQ(placed.left, left);
    EXPECT_EQ(placed.top, top);
    EXPECT_EQ(placed.Width(), rect.Width() - 1);
    EXPECT_EQ(placed.Height(), rect.Height() - 1);
    Type(u"12");
    Key(Native::Keys::Return);
    // The typed digits replace the old 8 instead of being added to it, or the value would not be
    // 12.
    EXPECT_EQ(beam->count.GetValue(), 12);
    EXPECT_EQ(beam->count.GetEditBox(), nullptr);
    EXPECT_EQ(table->GetEditingRow(), nullptr);
    EXPECT_TRUE(owner.edits.empty()) << "one selected row: nobody is asked to carry the value over";
    // Closing the editor returns the focus to the list, so the keyboard goes on working there.
    EXPECT_EQ(Native::GetFocus(), View());

    // A double click edits the cell under the cursor.
    ClickCell(zoom, 0, true);
    ASSERT_NE(zoom->name.GetEditBox(), nullptr);
    Type(u"Profile");
    // Escape closes the editor and drops the typed text, whereas Return commits it.
    Key(Native::Keys::Escape);
    EXPECT_EQ(zoom->Name(), "Zoom");
    // A cell without a property and a read-only one open nothing.
    ClickCell(beam, 2, true);
    // Beam was made without a mode, so GetProperty(2) returns null and there is nothing to edit.
    EXPECT_EQ(table->GetEditingRow(), nullptr);
    spot->name.SetReadOnly(true);
    ClickCell(spot, 0, true);
    EXPECT_EQ(spot->name.GetEditBox(), nullptr);
}

TEST_F(PropertyTableTests, AValueEditedWithSeveralRowsSelectedIsCarriedToEveryOne)
{
    Fill();
    // Each row shows its own value.
    EXPECT_EQ(spot->count.GetValue(), 4);
    EXPECT_EQ(beam->count.GetValue(), 8);
    EXPECT_EQ(zoom->count.GetValue(), 2);
    Core::Types::Collections::ValBuffer<Uuid> chosen;
    chosen.Add(spot->identifier);
    chosen.Add(zoom->identifier);
    chosen.Add(beam->identifier);
    table->SelectRows(chosen);
    table->SelectRow(spot); // focus on Spot alone first
    // Selecting all three again leaves the focus on Spot, so Return opens Spot's editor and the
    // notice names Spot.
    table->SelectRows(chosen);
    EXPECT_TRUE(IsSelected(spot) && IsSelected(beam) && IsSelected(zoom));
    Native::SetFocus(View());
    Key(Native::Keys::Right);
    ASSERT_EQ(table->GetCurrentColumn(), 1);
    Key(Native::Keys::Return);
    ASSERT_NE(spot->count.GetEditBox(), nullptr) << "the count may be edited for the whole selection";
    Type(u"9");
    Key(Native::Keys::Return);
    EXPECT_EQ(owner.edits, (std::vector<std::string>{"Spot 1"})) << "one notice, after the editor closed";
    // Spot got its 9 from the editor; Beam and Zoom receive it through Owner::OnSelectionEdited(),
    // which asks for the selected rows.
    EXPECT_EQ(spot->count.GetValue(), 9);
    EXPECT_EQ(beam->count.GetValue(), 9);
    EXPECT_EQ(zoom->count.GetValue(), 9);
    // The name may not be edited for several rows at once.
    Key(Native::Keys::Left);
    // CanEditSelection(0) is false, so no editor opens and the list of edits stays at one entry.
    Key(Native::Keys::Return);
    EXPECT_EQ(spot->name.GetEditBox(), nullptr);
    EXPECT_EQ(owner.edits.size(), 1u);
}

TEST_F(PropertyTableTests, SelectionChangesAreToldOnceAndRowsHearOfTheirOwn)
{
    Fill();
    // Handles what Fill() may have left in the queue, so that the counter and the log start from
    // nothing.
    Pump();
    owner.selectionNotices = 0;
    log.clear();
    // Even steps select Beam and odd ones Zoom, so the tenth, i = 9, leaves Zoom selected.
    for (int i = 0; i < 10; ++i)
        table->SelectRow(i % 2 == 0 ? beam : zoom);
    EXPECT_EQ(owner.selectionNotices, 0) << "not before the table's queue is handled";
    Pump();
    // The owner's notice is merged: ten changes before the pump add up to a single call.
    EXPECT_EQ(owner.selectionNotices, 1);
    EXPECT_EQ(log.front(), "selected Beam");
    // The final entry is a selection, so in the last change the newly selected row is told after
    // any row that lost its selection.
    EXPECT_EQ(log.back(), "selected Zoom");
    EXPECT_EQ(table->GetSelectedRow(), zoom);
    Core::Types::Collections::ValBuffer<Uuid> chosen;
    chosen.Add(spot->identifier);
    chosen.Add(Uuid()); // nil identifiers select nothing
    table->SelectRows(chosen);
    // SelectRows() replaces the selection instead of adding to it, so Zoom is no longer selected.
    EXPECT_EQ(table->GetSelectedRow(), spot);
    EXPECT_FALSE(IsSelected(zoom));
    // An empty list of identifiers clears the selection.
    table->SelectRows(Core::Types::Collections::ValBuffer<Uuid>());
    EXPECT_EQ(table->GetSelectedRow(), nullptr);
}

TEST_F(PropertyTableTests, ScrollingOrClearingEndsAnEditWithoutCommitting)
{
    Fill();
    ClickCell(spot, 0, true);
    ASSERT_NE(spot->name.GetEditBox(), nullptr);
    Type(u"Gone");
    // The scroll message ends the edit by itself, and "Gone" is dropped rather than committed,
    // since the editor would no longer lie over its cell.
    Native::SendMessage(View(), Native::Messages::VerticalScroll, NativeControls::ScrollCodes::LineDown, 0);
    EXPECT_EQ(spot->name.GetEditBox(), nullptr);
    EXPECT_EQ(spot->Name(), "Spot");
    ClickCell(spot, 0, true);
    ASSERT_NE(spot->name.GetEditBox(), nullptr);
    // The handle is taken before Clear(), so the check afterwards needs neither the row nor its
    // property.
    Native::WindowHandle editor = spot->name.GetEditBox()->handle;
    table->Clear();
    EXPECT_FALSE(Native::IsWindow(editor));
    EXPECT_TRUE(table->GetRows().IsEmpty());
    EXPECT_EQ(NativeControls::ListView::GetItemCount(View()), 0);
}

TEST_F(PropertyTableTests, ADividerDoubleClickFitsTheColumnToItsValues)
{
    Fill();
    beam->name.SetValue(String(u"A much longer fixture name"), false);
    Pump();
    PaintContext context;
    context.dpi = 96;
    // Beam's new name is the widest value in the column, so its measured width alone decides the
    // result.
    int widest = context.MeasureText(beam->name.GetValue()).x;
    auto header = NativeControls::ListView::GetHeader(View());
    int x = 120, y = 5; // the divider right of the first column
    Native::ClientToScreen(header, x, y);
    Native::Input::AdvanceTime(1000);
    Native::Input::Click(x, y);
    Native::Input::Click(x, y);
    Pump();
    EXPECT_EQ(table->GetColumnWidth(0), std::max(20, widest));
    // A column of narrow values (one digit each) gets 20.
    x = table->GetColumnWidth(0) + 60;
    y = 5;
    Native::ClientToScreen(header, x, y);
    Native::Input::AdvanceTime(1000);
    Native::Input::Click(x, y);
    Native::Input::Click(x, y);
    Pump();
    int digits = 0;
    for (const char16_t* text : {u"4", u"8", u"2"})
        digits = std::max(digits, context.MeasureText(String(text)).x);
    // Secures the premise of the next check: only if each digit is narrower than 20 does the lower
    // limit decide the width.
    ASSERT_LT(digits, 20);
    EXPECT_EQ(table->GetColumnWidth(1), 20);
}

TEST_F(PropertyTableTests, AContextMenuRequestReachesTheOwnerWithTheListView)
{
    Fill();
    int x = 0, y = 0;
    CellPoint(beam, 1, x, y);
    Native::Input::Click(x, y, Native::Input::Button::Right);
    Pump();
    ASSERT_EQ(owner.menus.size(), 1u);
    EXPECT_EQ(owner.menus[0], View());
    // The point arrives in screen coordinates, exactly as it was clicked.
    EXPECT_EQ(owner.menuPoint.x, x);
    EXPECT_EQ(owner.menuPoint.y, y);
}

TEST_F(PropertyTableTests, RowsDrawTheCurrentCellHighlightedAndTheRestOfTheSelectionInButtonFace)
{
    Fill();
    table->SelectRow(beam);
    Native::SetFocus(View());
    // Moves the current column from 0 to 1, so that the count is the highlighted cell and the name
    // merely part of the selection.
    Key(Native::Keys::Right);
    Pump();
    auto image = Native::CaptureWindow(host->handle);
    ASSERT_TRUE(image);
    Native::Rect frame = Native::GetWindowRect(host->handle);
    // Reads the colour at an offset from a cell's top left corner. The picture starts at the
    // corner of the host's frame, so the screen point is made relative to that.
    auto at = [&](PropertyTableRow* row, int column, int dx, int dy) {
        Native::Rect rect;
        NativeControls::ListView::GetSubItemRect(View(), row->index, column, NativeControls::ListViewRect::Bounds,
                                                 rect);
        int px = rect.left + dx, py = rect.top + dy;
        Native::ClientToScreen(View(), px, py);
        return Rgb(*image, px - frame.left, py - frame.top);
    };
    // The points lie 2 pixels down and near the right edge, at 50 of 60 and 110 of 120, where the
    // short texts leave the background bare.
    EXPECT_EQ(at(beam, 1, 50, 2), GetSystemColor(SystemColor::Highlight)) << "the current cell of the focused row";
    EXPECT_EQ(at(beam, 0, 110, 2), GetSystemColor(SystemColor::ButtonFace)) << "another cell of the selection";
    EXPECT_EQ(at(spot, 1, 50, 2), GetSystemColor(SystemColor::Window)) << "an unselected row";
}

TEST_F(PropertyTableTests, ADraggedRowStartsItsDragFromTheTable)
{
    Fill();
    zoom->draggable = true;
    // Beam keeps draggable off and Zoom has it on, so the same gesture is tried on a row that
    // refuses and on one that agrees.
    for (FixtureRow* row : {beam, zoom})
    {
        SCOPED_TRACE(row->Name());
        int x = 0, y = 0;
        CellPoint(row, 0, x, y);
        Native::Input::AdvanceTime(1000);
        Native::Input::MouseDown(x, y);
        // Moving 30 pixels both ways with the button held is far enough to turn the press into a
        // drag.
        Native::Input::MouseMove(x + 30, y + 30);
        Pump();
        // Has to be read before the button is released, after which the table holds no drag.
        DragAndDrop* drag = table->GetDrag();
        if (row == beam)
            EXPECT_EQ(drag, nullptr) << "a row without a drag cannot be dragged";
        else
        {
            ASSERT_NE(drag, nullptr);
            EXPECT_EQ(drag->text.ToUtf8String(), "Zoom");
            // The drag names the table as its source and not the list view in which the press
            // happened.
            EXPECT_EQ(drag->source.handle, table->handle);
        }
        Native::Input::MouseUp(x + 30, y + 30);
        Pump();
        EXPECT_EQ(table->GetDrag(), nullptr);
    }
}
