// A console stand-in, the Open Lighting Architecture daemon, flies a camera over Art-Net: one constant frame
// reaches the project's universe on the provider's thread, the camera queues one application, and once the
// document thread (this test's) drains the queue the camera stands at the pose the frame gives. Needs root and
// the OLA programs (see OlaPeer.h).

#include "Model/Base/Objects/Camera.h"
#include "Model/Base/ProjectOlaPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <string>

using namespace Model::Base;

namespace
{

class CameraOlaPeer : public ProjectTesting::ProjectOlaPeer
{
};

} // namespace

TEST_F(CameraOlaPeer, AConstantArtNetFrameFliesAPatchedCamera)
{
    Universe* universe = MakeFollowingUniverse();
    ASSERT_NE(universe, nullptr);
    Camera* camera = Camera::Create(project.get());
    camera->Patch.channel.Set(10, false); // channels 11 to 28, in the standard 18-channel layout
    camera->Patch.universe.Set(universe, false);
    project->Objects.AddWithoutUndo(camera);

    // Every level 128 on the camera's channels: each 16-bit value is 32896.
    std::string frame = "0,0,0,0,0,0,0,0,0,0";
    for (int i = 0; i < 18; ++i)
        frame += ",128";
    ASSERT_EQ(Run({"ola_set_dmx", "-u", "1", "-d", frame}), 0);
    const float step = 128.0f * std::numbers::pi_v<float> / 32768.0f;
    EXPECT_TRUE(waiting.WaitFor(
        [&] {
            project->GetDeferralQueue()->Drain();
            return std::abs(camera->Transformation.Get()[12] - 1.28f) < 1e-5f;
        },
        std::chrono::seconds(5)))
        << "x " << camera->Transformation.Get()[12] << ", Art-Net frames " << artNet->GetFrameCount();

    // Tr(1.28, 1.28, 1.28) x Ry(-step) x Rx(step) x Rz(-step), composed here by hand.
    const Core::Types::Composite::Matrix4f expected = Core::Types::Composite::Matrix4f::Translation(1.28f, 1.28f, 1.28f) *
                                                      Core::Types::Composite::Matrix4f::RotationY(-step) *
                                                      Core::Types::Composite::Matrix4f::RotationX(step) *
                                                      Core::Types::Composite::Matrix4f::RotationZ(-step);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(camera->Transformation.Get()[i], expected[i], 1e-5f) << i;
    EXPECT_NEAR(camera->VerticalFieldOfView.Get(), 47.666667f, 1e-4f);
    EXPECT_NEAR(camera->AmbientLighting.Get(), 0.50196f, 1e-5f);
    EXPECT_NEAR(camera->ExposureAdjustment.Get(), 0.0117647f, 1e-6f);
    EXPECT_EQ(project->GetUndo().GetUndoGroupCount(), 0u);

    // The same frame once more: it arrives, and the camera queues nothing.
    const auto frames = artNet->GetFrameCount();
    ASSERT_EQ(Run({"ola_set_dmx", "-u", "1", "-d", frame}), 0);
    EXPECT_TRUE(waiting.WaitFor([&] { return artNet->GetFrameCount() > frames; }, std::chrono::seconds(5)));
    EXPECT_EQ(project->GetDeferralQueue()->GetCount(), 0u);
    EXPECT_FALSE(camera->IsDmxPending());
}
