#pragma once

#include "Core/Destructable.h"
#include "Core/Types/Collections/PtrList.h"
#include "Core/Types/String.h"
#include "Core/Windows/Window.h"

#include <cstdint>

namespace Core::Windows::Controls
{

// A child window that hosts a native tab control and shows one page window per tab: the page of the chosen tab
// fills the tab control's page area, the others are hidden. The pages are not owned.
class TabWindow : public Window
{
public:
    class Tab : public Core::Destructable
    {
    public:
        explicit Tab(WindowHandle page) : page(page) {}
        WindowHandle page;
    };

    // Null when the window or its tab control cannot be made.
    static TabWindow* Create(WindowHandle parent);
    // Adds a tab with the title at the end; the first tab's page is shown, every later one hidden until its tab
    // is chosen. False when the tab control refused the tab.
    bool AddTab(WindowHandle page, const Types::String& title);
    // Chooses a tab as a click on it does: its page is shown and the one before hidden. False (nothing changed)
    // for an index without a tab.
    bool SelectTab(std::int32_t index);

    WindowHandle GetTabControl() const { return tabControl; }
    std::int32_t GetSelectedIndex() const { return selected; }
    std::uint32_t GetTabCount() const { return tabs.Count(); }

    std::intptr_t DefaultWindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

private:
    TabWindow() = default;
    Tab* TabAt(std::int32_t index) const;
    // Moves a page over the tab control's page area.
    void PlacePage(WindowHandle page) const;

    WindowHandle tabControl;
    Types::Collections::PtrList<Tab> tabs;
    std::int32_t selected = -1;
};

} // namespace Core::Windows::Controls
