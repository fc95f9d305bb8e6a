#pragma once
// What the windows of the user interface need of the application object: its texts, its communication manager, the
// renderer and the shared render resources it starts for the main window and the presentation file beside the
// program. The application shell lies
// above the UI library, which never includes it: the shell installs itself here at start-up and removes itself at
// shut-down.

#include "Core/Types/String.h"
#include "Core/Windows/WindowHandle.h"

#include <memory>

namespace Communication::Base
{
class Manager;
}
namespace Core::Types
{
class Property;
}
namespace Core::Windows::Direct3D11
{
class Adapter;
}
namespace Model::Base
{
class Project;
}
namespace Model::RealTime
{
class Manager;
}
namespace UI::Gx
{
class Renderer;
class RenderResources;
} // namespace UI::Gx

namespace UI::Support
{

// Requests that reach the main window through the application object: a second instance of the program asking for
// the window or for a file to be opened, and the application's own close request.
class ApplicationHandler
{
public:
    virtual ~ApplicationHandler() = default;
    virtual void Activate() = 0;
    virtual void OpenFile(const Core::Types::String& path) = 0;
    virtual void Close() = 0;
};

class ApplicationServices
{
public:
    virtual ~ApplicationServices() = default;

    // The phrase in the user's language, else in English; null when neither has it.
    virtual Core::Types::String Translate(const Core::Types::String& section,
                                          const Core::Types::String& phrase) const = 0;
    // The communication manager the project follows.
    virtual Communication::Base::Manager* GetCommunicationManager() const = 0;
    // The real-time manager the projects the windows open are simulated by; null: they are not.
    virtual Model::RealTime::Manager* GetRealTimeManager() const { return nullptr; }

    // Starts the graphics for the main window (shows nothing itself); false when the graphics cannot start.
    virtual bool InitializeGx(Core::Windows::WindowHandle window) = 0;
    // Releases what InitializeGx started; nothing when it stands no longer.
    virtual void FinalizeGx() = 0;
    // The graphics adapter the windows draw with (the renderer's); null before InitializeGx or after FinalizeGx.
    virtual Core::Windows::Direct3D11::Adapter* GetGraphicsAdapter() const = 0;
    // The renderer every view draws with, and the shared render resources with the render lock; null before
    // InitializeGx or after FinalizeGx (the render resources also when they could not be made).
    virtual UI::Gx::Renderer* GetRenderer() const { return nullptr; }
    virtual UI::Gx::RenderResources* GetRenderResources() const { return nullptr; }

    // The configuration's setting of a name (its phrase key of section "OptionsWindow", "Language" to
    // "SupportFTDIDevices"); null when there is none. The configuration keeps owning it, and a change of it holds
    // from the moment it is made, in memory, until SaveConfiguration writes it.
    virtual Core::Types::Property* GetSetting(const Core::Types::String& name) const
    {
        static_cast<void>(name);
        return nullptr;
    }
    // Writes every setting of the configuration to the settings store, which the next start reads back.
    virtual void SaveConfiguration() {}

    // The project of the presentation file beside the program; null when there is none or it cannot be read.
    virtual std::unique_ptr<Model::Base::Project> LoadPresentationFile() = 0;

    // Where the application's requests to the main window go (null: nowhere).
    virtual void SetApplicationHandler(ApplicationHandler* handler) = 0;

    // The installed services; null before the application object stands.
    static ApplicationServices* Get();
    static void Install(ApplicationServices* services);
};

} // namespace UI::Support
