#include "ControlFixture.h"

using namespace ControlTests;
namespace CBN = C::ComboBoxNotifications;

namespace
{
class ComboBoxTests : public ControlTest
{
protected:
    W::WindowHandle MakeCombo(std::uint32_t style = 0)
    {
        W::WindowHandle combo = Make(C::ClassNames::ComboBox, "", C::ComboBoxStyles::DropDownList | style, 20, 20, 150,
                                     200, 3);
        for (const char* text : {"alpha", "beta", "gamma", "delta"})
            C::ComboBox::AddString(combo, text);
        C::ComboBox::SetCurrentSelection(combo, 0);
        TakeCodes();
        return combo;
    }
    // Opens the list with a click on the field and returns its window.
    W::WindowHandle Open(W::WindowHandle combo)
    {
        Click(combo, 20, 5);
        EXPECT_TRUE(C::ComboBox::GetDroppedState(combo));
        Platform::Paint::Rect rect = C::ComboBox::GetDroppedControlRect(combo);
        auto hit = W::Input::HitTest(rect.left + 5, rect.top + 5);
        EXPECT_EQ(W::GetClassName(hit.window), C::ClassNames::ComboList);
        return hit.window;
    }
    static void ClickItem(W::WindowHandle combo, int index)
    {
        Platform::Paint::Rect rect = C::ComboBox::GetDroppedControlRect(combo);
        int height = C::ComboBox::GetItemHeight(combo, 0);
        W::Input::AdvanceTime(1000);
        W::Input::Click(rect.left + 10, rect.top + 1 + index * height + height / 2);
        Pump();
    }
};
} // namespace

TEST_F(ComboBoxTests, TheWindowKeepsTheFieldAndTheRestIsTheList)
{
    W::WindowHandle combo = MakeCombo();
    int field = C::ComboBox::GetItemHeight(combo, -1);
    EXPECT_EQ(W::GetWindowRect(combo).Height(), field + 6);
    Platform::Paint::Rect list = C::ComboBox::GetDroppedControlRect(combo);
    int item = C::ComboBox::GetItemHeight(combo, 0);
    // Four items fit in the room below the field, so all four are shown, right under the field.
    EXPECT_EQ(list.Height(), 4 * item + 2);
    EXPECT_EQ(list.top, W::GetWindowRect(combo).bottom);
}

TEST_F(ComboBoxTests, ChoosingAnItemClosesUpBeforeTheSelectionChanges)
{
    W::WindowHandle combo = MakeCombo();
    Open(combo);
    EXPECT_EQ(TakeCodes(), (std::vector<unsigned>{CBN::SetFocus, CBN::DropDown}));
    ClickItem(combo, 2);
    EXPECT_EQ(TakeCodes(), (std::vector<unsigned>{CBN::SelectionEndOk, CBN::CloseUp, CBN::SelectionChange}));
    EXPECT_EQ(C::ComboBox::GetCurrentSelection(combo), 2);
    EXPECT_FALSE(C::ComboBox::GetDroppedState(combo));
    EXPECT_EQ(W::GetCapture(), W::NoWindow);

    // The same item again: no selection change.
    Open(combo);
    TakeCodes();
    ClickItem(combo, 2);
    EXPECT_EQ(TakeCodes(), (std::vector<unsigned>{CBN::SelectionEndOk, CBN::CloseUp}));
}

TEST_F(ComboBoxTests, WaysOfClosing)
{
    struct Case
    {
        const char* name;
        std::vector<int> keys;
        bool clickOutside;
        std::vector<unsigned> codes;
        int selection;
    };
    const std::vector<Case> cases = {
        {"escape cancels a moved highlight", {W::Keys::Down, W::Keys::Down, W::Keys::Escape}, false,
         {CBN::SelectionEndCancel, CBN::CloseUp}, 0},
        {"return takes the highlight", {W::Keys::Down, W::Keys::Down, W::Keys::Return}, false,
         {CBN::SelectionEndOk, CBN::CloseUp, CBN::SelectionChange}, 2},
        {"a click elsewhere cancels", {W::Keys::Down}, true, {CBN::SelectionEndCancel, CBN::CloseUp}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        W::WindowHandle combo = MakeCombo();
        Open(combo);
        TakeCodes();
        for (int key : c.keys)
            Key(key);
        if (c.clickOutside)
        {
            W::Input::AdvanceTime(1000);
            W::Input::Click(400, 380);
            Pump();
        }
        EXPECT_EQ(TakeCodes(), c.codes);
        EXPECT_EQ(C::ComboBox::GetCurrentSelection(combo), c.selection);
        EXPECT_FALSE(C::ComboBox::GetDroppedState(combo));
        W::DestroyWindow(combo);
        Pump();
    }
}

TEST_F(ComboBoxTests, LosingTheFocusClosesTheList)
{
    W::WindowHandle combo = MakeCombo();
    W::WindowHandle other = Make(C::ClassNames::Edit, "", 0, 10, 200, 100, 20, 9);
    Open(combo);
    TakeCodes();
    W::SetFocus(other);
    Pump();
    auto codes = TakeCodes();
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(std::vector<unsigned>(codes.begin(), codes.begin() + 3),
              (std::vector<unsigned>{CBN::SelectionEndCancel, CBN::CloseUp, CBN::KillFocus}));
    EXPECT_FALSE(C::ComboBox::GetDroppedState(combo));
}

TEST_F(ComboBoxTests, DroppedWidthWidensTheListButNeverNarrowsIt)
{
    W::WindowHandle combo = MakeCombo();
    EXPECT_EQ(C::ComboBox::GetDroppedWidth(combo), 0);
    W::WindowHandle list = Open(combo);
    EXPECT_EQ(W::GetWindowRect(list).Width(), 150);
    Key(W::Keys::Escape);
    C::ComboBox::SetDroppedWidth(combo, 260);
    list = Open(combo);
    EXPECT_EQ(W::GetWindowRect(list).Width(), 260);
    Key(W::Keys::Escape);
    C::ComboBox::SetDroppedWidth(combo, 40);
    list = Open(combo);
    EXPECT_EQ(W::GetWindowRect(list).Width(), 150);
}

TEST_F(ComboBoxTests, SortedBoxesKeepEqualCaptionsInTheirOrder)
{
    W::WindowHandle combo = Make(C::ClassNames::ComboBox, "",
                                 C::ComboBoxStyles::DropDownList | C::ComboBoxStyles::Sort, 20, 20, 150, 200, 3);
    std::vector<std::intptr_t> indices;
    for (const char* text : {"b", "a", "b", "c"})
        indices.push_back(C::ComboBox::AddString(combo, text));
    EXPECT_EQ(indices, (std::vector<std::intptr_t>{0, 0, 2, 3}));
    // The item data shows which b is which.
    C::ComboBox::SetItemData(combo, 1, 11);
    C::ComboBox::SetItemData(combo, 2, 22);
    C::ComboBox::InsertString(combo, 1, std::string("z"));
    std::vector<std::string> texts;
    for (int i = 0; i < C::ComboBox::GetCount(combo); ++i)
    {
        std::string text;
        C::ComboBox::GetItemText(combo, i, text);
        texts.push_back(text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "z", "b", "b", "c"}));
    EXPECT_EQ(C::ComboBox::GetItemData(combo, 2), 11);
    EXPECT_EQ(C::ComboBox::GetItemData(combo, 3), 22);
    EXPECT_EQ(C::ComboBox::InsertString(combo, 9, std::string("x")), C::ListError);
    EXPECT_EQ(C::ComboBox::SetCurrentSelection(combo, 7), C::ListError);
    EXPECT_EQ(C::ComboBox::GetCurrentSelection(combo), -1);
}

TEST_F(ComboBoxTests, OwnerDrawnFieldAndList)
{
    Host().measuredHeight = 18;
    W::WindowHandle combo = Make(C::ClassNames::ComboBox, "",
                                 C::ComboBoxStyles::DropDownList | C::ComboBoxStyles::OwnerDrawFixed, 20, 20, 150,
                                 200, 3);
    ASSERT_EQ(Host().measured.size(), 2u);
    EXPECT_EQ(Host().measured[0].itemId, -1); // the field
    EXPECT_EQ(Host().measured[1].controlType, C::OwnerDraw::ComboBox);
    EXPECT_EQ(W::GetWindowRect(combo).Height(), 18 + 6);
    for (std::intptr_t colour : {0xFF0000, 0x00FF00})
        C::ComboBox::AddItem(combo, colour);
    C::ComboBox::SetCurrentSelection(combo, 1);
    Host().drawn.clear();
    auto image = W::CaptureWindow(W::GetRoot(combo));
    ASSERT_TRUE(image);
    ASSERT_FALSE(Host().drawn.empty());
    EXPECT_EQ(Host().drawn.back().itemId, 1);
    EXPECT_TRUE(Host().drawn.back().state & C::OwnerDraw::ComboBoxEdit);
    EXPECT_EQ(Host().drawn.back().itemData, 0x00FF00);

    Host().drawn.clear();
    W::WindowHandle list = Open(combo);
    auto screen = W::CaptureScreen(W::GetWindowRect(list));
    ASSERT_TRUE(screen);
    std::vector<C::DrawItemData> items;
    for (const auto& drawn : Host().drawn)
        if (!(drawn.state & C::OwnerDraw::ComboBoxEdit))
            items.push_back(drawn);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].rect.Height(), 18);
    EXPECT_TRUE(items[1].state & C::OwnerDraw::Selected); // the open list marks the current item
    // Red item on top, green one under it, each as tall as the owner said.
    EXPECT_EQ(screen->GetPixel(10, 1 + 9) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(screen->GetPixel(10, 1 + 18 + 9) & 0xFFFFFF, 0x00FF00u);
}
