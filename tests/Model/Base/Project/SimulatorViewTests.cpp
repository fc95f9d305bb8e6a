/*
 * Builds simulator views in three ways, by the factory, from a parsed tree element and from a
 * binary stream, and checks the state and the camera each one ends up with. The two read helpers
 * turn a test record into a tree or a stream and hand the result back as an owned pointer, while a
 * failed read shows as an empty pointer plus the failure flag of the context. Projects are made
 * fresh in each test, and the view refers to objects in them, so the project is declared first and
 * outlives the view. The only state shared between tests is the measurement system, which a scope
 * guard puts back.
 */
#include "Core/IO/MemoryStreamReader.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Expression.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Files/ProjectDeserializationContext.h"
#include "Model/Base/Project/SimulatorView.h"
#include "Model/Base/ProjectTesting.h"
#include "Support/EveryCut.h"
#include "testfiles/ViewRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::IO::MemoryStreamReader;
using Core::Types::String;
using Core::Types::Uuid;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using ProjectTesting::ParseTree;

// AddLayerSet gives this identifier to its set and the records name it as their layer set, so a
// read can resolve it to a pointer the test knows.
constexpr const char* LayerSetIdentifier = "22222222-3333-4444-8555-666666666666";
// Radians in one degree (pi / 180). The axis test multiplies by it, for example 0.4 degrees
// becomes about 0.00698 radians.
constexpr float Degree = 0.017453292f;

Uuid UuidOf(const char* text)
{
    return Uuid::FromString(String::FromUtf8(text));
}

// Switches the process-wide measurement system for one scope. The destructor restores the earlier
// setting even when a fatal assertion leaves the test early, so later tests don't inherit it.
class MeasurementSystem
{
public:
    // The member is initialised before the constructor body runs, so it holds the setting from
    // before the switch.
    explicit MeasurementSystem(bool imperial) : saved(Core::Types::Expression::IsImperial())
    {
        Core::Types::Expression::SetImperial(imperial);
    }
    ~MeasurementSystem() { Core::Types::Expression::SetImperial(saved); }

private:
    bool saved;
};

// A translation that answers with the phrase key, so the tests see which phrase was chosen.
String TranslateToKey(const char16_t* section, const char16_t* phrase)
{
    // Section and phrase are joined with a slash, so a view with number 2 is expected to be called
    // "SimulatorView/BetaName" whatever the real wording is.
    return String::FromUtf8(String(section).ToUtf8String() + "/" + String(phrase).ToUtf8String());
}

// The parsed tree is local and gone when this returns, so what the tests check afterwards has to
// live in the view itself. Passing TranslateToKey makes the camera's name predictable.
std::unique_ptr<SimulatorView> ReadViewTree(ProjectDeserializationContext& context,
                                            const TestFiles::SimulatorViewRecord& record, Document* document)
{
    auto tree = ParseTree(TestFiles::SimulatorViewTree(record));
    return std::unique_ptr<SimulatorView>(SimulatorView::ReadTree(context, tree.get(), document, TranslateToKey));
}

// The caller sets the file version on the context beforehand when the layout depends on it, and it
// must be the version the bytes were written for.
std::unique_ptr<SimulatorView> ReadViewStream(ProjectDeserializationContext& context, const TestFiles::Bytes& bytes,
                                              Document* document)
{
    MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    std::unique_ptr<SimulatorView> view(SimulatorView::ReadStream(context, reader, document));
    if (view)
    {
        // A successful read has to consume the whole record, which catches a reader that skips a
        // trailing field although all checked values match. It is EXPECT and not ASSERT because a
        // fatal assertion needs a function returning void.
        EXPECT_EQ(reader.GetRemaining(), 0u);
    }
    return view;
}

// The returned pointer is only for comparing with what a view refers to; the tests never delete
// it. Call this before reading a record that names the set.
FilterSet* AddLayerSet(Project& project)
{
    auto* set = new FilterSet(&project);
    set->SetIdentifier(UuidOf(LayerSetIdentifier));
    project.FilterSets.AddWithoutUndo(set);
    return set;
}

TEST(SimulatorViewTest, CreatedViewOwnsANamedAimedCamera)
{
    auto project = Project::Create(nullptr);
    std::unique_ptr<SimulatorView> view(
        SimulatorView::CreateSimulatorView(project.get(), 2, Vector3f(0, 0, 20), Vector3f(0, 0, 0), TranslateToKey));
    EXPECT_EQ(view->GetTypeId(), 0x70000);
    EXPECT_EQ(view->GetViewNumber(), 2);
    Camera* camera = view->ViewCamera.Get();
    // Fatal, because the lines below dereference the camera.
    ASSERT_TRUE(camera);
    EXPECT_TRUE(camera->IsViewCamera());
    EXPECT_EQ(camera->GetViewName().ToUtf8String(), "SimulatorView/BetaName");
    // From (0, 0, 20) towards the origin the camera looks straight down the z axis, so no rotation
    // is needed and the matrix is a pure translation.
    EXPECT_TRUE(camera->Transformation.Get() == Matrix4f::Translation(0, 0, 20));
    // The view must be registered exactly once, since the camera passes its events on through this
    // list.
    EXPECT_EQ(camera->GetHandlers(), std::vector<CameraHandler*>{view.get()});
    // The view's defaults.
    EXPECT_EQ(view->Type.Get(), 0);
    EXPECT_EQ(view->ViewValue2.Get(), 1);
    EXPECT_EQ(view->ViewValue3.Get(), 1);
    EXPECT_TRUE(view->Cameras.Get());
    EXPECT_FALSE(view->HiddenObjects.Get());
    EXPECT_TRUE(view->ProjectInformation.Get());
    EXPECT_FALSE(view->FixtureInformation.Get());
    EXPECT_TRUE(view->Grid.Get());

    // The camera's layer-set channel points the view at a set.
    FilterSet* set = AddLayerSet(*project);
    // The call goes through the handler interface, as one from the camera would. The list was just
    // shown to hold the view alone, so the front entry is the view.
    camera->GetHandlers().front()->HandleFilterSet(set, false);
    EXPECT_EQ(view->LayerSet.Get(), set);
}

TEST(SimulatorViewTest, NamesByViewNumber)
{
    auto project = Project::Create(nullptr);
    // Numbers 1 to 3 have names of their own. 4 and 0 lie just outside that range on either side
    // and fall back to the default name.
    const std::pair<std::int32_t, const char*> cases[] = {
        {1, "AlphaName"}, {2, "BetaName"}, {3, "GammaName"}, {4, "DefaultName"}, {0, "DefaultName"}};
    for (const auto& [number, phrase] : cases)
    {
        SimulatorView view(project.get(), number);
        EXPECT_EQ(view.GetDisplayName(TranslateToKey).ToUtf8String(), std::string("SimulatorView/") + phrase);
    }
    SimulatorView view(project.get(), 1);
    // Without a translator the answer is a null string, which differs from a name that is merely
    // empty.
    EXPECT_FALSE(view.GetDisplayName(nullptr).IsNotNull());
}

TEST(SimulatorViewTest, GridFollowsTheMeasurementSystem)
{
    auto project = Project::Create(nullptr);
    for (bool imperial : {false, true})
    {
        // Declared before the view, so the view is built under the chosen system and destroyed
        // before the old setting returns at the end of the pass.
        MeasurementSystem system(imperial);
        SimulatorView view(project.get(), 1);
        // One grid cell is one metre, or one foot (0.3048 m) in the imperial system.
        const float expected = imperial ? 0.3048f : 1.0f;
        EXPECT_EQ(view.GridWidth.Get(), expected);
        EXPECT_EQ(view.GridHeight.Get(), expected);
    }
}

// Checks how type, the two view values and the stored projection combine into the effective
// projection and the setup handed on for drawing.
TEST(SimulatorViewTest, ProjectionRules)
{
    auto project = Project::Create(nullptr);
    struct Case
    {
        std::int32_t type, value2, value3, projection;
        bool perspective;
        std::int32_t projectionResult;
        std::uint8_t setupProjection;
        bool setupFlag;
    };
    // Types 0 and 1 ignore the stored projection 2 and answer 0 and 1; type 2 is perspective even
    // with 0 stored. Type 3 obeys its values: {3, 0, 1, 2} is perspective, {3, 0, 0, 2} is not
    // because the third value is 0, and {3, 1, 0, 0} is because the second is 1. Projection 5
    // comes back from GetProjection unchanged but becomes 0 in the setup.
    const Case cases[] = {
        {0, 1, 1, 2, false, 0, 0, false}, {1, 1, 1, 2, false, 1, 1, false}, {2, 0, 0, 0, true, 2, 2, true},
        {3, 0, 1, 2, true, 2, 2, true},   {3, 0, 1, 1, false, 1, 1, true},  {3, 1, 0, 0, true, 0, 0, false},
        {3, 0, 0, 2, false, 2, 2, false}, {3, 0, 1, 5, false, 5, 0, true},  {4, 0, 1, 2, true, 2, 2, true},
    };
    for (const Case& c : cases)
    {
        SimulatorView view(project.get(), 1);
        view.Type.Set(static_cast<SimulatorView::Types>(c.type), false);
        view.ViewValue2.Set(c.value2, false);
        view.ViewValue3.Set(c.value3, false);
        view.Projection.Set(c.projection, false);
        EXPECT_EQ(view.IsPerspective(), c.perspective) << c.type << c.value2 << c.value3 << c.projection;
        EXPECT_EQ(view.GetProjection(), c.projectionResult) << c.type << c.projection;
        SimulatorView::ViewSetup setup;
        view.GetViewSetup(setup);
        EXPECT_EQ(setup.projection, c.setupProjection) << c.type << c.projection;
        // In the table type 2 has solid faces although its third value is 0, types 0 and 1 have
        // none although theirs is 1, and types 3 and 4 follow the value.
        EXPECT_EQ(setup.solidFaces, c.setupFlag) << c.type << c.value3;
    }
}

TEST(SimulatorViewTest, AxisViewsWithHalfADegreeTolerance)
{
    auto project = Project::Create(nullptr);
    std::unique_ptr<SimulatorView> view(
        SimulatorView::CreateSimulatorView(project.get(), 1, Vector3f(0, 20, 0), Vector3f(0, 0, 0)));
    Camera* camera = view->ViewCamera.Get();
    // Standing on the positive y axis and looking at the origin is the top view. The matrix is
    // kept as the base for the rolls below.
    const Matrix4f top = camera->Transformation.Get();
    EXPECT_TRUE(view->IsTopView());
    EXPECT_TRUE(view->IsAxisView());
    EXPECT_EQ(view->GetPlotViewKind(), SimulatorView::PlotViewTop);
    // A roll about the viewing axis turns only the picture's up.
    for (const auto& [degrees, top_] : {std::pair{0.4f, true}, std::pair{0.6f, false}})
    {
        // Each roll starts from the saved matrix, so they don't add up: the second pass tests 0.6
        // degrees and not 1.0. The two angles lie on either side of the half-degree limit.
        camera->Transformation.Set(top * Matrix4f::RotationZ(degrees * Degree), false);
        EXPECT_EQ(view->IsTopView(), top_) << degrees;
        EXPECT_EQ(view->GetPlotViewKind(), top_ ? SimulatorView::PlotViewTop : SimulatorView::PlotViewNone);
    }
    // The camera still carries the 0.6 degree roll here, so the alignment starts from a pose that
    // isn't an axis view.
    camera->AlignToZAxis();
    EXPECT_TRUE(view->IsFrontView());
    EXPECT_EQ(view->GetPlotViewKind(), SimulatorView::PlotViewFront);
    camera->AlignToXAxis();
    EXPECT_TRUE(view->IsSideView());
    EXPECT_EQ(view->GetPlotViewKind(), SimulatorView::PlotViewSide);
    // Only a view that uses plot adjustments asks for them, and only with the flag.
    EXPECT_EQ(view->GetPlotViewKindFor(true), SimulatorView::PlotViewNone);
    // The camera stays where it is from here on; only the type changes, which shows that the type
    // decides whether plot adjustments are asked for.
    view->Type.Set(SimulatorView::Types{1}, false);
    EXPECT_EQ(view->GetPlotViewKindFor(true), SimulatorView::PlotViewSide);
    EXPECT_EQ(view->GetPlotViewKindFor(false), SimulatorView::PlotViewNone);
    // Type 3 counts as an axis view only while it isn't perspective. Second value 0, projection 1
    // and the third value's default of 1 are the non-perspective row {3, 0, 1, 1} of the
    // projection test.
    view->Type.Set(SimulatorView::Types{3}, false);
    view->ViewValue2.Set(0, false);
    view->Projection.Set(1, false);
    EXPECT_EQ(view->GetPlotViewKindFor(true), SimulatorView::PlotViewSide);
    // A perspective view is never an axis view, whatever its camera does.
    view->Type.Set(SimulatorView::Types{2}, false);
    // Goes through the three alignments by member pointer; with each of them the answer would be
    // an axis view if the type weren't perspective.
    for (void (Camera::*align)() : {&Camera::AlignToXAxis, &Camera::AlignToYAxis, &Camera::AlignToZAxis})
    {
        (camera->*align)();
        EXPECT_FALSE(view->IsAxisView());
        EXPECT_EQ(view->GetPlotViewKind(), SimulatorView::PlotViewNone);
    }
}

TEST(SimulatorViewTest, TreeTypeAndModeChooseTypeAndPlaceTheCamera)
{
    auto project = Project::Create(nullptr);
    struct Case
    {
        std::int32_t type, mode, result;
        Vector3f z; // the camera's z axis after reading: which side of its target it stands on
    };
    // Modes 1 and 2 decide the type outright. Otherwise tree types 3 and 4 give type 3 and the
    // rest give 0, including the unknown type 5 and mode 7. The camera follows the tree type
    // alone: 0, 1 and 2 are aligned even when the mode picks the type, as {1, 2} shows. A zero
    // vector marks a camera that must stay as stored.
    const Case cases[] = {
        {0, 0, 0, {0, 1, 0}}, {1, 0, 0, {0, 0, 1}}, {2, 0, 0, {-1, 0, 0}}, {3, 0, 3, {0, 0, 0}}, {4, 0, 3, {0, 0, 0}},
        {1, 2, 2, {0, 0, 1}}, {3, 1, 1, {0, 0, 0}}, {5, 0, 0, {0, 0, 0}},  {0, 7, 0, {0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        TestFiles::SimulatorViewRecord r;
        r.treeType = c.type;
        r.treeMode = c.mode;
        // The stored camera stands off every axis, 10 m from (1, 2, 3).
        r.cameras.front().transformation = TestFiles::IdentityMatrix;
        ProjectDeserializationContext context;
        TestFiles::CameraRecord& stored = r.cameras.front();
        // An offset of s on all three axes has the length sqrt(3 * s * s) = 10, with s about 5.77.
        // That matches the focal distance stored below, so the focal target is (1, 2, 3).
        const float s = 10.0f / std::sqrt(3.0f);
        Matrix4f aim = Matrix4f::Identity;
        {
            Camera::Pose pose;
            pose.LookAt(Vector3f(1 + s, 2 + s, 3 + s), Vector3f(1, 2, 3));
            aim = pose.Transformation;
        }
        std::copy(aim.m, aim.m + 16, stored.transformation.begin());
        stored.focalDistance = 10.0f;
        std::unique_ptr<SimulatorView> view = ReadViewTree(context, r, project.get());
        ASSERT_TRUE(view) << c.type << " " << c.mode;
        EXPECT_EQ(view->Type.Get(), c.result) << c.type << " " << c.mode;
        const Camera* camera = view->ViewCamera.Get();
        ASSERT_TRUE(camera);
        const Matrix4f& m = camera->Transformation.Get();
        if (c.z.x == 0 && c.z.y == 0 && c.z.z == 0)
        {
            // Compared exactly: an unaligned camera keeps the stored matrix to the last bit.
            EXPECT_TRUE(m == aim) << c.type << " " << c.mode; // not moved
            continue;
        }
        EXPECT_NEAR(m[8], c.z.x, 1e-5f) << c.type;
        EXPECT_NEAR(m[9], c.z.y, 1e-5f) << c.type;
        EXPECT_NEAR(m[10], c.z.z, 1e-5f) << c.type;
        // Alignment must swing the camera around its target instead of turning it in place, so the
        // target stays at (1, 2, 3). The tolerance is wider than for the unit axis because
        // rounding errors in the axis grow with the 10 m distance.
        const Vector3f target = camera->GetFocalTarget();
        EXPECT_NEAR(target.x, 1.0f, 1e-4f);
        EXPECT_NEAR(target.y, 2.0f, 1e-4f);
        EXPECT_NEAR(target.z, 3.0f, 1e-4f);
    }
}

TEST(SimulatorViewTest, TreeElementKeys)
{
    auto project = Project::Create(nullptr);
    FilterSet* set = AddLayerSet(*project);
    // The flags and grid sizes below differ from the view's defaults, so a key the reader missed
    // would show up as a default value.
    TestFiles::SimulatorViewRecord r;
    r.number = 3;
    r.layerSet = LayerSetIdentifier;
    r.showCameras = false; // written only: the reader keeps the default
    r.hiddenObjects = true;
    r.projectInformation = false;
    r.fixtureInformation = true;
    r.grid = false;
    r.gridWidth = 2.5f;
    r.gridHeight = 0.5f;
    ProjectDeserializationContext context;
    std::unique_ptr<SimulatorView> view = ReadViewTree(context, r, project.get());
    ASSERT_TRUE(view);
    EXPECT_FALSE(context.HasFailed());
    EXPECT_EQ(view->GetViewNumber(), 3);
    EXPECT_EQ(view->LayerSet.Get(), set);
    EXPECT_TRUE(view->Cameras.Get());
    EXPECT_TRUE(view->HiddenObjects.Get());
    EXPECT_FALSE(view->ProjectInformation.Get());
    EXPECT_TRUE(view->FixtureInformation.Get());
    EXPECT_FALSE(view->Grid.Get());
    EXPECT_EQ(view->GridWidth.Get(), 2.5f);
    EXPECT_EQ(view->GridHeight.Get(), 0.5f);
    Camera* camera = view->ViewCamera.Get();
    ASSERT_TRUE(camera);
    EXPECT_TRUE(camera->IsViewCamera());
    // The number read from the element, 3, also picks the camera's name.
    EXPECT_EQ(camera->GetViewName().ToUtf8String(), "SimulatorView/GammaName");
    EXPECT_EQ(camera->GetHandlers(), std::vector<CameraHandler*>{view.get()});

    // An unknown layer set leaves the view without one.
    r.layerSet = "33333333-3333-4333-8333-333333333333";
    // A new context, so nothing recorded by the first read can affect this one.
    ProjectDeserializationContext unknownContext;
    std::unique_ptr<SimulatorView> unknown = ReadViewTree(unknownContext, r, project.get());
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->LayerSet.Get(), nullptr);
}

// A view element needs exactly one camera; none and two are both errors that return no view and
// mark the context as failed.
TEST(SimulatorViewTest, TreeElementWithoutOneCameraFails)
{
    auto project = Project::Create(nullptr);
    for (std::size_t cameras : {0u, 2u})
    {
        TestFiles::SimulatorViewRecord r;
        // Replaces the single camera a default record carries.
        r.cameras.assign(cameras, TestFiles::CameraRecord{});
        ProjectDeserializationContext context;
        EXPECT_FALSE(ReadViewTree(context, r, project.get())) << cameras;
        EXPECT_TRUE(context.HasFailed()) << cameras;
    }
    // An element of another name is declined, not damaged: the result is null but the context
    // stays unfailed, so a caller can tell the two apart.
    TestFiles::TreeNode other("Layer");
    ProjectDeserializationContext context;
    auto tree = ParseTree(other);
    EXPECT_EQ(SimulatorView::ReadTree(context, tree.get(), project.get()), nullptr);
    EXPECT_FALSE(context.HasFailed());
}

TEST(SimulatorViewTest, StreamRecordsOnBothSidesOfTheirGates)
{
    auto project = Project::Create(nullptr);
    FilterSet* set = AddLayerSet(*project);
    TestFiles::SimulatorViewRecord r;
    r.number = 2;
    r.type = 3;
    r.viewValue2 = 0;
    r.viewValue3 = 5;
    r.projection = 2;
    r.layerSet = LayerSetIdentifier;
    r.plotStyle = "44444444-4444-4444-8444-444444444444";
    r.showCameras = false;
    r.hiddenObjects = true;
    r.projectInformation = false;
    r.fixtureInformation = true;
    r.displaySwitch = false;
    r.grid = false;
    r.gridWidth = 3.0f;
    r.gridHeight = 4.0f;
    r.cameras.front().verticalFieldOfView = 60.0f;
    // Two pairs of neighbouring versions, one around each gate: type, view values and projection
    // are read from 220000004 on, the display switch from 2020000008 on.
    for (std::uint32_t v : {220000003u, 220000004u, 2020000007u, 2020000008u})
    {
        ProjectDeserializationContext context;
        // Must come before the read and match the version given to the writer, or the reader would
        // expect fields that the bytes don't hold.
        context.SetFileVersion(v);
        std::unique_ptr<SimulatorView> view =
            ReadViewStream(context, TestFiles::SimulatorViewStream(r, v), project.get());
        ASSERT_TRUE(view) << v;
        // Below the gate the record's 3, 0, 5 and 2 aren't taken over, and the view keeps its
        // defaults 0, 1, 1 and 0.
        const bool typed = v >= 220000004;
        EXPECT_EQ(view->GetViewNumber(), 2);
        EXPECT_EQ(view->Type.Get(), typed ? 3 : 0) << v;
        EXPECT_EQ(view->ViewValue2.Get(), typed ? 0 : 1) << v;
        EXPECT_EQ(view->ViewValue3.Get(), typed ? 5 : 1) << v;
        EXPECT_EQ(view->Projection.Get(), typed ? 2 : 0) << v;
        EXPECT_EQ(view->LayerSet.Get(), set);
        // The stream form does take this flag over, unlike the tree form, where the default stays.
        EXPECT_FALSE(view->Cameras.Get());
        EXPECT_TRUE(view->HiddenObjects.Get());
        EXPECT_FALSE(view->ProjectInformation.Get());
        EXPECT_TRUE(view->FixtureInformation.Get());
        // The record says false, so true means that the default was kept: up to 2020000007 the
        // switch isn't read.
        EXPECT_EQ(view->DisplaySwitch.Get(), v <= 2020000007) << v;
        EXPECT_FALSE(view->Grid.Get());
        EXPECT_EQ(view->GridWidth.Get(), 3.0f);
        EXPECT_EQ(view->GridHeight.Get(), 4.0f);
        ASSERT_TRUE(view->ViewCamera.Get());
        EXPECT_EQ(view->ViewCamera.Get()->VerticalFieldOfView.Get(), 60.0f);
        EXPECT_TRUE(view->ViewCamera.Get()->IsViewCamera());
    }
}

TEST(SimulatorViewTest, StreamCutsAndMissingCameraFailCleanly)
{
    auto project = Project::Create(nullptr);
    // This version lies beyond both gates, so the cuts also fall inside the fields that came
    // later.
    const TestFiles::Bytes bytes = TestFiles::SimulatorViewStream(TestFiles::SimulatorViewRecord{}, 2020000021);
    TestSupport::ExpectEveryCutFails<ProjectDeserializationContext>(
        bytes, 2020000021, [&](ProjectDeserializationContext& context, Core::IO::MemoryStreamReader& reader) {
            return SimulatorView::ReadStream(context, reader, project.get());
        });
    // A group where the camera should be.
    TestFiles::SimulatorViewRecord noCamera;
    // Without a camera the record's bytes end where the camera would begin, and the group written
    // next takes its place.
    noCamera.cameras.clear();
    TestFiles::ByteWriter group;
    group.Raw(TestFiles::SimulatorViewStream(noCamera, 2020000021)).I32(1).U32(0);
    ProjectDeserializationContext context;
    context.SetFileVersion(2020000021);
    // The reader works on the group's own bytes, so the group has to outlive it.
    MemoryStreamReader reader(group.Data().data(), static_cast<std::uint32_t>(group.Size()));
    EXPECT_EQ(SimulatorView::ReadStream(context, reader, project.get()), nullptr);
    EXPECT_TRUE(context.HasFailed());
}

} // namespace
