// The flat record a lighting fixture builds of itself for its mechanics.

#include "Model/Base/LightingFixtureTesting.h"

#include "Core/Types/Colorimetry.h"

#include "Model/Base/RenderColourReference.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace
{

using namespace LightingFixtureTesting;
using FixtureTesting::AddController;
using FixtureTesting::Channel8;
using FixtureTesting::Command;
using FixtureTesting::Mode;
using Model::RealTime::MechanicalCommand;
using Model::RealTime::MechanicalParameters;

// Rebuilds the record before reading it, since otherwise a test would see what the last build
// left. The lock guards only the read, and the return by value makes the copy before the guard
// lets go, so callers compare it without holding the lock.
MechanicalParameters ParametersOf(LightingFixture& fixture)
{
    fixture.BuildMechanicalParameters();
    Model::RealTime::Mechanical& mechanical = fixture.GetMechanicalSimulation();
    Core::Concurrency::ScopedCriticalSection guard(mechanical.GetLock());
    return mechanical.GetParameters();
}

class LightingFixtureMechanicsTest : public ::testing::Test
{
protected:
    std::unique_ptr<Project> project = Project::Create(nullptr);
    // Borrowed from project, so it stays valid only while project lives. It must stay declared
    // after project, because members are initialised in declaration order.
    Document* document = project.get();
};

// Each row starts from the same fixture settings, lets its build step change them or add parts,
// and then compares only the first and last axis of the record. With one axis both expectations
// describe the same entry.
TEST_F(LightingFixtureMechanicsTest, AxesTakeTheFixtureDefaultsThenThePartsInOrder)
{
    struct Case
    {
        const char* what;
        std::function<void(LightingFixture&)> build;
        // Expected number of axes. It follows the highest axis number that a part names, and is 1
        // when no part names an axis.
        std::uint32_t axes;
        // Axis 1, and the last axis.
        MechanicalParameters::AxisParameters first;
        MechanicalParameters::AxisParameters last;
    };
    // Sets just the two values that a part or a fixture setting can change. The rest of the block
    // keeps its initial values, which is also what the record is expected to hold.
    auto block = [](float minTime, float scale) {
        MechanicalParameters::AxisParameters::Block b;
        b.MinTime = minTime;
        b.TurnScale = scale;
        return b;
    };
    auto axis = [&](MechanicalParameters::AxisParameters::Block pan, MechanicalParameters::AxisParameters::Block tilt,
                    float pitch) {
        MechanicalParameters::AxisParameters a;
        a.Pan = pan;
        a.Tilt = tilt;
        a.PitchMinTime = pitch;
        return a;
    };
    // These numbers must match the settings assigned in the loop below. A turn scale is 360
    // divided by the range, so a pan range of 540 gives about 0.667 and a tilt range of 270 gives
    // about 1.333.
    const auto defaults = axis(block(3, 360.0f / 540), block(4, 360.0f / 270), 5);
    const Case cases[] = {
        {"no parts: one axis of the fixture's settings", [](LightingFixture&) {}, 1, defaults, defaults},
        {"a pan range of 0 turns by 1",
         [](LightingFixture& f) { f.PanRange = 0; },
         1,
         axis(block(3, 1), block(4, 360.0f / 270), 5),
         axis(block(3, 1), block(4, 360.0f / 270), 5)},
        {"a moving head's parts",
         [&](LightingFixture& f) {
             f.Parts.AddWithoutUndo(MakePart(document, Joint{}));
             // Range 360 and minimum time 1.5 replace the fixture's pan values on axis 1, with a
             // scale of 360 / 360 = 1.
             f.Parts.AddWithoutUndo(
                 MakePart(document, AxisJoint(0, LightingFixturePart::Pan, 1, {}, {0, -1, 0}, 360, 1.5f)));
             // Range 180 gives a scale of 360 / 180 = 2. No part here is a pitch part, so the
             // pitch time stays at the fixture's 5.
             f.Parts.AddWithoutUndo(
                 MakePart(document, AxisJoint(1, LightingFixturePart::Tilt, 1, {}, {1, 0, 0}, 180, 0.5f)));
         },
         1,
         axis(block(1.5f, 1), block(0.5f, 2), 5),
         axis(block(1.5f, 1), block(0.5f, 2), 5)},
        {"axis 3 named by a pitch part; a later part overrides an earlier one; a root part names none",
         [&](LightingFixture& f) {
             // The first argument, -1, makes this a root part. Were its axis number 7 counted, the
             // record would have seven axes instead of three.
             f.Parts.AddWithoutUndo(MakePart(document, AxisJoint(-1, LightingFixturePart::Pan, 7, {}, {0, 1, 0}, 90)));
             // Axis 3 gets only its pitch time, 9, from this part; its pan and tilt fall back to
             // the fixture's settings. Axis 1 in turn keeps the fixture's pitch time of 5.
             f.Parts.AddWithoutUndo(
                 MakePart(document, AxisJoint(0, LightingFixturePart::Pitch, 3, {}, {0, 0, 1}, 90, 9)));
             // Alone this would give axis 1 a pan time of 6 and a scale of 360 / 90 = 4. The next
             // part names the same axis and replaces both.
             f.Parts.AddWithoutUndo(MakePart(document, AxisJoint(0, LightingFixturePart::Pan, 1, {}, {0, 1, 0}, 90, 6)));
             // A range of 0 cannot be divided by, so the scale becomes 1, as with a fixture pan
             // range of 0. The expected pan block is therefore time 7, scale 1.
             f.Parts.AddWithoutUndo(
                 MakePart(document, AxisJoint(0, LightingFixturePart::Pan, 1, {}, {0, 1, 0}, 0, 7)));
             // A joint without an axis number names no axis.
             f.Parts.AddWithoutUndo(MakePart(document, AxisJoint(0, LightingFixturePart::Tilt, 0, {}, {1, 0, 0}, 90)));
         },
         3,
         axis(block(7, 1), block(4, 360.0f / 270), 5),
         axis(block(3, 360.0f / 540), block(4, 360.0f / 270), 9)},
        {"a rigid part names no axis",
         [&](LightingFixture& f) {
             // Carries axis number 4, yet the expected count stays at 1, so the kind of joint
             // decides before the number is looked at.
             f.Parts.AddWithoutUndo(MakePart(document, AxisJoint(0, LightingFixturePart::Rigid, 4, {}, {0, 1, 0}, 90)));
         },
         1, defaults, defaults},
    };
    for (const Case& c : cases)
    {
        // A new fixture for each row, so that parts added by one row cannot reach the next.
        std::unique_ptr<LightingFixture> f(LightingFixture::Create(document, LightingFixture::MovingHead));
        f->PanRange = 540;
        f->TiltRange = 270;
        f->PanMinTime = 3;
        f->TiltMinTime = 4;
        f->PitchMinTime = 5;
        // Runs after the settings above, so that a row can overwrite one of them, as the row with
        // a pan range of 0 does.
        c.build(*f);
        const MechanicalParameters p = ParametersOf(*f);
        // Stops the test on a wrong count, because front and back below must not be called on an
        // empty list.
        ASSERT_EQ(p.GetAxisCount(), c.axes) << c.what;
        EXPECT_EQ(p.Axes.front(), c.first) << c.what;
        EXPECT_EQ(p.Axes.back(), c.last) << c.what;
        // The second float of each block is never touched.
        EXPECT_EQ(p.Axes.front().Pan.MaxTime, 120.0f) << c.what;
    }
}

// Checks which commands set the mark and on which axes. Four things must leave an axis unmarked:
// another kind of command, a bypassed command, a mode that is not current, and an axis past the
// end of the record.
TEST_F(LightingFixtureMechanicsTest, ContinuousRotationCommandsMarkTheirAxesInTheCurrentModesOnly)
{
    std::unique_ptr<LightingFixture> f(LightingFixture::Create(document, LightingFixture::MovingHead));
    f->Parts.AddWithoutUndo(MakePart(document, Joint{}));
    // Axis number 3 alone makes the record three axes long. Axes 1 and 2 exist without a part of
    // their own and can still be marked.
    f->Parts.AddWithoutUndo(MakePart(document, AxisJoint(0, LightingFixturePart::Pan, 3, {}, {0, -1, 0}, 540)));
    AddController(*f,
                  {Mode({Channel8({Command(14, 0, 255, 0, 1, 2, 9, MechanicalCommand::ContinuousRotation)}),
                         Channel8({Command(16, 0, 255, 0, 1, 1, 1, MechanicalCommand::ContinuousRotation),
                                   Command(16, 0, 255, 0, 1, 3, 3, MechanicalCommand::ContinuousRotation, 0, true),
                                   Command(14, 0, 255, 0, 1, 1, 1, MechanicalCommand::Position)})}),
                   // Not the current mode.
                   Mode({Channel8({Command(14, 0, 255, 0, 1, 1, 1, MechanicalCommand::ContinuousRotation)})})});
    const MechanicalParameters p = ParametersOf(*f);
    ASSERT_EQ(p.GetAxisCount(), 3u);
    // The first command covers axes 2 to 9 and is cut to the three that exist, so it marks 2 and
    // 3. Axis 1 has a position command in the current mode and a rotation command only in the
    // other mode, so it stays 0.
    const std::uint8_t pan[] = {0, 1, 1};
    // Axis 1 is marked by the plain command. The command for axis 3 has its last argument true,
    // which bypasses it.
    const std::uint8_t tilt[] = {1, 0, 0};
    for (std::uint32_t n = 0; n < 3; ++n)
    {
        EXPECT_EQ(p.Axes[n].Pan.Mode47, pan[n]) << "axis " << n + 1;
        EXPECT_EQ(p.Axes[n].Tilt.Mode47, tilt[n]) << "axis " << n + 1 << " (a bypassed command counts for nothing)";
    }
}

// Two rules run in opposite directions here: for the owner of a cell the last light source wins,
// while for the mixing model of a cell and emitter the first command found wins.
TEST_F(LightingFixtureMechanicsTest, CellsBelongToTheLastLightSourceAndMixAsTheCurrentModesSay)
{
    std::unique_ptr<LightingFixture> f(LightingFixture::Create(document, LightingFixture::FixedFixture));
    f->CellCount = 4;
    f->LightSources.AddWithoutUndo(MakeSource(document, 1, 0, {1, 2}));
    // Cell 2 is also claimed by the source before, and this later one takes it. Aperture 9 lies
    // past the four cells and has no effect on the record.
    f->LightSources.AddWithoutUndo(MakeSource(document, 1, 0, {2, 3, 9}));
    // An aperture on cell 0 drives cell 1, as the beams count it.
    f->LightSources.AddWithoutUndo(MakeSource(document, 1, 0, {0}));
    // Controller 1 has no current mode; controller 2 mixes cell 2 by hue and saturation on emitter 0 and cell 3
    // subtractively on emitter 1; controller 3 would give cell 2 colour temperature, too late.
    AddController(*f, {Mode({Channel8({Command(120, 0, 255, 0, 1, 1, 4, MechanicalCommand::HueSaturation)})})}, -1);
    // The last argument of the second command, 1, picks the emitter; commands that leave it out
    // apply to emitter 0.
    AddController(*f, {Mode({Channel8({Command(120, 0, 255, 0, 1, 2, 2, MechanicalCommand::HueSaturation)}),
                             Channel8({Command(114, 0, 255, 0, 1, 3, 3, MechanicalCommand::Subtractive, 1)})})});
    AddController(*f, {Mode({Channel8({Command(113, 0, 255, 0, 1, 2, 4, MechanicalCommand::ColorTemperature)})})});
    const MechanicalParameters p = ParametersOf(*f);
    ASSERT_EQ(p.GetCellCount(), 4u);
    ASSERT_EQ(p.GetEmitterCount(), 3u);
    // Cell 1 goes from source 0 to source 2 through the aperture on cell 0. Cells 2 and 3 belong
    // to source 1. Cell 4 is claimed by none and keeps 0.
    const std::int32_t emitters[] = {2, 1, 1, 0};
    // Cell 1 has no command in a current mode and keeps 80. Cell 2 holds hue and saturation, 83,
    // against the later controller. Cells 3 and 4 take colour temperature, 81, since nothing set
    // them on emitter 0 before.
    const std::int32_t mix0[] = {80, 83, 81, 81};
    // Only cell 3 has a command on emitter 1, the subtractive one, which gives 82. It did not keep
    // colour temperature from cell 3 on emitter 0, so the two models are settled separately.
    const std::int32_t mix1[] = {80, 80, 82, 80};
    for (std::uint32_t j = 0; j < 4; ++j)
    {
        EXPECT_EQ(p.Cells[j].Emitter, emitters[j]) << "cell " << j + 1;
        EXPECT_EQ(p.Cells[j].MixingModel[0], mix0[j]) << "cell " << j + 1;
        EXPECT_EQ(p.Cells[j].MixingModel[1], mix1[j]) << "cell " << j + 1;
    }
}

// Each row builds a fixture with one light source and varies its kind, lamp, optics, gamut choice
// or white. Colours and commands are the same in each row, so a change in the mask or temperature
// comes from the row's own values.
TEST_F(LightingFixtureMechanicsTest, EmittersTakeThermalMaskColoursAndGamut)
{
    // This chromaticity corresponds to about 2856 K, the temperature most rows expect.
    const Core::Types::XyyColor warm{0.4476f, 0.4074f, 1.0f};
    struct Case
    {
        const char* what;
        std::int32_t kind;
        std::int32_t lamp;
        bool optics;
        std::int32_t rgbModel;
        Core::Types::XyyColor white;
        std::uint8_t thermal;
        float watts;
        // Bit 1 stands for the red command on the source's first cell. Bit 0 is added for kinds 2
        // and 4 without a dimmer command on that cell.
        std::uint16_t mask;
        float kelvin;
    };
    const Case cases[] = {
        {"a thermal lamp shares the rating among its 4 apertures", 1, 1, true, 0, warm, 1, 150, 0x2, 2856},
        {"a thermal lamp without active optics", 1, 1, false, 0, warm, 0, 0, 0x2, 2856},
        {"a discharge lamp", 1, 0, true, 0, warm, 0, 0, 0x2, 2856},
        {"a pixel emitter sets bit 0 itself", 2, 0, true, 0, warm, 0, 0, 0x3, 2856},
        {"a video emitter", 4, 0, true, 0, warm, 0, 0, 0x3, 2856},
        {"the fixed gamut at 3200 K", 1, 0, true, 1, warm, 0, 0, 0x2, 3200},
        {"a white without chromaticity keeps 6500 K", 1, 0, true, 0, {0.3f, 0.0f, 1.0f}, 0, 0, 0x2, 6500},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<LightingFixture> f(LightingFixture::Create(document, LightingFixture::FixedFixture));
        f->CellCount = 5;
        // Cell 4 is listed twice and counts twice: the rating of 600 is divided by four apertures
        // to give 150, where three distinct cells would give 200.
        LightingFixtureLightSource* source = MakeSource(document, c.kind, 0, {3, 4, 5, 4});
        source->LampTechnology = c.lamp;
        source->RgbModeModel = c.rgbModel;
        source->WhiteColor = c.white;
        source->RedColor = {0.7f, 0.3f, 0.2f};
        source->GreenColor = {0.2f, 0.7f, 0.6f};
        source->BlueColor = {0.14f, 0.05f, 0.1f};
        // Each colour has its own x, so the value found in a slot tells which colour landed there.
        for (float x : {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f})
            source->AuxiliaryColors.Add(Core::Types::XyyColor{x, 0.4f, 1.0f});
        if (c.optics)
            AddOptics(*source, 10, 20, 600);
        f->LightSources.AddWithoutUndo(source);
        // Red on cells 2 and 3, the dimmer on 4 and 5: the light source's first cell, 3, has red alone.
        AddController(*f, {Mode({Channel8({Command(100, 0, 255, 0, 1, 2, 3, MechanicalCommand::EmitterMix)}),
                                 Channel8({Command(1, 0, 255, 0, 1, 4, 5, MechanicalCommand::EmitterMix)})})});
        const MechanicalParameters p = ParametersOf(*f);
        ASSERT_EQ(p.GetEmitterCount(), 1u) << c.what;
        const MechanicalParameters::EmitterParameters& e = p.Emitters[0];
        EXPECT_EQ(e.Thermal, c.thermal) << c.what;
        EXPECT_FLOAT_EQ(e.WattsPerAperture, c.watts) << c.what;
        EXPECT_EQ(e.EmitterMask, c.mask) << c.what;
        // The temperature is computed from the white's chromaticity in most rows, so a few kelvin
        // of difference are allowed.
        EXPECT_NEAR(e.ColorTemperature, c.kelvin, 3.0f) << c.what;
        // The white is kept as set even where the temperature does not come from it, as with the
        // fixed gamut or a y of 0.
        EXPECT_EQ(e.White(), c.white) << c.what;
        EXPECT_EQ(e.EmitterChromaticities[1], source->RedColor) << c.what;
        EXPECT_EQ(e.EmitterChromaticities[3], source->BlueColor) << c.what;
        // Five auxiliary slots: the sixth colour has none.
        EXPECT_EQ(e.EmitterChromaticities[4].x, 0.1f) << c.what;
        EXPECT_EQ(e.EmitterChromaticities[8].x, 0.5f) << c.what;
        // Model 1 replaces the gamut corners with fixed ones, while the emitter chromaticities
        // checked above still hold the source's own red and blue.
        if (c.rgbModel == 1)
        {
            EXPECT_EQ(e.GamutRed, (Core::Types::XyColor{0.7374f, 0.2653f})) << c.what;
            EXPECT_EQ(e.GamutBlue, (Core::Types::XyColor{0.0366f, 0.0001f})) << c.what;
        }
        else
        {
            EXPECT_EQ(e.GamutRed, (Core::Types::XyColor{0.7f, 0.3f})) << c.what;
            EXPECT_EQ(e.GamutGreen, (Core::Types::XyColor{0.2f, 0.7f})) << c.what;
        }
    }
}

// Each row puts one configured wheel after a bare one, which also shows that the record keeps the
// wheels in order and holds an entry for a wheel without frames.
TEST_F(LightingFixtureMechanicsTest, WheelsTakeSlotsKindAndScaledTimes)
{
    using namespace FrameListTesting;
    struct Case
    {
        const char* what;
        std::int32_t type;
        // The frames are made once, when the table is built, and each is handed to a single frame
        // list. A row therefore cannot be run twice with the same pointers.
        std::vector<FrameList::Frame*> frames;
        // Divides the frame count when a continuous wheel is scaled: 12 frames over 6 originals
        // give a factor of 2, so times 2 and 4 become 4 and 8. With 0 there is nothing to divide
        // by and the times stay.
        std::uint32_t original;
        // The slot count is held in 8 bits, hence the limit of 255 for a wheel of 300 frames;
        // without it the count would wrap to 44.
        std::uint8_t slots, slotted, continuous, allGobos;
        float minTime, maxTime;
    };
    auto filters = [&](int n) {
        std::vector<FrameList::Frame*> frames;
        for (int i = 0; i < n; ++i)
            frames.push_back(FilterFrame(document, "F"));
        return frames;
    };
    const Case cases[] = {
        {"a fixed wheel", 0, filters(3), 3, 3, 0, 0, 0, 2, 4},
        {"a slotted wheel", 1, filters(3), 3, 3, 1, 0, 0, 2, 4},
        {"a continuous wheel of twice its original frames doubles its times", 2, filters(12), 6, 12, 1, 1, 0, 4, 8},
        {"a continuous wheel without an original count", 2, filters(4), 0, 4, 1, 1, 0, 2, 4},
        {"animation gobos only",
         1,
         {GoboFrame(document, "A", Gobo::AnimationWheel), GoboFrame(document, "B", Gobo::AnimationWheel)},
         2, 2, 1, 0, 1, 2, 4},
        {"an open frame among animation gobos",
         1,
         {GoboFrame(document, "A", Gobo::AnimationWheel), OpenFrame(document)},
         2, 2, 1, 0, 0, 2, 4},
        {"300 frames are held at 255 slots", 1, filters(300), 300, 255, 1, 0, 0, 2, 4},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<LightingFixture> f(LightingFixture::Create(document, LightingFixture::FixedFixture));
        auto* wheel = new LightingFixtureWheel(document);
        *wheel->Type.GetValuePointer() = c.type;
        *wheel->MinTime.GetValuePointer() = 2;
        *wheel->MaxTime.GetValuePointer() = 4;
        *wheel->MinFrameTime.GetValuePointer() = 5;
        *wheel->MaxFrameTime.GetValuePointer() = 6;
        auto* list = new FrameList(document, false);
        for (FrameList::Frame* frame : c.frames)
            list->Frames.AddWithoutUndo(frame);
        list->OriginalFrameCount = c.original;
        wheel->WheelFrameList.Set(list, false);
        // Left wholly at its defaults, so the first entry shows what the record holds when there
        // is no frame list to read.
        f->Wheels.AddWithoutUndo(new LightingFixtureWheel(document));
        f->Wheels.AddWithoutUndo(wheel);
        const MechanicalParameters p = ParametersOf(*f);
        ASSERT_EQ(p.GetWheelCount(), 2u) << c.what;
        EXPECT_EQ(p.Wheels[0], MechanicalParameters::WheelParameters({0, 0, 0, 0, 0.2f, 360, 120, 1800}))
            << "a wheel without a frame list";
        const MechanicalParameters::WheelParameters& w = p.Wheels[1];
        EXPECT_EQ(w.SlotCount, c.slots) << c.what;
        EXPECT_EQ(w.Slotted, c.slotted) << c.what;
        EXPECT_EQ(w.Continuous, c.continuous) << c.what;
        EXPECT_EQ(w.AllGobos, c.allGobos) << c.what;
        EXPECT_FLOAT_EQ(w.MinTime, c.minTime) << c.what;
        EXPECT_FLOAT_EQ(w.MaxTime, c.maxTime) << c.what;
        // The frame times stay at 5 and 6 in each row, including the one where the wheel's own
        // times double.
        EXPECT_FLOAT_EQ(w.MinFrameTime, 5) << c.what;
        EXPECT_FLOAT_EQ(w.MaxFrameTime, 6) << c.what;
    }
}

// The insertion limit is the largest value reached by the blade commands found. Only when none is
// found does the kind of shutter decide: 1 for kinds 1 and 4, and 0 for the others tried here.
TEST_F(LightingFixtureMechanicsTest, BladeScanDecidesInsertionAndPositionAndAngle)
{
    using Accessory = LightingFixture::AccessoryType;
    struct Case
    {
        const char* what;
        Accessory accessory;
        std::int32_t shutters;
        std::vector<FixtureControllerCommand> commands;
        std::uint8_t positionAndAngle;
        float insertion;
    };
    // Runs from 0 to 2, so its largest value is 2. Barn doors cut this to 1.
    const auto insertion = Command(50, 0, 255, 0, 2, 1, 4);
    // Runs downwards from 1.5 to 0.5, so the limit must come from the larger end and not from the
    // last value.
    const auto edge = Command(52, 0, 255, 1.5f, 0.5f, 1, 4);
    // Adds no insertion of its own, but its presence switches off the default of 1, which leaves
    // 0.
    const auto angle = Command(51, 0, 255, -45, 45, 1, 4);
    const Case cases[] = {
        {"nothing", Accessory::NoAccessory, 0, {}, 0, 0},
        {"insertion shutters without commands", Accessory::NoAccessory, 1, {}, 0, 1},
        {"position-and-angle shutters without commands", Accessory::NoAccessory, 4, {}, 1, 1},
        {"other shutters without commands", Accessory::NoAccessory, 2, {}, 0, 0},
        {"insertion commands reach 2", Accessory::NoAccessory, 1, {insertion}, 0, 2},
        {"edges reach 1.5, with position-and-angle shutters", Accessory::NoAccessory, 4, {edge}, 1, 1.5f},
        {"an angle command alone counts as found", Accessory::NoAccessory, 1, {angle}, 0, 0},
        {"barn doors hold insertion at 1; edges still count", Accessory::Barndoors, 4, {insertion, edge}, 0, 1.5f},
        {"barn doors with insertion commands only", Accessory::Barndoors, 4, {insertion}, 0, 1},
        {"a bypassed insertion command", Accessory::NoAccessory, 4,
         {Command(50, 0, 255, 0, 3, 1, 4, MechanicalCommand::None, 0, true)}, 1, 1},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<LightingFixture> f(LightingFixture::Create(document, LightingFixture::FixedFixture));
        f->ExternalAccessory.Set(c.accessory, false);
        f->FramingShutters = c.shutters;
        // Made for rows without commands too, so those rows test an empty channel in a current
        // mode and not a fixture without controllers.
        auto* parameter = Channel8({});
        for (const FixtureControllerCommand& command : c.commands)
            parameter->Commands.Add(command);
        AddController(*f, {Mode({parameter})});
        // The strobe limits are the same in each row and must reach the record unchanged, whatever
        // the blades are.
        f->MinStrobeFrequency = 2;
        f->MaxStrobeFrequency = 20;
        f->MinStrobeDuration = 0.1f;
        f->MaxStrobeDuration = 0.5f;
        const MechanicalParameters p = ParametersOf(*f);
        EXPECT_EQ(p.BladePositionAndAngle, c.positionAndAngle) << c.what;
        EXPECT_FLOAT_EQ(p.MaxBladeInsertion, c.insertion) << c.what;
        EXPECT_EQ(p.MinStrobeFrequency, 2.0f);
        EXPECT_EQ(p.MaxStrobeFrequency, 20.0f);
        EXPECT_EQ(p.MinStrobeDuration, 0.1f);
        EXPECT_EQ(p.MaxStrobeDuration, 0.5f);
    }
}

// Compares the fixture's conversion with an independent one, flag by flag and channel by channel.
TEST_F(LightingFixtureMechanicsTest, FlagColoursMatchLittleCmsAndTheOpenExrAp1Matrix)
{
    // The reference: each flag adapted by Little CMS from the Planckian white of its reference temperature to the
    // flags' white, to AP1 by the matrix OpenEXR derives from the published primaries, clamped at 0, then the
    // renderer's mix.
    auto expected = [&](const FilterColor& colour) {
        std::array<double, 3> out{0, 0, 0};
        // A flag without chromaticity or luminance is expected as 0 in all three channels.
        // Returning here also keeps the divisions by y below from running on 0.
        if (colour.y == 0.0f || colour.Y == 0.0f)
            return out;
        const Core::Types::XyyColor w = Core::Types::Colorimetry::ColorTemperatureToChromaticity(
            colour.ReferenceTemperature);
        // The white as XYZ with Y set to 1: X is x / y and Z is (1 - x - y) / y.
        const cmsCIEXYZ from{double(w.x) / w.y, 1.0, (1.0 - w.x - w.y) / w.y};
        const cmsCIEXYZ to{0.95267, 1.0, 1.00883};
        // The same conversion scaled by the flag's own Y. For x 0.22, y 0.33 and Y 0.6 it gives X
        // 0.4, Y 0.6 and Z about 0.818.
        const cmsCIEXYZ value{double(colour.x) * colour.Y / colour.y, colour.Y,
                              (1.0 - colour.x - colour.y) * colour.Y / colour.y};
        cmsCIEXYZ adapted;
        // The source white comes before the target white; swapped, the colour would be adapted the
        // wrong way. EXPECT is used because ASSERT cannot return from a lambda that yields a
        // value.
        EXPECT_TRUE(cmsAdaptToIlluminant(&adapted, &from, &to, &value));
        return RenderColourReference::MixedAp1(adapted);
    };
    struct Case
    {
        const char* what;
        FilterColor cyan, magenta, yellow, warm, cold;
    };
    std::unique_ptr<LightingFixture> defaults(LightingFixture::Create(document, LightingFixture::FixedFixture));
    const Case cases[] = {
        {"the defaults", defaults->CyanFlagColor, defaults->MagentaFlagColor, defaults->YellowFlagColor,
         defaults->WarmFlagColor, defaults->ColdFlagColor},
        {"library flags of other whites, one without chromaticity", FilterColor(0.22f, 0.33f, 0.6f, 3200),
         FilterColor(0.38f, 0.2f, 0.4f, 5600), FilterColor(0.45f, 0.47f, 0.8f, 2700),
         FilterColor(0.5f, 0.41f, 0.7f, 8000), FilterColor(0.3f, 0.0f, 0.5f, 6500)},
        {"a flag outside AP1", FilterColor(0.08f, 0.6f, 0.3f, 6504), FilterColor(0.38f, 0.2f, 0.4f, 5600),
         FilterColor(0.45f, 0.47f, 0.8f, 2700), FilterColor(0.5f, 0.41f, 0.7f, 8000),
         FilterColor(0.2f, 0.2f, 0.5f, 12000)},
    };
    std::unique_ptr<LightingFixture> f(LightingFixture::Create(document, LightingFixture::FixedFixture));
    for (const Case& c : cases)
    {
        // The same fixture each time: a changed flag colour is converted anew.
        f->CyanFlagColor = c.cyan;
        f->MagentaFlagColor = c.magenta;
        f->YellowFlagColor = c.yellow;
        f->WarmFlagColor = c.warm;
        f->ColdFlagColor = c.cold;
        // Must be fetched after the five assignments, because this call is what has to notice the
        // changed colours.
        const auto& colors = f->GetFlagRenderColors();
        // The order cyan, magenta, yellow, warm, cold has to match the order of the returned
        // colours, as both are read with the same index.
        const FilterColor* flags[] = {&c.cyan, &c.magenta, &c.yellow, &c.warm, &c.cold};
        for (int k = 0; k < 5; ++k)
        {
            const std::array<double, 3> want = expected(*flags[k]);
            const float got[3] = {colors[k].red, colors[k].green, colors[k].blue};
            // The tolerance is 0.0001 for values up to 1 and grows in proportion above that, so a
            // large channel is not held to an absolute limit.
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(got[ch], want[ch], 1e-4 * std::max(1.0, std::fabs(want[ch])))
                    << c.what << ", flag " << k << ", channel " << ch;
        }
    }
}

} // namespace
