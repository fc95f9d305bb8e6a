/*
 * Checks list boxes for drawing by the parent, selecting, scrolling and removing items.
 * MakeColours builds a list whose sizes the tests count on: rows 20 high in a box of 100, so five
 * are in view. It drops the codes sent while the list was built, so that a test reads only those
 * of its own clicks and keys. Items hold a colour as their data, which lets a pixel in the
 * captured image tell which row was drawn there.
 */
#include "ControlFixture.h"

using namespace ControlTests;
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
        // Row 0 gets 0x100040, row 1 0x200040 and so on, a different colour for each row.
        for (int i = 0; i < count; ++i)
            C::ListBox::AddItem(list, 0x100000 * (i + 1) + 0x40);
        TakeCodes();
        return list;
    }
};
} // namespace

TEST_F(ListBoxTests, OwnerDrawnItemsAreMeasuredAndDrawnByTheParent)
{
    W::WindowHandle list = MakeColours(3);
    // One question is enough for three items, since with the fixed style they share one height.
    ASSERT_EQ(Host().measured.size(), 1u);
    EXPECT_EQ(Host().measured[0].controlType, C::OwnerDraw::ListBox);
    EXPECT_EQ(Host().measured[0].controlId, 4u);
    EXPECT_EQ(C::ListBox::GetItemHeight(list), 20);
    C::ListBox::SetCurrentSelection(list, 1);
    EXPECT_TRUE(TakeCodes().empty()); // set by the program: no notice
    // Starts the record afresh, so the three entries below come from the painting done for the
    // capture.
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
    // The image covers the whole host window while the point is in the list, so it goes through
    // screen coordinates and back by the window's corner.
    W::ClientToScreen(list, x, y);
    auto window = W::GetWindowRect(host);
    // The extra 10 samples the middle of each 20 pixel row.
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
    // y 25 lies in row 1, which covers 20 to 39.
    Click(list, 30, 25);
    EXPECT_EQ(C::ListBox::GetCurrentSelection(list), 1);
    EXPECT_EQ(TakeCodes(), (std::vector<unsigned>{LBN::SetFocus, LBN::SelectionChange}));
    // A double click on the selected item.
    int x = 30, y = 25;
    Screen(list, x, y);
    // The clock was not moved since the first click at this spot, so this one completes a double
    // click. The row is already selected, hence no SelectionChange.
    W::Input::Click(x, y);
    Pump();
    EXPECT_EQ(TakeCodes(), (std::vector<unsigned>{LBN::DoubleClick}));
    Key(W::Keys::Down);
    Key(C::Keys::End);
    Key(C::Keys::End);
    EXPECT_EQ(C::ListBox::GetCurrentSelection(list), 3);
    // Three keys but two notices: Down goes from 1 to 2, End to 3, and the second End changes
    // nothing.
    EXPECT_EQ(TakeCodes(), (std::vector<unsigned>{LBN::SelectionChange, LBN::SelectionChange}));
    Key(C::Keys::Home);
    EXPECT_EQ(C::ListBox::GetCurrentSelection(list), 0);
}

TEST_F(ListBoxTests, LongListsScrollToKeepTheSelectionInView)
{
    W::WindowHandle list = MakeColours(12);
    EXPECT_EQ(C::ListBox::GetTopIndex(list), 0);
    W::SetFocus(list);
    Key(C::Keys::End);
    // Five items of 20 fit in 100 pixels.
    EXPECT_EQ(C::ListBox::GetTopIndex(list), 7);
    // y 95 is in the fifth row in view, and 7 + 4 is 11.
    EXPECT_EQ(C::ListBox::ItemFromPoint(list, 5, 95), 11);
    // The scroll bar's down arrow moves no further; the track above the thumb pages up.
    Click(list, 112, 95);
    EXPECT_EQ(C::ListBox::GetTopIndex(list), 7);
    Click(list, 112, 25);
    // A page is five rows, so the top goes from 7 to 2.
    EXPECT_EQ(C::ListBox::GetTopIndex(list), 2);
    // 99 is no item and is refused, so the top stays at 2. 10 is an item, but the last full page
    // starts at 12 - 5, so it is held at 7.
    C::ListBox::SetTopIndex(list, 99);
    EXPECT_EQ(C::ListBox::GetTopIndex(list), 2);
    C::ListBox::SetTopIndex(list, 10);
    EXPECT_EQ(C::ListBox::GetTopIndex(list), 7);
}

TEST_F(ListBoxTests, RemovingItemsKeepsTheSelectionOnItsItem)
{
    W::WindowHandle list = Make(C::ClassNames::ListBox, "", 0, 10, 10, 120, 100, 4);
    for (const char* text : {"one", "two", "three"})
        C::ListBox::AddString(list, text);
    C::ListBox::SetCurrentSelection(list, 2);
    // The result is the number of items left. The selected "three" slides from index 2 to 1 and
    // the selection goes with it.
    EXPECT_EQ(C::ListBox::DeleteString(list, 0), 2);
    EXPECT_EQ(C::ListBox::GetCurrentSelection(list), 1);
    std::string text;
    C::ListBox::GetText(list, 1, text);
    EXPECT_EQ(text, "three");
    EXPECT_EQ(C::ListBox::DeleteString(list, 1), 1);
    // Removing the selected item itself leaves nothing selected; the selection does not pass to a
    // neighbour.
    EXPECT_EQ(C::ListBox::GetCurrentSelection(list), -1);
    EXPECT_EQ(C::ListBox::DeleteString(list, 5), C::ListError);
    EXPECT_EQ(C::ListBox::GetText(list, 5, text), C::ListError);
}
