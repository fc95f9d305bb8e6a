#pragma once

#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Core/WindowThread.h"
#include "Core/Windows/Layout.h"
#include "Core/Windows/Window.h"
#include "UI/Support/ApplicationServices.h"
#include "UI/Support/ConsoleLink.h"
#include "UI/Support/MainMenu.h"
#include "UI/Support/ModelViewRegistry.h"
#include "UI/Support/ProjectCoordinator.h"
#include "UI/Support/UserActions.h"
#include "UI/Windows/ToolPaneWindow.h"

#include <cstdint>
#include <memory>

namespace Model::Base
{
class Project;
}

namespace UI::Windows
{

class SimulatorView;
class SnapshotPane;

// The one top-level window of the program: the program lives exactly as long as it does. Made once the start-up
// services stand, it starts the graphics, opens the project and shows it; when it goes, it tears the project and
// the graphics down and posts the quit message that ends the main loop, with the program's exit code.
//
// The view area holds the simulator view of the project's first view node, made on the "Simulator views" thread
// inside the main layout's margin; it always shows the project's information, and it has the keyboard focus
// whenever the main window itself would.
//
// The window owns the application's user actions and shows them in its menu bar; it carries out "Exit" and
// "Fullscreen" itself. It holds the project coordinator that its children share, the model view registry and the
// console link it makes for the project.
class PresentationWindow : public Core::Windows::Window, public UI::Support::ApplicationHandler
{
public:
    // Exit codes of the program as the main window ends it.
    static constexpr int ExitSuccess = 0;
    static constexpr int ExitFailure = 1;

    static constexpr int DefaultWidth = 1024;
    static constexpr int DefaultHeight = 768;
    // Margin of the main layout around the view, in 96-DPI pixels; none when maximised or full screen.
    static constexpr int Margin = 12;
    // The program's icon (resource icon 101), in the embedded file table.
    static constexpr const char* IconName = "Program/Icon101.png";
    // The timer that watches the graphics device, and its period.
    static constexpr std::uintptr_t DeviceTimer = 102;
    static constexpr unsigned DeviceTimerPeriod = 500;

    // Makes and shows the main window (the show command, or Show for 0) for the project named on the command line
    // (empty: none). False when there is no window; the main loop still ends, by the quit message the window's
    // destruction posts or, when the window could not even be made, by one posted here (exit code ExitFailure).
    static bool Create(int showMode, const Core::Types::String& projectPath);
    // Gives a window the program's icon (the picture's pixels, 0xAARRGGBB, as they are).
    static void SetProgramIcon(Core::Windows::WindowHandle window);

    // Sets the icon, starts the graphics (a box when they cannot start), starts the view thread, opens the project,
    // makes the console link and the view surface and starts the device timer; false at the first step that fails.
    bool OnCreate(Core::Windows::WindowHandle& window) override;
    void OnSize(Core::Windows::WindowHandle& window, int width, int height) override;
    // The focus that reaches the main window itself goes on to the view, so keys always reach it.
    void OnFocusChange(Core::Windows::WindowHandle& window) override;
    // The device timer: once the graphics adapter has caught a device error (and no modal loop is open anywhere),
    // the graphics-card notice is shown and then the action states are refreshed, once.
    void OnTimer(Core::Windows::WindowHandle& window, std::uintptr_t id) override;
    // The toolkit's cycle, then the states of the actions for the project; "Fullscreen" stays enabled.
    void UpdateUserActions(Core::Windows::WindowHandle& window, Core::Windows::Window* menuOwner) override;
    // "Exit" destroys the window; "Fullscreen" switches full screen on or off; "About" shows the about dialog;
    // "RenderingSettings" brings the project's settings window to the top, or opens it; "Universes" does the same
    // with the floating universes pane. False for every other action.
    bool OnUserAction(Core::Windows::UserAction& action) override;
    // Closes the tool panes, destroys the view, releases the console link, deletes the project, stops the view thread, releases the
    // graphics and posts the quit message with the exit code.
    void OnDestroy(Core::Windows::WindowHandle& window) override;

    // The project named on the command line, else the presentation file beside the program, else one the user
    // picks in the open dialog. Null when none opens: a file that does not load is reported in a box and logged
    // and sets the exit code to ExitFailure; cancelling the dialog leaves ExitSuccess.
    std::unique_ptr<Model::Base::Project> OpenProject();
    // Arranges the main layout over the client area: margin 12, 0 when the window is maximised or full screen
    // and no snapshot strip shows.
    void Relayout(int width, int height);

    // Requests of the application: the window comes to the front; a file to open is ignored (the open project
    // stays); closing destroys the window, which ends the program.
    void Activate() override;
    void OpenFile(const Core::Types::String& path) override;
    void Close() override;

    Model::Base::Project* GetProject() const { return project.get(); }
    UI::Support::UserActions& GetUserActions() { return userActions; }
    UI::Support::MainMenu& GetMainMenu() { return mainMenu; }
    UI::Support::ProjectCoordinator& GetProjectCoordinator() { return coordinator; }
    UI::Support::ModelViewRegistry* GetRegistry() const { return registry.Get(); }
    UI::Support::ConsoleLink* GetConsoleLink() const { return consoleLink.Get(); }
    ToolPaneSet& GetToolPanes() { return toolPanes; }
    SimulatorView* GetView() const { return view; }
    // The snapshot strip under the view; null when the project has no snapshots or it could not be made.
    SnapshotPane* GetSnapshotPane() const { return snapshotPane; }
    bool IsSnapshotBoxVisible() const { return snapshotBox != nullptr && !snapshotBox->IsHidden(); }
    Core::WindowThread* GetViewThread() const { return viewThread.get(); }
    const Core::Windows::BoxLayout& GetLayout() const { return layout; }
    int GetExitCode() const { return exitCode; }

    ~PresentationWindow() override;

private:
    explicit PresentationWindow(const Core::Types::String& projectPath);

    // Loads a project file with a fresh context and no backup recovery; a failure is shown, logged and ends the
    // program with ExitFailure.
    std::unique_ptr<Model::Base::Project> LoadProject(const Core::Types::String& path);
    // A box owned by nobody, with an error icon; counted as a modal interaction.
    void ShowError(const Core::Types::String& caption, const Core::Types::String& text);
    Core::Types::String Translate(const char16_t* section, const char16_t* phrase) const;
    // Full screen without the menu bar (and without the snapshot strip), or back to the window with its menu bar
    // and the strip as it was.
    void ToggleFullScreen();
    // With snapshots: the strip under the view, its first card played and "Snapshots" checked.
    void CreateSnapshotPane();
    void ToggleSnapshotBox();
    void ShowRenderingSettings();
    // Runs the project's deferred work (changes heard on other threads, such as a camera flown by DMX); the
    // project's queue posts this call when work arrives.
    void RunDeferredWork();

    UI::Support::ApplicationServices* services;
    Core::Types::String commandLineProject;
    Core::Types::Ref<UI::Support::ModelViewRegistry> registry;
    UI::Support::ProjectCoordinator coordinator;
    std::unique_ptr<Model::Base::Project> project;
    Core::Types::Ref<UI::Support::ConsoleLink> consoleLink;
    // The actions stand before the menu bar that shows them, so the menu leaves them before they go.
    UI::Support::UserActions userActions;
    UI::Support::MainMenu mainMenu;
    Core::Windows::BoxLayout layout{1, Margin};
    std::unique_ptr<Core::WindowThread> viewThread;
    SimulatorView* view = nullptr; // lives on the view thread; deleted with its native window
    // The strip's box in the main layout (owned by it) and the strip; null without snapshots.
    Core::Windows::BoxLayout* snapshotBox = nullptr;
    SnapshotPane* snapshotPane = nullptr; // deleted with its native window
    bool snapshotBoxVisibleBeforeFullScreen = false;
    int exitCode = ExitSuccess;
    // The floating tool panes and where they stood; they close before anything they show goes.
    ToolPaneSet toolPanes;
    bool graphicsWarningShown = false;
    bool switchingFullScreen = false;
    bool* creationReached = nullptr; // Create's flag: OnCreate ran, so the destruction ends the main loop
};

} // namespace UI::Windows
