/*
 * Opens and closes the process's single X connection, passes the backend's free functions on to
 * it, and makes the cursors it shows. Start remembers the monitors and the DPI, opens a Connection
 * and publishes it through Current; Stop withdraws it from there, closes it and puts the
 * remembered desktop back. Open does the X setup and ends by starting the event thread, which
 * Synchronise wakes through a pipe and follows through a pair of counters. StartMutex guards the
 * published pointer and the saved desktop, but is not held while Close or Synchronise waits.
 */
#include "Platform/Windowing/X11Connection.h"

#include "Platform/Windowing/Cursors.h"
#include "Platform/Windowing/MessageQueue.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace Platform::Windowing
{
using namespace X11::Detail;

namespace
{
// Atomic so that GetBackend can answer without StartMutex; Start and Stop change it while holding
// that mutex.
std::atomic<Backend> currentBackend{Backend::Headless};

// The running connection, or null while the backend is stopped; used under StartMutex. The pointer
// owns its object: Start releases a unique_ptr into it and Stop wraps it in one again.
Connection*& Current()
{
    static Connection* connection = nullptr;
    return connection;
}

std::mutex& StartMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The desktop as it was before the backend read the display's, put back when it stops. Guarded by StartMutex.
struct SavedDesktop
{
    std::vector<Monitor> monitors;
    unsigned systemDpi = 96;
};
SavedDesktop& Saved()
{
    static SavedDesktop saved;
    return saved;
}

// Standard X cursor shapes for the layer's cursor numbers.
unsigned FontCursorOf(int cursor, const char*& name)
{
    // Each case gives the shape twice: the name ShapeCursor looks up in the cursor theme, and the
    // core font glyph it falls back on. 32515 gives "crosshair" and XC_crosshair; a number not
    // listed gets the arrow, so name is set on every path.
    switch (cursor)
    {
    case 32513:
        name = "xterm";
        return XC_xterm;
    case 32514:
    case 32650:
        name = "watch";
        return XC_watch;
    case 32515:
        name = "crosshair";
        return XC_crosshair;
    case 32516:
        name = "sb_up_arrow";
        return XC_sb_up_arrow;
    case 32642:
        name = "bottom_right_corner";
        return XC_bottom_right_corner;
    case 32643:
        name = "bottom_left_corner";
        return XC_bottom_left_corner;
    case 32644:
        name = "sb_h_double_arrow";
        return XC_sb_h_double_arrow;
    case 32645:
        name = "sb_v_double_arrow";
        return XC_sb_v_double_arrow;
    case 32646:
        name = "fleur";
        return XC_fleur;
    case 32648:
        name = "X_cursor";
        return XC_X_cursor;
    case 32649:
        name = "hand2";
        return XC_hand2;
    default:
        name = "left_ptr";
        return XC_left_ptr;
    }
}

// Takes the place of Xlib's default handler, which prints the error and ends the process. Protocol
// errors arrive late, for instance about a window that has just gone, and must not stop the
// program.
int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

namespace X11::Detail
{
bool Connection::Open(const std::string& name)
{
    // Has to come before the other Xlib calls, because the event thread and the threads calling
    // the backend share this display.
    XInitThreads();
    display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (!display)
        return false;
    XSetErrorHandler(IgnoreErrors);
    screen = DefaultScreen(display);
    root = RootWindow(display, screen);
    visual = DefaultVisual(display, screen);
    depth = DefaultDepth(display, screen);
    int shmMajor = 0, shmMinor = 0;
    int shmPixmaps = 0;
    // Only the presence of the variable counts: setting it to anything, even an empty value, turns
    // shared memory off.
    useShm =
        XShmQueryVersion(display, &shmMajor, &shmMinor, &shmPixmaps) != 0 && std::getenv("SHOWDECK_NO_SHM") == nullptr;

    // The order must match the members of Atoms one for one, since the values are copied by
    // position: index 0 goes to wmProtocols, index 14 ("_NET_WORKAREA") to netWorkArea. A new atom
    // needs the same place in both lists.
    const char* names[] = {"WM_PROTOCOLS",
                           "WM_DELETE_WINDOW",
                           "_NET_WM_NAME",
                           "UTF8_STRING",
                           "_NET_WM_STATE",
                           "_NET_WM_STATE_FULLSCREEN",
                           "_NET_WM_STATE_MAXIMIZED_VERT",
                           "_NET_WM_STATE_MAXIMIZED_HORZ",
                           "_NET_WM_STATE_ABOVE",
                           "_NET_WM_STATE_MODAL",
                           "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_NORMAL",
                           "_NET_WM_WINDOW_TYPE_DIALOG",
                           "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                           "_NET_WORKAREA",
                           "_NET_SUPPORTING_WM_CHECK",
                           "_NET_WM_ICON"};
    Atom values[std::size(names)];
    XInternAtoms(display, const_cast<char**>(names), static_cast<int>(std::size(names)), 0, values);
    Atom* target = &atoms.wmProtocols;
    for (std::size_t i = 0; i < std::size(names); ++i)
        target[i] = values[i];

    XSetLocaleModifiers("");
    inputMethod = XOpenIM(display, nullptr, nullptr, nullptr);

    // Monitors, the work area and the font resolution are read again when the desktop changes them.
    int randrErrorBase = 0;
    // The server assigns RandR's event numbers at run time, so the base is kept for HandleEvent to
    // compare with; -1 makes it skip those tests.
    if (XRRQueryExtension(display, &randrEventBase, &randrErrorBase))
        XRRSelectInput(display, root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    else
        randrEventBase = -1;
    XSelectInput(display, root, PropertyChangeMask);
    int fixesEvent = 0, fixesError = 0, fixesMajor = 0, fixesMinor = 0;
    xfixesHides = XFixesQueryExtension(display, &fixesEvent, &fixesError) &&
                  XFixesQueryVersion(display, &fixesMajor, &fixesMinor) && fixesMajor >= 4;

    // Done on the caller's thread before the event thread exists, so the monitors are already the
    // display's when Start returns.
    ReadMonitors();
    if (pipe(wake) != 0)
    {
        XCloseDisplay(display);
        display = nullptr;
        return false;
    }
    // Started last, because Run uses the fields set above without a lock.
    thread = std::thread([this] { Run(); });
    return true;
}

void Connection::Close()
{
    // Set before the byte is written, so that the thread, once woken, finds it true and leaves its
    // loop.
    stopping = true;
    if (wake[1] >= 0)
    {
        char byte = 1;
        [[maybe_unused]] auto written = write(wake[1], &byte, 1);
    }
    // The event thread may be sending to this thread (a DPI change reaching its windows): serve such sends until
    // it has left its loop.
    if (thread.joinable())
    {
        auto queue = MessageQueue::Current();
        while (!finished.load())
            if (queue)
                queue->Wait(2);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        thread.join();
    }
    {
        // From here on the event thread has been joined, so this thread may also touch the state
        // that belonged to it, such as the cursors.
        std::lock_guard lock(mutex);
        for (auto& [handle, native] : natives)
            DestroyNative(native);
        natives.clear();
    }
    for (auto& [shape, xcursor] : cursors)
        XFreeCursor(display, xcursor);
    cursors.clear();
    if (cursorHidden && xfixesHides)
        XFixesShowCursor(display, root);
    cursorHidden = false;
    if (inputMethod)
        XCloseIM(inputMethod);
    XCloseDisplay(display);
    display = nullptr;
    close(wake[0]);
    close(wake[1]);
}

// Takes the next request number and waits until a complete pass of Run has covered it. If
// requested was 4, the target is 5, and completed reaches 5 only after a pass that began with that
// request already counted.
bool Connection::Synchronise(int timeoutMs)
{
    std::uint64_t target = ++requested;
    char byte = 1;
    [[maybe_unused]] auto written = write(wake[1], &byte, 1);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto queue = MessageQueue::Current();
    while (completed.load() < target)
    {
        // Checked once per round, so a handler dispatched below can hold the call beyond
        // timeoutMs.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // The caller's own windows may owe a paint: let them do it meanwhile.
        Message message;
        while (queue && queue->Peek(message, NoWindow, 0, 0, true))
        {
            if (message.message == Messages::Quit)
            {
                // The quit is meant for the caller's own message loop, so it is posted again with
                // its exit code; the break keeps this loop from taking it straight back out.
                queue->PostQuit(static_cast<int>(message.wParam));
                break;
            }
            TranslateMessage(message);
            DispatchMessage(message);
        }
        if (queue)
            queue->Wait(2);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The key of the empty cursor among the shapes: no cursor number is negative.
constexpr int EmptyCursorKey = -1;

::Cursor Connection::ShapeCursor(int shape)
{
    auto found = cursors.find(shape);
    if (found != cursors.end())
        return found->second;
    ::Cursor made = 0;
    if (shape == EmptyCursorKey)
    {
        // One pixel whose mask is clear.
        char bits[1] = {0};
        Pixmap blank = XCreateBitmapFromData(display, root, bits, 1, 1);
        if (blank != 0)
        {
            XColor black{};
            made = XCreatePixmapCursor(display, blank, blank, &black, &black, 0, 0);
            XFreePixmap(display, blank);
        }
    }
    else
    {
        // The program's own cursors from their pictures (full colour with alpha); the others are the desktop's
        // cursor theme's shapes, else the core font's.
        if (const CursorImage& picture = GetCursorImage(shape); picture.IsValid())
            if (XcursorImage* image = XcursorImageCreate(picture.width, picture.height))
            {
                image->xhot = static_cast<XcursorDim>(picture.hotX);
                image->yhot = static_cast<XcursorDim>(picture.hotY);
                // The smaller of the two counts bounds the copy: a 32 by 32 picture copies at most
                // 1024 pixels, and fewer when its vector is shorter.
                std::copy_n(picture.pixels.begin(),
                            std::min(picture.pixels.size(), static_cast<std::size_t>(picture.width) * picture.height),
                            image->pixels);
                made = XcursorImageLoadCursor(display, image);
                XcursorImageDestroy(image);
            }
        if (made == 0)
        {
            const char* name = nullptr;
            unsigned font = FontCursorOf(shape, name);
            made = XcursorLibraryLoadCursor(display, name);
            if (made == 0)
                made = XCreateFontCursor(display, font);
        }
    }
    // Stored even when it is 0, so a shape that could not be made is not tried again at each
    // lookup. Close frees the cursors.
    cursors.emplace(shape, made);
    return made;
}

void Connection::UpdateCursor(int shape, bool hidden)
{
    const bool visibilityChanged = hidden != cursorHidden;
    if (visibilityChanged)
    {
        cursorHidden = hidden;
        if (xfixesHides)
        {
            if (hidden)
                XFixesHideCursor(display, root);
            else
                XFixesShowCursor(display, root);
        }
    }
    // The test for 0 lets the first call through: cursorShape starts as 0, so a first request for
    // shape 0 would otherwise look already done.
    if (!visibilityChanged && shape == cursorShape && cursor != 0)
        return;
    cursorShape = shape;
    // While hidden, the wanted shape is still remembered in cursorShape but the empty cursor is
    // the one defined on the windows.
    cursor = ShapeCursor(hidden ? EmptyCursorKey : shape);
    for (auto& [handle, native] : natives)
        if (native.id != 0)
            XDefineCursor(display, native.id, cursor);
}
} // namespace X11::Detail

Backend StartBackend()
{
    // Start also answers false when a connection exists already, so a running backend has to be
    // recognised first.
    if (X11::IsRunning() || X11::Start())
        return Backend::X11;
    return Backend::Headless;
}

Backend GetBackend()
{
    return currentBackend.load();
}

namespace X11
{
bool Start(const std::string& display)
{
    std::lock_guard lock(StartMutex());
    if (Current())
        return false;
    // Taken before Open, which replaces the monitors through ReadMonitors.
    Saved() = SavedDesktop{GetMonitors(), GetDpiForSystem()};
    auto connection = std::make_unique<Connection>();
    if (!connection->Open(display))
    {
        // Open can fail after it has read the display's monitors, when the pipe cannot be made, so
        // the desktop is put back here too.
        SetMonitors(Saved().monitors);
        SetSystemDpi(Saved().systemDpi);
        return false;
    }
    Current() = connection.release();
    currentBackend = Backend::X11;
    return true;
}

void Stop()
{
    std::unique_lock lock(StartMutex());
    if (!Current())
        return;
    std::unique_ptr<Connection> connection(Current());
    Current() = nullptr;
    currentBackend = Backend::Headless;
    // Closed without the lock: while the event thread finishes, this thread serves sends addressed to it, and
    // their handlers may ask the backend (which then answers as stopped).
    lock.unlock();
    connection->Close();
    connection.reset();
    lock.lock();
    // Only after Close has joined the event thread, which could otherwise read the display's
    // monitors again and overwrite these.
    SetMonitors(Saved().monitors);
    SetSystemDpi(Saved().systemDpi);
}

bool IsRunning()
{
    std::lock_guard lock(StartMutex());
    return Current() != nullptr;
}

bool Synchronise(int timeoutMs)
{
    Connection* connection = nullptr;
    {
        // Held just to fetch the pointer: the wait dispatches messages, and a handler that asks
        // the backend something would lock this non-recursive mutex a second time.
        std::lock_guard lock(StartMutex());
        connection = Current();
    }
    return connection && connection->Synchronise(timeoutMs);
}

unsigned long GetNativeWindow(WindowHandle window)
{
    // Held across the call, so Stop cannot withdraw and delete the connection in the middle of it.
    // The other short queries below do the same.
    std::lock_guard lock(StartMutex());
    return Current() ? Current()->NativeOf(window) : 0;
}

void* GetNativeDisplay()
{
    std::lock_guard lock(StartMutex());
    return Current() ? Current()->GetDisplay() : nullptr;
}

bool UsesSharedMemory()
{
    std::lock_guard lock(StartMutex());
    return Current() && Current()->SharedMemory();
}

void AddSurface(WindowHandle window)
{
    std::lock_guard lock(StartMutex());
    if (Current())
        Current()->AddSurface(window);
}

void RemoveSurface(WindowHandle window)
{
    std::lock_guard lock(StartMutex());
    if (Current())
        Current()->RemoveSurface(window);
}

unsigned long GetSurfaceWindow(WindowHandle window)
{
    std::lock_guard lock(StartMutex());
    return Current() ? Current()->SurfaceOf(window) : 0;
}
} // namespace X11

} // namespace Platform::Windowing
