#pragma once

// What the tests of the tool panes and the options window share: application services with a communication
// manager, a few English texts and the configuration's settings of a test; communication universes of a test's
// own; and a manager whose list changes can be waited for.

#include "Communication/Base/Manager.h"
#include "Communication/Base/Universe.h"
#include "Communication/Providers/ProviderFixture.h"
#include "Core/Types/AlternativesProperty.h"
#include "Core/Types/ColorProperty.h"
#include "Core/Types/ExpressionProperty.h"
#include "Core/Types/Property.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"
#include "Core/Windows/WindowFixture.h"
#include "Model/Base/Project/Project.h"
#include "Platform/Windowing/Window.h"
#include "UI/Support/ApplicationServices.h"
#include "UI/Support/ModelViewRegistry.h"
#include "UI/Support/ProjectCoordinator.h"
#include "UI/Windows/ToolPaneWindow.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PaneTesting
{

using Core::Types::String;

// The English texts the tests read; every other phrase shows as "section/phrase", so that a test sees which one
// was asked for.
class TestServices : public UI::Support::ApplicationServices
{
public:
    String Translate(const String& section, const String& phrase) const override
    {
        static const std::map<std::string, std::string> english = {
            {"DMXUniverse/ExternalUniverseAuto", "(auto)"},
            {"DMXUniverse/ExternalUniverseNo", "(no)"},
            {"DMXUniverse/SearchingForExternalUniverse", "Searching.."},
        };
        const std::string key = section.ToUtf8String() + "/" + phrase.ToUtf8String();
        const auto found = english.find(key);
        return String::FromUtf8(found != english.end() ? found->second : key);
    }
    Communication::Base::Manager* GetCommunicationManager() const override { return manager; }
    bool InitializeGx(Core::Windows::WindowHandle) override { return false; }
    void FinalizeGx() override {}
    Core::Windows::Direct3D11::Adapter* GetGraphicsAdapter() const override { return nullptr; }
    std::unique_ptr<Model::Base::Project> LoadPresentationFile() override { return nullptr; }
    void SetApplicationHandler(UI::Support::ApplicationHandler*) override {}
    Core::Types::Property* GetSetting(const String& name) const override
    {
        const auto found = settings.find(name.ToUtf8String());
        return found != settings.end() ? found->second : nullptr;
    }
    void SaveConfiguration() override { ++saves; }

    Communication::Base::Manager* manager = nullptr;
    std::map<std::string, Core::Types::Property*> settings;
    int saves = 0;
};

// A communication universe with the names a test gives it.
class TestUniverse : public Communication::Base::Universe
{
public:
    TestUniverse(Communication::Base::Manager& manager, const std::string& displayName, const std::string& shortName,
                 const std::string& path)
        : Universe(manager, Core::Types::Uuid::Create()), displayName(displayName), shortName(shortName), path(path)
    {
    }
    ~TestUniverse() override { Withdraw(); }

    String GetDisplayName() const override { return String::FromUtf8(displayName); }
    String GetShortName() const override { return String::FromUtf8(shortName); }
    String GetPath() const override { return String::FromUtf8(path); }

private:
    std::string displayName, shortName, path;
};

// A stand-in of the main window: a shown top-level window with the tool pane set, coordinator and registry that
// the main window hands to its panes.
struct PaneHost
{
    // Makes and shows the owner; false when it cannot be made.
    bool Start()
    {
        namespace Native = Platform::Windowing;
        owner = new Core::Windows::Window();
        if (!owner->Create(Core::Windows::WindowHandle(), String(u"Main"), 0, 0, 0, 1000, 700))
        {
            owner = nullptr;
            return false;
        }
        Native::ShowWindow(owner->handle, Native::ShowCommands::Show);
        WindowTests::Pump();
        return true;
    }
    // Closes the panes as the main window's end does, then the owner.
    void Stop()
    {
        panes.CloseAll();
        if (owner != nullptr && Platform::Windowing::IsWindow(owner->handle))
            owner->Destroy();
        owner = nullptr;
        WindowTests::Pump();
    }
    // "Universes" of the main window.
    UI::Windows::ToolPaneWindow* Show(Model::Base::Project* project)
    {
        UI::Windows::ToolPaneWindow* window = panes.ShowUniversesPane(*owner, project, &coordinator, &registry);
        WindowTests::Pump();
        return window;
    }
    const UI::Windows::ToolPaneSet::Slot& Slot() const { return panes.GetSlot(UI::Windows::ToolPaneSet::UniversesSlot); }

    UI::Support::ProjectCoordinator coordinator;
    UI::Support::ModelViewRegistry registry{nullptr};
    UI::Windows::ToolPaneSet panes;
    Core::Windows::Window* owner = nullptr;
};

} // namespace PaneTesting
