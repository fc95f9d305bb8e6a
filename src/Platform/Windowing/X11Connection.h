#pragma once

// The X11 backend's one connection, shared by the files of the backend (not for use outside them): X11.cpp opens and
// closes it, answers the backend's functions and shows the cursors; X11Events.cpp reads the X events on the event
// thread and turns them into the layer's input; X11Surfaces.cpp keeps the X windows, their pictures, states and
// GPU surfaces in line with the window table; X11Monitors.cpp reads the screens, the work area and the DPI.

#include "Platform/Windowing/Window.h"
#include "Platform/Windowing/X11.h"

// Every X header the backend uses comes in here, before the macros below go.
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

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

// Xlib defines these as macros; the window layer uses the names for its own functions.
#undef None
#undef Bool
#undef Status
#undef True
#undef False

namespace Platform::Windowing::X11::Detail
{

constexpr long NoResource = 0L;

// The window class of open menus.
constexpr const char* MenuClass = "#32768";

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
    // The sizes asked of the server whose notices have not come back yet, oldest first (a few at most).
    std::vector<std::pair<int, int>> requestedSizes;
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

// The connection to the X server and the thread that serves it; the backend's functions reach it through the one
// instance X11.cpp keeps.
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
    // The event thread and the input it makes (X11Events.cpp).
    void Run();
    void HandleEvent(XEvent& event);
    WindowHandle HandleOf(::Window id);
    void ToInputTime(Time time);
    void Key(XKeyEvent& event, bool down);
    void UpdateGrab(bool wanted, ::Window on);
    void UpdateKeyboardGrab(::Window on);
    // The X windows (X11Surfaces.cpp). Reconcile brings them in line with the window table; false when some
    // picture could not be taken yet.
    bool Reconcile();
    void Create(WindowHandle window, NativeWindow& native);
    void DestroyNative(NativeWindow& native);
    void SetStates(WindowHandle window, NativeWindow& native, bool fullScreen, bool maximized, bool above, bool modal);
    void PutPicture(NativeWindow& native);
    void ReleaseShared(NativeWindow& native);
    void ReconcileSurfaces();
    // The cursors (X11.cpp). Shows the cursor of the shape, or an empty one while the cursor is hidden; hiding also
    // asks XFixes to hide the pointer on the whole screen, which covers windows of ours that define no cursor.
    void UpdateCursor(int cursor, bool hidden);
    ::Cursor ShapeCursor(int shape);
    // The monitors, the work area and the DPI (X11Monitors.cpp).
    void ReadMonitors();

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

} // namespace Platform::Windowing::X11::Detail
