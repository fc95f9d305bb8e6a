#include "Platform/Windowing/Controls/ControlState.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Controls/TabControl.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include <algorithm>
#include <cctype>

namespace Platform::Windowing
{
namespace
{
namespace Native = Platform::Windowing::Controls;

bool CanTakeFocus(WindowHandle window)
{
    return (GetStyle(window) & Styles::Visible) && IsWindowEnabled(window);
}

// The windows Tab visits, in tree order; hidden and disabled windows are passed over with their children.
void CollectStops(WindowHandle parent, std::vector<WindowHandle>& stops)
{
    for (WindowHandle child : GetChildren(parent))
    {
        if (!CanTakeFocus(child))
            continue;
        if (GetStyle(child) & Styles::TabStop)
            stops.push_back(child);
        CollectStops(child, stops);
    }
}

bool IsPushButton(WindowHandle window)
{
    if (GetClassName(window).empty())
        return false;
    std::string name = GetClassName(window);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (name != Native::ClassNames::Button)
        return false;
    std::uint32_t kind = GetStyle(window) & 0xF;
    return kind == Native::ButtonStyles::PushButton || kind == Native::ButtonStyles::DefaultPushButton;
}

WindowHandle FindDefaultButton(WindowHandle parent)
{
    for (WindowHandle child : GetChildren(parent))
    {
        if (!(GetStyle(child) & Styles::Visible))
            continue;
        if (IsPushButton(child) && (GetStyle(child) & 0xF) == Native::ButtonStyles::DefaultPushButton)
            return child;
        if (WindowHandle found = FindDefaultButton(child); found != NoWindow)
            return found;
    }
    return NoWindow;
}

WindowHandle FindById(WindowHandle parent, std::uintptr_t id)
{
    for (WindowHandle child : GetChildren(parent))
    {
        if (GetControlId(child) == id && IsPushButton(child))
            return child;
        if (WindowHandle found = FindById(child, id); found != NoWindow)
            return found;
    }
    return NoWindow;
}

void SendButtonCommand(WindowHandle dialog, std::uintptr_t id, WindowHandle button)
{
    SendMessage(dialog, Messages::Command,
                (id & 0xFFFF) | (static_cast<std::uintptr_t>(Native::ButtonNotifications::Clicked) << 16),
                static_cast<std::intptr_t>(button));
}

void MoveFocus(WindowHandle dialog, bool back)
{
    std::vector<WindowHandle> stops;
    CollectStops(dialog, stops);
    if (stops.empty())
        return;
    WindowHandle focus = GetFocus();
    // The focus may lie inside a stop (a control's own child): count it as that stop.
    auto at = std::find_if(stops.begin(), stops.end(),
                           [&](WindowHandle stop) { return stop == focus || IsChild(stop, focus); });
    if (at != stops.end())
    {
        // The innermost stop that holds the focus.
        for (auto next = at; next != stops.end(); ++next)
            if (*next == focus || IsChild(*next, focus))
                at = next;
    }
    std::size_t index = 0;
    if (at != stops.end())
    {
        std::size_t current = static_cast<std::size_t>(at - stops.begin());
        index = back ? (current + stops.size() - 1) % stops.size() : (current + 1) % stops.size();
    }
    else if (back)
        index = stops.size() - 1;
    WindowHandle target = stops[index];
    SetFocus(target);
    if (SendMessage(target, Messages::GetDialogCode, 0, 0) & HasSelection)
        Native::Edit::SetSelection(target, 0, -1);
}
// The tab control whose pages hold the focus (the nearest one around it), else the first shown tab control of the
// dialog; none when the dialog has none.
WindowHandle FindTabControl(WindowHandle dialog)
{
    const auto isTabControl = [](WindowHandle window) {
        return (GetStyle(window) & Styles::Visible) && GetClassName(window) == Native::ClassNames::TabControl;
    };
    for (WindowHandle around = GetFocus(); around != NoWindow && around != dialog; around = GetParent(around))
        for (WindowHandle sibling : GetChildren(GetParent(around)))
            if (isTabControl(sibling))
                return sibling;
    std::vector<WindowHandle> pending{dialog};
    while (!pending.empty())
    {
        const WindowHandle parent = pending.front();
        pending.erase(pending.begin());
        for (WindowHandle child : GetChildren(parent))
        {
            if (isTabControl(child))
                return child;
            if (GetStyle(child) & Styles::Visible)
                pending.push_back(child);
        }
    }
    return NoWindow;
}
} // namespace

bool IsDialogMessage(WindowHandle dialog, const Message& message)
{
    if (message.window != dialog && !IsChild(dialog, message.window))
        return false;
    std::optional<KeyEvent> event = KeyEvent::Decode(message);
    if (!event || event->kind == KeyEvent::Kind::Up)
        return false;
    const int key = event->Code();
    if (key != Keys::Escape && key != Keys::Return && key != Keys::Tab)
        return false;
    if (SendMessage(message.window, Messages::GetDialogCode, static_cast<std::uintptr_t>(key), 0) & WantAllKeys)
        return false;
    if (event->kind == KeyEvent::Kind::Character)
        return true; // the key-down was handled here
    if (key == Keys::Escape)
        SendButtonCommand(dialog, 2, FindById(dialog, 2));
    else if (key == Keys::Return)
    {
        WindowHandle focus = GetFocus();
        WindowHandle button = IsPushButton(focus) && IsChild(dialog, focus) ? focus : FindDefaultButton(dialog);
        if (button == NoWindow)
            SendButtonCommand(dialog, 1, NoWindow);
        else if (IsWindowEnabled(button))
            SendButtonCommand(dialog, GetControlId(button), button);
    }
    else if (event->control)
    {
        // Ctrl+Tab turns the pages of the dialog's tab control (Ctrl+Shift+Tab backwards), as a click on the
        // neighbouring tab does; without one it moves the focus like Tab.
        if (WindowHandle tabs = FindTabControl(dialog); tabs != NoWindow)
            SendMessage(tabs, Native::TabControlMessages::ChooseNeighbour, event->shift ? 1 : 0, 0);
        else
            MoveFocus(dialog, event->shift);
    }
    else
        MoveFocus(dialog, event->shift);
    return true;
}

} // namespace Platform::Windowing
