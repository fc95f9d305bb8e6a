#pragma once

#include "Core/Types/Ref.h"
#include "Core/Windows/Layout.h"
#include "Core/Windows/Window.h"
#include "Model/Base/Document/DocumentNode.h"
#include "Model/Base/Document/DocumentTrigger.h"

#include <cstdint>

namespace Core::Windows::Controls
{
class PropertyList;
class PushButton;
} // namespace Core::Windows::Controls
namespace Model::Base
{
class RenderingSettings;
}
namespace UI::Support
{
class ModelViewRegistry;
}

namespace UI::Windows
{

// A small window, owned by the main window and kept on top, that edits the project's rendering settings: the
// quality and whether the quality information is shown. Each cell writes into the document at once (one undo group
// per change) and follows the node whatever else changes it. There is one window per settings node: it stands in
// the model view registry while it is open, and closes by itself when its node is attached to or detached from
// the document.
class RenderingSettingsWindow : public Core::Windows::Window, public Model::Base::DocumentTriggerHandler
{
public:
    static constexpr int Width = 340;
    static constexpr int Height = 340;
    static constexpr std::uint16_t CloseCommand = 101;
    // The quality that is offered only to a project that already has it.
    static constexpr std::int32_t AutomaticSimple = 4;

    // Makes, registers and shows the window for the node, centred on the mouse cursor; null (nothing registered,
    // nothing attached) when the window cannot be made.
    static RenderingSettingsWindow* Open(Core::Windows::WindowHandle parent, Model::Base::RenderingSettings* settings,
                                         UI::Support::ModelViewRegistry* registry);

    // The list with a heading, the quality and the quality information, and the Close button below it.
    bool OnCreate(Core::Windows::WindowHandle& window) override;
    void OnSize(Core::Windows::WindowHandle& window, int width, int height) override;
    // Close destroys the window.
    void OnCommand(Core::Windows::WindowHandle& window, Core::Windows::WindowHandle control, std::uint16_t code,
                   std::uint16_t id) override;
    // Leaves the registry and detaches the trigger.
    void OnDestroy(Core::Windows::WindowHandle& window) override;
    // The node was attached or detached: the window goes (on its own thread; from another thread the destruction
    // is posted there, so the changing thread never waits for this one).
    void HandleTrigger(const Model::Base::DocumentTrigger* trigger, bool undoRedo) override;

    Model::Base::RenderingSettings* GetSettings() const { return settings; }
    Core::Windows::Controls::PropertyList* GetPropertyList() const { return list; }
    Core::Windows::Controls::PushButton* GetCloseButton() const { return closeButton; }
    const Core::Windows::BoxLayout& GetLayout() const { return layout; }

private:
    RenderingSettingsWindow(Model::Base::RenderingSettings* settings, UI::Support::ModelViewRegistry* registry);

    Model::Base::RenderingSettings* const settings;
    UI::Support::ModelViewRegistry* const registry;
    const std::uint32_t triggerCodes[1] = {Model::Base::NotifyCode::AttachedOrDetached};
    Core::Types::Ref<Model::Base::DocumentNodePropertiesTrigger> trigger;
    Core::Windows::BoxLayout layout{1, 12};
    Core::Windows::Controls::PropertyList* list = nullptr;
    Core::Windows::Controls::PushButton* closeButton = nullptr;
    bool registered = false;
};

} // namespace UI::Windows
