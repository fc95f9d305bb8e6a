/*
 * Wraps native menus whose items carry a pointer to their UserAction, so that a native item leads
 * straight back to its action. The native menu is created on first use, and submenus form a tree
 * that numbering, searching and state updates walk recursively. A popup is numbered just before it
 * is shown, and the identifier it returns is looked up among the actions. BeginUpdate and
 * EndUpdate bracket a bulk change of action states; outside it, a single change goes through
 * OnActionStateChanged.
 */
#include "Core/Windows/Menu.h"

#include "Core/Windows/Window.h"
#include "Platform/Windowing/Window.h"

#include <memory>

namespace Core::Windows
{
namespace Native = Platform::Windowing;

Menu::Menu(bool popup) : popup(popup) {}

Menu::~Menu()
{
    // Actions are not owned: each is told to forget this menu before its node goes, and none is
    // deleted.
    while (!actions.IsEmpty())
    {
        UserAction* action = actions.Head()->Item();
        action->RemoveHost(this);
        actions.RemoveNode(actions.Head());
    }
    // A submenu's handle belongs to the parent's native menu, which destroys it along with itself,
    // so only an owning menu does this.
    if (ownsNativeMenu && nativeMenu != Native::NoMenu)
        Native::DestroyMenu(nativeMenu);
    submenus.RemoveAll();
}

bool Menu::EnsureNativeMenu()
{
    if (nativeMenu != Native::NoMenu)
        return true;
    nativeMenu = popup ? Native::CreatePopupMenu() : Native::CreateMenu();
    if (nativeMenu == Native::NoMenu)
        return false;
    return Native::SetMenuStyle(nativeMenu, Native::MenuNotifyByPosition);
}

Native::MenuHandle Menu::GetNativeMenu()
{
    EnsureNativeMenu();
    return nativeMenu;
}

bool Menu::AddAction(UserAction* action)
{
    if (action == nullptr || !EnsureNativeMenu())
        return false;
    Types::String text = action->GetName();
    Types::String shortcut = action->GetShortcutText();
    if (!shortcut.IsEmpty())
    {
        // The tab puts the shortcut in the menu's right-hand column, as in "Save", tab, "Ctrl+S".
        text.Append(u"\t");
        text.Append(shortcut);
    }
    Native::MenuItem item;
    item.text = text.ToUtf8String();
    // Number and EndUpdate turn this back into a pointer and use it, so the action must live as
    // long as the item.
    item.data = reinterpret_cast<std::uintptr_t>(action);
    item.state = (action->IsChecked() ? Native::MenuItemStates::Checked : 0) |
                 (action->IsEnabled() ? 0 : Native::MenuItemStates::Disabled);
    if (!Native::InsertMenuItem(nativeMenu, -1, item))
        return false;
    // Registered only after the insertion, so a failure leaves the action without a link to this
    // menu.
    action->AddHost(this);
    actions.Append(action);
    return true;
}

Menu* Menu::AddSubmenu(const Types::String& caption)
{
    if (!EnsureNativeMenu())
        return nullptr;
    // Held by the pointer until the list has it, so that nothing thrown on the way leaves it behind.
    std::unique_ptr<Menu> submenu(new Menu(true));
    if (!submenu->EnsureNativeMenu())
        return nullptr;
    Native::MenuItem item;
    item.text = caption.ToUtf8String();
    item.submenu = submenu->nativeMenu;
    if (!Native::InsertMenuItem(nativeMenu, -1, item))
        return nullptr;
    // Cleared only once the item exists: from here the parent's native menu destroys the handle,
    // and the submenu's destructor must not do it again.
    submenu->ownsNativeMenu = false;
    // The list takes the submenu: when it cannot add it, it has deleted it (the native menu stays the item's).
    Menu* added = submenu.release();
    if (submenus.AppendOwned(added) == nullptr)
        return nullptr;
    return added;
}

bool Menu::AddSeparator()
{
    if (!EnsureNativeMenu())
        return false;
    Native::MenuItem item;
    item.separator = true;
    return Native::InsertMenuItem(nativeMenu, -1, item);
}

void Menu::AddActions(UserAction* const* list, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // A null entry stands for a separator. An entry that can't be added is passed over and the
        // rest still follow.
        if (list[i] == nullptr)
            AddSeparator();
        else
            AddAction(list[i]);
    }
}

// Gives consecutive identifiers to this menu's actions, then to its submenus, and returns the next
// free one. Two actions, a separator and a submenu with one action, numbered from 1, get 1, 2 and
// 3, and 4 is returned.
std::uint32_t Menu::Number(std::uint32_t next)
{
    int count = Native::GetMenuItemCount(nativeMenu);
    for (int position = 0; position < count; ++position)
    {
        Native::MenuItem item;
        if (!Native::GetMenuItem(nativeMenu, position, item))
            break;
        // Separators and submenu items carry no action and use up no number.
        if (item.data == 0)
            continue;
        if (!Native::SetMenuItemId(nativeMenu, position, next))
            break;
        reinterpret_cast<UserAction*>(item.data)->SetCommandIdentifier(next);
        ++next;
    }
    for (Menu* submenu : submenus)
        next = submenu->Number(next);
    return next;
}

UserAction* Menu::FindCommand(std::uint32_t identifier) const
{
    for (UserAction* action : actions)
        if (action->GetCommandIdentifier() == identifier)
            return action;
    for (Menu* submenu : submenus)
        if (UserAction* found = submenu->FindCommand(identifier))
            return found;
    return nullptr;
}

UserAction* Menu::ShowPopup(WindowHandle owner, int x, int y)
{
    if (nativeMenu == Native::NoMenu)
        return nullptr;
    // Starts at 1 because a result of 0 means that nothing was chosen.
    Number(1);
    std::uint32_t style = 0;
    // Choices are normally announced by position; the style is taken off while the popup is open
    // because the choice is wanted here as an identifier.
    if (!Native::GetMenuStyle(nativeMenu, style) ||
        !Native::SetMenuStyle(nativeMenu, style & ~Native::MenuNotifyByPosition))
        return nullptr;
    ModalDepth.fetch_add(1);
    int result = Native::TrackPopupMenu(nativeMenu, Native::TrackFlags::ReturnCommand | Native::TrackFlags::RightButton,
                                        x, y, owner.handle);
    ModalDepth.fetch_sub(1);
    ModalEndCount.fetch_add(1);
    // The action is only returned; running it is left to the caller.
    UserAction* chosen = result != 0 ? FindCommand(static_cast<std::uint32_t>(result)) : nullptr;
    Native::SetMenuStyle(nativeMenu, style | Native::MenuNotifyByPosition);
    return chosen;
}

UserAction* Menu::ShowPopupAtCursor(WindowHandle owner)
{
    int x = 0, y = 0;
    Native::GetCursorPos(x, y);
    return ShowPopup(owner, x, y);
}

void Menu::BeginUpdate()
{
    // Set before the states are reset, so that OnActionStateChanged ignores changes until
    // EndUpdate writes the final states in one pass.
    updating = true;
    for (UserAction* action : actions)
        action->SetState(false, false);
    for (Menu* submenu : submenus)
        submenu->BeginUpdate();
}

void Menu::EndUpdate()
{
    int count = Native::GetMenuItemCount(nativeMenu);
    for (int position = 0; position < count; ++position)
    {
        Native::MenuItem item;
        if (Native::GetMenuItem(nativeMenu, position, item) && item.data != 0)
            ApplyState(*reinterpret_cast<UserAction*>(item.data), position);
    }
    for (Menu* submenu : submenus)
        submenu->EndUpdate();
    updating = false;
}

UserAction* Menu::FindShortcut(std::uint16_t code) const
{
    // Without this, a code of 0 would match the first action whose shortcut is 0.
    if (code == 0)
        return nullptr;
    for (UserAction* action : actions)
        if (action->GetShortcut() == code)
            return action;
    for (Menu* submenu : submenus)
        if (UserAction* found = submenu->FindShortcut(code))
            return found;
    return nullptr;
}

void Menu::ApplyState(UserAction& action, int position)
{
    Native::EnableMenuItem(nativeMenu, position, action.IsEnabled());
    Native::CheckMenuItem(nativeMenu, position, action.IsChecked());
}

void Menu::OnActionStateChanged(UserAction& action)
{
    if (updating)
        return;
    int count = Native::GetMenuItemCount(nativeMenu);
    for (int position = 0; position < count; ++position)
    {
        Native::MenuItem item;
        // Submenus needn't be searched: AddAction registers the menu that holds the item as the
        // action's host.
        if (Native::GetMenuItem(nativeMenu, position, item) && item.data == reinterpret_cast<std::uintptr_t>(&action))
        {
            ApplyState(action, position);
            return;
        }
    }
}

} // namespace Core::Windows
