// DMX through a controller to the colour of the light: red, green and blue levels, hue and saturation, and colour
// temperature channels tint a lighting shape's sphere and a lighting fixture's beam cells on the next pass of the
// mechanics. Expected colours come from the matrices OpenEXR derives from the published primaries.

#include "Model/Base/FixtureTesting.h"
#include "Model/Base/LightingFixtureTesting.h"
#include "Model/RealTime/ColourTesting.h"

#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Fixtures/LightingShape.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Settings/Universe.h"
#include "Model/RealTime/Manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Model::Base;
using namespace ColourTesting;
using FixtureTesting::AddController;
using FixtureTesting::Channel8;
using FixtureTesting::Command;
using FixtureTesting::Mode;
using Model::RealTime::MechanicalCommand;

FixtureControllerParameter* CellChannel(std::uint32_t kind, MechanicalCommand::Mode mode, float from = 0.0f,
                                        float to = 1.0f)
{
    return Channel8({Command(kind, 0, 255, from, to, 1, 1, mode)});
}

constexpr auto Levels = MechanicalCommand::EmitterMix;

struct DmxCase
{
    const char* what;
    std::vector<std::uint8_t> levels;
    AcesCgColor expected;
};

TEST(CellColourDmx, RedGreenAndBlueChannelsColourALightingShape)
{
    Model::RealTime::Manager manager;
    std::unique_ptr<Project> project = Project::Create(nullptr, &manager);
    Universe* universe = LightingFixtureTesting::AddUniverse(*project);
    // Two shapes: one with an intensity channel before its red, green and blue, one with only the three.
    LightingShape* withIntensity = LightingShape::Create(project.get());
    AddController(*withIntensity,
                  {Mode({CellChannel(110, Levels), CellChannel(100, Levels), CellChannel(101, Levels),
                         CellChannel(102, Levels)})},
                  0, universe, 0);
    LightingShape* plain = LightingShape::Create(project.get());
    AddController(*plain, {Mode({CellChannel(100, Levels), CellChannel(101, Levels), CellChannel(102, Levels)})}, 0,
                  universe, 4);
    project->Objects.AddWithoutUndo(withIntensity);
    project->Objects.AddWithoutUndo(plain);
    const auto sphere = [](const LightingShape& shape) {
        return shape.GetLightSphere()->GetRealTimeParameters().parameters.color;
    };

    const DmxCase cases[] = {
        {"red at full", {255, 255, 0, 0}, AcesOfSrgb(1, 0, 0)},
        {"all three at full are the white of the primaries", {255, 255, 255, 255}, AcesOfSrgb(1, 1, 1)},
        {"half intensity, blue", {128, 0, 0, 255}, AcesOfSrgb(0, 0, 128.0f / 255.0f)},
        {"no intensity is dark", {0, 255, 255, 255}, AcesCgColor{}},
        {"green and a little red", {255, 51, 255, 0}, AcesOfSrgb(0.2f, 1, 0)},
    };
    for (const DmxCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        universe->SetLiveLevels(0, 4, c.levels.data());
        universe->SetLiveLevels(4, 3, c.levels.data() + 1);
        manager.ProcessMechanics();
        ExpectColour(sphere(*withIntensity), c.expected, "with an intensity channel");
        // Without an intensity channel the shape is at full intensity.
        ExpectColour(sphere(*plain), AcesOfSrgb(c.levels[1] / 255.0f, c.levels[2] / 255.0f, c.levels[3] / 255.0f),
                     "red, green, blue");
    }
    project.reset();
}

TEST(CellColourDmx, HueSaturationAndIntensityChannelsColourALightingShape)
{
    Model::RealTime::Manager manager;
    std::unique_ptr<Project> project = Project::Create(nullptr, &manager);
    Universe* universe = LightingFixtureTesting::AddUniverse(*project);
    constexpr auto Hsi = MechanicalCommand::HueSaturation;
    LightingShape* shape = LightingShape::Create(project.get());
    AddController(*shape, {Mode({CellChannel(120, Hsi), CellChannel(122, Hsi), CellChannel(121, Hsi)})}, 0, universe,
                  0);
    project->Objects.AddWithoutUndo(shape);
    const auto drive = [&](std::uint8_t hue, std::uint8_t saturation, std::uint8_t intensity) {
        const std::uint8_t levels[3] = {hue, saturation, intensity};
        universe->SetLiveLevels(0, 3, levels);
        manager.ProcessMechanics();
        return shape->GetLightSphere()->GetRealTimeParameters().parameters.color;
    };
    // No saturation: the ACES white.
    const Imath::V3f white = XyzOf(drive(0, 0, 255));
    EXPECT_NEAR(white.x / (white.x + white.y + white.z), 0.32168f, 1e-3f);
    EXPECT_NEAR(white.y / (white.x + white.y + white.z), 0.33767f, 1e-3f);
    ExpectColour(drive(0, 0, 51), Times(drive(0, 0, 255), 0.2f), "the intensity channel dims it", 1e-4f);
    // Hue 0 at full saturation: on the edge of the shape's gamut near its red, red far above green and blue.
    const AcesCgColor red = drive(0, 255, 255);
    EXPECT_GT(red.red, 5.0f * red.green);
    EXPECT_GT(red.red, 5.0f * red.blue);
    // A third of a turn: green.
    const AcesCgColor green = drive(85, 255, 255);
    EXPECT_GT(green.green, 2.0f * green.red);
    EXPECT_GT(green.green, 2.0f * green.blue);
    EXPECT_EQ(drive(85, 255, 0), AcesCgColor{}) << "no intensity is dark";
    project.reset();
}

class CellColourFixtureDmx : public ::testing::Test
{
protected:
    // A fixed fixture on the project, patched at channel 1 with the modes given, the given one active.
    LightingFixture* Add(std::initializer_list<FixtureControllerMode*> modes, std::int32_t active = 0)
    {
        LightingFixture* fixture = LightingFixtureTesting::FixedFixture(project.get());
        AddController(*fixture, modes, active, universe, 0);
        fixture->BuildBeams();
        fixture->UpdateRestTransformations();
        fixture->SyncAccessoryBody();
        project->Objects.AddWithoutUndo(fixture);
        return fixture;
    }
    AcesCgColor Drive(const LightingFixture& fixture, const std::vector<std::uint8_t>& levels)
    {
        universe->SetLiveLevels(0, static_cast<std::uint16_t>(levels.size()), levels.data());
        manager.ProcessMechanics();
        const LightBeamRealTimeParameters block = LightingFixtureTesting::Published(fixture);
        EXPECT_EQ(block.CellColorCount, 1u);
        return block.CellColors[0];
    }
    void TearDown() override { project.reset(); }

    Model::RealTime::Manager manager;
    std::unique_ptr<Project> project = Project::Create(nullptr, &manager);
    Universe* universe = LightingFixtureTesting::AddUniverse(*project);
};

TEST_F(CellColourFixtureDmx, RedGreenAndBlueChannelsColourTheBeamCell)
{
    LightingFixture* fixture =
        Add({Mode({CellChannel(100, Levels), CellChannel(101, Levels), CellChannel(102, Levels)})});
    const DmxCase cases[] = {
        {"red", {255, 0, 0}, AcesOfSrgb(1, 0, 0)},
        {"green", {0, 255, 0}, AcesOfSrgb(0, 1, 0)},
        {"white", {255, 255, 255}, AcesOfSrgb(1, 1, 1)},
        {"magenta at half", {128, 0, 128}, AcesOfSrgb(128.0f / 255.0f, 0, 128.0f / 255.0f)},
        {"dark", {0, 0, 0}, AcesCgColor{}},
    };
    for (const DmxCase& c : cases)
        ExpectColour(Drive(*fixture, c.levels), c.expected, c.what);

    // The cyan flag still filters the mixed colour.
    FixtureControllerCommand cyan;
    cyan.Kind = 20;
    fixture->GetMechanicalSimulation().ApplyEvent(cyan, 1.0f);
    const AcesCgColor filtered = Drive(*fixture, {255, 255, 255});
    EXPECT_LT(filtered.red, 0.5f * AcesOfSrgb(1, 1, 1).red);
}

TEST_F(CellColourFixtureDmx, AColourTemperatureModeMixesTheWhiteFromTheRgbEmitters)
{
    // The fixture offers an RGB mode and a colour-temperature mode (2000 to 8000 K, with an intensity channel);
    // the second is active.
    LightingFixture* fixture =
        Add({Mode({CellChannel(100, Levels), CellChannel(101, Levels), CellChannel(102, Levels)}),
             Mode({CellChannel(113, MechanicalCommand::ColorTemperature, 2000.0f, 8000.0f),
                   CellChannel(110, MechanicalCommand::ColorTemperature)})},
            1);
    const struct
    {
        std::uint8_t level;
        float kelvin;
    } cases[] = {{51, 3200.0f}, {153, 5600.0f}, {0, 2000.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(KelvinOf(Drive(*fixture, {c.level, 255})), c.kelvin, c.kelvin * 0.015f) << int(c.level);
    const AcesCgColor full = Drive(*fixture, {51, 255});
    ExpectColour(Drive(*fixture, {51, 0}), AcesCgColor{}, "no intensity");
    ExpectColour(Drive(*fixture, {51, 102}), Times(full, 0.4f), "intensity 0.4", 1e-4f);
}

} // namespace
