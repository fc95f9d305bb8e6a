/*
 * Checks a camera's starting state, aiming, DMX channel names and events, and above all how it is
 * read from and written to project files. Record structs from the test files are turned into
 * streams or trees without the model's help; the model reads them, and what it writes is compared
 * byte for byte with the same builders' output. Stream layouts depend on the file version, so
 * these tests run through versions on both sides of each change. A project must already hold the
 * universe a record names when the camera is read, or the patch could not point to it. The last
 * tests store and recall numbered camera positions through the project and its undo history.
 */
#include "Core/IO/BlockTree.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Model/Base/Objects/Camera.h"
#include "Model/Base/Project/CameraPosition.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Files/ProjectDeserializationContext.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Base/ProjectTesting.h"
#include "Model/Base/SelectableTesting.h"
#include "Support/EveryCut.h"
#include "testfiles/ViewRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::IO::MemoryStreamReader;
using Core::Types::Uuid;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using ProjectTesting::ParseTree;

constexpr const char* CameraIdentifier = "0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9";
// Records name their universe by this identifier. Tests that expect the patch to find it first add
// a universe carrying the same identifier to the project.
constexpr const char* UniverseIdentifier = "11111111-2222-4333-8444-555555555555";

Uuid CameraUuid()
{
    return Uuid::FromString(Core::Types::String::FromUtf8(CameraIdentifier));
}

// Columns 0 to 2 are the camera's x, y and z axes and column 3 is its position. The fourth element
// of the column is not compared.
void ExpectColumn(const Matrix4f& m, int column, Vector3f expected)
{
    EXPECT_NEAR(m[column * 4], expected.x, 1e-6f) << "column " << column;
    EXPECT_NEAR(m[column * 4 + 1], expected.y, 1e-6f) << "column " << column;
    EXPECT_NEAR(m[column * 4 + 2], expected.z, 1e-6f) << "column " << column;
}

// Reads through Selectable, as a project file does, so the type stored in the stream has to lead
// to a Camera. Returns null if nothing or something else was read, and callers must check for
// that.
std::unique_ptr<Camera> ReadCameraStream(ProjectDeserializationContext& context, const TestFiles::Bytes& bytes,
                                         Document* document)
{
    MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    std::unique_ptr<Selectable> read(Selectable::ReadStream(context, reader, document));
    auto* camera = dynamic_cast<Camera*>(read.get());
    // Ownership moves over only when the cast succeeded; otherwise read keeps the object and
    // deletes it on return.
    if (camera)
        read.release();
    // Bytes left over mean that the reader and the record disagree about the layout at this
    // version, even when the fields look right.
    EXPECT_EQ(reader.GetRemaining(), 0u);
    return std::unique_ptr<Camera>(camera);
}

// Every field away from its default, so a reader that drops or swaps one is caught.
TestFiles::CameraRecord FullCamera()
{
    TestFiles::CameraRecord r;
    r.identifier = CameraIdentifier;
    r.transformation = TestFiles::TranslationMatrix(1.0f, 2.0f, 3.0f);
    r.plotTop = TestFiles::TranslationMatrix(4.0f, 0.0f, 0.0f);
    r.hidden = true;
    r.unit = "Cam A";
    r.note = "FOH";
    r.focalDistance = 12.5f;
    r.verticalFieldOfView = 30.0f;
    r.aspectRatio = 2;
    r.clampToSRgb = true;
    r.whiteBalance = 5600.0f;
    r.hueClamp = 0.5f;
    r.bloomAmount = 0.3f;
    r.laserFlickerEffect = false;
    r.fillLighting = false;
    r.fillLightingAdjustment = 0.75f;
    r.ambientLighting = 0.4f;
    r.ambientColor = {10, 20, 30, 40};
    r.automaticExposure = false;
    r.exposureAdjustment = -1.5f;
    r.patchChannel = 100;
    r.patchUniverse = UniverseIdentifier;
    // A stream from version 2020000019 on gives this mode back as Extended. Older streams and the
    // tree form hold only the legacy modes and give LegacyExtended, so one record covers both
    // outcomes.
    r.patchMode = 3;
    r.patchPrecision = 1;
    return r;
}

TEST(CameraTest, ANewCameraStandsOnPlusZLookingAtTheOrigin)
{
    auto project = Project::Create(nullptr);
    std::unique_ptr<Camera> camera(Camera::Create(project.get()));
    EXPECT_EQ(camera->GetTypeId(), 0x10000);
    EXPECT_EQ(camera->GetKind(), Object::Kind::Camera);
    EXPECT_FALSE(camera->IsPlotEditable());
    EXPECT_TRUE(camera->Transformation.Get() == Matrix4f::Translation(0.0f, 0.0f, 20.0f));
    EXPECT_EQ(camera->GetFocalDistance(), 20.0f);
    const Vector3f target = camera->GetFocalTarget();
    EXPECT_EQ(target.x, 0.0f);
    EXPECT_EQ(target.y, 0.0f);
    EXPECT_EQ(target.z, 0.0f);
    EXPECT_EQ(camera->PatchMode.Get(), Camera::Standard);
    EXPECT_EQ(camera->GetChannelCount(), 18u);
    EXPECT_EQ(camera->Patch.universe.Get(), nullptr);
    // A camera cannot be cloned, so code that copies objects has to expect null here.
    EXPECT_EQ(camera->Clone(project.get()), nullptr);
    EXPECT_EQ(camera->GetMake().ToUtf8String(), "Showdeck");
    EXPECT_EQ(camera->GetModel().ToUtf8String(), "Camera");
}

// Each row lists the axes for an eye 20 away from the origin. The z axis points from the target to
// the eye, and x is y cross z: for the eye on -x, (0, 1, 0) x (-1, 0, 0) = (0, 0, 1).
TEST(CameraTest, LookAtAimsWithoutRoll)
{
    struct Case
    {
        Vector3f eye;
        Vector3f x, y, z;
    };
    // In the first two rows the view is parallel to the world's y axis, which then cannot tell
    // where the picture's x axis lies. Both expect the world's x axis, so the result is defined
    // there too.
    const Case cases[] = {
        {{0, 20, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  // straight down: the picture's up is -z
        {{0, -20, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}}, // straight up
        {{0, 0, 20}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   // the default camera
        {{-20, 0, 0}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        Camera::Pose pose;
        EXPECT_FLOAT_EQ(pose.LookAt(c.eye, Vector3f(0, 0, 0)), 20.0f);
        ExpectColumn(pose.Transformation, 0, c.x);
        ExpectColumn(pose.Transformation, 1, c.y);
        ExpectColumn(pose.Transformation, 2, c.z);
        ExpectColumn(pose.Transformation, 3, c.eye);
    }
    // An oblique aim keeps the x axis horizontal.
    Camera::Pose pose;
    pose.LookAt(Vector3f(3, 4, 5), Vector3f(0, 1, 0));
    // Element 1 is the y part of the x axis; zero means the picture's horizontal is level, that
    // is, the camera has no roll.
    EXPECT_NEAR(pose.Transformation[1], 0.0f, 1e-6f);
    const Vector3f target = pose.GetFocalTarget();
    EXPECT_NEAR(target.x, 0.0f, 1e-5f);
    EXPECT_NEAR(target.y, 1.0f, 1e-5f);
    EXPECT_NEAR(target.z, 0.0f, 1e-5f);
}

// The camera starts 6.93 (the root of 48) from the target (1, 2, 3). Aligning to y puts the eye at
// (1, 8.93, 3), to z at (1, 2, 9.93) and to x at (-5.93, 2, 3), on the negative side.
TEST(CameraTest, AlignmentKeepsTargetAndDistance)
{
    auto project = Project::Create(nullptr);
    std::unique_ptr<Camera> camera(Camera::Create(project.get()));
    camera->LookAt(Vector3f(5, 6, 7), Vector3f(1, 2, 3));
    const float distance = camera->GetFocalDistance();
    struct Case
    {
        void (Camera::*align)();
        Vector3f eyeOffset, z;
    };
    const Case cases[] = {
        {&Camera::AlignToYAxis, {0, 1, 0}, {0, 1, 0}},
        {&Camera::AlignToZAxis, {0, 0, 1}, {0, 0, 1}},
        {&Camera::AlignToXAxis, {-1, 0, 0}, {-1, 0, 0}},
    };
    // Each alignment starts from the pose the previous one left, so a target or distance that
    // shifted in one step would show in the next.
    for (const Case& c : cases)
    {
        (camera.get()->*c.align)();
        const Matrix4f& m = camera->Transformation.Get();
        ExpectColumn(m, 2, c.z);
        EXPECT_NEAR(m[12], 1 + distance * c.eyeOffset.x, 1e-4f);
        EXPECT_NEAR(m[13], 2 + distance * c.eyeOffset.y, 1e-4f);
        EXPECT_NEAR(m[14], 3 + distance * c.eyeOffset.z, 1e-4f);
        EXPECT_NEAR(camera->GetFocalDistance(), distance, 1e-4f);
    }
}

TEST(CameraTest, SetOrbitRefusesDistancesOutOfRange)
{
    auto project = Project::Create(nullptr);
    std::unique_ptr<Camera> camera(Camera::Create(project.get()));
    const Matrix4f before = camera->Transformation.Get();
    // The rotation and target passed along differ from the current ones, so a call that applied
    // them before rejecting the distance would be caught.
    for (float distance : {0.05f, 2500.0f, std::nanf("")})
    {
        camera->SetOrbit(Matrix4f::RotationY(0.5f), Vector3f(1, 2, 3), distance);
        EXPECT_TRUE(camera->Transformation.Get() == before) << distance;
        EXPECT_EQ(camera->GetFocalDistance(), 20.0f);
    }
    camera->SetOrbit(Matrix4f::Identity, Vector3f(1, 2, 3), 5.0f);
    // The target plus 5 along z: (1, 2, 3 + 5).
    EXPECT_TRUE(camera->Transformation.Get() == Matrix4f::Translation(1, 2, 8));
    EXPECT_EQ(camera->GetFocalDistance(), 5.0f);
}

// The channel count and the names have to agree for every mode, since the index just past the last
// channel must give an empty name.
TEST(CameraTest, ChannelLayoutsByPatchMode)
{
    auto project = Project::Create(nullptr);
    std::unique_ptr<Camera> camera(Camera::Create(project.get()));
    struct Case
    {
        std::int32_t mode;
        std::uint32_t count;
        std::vector<std::pair<std::uint32_t, const char*>> names;
    };
    // A channel named "-" carries no function but still takes up an address and is counted:
    // LegacyStandard has 16 channels although channel 12 is one of them. The unknown mode 7 has no
    // channels and no names.
    const Case cases[] = {
        {Camera::LegacyStandard, 16, {{0, "X Coarse"}, {11, "Pitch Fine"}, {12, "-"}, {13, "Ambient"}, {16, ""}}},
        {Camera::LegacyExtended, 18, {{14, "Exposure"}, {15, "-"}, {16, "Filter"}, {17, "Scene"}, {18, ""}}},
        {Camera::Standard, 18, {{12, "FoV Coarse"}, {15, "Ambient Fine"}, {17, "Exposure Fine"}, {18, ""}}},
        {Camera::Extended, 20, {{16, "Exposure Coarse"}, {18, "Filter"}, {19, "Scene"}, {20, ""}}},
        {7, 0, {{0, ""}}},
    };
    for (const Case& c : cases)
    {
        camera->PatchMode.Set(c.mode, false);
        EXPECT_EQ(camera->GetChannelCount(), c.count) << c.mode;
        for (const auto& [index, name] : c.names)
            EXPECT_EQ(camera->GetChannelName(index).ToUtf8String(), name) << c.mode << " " << index;
    }
}

// A visitor that does not override VisitCamera still receives cameras through VisitObject. One
// that does override it gets them there only, unless it passes them on itself.
TEST(CameraTest, VisitCameraFallsToVisitObject)
{
    struct ObjectVisitor : ProjectVisitor
    {
        void VisitObject(Object* object) override { seen.push_back(object); }
        std::vector<Object*> seen;
    };
    struct CameraVisitor : ObjectVisitor
    {
        void VisitCamera(Camera* camera) override { cameras.push_back(camera); }
        std::vector<Camera*> cameras;
    };
    auto project = Project::Create(nullptr);
    std::unique_ptr<Camera> camera(Camera::Create(project.get()));
    ObjectVisitor objects;
    camera->Traverse(objects);
    EXPECT_EQ(objects.seen, std::vector<Object*>{camera.get()});
    CameraVisitor cameras;
    camera->Traverse(cameras);
    EXPECT_EQ(cameras.cameras, std::vector<Camera*>{camera.get()});
    EXPECT_TRUE(cameras.seen.empty());
    ObjectVisitor selected;
    // The camera is not selected, so this filter has to keep it from the visitor altogether.
    selected.filter = ProjectVisitor::FilterSelected;
    camera->Traverse(selected);
    EXPECT_TRUE(selected.seen.empty());
}

TEST(CameraTest, StreamRecordsReadAtEveryVersionGate)
{
    // Each pair stands on both sides of one field's gate.
    const std::uint32_t versions[] = {220000004, 230000018, 230000019, 230000020,  230000022,  230000023,  240000007,
                                      240000008, 240000015, 240000016, 2019000008, 2019000009, 2020000018, 2020000019};
    auto project = Project::Create(nullptr);
    // Added before any record is read, because the reader looks the universe up in the project.
    // Later checks compare with this very pointer.
    auto* universe = new Universe(project.get());
    universe->SetIdentifier(Uuid::FromString(Core::Types::String::FromUtf8(UniverseIdentifier)));
    project->Universes.AddWithoutUndo(universe);
    const TestFiles::CameraRecord r = FullCamera();
    for (std::uint32_t v : versions)
    {
        // A new context per version, so a failure or a version left from one round cannot affect
        // the next.
        ProjectDeserializationContext context;
        context.SetFileVersion(v);
        std::unique_ptr<Camera> camera = ReadCameraStream(context, TestFiles::CameraStream(r, v), project.get());
        ASSERT_TRUE(camera) << v;
        EXPECT_FALSE(context.HasFailed());
        EXPECT_TRUE(camera->GetIdentifier() == CameraUuid());
        EXPECT_TRUE(camera->Transformation.Get() == Matrix4f::Translation(1, 2, 3)) << v;
        EXPECT_TRUE(camera->PlotTopTransformation.Get() == Matrix4f::Translation(4, 0, 0));
        EXPECT_TRUE(camera->Hidden.Get());
        EXPECT_EQ(camera->Unit.Get().ToUtf8String(), "Cam A");
        EXPECT_EQ(camera->Note.Get().ToUtf8String(), "FOH");
        EXPECT_EQ(camera->GetFocalDistance(), 12.5f);
        EXPECT_EQ(camera->VerticalFieldOfView.Get(), 30.0f);
        EXPECT_EQ(camera->AspectRatio.Get(), Camera::SixteenByNine);
        // The comparison is the gate itself: 230000022 still gives the default false, 230000023
        // the stored true. The checks below follow the same pattern, with the default on the older
        // side.
        EXPECT_EQ(camera->ClampToSRgb.Get(), v > 230000022) << v;
        EXPECT_EQ(camera->WhiteBalance.Get(), v > 2019000008 ? 5600.0f : 6500.0f) << v;
        // Below the gate the camera gets 0.25 and not the record's 0.5, so the default has to be
        // set by the reader when the field is absent.
        EXPECT_EQ(camera->HueClamp.Get(), v > 240000015 ? 0.5f : 0.25f) << v;
        EXPECT_EQ(camera->BloomAmount.Get(), 0.3f);
        EXPECT_FALSE(camera->LaserFlickerEffect.Get());
        // Older files have no fill lighting and a white ambient light.
        EXPECT_FALSE(camera->FillLighting.Get());
        EXPECT_EQ(camera->FillLightingAdjustment.Get(), v >= 230000019 ? 0.75f : 1.0f) << v;
        EXPECT_EQ(camera->AmbientLighting.Get(), 0.4f);
        const Core::Types::Color colour =
            v >= 230000020 ? Core::Types::Color(10, 20, 30, 40) : Core::Types::Color(255, 255, 255, 255);
        EXPECT_EQ(camera->AmbientLightingColor.Get(), colour) << v;
        EXPECT_FALSE(camera->AutomaticExposure.Get());
        EXPECT_EQ(camera->ExposureAdjustment.Get(), -1.5f);
        EXPECT_EQ(camera->Patch.universe.Get(), universe);
        EXPECT_EQ(camera->Patch.channel.Get(), 100);
        // Before 2020000019 the stream only knows the legacy modes.
        EXPECT_EQ(camera->PatchMode.Get(), v >= 2020000019 ? Camera::Extended : Camera::LegacyExtended) << v;
        EXPECT_EQ(camera->PatchPrecision.Get(), Camera::Decimeters);
    }
}

// A placement that is too far away or not finite becomes the identity, and the stored focal
// distance is then dropped for 20, as it belonged to the lost placement. Stream and tree have to
// follow the same rule.
TEST(CameraTest, AnInvalidPlacementResetsTheFocalDistance)
{
    auto project = Project::Create(nullptr);
    struct Case
    {
        TestFiles::Matrix transformation;
        float focal;
        bool kept;
    };
    TestFiles::Matrix infinite = TestFiles::IdentityMatrix;
    infinite[5] = INFINITY;
    // The limit itself is allowed: a z of 100000 is kept, 100001 is not. In the last row the
    // placement is fine and just the distance of 3000 is cut to 2000.
    const Case cases[] = {
        {TestFiles::TranslationMatrix(0, 0, 100001), 7.0f, false},
        {TestFiles::TranslationMatrix(0, 0, 100000), 7.0f, true},
        {infinite, 7.0f, false},
        {TestFiles::TranslationMatrix(0, 0, 5), 3000.0f, true}, // kept, but at most 2000 m
    };
    for (const Case& c : cases)
    {
        TestFiles::CameraRecord r;
        r.transformation = c.transformation;
        r.focalDistance = c.focal;
        // For the rows in order this gives 20, 7, 20 and 2000.
        const float expectedFocal = c.kept ? std::min(c.focal, 2000.0f) : 20.0f;
        ProjectDeserializationContext context;
        context.SetFileVersion(2020000021);
        std::unique_ptr<Camera> streamed =
            ReadCameraStream(context, TestFiles::CameraStream(r, 2020000021), project.get());
        ASSERT_TRUE(streamed);
        EXPECT_EQ(streamed->GetFocalDistance(), expectedFocal);
        // None of the kept placements is the identity, so being equal to it shows that the
        // placement was reset.
        EXPECT_EQ(streamed->Transformation.Get() == Matrix4f::Identity, !c.kept);
        ProjectDeserializationContext treeContext;
        auto tree = ParseTree(TestFiles::CameraTree(r));
        std::unique_ptr<Camera> read(Camera::ReadTree(treeContext, tree.get(), project.get()));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->GetFocalDistance(), expectedFocal);
        EXPECT_EQ(read->Transformation.Get() == Matrix4f::Identity, !c.kept);
    }
}

TEST(CameraTest, TreeElementKeysAndOldBloomKey)
{
    auto project = Project::Create(nullptr);
    auto* universe = new Universe(project.get());
    universe->SetIdentifier(Uuid::FromString(Core::Types::String::FromUtf8(UniverseIdentifier)));
    project->Universes.AddWithoutUndo(universe);
    TestFiles::CameraRecord r = FullCamera();
    ProjectDeserializationContext context;
    auto tree = ParseTree(TestFiles::CameraTree(r));
    std::unique_ptr<Camera> camera(Camera::ReadTree(context, tree.get(), project.get()));
    ASSERT_TRUE(camera);
    EXPECT_TRUE(camera->GetIdentifier() == CameraUuid());
    EXPECT_TRUE(camera->Transformation.Get() == Matrix4f::Translation(1, 2, 3));
    EXPECT_EQ(camera->GetFocalDistance(), 12.5f);
    EXPECT_EQ(camera->VerticalFieldOfView.Get(), 30.0f);
    EXPECT_EQ(camera->AspectRatio.Get(), 2);
    EXPECT_FALSE(camera->LaserFlickerEffect.Get());
    EXPECT_EQ(camera->AmbientLighting.Get(), 0.4f);
    EXPECT_FALSE(camera->AutomaticExposure.Get());
    EXPECT_EQ(camera->ExposureAdjustment.Get(), -1.5f);
    EXPECT_EQ(camera->Patch.channel.Get(), 100);
    EXPECT_EQ(camera->Patch.universe.Get(), universe);
    // The record asks for mode 3, but the tree element holds at most 1, which reads back as
    // LegacyExtended.
    EXPECT_EQ(camera->PatchMode.Get(), Camera::LegacyExtended);
    EXPECT_EQ(camera->PatchPrecision.Get(), Camera::Decimeters);
    // The tree form has no fill lighting, no ambient colour and keeps the stream-only defaults.
    EXPECT_FALSE(camera->FillLighting.Get());
    EXPECT_EQ(camera->AmbientLightingColor.Get(), Core::Types::Color(255, 255, 255, 255));
    EXPECT_FALSE(camera->ClampToSRgb.Get());
    EXPECT_EQ(camera->WhiteBalance.Get(), 6500.0f);

    // The older key switches bloom on or off, the newer one gives its amount; an empty optional
    // stands for an element without that key.
    struct Bloom
    {
        std::optional<std::int32_t> effect;
        std::optional<float> amount;
        float expected;
    };
    // An amount wins over the switch, as in the third row, where 0.7 is taken. Without an amount,
    // switched on means 0.1 and switched off 0; with neither key the camera gets 0.1 as well.
    for (const Bloom& b : {Bloom{1, std::nullopt, 0.1f}, Bloom{0, std::nullopt, 0.0f}, Bloom{1, 0.7f, 0.7f},
                           Bloom{std::nullopt, std::nullopt, 0.1f}})
    {
        TestFiles::CameraRecord bloom;
        bloom.bloomEffect = b.effect;
        bloom.bloomAmount = b.amount;
        ProjectDeserializationContext bloomContext;
        auto bloomTree = ParseTree(TestFiles::CameraTree(bloom));
        std::unique_ptr<Camera> read(Camera::ReadTree(bloomContext, bloomTree.get(), project.get()));
        ASSERT_TRUE(read);
        EXPECT_FLOAT_EQ(read->BloomAmount.Get(), b.expected);
    }

    // Another element name is no camera and leaves the context alone; a key of the wrong size fails.
    TestFiles::TreeNode other("Truss");
    ProjectDeserializationContext otherContext;
    auto otherTree = ParseTree(other);
    // Both this and the wrong-sized key below return null. Only HasFailed on the context tells
    // "not a camera" from "a damaged camera", so a caller has to look at both.
    EXPECT_EQ(Camera::ReadTree(otherContext, otherTree.get(), project.get()), nullptr);
    EXPECT_FALSE(otherContext.HasFailed());
    TestFiles::TreeNode badSize("Camera");
    // Two bytes where a float needs four.
    badSize.Data("VerticalFieldOfView", {1, 2});
    ProjectDeserializationContext badContext;
    auto badTree = ParseTree(badSize);
    EXPECT_EQ(Camera::ReadTree(badContext, badTree.get(), project.get()), nullptr);
    EXPECT_TRUE(badContext.HasFailed());
}

TEST(CameraTest, EveryCutOfAStreamRecordFailsCleanly)
{
    auto project = Project::Create(nullptr);
    // The version lies above every gate checked in this group of tests, so the record is built in
    // its newest layout.
    const TestFiles::Bytes bytes = TestFiles::CameraStream(FullCamera(), 2020000021);
    TestSupport::ExpectEveryCutFails<ProjectDeserializationContext>(
        bytes, 2020000021, [&](ProjectDeserializationContext& context, Core::IO::MemoryStreamReader& reader) {
            return Selectable::ReadStream(context, reader, project.get());
        });
}

// The same change is made to an ordinary and to a view camera, and the project's list of received
// child events is compared.
TEST(CameraTest, OnlyAViewCameraPassesGeometryEventsOn)
{
    for (bool viewCamera : {false, true})
    {
        SelectableTesting::TestProject project;
        Camera* camera = Camera::Create(&project);
        camera->SetViewCamera(viewCamera);
        project.objects.AddWithoutUndo(camera);
        // Adding the camera may already have sent events; clearing the list leaves only those of
        // the move.
        project.childCodes.clear();
        camera->Transformation.Set(Matrix4f::Translation(1, 0, 0), false);
        const auto& codes = project.childCodes;
        // Some event must arrive in both cases. Without this check an ordinary camera that
        // reported nothing at all would pass as well.
        EXPECT_FALSE(codes.empty());
        EXPECT_EQ(std::find(codes.begin(), codes.end(), Object::GeometryChanged) != codes.end(), viewCamera);
    }
}

// ---- Writers ----

std::vector<std::uint8_t> Written(const std::function<bool(Core::IO::StreamWriter&)>& write)
{
    // The buffer is declared before the writer that points to it, so it outlives the writer. The
    // bytes are copied into a std::vector, which gtest can compare and print.
    Core::Types::Collections::ValBuffer<std::uint8_t> out;
    Core::IO::MemoryStreamWriter writer(&out);
    EXPECT_TRUE(write(writer));
    return std::vector<std::uint8_t>(out.Data(), out.Data() + out.Count());
}

// Comparing trees as bytes also covers the order and the size of their keys, not just the values.
std::vector<std::uint8_t> SerialisedTree(const Core::IO::BlockTree& node)
{
    return Written([&](Core::IO::StreamWriter& writer) { return node.Write(writer); });
}

// A project ready for reading patched cameras. The universe pointer is kept for comparison only,
// since the project has been given the object.
struct ProjectWithUniverse
{
    ProjectWithUniverse()
    {
        project = Project::Create(nullptr);
        universe = new Universe(project.get());
        universe->SetIdentifier(Uuid::FromString(Core::Types::String::FromUtf8(UniverseIdentifier)));
        project->Universes.AddWithoutUndo(universe);
    }
    std::unique_ptr<Project> project;
    Universe* universe = nullptr;
};

// One camera, read once with every field set, is written at each version and compared with the
// builder's bytes. Those bytes are then read and written again, which must change nothing.
TEST(CameraWriterTest, TheStreamRecordIsTheTestFileRecordOnBothSidesOfEveryGate)
{
    const std::uint32_t versions[] = {220000004, 230000018, 230000019, 230000020,  230000022,  230000023,  240000007,
                                      240000008, 240000015, 240000016, 2019000008, 2019000009, 2020000018, 2020000019,
                                      2020000030};
    ProjectWithUniverse show;
    TestFiles::CameraRecord r = FullCamera();
    r.reserved = 0; // the writer fills the reserved byte with 0
    ProjectDeserializationContext newest;
    // The lowest version at which no field of the record is lost or reduced on reading, so the
    // camera holds everything that the later versions need.
    newest.SetFileVersion(2020000019);
    std::unique_ptr<Camera> camera = ReadCameraStream(newest, TestFiles::CameraStream(r, 2020000019), show.project.get());
    ASSERT_TRUE(camera);
    for (std::uint32_t v : versions)
    {
        SCOPED_TRACE(v);
        Core::IO::StreamingContext context(v);
        const std::vector<std::uint8_t> bytes =
            Written([&](Core::IO::StreamWriter& writer) { return camera->WriteStream(context, writer); });
        EXPECT_EQ(bytes, TestFiles::CameraStream(r, v));
        EXPECT_FALSE(context.HasFailed());

        // Read back at the same version: the patch mode is the legacy one below the gate.
        ProjectDeserializationContext again;
        // The context has to carry the version the bytes were written at, because the record's
        // layout follows from it.
        again.SetFileVersion(v);
        std::unique_ptr<Camera> read = ReadCameraStream(again, bytes, show.project.get());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->PatchMode.Get(), v >= 2020000019 ? Camera::Extended : Camera::LegacyExtended);
        EXPECT_EQ(read->Patch.universe.Get(), show.universe);
        EXPECT_EQ(read->HueClamp.Get(), v > 240000015 ? 0.5f : 0.25f);
        EXPECT_EQ(read->AmbientLightingColor.Get(),
                  v >= 230000020 ? Core::Types::Color(10, 20, 30, 40) : Core::Types::Color(255, 255, 255, 255));
        Core::IO::StreamingContext rewrite(v);
        // The bytes match even where reading filled in a default. At 240000015 the hue clamp comes
        // back as 0.25 instead of 0.5, but a record of that version does not hold the field, so
        // the difference never reaches the output.
        EXPECT_EQ(Written([&](Core::IO::StreamWriter& writer) { return read->WriteStream(rewrite, writer); }), bytes);
    }
    EXPECT_TRUE(camera->IsSupportedByVersion(Core::IO::StreamingContext(220000004)));
}

// Starts from a camera in Extended mode, which the tree cannot express, so the test also shows
// what is lost on the way through the element.
TEST(CameraWriterTest, TheTreeElementIsTheTestFileElement)
{
    ProjectWithUniverse show;
    TestFiles::CameraRecord r = FullCamera();
    ProjectDeserializationContext newest;
    newest.SetFileVersion(2020000019);
    std::unique_ptr<Camera> camera = ReadCameraStream(newest, TestFiles::CameraStream(r, 2020000019), show.project.get());
    ASSERT_TRUE(camera);
    ASSERT_EQ(camera->PatchMode.Get(), Camera::Extended);

    Core::IO::StreamingContext context;
    std::unique_ptr<Core::IO::BlockTree> root(Core::IO::BlockTree::Create(u"Project", nullptr));
    // The new element is attached below root, which owns it; the pointer is good only as long as
    // root lives.
    const Core::IO::BlockTree* selectable = camera->WriteTree(context, root.get());
    ASSERT_NE(selectable, nullptr);
    ASSERT_FALSE(context.HasFailed());
    TestFiles::TreeNode expected("Selectable");
    expected.Adopt(TestFiles::CameraTree(r)); // the element stores the mode as at most 1
    EXPECT_EQ(SerialisedTree(*selectable), expected.Serialise());

    // Read back: the element's own keys, and the values the element does not hold at their read defaults.
    ProjectDeserializationContext readContext;
    // ReadTree wants the Camera element itself, so the Selectable element around it is stepped
    // over first.
    std::unique_ptr<Camera> read(Camera::ReadTree(readContext, selectable->FindChild(u"Camera"), show.project.get()));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetFocalDistance(), 12.5f);
    EXPECT_EQ(read->BloomAmount.Get(), 0.3f);
    EXPECT_EQ(read->PatchMode.Get(), Camera::LegacyExtended);
    EXPECT_EQ(read->Patch.universe.Get(), show.universe);
    EXPECT_EQ(read->Patch.channel.Get(), 100);
    // The camera written had this set to true. The element has no key for it, so the value is lost
    // and the default comes back.
    EXPECT_FALSE(read->ClampToSRgb.Get());

    // A simulator view's element holds the camera element directly.
    std::unique_ptr<Core::IO::BlockTree> view(Core::IO::BlockTree::Create(u"SimulatorView", nullptr));
    // Writes the same Camera element without a Selectable around it, so the view has exactly one
    // child.
    ASSERT_TRUE(camera->WriteTreeContent(context, view.get()));
    ASSERT_EQ(view->GetChildCount(), 1u);
    EXPECT_EQ(SerialisedTree(*view->FindChild(u"Camera")), TestFiles::CameraTree(r).Serialise());
}

// Reads one position and writes it at the same version. Equal bytes show that identifier,
// placement and distance all survive, without checking each of them.
TEST(CameraPositionTest, TheRecordIsTheTestFileRecord)
{
    auto project = Project::Create(nullptr);
    TestFiles::CameraPositionRecord r;
    r.identifier = CameraIdentifier;
    r.transformation = TestFiles::TranslationMatrix(4, 5, 6);
    r.focalDistance = 7.5f;
    const TestFiles::Bytes bytes = TestFiles::CameraPositionStream(r);
    ProjectDeserializationContext context;
    context.SetFileVersion(2020000019);
    MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    std::unique_ptr<CameraPosition> position(CameraPosition::ReadStream(context, reader, project.get()));
    ASSERT_TRUE(position);
    Core::IO::StreamingContext writing(2020000019);
    EXPECT_EQ(Written([&](Core::IO::StreamWriter& writer) { return position->WriteStream(writing, writer); }), bytes);
}

TEST(CameraPositionTest, StoringCreatesTheMissingPositionsInOneUndoGroup)
{
    auto project = Project::Create(nullptr);
    std::unique_ptr<Camera> camera(Camera::Create(project.get()));
    camera->LookAt(Vector3f(3, 4, 5), Vector3f(0, 1, 0));
    // A copy, because the camera is aimed elsewhere before the test ends and the stored position
    // has to match the view at the time of storing.
    const Matrix4f stored = camera->Transformation.Get();
    const float distance = camera->GetFocalDistance();

    // The project has no positions yet, so storing number 3 has to create 0 to 3. Numbers 0 to 2
    // take the view of a new camera, and only number 3 takes this one.
    CameraPosition::Store(*project, 3, *camera);
    ASSERT_EQ(project->CameraPositions.GetCount(), 4u);
    for (std::uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(project->CameraPositions[i]->Transformation.Get() == Matrix4f::Translation(0, 0, 20)) << i;
        EXPECT_EQ(project->CameraPositions[i]->FocalDistance.Get(), 20.0f) << i;
    }
    EXPECT_TRUE(project->CameraPositions[3]->Transformation.Get() == stored);
    EXPECT_EQ(project->CameraPositions[3]->FocalDistance.Get(), distance);
    EXPECT_EQ(project->GetUndo().GetUndoGroupCount(), 1u);

    // Storing over an existing position adds none; its undo brings the old view back.
    camera->LookAt(Vector3f(-1, 0, 0), Vector3f(0, 0, 0));
    CameraPosition::Store(*project, 1, *camera);
    EXPECT_EQ(project->CameraPositions.GetCount(), 4u);
    EXPECT_EQ(project->CameraPositions[1]->FocalDistance.Get(), 1.0f);
    // Undoes the second store alone. Position 1 held the starting view until then, so its distance
    // goes from 1 back to 20, and all four positions remain.
    project->GetUndo().Undo();
    EXPECT_EQ(project->CameraPositions[1]->FocalDistance.Get(), 20.0f);

    // Creating four positions and filling the last one was a single group, so this one step
    // empties the list.
    project->GetUndo().Undo();
    EXPECT_EQ(project->CameraPositions.GetCount(), 0u) << "one undo removes all four";
}

TEST(CameraPositionTest, RecallingMakesNoUndoStepAndIgnoresMissingNumbers)
{
    auto project = Project::Create(nullptr);
    std::unique_ptr<Camera> camera(Camera::Create(project.get()));
    camera->LookAt(Vector3f(8, 8, 8), Vector3f(0, 0, 0));
    CameraPosition::Store(*project, 3, *camera);
    // Counted after the store, which makes a group of its own, so the comparison at the end
    // concerns the recalls alone.
    const std::uint32_t groups = project->GetUndo().GetUndoGroupCount();

    camera->LookAt(Vector3f(0, 50, 0), Vector3f(0, 0, 0));
    const Camera::Pose away = camera->GetPose();
    // Positions 0 to 3 exist, so 4 is the first missing number and 5 lies further beyond. Both
    // calls return false and leave the camera where it was.
    EXPECT_FALSE(CameraPosition::Recall(*project, 5, *camera));
    EXPECT_FALSE(CameraPosition::Recall(*project, 4, *camera));
    EXPECT_TRUE(camera->Transformation.Get() == away.Transformation);
    EXPECT_EQ(camera->GetFocalDistance(), away.FocalDistance);

    EXPECT_TRUE(CameraPosition::Recall(*project, 3, *camera));
    EXPECT_TRUE(camera->Transformation.Get() == project->CameraPositions[3]->Transformation.Get());
    // The eye was at (8, 8, 8) and the target at the origin: the root of 3 * 64, about 13.86.
    EXPECT_NEAR(camera->GetFocalDistance(), std::sqrt(192.0f), 1e-5f);
    EXPECT_TRUE(CameraPosition::Recall(*project, 0, *camera));
    EXPECT_TRUE(camera->Transformation.Get() == Matrix4f::Translation(0, 0, 20));
    // A damaged position (values that are not numbers, as a file may hold them) is not taken.
    (*project->CameraPositions[2]->Transformation.GetValuePointer())[13] = NAN;
    // The NaN was written straight into the stored matrix. Had the camera taken it, the equality
    // check below would fail, since NaN equals nothing.
    EXPECT_FALSE(CameraPosition::Recall(*project, 2, *camera));
    EXPECT_TRUE(camera->Transformation.Get() == Matrix4f::Translation(0, 0, 20));
    EXPECT_EQ(project->GetUndo().GetUndoGroupCount(), groups);
}

} // namespace
