/*
 * Runs the program from the command line through the message loop to the end. Initialize builds
 * the services one on another and keeps them in a single application object; a step that fails
 * returns false and leaves whatever stands to Finalize, which tests each part and takes it down,
 * users before the things they use. The renderer has its own pair, InitializeGx and FinalizeGx,
 * since it is not made during Initialize. The stored environment can replace the display, the
 * embedded files, the adapter and the program path or make a chosen step fail, so it has to be set
 * before Initialize runs.
 */
#include "Application/Showdeck.h"

#include "Application/Configuration.h"
#include "Application/Translator.h"
#include "Communication/Base/Manager.h"
#include "Communication/Providers/Registration.h"
#include "Core/Concurrency/WorkerThread.h"
#include "Core/EmbeddedFiles.h"
#include "Core/IO/File.h"
#include "Core/Imaging/Video/WMFVideoFramework.h"
#include "Core/Log.h"
#include "Core/Thread.h"
#include "Core/Types/Expression.h"
#include "Core/Types/PrintableText.h"
#include "Core/Windows/Direct3D11/Adapter.h"
#include "Core/Windows/MessageLoop.h"
#include "Interoperability/WaveFront/ResourceImporter.h"
#include "Library/Archive.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Files/ProjectDeserializationContext.h"
#include "Model/Base/Resources/Resources.h"
#include "Model/RealTime/Manager.h"
#include "Model/RealTime/VideoMediaServer.h"
#include "Platform/System/Locale.h"
#include "Platform/System/Process.h"
#include "Platform/System/Thread.h"
#include "Platform/Windowing/Dialogs.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"
#include "Platform/Windowing/X11.h"
#include "UI/Gx/D3D11Renderer.h"
#include "UI/Gx/RenderResources.h"
#include "UI/Windows/PresentationWindow.h"

#include <atomic>
#include <cstdio>
#include <new>

namespace Application
{

using Core::Types::String;
namespace Native = Platform::Windowing;

namespace
{

const char16_t* const InitializeSource = u"Application::Showdeck::Initialize";
const char16_t* const FinalizeSource = u"Application::Showdeck::Finalize";
const char16_t* const InitializeGxSource = u"Application::Showdeck::InitializeGx";
const char16_t* const PresentationSource = u"Application::Showdeck::LoadPresentationFile";

// Null until Initialize has made the object, and null again once Finalize has taken it down. The
// atomic covers the pointer alone, not the lifetime of what it points to.
std::atomic<Showdeck*> application{nullptr};

// Made on first use, so that SetEnvironment can fill it before any application object exists.
Showdeck::Environment& StoredEnvironment()
{
    static Showdeck::Environment environment;
    return environment;
}

bool Faulty(StartupStep step)
{
    const Showdeck::Environment& environment = StoredEnvironment();
    // Without a fault hook no step is made to fail. Where the hook answers true, most callers just
    // skip the creation, and the null pointer left behind takes the same path as a real failure.
    return environment.fault && environment.fault(step);
}

void Note(const char16_t* source, const String& message)
{
    Core::Log(Core::LogInformation, String(source), message);
}

// A start-up failure: its box, with the caption and the text from section "Application".
bool Fail(const Showdeck& showdeck, const char16_t* messageKey)
{
    // Both texts come from the translator, so this serves only the steps after the translator's;
    // an earlier failure has to show its own text.
    const String section(u"Application");
    Core::Windows::ShowMessageBox(Core::Windows::WindowHandle(),
                                  showdeck.Translate(section, String(messageKey)),
                                  showdeck.Translate(section, String(u"StartupErrorTitle")),
                                  Native::MessageBoxTypes::Ok | Native::MessageBoxTypes::IconError);
    // The log gets the phrase key instead of the translated text, so that the entry reads the same
    // in every language. The result is false in every case, which lets a step end with "return
    // Fail(...)".
    Core::Log(Core::LogError, String(InitializeSource), String(u"Start-up failed: {0}").Format(String(messageKey)));
    return false;
}

} // namespace

// Replaces the whole environment, not single fields. Initialize reads the display choice and the
// embedded files once, so a later change to those has no effect on a running program.
void Showdeck::SetEnvironment(Environment environment)
{
    StoredEnvironment() = std::move(environment);
}

const Showdeck::Environment& Showdeck::GetEnvironment()
{
    return StoredEnvironment();
}

Showdeck::Showdeck()
{
    // Every window is sized for the DPI of its monitor.
    flags = 1;
}

// Frees none of the managers held by raw pointers; Finalize must have deleted them before it
// deletes the object.
Showdeck::~Showdeck() = default;

Showdeck* Showdeck::GetApplication()
{
    return application.load();
}

String Showdeck::GetProductName()
{
    return String(Configuration::ProductName);
}

// On false nothing is undone here: the caller must call Finalize, as RunProgram does. The steps
// depend on their order, since later ones use the translator, the configuration and the
// communication manager made before them.
bool Showdeck::Initialize(const String& applicationFolder)
{
    // 1. The worker pool.
    Core::Concurrency::StartWorkers();
    Note(InitializeSource,
         String(u"Started {0} worker threads").Format(Core::Concurrency::GetWorkerPoolState().workers));

    // 2. The application object: the display, the embedded files and the application folder.
    auto* showdeck = new (std::nothrow) Showdeck();
    // The global pointer is still null here, so Finalize will only stop the worker pool and close
    // the log.
    if (showdeck == nullptr)
        return false;
    // Published before anything else can fail, because Finalize finds the half-built object
    // through this pointer.
    application.store(showdeck);
    if (StoredEnvironment().useDisplay)
    {
        if (Native::StartBackend() != Native::Backend::X11)
        {
            // No box can be shown without a display.
            std::fprintf(stderr, "showdeck: no X display could be opened; set DISPLAY to the display to show on\n");
            Core::Log(Core::LogError, String(InitializeSource), String(u"No display could be opened"));
            return false;
        }
        // Set only once the display is open; Finalize stops X11 on the strength of this flag.
        showdeck->displayStarted = true;
    }
    const Core::EmbeddedFiles::Record* files = StoredEnvironment().embeddedFiles;
    // The environment's table goes before the built-in one. It must be in place before step 9,
    // which loads the built-in resources from it.
    Core::EmbeddedFiles::SetTable(files != nullptr ? files : Core::EmbeddedFiles::GetBuiltInTable());
    if (applicationFolder.IsNotNull())
        Core::Process::SetApplicationDirectory(applicationFolder);
    // From here on the installed services point to this object, so Finalize has to withdraw them
    // before deleting it.
    UI::Support::ApplicationServices::Install(showdeck);
    Note(InitializeSource, String(u"Application object created"));

    // 3. The translator; without it the box cannot be translated.
    if (!Faulty(StartupStep::Translator))
        showdeck->translator = Translator::Create();
    if (showdeck->translator == nullptr)
    {
        Core::Windows::ShowMessageBox(Core::Windows::WindowHandle(), String(u"Could not initialize translation support"),
                                      String(u"Startup error"),
                                      Native::MessageBoxTypes::Ok | Native::MessageBoxTypes::IconError);
        Core::Log(Core::LogError, String(InitializeSource), String(u"Start-up failed: translator"));
        return false;
    }
    Note(InitializeSource, String(u"Translator created"));

    // 4. The locale's measurement system and decimal character.
    const String measurement =
        String::FromLocaleInfo(Platform::System::Locale::User, Platform::System::LocaleInformation::Measurement);
    // Only the exact answer "1" means imperial; anything else, including no answer, means metric.
    Core::Types::Expression::SetImperial(measurement.Length() == 1 && measurement[0] == u'1');
    const String decimal =
        String::FromLocaleInfo(Platform::System::Locale::User, Platform::System::LocaleInformation::DecimalSeparator);
    // Only the first character of the locale's separator is used, and a full stop stands in when
    // the locale gives none.
    Core::Types::Expression::SetDecimalCharacter(decimal.Length() > 0 ? decimal[0] : u'.');
    Note(InitializeSource, String(u"Locale read"));

    // 5. The configuration, with what was saved; its measurement choice overrides the locale's.
    if (!Faulty(StartupStep::Configuration))
        showdeck->configuration = new (std::nothrow) Configuration(*showdeck->translator);
    if (showdeck->configuration == nullptr)
        return Fail(*showdeck, u"StartupConfigurationErrorMessage");
    // Has to come before the measurement choice is looked at, which would otherwise still be the
    // default.
    showdeck->configuration->ReadSettings();
    const std::int32_t measurements = showdeck->configuration->Measurements.GetValue();
    // With choice 0 the locale's system from step 4 stands. Choice 1 sets metric even under an
    // imperial locale, and choice 2 sets imperial.
    if (measurements != Configuration::MeasurementsUseSettings)
        Core::Types::Expression::SetImperial(measurements == Configuration::MeasurementsImperial);
    Note(InitializeSource, String(u"Configuration created"));

    // 6. Networking: the sockets need no start-up here.
    if (Faulty(StartupStep::Networking))
        return Fail(*showdeck, u"StartupNetworkingErrorMessage");
    // There is nothing to release behind this flag; it tells Finalize that the step was reached.
    showdeck->networkingStarted = true;
    Note(InitializeSource, String(u"Networking started"));

    // 7. The video framework with its device notification window, on this thread, whose loop serves that window.
    if (Faulty(StartupStep::VideoFramework) || !Core::Imaging::Video::WMFVideoFramework::Startup())
        return Fail(*showdeck, u"StartupVideoFrameworkErrorMessage");
    Note(InitializeSource, String(u"Video framework started"));

    // 8. The communication manager with every provider.
    Communication::Providers::RegisterProviders();
    // The providers are registered before the manager is created, because it is made with those it
    // finds. The FTDI choice is read once, here, so the configuration must already hold the saved
    // value.
    if (!Faulty(StartupStep::CommunicationManager))
        showdeck->communicationManager = Communication::Base::Manager::Create(
            &Configuration::CreateProviderKey, 0, showdeck->configuration->SupportFTDIDevices.GetValue() != 0);
    if (showdeck->communicationManager == nullptr)
        return Fail(*showdeck, u"StartupExternalConnectivityErrorMessage");
    Note(InitializeSource, String(u"Communication manager created"));

    // 9. The built-in resources, from the embedded files through the Wavefront importers.
    Interoperability::WaveFront::ResourceImporter importer;
    if (!Faulty(StartupStep::Resources))
        showdeck->resources = Model::Base::Resources::Create(importer);
    if (showdeck->resources == nullptr)
        return Fail(*showdeck, u"StartupLoadResourcesErrorMessage");
    // Installed before the real-time threads start, so that they find the resources in place.
    Model::Base::Resources::Install(showdeck->resources);
    Note(InitializeSource, String(u"Built-in resources loaded"));

    // 10. The real-time manager with the in-process media server "Video Players" (which joins the communication
    // manager's list, telling its handlers), then its threads: particle systems, mechanics, video. A thread that
    // does not start ends the start; the manager goes with the threads that did.
    Model::RealTime::Manager* realTime = nullptr;
    if (!Faulty(StartupStep::RealTime))
        realTime = new (std::nothrow) Model::RealTime::Manager(nullptr, StoredEnvironment().realTimeObserver);
    if (realTime != nullptr)
    {
        auto* server = new (std::nothrow) Model::RealTime::VideoMediaServer(*showdeck->communicationManager);
        // The manager takes ownership even if the allocation gave null; the raw pointer is used
        // afterwards only for the null test.
        realTime->SetVideoMediaServer(std::unique_ptr<Model::RealTime::VideoMediaServer>(server));
        // The null test comes first, so that no thread is started without a media server.
        if (server == nullptr || !realTime->Start())
        {
            // Deleting the manager also ends the threads that did start and frees the media server
            // it owns.
            delete realTime;
            realTime = nullptr;
        }
    }
    if (realTime == nullptr)
        return Fail(*showdeck, u"StartupRealtimeErrorMessage");
    // Stored only after a complete start, so Finalize never meets a manager that is half started.
    showdeck->realTimeManager = realTime;
    Note(InitializeSource, String(u"Real-time manager started"));

    // 11. Everything stands.
    Note(InitializeSource, String(u"Start-up complete"));
    return true;
}

// Serves a complete start, a failed one and the case where no application object was made. Each
// part is tested before it is taken down, and its pointer is cleared afterwards. The order must
// hold: a part goes before the ones it was built on.
void Showdeck::Finalize()
{
    if (Showdeck* showdeck = application.load())
    {
        // 1. The library archive.
        delete showdeck->libraryArchive;
        showdeck->libraryArchive = nullptr;
        // 2. The real-time manager: its threads stop (particle systems, mechanics, video), then its media server
        // goes.
        if (showdeck->realTimeManager != nullptr)
        {
            // Must come before step 4, because the media server was made with a reference to the
            // communication manager.
            delete showdeck->realTimeManager;
            showdeck->realTimeManager = nullptr;
            Note(FinalizeSource, String(u"Real-time manager deleted"));
        }
        // 3. The built-in resources; a user may still hold members of them.
        if (showdeck->resources != nullptr)
        {
            // Withdrawn before the delete, so that nobody can fetch a pointer to resources that
            // are already gone.
            Model::Base::Resources::Install(nullptr);
            delete showdeck->resources;
            showdeck->resources = nullptr;
            Note(FinalizeSource, String(u"Built-in resources deleted"));
        }
        // 4. The communication manager, which stops its threads and those of its providers.
        if (showdeck->communicationManager != nullptr)
        {
            // The manager writes the providers' settings back as it ends. Their keys come from a
            // static function, so this does not need the configuration object.
            delete showdeck->communicationManager;
            showdeck->communicationManager = nullptr;
            Note(FinalizeSource, String(u"Communication manager deleted"));
        }
        // 5, 6. The video framework and its notification window; networking.
        if (Core::Imaging::Video::WMFVideoFramework::NotificationWindow.load() != Native::NoWindow)
        {
            // The notification window itself shows whether step 7 succeeded; there is no flag for
            // it. The shutdown has to precede closing the display, to which the window belongs.
            Core::Imaging::Video::WMFVideoFramework::Shutdown();
            Note(FinalizeSource, String(u"Video framework shut down"));
        }
        if (showdeck->networkingStarted)
        {
            showdeck->networkingStarted = false;
            Note(FinalizeSource, String(u"Networking stopped"));
        }
        // 7. The configuration, not saved: only the options window saves it.
        if (showdeck->configuration != nullptr)
        {
            // The configuration keeps a reference to the translator, so it has to go first.
            delete showdeck->configuration;
            showdeck->configuration = nullptr;
            Note(FinalizeSource, String(u"Configuration deleted"));
        }
        // 8. The translator.
        if (showdeck->translator != nullptr)
        {
            delete showdeck->translator;
            showdeck->translator = nullptr;
            Note(FinalizeSource, String(u"Translator deleted"));
        }
        // 9. The application object. The renderer is normally gone with the main window; it must be gone before
        // the display it draws on.
        showdeck->FinalizeGx();
        // Withdrawn while the object still exists, so that no caller reaches it through the
        // services during or after its deletion.
        UI::Support::ApplicationServices::Install(nullptr);
        if (showdeck->displayStarted)
        {
            Native::X11::Stop();
            Note(FinalizeSource, String(u"Display closed"));
        }
        // Cleared before the delete, so that GetApplication gives null and not a pointer to a
        // deleted object.
        application.store(nullptr);
        delete showdeck;
        Note(FinalizeSource, String(u"Application object deleted"));
    }
    // 10. The worker pool, last.
    Core::Concurrency::StopWorkers();
    Note(FinalizeSource, String(u"Worker pool stopped"));
    // 11. The log.
    if (Core::IsLogEnabled())
    {
        // The log is closed after everything else so that the notes of all the steps above still
        // reach it.
        Core::SetLogSink(nullptr);
        Core::CloseLogFile();
        Core::SetLogEnabled(false);
    }
}

// Only creates the window and returns; RunProgram's loop then serves its messages.
void Showdeck::Start(int showMode, String projectPath)
{
    UI::Windows::PresentationWindow::Create(showMode, projectPath);
}

// Passes the request to the handler, as OpenFile and Close do. While no handler is set, such a
// request is dropped, not kept for later.
void Showdeck::Activate()
{
    if (handler != nullptr)
        handler->Activate();
}

void Showdeck::OpenFile(String path)
{
    if (handler != nullptr)
        handler->OpenFile(path);
}

void Showdeck::Close()
{
    if (handler != nullptr)
        handler->Close();
}

// Finalize deletes the application object, which is normally this very one, so nothing may use the
// object after this call.
void Showdeck::Shutdown()
{
    Finalize();
}

// Without a translator the result is a null string, not the phrase key, so callers must be ready
// for a missing text.
String Showdeck::Translate(const String& section, const String& phrase) const
{
    return translator != nullptr ? translator->Translate(section, phrase) : String();
}

// Null until InitializeGx has made the renderer, and null again after FinalizeGx.
Core::Windows::Direct3D11::Adapter* Showdeck::GetGraphicsAdapter() const
{
    return renderer ? renderer->GetAdapter() : nullptr;
}

// Can be called again: a renderer or render resources that already exist are kept, and only what
// is missing is made. It needs the configuration's key and the translator, but not the real-time
// manager. False means that drawing is not possible.
bool Showdeck::InitializeGx(Core::Windows::WindowHandle)
{
    // 1. The renderer, on the adapter of the environment or the system's.
    if (!renderer && !Faulty(StartupStep::Graphics))
    {
        // The unique pointer takes over the adapter that the hook makes, so the hook must give up
        // a newly made one and not keep ownership of it.
        const Environment& environment = StoredEnvironment();
        if (environment.createAdapter)
            renderer = UI::Gx::D3D11Renderer::Create(
                std::unique_ptr<Core::Windows::Direct3D11::Adapter>(environment.createAdapter()));
        else
            renderer = UI::Gx::D3D11Renderer::Create();
    }
    // One test covers a step made to fail, a renderer that could not be created and a renderer
    // without an adapter.
    Core::Windows::Direct3D11::Adapter* adapter = GetGraphicsAdapter();
    if (adapter == nullptr)
    {
        Core::Log(Core::LogError, String(InitializeGxSource), String(u"The renderer could not be started"));
        return false;
    }

    // 2, 3. Which adapter it is, in the log and in the settings.
    const Core::Windows::GxAdapter::Info info = adapter->GetInfo();
    // Version and date are used only when the adapter reports driver data.
    if (info.driverData)
    {
        String message(u"Running on {0}, driver version {1}, driver date {2}.");
        // Each call fills the next placeholder: the description goes to {0}, the version to {1}
        // and the date to {2}. The order of the calls must follow the numbers.
        message.Format(info.description).Format(info.driverVersion).Format(Core::FormatDate(info.driverDate));
        Note(InitializeGxSource, message);
        Configuration::WriteStartupGPU(info.description, info.driverVersion);
    }
    else
    {
        Note(InitializeGxSource, String(u"Running on {0}.").Format(info.description));
        // The version is written in this case too, so that one recorded for an earlier adapter
        // does not stay beside the new description.
        Configuration::WriteStartupGPU(info.description, String(u""));
    }

    // 4. A rasteriser on the processor draws every frame with it: warn once, then go on.
    Platform::Gpu::Device& device = adapter->GetDevice();
    // This only warns; the function goes on and can still succeed.
    if (device.IsSoftwareRasterizer())
    {
        String text(u"Using the software renderer {0}. Performance will be extremely poor.");
        text.Format(String::FromUtf8(device.GetRenderer()));
        Core::Windows::ShowMessageBox(Core::Windows::WindowHandle(), text,
                                      Translate(String(u"Application"), String(u"StartupWarningTitle")),
                                      Native::MessageBoxTypes::Ok | Native::MessageBoxTypes::IconWarning);
    }

    // 5. The shared render resources. Without them the renderer stays until FinalizeGx.
    if (!renderResources)
        renderResources = UI::Gx::RenderResources::Create(renderer.get());
    if (!renderResources)
    {
        Core::Log(Core::LogError, String(InitializeGxSource), String(u"The shared render resources could not be made"));
        return false;
    }
    Note(InitializeGxSource, String(u"Render resources created"));
    return true;
}

// The render resources were made with a plain pointer to the renderer, so they go first. Both
// parts are tested, which lets Finalize call this even if it has already been called.
void Showdeck::FinalizeGx()
{
    if (renderResources)
    {
        renderResources.reset();
        Note(FinalizeSource, String(u"Render resources deleted"));
    }
    if (renderer)
    {
        renderer.reset();
        Note(FinalizeSource, String(u"Renderer deleted"));
    }
}

String Showdeck::GetPresentationFilePath(const String& programPath)
{
    // The suffix is added, never exchanged: "/opt/demo" gives "/opt/demo.bin" and "/opt/demo.x"
    // gives "/opt/demo.x.bin". Without this test, an empty path would name a file called just
    // ".bin".
    if (programPath.IsEmpty())
        return String();
    String path(programPath);
    path.Append(String(u".bin"));
    return path;
}

// Null means either that there is no configuration or that no setting has the name. The property
// belongs to the configuration and is gone after Finalize.
Core::Types::Property* Showdeck::GetSetting(const String& name) const
{
    return configuration != nullptr ? configuration->FindSetting(name) : nullptr;
}

void Showdeck::SaveConfiguration()
{
    if (configuration != nullptr)
        configuration->Save();
}

// Gives null both when there is no presentation file and when it cannot be read; only the second
// case is logged. The caller owns the project.
std::unique_ptr<Model::Base::Project> Showdeck::LoadPresentationFile()
{
    String program = StoredEnvironment().programPath;
    // The running program's own path is looked up only when the environment names none.
    if (!program.IsNotNull())
        program = String::FromUtf8(Platform::System::GetProgramPath());
    const String path = GetPresentationFilePath(program);
    // A missing file is normal for a program without a presentation, so this returns without a log
    // entry.
    if (path.IsEmpty() || !Core::IO::File::Exists(path))
        return nullptr;
    Model::Base::ProjectDeserializationContext context;
    // Both managers come from Initialize, so loading belongs after a complete start.
    context.SetCommunicationManager(communicationManager);
    context.SetRealTimeManager(realTimeManager);
    Model::Base::Project::ReadError error;
    // The editing program's backup beside the file is never restored here.
    std::unique_ptr<Model::Base::Project> project = Model::Base::Project::Load(context, path, [] { return false; }, &error);
    if (!project)
        Core::Log(Core::LogError, String(PresentationSource),
                  String(u"The presentation file {0} could not be read (error {1}): {2}")
                      .Format(Core::Types::PrintableText(path))
                      .Format(error.code)
                      .Format(Core::Types::PrintableText(error.Describe())));
    return project;
}

// Every word that is not a known option is taken as the project path, and the last one wins: "a b"
// gives "b". The words must therefore not include the program's own name, and a misspelt option
// ends up as a path.
CommandLine ParseCommandLine(const std::vector<String>& words)
{
    CommandLine result;
    const String folderOption(u"-applicationDirectory"), testsOption(u"-runTests"), recentOption(u"-mru");
    for (std::size_t index = 0; index < words.size(); ++index)
    {
        const String& word = words[index];
        if (word == folderOption)
        {
            // The next word is consumed whatever it looks like, so "-applicationDirectory -mru"
            // names a folder "-mru" and does not ask for the recent project. As the last word, the
            // option is ignored.
            if (index + 1 < words.size())
                result.applicationFolder = words[++index];
        }
        else if (word == testsOption)
            continue;
        else if (word == recentOption)
            result.mostRecentProject = true;
        else
            result.projectPath = word;
    }
    return result;
}

int RunProgram(const std::vector<String>& words, int showMode)
{
    const Platform::System::ThreadId thread = Platform::System::GetCurrentThreadId();
    // Registered before the start-up, and unregistered on both ways out of this function.
    Core::Thread::RegisterRunningThread(thread);
    const CommandLine commandLine = ParseCommandLine(words);
    if (!Showdeck::Initialize(commandLine.applicationFolder))
    {
        // What started ends cleanly; the process then exits with the failure.
        Showdeck::Finalize();
        Core::Thread::UnregisterRunningThread(thread);
        return UI::Windows::PresentationWindow::ExitFailure;
    }
    Showdeck* showdeck = Showdeck::GetApplication();
    String projectPath = commandLine.projectPath.IsNotNull() ? commandLine.projectPath : String(u"");
    // This refers to a list inside the configuration, so it must not be used after Shutdown.
    const auto& recent = showdeck->GetConfiguration()->RecentProjects;
    // The option for the recent project overrides a path given on the command line, but only if
    // the list has an entry; otherwise the given path stands.
    if (commandLine.mostRecentProject && recent.Count() > 0 && recent[0] != nullptr)
        projectPath = recent[0]->path;
    showdeck->Start(showMode, projectPath);

    Native::Message message;
    while (Native::GetMessage(message))
    {
        // False means that the message needs nothing more, so it is neither translated nor
        // dispatched.
        if (!Core::Windows::PreTranslateMessage(message))
            continue;
        Native::TranslateMessage(message);
        Native::DispatchMessage(message);
    }
    // The message that ended the loop carries the exit code.
    const int exitCode = static_cast<int>(message.wParam);
    // Deletes the object behind this pointer, so only the exit code taken above is used from here
    // on.
    showdeck->Shutdown();
    Core::Thread::UnregisterRunningThread(thread);
    return exitCode;
}

} // namespace Application
