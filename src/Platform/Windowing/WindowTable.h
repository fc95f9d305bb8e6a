#pragma once

// The window table shared by the parts of the window layer (not for use outside it).

#include "Platform/Paint/Paint.h"
#include "Platform/Windowing/InputEvents.h"
#include "Platform/Windowing/Menu.h"
#include "Platform/Windowing/MessageQueue.h"
#include "Platform/Windowing/MessageWindow.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Platform::Windowing::Detail
{

// Asks a window's own thread to destroy it (sent by a thread that destroys a parent).
constexpr std::uint32_t DestroyRequest = 0x0090;

struct WindowEntry
{
    WindowHandle handle = NoWindow;
    WindowProcedure procedure;
    std::shared_ptr<MessageQueue> queue;

    // Everything below is guarded by the table's state mutex.
    bool messageOnly = true; // made by CreateMessageWindow: never shown, no geometry
    std::string className;
    std::uint32_t classStyle = 0;
    Paint::SystemColor background = Paint::SystemColor::ButtonFace;
    bool hasBackground = true;
    void* classProcedure = nullptr;
    std::uint32_t style = 0;
    std::uint32_t extendedStyle = 0;
    WindowHandle parent = NoWindow; // children only
    WindowHandle owner = NoWindow;  // top-level windows only
    std::vector<WindowHandle> children;
    std::uintptr_t controlId = 0;
    std::string text;
    std::shared_ptr<const WindowIcon> icon;
    std::intptr_t userData = 0;
    Paint::Rect rect; // parent's client coordinates for children, screen coordinates otherwise
    bool maximized = false;
    Paint::Rect restoreRect;
    MenuHandle menu = NoMenu;
    bool destroying = false;
    bool created = false;

    // Painting: the pending region (client coordinates) and whether a Paint message is queued.
    Paint::Rect update;
    bool erase = false;
    bool paintQueued = false;
    // Top-level windows only: the backing image of the whole window.
    std::shared_ptr<Paint::Bitmap> backing;

    // Internal: the menu-bar item shown as open (-1 none).
    int openMenuBarItem = -1;

    bool IsChild() const { return (style & 0x40000000u) != 0; }
};

struct Table
{
    std::recursive_mutex mutex;
    std::unordered_map<WindowHandle, std::shared_ptr<WindowEntry>> windows;
    std::vector<WindowHandle> zOrder; // top-level windows, front first
    WindowHandle next = 1;
};

Table& GetTable();
std::shared_ptr<WindowEntry> Find(WindowHandle window);

// Insets of the client area inside the window rectangle (left, top, right, bottom thickness).
Paint::Rect FrameInsets(const WindowEntry& entry, unsigned dpi);
// Client rectangle of an entry, in the coordinates of its backing (the root's window rectangle origin).
Paint::Rect ClientInBacking(WindowHandle window);
// Menu bar rectangle of a top-level window, relative to the window rectangle.
Paint::Rect MenuBarRect(const WindowEntry& entry, unsigned dpi);
// Draws the menu bar of a window into a canvas placed at the window rectangle's origin.
void DrawMenuBar(Paint::Canvas& canvas, const WindowEntry& entry, unsigned dpi);
// Starts tracking the menu bar of a window at an item (a click on the bar).
void TrackMenuBar(WindowHandle window, int item);
// Item of the menu bar under a point relative to the window rectangle, or -1.
int MenuBarItemAt(const WindowEntry& entry, unsigned dpi, int x, int y);
// Removes the window from the z-order and the links of the table; under the table lock.
void UnlinkLocked(WindowEntry& entry);
// Erases the background of a window that asks for it (EraseBackground with a canvas), before its Paint.
void EraseNow(WindowHandle window);
// Key state kept for IsKeyDown.
void SetKeyState(int key, bool down);
// Queues a key event for the window that takes the keys now: the innermost open menu, else the focus window unless
// it or a parent is disabled. False when no window takes it.
bool PostKeyInput(const KeyEvent& event);
// Called by the input layer when a left button goes down on a window: activates its root.
void ActivateForInput(WindowHandle window);

} // namespace Platform::Windowing::Detail
