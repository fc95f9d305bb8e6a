// Three threads over one project, as the program runs them: a DMX thread applies frames of commands in batches
// under the read lock it can get at once, the mechanical thread runs its passes back to back, and a third thread
// freezes and releases the clock and unregisters and registers fixtures inside document changes. Fixed loop
// counts; run under ThreadSanitizer too (tools/ci.d/tsan-realtime), where a data race or a lock-order inversion
// fails the run, and a deadlock shows as a test that never ends.

#include "Model/Base/Project/Project.h"
#include "Model/RealTime/Manager.h"
#include "Model/RealTime/Mechanical.h"
#include "RealTimeTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace
{

using namespace RealTimeTesting;
using Model::RealTime::MechanicalLockHolder;
using Model::RealTime::MechanicalState;

constexpr int FixtureCount = 8;
constexpr int Frames = 20000;
constexpr int RegistrationRounds = 4000;

TEST(RealTimeStress, DmxMechanicalThreadAndRegistrationsRunTogether)
{
    RushingClock clock;
    Manager manager(&clock);
    std::unique_ptr<Model::Base::Project> project = Model::Base::Project::Create(nullptr, &manager);
    ASSERT_TRUE(project);

    std::vector<std::unique_ptr<Fixture>> fixtures;
    std::atomic<int> unreadPasses{0};
    for (int index = 0; index < FixtureCount; ++index)
    {
        fixtures.push_back(std::make_unique<Fixture>(project.get(), index % 3 == 0, index));
        ASSERT_TRUE(fixtures.back()->mechanical.SetParameters(MechanicalParameters(4, 1, 1, 1, 2)));
    }
    for (int index = 0; index < FixtureCount; ++index)
    {
        Fixture& fixture = *fixtures[index];
        Mechanical& accessory = fixtures[(index + 1) % FixtureCount]->mechanical;
        fixture.handler.action = [&, index](const MechanicalContext& context) {
            if (!project->IsReading())
                ++unreadPasses;
            MechanicalState own, other;
            context.mechanical.Update(false, own);
            // As a host evaluates its accessory: another Mechanical's lock inside this one's.
            if (index % 2 == 0)
            {
                accessory.Update(false, other);
                own.Combine(other);
            }
        };
        ASSERT_TRUE(manager.AddMechanical(&fixture.mechanical));
    }
    ASSERT_TRUE(manager.Start());

    std::atomic<int> appliedFrames{0};
    std::thread dmx([&] {
        for (int frame = 0; frame < Frames; ++frame)
        {
            // The universe's announcement reads only when it can at once.
            if (!project->TryBeginRead())
            {
                std::this_thread::yield();
                continue;
            }
            const float level = static_cast<float>(frame % 256) / 255.0f;
            for (const auto& fixture : fixtures)
            {
                MechanicalLockHolder holder;
                Mechanical& mechanical = fixture->mechanical;
                mechanical.ApplyEventBatched(holder, Command(1, 1, 4), level);
                mechanical.ApplyEventBatched(holder, Command(10, 1, 1), 1.0f - level);
                mechanical.ApplyEventBatched(holder, Command(31, 1, 1), 1.0f + level * 4.0f);
                mechanical.ApplyEventBatched(holder, Command(3, 1, 2, 0, frame % 2 ? MechanicalCommand::ShutterStrobe
                                                                                    : MechanicalCommand::ShutterOpen),
                                             level);
                mechanical.ApplyEventBatched(holder, Command(200, 1, 2), level);
                // The forced second pass of the frame.
                mechanical.ApplyEventBatched(holder, Command(1, 1, 4), level);
                if (frame % 7 == 0)
                    mechanical.GetComponents().ReleaseEvent(Command(10, 1, 1), mechanical.GetParameters(),
                                                            mechanical.GetChangedFlag());
            }
            project->EndRead();
            ++appliedFrames;
        }
    });

    std::thread registrations([&] {
        for (int round = 0; round < RegistrationRounds; ++round)
        {
            if (round % 2)
                manager.FreezeTime(static_cast<std::uint32_t>(round) * 16u);
            else
                manager.UnfreezeTime();
            Fixture& fixture = *fixtures[round % FixtureCount];
            project->BeginChange(Model::Base::Document::BeginNewGroup);
            fixture.mechanical.Unregister();
            project->EndChange(Model::Base::Document::EndCommit);
            // A control value applied directly while the fixture is not simulated.
            fixture.mechanical.ApplyEvent(Command(5, 0, 0), static_cast<float>(round % 10) / 10.0f);
            project->BeginChange(Model::Base::Document::BeginNewGroup);
            EXPECT_TRUE(manager.AddMechanical(&fixture.mechanical));
            project->EndChange(Model::Base::Document::EndCommit);
            fixture.mechanical.MarkForUpdate();
        }
    });

    dmx.join();
    registrations.join();
    manager.Stop();

    EXPECT_GT(appliedFrames.load(), 0);
    EXPECT_EQ(unreadPasses.load(), 0) << "every update ran under the project's read lock";
    EXPECT_EQ(manager.GetMechanicalCount(), static_cast<std::uint32_t>(FixtureCount));
    for (const auto& fixture : fixtures)
    {
        EXPECT_TRUE(fixture->mechanical.IsRegistered());
        EXPECT_GT(fixture->handler.calls.load(), 0);
    }
    // Whatever the threads left, a last pass after the last frame hands the final levels over.
    manager.RaiseMechanicalWork();
    for (const auto& fixture : fixtures)
        fixture->mechanical.MarkForUpdate();
    manager.ProcessMechanics();
    MechanicalState state;
    fixtures[0]->mechanical.Update(false, state);
    ASSERT_EQ(state.Cells.size(), 4u);
    EXPECT_EQ(state.Channels.size(), 2u);
    fixtures.clear();
    project.reset();
}

} // namespace
