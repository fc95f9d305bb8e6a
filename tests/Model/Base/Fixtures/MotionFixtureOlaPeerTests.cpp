// A console stand-in, the Open Lighting Architecture daemon, flies a piece of the rig over Art-Net: a constant
// frame reaches the project's universe on the provider's thread, the patched motion fixture's mechanics take its
// three channels, the running mechanical thread queues one recompute, and once the document thread (this test's)
// drains the queue the flown object stands where the frame puts it. Needs root and the OLA programs (see
// OlaPeer.h).

#include "Model/Base/FixtureTesting.h"
#include "Model/Base/ProjectOlaPeer.h"

#include "Model/Base/Fixtures/MotionFixture.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Objects/Symbol.h"
#include "Model/RealTime/Manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>

using namespace FixtureTesting;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

namespace
{

// The mechanics run on the real-time manager's thread, which stops before the project goes.
class MotionFixtureOlaPeer : public ProjectTesting::ProjectOlaPeer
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

TEST_F(MotionFixtureOlaPeer, AConstantArtNetFrameFliesThePieceAFixtureMoves)
{
    Universe* universe = MakeFollowingUniverse(&realTime);
    ASSERT_NE(universe, nullptr);
    // x, y and z on channels 5 to 7, 4 m of travel each; the fixture hangs at (0, 6, 0), the piece 1 m off it.
    auto* fixture = new MotionFixture(project.get());
    *fixture->Transformation.GetValuePointer() = Matrix4f::Translation(0.0f, 6.0f, 0.0f);
    for (DocumentProperty<float>* range : {&fixture->XRange, &fixture->YRange, &fixture->ZRange})
        *range->GetValuePointer() = 4.0f;
    AddController(*fixture,
                  {Mode({Channel8({Command(200, 0, 255, 0, 1, 1, 1)}), Channel8({Command(200, 0, 255, 0, 1, 2, 2)}),
                         Channel8({Command(200, 0, 255, 0, 1, 3, 3)})})},
                  0, universe, 4);
    project->Objects.AddWithoutUndo(fixture);
    auto* piece = new Symbol(project.get());
    *piece->Transformation.GetValuePointer() = Matrix4f::Translation(1.0f, 6.0f, 0.0f);
    project->Objects.AddWithoutUndo(piece);
    piece->MotionFixture.Set(fixture, false);
    ASSERT_TRUE(realTime.Start());

    // x at 255 (4 m), y at 0, z at 51 (0.8 m).
    ASSERT_EQ(Run({"ola_set_dmx", "-u", "1", "-d", "0,0,0,0,255,0,51"}), 0);
    auto placed = [&] {
        return Matrix4f::TransformPoint(piece->MotionTransformation.Get() * piece->Transformation.Get(), Vector3f());
    };
    EXPECT_TRUE(waiting.WaitFor(
        [&] {
            project->GetDeferralQueue()->Drain();
            Document::ReadScope read(project.get());
            return (placed() - Vector3f(5.0f, 6.0f, 0.8f)).Length() < 1e-5f;
        },
        std::chrono::seconds(5)))
        << "x " << placed().x << ", z " << placed().z << ", Art-Net frames " << artNet->GetFrameCount();
    float x = 0.0f;
    EXPECT_TRUE(fixture->GetControlValue(Fixture::MotionX, 0, x));
    EXPECT_NEAR(x, 4.0f, 1e-6f);
    EXPECT_EQ(project->GetUndo().GetUndoGroupCount(), 0u);

    // The same frame once more: it arrives, and nothing is queued.
    const auto frames = artNet->GetFrameCount();
    ASSERT_EQ(Run({"ola_set_dmx", "-u", "1", "-d", "0,0,0,0,255,0,51"}), 0);
    EXPECT_TRUE(waiting.WaitFor([&] { return artNet->GetFrameCount() > frames; }, std::chrono::seconds(5)));
    EXPECT_FALSE(fixture->IsMotionPending());
    EXPECT_EQ(project->GetDeferralQueue()->GetCount(), 0u);
}
