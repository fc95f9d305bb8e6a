// A real console stand-in, the Open Lighting Architecture daemon, sends Art-Net; the project's universe follows
// the Art-Net provider's universe and a patched moving head follows it through the running mechanical thread: its
// tilting head part and its first beam block's cell colour take each new frame. Needs root and the OLA programs
// (see OlaPeer.h).

#include "Model/Base/LightingFixtureTesting.h"
#include "Model/Base/ProjectOlaPeer.h"

#include "Model/RealTime/Manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

using namespace LightingFixtureTesting;
using FixtureTesting::AddController;
using FixtureTesting::Channel8;
using FixtureTesting::Command;
using FixtureTesting::Mode;
using FixtureTesting::Parameter;

namespace
{

class LightingFixtureOlaPeer : public ProjectTesting::ProjectOlaPeer
{
protected:
    void TearDown() override
    {
        realTime.Stop();
        ProjectOlaPeer::TearDown();
    }

    // Where the head's front is under the head part's pose, which the mechanical thread writes under the
    // manager's mechanical lock.
    Vector3f Front() const
    {
        Core::Concurrency::ScopedCriticalSection guard(realTime.GetMechanicalLock());
        return Matrix4f::TransformPoint(head->Parts[2]->LiveTransformation.Get(), {0, -0.9f, 0});
    }

    Model::RealTime::Manager realTime;
    LightingFixture* head = nullptr;
};

} // namespace

TEST_F(LightingFixtureOlaPeer, ArtNetLevelsTiltAMovingHeadAndColourItsBeam)
{
    Universe* universe = MakeFollowingUniverse(&realTime);
    ASSERT_NE(universe, nullptr);
    // Tilt on channels 1 (coarse) and 2 (fine), the dimmer on 3.
    head = MovingHead(project.get());
    AddController(*head,
                  {Mode({Parameter(FixtureControllerParameter::Width16, 1, {Command(11, 0, 65535, 0, 1)}),
                         Channel8({}),
                         Channel8({Command(1, 0, 255, 0, 1, 1, 1, Model::RealTime::MechanicalCommand::EmitterMix)})})},
                  0, universe, 0);
    head->BuildBeams();
    head->UpdateRestTransformations();
    project->Objects.AddWithoutUndo(head);
    ASSERT_TRUE(realTime.Start());

    struct Step
    {
        const char* levels;
        // Tilt 270 degrees over the range: full is 135 degrees, the front swinging up and back through -z.
        Vector3f front;
        bool lit;
    };
    const float c45 = std::cos(3.14159265f / 4);
    const Step steps[] = {
        {"255,255,255", {0, -0.4f + 0.5f * c45, -0.5f * c45}, true},
        {"0,0,0", {0, -0.4f + 0.5f * c45, 0.5f * c45}, false},
        {"255,255,128", {0, -0.4f + 0.5f * c45, -0.5f * c45}, true},
    };
    for (const Step& step : steps)
    {
        ASSERT_EQ(Run({"ola_set_dmx", "-u", "1", "-d", step.levels}), 0) << step.levels;
        auto matches = [&] {
            const Vector3f front = Front();
            const LightBeamRealTimeParameters block = Published(*head);
            const bool lit = block.CellColorCount == 1 && block.CellColors[0].green > 0.1f;
            return std::fabs(front.y - step.front.y) < 1e-3f && std::fabs(front.z - step.front.z) < 1e-3f &&
                   lit == step.lit;
        };
        EXPECT_TRUE(waiting.WaitFor(matches, std::chrono::seconds(5)))
            << step.levels << ": front " << Front().y << ", " << Front().z << ", cell green "
            << Published(*head).CellColors[0].green << ", Art-Net frames " << artNet->GetFrameCount();
    }
}

TEST_F(LightingFixtureOlaPeer, AnArtNetPanJumpReachesThePoseOnlyAfterTheAxisTravelTime)
{
    Universe* universe = MakeFollowingUniverse(&realTime);
    ASSERT_NE(universe, nullptr);
    // A head whose pan (180 degrees, one second for the full range) is on channels 1 (coarse) and 2 (fine).
    constexpr float travel = 1.0f;
    head = LightingFixture::Create(project.get(), LightingFixture::MovingHead);
    head->PanRange = 180;
    head->TiltRange = 270;
    head->Parts.AddWithoutUndo(MakePart(project.get(), Joint{}, 0.2f));
    head->Parts.AddWithoutUndo(MakePart(
        project.get(), AxisJoint(0, LightingFixturePart::Pan, 1, {0, -0.2f, 0}, {0, -1, 0}, 180, travel)));
    head->Parts.AddWithoutUndo(
        MakePart(project.get(), AxisJoint(1, LightingFixturePart::Tilt, 1, {0, -0.4f, 0}, {1, 0, 0}, 270), 0.4f));
    head->LightSources.AddWithoutUndo(MakeSource(project.get(), 1, 2));
    AddController(*head, {Mode({Parameter(FixtureControllerParameter::Width16, 1, {Command(10, 0, 65535, 0, 1)}),
                                Channel8({})})},
                  0, universe, 0);
    head->BuildBeams();
    head->UpdateRestTransformations();
    project->Objects.AddWithoutUndo(head);
    ASSERT_TRUE(realTime.Start());

    // How far round the yoke has panned: a point beside the pan axis, swung from one side (pan -1) to the other.
    auto side = [this] {
        Core::Concurrency::ScopedCriticalSection guard(realTime.GetMechanicalLock());
        return Matrix4f::TransformPoint(head->Parts[1]->LiveTransformation.Get(), {1, -0.2f, 0}).z;
    };
    // The pan the head's mechanics hold, commanded and current.
    auto pan = [this](bool commanded) {
        Model::RealTime::Mechanical& mechanical = head->GetMechanicalSimulation();
        Core::Concurrency::ScopedCriticalSection guard(mechanical.GetLock());
        float value = 0.0f;
        const auto& components = mechanical.GetComponents();
        if (commanded)
            components.GetCommandedValue(10, 1, 0, value);
        else
            components.GetCurrentValue(10, 1, 0, value);
        return value;
    };
    ASSERT_EQ(Run({"ola_set_dmx", "-u", "1", "-d", "0,0"}), 0);
    float before = 0.0f;
    ASSERT_TRUE(waiting.WaitFor(
        [&] {
            before = side();
            return pan(true) == -1.0f && pan(false) == -1.0f && std::fabs(std::fabs(before) - 1.0f) < 1e-3f;
        },
        std::chrono::seconds(10)))
        << "the head settles at the low end, " << side() << ", pan " << pan(false);

    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(Run({"ola_set_dmx", "-u", "1", "-d", "255,255"}), 0);
    std::vector<float> path;
    const bool arrived = waiting.WaitFor(
        [&] {
            const float now = side();
            if (path.empty() || path.back() != now)
                path.push_back(now);
            return std::fabs(now + before) < 1e-3f;
        },
        std::chrono::seconds(10));
    const auto took = std::chrono::steady_clock::now() - sent;
    ASSERT_TRUE(arrived) << "at " << side() << " after " << path.size() << " poses";
    EXPECT_GE(took, std::chrono::milliseconds(static_cast<int>(travel * 1000.0f)))
        << "no sooner than the full travel takes";
    int between = 0;
    for (std::size_t k = 1; k < path.size(); ++k)
    {
        EXPECT_LE(std::fabs(path[k] + before), std::fabs(path[k - 1] + before)) << "pose " << k;
        if (std::fabs(path[k]) < 0.9f)
            ++between;
    }
    EXPECT_GE(between, 5) << "the pose passes through the way between the ends";
}
