#pragma once

#include "Core/EmbeddedFiles.h"
#include "Core/Process.h"
#include "Core/Types/String.h"
#include "UI/Support/ApplicationServices.h"

#include <functional>
#include <memory>
#include <vector>

namespace Communication::Base
{
class Manager;
}
namespace Core::Windows::Direct3D11
{
class Adapter;
}
namespace Library
{
class Archive;
}
namespace Model::RealTime
{
class Manager;
class ThreadObserver;
}
namespace Model::Base
{
class Resources;
}
namespace UI::Gx
{
class Renderer;
class RenderResources;
}

namespace Application
{

class Configuration;
class Translator;

// The steps of the start-up in their order.
enum class StartupStep : int
{
    WorkerPool = 1,
    ApplicationObject = 2,
    Translator = 3,
    Locale = 4,
    Configuration = 5,
    Networking = 6,
    VideoFramework = 7,
    CommunicationManager = 8,
    Resources = 9,
    RealTime = 10,
    Graphics = 12, // started by the main window, after the start-up
};

// The application object: the running program, reached through GetApplication. It starts the process-wide services
// in a fixed order, owns them, hands control to the main window and tears everything down in the reverse order.
// Every other part reaches the translator, the configuration, the communication manager, the built-in resources,
// the real-time manager, the renderer and the shared render resources through it; the windows through
// UI::Support::ApplicationServices, which it installs.
//
// Every start-up failure shows its box (through Core::Windows::ShowMessageBox) and ends the start; the program then
// tears down what stands and exits with a failure code.
class Showdeck : public Core::Process, public UI::Support::ApplicationServices
{
public:
    using ApplicationHandler = UI::Support::ApplicationHandler;

    // Stand-ins that tests and benchmarks put in place of parts of the machine; the defaults are the real parts.
    struct Environment
    {
        // Asked before each step that can fail (translator, configuration, networking, video framework,
        // communication manager, real-time manager, graphics): true makes the step fail as if the system had
        // refused it.
        std::function<bool(StartupStep)> fault;
        // Makes the graphics adapter the renderer takes over; empty: the system's GPU device. Null: there is no
        // device, and the renderer cannot start.
        std::function<Core::Windows::Direct3D11::Adapter*()> createAdapter;
        // The embedded files the program searches; null: its own. The table must outlive the run.
        const Core::EmbeddedFiles::Record* embeddedFiles = nullptr;
        // Told as each real-time thread starts and ends (Model::RealTime::ThreadObserver), and may refuse a start;
        // null: none. It must outlive the run.
        Model::RealTime::ThreadObserver* realTimeObserver = nullptr;
        // The program file beside which the presentation file lies; null: the running program's file.
        Core::Types::String programPath;
        // Starts the display backend and refuses to run without a display. Off, the windows stay in the headless
        // backend, where the hooks of the dialogs answer for the user.
        bool useDisplay = true;
    };
    static void SetEnvironment(Environment environment);
    static const Environment& GetEnvironment();

    // Starts the services in order: the worker pool, the application object (the display backend, the embedded
    // files, the application folder: empty unless the command line gave one), the translator, the locale's units,
    // the configuration with the saved settings, networking, the video framework, the communication manager, the
    // built-in resources, and the real-time manager with the media server "Video Players" and its three threads.
    // Each step is logged at level 0. False at the first failure, after its box.
    static bool Initialize(const Core::Types::String& applicationFolder);
    // Tears down what stands, in the reverse order, and stops the worker pool last; safe without an application
    // object.
    static void Finalize();
    // The application object while it exists.
    static Showdeck* GetApplication();
    // "Quorvex 2020", the product-and-year name of the settings paths.
    static Core::Types::String GetProductName();

    // Opens the main window for the project the command line names (empty: none).
    void Start(int showMode, Core::Types::String projectPath) override;
    // Forwarded to the main window when it is there.
    void Activate() override;
    void OpenFile(Core::Types::String path) override;
    void Close() override;
    // Finalize.
    void Shutdown() override;

    Core::Types::String Translate(const Core::Types::String& section,
                                  const Core::Types::String& phrase) const override;
    Communication::Base::Manager* GetCommunicationManager() const override { return communicationManager; }
    Model::RealTime::Manager* GetRealTimeManager() const override { return realTimeManager; }
    // Starts the renderer on the graphics adapter, logs and records which adapter it is, warns once when it is a
    // software rasteriser, then makes the shared render resources. False when the renderer cannot start (the main
    // window then shows the graphics box) or the render resources cannot be made (the renderer then stays until
    // FinalizeGx). No shader variant is compiled here: the shader cache makes each at its first use.
    bool InitializeGx(Core::Windows::WindowHandle window) override;
    // Deletes the shared render resources, then the renderer.
    void FinalizeGx() override;
    // The renderer's adapter while the renderer stands.
    Core::Windows::Direct3D11::Adapter* GetGraphicsAdapter() const override;
    UI::Gx::Renderer* GetRenderer() const override { return renderer.get(); }
    UI::Gx::RenderResources* GetRenderResources() const override { return renderResources.get(); }
    // Reads the presentation file when it exists, with a fresh context and no backup recovery; null when it does
    // not exist or cannot be read (logged), and the main window then asks for a project.
    std::unique_ptr<Model::Base::Project> LoadPresentationFile() override;
    // The configuration's settings by their names in the options window, and their saving.
    Core::Types::Property* GetSetting(const Core::Types::String& name) const override;
    void SaveConfiguration() override;
    void SetApplicationHandler(ApplicationHandler* value) override { handler = value; }

    // The presentation file of a program file: its whole path with ".bin" added ("/opt/show.d/showdeck" gives
    // "/opt/show.d/showdeck.bin"); null for an empty path.
    static Core::Types::String GetPresentationFilePath(const Core::Types::String& programPath);

    Translator* GetTranslator() const { return translator; }
    Configuration* GetConfiguration() const { return configuration; }
    // The test cards, plot symbols, actor parts and spheres that the program carries.
    Model::Base::Resources* GetResources() const { return resources; }

private:
    Showdeck();
    ~Showdeck() override;

    ApplicationHandler* handler = nullptr;
    Translator* translator = nullptr;
    Configuration* configuration = nullptr;
    Communication::Base::Manager* communicationManager = nullptr;
    Model::RealTime::Manager* realTimeManager = nullptr;
    Library::Archive* libraryArchive = nullptr; // nothing in this program makes one
    Model::Base::Resources* resources = nullptr;
    // Set by InitializeGx; the render resources go before the renderer they were made with.
    std::unique_ptr<UI::Gx::Renderer> renderer;
    std::unique_ptr<UI::Gx::RenderResources> renderResources;
    bool displayStarted = false;
    bool networkingStarted = false;
};

// What the command line says: the words after the program's own path, compared exactly.
struct CommandLine
{
    Core::Types::String applicationFolder; // "-applicationDirectory" and the word after it; null when not given
    Core::Types::String projectPath;       // any other word; the last one wins; null when none
    bool mostRecentProject = false;        // "-mru"
};
CommandLine ParseCommandLine(const std::vector<Core::Types::String>& words);

// The program: the command line's words (without the program's own path), the start-up, the main window, the main
// loop and the shut-down. Returns the exit code: 0 when the program ended normally or the user cancelled choosing a
// project, 1 when it could not start or open its project.
int RunProgram(const std::vector<Core::Types::String>& words, int showMode);

} // namespace Application
