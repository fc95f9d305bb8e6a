#pragma once

#include "Core/Types/String.h"
#include "Core/Windows/Menu.h"
#include "UI/Support/UserActions.h"

namespace UI::Support
{

// The main window's menu bar, built from the user actions: its items are the record's action objects, so it shows
// each action's current enabled and checked state and its shortcut. Detached until a window attaches it; when it
// goes it leaves every action it shows.
class MainMenu : public Core::Windows::Menu
{
public:
    MainMenu();

    // Creates the menus in order: "File", "Edit" (the "Select all" and "Select only" submenus, "Deselect"), "View"
    // (view types, the "Camera" and "Store camera" submenus, the view toggles, "Fullscreen" and "Save image"),
    // "Window" and "Help". Menu titles are phrases of the section "Menus", submenu captions of "SimulatorView". A
    // menu or submenu that cannot be made is left out with its items; the rest is still built.
    void Build(UserActions& actions, const UserActions::Translate& translate);

protected:
    // Appends a submenu to a menu of this bar; null when it cannot be made.
    virtual Core::Windows::Menu* CreateSubmenu(Core::Windows::Menu& parent, const Core::Types::String& caption);
};

} // namespace UI::Support
