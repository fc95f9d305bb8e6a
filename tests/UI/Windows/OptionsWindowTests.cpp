/*
 * Opens the options window through its modal loop, plays scripted steps in it and checks the rows
 * listed, the size limit, the restart notice and the clamping of typed numbers. The fixture
 * registers three provider factories, makes a manager from them and installs application services
 * that lead the window to stand-alone test properties. A test hands its steps to the script owner,
 * which plays them while the window is open; the steps copy what they see into locals, and the
 * test judges these after the window has closed. Message boxes are recorded by a hook, so a
 * restart notice shows up as an entry in a list.
 */
#include "UI/Windows/OptionsWindow.h"

#include "Communication/Base/Manager.h"
#include "Communication/Base/Provider.h"
#include "Core/Types/AlternativesProperty.h"
#include "Core/Types/ColorProperty.h"
#include "Core/Types/Expression.h"
#include "Core/Types/ExpressionProperty.h"
#include "Core/Types/IntProperty.h"
#include "Core/Windows/Controls/PropertyList.h"
#include "Core/Windows/Controls/PushButton.h"
#include "Core/Windows/Controls/TabWindow.h"
#include "Model/Base/Project/Project.h"
#include "Platform/Windowing/Capture.h"
#include "Platform/Windowing/Dialogs.h"
#include "Platform/Windowing/Window.h"
#include "UI/Dialogs/DialogScript.h"
#include "UI/Support/ModelViewRegistry.h"
#include "UI/Support/PropertyListInput.h"
#include "UI/Windows/ToolPaneWindow.h"
#include "UI/Windows/UniversesToolPane.h"

#include "PaneTesting.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Core::Types::AlternativesProperty;
using Core::Types::Property;
using Core::Types::String;
using Core::Windows::WindowHandle;
using DialogTests::ScriptOwner;
using UI::Windows::OptionsWindow;
using WindowTests::Pump;
namespace Native = Platform::Windowing;

// The same value goes to Provider::Register and to Manager::Create; the two must agree for the
// manager to hold the providers registered here.
constexpr std::uint32_t TestProviders = 0x7fff0107;

// A provider of the tests: a whole number and a choice as its settings, or none.
class SettingsProvider : public Communication::Base::Provider
{
public:
    SettingsProvider(Communication::Base::Manager& manager, const char16_t* name, bool withSettings)
        : Provider(manager, String(name))
    {
        enabled.AddAlternative(String(u"Yes"), 1);
        enabled.AddAlternative(String(u"No"), 0);
        // Both properties exist either way. Without AddSetting the provider has no settings to
        // show, which is how "Mid" comes to have no heading on the connectivity tab.
        if (withSettings)
        {
            AddSetting(port, String(u"Port"));
            AddSetting(enabled, String(u"Enabled"));
        }
    }
    // Reports success without opening a device, so the tests need no hardware.
    bool Initialize() override { return true; }
    void Cleanup() override {}

    // Starts at 5 with a range of 1 to 100. The tests lean on both numbers: one sets 7 and goes
    // back to 5, another types 5000 and expects 100.
    Core::Types::IntProperty port{String(u"Port"), 5, 1, 100, nullptr};
    AlternativesProperty enabled{String(u"Enabled"), 1, nullptr, false};
};

// Made in this order: a later provider by name comes first; "Mid" has no settings.
Communication::Base::Provider* MakeZeta(Communication::Base::Manager& manager)
{
    return new SettingsProvider(manager, u"Zeta", true);
}
Communication::Base::Provider* MakeMid(Communication::Base::Manager& manager)
{
    return new SettingsProvider(manager, u"Mid", false);
}
Communication::Base::Provider* MakeAlpha(Communication::Base::Manager& manager)
{
    // The small first letter matters. By character code "Zeta" would come before "alpha", as
    // capitals precede small letters, so the expected order, alpha then Zeta, also shows that case
    // is ignored.
    return new SettingsProvider(manager, u"alpha", true);
}

// The configuration's settings as the options window names them, each labelled "label <name>".
class TestConfiguration
{
public:
    TestConfiguration()
    {
        // These strings are the keys of the settings map. A name expected in a tab or changed by a
        // test has to be here, spelled the same.
        const char* names[] = {"Language", "Measurements", "IgnoreCDrive", "CheckForUpdates",
                               "DrawingInformationColor", "NavigatorColor", "SelectionColor", "HighlightColor",
                               "PlotTransformationShadowStrength", "LabelColor", "GridColor", "GridHighlightColor",
                               "GridPaperColor", "GridPaperHighlightColor", "FreeFlightNavigation",
                               "DisableTrackpadPanoration", "InvertZoom", "ZoomToCursor", "SlidingEdges",
                               "3DMouseNavigation", "LiveUpdateTransformations", "NavigatorOnExternalSelection",
                               "RotationAnchorAngle", "RotationAnchorLength", "RotationSnapAngle",
                               "SupportFTDIDevices"};
        for (const char* name : names)
        {
            const std::string text(name);
            const String label = String::FromUtf8("label " + text);
            std::unique_ptr<Property> property;
            // The order of the tests decides the property's type: "Color" anywhere in the name
            // gives a colour, then a name starting with "Rotation" or "Plot" gives a number, and
            // the rest become choices. So "NavigatorColor" is a colour, while
            // "NavigatorOnExternalSelection" is a choice of 0, 1 or 2.
            if (text.find("Color") != std::string::npos)
                property = std::make_unique<Core::Types::ColorProperty>(label, Core::Types::Color(1, 2, 3, 0));
            else if (text.rfind("Rotation", 0) == 0 || text.rfind("Plot", 0) == 0)
                property = std::make_unique<Core::Types::ExpressionProperty>(
                    label, Core::Types::Expression::PlainNumber, 1.0f, 0.0f, 10.0f, nullptr);
            else
            {
                auto choice = std::make_unique<AlternativesProperty>(label, 0, nullptr, false);
                choice->AddAlternative(String(u"Zero"), 0);
                choice->AddAlternative(String(u"One"), 1);
                choice->AddAlternative(String(u"Two"), 2);
                property = std::move(choice);
            }
            // The plain pointer must be taken before the move below, which leaves the local
            // pointer null. The property itself stays where it is, so the address remains good.
            settings[text] = property.get();
            owned.push_back(std::move(property));
        }
    }
    // The name must be one that the constructor made a choice: the cast is unchecked, and an
    // unknown name would add a null entry to the map.
    AlternativesProperty& Choice(const std::string& name) { return *static_cast<AlternativesProperty*>(settings[name]); }

    // Borrowed pointers into the owned list, keyed by the bare name without "label ".
    std::map<std::string, Property*> settings;
    std::vector<std::unique_ptr<Property>> owned;
};

// GoogleTest builds a new fixture for each test, so tests share no settings. Within one test the
// settings outlive the window, and a second window opens on what the first one left.
class OptionsWindowTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder.Path().empty());
        // Moves the user's configuration folder into the temporary one, replacing an existing
        // value, before the manager and the services are set up.
        setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
        // Registered before the manager is made, in the reverse of the order by name, so a list in
        // order of making would not pass for a sorted one.
        for (auto factory : {&MakeZeta, &MakeMid, &MakeAlpha})
            Communication::Base::Provider::Register(factory, TestProviders);
        manager.reset(Communication::Base::Manager::Create(&ProviderTests::TestKey, TestProviders));
        ASSERT_NE(manager, nullptr);
        services.manager = manager.get();
        services.settings = configuration.settings;
        // Installs a pointer to a member of the fixture, with its manager and settings already
        // filled in; TearDown has to take it out before the fixture goes.
        UI::Support::ApplicationServices::Install(&services);
        // Answers at once with OK, so a message box does not hold up the script. The hook captures
        // the fixture and is removed in TearDown for that reason.
        Native::SetMessageBoxHook([this](const Native::MessageBoxRequest& request) {
            boxes.push_back(request);
            return Native::DialogResults::Ok;
        });
        owner = ScriptOwner::Make();
        ASSERT_NE(owner, nullptr);
    }
    void TearDown() override
    {
        // TearDown runs even when an assertion stopped SetUp early, so the owner may not have been
        // made.
        if (owner != nullptr)
            owner->Destroy();
        // Messages left over from the owner's end are served while the hook, the services and the
        // manager are still in place.
        Pump();
        Native::SetMessageBoxHook(nullptr);
        UI::Support::ApplicationServices::Install(nullptr);
        // The manager goes before its factories are unregistered, the reverse of the order in
        // SetUp.
        manager.reset();
        for (auto factory : {&MakeZeta, &MakeMid, &MakeAlpha})
            Communication::Base::Provider::Unregister(factory);
    }

    static OptionsWindow* Shown(Native::WindowHandle dialog)
    {
        // Gives null when the dialog is some other kind of window, which the callers can assert
        // on.
        return dynamic_cast<OptionsWindow*>(Core::Windows::Window::FromHandle(dialog));
    }
    static std::vector<std::string> Rows(OptionsWindow* window, std::int32_t tab)
    {
        std::vector<std::string> rows;
        // An item without a property is a heading and gets a "# " in front, so "# alpha" and
        // "Port" can be told apart in one flat list.
        for (auto* item : window->GetGroupTab(tab)->GetPropertyList()->GetItems())
            rows.push_back(item->property != nullptr ? item->property->GetName().ToUtf8String()
                                                     : "# " + item->caption.ToUtf8String());
        return rows;
    }
    SettingsProvider* Provider(const char* name) const
    {
        // The unchecked cast holds because the factories registered under TestProviders make
        // nothing but SettingsProvider objects.
        return static_cast<SettingsProvider*>(manager->FindProvider(String::FromUtf8(name)));
    }
    // Opens the window on a tab and plays the steps in it; the last step closes it with its Close button.
    void Run(std::int32_t tab, std::vector<ScriptOwner::Step> steps)
    {
        // Added after the caller's steps, so those find the window still open. The message carries
        // the button's command and handle, as a click on it would.
        steps.push_back([](Native::WindowHandle dialog) {
            Native::SendMessage(dialog, Native::Messages::Command, OptionsWindow::CloseCommand,
                                static_cast<std::intptr_t>(DialogTests::Control(dialog, OptionsWindow::CloseCommand)));
        });
        // Show is called from inside Play, so the steps run while this call is still waiting for
        // the window to close.
        owner->Play(std::move(steps), [tab](WindowHandle from) {
            OptionsWindow::Show(from, tab);
            return 0;
        });
        EXPECT_FALSE(owner->overran) << "the Close button ended the window";
        EXPECT_EQ(DialogTests::RunningDialog(), Native::NoWindow);
    }

    // Declared first and so destroyed last, after the manager and the services that may use the
    // folder.
    TestSupport::TemporaryFolder folder;
    std::unique_ptr<Communication::Base::Manager> manager;
    TestConfiguration configuration;
    PaneTesting::TestServices services;
    std::vector<Native::MessageBoxRequest> boxes;
    ScriptOwner* owner = nullptr;
};

} // namespace

// An assertion that fails in a step leaves the lambda, not the test. The locals therefore start
// with values that cannot pass, such as -1 for the selected tab and empty row lists.
TEST_F(OptionsWindowTests, TheTabsListTheSettingsUnderTheirHeadingsAndTheProvidersByName)
{
    std::vector<std::string> general, connectivity;
    std::int32_t selected = -1;
    Native::Rect outer{}, ownerRect{};
    Core::Types::Composite::Vector2i minimum{}, shrunk{};
    bool pageShown = false;
    Run(OptionsWindow::GeneralTab, {[&](Native::WindowHandle dialog) {
            OptionsWindow* window = Shown(dialog);
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(Native::GetWindowText(dialog), "OptionsWindow/Title");
            general = Rows(window, OptionsWindow::GeneralTab);
            connectivity = Rows(window, OptionsWindow::ConnectivityTab);
            selected = window->GetTabWindow()->GetSelectedIndex();
            pageShown = Native::IsWindowVisible(window->GetGroupTab(OptionsWindow::GeneralTab)->handle);
            outer = Native::GetWindowRect(dialog);
            ownerRect = Native::GetWindowRect(owner->handle);
            EXPECT_EQ(Native::GetWindowText(window->GetCloseButton()->handle), "Common/Close");
            const std::unique_ptr<Platform::Paint::Bitmap> picture = Native::CaptureWindow(dialog);
            ASSERT_TRUE(picture);
            // Goes to the working directory for a person to look at; the test checks that it can
            // be written, not what it shows.
            EXPECT_TRUE(Platform::Paint::WritePng(*picture, "OptionsWindowTests-general.png"));
            // Made smaller than its layout, it keeps the layout's size.
            minimum = window->GetMinimumSize();
            Native::MoveWindow(dialog, outer.left, outer.top, 50, 50, true);
            const Native::Rect after = Native::GetWindowRect(dialog);
            shrunk = {after.Width(), after.Height()};
        }});
    EXPECT_EQ(selected, 0);
    EXPECT_TRUE(pageShown);
    EXPECT_EQ(outer.Width(), 500);
    EXPECT_EQ(outer.Height(), 700);
    // Compares the horizontal centres. Halving whole numbers can lose half a pixel on either side,
    // hence the tolerance of 1.
    EXPECT_NEAR(outer.left + outer.Width() / 2, ownerRect.left + ownerRect.Width() / 2, 1);
    // Gives the next two checks their meaning: with a minimum of 50 or less, the 50 by 50 asked
    // for above would fit and no limit would be seen.
    EXPECT_GT(minimum.x, 50);
    EXPECT_GT(minimum.y, 50);
    EXPECT_EQ(shrunk.x, minimum.x);
    EXPECT_EQ(shrunk.y, minimum.y);
    // Of the 26 settings, 24 appear here under four headings; SupportFTDIDevices is on the other
    // tab and DisableTrackpadPanoration on neither.
    const std::vector<std::string> expectedGeneral = {
        "# OptionsWindow/GeneralGlobal", "label Language", "label Measurements", "label IgnoreCDrive",
        "label CheckForUpdates", "# OptionsWindow/GeneralColors", "label DrawingInformationColor",
        "label NavigatorColor", "label SelectionColor", "label HighlightColor",
        "label PlotTransformationShadowStrength", "label LabelColor", "# OptionsWindow/GeneralGrid", "label GridColor",
        "label GridHighlightColor", "label GridPaperColor", "label GridPaperHighlightColor",
        "# OptionsWindow/GeneralNavigator", "label FreeFlightNavigation", "label InvertZoom", "label ZoomToCursor",
        "label SlidingEdges", "label 3DMouseNavigation", "label LiveUpdateTransformations",
        "label NavigatorOnExternalSelection", "label RotationAnchorAngle", "label RotationAnchorLength",
        "label RotationSnapAngle"};
    EXPECT_EQ(general, expectedGeneral) << "the trackpad setting is watched but not shown";
    EXPECT_EQ(connectivity,
              (std::vector<std::string>{"# OptionsWindow/ConnectivityGlobal", "label SupportFTDIDevices", "# alpha",
                                        "Port", "Enabled", "# Zeta", "Port", "Enabled"}))
        << "by name, whatever the order of making; no heading without settings";
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(services.saves, 0);
}

TEST_F(OptionsWindowTests, OnlyAWatchedSettingThatDiffersAtCloseOrAnyProviderChangeAsksForARestart)
{
    struct Case
    {
        // Printed with a failure through SCOPED_TRACE, as the cases share one set of checks.
        const char* label;
        std::function<void(OptionsWindow*)> change;
        bool restart;
    };
    const std::vector<Case> cases = {
        {"nothing", [](OptionsWindow*) {}, false},
        {"language changed and back",
         [&](OptionsWindow*) {
             // Goes from 0 to 1 and back while the window is open. What counts is the value at
             // closing against the one at opening, so no restart is due.
             configuration.Choice("Language").SetValue(1, false);
             configuration.Choice("Language").SetValue(0, false);
         },
         false},
        {"a colour alone, chosen in its dialog",
         [&](OptionsWindow* window) {
             // Stands in for the user's choice in the colour dialog. The three channels are all 9,
             // so the later check of red holds whatever their order, and 9 differs from the
             // initial 1, 2 and 3.
             Native::SetColorDialogHook([](Native::ColorRequest& request) {
                 request.color = 0x090909;
                 return true;
             });
             PropertyListInput::Edit(*window->GetGroupTab(OptionsWindow::GeneralTab)->GetPropertyList(),
                                     configuration.settings["GridColor"]);
             Native::SetColorDialogHook(nullptr);
         },
         false},
        {"a setting that is not watched", [&](OptionsWindow*) { configuration.Choice("InvertZoom").SetValue(1, false); }, false},
        {"measurements", [&](OptionsWindow*) { configuration.Choice("Measurements").SetValue(2, false); }, true},
        {"FTDI support", [&](OptionsWindow*) { configuration.Choice("SupportFTDIDevices").SetValue(1, false); }, true},
        {"the trackpad, not shown", [&](OptionsWindow*) { configuration.Choice("DisableTrackpadPanoration").SetValue(1, false); },
         true},
        {"a provider setting set back",
         [&](OptionsWindow*) {
             // The same there-and-back change as with the language, 5 to 7 to 5, but for a
             // provider the change itself counts and the notice is due.
             Provider("Zeta")->port.SetValue(7, false);
             Provider("Zeta")->port.SetValue(5, false);
         },
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The choices outlive each window, so they return to 0 before the next one opens; a case
        // that sets 1 or 2 then makes a real difference. The grid colour is left out, as its new
        // value is checked after the loop.
        for (const char* name : {"Language", "Measurements", "SupportFTDIDevices", "DisableTrackpadPanoration",
                                 "InvertZoom"})
            configuration.Choice(name).SetValue(0, true);
        boxes.clear();
        services.saves = 0;
        Run(OptionsWindow::GeneralTab, {[&](Native::WindowHandle dialog) { c.change(Shown(dialog)); }});
        // Must be an assertion that stops the test, because the checks below read the first entry
        // of the list.
        ASSERT_EQ(boxes.size(), c.restart ? 1u : 0u);
        // Saving goes together with the notice: a colour or zoom change alone closes the window
        // without a save.
        EXPECT_EQ(services.saves, c.restart ? 1 : 0);
        if (c.restart)
        {
            EXPECT_EQ(boxes[0].text, "OptionsWindow/RestartChangesMade");
            EXPECT_EQ(boxes[0].caption, "OptionsWindow/Title");
            EXPECT_EQ(boxes[0].owner, Native::NoWindow);
            // The type is a set of flags, so the icon's bit is picked out and the others are left
            // open.
            EXPECT_NE(boxes[0].type & Native::MessageBoxTypes::IconInformation, 0u);
        }
    }
    // The colour is held in memory all the same.
    EXPECT_EQ(static_cast<Core::Types::ColorProperty*>(configuration.settings["GridColor"])->GetValue().red, 9);
    // The window left the providers' settings: a change now reaches no window that is gone (the sanitizer sees
    // to that).
    Provider("alpha")->enabled.SetValue(0, false);
}

TEST_F(OptionsWindowTests, AProviderNumberTypedOutOfRangeIsKeptInItsRangeByItsEditor)
{
    SettingsProvider* zeta = Provider("Zeta");
    ASSERT_NE(zeta, nullptr);
    std::int32_t selected = -1;
    Run(OptionsWindow::ConnectivityTab,
        {[&](Native::WindowHandle dialog) {
             OptionsWindow* window = Shown(dialog);
             ASSERT_NE(window, nullptr);
             selected = window->GetTabWindow()->GetSelectedIndex();
             EXPECT_FALSE(Native::IsWindowVisible(window->GetGroupTab(OptionsWindow::GeneralTab)->handle));
             // The modal loop handles the input between the steps.
             int x = 0, y = 0;
             PropertyListInput::ValuePoint(*window->GetGroupTab(OptionsWindow::ConnectivityTab)->GetPropertyList(),
                                           &zeta->port, x, y);
             // Time moves on before the two clicks but not between them, so they can count as a
             // double click; the next step expects the editor to be open.
             Native::Input::AdvanceTime(1000);
             Native::Input::Click(x, y);
             Native::Input::Click(x, y);
         },
         [&](Native::WindowHandle) {
             ASSERT_NE(zeta->port.GetEditBox(), nullptr);
             // Whether the digits replace the old 5 or join it, as 50005 or 55000, the number is
             // above the maximum of 100.
             for (char16_t c : std::u16string(u"5000"))
                 Native::Input::Char(c);
         },
         [&](Native::WindowHandle) { Native::Input::Key(Native::Keys::Return); },
         [&](Native::WindowHandle dialog) {
             const std::unique_ptr<Platform::Paint::Bitmap> picture = Native::CaptureWindow(dialog);
             ASSERT_TRUE(picture);
             EXPECT_TRUE(Platform::Paint::WritePng(*picture, "OptionsWindowTests-connectivity.png"));
         }});
    EXPECT_EQ(selected, OptionsWindow::ConnectivityTab);
    EXPECT_EQ(zeta->port.GetValue(), 100) << "never beyond its maximum";
    // The port went from 5 to 100, a provider change, which accounts for one restart notice.
    // Correcting the number adds no box of its own.
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(OptionsWindowTests, TheUniversesPaneOpensTheConnectivityTabOverTheMainWindow)
{
    // Declared before the pane set, as are the coordinator and the registry, so the objects lent
    // to the pane are destroyed after it.
    std::unique_ptr<Model::Base::Project> project = Model::Base::Project::Create(manager.get());
    ASSERT_NE(project, nullptr);
    UI::Support::ProjectCoordinator coordinator;
    UI::Support::ModelViewRegistry registry(nullptr);
    UI::Windows::ToolPaneSet panes;
    UI::Windows::ToolPaneWindow* window = panes.ShowUniversesPane(*owner, project.get(), &coordinator, &registry);
    ASSERT_NE(window, nullptr);
    Pump();
    auto* pane = static_cast<UI::Windows::UniversesToolPane*>(window->GetPane());
    std::int32_t selected = -1;
    Native::WindowHandle optionsOwner = Native::NoWindow;
    // Uses Play directly because Run would open the window itself; here the pane's own action has
    // to do it.
    owner->Play({[&](Native::WindowHandle dialog) {
                    selected = Shown(dialog)->GetTabWindow()->GetSelectedIndex();
                    optionsOwner = Native::GetOwner(dialog);
                    // Posted rather than sent, so the step can finish before the window handles
                    // the close.
                    Native::PostMessage(dialog, Native::Messages::Close, 0, 0);
                }},
                [&](WindowHandle) {
                    // Sends the action from the pane's table, as if the user had chosen it there.
                    return Core::Windows::Window::DispatchUserAction(WindowHandle(pane->GetTable()->handle),
                                                                     pane->ConnectivityOptions);
                });
    EXPECT_EQ(selected, OptionsWindow::ConnectivityTab);
    // The main window is the owner although the action started in the pane.
    EXPECT_EQ(optionsOwner, owner->handle);
    // Closes the pane and serves what that leaves in the queue while the project, coordinator and
    // registry still exist.
    panes.CloseAll();
    Pump();
}
