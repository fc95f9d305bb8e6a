// Motion and water-jet fixtures driven from every side at once: DMX frames on a provider thread, a tracker moving
// its construct on another, control values from a third, the mechanical and particle threads running, and the
// document thread draining the deferral queue, reading the followers and changing the fixtures. For a fixed count
// of each, then the last values must stand. Run under ThreadSanitizer by tools/ci.d/tsan-motion.

#include "Communication/Base/CommunicationFakes.h"
#include "Model/Base/FixtureTesting.h"
#include "Model/Base/Fixtures/MotionFixture.h"
#include "Model/Base/ObjectTesting.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Fixtures/WaterJetFixture.h"
#include "RealTimeTesting.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

using namespace FixtureTesting;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using RealTimeTesting::RushingClock;

namespace
{

constexpr int Frames = 800;
constexpr int Moves = 800;
constexpr int Controls = 400;
constexpr int Changes = 200;

// Channels 1 to 3 of the universe move x, y and z (0 to 1 each).
FixtureControllerMode* ThreeAxes()
{
    return Mode({Channel8({Command(200, 0, 255, 0, 1, 1, 1)}), Channel8({Command(200, 0, 255, 0, 1, 2, 2)}),
                 Channel8({Command(200, 0, 255, 0, 1, 3, 3)})});
}

} // namespace

TEST(MotionFixtureThreads, DmxTrackerAndControlsMoveFollowersWhileTheDocumentChanges)
{
    RushingClock clock;
    Model::RealTime::Manager realTime(&clock);
    std::unique_ptr<Communication::Base::Manager> communication(Communication::Base::Manager::Create(nullptr, 0x7FFF));
    ASSERT_NE(communication, nullptr);
    auto tracker =
        std::make_unique<CommunicationFakes::FakeMotionConstruct>(*communication, u"Body", u"PSN/1", true);
    tracker->Announce();
    {
        std::unique_ptr<Project> project = Project::Create(communication.get(), &realTime);
        ASSERT_NE(project, nullptr);
        auto* universe = new Universe(project.get());
        universe->SetIdentifier(Core::Types::Uuid::Create());
        project->Universes.AddWithoutUndo(universe);

        auto* linear = new MotionFixture(project.get());
        AddController(*linear, {ThreeAxes()}, 0, universe, 0);
        project->Objects.AddWithoutUndo(linear);
        auto* tracked = new MotionFixture(project.get());
        tracked->Type = MotionFixture::ConstructMotion;
        project->Objects.AddWithoutUndo(tracked);
        MotionConstructBinding binding;
        binding.path = Core::Types::String(u"PSN/1");
        tracked->MotionConstruct.Set(binding, false);
        ASSERT_TRUE(tracked->GetBroker().IsConnected());
        auto* jet = new WaterJetFixture(project.get());
        project->Objects.AddWithoutUndo(jet);
        // The tracked fixture follows the linear one, the object the tracked one.
        tracked->Object::MotionFixture.Set(linear, false);
        auto* object = new ObjectTesting::TestObject(project.get());
        project->Objects.AddWithoutUndo(object);
        object->MotionFixture.Set(tracked, false);
        ASSERT_TRUE(realTime.Start());

        std::thread provider([&] {
            std::uint8_t levels[3];
            for (int frame = 0; frame < Frames; ++frame)
            {
                for (int channel = 0; channel < 3; ++channel)
                    levels[channel] = static_cast<std::uint8_t>(frame * 5 + channel * 40);
                universe->SetLiveLevels(0, 3, levels);
            }
        });
        std::thread trackerThread([&] {
            for (int move = 0; move < Moves; ++move)
                tracker->SetTransform(Matrix4f::Translation(0.0f, float(move % 50) * 0.01f, 0.0f));
        });
        std::thread controls([&] {
            for (int control = 0; control < Controls; ++control)
            {
                // As the control pane does: the fixtures' values are read under the read lock.
                Document::ReadScope read(project.get());
                jet->SetControlValue(Fixture::Pump, 0, float(control % 10) / 10.0f, 0, nullptr);
                jet->SetControlValue(Fixture::Tilt, 0, float(control % 7) / 7.0f, 0, nullptr);
                float value = 0.0f;
                jet->GetControlValue(Fixture::Pump, 0, value);
                linear->GetControlValue(Fixture::MotionX, 0, value);
            }
        });
        for (int change = 0; change < Changes; ++change)
        {
            project->GetDeferralQueue()->Drain();
            {
                Document::ReadScope read(project.get());
                const Matrix4f motion = object->MotionTransformation.Get();
                EXPECT_TRUE(motion.IsValid());
                WaterJetFixture::ParticleState drops[16];
                jet->CopyParticles(drops, 16);
            }
            linear->XRange.Set(1.0f + float(change % 3), false);
            jet->VerticalHeight.Set(4.0f + float(change % 2), false);
            if (change % 50 == 0)
            {
                const std::size_t index = static_cast<std::size_t>(project->Objects.IndexOf(jet));
                project->Objects.RemoveAt(index);
                project->GetUndo().Undo();
            }
        }
        provider.join();
        trackerThread.join();
        controls.join();

        // The last values, settled: every frame and move has been heard, passes and drains do the rest.
        const std::uint8_t last[3] = {255, 0, 0};
        universe->SetLiveLevels(0, 3, last);
        tracker->SetTransform(Matrix4f::Translation(0.0f, 2.0f, 0.0f));
        linear->XRange.Set(3.0f, false);
        jet->SetControlValue(Fixture::Pump, 0, 1.0f, 0, nullptr);
        jet->SetControlValue(Fixture::Tilt, 0, 0.0f, 0, nullptr);
        FixtureControllerCommand throttle;
        throttle.Kind = 200;
        throttle.FirstCell = throttle.LastCell = 2;
        jet->GetMechanicalSimulation().ApplyEvent(throttle, 0.0f);
        const Vector3f straightUp(0.0f, std::sqrt(19.6133f * jet->VerticalHeight.Get()), 0.0f);
        TestSupport::WaitFor(
            [&] {
                project->GetDeferralQueue()->Drain();
                Document::ReadScope read(project.get());
                const Vector3f v = jet->GetWaterSource()->GetVelocity();
                return linear->AppliedMotion.Get() == Matrix4f::Translation(3.0f, 0.0f, 0.0f) &&
                       (v - straightUp).Length() < 1e-4f;
            },
            nullptr, std::chrono::seconds(20));
        realTime.Stop();
        project->GetDeferralQueue()->Drain();
        EXPECT_EQ(linear->AppliedMotion.Get(), Matrix4f::Translation(3.0f, 0.0f, 0.0f));
        // The tracker places absolutely: its transform less the tracked fixture's position (the origin).
        EXPECT_EQ(tracked->AppliedMotion.Get(), Matrix4f::Translation(0.0f, 2.0f, 0.0f));
        EXPECT_EQ(object->MotionTransformation.Get(),
                  Matrix4f::Translation(3.0f, 0.0f, 0.0f) * Matrix4f::Translation(0.0f, 2.0f, 0.0f));
        EXPECT_LT((jet->GetWaterSource()->GetVelocity() - straightUp).Length(), 1e-4f);
    }
    tracker.reset();
}
