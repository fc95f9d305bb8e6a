#pragma once

#include "Core/Types/Collections/PtrList.h"
#include "Core/Types/Property.h"
#include "Core/Types/String.h"
#include "Core/Windows/Layout.h"
#include "Core/Windows/Window.h"

#include <array>
#include <cstdint>

namespace Core::Windows::Controls
{
class PropertyList;
class PushButton;
class TabWindow;
} // namespace Core::Windows::Controls

namespace UI::Windows
{

// The modal window of the program's settings: the configuration's on the "General" tab, the FTDI switch and every
// communication provider's own settings on the "Connectivity" tab. The settings are edited in place and hold from
// the moment they change. The window only notices what needs a restart: when one of the six settings that take
// effect at the next start ("Language", "Measurements", "IgnoreCDrive", "FreeFlightNavigation",
// "DisableTrackpadPanoration", "SupportFTDIDevices") differs at close from its value at open, or any provider
// setting was changed at all, closing says so and saves the configuration. A colour and the like are kept in
// memory only, until such a save.
//
// The configuration is reached through the application's services (UI::Support::ApplicationServices::GetSetting and
// SaveConfiguration); "IgnoreCDrive" is kept and saved for the files it is stored in, and changes nothing here.
class OptionsWindow : public Core::Windows::Window, public Core::Types::PropertyHandler
{
public:
    static constexpr std::int32_t GeneralTab = 0;
    static constexpr std::int32_t ConnectivityTab = 1;
    static constexpr int Width = 500;
    static constexpr int Height = 700;
    static constexpr std::uint16_t CloseCommand = 1;
    static constexpr std::size_t WatchedCount = 6;
    static constexpr std::array<const char16_t*, WatchedCount> WatchedSettings = {
        u"Language",     u"Measurements", u"IgnoreCDrive", u"FreeFlightNavigation", u"DisableTrackpadPanoration",
        u"SupportFTDIDevices"};

    // One tab: its settings in a property list under their headings.
    class GroupTab : public Core::Windows::Window
    {
    public:
        // A child of the tab window; null when it cannot be made.
        static GroupTab* Create(OptionsWindow& options, std::int32_t group, Core::Windows::WindowHandle tabWindow);

        bool OnCreate(Core::Windows::WindowHandle& window) override;
        void OnSize(Core::Windows::WindowHandle& window, int width, int height) override;

        Core::Windows::Controls::PropertyList* GetPropertyList() const { return list; }
        std::int32_t GetGroup() const { return group; }

    private:
        GroupTab(OptionsWindow& options, std::int32_t group) : options(options), group(group) {}
        void FillGeneral();
        void FillConnectivity();
        // The configuration's setting of the name; false when the list refused it (a missing setting is passed
        // over).
        bool AddSetting(const char16_t* name);

        OptionsWindow& options;
        const std::int32_t group;
        Core::Windows::BoxLayout layout{1, 12};
        Core::Windows::Controls::PropertyList* list = nullptr;
    };

    // Shows the window modally over the owner, 500 x 700 and centred on it, with the tab of the index chosen;
    // returns once it has closed.
    static void Show(Core::Windows::WindowHandle owner, std::int32_t firstTab);

    // The tabs, the Close button and the minimum size; the watched values are taken.
    bool OnCreate(Core::Windows::WindowHandle& window) override;
    void OnSize(Core::Windows::WindowHandle& window, int width, int height) override;
    // Close (command 1) ends the modal run.
    void OnCommand(Core::Windows::WindowHandle& window, Core::Windows::WindowHandle control, std::uint16_t code,
                   std::uint16_t id) override;
    // The restart notice and the saving, when needed.
    void OnDestroy(Core::Windows::WindowHandle& window) override;

    // A provider setting changed.
    void PropertyChanged(Core::Types::Property& property) override;

    // Whether closing now would say that a restart is needed (and save).
    bool NeedsRestart() const;

    Core::Windows::Controls::TabWindow* GetTabWindow() const { return tabs; }
    GroupTab* GetGroupTab(std::int32_t group) const;
    Core::Windows::Controls::PushButton* GetCloseButton() const { return closeButton; }
    const Core::Windows::BoxLayout& GetLayout() const { return layout; }
    const Core::Types::Collections::PtrList<Core::Types::Property>& GetWatchedProperties() const { return watched; }
    bool IsProviderSettingChanged() const { return providerSettingChanged; }

    ~OptionsWindow() override;

private:
    explicit OptionsWindow(std::int32_t firstTab) : firstTab(firstTab) {}
    // The current choices of the watched settings (0 for one that is missing).
    std::array<std::int32_t, WatchedCount> ReadWatched() const;

    const std::int32_t firstTab;
    Core::Types::Collections::PtrList<Core::Types::Property> watched; // not owned
    bool providerSettingChanged = false;
    std::array<std::int32_t, WatchedCount> valuesAtOpen{};
    Core::Windows::BoxLayout layout{1, 12};
    Core::Windows::Controls::TabWindow* tabs = nullptr;
    GroupTab* groupTabs[2] = {nullptr, nullptr};
    Core::Windows::Controls::PushButton* closeButton = nullptr;
};

} // namespace UI::Windows
