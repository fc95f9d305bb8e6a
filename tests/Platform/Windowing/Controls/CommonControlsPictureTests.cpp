#include "ControlFixture.h"

#include "Platform/Windowing/Controls/ListView.h"
#include "Platform/Windowing/Controls/MultilineEdit.h"
#include "Platform/Windowing/Controls/StatusBar.h"
#include "Platform/Windowing/Controls/TabControl.h"

#include <cstdlib>
#include <filesystem>

using namespace ControlTests;
using Platform::Paint::GetSystemColor;
using Platform::Paint::Rect;
using Platform::Paint::SystemColor;

namespace
{
class CommonControlsPictureTests : public ControlTest
{
protected:
    std::uint32_t At(const Platform::Paint::Bitmap& image, W::WindowHandle control, int x, int y)
    {
        W::ClientToScreen(control, x, y);
        auto window = W::GetWindowRect(host);
        return image.GetPixel(x - window.left, y - window.top) & 0xFFFFFF;
    }
};
} // namespace

TEST_F(CommonControlsPictureTests, ADialogWithTabsListMultiLineEditAndStatusBar)
{
    W::MoveWindow(host, 100, 100, 640, 460, true);
    W::WindowHandle tabs = Make(C::ClassNames::TabControl, "", C::TabControlStyles::Multiline, 10, 10, 360, 300, 20);
    for (const char* caption : {"General", "Connectivity", "Rendering", "Devices", "Output", "Advanced"})
    {
        C::TabItem item;
        item.mask = C::TabItemMask::Text;
        item.text = caption;
        C::TabControl::InsertItem(tabs, 100, item);
    }
    C::TabControl::SetCurrentSelection(tabs, 1);
    Rect page = W::GetClientRect(tabs);
    C::TabControl::AdjustRect(tabs, false, page);
    W::WindowHandle list = W::CreateWindow(C::ClientEdge, C::ClassNames::ListView, "",
                                           W::Styles::Child | W::Styles::Visible | C::ListViewStyles::Report |
                                               C::ListViewStyles::ShowSelectionAlways,
                                           page.left, page.top, page.Width(), page.Height(), tabs, 21, nullptr);
    ASSERT_NE(list, W::NoWindow);
    C::ListView::SetExtendedStyle(list, 0, C::ListViewExtendedStyles::FullRowSelect);
    int widths[] = {120, 90, 90};
    const char* captions[] = {"Universe", "Protocol", "Patch"};
    for (int i = 0; i < 3; ++i)
    {
        C::ListViewColumn column;
        column.mask = C::ListViewColumnMask::Text | C::ListViewColumnMask::Width;
        column.text = captions[i];
        column.width = widths[i];
        C::ListView::InsertColumn(list, i, column);
    }
    for (int i = 0; i < 12; ++i)
    {
        C::ListViewItem item;
        item.mask = C::ListViewItemMask::Text;
        item.item = i;
        item.text = "Universe " + std::to_string(i + 1);
        C::ListView::InsertItem(list, item);
        item.subItem = 1;
        item.text = i % 2 ? "sACN" : "Art-Net";
        C::ListView::SetItem(list, item);
        item.subItem = 2;
        item.text = std::to_string(i * 512 + 1);
        C::ListView::SetItem(list, item);
    }
    C::HeaderItem arrow;
    arrow.mask = C::HeaderItemMask::Format;
    arrow.format = C::HeaderFormat::String | C::HeaderFormat::SortUp;
    W::WindowHandle header = C::ListView::GetHeader(list);
    C::Header::SetItem(header, 0, arrow);
    for (int row : {2, 3})
        C::ListView::SetItemState(list, row, C::ListViewItemState::Selected, C::ListViewItemState::Selected);

    W::WindowHandle notes =
        Make(C::ClassNames::Edit, "", W::Styles::VerticalScroll | C::EditStyles::Multiline | C::EditStyles::WantReturn,
             380, 10, 240, 300, 22, C::ClientEdge);
    const char* text = "Notes for the show:\r\nfront truss at 6 m, back truss at 7.5 m, moving heads on both, "
                       "hazer upstage left\r\n\r\nCheck the universes before the doors open.";
    C::Edit::SetText(notes, text);
    C::Edit::SetSelection(notes, 6, 30);
    W::SetFocus(notes);

    W::WindowHandle status = Make(C::ClassNames::StatusBar, "Ready", C::StatusBarStyles::SizeGrip, 0, 0, 0, 0, 23);
    int parts[] = {200, 400, -1};
    C::StatusBar::SetParts(status, 3, parts);
    C::StatusBar::SetText(status, 1, "12 universes");
    C::StatusBar::SetText(status, 2, "Live");
    W::SendMessage(status, W::Messages::Size, 0, 0);
    Pump();

    auto image = W::CaptureWindow(host);
    ASSERT_TRUE(image);
    std::string path = ::testing::TempDir() + "common-controls-dialog.png";
    EXPECT_TRUE(Platform::Paint::WritePng(*image, path));
    if (const char* keep = std::getenv("SHOWDECK_KEEP_PICTURES"))
        Platform::Paint::WritePng(*image, std::string(keep) + "/common-controls-dialog.png");

    const std::uint32_t face = GetSystemColor(SystemColor::ButtonFace);
    const std::uint32_t highlight = GetSystemColor(SystemColor::Highlight);
    const std::uint32_t window = GetSystemColor(SystemColor::Window);
    // The list without the focus shows its selected rows in button face across the whole row, others white.
    Rect row;
    C::ListView::GetItemRect(list, 2, C::ListViewRect::Bounds, row);
    EXPECT_EQ(At(*image, list, 250, row.top + 1), face);
    C::ListView::GetItemRect(list, 5, C::ListViewRect::Bounds, row);
    EXPECT_EQ(At(*image, list, 250, row.top + 1), window);
    // The edit box with the focus highlights its selection on the first line.
    int lineHeight = C::GetControlFont(notes)->LineHeight();
    int lit = 0;
    for (int x = 0; x < 200; ++x)
        lit += At(*image, notes, x, 2 + 1 + lineHeight / 2) == highlight ? 1 : 0;
    EXPECT_GT(lit, 10);
    // The status bar lies along the bottom with its grip in the corner.
    Rect bar = W::GetWindowRect(status);
    Rect client = W::GetClientRect(host);
    int bottomX = 0, bottomY = client.bottom;
    W::ClientToScreen(host, bottomX, bottomY);
    EXPECT_EQ(bar.bottom, bottomY);
    int grip = 0;
    for (int x = bar.Width() - C::StatusBarGripSize; x < bar.Width(); ++x)
        for (int y = bar.Height() - C::StatusBarGripSize; y < bar.Height(); ++y)
            grip += At(*image, status, x, y) == GetSystemColor(SystemColor::ButtonShadow) ? 1 : 0;
    EXPECT_GT(grip, 10);
    // The page area of the tabs is button face where the list does not cover it.
    EXPECT_EQ(At(*image, tabs, page.left - 1, page.bottom), face);
}
