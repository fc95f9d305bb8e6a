/*
 * Drives windows through creation, input, painting, modal loops and destruction, and compares what
 * their event handlers recorded with what the native layer reports. A window object is made with
 * new and belongs to its native window: a failed creation, Destroy or the end of a modal loop
 * deletes it. Whatever a test reads afterwards therefore lives in the test's own variables, which
 * the windows reach by reference or pointer. Posted work such as paints needs a Pump before it
 * shows, while size and destroy events have arrived when the call returns. Tests that expect no
 * top-level windows rely on earlier tests having destroyed theirs.
 */
#include "Core/Windows/Window.h"

#include "Core/WindowThread.h"
#include "Core/Windows/PaintContext.h"
#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace Core::Windows;
using namespace WindowTests;
namespace Native = Platform::Windowing;
using Core::Types::String;
using Core::Types::Composite::Vector2i;

namespace
{
// Records its events by name.
class RecordingWindow : public Window
{
public:
    // The log has to outlive the window, because the destructor still writes to it.
    explicit RecordingWindow(std::vector<std::string>& log, bool createSucceeds = true)
        : log(log), createSucceeds(createSucceeds)
    {
    }
    // This entry is how a test learns that the object is gone without touching its pointer.
    ~RecordingWindow() override { log.push_back("deleted"); }

    // Returning false refuses the window: its creation then reports false, after a destroy event
    // and the deletion of the object.
    bool OnCreate(WindowHandle&) override
    {
        log.push_back("create");
        return createSucceeds;
    }
    void OnSize(WindowHandle&, int width, int height) override
    {
        log.push_back("size " + std::to_string(width) + "x" + std::to_string(height));
    }
    void OnPaint(WindowHandle&, PaintContext& context) override
    {
        log.push_back("paint");
        context.deviceContext->FillRect(Native::GetClientRect(handle), 0x2040C0);
    }
    void OnDestroy(WindowHandle&) override { log.push_back("destroy"); }

    std::vector<std::string>& log;
    bool createSucceeds;
};
} // namespace

// Checks the log after each stage, so a late, doubled or early event fails at the stage that
// caused it.
TEST(WindowTests, EventsOfALifetimeComeInOrderAndDestroyingDeletesTheObject)
{
    std::vector<std::string> log;
    auto* window = new RecordingWindow(log);
    // The outer size goes in and the client size comes out in the size event: 300 - 2*8 = 284
    // wide, 200 - 2*8 - 23 = 161 high.
    ASSERT_TRUE(window->Create(WindowHandle(), String(u"Events"), 0, 100, 100, 300, 200));
    // Copied because Destroy deletes the object, while the handle is still needed to ask whether
    // the native window is gone.
    Native::WindowHandle handle = window->handle;
    ASSERT_TRUE(Native::IsWindow(handle));
    EXPECT_EQ(Window::FromHandle(handle), window);
    // A top-level window's frame: 8 pixels on each side and a 23-pixel caption.
    ASSERT_EQ(log, (std::vector<std::string>{"create", "size 284x161"}));

    Native::ShowWindow(handle, Native::ShowCommands::Show);
    // Showing only makes a paint due; it runs when the queue is pumped.
    Pump();
    ASSERT_EQ(log.back(), "paint");
    auto image = Native::CaptureWindow(handle);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Rgb(*image, 150, 100), 0x2040C0u) << "the client area shows what OnPaint drew";

    // NoMove makes the two zeros irrelevant. The size event comes within the call, so the log is
    // checked without a Pump: 400 - 16 = 384 wide, the height as before.
    Native::SetWindowPos(handle, 0, 0, 400, 200, Native::PositionFlags::NoMove);
    EXPECT_EQ(log.back(), "size 384x161");

    // From here on the window pointer dangles; only the copied handle may be used.
    EXPECT_TRUE(window->Destroy());
    EXPECT_FALSE(Native::IsWindow(handle));
    EXPECT_EQ(Window::FromHandle(handle), nullptr);
    // The resize queued a paint that never ran: the window went first.
    EXPECT_EQ(log, (std::vector<std::string>{"create", "size 284x161", "paint", "size 384x161", "destroy", "deleted"}));
}

// The native window already exists when the create handler runs, so a refusal has to take it down
// again. No size event comes in between.
TEST(WindowTests, ACreateHandlerThatFailsStillGetsDestroy)
{
    std::vector<std::string> log;
    auto* window = new RecordingWindow(log, false);
    EXPECT_FALSE(window->Create(WindowHandle(), String(u"Refused"), 0, -1, -1, 200, 100));
    EXPECT_EQ(log, (std::vector<std::string>{"create", "destroy", "deleted"}));
    EXPECT_TRUE(Native::GetTopLevelWindows().empty());

    // A child whose creation fails leaves its parent without it.
    std::vector<std::string> parentLog;
    auto* parent = new RecordingWindow(parentLog);
    ASSERT_TRUE(parent->Create(WindowHandle(), String(u"Parent"), 0, -1, -1, 200, 100));
    std::vector<std::string> childLog;
    // No pointer is kept: the failed Create deletes the object, and deleting it here as well would
    // free it twice.
    EXPECT_FALSE((new RecordingWindow(childLog, false))
                     ->Create(WindowHandle(parent->handle), String(), WindowFlags::Child, 0, 0, 50, 50));
    EXPECT_EQ(childLog, (std::vector<std::string>{"create", "destroy", "deleted"}));
    EXPECT_TRUE(Native::GetChildren(parent->handle).empty());
    parent->Destroy();
}

TEST(WindowTests, AFailedCreationLeavesNothingForTheCallerToDestroy)
{
    // However the creation fails, false comes back with the object already deleted and no window left, whether
    // the native window got as far as its Create message (and was destroyed) or never came to be.
    std::vector<std::string> parentLog;
    auto* parent = new RecordingWindow(parentLog);
    ASSERT_TRUE(parent->Create(WindowHandle(), String(u"Parent"), 0, -1, -1, 200, 100));
    // Gives a handle that was once valid and no longer names a window, for the child case below.
    Native::WindowHandle gone = Native::CreateMessageWindow([](const Native::Message&) { return 0; });
    ASSERT_TRUE(Native::DestroyWindow(gone));
    std::unique_ptr<Core::WindowThread> running(Core::WindowThread::CreateFrameThread(String(u"Views")));
    ASSERT_NE(running, nullptr);
    // Only constructed, so no thread runs behind it and a creation handed to it has to fail rather
    // than wait.
    Core::WindowThread notStarted(String(u"Idle"), 0);

    // One way for a creation to fail. The lambdas capture the test's locals by reference, so the
    // cases must not outlive them.
    struct Case
    {
        const char* what;
        bool createSucceeds;
        std::function<bool(Window&)> create;
        // The expected events. Just "deleted" means that no Create message was reached; "create"
        // and "destroy" before it mean that a native window existed for a moment.
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"refused by its create handler",
         false,
         [](Window& w) { return w.Create(WindowHandle(), String(u"Refused"), 0, -1, -1, 200, 100); },
         {"create", "destroy", "deleted"}},
        {"a child of a window that no longer exists",
         true,
         [&](Window& w) { return w.Create(WindowHandle(gone), String(), WindowFlags::Child, 0, 0, 50, 50); },
         {"deleted"}},
        {"refused on a window thread",
         false,
         [&](Window& w) {
             // The parent belongs to the test's thread and the child to the other one. The test
             // reads the log as soon as this call returns, so the object must be finished with by
             // then.
             return w.CreateOnThread(running.get(), WindowHandle(parent->handle), String(), WindowFlags::Child, 0, 0,
                                     50, 50);
         },
         {"create", "destroy", "deleted"}},
        {"on a window thread that does not run",
         true,
         [&](Window& w) { return w.CreateOnThread(&notStarted, WindowHandle(), String(u"Idle"), 0, -1, -1, 100, 100); },
         {"deleted"}},
        {"without a window thread",
         true,
         [](Window& w) { return w.CreateOnThread(nullptr, WindowHandle(), String(u"None"), 0, -1, -1, 100, 100); },
         {"deleted"}},
        {"a modal window refused by its create handler",
         false,
         [](Window& w) { return w.ShowModal(WindowHandle(), String(u"Refused"), 0, 200, 100); },
         {"create", "destroy", "deleted"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::string> log;
        // Ownership passes to the creation call. Since it fails, the reference is dead once the
        // call returns, and only the log is looked at.
        EXPECT_FALSE(c.create(*new RecordingWindow(log, c.createSucceeds)));
        EXPECT_EQ(log, c.log);
        // The parent must be the one top-level window left, so a half-made window from any case
        // would show up here.
        EXPECT_EQ(Native::GetTopLevelWindows(), std::vector<Native::WindowHandle>{parent->handle});
        EXPECT_TRUE(Native::GetChildren(parent->handle).empty());
    }
    // The failures leave the parent undisturbed: it has just its own creation and first size, 200
    // - 16 = 184 by 100 - 16 - 23 = 61.
    EXPECT_EQ(parentLog, (std::vector<std::string>{"create", "size 184x61"}));
    parent->Destroy();
}

namespace
{
// Counts presses of the left button, not releases, so a click adds one as soon as the button goes
// down.
class ClickCounter : public Window
{
public:
    int clicks = 0;
    std::vector<int> kinds;
    void OnMouse(WindowHandle&, int kind, Vector2i, float, float, int) override
    {
        kinds.push_back(kind);
        if (kind == MouseKinds::LeftDown)
            ++clicks;
    }
};

// A modal window that, once its loop runs, looks at the other windows, clicks one of them, posts a call to it and
// then asks to be closed. What it saw is written to the caller's record, since the object goes with its window.
struct ModalProbe
{
    // The start values are the opposite of what the test expects, so a probe that never ran cannot
    // pass for a good one.
    bool otherEnabled = true;
    bool anotherEnabled = true;
    bool selfEnabled = false;
    int depth = 0;
    bool called = false;
    bool deleted = false;
};

// Does its work in a timer event because OnCreate runs before the modal loop does; the first tick
// proves that the loop is delivering messages.
class ProbingModal : public Window
{
public:
    ProbingModal(ClickCounter* other, ClickCounter* another, ModalProbe& probe)
        : other(other), another(another), probe(probe)
    {
    }
    ~ProbingModal() override { probe.deleted = true; }
    bool OnCreate(WindowHandle&) override
    {
        Native::SetTimer(handle, 7, 1);
        return true;
    }
    void OnTimer(WindowHandle&, std::uintptr_t id) override
    {
        // A tick that was already queued may still arrive after KillTimer, so the flag keeps the
        // probe to a single run.
        if (id != 7 || probed)
            return;
        probed = true;
        Native::KillTimer(handle, 7);
        probe.otherEnabled = Native::IsWindowEnabled(other->handle);
        probe.anotherEnabled = Native::IsWindowEnabled(another->handle);
        probe.selfEnabled = Native::IsWindowEnabled(handle);
        probe.depth = ModalDepth.load();
        int x = 0, y = 0;
        ClientCentre(other->handle, x, y);
        Native::Input::Click(x, y);
        // The flag belongs to the test's record, not to this object, because the call runs after
        // this window has been deleted.
        other->PostCall([](void* flag, void*) { *static_cast<bool*>(flag) = true; }, &probe.called, nullptr);
        // Posted rather than closed directly, so that this handler returns before the window and
        // its object go.
        Native::PostMessage(handle, Native::Messages::Close, 0, 0);
    }
    ClickCounter* other;
    ClickCounter* another;
    ModalProbe& probe;
    bool probed = false;
};
} // namespace

// ShowModal blocks, so the state inside the loop comes from the probe and the state after it is
// read directly.
TEST(WindowTests, AModalLoopEndsOnCloseAndDisablesTheOtherWindowsMeanwhile)
{
    auto* first = new ClickCounter();
    auto* second = new ClickCounter();
    ASSERT_TRUE(first->Create(WindowHandle(), String(u"First"), 0, 10, 10, 300, 200));
    ASSERT_TRUE(second->Create(WindowHandle(), String(u"Second"), 0, 400, 10, 300, 200));
    Native::ShowWindow(first->handle, Native::ShowCommands::Show);
    Native::ShowWindow(second->handle, Native::ShowCommands::Show);
    // The focus goes to the second window, not to the modal's parent. Otherwise a focus simply
    // handed to the parent would look like one restored.
    Native::SetFocus(second->handle);
    Pump();

    ModalProbe probe;
    // The counter runs on across tests, so only the difference counts.
    std::int32_t endsBefore = ModalEndCount.load();
    auto* modal = new ProbingModal(first, second, probe);
    ASSERT_TRUE(modal->ShowModal(WindowHandle(first->handle), String(u"Modal"), WindowFlags::CenterOnParent, 200, 100));
    EXPECT_TRUE(probe.deleted) << "the modal window is destroyed when its loop ends";
    EXPECT_FALSE(probe.otherEnabled);
    EXPECT_FALSE(probe.anotherEnabled);
    EXPECT_TRUE(probe.selfEnabled);
    EXPECT_EQ(probe.depth, 1);
    EXPECT_EQ(ModalDepth.load(), 0);
    EXPECT_EQ(ModalEndCount.load(), endsBefore + 1);
    EXPECT_EQ(first->clicks, 0) << "a disabled window gets no mouse input";
    EXPECT_TRUE(Native::IsWindowEnabled(first->handle));
    EXPECT_TRUE(Native::IsWindowEnabled(second->handle));
    EXPECT_EQ(Native::GetFocus(), second->handle) << "the focus goes back where it was";
    EXPECT_FALSE(probe.called) << "private messages of other windows wait until the loop has ended";
    // With the loop over, the call posted to the first window is delivered by ordinary pumping.
    Pump();
    EXPECT_TRUE(probe.called);

    first->Destroy();
    second->Destroy();
}

namespace
{
// A view living on a window thread: reports the threads its events run on.
class ThreadView : public Window
{
public:
    // A promise takes one value and throws on a second, hence the seen flags that let just the
    // first event through.
    std::promise<std::thread::id> mouse;
    std::promise<std::thread::id> key;
    // Must be set before the window is created, since OnDestroy uses it without a check. It points
    // to a promise outside the view because the view is deleted with its window.
    std::promise<std::thread::id>* destroyed = nullptr;
    bool mouseSeen = false, keySeen = false;
    void OnMouse(WindowHandle&, int kind, Vector2i, float, float, int) override
    {
        if (kind == MouseKinds::LeftDown && !mouseSeen)
        {
            mouseSeen = true;
            mouse.set_value(std::this_thread::get_id());
        }
    }
    void OnKey(WindowHandle&, int key, bool down, int) override
    {
        if (down && key == 13 && !keySeen)
        {
            keySeen = true;
            // The parameter hides the member of the same name, so this-> is required.
            this->key.set_value(std::this_thread::get_id());
        }
    }
    void OnDestroy(WindowHandle& window) override
    {
        window.handled = false;
        destroyed->set_value(std::this_thread::get_id());
    }
};

// Waiting does not take the value; the caller still calls get(), which works once per future.
template <typename T> bool Ready(std::future<T>& future)
{
    // A fault shows as a failed wait instead of a hang; the normal path is over in a few frames.
    return future.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
}
} // namespace

TEST(WindowTests, AWindowMadeOnAWindowThreadGetsItsInputOnThatThread)
{
    std::unique_ptr<Core::WindowThread> thread(Core::WindowThread::CreateFrameThread(String(u"Views")));
    ASSERT_NE(thread, nullptr);
    auto* main = new ClickCounter();
    ASSERT_TRUE(main->Create(WindowHandle(), String(u"Main"), 0, 100, 100, 500, 400));
    Native::ShowWindow(main->handle, Native::ShowCommands::Show);
    Pump();

    auto* view = new ThreadView();
    std::promise<std::thread::id> destroyed;
    view->destroyed = &destroyed;
    // The futures are taken before the view exists on the other thread, so no event there can run
    // while they are being fetched.
    auto mouse = view->mouse.get_future();
    auto key = view->key.get_future();
    ASSERT_TRUE(
        view->CreateOnThread(thread.get(), WindowHandle(main->handle), String(), WindowFlags::Child, 20, 20, 200, 150));
    EXPECT_EQ(view->GetWindowThread(), thread.get());
    EXPECT_EQ(Native::GetParent(view->handle), main->handle);
    EXPECT_FALSE(Native::IsWindowOfCurrentThread(view->handle));

    int x = 0, y = 0;
    // The view's centre is at 20 + 100 = 120, 20 + 75 = 95 in the main window, so the click would
    // hit the main window if the view were not there.
    ClientCentre(view->handle, x, y);
    Native::Input::Click(x, y);
    ASSERT_TRUE(Ready(mouse));
    std::thread::id mouseThread = mouse.get();
    EXPECT_NE(mouseThread, std::this_thread::get_id());
    EXPECT_EQ(main->clicks, 0) << "the click went to the view, not to its parent";

    // Keys go to the focused window, so the view needs the focus before Return is sent.
    Native::SetFocus(view->handle);
    Native::Input::Key(Native::Keys::Return);
    ASSERT_TRUE(Ready(key));
    std::thread::id viewThread = key.get();
    EXPECT_EQ(viewThread, mouseThread);

    auto destroyedOn = destroyed.get_future();
    ASSERT_TRUE(main->Destroy()) << "destroying the parent destroys the view on its own thread";
    ASSERT_TRUE(Ready(destroyedOn));
    EXPECT_EQ(destroyedOn.get(), viewThread);
    // The thread ends last, after the window living on it has been destroyed.
    thread.reset();
}

namespace
{
// Posts quit from inside its own modal loop.
class QuittingModal : public Window
{
public:
    // The timer delays the quit until the modal loop is running; posted from here, it would come
    // before the loop.
    bool OnCreate(WindowHandle&) override
    {
        Native::SetTimer(handle, 1, 1);
        return true;
    }
    void OnTimer(WindowHandle&, std::uintptr_t) override
    {
        Native::KillTimer(handle, 1);
        Native::PostQuitMessage(3);
    }
};
} // namespace

// The modal loop must not swallow the quit, or the loop around it would never end. The exit code
// has to survive too: 3 is posted and 3 is found in wParam.
TEST(WindowTests, AQuitInsideAModalLoopEndsItAndReachesTheOuterLoop)
{
    ASSERT_TRUE((new QuittingModal())->ShowModal(WindowHandle(), String(u"Quitting"), 0, 200, 100));
    EXPECT_EQ(ModalDepth.load(), 0);
    EXPECT_TRUE(Native::GetTopLevelWindows().empty()) << "the modal window was destroyed";
    Native::Message message;
    ASSERT_TRUE(Native::PeekMessage(message, Native::NoWindow, 0, 0, true));
    EXPECT_EQ(message.message, Native::Messages::Quit);
    EXPECT_EQ(message.wParam, 3u);
}

namespace
{
// Paints a bar across the top of its client area when asked to, else leaves the painting to the base.
class PaintingWindow : public Window
{
public:
    explicit PaintingWindow(bool paints) : paints(paints) {}
    // Public and changeable, so a test can stop the drawing between two paints of the same window.
    bool paints;
    int paintCalls = 0;
    void OnPaint(WindowHandle& window, PaintContext& context) override
    {
        // Counted before the branch, so paints left to the base count as well.
        ++paintCalls;
        if (!paints)
        {
            window.handled = false;
            return;
        }
        context.deviceContext->FillRect(Native::Rect{0, 0, 40, 10}, 0x112233);
    }
};
} // namespace

// Each case reads one pixel inside the bar and one outside it. Where the handler does not paint,
// both must show the same background.
TEST(WindowTests, PaintingFollowsTheCreationFlags)
{
    using Platform::Paint::GetSystemColor;
    using Platform::Paint::SystemColor;
    struct Case
    {
        std::uint32_t flags;
        bool paints;
        std::uint32_t bar;        // pixel inside the painted bar
        std::uint32_t background; // pixel outside it
    };
    const std::uint32_t face = GetSystemColor(SystemColor::ButtonFace);
    const Case cases[] = {
        // Not handled, framed: the window colour fills the client area.
        {WindowFlags::Framed, false, GetSystemColor(SystemColor::Window), GetSystemColor(SystemColor::Window)},
        {WindowFlags::Framed, true, 0x112233, face},
        // Double-buffered: drawn into the back buffer, then copied (the buffer starts transparent black).
        {WindowFlags::DoubleBuffered, true, 0x112233, 0x000000},
        // The workspace background and the class background from the erase that the default painting runs.
        {WindowFlags::WorkspaceBackground, false, GetSystemColor(SystemColor::AppWorkspace),
         GetSystemColor(SystemColor::AppWorkspace)},
        {0, false, face, face},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        auto* window = new PaintingWindow(c.paints);
        // Borderless is added to each case so that the client area starts one pixel in, without a
        // caption.
        ASSERT_TRUE(window->Create(WindowHandle(), String(u"Paint"), c.flags | WindowFlags::Borderless, 0, 0, 100, 60));
        Native::ShowWindow(window->handle, Native::ShowCommands::Show);
        Pump();
        // Exactly one: a window still marked for painting afterwards would be painted again by the
        // same Pump.
        EXPECT_EQ(window->paintCalls, 1);
        EXPECT_FALSE(Native::HasUpdate(window->handle)) << "handled or not, the window is painted afterwards";
        auto image = Native::CaptureWindow(window->handle);
        ASSERT_NE(image, nullptr);
        // One pixel of border around the client area.
        EXPECT_EQ(Rgb(*image, 1 + 5, 1 + 5), c.bar);
        // Client point 70,40 lies outside the 40x10 bar and 5,5 inside it; the border shifts both
        // by one in the captured image.
        EXPECT_EQ(Rgb(*image, 1 + 70, 1 + 40), c.background);
        window->Destroy();
    }

    // The double buffer is kept between paints (what an earlier paint drew is still in it) and made again only
    // for a new size.
    auto* buffered = new PaintingWindow(true);
    ASSERT_TRUE(buffered->Create(WindowHandle(), String(u"Buffered"),
                                 WindowFlags::DoubleBuffered | WindowFlags::Borderless, 0, 0, 100, 60));
    Native::ShowWindow(buffered->handle, Native::ShowCommands::Show);
    Pump();
    // With drawing off, a bar that still shows after the next paint can only come from the kept
    // buffer.
    buffered->paints = false;
    Native::InvalidateRect(buffered->handle, nullptr, false);
    Pump();
    EXPECT_EQ(buffered->paintCalls, 2);
    EXPECT_EQ(Rgb(*Native::CaptureWindow(buffered->handle), 6, 6), 0x112233u);
    // Going from 100 to 120 wide forces a new buffer. As the handler still draws nothing, the
    // pixel that was 0x112233 turns black.
    Native::SetWindowPos(buffered->handle, 0, 0, 120, 60, Native::PositionFlags::NoMove);
    Pump();
    EXPECT_EQ(buffered->paintCalls, 3);
    EXPECT_EQ(Rgb(*Native::CaptureWindow(buffered->handle), 6, 6), 0x000000u);
    buffered->Destroy();
}
