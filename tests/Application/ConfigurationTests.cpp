/*
 * Checks how the program's settings get their defaults, go to the settings store and come back
 * from it. Most tests build a Configuration on a fixture that redirects the store to a temporary
 * folder, then compare its properties with the raw bytes of the key file. Save is checked through
 * Stored, which decodes the file without Configuration. ReadSettings is checked on a fresh
 * Configuration, after an earlier Save or after Plant has put chosen bytes under the key. One test
 * also follows ReadSettings into the renderer's shared configuration, which it must put back
 * afterwards.
 */
#include "Application/Configuration.h"

#include "Application/Translator.h"
#include "Core/EmbeddedFiles.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/Types/Expression.h"
#include "Platform/Settings/SettingsStore.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Application::Configuration;
using Application::Translator;
using Core::Types::String;

// Stored and Plant reach the key by this path, other code by CreateSettingsKey. The first test
// holds the two together, so a change of the path must be made on both sides or the fixture would
// look at another file than Save writes.
const char* const SettingsPath = "Software\\Quorvex Systems AB\\Quorvex 2020\\Configuration";

// Pins the literal paths. A changed path would leave settings that are already stored under the
// old key unread.
TEST(Configuration, ProviderKeysLieBesideTheSettingsKey)
{
    struct Row
    {
        const char16_t* provider;
        const char* path;
    };
    const Row rows[] = {
        {u"Art-Net", "Software\\Quorvex Systems AB\\Quorvex 2020\\Provider Art-Net"},
        {u"sACN", "Software\\Quorvex Systems AB\\Quorvex 2020\\Provider sACN"},
        {u"", "Software\\Quorvex Systems AB\\Quorvex 2020\\Provider "},
    };
    for (const Row& row : rows)
    {
        const Core::RegistryKey key = Application::Configuration::CreateProviderKey(String(row.provider));
        EXPECT_EQ(key.path.ToUtf8String(), row.path);
        EXPECT_EQ(key.perUser, 1u);
    }
    EXPECT_EQ(Configuration::CreateSettingsKey().path.ToUtf8String(), SettingsPath);
    EXPECT_EQ(Configuration::CreateSettingsKey().perUser, 1u);
}

// Copies the float's four bytes as they lie in memory, with no conversion. On a little-endian
// machine 15.0f, which is 0x41700000, becomes 00 00 70 41. The copy relies on a float of four
// bytes.
std::string FloatBytes(float value)
{
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// Puts the lowest byte first whatever the machine's byte order, so 1 becomes 01 00 00 00. The
// casts are required, because braces don't allow a silent narrowing to char.
std::string IntegerBytes(std::uint32_t value)
{
    return std::string{char(value & 0xFF), char((value >> 8) & 0xFF), char((value >> 16) & 0xFF),
                       char((value >> 24) & 0xFF)};
}

// Red comes first and the fourth byte, alpha, is zero, as in the colour defaults. A channel above
// 127 keeps its bit pattern in a char: 155 is stored as the byte 9B whether char is signed or not.
std::string ColourBytes(int red, int green, int blue)
{
    return std::string{char(red), char(green), char(blue), '\0'};
}

// The translator of the program with its built-in English, and a second language, German, in a settings store
// of its own.
class ConfigurationStore : public testing::Test
{
protected:
    // The order matters: the folder must exist before the environment names it, and the embedded
    // files must be in place before the translator is created, since its built-in English comes
    // from them. A failed assertion here makes gtest skip the test body.
    void SetUp() override
    {
        ASSERT_FALSE(folder.Path().empty());
        // The final 1 replaces a value that is already set. Without it a developer's own
        // XDG_CONFIG_HOME would stay in force and the tests would work on real settings.
        setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
        // The table is shared by the whole process, so the one found here is kept for TearDown to
        // put back.
        previous = Core::EmbeddedFiles::GetTable();
        Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
        translator.reset(Translator::Create(String(u"en"), Core::RegistryKey()));
        ASSERT_NE(translator, nullptr);
        // A language with a header and no phrases. Its name turns up as a choice of the Language
        // setting, and its ISO code is what Save stores for that choice.
        const std::string german = "Language Deutsch\nISO de\nVersion 1\nWarnings 0\nAuthor A\n";
        Core::IO::MemoryStreamReader reader(german.data(), static_cast<std::uint32_t>(german.size()));
        ASSERT_TRUE(translator->AddLanguage(Translator::Language::Read(reader)));
        // English is chosen after German has been added, since the tests compare the labels and
        // choices with English text.
        ASSERT_TRUE(translator->ChooseLanguages(String(u"en"), Core::RegistryKey()));
    }
    // Gtest calls this after a failed test body too, so tests that run later in the process get
    // their own table back.
    void TearDown() override { Core::EmbeddedFiles::SetTable(previous); }

    // The values of the settings key in the order they were first written, with their bytes.
    std::vector<std::pair<std::string, std::string>> Stored() const
    {
        // A file that can't be opened or decoded gives an empty list, not a failure. A test that
        // takes an element must therefore check for an empty list first.
        std::vector<std::pair<std::string, std::string>> result;
        const std::string file = Platform::Settings::GetKeyFilePath(Platform::Settings::Hive::CurrentUser, SettingsPath);
        std::FILE* stream = std::fopen(file.c_str(), "rb");
        if (stream == nullptr)
            return result;
        std::vector<std::uint8_t> bytes;
        // An int, not a char, so that a stored byte FF (255) is told apart from EOF, which is
        // negative. With a char the reading could stop in the middle of a value.
        int c;
        while ((c = std::fgetc(stream)) != EOF)
            bytes.push_back(static_cast<std::uint8_t>(c));
        std::fclose(stream);
        // A vector of pairs keeps the order of the file, which a map would lose. The value's kind
        // is decoded as well but isn't passed on, so the tests compare names and bytes only.
        std::vector<std::pair<std::string, Platform::Settings::Value>> values;
        if (!Platform::Settings::DecodeKeyFile(bytes.data(), bytes.size(), values))
            return result;
        for (auto& [name, value] : values)
            result.emplace_back(name, std::string(value.data.begin(), value.data.end()));
        return result;
    }

    // Writes past Configuration, so a test can store bytes that Save would not produce. The kind
    // is Binary for whatever is planted, numbers included. A failed assertion leaves only this
    // function, and the calling test goes on.
    void Plant(const char* name, const std::string& bytes)
    {
        ASSERT_TRUE(Platform::Settings::WriteValue(Platform::Settings::Hive::CurrentUser, SettingsPath, name,
                                                   Platform::Settings::ValueKind::Binary, bytes.data(), bytes.size()));
    }

    TestSupport::TemporaryFolder folder;
    const Core::EmbeddedFiles::Record* previous = nullptr;
    // Each Configuration is a local of a test body and is built on this translator. It is
    // therefore gone before the fixture, and the translator with it, is destroyed.
    std::unique_ptr<Translator> translator;
};

// The whole table: every setting in order with its label, its stored name and its default in stored form.
TEST_F(ConfigurationStore, SettingsInOrderWithTheirLabelsNamesAndDefaults)
{
    // The default is a std::string and not a C string, because stored numbers contain zero bytes:
    // IntegerBytes(1) would end after its first byte.
    struct Row
    {
        const char* label;
        const char* valueName;
        std::string defaultBytes;
    };
    // Order is part of the check, both for GetSettings and for the file. A new setting needs its
    // row at the same place here, and the count of 25 stored values in the language test then
    // changes too.
    const Row rows[] = {
        {"Language", "Language", ""},
        {"Measurements", "Measurements", IntegerBytes(0)},
        {"Ignore C: drive", "IgnoreCDrive", IntegerBytes(0)},
        {"Check for updates", "CheckForUpdates", IntegerBytes(1)},
        {"Drawing information color", "DrawingInformationColor", ColourBytes(155, 255, 0)},
        {"Navigator color", "NavigatorColor", ColourBytes(255, 0, 0)},
        {"Selection color", "SelectionColor", ColourBytes(255, 0, 0)},
        {"Highlight color", "HighlightColor", ColourBytes(140, 84, 255)},
        {"Plot transformation shadow strength", "PlotTransformationShadowStrength", FloatBytes(0.2f)},
        {"Label color", "LabelColor", ColourBytes(155, 255, 0)},
        {"Grid color", "GridColor", ColourBytes(28, 47, 0)},
        {"Grid highlight color", "GridHighlightColor", ColourBytes(72, 121, 0)},
        {"Grid paper color", "GridPaperColor", ColourBytes(240, 240, 240)},
        {"Grid paper highlight color", "GridPaperHighlightColor", ColourBytes(190, 190, 190)},
        {"Free-flight navigation", "FreeFlightNavigation", IntegerBytes(0)},
        {"Disable trackpad panoration", "DisableTrackpadPanoration", IntegerBytes(0)},
        {"Invert zoom", "InvertZoom", IntegerBytes(0)},
        {"Zoom to cursor", "ZoomToCursor", IntegerBytes(1)},
        {"Sliding edges", "SlidingEdges", IntegerBytes(1)},
        {"3D mouse navigation", "ThreeDxNavigation", IntegerBytes(0)},
        {"Live updating transformations", "LiveUpdateTransformations", IntegerBytes(1)},
        {"Show navigator on external selection", "NavigatorOnExternalSelection", IntegerBytes(1)},
        {"Rotation anchor angle", "RotationAnchorAngle", FloatBytes(15.0f)},
        {"Rotation anchor length", "RotationAnchorLength", FloatBytes(100.0f)},
        {"Rotation snap angle", "RotationSnapAngle", FloatBytes(5.0f)},
        {"Support FTDI devices", "SupportFTDIDevices", IntegerBytes(1)},
    };
    Configuration configuration(*translator);
    const auto& settings = configuration.GetSettings();
    ASSERT_EQ(settings.size(), std::size(rows));
    // The sizes were asserted equal just before, so the index is valid for the settings and for
    // the table.
    for (std::size_t i = 0; i < settings.size(); ++i)
    {
        // A setting holds its property in one of three pointers, and the first that isn't null is
        // taken. The cast gives the two inner branches the common base type that the conditional
        // operator needs. If all three are null the assertion below stops the test before the
        // pointer is used.
        const Core::Types::Property* property = settings[i].choice != nullptr   ? settings[i].choice
                                                : settings[i].colour != nullptr ? static_cast<Core::Types::Property*>(
                                                                                      settings[i].colour)
                                                                                : settings[i].expression;
        ASSERT_NE(property, nullptr) << i;
        EXPECT_EQ(property->GetName().ToUtf8String(), rows[i].label) << i;
        EXPECT_EQ(String(settings[i].valueName).ToUtf8String(), rows[i].valueName) << i;
    }

    // Saved at the defaults: "Language" ("use computer settings") is not stored, the rest in table order.
    configuration.Save();
    std::vector<std::pair<std::string, std::string>> expected;
    // Starts at 1 to pass over row 0, Language, which leaves 25 of the 26 rows.
    for (std::size_t i = 1; i < std::size(rows); ++i)
        expected.emplace_back(rows[i].valueName, rows[i].defaultBytes);
    // One comparison covers names, bytes and order, and also fails on a value too many or too few.
    EXPECT_EQ(Stored(), expected);
}

TEST_F(ConfigurationStore, ChoicesRangesAndKinds)
{
    Configuration configuration(*translator);
    // Keeps the order of the alternatives as well as their values, so the checks below also pin
    // the order in which choices are offered.
    auto texts = [](const Core::Types::AlternativesProperty& property) {
        std::vector<std::pair<std::string, int>> result;
        for (const auto* alternative : property.GetAlternatives())
            result.emplace_back(alternative->text.ToUtf8String(), alternative->value);
        return result;
    };
    using Choices = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(texts(configuration.Language),
              (Choices{{"(use computer settings)", -1}, {"Deutsch", 0}, {"English", 1}}));
    // Here "use computer settings" is 0, an ordinary value that Save stores. For Language it is
    // -1, which stands for no stored value.
    EXPECT_EQ(texts(configuration.Measurements),
              (Choices{{"(use computer settings)", 0}, {"Metric", 1}, {"Imperial", 2}}));
    EXPECT_EQ(texts(configuration.ThreeDMouseNavigation), (Choices{{"Camera", 0}, {"Object", 1}}));
    EXPECT_EQ(texts(configuration.SupportFTDIDevices), (Choices{{"Yes", 1}, {"No", 0}}));
    EXPECT_EQ(texts(configuration.InvertZoom), (Choices{{"Yes", 1}, {"No", 0}}));
    EXPECT_EQ(configuration.Language.GetValue(), -1);
    // Colours start without alpha.
    EXPECT_EQ(configuration.NavigatorColor.GetValue().alpha, 0);

    // Holds a reference, so the rows look at the configuration's own properties and not at copies.
    struct Range
    {
        const Core::Types::ExpressionProperty& property;
        int kind;
        float minimum, maximum;
    };
    const Range ranges[] = {
        {configuration.PlotTransformationShadowStrength, Core::Types::Expression::Percentage, 0.0f, 1.0f},
        {configuration.RotationAnchorAngle, Core::Types::Expression::Angle, 2.0f, 30.0f},
        {configuration.RotationAnchorLength, Core::Types::Expression::PlainNumber, 5.0f, 300.0f},
        {configuration.RotationSnapAngle, Core::Types::Expression::Angle, 0.1f, 45.0f},
    };
    for (const Range& range : ranges)
    {
        EXPECT_EQ(range.property.GetValueKind(), range.kind) << range.property.GetName().ToUtf8String();
        // Exact comparison of floats works here because each bound is expected to be the very
        // literal in the table, with no arithmetic in between.
        EXPECT_EQ(range.property.GetMinimum(), range.minimum) << range.property.GetName().ToUtf8String();
        EXPECT_EQ(range.property.GetMaximum(), range.maximum) << range.property.GetName().ToUtf8String();
    }
    // The snap angle takes 0.1 but not 0.05, which its range lifts to 0.1.
    configuration.RotationSnapAngle.SetValue(0.1f, true);
    EXPECT_EQ(configuration.RotationSnapAngle.GetValue(), 0.1f);
    configuration.RotationSnapAngle.SetValue(0.05f, true);
    EXPECT_EQ(configuration.RotationSnapAngle.GetValue(), 0.1f);
}

TEST_F(ConfigurationStore, SavedChoicesAreWrittenRawAndTheLanguageByItsCode)
{
    Configuration configuration(*translator);
    // The value is the position in the list of choices, Deutsch 0 and English 1, while the store
    // gets the code "de".
    configuration.Language.SetValue(0, true); // Deutsch
    configuration.ThreeDMouseNavigation.SetValue(1, true);
    configuration.InvertZoom.SetValue(1, true);
    configuration.RotationSnapAngle.SetValue(0.1f, true);
    configuration.Save();
    const auto stored = Stored();
    // Taking front() of an empty vector would be undefined. The bytes expected next are two-byte
    // units with the low byte first: 'd' 0, 'e' 0 and a zero unit, 6 bytes. The length is given
    // because the literal contains zero bytes and would otherwise be cut after 'd'.
    ASSERT_FALSE(stored.empty());
    // The code as a string value with its terminating unit, first.
    EXPECT_EQ(stored.front(), (std::pair<std::string, std::string>{"Language", std::string("d\0e\0\0\0", 6)}));
    auto find = [&stored](const std::string& name) {
        for (const auto& [valueName, bytes] : stored)
            if (valueName == name)
                return bytes;
        // Nine characters, so the marker can't be mistaken for one of the four-byte values looked
        // up here.
        return std::string("<missing>");
    };
    EXPECT_EQ(find("ThreeDxNavigation"), IntegerBytes(1));
    // This is the key by which FindSetting knows the setting. It must not show up as a stored
    // name, which is ThreeDxNavigation.
    EXPECT_EQ(find("3DMouseNavigation"), "<missing>");
    EXPECT_EQ(find("InvertZoom"), IntegerBytes(1));
    EXPECT_EQ(find("RotationSnapAngle"), FloatBytes(0.1f));

    // Back to "use computer settings": the stored code goes, the rest stays.
    configuration.Language.SetValue(-1, true);
    configuration.Save();
    // The 26 settings less Language.
    EXPECT_EQ(Stored().size(), 25u);
    EXPECT_EQ(find("InvertZoom"), IntegerBytes(1));
    for (const auto& [name, bytes] : Stored())
        EXPECT_NE(name, "Language");
}

// A restart brings back what was saved.
TEST_F(ConfigurationStore, SavedSettingsAreReadBack)
{
    {
        // The inner block ends this object before the second one is made, so the values can reach
        // the second only through the store.
        Configuration configuration(*translator);
        configuration.Language.SetValue(1, true); // English
        configuration.Measurements.SetValue(Configuration::MeasurementsImperial, true);
        configuration.InvertZoom.SetValue(1, true);
        configuration.SupportFTDIDevices.SetValue(0, true);
        configuration.RotationSnapAngle.SetValue(0.1f, true);
        configuration.PlotTransformationShadowStrength.SetValue(0.75f, true);
        configuration.Save();
    }
    // Colours are taken with whatever alpha is stored.
    Plant("NavigatorColor", std::string{1, 2, 3, 4});
    Configuration restarted(*translator);
    // Must follow the planting of the colour, which replaces the default that the Save above wrote
    // for it.
    restarted.ReadSettings();
    // Save stored the code of English, and reading turned it back into the position in the list,
    // 1.
    EXPECT_EQ(restarted.Language.GetValue(), 1);
    EXPECT_EQ(restarted.Measurements.GetValue(), Configuration::MeasurementsImperial);
    EXPECT_EQ(restarted.InvertZoom.GetValue(), 1);
    EXPECT_EQ(restarted.SupportFTDIDevices.GetValue(), 0);
    EXPECT_EQ(restarted.RotationSnapAngle.GetValue(), 0.1f);
    EXPECT_EQ(restarted.PlotTransformationShadowStrength.GetValue(), 0.75f);
    const Core::Types::Color navigator = restarted.NavigatorColor.GetValue();
    // As a list of ints the four channels are compared together, and a failure prints them as
    // numbers.
    EXPECT_EQ((std::vector<int>{navigator.red, navigator.green, navigator.blue, navigator.alpha}),
              (std::vector<int>{1, 2, 3, 4}));
    // Untouched settings come back at their defaults.
    EXPECT_EQ(restarted.ZoomToCursor.GetValue(), 1);
    EXPECT_EQ(restarted.RotationAnchorAngle.GetValue(), 15.0f);
}

// A start that reads the settings and saves them again, nothing changed, leaves the key file as it was; a
// changed setting is written.
TEST_F(ConfigurationStore, SavingUnchangedSettingsLeavesTheKeyFileAlone)
{
    {
        Configuration configuration(*translator);
        configuration.Language.SetValue(1, true);
        configuration.InvertZoom.SetValue(1, true);
        configuration.Save();
    }
    const std::string file = Platform::Settings::GetKeyFilePath(Platform::Settings::Hive::CurrentUser, SettingsPath);
    // The word struct is needed because stat is also the name of the function called below.
    struct stat before
    {
    };
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    const auto stored = Stored();
    {
        Configuration restarted(*translator);
        restarted.ReadSettings();
        restarted.Save();
        // A second Save in a row must find nothing to write either.
        restarted.Save();
    }
    struct stat after
    {
    };
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    // The inode shows a write because the store puts a new file in place of the old one, as the
    // last check of this test confirms. Comparing times could miss two writes within one tick of
    // the clock.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the key file was written again";
    // Covers what the inode can't show, a change made inside the same file.
    EXPECT_EQ(Stored(), stored);
    {
        Configuration changed(*translator);
        changed.ReadSettings();
        // The stored value is 1, so 0 is a change although it is also the default. Save has to
        // compare with what is stored, not with the defaults.
        changed.InvertZoom.SetValue(0, true);
        changed.Save();
    }
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
}

TEST_F(ConfigurationStore, TheOptionsWindowFindsEachSettingByItsPhraseKey)
{
    Configuration configuration(*translator);
    struct Row
    {
        const char* name;
        const Core::Types::Property* property;
    };
    // A null property marks a name that FindSetting must not find.
    const Row rows[] = {
        {"Language", &configuration.Language},
        {"IgnoreCDrive", &configuration.IgnoreCDrive},
        {"NavigatorColor", &configuration.NavigatorColor},
        {"PlotTransformationShadowStrength", &configuration.PlotTransformationShadowStrength},
        {"DisableTrackpadPanoration", &configuration.DisableTrackpadPanoration},
        // Its label's key, not the name it is stored under.
        {"3DMouseNavigation", &configuration.ThreeDMouseNavigation},
        {"ThreeDxNavigation", nullptr},
        {"SupportFTDIDevices", &configuration.SupportFTDIDevices},
        {"LanguageUseSettings", nullptr},
        {"", nullptr},
    };
    // Compares addresses, so the result has to be the configuration's own property and not an
    // equal one.
    for (const Row& row : rows)
        EXPECT_EQ(configuration.FindSetting(String::FromUtf8(row.name)), row.property) << row.name;
    // Every setting is found by its own key.
    for (const Configuration::Setting& setting : configuration.GetSettings())
        EXPECT_EQ(configuration.FindSetting(String(setting.name)), setting.GetProperty())
            << String(setting.name).ToUtf8String();
}

TEST_F(ConfigurationStore, ReadingTheSettingsHandsTheirDrawingPartToTheRenderer)
{
    {
        Configuration configuration(*translator);
        configuration.PlotTransformationShadowStrength.SetValue(0.5f, true);
        configuration.Save();
    }
    Plant("SelectionColor", std::string{1, 2, 3, 4}); // red, green, blue, alpha
    // Taken by value before ReadSettings replaces the process-wide configuration. The checks below
    // are EXPECTs, which don't leave the test, so the line that puts it back is reached even when
    // one fails.
    const UI::Gx::RenderingConfiguration previous = UI::Gx::RenderingConfiguration::Get();
    Configuration restarted(*translator);
    restarted.ReadSettings();
    const UI::Gx::RenderingConfiguration drawing = UI::Gx::RenderingConfiguration::Get();
    EXPECT_EQ(drawing.selectionColor.ToArgb(), Core::Types::Color(1, 2, 3, 4).ToArgb());
    EXPECT_EQ(drawing.plotTransformationShadowStrength, 0.5f);
    // Nothing was planted for this colour, so both sides should hold the default that Save wrote,
    // 140, 84, 255.
    EXPECT_EQ(drawing.highlightColor.ToArgb(), restarted.HighlightColor.GetValue().ToArgb());
    // The drawing-information default is red 0, green 255, blue 155, as drawing reads it.
    EXPECT_EQ((std::vector<int>{drawing.drawingInformationColor.red, drawing.drawingInformationColor.green,
                                drawing.drawingInformationColor.blue}),
              (std::vector<int>{0, 255, 155}));
    // Without this, tests that run later in the process would draw with the planted colour and
    // strength.
    UI::Gx::RenderingConfiguration::Set(previous);
}

// Values another program or damage left behind keep the defaults.
TEST_F(ConfigurationStore, BadStoredValuesKeepTheDefaults)
{
    // Each planted value differs from its setting's default, so one that slipped through would
    // show in the checks below.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    Plant("Measurements", IntegerBytes(3));               // not a choice
    Plant("InvertZoom", std::string("\x01", 1));          // too short
    // Five bytes. A reader that took the first four would get 0, while the default is 1.
    Plant("ZoomToCursor", IntegerBytes(0) + "x");         // too long
    Plant("ThreeDxNavigation", IntegerBytes(0xFFFFFFFF)); // not a choice
    Plant("SupportFTDIDevices", IntegerBytes(2));         // yes/no is 0 or 1
    Plant("NavigatorColor", std::string("\x01\x02\x03", 3));
    Plant("RotationSnapAngle", FloatBytes(0.05f));            // below the range: not lifted to 0.1
    Plant("RotationAnchorAngle", FloatBytes(31.0f));          // above the range
    // Comparisons with NaN are false, so a test for "below the minimum or above the maximum" alone
    // would let it through.
    Plant("RotationAnchorLength", FloatBytes(nan));           // not a number
    Plant("PlotTransformationShadowStrength", FloatBytes(infinity));
    // Written as a string, the form in which Language is stored. The fixture has only "en" and
    // "de", so "fr" matches no choice and the setting stays at -1.
    ASSERT_TRUE(Configuration::CreateSettingsKey().WriteString(String(u"Language"), String(u"fr")));
    Configuration configuration(*translator);
    configuration.ReadSettings();
    EXPECT_EQ(configuration.Measurements.GetValue(), 0);
    EXPECT_EQ(configuration.InvertZoom.GetValue(), 0);
    EXPECT_EQ(configuration.ZoomToCursor.GetValue(), 1);
    EXPECT_EQ(configuration.ThreeDMouseNavigation.GetValue(), 0);
    EXPECT_EQ(configuration.SupportFTDIDevices.GetValue(), 1);
    const Core::Types::Color navigator = configuration.NavigatorColor.GetValue();
    EXPECT_EQ((std::vector<int>{navigator.red, navigator.green, navigator.blue}), (std::vector<int>{255, 0, 0}));
    // The default 5 and not 0.1: a stored value out of range is dropped, while SetValue moves the
    // same 0.05 to the nearest bound.
    EXPECT_EQ(configuration.RotationSnapAngle.GetValue(), 5.0f);
    EXPECT_EQ(configuration.RotationAnchorAngle.GetValue(), 15.0f);
    EXPECT_EQ(configuration.RotationAnchorLength.GetValue(), 100.0f);
    EXPECT_EQ(configuration.PlotTransformationShadowStrength.GetValue(), 0.2f);
    EXPECT_EQ(configuration.Language.GetValue(), -1);
}

TEST_F(ConfigurationStore, StartupGraphicsAdapterIsRecorded)
{
    // Needs no Configuration object. It writes straight to the settings key, where the two values
    // are read back by name below.
    Configuration::WriteStartupGPU(String(u"llvmpipe (LLVM 15.0.6, 256 bits)"), String(u""));
    String description, version;
    const Core::RegistryKey key = Configuration::CreateSettingsKey();
    ASSERT_TRUE(key.ReadString(String(u"StartupGPU"), description));
    ASSERT_TRUE(key.ReadString(String(u"StartupGPUVersion"), version));
    EXPECT_EQ(description.ToUtf8String(), "llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_EQ(version.ToUtf8String(), "");
}

} // namespace
