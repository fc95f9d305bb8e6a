#pragma once

#include "Core/Destructable.h"
#include "Core/RegistryKey.h"
#include "Core/Types/AlternativesProperty.h"
#include "Core/Types/Collections/PtrArrayList.h"
#include "Core/Types/ColorProperty.h"
#include "Core/Types/ExpressionProperty.h"
#include "Core/Types/String.h"
#include "UI/Gx/RenderingContext.h"

#include <cstdint>
#include <vector>

namespace Application
{

class Translator;

// The user's settings and the settings keys of the program, all in the current user's store under
// "Software\Quorvex Systems AB\Quorvex 2020\...".
//
// Every setting is a typed property labelled with its phrase of section "OptionsWindow" (choices of yes/no
// settings with "Yes" and "No" of "Common"), made at its default. The options window edits them and saves them
// with Save; the start-up reads back what was saved (ReadSettings), taking a stored value only when it has the
// setting's own size and lies within its range or among its choices, so that a damaged or foreign value leaves the
// default in place.
class Configuration : public Core::Destructable
{
public:
    static constexpr const char16_t* MakerName = u"Quorvex Systems AB";
    static constexpr const char16_t* ProductName = u"Quorvex 2020";

    // An entry of the recent-project list. Nothing in this program fills the list, so it stays empty.
    class RecentProject : public Core::Destructable
    {
    public:
        explicit RecentProject(const Core::Types::String& path) : path(path) {}
        Core::Types::String path;
    };

    // One stored setting: its property (exactly one of the three is set), the name of its stored value and its
    // name in the options window (the phrase key of its label), which differ for "3DMouseNavigation" alone.
    struct Setting
    {
        Core::Types::AlternativesProperty* choice = nullptr;
        Core::Types::ColorProperty* colour = nullptr;
        Core::Types::ExpressionProperty* expression = nullptr;
        const char16_t* valueName = nullptr;
        const char16_t* name = nullptr;

        Core::Types::Property* GetProperty() const;
    };

    // Every setting at its default, in the order of the options window. The translator gives the labels and the
    // languages the "Language" choice offers; it must outlive the configuration.
    explicit Configuration(const Translator& translator);
    Configuration(const Configuration&) = delete;
    Configuration& operator=(const Configuration&) = delete;

    // Writes every setting: "Language" as the chosen language's ISO code (the value is deleted when the choice is
    // "use computer settings" or a language without a code), then the others in their order, each in its 4-byte
    // form. Failures are silent: a setting that cannot be written keeps its value here.
    void Save() const;
    // Takes back what Save wrote, silently (nobody is told). Values of the wrong size, out of range or not among
    // the choices are passed over; a stored language code that no language has leaves "Language" at its default.
    void ReadSettings();

    // What drawing reads of the settings (selection, highlight, grid and drawing-information colours, the plot
    // shadow strength); ReadSettings hands it to the renderer as well.
    UI::Gx::RenderingConfiguration GetRenderingConfiguration() const;

    // The settings in their order, "Language" first.
    const std::vector<Setting>& GetSettings() const { return settings; }
    // The property of the setting with the name (as the options window names it); null when none has it.
    Core::Types::Property* FindSetting(const Core::Types::String& name) const;

    // The key of the settings: "Software\{maker}\{product}\Configuration".
    static Core::RegistryKey CreateSettingsKey();
    // The key of a communication provider's own settings: "Software\{maker}\{product}\Provider {name}". The
    // communication manager reads each provider's settings from it at start and writes them back at its end.
    static Core::RegistryKey CreateProviderKey(const Core::Types::String& providerName);
    // Records the graphics adapter the program runs on: "StartupGPU" and "StartupGPUVersion" in the settings key.
    static void WriteStartupGPU(const Core::Types::String& description, const Core::Types::String& version);

    // Choices of "Measurements".
    enum MeasurementChoice : std::int32_t
    {
        MeasurementsUseSettings = 0,
        MeasurementsMetric = 1,
        MeasurementsImperial = 2,
    };

    Core::Types::AlternativesProperty Language;
    Core::Types::AlternativesProperty Measurements;
    Core::Types::AlternativesProperty IgnoreCDrive;
    Core::Types::AlternativesProperty CheckForUpdates;
    Core::Types::ColorProperty DrawingInformationColor;
    Core::Types::ColorProperty NavigatorColor;
    Core::Types::ColorProperty SelectionColor;
    Core::Types::ColorProperty HighlightColor;
    Core::Types::ExpressionProperty PlotTransformationShadowStrength;
    Core::Types::ColorProperty LabelColor;
    Core::Types::ColorProperty GridColor;
    Core::Types::ColorProperty GridHighlightColor;
    Core::Types::ColorProperty GridPaperColor;
    Core::Types::ColorProperty GridPaperHighlightColor;
    Core::Types::AlternativesProperty FreeFlightNavigation;
    Core::Types::AlternativesProperty DisableTrackpadPanoration;
    Core::Types::AlternativesProperty InvertZoom;
    Core::Types::AlternativesProperty ZoomToCursor;
    Core::Types::AlternativesProperty SlidingEdges;
    Core::Types::AlternativesProperty ThreeDMouseNavigation;
    Core::Types::AlternativesProperty LiveUpdateTransformations;
    Core::Types::AlternativesProperty NavigatorOnExternalSelection;
    Core::Types::ExpressionProperty RotationAnchorAngle;
    Core::Types::ExpressionProperty RotationAnchorLength;
    Core::Types::ExpressionProperty RotationSnapAngle;
    Core::Types::AlternativesProperty SupportFTDIDevices;

    Core::Types::Collections::PtrArrayList<RecentProject> RecentProjects; // owned; empty

private:
    const Translator& translator;
    std::vector<Setting> settings;
};

} // namespace Application
