#include "ControlFixture.h"

using namespace ControlTests;
namespace LB = C::ListBoxMessages;
namespace LBN = C::ListBoxNotifications;

namespace
{
class ListBoxTests : public ControlTest
{
protected:
    // An owner-drawn list of colours, 100 pixels high with items of 20.
    W::WindowHandle MakeColours(int count)
    {
        Host().measuredHeight = 20;
        W::WindowHandle list = Make(C::ClassNames::ListBox, "",
                                    C::ListBoxStyles::Notify | C::ListBoxStyles::OwnerDrawFixed, 10, 10, 120, 100, 4);
        for (int i = 0; i < count; ++i)
            W::SendMessage(list, LB::AddString, 0, static_cast<std::intptr_t>(0x100000 * (i + 1) + 0x40));
        TakeCodes();
        return list;
    }
};
} // namespace

TEST_F(ListBoxTests, OwnerDrawnItemsAreMeasuredAndDrawnByTheParent)
{
    W::WindowHandle list = MakeColours(3);
    ASSERT_EQ(Host().measured.size(), 1u);
    EXPECT_EQ(Host().measured[0].controlType, C::OwnerDraw::ListBox);
    EXPECT_EQ(Host().measured[0].controlId, 4u);
    EXPECT_EQ(W::SendMessage(list, LB::GetItemHeight, 0, 0), 20);
    W::SendMessage(list, LB::SetCurrentSelection, 1, 0);
    EXPECT_TRUE(TakeCodes().empty()); // set by the program: no notice
    Host().drawn.clear();
    auto image = W::CaptureWindow(host);
    ASSERT_TRUE(image);
    ASSERT_EQ(Host().drawn.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        const auto& item = Host().drawn[static_cast<std::size_t>(i)];
        EXPECT_EQ(item.itemId, i);
        EXPECT_EQ(item.itemData, 0x100000 * (i + 1) + 0x40);
        EXPECT_EQ(item.rect, (Platform::Paint::Rect{0, 20 * i, 120, 20 * i + 20}));
        EXPECT_EQ((item.state & C::OwnerDraw::Selected) != 0, i == 1);
    }
    // Where the items landed in the window's image.
    int x = 60, y = 0;
    W::ClientToScreen(list, x, y);
    auto window = W::GetWindowRect(host);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(image->GetPixel(x - window.left, y - window.top + 20 * i + 10) & 0xFFFFFF,
                  static_cast<std::uint32_t>(0x100000 * (i + 1) + 0x40));
    // Below the last item the list is empty.
    EXPECT_EQ(image->GetPixel(x - window.left, y - window.top + 70) & 0xFFFFFF,
              Platform::Paint::GetSystemColor(Platform::Paint::SystemColor::Window));
}

TEST_F(ListBoxTests, ClicksAndKeysSelectAndTellTheParent)
{
    W::WindowHandle list = MakeColours(4);
    Click(list, 30, 25);
    EXPECT_EQ(W::SendMessage(list, LB::GetCurrentSelection, 0, 0), 1);
    EXPECT_EQ(TakeCodes(), (std::vector<unsigned>{LBN::SetFocus, LBN::SelectionChange}));
    // A double click on the selected item.
    int x = 30, y = 25;
    Screen(list, x, y);
    W::Input::Click(x, y);
    Pump();
    EXPECT_EQ(TakeCodes(), (std::vector<unsigned>{LBN::DoubleClick}));
    Key(W::Keys::Down);
    Key(C::Keys::End);
    Key(C::Keys::End);
    EXPECT_EQ(W::SendMessage(list, LB::GetCurrentSelection, 0, 0), 3);
    EXPECT_EQ(TakeCodes(), (std::vector<unsigned>{LBN::SelectionChange, LBN::SelectionChange}));
    Key(C::Keys::Home);
    EXPECT_EQ(W::SendMessage(list, LB::GetCurrentSelection, 0, 0), 0);
}

TEST_F(ListBoxTests, LongListsScrollToKeepTheSelectionInView)
{
    W::WindowHandle list = MakeColours(12);
    EXPECT_EQ(W::SendMessage(list, LB::GetTopIndex, 0, 0), 0);
    W::SetFocus(list);
    Key(C::Keys::End);
    // Five items of 20 fit in 100 pixels.
    EXPECT_EQ(W::SendMessage(list, LB::GetTopIndex, 0, 0), 7);
    EXPECT_EQ(W::SendMessage(list, LB::ItemFromPoint, 0, W::MakePoint(5, 95)), 11);
    // The scroll bar's down arrow moves no further; the track above the thumb pages up.
    Click(list, 112, 95);
    EXPECT_EQ(W::SendMessage(list, LB::GetTopIndex, 0, 0), 7);
    Click(list, 112, 25);
    EXPECT_EQ(W::SendMessage(list, LB::GetTopIndex, 0, 0), 2);
    W::SendMessage(list, LB::SetTopIndex, 99, 0);
    EXPECT_EQ(W::SendMessage(list, LB::GetTopIndex, 0, 0), 2);
    W::SendMessage(list, LB::SetTopIndex, 10, 0);
    EXPECT_EQ(W::SendMessage(list, LB::GetTopIndex, 0, 0), 7);
}

TEST_F(ListBoxTests, RemovingItemsKeepsTheSelectionOnItsItem)
{
    W::WindowHandle list = Make(C::ClassNames::ListBox, "", 0, 10, 10, 120, 100, 4);
    for (const char* text : {"one", "two", "three"})
        W::SendMessage(list, LB::AddString, 0, reinterpret_cast<std::intptr_t>(text));
    W::SendMessage(list, LB::SetCurrentSelection, 2, 0);
    EXPECT_EQ(W::SendMessage(list, LB::DeleteString, 0, 0), 2);
    EXPECT_EQ(W::SendMessage(list, LB::GetCurrentSelection, 0, 0), 1);
    std::string text;
    W::SendMessage(list, LB::GetText, 1, reinterpret_cast<std::intptr_t>(&text));
    EXPECT_EQ(text, "three");
    EXPECT_EQ(W::SendMessage(list, LB::DeleteString, 1, 0), 1);
    EXPECT_EQ(W::SendMessage(list, LB::GetCurrentSelection, 0, 0), -1);
    EXPECT_EQ(W::SendMessage(list, LB::DeleteString, 5, 0), C::ListError);
    EXPECT_EQ(W::SendMessage(list, LB::GetText, 5, reinterpret_cast<std::intptr_t>(&text)), C::ListError);
}
