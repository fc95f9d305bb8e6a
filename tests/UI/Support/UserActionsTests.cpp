// The application's user actions and the menu bar built from them: which actions the project and the graphics
// adapter enable, the menu tree, and the shortcut rules as a window with the menu bar attached applies them.

#include "UI/Support/MainMenu.h"
#include "UI/Support/UserActions.h"

#include "Core/Windows/Direct3D11/Adapter.h"
#include "Core/Windows/Window.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Project/Snapshot.h"
#include "Platform/Windowing/Input.h"
#include "Platform/Windowing/Menu.h"
#include "Platform/Windowing/Window.h"

#include "Core/Windows/WindowFixture.h"
#include "Support/GpuTestDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using Core::Types::String;
using Core::Windows::UserAction;
using UI::Support::MainMenu;
using UI::Support::UserActions;
namespace Native = Platform::Windowing;

// Labels that name their key, so the tests see which phrase each action took; the camera positions' phrase keeps
// its placeholder.
String FakeTranslate(const char16_t* section, const char16_t* phrase)
{
    // The label is section, slash, phrase, so SwingToTop of SimulatorView reads
    // "SimulatorView/SwingToTop". The expected sets, menu texts and recorded labels below all rely
    // on this form.
    String text = String(section);
    text.Append(u"/");
    text.Append(phrase);
    // The phrase is wrapped in a string because comparing two char16_t pointers would compare
    // addresses, not text.
    if (std::u16string(phrase) == u"PositionNr")
        text.Append(u" {0}");
    // For PositionNr the text returned is "SimulatorView/PositionNr {0}"; the actions built from
    // it are expected to read "SimulatorView/PositionNr 1" to "SimulatorView/PositionNr 5".
    return text;
}

// Labels become UTF-8 std::string so that they can stand in standard containers and print readably
// when a check fails.
std::string Name(const UserAction& action)
{
    return action.GetName().ToUtf8String();
}

// Collecting labels in a set makes the comparison independent of record order. Labels are not
// unique, though: a camera position and its store position share one, so the set cannot tell which
// of the two is enabled.
std::set<std::string> EnabledOf(const UserActions& actions)
{
    std::set<std::string> enabled;
    for (const UserAction* action : actions.GetAll())
        if (action->IsEnabled())
            enabled.insert(Name(*action));
    return enabled;
}

// Records every state change told to it, by the action's label.
class RecordingHost : public UserAction::Host
{
public:
    // Labels are appended in the order of the calls and repeats are kept, so a test can check the
    // order of changes as well as their number.
    void OnActionStateChanged(UserAction& action) override { told.push_back(Name(action)); }
    std::vector<std::string> told;
};

// Checks a freshly built record before any state refresh: its length, that no entry repeats, that
// everything is off and unchecked, and samples of label and shortcut code by position.
TEST(UserActions, EveryActionStartsDisabledWithItsPhraseAndCode)
{
    UserActions actions(FakeTranslate);
    // This has to be fatal: the rows below index the list directly, up to 106, and the size check
    // is what stands before those reads.
    ASSERT_EQ(actions.GetAll().size(), UserActions::Count);
    // The set holds addresses, so an action listed twice would shrink it even though the list
    // itself still had Count entries.
    std::set<const UserAction*> distinct(actions.GetAll().begin(), actions.GetAll().end());
    EXPECT_EQ(distinct.size(), UserActions::Count);
    for (const UserAction* action : actions.GetAll())
    {
        EXPECT_FALSE(action->IsEnabled()) << Name(*action);
        EXPECT_FALSE(action->IsChecked()) << Name(*action);
    }
    // Record order, phrase or fixed text and code, at the places where the table changes its kind.
    const struct
    {
        // Position in GetAll(), which makes the record's order part of what is tested; inserting
        // an action in the middle shifts each later row.
        std::size_t index;
        const char* label;
        // The expected GetShortcut() value, with 0 for an action without a shortcut. Position 1
        // has 53, the character '5', and position 5 has 57, the character '9'; the store positions
        // with the same labels have 0.
        std::uint16_t code;
    } rows[] = {
        {0, "Actions/NewProject", 110},
        {3, "Actions/SaveProjectAs", 83},
        {16, "Actions/Exit", 0},
        {17, "Actions/Undo", 122},
        {19, "SimulatorView/CloneAction", 99},
        {21, "SimulatorView/DeleteAction", 127},
        {51, "SimulatorView/PropertiesAction", 13},
        {62, "SimulatorView/PositionNr 1", 53},
        {66, "SimulatorView/PositionNr 5", 57},
        {67, "SimulatorView/PositionNr 1", 0},
        {71, "SimulatorView/PositionNr 5", 0},
        {72, "Common/Grid", 71},
        {78, "SimulatorView/Fullscreen", 0},
        {81, "Resize to full HD", 0},
        {82, "Toggle Debug Rendering Mode", 128},
        {83, "Toggle Debug Rendering Sub Mode", 129},
        {84, "Save frames", 135},
        {87, "Cause crash", 0},
        {88, "Cause GPU crash", 0},
        {93, "Actions/Snapshots", 0},
        {106, "Actions/About", 0},
    };
    for (const auto& row : rows)
    {
        const UserAction& action = *actions.GetAll()[row.index];
        EXPECT_EQ(Name(action), row.label) << row.index;
        EXPECT_EQ(action.GetShortcut(), row.code) << row.index;
    }
    // Comparing addresses shows that the list points at the record's own members and not at
    // copies, which equal labels could not prove.
    EXPECT_EQ(actions.GetAll()[16], &actions.Exit);
    EXPECT_EQ(actions.GetAll()[78], &actions.Fullscreen);
    EXPECT_EQ(actions.GetAll()[106], &actions.About);
}

// Gives each test a record with one recording host on all its actions, an adapter on the shared
// test device and an empty project. Tests call UpdateActionStates themselves with the project and
// adapter they want to see reflected.
class ActionStates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The adapter needs a real device. Skipping here ends SetUp and keeps the test body from
        // running with a null adapter.
        if (!TestSupport::GetGpuTestDevice())
            GTEST_SKIP() << "no EGL display or OpenGL 4.5 context could be opened (Mesa with llvmpipe is needed)";
        adapter = std::make_unique<Core::Windows::Direct3D11::Adapter>(*TestSupport::GetGpuTestDevice());
        project = Model::Base::Project::Create(nullptr);
        ASSERT_NE(project, nullptr);
        // One host listens to all the actions, so changes of different actions land in a single
        // list in the order they happen. It is attached while everything is still disabled, so the
        // first refresh is recorded in full.
        for (UserAction* action : actions.GetAll())
            action->AddHost(&host);
    }

    // The actions that follow the project and the adapter, as their phrases name them.
    static std::set<std::string> Always()
    {
        // These 14 are expected on for any arguments, even a null project with a null adapter.
        // "Cause GPU crash" is in none of the expected sets and therefore has to stay off, unlike
        // "Cause crash".
        return {"Actions/Exit",
                "Actions/EditTranslation",
                "Resize to full HD",
                "Save static as body resource..",
                "Cause crash",
                "Actions/UpdateLibrary",
                "Actions/Options",
                "Actions/Quad",
                "Actions/Wide",
                "Actions/Welcome",
                "Actions/WebSite",
                "Actions/Manual",
                "Actions/CheckForUpdates",
                "Actions/About"};
    }
    static std::set<std::string> WithProject()
    {
        // These 23 need only that a project exists. Undo, Redo and Snapshots are left out because
        // they depend on what the project contains, and the tests check them one by one.
        return {"Actions/SaveProject",
                "Actions/SaveProjectAs",
                "Actions/ImportModel",
                "Actions/ImportFixtureData",
                "Actions/ImportProjectContent",
                "Actions/ExportModel",
                "Actions/ExportFixtureData",
                "Actions/ExportFocusSheets",
                "Actions/ExportPresentation",
                "Actions/ExportForQuorvex2019",
                "Actions/ExportForQuorvex2018",
                "Actions/ExportForQuorvexVeldra",
                "Actions/ExportForQuorvexMorrin",
                "Actions/ExportForQuorvexSefta",
                "Write model to log",
                "Actions/RenderingSettings",
                "Actions/Selection",
                "Actions/Layers",
                "Actions/Filters",
                "Actions/FixtureGroups",
                "Actions/Materials",
                "Actions/Fixtures",
                "Actions/Universes"};
    }
    static std::set<std::string> Joined(std::initializer_list<std::set<std::string>> parts)
    {
        // The union drops duplicates silently, whereas the announcement count in the second test
        // adds up sizes. The sets therefore have to stay free of common labels.
        std::set<std::string> all;
        for (const auto& part : parts)
            all.insert(part.begin(), part.end());
        return all;
    }

    UserActions actions{FakeTranslate};
    RecordingHost host;
    // Held by pointer because it can only be made once SetUp has found a device; it stays null
    // when the test is skipped.
    std::unique_ptr<Core::Windows::Direct3D11::Adapter> adapter;
    std::unique_ptr<Model::Base::Project> project;
};

// Walks through the combinations of project and adapter on the same record, so each refresh also
// has to undo what the previous one enabled.
TEST_F(ActionStates, FollowTheProjectAndTheAdapter)
{
    // New and Open depend on the adapter alone: they are on without a project, and off as soon as
    // the adapter is missing.
    const std::set<std::string> sound{"Actions/NewProject", "Actions/OpenProject"};
    // Without a project, rule 2, Undo, Redo and Snapshots stay off; the view's own actions are never touched here.
    actions.UpdateActionStates(nullptr, adapter.get());
    EXPECT_EQ(EnabledOf(actions), Joined({Always(), sound}));
    // The two actions are on from the refresh before, so this one has to turn them off, not merely
    // leave them off.
    actions.UpdateActionStates(nullptr, nullptr);
    EXPECT_EQ(EnabledOf(actions), Always()) << "no adapter is no sound adapter";

    actions.UpdateActionStates(project.get(), adapter.get());
    EXPECT_EQ(EnabledOf(actions), Joined({Always(), sound, WithProject()}));

    // One undo group, then taken back: Undo, then Redo.
    {
        // The braces end the change scope before the states are refreshed, so the refresh sees a
        // finished undo group.
        Model::Base::Document::ChangeScope change(project.get());
        project->ProjectName.Set(String(u"Arena"), true);
    }
    actions.UpdateActionStates(project.get(), adapter.get());
    EXPECT_TRUE(actions.Undo.IsEnabled());
    EXPECT_FALSE(actions.Redo.IsEnabled());
    // Taking back the only group empties the undo side and fills the redo side, so both actions
    // have to swap their states at the next refresh.
    project->GetUndo().Undo();
    actions.UpdateActionStates(project.get(), adapter.get());
    EXPECT_FALSE(actions.Undo.IsEnabled());
    EXPECT_TRUE(actions.Redo.IsEnabled());

    // The project has existed all along, so it is the empty snapshot list that keeps this action
    // off; one snapshot is enough to turn it on.
    EXPECT_FALSE(actions.Snapshots.IsEnabled());
    project->Snapshots.AddWithoutUndo(new Model::Base::Snapshot(project.get()));
    actions.UpdateActionStates(project.get(), adapter.get());
    EXPECT_TRUE(actions.Snapshots.IsEnabled());
}

// Uses the recording host to check that hosts hear of a change and not of each refresh, then that
// an adapter error changes exactly two actions.
TEST_F(ActionStates, OnlyRealChangesAreAnnouncedAndADeviceErrorTurnsOffNewAndOpen)
{
    actions.UpdateActionStates(project.get(), adapter.get());
    // All actions start disabled, so each enabled one is told exactly once: 14 always on, 2 for
    // the adapter and 23 for the project make 39.
    EXPECT_EQ(host.told.size(), Always().size() + 2 + WithProject().size());
    // Without clearing, the 39 entries of the first refresh would hide whether the second one told
    // anything.
    host.told.clear();
    actions.UpdateActionStates(project.get(), adapter.get());
    EXPECT_EQ(host.told, std::vector<std::string>{}) << "nothing changed";

    // The adapter catches a device error (a lost context): the next refresh turns New and Open off, and only them.
    adapter->HandleError(0x0505);
    // New and Open have to go off even though no error report is waiting at this point.
    ASSERT_FALSE(adapter->IsErrorReportPending());
    actions.UpdateActionStates(project.get(), adapter.get());
    // Comparing the whole vector fixes the order, New before Open, and rules out repeats and any
    // third action.
    EXPECT_EQ(host.told, (std::vector<std::string>{"Actions/NewProject", "Actions/OpenProject"}));
    EXPECT_FALSE(actions.NewProject.IsEnabled());
    EXPECT_FALSE(actions.OpenProject.IsEnabled());
    EXPECT_TRUE(actions.SaveProject.IsEnabled());
}

// ---- The menu bar ----

// The native menu as text: items by label (with a tab and the shortcut text), "-" for separators, submenus as
// "caption[...]".
std::string Describe(Native::MenuHandle menu)
{
    // Walks the native menu by position and calls itself for submenus, so a menu holding only Exit
    // under File gives "Menus/File[Actions/Exit]". An empty menu gives an empty text.
    std::string text;
    for (int position = 0; position < Native::GetMenuItemCount(menu); ++position)
    {
        Native::MenuItem item;
        // An item that cannot be read ends the text with "?", which none of the expected texts
        // contain, so the comparison fails and shows where the walk stopped.
        if (!Native::GetMenuItem(menu, position, item))
            return text + "?";
        if (!text.empty())
            text += ", ";
        if (item.separator)
            text += "-";
        else if (item.submenu != Native::NoMenu)
            text += item.text + "[" + Describe(item.submenu) + "]";
        else
            text += item.text;
    }
    return text;
}

// A menu bar on which the submenus with some captions cannot be made.
class FailingMenu : public MainMenu
{
public:
    // Inside the initializer the inner name means the parameter, which is moved into the member of
    // the same name.
    explicit FailingMenu(std::set<std::string> failing) : failing(std::move(failing)) {}

protected:
    // Build runs after the object is fully constructed, so its calls reach this override, for
    // menus of the bar as well as nested ones such as the camera menu.
    Core::Windows::Menu* CreateSubmenu(Core::Windows::Menu& parent, const String& caption) override
    {
        // Captions arrive already translated, so the set has to hold them in FakeTranslate's form,
        // for example "Menus/Edit".
        if (failing.count(caption.ToUtf8String()) != 0)
            return nullptr;
        return MainMenu::CreateSubmenu(parent, caption);
    }

private:
    std::set<std::string> failing;
};

// The expected menu text is cut into pieces so that the tests can put it together with one submenu
// missing. A tab separates label and shortcut; the positions take Ctrl+5 to Ctrl+9 because Ctrl+1
// to Ctrl+4 belong to the swing actions.
const std::string CameraMenu =
    "SimulatorView/Camera[SimulatorView/SwingToTop\tCtrl+1, SimulatorView/SwingToFront\tCtrl+2, "
    "SimulatorView/SwingToSection\tCtrl+3, SimulatorView/SwingToSelection\tCtrl+4, -, "
    "SimulatorView/FocusSelection\tCtrl+F, SimulatorView/FocusAll\tCtrl+Shift+F, -, "
    "SimulatorView/PositionNr 1\tCtrl+5, SimulatorView/PositionNr 2\tCtrl+6, SimulatorView/PositionNr 3\tCtrl+7, "
    "SimulatorView/PositionNr 4\tCtrl+8, SimulatorView/PositionNr 5\tCtrl+9]";
// Same labels as the positions in the camera menu but no tab, because these actions have shortcut
// code 0.
const std::string StoreMenu =
    "SimulatorView/StoreCamera[SimulatorView/PositionNr 1, SimulatorView/PositionNr 2, SimulatorView/PositionNr 3, "
    "SimulatorView/PositionNr 4, SimulatorView/PositionNr 5]";
const std::string ViewTail =
    "-, Common/Grid\tCtrl+Shift+G, SimulatorView/Widgets\tCtrl+Shift+W, "
    "SimulatorView/HiddenObjects\tCtrl+Shift+H, SimulatorView/ProjectInformation\tCtrl+Shift+P, "
    "SimulatorView/FixtureInformation\tCtrl+Shift+I, "
    "SimulatorView/SelectionNavigator\tCtrl+Shift+N, -, SimulatorView/Fullscreen, "
    "SimulatorView/SaveImage\tCtrl+I";
// Ends with its own comma and blank, so the next submenu follows directly. The other pieces have
// none, and the tests add ", " between them.
const std::string ViewHead = "SimulatorView/TypeWireframe\tCtrl+W, SimulatorView/TypePlot\tCtrl+E, "
                             "SimulatorView/TypeLive\tCtrl+R, SimulatorView/TypeCustom\tCtrl+X, -, ";
const std::string FileMenu = "Menus/File[Actions/Exit]";
const std::string EditMenu =
    "Menus/Edit[SimulatorView/SelectAllActionGroup[SimulatorView/SelectAllByLayerAction\tCtrl+Shift+L, "
    "SimulatorView/SelectAllByTrussAdjacencyAction\tCtrl+Shift+J, SimulatorView/SelectAllByClosestTrussAction\t"
    "Ctrl+Shift+U, SimulatorView/SelectAllByFixtureType\tCtrl+Shift+T, "
    "SimulatorView/SelectAllByDrawingBlockNameAction\tCtrl+Shift+D, SimulatorView/SelectAllMotionControlled\t"
    "Ctrl+Shift+M], SimulatorView/SelectOnlyActionGroup[SimulatorView/SelectOnlyAnnotations\tCtrl+Shift+A], "
    "SimulatorView/DeselectAction\tCtrl+D]";
const std::string WindowAndHelp =
    "Menus/Window[Actions/Snapshots, Actions/RenderingSettings, Actions/Universes], Menus/Help[Actions/About]";

TEST(MainMenu, TheMenuTreeWithSeparatorsSubmenusAndShortcutTexts)
{
    // Declared before the menu so that it is destroyed after it: the menu's items carry the
    // addresses of these actions.
    UserActions actions(FakeTranslate);
    MainMenu menu;
    ASSERT_FALSE(menu.IsPopup());
    EXPECT_TRUE(menu.IsDetached());
    // The translate function is passed again because the menu needs captions of its own, such as
    // "Menus/File", that belong to no action.
    menu.Build(actions, FakeTranslate);
    EXPECT_EQ(Describe(menu.GetNativeMenu()), FileMenu + ", " + EditMenu + ", Menus/View[" + ViewHead + CameraMenu +
                                                  ", " + StoreMenu + ", " + ViewTail + "], " + WindowAndHelp);
    // The items are the record's own actions and follow their states.
    actions.Exit.SetEnabled(true);
    // Exit is reached in two steps: position 0 of the bar is the File menu, and position 0 of that
    // is Exit. It was enabled after Build, so a cleared Disabled bit proves that the native item
    // follows later changes.
    Native::MenuItem exit;
    Native::MenuItem file;
    ASSERT_TRUE(Native::GetMenuItem(menu.GetNativeMenu(), 0, file));
    ASSERT_TRUE(Native::GetMenuItem(file.submenu, 0, exit));
    EXPECT_EQ(exit.data, reinterpret_cast<std::uintptr_t>(&actions.Exit));
    EXPECT_EQ(exit.state & Native::MenuItemStates::Disabled, 0u);
}

// Makes one submenu fail at a time, one nested and two on the bar, and expects the rest of the
// tree unchanged, separators included.
TEST(MainMenu, ASubmenuThatCannotBeMadeIsLeftOutWithItsItems)
{
    const struct
    {
        const char* failing;
        std::string menu;
    } cases[] = {
        {"SimulatorView/Camera",
         FileMenu + ", " + EditMenu + ", Menus/View[" + ViewHead + StoreMenu + ", " + ViewTail + "], " + WindowAndHelp},
        {"Menus/Edit", FileMenu + ", Menus/View[" + ViewHead + CameraMenu + ", " + StoreMenu + ", " + ViewTail + "], " +
                           WindowAndHelp},
        {"Menus/File", EditMenu + ", Menus/View[" + ViewHead + CameraMenu + ", " + StoreMenu + ", " + ViewTail + "], " +
                           WindowAndHelp},
    };
    for (const auto& c : cases)
    {
        // Actions and menu are new for each case, so the host counts below come from this menu
        // alone.
        UserActions actions(FakeTranslate);
        FailingMenu menu({c.failing});
        menu.Build(actions, FakeTranslate);
        EXPECT_EQ(Describe(menu.GetNativeMenu()), c.menu) << c.failing;
        // The actions of a left-out submenu are shown by no menu.
        if (std::string(c.failing) == "SimulatorView/Camera")
        {
            // The hosts tell the two position lists apart where labels cannot: the camera action
            // has no host because its submenu is missing, while the store action with the same
            // label still has one.
            EXPECT_EQ(actions.SwingToTop.GetHosts().Count(), 0u);
            EXPECT_EQ(actions.CameraPositions[0].GetHosts().Count(), 0u);
            EXPECT_EQ(actions.StoreCameraPositions[0].GetHosts().Count(), 1u);
        }
    }
}

// ---- Shortcuts through the main menu ----

// The main window as the shortcut rules see it: the menu bar attached, a child with the focus; each update cycle
// enables the actions the test asks for, and every action offered is recorded and taken.
class MenuWindow : public Core::Windows::Window
{
public:
    // The actions are enabled before the base class runs, so its part of the cycle already sees
    // the new states. Nothing here disables an action again.
    void UpdateUserActions(Core::Windows::WindowHandle& window, Core::Windows::Window* menuOwner) override
    {
        for (UserAction* action : enabled)
            action->SetEnabled(true);
        Window::UpdateUserActions(window, menuOwner);
    }
    // Returning true reports the action as handled, and the base class is not called, so the test
    // only sees which action arrived.
    bool OnUserAction(UserAction& action) override
    {
        done.push_back(Name(action));
        return true;
    }
    std::vector<UserAction*> enabled;
    std::vector<std::string> done;
};

// Sets up a main window with the built menu bar and a focused child, then feeds it key presses.
// Tests call Enable first, then Press, then read the window's list of done actions.
class MainMenuShortcuts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        menu.Build(actions, FakeTranslate);
        window = new MenuWindow();
        ASSERT_TRUE(window->Create(Core::Windows::WindowHandle(), String(u"Main"), 0, 40, 40, 500, 400));
        window->SetMenu(&menu);
        child = new Core::Windows::Window();
        ASSERT_TRUE(child->Create(Core::Windows::WindowHandle(window->handle), String(),
                                  Core::Windows::WindowFlags::Child, 10, 10, 200, 200));
        Native::ShowWindow(window->handle, Native::ShowCommands::Show);
        // The focus goes to the child on purpose: the keys arrive there, yet the menu bar of the
        // main window has to answer them.
        Native::SetFocus(child->handle);
        WindowTests::Pump();
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp stopped early, so the window may be null or may never have
        // got a native handle.
        if (window != nullptr && Native::IsWindow(window->handle))
        {
            // The menu is a member of the fixture and lives longer than the window, so it is
            // detached before the window is destroyed.
            window->SetMenu(nullptr);
            window->Destroy();
        }
    }
    // Enables the actions at the next update cycle (the focus moving there and back starts one).
    void Enable(std::vector<UserAction*> list)
    {
        // The list has to be in place before the focus moves, because the update cycle reads it.
        // The child ends up with the focus again, as after SetUp.
        window->enabled = std::move(list);
        Native::SetFocus(window->handle);
        Native::SetFocus(child->handle);
        WindowTests::Pump();
    }
    // Modifiers go down before the key and are released after it, with messages pumped in between,
    // so the key is handled while they are still held.
    void Press(std::vector<int> modifiers, int key)
    {
        for (int modifier : modifiers)
            Native::Input::KeyDown(modifier);
        Native::Input::KeyDown(key);
        WindowTests::Pump();
        Native::Input::KeyUp(key);
        for (int modifier : modifiers)
            Native::Input::KeyUp(modifier);
        // Handles the releases too, so that no message of this press is left for the next one.
        WindowTests::Pump();
    }

    UserActions actions{FakeTranslate};
    MainMenu menu;
    MenuWindow* window = nullptr;
    Core::Windows::Window* child = nullptr;
};

constexpr int Ctrl = Native::Keys::Control;
constexpr int Shift = Native::Keys::Shift;

TEST_F(MainMenuShortcuts, OnlyEnabledActionsOfTheMenuBarAnswerTheirKeys)
{
    // Every action is enabled, also those that stand in no menu of the main window.
    Enable(std::vector<UserAction*>(actions.GetAll().begin(), actions.GetAll().end()));
    // Shows that Enable took effect. Otherwise the rows expecting nothing would pass just because
    // their actions were disabled.
    ASSERT_TRUE(actions.Undo.IsEnabled());
    const struct
    {
        std::vector<int> modifiers;
        int key;
        const char* action; // null: nothing is dispatched
    } cases[] = {
        {{Ctrl}, 'Z', nullptr}, // Undo stands in no menu
        {{}, Native::Keys::Delete, nullptr},
        {{}, Native::Keys::Return, nullptr},
        {{}, Native::Keys::F1, nullptr},
        {{}, Native::Keys::F1 + 1, nullptr},
        {{}, Native::Keys::F1 + 7, nullptr},
        {{Ctrl}, 'N', nullptr}, // New: in no menu either
        {{Ctrl}, 'D', "SimulatorView/DeselectAction"},
        {{Ctrl, Shift}, 'L', "SimulatorView/SelectAllByLayerAction"},
        {{Ctrl}, '1', "SimulatorView/SwingToTop"},
        {{Ctrl}, '5', "SimulatorView/PositionNr 1"},
        {{Ctrl}, '9', "SimulatorView/PositionNr 5"},
        {{Ctrl}, 'I', "SimulatorView/SaveImage"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        // Each row looks at its own press only; the comparison with the whole list also catches an
        // action dispatched twice.
        window->done.clear();
        Press(c.modifiers, c.key);
        EXPECT_EQ(window->done, c.action ? std::vector<std::string>{c.action} : std::vector<std::string>{});
    }
    // The five camera positions are the ones with Ctrl+5 to Ctrl+9; the store positions have no shortcut.
    for (std::uint32_t i = 0; i < UserActions::PositionCount; ++i)
    {
        // With i from 0 to 4 this gives 53 to 57, the same codes as rows 62 to 66 of the record
        // test.
        EXPECT_EQ(actions.CameraPositions[i].GetShortcut(), '5' + i);
        EXPECT_EQ(actions.StoreCameraPositions[i].GetShortcut(), 0);
    }
}

TEST_F(MainMenuShortcuts, ADisabledActionIgnoresItsKey)
{
    Enable({&actions.SwingToTop});
    // Guards the point of the test: the key below must meet a disabled action that does stand in
    // the menu.
    ASSERT_FALSE(actions.DeselectAction.IsEnabled());
    Press({Ctrl}, 'D');
    EXPECT_EQ(window->done, std::vector<std::string>{});
    // The counter-check: an enabled action answers through the same path, so the silence before
    // was due to the disabled state and not to keys getting lost.
    Press({Ctrl}, '1');
    EXPECT_EQ(window->done, std::vector<std::string>{"SimulatorView/SwingToTop"});
}

} // namespace
