/*
 * Fills the menu bar from the record of user actions, one title after another. Two local helpers
 * do the work: one looks a caption up through the translator, the other makes a submenu through
 * CreateSubmenu and appends its actions. Items are passed as addresses into the record, so the
 * record has to outlive its use by the menus, and the order of the calls is the order on screen.
 */
#include "UI/Support/MainMenu.h"

namespace UI::Support
{

using Core::Types::String;
using Core::Windows::Menu;
using Core::Windows::UserAction;

MainMenu::MainMenu() : Menu(false) {}

Menu* MainMenu::CreateSubmenu(Menu& parent, const String& caption)
{
    return parent.AddSubmenu(caption);
}

void MainMenu::Build(UserActions& a, const UserActions::Translate& translate)
{
    auto text = [&translate](const char16_t* section, const char16_t* phrase) {
        // An unset translate function is not called; it counts as a null caption, like a phrase
        // the translator returns null for.
        String caption = translate ? translate(section, phrase) : String();
        return caption.IsNotNull() ? caption : String(u"");
    };
    // A submenu of the parent with the items in order (null: a separator); null when it cannot be made.
    auto submenu = [this](Menu* parent, const String& caption, std::initializer_list<UserAction*> items) -> Menu* {
        // A null parent is expected input: if "Edit" cannot be made, its two submenus get null
        // here and drop out too.
        Menu* menu = parent != nullptr ? CreateSubmenu(*parent, caption) : nullptr;
        if (menu != nullptr)
            menu->AddActions(items.begin(), static_cast<std::uint32_t>(items.size()));
        return menu;
    };
    auto menus = [&](const char16_t* title) { return text(u"Menus", title); };
    auto captions = [&](const char16_t* phrase) { return text(u"SimulatorView", phrase); };

    submenu(this, menus(u"File"), {&a.Exit});

    // Made without items, because "Deselect" has to follow the two submenus and items are only
    // appended.
    Menu* edit = submenu(this, menus(u"Edit"), {});
    submenu(edit, captions(u"SelectAllActionGroup"),
            {&a.SelectAllByLayerAction, &a.SelectAllByTrussAdjacencyAction, &a.SelectAllByClosestTrussAction,
             &a.SelectAllByFixtureType, &a.SelectAllByDrawingBlockNameAction, &a.SelectAllMotionControlled});
    submenu(edit, captions(u"SelectOnlyActionGroup"), {&a.SelectOnlyAnnotations});
    if (edit != nullptr)
        edit->AddAction(&a.DeselectAction);

    Menu* view = submenu(this, menus(u"View"), {&a.TypeWireframe, &a.TypePlot, &a.TypeLive, &a.TypeCustom, nullptr});
    if (Menu* camera = submenu(view, captions(u"Camera"),
                               {&a.SwingToTop, &a.SwingToFront, &a.SwingToSection, &a.SwingToSelection, nullptr,
                                &a.FocusSelection, &a.FocusAll, nullptr}))
    {
        // By reference, since the menu is given the address of the record's own action; a copy
        // would be gone after each turn.
        for (UserAction& position : a.CameraPositions)
            camera->AddAction(&position);
    }
    if (Menu* store = submenu(view, captions(u"StoreCamera"), {}))
    {
        for (UserAction& position : a.StoreCameraPositions)
            store->AddAction(&position);
    }
    if (view != nullptr)
    {
        // Added after both submenus so that these items come below them; the leading null
        // separates the two groups.
        UserAction* const rest[] = {nullptr,
                                    &a.Grid,
                                    &a.Widgets,
                                    &a.HiddenObjects,
                                    &a.ProjectInformation,
                                    &a.FixtureInformation,
                                    &a.SelectionNavigator,
                                    nullptr,
                                    &a.Fullscreen,
                                    &a.SaveImage};
        view->AddActions(rest, static_cast<std::uint32_t>(std::size(rest)));
    }

    submenu(this, menus(u"Window"), {&a.Snapshots, &a.RenderingSettings, &a.Universes});
    submenu(this, menus(u"Help"), {&a.About});
}

} // namespace UI::Support
