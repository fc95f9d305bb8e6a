// Lighting fixtures live on four threads at once: DMX frames arrive on a provider's thread, the mechanical thread
// turns them into poses and beam blocks, a renderer prepares the fixtures for drawing and copies the beams, and
// the document thread publishes the slot frames and reads the controls; for a fixed count of each, with the last
// frame's values in place at the end. Run under ThreadSanitizer by tools/ci.d/tsan-fixtures.

#include "Model/Base/LightingFixtureTesting.h"
#include "RealTimeTesting.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using namespace LightingFixtureTesting;
using FixtureTesting::AddController;
using FixtureTesting::Channel8;
using FixtureTesting::Command;
using FixtureTesting::Mode;
using FixtureTesting::Parameter;
using Model::RealTime::MechanicalCommand;

namespace
{

constexpr int Frames = 1200;
constexpr int Publishes = 400;
constexpr int Draws = 400;
constexpr int HeadCount = 4;

// Tilt (16 bits) on channels 1 and 2, the dimmer on 3, the wheel's slot on 4.
FixtureControllerMode* TiltDimmerWheel()
{
    return Mode({Parameter(FixtureControllerParameter::Width16, 1, {Command(11, 0, 65535, 0, 1)}), Channel8({}),
                 Channel8({Command(1, 0, 255, 0, 1, 1, 1, MechanicalCommand::EmitterMix)}),
                 Channel8({Command(31, 0, 255, 1, 3)})});
}

} // namespace

TEST(LightingFixtureThreads, DmxPassesDrawingAndPublishingRunTogether)
{
    RealTimeTesting::RushingClock clock;
    Model::RealTime::Manager manager(&clock);
    std::unique_ptr<Project> project = Project::Create(nullptr, &manager);
    ASSERT_NE(project, nullptr);
    Universe* universe = AddUniverse(*project);
    std::vector<LightingFixture*> heads;
    for (int i = 0; i < HeadCount; ++i)
    {
        LightingFixture* head = MovingHead(project.get());
        head->InstallSlotFrames(Core::Types::String(u"Slots"));
        head->Wheels.AddWithoutUndo(MakeWheel(project.get(), 1,
                                              {FrameListTesting::FilterFrame(project.get(), "R", 0.6f),
                                               FrameListTesting::GoboFrame(project.get(), "G"),
                                               FrameListTesting::OpenFrame(project.get())}));
        AddController(*head, {TiltDimmerWheel()}, 0, universe, static_cast<std::uint16_t>(i * 4));
        head->BuildBeams();
        head->UpdateRestTransformations();
        project->Objects.AddWithoutUndo(head);
        heads.push_back(head);
    }
    ASSERT_TRUE(manager.Start());

    std::thread provider([&] {
        std::uint8_t levels[4 * HeadCount];
        for (int frame = 0; frame < Frames; ++frame)
        {
            for (int channel = 0; channel < 4 * HeadCount; ++channel)
                levels[channel] = static_cast<std::uint8_t>(frame * 5 + channel * 11);
            universe->SetLiveLevels(0, 4 * HeadCount, levels);
        }
    });
    std::thread renderer([&] {
        LightBeam::State state(false);
        for (int draw = 0; draw < Draws; ++draw)
        {
            Model::Base::Document::ReadScope read(project.get());
            for (LightingFixture* head : heads)
            {
                head->PrepareForDrawing();
                head->GetBeams().Head()->Item()->CopyState(state);
            }
        }
    });
    for (int publish = 0; publish < Publishes; ++publish)
    {
        LightingFixture& head = *heads[static_cast<std::size_t>(publish) % heads.size()];
        head.SetControlValue(Fixture::SlotFrameRotation, 0, static_cast<float>(publish), 0, nullptr);
        float value = 0;
        head.GetControlValue(Fixture::Shutter, 0, value);
        head.GetControlValue(Fixture::Tilt, 0, value);
    }
    provider.join();
    renderer.join();

    // One last frame: the running thread carries it into every head's pose and block.
    std::uint8_t last[4 * HeadCount] = {};
    for (int i = 0; i < HeadCount; ++i)
    {
        last[i * 4] = 0xFF;
        last[i * 4 + 1] = 0xFF;
        last[i * 4 + 2] = static_cast<std::uint8_t>(0x40 * (i + 1) - 1);
    }
    universe->SetLiveLevels(0, 4 * HeadCount, last);
    const Vector3f tilted(0, -0.4f + 0.5f * std::cos(3.14159265f / 4), -0.5f * std::cos(3.14159265f / 4));
    auto settled = [&] {
        for (int i = 0; i < HeadCount; ++i)
        {
            const LightBeamRealTimeParameters block = Published(*heads[static_cast<std::size_t>(i)]);
            const Vector3f front = Matrix4f::TransformPoint(block.Transformation, Vector3f(0, -0.9f, 0));
            if (std::fabs(front.z - tilted.z) > 1e-4f || block.CellColorCount != 1)
                return false;
        }
        return true;
    };
    TestSupport::WaitFor(settled, nullptr, std::chrono::seconds(20));
    manager.Stop();
    for (int i = 0; i < HeadCount; ++i)
    {
        LightingFixture& head = *heads[static_cast<std::size_t>(i)];
        const LightBeamRealTimeParameters block = Published(head);
        ExpectPoint(block.Transformation, {0, -0.9f, 0}, tilted, "full tilt");
        ExpectPoint(head.Parts[2]->LiveTransformation.Get(), {0, -0.9f, 0}, tilted, "the head part");
        EXPECT_EQ(block.SlotFramesAngle, static_cast<float>(Publishes - HeadCount + i)) << i;
        float dimmer = 0;
        EXPECT_TRUE(head.GetControlValue(Fixture::Dimmer, 0, dimmer));
        EXPECT_NEAR(dimmer, last[i * 4 + 2] / 255.0f, 1e-6f) << i;
    }
    // Brighter dimmers give brighter cells, in the order of the levels.
    for (int i = 1; i < HeadCount; ++i)
        EXPECT_GT(Published(*heads[static_cast<std::size_t>(i)]).CellColors[0].green,
                  Published(*heads[static_cast<std::size_t>(i - 1)]).CellColors[0].green);
}
