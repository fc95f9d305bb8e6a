// The road of DMX frames into fixtures while the mechanical thread runs its passes and the document thread
// changes modes, resets the controllers and removes and restores a fixture: for a fixed count of frames and
// changes, with nothing lost at the end. Run under ThreadSanitizer by tools/ci.d/tsan-realtime.

#include "Model/Base/FixtureTesting.h"
#include "Model/Base/Project/Project.h"
#include "RealTimeTesting.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace FixtureTesting;
using RealTimeTesting::RushingClock;

namespace
{

constexpr int Frames = 1500;
constexpr int Changes = 300;

FixtureControllerMode* DimmerAndPan(const char16_t* name)
{
    return Mode({Channel8({Command(1, 0, 255, 0, 1), Command(FixtureControllerCommand::LatchKind, 250, 255, 0, 0)}),
                 Parameter(FixtureControllerParameter::Width16, 2, {Command(10, 0, 65535, 0, 1)}), Channel8({})},
                name);
}

} // namespace

TEST(RealTimeFixtureDmx, FramesPassesAndDocumentChangesRunTogether)
{
    RushingClock clock;
    Model::RealTime::Manager manager(&clock);
    std::unique_ptr<Project> project = Project::Create(nullptr, &manager);
    ASSERT_NE(project, nullptr);
    auto* universe = new Universe(project.get());
    universe->SetIdentifier(Core::Types::Uuid::Create());
    project->Universes.AddWithoutUndo(universe);
    std::vector<TestFixture*> fixtures;
    for (std::uint16_t i = 0; i < 4; ++i)
    {
        auto* fixture = new TestFixture(project.get());
        AddController(*fixture, {DimmerAndPan(u"A"), DimmerAndPan(u"B")}, 0, universe, std::uint16_t(i * 3));
        project->Objects.AddWithoutUndo(fixture);
        fixtures.push_back(fixture);
    }
    ASSERT_TRUE(manager.Start());

    std::thread provider([&] {
        std::uint8_t levels[12];
        for (int frame = 0; frame < Frames; ++frame)
        {
            for (int channel = 0; channel < 12; ++channel)
                levels[channel] = static_cast<std::uint8_t>(frame * 7 + channel);
            universe->SetLiveLevels(0, 12, levels);
        }
    });
    for (int change = 0; change < Changes; ++change)
    {
        TestFixture& fixture = *fixtures[static_cast<std::size_t>(change) % fixtures.size()];
        fixture.GetFirstController()->ActiveMode.Set(change % 2, false);
        fixture.ResetControllerValues();
        float value = 0;
        fixture.GetControlValue(Fixture::Dimmer, 0, value);
        if (change % 25 == 0)
        {
            project->Objects.RemoveAt(0);
            project->GetUndo().Undo();
        }
    }
    provider.join();
    // Every fixture changed, so the running thread calls each back; the limit only ends a hang.
    TestSupport::WaitFor(
        [&] {
            for (TestFixture* fixture : fixtures)
                if (fixture->updates.load() == 0)
                    return false;
            return true;
        },
        nullptr, std::chrono::seconds(20));
    manager.Stop();

    // One last frame from this thread: every fixture takes it, whatever came before.
    const std::uint8_t last[12] = {51, 0x80, 0, 102, 0x40, 0, 153, 0xC0, 0, 204, 0xFF, 0};
    universe->SetLiveLevels(0, 12, last);
    // The pan travels in time: one pass well after the frame has taken it all the way.
    manager.FreezeTime(manager.GetTime() + 5000);
    manager.ProcessMechanics();
    for (std::size_t i = 0; i < fixtures.size(); ++i)
    {
        EXPECT_NEAR(fixtures[i]->Value(1), last[i * 3] / 255.0f, 1e-6) << i;
        EXPECT_NEAR(fixtures[i]->Value(10), 2.0f * (last[i * 3 + 1] * 256) / 65535.0f - 1.0f, 1e-6) << i;
        EXPECT_GT(fixtures[i]->updates.load(), 0) << i;
    }
}
