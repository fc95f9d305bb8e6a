/*
 * Clicks through a strip of up to three buttons with simulated input and checks captions, layout,
 * menus, enabled states and the strip's registration with its actions. Tests build a strip on the
 * fixture's host window, and the host's actions list shows what a click ran. A menu is answered by
 * a hook that chooses while the menu is open, so it has to be installed before the click that may
 * open one. The user actions are fixture members shared by test and strip: a test changes an
 * action directly and reads the effect off the button windows.
 */
#include "Core/Windows/Controls/ListEditButtons.h"

#include "Core/Windows/Controls/PushButton.h"
#include "Platform/Windowing/Menu.h"
#include "ToolkitFixture.h"

#include <gtest/gtest.h>

using namespace ToolkitTests;
using Core::Types::String;
using Core::Windows::UserAction;
using Core::Windows::WindowHandle;
using Core::Windows::Controls::ListEditButtons;
using Core::Windows::Controls::PushButton;

namespace
{
// Filled in by the menu hook. ChooseInMenu resets it, so opened stays false when a click runs its
// action without a menu.
struct OpenedMenu
{
    bool opened = false;
    Native::Rect rect;
    std::size_t items = 0;
};

// The action lists hold pointers to the actions below, so these must outlive the strip. TearDown
// destroys the host before the members go.
class ListEditButtonsTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host = MakeHost(0, 500, 200);
        ASSERT_NE(host, nullptr);
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it must be gone before the fixture is.
        Native::SetMenuIdleHook(nullptr);
        // TearDown also runs after a failed assertion in SetUp, and host may then still be null.
        if (host != nullptr)
            host->Destroy();
        Pump();
    }
    ListEditButtons* Make(const ListEditButtons::ActionList& firstList, const ListEditButtons::ActionList& thirdList)
    {
        // The empty first caption leaves the strip to take the name of the first action, while the
        // third button has a fixed text.
        ListEditButtons* strip = ListEditButtons::Create(*host, String(u""), firstList, &edit, String(u"More"),
                                                         thirdList);
        // ASSERT macros return without a value and cannot stand in a function that returns a
        // pointer, so a null strip is handed on for the caller to assert.
        if (strip != nullptr)
            Native::MoveWindow(strip->handle, 10, 10, 400, 30, true);
        Pump();
        return strip;
    }
    static void ClickButton(PushButton* button)
    {
        // Half the client size is the button's middle, so the strip must have been moved to its
        // real size before a click.
        Native::Rect client = Native::GetClientRect(button->handle);
        ClickAt(button->handle, client.Width() / 2, client.Height() / 2);
    }
    // The next menu that opens chooses the item at position (-1: cancels), recording where it opened.
    void ChooseInMenu(int position)
    {
        menu = OpenedMenu{};
        // The captured step belongs to the hook and outlasts a single call, which is why the
        // lambda is mutable. The first call uses it up, even if it finds no open menu, so one
        // ChooseInMenu makes at most one choice.
        Native::SetMenuIdleHook([this, position, step = 0](const std::vector<Native::WindowHandle>& open) mutable {
            if (step++ > 0 || open.empty())
                return false;
            menu.opened = true;
            menu.rect = Native::GetWindowRect(open[0]);
            // The rectangle is recorded before this return, so a cancelled menu can still be
            // checked for its place.
            if (position < 0)
                return false;
            Native::Rect item = Native::GetMenuItemRect(open[0], position);
            Native::Input::MouseMove(item.left + 5, item.top + item.Height() / 2);
            Native::Input::Click(item.left + 5, item.top + item.Height() / 2);
            return true;
        });
    }

    HostWindow* host = nullptr;
    UserAction add{String(u"Add"), true, 0};
    UserAction addMany{String(u"Add several"), true, 0};
    UserAction edit{String(u"Edit"), true, 0};
    UserAction remove{String(u"Remove"), true, 0};
    UserAction clear{String(u"Clear"), true, 0};
    OpenedMenu menu;
};

// Order is kept and null entries are passed on: List({&remove, nullptr, &clear}) has three
// entries.
ListEditButtons::ActionList List(std::initializer_list<UserAction*> actions)
{
    ListEditButtons::ActionList list;
    for (UserAction* action : actions)
        list.Add(action);
    return list;
}
} // namespace

TEST_F(ListEditButtonsTests, ButtonsShowTheirCaptionsSideBySide)
{
    ListEditButtons* strip = Make(List({&add}), List({&remove, nullptr, &clear}));
    ASSERT_NE(strip, nullptr);
    PushButton* first = strip->GetButton(ListEditButtons::FirstButton);
    PushButton* main = strip->GetButton(ListEditButtons::MainButton);
    PushButton* third = strip->GetButton(ListEditButtons::ThirdButton);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(Native::GetWindowText(first->handle), "Add") << "an empty caption shows the first action's name";
    EXPECT_EQ(Native::GetWindowText(main->handle), "Edit");
    EXPECT_EQ(Native::GetWindowText(third->handle), "More");
    EXPECT_EQ(Native::GetControlId(third->handle), 103u);
    // Margin 0 and spacing 6, each at its preferred size.
    Native::Rect a = Native::GetWindowRect(first->handle);
    Native::Rect b = Native::GetWindowRect(main->handle);
    Native::Rect c = Native::GetWindowRect(third->handle);
    Native::Rect row = Native::GetWindowRect(strip->handle);
    EXPECT_EQ(a.left, row.left);
    EXPECT_EQ(a.top, row.top);
    EXPECT_EQ(a.Width(), first->GetPreferredSize(0).x);
    EXPECT_EQ(b.left, a.right + 6);
    EXPECT_EQ(c.left, b.right + 6);
    // Three buttons have two gaps between them, 2 * 6 = 12, and the margin of 0 adds nothing.
    EXPECT_EQ(strip->GetLayout().GetPreferredSize(*strip).x,
              a.Width() + b.Width() + c.Width() + 12);

    // Without lists only the main button exists.
    ListEditButtons* alone = Make(ListEditButtons::ActionList(), ListEditButtons::ActionList());
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->GetButton(ListEditButtons::FirstButton), nullptr);
    EXPECT_EQ(alone->GetButton(ListEditButtons::ThirdButton), nullptr);
    EXPECT_EQ(Native::GetChildren(alone->handle).size(), 1u);
    EXPECT_EQ(ListEditButtons::Create(*host, &add, nullptr), nullptr) << "the main action is required";
}

TEST_F(ListEditButtonsTests, AFirstListOfOneActionRunsItWithoutAMenu)
{
    ListEditButtons* strip = ListEditButtons::Create(*host, &add, &edit);
    ASSERT_NE(strip, nullptr);
    Native::MoveWindow(strip->handle, 10, 10, 400, 30, true);
    // No menu is expected here. The hook is installed so that one opening by mistake would set
    // opened and be cancelled.
    ChooseInMenu(-1);
    ClickButton(strip->GetButton(ListEditButtons::FirstButton));
    EXPECT_FALSE(menu.opened);
    EXPECT_EQ(host->actions, (std::vector<UserAction*>{&add}));
    ClickButton(strip->GetButton(ListEditButtons::MainButton));
    // The host's list was not cleared in between, so it holds both actions in the order of the
    // clicks.
    EXPECT_EQ(host->actions, (std::vector<UserAction*>{&add, &edit}));
}

TEST_F(ListEditButtonsTests, LongerListsOpenAMenuBelowTheirButton)
{
    ListEditButtons* strip = Make(List({&add, &addMany}), List({&remove, nullptr, &clear}));
    ASSERT_NE(strip, nullptr);
    struct Case
    {
        std::uint16_t button;
        int position;
        // Null means that the menu is cancelled and no action may run.
        UserAction* chosen;
    };
    // Positions count from 0 and a null entry takes one too: in remove, null, clear the action
    // clear is at 2, and in add, addMany the second is at 1.
    for (Case c : {Case{ListEditButtons::FirstButton, 1, &addMany}, Case{ListEditButtons::ThirdButton, 2, &clear},
                   Case{ListEditButtons::ThirdButton, -1, nullptr}})
    {
        SCOPED_TRACE(c.position);
        // The host keeps adding to its list, so without this the second case would also find
        // addMany.
        host->actions.clear();
        ChooseInMenu(c.position);
        PushButton* button = strip->GetButton(c.button);
        ClickButton(button);
        ASSERT_TRUE(menu.opened);
        Native::Rect rect = Native::GetWindowRect(button->handle);
        EXPECT_EQ(menu.rect.left, rect.left);
        // A rectangle's bottom lies just past its last row, so equal values mean the menu touches
        // the button without a gap.
        EXPECT_EQ(menu.rect.top, rect.bottom);
        if (c.chosen != nullptr)
        {
            EXPECT_EQ(host->actions, (std::vector<UserAction*>{c.chosen}));
        }
        else
        {
            EXPECT_TRUE(host->actions.empty());
        }
    }
}

TEST_F(ListEditButtonsTests, ButtonsAreEnabledWhileOneOfTheirActionsIs)
{
    // Disabled before the strip exists, so the third button has to take its first state from the
    // actions and not from a change notice.
    remove.SetEnabled(false);
    ListEditButtons* strip = Make(List({&add, &addMany}), List({&remove, nullptr, &clear}));
    ASSERT_NE(strip, nullptr);
    Native::WindowHandle first = strip->GetButton(ListEditButtons::FirstButton)->handle;
    Native::WindowHandle main = strip->GetButton(ListEditButtons::MainButton)->handle;
    Native::WindowHandle third = strip->GetButton(ListEditButtons::ThirdButton)->handle;
    EXPECT_TRUE(Native::IsWindowEnabled(third)) << "one of the third list is enabled";

    // With remove already disabled this takes the last enabled action from the third list.
    // Enabling either one brings the button back.
    clear.SetEnabled(false);
    EXPECT_FALSE(Native::IsWindowEnabled(third));
    remove.SetEnabled(true);
    EXPECT_TRUE(Native::IsWindowEnabled(third));

    add.SetEnabled(false);
    EXPECT_TRUE(Native::IsWindowEnabled(first));
    addMany.SetEnabled(false);
    EXPECT_FALSE(Native::IsWindowEnabled(first));

    edit.SetEnabled(false);
    EXPECT_FALSE(Native::IsWindowEnabled(main));
    // Done while edit is disabled: a change of the checked state must not enable the button as a
    // side effect.
    edit.SetChecked(true);
    EXPECT_FALSE(Native::IsWindowEnabled(main)) << "checked states are not shown";
    edit.SetEnabled(true);
    EXPECT_TRUE(Native::IsWindowEnabled(main));

    // A strip made while every action of a list is disabled starts with that button disabled.
    ListEditButtons* later = Make(List({&add, &addMany}), List({&remove}));
    // Both add and addMany are still disabled from the steps above.
    ASSERT_NE(later, nullptr);
    EXPECT_FALSE(Native::IsWindowEnabled(later->GetButton(ListEditButtons::FirstButton)->handle));
}

TEST_F(ListEditButtonsTests, TheStripLeavesItsActionsWhenDestroyed)
{
    std::uint32_t before = add.GetHosts().Count();
    ListEditButtons* strip = Make(List({&add}), List({&remove, &add}));
    ASSERT_NE(strip, nullptr);
    // The action is in the first and in the third list, and each membership registers separately.
    // Destroying the strip has to undo both.
    EXPECT_EQ(add.GetHosts().Count(), before + 2) << "once for each list it is in";
    EXPECT_EQ(edit.GetHosts().Count(), 1u);
    strip->Destroy();
    Pump();
    EXPECT_EQ(add.GetHosts().Count(), before);
    EXPECT_EQ(edit.GetHosts().Count(), 0u);
    EXPECT_EQ(remove.GetHosts().Count(), 0u);
    add.SetEnabled(false); // no host left to tell
}

TEST_F(ListEditButtonsTests, TheActionMenuOfTheListShowsTheThirdListAtTheCursor)
{
    ListEditButtons* strip = Make(List({&add}), List({&remove, nullptr, &clear}));
    ASSERT_NE(strip, nullptr);
    Native::SetCursorPos(300, 250);
    // Installed before ShowActionMenu, which runs the menu to its end: the checks follow without
    // pumping messages.
    ChooseInMenu(0);
    strip->ShowActionMenu(*host);
    ASSERT_TRUE(menu.opened);
    EXPECT_EQ(menu.rect.left, 300);
    EXPECT_EQ(menu.rect.top, 250);
    EXPECT_EQ(host->actions, (std::vector<UserAction*>{&remove}));
}
