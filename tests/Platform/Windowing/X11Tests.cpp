/*
 * Runs the windowing layer's X11 backend against an Xvfb server and compares two views of the same
 * state: what the layer reports about its windows, focus and monitors, and what the server tells
 * xdotool, xprop, xwininfo, import or a separate Xlib connection. The fixture brings up a server
 * for a test and takes it down last, after the windows and the backend. Test windows share one
 * procedure, which appends input to a global list under a mutex. A test then waits on that list,
 * pumping messages itself when it owns the window and blocking when another thread serves it.
 * Changes made through the layer reach the server asynchronously, so Synchronise comes between a
 * change and a look at the server.
 */
#include "Platform/Windowing/X11.h"

#include "Platform/Windowing/Capture.h"
#include "Platform/Windowing/Cursors.h"
#include "Platform/Windowing/Input.h"
#include "Platform/Windowing/Menu.h"
#include "Platform/Windowing/MessageQueue.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"
#include "Support/WaitFor.h"
#include "Support/Xvfb.h"

#include <gtest/gtest.h>

// After gtest, whose names Xlib's macros would replace.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include "Support/ShownCursor.h"
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace W = Platform::Windowing;
using Platform::Paint::Rect;

namespace
{
// Milliseconds any wait of these tests may take. Waits end as soon as their condition holds; the limit is generous
// because the X server, xdotool and the sanitised tests share a loaded machine.
constexpr int Limit = 10000;

// One recorded message together with the thread that ran the procedure, so a test can check that
// input was handled on the window's own thread.
struct Seen
{
    W::WindowHandle window;
    std::uint32_t message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    std::thread::id thread;
};

// Guards the list below, which window procedures on different threads append to while the test
// thread reads it. SetUp empties the list, so it holds one test's messages only.
std::mutex seenMutex;
std::condition_variable seenChanged;
std::vector<Seen> seen;

// Input, close requests and DPI changes: what the tests look for.
bool IsRecorded(std::uint32_t message)
{
    // Both ranges are inclusive and rest on the numeric order of the message constants. A message
    // outside them is recorded only if it is named here, and waiting for one that is not recorded
    // would just run into the limit.
    return (message >= W::Messages::KeyDown && message <= W::Messages::Char) ||
           (message >= W::Messages::LeftButtonDown && message <= W::Messages::MouseWheel) ||
           message == W::Messages::Close || message == W::Messages::DpiChanged;
}

// Paints its client area in one colour with a line of text; records the input it receives.
std::intptr_t Procedure(W::WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (IsRecorded(message))
    {
        // The lock covers the append and the notification and is gone before painting or the
        // default handling starts. The mutex is not recursive, so a message sent back into this
        // procedure from there would otherwise lock it a second time on the same thread.
        std::lock_guard lock(seenMutex);
        seen.push_back(Seen{window, message, wParam, lParam, std::this_thread::get_id()});
        seenChanged.notify_all();
    }
    if (message == W::Messages::Close)
        return 0; // kept open: the test looks at the message only
    if (message == W::Messages::Paint)
    {
        // Without a canvas nothing is drawn, yet the message still counts as handled.
        if (auto canvas = W::BeginPaint(window))
        {
            Rect client = W::GetClientRect(window);
            canvas->FillRect(client, 0x3060A0);
            // The block runs from 10 to 60 across and from 10 to 40 down in client coordinates.
            // The client point (20, 20) lies inside it, and the first test reads this colour back
            // there.
            canvas->FillRect(Rect{10, 10, 60, 40}, 0xF0C020);
            canvas->SetTextColor(0xFFFFFF);
            Rect line{10, 50, client.right - 10, 80};
            canvas->DrawText("Showdeck on X", line, Platform::Paint::TextFlags::SingleLine);
        }
        return 0;
    }
    return W::DefWindowProc(window, message, wParam, lParam);
}

void RegisterTestClass()
{
    // The initialiser runs once per process: the first test registers the class and later ones
    // only look at the stored result. The registration therefore has to outlast the backend being
    // stopped and started between tests.
    static bool done = [] {
        W::WindowClass windowClass;
        windowClass.name = "X11TestWindow";
        windowClass.procedure = Procedure;
        // The click test relies on this style: it expects the second press of a quick pair as a
        // double click and not as another button-down.
        windowClass.style = W::ClassStyles::DoubleClicks;
        return W::RegisterClass(windowClass);
    }();
    // A fatal assertion returns from this function only, so SetUp carries on after it. Google Test
    // sees the recorded failure and does not run the test body.
    ASSERT_TRUE(done);
}

// Dispatches the calling thread's messages until the condition holds or the limit passes.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = Limit)
{
    // The queue is the calling thread's, so pumping here does nothing for a window served by
    // WindowOnItsOwnThread. Tests with such a window block in WaitForSeen for its messages.
    auto queue = W::MessageQueue::Current();
    return TestSupport::WaitFor(
        condition,
        [&] {
            W::Message message;
            // Takes messages off the queue until it is empty before waiting again, so a burst of
            // input is handled in one go.
            while (queue->Peek(message, W::NoWindow, 0, 0, true))
            {
                W::TranslateMessage(message);
                W::DispatchMessage(message);
            }
            // The wait is kept short because some conditions change without a message for this
            // thread, such as an atomic flag set by another one, and have to be looked at again
            // soon.
            queue->Wait(5);
        },
        std::chrono::milliseconds(timeoutMs));
}

// Waits, without dispatching, until some recorded messages satisfy the condition.
bool WaitForSeen(const std::function<bool(const std::vector<Seen>&)>& condition)
{
    std::unique_lock lock(seenMutex);
    // The condition runs with seenMutex held, so it must use the list it is given; calling SeenOf
    // or TypedInto from it would lock the mutex twice. It is tested before the first wait, so
    // messages that came in earlier count too. At the limit the result is its last value.
    return seenChanged.wait_for(lock, std::chrono::milliseconds(Limit), [&] { return condition(seen); });
}

// Returns copies, in the order the messages were recorded, so the caller can look through them
// without the lock while other threads go on recording.
std::vector<Seen> SeenOf(W::WindowHandle window, std::uint32_t message)
{
    std::lock_guard lock(seenMutex);
    std::vector<Seen> result;
    for (const Seen& entry : seen)
        if (entry.window == window && entry.message == message)
            result.push_back(entry);
    return result;
}

// Makes a window of the class RegisterTestClass registers, visible whatever style is passed.
// Position and size are those of the whole window on the screen; the client area starts further
// in, which is why tests convert their points with ClientToScreen. Call it on the thread that will
// serve the window's messages.
W::WindowHandle MakeWindow(int x, int y, int width, int height, std::uint32_t style = W::Styles::Caption)
{
    return W::CreateWindow(0, "X11TestWindow", "X11 test", style | W::Styles::Visible, x, y, width, height, W::NoWindow,
                           0, nullptr);
}

// A test window made on a thread of its own and served there by a message loop that translates and dispatches; a
// hook sees every message first and keeps it from the loop by returning true. The loop ends when the object goes.
class WindowOnItsOwnThread
{
public:
    using Hook = std::function<bool(const W::Message& message)>;
    explicit WindowOnItsOwnThread(Hook hook = nullptr) : hook(std::move(hook))
    {
        // Started in the constructor's body, when the members are initialised, because the new
        // thread uses them at once.
        thread = std::thread([this] {
            threadId = std::this_thread::get_id();
            queue = W::MessageQueue::Current();
            window = MakeWindow(100, 100, 300, 200);
            // Set last on purpose. threadId and queue are plain members, and this atomic store,
            // read by the waiting side, is what makes them visible to other threads. It is set
            // even when no window could be made; the handle then still equals NoWindow and Ready
            // returns false.
            ready = true;
            W::Message message;
            while (W::GetMessage(message))
            {
                // A message the hook keeps is not translated either, so a key held back here would
                // produce no character. An empty hook lets everything through.
                if (this->hook && this->hook(message))
                    continue;
                W::TranslateMessage(message);
                W::DispatchMessage(message);
            }
            // Destroyed on the thread that made it, since the fixture's TearDown only destroys
            // windows of the thread it runs on.
            W::DestroyWindow(window);
        });
    }
    ~WindowOnItsOwnThread()
    {
        // The queue pointer may be read only after ready is set, because the thread writes it
        // before that. The posted quit makes GetMessage return false, which ends the loop and lets
        // the join below return.
        if (PumpUntil([&] { return ready.load(); }) && queue)
            queue->PostQuit(0);
        thread.join();
    }
    // Serves the calling thread's messages until the window is made; false when it could not be.
    bool Ready()
    {
        return PumpUntil([&] { return ready.load(); }) && window.load() != W::NoWindow;
    }
    // Use these two after Ready has returned true. Before that the handle may still be NoWindow,
    // and the thread may be writing its id at that moment.
    W::WindowHandle Window() const { return window; }
    std::thread::id ThreadId() const { return threadId; }

private:
    Hook hook;
    std::thread::id threadId;
    std::shared_ptr<W::MessageQueue> queue;
    std::atomic<W::WindowHandle> window{W::NoWindow};
    std::atomic<bool> ready{false};
    std::thread thread;
};

// The characters the window received, in order.
std::u16string TypedInto(W::WindowHandle window)
{
    std::u16string typed;
    // A Char message contributes one UTF-16 unit, the low 16 bits of its wParam.
    for (const Seen& s : SeenOf(window, W::Messages::Char))
        typed.push_back(static_cast<char16_t>(s.wParam));
    return typed;
}

// Reads a binary PPM (P6, maxval 255).
bool ReadPpm(const std::string& path, int& width, int& height, std::vector<unsigned char>& rgb)
{
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    // The header is checked before anything is allocated, so the buffer is at most 8192 x 8192 x 3
    // bytes, 192 MiB. A comment line in the header makes the number extraction fail and the file
    // is refused.
    if (!(file >> magic >> width >> height >> maxValue) || magic != "P6" || maxValue != 255 || width <= 0 ||
        height <= 0 || width > 8192 || height > 8192)
        return false;
    // Exactly one whitespace byte separates the header from the pixels. Skipping whitespace with
    // the stream operator instead could swallow first pixel bytes that happen to have the value of
    // a space or a newline.
    file.get();
    rgb.resize(static_cast<std::size_t>(width) * height * 3);
    file.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    // A file cut short is refused, while bytes after the last pixel are ignored.
    return file.gcount() == static_cast<std::streamsize>(rgb.size());
}

// Returns xprop's text for one property. The text repeats the property's name even when the window
// does not have it, so callers search for a value, such as FULLSCREEN, and not for the name they
// asked about.
std::string Property(const Support::Xvfb& server, unsigned long window, const std::string& name)
{
    return server.Run("xprop -id " + std::to_string(window) + " " + name + " 2>/dev/null");
}

// What xwininfo reports about a window. The values start at -1, so a missing answer is not
// mistaken for a window at the origin.
struct Geometry
{
    int x = -1, y = -1, width = -1, height = -1;
    bool viewable = false;
};

Geometry GeometryOf(const Support::Xvfb& server, unsigned long window)
{
    std::string info = server.Run("xwininfo -id " + std::to_string(window) + " 2>/dev/null");
    Geometry geometry;
    // Looks for the first occurrence of the label and reads the number after it; atoi skips the
    // padding and stops at the line's end, so "Width: 320" gives 320. The search is
    // case-sensitive, which keeps "Width:" from matching the "Border width:" line.
    auto field = [&](const std::string& label) {
        auto at = info.find(label);
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + label.size());
    };
    geometry.x = field("Absolute upper-left X:");
    geometry.y = field("Absolute upper-left Y:");
    geometry.width = field("Width:");
    geometry.height = field("Height:");
    // X calls a window viewable when it and its ancestors are mapped, so this turns false once the
    // window is unmapped.
    geometry.viewable = info.find("IsViewable") != std::string::npos;
    return geometry;
}

// Brings up a server for the test but leaves the backend stopped. Some tests first publish
// properties or monitors for the backend to find at its start, and one chooses the backend through
// the DISPLAY variable, so the test decides when to start it.
class X11Backend : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping returns from SetUp and the test body does not run, but TearDown still does. It
        // then meets a null server and a backend that was not started.
        if (!Support::Xvfb::IsInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
        RegisterTestClass();
        server = std::make_unique<Support::Xvfb>();
        ASSERT_FALSE(server->Display().empty()) << "Xvfb did not come up";
        {
            // Some conditions count messages over the whole list and not for one window, so
            // entries left by an earlier test would satisfy them too soon.
            std::lock_guard lock(seenMutex);
            seen.clear();
        }
    }

    void Start() { ASSERT_TRUE(W::X11::Start(server->Display())); }

    // Puts the pointer over a window of ours, which shows the layer's cursor, and opens a connection that reads the
    // shown cursor back through XFixes. Null when that cannot be done: a failure, or a skip when the server has no
    // XFixes.
    Display* PointAtOurWindow()
    {
        // The window spans 50 to 350 across and 50 to 250 down, so the pointer position (150, 150)
        // below is inside it. Synchronise comes first so that the window is on the server when the
        // pointer arrives.
        bool ok = MakeWindow(50, 50, 300, 200) != W::NoWindow && W::X11::Synchronise(Limit);
        if (ok)
            server->Run("xdotool mousemove 150 150", &ok);
        Display* display = ok ? XOpenDisplay(server->Display().c_str()) : nullptr;
        if (display == nullptr)
        {
            // The ASSERT macros return without a value and cannot be used in a function that
            // returns a pointer, so the failure is added by hand.
            ADD_FAILURE() << "no window under the pointer, or no connection";
            return nullptr;
        }
        int eventBase = 0, errorBase = 0;
        if (!XFixesQueryExtension(display, &eventBase, &errorBase))
        {
            XCloseDisplay(display);
            // GTEST_SKIP also returns without a value, so it sits in a lambda of its own. It
            // leaves only that lambda; the null below is what tells the test to stop.
            [] { GTEST_SKIP() << "the server has no XFixes"; }();
            return nullptr;
        }
        // The connection now belongs to the test, which closes it at its end.
        return display;
    }

    void TearDown() override
    {
        // Windows go while the backend still runs, and windows of other threads are left to their
        // own thread.
        for (W::WindowHandle window : W::GetTopLevelWindows())
            if (W::IsWindowOfCurrentThread(window))
                W::DestroyWindow(window);
        // The backend lets go of its connection before the server ends, as Xlib by default ends
        // the process when a connection breaks. Stop is called here whether or not the backend was
        // started, and again after a test that stopped it itself.
        W::X11::Stop();
        server.reset();
    }

    std::unique_ptr<Support::Xvfb> server;
};

// Looks at one window in three ways: the geometry and title other clients read, the pixels of a
// screenshot of the root window, and the picture CaptureWindow gives without the server.
TEST_F(X11Backend, AWindowMapsWhereTheTableHasItAndShowsItsHeadlessPicture)
{
    Start();
    W::WindowHandle window = MakeWindow(50, 60, 320, 200);
    ASSERT_NE(window, W::NoWindow);
    // The native window is asked for only after the backend has caught up with the window table;
    // before that there may be none to find.
    ASSERT_TRUE(W::X11::Synchronise(Limit));
    unsigned long native = W::X11::GetNativeWindow(window);
    ASSERT_NE(native, 0u);
    Geometry geometry = GeometryOf(*server, native);
    EXPECT_TRUE(geometry.viewable);
    EXPECT_EQ(geometry.x, 50);
    EXPECT_EQ(geometry.y, 60);
    EXPECT_EQ(geometry.width, 320);
    EXPECT_EQ(geometry.height, 200);
    // xprop prints strings in quotes, so including them in the search matches the whole title and
    // not a part of a longer one.
    EXPECT_NE(Property(*server, native, "_NET_WM_NAME").find("\"X11 test\""), std::string::npos);

    auto expected = W::CaptureWindow(window);
    ASSERT_TRUE(expected);
    std::string path = ::testing::TempDir() + "x11-window.ppm";
    bool ok = false;
    // The crop is exactly the window's rectangle, and +repage drops its offset so the picture is
    // 320 x 200 by itself. Eight bits per channel give the maximum value of 255 that ReadPpm
    // insists on.
    server->Run("import -window root -crop 320x200+50+60 +repage -depth 8 ppm:" + path, &ok);
    ASSERT_TRUE(ok) << "import failed";
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    ASSERT_TRUE(ReadPpm(path, width, height, rgb));
    ASSERT_EQ(width, expected->Width());
    ASSERT_EQ(height, expected->Height());
    int off = 0, worst = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            std::uint32_t pixel = expected->GetPixel(x, y);
            const unsigned char* got = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            // GetPixel has red in bits 16 to 23, green in 8 to 15 and blue in the lowest eight,
            // while the PPM stores red, green and blue as bytes. The background 0x3060A0 is thus
            // compared as 48, 96 and 160. The largest of the three differences stands for the
            // pixel.
            int difference =
                std::max({std::abs(int((pixel >> 16) & 0xFF) - got[0]), std::abs(int((pixel >> 8) & 0xFF) - got[1]),
                          std::abs(int(pixel & 0xFF) - got[2])});
            worst = std::max(worst, difference);
            if (difference > 8)
                ++off;
        }
    // A pixel is off when one channel differs by more than 8. Of the 64,000 pixels, 320 may be
    // off, half a percent; the worst difference is printed to show how far a failure is from
    // passing.
    EXPECT_LE(off, width * height / 200) << "worst channel difference " << worst;
    // Part of the picture is the yellow block the window painted.
    int x = 0, y = 0;
    // Turns the client area's origin into screen coordinates. Less the frame's corner, that is the
    // client area's offset inside the captured picture, which includes the frame; 20 further in
    // each direction lands in the yellow block.
    W::ClientToScreen(window, x, y);
    Rect frame = W::GetWindowRect(window);
    std::uint32_t block = expected->GetPixel(x - frame.left + 20, y - frame.top + 20);
    EXPECT_EQ(block & 0xFFFFFF, 0xF0C020u);

    // Hiding the window unmaps it.
    W::ShowWindow(window, W::ShowCommands::Hide);
    ASSERT_TRUE(W::X11::Synchronise(Limit));
    EXPECT_FALSE(GeometryOf(*server, native).viewable);
}

// The window belongs to another thread, so this thread does not pump for it but blocks until the
// list has what it needs. The thread ids recorded with the messages then show where they were
// handled.
TEST_F(X11Backend, ClicksTypingAndTheWheelReachTheOwningThread)
{
    Start();
    WindowOnItsOwnThread owner;
    ASSERT_TRUE(owner.Ready());
    ASSERT_TRUE(W::X11::Synchronise(Limit));
    W::WindowHandle target = owner.Window();
    int clientX = 40, clientY = 50;
    int screenX = clientX, screenY = clientY;
    // Converts in place, so the client coordinates are kept apart for the comparison with lParam
    // further down.
    W::ClientToScreen(target, screenX, screenY);

    bool ok = false;
    // A click, then a double click far enough away not to pair with it, a wheel notch and some typing.
    server->Run("xdotool mousemove " + std::to_string(screenX) + " " + std::to_string(screenY) + " click 1 mousemove " +
                    std::to_string(screenX + 100) + " " + std::to_string(screenY + 100) +
                    " click --repeat 2 --delay 40 1 click 4 type --delay 5 'aB;'",
                &ok);
    EXPECT_TRUE(ok);
    // The button releases counted below are not waited for by name. The command types last, so the
    // three characters come after the clicks.
    bool all = WaitForSeen([&](const std::vector<Seen>& list) {
        int chars = 0;
        bool doubleClick = false, wheel = false;
        for (const Seen& s : list)
        {
            chars += s.message == W::Messages::Char;
            doubleClick |= s.message == W::Messages::LeftButtonDoubleClick;
            wheel |= s.message == W::Messages::MouseWheel;
        }
        return chars >= 3 && doubleClick && wheel;
    });
    EXPECT_TRUE(all);

    // Three presses were made: the single click and the first of the pair are button-downs, and
    // the second of the pair is the double click. That leaves two downs, one double click and
    // three releases.
    auto downs = SeenOf(target, W::Messages::LeftButtonDown);
    ASSERT_EQ(downs.size(), 2u) << "the second click of the pair is a double click";
    EXPECT_EQ(W::PointX(downs[0].lParam), clientX);
    EXPECT_EQ(W::PointY(downs[0].lParam), clientY);
    EXPECT_EQ(SeenOf(target, W::Messages::LeftButtonDoubleClick).size(), 1u);
    EXPECT_EQ(SeenOf(target, W::Messages::LeftButtonUp).size(), 3u);
    auto wheels = SeenOf(target, W::Messages::MouseWheel);
    ASSERT_EQ(wheels.size(), 1u);
    // The upper half of wParam is the signed wheel distance. Button 4 is how X reports the wheel
    // turned up, and one click of it comes out as one notch, +120.
    EXPECT_EQ(static_cast<std::int16_t>(wheels[0].wParam >> 16), 120);
    EXPECT_EQ(TypedInto(target), u"aB;");
    // A key message names the key and not the character, so the lower-case letter typed still
    // shows up here as 'A'.
    auto keys = SeenOf(target, W::Messages::KeyDown);
    bool sawA = false;
    for (const Seen& s : keys)
        sawA |= s.wParam == 'A';
    EXPECT_TRUE(sawA);
    {
        // The owner's thread is still running and may record more, so the list is locked while it
        // is read.
        std::lock_guard lock(seenMutex);
        for (const Seen& s : seen)
            EXPECT_EQ(s.thread, owner.ThreadId()) << "message " << s.message << " handled on another thread";
    }
}

// Typing faster than the window's thread looks, at worst every key is queued before it takes the first. The letters'
// characters, made on that thread when it translates their keys, still come before the character the display
// posts for a later key.
TEST_F(X11Backend, LettersTypedBeforeTheLoopRunsKeepTheirPlaceBeforeALaterCharacter)
{
    Start();
    constexpr std::uint32_t Hold = W::Messages::Private + 1;
    // Declared before the window's object and so destroyed after it: the hook refers to these
    // flags until the destructor has joined the thread.
    std::atomic<bool> holding{false}, heldUntilTheLastKey{false};
    WindowOnItsOwnThread owner([&](const W::Message& message) {
        if (message.message != Hold)
            return false;
        // Takes nothing until the last key's character is queued; peeking serves sends meanwhile.
        holding = true;
        W::Message character;
        // Peeks without removing and looks at characters only, so the typed keys stay queued and
        // untranslated. Any character that appears meanwhile was posted by the display and not
        // made by this thread's translation.
        TestSupport::WaitFor(
            [&] { return W::PeekMessage(character, W::NoWindow, W::Messages::Char, W::Messages::Char, false); },
            nullptr, std::chrono::milliseconds(Limit));
        // The wait also ends at its limit, so a second look records whether a character really is
        // in the queue.
        heldUntilTheLastKey = W::PeekMessage(character, W::NoWindow, W::Messages::Char, W::Messages::Char, false);
        return true;
    });
    ASSERT_TRUE(owner.Ready());
    ASSERT_TRUE(W::X11::Synchronise(Limit));
    W::WindowHandle target = owner.Window();
    int x = 40, y = 50;
    W::ClientToScreen(target, x, y);

    bool ok = false;
    server->Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1", &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(WaitForSeen([&](const std::vector<Seen>& list) {
        return std::any_of(list.begin(), list.end(),
                           [](const Seen& s) { return s.message == W::Messages::LeftButtonUp; });
    })) << "the click gives the window the keys";
    ASSERT_TRUE(W::PostMessage(target, Hold, 0, 0));
    // Typing starts only once the thread is known to be inside the hook. Otherwise it could take
    // and translate the first keys as they come, and the queue would not build up.
    ASSERT_TRUE(PumpUntil([&] { return holding.load(); }));
    server->Run("xdotool type --delay 5 'aB1;'", &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(WaitForSeen([&](const std::vector<Seen>& list) {
        return std::count_if(list.begin(), list.end(), [](const Seen& s) { return s.message == W::Messages::Char; }) >=
               4;
    }));
    EXPECT_TRUE(heldUntilTheLastKey.load());
    // The character the display posted was in the queue before the letters were translated, so
    // order of arrival alone would put it in front of them.
    EXPECT_EQ(TypedInto(target), u"aB1;");
}

// Plays the window manager's part: a second client sends the window the WM_DELETE_WINDOW message a
// close button would cause.
TEST_F(X11Backend, TheWindowManagersCloseRequestBecomesCloseOnTheWindow)
{
    Start();
    W::WindowHandle window = MakeWindow(20, 20, 200, 120);
    ASSERT_TRUE(W::X11::Synchronise(Limit));
    unsigned long native = W::X11::GetNativeWindow(window);
    ASSERT_NE(native, 0u);
    Display* display = XOpenDisplay(server->Display().c_str());
    ASSERT_NE(display, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = native;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", 0);
    // Format 32 says that the data is in the long members, which are filled in next.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", 0));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected. This is how window managers address a
    // program's windows.
    XSendEvent(display, native, 0, NoEventMask, &event);
    XSync(display, 0);
    XCloseDisplay(display);
    EXPECT_TRUE(PumpUntil([&] { return !SeenOf(window, W::Messages::Close).empty(); }));
    // The procedure answers Close itself and does not pass it on, so the window must still be
    // there.
    EXPECT_TRUE(W::IsWindow(window));
}

TEST_F(X11Backend, APopupMenuOpensAndIsChosenByRealClicks)
{
    Start();
    W::WindowHandle window = MakeWindow(40, 40, 400, 300);
    ASSERT_TRUE(W::X11::Synchronise(Limit));
    W::MenuHandle menu = W::CreatePopupMenu();
    // Position -1 appends, so the items keep this order: index 1, the one the other thread clicks,
    // is "Second" with command 102.
    W::InsertMenuItem(menu, -1, W::MenuItem{false, "First", 0, 101});
    W::InsertMenuItem(menu, -1, W::MenuItem{false, "Second", 0, 102});
    W::InsertMenuItem(menu, -1, W::MenuItem{false, "Third", 0, 103});

    // The menu loop runs on this thread; another one waits for the menu on the display and clicks its item.
    std::atomic<bool> clicked{false};
    std::atomic<bool> grabbedWhileOpen{false};
    std::thread clicker([&] {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Limit);
        while (std::chrono::steady_clock::now() < deadline)
        {
            auto open = W::GetOpenMenuWindows();
            // An open menu in the layer is not enough. It also needs its window on the server, in
            // its final place, or the click would miss it.
            if (!open.empty() && W::X11::GetNativeWindow(open.front()) != 0 && W::X11::Synchronise(Limit))
            {
                Rect item = W::GetMenuItemRect(open.front(), 1);
                // Another client cannot take the pointer while the open menu holds it.
                Display* display = XOpenDisplay(server->Display().c_str());
                if (display)
                {
                    // Asked from a connection of its own, because the server refuses a grab only
                    // to clients other than the holder. Should the grab be granted after all,
                    // closing the connection gives it up again.
                    int result = XGrabPointer(display, DefaultRootWindow(display), 0, ButtonPressMask, GrabModeAsync,
                                              GrabModeAsync, 0L, 0L, CurrentTime);
                    grabbedWhileOpen = result == AlreadyGrabbed;
                    XCloseDisplay(display);
                }
                server->Run("xdotool mousemove " + std::to_string((item.left + item.right) / 2) + " " +
                            std::to_string((item.top + item.bottom) / 2) + " click 1");
                clicked = true;
                return;
            }
            std::this_thread::yield();
        }
        W::Input::Key(W::Keys::Escape); // gives up: the menu closes with nothing chosen
    });
    // Does not return until an item is chosen or the menu closes, so the clicking thread has to be
    // running already. With ReturnCommand the chosen item's command is the result.
    int chosen = W::TrackPopupMenu(menu, W::TrackFlags::ReturnCommand, 120, 100, window);
    clicker.join();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(grabbedWhileOpen);
    EXPECT_EQ(chosen, 102);
    EXPECT_TRUE(W::GetOpenMenuWindows().empty());
    W::DestroyMenu(menu);
}

TEST_F(X11Backend, AnOpenPopupMenuHoldsTheKeyboardAndIsChosenByRealKeys)
{
    Start();
    W::WindowHandle window = MakeWindow(40, 40, 400, 300);
    ASSERT_TRUE(W::X11::Synchronise(Limit));
    W::MenuHandle menu = W::CreatePopupMenu();
    W::InsertMenuItem(menu, -1, W::MenuItem{false, "First", 0, 201});
    W::InsertMenuItem(menu, -1, W::MenuItem{false, "Second", 0, 202});
    W::InsertMenuItem(menu, -1, W::MenuItem{false, "Third", 0, 203});

    // Another client's window has the keyboard focus; the open menu still gets the keys.
    Display* other = XOpenDisplay(server->Display().c_str());
    ASSERT_NE(other, nullptr);
    Window focused = XCreateSimpleWindow(other, DefaultRootWindow(other), 600, 400, 100, 100, 0, 0, 0);
    XMapWindow(other, focused);
    XSync(other, 0);
    std::atomic<bool> typed{false};
    // No grab result has the value -1, so the check below also fails when the typing thread did
    // not get as far as trying.
    std::atomic<int> grabWhileOpen{-1};
    std::thread typist([&] {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Limit);
        while (std::chrono::steady_clock::now() < deadline)
        {
            auto open = W::GetOpenMenuWindows();
            if (!open.empty() && W::X11::GetNativeWindow(open.front()) != 0 && W::X11::Synchronise(Limit))
            {
                // The typing thread uses a connection of its own, and the one opened above stays
                // with the main thread.
                Display* display = XOpenDisplay(server->Display().c_str());
                if (display)
                {
                    grabWhileOpen = XGrabKeyboard(display, DefaultRootWindow(display), 0, GrabModeAsync, GrabModeAsync,
                                                  CurrentTime);
                    XCloseDisplay(display);
                }
                // Nothing is selected when the menu opens: the first Down selects "First", the
                // second "Second", and Return chooses it, which gives 202.
                server->Run("xdotool key Down Down Return");
                typed = true;
                return;
            }
            std::this_thread::yield();
        }
        W::Input::Key(W::Keys::Escape); // gives up: the menu closes with nothing chosen
    });
    // X refuses the focus to a window that is not viewable, so the window was mapped and the
    // connection synchronised before this.
    XSetInputFocus(other, focused, RevertToParent, CurrentTime);
    XSync(other, 0);
    int chosen = W::TrackPopupMenu(menu, W::TrackFlags::ReturnCommand, 120, 100, window);
    typist.join();
    EXPECT_TRUE(typed);
    EXPECT_EQ(grabWhileOpen.load(), AlreadyGrabbed);
    EXPECT_EQ(chosen, 202);
    W::DestroyMenu(menu);

    // Closed, the menu lets the keyboard go.
    ASSERT_TRUE(W::X11::Synchronise(Limit));
    EXPECT_EQ(XGrabKeyboard(other, DefaultRootWindow(other), 0, GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabSuccess);
    XCloseDisplay(other);
}

TEST_F(X11Backend, FullScreenMaximisedAndTopmostReachTheWindowStates)
{
    Start();
    W::WindowHandle window = MakeWindow(30, 30, 300, 200, W::Styles::OverlappedWindow);
    ASSERT_TRUE(W::X11::Synchronise(Limit));
    unsigned long native = W::X11::GetNativeWindow(window);
    ASSERT_NE(native, 0u);
    EXPECT_EQ(Property(*server, native, "_NET_WM_STATE").find("FULLSCREEN"), std::string::npos);

    // Full screen as the toolkit makes it: no frame, the whole monitor.
    std::uint32_t style = W::GetStyle(window);
    W::SetStyle(window, W::Styles::ClipChildren);
    // The rectangle is the server's whole 1024 x 768 screen. FrameChanged goes with the style
    // change just made, and the saved style is put back the same way later.
    W::SetWindowPos(window, 0, 0, 1024, 768, W::PositionFlags::NoZOrder | W::PositionFlags::FrameChanged);
    ASSERT_TRUE(W::X11::Synchronise(Limit));
    EXPECT_NE(Property(*server, native, "_NET_WM_STATE").find("_NET_WM_STATE_FULLSCREEN"), std::string::npos);
    Geometry full = GeometryOf(*server, native);
    EXPECT_EQ(full.x, 0);
    EXPECT_EQ(full.width, 1024);
    EXPECT_EQ(full.height, 768);

    // And back.
    W::SetStyle(window, style);
    W::SetWindowPos(window, 30, 30, 300, 200, W::PositionFlags::NoZOrder | W::PositionFlags::FrameChanged);
    ASSERT_TRUE(W::X11::Synchronise(Limit));
    EXPECT_EQ(Property(*server, native, "_NET_WM_STATE").find("FULLSCREEN"), std::string::npos);
    Geometry back = GeometryOf(*server, native);
    EXPECT_EQ(back.x, 30);
    EXPECT_EQ(back.width, 300);

    W::ShowWindow(window, W::ShowCommands::Maximize);
    W::SetExtendedStyle(window, W::ExtendedStyles::TopMost);
    ASSERT_TRUE(W::X11::Synchronise(Limit));
    std::string states = Property(*server, native, "_NET_WM_STATE");
    EXPECT_NE(states.find("_NET_WM_STATE_MAXIMIZED_VERT"), std::string::npos) << states;
    EXPECT_NE(states.find("_NET_WM_STATE_MAXIMIZED_HORZ"), std::string::npos) << states;
    EXPECT_NE(states.find("_NET_WM_STATE_ABOVE"), std::string::npos) << states;
    // This test publishes no work area, so the work area is as wide as the screen.
    EXPECT_EQ(GeometryOf(*server, native).width, 1024) << "maximised to the work area";
}

// Windows brought to the top in the table are raised on the server too: the stacking the X server has (what it
// shows where windows overlap) follows the table.
TEST_F(X11Backend, AWindowBroughtToTheTopIsRaisedOnTheServer)
{
    Start();
    W::WindowHandle first = MakeWindow(40, 40, 300, 200);
    W::WindowHandle second = MakeWindow(140, 100, 300, 200);
    ASSERT_TRUE(W::X11::Synchronise(Limit));
    // Held by a smart pointer so that the connection is closed even when an assertion ends the
    // test early.
    std::unique_ptr<Display, decltype(&XCloseDisplay)> connection(XOpenDisplay(server->Display().c_str()),
                                                                  XCloseDisplay);
    ASSERT_NE(connection, nullptr);
    Display* display = connection.get();
    // The top-level X windows bottom first, as the server stacks them.
    auto stacking = [&] {
        std::vector<unsigned long> order;
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        // Xlib allocates the list and leaves the pointer null when there are no children. The ids
        // are copied out so the list can be freed here.
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
            order.assign(children, children + count);
        if (children)
            XFree(children);
        return order;
    };
    auto isAbove = [&](W::WindowHandle upper, W::WindowHandle lower) {
        const std::vector<unsigned long> order = stacking();
        auto at = [&](W::WindowHandle window) {
            return std::find(order.begin(), order.end(), W::X11::GetNativeWindow(window)) - order.begin();
        };
        // A window that is not in the list gets the position one past its end. The first
        // comparison rules that out for the upper window, and the second then fails if the lower
        // one is missing, so both have to be on the server.
        return at(upper) < std::ptrdiff_t(order.size()) && at(upper) > at(lower);
    };
    EXPECT_TRUE(isAbove(second, first)) << "the window made last is on top";
    // The window made last starts on top, so this order raises the lower window at each step and
    // the stacking really has to change.
    for (W::WindowHandle raised : {first, second, first})
    {
        const W::WindowHandle other = raised == first ? second : first;
        // The zeros are ignored because of NoMove and NoSize. NoZOrder is left out, so the call
        // does nothing but bring the window to the top.
        ASSERT_TRUE(W::SetWindowPos(
            raised, 0, 0, 0, 0, W::PositionFlags::NoMove | W::PositionFlags::NoSize | W::PositionFlags::NoActivate));
        ASSERT_EQ(W::GetTopLevelWindows().front(), raised);
        ASSERT_TRUE(W::X11::Synchronise(Limit));
        EXPECT_TRUE(isAbove(raised, other)) << (raised == first ? "the first window" : "the second window");
    }
}

// The server reports every focus change, the ones the backend asked for included. A report that comes after the
// layer's focus moved on (a dialog taking the focus right after its owner got it) must not take it back, while a
// focus another client gives (a window manager) is followed.
TEST_F(X11Backend, TheFocusFollowsOtherClientsButNotTheEchoOfItsOwnRequests)
{
    Start();
    const W::WindowHandle first = MakeWindow(40, 40, 300, 200);
    const W::WindowHandle second = MakeWindow(400, 100, 300, 200);
    ASSERT_TRUE(W::X11::Synchronise(Limit));
    std::unique_ptr<Display, decltype(&XCloseDisplay)> connection(XOpenDisplay(server->Display().c_str()),
                                                                  XCloseDisplay);
    ASSERT_NE(connection, nullptr);
    auto serverFocus = [&] {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(connection.get(), &focus, &revert);
        return static_cast<unsigned long>(focus);
    };
    // Each time the server's report of the first focus is still unread when the second is given: a pass of the
    // backend ends with the request sent and the report read into the connection's queue, the next pass takes it.
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE(round);
        // Even rounds end with the second window focused and odd ones with the first, so after the
        // last round, number 4, the second has the focus.
        const W::WindowHandle early = round % 2 == 0 ? first : second, late = round % 2 == 0 ? second : first;
        W::SetFocus(early);
        ASSERT_TRUE(W::X11::Synchronise(Limit));
        W::SetFocus(late);
        ASSERT_TRUE(W::X11::Synchronise(Limit));
        ASSERT_TRUE(W::X11::Synchronise(Limit));
        EXPECT_EQ(W::GetFocus(), late);
        EXPECT_EQ(serverFocus(), W::X11::GetNativeWindow(late));
    }

    // Another client moves the focus: the layer follows.
    const W::WindowHandle other = W::GetFocus() == first ? second : first;
    XSetInputFocus(connection.get(), W::X11::GetNativeWindow(other), RevertToParent, CurrentTime);
    XSync(connection.get(), 0);
    // Runs the backend's passes while it waits. The result is not needed, since the next line
    // checks the same state.
    TestSupport::WaitFor([&] { return W::GetFocus() == other; }, [] { W::X11::Synchronise(Limit); },
                         std::chrono::milliseconds(Limit));
    EXPECT_EQ(W::GetFocus(), other);
}

TEST_F(X11Backend, MonitorsWorkAreaAndDpiComeFromTheDisplay)
{
    // What a desktop publishes: the work area of a 28-pixel panel and the font resolution.
    Display* display = XOpenDisplay(server->Display().c_str());
    ASSERT_NE(display, nullptr);
    Window root = DefaultRootWindow(display);
    // The property holds x, y, width and height, while Rect holds the right and bottom edges: 28 +
    // 740 = 768 gives the expected {0, 28, 1024, 768}. The array is of long because Xlib takes
    // 32-bit property items as longs, even where a long has 64 bits.
    long area[4] = {0, 28, 1024, 740};
    XChangeProperty(display, root, XInternAtom(display, "_NET_WORKAREA", 0), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(area), 4);
    const char resources[] = "Xft.dpi:\t144\nXft.antialias:\t1\n";
    // The length leaves out the terminating null, which is not part of the property.
    XChangeProperty(display, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources), static_cast<int>(sizeof resources - 1));
    XSync(display, 0);
    // The properties belong to the root window and outlive this connection, provided the server
    // does not reset before the backend connects.
    XCloseDisplay(display);

    Start();
    auto monitors = W::GetMonitors();
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_EQ(monitors[0].rect, (Rect{0, 0, 1024, 768}));
    EXPECT_EQ(monitors[0].workArea, (Rect{0, 28, 1024, 768}));
    EXPECT_EQ(monitors[0].dpi, 144u);
    EXPECT_EQ(W::GetDpiForSystem(), 144u);

    // Stopped, the backend leaves the desktop as it found it.
    W::X11::Stop();
    EXPECT_EQ(W::GetDpiForSystem(), 96u);
    EXPECT_NE(W::GetMonitors()[0].rect, (Rect{0, 0, 1024, 768}));
}

TEST_F(X11Backend, ANewFontResolutionReachesTheMonitorsAndTheirWindows)
{
    Start();
    W::WindowHandle window = MakeWindow(30, 30, 200, 100);
    ASSERT_TRUE(W::X11::Synchronise(Limit));
    // Xvfb's screen of 1024 pixels over 260 mm is about 100 DPI: the 96 of a desktop at 100 %.
    EXPECT_EQ(W::GetMonitors()[0].dpi, 96u);
    EXPECT_EQ(W::GetDpiForSystem(), 96u);

    Display* display = XOpenDisplay(server->Display().c_str());
    ASSERT_NE(display, nullptr);
    const char resources[] = "Xft.dpi:\t120\n";
    XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources), static_cast<int>(sizeof resources - 1));
    XSync(display, 0);
    XCloseDisplay(display);
    // The property changes while the backend is running, so the news comes as an event at some
    // later time and has to be waited for.
    EXPECT_TRUE(PumpUntil([] { return W::GetMonitors()[0].dpi == 120u; }));
    EXPECT_EQ(W::GetDpiForWindow(window), 120u);
    EXPECT_EQ(W::GetDpiForSystem(), 96u) << "the system DPI is the one at the start";
    EXPECT_TRUE(PumpUntil([&] { return !SeenOf(window, W::Messages::DpiChanged).empty(); }));
}

TEST_F(X11Backend, AScreenChangedThroughRandRRefreshesTheMonitors)
{
    Start();
    ASSERT_EQ(W::GetMonitors()[0].rect, (Rect{0, 0, 1024, 768}));

    // Another client switches the screen to 800 x 600.
    Display* display = XOpenDisplay(server->Display().c_str());
    ASSERT_NE(display, nullptr);
    Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResources(display, root);
    ASSERT_NE(resources, nullptr);
    ASSERT_GE(resources->ncrtc, 1);
    ASSERT_GE(resources->noutput, 1);
    char name[] = "800x600";
    XRRModeInfo* mode = XRRAllocModeInfo(name, static_cast<int>(sizeof name - 1));
    mode->width = 800;
    mode->height = 600;
    // The pixel clock over the total size of a frame gives the refresh rate: 40,000,000 / (1056 x
    // 628) is about 60 Hz.
    mode->dotClock = 40000000;
    mode->hTotal = 1056;
    mode->vTotal = 628;
    RRMode id = XRRCreateMode(display, root, mode);
    XRRFreeModeInfo(mode);
    XRRAddOutputMode(display, resources->outputs[0], id);
    // A mode must exist on the server and be attached to the output before the CRTC can be set to
    // it, which fixes the order of these calls.
    ASSERT_EQ(XRRSetCrtcConfig(display, resources, resources->crtcs[0], CurrentTime, 0, 0, id, RR_Rotate_0,
                               resources->outputs, 1),
              0);
    // The screen is shrunk only after the CRTC, because RandR refuses a screen smaller than an
    // active CRTC. The size in millimetres keeps the resolution: 800 pixels over 212 mm are about
    // 96 DPI.
    XRRSetScreenSize(display, root, 800, 600, 212, 159);
    XSync(display, 0);
    XRRFreeScreenResources(resources);
    XCloseDisplay(display);

    EXPECT_TRUE(PumpUntil([] {
        auto monitors = W::GetMonitors();
        return monitors.size() == 1 && monitors[0].rect == Rect{0, 0, 800, 600};
    }));
    EXPECT_EQ(W::GetMonitors()[0].workArea, (Rect{0, 0, 800, 600}));
    EXPECT_EQ(W::GetMonitors()[0].dpi, 96u);
}

TEST_F(X11Backend, EachMonitorHasTheDpiOfItsPhysicalSizeAndTheSystemThePrimarysWithoutAFontResolution)
{
    // A primary monitor over the left half, said to be 68 mm wide: 512 pixels over it are 191 DPI, a desktop at
    // 200 %. The screen's own monitor, 1024 pixels over 260 mm, stays at 96.
    Display* display = XOpenDisplay(server->Display().c_str());
    ASSERT_NE(display, nullptr);
    // Room for no outputs: the monitor is only a named area of the screen, tied to no connector.
    XRRMonitorInfo* monitor = XRRAllocateMonitor(display, 0);
    ASSERT_NE(monitor, nullptr);
    monitor->name = XInternAtom(display, "LEFT", 0);
    monitor->primary = 1;
    monitor->x = 0;
    monitor->y = 0;
    monitor->width = 512;
    monitor->height = 768;
    // The two directions agree: 512 pixels over 68 mm and 768 over 102 mm both come to 191 DPI.
    // The test expects 192, twice 96, so the measured value is brought to a desktop scale and not
    // used as it is.
    monitor->mwidth = 68;
    monitor->mheight = 102;
    XRRSetMonitor(display, DefaultRootWindow(display), monitor);
    XRRFreeMonitors(monitor);
    XSync(display, 0);
    XCloseDisplay(display);
    Start();
    auto monitors = W::GetMonitors();
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(monitors[0].rect, (Rect{0, 0, 512, 768}));
    EXPECT_EQ(monitors[0].dpi, 192u);
    EXPECT_EQ(monitors[1].dpi, 96u);
    // No Xft.dpi is published here, so the system's value comes from the primary monitor.
    EXPECT_EQ(W::GetDpiForSystem(), 192u);
}

TEST_F(X11Backend, TheCursorLockWarpsThePointerWithoutAMouseMove)
{
    Start();
    W::WindowHandle window = MakeWindow(10, 10, 200, 200);
    ASSERT_TRUE(W::X11::Synchronise(Limit));
    W::SetCursorPos(123, 145);
    // The pointer is moved on the server by the backend; without this wait xdotool could still
    // read the old position.
    ASSERT_TRUE(W::X11::Synchronise(Limit));
    std::string location = server->Run("xdotool getmouselocation");
    EXPECT_NE(location.find("x:123 y:145"), std::string::npos) << location;
    // The warp itself makes no mouse move for the window.
    EXPECT_TRUE(SeenOf(window, W::Messages::MouseMove).empty());
}

TEST_F(X11Backend, TheProgramsOwnCursorsShowTheirPicturesAndHotSpots)
{
    Start();
    Display* display = PointAtOurWindow();
    if (display == nullptr)
        return;
    for (int cursor : {W::Cursors::DragFrame, W::Cursors::DragWideFrame, W::Cursors::NoDrop})
    {
        SCOPED_TRACE(cursor);
        const W::CursorImage& picture = W::GetCursorImage(cursor);
        ASSERT_TRUE(picture.IsValid());
        W::SetCursor(cursor);
        ASSERT_TRUE(W::X11::Synchronise(Limit));
        XFixesCursorImage* shown = XFixesGetCursorImage(display);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->width, picture.width);
        EXPECT_EQ(shown->height, picture.height);
        EXPECT_EQ(shown->xhot, picture.hotX);
        EXPECT_EQ(shown->yhot, picture.hotY);
        // The pixels are compared only when both sizes agree, because the loop runs over the
        // program's picture and would otherwise read past the shown one. XFixes stores a 32-bit
        // pixel in an unsigned long, hence the cast. When the sizes differ this stays 0, but the
        // checks above have failed by then.
        int different = 0;
        if (shown->width == picture.width && shown->height == picture.height)
            for (int i = 0; i < picture.width * picture.height; ++i)
                different += static_cast<std::uint32_t>(shown->pixels[i]) != picture.pixels[i];
        EXPECT_EQ(different, 0);
        XFree(shown);
    }
    // A standard shape is the server's own again.
    W::SetCursor(W::Cursors::IBeam);
    ASSERT_TRUE(W::X11::Synchronise(Limit));
    XFixesCursorImage* shown = XFixesGetCursorImage(display);
    ASSERT_NE(shown, nullptr);
    // Rules out a 32 x 32 picture with its hot spot at (15, 15) and nothing more, since the look
    // of the I-beam is up to the server.
    EXPECT_FALSE(shown->width == 32 && shown->height == 32 && shown->xhot == 15 && shown->yhot == 15);
    XFree(shown);
    XCloseDisplay(display);
}

TEST_F(X11Backend, AHiddenCursorShowsNoPixelOverOurWindowsAndComesBackWhenShown)
{
    Start();
    Display* display = PointAtOurWindow();
    if (display == nullptr)
        return;
    auto visible = [&] { return Support::ShownCursorHasInk(display); };
    W::SetCursor(W::Cursors::DragFrame);
    ASSERT_TRUE(W::X11::Synchronise(Limit));
    EXPECT_TRUE(visible());
    // ShowCursor returns a display count and the cursor shows while that is not negative: hiding
    // takes it from 0 to -1, showing brings it back to 0.
    ASSERT_EQ(W::ShowCursor(false), -1);
    ASSERT_TRUE(W::X11::Synchronise(Limit));
    EXPECT_FALSE(visible()) << "hidden";
    // A shape set while hidden is not shown either.
    W::SetCursor(W::Cursors::NoDrop);
    ASSERT_TRUE(W::X11::Synchronise(Limit));
    EXPECT_FALSE(visible()) << "still hidden";
    ASSERT_EQ(W::ShowCursor(true), 0);
    ASSERT_TRUE(W::X11::Synchronise(Limit));
    EXPECT_TRUE(visible()) << "shown again";
    XFixesCursorImage* shown = XFixesGetCursorImage(display);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->width, W::GetCursorImage(W::Cursors::NoDrop).width) << "with the shape set meanwhile";
    XFree(shown);
    W::SetCursor(W::Cursors::Arrow);
    XCloseDisplay(display);
}

TEST_F(X11Backend, TheWindowsIconBecomesItsNetWmIcon)
{
    Start();
    W::WindowHandle window = MakeWindow(40, 40, 200, 120);
    ASSERT_TRUE(W::X11::Synchronise(Limit));
    const unsigned long native = W::X11::GetNativeWindow(window);
    ASSERT_NE(native, 0u);
    Display* display = XOpenDisplay(server->Display().c_str());
    ASSERT_NE(display, nullptr);
    const Atom netWmIcon = XInternAtom(display, "_NET_WM_ICON", 0);
    // The property's items, empty when it is not there.
    auto read = [&] {
        std::vector<unsigned long> items;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Reads up to 65,536 items without deleting the property. The call also succeeds when the
        // property is missing, with format 0 and no items, so the format is checked before the
        // data is used.
        if (XGetWindowProperty(display, native, netWmIcon, 0, 1 << 16, 0, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success &&
            data && format == 32)
        {
            // Xlib gives 32-bit items as longs, sign-extended.
            const long* values = reinterpret_cast<const long*>(data);
            // For example, 0xFFFF0000 has its top bit set and would come back as
            // 0xFFFFFFFFFFFF0000 where a long has 64 bits; the mask restores it.
            for (unsigned long i = 0; i < count; ++i)
                items.push_back(static_cast<unsigned long>(values[i]) & 0xFFFFFFFFul);
        }
        if (data)
            XFree(data);
        return items;
    };
    EXPECT_TRUE(read().empty());

    // 3 x 2 pixels: opaque colours in the top row, half-transparent and clear ones below.
    auto icon = std::make_shared<W::WindowIcon>();
    icon->width = 3;
    icon->height = 2;
    icon->pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF, 0x00000000, 0xC0102030};
    EXPECT_FALSE(W::SetWindowIcon(W::NoWindow, icon));
    ASSERT_TRUE(W::SetWindowIcon(window, icon));
    EXPECT_EQ(W::GetWindowIcon(window), icon);
    ASSERT_TRUE(W::X11::Synchronise(Limit));
    // The property is the width, the height and then the pixels row by row, alpha in the top byte:
    // 2 + 6 = 8 items here.
    EXPECT_EQ(read(), (std::vector<unsigned long>{3, 2, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF, 0x00000000,
                                                  0xC0102030}));

    // A malformed icon is none.
    auto broken = std::make_shared<W::WindowIcon>();
    broken->width = 4;
    broken->height = 4;
    broken->pixels.resize(3);
    // Three pixels cannot fill 4 x 4. The call still returns true, unlike the one for NoWindow
    // above, but the window ends up with no icon and the old property is removed.
    ASSERT_TRUE(W::SetWindowIcon(window, broken));
    EXPECT_EQ(W::GetWindowIcon(window), nullptr);
    ASSERT_TRUE(W::X11::Synchronise(Limit));
    EXPECT_TRUE(read().empty());
    XCloseDisplay(display);
}

TEST_F(X11Backend, TheBackendIsX11OnlyWhenADisplayOpens)
{
    // Copied into a string because the pointer getenv returns may not survive the setenv calls
    // below. An unset variable is kept as an empty string, which the destructor turns back into an
    // unset one.
    std::string saved = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    struct Restore
    {
        std::string value;
        ~Restore()
        {
            if (value.empty())
                unsetenv("DISPLAY");
            else
                setenv("DISPLAY", value.c_str(), 1);
        }
    } restore{saved};
    EXPECT_EQ(W::GetBackend(), W::Backend::Headless);
    setenv("DISPLAY", ":65000", 1); // nothing listens there
    // A display that cannot be opened leaves the layer headless, and the same call can succeed
    // later in the process, as it does below.
    EXPECT_EQ(W::StartBackend(), W::Backend::Headless);
    EXPECT_FALSE(W::X11::IsRunning());
    setenv("DISPLAY", server->Display().c_str(), 1);
    EXPECT_EQ(W::StartBackend(), W::Backend::X11);
    EXPECT_EQ(W::GetBackend(), W::Backend::X11);
    EXPECT_NE(W::X11::GetNativeDisplay(), nullptr);
    EXPECT_FALSE(W::X11::Start(server->Display())) << "one connection per process";
}

TEST_F(X11Backend, CaptureHoldsThePointerSoClicksOutsideReachTheWindow)
{
    Start();
    W::WindowHandle window = MakeWindow(20, 20, 200, 150);
    ASSERT_TRUE(W::X11::Synchronise(Limit));
    W::SetCapture(window);
    ASSERT_TRUE(W::X11::Synchronise(Limit));
    bool ok = false;
    // The window spans 20 to 220 across and 20 to 170 down, so this click falls well outside it
    // and would go elsewhere without the capture.
    server->Run("xdotool mousemove 600 500 click 1", &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(PumpUntil([&] { return !SeenOf(window, W::Messages::LeftButtonUp).empty(); }));
    auto downs = SeenOf(window, W::Messages::LeftButtonDown);
    ASSERT_EQ(downs.size(), 1u);
    int x = 600, y = 500;
    W::ScreenToClient(window, x, y);
    EXPECT_EQ(W::PointX(downs[0].lParam), x);
    EXPECT_EQ(W::PointY(downs[0].lParam), y);

    // Released, the pointer is free for other clients again.
    W::ReleaseCapture();
    ASSERT_TRUE(W::X11::Synchronise(Limit));
    Display* display = XOpenDisplay(server->Display().c_str());
    ASSERT_NE(display, nullptr);
    // Another client gets the pointer only when nobody else holds it, so success shows that the
    // backend's grab has ended.
    EXPECT_EQ(XGrabPointer(display, DefaultRootWindow(display), 0, ButtonPressMask, GrabModeAsync, GrabModeAsync, 0L,
                           0L, CurrentTime),
              GrabSuccess);
    XCloseDisplay(display);
}

// X reports a grabbed pointer's events wherever the pointer goes: a drag that a window holding the capture ends left
// of and above itself reaches it with negative client coordinates.
TEST_F(X11Backend, ACapturedDragEndingAboveAndLeftOfTheWindowReadsNegative)
{
    Start();
    W::WindowHandle window = MakeWindow(200, 200, 200, 150);
    ASSERT_TRUE(W::X11::Synchronise(Limit));
    int left = 0, top = 0;
    W::ClientToScreen(window, left, top);
    bool ok = false;
    server->Run("xdotool mousemove " + std::to_string(left + 30) + " " + std::to_string(top + 40) + " mousedown 1",
                &ok);
    EXPECT_TRUE(ok);
    // The capture is taken only after the press has arrived, as a program does that starts a drag
    // in its button-down handler.
    ASSERT_TRUE(PumpUntil([&] { return !SeenOf(window, W::Messages::LeftButtonDown).empty(); }));
    W::SetCapture(window);
    ASSERT_TRUE(W::X11::Synchronise(Limit));
    // Five pixels left of and above the client area's origin, so the release has to read (-5, -5).
    server->Run("xdotool mousemove " + std::to_string(left - 5) + " " + std::to_string(top - 5) + " mouseup 1", &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(PumpUntil([&] { return !SeenOf(window, W::Messages::LeftButtonUp).empty(); }));
    // Given back before the assertions, which may end the test early.
    W::ReleaseCapture();
    auto downs = SeenOf(window, W::Messages::LeftButtonDown);
    auto ups = SeenOf(window, W::Messages::LeftButtonUp);
    ASSERT_EQ(downs.size(), 1u);
    ASSERT_EQ(ups.size(), 1u);
    // Decoding has to keep the sign: taken as an unsigned 16-bit number, -5 would read 65531.
    std::optional<W::MouseEvent> down = W::MouseEvent::Decode(downs[0].message, downs[0].wParam, downs[0].lParam);
    std::optional<W::MouseEvent> up = W::MouseEvent::Decode(ups[0].message, ups[0].wParam, ups[0].lParam);
    ASSERT_TRUE(down && up);
    EXPECT_EQ(down->x, 30);
    EXPECT_EQ(down->y, 40);
    EXPECT_EQ(up->x, -5);
    EXPECT_EQ(up->y, -5);
    EXPECT_TRUE(up->Released(W::MouseButton::Left));
}

} // namespace
