// A camera flown by DMX: the patch layouts turned into a pose and picture values, the layer-set and scene
// channels, levels that repeat, and frames that arrive on another thread under a read lock of the document.

#include "Core/Types/Composite/Matrix4f.h"
#include "Model/Base/Objects/Camera.h"
#include "Model/Base/Library/FilterSet.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Project/Scene.h"
#include "Model/Base/Settings/Universe.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::Types::Uuid;
using Core::Types::Composite::Matrix4f;

constexpr float Pi = std::numbers::pi_v<float>;

// A project with one universe and one camera patched to it (attached, so it hears the universe).
struct PatchedCamera
{
    explicit PatchedCamera(std::int32_t mode, std::int32_t precision = Camera::Centimeters,
                           std::uint16_t channel = 0)
    {
        project = Project::Create(nullptr);
        universe = new Universe(project.get());
        universe->SetIdentifier(Uuid::Create());
        project->Universes.AddWithoutUndo(universe);
        camera = Camera::Create(project.get());
        *camera->PatchMode.GetValuePointer() = mode;
        *camera->PatchPrecision.GetValuePointer() = precision;
        camera->Patch.channel.Set(channel, false);
        camera->Patch.universe.Set(universe, false);
        project->Objects.AddWithoutUndo(camera);
    }

    // Levels from channel index first on, as a local write; then the document thread's turn.
    void Send(std::uint16_t first, const std::vector<std::uint8_t>& levels)
    {
        universe->SetLiveLevels(first, static_cast<std::uint16_t>(levels.size()), levels.data());
        project->GetDeferralQueue()->Drain();
    }
    void SendAll(std::uint8_t level) { Send(0, std::vector<std::uint8_t>(512, level)); }

    std::unique_ptr<Project> project;
    Universe* universe = nullptr;
    Camera* camera = nullptr;
};

// Tr(p) x Ry(pan) x Rx(tilt) x Rz(roll) composed by glm, for comparison.
glm::mat4 ExpectedPose(glm::vec3 position, float pan, float tilt, float roll)
{
    glm::mat4 m = glm::translate(glm::mat4(1.0f), position);
    m = glm::rotate(m, pan, glm::vec3(0, 1, 0));
    m = glm::rotate(m, tilt, glm::vec3(1, 0, 0));
    return glm::rotate(m, roll, glm::vec3(0, 0, 1));
}

// Within tolerance, relative for values above 1 (positions reach thousands of metres).
void ExpectMatrix(const Matrix4f& actual, const glm::mat4& expected, float tolerance)
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            EXPECT_NEAR(actual[column * 4 + row], expected[column][row],
                        tolerance * std::max(1.0f, std::abs(expected[column][row])))
                << "row " << row << ", column " << column;
}

class RecordingHandler : public CameraHandler
{
public:
    void HandleFilterSet(FilterSet* set, bool record) override
    {
        sets.push_back(set);
        recorded = recorded || record;
    }
    std::vector<FilterSet*> sets;
    bool recorded = false;
};

TEST(CameraDmx, LevelsBecomeThePoseAndPictureValuesOfEachLayout)
{
    struct Case
    {
        const char* name;
        std::int32_t mode;
        std::int32_t precision;
        std::uint8_t level;
        glm::vec3 position;
        float pan, tilt, roll;
        float fieldOfView, ambient, exposure;
    };
    const float a = 128.0f * Pi / 32768.0f; // 32896 - 32768 steps of pi / 32768
    const Case cases[] = {
        {"standard, 128", Camera::Standard, Camera::Centimeters, 128, {1.28f, 1.28f, 1.28f}, -a, a, -a,
         47.666667f, 0.50196f, 0.0117647f},
        {"standard, 128, decimetres", Camera::Standard, Camera::Decimeters, 128, {12.8f, 12.8f, 12.8f}, -a, a, -a,
         47.666667f, 0.50196f, 0.0117647f},
        {"extended, 0", Camera::Extended, Camera::Centimeters, 0, {-327.68f, -327.68f, -327.68f}, Pi, -Pi, Pi, 5.0f,
         0.0f, -3.0f},
        {"extended, 255", Camera::Extended, Camera::Centimeters, 255, {327.67f, 327.67f, 327.67f},
         -32767.0f * Pi / 32768.0f, 32767.0f * Pi / 32768.0f, -32767.0f * Pi / 32768.0f, 90.0f, 1.0f, 3.0f},
        // The legacy layouts keep the field of view and take 8-bit ambient and exposure.
        {"legacy standard, 128", Camera::LegacyStandard, Camera::Centimeters, 128, {1.28f, 1.28f, 1.28f}, -a, a, -a,
         45.0f, 128.0f / 255.0f, 0.0117647f},
        {"legacy extended, 255", Camera::LegacyExtended, Camera::Decimeters, 255, {3276.7f, 3276.7f, 3276.7f},
         -32767.0f * Pi / 32768.0f, 32767.0f * Pi / 32768.0f, -32767.0f * Pi / 32768.0f, 45.0f, 1.0f, 3.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PatchedCamera rig(c.mode, c.precision);
        rig.SendAll(c.level);
        Camera& camera = *rig.camera;
        ExpectMatrix(camera.Transformation.Get(), ExpectedPose(c.position, c.pan, c.tilt, c.roll), 1e-5f);
        EXPECT_NEAR(camera.VerticalFieldOfView.Get(), c.fieldOfView, 1e-4f);
        EXPECT_NEAR(camera.AmbientLighting.Get(), c.ambient, 1e-5f);
        EXPECT_NEAR(camera.ExposureAdjustment.Get(), c.exposure, 1e-5f);
        EXPECT_FALSE(camera.IsDmxPending());
        EXPECT_EQ(rig.project->GetUndo().GetUndoGroupCount(), 0u) << "DMX makes no undo step";
    }
}

TEST(CameraDmx, LegacyAmbientAndExposureChannels)
{
    struct Case
    {
        std::uint8_t ambientLevel, exposureLevel;
        float ambient, exposure;
    };
    const Case cases[] = {{255, 255, 1.0f, 3.0f}, {0, 0, 0.0f, -3.0f}, {51, 128, 0.2f, 0.0117647f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.exposureLevel));
        PatchedCamera rig(Camera::LegacyStandard, Camera::Centimeters, 20);
        rig.camera->VerticalFieldOfView.Set(60.0f, false);
        std::vector<std::uint8_t> levels(16, 128);
        levels[12] = 200; // "-": the legacy layouts drive no field of view
        levels[13] = c.ambientLevel;
        levels[14] = c.exposureLevel;
        rig.Send(20, levels);
        EXPECT_NEAR(rig.camera->AmbientLighting.Get(), c.ambient, 1e-6f);
        EXPECT_NEAR(rig.camera->ExposureAdjustment.Get(), c.exposure, 1e-6f);
        EXPECT_EQ(rig.camera->VerticalFieldOfView.Get(), 60.0f);
    }
}

TEST(CameraDmx, ChannelsPastTheEndOfTheUniverseReadAsZero)
{
    PatchedCamera rig(Camera::Extended, Camera::Centimeters, 500);
    rig.SendAll(128);
    // Offsets 0-11 lie on channels 501-512; 12-19 would lie past 512.
    ExpectMatrix(rig.camera->Transformation.Get(),
                 ExpectedPose({1.28f, 1.28f, 1.28f}, -128.0f * Pi / 32768.0f, 128.0f * Pi / 32768.0f,
                              -128.0f * Pi / 32768.0f),
                 1e-5f);
    EXPECT_EQ(rig.camera->VerticalFieldOfView.Get(), 5.0f);
    EXPECT_EQ(rig.camera->AmbientLighting.Get(), 0.0f);
    EXPECT_EQ(rig.camera->ExposureAdjustment.Get(), -3.0f);
}

TEST(CameraDmx, RepeatedLevelsChangeNothingAndQueueNothing)
{
    PatchedCamera rig(Camera::Standard);
    rig.SendAll(128);
    const Matrix4f pose = rig.camera->Transformation.Get();
    std::size_t applications = 0;
    // The same frame again, announced as from outside: nothing is queued, no change is made.
    rig.camera->Transformation.Set(Matrix4f::Translation(1.0f, 2.0f, 3.0f), false); // moved by hand
    std::array<std::uint8_t, 512> same;
    same.fill(128);
    for (int i = 0; i < 3; ++i)
    {
        rig.universe->ReceiveLevels(Universe::PrimaryChanged | Universe::PrimaryReceived, same.data(), nullptr, 0);
        EXPECT_EQ(rig.project->GetDeferralQueue()->GetCount(), 0u);
        applications += rig.project->GetDeferralQueue()->Drain();
    }
    EXPECT_EQ(applications, 0u);
    // What the user set stays: only a level that differs from the applied state moves the camera again.
    EXPECT_TRUE(rig.camera->Transformation.Get() == Matrix4f::Translation(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(rig.project->GetUndo().GetUndoGroupCount(), 0u);

    std::vector<std::uint8_t> moved(1, 129); // X coarse
    rig.Send(0, moved);
    EXPECT_FALSE(rig.camera->Transformation.Get() == Matrix4f::Translation(1.0f, 2.0f, 3.0f));
    EXPECT_NEAR(rig.camera->Transformation.Get()[12], 3.84f, 1e-5f); // 129 x 256 + 128
    EXPECT_NEAR(rig.camera->Transformation.Get()[13], pose[13], 1e-6f);
    EXPECT_EQ(rig.project->GetUndo().GetUndoGroupCount(), 0u) << "DMX never makes an undo step";
}

TEST(CameraDmx, FilterAndSceneChannelsChooseBySlot)
{
    PatchedCamera rig(Camera::Extended);
    Project& project = *rig.project;
    FilterSet* sets[3];
    const std::int32_t setSlots[] = {2, 3, 3}; // the first of two with slot 3 wins
    for (int i = 0; i < 3; ++i)
    {
        sets[i] = new FilterSet(&project);
        sets[i]->DMXControlSlot.Set(setSlots[i], false);
        project.FilterSets.AddWithoutUndo(sets[i]);
    }
    Scene* scenes[2];
    // Attaching took value 0 already (all levels were 0), so slot 1 would not be chosen again.
    const std::int32_t sceneSlots[] = {2, 64};
    for (int i = 0; i < 2; ++i)
    {
        scenes[i] = new Scene(&project);
        scenes[i]->DMXControlSlot.Set(sceneSlots[i], false);
        project.Scenes.AddWithoutUndo(scenes[i]);
    }
    RecordingHandler handler;
    ASSERT_TRUE(rig.camera->AddHandler(&handler));
    EXPECT_FALSE(rig.camera->AddHandler(nullptr));

    struct Step
    {
        std::uint8_t filterLevel, sceneLevel;
        FilterSet* told; // null: no handler call at this step
        Scene* current;
    };
    // Level l is value l >> 2; slot value + 1 is chosen.
    const Step steps[] = {
        {4, 4, sets[0], scenes[0]},   // value 1: slot 2
        {7, 7, nullptr, scenes[0]},   // the same values: nothing told, nothing chosen
        {8, 252, sets[1], scenes[1]}, // value 2: slot 3, the first of two; scene value 63: slot 64
        {0, 255, nullptr, scenes[1]}, // no set has slot 1: nothing told; scene value 63 still
        {12, 8, nullptr, scenes[1]},  // slot 4 and scene slot 3: none has them, nothing changes
        {8, 4, sets[1], scenes[0]},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(int(step.filterLevel));
        handler.sets.clear();
        std::vector<std::uint8_t> levels{step.filterLevel, step.sceneLevel};
        rig.Send(18, levels);
        if (step.told)
            EXPECT_EQ(handler.sets, std::vector<FilterSet*>{step.told});
        else
            EXPECT_TRUE(handler.sets.empty());
        EXPECT_EQ(project.CurrentScene.Get(), step.current);
    }
    EXPECT_FALSE(handler.recorded);
    EXPECT_EQ(project.GetUndo().GetUndoGroupCount(), 0u);
}

TEST(CameraDmx, ModesWithoutSelectionChannelsChooseNothing)
{
    for (std::int32_t mode : {Camera::LegacyStandard, Camera::Standard})
    {
        SCOPED_TRACE(mode);
        PatchedCamera rig(mode);
        auto* set = new FilterSet(rig.project.get());
        set->DMXControlSlot.Set(1, false);
        rig.project->FilterSets.AddWithoutUndo(set);
        auto* scene = new Scene(rig.project.get());
        scene->DMXControlSlot.Set(1, false);
        rig.project->Scenes.AddWithoutUndo(scene);
        RecordingHandler handler;
        rig.camera->AddHandler(&handler);
        rig.SendAll(0);
        rig.SendAll(3);
        EXPECT_TRUE(handler.sets.empty());
        EXPECT_EQ(rig.project->CurrentScene.Get(), nullptr);
    }
}

TEST(CameraDmx, APatchModeOutsideTheFourDoesNothing)
{
    for (std::int32_t mode : {-1, 4, 1000})
    {
        SCOPED_TRACE(mode);
        PatchedCamera rig(mode);
        const Matrix4f before = rig.camera->Transformation.Get();
        rig.SendAll(77);
        EXPECT_TRUE(rig.camera->Transformation.Get() == before);
        EXPECT_EQ(rig.camera->VerticalFieldOfView.Get(), 45.0f);
        EXPECT_EQ(rig.project->GetDeferralQueue()->GetCount(), 0u);
    }
}

TEST(CameraDmx, AttachAndPatchChangesApplyAtOnce)
{
    auto project = Project::Create(nullptr);
    auto* universe = new Universe(project.get());
    universe->SetIdentifier(Uuid::Create());
    project->Universes.AddWithoutUndo(universe);
    std::vector<std::uint8_t> levels(40, 128);
    levels[20] = 0; // channel 21: X coarse of a patch at 20
    universe->SetLiveLevels(0, 40, levels.data());

    Camera* camera = Camera::Create(project.get());
    camera->Patch.universe.Set(universe, false);
    project->Objects.AddWithoutUndo(camera);
    // Attaching applied the levels the universe holds, without the queue.
    EXPECT_NEAR(camera->Transformation.Get()[12], 1.28f, 1e-5f);
    EXPECT_EQ(project->GetDeferralQueue()->GetCount(), 0u);

    // A patch change in a change of the user's: applied at once, and the patch is one undo group.
    const std::uint32_t groups = project->GetUndo().GetUndoGroupCount();
    camera->SetPatch(universe, 20, true);
    EXPECT_EQ(project->GetUndo().GetUndoGroupCount(), groups + 1);
    EXPECT_EQ(camera->Patch.channel.Get(), 20);
    EXPECT_NEAR(camera->Transformation.Get()[12], -326.4f, 1e-4f); // 0 x 256 + 128
    EXPECT_EQ(project->GetDeferralQueue()->GetCount(), 0u);

    project->GetUndo().Undo();
    EXPECT_EQ(camera->Patch.channel.Get(), 0);
    EXPECT_EQ(camera->Patch.universe.Get(), universe);

    camera->Unpatch(false);
    EXPECT_EQ(camera->Patch.universe.Get(), nullptr);
    EXPECT_EQ(camera->GetAnnouncedUniverse(), nullptr);
    // Unpatched, frames reach it no more.
    const Matrix4f still = camera->Transformation.Get();
    std::vector<std::uint8_t> other(40, 9);
    universe->SetLiveLevels(0, 40, other.data());
    EXPECT_EQ(project->GetDeferralQueue()->Drain(), 0u);
    EXPECT_TRUE(camera->Transformation.Get() == still);
}

TEST(CameraDmx, TheUniverseHearsThePatchComeAndGo)
{
    PatchedCamera rig(Camera::Standard);
    EXPECT_EQ(rig.camera->GetAnnouncedUniverse(), rig.universe);
    // Another universe: the announcement moves along with the patch.
    auto* second = new Universe(rig.project.get());
    second->SetIdentifier(Uuid::Create());
    rig.project->Universes.AddWithoutUndo(second);
    rig.camera->SetPatch(second, 3, false);
    EXPECT_EQ(rig.camera->GetAnnouncedUniverse(), second);

    // Detached, the camera leaves its universe and any application it had queued.
    rig.camera->Transformation.Set(Matrix4f::Identity, false);
    std::array<std::uint8_t, 512> levels;
    levels.fill(200);
    second->ReceiveLevels(Universe::PrimaryChanged, levels.data(), nullptr, 0);
    ASSERT_TRUE(rig.camera->IsDmxPending());
    const std::ptrdiff_t index = rig.project->Objects.IndexOf(rig.camera);
    ASSERT_GE(index, 0);
    // The undo step keeps the removed camera.
    Camera* removed = rig.camera;
    rig.project->Objects.RemoveAt(static_cast<std::size_t>(index));
    EXPECT_EQ(removed->GetAnnouncedUniverse(), nullptr);
    EXPECT_FALSE(removed->IsDmxPending());
    EXPECT_EQ(rig.project->GetDeferralQueue()->GetCount(), 0u);
    EXPECT_TRUE(removed->Transformation.Get() == Matrix4f::Identity);
}

// The provider's road: levels written on another thread, announced under a read lock of the document that the
// announcement must not turn into a change. The frame waits on the queue and reaches the pose once the document
// thread drains it, even while the levels stay constant from then on.
TEST(CameraDmx, FramesHeardUnderAReadLockReachThePoseOnceDrained)
{
    PatchedCamera rig(Camera::Standard);
    rig.SendAll(128);
    const Matrix4f first = rig.camera->Transformation.Get();
    int wakes = 0;
    rig.project->GetDeferralQueue()->SetWake([&] { ++wakes; });

    std::array<std::uint8_t, 512> levels;
    levels.fill(128);
    levels[0] = 140;
    std::thread provider([&] {
        // Bound and constant: the same frame many times, as a console sends it.
        for (int i = 0; i < 50; ++i)
            rig.universe->ReceiveLevels(Universe::PrimaryChanged | Universe::PrimaryReceived, levels.data(),
                                        nullptr, 0);
    });
    provider.join();
    EXPECT_TRUE(rig.camera->Transformation.Get() == first) << "nothing is changed under the read lock";
    EXPECT_TRUE(rig.camera->IsDmxPending());
    EXPECT_EQ(rig.project->GetDeferralQueue()->GetCount(), 1u) << "fifty frames, one application";
    EXPECT_EQ(wakes, 1);

    EXPECT_EQ(rig.project->GetDeferralQueue()->Drain(), 1u);
    EXPECT_NEAR(rig.camera->Transformation.Get()[12], (140 * 256 + 128 - 32768) / 100.0f, 1e-4f);
    EXPECT_FALSE(rig.camera->IsDmxPending());
    EXPECT_EQ(rig.project->GetUndo().GetUndoGroupCount(), 0u);

    // Asked to apply while this thread reads: queued too, not lost.
    levels[2] = 0;
    {
        Document::ReadScope read(rig.project.get());
        rig.universe->ReceiveLevels(Universe::PrimaryChanged, levels.data(), nullptr, 0);
        rig.camera->ApplyDmx();
        EXPECT_EQ(rig.project->GetDeferralQueue()->GetCount(), 1u);
    }
    rig.project->GetDeferralQueue()->Drain();
    EXPECT_NEAR(rig.camera->Transformation.Get()[13], (128 - 32768) / 100.0f, 1e-4f);
}

TEST(CameraDmx, AnApplicationReadsTheNewestLevels)
{
    PatchedCamera rig(Camera::Standard);
    std::array<std::uint8_t, 512> levels;
    levels.fill(128);
    rig.universe->ReceiveLevels(Universe::PrimaryChanged, levels.data(), nullptr, 0);
    levels[4] = 100; // Z coarse, a second frame before the drain
    rig.universe->ReceiveLevels(Universe::PrimaryChanged, levels.data(), nullptr, 0);
    EXPECT_EQ(rig.project->GetDeferralQueue()->Drain(), 1u);
    EXPECT_NEAR(rig.camera->Transformation.Get()[14], (100 * 256 + 128 - 32768) / 100.0f, 1e-4f);
}

} // namespace
