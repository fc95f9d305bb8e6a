// What the navigator does to a camera under the mouse, the view matrix the renderer takes from it, the framing
// of an extent and the body that draws a camera; matrices are checked against glm.

#include "Core/Types/Composite/Matrix4f.h"
#include "Model/Base/Objects/Camera.h"
#include "Model/Base/Project/Project.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

namespace
{

using namespace Model::Base;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

constexpr float Pi = std::numbers::pi_v<float>;
constexpr float Degree = Pi / 180.0f;

// Both matrix types store columns one after another, so element (row, column) sits at column * 4 +
// row: m[13] lands in out[3][1], the y of the translation. Swapping the two indices would hand glm
// the transpose, and the comparisons below would then fail for turned cameras.
glm::mat4 ToGlm(const Matrix4f& m)
{
    glm::mat4 out;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            out[column][row] = m[column * 4 + row];
    return out;
}

// Compares element by element with an absolute tolerance, so the same 1e-4 holds for a rotation
// term near 1 and for a position of 20. A NaN in either matrix fails too, because no comparison
// with NaN is true.
void ExpectMatrix(const Matrix4f& actual, const glm::mat4& expected, float tolerance = 1e-4f)
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            EXPECT_NEAR(actual[column * 4 + row], expected[column][row], tolerance)
                << "row " << row << ", column " << column;
}

void ExpectVector(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

Vector3f Origin(const Matrix4f& m)
{
    return Vector3f(m[12], m[13], m[14]);
}

// The third column is the camera's z axis, which points from the target back to the eye. The
// camera looks along its negative, so the unturned camera has (0, 0, 1) here and looks along -z.
Vector3f ViewAxis(const Matrix4f& m)
{
    return Vector3f(m[8], m[9], m[10]);
}

// Unrotated, 20 along +z with a focal distance of 20, so the focal target falls on the origin. A
// new Camera starts with these same values, which lets the pose tests and the Camera tests share
// their expected numbers.
Camera::Pose DefaultPose()
{
    return Camera::Pose{Matrix4f::Translation(0.0f, 0.0f, 20.0f), 20.0f};
}

// A pose from an eye at a target, with glm's own aim for reference.
Camera::Pose Aimed(const Vector3f& eye, const Vector3f& target)
{
    Camera::Pose pose;
    pose.LookAt(eye, target);
    return pose;
}

// Both turns give the camera the same new direction for the same angles; they differ in the point
// that stays fixed. An orbit holds the target and swings the eye, while a look around holds the
// eye and swings the target.
TEST(CameraPose, OrbitAndLookAroundTurnTheRightWay)
{
    struct Case
    {
        const char* name;
        bool orbit;
        float yaw, pitch;
        Vector3f origin;     // where the camera stands afterwards
        Vector3f target;     // where it looks
    };
    // About 5.91 and 19.11. With a pitch of 0.3 the orbit lifts the eye to (0, 5.91, 19.11), and
    // the look around drops the target to (0, -5.91, 0.89); in both the view direction is (0,
    // -5.91, -19.11).
    const float s = 20.0f * std::sin(0.3f), c = 20.0f * std::cos(0.3f);
    const Case cases[] = {
        {"orbit nothing", true, 0.0f, 0.0f, {0, 0, 20}, {0, 0, 0}},
        {"look around nothing", false, 0.0f, 0.0f, {0, 0, 20}, {0, 0, 0}},
        {"orbit a quarter", true, Pi / 2, 0.0f, {20, 0, 0}, {0, 0, 0}},
        {"orbit lifts", true, 0.0f, 0.3f, {0, s, c}, {0, 0, 0}},
        {"orbit back down", true, 0.0f, -0.3f, {0, -s, c}, {0, 0, 0}},
        {"look around a quarter", false, Pi / 2, 0.0f, {0, 0, 20}, {-20, 0, 20}},
        {"look around up", false, 0.0f, 0.3f, {0, 0, 20}, {0, -s, 20 - c}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        Camera::Pose pose = DefaultPose();
        if (k.orbit)
            pose.Orbit(k.yaw, k.pitch);
        else
            pose.LookAround(k.yaw, k.pitch);
        ExpectVector(Origin(pose.Transformation), k.origin);
        ExpectVector(pose.GetFocalTarget(), k.target);
        // Compared exactly: a turn has no reason to recompute the distance, and a recomputed one
        // would drift a little with each mouse step.
        EXPECT_EQ(pose.FocalDistance, 20.0f);
        // Still a rotation looking at the target: glm's inverse of the pose is its view matrix.
        ExpectMatrix(Matrix4f::LookAt(Origin(pose.Transformation), pose.GetFocalTarget(),
                                      Vector3f(pose.Transformation[4], pose.Transformation[5],
                                               pose.Transformation[6])),
                     glm::inverse(ToGlm(pose.Transformation)));
    }
}

// Repeats the orbit with glm from a slanted start, where yaw and pitch do not fall on the same
// axes as in the table above. Read from right to left, the expected matrix moves the target to the
// origin, pitches, yaws about the world's y axis and moves the target back.
TEST(CameraPose, OrbitMatchesTurnsAboutTheTargetComposedByGlm)
{
    Camera::Pose pose = Aimed({3, 7, 12}, {1, 1, -2});
    const glm::mat4 start = ToGlm(pose.Transformation);
    // Taken before the orbit, since it serves both as the centre of the glm turns and as the point
    // that must still be the target afterwards.
    const Vector3f target = pose.GetFocalTarget();
    const glm::vec3 p(target.x, target.y, target.z);
    const glm::vec3 side(start[0]); // the camera's x axis, level after LookAt
    pose.Orbit(0.4f, 0.25f);
    glm::mat4 expected = glm::translate(glm::mat4(1.0f), p);
    expected = glm::rotate(expected, 0.4f, glm::vec3(0, 1, 0));
    // The pitch is negated because a positive turn about x takes +z towards -y, which would lower
    // the eye, while a positive orbit pitch has to lift it. glm::rotate multiplies on the right,
    // so this turn acts on the pose before the yaw does.
    expected = glm::rotate(expected, -0.25f, side);
    expected = glm::translate(expected, -p) * start;
    ExpectMatrix(pose.Transformation, expected);
    ExpectVector(pose.GetFocalTarget(), target);
}

TEST(CameraPose, PanMovesInThePicturePlane)
{
    Camera::Pose pose = Aimed({-20, 0, 0}, {0, 0, 0}); // looking along +x, the picture's x axis is +z
    // The shift is 2 along the picture's x axis (+z) and -1 along its y axis (+y), that is (0, -1,
    // 2) in the world. Eye and target both take it, so the direction and the focal distance stay
    // as they were.
    pose.Pan(2.0f, -1.0f);
    ExpectVector(Origin(pose.Transformation), {-20, -1, 2});
    ExpectVector(pose.GetFocalTarget(), {0, -1, 2});
    EXPECT_EQ(pose.FocalDistance, 20.0f);
}

// Starts each pose a few degrees off an axis and snaps it. Within the threshold the camera moves
// onto the axis and keeps its target and distance; beyond it the pose has to stay untouched.
TEST(CameraPose, SnapToAxisAimsOnlyWithinTheThreshold)
{
    const float threshold = 0.061086528f; // 3.5 degrees
    struct Case
    {
        const char* name;
        Camera::Pose pose;
        bool snaps;
        // Read just for the cases that snap; the others leave it empty.
        Vector3f origin; // after snapping
    };
    // Takes the pose by value, so top and side stay exactly on their axes and can serve several
    // cases.
    auto off = [](Camera::Pose pose, float yaw, float pitch) {
        pose.Orbit(yaw, pitch);
        return pose;
    };
    const Camera::Pose top = Aimed({0, 20, 0}, {0, 0, 0});
    const Camera::Pose side = Aimed({-20, 0, 0}, {0, 0, 0});
    // The angles lie on both sides of 3.5 degrees: 2 and 3 snap, 4 and 5 do not. The top case
    // tilts with a negative pitch, which moves the camera down from its place straight above the
    // target.
    const Case cases[] = {
        {"front, 2 degrees off", off(DefaultPose(), 2 * Degree, 0), true, {0, 0, 20}},
        {"front, 2 degrees up", off(DefaultPose(), 0, 2 * Degree), true, {0, 0, 20}},
        {"front, 5 degrees off", off(DefaultPose(), 5 * Degree, 0), false, {}},
        {"top, 2 degrees off", off(top, 0, -2 * Degree), true, {0, 20, 0}},
        {"side, 3 degrees off", off(side, 3 * Degree, 0), true, {-20, 0, 0}},
        {"side, 4 degrees off", off(side, 4 * Degree, 0), false, {}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        Camera::Pose pose = k.pose;
        pose.SnapToAxis(threshold);
        if (!k.snaps)
        {
            // Exact equality, because a refused snap may not even rewrite the matrix with rounded
            // values.
            EXPECT_TRUE(pose.Transformation == k.pose.Transformation);
            continue;
        }
        ExpectVector(Origin(pose.Transformation), k.origin, 1e-3f);
        ExpectVector(pose.GetFocalTarget(), {0, 0, 0}, 1e-3f);
        const Vector3f axis = ViewAxis(pose.Transformation);
        // The target is the origin and the distance 20, so dividing the eye by 20 gives the unit
        // view axis: (-20, 0, 0) becomes (-1, 0, 0).
        const Vector3f expected = k.origin / 20.0f;
        // Exactly on the axis: LookAt makes the other components zero.
        EXPECT_NEAR(axis.x, expected.x, 1e-6f);
        EXPECT_NEAR(axis.y, expected.y, 1e-6f);
        EXPECT_NEAR(axis.z, expected.z, 1e-6f);
    }
}

// A zoom changes the eye and the focal distance together, so the target stays. A move shifts the
// eye alone and keeps the focal distance, so the target travels with it. A step that is refused
// leaves both values at 20 and is not cut down to the nearest limit.
TEST(CameraPose, ZoomAndMoveKeepTheFocalDistanceInRange)
{
    struct Case
    {
        const char* name;
        bool zoom;
        float delta;
        float z;        // the camera's distance along +z afterwards
        float distance; // the focal distance afterwards
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Zooming by -19.9 ends at 0.1, the nearest distance accepted, while -20 would end at 0 and is
    // refused. Zooming by 1981 would end at 2001, beyond 2000, and is refused as well. A move by
    // -20, the whole focal distance, is also refused.
    const Case cases[] = {
        {"zoom out", true, 5.0f, 25.0f, 25.0f},
        {"zoom to the target", true, -20.0f, 20.0f, 20.0f},
        {"largest forward zoom", true, -19.9f, 0.1f, 0.1f},
        {"zoom past the far limit", true, 1981.0f, 20.0f, 20.0f},
        {"zoom by NaN", true, nan, 20.0f, 20.0f},
        {"move back", false, 5.0f, 25.0f, 20.0f},
        {"move forward", false, -10.0f, 10.0f, 20.0f},
        {"move through the target", false, -20.0f, 20.0f, 20.0f},
        {"move by NaN", false, nan, 20.0f, 20.0f},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        auto project = Project::Create(nullptr);
        // This camera is never added to the project's Objects, so the unique_ptr owns it. The
        // project is declared first and is therefore destroyed after the camera that was created
        // with a pointer to it.
        std::unique_ptr<Camera> camera(Camera::Create(project.get()));
        if (k.zoom)
            camera->Zoom(k.delta);
        else
            camera->MoveAlongViewAxis(k.delta);
        EXPECT_NEAR(camera->Transformation.Get()[14], k.z, 1e-4f);
        EXPECT_NEAR(camera->GetFocalDistance(), k.distance, 1e-5f);
        // Navigation must not fill the undo history, so neither an accepted nor a refused step may
        // open an undo group.
        EXPECT_EQ(project->GetUndo().GetUndoGroupCount(), 0u);
    }
}

// Checks the view matrix in two independent ways: against glm's own aim from eye, target and up
// vector, and against the plain inverse of the placement. An error in the up vector alone would
// upset the first comparison, an error in the view matrix both.
TEST(CameraPose, ViewMatrixIsGlmsLookAtAndTheInverseOfThePlacement)
{
    auto project = Project::Create(nullptr);
    std::unique_ptr<Camera> camera(Camera::Create(project.get()));
    struct Case
    {
        Vector3f eye, target;
        float yaw, pitch;
    };
    // The third case looks straight down, where the world's y axis is parallel to the view and
    // gives glm::lookAt no usable up direction. It passes only because the up vector is taken from
    // the camera's own placement.
    const Case cases[] = {
        {{0, 0, 20}, {0, 0, 0}, 0, 0},       {{5, 3, -8}, {1, 2, 3}, 0.7f, -0.2f},
        {{0, 20, 0}, {0, 0, 0}, 0, 0},       {{-4, -6, 1}, {2, 0, 2}, -1.2f, 0.5f},
        {{10, 1, 10}, {0, 1, 0}, 2.5f, 1.1f},
    };
    for (const Case& k : cases)
    {
        // Aims afresh for each case, so no turn carries over from the one before.
        camera->LookAt(k.eye, k.target);
        Camera::Pose pose = camera->GetPose();
        pose.Orbit(k.yaw, k.pitch);
        camera->SetPose(pose);
        const Matrix4f& m = camera->Transformation.Get();
        const Vector3f up = camera->GetUpVector();
        // The tolerance is zero: the up vector has to be the second column itself and not a value
        // worked out again.
        ExpectVector(up, {m[4], m[5], m[6]}, 0.0f);
        const Vector3f eye = Origin(m);
        const Vector3f target = camera->GetFocalTarget();
        const Matrix4f view = camera->GetViewMatrix();
        ExpectMatrix(view, glm::lookAt(glm::vec3(eye.x, eye.y, eye.z), glm::vec3(target.x, target.y, target.z),
                                       glm::vec3(up.x, up.y, up.z)));
        ExpectMatrix(view, glm::inverse(ToGlm(m)));
    }
}

TEST(CameraPose, SetOrbitStandsBehindTheTargetAlongTheRotation)
{
    auto project = Project::Create(nullptr);
    std::unique_ptr<Camera> camera(Camera::Create(project.get()));
    const Matrix4f rotation = Matrix4f::RotationY(Pi / 2); // z turned to +x
    // The eye is the target plus the distance along the rotation's z axis: (1, 2, 3) + 10 * (1, 0,
    // 0) = (11, 2, 3).
    camera->SetOrbit(rotation, Vector3f(1, 2, 3), 10.0f);
    ExpectVector(Origin(camera->Transformation.Get()), {11, 2, 3});
    ExpectVector(camera->GetFocalTarget(), {1, 2, 3});
    EXPECT_EQ(camera->GetFocalDistance(), 10.0f);
    // 0.05 is below the nearest distance of 0.1, 2500 is above the farthest of 2000, and NaN fits
    // no range. Each call must leave the whole earlier orbit in place, including its target.
    for (float distance : {0.05f, 2500.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        camera->SetOrbit(Matrix4f::Identity, Vector3f(0, 0, 0), distance);
        ExpectVector(Origin(camera->Transformation.Get()), {11, 2, 3});
        EXPECT_EQ(camera->GetFocalDistance(), 10.0f);
    }
}

TEST(CameraBody, EveryCameraOfAProjectSharesOneMesh)
{
    auto project = Project::Create(nullptr);
    BodyModelStore& store = project->GetBodyModelStore();
    // Taken before the first camera, so the test counts only what the cameras add and does not
    // depend on what a new project's store holds.
    const std::uint32_t entries = store.GetEntryCount();
    std::unique_ptr<Camera> first(Camera::Create(project.get()));
    ASSERT_NE(first->Body.Get(), nullptr);
    const auto& handle = first->Body.Get()->BodyModel.Get();
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->GetHash(), static_cast<std::int32_t>(0xBC98A0DFu));
    EXPECT_EQ(handle->GetStore(), &store);
    EXPECT_EQ(store.GetEntryCount(), entries + 1);
    EXPECT_EQ(store.GetUseCount(Camera::BodyModelKey), 1);

    std::unique_ptr<Camera> second(Camera::Create(project.get()));
    EXPECT_EQ(store.GetEntryCount(), entries + 1) << "the second camera builds nothing";
    // Compares the mesh pointers, so an equal but separate mesh would not pass.
    EXPECT_EQ(second->Body.Get()->BodyModel.Get()->GetModel().Get(), handle->GetModel().Get());
    EXPECT_EQ(store.GetUseCount(Camera::BodyModelKey), 2);
    EXPECT_EQ(project->GetUndo().GetUndoGroupCount(), 0u);

    // A camera outside any project holds a mesh of its own.
    std::unique_ptr<Camera> loose(Camera::Create(nullptr));
    ASSERT_TRUE(loose->Body.Get()->BodyModel.Get());
    EXPECT_EQ(loose->Body.Get()->BodyModel.Get()->GetStore(), nullptr);
    EXPECT_EQ(store.GetUseCount(Camera::BodyModelKey), 2);

    first.reset();
    second.reset();
    // A released key reports -1 and not 0, so code that asks for the count must treat a negative
    // value as "not in the store".
    EXPECT_EQ(store.GetUseCount(Camera::BodyModelKey), -1) << "the last camera gives the mesh back";
}

TEST(CameraBody, TheExtentIsTheBodysUnderThePlacement)
{
    auto project = Project::Create(nullptr);
    std::unique_ptr<Camera> camera(Camera::Create(project.get()));
    // A new camera stands at z = 20; the identity puts the body at the origin so that its own
    // measurements can be read off directly.
    camera->Transformation.Set(Matrix4f::Identity, false);
    const Extent own = camera->GetExtent(0, Matrix4f::Identity, 2, 0, nullptr, nullptr);
    ASSERT_TRUE(own.Valid);
    // The body box is 0.2 wide and 0.3 high; the lens hood reaches 0.31 ahead along -z; the reels and the upper
    // box stand above it.
    EXPECT_NEAR(own.Min.x, -0.1f, 1e-5f);
    EXPECT_NEAR(own.Max.x, 0.1f, 1e-5f);
    EXPECT_NEAR(own.Min.y, -0.15f, 1e-5f);
    EXPECT_GT(own.Max.y, 0.35f);
    EXPECT_NEAR(own.Min.z, -0.31f, 1e-5f);
    EXPECT_GE(own.Max.z, 0.21f);

    camera->Transformation.Set(Matrix4f::Translation(5, 0, 0) * Matrix4f::RotationY(Pi / 2), false);
    // The matrix argument is applied on top of the camera's own placement. The hood reaches x = 5
    // - 0.31 = 4.69 through the placement, and the bottom of the body y = 10 - 0.15 = 9.85 through
    // the argument.
    const Extent placed = camera->GetExtent(1, Matrix4f::Translation(0, 10, 0), 1, 7, nullptr, nullptr);
    ASSERT_TRUE(placed.Valid);
    // Turned a quarter about y: the hood now points along -x.
    EXPECT_NEAR(placed.Min.x, 5.0f - 0.31f, 1e-4f);
    EXPECT_NEAR(placed.Min.z, -0.1f, 1e-4f);
    EXPECT_NEAR(placed.Max.z, 0.1f, 1e-4f);
    EXPECT_NEAR(placed.Min.y, 10.0f - 0.15f, 1e-4f);
}

// Framing: the selected cameras' bodies are what is measured.
struct FramingProject
{
    // The viewer is the camera that gets moved. It stays unselected, so its own body never enters
    // the extent of a framed selection.
    FramingProject()
    {
        project = Project::Create(nullptr);
        viewer = Camera::Create(project.get());
        project->Objects.AddWithoutUndo(viewer);
    }
    // Hands the camera to the project and returns the pointer for looking at it only; callers must
    // not delete it. The placement is set before the camera is added, and the selection after.
    Camera* AddSelected(const Matrix4f& placement)
    {
        Camera* camera = Camera::Create(project.get());
        camera->Transformation.Set(placement, false);
        project->Objects.AddWithoutUndo(camera);
        camera->SetSelected(true);
        return camera;
    }
    std::unique_ptr<Project> project;
    Camera* viewer = nullptr;
};

// The fitting distance is the one at which the extent just fills the picture, taken for height and
// width separately; the larger wins and is multiplied by 1.8.
TEST(CameraFraming, TheSelectionIsFramedAtOnePointEightTimesTheFittingDistance)
{
    FramingProject show;
    Camera* a = show.AddSelected(Matrix4f::Translation(-5, 0, 0));
    Camera* b = show.AddSelected(Matrix4f::Translation(5, 0, 0));
    Extent joint = a->GetExtent(0, Matrix4f::Identity, 2, 0, nullptr, nullptr);
    joint.Include(b->GetExtent(0, Matrix4f::Identity, 2, 0, nullptr, nullptr));
    const float width = joint.Max.x - joint.Min.x;
    const float height = joint.Max.y - joint.Min.y;
    // Half of a 45-degree vertical field of view. The viewer's own field of view is not set here,
    // so these figures depend on what a new camera starts with.
    const float halfTan = std::tan(22.5f * Degree);
    const Vector3f centre = (joint.Min + joint.Max) * 0.5f;
    struct Case
    {
        float aspect;
        float distance;
    };
    // The bodies reach from x = -5.1 to 5.1, a width of 10.2. At aspect 1 that gives 1.8 * 10.2 /
    // 0.828, about 22.16. At aspect 4 the picture is four times as wide, and the width asks for
    // only about 5.54.
    const Case cases[] = {
        {1.0f, 1.8f * std::max(height, width) / (2 * halfTan)},
        {4.0f, 1.8f * std::max(height / (2 * halfTan), width / (2 * halfTan * 4.0f))},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.aspect);
        // Puts the viewer back, so the second aspect does not start from the placement the first
        // one left.
        show.viewer->Transformation.Set(Matrix4f::Translation(0, 0, 20), false);
        show.viewer->FocusOnExtent(0, 2, nullptr, nullptr, k.aspect, true);
        EXPECT_NEAR(show.viewer->GetFocalDistance(), k.distance, 1e-4f);
        ExpectVector(show.viewer->GetFocalTarget(), centre);
        // The rotation is kept: still looking along -z.
        ExpectVector(ViewAxis(show.viewer->Transformation.Get()), {0, 0, 1}, 1e-6f);
    }
    EXPECT_EQ(show.project->GetUndo().GetUndoGroupCount(), 0u);
}

TEST(CameraFraming, TheExtentIsMeasuredAlongTheCamerasAxes)
{
    FramingProject show;
    Camera* target = show.AddSelected(Matrix4f::Translation(3, 1, -4));
    // Looking down from above: the target's depth (along z of the world) is the picture's height.
    show.viewer->LookAt({0, 30, 0}, {0, 0, 0});
    // A copy, because the framing changes the matrix and the old rotation is needed afterwards.
    const Matrix4f rotationBefore = show.viewer->Transformation.Get();
    show.viewer->ZoomToExtent(0, 2, nullptr, nullptr, 1.0f, true);
    const Extent own = target->GetExtent(0, Matrix4f::Identity, 2, 0, nullptr, nullptr);
    const float depth = own.Max.z - own.Min.z; // 0.56: hood to rear reel
    const float width = own.Max.x - own.Min.x;
    const float halfTan = std::tan(22.5f * Degree);
    // The depth of 0.56 takes the place of the height and outweighs the width of 0.2: 1.8 * 0.56 /
    // 0.828 is about 1.22. Measuring along the world's y axis instead would give another distance.
    EXPECT_NEAR(show.viewer->GetFocalDistance(), 1.8f * std::max(depth, width) / (2 * halfTan), 1e-4f);
    ExpectVector(show.viewer->GetFocalTarget(), (own.Min + own.Max) * 0.5f);
    // These are the nine rotation elements. The translation in 12 to 14 is left out, since framing
    // is meant to change it.
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        EXPECT_NEAR(show.viewer->Transformation.Get()[i], rotationBefore[i], 1e-6f);
}

TEST(CameraFraming, NothingOrTooMuchToFrame)
{
    {
        // Cameras do not count in the whole project's extent: nothing left, the camera orbits the origin at the
        // nearest distance.
        FramingProject show;
        show.AddSelected(Matrix4f::Translation(40, 0, 0));
        show.viewer->FocusOnExtent(0, 2, nullptr, nullptr, 1.0f, false);
        EXPECT_NEAR(show.viewer->GetFocalDistance(), 0.1f, 1e-6f);
        ExpectVector(show.viewer->GetFocalTarget(), {0, 0, 0});
    }
    {
        // A selection 200000 m across is left alone.
        FramingProject show;
        show.AddSelected(Matrix4f::Translation(-100000, 0, 0));
        show.AddSelected(Matrix4f::Translation(100000, 0, 0));
        const Matrix4f before = show.viewer->Transformation.Get();
        // The limit here concerns the size of the extent, not the resulting distance: the next
        // case also asks for more than 2000, yet it is framed.
        show.viewer->ZoomToExtent(0, 2, nullptr, nullptr, 1.0f, true);
        EXPECT_TRUE(show.viewer->Transformation.Get() == before);
        EXPECT_EQ(show.viewer->GetFocalDistance(), 20.0f);
    }
    {
        // One 3000 m wide is framed from the farthest distance kept.
        FramingProject show;
        show.AddSelected(Matrix4f::Translation(-1500, 0, 0));
        show.AddSelected(Matrix4f::Translation(1500, 0, 0));
        // The width of 3000.2 would need about 6519, which is cut to 2000. Framing thus clamps its
        // distance, where a zoom beyond the range is refused.
        show.viewer->ZoomToExtent(0, 2, nullptr, nullptr, 1.0f, true);
        EXPECT_EQ(show.viewer->GetFocalDistance(), 2000.0f);
    }
}

// Pose does its arithmetic without checks, so a bad number can pass through it; the camera is the
// gate. SetPose reports the refusal with false, while LookAt and SetOrbit are judged by the state
// they leave.
TEST(CameraPose, PosesThatAreNotFiniteAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        // A plain function pointer is enough, because none of the lambdas captures anything; the
        // bad value comes in as an argument.
        void (*apply)(Camera& camera, float bad);
    };
    const Case cases[] = {
        {"orbit", [](Camera& c, float bad) {
             Camera::Pose pose = c.GetPose();
             pose.Orbit(bad, 0.0f);
             EXPECT_FALSE(c.SetPose(pose));
         }},
        {"look around", [](Camera& c, float bad) {
             Camera::Pose pose = c.GetPose();
             pose.LookAround(0.0f, bad);
             EXPECT_FALSE(c.SetPose(pose));
         }},
        {"pan", [](Camera& c, float bad) {
             Camera::Pose pose = c.GetPose();
             pose.Pan(bad, 1.0f);
             EXPECT_FALSE(c.SetPose(pose));
         }},
        {"focal distance", [](Camera& c, float bad) { EXPECT_FALSE(c.SetPose(Camera::Pose{Matrix4f::Identity, bad})); }},
        {"look at", [](Camera& c, float bad) { c.LookAt(Vector3f(bad, 0, 0), Vector3f(0, 0, 0)); }},
        {"orbit target", [](Camera& c, float bad) { c.SetOrbit(Matrix4f::Identity, Vector3f(0, bad, 0), 5.0f); }},
        {"orbit rotation", [](Camera& c, float bad) {
             Matrix4f rotation = Matrix4f::Identity;
             // Element 5 lies outside the z column that places the eye, so the position would
             // still be finite. The rotation itself has to be checked for this case to be refused.
             rotation[5] = bad;
             c.SetOrbit(rotation, Vector3f(0, 0, 0), 5.0f);
         }},
    };
    for (const Case& k : cases)
        for (float bad : {nan, infinity, -infinity})
        {
            SCOPED_TRACE(k.name);
            // A fresh camera for each of the 21 combinations, so a bad value that slipped through
            // once cannot disturb the next check.
            auto project = Project::Create(nullptr);
            std::unique_ptr<Camera> camera(Camera::Create(project.get()));
            k.apply(*camera, bad);
            EXPECT_TRUE(camera->Transformation.Get() == Matrix4f::Translation(0, 0, 20));
            EXPECT_EQ(camera->GetFocalDistance(), 20.0f);
        }
}

} // namespace
