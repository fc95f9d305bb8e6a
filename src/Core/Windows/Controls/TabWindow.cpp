/*
 * Builds a child window around a native tab control and keeps one page window per tab in step with
 * it. The list of tabs runs parallel to the control's items, so one index serves both, and
 * `selected` records whose page is showing, with -1 before the first tab. Tabs are switched either
 * by SelectTab or by the control's own notification, and both paths hide the page at the old index
 * before showing the new one. Size messages lay out the control first and the pages after it,
 * since the page area is computed from the control.
 */
#include "Core/Windows/Controls/TabWindow.h"

#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Controls/Notify.h"
#include "Platform/Windowing/Controls/TabControl.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

namespace Core::Windows::Controls
{
namespace Native = Platform::Windowing;
namespace NativeControls = Platform::Windowing::Controls;
namespace Styles = Platform::Windowing::Styles;

namespace
{
// Called at creation and again after a DPI change; the font is fetched anew each time, not kept,
// so the control gets the one that fits at that moment.
void SetNormalFont(const WindowHandle& window, const WindowHandle& control)
{
    Platform::Paint::FontHandle font = window.GetFont(0);
    NativeControls::SetControlFont(control.handle, font, true);
}
} // namespace

TabWindow* TabWindow::Create(WindowHandle parent)
{
    if (!Native::IsWindow(parent.handle))
        return nullptr;
    // Must come before the tab control is made below, because that window is created by its class
    // name.
    NativeControls::RegisterControlClasses();
    auto* window = new TabWindow();
    // The window is made directly, without creation flags: a plain child that takes part in Tab navigation.
    Window::GetClassName();
    // The window starts with no size. Messages that arrive during this call find tabControl not
    // yet set, which is why the handlers in DefaultWindowProc test it first.
    if (!window->MakeNativeWindow(
            0, "", Styles::Child | Styles::Visible | Styles::ClipSiblings | Styles::ClipChildren | Styles::TabStop, 0,
            0, 0, 0, parent.handle))
        return nullptr; // the object is gone
    Native::WindowHandle made = window->handle;
    Native::WindowHandle control =
        Native::CreateWindow(0, NativeControls::ClassNames::TabControl, "",
                             Styles::Child | Styles::Visible | Styles::ClipSiblings | Styles::ClipChildren |
                                 NativeControls::TabControlStyles::Multiline,
                             0, 0, 0, 0, made, 0, nullptr);
    if (control == Native::NoWindow)
    {
        // A TabWindow without its tab control is not handed out, so the half-built window is taken
        // down again.
        window->Destroy();
        return nullptr;
    }
    window->tabControl = WindowHandle(control);
    SetNormalFont(*window, window->tabControl);
    Native::Rect client = Native::GetClientRect(made);
    // The control was created with zero size, so it is fitted to the client area here and does not
    // have to wait for a Size message.
    Native::MoveWindow(control, 0, 0, client.Width(), client.Height(), true);
    return window;
}

// Walks the list counting from 0. With three tabs, index 2 gives the last one, while 3 or -1
// matches nothing and gives null; callers rely on that when nothing is selected.
TabWindow::Tab* TabWindow::TabAt(std::int32_t index) const
{
    std::int32_t at = 0;
    for (Tab* tab : tabs)
        if (at++ == index)
            return tab;
    return nullptr;
}

void TabWindow::PlacePage(WindowHandle page) const
{
    Native::Rect control = Native::GetClientRect(tabControl.handle);
    Native::Rect area{0, 0, control.Width(), control.Height()};
    // With false, AdjustRect turns the control's whole rectangle into the area left below the tab
    // labels. The control sits at 0, 0 of this window, so the result also holds as coordinates for
    // a page that is a child of this window.
    NativeControls::TabControl::AdjustRect(tabControl.handle, false, area);
    Native::MoveWindow(page.handle, area.left, area.top, area.Width(), area.Height(), true);
}

bool TabWindow::AddTab(WindowHandle page, const Types::String& title)
{
    if (!tabControl.IsValid())
        return false;
    auto* tab = new Tab(page);
    // The list takes the tab: when it cannot add it, it has deleted it.
    if (tabs.AppendOwned(tab) == nullptr)
        return false;
    NativeControls::TabItem item;
    item.mask = NativeControls::TabItemMask::Text;
    item.text = title.ToUtf8String();
    // The count before the insertion is the new item's index: with two tabs present the third goes
    // in at 2, the same place it has just taken in the list.
    auto count = NativeControls::TabControl::GetItemCount(tabControl.handle);
    if (NativeControls::TabControl::InsertItem(tabControl.handle, count, item) < 0)
    {
        // Takes the entry back out, because an entry without an item would shift the indexes of
        // every tab added later.
        tabs.Remove(tab);
        return false;
    }
    // The page takes the page area now too, so that a tab added after the last size change sits where it belongs.
    PlacePage(page);
    if (selected < 0)
    {
        selected = 0;
        Native::ShowWindow(page.handle, Native::ShowCommands::Show);
    }
    else
        Native::ShowWindow(page.handle, Native::ShowCommands::Hide);
    return true;
}

// With tab 0 showing, index 2 hides page 0, shows page 2 and leaves `selected` at 2. The index is
// checked before the control is touched, so a bad one changes nothing.
bool TabWindow::SelectTab(std::int32_t index)
{
    Tab* chosen = TabAt(index);
    if (chosen == nullptr || !tabControl.IsValid())
        return false;
    // Choosing by message tells nobody, so the pages are switched here.
    NativeControls::TabControl::SetCurrentSelection(tabControl.handle, index);
    // The page is already showing; going on would hide it and show it again.
    if (index == selected)
        return true;
    if (Tab* previous = TabAt(selected))
        Native::ShowWindow(previous->page.handle, Native::ShowCommands::Hide);
    selected = index;
    Native::ShowWindow(chosen->page.handle, Native::ShowCommands::Show);
    return true;
}

std::intptr_t TabWindow::DefaultWindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    switch (message)
    {
    case Native::Messages::Size: {
        if (!tabControl.IsValid())
            break;
        Native::Rect client = Native::GetClientRect(handle);
        // The control is resized before the loop, since PlacePage reads its client size; the other
        // order would place the pages by the old size. Hidden pages are placed too, so they fit
        // when their tab is chosen.
        Native::MoveWindow(tabControl.handle, 0, 0, client.Width(), client.Height(), true);
        for (Tab* tab : tabs)
            PlacePage(tab->page);
        return 0;
    }
    case Native::Messages::SetFocus:
        // Keyboard focus is passed on to the tab control, which is what handles the keys for
        // moving between tabs.
        if (tabControl.IsValid())
            Native::SetFocus(tabControl.handle);
        return 0;
    case Native::Messages::Notify: {
        auto* header = reinterpret_cast<const NativeControls::NotifyHeader*>(lParam);
        // Notifications from other windows, or with other codes, go on to the base class.
        if (header == nullptr || !tabControl.IsValid() || header->from != tabControl.handle ||
            header->code != NativeControls::TabControlNotifications::SelectionChange)
            break;
        // The control has already moved its selection by now, but `selected` still holds the old
        // index, so the old page must be hidden before it is overwritten.
        if (Tab* previous = TabAt(selected))
            Native::ShowWindow(previous->page.handle, Native::ShowCommands::Hide);
        selected = static_cast<std::int32_t>(NativeControls::TabControl::GetCurrentSelection(tabControl.handle));
        if (Tab* current = TabAt(selected))
            Native::ShowWindow(current->page.handle, Native::ShowCommands::Show);
        return 1;
    }
    case Native::Messages::DpiChangedAfterParent:
        if (tabControl.IsValid())
            SetNormalFont(*this, tabControl);
        return 0;
    default:
        break;
    }
    return Window::DefaultWindowProc(message, wParam, lParam);
}

} // namespace Core::Windows::Controls
