/*
 * Turns the messages of a native window into calls of overridable event methods, and creates,
 * places, paints and destroys that window. A creation method passes the object along as the
 * creation parameter; WindowProc stores the handle, HandleCreate ties the object to the window's
 * user data, and HandleMessage then sorts what arrives. The object deletes itself in HandleDestroy
 * or when creation fails, so the pointer must not be used afterwards. Calls for a window of
 * another thread travel as private messages and run there. User actions are offered from a window
 * upwards through its parents.
 */
#include "Core/Windows/Window.h"

#include "Core/Concurrency/CriticalSection.h"
#include "Core/Log.h"
#include "Core/Types/Uuid.h"
#include "Core/Windows/Controls/Static.h"
#include "Core/Windows/DragAndDrop.h"
#include "Core/Windows/Menu.h"
#include "Core/Windows/MessageLoop.h"
#include "Core/Windows/PaintContext.h"
#include "Core/Windows/UserAction.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Controls/StatusBar.h"
#include "Platform/Windowing/Menu.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace Core::Windows
{
namespace Native = Platform::Windowing;
namespace Messages = Platform::Windowing::Messages;
namespace Styles = Platform::Windowing::Styles;
using Types::Composite::Vector2i;

// Above 0 while a modal window or message box is open. It is a count and not a flag because modal
// interactions can nest.
std::atomic<std::int32_t> ModalDepth{0};
// Grows by one at the end of a modal interaction, so comparing two readings shows that one ended
// in between, even when ModalDepth is back at 0.
std::atomic<std::int32_t> ModalEndCount{0};

namespace
{
// The statics from here to systemDpi are filled inside one call_once, so a thread that has been
// through RegisterClass can read them without a lock.
std::once_flag classOnce;
bool classRegistered = false;
Types::String className;
std::string classNameUtf8;
unsigned systemDpi = 96;

// A static inside a function is made at the first call, so the lock does not depend on the order
// in which source files initialise their globals.
Concurrency::CriticalSection& FontLock()
{
    static Concurrency::CriticalSection lock;
    return lock;
}

// Callers hold FontLock while they use the cache. Entries are added by DpiFont::Get and stay until
// the program ends.
std::vector<Window::DpiFont>& FontCache()
{
    static std::vector<Window::DpiFont> cache;
    return cache;
}

std::string Lower(const std::string& text)
{
    std::string lower;
    for (char c : text)
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return lower;
}

int ModifierState()
{
    return (Native::IsKeyDown(Native::Keys::Shift) ? Modifiers::Shift : 0) |
           (Native::IsKeyDown(Native::Keys::Control) ? Modifiers::Ctrl : 0);
}

// Uses the Shift and Ctrl states decoded with the mouse message, whereas ModifierState asks for
// the keys at the moment of the call.
int MouseModifiers(const Native::MouseEvent& mouse)
{
    return (mouse.shift ? Modifiers::Shift : 0) | (mouse.control ? Modifiers::Ctrl : 0);
}

// The kind OnMouse tells for a press or release; -1 for the double clicks of the middle and right buttons, which
// it does not tell.
int ButtonKind(const Native::MouseEvent& mouse)
{
    using Kind = Native::MouseEvent::Kind;
    using Native::MouseButton;
    switch (mouse.button)
    {
    case MouseButton::Left:
        return mouse.kind == Kind::Down          ? MouseKinds::LeftDown
               : mouse.kind == Kind::DoubleClick ? MouseKinds::LeftDoubleClick
                                                 : MouseKinds::LeftUp;
    case MouseButton::Middle:
        return mouse.kind == Kind::Down ? MouseKinds::MiddleDown : mouse.kind == Kind::Up ? MouseKinds::MiddleUp : -1;
    case MouseButton::Right:
        return mouse.kind == Kind::Down ? MouseKinds::RightDown : mouse.kind == Kind::Up ? MouseKinds::RightUp : -1;
    default:
        return -1;
    }
}

// Translates a native key to the code OnKey receives. Shift and Ctrl share 1, and function keys
// have a code on the press alone: F5 is 132 going down and 0 coming up. Keys without a code here
// also give 0.
int KeyCode(int key, bool down)
{
    if (key == Native::Keys::Shift || key == Native::Keys::Control)
        return 1;
    if (key == Native::Keys::Return)
        return 13;
    if (key == Native::Keys::Escape)
        return 27;
    if (key >= Native::Keys::F1 && key <= Native::Keys::F12)
        return down ? 128 + (key - Native::Keys::F1) : 0;
    return 0;
}

int StatusBarHeight(const WindowHandle& statusBar)
{
    if (!statusBar.IsValid())
        return 0;
    return Native::GetWindowRect(statusBar.handle).Height();
}

// Shifts a rectangle onto a work area: right and bottom edges first, then left and top.
Native::Rect KeepOnWorkArea(Native::Rect rect)
{
    Native::Rect work = Native::MonitorFromRect(rect).workArea;
    int width = rect.Width(), height = rect.Height();
    if (rect.right > work.right)
        rect.left = work.right - width;
    if (rect.top + height > work.bottom)
        rect.top = work.bottom - height;
    // Left and top are corrected last and so win when the rectangle is too big. On a work area
    // from 0 to 1000, a rectangle 1200 wide at 100 first moves to -200 and then to 0, sticking out
    // on the right. The size is kept throughout.
    if (rect.left < work.left)
        rect.left = work.left;
    if (rect.top < work.top)
        rect.top = work.top;
    return Native::Rect{rect.left, rect.top, rect.left + width, rect.top + height};
}

std::uint32_t StyleOf(std::uint32_t flags, bool onThread)
{
    bool child = (flags & WindowFlags::Child) != 0;
    // A window on a window thread gets a fixed style; of the flags, Child alone counts for it.
    if (onThread)
        return child ? (Styles::Child | Styles::Visible) : Styles::OverlappedWindow;
    std::uint32_t style;
    // Children are visible from creation on. The top-level styles lack Visible, so such a window
    // stays hidden until it is shown.
    if (child)
        style = Styles::Child | Styles::Visible | ((flags & WindowFlags::Borderless) ? 0 : Styles::Border);
    else
        style = (flags & WindowFlags::Borderless) ? (Styles::Popup | Styles::Border) : Styles::OverlappedWindow;
    style |= Styles::ClipSiblings;
    if (!(flags & WindowFlags::NoClipChildren))
        style |= Styles::ClipChildren;
    if (flags & WindowFlags::VerticalScrollBar)
        style |= Styles::VerticalScroll;
    if (flags & WindowFlags::HorizontalScrollBar)
        style |= Styles::HorizontalScroll;
    if (flags & WindowFlags::NoMinimizeMaximize)
        style &= ~(Styles::MinimizeBox | Styles::MaximizeBox);
    return style;
}

std::uint32_t ExtendedStyleOf(std::uint32_t flags, bool onThread)
{
    if (onThread || (flags & WindowFlags::Child))
        return 0;
    return (flags & WindowFlags::TopMost) ? Platform::Windowing::ExtendedStyles::TopMost : 0;
}
} // namespace

// Creates the native window of a toolkit window on a window thread.
class WindowCreationAction : public WindowThread::Action
{
public:
    std::uint32_t extendedStyle = 0;
    std::string title;
    std::uint32_t style = 0;
    int x = 0, y = 0, width = 0, height = 0;
    Native::WindowHandle parent = Native::NoWindow;
    Window* window = nullptr;
    Native::WindowHandle created = Native::NoWindow;
    // A native window belongs to the thread that creates it, so this must run on the window
    // thread. The object goes along as the creation parameter, where WindowProc picks it up; the
    // result stays in created for the waiting caller.
    void Run() override
    {
        created =
            Native::CreateWindow(extendedStyle, classNameUtf8, title, style, x, y, width, height, parent, 0, window);
    }
};

Window::Window() = default;

Window::~Window()
{
    // A window object deleted without its native window's destruction still lets its watchers go.
    for (WindowWatcher* watcher : std::exchange(watchers, {}))
        watcher->WindowDestroying(*this);
}

void Window::AddWatcher(WindowWatcher* watcher)
{
    // Null and repeated watchers are ignored, so one removal is enough and a watcher is told once.
    // The list does not own its entries.
    if (watcher != nullptr && std::find(watchers.begin(), watchers.end(), watcher) == watchers.end())
        watchers.push_back(watcher);
}

void Window::RemoveWatcher(WindowWatcher* watcher)
{
    std::erase(watchers, watcher);
}

// Registers the window class at the first call, from whichever thread that comes, and returns the
// remembered result afterwards. A registration that failed is not tried again.
bool Window::RegisterClass()
{
    std::call_once(classOnce, [] {
        className = Types::String(u"CoreWindow_{0}");
        // The identifier keeps the name apart from those of other running programs, so a
        // comparison of class names tells whether a window belongs to this one.
        className.Format(Types::Uuid::Create().ToString());
        classNameUtf8 = className.ToUtf8String();
        Native::WindowClass windowClass;
        windowClass.name = classNameUtf8;
        windowClass.procedure = &Window::WindowProc;
        windowClass.style = Native::ClassStyles::DoubleClicks;
        windowClass.background = Platform::Paint::SystemColor::ButtonFace;
        classRegistered = Native::RegisterClass(windowClass);
        systemDpi = IsPerMonitorDpiAware() ? Native::GetDpiForSystem() : 96;
        DpiFont::BaseFont();
        // From now on the window threads' loops redirect the wheel as the main loop does.
        WindowThread::SetMessageFilter(&PreTranslateMessage);
    });
    return classRegistered;
}

const Types::String& Window::GetClassName()
{
    // Registering first makes sure the name is filled in even when no window has been created yet.
    RegisterClass();
    return className;
}

Window* Window::FromHandle(NativeHandle handle)
{
    // The user data of a window is read as a Window pointer only after its class procedure has
    // been matched, because other classes keep their own values there. The result is also null
    // once HandleDestroy has cleared the data.
    if (Native::GetClassProcedure(handle) != &Window::WindowProc)
        return nullptr;
    return reinterpret_cast<Window*>(Native::GetUserData(handle));
}

// Works out the top left corner. Without a centring flag the given position is returned unchanged;
// with one, the window is centred on the cursor or the parent and then shifted onto the work area.
Vector2i Window::ComputePosition(WindowHandle parent, int x, int y, int width, int height) const
{
    if (!(flags & (WindowFlags::CenterOnCursor | WindowFlags::CenterOnParent)))
        return Vector2i(x, y);
    Native::Rect work = Native::GetMonitors().front().workArea;
    // A negative size stands for three quarters of the first monitor's work area. This is used for
    // the centring alone: the caller's width and height are not changed.
    if (width < 0)
        width = work.Width() * 3 / 4;
    if (height < 0)
        height = work.Height() * 3 / 4;
    int cx = 0, cy = 0;
    if (flags & WindowFlags::CenterOnCursor)
        Native::GetCursorPos(cx, cy);
    else if (parent.IsValid())
    {
        Native::Rect rect = Native::GetWindowRect(parent.handle);
        cx = rect.left + rect.Width() / 2;
        cy = rect.top + rect.Height() / 2;
    }
    // The far edges are built from the near ones so that odd sizes survive the halving: a centre
    // of 500 and a width of 301 give 350 to 651.
    Native::Rect rect{cx - width / 2, cy - height / 2, cx - width / 2 + width, cy - height / 2 + height};
    rect = KeepOnWorkArea(rect);
    return Vector2i(rect.left, rect.top);
}

// Makes the native window on the calling thread. When this returns false the object has been
// deleted, whichever step failed.
bool Window::Create(WindowHandle parent, const Types::String& title, std::uint32_t creationFlags, int x, int y,
                    int width, int height)
{
    // A borderless child takes over Framed from its toolkit parent, so HandlePaint treats both in
    // the same way.
    if ((creationFlags & WindowFlags::Child) && (creationFlags & WindowFlags::Borderless))
        if (Window* parentWindow = FromHandle(parent.handle);
            parentWindow && (parentWindow->flags & WindowFlags::Framed))
            creationFlags |= WindowFlags::Framed;
    flags = creationFlags;
    bool child = (flags & WindowFlags::Child) != 0;
    std::uint32_t style = StyleOf(flags, false);
    std::uint32_t extendedStyle = ExtendedStyleOf(flags, false);
    if (!child && (flags & WindowFlags::Borderless))
    {
        // These windows get a thin border, so two pixels are added per direction to keep the
        // inside at the requested size. A size of -1 is passed on as it is.
        if (width != -1)
            width += 2;
        if (height != -1)
            height += 2;
    }
    Vector2i position = ComputePosition(parent, x, y, width, height);
    if (!RegisterClass())
    {
        delete this;
        return false;
    }
    return MakeNativeWindow(extendedStyle, title.ToUtf8String(), style, position.x, position.y, width, height,
                            parent.handle);
}

bool Window::MakeNativeWindow(std::uint32_t extendedStyle, const std::string& title, std::uint32_t style, int x, int y,
                              int width, int height, NativeHandle parent)
{
    bool reached = false;
    // HandleCreate sets reached through this pointer and then clears the pointer, so the window
    // does not keep the address of a local variable.
    createReached = &reached;
    if (Native::CreateWindow(extendedStyle, classNameUtf8, title, style, x, y, width, height, parent, 0, this) !=
        Native::NoWindow)
        return true;
    // A window whose Create message came has been destroyed, and the object with it. One that never got that far
    // (no message queue, a child without its parent) left the object to be deleted here.
    if (!reached)
        delete this;
    return false;
}

// Like Create, but the native window is made by the given window thread and its messages are
// handled there. On failure the object is deleted, as in Create.
bool Window::CreateOnThread(WindowThread* thread, WindowHandle parent, const Types::String& title,
                            std::uint32_t creationFlags, int x, int y, int width, int height)
{
    flags = creationFlags;
    Vector2i position = ComputePosition(parent, x, y, width, height);
    if (!RegisterClass() || thread == nullptr)
    {
        delete this;
        return false;
    }
    // The action and reached live on this stack frame and are read right after RunAction, which
    // therefore has to finish with the action before it returns.
    WindowCreationAction action;
    action.extendedStyle = ExtendedStyleOf(flags, true);
    action.title = title.ToUtf8String();
    action.style = StyleOf(flags, true);
    action.x = position.x;
    action.y = position.y;
    action.width = width;
    action.height = height;
    action.parent = parent.handle;
    action.window = this;
    bool reached = false;
    createReached = &reached;
    if (!thread->RunAction(action) || action.created == Native::NoWindow)
    {
        // As in MakeNativeWindow; a thread that no longer runs made nothing at all.
        if (!reached)
            delete this;
        return false;
    }
    // Recorded once the window exists; HandleDestroy uses it to take the window off the thread's
    // list.
    windowThread = thread;
    thread->AddWindow(this);
    return true;
}

bool Window::ShowModal(WindowHandle owner, const Types::String& title, std::uint32_t creationFlags, int width,
                       int height)
{
    // The flags must be stored before RunModal, which reads them for the centring, as does
    // HandleCreate for the scaling and the status bar.
    flags = creationFlags;
    std::uint32_t extendedStyle = 0;
    if (flags & WindowFlags::TopMost)
        extendedStyle |= Platform::Windowing::ExtendedStyles::TopMost;
    if (!(flags & WindowFlags::Borderless))
        extendedStyle |= Platform::Windowing::ExtendedStyles::DialogModalFrame;
    // Visible is left out on purpose: RunModal positions the window and disables the others before
    // showing it.
    std::uint32_t style = (flags & WindowFlags::Borderless)
                              ? (Styles::Popup | Styles::ClipChildren)
                              : (Styles::ClipChildren | Styles::Caption | Styles::SystemMenu | Styles::ThickFrame);
    return RunModal(owner, title, style, extendedStyle, width, height);
}

bool Window::RunModal(WindowHandle owner, const Types::String& title, std::uint32_t style, std::uint32_t extendedStyle,
                      int width, int height)
{
    if (!RegisterClass())
    {
        delete this;
        return false;
    }
    // Set before creation so that a Close message ends the loop through endModal instead of
    // destroying the window.
    modal = true;
    Native::WindowHandle previousFocus = Native::GetFocus();
    // The window the user must answer stands above every window it disables: when one of them is kept on top (a
    // floating tool pane), this one is kept on top too, else it would open hidden under that one.
    for (Native::WindowHandle top : Native::GetTopLevelWindows())
        if (Native::IsWindowVisible(top) && (Native::GetExtendedStyle(top) & Native::ExtendedStyles::TopMost))
            extendedStyle |= Native::ExtendedStyles::TopMost;
    if (!MakeNativeWindow(extendedStyle, title.ToUtf8String(), style, -1, -1, width, height, owner.handle))
        return false;
    // A copy of the handle is needed because the object may be deleted during the loop, while the
    // handle can still be asked whether its window exists.
    Native::WindowHandle window = handle;
    ModalDepth.fetch_add(1);

    // The position is computed after creation because HandleCreate may have scaled the window for
    // its DPI, and centring needs the final outer size.
    Native::Rect outer = Native::GetWindowRect(window);
    Vector2i position = ComputePosition(owner, -1, -1, outer.Width(), outer.Height());
    if (flags & (WindowFlags::CenterOnCursor | WindowFlags::CenterOnParent))
        Native::SetWindowPos(window, position.x, position.y, 0, 0,
                             Native::PositionFlags::NoSize | Native::PositionFlags::NoZOrder |
                                 Native::PositionFlags::NoRedraw);

    // Remembers exactly the windows disabled here. One that was already disabled, say by an outer
    // modal window, is skipped and so is not enabled too early when this one closes.
    std::vector<Native::WindowHandle> disabled;
    for (Native::WindowHandle top : Native::GetTopLevelWindows())
    {
        if (top == window || Native::GetClassName(top) != classNameUtf8 || !Native::IsWindowEnabled(top))
            continue;
        Native::EnableWindow(top, false);
        disabled.push_back(top);
    }
    Native::ShowWindow(window, Native::ShowCommands::Show);

    auto queue = Native::MessageQueue::Current();
    bool quit = false;
    int quitCode = 0;
    // The object is deleted if something destroys the native window meanwhile: check the window before the flag.
    auto running = [&] { return !quit && Native::IsWindow(window) && !endModal; };
    // The toolkit's own messages of the modal window and of its controls (an edit box's change notice); those of
    // other windows wait until the loop has ended.
    std::function<bool(Native::WindowHandle, Native::Message&)> peekOwn = [&](Native::WindowHandle of,
                                                                              Native::Message& message) {
        if (Native::PeekMessage(message, of, 0x8000, PrivateMessages::ModalRangeLast, true))
            return true;
        for (Native::WindowHandle child : Native::GetChildren(of))
            if (peekOwn(child, message))
                return true;
        return false;
    };
    while (running())
    {
        Native::Message message;
        // The check runs before each message because handling the one before may have destroyed
        // the window that peekOwn searches. Ordinary messages come first, then the private ones of
        // this window and its children.
        while (running() &&
               (Native::PeekMessage(message, Native::NoWindow, 0, 0x8000, true) || peekOwn(window, message)))
        {
            if (message.message == Messages::Quit)
            {
                // The loop ends and hands the quit on to the loop outside it.
                quit = true;
                quitCode = static_cast<int>(message.wParam);
                break;
            }
            // IsDialogMessage deals with dialog keys such as Tab. A message it has processed must
            // not be dispatched a second time.
            if (!Native::IsDialogMessage(window, message))
            {
                Native::TranslateMessage(message);
                Native::DispatchMessage(message);
            }
        }
        if (running() && queue)
            queue->Wait(50);
    }

    // The other windows are enabled before the modal one is destroyed; otherwise the system would
    // find none of them able to become active and could bring another program to the front.
    for (Native::WindowHandle top : disabled)
        Native::EnableWindow(top, true);
    if (Native::IsWindow(previousFocus))
        Native::SetFocus(previousFocus);
    // From here on the code works with locals, as the object may be gone. Destroying the window
    // deletes the object through HandleDestroy.
    if (Native::IsWindow(window))
    {
        if (Window* self = FromHandle(window))
            self->Destroy();
        else
            Native::DestroyWindow(window);
    }
    ModalDepth.fetch_sub(1);
    ModalEndCount.fetch_add(1);
    if (quit)
        Native::PostQuitMessage(quitCode);
    // True means that the window was shown and has ended, not which choice the user made.
    return true;
}

void Window::EndModal()
{
    // Merely asks the loop in RunModal to stop. The window is destroyed there, after the others
    // are enabled again, so the object stays usable until the caller has returned to the loop.
    endModal = true;
}

bool Window::Destroy()
{
    // The handle is copied because a successful destruction deletes this object; afterwards the
    // method touches no member.
    Native::WindowHandle window = handle;
    if (window == Native::NoWindow)
        return false;
    if (Native::IsWindowOfCurrentThread(window) && Native::DestroyWindow(window))
        return true;
    std::intptr_t result = 0;
    // A window of another thread has to be destroyed by that thread. The request waits for a
    // limited time, and HandleMessage answers 1 on success; a time-out or 0 is logged as failure.
    if (Native::SendMessageTimeout(window, PrivateMessages::DestroyWindow, 0, 0, 5000, &result) && result != 0)
        return true;
    Types::String text(u"Window {0} could not be destroyed");
    text.Format(static_cast<std::uint32_t>(window));
    Log(LogError, Types::String(u"Window"), text);
    return false;
}

void Window::SetMenu(Menu* newMenu)
{
    // The earlier menu is marked as detached but not deleted here, so its owner remains
    // responsible for it. A null newMenu removes the menu.
    if (Menu* old = menu.load())
        old->SetDetached(true);
    Native::SetMenu(handle, newMenu ? newMenu->GetNativeMenu() : Native::NoMenu);
    menu = newMenu;
    if (newMenu)
    {
        newMenu->SetDetached(false);
        // The flag must be set before the message is posted: HandleMessage ignores
        // UpdateUserActions while the flag is clear.
        updatePending = true;
        Native::PostMessage(handle, PrivateMessages::UpdateUserActions, 0, 0);
    }
}

void Window::SetMinimumSizeFunction(std::function<Vector2i()> function)
{
    minimumSizeFunction = std::move(function);
    EnforceMinimumSize();
}

void Window::EnforceMinimumSize()
{
    // Without a function there is no minimum. The function gives the size of the inside, to which
    // frame and caption are added below unless the window is borderless.
    if (!minimumSizeFunction)
        return;
    Vector2i size = minimumSizeFunction();
    if (!(flags & WindowFlags::Borderless))
    {
        double s = GetDpiScale();
        auto metric = [s](int index) { return static_cast<int>(std::lround(Native::GetSystemMetrics(index) * s)); };
        // With a frame of 4, padding of 4, a caption of 23 and a scale of 1, an inside of 400 x
        // 300 needs a window of 416 x 339.
        size.x += 2 * metric(Native::Metrics::SizeFrame) + 2 * metric(Native::Metrics::PaddedBorder);
        size.y += metric(Native::Metrics::Caption) + 2 * metric(Native::Metrics::SizeFrame) +
                  2 * metric(Native::Metrics::PaddedBorder);
    }
    // Stored before resizing, because SetWindowPos leads back into the Size case, which compares
    // the window with this value.
    minimumSize = size;
    Native::Rect rect = Native::GetWindowRect(handle);
    // A direction that is already large enough keeps its size; the window grows in the other one
    // and does not move.
    if (handle != Native::NoWindow && (rect.Width() < size.x || rect.Height() < size.y))
        Native::SetWindowPos(handle, 0, 0, std::max(rect.Width(), size.x), std::max(rect.Height(), size.y),
                             Native::PositionFlags::NoMove | Native::PositionFlags::NoZOrder);
}

Placement Window::GetPlacement() const
{
    Placement placement;
    if (handle == Native::NoWindow)
        return placement;
    // The rectangle to come back to: a maximised window keeps the one it had before.
    Native::Rect rect = fullScreen ? savedRect : Native::GetRestoreRect(handle);
    placement.Left = rect.left;
    placement.Top = rect.top;
    placement.Right = rect.right;
    placement.Bottom = rect.bottom;
    placement.Valid = true;
    // State is 2 for full screen, 1 for maximised and 0 otherwise; SetPlacement reads the same
    // numbers. Full screen is asked first, as its rectangle comes from savedRect.
    placement.State = fullScreen ? 2 : (Native::IsMaximized(handle) ? 1 : 0);
    return placement;
}

void Window::SetPlacement(const Placement& placement)
{
    if (handle == Native::NoWindow)
        return;
    if (placement.Valid)
    {
        Native::Rect rect =
            KeepOnWorkArea(Native::Rect{placement.Left, placement.Top, placement.Right, placement.Bottom});
        // While placing is set, Size does not enforce the minimum and DpiChanged does not apply
        // the suggested rectangle. Otherwise a move to a monitor with another DPI would overwrite
        // the stored size.
        placing = true;
        Native::SetWindowPos(handle, rect.left, rect.top, rect.Width(), rect.Height(), Native::PositionFlags::NoZOrder);
        placing = false;
    }
    // The state is applied even when the rectangle is not valid, and after the move, so that the
    // window comes back to the placed rectangle later.
    if (placement.State == 1)
        Native::ShowWindow(handle, Native::ShowCommands::Maximize);
    else if (placement.State == 2)
        SetFullScreen(true);
}

void Window::SetFullScreen(bool on)
{
    if (handle == Native::NoWindow || on == fullScreen)
        return;
    if (on)
    {
        // The origin of the client area decides which monitor is filled.
        int x = 0, y = 0;
        Native::ClientToScreen(handle, x, y);
        Native::Monitor monitor = Native::MonitorFromPoint(x, y);
        // Style and rectangle are saved before they are changed, since leaving full screen
        // restores them from here.
        savedStyle = Native::GetStyle(handle);
        savedExtendedStyle = Native::GetExtendedStyle(handle);
        savedRect = Native::GetWindowRect(handle);
        // Set before the resize so that the Size messages it causes skip the minimum size.
        fullScreen = true;
        // The new style replaces the whole old one, frame and Visible included. That is why the
        // move below asks for ShowWindow, and for FrameChanged to make the frame change take
        // effect.
        Native::SetStyle(handle, Styles::ClipChildren);
        Native::SetExtendedStyle(handle, Platform::Windowing::ExtendedStyles::AppWindow);
        Native::SetWindowPos(handle, monitor.rect.left, monitor.rect.top, monitor.rect.Width(), monitor.rect.Height(),
                             Native::PositionFlags::NoZOrder | Native::PositionFlags::ShowWindow |
                                 Native::PositionFlags::FrameChanged);
    }
    else
    {
        fullScreen = false;
        // Visible is removed from the restored style, as the ShowWindow flag of the move below
        // shows the window again.
        Native::SetStyle(handle, savedStyle & ~Styles::Visible);
        Native::SetExtendedStyle(handle, savedExtendedStyle);
        Native::SetWindowPos(handle, savedRect.left, savedRect.top, savedRect.Width(), savedRect.Height(),
                             Native::PositionFlags::NoZOrder | Native::PositionFlags::ShowWindow |
                                 Native::PositionFlags::FrameChanged);
    }
}

Types::Composite::Rectangle Window::GetClientArea() const
{
    Native::Rect client = Native::GetClientRect(handle);
    Types::Composite::Rectangle area;
    // The area is inclusive and leaves out the status bar: a client of 800 x 600 with a bar of 22
    // gives Right 799 and Bottom 577.
    area.Left = 0;
    area.Top = 0;
    area.Right = client.Width() - 1;
    area.Bottom = client.Height() - StatusBarHeight(statusBar) - 1;
    area.Valid = true;
    return area;
}

bool Window::ContainsFocus() const
{
    Native::WindowHandle focus = Native::GetFocus();
    return handle != Native::NoWindow && (focus == handle || Native::IsChild(handle, focus));
}

void Window::LockCursor()
{
    if (cursorLocked)
        return;
    // The anchor is where the cursor stood. HandleMouse keeps the cursor near it, adds up the
    // corrections in the offsets, and UnlockCursor puts the cursor back there.
    Native::GetCursorPos(anchorX, anchorY);
    offsetX = offsetY = 0;
    cursorLocked = true;
}

void Window::UnlockCursor()
{
    if (!cursorLocked)
        return;
    cursorLocked = false;
    offsetX = offsetY = 0;
    Native::SetCursorPos(anchorX, anchorY);
}

Platform::Paint::FontHandle Window::DpiFont::BaseFont()
{
    static Platform::Paint::FontHandle base = Platform::Paint::Font::Create("Segoe UI", -12, 400);
    return base;
}

Platform::Paint::FontHandle Window::DpiFont::Get(std::uint32_t dpi, std::uint8_t kind)
{
    // The lock is held from the search to the insertion, so two threads asking for the same font
    // do not both create it.
    Concurrency::ScopedCriticalSection guard(FontLock());
    for (const DpiFont& entry : FontCache())
        if (entry.dpi == dpi && entry.kind == kind)
            return entry.font;
    auto base = BaseFont();
    unsigned system = systemDpi == 0 ? 96 : systemDpi;
    // The base height counts for the system DPI and is scaled from it: -12 at 96 becomes -18 at
    // 144. The wide type keeps the product from overflowing before the division.
    int height = static_cast<int>(static_cast<long long>(base->Height()) * static_cast<long long>(dpi) /
                                  static_cast<long long>(system));
    auto font = Platform::Paint::Font::Create(base->Face(), height, kind != 0 ? 700 : 400);
    FontCache().push_back(DpiFont{font, dpi, kind});
    return font;
}

// Event operations: the base bodies leave the work to the default processing.
bool Window::OnCreate(WindowHandle& window)
{
    // Events arrive with handled set to true, so an override counts as having handled the event
    // unless it clears the flag or calls the base.
    window.handled = false;
    return true;
}
void Window::OnFocusChange(WindowHandle& window)
{
    window.handled = false;
}
void Window::OnChildFocusChange(WindowHandle& window)
{
    window.handled = false;
}
void Window::OnTimer(WindowHandle& window, std::uintptr_t)
{
    window.handled = false;
}
void Window::OnCommand(WindowHandle& window, WindowHandle, std::uint16_t, std::uint16_t)
{
    window.handled = false;
}
bool Window::OnUserAction(UserAction&)
{
    // False lets DispatchUserAction go on to the next parent.
    return false;
}
void Window::OnMouse(WindowHandle& window, int, Vector2i, float, float, int)
{
    window.handled = false;
}
void Window::OnContextMenu(WindowHandle& window, Vector2i)
{
    window.handled = false;
}
void Window::OnKey(WindowHandle& window, int, bool, int)
{
    window.handled = false;
}
void Window::OnChar(WindowHandle& window, char16_t)
{
    window.handled = false;
}
void Window::OnSize(WindowHandle& window, int, int)
{
    window.handled = false;
}
void Window::OnPaint(WindowHandle& window, PaintContext&)
{
    window.handled = false;
}
void Window::OnTick() {}
void Window::OnClose(WindowHandle& window)
{
    window.handled = false;
}
void Window::OnDestroy(WindowHandle& window)
{
    window.handled = false;
}

std::intptr_t Window::DefaultWindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    return Native::DefWindowProc(handle, message, wParam, lParam);
}

namespace
{
// The update cycle goes on with another window, on that window's thread.
void UpdateUserActionsOf(Native::WindowHandle window, Window* menuOwner)
{
    Window::RunOnWindowThread(window, [menuOwner](Window& next) {
        WindowHandle event(next.handle, true);
        next.UpdateUserActions(event, menuOwner);
    });
}

bool OfferUserAction(Native::WindowHandle window, UserAction& action)
{
    // The lambda writes to this local by reference, which works because RunOnWindowThread waits
    // for the call. If the window cannot be reached, the answer stays false.
    bool taken = false;
    Window::RunOnWindowThread(window, [&](Window& target) { taken = target.OnUserAction(action); });
    return taken;
}
} // namespace

// Passes the update on to the nearest toolkit window among the parents. The topmost one hands it
// to the owner of the menu, and the chain stops when that owner is reached. An override can set
// the states of its own actions and call the base to continue.
void Window::UpdateUserActions(WindowHandle& window, Window* menuOwner)
{
    window.handled = false;
    for (auto parent = Native::GetParent(handle); parent != Native::NoWindow; parent = Native::GetParent(parent))
    {
        // Native controls in between have no toolkit object and are stepped over.
        if (FromHandle(parent) != nullptr)
        {
            UpdateUserActionsOf(parent, menuOwner);
            return;
        }
    }
    if (menuOwner != nullptr && menuOwner != this)
        UpdateUserActionsOf(menuOwner->handle, menuOwner);
}

// Runs the call with the window's object on the thread the window belongs to and returns once it
// has run. False means that the call found no toolkit window to run on.
bool Window::RunOnWindowThread(NativeHandle window, const std::function<void(Window&)>& call)
{
    if (Native::IsWindowOfCurrentThread(window))
    {
        Window* target = FromHandle(window);
        if (target == nullptr)
            return false;
        call(*target);
        return true;
    }
    // The window answers on its own thread from its own object, so a window that went meanwhile is not reached.
    std::intptr_t result = 0;
    // The address of the call can be sent because no time limit is set and the caller waits. The 1
    // comes from the RunOnWindowThread case of HandleMessage, which tells a call that ran from a
    // message nobody understood.
    return Native::SendMessageTimeout(window, PrivateMessages::RunOnWindowThread, 0,
                                      reinterpret_cast<std::intptr_t>(&call), -1, &result) &&
           result == 1;
}

// Offers the action to the window and then to its parents until one returns true from
// OnUserAction.
bool Window::DispatchUserAction(WindowHandle window, UserAction& action)
{
    for (auto current = window.handle; current != Native::NoWindow; current = Native::GetParent(current))
        if (FromHandle(current) != nullptr && OfferUserAction(current, action))
            return true;
    // A floating window has no parent leading to the main window, so its owner is asked last,
    // provided that it has a menu.
    Native::WindowHandle owner = Native::GetOwner(Native::GetRoot(window.handle));
    if (Window* ownerWindow = FromHandle(owner); ownerWindow && ownerWindow->GetMenu())
        return OfferUserAction(owner, action);
    return false;
}

bool Window::HandleShortcutKey(WindowHandle window, int virtualKey)
{
    // The shortcut is looked up in the menu of the root window, or in that of its owner when the
    // root has none, so shortcuts work in floating windows too.
    Native::WindowHandle root = Native::GetRoot(window.handle);
    Native::WindowHandle menuWindow = root;
    if (Native::GetMenu(root) == Native::NoMenu)
    {
        menuWindow = Native::GetOwner(root);
        if (menuWindow == Native::NoWindow || Native::GetMenu(menuWindow) == Native::NoMenu)
            return false;
    }
    Window* host = FromHandle(menuWindow);
    Menu* hostMenu = host != nullptr ? host->GetMenu() : nullptr;
    if (hostMenu == nullptr)
        return false;
    bool shift = Native::IsKeyDown(Native::Keys::Shift);
    bool control = Native::IsKeyDown(Native::Keys::Control);
    std::uint16_t code = 0;
    // These keys and the function keys have a code of their own and work without Ctrl. Letters and
    // digits need Ctrl, else they are ordinary typing.
    if (virtualKey == Native::Keys::Return)
        code = 13;
    else if (virtualKey == Native::Keys::Escape)
        code = 27;
    else if (virtualKey == Native::Keys::Delete)
        code = 127;
    else if (virtualKey >= Native::Keys::F1 && virtualKey <= Native::Keys::F12)
        code = static_cast<std::uint16_t>(128 + virtualKey - Native::Keys::F1);
    else if (!control)
        return false;
    else if (virtualKey >= 'A' && virtualKey <= 'Z')
        code = static_cast<std::uint16_t>(shift ? virtualKey : virtualKey - 'A' + 'a');
    else if (virtualKey >= '0' && virtualKey <= '9')
        code = static_cast<std::uint16_t>(virtualKey);
    else
        return false;
    UserAction* action = hostMenu->FindShortcut(code);
    // For a disabled action the key counts as not taken, so the caller passes it on.
    if (action == nullptr || !action->IsEnabled())
        return false;
    return DispatchUserAction(window, *action);
}

// The native entry point of the class. It finds the object for a window and forwards the message;
// messages before Create and after HandleDestroy has cleared the user data get the default
// processing.
std::intptr_t Window::WindowProc(NativeHandle window, std::uint32_t message, std::uintptr_t wParam,
                                 std::intptr_t lParam)
{
    if (message == Messages::Create)
    {
        auto* create = reinterpret_cast<Native::CreateParameters*>(lParam);
        auto* object = create ? static_cast<Window*>(create->parameter) : nullptr;
        if (object == nullptr)
            return Native::DefWindowProc(window, message, wParam, lParam);
        // The handle must be known before HandleCreate, since the methods called from there work
        // on it.
        object->handle = window;
        return object->HandleCreate(lParam);
    }
    auto* object = reinterpret_cast<Window*>(Native::GetUserData(window));
    if (object == nullptr)
        return Native::DefWindowProc(window, message, wParam, lParam);
    return object->HandleMessage(message, wParam, lParam);
}

std::intptr_t Window::HandleCreate(std::intptr_t lParam)
{
    if (createReached != nullptr)
    {
        *createReached = true;
        createReached = nullptr;
    }
    // Sizes are given for 96 DPI: a width of 800 becomes 1200 at 144. Children are left out. The
    // user data is not set yet, so the messages of this resize do not reach the event methods
    // before OnCreate.
    if (!(flags & (WindowFlags::Child | WindowFlags::NoDpiScaling)) && IsPerMonitorDpiAware())
    {
        unsigned dpi = Native::GetDpiForWindow(handle);
        Native::Rect rect = Native::GetWindowRect(handle);
        Native::SetWindowPos(
            handle, 0, 0, rect.Width() * static_cast<int>(dpi) / 96, rect.Height() * static_cast<int>(dpi) / 96,
            Native::PositionFlags::NoMove | Native::PositionFlags::NoZOrder | Native::PositionFlags::NoActivate);
    }
    Native::SetUserData(handle, reinterpret_cast<std::intptr_t>(this));
    WindowHandle event(handle, true);
    bool created = OnCreate(event);
    // A result of -1 makes the system give up the creation and destroy the window, which also
    // deletes the object. An override asks for that by returning false with the event handled.
    std::intptr_t result = event.handled ? (created ? 0 : -1) : DefaultWindowProc(Messages::Create, 0, lParam);
    if (result != -1 && (flags & WindowFlags::StatusBar))
    {
        // The bar is created without a size, as it places itself when the Size messages are passed
        // on to it.
        Native::WindowHandle bar = Native::CreateWindow(0, "msctls_statusbar32", "",
                                                        Styles::Child | Styles::Visible |
                                                            Platform::Windowing::Controls::StatusBarStyles::SizeGrip,
                                                        0, 0, 0, 0, handle, 0, nullptr);
        statusBar = WindowHandle(bar);
    }
    return result;
}

// Takes the object apart while its window is being destroyed and ends by deleting it; the caller
// must return without touching a member.
void Window::HandleDestroy()
{
    CancelDrag();
    // The list is emptied before the watchers are told, so one that removes itself meanwhile does
    // not disturb the loop, and the destructor finds no one left to tell.
    for (WindowWatcher* watcher : std::exchange(watchers, {}))
        watcher->WindowDestroying(*this);
    // From here on FromHandle returns null and further messages of the window go to the default
    // processing, so the rest of the teardown is not interrupted by events.
    Native::SetUserData(handle, 0);
    WindowHandle event(handle, true);
    OnDestroy(event);
    if (!event.handled)
        DefaultWindowProc(Messages::Destroy, 0, 0);
    if (windowThread)
        windowThread->RemoveWindow(this);
    // Children are destroyed before this object goes. One that belongs to another thread has to be
    // asked by message, with a time limit. The loop stops at the first failure.
    for (Native::WindowHandle child : Native::GetChildren(handle))
    {
        bool destroyed;
        if (Native::IsWindowOfCurrentThread(child))
            destroyed = Native::DestroyWindow(child);
        else
        {
            std::intptr_t result = 0;
            destroyed =
                Native::SendMessageTimeout(child, PrivateMessages::DestroyWindow, 0, 0, 5000, &result) && result != 0;
        }
        if (!destroyed)
        {
            Types::String text(u"Child window {0} could not be destroyed");
            text.Format(static_cast<std::uint32_t>(child));
            Log(LogError, Types::String(u"Window"), text);
            break;
        }
    }
    // Calls posted to this window that have not run yet are dropped with their records.
    Native::Message pending;
    while (Native::PeekMessage(pending, handle, PrivateMessages::PostedCall, PrivateMessages::PostedCall, true))
    {
        auto* record = reinterpret_cast<PostedCallRecord*>(pending.lParam);
        // Records without deleteAfter belong to whoever posted them and are left alone.
        if (record != nullptr && record->deleteAfter)
            delete record;
    }
    handle = Native::NoWindow;
    delete this;
}

std::intptr_t Window::HandleControlColorStatic(std::uintptr_t wParam, std::intptr_t lParam)
{
    // The default processing comes first; its result stands for controls that are not the
    // toolkit's own.
    std::intptr_t result = DefaultWindowProc(Messages::ControlColorStatic, wParam, lParam);
    NativeHandle control = Platform::Windowing::Controls::AskingControl(lParam);
    auto* colors = Platform::Windowing::Controls::AskedColors(wParam);
    if (colors == nullptr || Lower(Native::GetClassName(control)) != "static")
        return result;
    // The class name also fits static controls the toolkit did not create. The map lookup and the
    // cast filter those out.
    auto* text = dynamic_cast<Controls::Static*>(SubClassWindow::FromHandle(control));
    if (text == nullptr)
        return result;
    // Colours are blue, green, red, alpha in memory order; the painting layer takes 0xRRGGBB.
    colors->text = static_cast<Platform::Paint::Rgb>(text->textColor.ToArgb() & 0xFFFFFF);
    if (text->whiteBackground)
    {
        colors->background = 0xFFFFFF;
        colors->fillBackground = true;
    }
    return 1;
}

// Paints in one of three ways: framed windows draw directly and get a plain background when
// OnPaint declines, double-buffered ones draw into a bitmap that is then copied, and others draw
// directly.
std::intptr_t Window::HandlePaint()
{
    PaintContext context;
    context.dpi = static_cast<int>(GetDpi());
    context.rowsBottomUp = false;
    context.fontStyle = 0;
    WindowHandle event(handle, true);
    auto canvas = Native::GetCanvas(handle);
    if (!canvas)
        return DefaultWindowProc(Messages::Paint, 0, 0);
    if (flags & WindowFlags::Framed)
    {
        context.deviceContext = canvas.get();
        OnPaint(event, context);
        if (!event.handled)
        {
            Native::Rect client = Native::GetClientRect(handle);
            // The strip of the status bar is spared, as the bar paints itself.
            client.bottom -= StatusBarHeight(statusBar);
            canvas->FillRect(client, Platform::Paint::SystemColor::Window);
            // The canvas is released before the default processing, which paints the same window.
            canvas.reset();
            return DefaultWindowProc(Messages::Paint, 0, 0);
        }
    }
    else if (flags & WindowFlags::DoubleBuffered)
    {
        Native::Rect client = Native::GetClientRect(handle);
        // At least one pixel in each direction, so that a window without an inside does not ask
        // for an empty bitmap.
        int width = std::max(client.Width(), 1), height = std::max(client.Height(), 1);
        // The bitmap is kept from one paint to the next and made anew when the client size
        // changes.
        if (!paintBuffer || paintBuffer->Width() != width || paintBuffer->Height() != height)
            paintBuffer = std::make_unique<Platform::Paint::Bitmap>(width, height);
        {
            // The inner block ends the canvas on the bitmap before the bitmap is copied to the
            // window.
            Platform::Paint::Canvas memory(*paintBuffer);
            context.deviceContext = &memory;
            OnPaint(event, context);
        }
        canvas->Blit(0, 0, width, height, *paintBuffer, 0, 0);
    }
    else
    {
        context.deviceContext = canvas.get();
        OnPaint(event, context);
    }
    canvas.reset();
    if (event.handled)
    {
        // Marks the window as painted. Without this the system would go on sending Paint messages.
        Native::ValidateRect(handle);
        return 0;
    }
    return DefaultWindowProc(Messages::Paint, 0, 0);
}

std::intptr_t Window::HandleMouse(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                                  const Native::MouseEvent& mouse)
{
    WindowHandle event(handle, true);
    switch (mouse.kind)
    {
    case Native::MouseEvent::Kind::Move: {
        if (TrackDrag())
            return 0;
        int x = mouse.x, y = mouse.y;
        // Lets a drag run on without being stopped by the screen edge: once the cursor is more
        // than 10 away from the anchor it is moved back by 10, and the offset remembers the step.
        if (cursorLocked)
        {
            int cx = 0, cy = 0;
            Native::GetCursorPos(cx, cy);
            int moveX = 0, moveY = 0;
            if (cy < anchorY - 10)
                moveY = 10;
            else if (cy > anchorY + 10)
                moveY = -10;
            if (cx < anchorX - 10)
                moveX = 10;
            else if (cx > anchorX + 10)
                moveX = -10;
            offsetX += moveX;
            offsetY += moveY;
            if (moveX != 0 || moveY != 0)
                Native::SetCursorPos(cx + moveX, cy + moveY);
            // Adding the step and taking off the offset keeps the reported position steady. After
            // a first step back, moveX and offsetX are both -10 and x stays 515; the next message
            // at 507 reports 507 + 10 = 517.
            x = x + moveX - offsetX;
            y = y + moveY - offsetY;
        }
        OnMouse(event, MouseKinds::Move, Vector2i(x, y), 0, 0, MouseModifiers(mouse));
        break;
    }
    case Native::MouseEvent::Kind::Wheel: {
        // The point of the wheel is where the cursor is when the turn is handled.
        int cx = 0, cy = 0;
        Native::GetCursorPos(cx, cy);
        // A turn with the cursor outside this window is not told to OnMouse.
        if (Native::GetWindowRect(handle).Contains(cx, cy))
        {
            Native::ScreenToClient(handle, cx, cy);
            // One notch of an ordinary wheel is 120, which gives a delta of 2.
            float delta = static_cast<float>(mouse.wheelDelta) / 60.0f;
            OnMouse(event, MouseKinds::Wheel, Vector2i(cx, cy), delta, delta, MouseModifiers(mouse));
        }
        break;
    }
    default: {
        // Ending the drag may destroy this window: nothing of the object is touched afterwards.
        if (mouse.Released(Native::MouseButton::Left) && EndDrag())
            return 0;
        const int kind = ButtonKind(mouse);
        // A kind of -1 means a double click that OnMouse is not told.
        if (kind >= 0)
            OnMouse(event, kind, Vector2i(mouse.x, mouse.y), 0, 0, MouseModifiers(mouse));
        break;
    }
    }
    // The handled flag is not asked for mouse messages: the default processing follows unless a
    // drag took the message.
    return DefaultWindowProc(message, wParam, lParam);
}

std::intptr_t Window::HandleKey(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                                const Native::KeyEvent& key)
{
    // OnKey hears Shift and Ctrl as they are when the key is handled.
    WindowHandle event(handle, true);
    switch (key.kind)
    {
    case Native::KeyEvent::Kind::Down:
        // Repeats of a held key reach neither OnKey nor the shortcuts, so a command runs once per
        // press.
        if (key.repeat)
            return DefaultWindowProc(message, wParam, lParam);
        if (key.key == Native::Keys::Escape && CancelDragOfThread())
            return 0;
        // The order sets the priority: a drag is cancelled first, then the window itself may take
        // the key, and the menu's shortcuts come after it.
        OnKey(event, KeyCode(key.key, true), true, ModifierState());
        if (event.handled)
            return 0;
        if (HandleShortcutKey(WindowHandle(event.handle), key.key))
            return 0;
        return DefaultWindowProc(message, wParam, lParam);
    case Native::KeyEvent::Kind::Up:
        OnKey(event, KeyCode(key.key, false), false, ModifierState());
        break;
    case Native::KeyEvent::Kind::Character:
        OnChar(event, key.character);
        break;
    }
    if (event.handled)
        return 0;
    return DefaultWindowProc(message, wParam, lParam);
}

std::intptr_t Window::HandleMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    // Mouse and key messages are decoded and handled first; those outside the client area fall
    // through to the switch.
    if (std::optional<Native::MouseEvent> mouse = Native::MouseEvent::Decode(message, wParam, lParam);
        mouse && !mouse->nonClient)
        return HandleMouse(message, wParam, lParam, *mouse);
    if (std::optional<Native::KeyEvent> key = Native::KeyEvent::Decode(message, wParam, lParam))
        return HandleKey(message, wParam, lParam, *key);
    WindowHandle event(handle, true);
    switch (message)
    {
    case Messages::Destroy:
        HandleDestroy();
        return 0;
    case Messages::Size: {
        // No one sizes the window below its minimum: it grows back, and the growth reports the size.
        if (minimumSizeFunction && !placing && !fullScreen && minimumSize.x >= 0)
        {
            const Native::Rect outer = Native::GetWindowRect(handle);
            if (outer.Width() < minimumSize.x || outer.Height() < minimumSize.y)
            {
                EnforceMinimumSize();
                return 0;
            }
        }
        // The bar gets the message first, so it has its new height before that is taken off the
        // height for OnSize.
        if (statusBar.IsValid())
            Native::SendMessage(statusBar.handle, message, wParam, lParam);
        // Width and height are unsigned 16-bit halves of lParam, so the mask undoes the sign that
        // PointX and PointY may give them.
        int width = Native::PointX(lParam) & 0xFFFF;
        int height = (Native::PointY(lParam) & 0xFFFF) - StatusBarHeight(statusBar);
        OnSize(event, width, height);
        break;
    }
    case Messages::SetFocus:
    case Messages::KillFocus:
        NotifyFocusChange(message == Messages::SetFocus);
        if (message == Messages::KillFocus)
        {
            // A watcher may remove itself while it is told.
            std::vector<WindowWatcher*> told = watchers;
            // Walks the copy but checks the real list, so a watcher that an earlier one removed is
            // not called.
            for (WindowWatcher* watcher : told)
                if (std::find(watchers.begin(), watchers.end(), watcher) != watchers.end())
                    watcher->WindowFocusLost(*this);
        }
        OnFocusChange(event);
        break;
    case Messages::Paint:
        return HandlePaint();
    case Messages::Close:
        OnClose(event);
        // A modal window is not destroyed here: the flag ends RunModal's loop, which does that.
        // For other windows the default processing of an unhandled Close destroys the window.
        if (!event.handled && modal)
        {
            endModal = true;
            return 0;
        }
        break;
    case Messages::EraseBackground:
        if (flags & WindowFlags::WorkspaceBackground)
        {
            if (auto* canvas = reinterpret_cast<Platform::Paint::Canvas*>(wParam))
                canvas->FillRect(Native::GetClientRect(handle), Platform::Paint::SystemColor::AppWorkspace);
            // A result of 1 reports the background as erased. The NeverErase case below returns 0
            // without painting, leaving the background to OnPaint.
            return 1;
        }
        if (flags & WindowFlags::NeverErase)
            return 0;
        return DefaultWindowProc(message, wParam, lParam);
    case Messages::GetMinMaxInfo:
        return 0;
    case Messages::ControlColorStatic:
        return HandleControlColorStatic(wParam, lParam);
    case Messages::ContextMenu: {
        // The message gives screen coordinates, while OnContextMenu expects client ones.
        int x = Native::PointX(lParam), y = Native::PointY(lParam);
        Native::ScreenToClient(handle, x, y);
        OnContextMenu(event, Vector2i(x, y));
        return DefaultWindowProc(message, wParam, lParam);
    }
    case Messages::Command:
        // The upper half of wParam is the notification code, the lower half the identifier; lParam
        // is the control that sent the message.
        OnCommand(event, WindowHandle(static_cast<NativeHandle>(lParam)), static_cast<std::uint16_t>(wParam >> 16),
                  static_cast<std::uint16_t>(wParam & 0xFFFF));
        break;
    case Messages::Timer:
        OnTimer(event, wParam);
        break;
    case Messages::MenuCommand: {
        // This message names the menu and the position of the item, so the item is fetched to get
        // the action stored in its data.
        Native::MenuItem item;
        if (!Native::GetMenuItem(static_cast<Native::MenuHandle>(lParam), static_cast<int>(wParam), item))
            return 0;
        if (item.data != 0)
        {
            // The action starts at the window with the focus, so that window and its parents are
            // offered it first. Without a focus on this thread it starts here.
            Native::WindowHandle focus = Native::GetFocus();
            DispatchUserAction(WindowHandle(focus != Native::NoWindow ? focus : handle),
                               *reinterpret_cast<UserAction*>(item.data));
            return 0;
        }
        // An item without an action is reported like an ordinary menu command by its identifier.
        return Native::SendMessage(handle, Messages::Command, item.id, 0);
    }
    case Messages::DpiChanged:
        if (!placing)
        {
            // A negative minimum switches off the check in the Size case, because the old value
            // was computed for the earlier DPI. EnforceMinimumSize sets a new one after the move.
            minimumSize = Vector2i(-1, -1);
            if (auto* suggested = reinterpret_cast<const Native::Rect*>(lParam))
                Native::SetWindowPos(handle, suggested->left, suggested->top, suggested->Width(), suggested->Height(),
                                     Native::PositionFlags::NoZOrder | Native::PositionFlags::NoActivate);
            if (minimumSizeFunction)
                EnforceMinimumSize();
        }
        return DefaultWindowProc(message, wParam, lParam);
    case PrivateMessages::DragOver:
    case PrivateMessages::Drop: {
        int x = 0, y = 0;
        Native::GetCursorPos(x, y);
        Native::ScreenToClient(handle, x, y);
        auto* drag = reinterpret_cast<DragAndDrop*>(lParam);
        if (message == PrivateMessages::DragOver)
            return OnDragOver(drag, x, y);
        OnDrop(drag, x, y);
        return 0;
    }
    case PrivateMessages::DragLeave:
        OnDragLeave();
        return 0;
    case PrivateMessages::FocusChange:
        OnChildFocusChange(event);
        if (wParam != 0)
        {
            if (GetMenu() != nullptr)
            {
                // Further focus changes add no second message while one is waiting, so several in
                // a row cause a single update.
                if (!updatePending)
                {
                    updatePending = true;
                    Native::PostMessage(handle, PrivateMessages::UpdateUserActions, 0, 0);
                }
            }
            else if (Native::GetParent(handle) == Native::NoWindow)
            {
                // A top-level window without a menu refreshes the menu of its owner, as its
                // shortcuts and actions go there too.
                Window* owner = FromHandle(Native::GetOwner(handle));
                if (owner != nullptr && owner->GetMenu() != nullptr && !owner->updatePending)
                {
                    owner->updatePending = true;
                    Native::PostMessage(owner->handle, PrivateMessages::UpdateUserActions, 0, 0);
                }
            }
        }
        return DefaultWindowProc(message, wParam, lParam);
    case PrivateMessages::DestroyWindow:
        // This serves Destroy and HandleDestroy calls from other threads. The object is deleted
        // during the call, so the answer comes from the result alone.
        return Native::DestroyWindow(handle) ? 1 : 0;
    case PrivateMessages::PostedCall: {
        auto* record = reinterpret_cast<PostedCallRecord*>(lParam);
        if (record == nullptr)
            return 0;
        // The call may destroy this window, so nothing of the object is used after it; the record
        // is still valid, as it was already taken off the queue.
        if (record->function != nullptr)
            record->function(record->first, record->second);
        if (record->deleteAfter)
            delete record;
        return 0;
    }
    case PrivateMessages::UpdateUserActions:
        if (updatePending)
        {
            // Cleared before the work starts, so a request made during the update posts a new
            // message instead of being lost.
            updatePending = false;
            Menu* updated = GetMenu();
            // The update is bracketed by BeginUpdate and EndUpdate on the menu fetched here, so
            // both calls go to the same menu even if SetMenu is called in between.
            if (updated != nullptr)
                updated->BeginUpdate();
            Native::WindowHandle start = Native::NoWindow;
            // Goes from the focus up to the nearest toolkit window; a native control with the
            // focus has no action states of its own to set.
            for (auto current = Native::GetFocus(); current != Native::NoWindow && start == Native::NoWindow;
                 current = Native::GetParent(current))
                if (FromHandle(current) != nullptr)
                    start = current;
            // The focus window sets the states of its actions on its own thread. While this thread waits for another
            // one it serves the calls handed to it, which may destroy this window (and its menu): handles are never
            // reused, so a handle that is gone afterwards means this object is gone too.
            const Native::WindowHandle self = handle;
            if (start == Native::NoWindow || !RunOnWindowThread(start, [this](Window& first) {
                    WindowHandle update(first.handle, true);
                    first.UpdateUserActions(update, this);
                }))
            {
                if (!Native::IsWindow(self))
                    return 0;
                // Without such a window, or when it could not be reached, the update starts and
                // ends with this window.
                WindowHandle update(handle, true);
                UpdateUserActions(update, this);
            }
            if (!Native::IsWindow(self))
                return 0;
            if (updated != nullptr)
                updated->EndUpdate();
        }
        return 0;
    case PrivateMessages::RunOnWindowThread:
        if (auto* call = reinterpret_cast<const std::function<void(Window&)>*>(lParam))
        {
            (*call)(*this);
            // The 1 tells RunOnWindowThread that the call has run.
            return 1;
        }
        return 0;
    default:
        return DefaultWindowProc(message, wParam, lParam);
    }
    // Reached by the cases that leave the switch with break: an unhandled event still gets the
    // default processing.
    if (event.handled)
        return 0;
    return DefaultWindowProc(message, wParam, lParam);
}

} // namespace Core::Windows
