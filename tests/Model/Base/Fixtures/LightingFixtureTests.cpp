/*
 * Checks how a lighting fixture behaves as a document object, with no real-time pass run. Each
 * test makes its own project first, because fixtures, groups, cameras and labels are created
 * against it, and the project outlives the fixtures a test owns itself. The tests go from a fresh
 * fixture's defaults, flag colours and property identifiers to the class cast, the binding of its
 * video stream on attach and detach, the order in which visitors descend from a host to its
 * accessory, and the angles computed from axis values. Expected values stand in tables as
 * literals, so a change of a default or an identifier shows up here.
 */
#include "Model/Base/Fixtures/LightingFixture.h"

#include "Model/Base/Objects/Camera.h"
#include "Model/Base/Objects/Group.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Document/ProjectVisitor.h"

#include "Model/Base/FixtureTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{

using Model::Base::Camera;
using Model::Base::DocumentPropertyBase;
using Model::Base::FilterColor;
using Model::Base::Fixture;
using Model::Base::FixtureAnnotation;
using Model::Base::FrameList;
using Model::Base::Group;
using Model::Base::LightingFixture;
using Model::Base::MediaStreamBinding;
using Model::Base::Project;
using Model::Base::ProjectVisitor;

// Create returns a raw pointer that the caller must own, so the tests wrap it here. Where a
// project or a host fixture takes the new fixture over, the tests call Create directly instead,
// since a second owner would delete it twice.
std::unique_ptr<LightingFixture> Make(Project* project, std::int32_t type)
{
    return std::unique_ptr<LightingFixture>(LightingFixture::Create(project, type));
}

TEST(LightingFixtureTest, CreateInstallsAnAccessoryBodyAndBlocksLightUnlessAMovingHead)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    for (std::int32_t type : {0, 10, 20, 30, 40, 50})
    {
        // Type 30 is the one value of the six for which AffectsLight is expected to start false;
        // the trace names the type when an expectation in the loop fails.
        SCOPED_TRACE(type);
        const auto fixture = Make(project.get(), type);
        ASSERT_TRUE(fixture);
        EXPECT_EQ(fixture->Type, type);
        EXPECT_EQ(fixture->GetFixtureKind(), Fixture::LightingFixtureKind);
        EXPECT_EQ(fixture->AffectsLight.Get(), type != 30);
        ASSERT_TRUE(fixture->AccessoryBody.Get());
        EXPECT_EQ(fixture->AccessoryBody.Get()->AccessoryKind, 0);
        EXPECT_FALSE(fixture->SlotFrames.Get()) << "readers install the slot frames";
        EXPECT_EQ(fixture->GetBeamCount(), 0u);
    }
}

TEST(LightingFixtureTest, NewFixtureHoldsTheDefaults)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    const auto f = Make(project.get(), 30);
    EXPECT_EQ(f->CellCount, 1u);
    EXPECT_EQ(f->Focus, 1.0f);
    EXPECT_EQ(f->XScale, 1.0f);
    EXPECT_EQ(f->YScale, 1.0f);
    EXPECT_EQ(f->Zoom, 0.0f);
    EXPECT_TRUE(f->DisplayTestCard.Get());
    EXPECT_TRUE(f->SimulateFocus.Get());
    EXPECT_TRUE(f->ThrowsLightOverride.Get());
    EXPECT_TRUE(f->UseFieldAngle.Get());
    EXPECT_TRUE(f->PlotSymbolShowOptics.Get());
    EXPECT_FALSE(f->PlotSymbolShowWattage.Get());
    EXPECT_FALSE(f->InvertPan.Get());
    EXPECT_EQ(f->BeamIntensityScale.Get(), 1.0f);
    EXPECT_EQ(f->MinStrobeFrequency, 1.0f);
    EXPECT_EQ(f->MaxStrobeFrequency, 11.0f);
    EXPECT_EQ(f->MinStrobeDuration, 1.0f);
    EXPECT_EQ(f->MaxStrobeDuration, 11.0f);
    EXPECT_EQ(f->PlotSymbolUse.Get(), LightingFixture::SymbolInTopView);
    EXPECT_EQ(f->PlotSymbolSnap.Get(), LightingFixture::Snap30);
    EXPECT_EQ(f->ExternalAccessory.Get(), LightingFixture::AccessoryType::NoAccessory);
    EXPECT_EQ(f->PanRange, 0.0f);
    EXPECT_EQ(f->HeadTransformation.Get(), Core::Types::Composite::Matrix4f());
    EXPECT_FALSE(f->VideoStream.Get().IsSet());
    EXPECT_FALSE(f->HostFixture.Get());
    EXPECT_FALSE(f->HasPreviousState);
    EXPECT_TRUE(f->OpticsDirty);

    // The label: hosted by the fixture, 1.5 off, not turned with it.
    const FixtureAnnotation* label = f->Annotation.Get();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->GetFixture(), f.get());
    EXPECT_EQ(label->GetHostObject(), f.get());
    EXPECT_EQ(label->GetLabelDistance(), 1.5f);
    EXPECT_TRUE(label->GetPlacementFlag());
    // The turn by 0.7 makes the fixture's symbol transformation differ from identity. Without it
    // the label's placement and its own transformation would both be identity, and the loop could
    // not tell a label that follows the fixture from one that ignores it.
    f->Transformation.Set(Core::Types::Composite::Matrix4f::RotationZ(0.7f), false);
    for (std::int32_t view : {0, 1, 2, 5})
    {
        // Two separate transformations are compared: the label's own one stays identity whatever
        // the fixture does, while its placement equals the fixture's plot symbol transformation in
        // the same view.
        EXPECT_TRUE(label->GetLabelTransformation(view).IsIdentity()) << view;
        EXPECT_EQ(label->GetLabelPlacement(view), f->GetPlotSymbolTransformation(view)) << view;
    }
    EXPECT_FALSE(label->GetLabelPlacement(0).IsIdentity()) << "the placement follows the fixture's symbol turn";
}

TEST(LightingFixtureTest, FlagColoursAreTheirSrgbColoursAt6500Kelvin)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    const auto f = Make(project.get(), 0);
    const struct
    {
        const char* name;
        // Held by reference, so the table reads the colours in place from the fixture, which has
        // to live as long as the table does.
        const FilterColor& colour;
        float x, y, Y;
    } cases[] = {
        {"cyan", f->CyanFlagColor, 0.224658f, 0.328741f, 0.7874f},
        {"magenta", f->MagentaFlagColor, 0.32092f, 0.154154f, 0.2848f},
        {"yellow", f->YellowFlagColor, 0.419321f, 0.505255f, 0.9278f},
        {"warm", f->WarmFlagColor, 0.179363f, 0.165665f, 0.107523f},
        {"cold", f->ColdFlagColor, 0.536204f, 0.412447f, 0.081892f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The expected chromaticities are rounded decimals, hence a tolerance of 2e-5; the
        // reference temperature is a plain stored value and is compared exactly.
        EXPECT_NEAR(c.colour.x, c.x, 2e-5f);
        EXPECT_NEAR(c.colour.y, c.y, 2e-5f);
        EXPECT_NEAR(c.colour.Y, c.Y, 2e-5f);
        EXPECT_EQ(c.colour.ReferenceTemperature, 6500.0f);
    }
}

TEST(LightingFixtureTest, PropertyIdentifiers)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    const auto f = Make(project.get(), 0);
    const struct
    {
        // A reference to the common base lets properties of unrelated value types share one table
        // without being copied. The identifiers run without a gap from 0x50001 to 0x50022; the
        // label's 0x50034 stands apart from that run.
        const DocumentPropertyBase& property;
        std::uint32_t id;
    } cases[] = {
        {f->Parts, 0x50001},
        {f->AccessoryBody, 0x50002},
        {f->HeadTransformation, 0x50003},
        {f->PublishedHeadTransformation, 0x50004},
        {f->HostFixture, 0x50005},
        {f->FrontMount, 0x50006},
        {f->Yoke, 0x50007},
        {f->LightSources, 0x50008},
        {f->SlotFrames, 0x50009},
        {f->Wheels, 0x5000a},
        {f->VideoStream, 0x5000b},
        {f->DisplayTestCard, 0x5000c},
        {f->InvertPan, 0x5000d},
        {f->LimitPanStart, 0x5000e},
        {f->LimitPanEnd, 0x5000f},
        {f->InvertTilt, 0x50010},
        {f->LimitTiltStart, 0x50011},
        {f->LimitTiltEnd, 0x50012},
        {f->InvertPitch, 0x50013},
        {f->BeamIntensityScale, 0x50014},
        {f->InvertZoom, 0x50015},
        {f->InvertIris, 0x50016},
        {f->InvertColorMix, 0x50017},
        {f->SimulateFocus, 0x50018},
        {f->ThrowsLightOverride, 0x50019},
        {f->UseFieldAngle, 0x5001a},
        {f->InternalAccessory, 0x5001b},
        {f->ExternalAccessory, 0x5001c},
        {f->PlotSymbolUse, 0x5001d},
        {f->PlotSymbolColorByFilter, 0x5001e},
        {f->PlotSymbolFocus, 0x5001f},
        {f->PlotSymbolSnap, 0x50020},
        {f->PlotSymbolShowOptics, 0x50021},
        {f->PlotSymbolShowWattage, 0x50022},
        {f->Annotation, 0x50034},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.property.GetPropertyId(), c.id) << std::hex << c.id;
}

// The cast has to look at more than the kind an object reports: a null pointer, objects that are
// no fixtures, fixtures of another kind and a fixture that merely claims the right kind must each
// give null, and the fixture itself must come back as the same pointer.
TEST(LightingFixtureTest, AsLightingFixtureTakesOnlyLightingFixtures)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    const auto fixture = Make(project.get(), 30);
    Group group(project.get());
    Camera camera(project.get());
    FixtureTesting::TestFixture shape(project.get(), Fixture::LightingShapeKind);
    FixtureTesting::TestFixture motion(project.get(), Fixture::MotionFixtureKind);
    // Of the lighting-fixture kind but not of the class.
    FixtureTesting::TestFixture impostor(project.get(), Fixture::LightingFixtureKind);

    EXPECT_EQ(LightingFixture::AsLightingFixture(fixture.get()), fixture.get());
    EXPECT_EQ(LightingFixture::AsLightingFixture(nullptr), nullptr);
    EXPECT_EQ(LightingFixture::AsLightingFixture(&group), nullptr);
    EXPECT_EQ(LightingFixture::AsLightingFixture(&camera), nullptr);
    EXPECT_EQ(LightingFixture::AsLightingFixture(&shape), nullptr);
    EXPECT_EQ(LightingFixture::AsLightingFixture(&motion), nullptr);
    EXPECT_EQ(LightingFixture::AsLightingFixture(&impostor), nullptr);
    EXPECT_EQ(LightingFixture::AsLightingFixture(fixture->Annotation.Get()), nullptr);
}

// Fills just the path and the display name. The path tells which source the broker was bound to,
// and the name tells two bindings to the same path apart.
MediaStreamBinding Binding(const char16_t* path, const char16_t* name)
{
    MediaStreamBinding binding;
    binding.path = path;
    binding.displayName = name;
    return binding;
}

TEST(LightingFixtureTest, AttachHandsTheStreamToTheBrokerUnlessSilent)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    LightingFixture* fixture = LightingFixture::Create(project.get(), 30);
    fixture->VideoStream.Set(Binding(u"VideoPlayers/Stage", u"first"), false);
    // Set by hand before attaching, so that the check after the ordinary attach can show the flag
    // was left alone.
    fixture->HasPreviousState = true;
    // Adding the fixture to the project's objects attaches it, and that attach passes the stream
    // to the broker. From here on the project owns the fixture, which is why it was created as a
    // raw pointer.
    project->Objects.AddWithoutUndo(fixture);
    EXPECT_EQ(fixture->GetMediaBroker().GetBinding().path.ToUtf8String(), "VideoPlayers/Stage");
    EXPECT_TRUE(fixture->HasPreviousState) << "only a silent attach forgets the previous state";

    // Leaving the project binds the broker to nothing; coming back binds it again.
    fixture->Detach(false);
    EXPECT_TRUE(fixture->GetMediaBroker().GetBinding().path.IsEmpty());
    // The stream is changed while the fixture is detached. The path stays the same, so the display
    // name "second" is what proves that the next attach took the current value and not the one
    // from before.
    fixture->VideoStream.Set(Binding(u"VideoPlayers/Stage", u"second"), false);
    fixture->Attach(project.get(), false, false);
    EXPECT_EQ(fixture->GetMediaBroker().GetBinding().displayName.ToUtf8String(), "second");

    // A silent attach leaves the connection alone, forgets the previous state and asks for a pass.
    fixture->Detach(false);
    fixture->VideoStream.Set(Binding(u"VideoPlayers/Side", u"third"), false);
    fixture->HasPreviousState = true;
    fixture->Attach(project.get(), false, true);
    // The path is still empty because the detach above cleared it and the silent attach did not
    // bind it again, although the stream property already names another source.
    EXPECT_TRUE(fixture->GetMediaBroker().GetBinding().path.IsEmpty());
    EXPECT_FALSE(fixture->HasPreviousState);
    EXPECT_TRUE(fixture->GetMechanicalSimulation().IsMarkedForUpdate());

    // Attaching once more, this time not silently and without a detach in between, makes up for
    // the binding that the silent attach left out.
    fixture->Attach(project.get(), false, false);
    EXPECT_EQ(fixture->GetMediaBroker().GetBinding().path.ToUtf8String(), "VideoPlayers/Side");
}

// Counts what a traversal reaches. VisitLightingFixture calls on to the base version, which is
// what leads to VisitFixture; the other overrides stop at counting. Without that call the fixtures
// counter would stay at 0.
struct Visits : ProjectVisitor
{
    void VisitLightingFixture(LightingFixture* fixture) override
    {
        ++lighting;
        ProjectVisitor::VisitLightingFixture(fixture);
    }
    void VisitFixture(Fixture*) override { ++fixtures; }
    void VisitLightingFixtureWheel(Model::Base::LightingFixtureWheel*) override { ++wheels; }
    void VisitFrameList(FrameList*) override { ++frameLists; }
    void VisitAnnotation(Model::Base::Annotation*) override { ++labels; }
    int lighting = 0;
    int fixtures = 0;
    int wheels = 0;
    int frameLists = 0;
    int labels = 0;
};

TEST(LightingFixtureTest, VisitorsSeeTheFixtureItsFramesItsLabelAndItsAccessories)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    const auto host = Make(project.get(), 10);
    ASSERT_TRUE(host->InstallSlotFrames(u"Slot frames"));
    auto* wheel = new Model::Base::LightingFixtureWheel(project.get());
    // The wheel gets a frame list of its own, so that the host contributes two lists to the widest
    // scope: this one and the slot frames installed above.
    wheel->WheelFrameList.Set(new FrameList(project.get(), false), false);
    host->Wheels.AddWithoutUndo(wheel);
    LightingFixture* front = LightingFixture::Create(project.get(), 40);
    // Attaching links both ways: the accessory learns its host, and the host holds the accessory
    // as its front mount. The traversal started at the host relies on the second link to reach the
    // accessory.
    host->AttachAccessory(front, false);
    EXPECT_EQ(front->HostFixture.Get(), host.get());
    EXPECT_EQ(host->FrontMount.Get(), front);
    EXPECT_EQ(host->SlotFrames.Get()->Name.Get().ToUtf8String(), "Slot frames");
    EXPECT_TRUE(host->SlotFrames.Get()->IsSlotFrames());

    const struct
    {
        std::int32_t scope;
        int frameLists, wheels, labels;
    } cases[] = {
        // The host's slot frames and wheel list, the accessory's (none); both labels.
        {ProjectVisitor::ScopeProject, 2, 1, 2},
        {ProjectVisitor::ScopeObjectsAndViews, 0, 0, 2},
        {ProjectVisitor::ScopeObjects, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.scope);
        Visits visits;
        // The scope has to be set before the traversal. It narrows what is visited inside a
        // fixture, but host and accessory are both counted in the three scopes tried here.
        visits.scope = c.scope;
        host->Traverse(visits);
        EXPECT_EQ(visits.lighting, 2) << "the host and its front mount";
        EXPECT_EQ(visits.fixtures, 2) << "falling through to VisitFixture";
        EXPECT_EQ(visits.frameLists, c.frameLists);
        EXPECT_EQ(visits.wheels, c.wheels);
        EXPECT_EQ(visits.labels, c.labels);
    }
}

// One axis value with the settings that bend it, and the angles expected for pan and tilt. Both
// axes get the same settings, and the results differ in sign alone: value 1 over a range of 540 is
// 540 / 2 = 270 degrees, giving pan -270 and tilt 270.
struct AngleCase
{
    const char* what;
    float v;
    float range;
    // Degrees. The limits narrow the travel at either end, so with a start limit of 90 in a range
    // of 540 the value -1 maps to -1 + 2 * 90 / 540 = -2/3, which is 180 degrees of pan. The trim
    // is added to the angle and is not held back by the range: 270 + 10 gives 280.
    float limitStart, limitEnd, trim;
    // The two inversions cancel out when both are set, so the sign depends on whether they differ.
    bool userInvert, libraryInverse;
    float pan, tilt; // degrees
};

TEST(LightingFixtureTest, PanAndTiltAnglesOfAxisValues)
{
    const AngleCase cases[] = {
        {"centre", 0, 540, 0, 0, 0, false, false, 0, 0},
        {"full travel", 1, 540, 0, 0, 0, false, false, -270, 270},
        {"half travel back", -0.5f, 540, 0, 0, 0, false, false, 135, -135},
        {"the library's inversion", 1, 540, 0, 0, 0, false, true, 270, -270},
        {"the user's inversion", 1, 540, 0, 0, 0, true, false, 270, -270},
        {"both inversions", 1, 540, 0, 0, 0, true, true, -270, 270},
        {"a trim at the centre", 0, 540, 0, 0, 10, false, false, -10, 10},
        {"a trim at full travel", 1, 540, 0, 0, 10, false, false, -280, 280},
        // 90 degrees cut from the start: -1 becomes -2/3 of the way.
        {"the start limit at -1", -1, 540, 90, 0, 0, false, false, 180, -180},
        {"the start limit at +1", 1, 540, 90, 0, 0, false, false, -270, 270},
        // 54 degrees cut from the end: +1 reaches 0.8.
        {"the end limit at +1", 1, 540, 0, 54, 0, false, false, -216, 216},
        {"both limits at the centre", 0, 540, 54, 54, 0, false, false, 0, 0},
        {"no range: the trim alone", 1, 0, 30, 30, 5, false, false, -5, 5},
    };
    std::unique_ptr<Project> project = Project::Create(nullptr);
    for (const AngleCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new fixture for each case, so that no limit, trim or inversion carries over from the
        // case before.
        const auto f = Make(project.get(), 30);
        f->LimitPanStart.Set(c.limitStart, false);
        f->LimitPanEnd.Set(c.limitEnd, false);
        f->LimitTiltStart.Set(c.limitStart, false);
        f->LimitTiltEnd.Set(c.limitEnd, false);
        f->PanTrim = f->TiltTrim = c.trim;
        f->InvertPan.Set(c.userInvert, false);
        f->InvertTilt.Set(c.userInvert, false);
        f->PanInverse = f->TiltInverse = c.libraryInverse;
        EXPECT_NEAR(f->PanAngle(c.v, c.range), c.pan, 1e-3f);
        EXPECT_NEAR(f->TiltAngle(c.v, c.range), c.tilt, 1e-3f);
    }
}

} // namespace
