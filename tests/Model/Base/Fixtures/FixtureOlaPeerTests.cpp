// A real console stand-in, the Open Lighting Architecture daemon, sends Art-Net; the project's universe follows
// the Art-Net provider's universe and a patched fixture's mechanics take the commanded pan and dimmer, after which
// the running mechanical thread calls the fixture back. Needs root and the OLA programs (see OlaPeer.h).

#include "Model/Base/FixtureTesting.h"
#include "Model/Base/ProjectOlaPeer.h"

#include "Model/Base/Project/Project.h"
#include "Model/RealTime/Manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

using namespace FixtureTesting;

namespace
{

// The mechanics run on the real-time manager's thread, which stops before the project goes.
class FixtureOlaPeer : public ProjectTesting::ProjectOlaPeer
{
protected:
    void TearDown() override
    {
        realTime.Stop();
        ProjectOlaPeer::TearDown();
    }

    Model::RealTime::Manager realTime;
};

} // namespace

TEST_F(FixtureOlaPeer, ArtNetLevelsMoveAPatchedFixture)
{
    // The provider binds after olad (see the provider test of the same peer).
    Universe* universe = MakeFollowingUniverse(&realTime);
    ASSERT_NE(universe, nullptr);
    // Dimmer on channel 2, pan on 3 (coarse) and 4 (fine), patched from channel 2.
    auto* fixture = new TestFixture(project.get());
    AddController(
        *fixture,
        {Mode({Channel8({Command(1, 0, 255, 0, 1)}),
               Parameter(FixtureControllerParameter::Width16, 2, {Command(10, 0, 65535, 0, 1)}), Channel8({})})},
        0, universe, 1);
    project->Objects.AddWithoutUndo(fixture);
    ASSERT_TRUE(realTime.Start());
    // Registering marked the fixture changed: the thread's first pass calls it back.
    ASSERT_TRUE(waiting.WaitFor([&] { return fixture->updates.load() > 0; }, std::chrono::seconds(5)));
    const int before = fixture->updates.load();

    ASSERT_EQ(Run({"ola_set_dmx", "-u", "1", "-d", "0,255,192,64"}), 0);
    const float pan = 2.0f * (192 * 256 + 64) / 65535.0f - 1.0f;
    float value = 0;
    EXPECT_TRUE(waiting.WaitFor(
        [&] { return fixture->GetControlValue(Fixture::Pan, 0, value) && std::abs(value - pan) < 1e-6f; },
        std::chrono::seconds(5)))
        << "pan " << value << ", Art-Net frames " << artNet->GetFrameCount();
    float dimmer = 0;
    EXPECT_TRUE(fixture->GetControlValue(Fixture::Dimmer, 0, dimmer));
    EXPECT_EQ(dimmer, 1.0f);
    // The frame changed the mechanics, so a pass of the running thread calls the fixture back and the
    // commanded values are still there after it.
    EXPECT_TRUE(waiting.WaitFor([&] { return fixture->updates.load() > before; }, std::chrono::seconds(5)));
    EXPECT_TRUE(fixture->GetControlValue(Fixture::Pan, 0, value));
    EXPECT_NEAR(value, pan, 1e-6);
}
