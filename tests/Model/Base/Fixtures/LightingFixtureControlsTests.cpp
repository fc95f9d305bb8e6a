// The controls of lighting fixtures: what the control pane and the operations set and read, the routes a value
// takes (through a patched controller as DMX, or straight into the mechanics), and the DMX commands a
// controller's parameters fire into the fixture.

#include "Model/Base/LightingFixtureTesting.h"

#include "Model/Base/Settings/Universe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{

using namespace LightingFixtureTesting;
using FixtureTesting::AddController;
using FixtureTesting::Channel8;
using FixtureTesting::Command;
using FixtureTesting::Mode;
using Model::RealTime::MechanicalCommand;

// The current value of a component (element from 1; ignored for fixture-wide kinds); -1000 when there is none.
float ValueOf(LightingFixture& fixture, std::uint32_t kind, std::uint32_t element = 1)
{
    Model::RealTime::Mechanical& mechanical = fixture.GetMechanicalSimulation();
    Core::Concurrency::ScopedCriticalSection guard(mechanical.GetLock());
    // The result of GetCurrentValue is not looked at, so the start value is what reports a missing
    // component. -1000 lies outside every value the tests expect, so a wrong kind or element fails
    // the comparison instead of passing as 0.
    float value = -1000.0f;
    mechanical.GetComponents().GetCurrentValue(kind, element, 0, value);
    return value;
}

// The shutter's mode and strobe frequency of a cell (from 1).
Model::RealTime::MechanicalComponents::Emitter EmitterOf(LightingFixture& fixture, std::uint32_t cell = 1)
{
    Model::RealTime::Mechanical& mechanical = fixture.GetMechanicalSimulation();
    Core::Concurrency::ScopedCriticalSection guard(mechanical.GetLock());
    // The emitter is returned by value, so the caller's copy stays as it was under the lock. The
    // cell counts from 1 and the array from 0; a cell of 0 would wrap the unsigned index.
    return mechanical.GetComponents().GetCells()[cell - 1].Emitters[0];
}

// The tables rely on the numbers set up here: two cells make index 0 and 1 good and 2 bad, a
// strobe range 10 Hz wide turns 5 Hz into 0.4, and optics of 10 to 50 degrees turn a field angle
// of 40 into zoom 0.25. Changing one of them means working the expected values out again.
class LightingFixtureControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fixture = MovingHead(document);
        fixture->CellCount = 2;
        fixture->FramingShutters = 1;
        fixture->MinStrobeFrequency = 1;
        fixture->MaxStrobeFrequency = 11;
        AddOptics(*fixture->LightSources[0], 10, 50);
        fixture->Wheels.AddWithoutUndo(MakeWheel(document, 1, {FrameListTesting::OpenFrame(document)}));
        Finish(*fixture);
        project->Objects.AddWithoutUndo(fixture);
    }

    std::unique_ptr<Project> project = Project::Create(nullptr);
    Document* document = project.get();
    // The project's.
    LightingFixture* fixture = nullptr;
};

TEST_F(LightingFixtureControlsTest, DirectValuesReachTheirComponents)
{
    // The control's index counts from 0 and the component's element from 1, so index 1 is stored
    // at element 2. Element 0 stands in the rows of fixture-wide kinds.
    struct Case
    {
        std::int32_t control;
        std::int32_t index;
        float value;
        std::uint32_t kind;
        std::uint32_t element;
        float stored;
    };
    // The field angle is the one control here whose stored value differs from the value given: (50
    // - 40) / (50 - 10) = 0.25, and 100 degrees is first held to 50, which is zoom 0. HsiChannel2
    // lands in kind 122 and HsiChannel3 in kind 121, against the order of their numbers.
    const Case cases[] = {
        {Fixture::BlinderIntensity, 0, 0.5f, 2, 0, 0.5f},
        {Fixture::CellIntensity, 1, 0.25f, 110, 2, 0.25f},
        {Fixture::Dimmer, 1, 0.75f, 1, 2, 0.75f},
        {Fixture::GreenEmitter, 0, 0.5f, 101, 1, 0.5f},
        {Fixture::AuxiliaryEmitter5, 1, 0.5f, 107, 2, 0.5f},
        {Fixture::ColorTemperature, 0, 3200, 113, 1, 3200},
        {Fixture::SubtractiveChannel3, 0, 0.3f, 116, 1, 0.3f},
        {Fixture::HsiChannel2, 0, 0.6f, 122, 1, 0.6f},
        {Fixture::HsiChannel3, 0, 0.7f, 121, 1, 0.7f},
        // Pan and tilt come as -1..1 and are kept so.
        {Fixture::Pan, 0, 0.5f, 10, 1, 0.5f},
        {Fixture::Tilt, 0, -1.0f, 11, 1, -1.0f},
        {Fixture::Zoom, 0, 0.4f, 5, 0, 0.4f},
        {Fixture::MediaOffsetY, 0, 0.2f, 75, 0, 0.2f},
        {Fixture::MediaScaleX, 0, 2.0f, 70, 0, 2.0f},
        {Fixture::KeystoneY, 0, -0.5f, 73, 0, -0.5f},
        {Fixture::Iris, 0, 0.9f, 4, 0, 0.9f},
        {Fixture::FilamentAngle, 0, 30, 25, 0, 30},
        {Fixture::BladeInsertion, 3, 0.5f, 50, 4, 0.5f},
        {Fixture::BladeAngle, 2, 15, 51, 3, 15},
        {Fixture::BladeEdgeB, 1, 0.5f, 53, 2, 0.5f},
        {Fixture::BladeAssemblyRotation, 0, 20, 54, 0, 20},
        {Fixture::Focus, 0, 0.1f, 8, 0, 0.1f},
        {Fixture::Frost, 0, 0.8f, 6, 0, 0.8f},
        {Fixture::YellowFlag, 0, 0.5f, 22, 0, 0.5f},
        {Fixture::ColdFlag, 0, 0.5f, 24, 0, 0.5f},
        {Fixture::WheelRotation, 0, 90, 34, 1, 90},
        // Slot numbers from 0: the wheel's position.
        {Fixture::WheelSlot, 0, 0.0f, 31, 1, 0.0f},
        // The field angle goes through the zoom: 40 degrees of 10..50 is zoom 0.25.
        {Fixture::FieldAngle, 0, 40, 5, 0, 0.25f},
        {Fixture::FieldAngle, 0, 100, 5, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(fixture->SetControlValue(c.control, c.index, c.value, 1, nullptr)) << c.control;
        EXPECT_NEAR(ValueOf(*fixture, c.kind, c.element), c.stored, 1e-6f) << c.control;
    }
}

TEST_F(LightingFixtureControlsTest, TheShutterOpensClosesAndStrobesWithinTheFixtureRange)
{
    // A positive shutter value is a strobe frequency in hertz, -1 opens and -2 closes. The stored
    // strobe value is the place within the fixture's range, (5 - 1) / (11 - 1) = 0.4, while the
    // emitter carries the frequency itself.
    EXPECT_TRUE(fixture->SetControlValue(Fixture::Shutter, 0, 5.0f, 0, nullptr));
    Model::RealTime::MechanicalComponents::Emitter e = EmitterOf(*fixture);
    EXPECT_EQ(e.ShutterMode, MechanicalCommand::ShutterStrobe);
    EXPECT_NEAR(ValueOf(*fixture, 3), 0.4f, 1e-6f) << "5 Hz of 1..11 Hz";
    EXPECT_FLOAT_EQ(e.StrobeFrequency, 5.0f);
    EXPECT_TRUE(fixture->SetControlValue(Fixture::Shutter, 1, -2.0f, 0, nullptr));
    EXPECT_EQ(EmitterOf(*fixture, 2).ShutterMode, MechanicalCommand::ShutterClose);
    EXPECT_TRUE(fixture->SetControlValue(Fixture::Shutter, 1, -1.0f, 0, nullptr));
    EXPECT_EQ(EmitterOf(*fixture, 2).ShutterMode, MechanicalCommand::ShutterOpen);

    // One frequency only: the strobe value 0 (rather than a division by zero).
    fixture->MinStrobeFrequency = fixture->MaxStrobeFrequency = 4;
    // The limits were changed on the fixture after SetUp, so the mechanical parameters are built
    // again before the next set. With both limits at 4 the range has no width: a request for 9 Hz
    // is stored as 0 and strobes at 4 Hz.
    fixture->BuildMechanicalParameters();
    EXPECT_TRUE(fixture->SetControlValue(Fixture::Shutter, 0, 9.0f, 0, nullptr));
    EXPECT_EQ(ValueOf(*fixture, 3), 0.0f);
    EXPECT_FLOAT_EQ(EmitterOf(*fixture).StrobeFrequency, 4.0f);
}

TEST_F(LightingFixtureControlsTest, TheShutterReadsFromThePublishedState)
{
    float value = 0;
    EXPECT_FALSE(fixture->GetControlValue(Fixture::Shutter, 0, value)) << "nothing published yet";
    Pass(*fixture);
    EXPECT_TRUE(fixture->GetControlValue(Fixture::Shutter, 0, value));
    EXPECT_EQ(value, -2.0f) << "open but dark reads closed";
    // The shutter is already open; raising the dimmer is what changes the reading from -2 to -1
    // after the next pass. A reading of -2 thus does not tell a shut shutter from a dark cell.
    fixture->SetControlValue(Fixture::Dimmer, 0, 1.0f, 1, nullptr);
    Pass(*fixture);
    EXPECT_TRUE(fixture->GetControlValue(Fixture::Shutter, 0, value));
    EXPECT_EQ(value, -1.0f);
    fixture->SetControlValue(Fixture::Shutter, 0, 6.0f, 0, nullptr);
    EXPECT_TRUE(fixture->GetControlValue(Fixture::Shutter, 0, value));
    EXPECT_EQ(value, -1.0f) << "not published before the next pass";
    Pass(*fixture);
    EXPECT_TRUE(fixture->GetControlValue(Fixture::Shutter, 0, value));
    EXPECT_FLOAT_EQ(value, 6.0f);
    // The field angle from the published zoom.
    fixture->SetControlValue(Fixture::Zoom, 0, 0.75f, 1, nullptr);
    // The reading inverts the set path: the maximum field belongs to zoom 0, so zoom 0.75 gives 50
    // - 0.75 * 40 = 20 degrees.
    Pass(*fixture);
    EXPECT_TRUE(fixture->GetControlValue(Fixture::FieldAngle, 0, value));
    EXPECT_FLOAT_EQ(value, 10 + 40 * 0.25f);
}

TEST_F(LightingFixtureControlsTest, StoredSettingsKeepDirectValuesOnly)
{
    Universe* universe = AddUniverse(*project);
    // A controller that takes zoom (channel 1, a fixture-wide command on no cell) but not iris.
    AddController(*fixture, {Mode({Channel8({Command(5, 0, 255, 0, 1, 0, 0)})})}, 0, universe, 0);
    // The fourth argument picks the route: with 0 the value is offered to the controller first,
    // with 1 it goes straight to the mechanics even though the controller has a zoom command. The
    // stored setting changes when no controller took the value.
    EXPECT_TRUE(fixture->SetControlValue(Fixture::Zoom, 0, 0.5f, 0, nullptr));
    EXPECT_EQ(fixture->Zoom, 0.0f) << "the controller took it: not stored";
    EXPECT_EQ(universe->GetOutputLevel(0), 128) << "zoom 0.5 as DMX";
    // The level is a whole number, so 0.5 * 255 = 127.5 goes out as 128 and the mechanics end at
    // about 0.502. What arrives is the value the level stands for, not the one asked for.
    EXPECT_NEAR(ValueOf(*fixture, 5), 128 / 255.0f, 1e-6f) << "the mechanics follow the level";
    EXPECT_TRUE(fixture->SetControlValue(Fixture::Iris, 0, 0.5f, 0, nullptr));
    EXPECT_EQ(fixture->Iris, 0.5f) << "no controller took it: applied and stored";
    EXPECT_TRUE(fixture->SetControlValue(Fixture::Zoom, 0, 0.25f, 1, nullptr));
    EXPECT_EQ(fixture->Zoom, 0.25f) << "direct";
    EXPECT_TRUE(fixture->SetControlValue(Fixture::BladeInsertion, 2, 0.5f, 1, nullptr));
    EXPECT_EQ(fixture->FramingShutterDepths[2], 0.5f);
    EXPECT_EQ(fixture->AccessoryBody.Get()->LeafDepths[2], 0.5f) << "the blades go to the accessory body";
    EXPECT_TRUE(fixture->SetControlValue(Fixture::BladeAssemblyRotation, 0, 12.0f, 1, nullptr));
    EXPECT_EQ(fixture->AccessoryBody.Get()->Rotation, 12.0f);
}

// A fixture-wide control whose command the controller has only on cell 1: the controller cannot give the value
// (no level of a cell command stands for the whole fixture), so the value goes to the mechanics, and a stored
// setting keeps it, instead of being lost.
TEST_F(LightingFixtureControlsTest, AFixtureWideValueACellCommandCannotGiveGoesToTheMechanics)
{
    struct Case
    {
        const char* name;
        std::int32_t control;
        std::uint32_t kind;
        float value;
        float LightingFixture::*stored;
    };
    const Case cases[] = {
        {"zoom", Fixture::Zoom, 5, 0.4f, &LightingFixture::Zoom},
        {"iris", Fixture::Iris, 4, 0.3f, &LightingFixture::Iris},
        {"focus", Fixture::Focus, 8, 0.6f, &LightingFixture::Focus},
        {"frost", Fixture::Frost, 6, 0.7f, nullptr},
        {"blinder", Fixture::BlinderIntensity, 2, 0.2f, nullptr},
    };
    Universe* universe = AddUniverse(*project);
    for (const Case& c : cases)
    {
        // The command has the right kind and the full range 0..255, but sits on cell 1 instead of
        // on no cell. Were it taken as a match, zoom 0.4 would show up as level 102; a level still
        // at 0 shows that nothing was sent.
        FixtureController* controller =
            AddController(*fixture, {Mode({Channel8({Command(c.kind, 0, 255, 0, 1, 1, 1)})})}, 0, universe, 40);
        EXPECT_TRUE(fixture->SetControlValue(c.control, 0, c.value, 0, nullptr)) << c.name;
        EXPECT_EQ(universe->GetOutputLevel(40), 0) << c.name << ": nothing written";
        EXPECT_NEAR(ValueOf(*fixture, c.kind), c.value, 1e-6f) << c.name << ": applied to the mechanics";
        if (c.stored)
        {
            EXPECT_EQ(fixture->*c.stored, c.value) << c.name << ": kept as a stored setting";
        }
        // The controller goes before the next row adds its own at the same address, so each
        // control meets one controller with a command of its own kind. The pointer must not be
        // used after this line.
        fixture->Controllers.DeleteAt(fixture->Controllers.IndexOf(controller));
    }
}

TEST_F(LightingFixtureControlsTest, AWheelSlotGoesOutAsDmxWhenTheCurrentModeHasTheSlotCommands)
{
    Universe* universe = AddUniverse(*project);
    // Channel 1: the wheel's mode (kind 30, position); channel 2: its slot 1..5 over 0..200.
    AddController(*fixture,
                  {Mode({Channel8({Command(30, 0, 255, 0, 0, 1, 1, MechanicalCommand::Position)}),
                         Channel8({Command(31, 0, 200, 1, 5, 1, 1, MechanicalCommand::Position)})})},
                  0, universe, 10);
    // The control counts slots from 0 and the command from 1, so value 2 is slot 3: (3 - 1) / (5 -
    // 1) * 200 = 100. The level comes back through the command as slot 3, which is position 2.0.
    EXPECT_TRUE(fixture->SetControlValue(Fixture::WheelSlot, 0, 2.0f, 0, nullptr));
    EXPECT_EQ(universe->GetOutputLevel(10), 0) << "the wheel's mode";
    EXPECT_EQ(universe->GetOutputLevel(11), 100) << "slot 3 of 1..5 over 0..200";
    EXPECT_FLOAT_EQ(ValueOf(*fixture, 31), 2.0f) << "the mechanics follow the level";

    // Unpatched, the same control goes straight into the mechanics.
    fixture->GetFirstController()->Patch.universe.Set(nullptr, false);
    EXPECT_TRUE(fixture->SetControlValue(Fixture::WheelSlot, 0, 4.0f, 0, nullptr));
    EXPECT_EQ(universe->GetOutputLevel(11), 100);
    EXPECT_FLOAT_EQ(ValueOf(*fixture, 31), 4.0f);
}

TEST_F(LightingFixtureControlsTest, BadControlsChangeNothing)
{
    struct Case
    {
        std::int32_t control;
        std::int32_t index;
    };
    // The first rows go past the end or below 0: dimmer and shutter index 2 with two cells, blade
    // 4 with blades 0 to 3, wheel rotation 1 with one wheel. The later rows use index 0 and are
    // refused for the control itself.
    const Case cases[] = {
        {Fixture::Dimmer, 2},         {Fixture::Dimmer, -1},        {Fixture::Pan, 1},
        {Fixture::WheelRotation, 1},  {Fixture::WheelSlot, 5},      {Fixture::BladeInsertion, 4},
        {Fixture::Shutter, 2},        {Fixture::MotionX, 0},        {Fixture::Rotation, 0},
        {Fixture::Pump, 0},           {52, 0},                      {-1, 0},
        {1000, 0},
    };
    Model::RealTime::MechanicalComponents before;
    {
        // The copy is taken in an inner block, so the lock is free again while the controls are
        // tried. The comparison at the end covers the whole set of components and so catches a
        // write to one that no row names.
        Core::Concurrency::ScopedCriticalSection guard(fixture->GetMechanicalSimulation().GetLock());
        before = fixture->GetMechanicalSimulation().GetComponents();
    }
    for (const Case& c : cases)
    {
        EXPECT_FALSE(fixture->SetControlValue(c.control, c.index, 0.5f, 1, nullptr)) << c.control << " " << c.index;
        float value = 123;
        EXPECT_FALSE(fixture->GetControlValue(c.control, c.index, value)) << c.control << " " << c.index;
        EXPECT_EQ(value, 123.0f);
    }
    Core::Concurrency::ScopedCriticalSection guard(fixture->GetMechanicalSimulation().GetLock());
    EXPECT_TRUE(before == fixture->GetMechanicalSimulation().GetComponents());

    // Without optics there is no field angle to set or read.
    std::unique_ptr<LightingFixture> plain(MovingHead(document));
    Finish(*plain);
    float value = 0;
    EXPECT_FALSE(plain->SetControlValue(Fixture::FieldAngle, 0, 20, 1, nullptr));
    EXPECT_FALSE(plain->GetControlValue(Fixture::FieldAngle, 0, value));
}

TEST_F(LightingFixtureControlsTest, AFieldAngleRangeMayRunEitherWayButNotBeOneAngle)
{
    struct Case
    {
        float minField, maxField, value;
        bool served;
        float zoom;
    };
    // The zoom is (max - value) / (max - min), whichever of the two is larger. For 10 to 50 at 40
    // it is 10 / 40 = 0.25; for 50 to 10 it is (10 - 40) / (10 - 50) = 0.75. With 30 to 30 the
    // divisor is 0, so the set is refused and the zoom keeps its 0.
    const Case cases[] = {
        {10, 50, 40, true, 0.25f},
        {50, 10, 40, true, 0.75f},
        // Held to the narrower end (zoom 0, the maximum field) and the wider one (zoom 1, the minimum field).
        {50, 10, 5, true, 0.0f},
        {50, 10, 70, true, 1.0f},
        {30, 30, 30, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<LightingFixture> f(MovingHead(document));
        AddOptics(*f->LightSources[0], c.minField, c.maxField);
        Finish(*f);
        EXPECT_EQ(f->SetControlValue(Fixture::FieldAngle, 0, c.value, 1, nullptr), c.served) << c.minField;
        EXPECT_NEAR(ValueOf(*f, 5), c.zoom, 1e-6f) << c.minField << " to " << c.maxField << " at " << c.value;
    }
}

TEST_F(LightingFixtureControlsTest, MaximumIndexAndAuxiliaryColours)
{
    // Indices count from 0, so two cells give 1, while pan and the colour temperature give 0 in
    // spite of the two cells. A fixture without cells is held to 0 as well, where a plain 0 - 1
    // would leave the valid range.
    EXPECT_EQ(fixture->GetMaxControlIndex(Fixture::Dimmer), 1);
    EXPECT_EQ(fixture->GetMaxControlIndex(Fixture::CellIntensity), 1);
    EXPECT_EQ(fixture->GetMaxControlIndex(Fixture::AuxiliaryEmitter5), 1);
    EXPECT_EQ(fixture->GetMaxControlIndex(Fixture::Pan), 0);
    EXPECT_EQ(fixture->GetMaxControlIndex(Fixture::ColorTemperature), 0);
    fixture->CellCount = 1;
    EXPECT_EQ(fixture->GetMaxControlIndex(Fixture::Dimmer), 0);
    fixture->CellCount = 0;
    EXPECT_EQ(fixture->GetMaxControlIndex(Fixture::Dimmer), 0);

    LightingFixtureLightSource& source = *fixture->LightSources[0];
    // Red, D65 white and a colour without chromaticity.
    source.AuxiliaryColors.Add(Core::Types::XyyColor{0.64f, 0.33f, 1});
    source.AuxiliaryColors.Add(Core::Types::XyyColor{0.3127f, 0.329f, 1});
    source.AuxiliaryColors.Add(Core::Types::XyyColor{0.3f, 0.0f, 1});
    std::uint32_t color = 0;
    EXPECT_TRUE(fixture->GetControlColor(Fixture::AuxiliaryEmitter1, color));
    EXPECT_EQ(color >> 16, 0xFFFFu) << "opaque, full red";
    EXPECT_LE((color >> 8) & 0xFF, 2u);
    EXPECT_LE(color & 0xFF, 2u);
    EXPECT_TRUE(fixture->GetControlColor(Fixture::AuxiliaryEmitter1 + 1, color));
    EXPECT_EQ(color, 0xFFFFFFFFu);
    EXPECT_TRUE(fixture->GetControlColor(Fixture::AuxiliaryEmitter1 + 2, color));
    // A y of 0 leaves nothing to divide by when xyY is turned into XYZ, so such a colour comes out
    // as opaque black.
    EXPECT_EQ(color, 0xFF000000u);
    color = 7;
    EXPECT_FALSE(fixture->GetControlColor(Fixture::AuxiliaryEmitter1 + 3, color)) << "no fourth colour";
    EXPECT_FALSE(fixture->GetControlColor(Fixture::RedEmitter, color));
    EXPECT_EQ(color, 7u);
}

// DMX commands through a controller's parameter into the fixture's mechanics.
class LightingFixtureDmxTest : public LightingFixtureControlsTest
{
protected:
    float Fire(const FixtureControllerCommand& command, std::uint16_t level, std::uint32_t kind,
               std::uint32_t element = 1)
    {
        {
            // The holder lives in an inner block and is gone before ValueOf takes the simulation's
            // lock for the reading.
            Model::RealTime::MechanicalLockHolder holder;
            fixture->ApplyDmxCommand(holder, command, level);
        }
        return ValueOf(*fixture, kind, element);
    }
};

TEST_F(LightingFixtureDmxTest, AContinuousWheelSpreadsItsSlotsOverTheDmxRange)
{
    std::unique_ptr<LightingFixture> f(MovingHead(document));
    std::vector<FrameList::Frame*> frames;
    auto* list = new FrameList(document, false);
    // Six frames make five segments, since a position of the continuous wheel runs from one frame
    // to the next. The slotted wheel added below as number 2 serves the one row that maps
    // linearly.
    for (int i = 0; i < 6; ++i)
        list->Frames.AddWithoutUndo(FrameListTesting::OpenFrame(document));
    auto* wheel = new LightingFixtureWheel(document);
    *wheel->Type.GetValuePointer() = 2;
    wheel->WheelFrameList.Set(list, false);
    f->Wheels.AddWithoutUndo(wheel);
    f->Wheels.AddWithoutUndo(MakeWheel(document, 1, {FrameListTesting::OpenFrame(document)}));
    Finish(*f);
    fixture = f.get();
    struct Case
    {
        const char* what;
        FixtureControllerCommand command;
        std::uint16_t level;
        std::uint32_t wheel;
        float position;
    };
    // 5 segments of 50 over 0..250: the third runs from 100 to 150.
    const Case cases[] = {
        {"the middle of the third segment", Command(31, 0, 250, 1, 6), 125, 1, 2.5f},
        {"its start", Command(31, 0, 250, 1, 6), 100, 1, 2.0f},
        {"the top", Command(31, 0, 250, 1, 6), 250, 1, 5.0f},
        {"a value range against the DMX range", Command(31, 0, 250, 6, 1), 125, 1, 2.5f},
        {"a quarter into the first, against", Command(31, 0, 200, 6, 1), 10, 1, 0.75f},
        {"a falling DMX range, so against", Command(31, 250, 0, 1, 6), 110, 1, 2.8f},
        // A slotted wheel maps the level linearly: 1 + 5 * 0.5 = 3.5, position 2.5.
        {"a wheel that is not continuous", Command(31, 0, 250, 1, 6, 2, 2), 125, 2, 2.5f},
    };
    // The level picks the segment and the rest gives the place in it: 125 of 0..250 is half way
    // into segment 2, so 2.5. When the value or the DMX range runs backwards, the fraction alone
    // is turned round, not the order of the segments: level 10 of 0..200 is a quarter into segment
    // 0 and gives 0.75, and level 110 of 250..0 is 0.2 into segment 2 and gives 2.8.
    for (const Case& c : cases)
        EXPECT_NEAR(Fire(c.command, c.level, 31, c.wheel), c.position, 1e-5f) << c.what;
}

TEST_F(LightingFixtureDmxTest, ResponseCurvesShapeUnitRangesOfKinds32And42)
{
    struct Case
    {
        const char* what;
        FixtureControllerCommand command;
        std::uint16_t level;
        float value;
    };
    // With t as the place in the DMX range, kind 32 gives 1 - (1 - t)^(6.3 - 5.1 t), so t = 0.5
    // becomes about 0.926. The curve applies to 0..1 in either direction; the range 0..2 stays
    // linear and gives 1.0. The DMX range ends at 254 there, which makes 127 exactly the middle. A
    // range of one level has no width to divide by, so the from value is taken.
    const Case cases[] = {
        {"kind 32 at the middle of 0..1", Command(32, 0, 254, 0, 1), 127, 1 - std::pow(0.5f, 6.3f - 5.1000004f * 0.5f)},
        {"kind 32 falling", Command(32, 0, 254, 1, 0), 127, 1 - std::pow(0.5f, 6.3f - 5.1000004f * 0.5f)},
        {"kind 32 over another range", Command(32, 0, 254, 0, 2), 127, 1.0f},
        {"kind 42", Command(42, 0, 255, 0, 1), 128, 1 - std::pow(1 - (128 / 255.0f), 10 - 7.91f * (128 / 255.0f))},
        {"kind 34 keeps the line", Command(34, 0, 255, 0, 1), 128, 128 / 255.0f},
        {"a single DMX value gives the from value", Command(34, 7, 7, 0.3f, 0.9f), 7, 0.3f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Fire(c.command, c.level, c.command.Kind), c.value, 1e-6f) << c.what;
}

TEST_F(LightingFixtureDmxTest, ResetControllerValuesMarksTheMechanicsForAnUpdate)
{
    // The manager is declared first and the project is reset at the end of the test, so the
    // project with its registered fixture is destroyed while the manager still exists.
    std::unique_ptr<Model::RealTime::Manager> manager(new Model::RealTime::Manager());
    std::unique_ptr<Project> live = Project::Create(nullptr, manager.get());
    LightingFixture* f = MovingHead(live.get());
    Finish(*f);
    live->Objects.AddWithoutUndo(f);
    ASSERT_TRUE(f->GetMechanicalSimulation().IsRegistered());
    // The pass clears any mark left by the set-up, so the mark seen after ResetControllerValues
    // comes from that call. The manager's work flag is checked along with it.
    manager->ProcessMechanics();
    EXPECT_FALSE(f->GetMechanicalSimulation().IsMarkedForUpdate());
    f->ResetControllerValues();
    EXPECT_TRUE(f->GetMechanicalSimulation().IsMarkedForUpdate());
    EXPECT_EQ(manager->GetMechanicalWorkFlag().load(), 1);
    live.reset();
}

} // namespace
