#pragma once

#include "Core/Types/Composite/Rectangle.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/String.h"
#include "Core/WindowThread.h"
#include "Core/Windows/WindowHandle.h"
#include "Platform/Paint/Paint.h"
#include "Platform/Windowing/InputEvents.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Core::Windows
{

class Menu;
class UserAction;
struct PaintContext;

// Process-wide counters of blocking user-interface interactions: the depth is raised before and lowered after
// each one, the end count is raised when one ends.
extern std::atomic<std::int32_t> ModalDepth;
extern std::atomic<std::int32_t> ModalEndCount;

// Creation flags.
namespace WindowFlags
{
constexpr std::uint32_t StatusBar = 0x1;
constexpr std::uint32_t Child = 0x2;
constexpr std::uint32_t Borderless = 0x4; // child without border; popup with a one-pixel border; modal without caption
constexpr std::uint32_t TopMost = 0x8;
constexpr std::uint32_t CenterOnCursor = 0x10;
constexpr std::uint32_t CenterOnParent = 0x20;
constexpr std::uint32_t NoMinimizeMaximize = 0x40;
constexpr std::uint32_t Framed = 0x80;
constexpr std::uint32_t NoDpiScaling = 0x100;
constexpr std::uint32_t VerticalScrollBar = 0x4000000;
constexpr std::uint32_t HorizontalScrollBar = 0x8000000;
constexpr std::uint32_t WorkspaceBackground = 0x10000000;
constexpr std::uint32_t NeverErase = 0x20000000;
constexpr std::uint32_t NoClipChildren = 0x40000000;
constexpr std::uint32_t DoubleBuffered = 0x80000000;
} // namespace WindowFlags

// Mouse kinds and modifiers of OnMouse; key codes of OnKey.
namespace MouseKinds
{
constexpr int LeftDown = 0, LeftDoubleClick = 1, LeftUp = 2, MiddleDown = 3, MiddleUp = 4, RightDown = 5, RightUp = 6,
              Move = 7, Wheel = 8;
}
namespace Modifiers
{
constexpr int Shift = 1, Ctrl = 4;
}

// Placement of a window: the outer rectangle in screen coordinates, a valid flag and the state (0 normal,
// 1 maximised, 2 full screen).
using Placement = Types::Composite::Rectangle;

class Window;

// Hears, on the window's thread, that a window lost the keyboard focus or is being destroyed: whatever holds the
// mouse or the cursor for the window (the in-view widgets of a view) lets go of it then. A watcher removes itself
// before it goes; one told of the destruction is already off the window's list.
class WindowWatcher
{
public:
    virtual void WindowFocusLost(Window& window) = 0;
    virtual void WindowDestroying(Window& window) = 0;

protected:
    ~WindowWatcher() = default;
};

// The base of every window the toolkit makes. One window procedure turns messages into calls of the virtual
// event operations below. The object lives as long as its native window: destroying the native window deletes it.
class Window : public WindowHandle, public DragAndDropWindow, public WindowThread::TickTarget
{
public:
    Window();
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Event operations; the base bodies clear the handled flag (OnCreate returns true, OnUserAction false).
    virtual bool OnCreate(WindowHandle& window);
    virtual void OnFocusChange(WindowHandle& window);
    virtual void OnChildFocusChange(WindowHandle& window);
    virtual void OnTimer(WindowHandle& window, std::uintptr_t id);
    virtual void OnCommand(WindowHandle& window, WindowHandle control, std::uint16_t code, std::uint16_t id);
    // Sets the states of the actions the window knows; the base forwards to the nearest toolkit ancestor, or
    // to the menu owner when there is none.
    virtual void UpdateUserActions(WindowHandle& window, Window* menuOwner);
    virtual bool OnUserAction(UserAction& action);
    virtual void OnMouse(WindowHandle& window, int kind, Types::Composite::Vector2i point, float wheelX, float wheelY,
                         int modifiers);
    virtual void OnContextMenu(WindowHandle& window, Types::Composite::Vector2i point);
    virtual void OnKey(WindowHandle& window, int key, bool down, int modifiers);
    virtual void OnChar(WindowHandle& window, char16_t character);
    virtual void OnSize(WindowHandle& window, int width, int height);
    virtual void OnPaint(WindowHandle& window, PaintContext& context);
    void OnTick() override;
    virtual void OnClose(WindowHandle& window);
    virtual void OnDestroy(WindowHandle& window);
    virtual std::intptr_t DefaultWindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

    WindowHandle GetWindowHandle() override { return WindowHandle(handle); }

    // Creation. Each of these either makes the native window or leaves nothing behind: when it returns false the
    // object is already deleted (through Destroy when the native window got as far as its Create message, else
    // here), so the caller never touches it again.
    // Makes the native window on the calling thread; -1 for x, y, width or height is the system default.
    bool Create(WindowHandle parent, const Types::String& title, std::uint32_t flags, int x, int y, int width,
                int height);
    // Makes the native window on a window thread (waiting for it) and adds the window to the thread's list.
    bool CreateOnThread(WindowThread* thread, WindowHandle parent, const Types::String& title, std::uint32_t flags,
                        int x, int y, int width, int height);
    // Runs the window as a modal window until it ends; the window is destroyed (and the object deleted) before
    // this returns. False when the window cannot be made.
    bool ShowModal(WindowHandle owner, const Types::String& title, std::uint32_t flags, int width, int height);
    void EndModal();
    // Destroys the native window, also from a thread that does not own it; false (logged) when it could not.
    bool Destroy();

    // Attaches the menu bar (null: none) and schedules an update cycle of the action states. Call it on the
    // window's thread; other threads may read which menu is attached.
    void SetMenu(Menu* menu);
    Menu* GetMenu() const { return menu.load(); }
    void SetMinimumSizeFunction(std::function<Types::Composite::Vector2i()> function);
    Types::Composite::Vector2i GetMinimumSize() const { return minimumSize; }
    Placement GetPlacement() const;
    void SetPlacement(const Placement& placement);
    void SetFullScreen(bool on);
    bool IsFullScreen() const { return fullScreen; }
    // (0, 0, client width - 1, client height less the status bar - 1), valid.
    Types::Composite::Rectangle GetClientArea() const;
    bool ContainsFocus() const;
    void LockCursor();
    void UnlockCursor();
    bool IsCursorLocked() const { return cursorLocked; }
    // Watchers are told in the order they were added; adding one twice adds it once.
    void AddWatcher(WindowWatcher* watcher);
    void RemoveWatcher(WindowWatcher* watcher);

    std::uint32_t GetFlags() const { return flags; }
    WindowThread* GetWindowThread() const { return windowThread; }
    WindowHandle GetStatusBar() const { return statusBar; }
    bool IsModal() const { return modal; }

    // The toolkit window of a native window, or null for windows of other classes.
    static Window* FromHandle(NativeHandle handle);
    static bool HandleShortcutKey(WindowHandle window, int virtualKey);
    // Offers the action to the window and its ancestors in turn, then to the owner of its top-level window when
    // that one has a menu, until one of them takes it. Each window is asked on its own thread: a window of another
    // thread gets the action handed over there, and the caller waits for its answer.
    static bool DispatchUserAction(WindowHandle window, UserAction& action);
    // Runs the call with the toolkit window of a native window on the thread that owns it and returns once it ran:
    // at once on that thread, else by a message sent there (the caller's own queue is served meanwhile, so two
    // threads that hand calls to each other do not block). False when the window is gone or is no toolkit window.
    static bool RunOnWindowThread(NativeHandle window, const std::function<void(Window&)>& call);
    // The class name of the common window class ("CoreWindow_" and a fresh identifier), registering it first.
    static const Types::String& GetClassName();

    // Process-wide cache of fonts per DPI and kind (0 normal, anything else bold); entries live until the
    // process ends.
    struct DpiFont
    {
        Platform::Paint::FontHandle font;
        std::uint32_t dpi = 96;
        std::uint8_t kind = 0;
        static Platform::Paint::FontHandle Get(std::uint32_t dpi, std::uint8_t kind);
        // The message font every entry is made from.
        static Platform::Paint::FontHandle BaseFont();
    };

    // The common window procedure.
    static std::intptr_t WindowProc(NativeHandle window, std::uint32_t message, std::uintptr_t wParam,
                                    std::intptr_t lParam);

protected:
    // Makes the native window of the common class (registered already) with these styles; false, with the object
    // deleted, when it could not be made.
    bool MakeNativeWindow(std::uint32_t extendedStyle, const std::string& title, std::uint32_t style, int x, int y,
                          int width, int height, NativeHandle parent);
    bool RunModal(WindowHandle owner, const Types::String& title, std::uint32_t style, std::uint32_t extendedStyle,
                  int width, int height);

private:
    static bool RegisterClass();
    std::intptr_t HandleMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
    // The input messages, decoded once: OnMouse and OnKey with their points and modifiers, the drag and drop that
    // follows the mouse, the shortcuts.
    std::intptr_t HandleMouse(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                              const Platform::Windowing::MouseEvent& mouse);
    std::intptr_t HandleKey(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                            const Platform::Windowing::KeyEvent& key);
    std::intptr_t HandleCreate(std::intptr_t lParam);
    void HandleDestroy();
    std::intptr_t HandlePaint();
    // Colours of a toolkit static: its text colour and, when it asks for one, a white background.
    std::intptr_t HandleControlColorStatic(std::uintptr_t wParam, std::intptr_t lParam);
    void EnforceMinimumSize();
    Types::Composite::Vector2i ComputePosition(WindowHandle parent, int x, int y, int width, int height) const;

    std::uint32_t flags = 0;
    WindowHandle statusBar;
    bool placing = false;
    std::function<Types::Composite::Vector2i()> minimumSizeFunction;
    Types::Composite::Vector2i minimumSize{-1, -1};
    bool fullScreen = false;
    std::uint32_t savedStyle = 0;
    std::uint32_t savedExtendedStyle = 0;
    Platform::Paint::Rect savedRect;
    WindowThread* windowThread = nullptr;
    bool modal = false;
    bool endModal = false;
    std::unique_ptr<Platform::Paint::Bitmap> paintBuffer;
    std::atomic<Menu*> menu{nullptr};
    bool updatePending = false;
    bool cursorLocked = false;
    int anchorX = 0, anchorY = 0, offsetX = 0, offsetY = 0;
    std::vector<WindowWatcher*> watchers;
    // While a creation runs: set once the native window's Create message reached this object.
    bool* createReached = nullptr;

    friend class WindowCreationAction;
};

} // namespace Core::Windows
