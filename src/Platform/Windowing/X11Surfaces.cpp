#include "Platform/Windowing/X11.h"

#include "Platform/Windowing/Capture.h"
#include "Platform/Windowing/Cursors.h"
#include "Platform/Windowing/Input.h"
#include "Platform/Windowing/Menu.h"
#include "Platform/Windowing/MessageQueue.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

// Xlib defines these as macros; the window layer uses the names for its own functions.
#undef None
#undef Bool
#undef Status
#undef True
#undef False
constexpr long NoResource = 0L;

namespace Platform::Windowing
{

namespace
{
std::atomic<Backend> currentBackend{Backend::Headless};

const char* const MenuClass = "#32768";

struct SharedImage
{
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
};

// The X side of one top-level window.
struct NativeWindow
{
    ::Window id = 0;
    bool mapped = false;
    bool overrideRedirect = false;
    Paint::Rect rect; // where the window table wants it
    std::string title;
    std::shared_ptr<const WindowIcon> icon;
    WindowHandle owner = NoWindow;
    bool fullScreen = false;
    bool maximized = false;
    bool above = false;
    bool modal = false;
    bool statesSet = false;
    int pictureWidth = 0, pictureHeight = 0;
    std::vector<std::uint32_t> picture; // what the window shows, 0xAARRGGBB rows
    XIC inputContext = nullptr;
    SharedImage shared;
};

// The X window of a GPU surface, a child of its root's X window.
struct SurfaceWindow
{
    ::Window id = 0;
    ::Window parent = 0;
    Paint::Rect rect; // in the root window's coordinates
    bool mapped = false;
};

struct Atoms
{
    Atom wmProtocols, wmDeleteWindow, netWmName, utf8String, netWmState, netWmStateFullScreen, netWmStateMaximizedVert,
        netWmStateMaximizedHorz, netWmStateAbove, netWmStateModal, netWmWindowType, netWmWindowTypeNormal,
        netWmWindowTypeDialog, netWmWindowTypePopupMenu, netWorkArea, netSupportingWmCheck, netWmIcon;
};

class Connection
{
public:
    bool Open(const std::string& name);
    void Close();
    bool Synchronise(int timeoutMs);
    unsigned long NativeOf(WindowHandle window);
    Display* GetDisplay() const { return display; }
    bool SharedMemory() const { return useShm; }
    void AddSurface(WindowHandle window);
    void RemoveSurface(WindowHandle window);
    unsigned long SurfaceOf(WindowHandle window);

private:
    void Run();
    void HandleEvent(XEvent& event);
    // Brings the X windows in line with the window table; false when some picture could not be taken yet.
    bool Reconcile();
    void Create(WindowHandle window, NativeWindow& native);
    void DestroyNative(NativeWindow& native);
    void SetStates(WindowHandle window, NativeWindow& native, bool fullScreen, bool maximized, bool above, bool modal);
    void PutPicture(NativeWindow& native);
    void ReleaseShared(NativeWindow& native);
    void UpdateGrab(bool wanted, ::Window on);
    void UpdateKeyboardGrab(::Window on);
    // Shows the cursor of the shape, or an empty one while the cursor is hidden; hiding also asks XFixes to hide
    // the pointer on the whole screen, which covers windows of ours that define no cursor.
    void UpdateCursor(int cursor, bool hidden);
    ::Cursor ShapeCursor(int shape);
    void ReadMonitors();
    void ReconcileSurfaces();
    WindowHandle HandleOf(::Window id);
    void ToInputTime(Time time);
    void Key(XKeyEvent& event, bool down);

    Display* display = nullptr;
    int screen = 0;
    ::Window root = 0;
    Visual* visual = nullptr;
    int depth = 0;
    bool useShm = false;
    XIM inputMethod = nullptr;
    Atoms atoms{};
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<bool> finished{false}; // the event thread has left its loop
    int wake[2] = {-1, -1};

    std::mutex mutex; // guards natives for readers on other threads
    std::unordered_map<WindowHandle, NativeWindow> natives;

    // Guards surfaces; taken after mutex when both are needed.
    std::mutex surfacesMutex;
    std::unordered_map<WindowHandle, SurfaceWindow> surfaces;

    std::atomic<std::uint64_t> requested{0};
    std::atomic<std::uint64_t> completed{0};

    // Thread-only state.
    bool haveTime = false;
    Time lastTime = 0;
    bool grabbed = false;
    ::Window grabWindow = 0;
    ::Window keyboardGrabWindow = 0;
    int randrEventBase = -1;
    bool systemDpiSet = false;
    int cursorShape = 0;
    ::Cursor cursor = 0;
    std::map<int, ::Cursor> cursors;
    bool cursorHidden = false;
    bool xfixesHides = false; // the server has XFixes 4, which hides the pointer
    int fedX = -100000, fedY = -100000; // the last pointer position the input layer heard from X
    WindowHandle focusedRoot = NoWindow;
    unsigned long focusRequest = 0; // the serial of the last focus request
    std::vector<WindowHandle> stacked; // the shown top-level windows, front first, as last stacked on the server
};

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

// The virtual key of a key symbol (0 for keys the layer has no code for).
int VirtualKeyOf(KeySym symbol)
{
    if (symbol >= XK_a && symbol <= XK_z)
        return static_cast<int>('A' + (symbol - XK_a));
    if (symbol >= XK_A && symbol <= XK_Z)
        return static_cast<int>('A' + (symbol - XK_A));
    if (symbol >= XK_0 && symbol <= XK_9)
        return static_cast<int>('0' + (symbol - XK_0));
    if (symbol >= XK_F1 && symbol <= XK_F12)
        return static_cast<int>(Keys::F1 + (symbol - XK_F1));
    switch (symbol)
    {
    case XK_BackSpace:
        return Keys::Back;
    case XK_Tab:
    case XK_ISO_Left_Tab:
        return Keys::Tab;
    case XK_Return:
    case XK_KP_Enter:
        return Keys::Return;
    case XK_Shift_L:
    case XK_Shift_R:
        return Keys::Shift;
    case XK_Control_L:
    case XK_Control_R:
        return Keys::Control;
    case XK_Alt_L:
    case XK_Alt_R:
        return Keys::Alt;
    case XK_Escape:
        return Keys::Escape;
    case XK_space:
        return Keys::Space;
    case XK_Prior:
        return 0x21;
    case XK_Next:
        return 0x22;
    case XK_End:
        return 0x23;
    case XK_Home:
        return 0x24;
    case XK_Left:
        return Keys::Left;
    case XK_Up:
        return Keys::Up;
    case XK_Right:
        return Keys::Right;
    case XK_Down:
        return Keys::Down;
    case XK_Insert:
        return 0x2D;
    case XK_Delete:
        return Keys::Delete;
    default:
        return 0;
    }
}

std::u16string Utf16Of(const char* text, int length)
{
    std::u16string result;
    for (int i = 0; i < length;)
    {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        char32_t code = 0;
        int extra = 0;
        if (lead < 0x80)
            code = lead;
        else if ((lead & 0xE0) == 0xC0)
            code = lead & 0x1F, extra = 1;
        else if ((lead & 0xF0) == 0xE0)
            code = lead & 0x0F, extra = 2;
        else if ((lead & 0xF8) == 0xF0)
            code = lead & 0x07, extra = 3;
        else
        {
            ++i; // not a lead byte
            continue;
        }
        if (i + extra >= length)
            break; // truncated sequence
        bool valid = true;
        for (int k = 1; k <= extra; ++k)
        {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
            {
                valid = false;
                break;
            }
            code = (code << 6) | (next & 0x3F);
        }
        i += valid ? extra + 1 : 1;
        if (!valid || code > 0x10FFFF)
            continue;
        if (code >= 0x10000)
        {
            code -= 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        }
        else
            result.push_back(static_cast<char16_t>(code));
    }
    return result;
}

// Standard X cursor shapes for the layer's cursor numbers.
unsigned FontCursorOf(int cursor, const char*& name)
{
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

bool TreeHasUpdate(WindowHandle window)
{
    if (HasUpdate(window))
        return true;
    for (WindowHandle child : GetChildren(window))
        if (IsWindowVisible(child) && TreeHasUpdate(child))
            return true;
    return false;
}

int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

bool Connection::Open(const std::string& name)
{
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
    useShm =
        XShmQueryVersion(display, &shmMajor, &shmMinor, &shmPixmaps) != 0 && std::getenv("SHOWDECK_NO_SHM") == nullptr;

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
    if (XRRQueryExtension(display, &randrEventBase, &randrErrorBase))
        XRRSelectInput(display, root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    else
        randrEventBase = -1;
    XSelectInput(display, root, PropertyChangeMask);
    int fixesEvent = 0, fixesError = 0, fixesMajor = 0, fixesMinor = 0;
    xfixesHides = XFixesQueryExtension(display, &fixesEvent, &fixesError) &&
                  XFixesQueryVersion(display, &fixesMajor, &fixesMinor) && fixesMajor >= 4;

    ReadMonitors();
    if (pipe(wake) != 0)
    {
        XCloseDisplay(display);
        display = nullptr;
        return false;
    }
    thread = std::thread([this] { Run(); });
    return true;
}

void Connection::Close()
{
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

bool Connection::Synchronise(int timeoutMs)
{
    std::uint64_t target = ++requested;
    char byte = 1;
    [[maybe_unused]] auto written = write(wake[1], &byte, 1);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto queue = MessageQueue::Current();
    while (completed.load() < target)
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // The caller's own windows may owe a paint: let them do it meanwhile.
        Message message;
        while (queue && queue->Peek(message, NoWindow, 0, 0, true))
        {
            if (message.message == Messages::Quit)
            {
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

unsigned long Connection::NativeOf(WindowHandle window)
{
    std::lock_guard lock(mutex);
    auto found = natives.find(window);
    return found == natives.end() ? 0 : found->second.id;
}

void Connection::Run()
{
    while (!stopping)
    {
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake[0], POLLIN, 0}};
        poll(fds, 2, 10);
        if (fds[1].revents & POLLIN)
        {
            char buffer[64];
            [[maybe_unused]] auto got = read(wake[0], buffer, sizeof buffer);
        }
        if (stopping)
            break;
        std::uint64_t target = requested.load();
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            if (XFilterEvent(&event, 0))
                continue;
            HandleEvent(event);
        }
        bool complete = Reconcile();
        XSync(display, 0);
        if (complete)
            completed = std::max(completed.load(), target);
    }
    finished = true;
}

WindowHandle Connection::HandleOf(::Window id)
{
    std::lock_guard lock(mutex);
    for (auto& [handle, native] : natives)
        if (native.id == id)
            return handle;
    return NoWindow;
}

void Connection::ToInputTime(Time time)
{
    // The input layer keeps its own clock for double clicks; X server time drives it while X delivers the input.
    if (haveTime)
        Input::AdvanceTime(static_cast<unsigned>(time - lastTime));
    haveTime = true;
    lastTime = time;
}

void Connection::Key(XKeyEvent& event, bool down)
{
    KeySym symbol = 0;
    char text[64];
    int length = 0;
    XIC context = nullptr;
    if (down)
    {
        std::lock_guard lock(mutex);
        for (auto& [handle, native] : natives)
            if (native.id == event.window)
                context = native.inputContext;
    }
    if (down && context)
    {
        int status = 0;
        length = Xutf8LookupString(context, &event, text, sizeof text - 1, &symbol, &status);
        if (status != XLookupChars && status != XLookupBoth)
            length = 0;
        if (status == XLookupChars)
            symbol = XLookupKeysym(&event, 0);
    }
    else
        length = XLookupString(&event, text, sizeof text - 1, &symbol, nullptr);
    if (!down)
        length = 0;
    ToInputTime(event.time);
    int key = VirtualKeyOf(symbol != 0 ? symbol : XLookupKeysym(&event, 0));
    if (key != 0)
    {
        if (down)
            Input::KeyDown(key);
        else
            Input::KeyUp(key);
    }
    // TranslateMessage types the characters of the keys it knows, ahead of whatever is posted after their key-down;
    // the others come from the keyboard map, posted in the order they are typed.
    if (length > 0 && !TranslatesKey(key))
        for (char16_t character : Utf16Of(text, length))
            if (character >= 0x20 && character != 0x7F)
                Input::Char(character);
}

void Connection::HandleEvent(XEvent& event)
{
    switch (event.type)
    {
    case Expose:
        if (event.xexpose.count == 0)
        {
            std::lock_guard lock(mutex);
            for (auto& [handle, native] : natives)
                if (native.id == event.xexpose.window)
                    PutPicture(native);
        }
        break;
    case MotionNotify:
        ToInputTime(event.xmotion.time);
        // The echo of a warp (or of a position already reported) is no move.
        if (event.xmotion.x_root == fedX && event.xmotion.y_root == fedY)
            break;
        fedX = event.xmotion.x_root;
        fedY = event.xmotion.y_root;
        Input::MouseMove(fedX, fedY);
        break;
    case ButtonPress:
    case ButtonRelease: {
        ToInputTime(event.xbutton.time);
        int x = event.xbutton.x_root, y = event.xbutton.y_root;
        fedX = x;
        fedY = y;
        bool down = event.type == ButtonPress;
        unsigned button = event.xbutton.button;
        if (button == 4 || button == 5)
        {
            if (down)
                Input::Wheel(x, y, button == 4 ? 120 : -120);
            break;
        }
        Input::Button which = button == 2   ? Input::Button::Middle
                              : button == 3 ? Input::Button::Right
                                            : Input::Button::Left;
        if (button > 3)
            break;
        if (down)
            Input::MouseDown(x, y, which);
        else
            Input::MouseUp(x, y, which);
        break;
    }
    case KeyPress:
    case KeyRelease:
        Key(event.xkey, event.type == KeyPress);
        break;
    case FocusIn:
        // A focus that someone else gave (a window manager) is followed. The server's report of the focus this
        // connection asked for last, or of one from before that request, is no news: the layer's focus may have
        // moved on meanwhile (a dialog opened), and following the report would take that back.
        if (event.xfocus.mode == NotifyNormal && event.xfocus.serial >= focusRequest)
        {
            WindowHandle window = HandleOf(event.xfocus.window);
            if (window != NoWindow && window != focusedRoot && GetClassName(window) != MenuClass &&
                IsWindowEnabled(window))
            {
                WindowHandle focus = GetFocus();
                if (focus != window && !IsChild(window, focus))
                    SetFocus(window);
                focusedRoot = window;
            }
        }
        break;
    case ClientMessage:
        if (event.xclient.message_type == atoms.wmProtocols &&
            static_cast<Atom>(event.xclient.data.l[0]) == atoms.wmDeleteWindow)
        {
            WindowHandle window = HandleOf(event.xclient.window);
            if (window != NoWindow)
                PostMessage(window, Messages::Close, 0, 0);
        }
        break;
    case ConfigureNotify: {
        // A window manager moved or sized a managed window: the table follows.
        WindowHandle window = HandleOf(event.xconfigure.window);
        if (window == NoWindow)
            break;
        // Only the synthetic notices of a window manager carry root coordinates; the others echo our own requests.
        if (!event.xconfigure.send_event)
            break;
        int x = event.xconfigure.x, y = event.xconfigure.y;
        Paint::Rect actual{x, y, x + event.xconfigure.width, y + event.xconfigure.height};
        Paint::Rect wanted;
        bool overrideRedirect = false;
        {
            std::lock_guard lock(mutex);
            auto& native = natives[window];
            wanted = native.rect;
            overrideRedirect = native.overrideRedirect;
        }
        if (!overrideRedirect && !(actual == wanted) && !(GetWindowRect(window) == actual))
        {
            {
                std::lock_guard lock(mutex);
                natives[window].rect = actual;
            }
            SetWindowPos(window, actual.left, actual.top, actual.Width(), actual.Height(),
                         PositionFlags::NoZOrder | PositionFlags::NoActivate);
        }
        break;
    }
    case MappingNotify:
        XRefreshKeyboardMapping(&event.xmapping);
        break;
    case PropertyNotify:
        if (event.xproperty.window == root &&
            (event.xproperty.atom == atoms.netWorkArea || event.xproperty.atom == XA_RESOURCE_MANAGER))
            ReadMonitors();
        break;
    default:
        if (randrEventBase >= 0 && event.type == randrEventBase + RRScreenChangeNotify)
        {
            XRRUpdateConfiguration(&event);
            ReadMonitors();
        }
        else if (randrEventBase >= 0 && event.type == randrEventBase + RRNotify)
            ReadMonitors();
        break;
    }
}

void Connection::Create(WindowHandle window, NativeWindow& native)
{
    std::uint32_t style = GetStyle(window);
    bool menu = GetClassName(window) == MenuClass;
    native.overrideRedirect = menu || ((style & Styles::Popup) && (style & Styles::Caption) != Styles::Caption &&
                                       GetOwner(window) != NoWindow && !(style & Styles::ThickFrame));
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = NoResource;
    attributes.border_pixel = 0;
    attributes.override_redirect = native.overrideRedirect;
    attributes.bit_gravity = NorthWestGravity;
    attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | StructureNotifyMask | FocusChangeMask;
    Paint::Rect rect = GetWindowRect(window);
    native.rect = rect;
    native.id =
        XCreateWindow(display, root, rect.left, rect.top, static_cast<unsigned>(std::max(rect.Width(), 1)),
                      static_cast<unsigned>(std::max(rect.Height(), 1)), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWBackPixmap | CWBorderPixel | CWOverrideRedirect | CWBitGravity | CWEventMask, &attributes);
    XSetWMProtocols(display, native.id, &atoms.wmDeleteWindow, 1);
    XSizeHints hints{};
    hints.flags = USPosition | USSize | PPosition | PSize;
    hints.x = rect.left;
    hints.y = rect.top;
    hints.width = rect.Width();
    hints.height = rect.Height();
    XSetWMNormalHints(display, native.id, &hints);
    XWMHints wmHints{};
    wmHints.flags = InputHint;
    wmHints.input = 1;
    XSetWMHints(display, native.id, &wmHints);
    native.owner = GetOwner(window);
    Atom type = menu                       ? atoms.netWmWindowTypePopupMenu
                : native.owner != NoWindow ? atoms.netWmWindowTypeDialog
                                           : atoms.netWmWindowTypeNormal;
    XChangeProperty(display, native.id, atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
    if (native.owner != NoWindow)
    {
        auto found = natives.find(native.owner);
        if (found != natives.end() && found->second.id != 0)
            XSetTransientForHint(display, native.id, found->second.id);
    }
    if (inputMethod)
        native.inputContext = XCreateIC(inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                                        native.id, XNFocusWindow, native.id, nullptr);
    if (cursor != 0)
        XDefineCursor(display, native.id, cursor);
}

void Connection::ReleaseShared(NativeWindow& native)
{
    if (!native.shared.image)
        return;
    XShmDetach(display, &native.shared.segment);
    XSync(display, 0);
    shmdt(native.shared.segment.shmaddr);
    native.shared.image->data = nullptr;
    XDestroyImage(native.shared.image);
    native.shared = SharedImage{};
}

void Connection::DestroyNative(NativeWindow& native)
{
    ReleaseShared(native);
    if (native.inputContext)
        XDestroyIC(native.inputContext);
    native.inputContext = nullptr;
    if (native.id != 0)
    {
        // Surface windows inside it go with it.
        std::lock_guard surfacesLock(surfacesMutex);
        for (auto& [handle, surface] : surfaces)
            if (surface.parent == native.id)
                surface = SurfaceWindow{};
        XDestroyWindow(display, native.id);
    }
    native.id = 0;
}

void Connection::PutPicture(NativeWindow& native)
{
    if (native.id == 0 || native.picture.empty())
        return;
    int width = native.pictureWidth, height = native.pictureHeight;
    GC gc = DefaultGC(display, screen);
    if (useShm)
    {
        if (native.shared.image && (native.shared.image->width != width || native.shared.image->height != height))
            ReleaseShared(native);
        if (!native.shared.image)
        {
            XImage* image =
                XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &native.shared.segment,
                                static_cast<unsigned>(width), static_cast<unsigned>(height));
            if (image)
            {
                native.shared.segment.shmid =
                    shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
                void* address = native.shared.segment.shmid >= 0 ? shmat(native.shared.segment.shmid, nullptr, 0)
                                                                 : reinterpret_cast<void*>(-1);
                if (address == reinterpret_cast<void*>(-1))
                {
                    if (native.shared.segment.shmid >= 0)
                        shmctl(native.shared.segment.shmid, IPC_RMID, nullptr);
                    XDestroyImage(image);
                    useShm = false;
                }
                else
                {
                    native.shared.segment.shmaddr = image->data = static_cast<char*>(address);
                    native.shared.segment.readOnly = 0;
                    XShmAttach(display, &native.shared.segment);
                    XSync(display, 0);
                    // Removed now, freed when both sides have let go of it.
                    shmctl(native.shared.segment.shmid, IPC_RMID, nullptr);
                    native.shared.image = image;
                }
            }
            else
                useShm = false;
        }
        if (native.shared.image)
        {
            XImage* image = native.shared.image;
            for (int y = 0; y < height; ++y)
                std::memcpy(image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line,
                            native.picture.data() + static_cast<std::size_t>(y) * width,
                            static_cast<std::size_t>(width) * 4);
            XShmPutImage(display, native.id, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
                         static_cast<unsigned>(height), 0);
            XSync(display, 0); // the segment is reused by the next picture
            return;
        }
    }
    XImage* image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                                 reinterpret_cast<char*>(native.picture.data()), static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 32, width * 4);
    if (!image)
        return;
    XPutImage(display, native.id, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    image->data = nullptr; // the pixels belong to the picture
    XDestroyImage(image);
}

void Connection::SetStates(WindowHandle, NativeWindow& native, bool fullScreen, bool maximized, bool above, bool modal)
{
    struct Change
    {
        bool& current;
        bool wanted;
        Atom first;
        Atom second;
    };
    Change changes[] = {{native.fullScreen, fullScreen, atoms.netWmStateFullScreen, 0},
                        {native.maximized, maximized, atoms.netWmStateMaximizedVert, atoms.netWmStateMaximizedHorz},
                        {native.above, above, atoms.netWmStateAbove, 0},
                        {native.modal, modal, atoms.netWmStateModal, 0}};
    bool any = !native.statesSet;
    for (auto& change : changes)
    {
        if (change.current != change.wanted && native.mapped)
        {
            // A running window manager changes the state of a mapped window when asked by a client message.
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = native.id;
            event.xclient.message_type = atoms.netWmState;
            event.xclient.format = 32;
            event.xclient.data.l[0] = change.wanted ? 1 : 0;
            event.xclient.data.l[1] = static_cast<long>(change.first);
            event.xclient.data.l[2] = static_cast<long>(change.second);
            event.xclient.data.l[3] = 1;
            XSendEvent(display, root, 0, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        }
        if (change.current != change.wanted)
            any = true;
        change.current = change.wanted;
    }
    native.statesSet = true;
    if (!any)
        return;
    // The property is what an unmapped window starts with; without a window manager nobody else writes it.
    bool managed = false;
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, root, atoms.netSupportingWmCheck, 0, 1, 0, XA_WINDOW, &type, &format, &count,
                               &after, &data) == Success &&
            count == 1)
            managed = true;
        if (data)
            XFree(data);
    }
    if (native.mapped && managed)
        return;
    std::vector<Atom> states;
    if (native.fullScreen)
        states.push_back(atoms.netWmStateFullScreen);
    if (native.maximized)
    {
        states.push_back(atoms.netWmStateMaximizedVert);
        states.push_back(atoms.netWmStateMaximizedHorz);
    }
    if (native.above)
        states.push_back(atoms.netWmStateAbove);
    if (native.modal)
        states.push_back(atoms.netWmStateModal);
    XChangeProperty(display, native.id, atoms.netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states.data()), static_cast<int>(states.size()));
}

void Connection::UpdateGrab(bool wanted, ::Window on)
{
    if (wanted && (!grabbed || grabWindow != on))
    {
        grabbed = XGrabPointer(display, on, 1, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                               GrabModeAsync, NoResource, NoResource, CurrentTime) == GrabSuccess;
        grabWindow = grabbed ? on : 0;
    }
    else if (!wanted && grabbed)
    {
        XUngrabPointer(display, CurrentTime);
        grabbed = false;
        grabWindow = 0;
    }
}

void Connection::UpdateKeyboardGrab(::Window on)
{
    if (on != 0 && keyboardGrabWindow != on)
    {
        // Refused while another client holds the keyboard: tried again at the next pass.
        keyboardGrabWindow =
            XGrabKeyboard(display, on, 1, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess ? on : 0;
    }
    else if (on == 0 && keyboardGrabWindow != 0)
    {
        XUngrabKeyboard(display, CurrentTime);
        keyboardGrabWindow = 0;
    }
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
    if (!visibilityChanged && shape == cursorShape && cursor != 0)
        return;
    cursorShape = shape;
    cursor = ShapeCursor(hidden ? EmptyCursorKey : shape);
    for (auto& [handle, native] : natives)
        if (native.id != 0)
            XDefineCursor(display, native.id, cursor);
}

bool Connection::Reconcile()
{
    bool complete = true;
    std::vector<WindowHandle> tops = GetTopLevelWindows();
    std::vector<WindowHandle> pictures;
    std::unique_lock lock(mutex);
    // Windows that left the table.
    for (auto it = natives.begin(); it != natives.end();)
    {
        if (std::find(tops.begin(), tops.end(), it->first) == tops.end() || !IsWindow(it->first))
        {
            DestroyNative(it->second);
            it = natives.erase(it);
        }
        else
            ++it;
    }
    std::vector<Monitor> monitors = GetMonitors();
    ::Window grabOn = 0;
    // A window brought to the top moves in the table only: when the order of the shown windows changed, each is
    // raised again, back to front, which stacks them on the server as the table has them.
    std::vector<WindowHandle> shown;
    for (WindowHandle window : tops)
        if (IsWindowVisible(window))
            shown.push_back(window);
    const bool restack = shown != stacked;
    stacked = std::move(shown);
    // Back to front, so that what the table shows in front is raised last.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
    {
        WindowHandle window = *it;
        bool visible = IsWindowVisible(window);
        auto found = natives.find(window);
        if (!visible)
        {
            if (found != natives.end() && found->second.mapped)
            {
                XUnmapWindow(display, found->second.id);
                found->second.mapped = false;
            }
            continue;
        }
        NativeWindow& native = natives[window];
        if (native.id == 0)
            Create(window, native);
        std::uint32_t style = GetStyle(window);
        std::uint32_t extended = GetExtendedStyle(window);
        Paint::Rect rect = GetWindowRect(window);
        bool fullScreen = false;
        if (!(style & (Styles::Caption | Styles::ThickFrame | Styles::Popup)))
            for (const Monitor& monitor : monitors)
                if (monitor.rect == rect)
                    fullScreen = true;
        bool modal = native.owner != NoWindow && (extended & ExtendedStyles::DialogModalFrame) != 0;
        SetStates(window, native, fullScreen, IsMaximized(window), (extended & ExtendedStyles::TopMost) != 0, modal);
        if (!(rect == native.rect))
        {
            native.rect = rect;
            XMoveResizeWindow(display, native.id, rect.left, rect.top, static_cast<unsigned>(std::max(rect.Width(), 1)),
                              static_cast<unsigned>(std::max(rect.Height(), 1)));
        }
        std::string title = GetWindowText(window);
        if (title != native.title)
        {
            native.title = title;
            XChangeProperty(display, native.id, atoms.netWmName, atoms.utf8String, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
            XStoreName(display, native.id, title.c_str());
        }
        if (std::shared_ptr<const WindowIcon> icon = GetWindowIcon(window); icon != native.icon)
        {
            native.icon = icon;
            if (icon)
            {
                // Width, height, then the pixels: 32-bit items, which Xlib takes as longs.
                std::vector<long> items{icon->width, icon->height};
                items.insert(items.end(), icon->pixels.begin(), icon->pixels.end());
                XChangeProperty(display, native.id, atoms.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
            }
            else
                XDeleteProperty(display, native.id, atoms.netWmIcon);
        }
        if (!native.mapped)
        {
            XMapRaised(display, native.id);
            native.mapped = true;
        }
        else if (native.overrideRedirect || restack)
            XRaiseWindow(display, native.id);
        if (GetClassName(window) == MenuClass)
            grabOn = native.id;
        // The picture: taken once the window's own thread has carried out its paints.
        if (TreeHasUpdate(window))
        {
            complete = false;
            continue;
        }
        pictures.push_back(window);
    }
    // Taking a picture may have to wait for a window's thread: never with the lock held.
    lock.unlock();
    std::vector<std::pair<WindowHandle, std::unique_ptr<Paint::Bitmap>>> images;
    for (WindowHandle window : pictures)
        if (auto image = CaptureWindow(window))
            images.emplace_back(window, std::move(image));
    lock.lock();
    for (auto& [window, image] : images)
    {
        auto found = natives.find(window);
        if (found == natives.end() || !found->second.mapped)
            continue;
        NativeWindow& native = found->second;
        std::vector<std::uint32_t> pixels = image->Pixels();
        if (image->Width() != native.pictureWidth || image->Height() != native.pictureHeight ||
            pixels != native.picture)
        {
            native.picture = std::move(pixels);
            native.pictureWidth = image->Width();
            native.pictureHeight = image->Height();
            PutPicture(native);
        }
    }
    // Capture and open menus hold the pointer, so that clicks outside the windows still reach the layer.
    ReconcileSurfaces();
    // An open menu holds the keyboard too, so keys reach it whichever window has the focus.
    UpdateKeyboardGrab(grabOn);
    WindowHandle capture = GetCapture();
    if (capture != NoWindow && grabOn == 0)
    {
        auto found = natives.find(GetRoot(capture));
        if (found != natives.end() && found->second.mapped)
            grabOn = found->second.id;
    }
    UpdateGrab(grabOn != 0, grabOn);
    UpdateCursor(GetCursor(), GetCursorDisplayCount() < 0);
    // The keyboard focus follows the window the layer activated.
    WindowHandle focus = GetRoot(GetFocus());
    if (focus != focusedRoot)
    {
        auto found = natives.find(focus);
        if (found != natives.end() && found->second.mapped)
        {
            focusRequest = NextRequest(display);
            XSetInputFocus(display, found->second.id, RevertToParent, CurrentTime);
            focusedRoot = focus;
        }
    }
    // The cursor lock moves the cursor through the layer: warp the real pointer there.
    int x = 0, y = 0;
    GetCursorPos(x, y);
    if (x != fedX || y != fedY)
    {
        XWarpPointer(display, NoResource, root, 0, 0, 0, 0, x, y);
        fedX = x;
        fedY = y;
    }
    return complete;
}

void Connection::AddSurface(WindowHandle window)
{
    {
        std::lock_guard lock(surfacesMutex);
        surfaces.emplace(window, SurfaceWindow{});
    }
    char byte = 1;
    [[maybe_unused]] auto written = write(wake[1], &byte, 1);
}

void Connection::RemoveSurface(WindowHandle window)
{
    std::lock_guard lock(surfacesMutex);
    auto found = surfaces.find(window);
    if (found == surfaces.end())
        return;
    if (found->second.id != 0)
    {
        XDestroyWindow(display, found->second.id);
        XFlush(display);
    }
    surfaces.erase(found);
}

unsigned long Connection::SurfaceOf(WindowHandle window)
{
    std::lock_guard lock(surfacesMutex);
    auto found = surfaces.find(window);
    return found == surfaces.end() ? 0 : found->second.id;
}

void Connection::ReconcileSurfaces()
{
    // Called with mutex held. Where each surface belongs, asked of the window table without the surfaces' lock.
    struct Wanted
    {
        WindowHandle window;
        ::Window parent = 0;
        Paint::Rect rect;
        bool visible = false;
    };
    std::vector<Wanted> wanted;
    {
        std::lock_guard lock(surfacesMutex);
        for (auto& [handle, surface] : surfaces)
            wanted.push_back(Wanted{handle, 0, Paint::Rect{}, false});
    }
    for (Wanted& entry : wanted)
    {
        if (!IsWindow(entry.window))
            continue;
        auto root = natives.find(GetRoot(entry.window));
        if (root == natives.end() || root->second.id == 0 || !root->second.mapped)
            continue;
        entry.parent = root->second.id;
        int x = 0, y = 0;
        ClientToScreen(entry.window, x, y);
        Paint::Rect frame = GetWindowRect(GetRoot(entry.window));
        Paint::Rect client = GetClientRect(entry.window);
        entry.rect = Paint::Rect{x - frame.left, y - frame.top, x - frame.left + client.Width(),
                                 y - frame.top + client.Height()};
        entry.visible = IsWindowVisible(entry.window) && !client.IsEmpty();
    }
    std::lock_guard lock(surfacesMutex);
    for (const Wanted& entry : wanted)
    {
        auto found = surfaces.find(entry.window);
        if (found == surfaces.end())
            continue; // removed meanwhile
        SurfaceWindow& surface = found->second;
        if (surface.id != 0 && entry.parent != 0 && surface.parent != entry.parent)
        {
            XDestroyWindow(display, surface.id); // its root has another X window now
            surface = SurfaceWindow{};
        }
        if (!entry.visible)
        {
            if (surface.id != 0 && surface.mapped)
                XUnmapWindow(display, surface.id);
            surface.mapped = false;
            continue;
        }
        const unsigned width = static_cast<unsigned>(std::max(entry.rect.Width(), 1));
        const unsigned height = static_cast<unsigned>(std::max(entry.rect.Height(), 1));
        if (surface.id == 0)
        {
            // No background: what the GPU presented stays until the next frame. No events of its own, so input
            // goes on to the root window.
            XSetWindowAttributes attributes{};
            attributes.background_pixmap = NoResource;
            attributes.border_pixel = 0;
            attributes.bit_gravity = NorthWestGravity;
            surface.id =
                XCreateWindow(display, entry.parent, entry.rect.left, entry.rect.top, width, height, 0, CopyFromParent,
                              InputOutput, CopyFromParent, CWBackPixmap | CWBorderPixel | CWBitGravity, &attributes);
            surface.parent = entry.parent;
            surface.rect = entry.rect;
            surface.mapped = false;
        }
        else if (!(surface.rect == entry.rect))
        {
            XMoveResizeWindow(display, surface.id, entry.rect.left, entry.rect.top, width, height);
            surface.rect = entry.rect;
        }
        if (!surface.mapped)
        {
            XMapWindow(display, surface.id);
            surface.mapped = true;
        }
    }
}

// The DPI of a monitor from its physical size, in the steps a desktop scales by (100 %, 150 %, 200 % ...), so
// that a slightly inexact size gives no odd scale; 96 when the monitor gives no size.
unsigned PhysicalDpi(int pixels, int millimetres)
{
    if (millimetres <= 0 || pixels <= 0)
        return 96;
    const double exact = pixels * 25.4 / millimetres;
    const long steps = std::lround(exact / 48.0);
    return static_cast<unsigned>(std::clamp(steps * 48L, 96L, 480L));
}

void Connection::ReadMonitors()
{
    // The desktop's font resolution (Xft.dpi of the resources on the root window, read afresh, since Xlib keeps
    // only what they were when the connection opened) holds for every monitor; without it each monitor's DPI comes
    // from its physical size.
    unsigned resourceDpi = 0;
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, root, XA_RESOURCE_MANAGER, 0, 1 << 16, 0, XA_STRING, &type, &format, &items,
                               &after, &data) == Success &&
            data && format == 8 && items > 0)
        {
            std::string resources(reinterpret_cast<const char*>(data), items);
            XrmInitialize();
            XrmDatabase database = XrmGetStringDatabase(resources.c_str());
            char* kind = nullptr;
            XrmValue value{};
            if (database && XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &kind, &value) && value.addr)
            {
                double parsed = std::atof(value.addr);
                if (parsed >= 48 && parsed <= 960)
                    resourceDpi = static_cast<unsigned>(parsed + 0.5);
            }
            if (database)
                XrmDestroyDatabase(database);
        }
        if (data)
            XFree(data);
    }
    std::vector<Monitor> monitors;
    int count = 0;
    int eventBase = 0, errorBase = 0;
    if (XRRQueryExtension(display, &eventBase, &errorBase))
    {
        if (XRRMonitorInfo* infos = XRRGetMonitors(display, root, 1, &count))
        {
            for (int i = 0; i < count; ++i)
            {
                Paint::Rect rect{infos[i].x, infos[i].y, infos[i].x + infos[i].width, infos[i].y + infos[i].height};
                const unsigned dpi = resourceDpi ? resourceDpi : PhysicalDpi(infos[i].width, infos[i].mwidth);
                Monitor monitor{rect, rect, dpi};
                if (infos[i].primary)
                    monitors.insert(monitors.begin(), monitor);
                else
                    monitors.push_back(monitor);
            }
            XRRFreeMonitors(infos);
        }
    }
    if (monitors.empty())
    {
        Paint::Rect rect{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
        const unsigned dpi =
            resourceDpi ? resourceDpi : PhysicalDpi(DisplayWidth(display, screen), DisplayWidthMM(display, screen));
        monitors.push_back(Monitor{rect, rect, dpi});
    }
    // The desktop's work area (the first one given) cut down to each monitor.
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, root, atoms.netWorkArea, 0, 4, 0, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data && format == 32 && items >= 4)
    {
        const long* values = reinterpret_cast<const long*>(data);
        Paint::Rect area{static_cast<int>(values[0]), static_cast<int>(values[1]),
                         static_cast<int>(values[0] + values[2]), static_cast<int>(values[1] + values[3])};
        for (Monitor& monitor : monitors)
        {
            Paint::Rect cut = Paint::Intersect(monitor.rect, area);
            if (!cut.IsEmpty())
                monitor.workArea = cut;
        }
    }
    if (data)
        XFree(data);
    // The same monitors with another DPI: their windows hear of it (DpiChanged); otherwise the list is replaced.
    std::vector<Monitor> previous = GetMonitors();
    bool sameLayout = previous.size() == monitors.size();
    for (std::size_t i = 0; sameLayout && i < monitors.size(); ++i)
        sameLayout = previous[i].rect == monitors[i].rect;
    std::vector<Monitor> listed = monitors;
    if (sameLayout)
        for (std::size_t i = 0; i < monitors.size(); ++i)
            listed[i].dpi = previous[i].dpi;
    SetMonitors(listed);
    if (sameLayout)
        for (std::size_t i = 0; i < monitors.size(); ++i)
            if (monitors[i].dpi != previous[i].dpi)
                SetMonitorDpi(i, monitors[i].dpi);
    // The system DPI is the desktop's when the backend starts and stays so, as a session's does.
    if (!systemDpiSet)
        SetSystemDpi(resourceDpi ? resourceDpi : monitors.front().dpi);
    systemDpiSet = true;
}
} // namespace

Backend StartBackend()
{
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
    Saved() = SavedDesktop{GetMonitors(), GetDpiForSystem()};
    auto connection = std::make_unique<Connection>();
    if (!connection->Open(display))
    {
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
        std::lock_guard lock(StartMutex());
        connection = Current();
    }
    return connection && connection->Synchronise(timeoutMs);
}

unsigned long GetNativeWindow(WindowHandle window)
{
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
