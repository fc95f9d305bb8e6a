#include "ControlFixture.h"

#include "Platform/Windowing/Controls/MultilineEdit.h"

using namespace ControlTests;
namespace ES = C::EditStyles;

namespace
{
// Runs queued messages through the dialog handling first, as a modal loop does.
void DialogPump(W::WindowHandle dialog)
{
    W::Message message;
    while (W::PeekMessage(message, W::NoWindow, 0, 0, true))
    {
        if (W::IsDialogMessage(dialog, message))
            continue;
        W::TranslateMessage(message);
        W::DispatchMessage(message);
    }
}

class DialogKeysTests : public ControlTest
{
protected:
    void Press(int key, int modifier = 0)
    {
        if (modifier)
            W::Input::KeyDown(modifier);
        W::Input::Key(key);
        if (modifier)
            W::Input::KeyUp(modifier);
        DialogPump(host);
    }
    std::vector<std::pair<unsigned, W::WindowHandle>> TakeCommands()
    {
        std::vector<std::pair<unsigned, W::WindowHandle>> commands;
        for (const Notice& notice : Host().notices)
            if (notice.message == W::Messages::Command && notice.code == C::ButtonNotifications::Clicked)
                commands.emplace_back(notice.id, notice.control);
        Host().notices.clear();
        return commands;
    }
    W::WindowHandle Panel(int x, int y) { return Make("ControlHost", "", W::Styles::ClipChildren, x, y, 200, 100, 50); }
};
} // namespace

TEST_F(DialogKeysTests, TabWalksTheTreeInOrderAndShiftTabWalksBack)
{
    W::WindowHandle first = Make(C::ClassNames::Edit, "first", W::Styles::TabStop, 10, 10, 100, 20, 11);
    W::WindowHandle panel = Panel(10, 40);
    W::WindowHandle inner =
        W::CreateWindow(0, C::ClassNames::Edit, "inner", W::Styles::Child | W::Styles::Visible | W::Styles::TabStop, 5,
                        5, 80, 20, panel, 12, nullptr);
    W::WindowHandle hidden = Make(C::ClassNames::Edit, "", W::Styles::TabStop, 10, 150, 100, 20, 13);
    W::ShowWindow(hidden, W::ShowCommands::Hide);
    W::WindowHandle disabled = Make(C::ClassNames::Edit, "", W::Styles::TabStop, 10, 180, 100, 20, 14);
    W::EnableWindow(disabled, false);
    W::WindowHandle noStop = Make(C::ClassNames::Edit, "", 0, 10, 210, 100, 20, 15);
    W::WindowHandle button = Make(C::ClassNames::Button, "OK", W::Styles::TabStop, 200, 250, 80, 24, 1);
    (void)noStop;
    W::SetFocus(first);
    DialogPump(host);
    Press(W::Keys::Tab);
    EXPECT_EQ(W::GetFocus(), inner); // the panel's child comes before later siblings of the panel
    // The box reached by Tab has its text selected.
    auto [from, to] = C::Edit::GetSelection(inner);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 5);
    Press(W::Keys::Tab);
    EXPECT_EQ(W::GetFocus(), button);
    Press(W::Keys::Tab);
    EXPECT_EQ(W::GetFocus(), first); // round again
    Press(W::Keys::Tab, W::Keys::Shift);
    EXPECT_EQ(W::GetFocus(), button);
    Press(W::Keys::Tab, W::Keys::Shift);
    EXPECT_EQ(W::GetFocus(), inner);
    // The tab character typed nothing into the boxes.
    EXPECT_EQ(W::GetWindowText(first), "first");
    EXPECT_EQ(W::GetWindowText(inner), "inner");
}

TEST_F(DialogKeysTests, ReturnPressesTheFocusedOrDefaultButtonAndEscapeCancels)
{
    W::WindowHandle edit = Make(C::ClassNames::Edit, "", W::Styles::TabStop, 10, 10, 100, 20, 11);
    W::WindowHandle panel = Panel(10, 40);
    W::WindowHandle ok =
        W::CreateWindow(0, C::ClassNames::Button, "OK",
                        W::Styles::Child | W::Styles::Visible | W::Styles::TabStop | C::ButtonStyles::DefaultPushButton,
                        5, 5, 80, 24, panel, 7, nullptr);
    W::WindowHandle other = Make(C::ClassNames::Button, "Apply", W::Styles::TabStop, 200, 250, 80, 24, 8);
    W::WindowHandle cancel = Make(C::ClassNames::Button, "Cancel", W::Styles::TabStop, 300, 250, 80, 24, 2);
    W::SetFocus(edit);
    DialogPump(host);
    Host().notices.clear();
    Press(W::Keys::Return);
    EXPECT_EQ(TakeCommands(), (std::vector<std::pair<unsigned, W::WindowHandle>>{{7u, ok}}));
    W::SetFocus(other);
    DialogPump(host);
    Press(W::Keys::Return);
    EXPECT_EQ(TakeCommands(), (std::vector<std::pair<unsigned, W::WindowHandle>>{{8u, other}}));
    Press(W::Keys::Escape);
    EXPECT_EQ(TakeCommands(), (std::vector<std::pair<unsigned, W::WindowHandle>>{{2u, cancel}}));
    // A disabled default button is not pressed.
    W::SetFocus(edit);
    W::EnableWindow(ok, false);
    DialogPump(host);
    Host().notices.clear();
    Press(W::Keys::Return);
    EXPECT_TRUE(TakeCommands().empty());
    EXPECT_EQ(W::GetWindowText(edit), ""); // the Return character did not reach the box
}

TEST_F(DialogKeysTests, WithoutButtonsReturnIsOkAndBoxesThatWantReturnKeepIt)
{
    W::WindowHandle edit = Make(C::ClassNames::Edit, "", W::Styles::TabStop, 10, 10, 100, 20, 11);
    W::WindowHandle lines =
        Make(C::ClassNames::Edit, "", W::Styles::TabStop | ES::Multiline | ES::WantReturn, 10, 40, 150, 80, 12);
    W::SetFocus(edit);
    DialogPump(host);
    Host().notices.clear();
    Press(W::Keys::Return);
    EXPECT_EQ(TakeCommands(), (std::vector<std::pair<unsigned, W::WindowHandle>>{{1u, W::NoWindow}}));
    W::SetFocus(lines);
    DialogPump(host);
    Host().notices.clear();
    Press(W::Keys::Return);
    EXPECT_TRUE(TakeCommands().empty());
    EXPECT_EQ(W::GetWindowText(lines), "\r\n");
    // Tab still leaves the box.
    Press(W::Keys::Tab);
    EXPECT_EQ(W::GetFocus(), edit);
}
