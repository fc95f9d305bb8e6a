/*
 * Simulates a desktop of windows: classes, the window tree, z-order, focus, capture, monitors and
 * painting into bitmaps. State sits in the window table and one Desktop object, both guarded by
 * the table's recursive mutex. Functions change it under the lock, release it and only then send
 * the resulting messages, since a procedure may run on another thread that needs the lock. Changes
 * of size or visibility add to a window's update area and queue a Paint, which BeginPaint answers
 * with a canvas on the root window's bitmap. Messages a procedure leaves alone can go to
 * DefWindowProc.
 */
#include "Platform/Windowing/Window.h"
#include "Platform/Windowing/Controls/StatusBar.h"

#include "Platform/Windowing/Controls/ScrollBar.h"
#include "Platform/Windowing/Menu.h"
#include "Platform/Windowing/WindowTable.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>

namespace Platform::Windowing
{
using namespace Detail;

namespace
{
struct ClassEntry
{
    WindowClass windowClass;
};

// Class names are stored and looked up in this form, which makes them case-insensitive. The cast
// to unsigned char is needed because tolower is undefined for negative values other than EOF.
std::string Lower(const std::string& text)
{
    std::string lower;
    for (char c : text)
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return lower;
}

// Process-wide state of the headless desktop, guarded by the table's mutex.
struct Desktop
{
    // Keyed by the lower-case name; the entry keeps the spelling used at registration.
    std::map<std::string, ClassEntry> classes;
    // Must not become empty: the first monitor serves as the primary one and is read without a
    // check. The default work area is 40 pixels shorter than the monitor at the bottom.
    std::vector<Monitor> monitors{Monitor{Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1040}, 96}};
    unsigned systemDpi = 96;
    WindowHandle focus = NoWindow;
    WindowHandle capture = NoWindow;
    int cursorX = 960, cursorY = 540;
    int cursor = 32512;
    int cursorDisplayCount = 0;
    bool keys[256] = {};
    // Counts the top-level windows placed by default, to cascade them.
    int nextDefault = 0;
};

Desktop& GetDesktop()
{
    static Desktop desktop;
    return desktop;
}

// Recursive because the functions here call one another while holding it: ClientInBacking, for
// example, calls Find and GetRoot, which lock again.
std::recursive_mutex& Mutex()
{
    return GetTable().mutex;
}

using Lock = std::lock_guard<std::recursive_mutex>;

// Converts a length at 96 dpi to another dpi, rounding halves away from zero: 17 at 144 dpi is
// 25.5 and gives 26.
int Scale(int value, unsigned dpi)
{
    return static_cast<int>(std::lround(value * static_cast<double>(dpi) / 96.0));
}

// Zero inside the rectangle. The right and bottom edges lie outside it, hence the + 1: for a
// rectangle ending at 1920, x = 1919 is at distance 0 and x = 1920 at distance 1.
long long DistanceSquared(const Rect& r, int x, int y)
{
    long long dx = x < r.left ? r.left - x : (x >= r.right ? x - r.right + 1 : 0);
    long long dy = y < r.top ? r.top - y : (y >= r.bottom ? y - r.bottom + 1 : 0);
    return dx * dx + dy * dy;
}

// Screen position of the top-left corner of a window's client area (locked).
bool ClientOriginLocked(const WindowEntry& entry, int& x, int& y)
{
    // A child's rect is relative to its parent's client area, so the parent's own origin is added
    // by recursion up to the top-level window, whose rect is in screen coordinates. A missing
    // ancestor makes the whole result invalid.
    Rect insets = FrameInsets(entry, 96);
    x = entry.rect.left + insets.left;
    y = entry.rect.top + insets.top;
    if (entry.IsChild())
    {
        auto parent = GetTable().windows.find(entry.parent);
        if (parent == GetTable().windows.end())
            return false;
        int px = 0, py = 0;
        if (!ClientOriginLocked(*parent->second, px, py))
            return false;
        x += px;
        y += py;
    }
    return true;
}

// Size of the client area with its origin at 0,0. A window smaller than its frame gets an empty
// area, never a negative one.
Rect ClientSizeLocked(const WindowEntry& entry)
{
    Rect insets = FrameInsets(entry, 96);
    int width = std::max(0, entry.rect.Width() - insets.left - insets.right);
    int height = std::max(0, entry.rect.Height() - insets.top - insets.bottom);
    return Rect{0, 0, width, height};
}

std::intptr_t SizeParameter(const Rect& client)
{
    return MakePoint(client.Width(), client.Height());
}

void InvalidateTreeLocked(WindowEntry& entry);

// Keeps at most one Paint per window in the queue: paintQueued is set here and cleared when
// DispatchMessage handles a Paint. Further invalidations only enlarge the update area that this
// one message will cover.
void QueuePaintLocked(WindowEntry& entry)
{
    if (entry.paintQueued || entry.update.IsEmpty() || entry.messageOnly)
        return;
    entry.paintQueued = true;
    entry.queue->Post(Message{entry.handle, Messages::Paint, 0, 0});
}

// Visible means that the window and every ancestor up to its top-level window carry the Visible
// style; a missing parent counts as hidden.
bool VisibleLocked(const WindowEntry& entry)
{
    const WindowEntry* current = &entry;
    for (;;)
    {
        if (!(current->style & Styles::Visible))
            return false;
        if (!current->IsChild())
            return true;
        auto parent = GetTable().windows.find(current->parent);
        if (parent == GetTable().windows.end())
            return false;
        current = parent->second.get();
    }
}

// Adds an area in client coordinates to what needs painting; a null rect means the whole client
// area. The area is cut to the client area first, so a rectangle entirely outside it changes
// nothing, not even the erase flag.
void InvalidateLocked(WindowEntry& entry, const Rect* rect, bool erase)
{
    if (entry.messageOnly)
        return;
    Rect client = ClientSizeLocked(entry);
    Rect area = rect ? Intersect(*rect, client) : client;
    if (area.IsEmpty())
        return;
    entry.update = Union(entry.update, area);
    // Once asked for, erasing stays pending even if later invalidations do not ask for it.
    entry.erase = entry.erase || erase;
    // A hidden window keeps its update area but gets no Paint; ShowWindow invalidates again once
    // the Visible style is set, and that queues one.
    if (VisibleLocked(entry))
        QueuePaintLocked(entry);
}

// Each child has its own update area and its own Paint, so invalidating the parent alone would
// leave the children's pixels stale.
void InvalidateTreeLocked(WindowEntry& entry)
{
    InvalidateLocked(entry, nullptr, true);
    for (WindowHandle child : entry.children)
    {
        auto found = GetTable().windows.find(child);
        if (found != GetTable().windows.end())
            InvalidateTreeLocked(*found->second);
    }
}

// After a window moved, changed size or visibility: the area it covers in its parent needs painting again.
void ExposeLocked(WindowEntry& entry, const Rect& oldRect)
{
    if (entry.IsChild())
    {
        auto parent = GetTable().windows.find(entry.parent);
        if (parent != GetTable().windows.end())
        {
            // Both rectangles are already in the parent's client coordinates. Their union covers
            // the place the window left as well as the one it now takes.
            Rect area = Union(oldRect, entry.rect);
            InvalidateLocked(*parent->second, &area, true);
        }
    }
}

// Only top-level windows own a bitmap; children draw into the one of their root. It covers the
// whole window rectangle, frame included, and is replaced only when the size differs, because a
// new one starts without the old contents. The minimum of 1 by 1 covers windows of zero size.
void ResizeBackingLocked(WindowEntry& entry)
{
    if (entry.IsChild() || entry.messageOnly)
        return;
    int width = std::max(1, entry.rect.Width());
    int height = std::max(1, entry.rect.Height());
    if (!entry.backing || entry.backing->Width() != width || entry.backing->Height() != height)
        entry.backing = std::make_shared<Paint::Bitmap>(width, height);
}

// The z-order runs from front to back with the TopMost windows first. A TopMost window goes to the
// very front, any other just behind the last of the leading TopMost ones: with A and B TopMost,
// raising D in A, B, C, D gives A, B, D, C. A window not yet in the list is simply inserted.
void BringToFrontLocked(WindowEntry& entry)
{
    auto& z = GetTable().zOrder;
    std::erase(z, entry.handle);
    bool topMost = (entry.extendedStyle & ExtendedStyles::TopMost) != 0;
    // Taken after the erase, which invalidates iterators into the list.
    auto position = z.begin();
    if (!topMost)
    {
        while (position != z.end())
        {
            auto found = GetTable().windows.find(*position);
            if (found == GetTable().windows.end() || !(found->second->extendedStyle & ExtendedStyles::TopMost))
                break;
            ++position;
        }
    }
    z.insert(position, entry.handle);
}

// Call this without holding the lock: it waits for the procedure, and a procedure on another
// thread would block on the mutex as soon as it used a window function.
std::intptr_t Deliver(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    return SendMessage(window, message, wParam, lParam);
}

// The monitor is the one nearest to the rectangle's centre.
unsigned DpiOfRectLocked(const Rect& rect)
{
    return MonitorFromRect(rect).dpi;
}

// Runs at every CreateWindow, so it must be repeatable. A class the program has already registered
// under the same name is left in place.
void RegisterBuiltInClassesLocked()
{
    auto& classes = GetDesktop().classes;
    if (!classes.contains("msctls_statusbar32"))
    {
        WindowClass windowClass;
        windowClass.name = "msctls_statusbar32";
        windowClass.procedure = Controls::Detail::StatusBarProcedure;
        classes.emplace("msctls_statusbar32", ClassEntry{windowClass});
    }
}
} // namespace

namespace Detail
{
// Widths that the frame takes from each side of the window rectangle. A window with thick frame
// and caption at 96 dpi has 4 + 4 = 8 on every side and 8 + 23 = 31 at the top, so 800 by 600
// leaves a client area of 784 by 561; a menu adds another 20 at the top.
Rect FrameInsets(const WindowEntry& entry, unsigned)
{
    if (entry.messageOnly)
        return Rect{};
    // Top-level windows follow the dpi of their monitor; children are always measured at 96,
    // scroll bars included.
    unsigned dpi = entry.IsChild() ? 96 : DpiOfRectLocked(entry.rect);
    Rect insets;
    int frame = 0;
    // The first matching style decides, so a thick frame wins over a caption and a caption over a
    // plain border. Children know only the border.
    if (entry.IsChild())
        frame = (entry.style & Styles::Border) ? 1 : 0;
    else if (entry.style & Styles::ThickFrame)
        frame = GetSystemMetrics(Metrics::SizeFrame, dpi) + GetSystemMetrics(Metrics::PaddedBorder, dpi);
    else if ((entry.style & Styles::Caption) == Styles::Caption ||
             (entry.extendedStyle & ExtendedStyles::DialogModalFrame))
        frame = GetSystemMetrics(Metrics::FixedFrame, dpi) + GetSystemMetrics(Metrics::PaddedBorder, dpi);
    else if (entry.style & Styles::Border)
        frame = 1;
    insets = Rect{frame, frame, frame, frame};
    // The whole Caption mask is compared, because a style that has only some of its bits is not a
    // caption.
    if (!entry.IsChild() && (entry.style & Styles::Caption) == Styles::Caption)
        insets.top += GetSystemMetrics(Metrics::Caption, dpi);
    if (!entry.IsChild() && entry.menu != NoMenu)
        insets.top += GetSystemMetrics(Metrics::MenuBar, dpi);
    // Scroll bars lie inside the frame, at the right and the bottom, for children and top-level
    // windows alike.
    if (entry.style & Styles::VerticalScroll)
        insets.right += GetSystemMetrics(Metrics::VerticalScrollWidth, dpi);
    if (entry.style & Styles::HorizontalScroll)
        insets.bottom += GetSystemMetrics(Metrics::HorizontalScrollHeight, dpi);
    return insets;
}

// The client area in pixels of the root window's bitmap, whose origin is the top-left corner of
// the root's frame. For a root with insets 8 and 31, a borderless child at 10,20 starts at 18,51
// wherever the root is on the screen. Empty when the window or an ancestor is gone.
Rect ClientInBacking(WindowHandle window)
{
    Lock lock(Mutex());
    auto entry = Find(window);
    if (!entry)
        return Rect{};
    int x = 0, y = 0;
    if (!ClientOriginLocked(*entry, x, y))
        return Rect{};
    auto root = Find(GetRoot(window));
    if (!root)
        return Rect{};
    Rect client = ClientSizeLocked(*entry);
    return Rect{x - root->rect.left, y - root->rect.top, x - root->rect.left + client.Width(),
                y - root->rect.top + client.Height()};
}

// Relative to the window's top-left corner. The top inset already includes the menu bar, so the
// bar is its last strip: with a top inset of 51 and a height of 20 it covers 31 to 51. The dpi
// passed in has to be that of the window's monitor, which FrameInsets uses.
Rect MenuBarRect(const WindowEntry& entry, unsigned dpi)
{
    if (entry.IsChild() || entry.menu == NoMenu)
        return Rect{};
    Rect insets = FrameInsets(entry, dpi);
    int height = GetSystemMetrics(Metrics::MenuBar, dpi);
    return Rect{insets.left, insets.top - height, entry.rect.Width() - insets.right, insets.top};
}

// Removes the window from the z-order, its parent's list and the table. The table may hold the
// last reference to the entry, so the caller has to keep a shared pointer of its own during the
// call. Children are left to the caller.
void UnlinkLocked(WindowEntry& entry)
{
    auto& table = GetTable();
    std::erase(table.zOrder, entry.handle);
    if (entry.IsChild())
    {
        auto parent = table.windows.find(entry.parent);
        if (parent != table.windows.end())
            std::erase(parent->second->children, entry.handle);
    }
    table.windows.erase(entry.handle);
}

// Raises the top-level window that contains the given one and moves the focus to it, unless the
// focus is already somewhere inside, so a focused child keeps it. Windows of class #32768 are
// neither raised nor focused.
void ActivateForInput(WindowHandle window)
{
    WindowHandle root = GetRoot(window);
    {
        Lock lock(Mutex());
        auto entry = Find(root);
        if (!entry || entry->className == "#32768")
            return;
        BringToFrontLocked(*entry);
    }
    // Outside the lock, since SetFocus sends messages.
    WindowHandle focus = GetFocus();
    if (focus != root && !IsChild(root, focus))
        SetFocus(root);
}
} // namespace Detail

// False for a missing procedure, an empty name or a name already taken in any spelling of upper
// and lower case; the first registration stays.
bool RegisterClass(const WindowClass& windowClass)
{
    if (!windowClass.procedure || windowClass.name.empty())
        return false;
    Lock lock(Mutex());
    auto& classes = GetDesktop().classes;
    return classes.emplace(Lower(windowClass.name), ClassEntry{windowClass}).second;
}

bool IsClassRegistered(const std::string& name)
{
    Lock lock(Mutex());
    return GetDesktop().classes.contains(Lower(name));
}

std::string GetClassName(WindowHandle window)
{
    Lock lock(Mutex());
    auto entry = Find(window);
    return entry ? entry->className : std::string();
}

// The procedure of the class as it was at creation; SetWindowProcedure does not change it.
ClassProcedure GetClassProcedure(WindowHandle window)
{
    Lock lock(Mutex());
    auto entry = Find(window);
    return entry ? reinterpret_cast<ClassProcedure>(entry->classProcedure) : nullptr;
}

// Builds the entry and links it under the lock, then lets the procedure see Create, Size and Move
// before the window is shown. Returns NoWindow when the thread has no queue, the class or a
// child's parent is unknown, Create answers -1, or the window is destroyed during any of these
// messages.
WindowHandle CreateWindow(std::uint32_t extendedStyle, const std::string& className, const std::string& title,
                          std::uint32_t style, int x, int y, int width, int height, WindowHandle parent,
                          std::uintptr_t controlId, void* parameter)
{
    auto queue = MessageQueue::Current();
    if (!queue)
        return NoWindow;
    auto entry = std::make_shared<WindowEntry>();
    CreateParameters create;
    {
        Lock lock(Mutex());
        auto& desktop = GetDesktop();
        RegisterBuiltInClassesLocked();
        auto found = desktop.classes.find(Lower(className));
        if (found == desktop.classes.end())
            return NoWindow;
        const WindowClass& windowClass = found->second.windowClass;
        bool child = (style & Styles::Child) != 0;
        if (child && !Find(parent))
            return NoWindow;
        ClassProcedure procedure = windowClass.procedure;
        // Adapts the class's four-argument function to the form that takes a Message.
        entry->procedure = [procedure](const Message& m) { return procedure(m.window, m.message, m.wParam, m.lParam); };
        entry->classProcedure = reinterpret_cast<void*>(procedure);
        entry->queue = queue;
        entry->messageOnly = false;
        entry->className = windowClass.name;
        entry->classStyle = windowClass.style;
        entry->background = windowClass.background;
        entry->hasBackground = windowClass.hasBackground;
        // Visible is held back so that the ShowWindow call at the end finds a hidden window and
        // does the full work of showing it. CreateParameters still carries the style as requested.
        entry->style = style & ~Styles::Visible;
        entry->extendedStyle = extendedStyle;
        entry->text = title;
        entry->controlId = controlId;
        if (child)
        {
            // For a child each default value becomes 0 on its own, so a child without a given size
            // starts empty.
            entry->parent = parent;
            if (x == DefaultPosition)
                x = 0;
            if (y == DefaultPosition)
                y = 0;
            if (width == DefaultPosition)
                width = 0;
            if (height == DefaultPosition)
                height = 0;
        }
        else
        {
            // A top-level window is owned by a top-level window: when the given parent is a child,
            // its root becomes the owner.
            entry->owner = Find(parent) ? GetRoot(parent) : NoWindow;
            const Monitor& primary = desktop.monitors.front();
            if (x == DefaultPosition || y == DefaultPosition)
            {
                // One default coordinate replaces both. Positions step by 26 pixels and start over
                // after eight windows: the third is offset by 26 + 52 = 78, the ninth by 26 again.
                int step = 26 * (desktop.nextDefault++ % 8);
                x = primary.workArea.left + 26 + step;
                y = primary.workArea.top + 26 + step;
            }
            if (width == DefaultPosition || height == DefaultPosition)
            {
                // Likewise for the size: a work area of 1920 by 1040 gives 1440 by 780.
                width = primary.workArea.Width() * 3 / 4;
                height = primary.workArea.Height() * 3 / 4;
            }
        }
        entry->rect = Rect{x, y, x + std::max(width, 0), y + std::max(height, 0)};
        auto& table = GetTable();
        entry->handle = table.next++;
        table.windows.emplace(entry->handle, entry);
        // The parent was found above and the lock has been held since, so it is still there.
        if (child)
            Find(parent)->children.push_back(entry->handle);
        else
        {
            BringToFrontLocked(*entry);
            ResizeBackingLocked(*entry);
        }
        create = CreateParameters{parameter, parent, style, extendedStyle, x, y, width, height, title, className};
    }
    WindowHandle handle = entry->handle;
    // Called directly, outside the lock. The pointer in lParam refers to a local variable, so the
    // procedure must copy what it wants to keep.
    std::intptr_t result =
        entry->procedure(Message{handle, Messages::Create, 0, reinterpret_cast<std::intptr_t>(&create)});
    // The procedure may also have destroyed its own window during Create; DestroyWindow then
    // merely returns false.
    if (result == -1 || !IsWindow(handle))
    {
        DestroyWindow(handle);
        return NoWindow;
    }
    Rect client;
    Rect rect;
    {
        Lock lock(Mutex());
        entry->created = true;
        // Read only now, because the procedure may have moved or resized the window during Create.
        client = ClientSizeLocked(*entry);
        rect = entry->rect;
    }
    Deliver(handle, Messages::Size, 0, SizeParameter(client));
    Deliver(handle, Messages::Move, 0, MakePoint(rect.left, rect.top));
    // Size and Move can destroy the window too, hence the check here and again for the return
    // value.
    if (IsWindow(handle) && (style & Styles::Visible))
        ShowWindow(handle, (style & Styles::Maximize) ? ShowCommands::Maximize : ShowCommands::Show);
    return IsWindow(handle) ? handle : NoWindow;
}

// Takes a window down in a fixed order: owned windows, focus and capture, visibility, the Destroy
// message, children, and last the table entry and the queue's leftovers. Only the owning thread
// may do it. The shared pointer keeps the entry alive to the end.
bool DestroyWindow(WindowHandle window)
{
    auto entry = Find(window);
    if (!entry || !entry->queue->IsOwnerThread())
        return false;
    std::vector<WindowHandle> owned;
    Rect oldRect;
    {
        Lock lock(Mutex());
        // Stops a second call for the same window, such as one made by its procedure while it
        // handles Destroy.
        if (entry->destroying)
            return false;
        entry->destroying = true;
        // Only collected here: destroying a window changes the table this loop walks and sends
        // messages.
        for (auto& [handle, other] : GetTable().windows)
            if (other->owner == window && !other->IsChild())
                owned.push_back(handle);
        oldRect = entry->rect;
    }
    for (WindowHandle handle : owned)
        DestroyWindow(handle);

    WindowHandle focus = GetFocus();
    if (focus == window || IsChild(window, focus))
    {
        {
            Lock lock(Mutex());
            // Cleared before the message goes out, so a handler that asks for the focus no longer
            // sees the dying window. The receiver may be a descendant rather than the window
            // itself.
            GetDesktop().focus = NoWindow;
        }
        if (IsWindow(focus))
            Deliver(focus, Messages::KillFocus, 0, 0);
    }
    {
        Lock lock(Mutex());
        auto& desktop = GetDesktop();
        if (desktop.capture == window || (desktop.capture != NoWindow && IsChild(window, desktop.capture)))
            desktop.capture = NoWindow;
        bool wasVisible = (entry->style & Styles::Visible) != 0;
        // Hiding comes before Destroy, so the parent is told to repaint the uncovered area and
        // anything drawn from now on is clipped away.
        entry->style &= ~Styles::Visible;
        if (wasVisible)
            ExposeLocked(*entry, oldRect);
    }

    // The window is still in the table and its children still exist, so the handler can use their
    // handles one last time.
    entry->procedure(Message{window, Messages::Destroy, 0, 0});

    std::vector<WindowHandle> children;
    {
        Lock lock(Mutex());
        // A copy, because each destroyed child removes itself from the original list.
        children = entry->children;
    }
    for (WindowHandle child : children)
    {
        auto childEntry = Find(child);
        if (!childEntry)
            continue;
        if (childEntry->queue->IsOwnerThread())
            DestroyWindow(child);
        else
            SendMessage(child, DestroyRequest, 0, 0);
    }
    {
        // A child of another thread has been destroyed there: DispatchMessage turns the request
        // into a DestroyWindow call, and the send waits for it.
        Lock lock(Mutex());
        if (entry->menu != NoMenu)
            entry->menu = NoMenu;
        UnlinkLocked(*entry);
    }
    // Comes after unlinking: once lookups by handle fail, the messages, timers and socket
    // registrations dropped here are not replaced by new ones made through that handle.
    entry->queue->ForgetWindow(window);
    return true;
}

// The swap leaves the former procedure in the parameter. The caller gets it back to pass on,
// through CallWindowProcedure, the messages it does not handle. An empty result means the window
// is unknown or the new procedure was empty, and nothing changed.
WindowProcedure SetWindowProcedure(WindowHandle window, WindowProcedure procedure)
{
    Lock lock(Mutex());
    auto entry = Find(window);
    if (!entry || !procedure)
        return nullptr;
    std::swap(entry->procedure, procedure);
    return procedure;
}

std::intptr_t CallWindowProcedure(const WindowProcedure& procedure, const Message& message)
{
    return procedure ? procedure(message) : 0;
}

// Children only; a top-level window yields NoWindow here even when it has an owner, which GetOwner
// reports.
WindowHandle GetParent(WindowHandle window)
{
    Lock lock(Mutex());
    auto entry = Find(window);
    return entry && entry->IsChild() ? entry->parent : NoWindow;
}

WindowHandle GetOwner(WindowHandle window)
{
    Lock lock(Mutex());
    auto entry = Find(window);
    return entry && !entry->IsChild() ? entry->owner : NoWindow;
}

// A top-level window is its own root. If a parent is missing the climb ends at the last window
// found; an unknown handle gives NoWindow.
WindowHandle GetRoot(WindowHandle window)
{
    Lock lock(Mutex());
    auto entry = Find(window);
    while (entry && entry->IsChild())
    {
        auto parent = Find(entry->parent);
        if (!parent)
            break;
        entry = parent;
    }
    return entry ? entry->handle : NoWindow;
}

// True at any depth below parent, but not for parent itself. The climb stops at a top-level
// window, so owned windows do not count as children.
bool IsChild(WindowHandle parent, WindowHandle window)
{
    if (parent == NoWindow || window == NoWindow)
        return false;
    Lock lock(Mutex());
    auto entry = Find(window);
    while (entry && entry->IsChild())
    {
        if (entry->parent == parent)
            return true;
        entry = Find(entry->parent);
    }
    return false;
}

std::vector<WindowHandle> GetChildren(WindowHandle window)
{
    Lock lock(Mutex());
    auto entry = Find(window);
    return entry ? entry->children : std::vector<WindowHandle>{};
}

// Front to back, TopMost windows first; a snapshot that later changes do not touch.
std::vector<WindowHandle> GetTopLevelWindows()
{
    Lock lock(Mutex());
    return GetTable().zOrder;
}

std::uintptr_t GetControlId(WindowHandle window)
{
    Lock lock(Mutex());
    auto entry = Find(window);
    return entry ? entry->controlId : 0;
}

bool IsWindowOfCurrentThread(WindowHandle window)
{
    auto entry = Find(window);
    return entry && entry->queue->IsOwnerThread();
}

std::uint32_t GetStyle(WindowHandle window)
{
    Lock lock(Mutex());
    auto entry = Find(window);
    return entry ? entry->style : 0;
}

std::uint32_t GetExtendedStyle(WindowHandle window)
{
    Lock lock(Mutex());
    auto entry = Find(window);
    return entry ? entry->extendedStyle : 0;
}

void SetStyle(WindowHandle window, std::uint32_t style)
{
    Rect client;
    {
        Lock lock(Mutex());
        auto entry = Find(window);
        if (!entry)
            return;
        // Child and Visible keep their old values whatever the caller passes: Child decides how
        // rect and parent are read, and Visible changes only together with the work ShowWindow
        // does.
        entry->style =
            (entry->style & (Styles::Child | Styles::Visible)) | (style & ~(Styles::Child | Styles::Visible));
        client = ClientSizeLocked(*entry);
        InvalidateTreeLocked(*entry);
    }
    // Sent even when the client size stayed the same.
    Deliver(window, Messages::Size, 0, SizeParameter(client));
}

void SetExtendedStyle(WindowHandle window, std::uint32_t extendedStyle)
{
    Lock lock(Mutex());
    auto entry = Find(window);
    if (!entry)
        return;
    // TopMost may have changed, so the window is placed anew. This also raises it within its group
    // when nothing else changed.
    entry->extendedStyle = extendedStyle;
    if (!entry->IsChild())
        BringToFrontLocked(*entry);
}

bool SetWindowText(WindowHandle window, const std::string& text)
{
    Lock lock(Mutex());
    auto entry = Find(window);
    if (!entry)
        return false;
    entry->text = text;
    InvalidateLocked(*entry, nullptr, true);
    return true;
}

std::string GetWindowText(WindowHandle window)
{
    Lock lock(Mutex());
    auto entry = Find(window);
    return entry ? entry->text : std::string();
}

bool SetWindowIcon(WindowHandle window, std::shared_ptr<const WindowIcon> icon)
{
    Lock lock(Mutex());
    auto entry = Find(window);
    if (!entry)
        return false;
    // A null or invalid icon removes the current one, and the call still succeeds.
    entry->icon = icon && icon->IsValid() ? std::move(icon) : nullptr;
    return true;
}

std::shared_ptr<const WindowIcon> GetWindowIcon(WindowHandle window)
{
    Lock lock(Mutex());
    auto entry = Find(window);
    return entry ? entry->icon : nullptr;
}

// Returns the previous value; 0 can mean either that it was 0 or that the window is unknown.
std::intptr_t SetUserData(WindowHandle window, std::intptr_t data)
{
    Lock lock(Mutex());
    auto entry = Find(window);
    if (!entry)
        return 0;
    std::swap(entry->userData, data);
    return data;
}

std::intptr_t GetUserData(WindowHandle window)
{
    Lock lock(Mutex());
    auto entry = Find(window);
    return entry ? entry->userData : 0;
}

// In screen coordinates: a child's stored rect is shifted by the origin of its parent's client
// area. Empty when the window or one of its ancestors is missing.
Rect GetWindowRect(WindowHandle window)
{
    Lock lock(Mutex());
    auto entry = Find(window);
    if (!entry)
        return Rect{};
    if (!entry->IsChild())
        return entry->rect;
    int x = 0, y = 0;
    auto parent = Find(entry->parent);
    if (!parent || !ClientOriginLocked(*parent, x, y))
        return Rect{};
    return Rect{entry->rect.left + x, entry->rect.top + y, entry->rect.right + x, entry->rect.bottom + y};
}

Rect GetClientRect(WindowHandle window)
{
    Lock lock(Mutex());
    auto entry = Find(window);
    return entry ? ClientSizeLocked(*entry) : Rect{};
}

bool ClientToScreen(WindowHandle window, int& x, int& y)
{
    Lock lock(Mutex());
    auto entry = Find(window);
    int ox = 0, oy = 0;
    // On failure x and y keep the caller's values.
    if (!entry || !ClientOriginLocked(*entry, ox, oy))
        return false;
    x += ox;
    y += oy;
    return true;
}

bool ScreenToClient(WindowHandle window, int& x, int& y)
{
    Lock lock(Mutex());
    auto entry = Find(window);
    int ox = 0, oy = 0;
    if (!entry || !ClientOriginLocked(*entry, ox, oy))
        return false;
    x -= ox;
    y -= oy;
    return true;
}

// Applies the new geometry in one step under the lock, then tells the window about it: Move, Size,
// showing or hiding, and last a change of dpi. Comparing old and new values keeps messages away
// when nothing changed. Coordinates are relative to the parent's client area for a child, to the
// screen otherwise.
bool SetWindowPos(WindowHandle window, int x, int y, int width, int height, unsigned flags)
{
    Rect oldClient, newClient, oldRect, newRect;
    unsigned oldDpi = 0, newDpi = 0;
    bool child = false;
    {
        Lock lock(Mutex());
        auto entry = Find(window);
        if (!entry || entry->messageOnly)
            return false;
        child = entry->IsChild();
        oldRect = entry->rect;
        oldClient = ClientSizeLocked(*entry);
        // Zero stands for a child in both values; only top-level windows are told about a dpi
        // change.
        oldDpi = child ? 0 : DpiOfRectLocked(oldRect);
        Rect rect = entry->rect;
        if (!(flags & PositionFlags::NoMove))
            rect = Rect{x, y, x + rect.Width(), y + rect.Height()};
        // Uses the left and top edges just set, so moving and sizing combine. Negative sizes
        // become 0.
        if (!(flags & PositionFlags::NoSize))
            rect.right = rect.left + std::max(width, 0), rect.bottom = rect.top + std::max(height, 0);
        entry->rect = rect;
        newRect = rect;
        newClient = ClientSizeLocked(*entry);
        newDpi = child ? 0 : DpiOfRectLocked(newRect);
        // Done under the same lock as the new rect, so a canvas is never made from one without the
        // other.
        ResizeBackingLocked(*entry);
        if (!child && !(flags & PositionFlags::NoZOrder))
            BringToFrontLocked(*entry);
        bool changed = !(oldRect == newRect) || (flags & PositionFlags::FrameChanged);
        if (changed && !(flags & PositionFlags::NoRedraw))
        {
            InvalidateTreeLocked(*entry);
            ExposeLocked(*entry, oldRect);
        }
        else if (!child && oldRect.Width() != newRect.Width())
            InvalidateTreeLocked(*entry); // a new backing holds nothing yet
    }
    if (!(oldRect.left == newRect.left && oldRect.top == newRect.top))
        Deliver(window, Messages::Move, 0, MakePoint(newRect.left, newRect.top));
    // FrameChanged forces a Size even for an unchanged client area. The flag in wParam is read
    // now, after ShowWindow has set or cleared the maximized state.
    if (!(oldClient == newClient) || (flags & PositionFlags::FrameChanged))
        Deliver(window, Messages::Size, IsMaximized(window) ? 2 : 0, SizeParameter(newClient));
    if (flags & PositionFlags::ShowWindow)
        ShowWindow(window, (flags & PositionFlags::NoActivate) ? ShowCommands::ShowNoActivate : ShowCommands::Show);
    if (flags & PositionFlags::HideWindow)
        ShowWindow(window, ShowCommands::Hide);
    if (!child && oldDpi != newDpi)
    {
        // A proposal only; the window keeps its size unless the handler applies it, and the
        // pointer is valid just for this call. From 96 to 144 dpi a width of 800 becomes 1200;
        // from 144 to 120 the factor is 120 * 96 / 144 = 80, and 1200 becomes 1000.
        Rect suggested{newRect.left, newRect.top, newRect.left + Scale(newRect.Width(), newDpi * 96 / oldDpi),
                       newRect.top + Scale(newRect.Height(), newDpi * 96 / oldDpi)};
        Deliver(window, Messages::DpiChanged, newDpi | (newDpi << 16), reinterpret_cast<std::intptr_t>(&suggested));
    }
    return true;
}

// Leaves the z-order alone, and without repaint it suppresses the invalidation that a change would
// cause.
bool MoveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint)
{
    return SetWindowPos(window, x, y, width, height,
                        PositionFlags::NoZOrder | PositionFlags::NoActivate | (repaint ? 0 : PositionFlags::NoRedraw));
}

// Returns whether the window's own Visible style was set before, regardless of its ancestors.
// State changes happen under the lock; resizing, messages and focus follow after it is released.
bool ShowWindow(WindowHandle window, int command)
{
    bool wasVisible = false;
    bool child = false;
    bool resize = false;
    Rect target;
    {
        Lock lock(Mutex());
        auto entry = Find(window);
        if (!entry || entry->messageOnly)
            return false;
        wasVisible = (entry->style & Styles::Visible) != 0;
        child = entry->IsChild();
        if (command == ShowCommands::Hide)
        {
            entry->style &= ~Styles::Visible;
            ExposeLocked(*entry, entry->rect);
        }
        else
        {
            entry->style |= Styles::Visible;
            // The rectangle is saved only on the way into the maximized state, so maximizing twice
            // does not overwrite it. Children ignore both commands and are just shown.
            if (!child && command == ShowCommands::Maximize && !entry->maximized)
            {
                entry->maximized = true;
                entry->restoreRect = entry->rect;
                target = MonitorFromRect(entry->rect).workArea;
                resize = true;
            }
            else if (!child && command == ShowCommands::Restore && entry->maximized)
            {
                entry->maximized = false;
                target = entry->restoreRect;
                resize = true;
            }
            if (!wasVisible)
            {
                // The Visible style is already set at this point; without it the invalidation
                // would record the area but queue no Paint.
                InvalidateTreeLocked(*entry);
                ExposeLocked(*entry, entry->rect);
            }
            if (!child)
                BringToFrontLocked(*entry);
        }
    }
    // Showing a visible window sends nothing, while Hide is reported every time.
    if (!wasVisible || command == ShowCommands::Hide)
        Deliver(window, Messages::ShowWindow, command != ShowCommands::Hide, 0);
    // The maximized state was updated first, so the Size sent from here reports it correctly.
    if (resize)
        SetWindowPos(window, target.left, target.top, target.Width(), target.Height(), PositionFlags::NoZOrder);
    // Only a top-level window that has just become visible takes the focus, and not if the focus
    // is already inside it.
    if (!child && command != ShowCommands::Hide && command != ShowCommands::ShowNoActivate && !wasVisible &&
        GetClassName(window) != "#32768")
    {
        WindowHandle focus = GetFocus();
        if (focus != window && !IsChild(window, focus))
            SetFocus(window);
    }
    return wasVisible;
}

bool IsWindowVisible(WindowHandle window)
{
    Lock lock(Mutex());
    auto entry = Find(window);
    return entry && VisibleLocked(*entry);
}

bool IsMaximized(WindowHandle window)
{
    Lock lock(Mutex());
    auto entry = Find(window);
    return entry && entry->maximized;
}

// Where the window would be if it were not maximized; for any other window its present rectangle
// on the screen.
Rect GetRestoreRect(WindowHandle window)
{
    {
        Lock lock(Mutex());
        auto entry = Find(window);
        if (!entry)
            return Rect{};
        if (entry->maximized && !entry->IsChild())
            return entry->restoreRect;
    }
    return GetWindowRect(window);
}

bool EnableWindow(WindowHandle window, bool enable)
{
    bool wasDisabled = false;
    {
        Lock lock(Mutex());
        auto entry = Find(window);
        if (!entry)
            return false;
        wasDisabled = (entry->style & Styles::Disabled) != 0;
        if (enable)
            entry->style &= ~Styles::Disabled;
        else
            entry->style |= Styles::Disabled;
        // Comparing with enable detects a real change: a disabled window being enabled (true,
        // true) or an enabled one being disabled (false, false). Otherwise there is neither
        // repaint nor message. The return value tells whether the window was disabled before.
        if (wasDisabled == enable)
            InvalidateLocked(*entry, nullptr, true);
    }
    if (wasDisabled == enable)
        Deliver(window, Messages::Enable, enable, 0);
    return wasDisabled;
}

// Looks at the window's own style only; a disabled parent does not count.
bool IsWindowEnabled(WindowHandle window)
{
    Lock lock(Mutex());
    auto entry = Find(window);
    return entry && !(entry->style & Styles::Disabled);
}

// Switches the focus first, then notifies the loser and the winner, each with the other's handle
// in wParam. NoWindow clears the focus; an unknown window changes nothing. Setting the focus where
// it already is sends no message.
WindowHandle SetFocus(WindowHandle window)
{
    WindowHandle previous;
    {
        Lock lock(Mutex());
        if (window != NoWindow && !Find(window))
            return NoWindow;
        auto& desktop = GetDesktop();
        previous = desktop.focus;
        if (previous == window)
            return previous;
        desktop.focus = window;
    }
    if (previous != NoWindow && IsWindow(previous))
        Deliver(previous, Messages::KillFocus, window, 0);
    // The KillFocus handler may have moved the focus elsewhere; the window is then no longer told
    // that it has it.
    if (window != NoWindow && GetFocus() == window)
        Deliver(window, Messages::SetFocus, previous, 0);
    return previous;
}

WindowHandle GetFocus()
{
    Lock lock(Mutex());
    return GetDesktop().focus;
}

WindowHandle SetCapture(WindowHandle window)
{
    Lock lock(Mutex());
    WindowHandle previous = GetDesktop().capture;
    // An unknown window leaves the present capture in force. No message tells the previous holder
    // about a change.
    if (Find(window))
        GetDesktop().capture = window;
    return previous;
}

void ReleaseCapture()
{
    Lock lock(Mutex());
    GetDesktop().capture = NoWindow;
}

WindowHandle GetCapture()
{
    Lock lock(Mutex());
    return GetDesktop().capture;
}

bool GetCursorPos(int& x, int& y)
{
    Lock lock(Mutex());
    x = GetDesktop().cursorX;
    y = GetDesktop().cursorY;
    return true;
}

// Only stores the position: it is not limited to the monitors and produces no mouse message.
void SetCursorPos(int x, int y)
{
    Lock lock(Mutex());
    GetDesktop().cursorX = x;
    GetDesktop().cursorY = y;
}

int SetCursor(int cursor)
{
    Lock lock(Mutex());
    std::swap(GetDesktop().cursor, cursor);
    return cursor;
}

int GetCursor()
{
    Lock lock(Mutex());
    return GetDesktop().cursor;
}

// Returns the count after the change; each hide needs a matching show to get back to the same
// value.
int ShowCursor(bool show)
{
    Lock lock(Mutex());
    return show ? ++GetDesktop().cursorDisplayCount : --GetDesktop().cursorDisplayCount;
}

int GetCursorDisplayCount()
{
    Lock lock(Mutex());
    return GetDesktop().cursorDisplayCount;
}

bool IsKeyDown(int key)
{
    Lock lock(Mutex());
    return key >= 0 && key < 256 && GetDesktop().keys[key];
}

namespace Detail
{
// Feeds the table IsKeyDown reads; key codes outside 0..255 are ignored here and read as up there.
void SetKeyState(int key, bool down)
{
    Lock lock(Mutex());
    if (key >= 0 && key < 256)
        GetDesktop().keys[key] = down;
}
} // namespace Detail

// True means only that the window exists; a hidden window or an area outside the client area
// succeeds without queuing a Paint.
bool InvalidateRect(WindowHandle window, const Rect* rect, bool erase)
{
    Lock lock(Mutex());
    auto entry = Find(window);
    if (!entry)
        return false;
    InvalidateLocked(*entry, rect, erase);
    return true;
}

// Clears the whole update area. A Paint that is already queued is not withdrawn and still reaches
// the procedure.
bool ValidateRect(WindowHandle window)
{
    Lock lock(Mutex());
    auto entry = Find(window);
    if (!entry)
        return false;
    entry->update = Rect{};
    entry->erase = false;
    return true;
}

bool HasUpdate(WindowHandle window)
{
    Lock lock(Mutex());
    auto entry = Find(window);
    return entry && !entry->update.IsEmpty();
}

// Paints now instead of waiting for the queued message to come up; does nothing when no area is
// invalid or the window does not show.
void UpdateWindow(WindowHandle window)
{
    if (HasUpdate(window) && IsWindowVisible(window))
        SendMessage(window, Messages::Paint, 0, 0);
}

namespace
{
// Makes a canvas whose coordinates are those of the window's client area while its pixels lie in
// the root's bitmap. With validate it also limits drawing to the update area and marks that area
// as painted. Null for an unknown or message-only window, or a root without a bitmap.
std::unique_ptr<Paint::Canvas> CanvasOf(WindowHandle window, bool validate)
{
    std::shared_ptr<Paint::Bitmap> backing;
    Rect clip;
    std::vector<Rect> excluded;
    int originX = 0, originY = 0;
    bool erase = false;
    {
        Lock lock(Mutex());
        auto entry = Find(window);
        if (!entry || entry->messageOnly)
            return nullptr;
        auto root = Find(GetRoot(window));
        if (!root || !root->backing)
            return nullptr;
        backing = root->backing;
        Rect inBacking = ClientInBacking(window);
        originX = inBacking.left;
        originY = inBacking.top;
        // A hidden window (or one inside a hidden parent) shows nothing of what it draws: a paint that was queued
        // while it was visible must not draw over the windows that now show in its place.
        clip = VisibleLocked(*entry) ? ClientSizeLocked(*entry) : Rect{};
        // Clip to every ancestor's client area.
        auto current = entry;
        while (current->IsChild())
        {
            auto parent = Find(current->parent);
            if (!parent)
                break;
            Rect parentInBacking = ClientInBacking(parent->handle);
            // Brings the ancestor's client area into the window's coordinates. For a child at
            // 18,51 in the bitmap and a parent area of 8,31 to 792,592 this gives -10,-20 to
            // 774,541.
            Rect parentClip{parentInBacking.left - originX, parentInBacking.top - originY,
                            parentInBacking.right - originX, parentInBacking.bottom - originY};
            clip = Intersect(clip, parentClip);
            current = parent;
        }
        if (validate)
        {
            // An empty update area does not narrow the clip, so painting without a pending
            // invalidation can cover the whole client area.
            if (!entry->update.IsEmpty())
                clip = Intersect(clip, entry->update);
            erase = entry->erase;
            // Reset before any drawing happens, so that whatever is invalidated during the
            // painting is kept for the next round.
            entry->update = Rect{};
            entry->erase = false;
        }
        if (entry->style & Styles::ClipChildren)
        {
            // Only direct children are needed, since deeper ones lie within them. Their rects are
            // already in the canvas's coordinates.
            for (WindowHandle child : entry->children)
            {
                auto childEntry = Find(child);
                if (childEntry && (childEntry->style & Styles::Visible))
                    excluded.push_back(childEntry->rect);
            }
        }
    }
    auto canvas = std::make_unique<Paint::Canvas>(*backing, originX, originY, clip, excluded);
    canvas->KeepAlive(backing); // the window may get a new backing while the canvas is in use
    // Sent without the lock. The send waits without limit for the procedure, so the canvas
    // outlives its use there.
    if (erase)
        SendMessage(window, Messages::EraseBackground, reinterpret_cast<std::uintptr_t>(canvas.get()), 0);
    return canvas;
}
} // namespace

namespace Detail
{
// DispatchMessage calls this before a window's procedure gets Paint. The flag is cleared first, so
// a BeginPaint in the procedure does not erase again. GetCanvas does not validate, so the update
// area is still there for BeginPaint.
void EraseNow(WindowHandle window)
{
    {
        Lock lock(Mutex());
        auto entry = Find(window);
        if (!entry || !entry->erase)
            return;
        entry->erase = false;
    }
    if (auto canvas = GetCanvas(window))
        SendMessage(window, Messages::EraseBackground, reinterpret_cast<std::uintptr_t>(canvas.get()), 0);
}
} // namespace Detail

std::unique_ptr<Paint::Canvas> BeginPaint(WindowHandle window)
{
    return CanvasOf(window, true);
}

std::unique_ptr<Paint::Canvas> GetCanvas(WindowHandle window)
{
    return CanvasOf(window, false);
}

// An empty list is refused, because other functions read the first monitor unchecked. Windows are
// neither moved nor notified.
void SetMonitors(const std::vector<Monitor>& monitors)
{
    if (monitors.empty())
        return;
    Lock lock(Mutex());
    GetDesktop().monitors = monitors;
}

std::vector<Monitor> GetMonitors()
{
    Lock lock(Mutex());
    return GetDesktop().monitors;
}

// The nearest monitor, so a point off every screen still gets one. The strict comparison lets the
// earlier monitor win a tie. The result is a copy, as the list may change once the lock is gone.
Monitor MonitorFromPoint(int x, int y)
{
    Lock lock(Mutex());
    const auto& monitors = GetDesktop().monitors;
    const Monitor* best = &monitors.front();
    long long bestDistance = DistanceSquared(best->rect, x, y);
    for (const Monitor& monitor : monitors)
    {
        long long distance = DistanceSquared(monitor.rect, x, y);
        if (distance < bestDistance)
            best = &monitor, bestDistance = distance;
    }
    return *best;
}

// Decided by the centre: a window from 1800 to 2200 belongs to a monitor that starts at 1920,
// because its centre is at 2000.
Monitor MonitorFromRect(const Rect& rect)
{
    return MonitorFromPoint(rect.left + rect.Width() / 2, rect.top + rect.Height() / 2);
}

// Changes one monitor's dpi and sends DpiChanged with a proposed rectangle to the top-level
// windows on it. An index out of range or a dpi of 0 is ignored, which also keeps the division by
// the old value valid.
void SetMonitorDpi(std::size_t index, unsigned dpi)
{
    std::vector<std::pair<WindowHandle, Rect>> affected;
    unsigned oldDpi;
    {
        Lock lock(Mutex());
        auto& monitors = GetDesktop().monitors;
        if (index >= monitors.size() || dpi == 0)
            return;
        oldDpi = monitors[index].dpi;
        Rect area = monitors[index].rect;
        // Gathered under the lock together with their rectangles; the messages go out later, when
        // handlers may change the z-order this loop walks.
        for (WindowHandle handle : GetTable().zOrder)
        {
            auto entry = Find(handle);
            if (entry && MonitorFromRect(entry->rect).rect == area)
                affected.emplace_back(handle, entry->rect);
        }
        monitors[index].dpi = dpi;
    }
    if (oldDpi == dpi)
        return;
    for (auto& [handle, rect] : affected)
    {
        // Same top-left corner, size scaled by the ratio: 800 wide at 96 dpi becomes 1200 at 144.
        Rect suggested{rect.left, rect.top,
                       rect.left + static_cast<int>(std::lround(rect.Width() * double(dpi) / oldDpi)),
                       rect.top + static_cast<int>(std::lround(rect.Height() * double(dpi) / oldDpi))};
        {
            Lock lock(Mutex());
            // Looked up again, since the handler of an earlier window may have destroyed this one.
            if (auto entry = Find(handle))
                InvalidateTreeLocked(*entry);
        }
        SendMessage(handle, Messages::DpiChanged, dpi | (dpi << 16), reinterpret_cast<std::intptr_t>(&suggested));
    }
}

// A child uses the monitor of its top-level window; unknown and message-only windows get the
// system value.
unsigned GetDpiForWindow(WindowHandle window)
{
    WindowHandle root = GetRoot(window);
    Lock lock(Mutex());
    auto entry = Find(root);
    if (!entry || entry->messageOnly)
        return GetDesktop().systemDpi;
    return MonitorFromRect(entry->rect).dpi;
}

unsigned GetDpiForSystem()
{
    Lock lock(Mutex());
    return GetDesktop().systemDpi;
}

void SetSystemDpi(unsigned dpi)
{
    if (dpi == 0)
        return;
    Lock lock(Mutex());
    GetDesktop().systemDpi = dpi;
}

// Base sizes are for 96 dpi and scaled at the end; a caption of 23 at 120 dpi is 28.75 and gives
// 29. A dpi of 0 counts as 96, and an unknown metric gives 0.
int GetSystemMetrics(int metric, unsigned dpi)
{
    int base = 0;
    switch (metric)
    {
    case Metrics::SizeFrame:
        base = 4;
        break;
    case Metrics::PaddedBorder:
        base = 4;
        break;
    case Metrics::Caption:
        base = 23;
        break;
    case Metrics::MenuBar:
        base = 20;
        break;
    case Metrics::DragWidth:
    case Metrics::DragHeight:
    case Metrics::DoubleClickWidth:
    case Metrics::DoubleClickHeight:
        base = 4;
        break;
    case Metrics::VerticalScrollWidth:
    case Metrics::HorizontalScrollHeight:
        base = 17;
        break;
    case Metrics::Border:
        // Returned directly: this line stays one pixel wide at any dpi.
        return 1;
    case Metrics::FixedFrame:
        base = 3;
        break;
    default:
        return 0;
    }
    return Scale(base, dpi == 0 ? 96 : dpi);
}

namespace
{
// The mouse as a window's procedure leaves it: a right-button release asks for a context menu at its screen point;
// outside the client area the frame's own scroll bars and the menu bar take the left button; the wheel scrolls the
// window's own scroll bars.
void DefaultMouse(WindowHandle window, const MouseEvent& mouse)
{
    if (!mouse.nonClient)
    {
        if (mouse.Released(MouseButton::Right))
        {
            // ContextMenu carries screen coordinates, while the event inside the client area has
            // client ones.
            int x = mouse.x, y = mouse.y;
            ClientToScreen(window, x, y);
            SendMessage(window, Messages::ContextMenu, window, MakePoint(x, y));
        }
        else if (mouse.kind == MouseEvent::Kind::Wheel)
            Controls::WheelFrameBar(window, mouse.wheelDelta);
        return;
    }
    switch (mouse.kind)
    {
    case MouseEvent::Kind::Down:
        if (mouse.frameHit == Controls::FrameHits::VerticalScroll ||
            mouse.frameHit == Controls::FrameHits::HorizontalScroll)
        {
            Controls::PressFrameBar(window, mouse.frameHit, mouse.x, mouse.y);
            return;
        }
        if (mouse.frameHit == 5) // on the menu bar
        {
            std::shared_ptr<WindowEntry> entry = Find(window);
            if (!entry)
                return;
            int item;
            {
                Lock lock(Mutex());
                unsigned dpi = DpiOfRectLocked(entry->rect);
                // Outside the client area the event is in screen coordinates, so the window's
                // corner is subtracted. A negative result means that no item was hit.
                item = MenuBarItemAt(*entry, dpi, mouse.x - entry->rect.left, mouse.y - entry->rect.top);
            }
            // The lock is released by now, so other threads can use windows while the menu is
            // tracked.
            if (item >= 0)
                TrackMenuBar(window, item);
        }
        return;
    case MouseEvent::Kind::Move:
        Controls::MoveOnFrameBar(window, mouse.x, mouse.y);
        return;
    case MouseEvent::Kind::Up:
        Controls::ReleaseFrameBar(window, mouse.x, mouse.y);
        return;
    default:
        return;
    }
}
} // namespace

// The keys whose character TranslateMessage makes itself; for any other key it makes none.
bool TranslatesKey(int key)
{
    return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || key == Keys::Space || key == Keys::Return ||
           key == Keys::Escape || key == Keys::Back || key == Keys::Tab;
}

// Makes a Character event from a key-down and queues it ahead of the posted messages. Control with
// a letter gives the control codes, so A becomes 1 and Z becomes 26; otherwise Shift chooses
// between 'A' and 'a'. A digit with Control gives no character. Returns true only when a character
// was queued.
bool TranslateMessage(const Message& message)
{
    std::optional<KeyEvent> down = KeyEvent::Decode(message);
    if (!down || down->kind != KeyEvent::Kind::Down || !TranslatesKey(down->key))
        return false;
    const int key = down->key;
    KeyEvent typed = *down;
    typed.kind = KeyEvent::Kind::Character;
    typed.key = 0;
    typed.repeat = false;
    // For digits and the other translated keys the key code itself serves as the character;
    // letters are replaced below.
    typed.character = char16_t(key);
    if (key >= 'A' && key <= 'Z')
        typed.character = down->control ? char16_t(key - 'A' + 1) : char16_t(down->shift ? key : key - 'A' + 'a');
    else if (key >= '0' && key <= '9' && down->control)
        return false;
    auto queue = QueueOfWindow(message.window);
    return queue && queue->PostAhead(typed.Encode(message.window));
}

// Gives messages their standard treatment when a window's procedure does not want them; what is
// neither listed here nor a mouse message returns 0.
std::intptr_t DefWindowProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    switch (message)
    {
    case Messages::Close:
        DestroyWindow(window);
        return 0;
    case Messages::Paint:
        BeginPaint(window); // erases what is still to be erased, and validates
        return 0;
    case Messages::EraseBackground: {
        auto* canvas = reinterpret_cast<Paint::Canvas*>(wParam);
        Paint::SystemColor color;
        {
            Lock lock(Mutex());
            auto entry = Find(window);
            // Returns 0 when nothing was erased: the window is gone, its class has no background,
            // or no canvas was passed.
            if (!entry || !entry->hasBackground || !canvas)
                return 0;
            color = entry->background;
        }
        canvas->FillRect(GetClientRect(window), color);
        return 1;
    }
    case Messages::CharToItem:
        return -1; // the list box does its own handling
    case Messages::ContextMenu: {
        WindowHandle parent = GetParent(window);
        // Climbs one parent at a time: each parent's procedure may handle the request, and one
        // that passes it on here sends it further up, until a top-level window ends it.
        if (parent != NoWindow)
            return SendMessage(parent, Messages::ContextMenu, wParam, lParam);
        return 0;
    }
    default:
        break;
    }
    if (std::optional<MouseEvent> mouse = MouseEvent::Decode(message, wParam, lParam))
        DefaultMouse(window, *mouse);
    return 0;
}

} // namespace Platform::Windowing
