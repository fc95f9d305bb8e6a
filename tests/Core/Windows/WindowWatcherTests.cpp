/*
 * Checks who is told when a window loses the focus or is destroyed, and that a watcher may leave
 * the list while being told. The watchers write into one list owned by the test, which shows the
 * order between them and outlasts the window. Windows are made with new and go with Destroy.
 */
#include "Core/Windows/Window.h"
#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Core::Windows;
using namespace WindowTests;
namespace Native = Platform::Windowing;
using Core::Types::String;

namespace
{
struct Watcher : WindowWatcher
{
    std::string name;
    // Shared by the watchers of a test and set before they are added, since the handlers use it
    // unchecked.
    std::vector<std::string>* heard = nullptr;
    // When set, the watcher takes itself off that window's list in the middle of a notification.
    Window* removeOnFocusLoss = nullptr;
    void WindowFocusLost(Window&) override
    {
        heard->push_back(name + " focus");
        if (removeOnFocusLoss != nullptr)
            removeOnFocusLoss->RemoveWatcher(this);
    }
    void WindowDestroying(Window& window) override
    {
        heard->push_back(name + " destroying");
        // Already off the list: removing itself again is harmless.
        window.RemoveWatcher(this);
    }
};

// Returns null on failure without a delete, because the failed Create has already deleted the
// object.
Window* MakeWindow(const char16_t* title)
{
    auto* window = new Window();
    if (!window->Create(WindowHandle(), String(title), 0, 100, 100, 300, 200))
        return nullptr;
    return window;
}
} // namespace

TEST(WindowWatcherTests, WatchersHearFocusLossesInOrderAndTheDestructionOnce)
{
    std::vector<std::string> heard;
    Watcher first, second;
    first.name = "first";
    second.name = "second";
    first.heard = second.heard = &heard;
    Window* window = MakeWindow(u"Watched");
    Window* other = MakeWindow(u"Other");
    ASSERT_NE(window, nullptr);
    ASSERT_NE(other, nullptr);
    window->AddWatcher(&first);
    window->AddWatcher(&second);
    window->AddWatcher(&first); // once only

    Native::SetFocus(window->handle);
    Pump();
    EXPECT_TRUE(heard.empty()) << "gaining the focus tells nobody";
    Native::SetFocus(other->handle);
    Pump();
    EXPECT_EQ(heard, (std::vector<std::string>{"first focus", "second focus"}));

    // A watcher that removes itself while it is told hears nothing more; the destruction reaches the others.
    heard.clear();
    // The first loss still reaches both, as the entry is written before the removal; the second
    // reaches just the second watcher. That makes three entries, not four.
    first.removeOnFocusLoss = window;
    Native::SetFocus(window->handle);
    Native::SetFocus(other->handle);
    Pump();
    Native::SetFocus(window->handle);
    Native::SetFocus(other->handle);
    Pump();
    EXPECT_EQ(heard, (std::vector<std::string>{"first focus", "second focus", "second focus"}));

    heard.clear();
    window->Destroy();
    EXPECT_EQ(heard, (std::vector<std::string>{"second destroying"}));
    other->Destroy();
}

TEST(WindowWatcherTests, ARemovedWatcherHearsNothing)
{
    std::vector<std::string> heard;
    Watcher watcher;
    watcher.name = "watcher";
    watcher.heard = &heard;
    Window* window = MakeWindow(u"Watched");
    ASSERT_NE(window, nullptr);
    window->AddWatcher(&watcher);
    window->RemoveWatcher(&watcher);
    Native::SetFocus(window->handle);
    // Takes the focus away without another window; a watcher still on the list would record a loss
    // here.
    Native::SetFocus(Native::NoWindow);
    Pump();
    window->Destroy();
    EXPECT_TRUE(heard.empty());
}
