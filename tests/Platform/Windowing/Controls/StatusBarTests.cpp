/*
 * Checks how a status bar lays itself out along its host, splits into parts with their own texts,
 * and resizes the host by its grip. The bar fits itself to the host when it gets a Size message,
 * so the tests send one after creating it and again after the host or the set of bars changes.
 * Part edges are read back through PartRect.
 */
#include "ControlFixture.h"

#include "Platform/Windowing/Controls/StatusBar.h"

using namespace ControlTests;
using Platform::Paint::Rect;

namespace
{
class StatusBarTests : public ControlTest
{
protected:
    W::WindowHandle MakeBar(std::uint32_t style)
    {
        // The bar is created without a size; the Size message below makes it take the host's
        // width.
        W::WindowHandle bar = Make(C::ClassNames::StatusBar, "", style, 0, 0, 0, 0, 30);
        W::SendMessage(bar, W::Messages::Size, 0, 0);
        Pump();
        return bar;
    }
    static Rect PartRect(W::WindowHandle bar, int part)
    {
        Rect rect;
        // A failed call is reported here, but the test goes on with the rect as it stands.
        EXPECT_TRUE(C::StatusBar::GetRect(bar, part, rect));
        return rect;
    }
};
} // namespace

TEST_F(StatusBarTests, PartsSplitTheBarAndKeepTheirTexts)
{
    W::WindowHandle bar = MakeBar(0);
    int width = W::GetClientRect(host).Width();
    EXPECT_EQ(W::GetClientRect(bar).Width(), width);
    // Right edges, each part starting where the one before ends; -1 stands for the bar's own right
    // edge.
    int rights[] = {100, 250, -1};
    ASSERT_TRUE(C::StatusBar::SetParts(bar, 3, rights));
    EXPECT_EQ(PartRect(bar, 0).left, 0);
    EXPECT_EQ(PartRect(bar, 0).right, 100);
    EXPECT_EQ(PartRect(bar, 1).left, 100);
    EXPECT_EQ(PartRect(bar, 1).right, 250);
    EXPECT_EQ(PartRect(bar, 2).right, width);
    C::StatusBar::SetText(bar, 0, "Ready");
    C::StatusBar::SetText(bar, 2, "Live");
    std::string text;
    EXPECT_EQ(C::StatusBar::GetText(bar, 2, text), 4);
    EXPECT_EQ(text, "Live");
    // The window text is the text of part 0.
    EXPECT_EQ(W::GetWindowText(bar), "Ready");
    int got[4] = {0, 0, 0, 0};
    EXPECT_EQ(C::StatusBar::GetParts(bar, 4, got), 3);
    EXPECT_EQ(got[1], 250);
    // Bad requests change nothing.
    EXPECT_FALSE(C::StatusBar::SetParts(bar, 0, rights));
    EXPECT_FALSE(C::StatusBar::SetText(bar, 5, "x"));
    // With no room and no array the call just returns the count, which is still 3 after the
    // refused SetParts.
    EXPECT_EQ(C::StatusBar::GetParts(bar, 0, nullptr), 3);
    // Parts beyond a narrower bar end at its edge.
    W::MoveWindow(host, 100, 100, 200, 200, true);
    W::SendMessage(bar, W::Messages::Size, 0, 0);
    int narrow = W::GetClientRect(bar).Width();
    // The host is now 200 wide, borders included, so the edge asked for at 250 is cut to the bar's
    // width and nothing is left for part 2.
    EXPECT_EQ(PartRect(bar, 1).right, std::min(250, narrow));
    EXPECT_EQ(PartRect(bar, 2).Width(), 0);
}

TEST_F(StatusBarTests, TheGripResizesTheWindow)
{
    W::WindowHandle bar = MakeBar(C::StatusBarStyles::SizeGrip);
    // The last part stops before the grip.
    EXPECT_EQ(PartRect(bar, 0).right, W::GetClientRect(bar).Width() - C::StatusBarGripSize);
    Rect before = W::GetWindowRect(host);
    Rect client = W::GetClientRect(bar);
    // 4 pixels in from the bottom right corner, which lies on the grip.
    int x = client.right - 4, y = client.bottom - 4;
    W::ClientToScreen(bar, x, y);
    W::Input::AdvanceTime(1000);
    W::Input::MouseDown(x, y);
    Pump();
    W::Input::MouseMove(x + 30, y + 20);
    W::Input::MouseUp(x + 30, y + 20);
    Pump();
    Rect after = W::GetWindowRect(host);
    // The top left corner stays put; the drag moves the right and bottom edges by 30 and 20.
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.Width(), before.Width() + 30);
    EXPECT_EQ(after.Height(), before.Height() + 20);
    // Without the style a press there does nothing.
    W::WindowHandle plain = MakeBar(0);
    // The bar with the grip has to go first, or it could still be the one under the mouse.
    W::DestroyWindow(bar);
    W::SendMessage(plain, W::Messages::Size, 0, 0);
    client = W::GetClientRect(plain);
    x = client.right - 4;
    y = client.bottom - 4;
    W::ClientToScreen(plain, x, y);
    W::Input::AdvanceTime(1000);
    W::Input::MouseDown(x, y);
    Pump();
    W::Input::MouseMove(x + 30, y + 20);
    W::Input::MouseUp(x + 30, y + 20);
    Pump();
    EXPECT_EQ(W::GetWindowRect(host).Width(), after.Width());
}
