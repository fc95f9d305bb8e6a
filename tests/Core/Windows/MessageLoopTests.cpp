#include "Core/Windows/MessageLoop.h"

#include "Core/WindowThread.h"
#include "Core/Windows/Controls/Static.h"
#include "Core/Windows/Window.h"
#include "Platform/Windowing/Dialogs.h"
#include "Support/WaitFor.h"
#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

using namespace Core::Windows;
using namespace WindowTests;
namespace Native = Platform::Windowing;
using Core::Types::String;
using Core::Types::Composite::Vector2i;

namespace
{

// Counts the wheel turns it is given and says on which thread the last one came.
class WheelWindow : public Window
{
public:
    void OnMouse(WindowHandle& window, int kind, Vector2i, float wheelX, float, int) override
    {
        window.handled = false;
        if (kind != MouseKinds::Wheel)
            return;
        notches += wheelX / 2.0f;
        thread = std::this_thread::get_id();
        if (promise && !promised.exchange(true))
            promise->set_value(std::this_thread::get_id());
    }
    std::atomic<float> notches{0};
    std::thread::id thread;
    std::promise<std::thread::id>* promise = nullptr;
    std::atomic<bool> promised{false};
};

class WheelRedirection : public testing::Test
{
protected:
    void SetUp() override
    {
        // A failed creation has deleted the object: it is kept only once it has its window.
        auto* made = new Window();
        ASSERT_TRUE(made->Create(WindowHandle(), String(u"Main"), 0, 100, 100, 640, 480));
        main = made;
        Native::ShowWindow(main->handle, Native::ShowCommands::Show);
        left = new WheelWindow();
        ASSERT_TRUE(left->Create(WindowHandle(main->handle), String(), WindowFlags::Child, 10, 10, 150, 150));
        right = new WheelWindow();
        ASSERT_TRUE(right->Create(WindowHandle(main->handle), String(), WindowFlags::Child, 200, 10, 150, 150));
        label = Controls::Static::Create(WindowHandle(main->handle), String(u"Label"), false);
        ASSERT_NE(label, nullptr);
        Native::MoveWindow(label->GetWindowHandle().handle, 10, 200, 150, 40, true);
        Pump();
    }
    void TearDown() override
    {
        if (main != nullptr)
            main->Destroy();
        Pump();
    }

    // A wheel turn of one notch that the system gave the focus window, with the cursor at a client point of a
    // window (or at a screen point when the window is none).
    Native::Message WheelAt(Native::WindowHandle over, int x, int y)
    {
        if (over != Native::NoWindow)
            Native::ClientToScreen(over, x, y);
        Native::SetCursorPos(x, y);
        return Native::Message{Native::GetFocus(), Native::Messages::MouseWheel, std::uintptr_t(120) << 16,
                               Native::MakePoint(x, y)};
    }

    Window* main = nullptr;
    WheelWindow* left = nullptr;
    WheelWindow* right = nullptr;
    Controls::Static* label = nullptr;
};

TEST_F(WheelRedirection, TheToolkitWindowUnderTheCursorTakesTheWheelAndTheFocus)
{
    struct Case
    {
        const char* what;
        Native::WindowHandle over; // the cursor over it (none: outside every window)
        int x, y;
        Native::WindowHandle target; // who the message goes to afterwards
    };
    const Case cases[] = {
        {"over another toolkit window", right->handle, 75, 75, right->handle},
        {"inside the focus window itself", left->handle, 75, 75, left->handle},
        {"over a control of another class", label->GetWindowHandle().handle, 20, 20, left->handle},
        {"outside every window", Native::NoWindow, 1900, 1000, left->handle},
    };
    for (const Case& c : cases)
    {
        Native::SetFocus(left->handle);
        Native::Message message = WheelAt(c.over, c.x, c.y);
        EXPECT_TRUE(PreTranslateMessage(message)) << c.what;
        EXPECT_EQ(message.window, c.target) << c.what;
        EXPECT_EQ(Native::GetFocus(), c.target) << c.what;
        EXPECT_EQ(message.wParam, std::uintptr_t(120) << 16) << c.what;
    }
    // Dispatched where it now points, the wheel reaches the window under the cursor.
    Native::SetFocus(left->handle);
    Native::Message message = WheelAt(right->handle, 75, 75);
    ASSERT_TRUE(PreTranslateMessage(message));
    Native::DispatchMessage(message);
    EXPECT_EQ(right->notches.load(), 1.0f);
    EXPECT_EQ(left->notches.load(), 0.0f);
}

TEST_F(WheelRedirection, OtherMessagesPassUnchanged)
{
    Native::SetFocus(left->handle);
    for (std::uint32_t kind : {Native::Messages::MouseMove, Native::Messages::KeyDown, Native::Messages::Paint})
    {
        Native::Message message = WheelAt(right->handle, 75, 75);
        message.message = kind;
        EXPECT_TRUE(PreTranslateMessage(message));
        EXPECT_EQ(message.window, left->handle);
        EXPECT_EQ(Native::GetFocus(), left->handle);
    }
}

// The views live on a thread of their own: a wheel turned over one while the main window has the focus must be
// handled there, not by running the view's procedure on the main thread.
TEST_F(WheelRedirection, AWindowOfAnotherThreadGetsTheWheelOnItsOwnThread)
{
    std::unique_ptr<Core::WindowThread> thread(Core::WindowThread::CreateFrameThread(String(u"Views")));
    ASSERT_NE(thread, nullptr);
    auto* view = new WheelWindow();
    std::promise<std::thread::id> arrived;
    view->promise = &arrived;
    ASSERT_TRUE(view->CreateOnThread(thread.get(), WindowHandle(main->handle), String(), WindowFlags::Child, 380, 10,
                                     200, 200));

    Native::SetFocus(left->handle);
    Native::Message message = WheelAt(view->handle, 100, 100);
    EXPECT_FALSE(PreTranslateMessage(message)) << "the message went to the view's thread";
    EXPECT_EQ(Native::GetFocus(), view->handle);
    auto future = arrived.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_NE(future.get(), std::this_thread::get_id());
    EXPECT_EQ(view->notches.load(), 1.0f);
    EXPECT_EQ(left->notches.load(), 0.0f);

    // The view thread's own loop redirects too: a wheel it receives for the view while the cursor is over a
    // window of the main thread ends up there.
    int x = 75, y = 75;
    Native::ClientToScreen(right->handle, x, y);
    Native::SetCursorPos(x, y);
    Native::PostMessage(view->handle, Native::Messages::MouseWheel, std::uintptr_t(240) << 16, Native::MakePoint(x, y));
    TestSupport::WaitFor([&] { return right->notches.load() != 0.0f; }, Pump, std::chrono::seconds(5));
    EXPECT_EQ(right->notches.load(), 2.0f);
    EXPECT_EQ(right->thread, std::this_thread::get_id());
    EXPECT_EQ(view->notches.load(), 1.0f);

    ASSERT_TRUE(view->Destroy());
}

TEST(MessageBoxes, EveryBoxIsCountedAsAModalInteraction)
{
    std::int32_t depthInside = -1;
    Native::MessageBoxRequest seen;
    Native::SetMessageBoxHook([&](const Native::MessageBoxRequest& request) {
        depthInside = ModalDepth.load();
        seen = request;
        return Native::DialogResults::Ok;
    });
    const std::int32_t depth = ModalDepth.load();
    const std::int32_t ends = ModalEndCount.load();
    EXPECT_EQ(ShowMessageBox(WindowHandle(), String(u"Failed to load resources."), String(u"Startup error"),
                             Native::MessageBoxTypes::IconError),
              Native::DialogResults::Ok);
    Native::SetMessageBoxHook(nullptr);
    EXPECT_EQ(depthInside, depth + 1);
    EXPECT_EQ(ModalDepth.load(), depth);
    EXPECT_EQ(ModalEndCount.load(), ends + 1);
    EXPECT_EQ(seen.text, "Failed to load resources.");
    EXPECT_EQ(seen.caption, "Startup error");
    EXPECT_EQ(seen.type, Native::MessageBoxTypes::IconError);
    EXPECT_EQ(seen.owner, Native::NoWindow);
}

} // namespace
