/*
 * Builds the window that edits one RenderingSettings node through a property list with two cells
 * and a Close button. Open creates the window first, then enters it in the registry, then attaches
 * the trigger and only then shows it, so a failure on the way leaves nothing on screen. The button
 * and a document change both end in Destroy, and OnDestroy takes back the registration and the
 * attachment.
 */
#include "UI/Windows/RenderingSettingsWindow.h"

#include "Core/Windows/Controls/PropertyList.h"
#include "Core/Windows/Controls/PushButton.h"
#include "Model/Base/Settings/RenderingSettings.h"
#include "Platform/Windowing/Window.h"
#include "UI/Support/ModelViewRegistry.h"
#include "UI/Support/UIProperties.h"
#include "UI/Windows/PresentationWindow.h"

#include <new>
#include <span>

namespace UI::Windows
{

using Core::Types::String;
using Core::Windows::WindowHandle;
using Model::Base::RenderingSettings;
using UI::Support::TranslatePhrase;
namespace Native = Platform::Windowing;

namespace
{
constexpr const char16_t* Section = u"RenderingSettingsDialog";
}

// The trigger gets a span over triggerCodes, not a copy made here. That member is declared before
// trigger, so it is already filled when the trigger is built; the two must keep that order in the
// class.
RenderingSettingsWindow::RenderingSettingsWindow(RenderingSettings* settings, UI::Support::ModelViewRegistry* registry)
    : settings(settings), registry(registry),
      trigger(new Model::Base::DocumentNodePropertiesTrigger(this, std::span<const std::uint32_t>(triggerCodes)))
{
}

RenderingSettingsWindow* RenderingSettingsWindow::Open(WindowHandle parent, RenderingSettings* settings,
                                                       UI::Support::ModelViewRegistry* registry)
{
    if (settings == nullptr || registry == nullptr)
        return nullptr;
    auto* window = new (std::nothrow) RenderingSettingsWindow(settings, registry);
    if (window == nullptr)
        return nullptr;
    // On failure the toolkit has deleted the window already.
    if (!window->Create(parent, TranslatePhrase(Section, u"Title"),
                        Core::Windows::WindowFlags::TopMost | Core::Windows::WindowFlags::CenterOnCursor, -1, -1, Width,
                        Height))
        return nullptr;
    // The entry is keyed by the settings node. When it is refused, registered is still false, so
    // the destruction below leaves the registry alone.
    if (!UI::Support::ModelViewRegistry::Register(registry->RenderingSettingsWindows, settings, window))
    {
        window->Destroy();
        return nullptr;
    }
    window->registered = true;
    window->trigger->Attach(settings);
    Native::ShowWindow(window->handle, Native::ShowCommands::Show);
    return window;
}

bool RenderingSettingsWindow::OnCreate(WindowHandle&)
{
    PresentationWindow::SetProgramIcon(WindowHandle(handle));
    // Without spacing of its own, the layout shows just the 7-pixel gap that is added between the
    // list and the button row.
    layout.SetSpacing(0);
    list = Core::Windows::Controls::PropertyList::Create(WindowHandle(handle), nullptr);
    if (list == nullptr)
        return false;
    list->Clear();
    list->AddHeading(TranslatePhrase(Section, u"Title"));

    auto* quality = new (std::nothrow) UI::Support::AlternativesUIProperty<RenderingSettings::Qualities>(
        TranslatePhrase(Section, u"Quality"), settings->Quality, nullptr);
    if (quality == nullptr)
        return false;
    // The numbers are what is written into the node's Quality, so they must stay as they are even
    // if the order of the choices changes. A project with quality 4 sees nine choices, another one
    // eight.
    quality->AddAlternative(TranslatePhrase(Section, u"QualityAutomaticQuality"), 1);
    quality->AddAlternative(TranslatePhrase(Section, u"QualityAutomaticBalanced"), 2);
    quality->AddAlternative(TranslatePhrase(Section, u"QualityAutomaticPerformance"), 3);
    // Offered only to a project that has it: the choice stays while this window is open.
    if (quality->GetValue() == AutomaticSimple)
        quality->AddAlternative(String(u"Automatic, simple"), AutomaticSimple);
    quality->AddAlternative(TranslatePhrase(u"Common", u"Ultra"), 11);
    quality->AddAlternative(TranslatePhrase(u"Common", u"High"), 12);
    quality->AddAlternative(TranslatePhrase(u"Common", u"Medium"), 13);
    quality->AddAlternative(TranslatePhrase(u"Common", u"Low"), 14);
    quality->AddAlternative(TranslatePhrase(u"Common", u"Minimal"), 15);
    // The list owns what it holds, also when it refuses to add it.
    if (!list->AddProperty(quality, true, false))
        return false;

    // SimulatorView::Paint reads this same Value2 in each frame, as the switch for the frame rate
    // statistics.
    auto* information = new (std::nothrow) UI::Support::CheckBoxUIProperty(
        TranslatePhrase(Section, u"QualityInformation"), settings->Value2, false, nullptr);
    if (information == nullptr || !list->AddProperty(information, true, false))
        return false;

    closeButton = Core::Windows::Controls::PushButton::Create(
        WindowHandle(handle), TranslatePhrase(u"Common", u"Close"), CloseCommand, 0, false);
    if (closeButton == nullptr)
        return false;
    // The list has stretch 1 in both directions and takes all the height that the gap and the
    // button row leave.
    if (layout.AddWindow(WindowHandle(list->handle), {0, 0}, {1, 1}) == nullptr ||
        layout.AddSpace({0, 7}, {0, 0}) == nullptr)
        return false;
    Core::Windows::BoxLayout* row = layout.AddBoxLayout(0);
    if (row == nullptr)
        return false;
    // The row keeps its height, and the stretching space before the button takes the spare width,
    // which pushes the button to the right edge.
    row->SetStretch(1, 0);
    if (row->AddSpace({0, 0}, {1, 0}) == nullptr ||
        row->AddWindow(WindowHandle(closeButton->handle), closeButton->GetPreferredSize(0), {0, 0}) == nullptr)
        return false;
    return true;
}

void RenderingSettingsWindow::OnSize(WindowHandle&, int width, int height)
{
    layout.Arrange(WindowHandle(handle), 0, 0, width, height);
}

void RenderingSettingsWindow::OnCommand(WindowHandle& window, WindowHandle control, std::uint16_t code,
                                        std::uint16_t id)
{
    if (id == CloseCommand)
    {
        Destroy();
        return;
    }
    Window::OnCommand(window, control, code, id);
}

void RenderingSettingsWindow::OnDestroy(WindowHandle& window)
{
    if (registered)
    {
        // The entry is removed only if it still names this window, so one that another window
        // holds for the same node stays.
        if (UI::Support::ModelViewRegistry::Find(registry->RenderingSettingsWindows, settings) == this)
            UI::Support::ModelViewRegistry::Unregister(registry->RenderingSettingsWindows, settings);
        registered = false;
    }
    trigger->Detach(settings);
    Window::OnDestroy(window);
}

// Destroy must be the last thing done with the window on either path, so nothing may be added
// after it that uses a member.
void RenderingSettingsWindow::HandleTrigger(const Model::Base::DocumentTrigger*, bool)
{
    if (Native::IsWindowOfCurrentThread(handle))
    {
        Destroy();
        return;
    }
    // The function is a lambda without captures, as a plain function pointer is posted; the window
    // travels as its first argument.
    PostCall([](void* window, void*) { static_cast<RenderingSettingsWindow*>(window)->Destroy(); }, this, nullptr);
}

} // namespace UI::Windows
