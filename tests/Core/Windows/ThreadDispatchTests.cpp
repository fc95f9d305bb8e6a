// A view lives on a window thread of its own while the menu bar belongs to the main window on the main thread: a
// choice, a shortcut and the update cycle of the action states each reach every window on that window's thread.

#include "Core/WindowThread.h"
#include "Core/Windows/Menu.h"
#include "Core/Windows/UserAction.h"
#include "Core/Windows/Window.h"
#include "Platform/Windowing/Input.h"
#include "Platform/Windowing/Menu.h"
#include "WindowFixture.h"

#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace Core::Windows;
using namespace WindowTests;
namespace Native = Platform::Windowing;
using Core::Types::String;

namespace
{
// What happened, by whom, on which thread.
struct Event
{
    std::string what;
    std::thread::id thread;
};

class Journal
{
public:
    void Add(std::string what)
    {
        std::lock_guard<std::mutex> guard(mutex);
        events.push_back({std::move(what), std::this_thread::get_id()});
    }
    std::vector<Event> Take()
    {
        std::lock_guard<std::mutex> guard(mutex);
        std::vector<Event> result;
        result.swap(events);
        return result;
    }

private:
    std::mutex mutex;
    std::vector<Event> events;
};

// Takes the actions it owns, enables them in every update cycle and notes what it is offered.
class OwningWindow : public Window
{
public:
    OwningWindow(std::string name, Journal& journal) : name(std::move(name)), journal(journal) {}
    void UpdateUserActions(WindowHandle& window, Window* menuOwner) override
    {
        journal.Add(name + " updates");
        for (UserAction* action : owned)
            action->SetEnabled(true);
        Window::UpdateUserActions(window, menuOwner);
    }
    bool OnUserAction(UserAction& action) override
    {
        for (UserAction* own : owned)
        {
            if (own == &action)
            {
                journal.Add(name + " runs " + action.GetName().ToUtf8String());
                return true;
            }
        }
        journal.Add(name + " declines " + action.GetName().ToUtf8String());
        return false;
    }
    std::vector<UserAction*> owned;

private:
    std::string name;
    Journal& journal;
};

Native::Rect Centre(const Native::Rect& rect)
{
    int x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
    return Native::Rect{x, y, x + 1, y + 1};
}

// Pumps this thread until the condition holds (or the wait is given up).
bool PumpUntil(const std::function<bool()>& condition)
{
    return TestSupport::WaitFor(condition, [] { Pump(); });
}

class ThreadDispatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        file = bar.AddSubmenu(String(u"File"));
        ASSERT_NE(file, nullptr);
        for (UserAction* action : {&viewAction, &mainAction, &nobodysAction})
            ASSERT_TRUE(file->AddAction(action));
        main = new OwningWindow("main", journal);
        main->owned = {&mainAction, &nobodysAction};
        ASSERT_TRUE(main->Create(WindowHandle(), String(u"Main"), 0, 40, 40, 500, 400));
        main->SetMenu(&bar);
        Native::ShowWindow(main->handle, Native::ShowCommands::Show);
        thread.reset(Core::WindowThread::CreateFrameThread(String(u"Views")));
        ASSERT_NE(thread, nullptr);
        view = new OwningWindow("view", journal);
        view->owned = {&viewAction};
        ASSERT_TRUE(view->CreateOnThread(thread.get(), WindowHandle(main->handle), String(), WindowFlags::Child, 10, 10,
                                         300, 200));
        struct Probe : Core::WindowThread::Action
        {
            std::thread::id id;
            void Run() override { id = std::this_thread::get_id(); }
        } probe;
        ASSERT_TRUE(thread->RunAction(probe));
        viewThread = probe.id;
        ASSERT_NE(viewThread, std::this_thread::get_id());
        // The focus in the view: its actions count first.
        Native::SetFocus(view->handle);
        ASSERT_TRUE(PumpUntil([&] { return viewAction.IsEnabled() && mainAction.IsEnabled(); }));
        // Nobody's action is the main window's only for the update cycle: it declines it.
        main->owned = {&mainAction};
        journal.Take();
    }
    void TearDown() override
    {
        Native::SetMenuIdleHook(nullptr);
        if (view != nullptr)
            view->Destroy();
        thread.reset();
        if (main != nullptr && Native::IsWindow(main->handle))
        {
            main->SetMenu(nullptr);
            main->Destroy();
        }
    }

    // Chooses the item of the File menu with a click, as a user does.
    void Choose(int position)
    {
        Native::SetMenuIdleHook([position](const std::vector<Native::WindowHandle>& open) {
            if (open.size() != 1)
                return false;
            Native::Rect target = Centre(Native::GetMenuItemRect(open[0], position));
            Native::Input::Click(target.left, target.top);
            return true;
        });
        Native::Rect target = Centre(Native::GetMenuBarItemRect(main->handle, 0));
        Native::Input::Click(target.left, target.top);
        Pump();
        Native::SetMenuIdleHook(nullptr);
    }

    std::vector<std::string> Seen(const std::vector<Event>& events, std::thread::id thread)
    {
        std::vector<std::string> seen;
        for (const Event& event : events)
            if (event.thread == thread)
                seen.push_back(event.what);
        return seen;
    }

    Journal journal;
    UserAction viewAction{String(u"Swing"), false, 't'};
    UserAction mainAction{String(u"Exit"), false, 'h'};
    UserAction nobodysAction{String(u"Cause crash"), false, 'k'};
    Menu bar{false};
    Menu* file = nullptr;
    OwningWindow* main = nullptr;
    OwningWindow* view = nullptr;
    std::unique_ptr<Core::WindowThread> thread;
    std::thread::id viewThread;
};

TEST_F(ThreadDispatch, AMenuChoiceRunsEachWindowsHandlerOnItsOwnThread)
{
    const std::thread::id mainThread = std::this_thread::get_id();
    const struct
    {
        int position;
        std::vector<std::string> onView;
        std::vector<std::string> onMain;
    } cases[] = {
        {0, {"view runs Swing"}, {}},
        {1, {"view declines Exit"}, {"main runs Exit"}},
        {2, {"view declines Cause crash"}, {"main declines Cause crash"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.position);
        Choose(c.position);
        const std::vector<Event> events = journal.Take();
        EXPECT_EQ(Seen(events, viewThread), c.onView);
        EXPECT_EQ(Seen(events, mainThread), c.onMain);
        EXPECT_EQ(events.size(), c.onView.size() + c.onMain.size());
    }
}

TEST_F(ThreadDispatch, AShortcutInTheViewReachesTheMainWindowOnTheMainThread)
{
    const std::thread::id mainThread = std::this_thread::get_id();
    // The keys go to the view's thread, which finds the action in the main window's menu bar.
    Native::Input::KeyDown(Native::Keys::Control);
    Native::Input::KeyDown('T');
    ASSERT_TRUE(PumpUntil([&] { return !Seen(journal.Take(), viewThread).empty(); }));
    Native::Input::KeyUp('T');
    Native::Input::KeyDown('H');
    std::vector<Event> events;
    ASSERT_TRUE(PumpUntil([&] {
        for (const Event& event : journal.Take())
            events.push_back(event);
        return !Seen(events, mainThread).empty();
    }));
    Native::Input::KeyUp('H');
    Native::Input::KeyUp(Native::Keys::Control);
    EXPECT_EQ(Seen(events, viewThread), std::vector<std::string>{"view declines Exit"});
    EXPECT_EQ(Seen(events, mainThread), std::vector<std::string>{"main runs Exit"});
}

TEST_F(ThreadDispatch, TheUpdateCycleSetsEachWindowsStatesOnItsOwnThread)
{
    const std::thread::id mainThread = std::this_thread::get_id();
    // A focus change within the main window starts a cycle; the menu's items follow what each window enabled.
    Native::SetFocus(main->handle);
    Native::SetFocus(view->handle);
    std::vector<Event> events;
    ASSERT_TRUE(PumpUntil([&] {
        for (const Event& event : journal.Take())
            events.push_back(event);
        return Seen(events, mainThread).size() >= 1;
    }));
    EXPECT_EQ(Seen(events, viewThread), std::vector<std::string>{"view updates"});
    EXPECT_EQ(Seen(events, mainThread), std::vector<std::string>{"main updates"});
    EXPECT_TRUE(viewAction.IsEnabled());
    EXPECT_TRUE(mainAction.IsEnabled());
    EXPECT_FALSE(nobodysAction.IsEnabled()) << "nobody enabled it in this cycle";
    Native::MenuItem item;
    ASSERT_TRUE(Native::GetMenuItem(file->GetNativeMenu(), 0, item));
    EXPECT_EQ(item.state & Native::MenuItemStates::Disabled, 0u);
    ASSERT_TRUE(Native::GetMenuItem(file->GetNativeMenu(), 2, item));
    EXPECT_EQ(item.state & Native::MenuItemStates::Disabled, Native::MenuItemStates::Disabled);
}

// The call waits for the other thread and serves its own queue meanwhile, so two threads that hand calls to each
// other both get through.
TEST_F(ThreadDispatch, CallsHandedBackAndForthDoNotBlock)
{
    std::vector<std::string> order;
    std::thread::id ranOn, innerRanOn;
    const Native::WindowHandle mainHandle = main->handle;
    ASSERT_TRUE(Window::RunOnWindowThread(view->handle, [&](Window& target) {
        ranOn = std::this_thread::get_id();
        order.push_back(target.handle == view->handle ? "view" : "?");
        EXPECT_TRUE(Window::RunOnWindowThread(mainHandle, [&](Window&) {
            innerRanOn = std::this_thread::get_id();
            order.push_back("main");
        }));
    }));
    EXPECT_EQ(ranOn, viewThread);
    EXPECT_EQ(innerRanOn, std::this_thread::get_id());
    EXPECT_EQ(order, (std::vector<std::string>{"view", "main"}));
    // A window that is gone is not reached.
    const Native::WindowHandle gone = view->handle;
    ASSERT_TRUE(view->Destroy());
    view = nullptr;
    bool ran = false;
    EXPECT_FALSE(Window::RunOnWindowThread(gone, [&](Window&) { ran = true; }));
    EXPECT_FALSE(ran);
}

// A main window that owns its menu bar, as the program's does (the menu goes before the action it shows).
class MenuOwner : public Window
{
public:
    MenuOwner()
    {
        if (Menu* file = bar.AddSubmenu(String(u"File")))
            file->AddAction(&exit);
    }
    UserAction exit{String(u"Exit"), false, 'h'};
    Menu bar{false};
};

// A child whose update cycle runs a call of the test's and nothing after it.
class CallingChild : public Window
{
public:
    void UpdateUserActions(WindowHandle&, Window*) override
    {
        if (call)
            std::exchange(call, nullptr)();
    }
    std::function<void()> call;
};

// The main window's update cycle waits for the focus window of another thread and serves the calls handed to it
// meanwhile; one of them destroys the main window, menu bar and all. The cycle then touches nothing of it.
TEST_F(ThreadDispatch, AWindowDestroyedWhileItsUpdateCycleWaitsIsLeftAlone)
{
    auto* owner = new MenuOwner;
    ASSERT_TRUE(owner->Create(WindowHandle(), String(u"Owner"), 0, 60, 60, 400, 300));
    owner->SetMenu(&owner->bar);
    Native::ShowWindow(owner->handle, Native::ShowCommands::Show);
    auto* child = new CallingChild;
    ASSERT_TRUE(child->CreateOnThread(thread.get(), WindowHandle(owner->handle), String(), WindowFlags::Child, 10, 10,
                                      200, 100));
    const Native::WindowHandle ownerHandle = owner->handle;
    child->call = [ownerHandle] { Window::RunOnWindowThread(ownerHandle, [](Window& target) { target.Destroy(); }); };
    // The focus moving into the child starts the owner's cycle, which hands its first part to the child's thread.
    Native::SetFocus(child->handle);
    EXPECT_TRUE(PumpUntil([&] { return !Native::IsWindow(ownerHandle); }));
    Pump();
}

} // namespace
