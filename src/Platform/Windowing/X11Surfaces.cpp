/*
 * Mirrors the layer's window table onto the X server: each visible top-level window gets an X
 * window, and each surface gets a child window inside its root's one. Reconcile drives it in
 * passes, comparing the table with what the natives entries remember and sending the differences.
 * It draws nothing itself: CaptureWindow yields a window's picture and PutPicture copies it to the
 * server. The natives map is guarded by mutex and the surfaces map by surfacesMutex; where both
 * are held, mutex is taken first. AddSurface merely records a surface, whose X window is made by
 * ReconcileSurfaces in a later pass.
 */
#include "Platform/Windowing/X11Connection.h"

#include "Platform/Windowing/Capture.h"
#include "Platform/Windowing/Cursors.h"
#include "Platform/Windowing/MessageWindow.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

namespace Platform::Windowing::X11::Detail
{
namespace
{
// Searches depth first and stops at the first pending paint. A hidden child is skipped with
// everything below it, but the window passed in is not itself tested for visibility; Reconcile has
// done that by then.
bool TreeHasUpdate(WindowHandle window)
{
    if (HasUpdate(window))
        return true;
    for (WindowHandle child : GetChildren(window))
        if (IsWindowVisible(child) && TreeHasUpdate(child))
            return true;
    return false;
}
} // namespace

// Gives 0 both for a window without an entry and for an entry whose X window is not made yet. It
// takes the mutex itself, so Create, which runs with the mutex held, looks in natives directly.
unsigned long Connection::NativeOf(WindowHandle window)
{
    std::lock_guard lock(mutex);
    auto found = natives.find(window);
    return found == natives.end() ? 0 : found->second.id;
}

// Makes the X window unmapped and records its rectangle, so that the comparison in Reconcile right
// afterwards finds nothing to move. Mapping is left to Reconcile, once states, title and icon are
// set.
void Connection::Create(WindowHandle window, NativeWindow& native)
{
    std::uint32_t style = GetStyle(window);
    bool menu = GetClassName(window) == MenuClass;
    // Override-redirect windows bypass the window manager, which neither frames nor places them.
    // That suits menus and owned popups without a caption or sizing frame. The caption test
    // compares with the whole Caption mask, so a popup with just some of those bits still counts
    // as having no caption.
    native.overrideRedirect = menu || ((style & Styles::Popup) && (style & Styles::Caption) != Styles::Caption &&
                                       GetOwner(window) != NoWindow && !(style & Styles::ThickFrame));
    XSetWindowAttributes attributes{};
    // Without a background the server does not clear exposed areas before the picture arrives, and
    // with north-west gravity it may keep the old content at the top left during a resize instead
    // of discarding it.
    attributes.background_pixmap = NoResource;
    attributes.border_pixel = 0;
    attributes.override_redirect = native.overrideRedirect;
    attributes.bit_gravity = NorthWestGravity;
    attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | StructureNotifyMask | FocusChangeMask;
    Paint::Rect rect = GetWindowRect(window);
    native.rect = rect;
    // X rejects a width or height of 0, so an empty window is created as 1 by 1, while native.rect
    // keeps the true rectangle for later comparisons.
    native.id =
        XCreateWindow(display, root, rect.left, rect.top, static_cast<unsigned>(std::max(rect.Width(), 1)),
                      static_cast<unsigned>(std::max(rect.Height(), 1)), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWBackPixmap | CWBorderPixel | CWOverrideRedirect | CWBitGravity | CWEventMask, &attributes);
    // With this protocol set, closing the window arrives as a client message; without it a window
    // manager may cut the whole connection.
    XSetWMProtocols(display, native.id, &atoms.wmDeleteWindow, 1);
    XSizeHints hints{};
    // Marks position and size as deliberately chosen, so that a window manager is inclined to keep
    // them rather than place the window itself.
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
        // The hint names the owner's X window, so it can be set only if that one exists already.
        auto found = natives.find(native.owner);
        if (found != natives.end() && found->second.id != 0)
            XSetTransientForHint(display, native.id, found->second.id);
    }
    // With these styles the input method shows its composition in its own way and needs no drawing
    // or callbacks from here. The closing nullptr ends the variable argument list.
    if (inputMethod)
        native.inputContext = XCreateIC(inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                                        native.id, XNFocusWindow, native.id, nullptr);
    // A window made after the cursor was chosen takes it over here.
    if (cursor != 0)
        XDefineCursor(display, native.id, cursor);
}

// The order matters: the server detaches first, XSync waits until it has done so, and only then is
// the memory unmapped on this side. Resetting the struct at the end makes a second call return at
// once.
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
    // The shared image and the input context go before the window, since the context refers to it.
    ReleaseShared(native);
    if (native.inputContext)
        XDestroyIC(native.inputContext);
    native.inputContext = nullptr;
    if (native.id != 0)
    {
        // Surface windows inside it go with it.
        std::lock_guard surfacesLock(surfacesMutex);
        // The entries are reset, not erased: the next ReconcileSurfaces sees id 0 and makes the
        // surface again under its root's new window. With the old id left in place, RemoveSurface
        // would destroy a window that no longer exists.
        for (auto& [handle, surface] : surfaces)
            if (surface.parent == native.id)
                surface = SurfaceWindow{};
        XDestroyWindow(display, native.id);
    }
    native.id = 0;
}

// Tries shared memory first and falls back to sending the pixels through the connection. useShm
// belongs to the connection, so one failure to set up a segment ends the attempts for all windows.
// Pixels are 4 bytes each, in rows without padding.
void Connection::PutPicture(NativeWindow& native)
{
    if (native.id == 0 || native.picture.empty())
        return;
    int width = native.pictureWidth, height = native.pictureHeight;
    GC gc = DefaultGC(display, screen);
    if (useShm)
    {
        // The segment fits one picture size exactly, so a resized picture needs a new one.
        if (native.shared.image && (native.shared.image->width != width || native.shared.image->height != height))
            ReleaseShared(native);
        if (!native.shared.image)
        {
            // This allocates no pixel memory; it describes the layout, from which the segment's
            // size follows. At 400 bytes per line and 50 rows, 20000 bytes are requested below.
            XImage* image =
                XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &native.shared.segment,
                                static_cast<unsigned>(width), static_cast<unsigned>(height));
            if (image)
            {
                native.shared.segment.shmid =
                    shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
                // shmat reports failure as -1, not null, so a failed shmget is turned into the
                // same value and one test covers both.
                void* address = native.shared.segment.shmid >= 0 ? shmat(native.shared.segment.shmid, nullptr, 0)
                                                                 : reinterpret_cast<void*>(-1);
                if (address == reinterpret_cast<void*>(-1))
                {
                    // A System V segment outlives the process unless it is removed, so one that
                    // could not be mapped is removed here.
                    if (native.shared.segment.shmid >= 0)
                        shmctl(native.shared.segment.shmid, IPC_RMID, nullptr);
                    XDestroyImage(image);
                    useShm = false;
                }
                else
                {
                    // Both the segment description and the image need the address: the first is
                    // used for detaching, the second for writing the pixels and for the put
                    // request.
                    native.shared.segment.shmaddr = image->data = static_cast<char*>(address);
                    native.shared.segment.readOnly = 0;
                    XShmAttach(display, &native.shared.segment);
                    // The server must have attached before the segment is marked for removal,
                    // because its id may not be usable afterwards.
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
            // Copied row by row because the image may pad its lines. For width 100, row 2 starts
            // at pixel 200 of the picture but at byte 2 * bytes_per_line of the image.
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
    // Reached when shared memory is off or has just been given up. The image borrows the picture's
    // memory, and the stride of width * 4 must match its packed rows.
    XImage* image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                                 reinterpret_cast<char*>(native.picture.data()), static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 32, width * 4);
    if (!image)
        return;
    XPutImage(display, native.id, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    image->data = nullptr; // the pixels belong to the picture
    XDestroyImage(image);
}

// Compares the states remembered in native with the wanted ones and passes changes on by one of
// two routes: a message for a mapped window, the property for one that is unmapped or has no
// window manager. Reconcile calls it before mapping, so a new window's states are in place when
// the window manager first sees it.
void Connection::SetStates(WindowHandle, NativeWindow& native, bool fullScreen, bool maximized, bool above, bool modal)
{
    struct Change
    {
        // Refers to the field in native, so assigning to it in the loop updates what is
        // remembered.
        bool& current;
        bool wanted;
        Atom first;
        // 0 where one atom is enough. Maximizing takes two, vertical and horizontal, which fit
        // into one message.
        Atom second;
    };
    Change changes[] = {{native.fullScreen, fullScreen, atoms.netWmStateFullScreen, 0},
                        {native.maximized, maximized, atoms.netWmStateMaximizedVert, atoms.netWmStateMaximizedHorz},
                        {native.above, above, atoms.netWmStateAbove, 0},
                        {native.modal, modal, atoms.netWmStateModal, 0}};
    // The first call goes on to the property even if no state is wanted.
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
            // The items are the action (1 adds, 0 removes), up to two states, and 1 for a request
            // from an ordinary application. The event goes to the root window, where the window
            // manager listens with these masks.
            event.xclient.data.l[0] = change.wanted ? 1 : 0;
            event.xclient.data.l[1] = static_cast<long>(change.first);
            event.xclient.data.l[2] = static_cast<long>(change.second);
            event.xclient.data.l[3] = 1;
            XSendEvent(display, root, 0, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        }
        if (change.current != change.wanted)
            any = true;
        // Updated for unmapped windows too; they got no message, but the property written below
        // carries the change.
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
        // A running window manager announces itself by this property on the root window, holding
        // one window id.
        if (XGetWindowProperty(display, root, atoms.netSupportingWmCheck, 0, 1, 0, XA_WINDOW, &type, &format, &count,
                               &after, &data) == Success &&
            count == 1)
            managed = true;
        if (data)
            XFree(data);
    }
    // Here the message has done the work, and the window manager keeps the property up to date
    // itself.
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
    // Replaces the whole list, so an empty one clears states set earlier.
    XChangeProperty(display, native.id, atoms.netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states.data()), static_cast<int>(states.size()));
}

// Returns false when a visible window still has paints pending: its picture is left out of this
// pass and another pass is needed. The mutex is held except while pictures are captured.
bool Connection::Reconcile()
{
    bool complete = true;
    std::vector<WindowHandle> tops = GetTopLevelWindows();
    std::vector<WindowHandle> pictures;
    std::unique_lock lock(mutex);
    // Windows that left the table.
    for (auto it = natives.begin(); it != natives.end();)
    {
        // The IsWindow test catches a window destroyed after the list of top-level windows was
        // taken.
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
    // Must be compared before stacked is overwritten. If the order goes from A, B to B, A with the
    // front first, the loop below raises A and then B, which ends on top.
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
            // A hidden window keeps its X window and is merely unmapped; one that has not been
            // shown yet gets none.
            if (found != natives.end() && found->second.mapped)
            {
                XUnmapWindow(display, found->second.id);
                found->second.mapped = false;
            }
            continue;
        }
        // The lookup adds an empty entry for a new window, and its id of 0 leads to Create.
        NativeWindow& native = natives[window];
        if (native.id == 0)
            Create(window, native);
        std::uint32_t style = GetStyle(window);
        std::uint32_t extended = GetExtendedStyle(window);
        Paint::Rect rect = GetWindowRect(window);
        bool fullScreen = false;
        // There is no full-screen flag to ask for: a window counts as such if it has no caption,
        // sizing frame or popup style and covers a monitor exactly. With a 1920 by 1080 monitor at
        // 0, 0, a plain window of 1919 by 1080 does not.
        if (!(style & (Styles::Caption | Styles::ThickFrame | Styles::Popup)))
            for (const Monitor& monitor : monitors)
                if (monitor.rect == rect)
                    fullScreen = true;
        bool modal = native.owner != NoWindow && (extended & ExtendedStyles::DialogModalFrame) != 0;
        SetStates(window, native, fullScreen, IsMaximized(window), (extended & ExtendedStyles::TopMost) != 0, modal);
        if (!(rect == native.rect))
        {
            native.rect = rect;
            const int width = std::max(rect.Width(), 1), height = std::max(rect.Height(), 1);
            // The server's notice of this size echoes the request; it is told from a size set from outside by it.
            if (native.requestedSizes.size() >= 16)
                native.requestedSizes.erase(native.requestedSizes.begin());
            native.requestedSizes.emplace_back(width, height);
            XMoveResizeWindow(display, native.id, rect.left, rect.top, static_cast<unsigned>(width),
                              static_cast<unsigned>(height));
        }
        std::string title = GetWindowText(window);
        if (title != native.title)
        {
            native.title = title;
            // The title goes out twice: as UTF-8 in the newer property and through XStoreName for
            // programs that read the older one.
            XChangeProperty(display, native.id, atoms.netWmName, atoms.utf8String, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
            XStoreName(display, native.id, title.c_str());
        }
        // Compares the pointers, not the pixels, so an icon is sent again when the table holds a
        // different icon object.
        if (std::shared_ptr<const WindowIcon> icon = GetWindowIcon(window); icon != native.icon)
        {
            native.icon = icon;
            if (icon)
            {
                // Width, height, then the pixels: 32-bit items, which Xlib takes as longs.
                std::vector<long> items{icon->width, icon->height};
                // A 16 by 16 icon with its 256 pixels gives 258 items.
                items.insert(items.end(), icon->pixels.begin(), icon->pixels.end());
                XChangeProperty(display, native.id, atoms.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
            }
            else
                XDeleteProperty(display, native.id, atoms.netWmIcon);
        }
        // A newly mapped window is raised with the map request. Override-redirect windows are
        // raised on every pass, since no window manager stacks them; others only when the order
        // changed.
        if (!native.mapped)
        {
            XMapRaised(display, native.id);
            native.mapped = true;
        }
        else if (native.overrideRedirect || restack)
            XRaiseWindow(display, native.id);
        // The loop runs back to front, so with several menus open the frontmost one remains here.
        if (GetClassName(window) == MenuClass)
            grabOn = native.id;
        // The picture: taken once the window's own thread has carried out its paints.
        if (TreeHasUpdate(window))
        {
            // The window keeps showing its previous picture until its paints are done.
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
    // While the lock was released, windows may have been removed or unmapped, so each is looked up
    // afresh and no reference from the first loop is used again.
    lock.lock();
    for (auto& [window, image] : images)
    {
        auto found = natives.find(window);
        if (found == natives.end() || !found->second.mapped)
            continue;
        NativeWindow& native = found->second;
        std::vector<std::uint32_t> pixels = image->Pixels();
        // An unchanged picture is not sent again, which spares the transfer on passes where the
        // window was not repainted.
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
    // Capture is looked at after the keyboard grab was settled and only without an open menu, so
    // it holds the pointer but not the keyboard. The captured window may be a child, and only its
    // root has an entry in natives.
    WindowHandle capture = GetCapture();
    if (capture != NoWindow && grabOn == 0)
    {
        auto found = natives.find(GetRoot(capture));
        if (found != natives.end() && found->second.mapped)
            grabOn = found->second.id;
    }
    UpdateGrab(grabOn != 0, grabOn);
    // A negative display count means that the cursor is hidden.
    UpdateCursor(GetCursor(), GetCursorDisplayCount() < 0);
    // The keyboard focus follows the window the layer activated.
    WindowHandle focus = GetRoot(GetFocus());
    // focusedRoot changes only once a request is sent, so focus on a window that is not mapped yet
    // is tried again in the next pass.
    if (focus != focusedRoot)
    {
        auto found = natives.find(focus);
        if (found != natives.end() && found->second.mapped)
        {
            // Must be read directly before XSetInputFocus: it is the serial number that request
            // will carry, by which later events can be told from earlier ones.
            focusRequest = NextRequest(display);
            XSetInputFocus(display, found->second.id, RevertToParent, CurrentTime);
            focusedRoot = focus;
        }
    }
    // The cursor lock moves the cursor through the layer: warp the real pointer there.
    int x = 0, y = 0;
    GetCursorPos(x, y);
    // Warps only if the table's position differs from the one last recorded; otherwise each pass
    // would pull the pointer back to it. With root as the destination window the coordinates are
    // absolute.
    if (x != fedX || y != fedY)
    {
        XWarpPointer(display, NoResource, root, 0, 0, 0, 0, x, y);
        fedX = x;
        fedY = y;
    }
    return complete;
}

// Adding a window twice leaves its existing entry untouched. SurfaceOf gives 0 until a pass has
// made the X window.
void Connection::AddSurface(WindowHandle window)
{
    {
        std::lock_guard lock(surfacesMutex);
        surfaces.emplace(window, SurfaceWindow{});
    }
    // The byte is written after the lock is released, to prompt the pass that creates the
    // surface's window.
    char byte = 1;
    [[maybe_unused]] auto written = write(wake[1], &byte, 1);
}

// Does nothing for an unknown window. The flush sends the destroy request at once instead of
// leaving it in Xlib's buffer.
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

// A result of 0 means an unknown window or one whose surface has no X window at present, so
// callers must expect it.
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
        // A copy of where one surface should be, filled in without surfacesMutex. If no mapped
        // root is found, parent stays 0 and visible stays false.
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
        // This local root is the entry in natives and hides the connection's root window of the
        // same name.
        auto root = natives.find(GetRoot(entry.window));
        if (root == natives.end() || root->second.id == 0 || !root->second.mapped)
            continue;
        entry.parent = root->second.id;
        int x = 0, y = 0;
        ClientToScreen(entry.window, x, y);
        Paint::Rect frame = GetWindowRect(GetRoot(entry.window));
        Paint::Rect client = GetClientRect(entry.window);
        // The root's X window covers its whole frame, so the surface is placed relative to the
        // frame's corner. A client area of 200 by 100 at screen 130, 90 in a frame at 100, 50
        // gives 30, 40, 230, 140.
        entry.rect = Paint::Rect{x - frame.left, y - frame.top, x - frame.left + client.Width(),
                                 y - frame.top + client.Height()};
        // Set after parent, so a visible entry has a parent window; the creation below relies on
        // that.
        entry.visible = IsWindowVisible(entry.window) && !client.IsEmpty();
    }
    std::lock_guard lock(surfacesMutex);
    for (const Wanted& entry : wanted)
    {
        // Looked up again because the lock was released in between. A surface added in that time
        // waits for the next pass.
        auto found = surfaces.find(entry.window);
        if (found == surfaces.end())
            continue; // removed meanwhile
        SurfaceWindow& surface = found->second;
        if (surface.id != 0 && entry.parent != 0 && surface.parent != entry.parent)
        {
            XDestroyWindow(display, surface.id); // its root has another X window now
            surface = SurfaceWindow{};
        }
        // A hidden surface keeps its X window, unmapped, so showing it again needs no new one.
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
            // An X window resized in place keeps its id, so what SurfaceOf returned stays valid.
            XMoveResizeWindow(display, surface.id, entry.rect.left, entry.rect.top, width, height);
            surface.rect = entry.rect;
        }
        // Mapped after it has been placed, so it does not appear at an old position first.
        if (!surface.mapped)
        {
            XMapWindow(display, surface.id);
            surface.mapped = true;
        }
    }
}

} // namespace Platform::Windowing::X11::Detail
