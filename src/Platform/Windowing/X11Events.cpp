/*
 * Runs the event thread, which turns X events into input calls and window-table changes and then
 * brings the X windows in line with the table. Each pass of Run waits briefly, hands the queued
 * events to HandleEvent and calls Reconcile; after a complete pass it publishes the request number
 * that Synchronise waits for. Key and pointer events first move the input clock through
 * ToInputTime, and Key also splits a press into a virtual key and typed characters. The natives
 * map is used under its mutex, which is let go before calls into the window layer.
 */
#include "Platform/Windowing/X11Connection.h"

#include "Platform/Windowing/Input.h"
#include "Platform/Windowing/MessageQueue.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>

namespace Platform::Windowing::X11::Detail
{
namespace
{
// The virtual key of a key symbol (0 for keys the layer has no code for).
int VirtualKeyOf(KeySym symbol)
{
    // Letters give the same code in either case: XK_c lies two past XK_a and gives 'C', just as
    // XK_C does, so Shift and Caps Lock do not change the key.
    if (symbol >= XK_a && symbol <= XK_z)
        return static_cast<int>('A' + (symbol - XK_a));
    if (symbol >= XK_A && symbol <= XK_Z)
        return static_cast<int>('A' + (symbol - XK_A));
    if (symbol >= XK_0 && symbol <= XK_9)
        return static_cast<int>('0' + (symbol - XK_0));
    // Counted from the first function key: XK_F5 gives Keys::F1 + 4.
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

// Decodes UTF-8 and drops what does not decode instead of failing: a stray byte is skipped, and a
// sequence cut off by the end of the text ends the result.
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
        // i + extra is the index of the sequence's last byte. With length 6, a three-byte sequence
        // at 4 would need index 6 and is cut off.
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
            // Each following byte adds six bits: E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
            code = (code << 6) | (next & 0x3F);
        }
        // After a broken sequence only the lead is skipped, so the byte that broke it is looked at
        // again as a possible lead.
        i += valid ? extra + 1 : 1;
        if (!valid || code > 0x10FFFF)
            continue;
        if (code >= 0x10000)
        {
            // Beyond 16 bits a surrogate pair is needed: 0x1F600 less 0x10000 is 0xF600, whose
            // upper bits (0x3D) give 0xD83D and lower ten bits (0x200) give 0xDE00.
            code -= 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        }
        else
            result.push_back(static_cast<char16_t>(code));
    }
    return result;
}
} // namespace

void Connection::Run()
{
    while (!stopping)
    {
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake[0], POLLIN, 0}};
        // The 10 ms limit makes a pass run even when neither X nor the pipe has anything, so
        // changes of the window table reach the screen without a wake-up.
        poll(fds, 2, 10);
        if (fds[1].revents & POLLIN)
        {
            char buffer[64];
            // Takes several wake-ups at once, as one pass serves them all; the request counter,
            // not the number of bytes, says what is owed.
            [[maybe_unused]] auto got = read(wake[0], buffer, sizeof buffer);
        }
        if (stopping)
            break;
        // Read before the events and Reconcile. If requested goes from 7 to 8 during the pass,
        // only 7 is published, because the table may have changed after Reconcile looked at it.
        std::uint64_t target = requested.load();
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            // The input method takes the events it needs, such as the keys of a composed
            // character; handling them here as well would type them twice.
            if (XFilterEvent(&event, 0))
                continue;
            HandleEvent(event);
        }
        bool complete = Reconcile();
        // Waits until the server has processed the requests of this pass, which Synchronise
        // promises its caller before completed moves on.
        XSync(display, 0);
        if (complete)
            completed = std::max(completed.load(), target);
    }
    // Tells Close that this thread sends nothing more, so Close can stop serving sends and join.
    finished = true;
}

// Searches the top-level windows by X id. The root and the windows of GPU surfaces are not in
// natives and give NoWindow.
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
        // Looked up for presses only, since Xutf8LookupString is not defined for key releases.
        std::lock_guard lock(mutex);
        for (auto& [handle, native] : natives)
            if (native.id == event.window)
                context = native.inputContext;
    }
    if (down && context)
    {
        int status = 0;
        length = Xutf8LookupString(context, &event, text, sizeof text - 1, &symbol, &status);
        // With any other status the buffer holds no text; on overflow the returned length is the
        // size needed, not the bytes written, so it must not be used.
        if (status != XLookupChars && status != XLookupBoth)
            length = 0;
        // This status brings text without a key symbol, so the symbol comes from the key's
        // unshifted position.
        if (status == XLookupChars)
            symbol = XLookupKeysym(&event, 0);
    }
    else
        length = XLookupString(&event, text, sizeof text - 1, &symbol, nullptr);
    // A release types nothing, whatever text the lookup returned.
    if (!down)
        length = 0;
    ToInputTime(event.time);
    int key = VirtualKeyOf(symbol != 0 ? symbol : XLookupKeysym(&event, 0));
    if (key != 0)
    {
        // The key goes in ahead of its characters below, so a window hears of the key-down before
        // the text it types.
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
        // count is the number of Expose events still to follow for the window; the picture is put
        // once, at the last of them.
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
        // A button event carries a position too, so a motion event that then reports the same
        // point is dropped as an echo.
        fedX = x;
        fedY = y;
        bool down = event.type == ButtonPress;
        unsigned button = event.xbutton.button;
        // X reports each wheel notch as a press and a release of button 4 (up) or 5 (down); only
        // the press counts, as a step of 120.
        if (button == 4 || button == 5)
        {
            if (down)
                Input::Wheel(x, y, button == 4 ? 120 : -120);
            break;
        }
        Input::Button which = button == 2   ? Input::Button::Middle
                              : button == 3 ? Input::Button::Right
                                            : Input::Button::Left;
        // Higher buttons came out as Left above, so they have to leave before which is used.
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
                // A focus already on the window or on one of its children stays there; setting it
                // to the window would take it from the child.
                WindowHandle focus = GetFocus();
                if (focus != window && !IsChild(window, focus))
                    SetFocus(window);
                // Remembered even when the focus did not have to move, so another report for the
                // same window is passed over.
                focusedRoot = window;
            }
        }
        break;
    case ClientMessage:
        if (event.xclient.message_type == atoms.wmProtocols &&
            static_cast<Atom>(event.xclient.data.l[0]) == atoms.wmDeleteWindow)
        {
            WindowHandle window = HandleOf(event.xclient.window);
            // Posted, so the window's own thread decides whether to close, and the event thread
            // does not wait for the answer.
            if (window != NoWindow)
                PostMessage(window, Messages::Close, 0, 0);
        }
        break;
    case ConfigureNotify: {
        // A window manager moved or sized a managed window: the table follows.
        WindowHandle window = HandleOf(event.xconfigure.window);
        // Leaving here also keeps natives[window] below from adding an entry for NoWindow.
        if (window == NoWindow)
            break;
        if (!event.xconfigure.send_event)
        {
            // The server's own notice: its place is in the parent's coordinates (a window manager's frame), but
            // its size is the window's. It echoes a size this backend asked for, or tells of a size set from
            // outside (a tool, or a window manager that sends no synthetic notice): the table takes that size
            // where it stands.
            const std::pair<int, int> size{event.xconfigure.width, event.xconfigure.height};
            Paint::Rect table = GetWindowRect(window);
            bool outside = false;
            {
                std::lock_guard lock(mutex);
                auto& native = natives[window];
                auto& requested = native.requestedSizes;
                const auto echo = std::find(requested.begin(), requested.end(), size);
                // Notices come in the order of the requests, so a match settles the earlier ones
                // too: with 300x200, 320x200 and 340x200 pending, a notice of 320x200 leaves just
                // 340x200.
                if (echo != requested.end())
                    requested.erase(requested.begin(), echo + 1);
                else if (!native.overrideRedirect && size != std::pair<int, int>{table.Width(), table.Height()})
                {
                    outside = true;
                    // Set before the table changes, so that rect and the table agree once
                    // SetWindowPos has run.
                    native.rect = Paint::Rect{table.left, table.top, table.left + size.first, table.top + size.second};
                }
            }
            if (outside)
                SetWindowPos(window, table.left, table.top, size.first, size.second,
                             PositionFlags::NoMove | PositionFlags::NoZOrder | PositionFlags::NoActivate);
            break;
        }
        // A notice sent by the window manager gives the place in root coordinates, so place and
        // size both count: 100, 50 with 640 by 480 is the rectangle from 100, 50 to 740, 530.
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
        // Override-redirect windows are not managed, a match with wanted is the echo of our own
        // request, and a match with the table leaves nothing to change.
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
        // Xlib keeps a copy of the keyboard map; without this, later lookups in Key would go on
        // using the old layout.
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
            // Brings Xlib's own record of the screen size up to date before the monitors are read
            // from it again.
            XRRUpdateConfiguration(&event);
            ReadMonitors();
        }
        else if (randrEventBase >= 0 && event.type == randrEventBase + RRNotify)
            ReadMonitors();
        break;
    }
}

void Connection::UpdateGrab(bool wanted, ::Window on)
{
    // A grab already held on the same window is left alone; a different window takes the grab over
    // without an ungrab in between.
    if (wanted && (!grabbed || grabWindow != on))
    {
        grabbed = XGrabPointer(display, on, 1, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                               GrabModeAsync, NoResource, NoResource, CurrentTime) == GrabSuccess;
        // After a refusal grabbed stays false and no window is noted, so the next call that wants
        // the grab asks again.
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
    // A window of 0 means that no keyboard grab is wanted; the branch below then releases the one
    // held.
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

} // namespace Platform::Windowing::X11::Detail
