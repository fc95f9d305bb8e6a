/*
 * Holds the user's settings as typed properties and moves them between memory and the settings
 * key. The constructor makes each property at its default and then fills one table of pointers to
 * them; saving, reading back and looking up by name all walk that table, so a property missing
 * from it is neither stored nor found. The language is treated apart from the rest: in memory it
 * is a position in the translator's list, in the store an ISO code. Reading ends by handing the
 * renderer a copy of the values that drawing needs. The static functions that build keys need no
 * configuration object.
 */
#include "Application/Configuration.h"

#include "Application/Translator.h"
#include "Core/Types/Expression.h"

#include <cmath>
#include <cstring>

namespace Application
{

using Core::Types::AlternativesProperty;
using Core::Types::Color;
using Core::Types::Expression;
using Core::Types::String;

namespace
{

// Takes the translator as a parameter because the constructor calls it while the members are still
// being initialised. It serves the texts of single alternatives as well as the labels.
String Label(const Translator& translator, const char16_t* key)
{
    return translator.Translate(String(u"OptionsWindow"), String(key));
}

// "Yes" (1) before "No" (0).
void AddYesNo(const Translator& translator, AlternativesProperty& property)
{
    // The numbers matter more than the texts: they are what gets stored, and
    // GetRenderingConfiguration takes any value but 0 as yes.
    property.AddAlternative(translator.Translate(String(u"Common"), String(u"Yes")), 1);
    property.AddAlternative(translator.Translate(String(u"Common"), String(u"No")), 0);
}

// A stored 4-byte float within the property's range, taken silently; anything else keeps the value.
void ReadExpression(Core::Types::ExpressionProperty& property, const Core::RegistryKey& key, const String& name)
{
    // A failed read returns at once, so the property keeps the value it had.
    std::uint32_t bits = 0;
    if (!key.ReadInteger(name, bits))
        return;
    // The bits are copied, not converted: a stored 0x3F800000 becomes 1.0, whereas a plain cast
    // would give 1065353216.
    float stored = 0.0f;
    std::memcpy(&stored, &bits, 4);
    // The finite test is needed because NaN compares false with both bounds and would pass the
    // range test. For a range of 0 to 1, a stored 1.5 is refused while 0 and 1 themselves are
    // taken.
    if (!std::isfinite(stored) || stored < property.GetMinimum() || stored > property.GetMaximum())
        return;
    property.SetValue(stored, true);
}

// Calls the function of its kind for every setting stored in a 4-byte form, that is all but "Language", with the
// name of its stored value.
template <typename OnChoice, typename OnColour, typename OnExpression>
void ForEachBinarySetting(const std::vector<Configuration::Setting>& settings, const AlternativesProperty& language,
                          OnChoice onChoice, OnColour onColour, OnExpression onExpression)
{
    for (const Configuration::Setting& setting : settings)
    {
        // The language is recognised by the address of its property, so callers must pass the very
        // object that the table points to.
        if (setting.choice == &language)
            continue;
        // This is the stored name, not the one FindSetting compares; for the 3D mouse it is
        // "ThreeDxNavigation".
        const String name(setting.valueName);
        // An entry with neither a choice nor a colour is taken to be an expression without a
        // further test, so every entry in the table must have one of its three pointers set.
        if (setting.choice != nullptr)
            onChoice(*setting.choice, name);
        else if (setting.colour != nullptr)
            onColour(*setting.colour, name);
        else
            onExpression(*setting.expression, name);
    }
}

} // namespace

// The initialisers use the translator parameter; the member of the same name is declared after the
// properties and is not bound yet when they are made. The properties are built in the order of
// their declaration in the class, and the body then adds the alternatives and fills the table.
Configuration::Configuration(const Translator& translator)
    : Language(Label(translator, u"Language"), -1, nullptr, false),
      Measurements(Label(translator, u"Measurements"), MeasurementsUseSettings, nullptr, false),
      IgnoreCDrive(Label(translator, u"IgnoreCDrive"), 0, nullptr, false),
      CheckForUpdates(Label(translator, u"CheckForUpdates"), 1, nullptr, false),
      DrawingInformationColor(Label(translator, u"DrawingInformationColor"), Color(155, 255, 0, 0)),
      NavigatorColor(Label(translator, u"NavigatorColor"), Color(255, 0, 0, 0)),
      SelectionColor(Label(translator, u"SelectionColor"), Color(255, 0, 0, 0)),
      HighlightColor(Label(translator, u"HighlightColor"), Color(140, 84, 255, 0)),
      PlotTransformationShadowStrength(Label(translator, u"PlotTransformationShadowStrength"), Expression::Percentage,
                                       0.2f, 0.0f, 1.0f, nullptr),
      LabelColor(Label(translator, u"LabelColor"), Color(155, 255, 0, 0)),
      GridColor(Label(translator, u"GridColor"), Color(28, 47, 0, 0)),
      GridHighlightColor(Label(translator, u"GridHighlightColor"), Color(72, 121, 0, 0)),
      GridPaperColor(Label(translator, u"GridPaperColor"), Color(240, 240, 240, 0)),
      GridPaperHighlightColor(Label(translator, u"GridPaperHighlightColor"), Color(190, 190, 190, 0)),
      FreeFlightNavigation(Label(translator, u"FreeFlightNavigation"), 0, nullptr, false),
      DisableTrackpadPanoration(Label(translator, u"DisableTrackpadPanoration"), 0, nullptr, false),
      InvertZoom(Label(translator, u"InvertZoom"), 0, nullptr, false),
      ZoomToCursor(Label(translator, u"ZoomToCursor"), 1, nullptr, false),
      SlidingEdges(Label(translator, u"SlidingEdges"), 1, nullptr, false),
      ThreeDMouseNavigation(Label(translator, u"3DMouseNavigation"), 0, nullptr, false),
      LiveUpdateTransformations(Label(translator, u"LiveUpdateTransformations"), 1, nullptr, false),
      NavigatorOnExternalSelection(Label(translator, u"NavigatorOnExternalSelection"), 1, nullptr, false),
      RotationAnchorAngle(Label(translator, u"RotationAnchorAngle"), Expression::Angle, 15.0f, 2.0f, 30.0f, nullptr),
      RotationAnchorLength(Label(translator, u"RotationAnchorLength"), Expression::PlainNumber, 100.0f, 5.0f, 300.0f,
                           nullptr),
      RotationSnapAngle(Label(translator, u"RotationSnapAngle"), Expression::Angle, 5.0f, 0.1f, 45.0f, nullptr),
      SupportFTDIDevices(Label(translator, u"SupportFTDIDevices"), 1, nullptr, false), translator(translator)
{
    // -1 stands for following the computer's settings. It cannot clash with a language, since
    // those are numbered from 0.
    Language.AddAlternative(Label(translator, u"LanguageUseSettings"), -1);
    std::int32_t index = 0;
    // A null entry still gets an alternative and uses up a number, so that value 3 always means
    // entry 3 of the translator's list. Save and ReadSettings both depend on this match.
    for (const Translator::Language* language : translator.GetLanguages())
        Language.AddAlternative(language != nullptr ? language->name : String(u""), index++);

    Measurements.AddAlternative(Label(translator, u"MeasurementsUseSettings"), MeasurementsUseSettings);
    Measurements.AddAlternative(Label(translator, u"MeasurementsMetric"), MeasurementsMetric);
    Measurements.AddAlternative(Label(translator, u"MeasurementsImperial"), MeasurementsImperial);
    ThreeDMouseNavigation.AddAlternative(Label(translator, u"3DMouseNavigationCamera"), 0);
    ThreeDMouseNavigation.AddAlternative(Label(translator, u"3DMouseNavigationObject"), 1);
    // Only choices whose values are yes and no belong in this list; the three with alternatives of
    // their own were filled above.
    for (AlternativesProperty* yesNo : {&IgnoreCDrive, &CheckForUpdates, &FreeFlightNavigation,
                                        &DisableTrackpadPanoration, &InvertZoom, &ZoomToCursor, &SlidingEdges,
                                        &LiveUpdateTransformations, &NavigatorOnExternalSelection, &SupportFTDIDevices})
        AddYesNo(translator, *yesNo);

    // The table keeps pointers to members of this object, which is why the class must not be
    // copied: a copy's table would point into the original. Without a separate stored name, the
    // setting's name serves for both.
    auto choice = [this](AlternativesProperty& property, const char16_t* name, const char16_t* valueName = nullptr) {
        settings.push_back(Setting{&property, nullptr, nullptr, valueName != nullptr ? valueName : name, name});
    };
    auto colour = [this](Core::Types::ColorProperty& property, const char16_t* name) {
        settings.push_back(Setting{nullptr, &property, nullptr, name, name});
    };
    auto expression = [this](Core::Types::ExpressionProperty& property, const char16_t* name) {
        settings.push_back(Setting{nullptr, nullptr, &property, name, name});
    };
    // The order of these calls is the order GetSettings shows and Save writes. A new setting needs
    // a call here besides its member and its initialiser.
    choice(Language, u"Language");
    choice(Measurements, u"Measurements");
    choice(IgnoreCDrive, u"IgnoreCDrive");
    choice(CheckForUpdates, u"CheckForUpdates");
    colour(DrawingInformationColor, u"DrawingInformationColor");
    colour(NavigatorColor, u"NavigatorColor");
    colour(SelectionColor, u"SelectionColor");
    colour(HighlightColor, u"HighlightColor");
    expression(PlotTransformationShadowStrength, u"PlotTransformationShadowStrength");
    colour(LabelColor, u"LabelColor");
    colour(GridColor, u"GridColor");
    colour(GridHighlightColor, u"GridHighlightColor");
    colour(GridPaperColor, u"GridPaperColor");
    colour(GridPaperHighlightColor, u"GridPaperHighlightColor");
    choice(FreeFlightNavigation, u"FreeFlightNavigation");
    choice(DisableTrackpadPanoration, u"DisableTrackpadPanoration");
    choice(InvertZoom, u"InvertZoom");
    choice(ZoomToCursor, u"ZoomToCursor");
    choice(SlidingEdges, u"SlidingEdges");
    // Stored under its own name, not its label's.
    choice(ThreeDMouseNavigation, u"3DMouseNavigation", u"ThreeDxNavigation");
    choice(LiveUpdateTransformations, u"LiveUpdateTransformations");
    choice(NavigatorOnExternalSelection, u"NavigatorOnExternalSelection");
    expression(RotationAnchorAngle, u"RotationAnchorAngle");
    expression(RotationAnchorLength, u"RotationAnchorLength");
    expression(RotationSnapAngle, u"RotationSnapAngle");
    choice(SupportFTDIDevices, u"SupportFTDIDevices");
}

// The pointer refers to a member of the configuration, so the caller must not delete it or keep it
// longer than the configuration.
Core::Types::Property* Configuration::Setting::GetProperty() const
{
    if (choice != nullptr)
        return choice;
    if (colour != nullptr)
        return colour;
    return expression;
}

// Compares with the name in the options window: "3DMouseNavigation" finds its property, while its
// stored name "ThreeDxNavigation" gives null. Although the method is const, the property it
// returns can be changed.
Core::Types::Property* Configuration::FindSetting(const String& name) const
{
    for (const Setting& setting : settings)
        if (name == String(setting.name))
            return setting.GetProperty();
    return nullptr;
}

void Configuration::Save() const
{
    const Core::RegistryKey key = CreateSettingsKey();
    const String language(u"Language");
    // The default of -1 and a number past the end of the list both lead to a null entry below, so
    // the list is never indexed outside its range.
    const std::int32_t chosen = Language.GetValue();
    const auto& languages = translator.GetLanguages();
    const Translator::Language* entry =
        chosen >= 0 && static_cast<std::uint32_t>(chosen) < languages.Count() ? languages[chosen] : nullptr;
    // The code is stored rather than the number, because the number depends on the order of the
    // translator's list. Deleting the value keeps an earlier choice from coming back at the next
    // start.
    if (entry != nullptr && !entry->iso.IsEmpty())
        key.WriteString(language, entry->iso);
    else
        key.DeleteValue(language);

    ForEachBinarySetting(
        settings, Language, [&key](AlternativesProperty& p, const String& name) { p.WriteSetting(key, name); },
        [&key](Core::Types::ColorProperty& p, const String& name) { p.WriteSetting(key, name); },
        [&key](Core::Types::ExpressionProperty& p, const String& name) { p.WriteSetting(key, name); });
}

void Configuration::ReadSettings()
{
    const Core::RegistryKey key = CreateSettingsKey();
    String code;
    if (key.ReadString(String(u"Language"), code))
    {
        // Counts null entries and languages without a code too, to stay in step with the
        // constructor's numbering: in a list of null, "en", "sv", the code "sv" gives 2.
        std::int32_t index = 0;
        for (const Translator::Language* language : translator.GetLanguages())
        {
            if (language != nullptr && !language->iso.IsEmpty() && language->iso == code)
            {
                // The first language with the code wins if several share it.
                Language.SetValue(index, true);
                break;
            }
            ++index;
        }
    }
    // Expressions go through ReadExpression for its finite and range tests; the other two kinds
    // use their own ReadSetting.
    ForEachBinarySetting(
        settings, Language, [&key](AlternativesProperty& p, const String& name) { p.ReadSetting(key, name); },
        [&key](Core::Types::ColorProperty& p, const String& name) { p.ReadSetting(key, name); },
        [&key](Core::Types::ExpressionProperty& p, const String& name) { ReadExpression(p, key, name); });
    // Comes last so that the renderer gets the values just read. It also runs when nothing was
    // stored, so the defaults reach the renderer too.
    UI::Gx::RenderingConfiguration::Set(GetRenderingConfiguration());
}

// The result is a copy taken at the time of the call; a setting changed later does not show in it.
UI::Gx::RenderingConfiguration Configuration::GetRenderingConfiguration() const
{
    UI::Gx::RenderingConfiguration result;
    result.selectionColor = SelectionColor.GetValue();
    result.highlightColor = HighlightColor.GetValue();
    result.plotTransformationShadowStrength = PlotTransformationShadowStrength.GetValue();
    result.gridColor = GridColor.GetValue();
    result.gridHighlightColor = GridHighlightColor.GetValue();
    result.gridPaperColor = GridPaperColor.GetValue();
    result.gridPaperHighlightColor = GridPaperHighlightColor.GetValue();
    result.navigatorColor = NavigatorColor.GetValue();
    result.invertZoom = InvertZoom.GetValue() != 0;
    result.freeFlightNavigation = FreeFlightNavigation.GetValue() != 0;
    // Its three bytes are read in the other order: red first.
    const Core::Types::Color drawing = DrawingInformationColor.GetValue();
    // The first and third components change places, and the alpha keeps its own.
    result.drawingInformationColor = Core::Types::Color(drawing.blue, drawing.green, drawing.red, drawing.alpha);
    return result;
}

// Save, ReadSettings and WriteStartupGPU all get their key here, which keeps them on the same
// place in the store.
Core::RegistryKey Configuration::CreateSettingsKey()
{
    return Core::RegistryKey(String(MakerName), String(ProductName), 1, String(u"Configuration"));
}

// A provider named "Example" gets the section "Provider Example". Initialize hands this function
// to the communication manager as a pointer, so its signature has to match what the manager
// expects.
Core::RegistryKey Configuration::CreateProviderKey(const String& providerName)
{
    String section(u"Provider {0}");
    section.Format(providerName);
    return Core::RegistryKey(String(MakerName), String(ProductName), 1, section);
}

// Shares the key with the settings, so no setting may be stored under either of these two names.
void Configuration::WriteStartupGPU(const String& description, const String& version)
{
    const Core::RegistryKey key = CreateSettingsKey();
    key.WriteString(String(u"StartupGPU"), description);
    key.WriteString(String(u"StartupGPUVersion"), version);
}

} // namespace Application
