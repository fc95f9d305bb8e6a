#pragma once

#include "Platform/Paint/Paint.h"
#include "Platform/Windowing/InputEvents.h"
#include "Platform/Windowing/Message.h"
#include "Platform/Windowing/MessageWindow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Platform::Windowing
{

using Paint::Rect;

// Message numbers every window understands (the input messages are in InputEvents.h).
namespace Messages
{
constexpr std::uint32_t Move = 0x0003;
constexpr std::uint32_t Size = 0x0005;
constexpr std::uint32_t SetFocus = 0x0007;
constexpr std::uint32_t KillFocus = 0x0008;
constexpr std::uint32_t Enable = 0x000A;
constexpr std::uint32_t Paint = 0x000F;
constexpr std::uint32_t EraseBackground = 0x0014;
constexpr std::uint32_t ShowWindow = 0x0018;
constexpr std::uint32_t SetCursor = 0x0020;
constexpr std::uint32_t GetMinMaxInfo = 0x0024;
constexpr std::uint32_t MeasureItem = 0x002C;
constexpr std::uint32_t CharToItem = 0x002F;
constexpr std::uint32_t DrawItem = 0x002B;
constexpr std::uint32_t SetFont = 0x0030;
constexpr std::uint32_t Notify = 0x004E;
constexpr std::uint32_t ContextMenu = 0x007B;
constexpr std::uint32_t GetDialogCode = 0x0087;
constexpr std::uint32_t Command = 0x0111;
constexpr std::uint32_t HorizontalScroll = 0x0114;
constexpr std::uint32_t VerticalScroll = 0x0115;
constexpr std::uint32_t MenuCommand = 0x0126;
constexpr std::uint32_t ControlColorEdit = 0x0133;
constexpr std::uint32_t ControlColorStatic = 0x0138;
constexpr std::uint32_t DeviceChange = 0x0219;
constexpr std::uint32_t DpiChanged = 0x02E0;
constexpr std::uint32_t DpiChangedAfterParent = 0x02E3;
} // namespace Messages

// Window styles.
namespace Styles
{
constexpr std::uint32_t Popup = 0x80000000u;
constexpr std::uint32_t Child = 0x40000000u;
constexpr std::uint32_t Minimize = 0x20000000u;
constexpr std::uint32_t Visible = 0x10000000u;
constexpr std::uint32_t Disabled = 0x08000000u;
constexpr std::uint32_t ClipSiblings = 0x04000000u;
constexpr std::uint32_t ClipChildren = 0x02000000u;
constexpr std::uint32_t Maximize = 0x01000000u;
constexpr std::uint32_t Caption = 0x00C00000u; // border and title bar
constexpr std::uint32_t Border = 0x00800000u;
constexpr std::uint32_t VerticalScroll = 0x00200000u;
constexpr std::uint32_t HorizontalScroll = 0x00100000u;
constexpr std::uint32_t SystemMenu = 0x00080000u;
constexpr std::uint32_t ThickFrame = 0x00040000u;
constexpr std::uint32_t MinimizeBox = 0x00020000u;
constexpr std::uint32_t MaximizeBox = 0x00010000u;
constexpr std::uint32_t TabStop = 0x00010000u;
constexpr std::uint32_t OverlappedWindow = Caption | SystemMenu | ThickFrame | MinimizeBox | MaximizeBox;
} // namespace Styles

namespace ExtendedStyles
{
constexpr std::uint32_t DialogModalFrame = 0x00000001u;
constexpr std::uint32_t TopMost = 0x00000008u;
constexpr std::uint32_t AppWindow = 0x00040000u;
} // namespace ExtendedStyles

// Class styles.
namespace ClassStyles
{
constexpr std::uint32_t DoubleClicks = 0x0008u;
} // namespace ClassStyles

// The procedure of a registered window class.
using ClassProcedure = std::intptr_t (*)(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                         std::intptr_t lParam);

struct WindowClass
{
    std::string name;
    ClassProcedure procedure = nullptr;
    std::uint32_t style = 0;
    Paint::SystemColor background = Paint::SystemColor::ButtonFace;
    bool hasBackground = true;
};

// Registers a class by name (names compare without regard to case); false when the name is taken or the class
// has no procedure.
bool RegisterClass(const WindowClass& windowClass);
bool IsClassRegistered(const std::string& name);
// The class name and procedure of a window.
std::string GetClassName(WindowHandle window);
ClassProcedure GetClassProcedure(WindowHandle window);

// What a Create message carries in lParam.
struct CreateParameters
{
    void* parameter = nullptr;
    WindowHandle parent = NoWindow;
    std::uint32_t style = 0;
    std::uint32_t extendedStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;
    std::string title;
    std::string className;
};

// The value of x, y, width or height that asks for the system default.
constexpr int DefaultPosition = -1;

// Makes a window of a registered class on the calling thread. A child (style Child) is placed in its parent's
// client coordinates, any other window in screen coordinates and owned by parent. The procedure receives Create
// (returning -1 fails the creation: the window is destroyed again, Destroy included, and NoWindow returned), then
// Size and Move; a visible window is then shown.
WindowHandle CreateWindow(std::uint32_t extendedStyle, const std::string& className, const std::string& title,
                          std::uint32_t style, int x, int y, int width, int height, WindowHandle parent,
                          std::uintptr_t controlId, void* parameter);

// Replaces the procedure of a window (subclassing); returns the previous one.
WindowProcedure SetWindowProcedure(WindowHandle window, WindowProcedure procedure);
// Calls a window's procedure directly, on the calling thread.
std::intptr_t CallWindowProcedure(const WindowProcedure& procedure, const Message& message);

// The default processing of a message.
std::intptr_t DefWindowProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

// Structure.
WindowHandle GetParent(WindowHandle window);
WindowHandle GetOwner(WindowHandle window);
// The top-level window that contains the window (itself when it is top-level).
WindowHandle GetRoot(WindowHandle window);
bool IsChild(WindowHandle parent, WindowHandle window); // any descendant
std::vector<WindowHandle> GetChildren(WindowHandle window);
// Visible and invisible top-level windows, front to back.
std::vector<WindowHandle> GetTopLevelWindows();
std::uintptr_t GetControlId(WindowHandle window);
bool IsWindowOfCurrentThread(WindowHandle window);

std::uint32_t GetStyle(WindowHandle window);
std::uint32_t GetExtendedStyle(WindowHandle window);
// Changes the styles; the frame follows at once.
void SetStyle(WindowHandle window, std::uint32_t style);
void SetExtendedStyle(WindowHandle window, std::uint32_t extendedStyle);

bool SetWindowText(WindowHandle window, const std::string& text);
std::string GetWindowText(WindowHandle window);

// The big icon of a top-level window, which the desktop shows for it: width x height pixels, row by row from the
// top, each 0xAARRGGBB with straight alpha.
struct WindowIcon
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    bool IsValid() const
    {
        return width > 0 && height > 0 && pixels.size() == static_cast<std::size_t>(width) * height;
    }
};
// Null (or an invalid icon) takes the icon away. False for an unknown window.
bool SetWindowIcon(WindowHandle window, std::shared_ptr<const WindowIcon> icon);
std::shared_ptr<const WindowIcon> GetWindowIcon(WindowHandle window);
std::intptr_t SetUserData(WindowHandle window, std::intptr_t data);
std::intptr_t GetUserData(WindowHandle window);

// Geometry. Window rectangles are in screen coordinates; client rectangles start at 0, 0.
Rect GetWindowRect(WindowHandle window);
Rect GetClientRect(WindowHandle window);
bool ClientToScreen(WindowHandle window, int& x, int& y);
bool ScreenToClient(WindowHandle window, int& x, int& y);

namespace PositionFlags
{
constexpr unsigned NoSize = 0x1;
constexpr unsigned NoMove = 0x2;
constexpr unsigned NoZOrder = 0x4;
constexpr unsigned NoRedraw = 0x8;
constexpr unsigned NoActivate = 0x10;
constexpr unsigned FrameChanged = 0x20;
constexpr unsigned ShowWindow = 0x40;
constexpr unsigned HideWindow = 0x80;
} // namespace PositionFlags
// x, y in the parent's client coordinates for children, screen coordinates otherwise.
bool SetWindowPos(WindowHandle window, int x, int y, int width, int height, unsigned flags);
bool MoveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint);

namespace ShowCommands
{
constexpr int Hide = 0;
constexpr int Normal = 1;
constexpr int Minimize = 2;
constexpr int Maximize = 3;
constexpr int ShowNoActivate = 4;
constexpr int Show = 5;
constexpr int Restore = 9;
} // namespace ShowCommands
// Returns whether the window was visible before.
bool ShowWindow(WindowHandle window, int command);
// The window and all its ancestors are visible.
bool IsWindowVisible(WindowHandle window);
bool IsMaximized(WindowHandle window);
// The rectangle a top-level window takes when it is not maximised: the one it had before it was maximised, else
// its window rectangle (screen coordinates).
Rect GetRestoreRect(WindowHandle window);

// Input state.
bool EnableWindow(WindowHandle window, bool enable); // returns whether it was disabled
bool IsWindowEnabled(WindowHandle window);
// Moves the keyboard focus (KillFocus to the old window, SetFocus to the new one); returns the previous focus.
WindowHandle SetFocus(WindowHandle window);
WindowHandle GetFocus();
WindowHandle SetCapture(WindowHandle window);
void ReleaseCapture();
WindowHandle GetCapture();
bool GetCursorPos(int& x, int& y);
// Moves the cursor without making a mouse move.
void SetCursorPos(int x, int y);
// Cursor shapes by number (the arrow is 32512); returns the previous one.
int SetCursor(int cursor);
int GetCursor();
// The cursor's display counter, process-wide: showing raises it, hiding lowers it, and the cursor is shown while
// it is 0 or above (it starts at 0). Returns the new count. The headless backend only keeps the count; while it is
// below 0 the X11 backend gives its windows an empty cursor and, where the server has XFixes, hides the pointer
// on the whole screen.
int ShowCursor(bool show);
int GetCursorDisplayCount();
// Whether the key is down now (virtual key codes, see Keys).
bool IsKeyDown(int key);

// Painting. Invalidation marks part of a window for repainting (null: all of it); a Paint message follows when
// the window's thread gets to it. BeginPaint gives a canvas for the client area clipped to what is visible and
// validates the window; Validate marks it painted without drawing.
bool InvalidateRect(WindowHandle window, const Rect* rect, bool erase);
bool ValidateRect(WindowHandle window);
bool HasUpdate(WindowHandle window);
// Sends Paint now when the window has something to repaint.
void UpdateWindow(WindowHandle window);
std::unique_ptr<Paint::Canvas> BeginPaint(WindowHandle window);
// A canvas on the client area without validating (painting outside Paint).
std::unique_ptr<Paint::Canvas> GetCanvas(WindowHandle window);

// Monitors. The headless backend starts with one 1920 x 1080 monitor at 96 DPI whose work area leaves 40 pixels
// for a task bar; tests can replace the list and set each DPI.
struct Monitor
{
    Rect rect;
    Rect workArea;
    unsigned dpi = 96;
};
void SetMonitors(const std::vector<Monitor>& monitors);
std::vector<Monitor> GetMonitors();
// The monitor nearest the point or the rectangle's centre.
Monitor MonitorFromPoint(int x, int y);
Monitor MonitorFromRect(const Rect& rect);
// Changes a monitor's DPI; every top-level window on it receives DpiChanged with the suggested rectangle.
void SetMonitorDpi(std::size_t index, unsigned dpi);
// The DPI of the monitor a window's root lies on; the system DPI is the first monitor's at start.
unsigned GetDpiForWindow(WindowHandle window);
unsigned GetDpiForSystem();
// Sets the system DPI; the display backend does, from the desktop's settings.
void SetSystemDpi(unsigned dpi);

// The metrics of the frame and of input, for a DPI.
namespace Metrics
{
constexpr int SizeFrame = 32;    // thickness of a sizing frame
constexpr int PaddedBorder = 92; // the padding added to it
constexpr int Caption = 4;       // height of a caption
constexpr int MenuBar = 15;      // height of a menu bar
constexpr int DragWidth = 68;
constexpr int DragHeight = 69;
constexpr int DoubleClickWidth = 36;
constexpr int DoubleClickHeight = 37;
constexpr int VerticalScrollWidth = 2;
constexpr int HorizontalScrollHeight = 3;
constexpr int Border = 5;
constexpr int FixedFrame = 7;
} // namespace Metrics
int GetSystemMetrics(int metric, unsigned dpi = 96);

// Timers, as a window's thread delivers them.
using Platform::Windowing::KillTimer;
using Platform::Windowing::SetTimer;

// Turns a key-down into a Char message for the keys that type characters; true when it queued one. The character
// is queued ahead in the queue of the window's thread (MessageQueue::PostAhead): it is the next message that queue
// delivers, before anything posted after its key-down, however soon that came. The characters of other keys come
// from the display as Char messages of their own, posted behind their keys, so what was typed arrives in the order
// it was typed.
bool TranslateMessage(const Message& message);
// The keys whose characters TranslateMessage makes (letters, digits, Space, Return, Escape, Backspace, Tab); a
// display backend posts characters for the other keys only.
bool TranslatesKey(int key);
// Dialog keyboard handling for messages of a dialog window and its children (defined with the controls). Tab and
// Shift+Tab move the focus to the next or previous visible, enabled window with the TabStop style, in the order
// of the window tree (a window before its children, children in creation order; hidden or disabled windows and
// their children are passed over); a box that answers GetDialogCode with HasSelection gets all of its text
// selected. Return sends Command to the dialog with the id of the push button that has the focus, else of the
// default push button (nothing when that one is disabled), else id 1; Escape sends Command with id 2. The
// notification code is the button's click and lParam the button (0 without one). A window with the focus that
// answers GetDialogCode with WantAllKeys keeps the key. The characters that follow these keys are swallowed.
// True when the message was consumed.
bool IsDialogMessage(WindowHandle dialog, const Message& message);

// What GetDialogCode answers to keep every key.
constexpr std::intptr_t WantAllKeys = 0x0004;
// What GetDialogCode answers for a box whose text is selected when Tab brings the focus to it.
constexpr std::intptr_t HasSelection = 0x0008;

} // namespace Platform::Windowing
