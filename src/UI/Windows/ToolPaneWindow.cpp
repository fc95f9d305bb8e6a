/*
 * Keeps at most one floating tool window per slot and remembers its placement between openings.
 * Showing a pane either focuses the slot's existing window or creates a window, puts the pane in
 * it and restores the slot's placement. When a window is destroyed, it hands its last placement
 * back to the set, which empties the slot. The set is therefore called during destruction and must
 * outlive its windows.
 */
#include "UI/Windows/ToolPaneWindow.h"

#include "Platform/Windowing/Window.h"
#include "UI/Support/UIProperties.h"
#include "UI/Windows/PresentationWindow.h"
#include "UI/Windows/UniversesToolPane.h"

#include <algorithm>
#include <new>

namespace UI::Windows
{

using Core::Types::String;
using Core::Windows::WindowHandle;
namespace Native = Platform::Windowing;

// ---- ToolPaneSet ----

ToolPaneWindow* ToolPaneSet::ShowUniversesPane(WindowHandle owner, Model::Base::Project* project,
                                               UI::Support::ProjectCoordinator* coordinator,
                                               UI::Support::ModelViewRegistry* registry)
{
    Slot& slot = slots[UniversesSlot];
    if (slot.window != nullptr)
    {
        // The zeros are ignored because of the two flags, so the window keeps its position and
        // size.
        Native::SetWindowPos(slot.window->handle, 0, 0, 0, 0,
                             Native::PositionFlags::NoMove | Native::PositionFlags::NoSize);
        Native::SetFocus(slot.window->handle);
        return slot.window;
    }
    if (project == nullptr)
        return nullptr;
    ToolPaneWindow* window =
        ToolPaneWindow::Create(*this, owner, UI::Support::TranslatePhrase(u"UniverseTab", u"Title"));
    if (window == nullptr)
        return nullptr;
    // The slot is filled before the pane is made, so from here on destroying the window reaches
    // this slot through Forget.
    slot.window = window;
    UniversesToolPane* pane =
        UniversesToolPane::Create(WindowHandle(window->handle), project, coordinator, owner, registry,
                                  String(UniversesToolPane::FloatingSettingsName));
    if (pane == nullptr)
    {
        // A window without its pane shows nothing: it goes, and the slot keeps the placement it had.
        const Core::Windows::Placement kept = slot.placement;
        // Destroying the window makes Forget store the placement of a window that was never
        // placed, which is why the earlier one is copied first and put back afterwards.
        window->Destroy();
        slot.window = nullptr;
        slot.placement = kept;
        return nullptr;
    }
    // The pane is attached before the placement is restored, so that a resulting size change
    // reaches it through OnSize.
    window->AttachPane(pane);
    window->SetPlacement(slot.placement);
    Native::ShowWindow(window->handle, Native::ShowCommands::Show);
    return window;
}

// Each Destroy leads to Forget, which changes the slot's fields but not the number of slots, so
// the loop stays valid.
void ToolPaneSet::CloseAll()
{
    for (Slot& slot : slots)
        if (slot.window != nullptr)
            slot.window->Destroy();
}

// A window that is in no slot, such as one whose creation failed, changes nothing.
void ToolPaneSet::Forget(const ToolPaneWindow* window, const Core::Windows::Placement& placement)
{
    for (Slot& slot : slots)
        if (slot.window == window)
        {
            slot.placement = placement;
            slot.window = nullptr;
        }
}

// ---- ToolPaneWindow ----

ToolPaneWindow* ToolPaneWindow::Create(ToolPaneSet& set, WindowHandle owner, const String& title)
{
    auto* window = new (std::nothrow) ToolPaneWindow(set);
    if (window == nullptr)
        return nullptr;
    // On failure the toolkit has deleted the window.
    if (!window->Window::Create(owner, title, Core::Windows::WindowFlags::TopMost, Native::DefaultPosition,
                                Native::DefaultPosition, DefaultWidth, DefaultHeight))
        return nullptr;
    return window;
}

bool ToolPaneWindow::OnCreate(WindowHandle&)
{
    PresentationWindow::SetProgramIcon(WindowHandle(handle));
    return true;
}

void ToolPaneWindow::AttachPane(Core::Windows::Window* value)
{
    pane = value;
    const Core::Types::Composite::Rectangle client = GetClientArea();
    // The window got its size before it had a pane, so the pane is fitted by hand here.
    OnSize(*this, client.GetWidth(), client.GetHeight());
}

void ToolPaneWindow::OnSize(WindowHandle&, int width, int height)
{
    if (pane == nullptr || !Native::IsWindow(pane->handle))
        return;
    // Raising each side to at least twice Margin before subtracting keeps it from going negative:
    // a narrower window gives the pane a width of 0.
    Native::MoveWindow(pane->handle, Margin, Margin, std::max(width, 2 * Margin) - 2 * Margin,
                       std::max(height, 2 * Margin) - 2 * Margin, true);
}

void ToolPaneWindow::OnDestroy(WindowHandle& window)
{
    // The placement is read while the native window still exists, before the base class finishes
    // the destruction.
    set.Forget(this, GetPlacement());
    Window::OnDestroy(window);
}

} // namespace UI::Windows
