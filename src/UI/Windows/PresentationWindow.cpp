#include "UI/Windows/PresentationWindow.h"

#include "Core/EmbeddedFiles.h"
#include "Core/Imaging/Image.h"
#include "Core/Log.h"
#include "Core/Types/AlternativesProperty.h"
#include "Core/Types/PrintableText.h"
#include "Core/Types/Ref.h"
#include "Core/Windows/Dialogs/FileRequest.h"
#include "Core/Windows/Direct3D11/Adapter.h"
#include "Core/Windows/GxWindow.h"
#include "Core/Windows/MessageLoop.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Files/ProjectDeserializationContext.h"
#include "Platform/Gpu/SwapChain.h"
#include "Platform/Gpu/Texture.h"
#include "Platform/Windowing/Dialogs.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"
#include "UI/Dialogs/AboutDialog.h"
#include "UI/Dialogs/VideoCardIssuesDialog.h"
#include "UI/Gx/RenderResources.h"
#include "UI/Gx/Renderer.h"
#include "UI/Windows/RenderingSettingsWindow.h"
#include "UI/Windows/SimulatorView.h"
#include "UI/Windows/SnapshotPane.h"

#include <algorithm>

namespace UI::Windows
{

using Core::Types::String;
using Core::Windows::WindowHandle;
namespace Native = Platform::Windowing;

namespace
{

const char16_t* const OpenProjectSource = u"UI::Windows::PresentationWindow::OpenProject";
const char16_t* const CreateSource = u"UI::Windows::PresentationWindow::OnCreate";

// A setting of the configuration that is on (any value but 0).
bool IsSettingOn(UI::Support::ApplicationServices* services, const char16_t* name)
{
    if (services == nullptr)
        return false;
    const auto* setting = dynamic_cast<const Core::Types::AlternativesProperty*>(services->GetSetting(String(name)));
    return setting != nullptr && setting->GetValue() != 0;
}

} // namespace

void PresentationWindow::SetProgramIcon(Core::Windows::WindowHandle window)
{
    const Core::EmbeddedFiles::Record* file = Core::EmbeddedFiles::Find(PresentationWindow::IconName);
    if (file == nullptr || file->size > 0xFFFFFFFFu)
        return;
    Core::Types::Ref<Core::Imaging::Image> image(Core::Imaging::Image::Decode(
        static_cast<const std::uint8_t*>(file->data), static_cast<std::uint32_t>(file->size), true));
    if (!image)
        return;
    auto icon = std::make_shared<Native::WindowIcon>();
    icon->width = static_cast<int>(image->GetWidth());
    icon->height = static_cast<int>(image->GetHeight());
    const std::uint32_t* pixels = image->GetPixels();
    icon->pixels.assign(pixels, pixels + std::size_t(image->GetWidth()) * image->GetHeight());
    Native::SetWindowIcon(window.handle, icon);
}

PresentationWindow::PresentationWindow(const String& projectPath)
    : services(UI::Support::ApplicationServices::Get()), commandLineProject(projectPath),
      userActions([this](const char16_t* section, const char16_t* phrase) { return Translate(section, phrase); })
{
    layout.SetSpacing(0);
}

PresentationWindow::~PresentationWindow() = default;

bool PresentationWindow::Create(int showMode, const String& projectPath)
{
    auto* window = new PresentationWindow(projectPath);
    window->registry = new UI::Support::ModelViewRegistry(window);
    window->mainMenu.Build(window->userActions, [window](const char16_t* section, const char16_t* phrase) {
        return window->Translate(section, phrase);
    });
    bool creationReached = false;
    window->creationReached = &creationReached;
    if (!window->Window::Create(WindowHandle(), String(u""), 0, Native::DefaultPosition, Native::DefaultPosition,
                                DefaultWidth, DefaultHeight))
    {
        // The window object is gone. Once OnCreate ran, the destruction has posted the quit message; before it, no
        // window ever existed and nothing else would end the main loop.
        if (!creationReached)
            Native::PostQuitMessage(ExitFailure);
        return false;
    }
    window->creationReached = nullptr;

    String title = window->project->ProjectName.Get();
    if (title.IsEmpty() && window->project->GetFile())
        title = window->project->GetFile()->GetPath();
    WindowHandle(window->handle).SetText(title);
    // Attaching the menu bar schedules the first refresh of the action states.
    window->SetMenu(&window->mainMenu);
    window->services->SetApplicationHandler(window);
    // Showing the window moves the focus, which waits for the view's thread, and this thread serves the calls
    // handed to it meanwhile: a close request among them destroys the window (its destruction ends the main loop).
    // Handles are never reused, so a handle that is gone means the object is gone too.
    const Native::WindowHandle self = window->handle;
    Native::ShowWindow(self, showMode == 0 ? Native::ShowCommands::Show : showMode);
    if (Native::IsWindow(self) && window->view != nullptr)
        Native::SetFocus(window->view->handle);
    return true;
}

String PresentationWindow::Translate(const char16_t* section, const char16_t* phrase) const
{
    return services != nullptr ? services->Translate(String(section), String(phrase)) : String();
}

void PresentationWindow::ShowError(const String& caption, const String& text)
{
    Core::Windows::ShowMessageBox(WindowHandle(), text, caption,
                                  Native::MessageBoxTypes::Ok | Native::MessageBoxTypes::IconError);
}

bool PresentationWindow::OnCreate(WindowHandle&)
{
    // Handled: the result decides whether the window is made.
    if (creationReached != nullptr)
        *creationReached = true;
    exitCode = ExitFailure;
    if (services == nullptr)
        return false;

    SetProgramIcon(WindowHandle(handle));

    if (!services->InitializeGx(WindowHandle(handle)))
    {
        ShowError(Translate(u"Application", u"StartupErrorTitle"),
                  Translate(u"Application", u"StartupGraphicsErrorMessage"));
        return false;
    }

    viewThread.reset(Core::WindowThread::CreateFrameThread(String(u"Simulator views")));
    if (!viewThread)
    {
        Core::Log(Core::LogError, String(CreateSource), String(u"The view thread could not be started"));
        return false;
    }

    exitCode = ExitSuccess;
    project = OpenProject();
    if (!project)
        return false;
    project->GetDeferralQueue()->SetWake([this] {
        WindowHandle(handle).PostCall(
            [](void* window, void*) { static_cast<PresentationWindow*>(window)->RunDeferredWork(); }, this, nullptr);
    });
    // Work queued while the project was read.
    RunDeferredWork();
    exitCode = ExitFailure;
    if (project->SimulatorViews.GetCount() == 0 || project->SimulatorViews[0] == nullptr)
    {
        const String path = project->GetFile() ? project->GetFile()->GetPath() : String(u"");
        Core::Log(Core::LogError, String(OpenProjectSource),
                  String(u"The project {0} has no view to show").Format(path));
        ShowError(Translate(u"MainWindow", u"ProjectErrorTitle"),
                  Translate(u"MainWindow", u"ProjectWithoutViewMessage").Format(path));
        return false;
    }

    consoleLink = UI::Support::ConsoleLink::Create(services->GetCommunicationManager(), project.get(), &coordinator);
    if (!consoleLink)
        return false;

    // The graphics stand: InitializeGx made both.
    SimulatorView::Parameters parameters;
    parameters.renderer = services->GetRenderer();
    parameters.resources = services->GetRenderResources();
    parameters.thread = viewThread.get();
    parameters.userActions = &userActions;
    parameters.coordinator = &coordinator;
    parameters.consoleLink = consoleLink.Get();
    parameters.project = project.get();
    parameters.node = project->SimulatorViews[0];
    UI::Support::ApplicationServices* settings = services;
    parameters.settings.freeFlightNavigation = [settings] { return IsSettingOn(settings, u"FreeFlightNavigation"); };
    parameters.settings.liveUpdateTransformations = [settings] {
        return IsSettingOn(settings, u"LiveUpdateTransformations");
    };
    parameters.settings.disableTrackpadPanoration = [settings] {
        return IsSettingOn(settings, u"DisableTrackpadPanoration");
    };
    parameters.settings.zoomToCursor = [settings] { return IsSettingOn(settings, u"ZoomToCursor"); };
    parameters.settings.navigatorOnExternalSelection = [settings] {
        return IsSettingOn(settings, u"NavigatorOnExternalSelection");
    };
    view = SimulatorView::Create(WindowHandle(handle), parameters);
    if (view == nullptr)
    {
        Core::Log(Core::LogError, String(CreateSource), String(u"The view could not be created"));
        return false;
    }
    view->AlwaysShowProjectInformation = true;
    layout.AddWindow(WindowHandle(view->handle), {0, 0}, {1, 1});
    CreateSnapshotPane();
    // The video players with a playlist and nothing current play their first entry.
    Model::Base::VideoPlayer::StartPlaylists(*project);
    Native::SetTimer(handle, DeviceTimer, DeviceTimerPeriod);
    exitCode = ExitSuccess;
    return true;
}

void PresentationWindow::CreateSnapshotPane()
{
    std::size_t snapshots = 0;
    {
        Model::Base::Document::ReadScope read(project->GetDocument());
        snapshots = project->Snapshots.GetCount();
    }
    if (snapshots == 0)
        return;
    snapshotBox = layout.AddBoxLayout(1);
    if (snapshotBox == nullptr)
        return;
    snapshotBox->SetSpacing(0);
    snapshotBox->SetStretch(0, 0);
    // A pane that cannot be made leaves the box empty: the window runs without it and nothing plays.
    SnapshotPane* pane = SnapshotPane::Create(WindowHandle(handle), project.get(), &coordinator);
    if (pane == nullptr)
    {
        Core::Log(Core::LogError, String(CreateSource), String(u"The snapshot pane could not be created"));
        return;
    }
    snapshotPane = pane;
    snapshotBox->AddSpace({0, 7}, {0, 0});
    snapshotBox->AddWindow(WindowHandle(pane->handle), {0, 127}, {1, 0});
    if (SnapshotPane::ContentView* content = pane->GetContentView())
    {
        const std::vector<SnapshotPane::Item>& items = content->GetItems();
        if (!items.empty() && items.front().snapshot != nullptr)
        {
            content->SetSelectedIndex(0);
            pane->GetPlayback()->Play(items.front().snapshot);
        }
    }
    userActions.Snapshots.SetChecked(true);
}

void PresentationWindow::ToggleSnapshotBox()
{
    if (snapshotBox == nullptr)
        return;
    const bool wasChecked = userActions.Snapshots.IsChecked();
    userActions.Snapshots.SetChecked(!wasChecked);
    snapshotBox->SetHidden(wasChecked);
    const Core::Types::Composite::Rectangle client = GetClientArea();
    Relayout(client.Right - client.Left + 1, client.Bottom - client.Top + 1);
}

void PresentationWindow::OnTimer(WindowHandle& window, std::uintptr_t id)
{
    if (id != DeviceTimer)
    {
        Window::OnTimer(window, id);
        return;
    }
    Core::Windows::Direct3D11::Adapter* adapter = services != nullptr ? services->GetGraphicsAdapter() : nullptr;
    if (adapter == nullptr || adapter->IsErrorReportPending() || graphicsWarningShown ||
        Core::Windows::ModalDepth.load() != 0)
        return;
    graphicsWarningShown = true;
    // The dialog runs its own message loop, in which this window can be closed and deleted; handles are never
    // reused, so a handle that is gone afterwards means this object is gone too.
    const auto self = handle;
    UI::Dialogs::VideoCardIssuesDialog::Show(WindowHandle(handle));
    if (!Native::IsWindow(self))
        return;
    userActions.UpdateActionStates(project.get(), adapter);
}

void PresentationWindow::UpdateUserActions(WindowHandle& window, Core::Windows::Window* menuOwner)
{
    Window::UpdateUserActions(window, menuOwner);
    userActions.UpdateActionStates(project.get(), services != nullptr ? services->GetGraphicsAdapter() : nullptr);
    userActions.Fullscreen.SetEnabled(true);
}

bool PresentationWindow::OnUserAction(Core::Windows::UserAction& action)
{
    if (&action == &userActions.Exit)
    {
        Destroy();
        return true;
    }
    if (&action == &userActions.Fullscreen)
    {
        ToggleFullScreen();
        return true;
    }
    if (&action == &userActions.Snapshots)
    {
        ToggleSnapshotBox();
        return true;
    }
    if (&action == &userActions.About)
    {
        UI::Dialogs::AboutDialog::Show(WindowHandle(handle));
        return true;
    }
    if (&action == &userActions.RenderingSettings)
    {
        ShowRenderingSettings();
        return true;
    }
    if (&action == &userActions.Universes)
    {
        toolPanes.ShowUniversesPane(WindowHandle(handle), project.get(), &coordinator, registry.Get());
        return true;
    }
    return false;
}

void PresentationWindow::ShowRenderingSettings()
{
    Model::Base::RenderingSettings* settings = project ? project->Rendering.Get() : nullptr;
    if (settings == nullptr || !registry)
        return;
    if (RenderingSettingsWindow* open =
            UI::Support::ModelViewRegistry::Find(registry->RenderingSettingsWindows, settings))
    {
        Native::SetWindowPos(open->handle, 0, 0, 0, 0, Native::PositionFlags::NoMove | Native::PositionFlags::NoSize);
        Native::SetFocus(open->handle);
        return;
    }
    RenderingSettingsWindow::Open(WindowHandle(handle), settings, registry.Get());
}

void PresentationWindow::ToggleFullScreen()
{
    // Switching waits for the view's thread, and this thread serves calls handed to it meanwhile: a request that
    // comes in then (the view's own "Fullscreen") is carried out once this switch is done.
    if (switchingFullScreen)
    {
        PostCall([](void* window, void*) { static_cast<PresentationWindow*>(window)->ToggleFullScreen(); }, this,
                 nullptr);
        return;
    }
    switchingFullScreen = true;
    if (!userActions.Fullscreen.IsChecked())
    {
        snapshotBoxVisibleBeforeFullScreen = IsSnapshotBoxVisible();
        if (snapshotBoxVisibleBeforeFullScreen)
            snapshotBox->SetHidden(true);
        SetFullScreen(true);
        // No menu bar in full screen: the menu object stays for the way back.
        SetMenu(nullptr);
        userActions.Fullscreen.SetChecked(true);
    }
    else
    {
        if (snapshotBoxVisibleBeforeFullScreen && snapshotBox != nullptr)
            snapshotBox->SetHidden(false);
        SetFullScreen(false);
        SetMenu(&mainMenu);
        userActions.Fullscreen.SetChecked(false);
    }
    switchingFullScreen = false;
}

std::unique_ptr<Model::Base::Project> PresentationWindow::OpenProject()
{
    if (!commandLineProject.IsEmpty())
        return LoadProject(commandLineProject);
    if (std::unique_ptr<Model::Base::Project> presentation = services->LoadPresentationFile())
        return presentation;

    String filter(u"{0} (*.k4p;*.bin)#*.k4p;*.bin#");
    filter.Format(Translate(u"FileTypes", u"QuorvexProjectFiles"));
    String path(u"");
    if (!Core::Windows::Dialogs::FileRequest::Open(WindowHandle(handle), Translate(u"MainWindow", u"OpenProject"),
                                                   filter, path))
        return nullptr;
    return LoadProject(path);
}

std::unique_ptr<Model::Base::Project> PresentationWindow::LoadProject(const String& path)
{
    Model::Base::ProjectDeserializationContext context;
    context.SetCommunicationManager(services->GetCommunicationManager());
    context.SetRealTimeManager(services->GetRealTimeManager());
    Model::Base::Project::ReadError error;
    // A damaged project is never replaced by the editing program's backup file.
    std::unique_ptr<Model::Base::Project> loaded = Model::Base::Project::Load(
        context, path, [] { return false; }, &error);
    if (loaded)
        return loaded;
    exitCode = ExitFailure;
    // Below the code, what went wrong and where the read stopped. The path and the reason come from outside (the
    // reason quotes the file), so their control characters are shown escaped.
    const String shownPath = Core::Types::PrintableText(path);
    const String reason = Core::Types::PrintableText(error.Describe());
    Core::Log(Core::LogError, String(OpenProjectSource),
              String(u"The project {0} could not be opened (error {1}): {2}")
                  .Format(shownPath)
                  .Format(error.code)
                  .Format(reason));
    String message = Translate(u"MainWindow", u"ProjectLoadErrorMessage").Format(shownPath).Format(error.code);
    message += u"\n\n";
    message += reason;
    ShowError(Translate(u"MainWindow", u"ProjectErrorTitle"), message);
    return nullptr;
}

void PresentationWindow::OnSize(WindowHandle&, int width, int height)
{
    Relayout(width, height);
}

void PresentationWindow::OnFocusChange(WindowHandle& window)
{
    if (view != nullptr && view->handle != Native::NoWindow && Native::GetFocus() == handle)
    {
        // Handled, so nothing of this object is touched afterwards: moving the focus waits for the view's thread,
        // and this thread serves the calls handed to it meanwhile, one of which may close this window.
        Native::SetFocus(view->handle);
        return;
    }
    Window::OnFocusChange(window);
}

void PresentationWindow::Relayout(int width, int height)
{
    const Core::Windows::Placement placement = GetPlacement();
    // Edge to edge when maximised or full screen, unless the snapshot strip shows below the view.
    layout.SetMargin(placement.State == 0 || IsSnapshotBoxVisible() ? Margin : 0);
    layout.Arrange(WindowHandle(handle), 0, 0, width, height);
}

void PresentationWindow::OnDestroy(WindowHandle& window)
{
    // The panes save their state into the project and leave the coordinator first.
    toolPanes.CloseAll();
    // The view goes on its own thread, before that thread stops.
    if (view != nullptr)
    {
        view->Destroy();
        view = nullptr;
    }
    // The strip's playback stops with it, before the project goes.
    if (snapshotPane != nullptr)
    {
        snapshotPane->Destroy();
        snapshotPane = nullptr;
    }
    Native::KillTimer(handle, DeviceTimer);
    // The link leaves the manager and the coordinator before the project it reads goes.
    consoleLink.Reset();
    if (project)
        project->GetDeferralQueue()->SetWake(nullptr);
    project.reset();
    viewThread.reset();
    if (services != nullptr)
    {
        services->FinalizeGx();
        // The application object must not reach a window that is gone.
        services->SetApplicationHandler(nullptr);
    }
    Native::PostQuitMessage(exitCode);
    Window::OnDestroy(window);
}

void PresentationWindow::RunDeferredWork()
{
    if (project)
        project->GetDeferralQueue()->Drain();
}

void PresentationWindow::Activate()
{
    if (handle == Native::NoWindow)
        return;
    Native::SetWindowPos(handle, 0, 0, 0, 0, Native::PositionFlags::NoMove | Native::PositionFlags::NoSize);
    Native::SetFocus(handle);
}

void PresentationWindow::OpenFile(const String&) {}

void PresentationWindow::Close()
{
    Destroy();
}

} // namespace UI::Windows
