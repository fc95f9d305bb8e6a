// A console stand-in, the Open Lighting Architecture daemon, drives a haze volume over Art-Net: a frame reaches the
// project's universe on the provider's thread, the smoke queues one application, and once the document thread
// (this test's) drains the queue the smoke has the density and variation the frame gives, without an undo step.
// The same frame again queues nothing. Needs root and the OLA programs (see OlaPeer.h).

#include "Model/Base/Objects/Smoke.h"
#include "Model/Base/ProjectOlaPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

using namespace Model::Base;

namespace
{

class SmokeOlaPeer : public ProjectTesting::ProjectOlaPeer
{
};

} // namespace

TEST_F(SmokeOlaPeer, ArtNetFramesDriveThePatchedHazeDensity)
{
    Universe* universe = MakeFollowingUniverse();
    ASSERT_NE(universe, nullptr);
    Smoke* smoke = Smoke::Create(project.get());
    smoke->Patch.channel.Set(20, false); // channels 21 to 24: density coarse and fine, variation coarse and fine
    smoke->Patch.universe.Set(universe, false);
    project->Objects.AddWithoutUndo(smoke);

    struct Step
    {
        const char* levels;
        float density, variation;
    } steps[] = {
        {"255,255,0,0", 1.0f, 0.0f},
        {"128,0,64,0", 0.5000076f, 0.2500038f},
    };
    for (const Step& step : steps)
    {
        const std::string frame = std::string("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,") + step.levels;
        ASSERT_EQ(Run({"ola_set_dmx", "-u", "1", "-d", frame}), 0);
        EXPECT_TRUE(waiting.WaitFor(
            [&] {
                project->GetDeferralQueue()->Drain();
                return std::abs(smoke->Density.Get() - step.density) < 1e-6f;
            },
            std::chrono::seconds(5)))
            << step.levels << ": density " << smoke->Density.Get() << ", Art-Net frames " << artNet->GetFrameCount();
        EXPECT_NEAR(smoke->Variation.Get(), step.variation, 1e-6f) << step.levels;
    }
    EXPECT_EQ(project->GetUndo().GetUndoGroupCount(), 0u);

    // The same frame once more: it arrives, and the smoke queues nothing.
    const auto frames = artNet->GetFrameCount();
    ASSERT_EQ(Run({"ola_set_dmx", "-u", "1", "-d", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,128,0,64,0"}), 0);
    EXPECT_TRUE(waiting.WaitFor([&] { return artNet->GetFrameCount() > frames; }, std::chrono::seconds(5)));
    EXPECT_EQ(project->GetDeferralQueue()->GetCount(), 0u);
    EXPECT_FALSE(smoke->IsDmxPending());
    EXPECT_NEAR(smoke->Density.Get(), 0.5000076f, 1e-6f);
}
