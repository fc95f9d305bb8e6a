#include "Core/Windows/Menu.h"
#include "Core/Windows/UserAction.h"
#include "Core/Windows/Window.h"
#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Core::Windows;
using namespace WindowTests;
namespace Native = Platform::Windowing;
using Core::Types::String;

namespace
{
// A window that owns actions: each update cycle enables those it lists, and it carries out every action it is
// offered, recording its name.
class ActionWindow : public Window
{
public:
    explicit ActionWindow(std::vector<std::string>& done) : done(done) {}
    void UpdateUserActions(WindowHandle& window, Window* menuOwner) override
    {
        for (UserAction* action : enabled)
            action->SetEnabled(true);
        Window::UpdateUserActions(window, menuOwner);
    }
    bool OnUserAction(UserAction& action) override
    {
        done.push_back(action.GetName().ToUtf8String());
        return true;
    }
    std::vector<std::string>& done;
    std::vector<UserAction*> enabled;
};

// A child that takes no actions and records the keys that reach its default processing.
class KeyChild : public Window
{
public:
    std::vector<int> defaultKeys;
    std::intptr_t DefaultWindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        int key = static_cast<int>(wParam);
        if (message == Native::Messages::KeyDown && key != Native::Keys::Shift && key != Native::Keys::Control)
            defaultKeys.push_back(static_cast<int>(wParam));
        return Window::DefaultWindowProc(message, wParam, lParam);
    }
};

void Press(std::vector<int> modifiers, int key)
{
    for (int modifier : modifiers)
        Native::Input::KeyDown(modifier);
    Native::Input::KeyDown(key);
    Pump(); // handled while the modifiers are still down
    Native::Input::KeyUp(key);
    for (int modifier : modifiers)
        Native::Input::KeyUp(modifier);
    Pump();
}

constexpr int Ctrl = Native::Keys::Control;
constexpr int Shift = Native::Keys::Shift;
} // namespace

class ShortcutTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        file = menuBar.AddSubmenu(String(u"File"));
        ASSERT_NE(file, nullptr);
        for (auto* action : {&open, &saveAs, &refresh, &remove, &disabled, &five})
            ASSERT_TRUE(file->AddAction(action));
        Menu* more = file->AddSubmenu(String(u"More"));
        ASSERT_TRUE(more->AddAction(&hidden));
        ASSERT_TRUE(more->AddAction(&twin));
        // A failed creation has deleted the object: it is kept only once it has its window.
        auto* made = new ActionWindow(done);
        made->enabled = {&open, &saveAs, &refresh, &remove, &five, &hidden, &twin};
        ASSERT_TRUE(made->Create(WindowHandle(), String(u"Main"), 0, 50, 50, 400, 300));
        main = made;
        main->SetMenu(&menuBar);
        child = new KeyChild();
        ASSERT_TRUE(child->Create(WindowHandle(main->handle), String(), WindowFlags::Child, 10, 10, 100, 100));
        Native::ShowWindow(main->handle, Native::ShowCommands::Show);
        Pump();
        Native::SetFocus(child->handle);
        Pump();
        done.clear();
    }
    void TearDown() override
    {
        if (main && Native::IsWindow(main->handle))
            main->Destroy();
    }

    std::vector<std::string> done;
    UserAction open{String(u"Open"), true, 'o'};
    UserAction saveAs{String(u"Save As"), true, 'S'};
    UserAction refresh{String(u"Refresh"), true, 132};
    UserAction remove{String(u"Delete"), true, 127};
    UserAction disabled{String(u"Duplicate"), false, 'd'};
    UserAction five{String(u"Five"), true, '5'};
    UserAction hidden{String(u"Hidden"), true, 'h'};
    UserAction twin{String(u"Twin"), true, 'o'}; // found after Open: the first in menu order wins
    Menu menuBar{false};
    Menu* file = nullptr;
    ActionWindow* main = nullptr;
    KeyChild* child = nullptr;
};

TEST_F(ShortcutTests, KeysFindTheirActionInTheFocusWindowsMenu)
{
    struct Case
    {
        std::vector<int> modifiers;
        int key;
        const char* action; // null: no action, the key reaches the focused window
    };
    const Case cases[] = {
        {{Ctrl}, 'O', "Open"},
        {{Ctrl, Shift}, 'S', "Save As"},
        {{Ctrl}, 'S', nullptr}, // code 's' has no action
        {{Shift}, 'A', nullptr},
        {{}, 'O', nullptr},
        {{}, Native::Keys::F1 + 4, "Refresh"},
        {{Ctrl}, Native::Keys::F1 + 4, "Refresh"},
        {{}, Native::Keys::Delete, "Delete"},
        {{Shift}, Native::Keys::Delete, "Delete"},
        {{Ctrl}, 'D', nullptr}, // disabled
        {{Ctrl}, '5', "Five"},
        {{Ctrl, Shift}, '5', "Five"},
        {{Ctrl}, 'H', "Hidden"}, // found in a nested submenu
        {{Ctrl}, Native::Keys::Space, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        done.clear();
        child->defaultKeys.clear();
        Press(c.modifiers, c.key);
        if (c.action)
        {
            EXPECT_EQ(done, (std::vector<std::string>{c.action}));
            EXPECT_TRUE(child->defaultKeys.empty());
        }
        else
        {
            EXPECT_TRUE(done.empty());
            EXPECT_EQ(child->defaultKeys, (std::vector<int>{c.key}));
        }
    }
}

TEST_F(ShortcutTests, OnlyTheMenuOfTheFocusWindowsRootOrItsOwnerCounts)
{
    // Another top-level window with a menu of its own that also has Ctrl+O.
    std::vector<std::string> otherDone;
    UserAction otherOpen(String(u"Other Open"), true, 'o');
    Menu otherMenu(false);
    otherMenu.AddSubmenu(String(u"File"))->AddAction(&otherOpen);
    auto* other = new ActionWindow(otherDone);
    other->enabled = {&otherOpen};
    ASSERT_TRUE(other->Create(WindowHandle(), String(u"Other"), 0, 500, 50, 300, 200));
    other->SetMenu(&otherMenu);
    Native::ShowWindow(other->handle, Native::ShowCommands::ShowNoActivate);
    Pump();
    Native::SetFocus(child->handle);
    Press({Ctrl}, 'O');
    EXPECT_EQ(done, (std::vector<std::string>{"Open"}));
    EXPECT_TRUE(otherDone.empty());

    // A top-level window owned by the main window, without a menu of its own, uses the owner's menu; the action
    // is carried out by the owner since the owned window does not know it.
    auto* owned = new KeyChild();
    ASSERT_TRUE(owned->Create(WindowHandle(main->handle), String(u"Owned"), 0, 100, 100, 200, 100));
    EXPECT_EQ(Native::GetOwner(owned->handle), main->handle);
    Native::SetFocus(owned->handle);
    done.clear();
    Press({Ctrl}, 'O');
    EXPECT_EQ(done, (std::vector<std::string>{"Open"}));

    // A window without menu and without owner has no shortcuts.
    auto* lonely = new KeyChild();
    ASSERT_TRUE(lonely->Create(WindowHandle(), String(u"Lonely"), 0, 100, 100, 200, 100));
    Native::SetFocus(lonely->handle);
    done.clear();
    Press({Ctrl}, 'O');
    EXPECT_TRUE(done.empty());
    EXPECT_EQ(lonely->defaultKeys, (std::vector<int>{'O'}));

    owned->Destroy();
    lonely->Destroy();
    other->SetMenu(nullptr);
    other->Destroy();
}

TEST_F(ShortcutTests, AHeldKeyIsOneKeyEventAndEnablingAtRunTimeCounts)
{
    Press({}, Native::Keys::Delete);
    ASSERT_EQ(done.size(), 1u);
    // Auto-repeats of a held key are neither keys nor shortcuts.
    done.clear();
    Native::Input::KeyDown(Native::Keys::Delete);
    Native::Input::KeyDown(Native::Keys::Delete);
    Native::Input::KeyDown(Native::Keys::Delete);
    Pump();
    Native::Input::KeyUp(Native::Keys::Delete);
    Pump();
    EXPECT_EQ(done.size(), 1u);

    // The owner decides in each update cycle; a focus change inside the window runs one.
    main->enabled.push_back(&disabled);
    Native::SetFocus(main->handle);
    Native::SetFocus(child->handle);
    Pump();
    EXPECT_TRUE(disabled.IsEnabled());
    done.clear();
    Press({Ctrl}, 'D');
    EXPECT_EQ(done, (std::vector<std::string>{"Duplicate"}));
}
