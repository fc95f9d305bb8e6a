#pragma once

#include "Core/Destructable.h"
#include "Core/Types/Collections/PtrList.h"
#include "Core/Types/String.h"
#include "Core/Windows/UserAction.h"
#include "Core/Windows/WindowHandle.h"
#include "Platform/Windowing/Menu.h"

#include <atomic>
#include <cstdint>

namespace Core::Windows
{

// A native menu whose items show user actions, separators and submenus: a window's menu bar or a popup menu
// built on the spot. Its items follow the enabled and checked states of their actions.
class Menu : public UserAction::Host, public Destructable
{
public:
    explicit Menu(bool popup);
    ~Menu() override;
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    // Appends an item "name" or "name\tshortcut text", checked and grayed as the action is.
    bool AddAction(UserAction* action);
    // Appends a submenu item and returns the new submenu (owned by this menu), or null.
    Menu* AddSubmenu(const Types::String& caption);
    bool AddSeparator();
    // Adds the actions in order; a null entry stands for a separator.
    void AddActions(UserAction* const* actions, std::uint32_t count);

    // Shows the menu as a popup and returns the chosen action (not dispatched), or null.
    UserAction* ShowPopup(WindowHandle owner, int x, int y);
    UserAction* ShowPopupAtCursor(WindowHandle owner);

    void BeginUpdate();
    void EndUpdate();
    // The first action with the code: own actions in order, then each submenu in order, depth first.
    UserAction* FindShortcut(std::uint16_t code) const;

    void OnActionStateChanged(UserAction& action) override;

    // The native menu, made on first use.
    Platform::Windowing::MenuHandle GetNativeMenu();
    bool IsPopup() const { return popup; }
    bool IsUpdating() const { return updating.load(); }
    // Set while the menu is not attached to a window.
    void SetDetached(bool value) { detached = value; }
    bool IsDetached() const { return detached; }
    const Types::Collections::PtrList<UserAction>& GetActions() const { return actions; }
    const Types::Collections::PtrList<Menu>& GetSubmenus() const { return submenus; }

private:
    bool EnsureNativeMenu();
    void ApplyState(UserAction& action, int position);
    std::uint32_t Number(std::uint32_t next);
    UserAction* FindCommand(std::uint32_t identifier) const;

    Types::Collections::PtrList<UserAction> actions;
    // Read by actions told of a change on any thread that shows them.
    std::atomic<bool> updating{false};
    Types::Collections::PtrList<Menu> submenus;
    bool popup;
    Platform::Windowing::MenuHandle nativeMenu = Platform::Windowing::NoMenu;
    bool ownsNativeMenu = true;
    bool detached = true;
};

} // namespace Core::Windows
