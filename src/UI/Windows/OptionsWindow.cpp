/*
 * Builds the modal settings window, runs it and decides at its close whether to announce a
 * restart. Show creates the window, OnCreate makes the tab control, and each GroupTab fills its
 * own property list from the configuration or from the communication providers. Changes are
 * tracked in two ways: configuration settings by comparing values taken at open with those at
 * close, provider settings by a flag that PropertyChanged raises. NeedsRestart joins the two, and
 * OnDestroy acts on the answer. The destructor then detaches the window from the provider
 * properties it listened to.
 */
#include "UI/Windows/OptionsWindow.h"

#include "Communication/Base/Manager.h"
#include "Communication/Base/Provider.h"
#include "Core/Types/AlternativesProperty.h"
#include "Core/Windows/Controls/PropertyList.h"
#include "Core/Windows/Controls/PushButton.h"
#include "Core/Windows/Controls/TabWindow.h"
#include "Core/Windows/MessageLoop.h"
#include "Platform/Windowing/Dialogs.h"
#include "Platform/Windowing/Window.h"
#include "UI/Support/ApplicationServices.h"
#include "UI/Support/UIProperties.h"
#include "UI/Windows/PresentationWindow.h"

#include <new>

namespace UI::Windows
{

using Core::Types::Property;
using Core::Types::String;
using Core::Windows::WindowHandle;
using UI::Support::TranslatePhrase;
namespace Native = Platform::Windowing;

namespace
{
constexpr const char16_t* Section = u"OptionsWindow";

// The initializer_list does not own its names. They live as long as a Group variable that is
// brace-initialised in its declaration, so a copy must not outlast that variable.
struct Group
{
    const char16_t* heading;
    std::initializer_list<const char16_t*> settings;
};

// Looks the setting up anew on each call. Null means either that there are no application services
// or that GetSetting found nothing, and callers treat both alike.
Property* SettingOf(const char16_t* name)
{
    UI::Support::ApplicationServices* services = UI::Support::ApplicationServices::Get();
    return services != nullptr ? services->GetSetting(String(name)) : nullptr;
}
} // namespace

// ---- GroupTab ----

OptionsWindow::GroupTab* OptionsWindow::GroupTab::Create(OptionsWindow& options, std::int32_t group,
                                                         WindowHandle tabWindow)
{
    auto* tab = new (std::nothrow) GroupTab(options, group);
    if (tab == nullptr)
        return nullptr;
    // The qualified call is needed because GroupTab's own static Create hides the base class's.
    if (!tab->Window::Create(tabWindow, String(u""), Core::Windows::WindowFlags::Child, 0, 0, -1, -1))
        return nullptr;
    return tab;
}

bool OptionsWindow::GroupTab::OnCreate(WindowHandle&)
{
    layout.SetSpacing(6);
    list = Core::Windows::Controls::PropertyList::Create(WindowHandle(handle), nullptr);
    // The null check must come first, since the second operand reads list->handle. Returning false
    // here makes the tab's creation fail, so Create hands back null.
    if (list == nullptr || layout.AddWindow(WindowHandle(list->handle), {0, 0}, {1, 1}) == nullptr)
        return false;
    // Any group other than GeneralTab is filled as the connectivity tab.
    if (group == GeneralTab)
        FillGeneral();
    else
        FillConnectivity();
    return true;
}

bool OptionsWindow::GroupTab::AddSetting(const char16_t* name)
{
    Property* setting = SettingOf(name);
    return setting == nullptr || list->AddProperty(setting, false, false);
}

void OptionsWindow::GroupTab::FillGeneral()
{
    const Group groups[] = {
        {u"GeneralGlobal", {u"Language", u"Measurements", u"IgnoreCDrive", u"CheckForUpdates"}},
        {u"GeneralColors",
         {u"DrawingInformationColor", u"NavigatorColor", u"SelectionColor", u"HighlightColor",
          u"PlotTransformationShadowStrength", u"LabelColor"}},
        {u"GeneralGrid", {u"GridColor", u"GridHighlightColor", u"GridPaperColor", u"GridPaperHighlightColor"}},
        {u"GeneralNavigator",
         {u"FreeFlightNavigation", u"InvertZoom", u"ZoomToCursor", u"SlidingEdges", u"3DMouseNavigation",
          u"LiveUpdateTransformations", u"NavigatorOnExternalSelection", u"RotationAnchorAngle",
          u"RotationAnchorLength", u"RotationSnapAngle"}},
    };
    // The list is filled in order, so each heading has to go in before its settings. AddSetting's
    // result is not used: one missing or refused setting does not stop the rest.
    for (const Group& entry : groups)
    {
        list->AddHeading(TranslatePhrase(Section, entry.heading));
        for (const char16_t* name : entry.settings)
            AddSetting(name);
    }
}

void OptionsWindow::GroupTab::FillConnectivity()
{
    list->AddHeading(TranslatePhrase(Section, u"ConnectivityGlobal"));
    AddSetting(u"SupportFTDIDevices");

    UI::Support::ApplicationServices* services = UI::Support::ApplicationServices::Get();
    Communication::Base::Manager* manager = services != nullptr ? services->GetCommunicationManager() : nullptr;
    if (manager == nullptr)
        return;
    // Sorting works on this local list. Null entries are left out because the loop below calls
    // each provider without a check.
    Core::Types::Collections::PtrList<Communication::Base::Provider> providers;
    for (Communication::Base::Provider* provider : manager->GetProviders())
        if (provider != nullptr)
            providers.Append(provider);
    providers.Sort(Communication::Base::Provider::AlphabeticComparer());
    for (Communication::Base::Provider* provider : providers)
    {
        Core::Types::Collections::PtrList<Property> settings;
        provider->AddPropertyGroups(settings);
        // Skipped before the heading is added, so a provider without settings leaves no empty
        // section.
        if (settings.IsEmpty())
            continue;
        list->AddHeading(provider->GetName());
        for (Property* setting : settings)
        {
            // A setting the list refused is not listened to. For the others, Append comes before
            // AddHandler: the destructor detaches only what is in watched, so a handler added
            // without an entry would stay on the property after the window is gone.
            if (setting == nullptr || !list->AddProperty(setting, false, false))
                continue;
            // The window hears every change of what it shows; the properties stay the provider's.
            if (options.watched.Append(setting) != nullptr)
                setting->AddHandler(&options);
        }
    }
}

void OptionsWindow::GroupTab::OnSize(WindowHandle&, int width, int height)
{
    layout.Arrange(WindowHandle(handle), 0, 0, width, height);
}

// ---- OptionsWindow ----

void OptionsWindow::Show(WindowHandle owner, std::int32_t firstTab)
{
    auto* window = new (std::nothrow) OptionsWindow(firstTab);
    if (window == nullptr)
        return;
    // The window is gone when this returns, whether it could be made or not.
    window->ShowModal(owner, TranslatePhrase(Section, u"Title"), Core::Windows::WindowFlags::CenterOnParent, Width,
                      Height);
}

OptionsWindow::~OptionsWindow()
{
    // The properties can outlive this window, and each one still holding it as a handler would
    // call into a destroyed object.
    for (Property* property : watched)
        property->RemoveHandler(this);
}

std::array<std::int32_t, OptionsWindow::WatchedCount> OptionsWindow::ReadWatched() const
{
    // Starts as all zeros, and dynamic_cast passes null through, so a setting that is missing or
    // not an AlternativesProperty reads 0. It reads the same at open and at close and so does not
    // count as a change.
    std::array<std::int32_t, WatchedCount> values{};
    for (std::size_t i = 0; i < WatchedCount; ++i)
        if (const auto* choice = dynamic_cast<const Core::Types::AlternativesProperty*>(SettingOf(WatchedSettings[i])))
            values[i] = choice->GetValue();
    return values;
}

bool OptionsWindow::OnCreate(WindowHandle&)
{
    PresentationWindow::SetProgramIcon(WindowHandle(handle));
    layout.SetSpacing(7);
    tabs = Core::Windows::Controls::TabWindow::Create(WindowHandle(handle));
    // Without a tab control the window still opens, with only the Close button. Likewise a single
    // tab that cannot be made is left out below.
    if (tabs != nullptr)
    {
        const char16_t* titles[2] = {u"General", u"Connectivity"};
        for (std::int32_t group = GeneralTab; group <= ConnectivityTab; ++group)
        {
            groupTabs[group] = GroupTab::Create(*this, group, WindowHandle(tabs->handle));
            if (groupTabs[group] != nullptr)
                tabs->AddTab(WindowHandle(groupTabs[group]->handle), TranslatePhrase(Section, titles[group]));
        }
        tabs->SelectTab(firstTab);
        if (layout.AddWindow(WindowHandle(tabs->handle), {0, 0}, {1, 1}) == nullptr)
            return false;
    }
    Core::Windows::BoxLayout* row = layout.AddBoxLayout(0);
    if (row == nullptr)
        return false;
    // The row takes no share of spare height, which goes to the tabs with their {1, 1} weights.
    row->SetStretch(0, 0);
    closeButton = Core::Windows::Controls::PushButton::Create(WindowHandle(handle), TranslatePhrase(u"Common", u"Close"),
                                                              CloseCommand, 0, false);
    // The empty space with weight {1, 0} takes the row's spare width and so pushes the button to
    // the far end.
    if (closeButton == nullptr || row->AddSpace({0, 0}, {1, 0}) == nullptr ||
        row->AddWindow(WindowHandle(closeButton->handle), closeButton->GetPreferredSize(0), {0, 0}) == nullptr)
        return false;
    SetMinimumSizeFunction([this] { return layout.GetPreferredSize(WindowHandle(handle)); });
    // The baseline for NeedsRestart, taken before the window can be used to edit anything.
    valuesAtOpen = ReadWatched();
    return true;
}

void OptionsWindow::OnSize(WindowHandle&, int width, int height)
{
    layout.Arrange(WindowHandle(handle), 0, 0, width, height);
}

void OptionsWindow::OnCommand(WindowHandle& window, WindowHandle control, std::uint16_t code, std::uint16_t id)
{
    if (id == CloseCommand)
    {
        // The restart notice is left to OnDestroy, so it does not depend on this button being the
        // way out.
        EndModal();
        return;
    }
    Window::OnCommand(window, control, code, id);
}

bool OptionsWindow::NeedsRestart() const
{
    // Language going from 0 to 2 and back to 0 compares equal and needs no restart. A provider
    // setting changed and changed back still does, because the flag is not lowered again.
    return providerSettingChanged || ReadWatched() != valuesAtOpen;
}

void OptionsWindow::OnDestroy(WindowHandle& window)
{
    // Must run while the window object still exists, as it reads valuesAtOpen and the flag. Saving
    // follows once the message box call has returned.
    if (NeedsRestart())
    {
        Core::Windows::ShowMessageBox(WindowHandle(), TranslatePhrase(Section, u"RestartChangesMade"),
                                      TranslatePhrase(Section, u"Title"), Native::MessageBoxTypes::IconInformation);
        if (UI::Support::ApplicationServices* services = UI::Support::ApplicationServices::Get())
            services->SaveConfiguration();
    }
    Window::OnDestroy(window);
}

void OptionsWindow::PropertyChanged(Property&)
{
    // Which property changed does not matter: FillConnectivity attaches this handler to provider
    // settings only, not to SupportFTDIDevices, which is compared by value instead.
    providerSettingChanged = true;
}

OptionsWindow::GroupTab* OptionsWindow::GetGroupTab(std::int32_t group) const
{
    // The check keeps the index within the two-element array. The result can still be null for a
    // valid group whose tab could not be made.
    return group == GeneralTab || group == ConnectivityTab ? groupTabs[group] : nullptr;
}

} // namespace UI::Windows
