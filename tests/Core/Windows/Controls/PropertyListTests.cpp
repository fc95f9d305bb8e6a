/*
 * Tests a two-column list of properties on real windows, with simulated clicks, keys and focus
 * changes. FillList puts a heading in row 0 and one property of each kind below it, and the row
 * constants depend on that order. A double click or Return starts an edit, in which the property
 * itself holds the editor window and the list names the item being edited; Return, Escape, a loss
 * of focus or scrolling ends it. Results are read from the property, from the recorders of changes
 * and selections, and from pixels of the captured host window.
 */
#include "Core/Windows/Controls/PropertyList.h"

#include "../WindowFixture.h"
#include "Core/Types/AlternativesProperty.h"
#include "Core/Types/ColorProperty.h"
#include "Core/Types/Expression.h"
#include "Core/Types/ExpressionProperty.h"
#include "Core/Types/IntProperty.h"
#include "Core/Types/StringProperty.h"
#include "Core/Windows/Controls/EditBox.h"
#include "Core/Windows/PaintContext.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Controls/ScrollBar.h"
#include "Platform/Windowing/Dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace Core::Windows;
using namespace Core::Windows::Controls;
using namespace WindowTests;
using Core::Types::AlternativesProperty;
using Core::Types::Color;
using Core::Types::ColorProperty;
using Core::Types::ExpressionProperty;
using Core::Types::IntProperty;
using Core::Types::IPAddressProperty;
using Core::Types::Property;
using Core::Types::String;
using Core::Types::StringProperty;
namespace Native = Platform::Windowing;
namespace NativeControls = Platform::Windowing::Controls;
using Platform::Paint::GetSystemColor;
using Platform::Paint::SystemColor;

namespace
{
class HostWindow : public Window
{
};

class SelectionRecorder : public PropertyListHandler
{
public:
    // Null is recorded as well: it is what the list reports when a heading is selected.
    void OnPropertySelected(PropertyList*, Property* property) override { selected.push_back(property); }
    std::vector<Property*> selected;
};

// Names the properties whose change it hears of.
class ChangeRecorder : public Core::Types::PropertyHandler
{
public:
    // Repeated changes are not merged, so the number of entries is the number of notices.
    void PropertyChanged(Property& property) override { changes.push_back(property.GetName().ToUtf8String()); }
    std::vector<std::string> changes;
};

// A property that notes its deletion.
class NotedProperty : public StringProperty
{
public:
    NotedProperty(std::vector<std::string>& log, const char16_t* name)
        : StringProperty(String(name), String(u"x"), nullptr), log(log)
    {
    }
    // The StringProperty part is still alive in this destructor body, so the name can be read.
    ~NotedProperty() override { log.push_back(GetName().ToUtf8String()); }
    // A reference, so the log has to be declared before the properties that write to it.
    std::vector<std::string>& log;
};

// The properties are members that the list merely points to. TearDown destroys the host with the
// list first, while they still exist.
class PropertyListTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mode.AddAlternative(String(u"Off"), 0);
        mode.AddAlternative(String(u"Dim"), 1);
        // Leaving out this alternative makes index and value differ in the drop list: entries 0,
        // 1, 2 stand for the values 0, 1, 3.
        mode.AddAlternative(String(u"Hidden"), 2)->enabled = false;
        mode.AddAlternative(String(u"Full"), 3);
        for (Property* property : std::initializer_list<Property*>{&name, &count, &height, &address, &mode, &colour})
            property->AddHandler(&recorder);
        // A failed creation has deleted the object: it is kept only once it has its window.
        auto* made = new HostWindow();
        ASSERT_TRUE(made->Create(WindowHandle(), String(u"Properties"), 0, 100, 100, 420, 330));
        host = made;
        Native::ShowWindow(host->handle, Native::ShowCommands::Show);
        list = PropertyList::Create(*host, &selection);
        ASSERT_NE(list, nullptr);
        Native::MoveWindow(list->handle, 0, 0, 400, 260, true);
        // A window outside the list, below its 260 pixels, that tests focus to take the focus away
        // from an editor.
        other = Native::CreateWindow(0, "EDIT", "", Native::Styles::Child | Native::Styles::Visible, 0, 270, 100, 20,
                                     host->handle, 0, nullptr);
        ASSERT_NE(other, Native::NoWindow);
        Pump();
    }
    void TearDown() override
    {
        // A test's hook may refer to its local variables, which are gone by now.
        Native::SetColorDialogHook(nullptr);
        if (host != nullptr && Native::IsWindow(host->handle))
            host->Destroy();
        Pump();
    }
    // Heading "Fixture", then every kind of property.
    void FillList()
    {
        list->AddHeading(String(u"Fixture"));
        for (Property* property : std::initializer_list<Property*>{&name, &count, &height, &address, &mode, &colour})
            ASSERT_TRUE(list->AddProperty(property, false, false));
        Paint();
    }
    // Besides drawing, this brings the column widths up to date: a newly added property leaves the
    // list in need of measuring until it is painted. ValuePoint uses the name column's width, so
    // paint after adding rows and before clicking on them.
    void Paint()
    {
        Pump();
        Native::UpdateWindow(ListBoxHandle());
        Pump();
    }
    Native::WindowHandle ListBoxHandle() const { return list->GetListBox()->handle; }
    // A screen point in the value cell of a row.
    void ValuePoint(int row, int& x, int& y)
    {
        Native::Rect rect;
        ASSERT_TRUE(NativeControls::ListBox::GetItemRect(ListBoxHandle(), row, rect));
        // Item rectangles are in list box coordinates while simulated input takes screen points,
        // hence the conversion at the end.
        x = rect.left + list->GetNameColumnWidth() + 10;
        y = rect.top + rect.Height() / 2;
        Native::ClientToScreen(ListBoxHandle(), x, y);
    }
    void Click(int row)
    {
        int x = 0, y = 0;
        ValuePoint(row, x, y);
        // Moves the clock on so that this click does not pair with an earlier one into a double
        // click. DoubleClick does the same once and then sends both its clicks without a pause.
        Native::Input::AdvanceTime(1000);
        Native::Input::Click(x, y);
        Pump();
    }
    void DoubleClick(int row)
    {
        int x = 0, y = 0;
        ValuePoint(row, x, y);
        Native::Input::AdvanceTime(1000);
        Native::Input::Click(x, y);
        Native::Input::Click(x, y);
        Pump();
    }
    // Characters go to whichever window has the focus. Just after an editor opens they replace its
    // old text; later calls add to what was typed.
    static void Type(const std::u16string& text)
    {
        for (char16_t c : text)
            Native::Input::Char(c);
        Pump();
    }
    static void Key(int key)
    {
        Native::Input::Key(key);
        Pump();
    }
    // Pixels of the host window's picture inside a window's rectangle that are clearly red.
    int RedPixelsIn(Native::WindowHandle window)
    {
        auto image = Native::CaptureWindow(host->handle);
        EXPECT_TRUE(image);
        // With -1 both kinds of check fail, the one for more than 10 red pixels and the one for
        // exactly 0.
        if (!image)
            return -1;
        Native::Rect area = Native::GetWindowRect(window);
        Native::Rect frame = Native::GetWindowRect(host->handle);
        int red = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
            {
                // The picture starts at the corner of the host window, so screen points are
                // shifted by it.
                std::uint32_t c = Rgb(*image, x - frame.left, y - frame.top);
                // Pure red 0xFF0000 counts, and so does the fixture's colour (200, 40, 40), as 200
                // is 0xC8 and 40 is 0x28. The search is therefore kept to one window's rectangle.
                red += (c >> 16) > 0xC0 && ((c >> 8) & 0xFF) < 0x60 && (c & 0xFF) < 0x60 ? 1 : 0;
            }
        return red;
    }

    StringProperty name{String(u"Name"), String(u"Spot 1"), nullptr};
    // Starts at 3 with the limits 1 and 10, so typing 15 ends as 10.
    IntProperty count{String(u"Count"), 3, 1, 10, nullptr};
    ExpressionProperty height{String(u"Height"), Core::Types::Expression::PlainNumber, 1.5f, 0.5f, 100.0f, nullptr};
    // The first number of the address is in the highest byte: this is 10.0.0.1.
    IPAddressProperty address{String(u"Address"), 0x0A000001, nullptr};
    AlternativesProperty mode{String(u"Mode"), 1, nullptr, false};
    ColorProperty colour{String(u"Colour"), Color(200, 40, 40)};
    // Added by some tests only; members, so that they outlive the list.
    StringProperty fixed{String(u"Fixed"), String(u"Read only"), nullptr};
    StringProperty locked{String(u"Locked"), String(u"lock"), nullptr};
    StringProperty wide{String(u"Notes"), String(u"A long note about the rigging of the upstage truss"), nullptr};
    ChangeRecorder recorder;
    SelectionRecorder selection;
    HostWindow* host = nullptr;
    PropertyList* list = nullptr;
    Native::WindowHandle other = Native::NoWindow;
};

// Rows after the heading.
constexpr int NameRow = 1, CountRow = 2, HeightRow = 3, AddressRow = 4, ModeRow = 5, ColourRow = 6;
// Stands in the key column of the cases for moving the focus away, in which case no key is sent.
constexpr int FocusLoss = 0;
} // namespace

TEST_F(PropertyListTests, EditBoxKindsCommitOnReturnAndFocusLossAndAbandonOnEscape)
{
    FillList();
    struct Case
    {
        const char* label;
        int row;
        std::u16string typed;
        int key; // Return, Escape or FocusLoss
        // A function and not a value, because it has to be read after the edit.
        std::function<std::string()> value;
        std::string expected;
        std::size_t notices;
    };
    // The inner lambda refers to the property passed in, here fixture members that outlive the
    // cases.
    auto text = [](StringProperty& p) { return [&p] { return p.GetValue().ToUtf8String(); }; };
    auto integer = [this] { return count.GetText().ToUtf8String(); };
    auto number = [this] { return std::to_string(height.GetValue()); };
    // The cases run in order on the same properties, so an expected value may come from an earlier
    // row. Count goes from 3 to 10, then 7, stays 7 on Escape and ends at 2. Text that parses but
    // cannot be evaluated, 1/0, is still committed with a notice and gives the lower limit 0.5,
    // while 2*( does not parse and is dropped without one.
    const std::vector<Case> cases = {
        {"text, Return", NameRow, u"Truss", Native::Keys::Return, text(name), "Truss", 1},
        {"text, Escape", NameRow, u"Beam", Native::Keys::Escape, text(name), "Truss", 0},
        {"text, focus loss", NameRow, u"Wash", FocusLoss, text(name), "Wash", 1},
        {"integer, Return, clamped", CountRow, u"15", Native::Keys::Return, integer, "10", 1},
        {"integer, letters dropped", CountRow, u"7x", Native::Keys::Return, integer, "7", 1},
        {"integer, Escape", CountRow, u"4", Native::Keys::Escape, integer, "7", 0},
        {"integer, focus loss", CountRow, u"2", FocusLoss, integer, "2", 1},
        {"expression, Return", HeightRow, u"2*3", Native::Keys::Return, number, std::to_string(6.0f), 1},
        {"expression that fails to evaluate", HeightRow, u"1/0", Native::Keys::Return, number, std::to_string(0.5f), 1},
        {"invalid expression, focus loss", HeightRow, u"2*(", FocusLoss, number, std::to_string(0.5f), 0},
        {"expression, Escape", HeightRow, u"9", Native::Keys::Escape, number, std::to_string(0.5f), 0},
        {"address, Return", AddressRow, u"10.1.2.3", Native::Keys::Return, text(address), "10.1.2.3", 1},
        {"invalid address, focus loss", AddressRow, u"10.1", FocusLoss, text(address), "10.1.2.3", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        recorder.changes.clear();
        DoubleClick(c.row);
        ASSERT_NE(list->GetEditingItem(), nullptr);
        Property* property = list->GetEditingItem()->property;
        EditBox* box = nullptr;
        // Each property class has its own GetEditBox, so the type must be found first. Addresses
        // are string properties and take the first branch.
        if (auto* textProperty = dynamic_cast<StringProperty*>(property))
            box = textProperty->GetEditBox();
        else if (auto* intProperty = dynamic_cast<IntProperty*>(property))
            box = intProperty->GetEditBox();
        else if (auto* expression = dynamic_cast<ExpressionProperty*>(property))
            box = expression->GetEditBox();
        ASSERT_NE(box, nullptr);
        // The handle is copied because the box goes with the edit, and the check that the window
        // is gone needs it afterwards.
        Native::WindowHandle editor = box->handle;
        EXPECT_EQ(Native::GetFocus(), editor);
        EXPECT_EQ(Native::GetParent(editor), ListBoxHandle());
        // The editor lies over the value cell.
        Native::Rect item;
        NativeControls::ListBox::GetItemRect(ListBoxHandle(), c.row, item);
        Native::Rect placed = Native::GetClientRect(editor);
        // The editor's own origin, taken through screen coordinates into those of the list box,
        // where the item rectangle is.
        int left = 0, top = 0;
        Native::ClientToScreen(editor, left, top);
        Native::ScreenToClient(ListBoxHandle(), left, top);
        EXPECT_EQ(left, item.left + list->GetNameColumnWidth());
        EXPECT_EQ(top, item.top);
        EXPECT_EQ(placed.Height(), item.Height() - 1) << "the cell ends two pixels above the row's end";
        Type(c.typed);
        if (c.key == FocusLoss)
            Native::SetFocus(other);
        else
            Native::Input::Key(c.key);
        Pump();
        EXPECT_EQ(c.value(), c.expected);
        EXPECT_EQ(recorder.changes.size(), c.notices);
        EXPECT_FALSE(Native::IsWindow(editor));
        EXPECT_EQ(list->GetEditingItem(), nullptr);
        // After Return or Escape the list has the focus again; a focus taken elsewhere stays there.
        EXPECT_EQ(Native::GetFocus(), c.key == FocusLoss ? other : ListBoxHandle());
        // After a focus loss case the focus is in the other window. Each case is to start from the
        // list.
        Native::SetFocus(ListBoxHandle());
        Pump();
    }
}

TEST_F(PropertyListTests, AnInvalidAddressKeepsItsEditorOnReturn)
{
    FillList();
    DoubleClick(AddressRow);
    EditBox* box = address.GetEditBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Native::GetWindowText(box->handle), "10.0.0.1");
    // 300 does not fit into a byte. Return refuses such a text and leaves the editor open, whereas
    // a focus loss with an invalid address closes it and keeps the old value.
    Type(u"300.1.1.1");
    Key(Native::Keys::Return);
    EXPECT_EQ(address.GetEditBox(), box) << "a refused text keeps the editor open";
    EXPECT_EQ(address.GetAddress(), 0x0A000001u);
    EXPECT_TRUE(recorder.changes.empty());
    Key(Native::Keys::Escape);
    EXPECT_EQ(address.GetEditBox(), nullptr);
    EXPECT_EQ(address.GetAddress(), 0x0A000001u);
}

TEST_F(PropertyListTests, AnInvalidExpressionIsShownInRed)
{
    FillList();
    DoubleClick(HeightRow);
    EditBox* box = height.GetEditBox();
    ASSERT_NE(box, nullptr);
    Native::WindowHandle editor = box->handle;
    // The open bracket makes the text invalid as it is typed, before any attempt to commit it.
    Type(u"2*(");
    ASSERT_TRUE(box->IsInvalid());
    EXPECT_GT(RedPixelsIn(editor), 10);
    // The host list answers the colour question only for an invalid box.
    NativeControls::StaticColors colours;
    EXPECT_TRUE(NativeControls::AskParentColors(ListBoxHandle(), Native::Messages::ControlColorEdit, editor, colours));
    EXPECT_EQ(colours.text, 0xFF0000u);
    // Added to the text already there, giving 2*(4), which is valid and evaluates to 8.
    Type(u"4)");
    ASSERT_FALSE(box->IsInvalid());
    EXPECT_EQ(RedPixelsIn(editor), 0);
    Key(Native::Keys::Return);
    EXPECT_FLOAT_EQ(height.GetValue(), 8.0f);
}

TEST_F(PropertyListTests, AlternativesAreChosenFromTheDropList)
{
    FillList();
    DoubleClick(ModeRow);
    ASSERT_NE(mode.GetComboBox(), nullptr);
    // Two windows are involved: the outer one is placed over the cell as a child of the list box,
    // and the combo box inside it has the focus.
    Native::WindowHandle editor = mode.GetComboBox()->handle;
    Native::WindowHandle combo = mode.GetComboBox()->GetComboBox().handle;
    EXPECT_EQ(Native::GetParent(editor), ListBoxHandle());
    EXPECT_EQ(Native::GetFocus(), combo);
    EXPECT_TRUE(NativeControls::ComboBox::GetDroppedState(combo)) << "the list opens at once";
    ASSERT_EQ(NativeControls::ComboBox::GetCount(combo), 3) << "the disabled alternative is not offered";
    std::vector<std::string> offered;
    for (int i = 0; i < 3; ++i)
    {
        std::string caption;
        NativeControls::ComboBox::GetItemText(combo, i, caption);
        offered.push_back(caption);
    }
    EXPECT_EQ(offered, (std::vector<std::string>{"Off", "Dim", "Full"}));
    // The current value 1, Dim, is preselected.
    EXPECT_EQ(NativeControls::ComboBox::GetCurrentSelection(combo), 1);
    // The combo box is at least its preferred height and centred on a lower cell.
    Native::Rect item;
    NativeControls::ListBox::GetItemRect(ListBoxHandle(), ModeRow, item);
    int top = 0, left = 0;
    Native::ClientToScreen(editor, left, top);
    Native::ScreenToClient(ListBoxHandle(), left, top);
    int cellHeight = item.Height() - 1;
    int preferred = list->GetFont(0)->LineHeight() + 8;
    // For example, a preferred height of 20 over a cell of 16 starts (20 - 16) / 2 = 2 pixels
    // above the row. A cell that is high enough leaves no offset.
    EXPECT_EQ(top, item.top - (preferred > cellHeight ? (preferred - cellHeight) / 2 : 0));
    EXPECT_EQ(Native::GetClientRect(editor).Height(), std::max(preferred, cellHeight));

    // Moves from Dim at index 1 to index 2. That entry is Full, so the value becomes 3 and not 2.
    Key(Native::Keys::Down);
    Key(Native::Keys::Return);
    EXPECT_EQ(mode.GetValue(), 3);
    EXPECT_EQ(mode.GetSelectedText().ToUtf8String(), "Full");
    EXPECT_EQ(recorder.changes, (std::vector<std::string>{"Mode"}));
    EXPECT_FALSE(Native::IsWindow(combo));
    EXPECT_FALSE(Native::IsWindow(editor));
    EXPECT_EQ(mode.GetComboBox(), nullptr);
    EXPECT_EQ(list->GetEditingItem(), nullptr);
    EXPECT_EQ(Native::GetFocus(), ListBoxHandle());
    // The dropped list is a top-level window of its own, so the checks on the editor and the combo
    // box do not cover it.
    for (Native::WindowHandle window : Native::GetTopLevelWindows())
        EXPECT_NE(Native::GetClassName(window), NativeControls::ClassNames::ComboList) << "the list is gone";

    // A click on an entry of the open list chooses it.
    DoubleClick(ModeRow);
    ASSERT_NE(mode.GetComboBox(), nullptr);
    combo = mode.GetComboBox()->GetComboBox().handle;
    Native::Rect dropped = NativeControls::ComboBox::GetDroppedControlRect(combo);
    int rowHeight = NativeControls::ComboBox::GetItemHeight(combo, 0);
    Native::Input::AdvanceTime(1000);
    // Half a row below the top is in the first entry, Off, whose value is 0.
    Native::Input::Click(dropped.left + 10, dropped.top + 1 + rowHeight / 2);
    Pump();
    EXPECT_EQ(mode.GetValue(), 0);
    EXPECT_FALSE(Native::IsWindow(combo));

    // Escape and a focus loss close the list and keep the value.
    for (bool escape : {true, false})
    {
        SCOPED_TRACE(escape ? "Escape" : "focus loss");
        DoubleClick(ModeRow);
        ASSERT_NE(mode.GetComboBox(), nullptr);
        combo = mode.GetComboBox()->GetComboBox().handle;
        // Moves the choice off the stored value first, so that a 0 afterwards shows the move was
        // abandoned.
        Key(Native::Keys::Down);
        if (escape)
            Key(Native::Keys::Escape);
        else
        {
            Native::SetFocus(other);
            Pump();
        }
        EXPECT_EQ(mode.GetValue(), 0);
        EXPECT_FALSE(Native::IsWindow(combo));
        EXPECT_EQ(list->GetEditingItem(), nullptr);
    }
}

TEST_F(PropertyListTests, AColourIsChosenThroughTheColourChooser)
{
    FillList();
    std::uint32_t offered = 0;
    // The hook answers the dialog while the double click is being handled, so the colour is
    // already set when DoubleClick returns.
    Native::SetColorDialogHook([&](Native::ColorRequest& request) {
        offered = request.color;
        request.color = 0x00102030; // red 0x30, green 0x20, blue 0x10
        return true;
    });
    DoubleClick(ColourRow);
    // The dialog's colours have red in the lowest byte: 200 is 0xC8 and 40 is 0x28, which gives
    // 0x2828C8.
    EXPECT_EQ(offered & 0xFFFFFF, 0x002828C8u) << "the dialog starts at the colour (red 200, green 40, blue 40)";
    Color chosen = colour.GetValue();
    EXPECT_EQ(chosen.red, 0x30);
    EXPECT_EQ(chosen.green, 0x20);
    EXPECT_EQ(chosen.blue, 0x10);
    // The request carries 0 in its top byte, yet the property ends up opaque.
    EXPECT_EQ(chosen.alpha, 255);
    EXPECT_EQ(recorder.changes, (std::vector<std::string>{"Colour"}));
    EXPECT_EQ(list->GetEditingItem(), nullptr) << "no editor stays open";

    recorder.changes.clear();
    Native::SetColorDialogHook([](Native::ColorRequest& request) {
        // White is written although the choice is cancelled, so the test fails if the request is
        // taken without looking at the result.
        request.color = 0xFFFFFF;
        return false;
    });
    // The colour row is still selected and focused from the double click, so Return opens the
    // chooser again.
    Key(Native::Keys::Return);
    EXPECT_EQ(colour.GetValue().red, 0x30) << "a cancelled choice changes nothing";
    EXPECT_TRUE(recorder.changes.empty());
}

TEST_F(PropertyListTests, ReadOnlyItemsOpenNoEditor)
{
    // Two separate ways to be read-only: locked carries the flag itself, while fixed is made so by
    // the last argument when it is added. There is no heading here, so name is row 0 and these two
    // are rows 1 and 2.
    locked.SetReadOnly(true);
    list->AddProperty(&name, false, false);
    list->AddProperty(&fixed, false, true);
    list->AddProperty(&locked, false, false);
    Paint();
    for (int row : {1, 2})
    {
        DoubleClick(row);
        EXPECT_EQ(list->GetEditingItem(), nullptr) << row;
    }
    EXPECT_EQ(fixed.GetEditBox(), nullptr);
    EXPECT_EQ(locked.GetEditBox(), nullptr);
    list->SetReadOnly(true);
    DoubleClick(0);
    EXPECT_EQ(name.GetEditBox(), nullptr) << "a read-only list edits nothing";
    list->SetReadOnly(false);
    DoubleClick(0);
    EXPECT_NE(name.GetEditBox(), nullptr);
}

TEST_F(PropertyListTests, FocusSelectsTheFirstPropertyAndSelectionIsReported)
{
    FillList();
    // Focus given to the outer window is passed on to the list box inside it.
    Native::SetFocus(list->handle);
    Pump();
    EXPECT_EQ(Native::GetFocus(), ListBoxHandle());
    EXPECT_EQ(NativeControls::ListBox::GetCurrentSelection(ListBoxHandle()), 1)
        << "the first property, not the heading";
    // Drops what focusing the list reported, leaving the two clicks below. The heading in row 0 is
    // reported as null.
    selection.selected.clear();
    Click(CountRow);
    Click(0);
    EXPECT_EQ(selection.selected, (std::vector<Property*>{&count, nullptr}));
    // Return on a heading opens nothing; on a property it edits.
    Type(u"\r");
    EXPECT_EQ(list->GetEditingItem(), nullptr);
    Click(NameRow);
    Key(Native::Keys::Return);
    EXPECT_NE(name.GetEditBox(), nullptr);
    // A dialog asks the focused control which keys it wants. Without this answer Return would go
    // to the dialog's default button and could not start an edit.
    EXPECT_NE(Native::SendMessage(ListBoxHandle(), Native::Messages::GetDialogCode, Native::Keys::Return, 0) &
                  Native::WantAllKeys,
              0)
        << "Return reaches the list in a dialog";
}

TEST_F(PropertyListTests, ScrollingClosesAnEditorWithoutCommitting)
{
    FillList();
    // These are handed over to the list, as the first true says, and need no member to keep them
    // alive. With 15 rows in a height for about four, the list has to scroll.
    for (int i = 0; i < 8; ++i)
        list->AddProperty(new StringProperty(String(u"Extra {0}").Format(i), String(u"e"), nullptr), true, false);
    Native::MoveWindow(list->handle, 0, 0, 400, 4 * list->GetItemHeight() + 4, true);
    Paint();
    DoubleClick(NameRow);
    ASSERT_NE(name.GetEditBox(), nullptr);
    Type(u"Scrolled");
    // The down arrow of the vertical bar.
    Native::Rect client = Native::GetClientRect(ListBoxHandle());
    int x = client.right - 2 - 8, y = client.bottom - 2 - 8;
    Native::ClientToScreen(ListBoxHandle(), x, y);
    Native::Input::AdvanceTime(1000);
    Native::Input::Click(x, y);
    Pump();
    // One click on the arrow scrolls by one row. The edit ends as if by Escape: the typed text is
    // lost and no change is reported.
    EXPECT_EQ(NativeControls::ListBox::GetTopIndex(ListBoxHandle()), 1);
    EXPECT_EQ(name.GetEditBox(), nullptr);
    EXPECT_EQ(name.GetValue().ToUtf8String(), "Spot 1");
    EXPECT_TRUE(recorder.changes.empty());
}

TEST_F(PropertyListTests, ALongValueWidensTheValueColumnAndTheListScrollsSideways)
{
    FillList();
    PaintContext context;
    // Measured at the same resolution as the list, so that the widths can be compared exactly.
    context.dpi = 96;
    int nameWidth = 0;
    for (const char16_t* text : {u"Fixture", u"Name", u"Count", u"Height", u"Address", u"Mode", u"Colour"})
        nameWidth = std::max(nameWidth, context.MeasureText(String(text)).x);
    int space = context.MeasureText(String(u"   ")).x;
    // The widest name, headings included, then three spaces and one pixel for the divider.
    EXPECT_EQ(list->GetNameColumnWidth(), nameWidth + space + 1);
    int valueWidth = 50; // the colour swatch
    // The colour property is left out because the starting value of 50 already stands for its
    // swatch.
    for (Property* property : std::initializer_list<Property*>{&name, &count, &height, &address, &mode})
        valueWidth = std::max(valueWidth, property->MeasureValue(context, list->GetItemHeight() - 3));
    EXPECT_EQ(list->GetValueColumnWidth(), valueWidth + 4);

    list->AddProperty(&wide, false, false);
    // Adding a property merely marks the widths as out of date. They are measured in the painting
    // that follows.
    EXPECT_TRUE(list->NeedsMeasuring());
    Paint();
    EXPECT_FALSE(list->NeedsMeasuring());
    int longWidth = context.MeasureText(wide.GetValue()).x;
    EXPECT_EQ(list->GetValueColumnWidth(), longWidth + 4);
    EXPECT_EQ(NativeControls::ListBox::GetHorizontalExtent(ListBoxHandle()),
              list->GetNameColumnWidth() + list->GetValueColumnWidth());

    // Narrower than the columns: the horizontal bar's right arrow scrolls, and an editor opens where the value
    // cell now is.
    Native::MoveWindow(list->handle, 0, 0, 200, 260, true);
    Paint();
    Native::Rect client = Native::GetClientRect(ListBoxHandle());
    int x = client.right - 2 - 8, y = client.bottom - 2 - 8;
    Native::ClientToScreen(ListBoxHandle(), x, y);
    for (int i = 0; i < 3; ++i)
    {
        // Keeps the three clicks from being taken as double clicks.
        Native::Input::AdvanceTime(1000);
        Native::Input::Click(x, y);
    }
    Pump();
    int scrolled = NativeControls::GetScrollPosition(ListBoxHandle(), NativeControls::ScrollBarKind::Horizontal);
    EXPECT_GT(scrolled, 0);
    DoubleClick(NameRow);
    ASSERT_NE(name.GetEditBox(), nullptr);
    int left = 0, top = 0;
    Native::ClientToScreen(name.GetEditBox()->handle, left, top);
    Native::ScreenToClient(ListBoxHandle(), left, top);
    // The cell starts at 2 plus the name column, less what was scrolled, and the editor is not
    // placed left of the list's edge. With a name column of 60, scrolling by 30 gives 32 and
    // scrolling by 100 gives 0.
    EXPECT_EQ(left, std::max(0, 2 + list->GetNameColumnWidth() - scrolled));
}

TEST_F(PropertyListTests, ClearDeletesOwnedPropertiesOnly)
{
    // Declared before kept, which writes to it when it is destroyed at the end of the test.
    std::vector<std::string> deleted;
    auto* owned = new NotedProperty(deleted, u"owned");
    NotedProperty kept(deleted, u"kept");
    ChangeRecorder keptChanges;
    kept.AddHandler(&keptChanges);
    list->AddHeading(String(u"Group"));
    ASSERT_TRUE(list->AddProperty(owned, true, false));
    ASSERT_TRUE(list->AddProperty(&kept, false, false));
    Paint();
    // Row 2 is kept, after the heading and owned. Clearing therefore also has to end an open edit.
    DoubleClick(2);
    ASSERT_NE(kept.GetEditBox(), nullptr);
    list->Clear();
    // The log is read while kept is still in scope, so its name here would mean that the list had
    // deleted a property it does not own.
    EXPECT_EQ(deleted, (std::vector<std::string>{"owned"}));
    EXPECT_EQ(kept.GetEditBox(), nullptr) << "the open edit ended";
    EXPECT_EQ(NativeControls::ListBox::GetCount(ListBoxHandle()), 0);
    // The list no longer listens to the property it kept.
    kept.SetValue(String(u"y"), false);
    // Exactly one notice arrives: clearing takes away the list's own listening but not the
    // handlers others have added.
    EXPECT_EQ(keptChanges.changes, (std::vector<std::string>{"kept"}));
}

TEST_F(PropertyListTests, DestroyingTheListWhileAnEditorIsOpenEndsTheEdit)
{
    FillList();
    DoubleClick(NameRow);
    ASSERT_NE(name.GetEditBox(), nullptr);
    // Taken now, since neither the editor nor the list can be asked for it after Destroy.
    Native::WindowHandle editor = name.GetEditBox()->handle;
    Type(u"Kept");
    list->Destroy();
    Pump();
    EXPECT_FALSE(Native::IsWindow(editor));
    EXPECT_EQ(name.GetEditBox(), nullptr);
    // The focus leaves the editor as its window goes, which commits like any other focus loss.
    EXPECT_EQ(name.GetValue().ToUtf8String(), "Kept");
    EXPECT_EQ(Native::GetFocus(), Native::NoWindow) << "nothing of the destroyed list is focused";
    recorder.changes.clear();
    name.SetValue(String(u"After"), false); // no item listens any more
    EXPECT_EQ(recorder.changes, (std::vector<std::string>{"Name"}));
}

TEST_F(PropertyListTests, APictureOfTheListShowsHeadingsNamesValuesAndGrid)
{
    FillList();
    // Becomes the row after the colour, which the last checks address as ColourRow + 1.
    list->AddProperty(&fixed, false, true);
    Native::SetFocus(ListBoxHandle());
    // The selection is set without a click, so the whole list is invalidated to make sure that the
    // picture shows it.
    NativeControls::ListBox::SetCurrentSelection(ListBoxHandle(), NameRow);
    Native::InvalidateRect(ListBoxHandle(), nullptr, true);
    Paint();
    // All the colours below are sampled from this one picture, so later changes to the windows
    // would not show in them.
    auto image = Native::CaptureWindow(host->handle);
    ASSERT_TRUE(image);
    std::string path = ::testing::TempDir() + "property-list.png";
    EXPECT_TRUE(Platform::Paint::WritePng(*image, path));
    EXPECT_TRUE(std::filesystem::exists(path));

    Native::Rect frame = Native::GetWindowRect(host->handle);
    auto rowRect = [&](int row) {
        Native::Rect rect;
        NativeControls::ListBox::GetItemRect(ListBoxHandle(), row, rect);
        return rect;
    };
    // The colour of a list-box client point in the picture.
    auto at = [&](int x, int y) {
        Native::ClientToScreen(ListBoxHandle(), x, y);
        return Rgb(*image, x - frame.left, y - frame.top);
    };
    const std::uint32_t face = GetSystemColor(SystemColor::ButtonFace);
    const std::uint32_t window = GetSystemColor(SystemColor::Window);
    const std::uint32_t highlight = GetSystemColor(SystemColor::Highlight);
    const std::uint32_t grey = GetSystemColor(SystemColor::GrayText);
    int nameWidth = list->GetNameColumnWidth();
    Native::Rect heading = rowRect(0);
    // The sample points lie near row edges or right of the text, where no letter can cover the
    // background.
    EXPECT_EQ(at(heading.left + nameWidth + 30, heading.top + 1), face) << "a heading row is button face";
    EXPECT_EQ(at(heading.right - 5, heading.top + heading.Height() / 2), face);
    Native::Rect selected = rowRect(NameRow);
    EXPECT_EQ(at(selected.left + nameWidth - 4, selected.top + 2), highlight) << "the focused selection's name";
    // The highlight fills just the name cell; the value cell of the same row keeps the window
    // colour.
    EXPECT_EQ(at(selected.right - 5, selected.top + 2), window);
    Native::Rect countRow = rowRect(CountRow);
    EXPECT_EQ(at(countRow.left + nameWidth - 4, countRow.top + 2), window) << "an unselected name is not filled";
    EXPECT_EQ(at(countRow.left + nameWidth - 1, countRow.top + 3), face) << "the column divider";
    EXPECT_EQ(at(countRow.right - 5, countRow.bottom - 1), face) << "the row's last pixel row";
    Native::Rect colourRow = rowRect(ColourRow);
    // The swatch is 50 pixels wide: 25 is in its middle, where (200, 40, 40) reads as 0xC82828,
    // and 55 is just past it.
    int swatchLeft = colourRow.left + nameWidth + 2;
    EXPECT_EQ(at(swatchLeft, colourRow.top + 2), 0x000000u) << "the swatch frame";
    EXPECT_EQ(at(swatchLeft + 25, colourRow.top + colourRow.Height() / 2), 0xC82828u) << "the colour";
    EXPECT_EQ(at(swatchLeft + 55, colourRow.top + colourRow.Height() / 2), window);
    // The read-only value is drawn grey: nothing in its cell is darker than the grey, but an editable value has
    // black in it.
    auto darkest = [&](int row) {
        Native::Rect rect = rowRect(row);
        // Brightness is the sum of the three channels, from 0 for black to 765 for white, so the
        // search starts at the highest value.
        int least = 3 * 255;
        // Stops short of the grid line at the row's bottom, which is no part of the value.
        for (int y = rect.top + 1; y < rect.bottom - 2; ++y)
            for (int x = rect.left + nameWidth + 1; x < rect.left + nameWidth + list->GetValueColumnWidth(); ++x)
            {
                std::uint32_t c = at(x, y);
                least = std::min(least, int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF));
            }
        return least;
    };
    int greyLevel = int((grey >> 16) & 0xFF) + int((grey >> 8) & 0xFF) + int(grey & 0xFF);
    // An empty cell would pass this as well, so the next check asks for something darker than
    // nearly white. The 6 leaves room for small rounding differences.
    EXPECT_GE(darkest(ColourRow + 1), greyLevel - 6);
    EXPECT_LT(darkest(ColourRow + 1), 3 * 250) << "the grey value is drawn";
    EXPECT_LT(darkest(NameRow), greyLevel - 60) << "an editable value is darker";
}
