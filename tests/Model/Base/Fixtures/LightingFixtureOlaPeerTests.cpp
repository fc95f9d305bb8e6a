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
