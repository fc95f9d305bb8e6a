// Lighting fixtures as document nodes: their reactions to their own and their children's changes, hosting
// accessories, clones and copies with their undo, moves, the operations they offer, their box and the removal of
// selected accessories.

#include "Model/Base/LightingFixtureTesting.h"

#include "Model/Base/Library/Filter.h"
#include "Model/Base/Settings/Layer.h"
#include "Model/Base/Fixtures/MotionFixture.h"
#include "Model/Base/Selection/Selection.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace
{

using namespace LightingFixtureTesting;
using FixtureTesting::CodeRecorder;

// A front mount of one part; moving when given a range.
LightingFixture* FrontMount(Document* document, float tiltRange = 0.0f)
{
    // The returned fixture has no owner yet. The caller passes it to AttachAccessory, or keeps it
    // in a smart pointer when it only plays the dragged item. With the default range of 0 the
    // mount has no tilt axis, which is what separates a plain mount from one that can aim its
    // host.
    LightingFixture* f = LightingFixture::Create(document, LightingFixture::FrontMountAccessory);
    f->TiltRange = tiltRange;
    f->Parts.AddWithoutUndo(MakePart(document, Joint{}, 0.1f));
    return f;
}

// A yoke of two parts, the second (0.6 long, 0.3 high) panning on the first (0.2 long).
LightingFixture* Yoke(Document* document)
{
    // The part sizes are chosen for the mount height that the hosting test works out, so changing
    // a length here changes the number expected there.
    LightingFixture* y = LightingFixture::Create(document, LightingFixture::YokeAccessory);
    y->PanRange = 360;
    y->TiltRange = 180;
    y->Parts.AddWithoutUndo(MakePart(document, Joint{}, 0.2f));
    // The joint refers to part 0, so the 0.2 part has to be added first; in the other order the
    // second part would not turn on the short one.
    y->Parts.AddWithoutUndo(
        MakePart(document, AxisJoint(0, LightingFixturePart::Pan, 1, {0, 0, 0}, {0, -1, 0}, 360), 0.6f));
    return y;
}

// Every test runs on a new project with an empty undo store. Setup goes through the calls without
// undo, so the first Undo in a test takes back the change under test and not a step of the
// preparation.
class LightingFixtureNodeTest : public ::testing::Test
{
protected:
    // Built, then attached to the project.
    LightingFixture* Place(LightingFixture* fixture)
    {
        // Parts, wheels and slot counts have to be in place before this call, because Finish works
        // on the fixture as it stands. The project takes the fixture over without an undo step, so
        // tests go on using the plain pointer and do not delete it.
        Finish(*fixture);
        project->Objects.AddWithoutUndo(fixture);
        return fixture;
    }

    // The project owns the objects placed in it. The document pointer below is the same object
    // seen through its base, and it is initialised from the project, so the two members must keep
    // this order.
    std::unique_ptr<Project> project = Project::Create(nullptr);
    Document* document = project.get();
};

// The test plants a wrong pose in the accessory and uses it as a probe: a pass that only follows
// moved axes leaves it alone, while a pass that starts afresh overwrites it.
TEST_F(LightingFixtureNodeTest, AnAxisSettingOfAFrontMountMakesItsHostRecomputeEveryPart)
{
    LightingFixture* host = FixedFixture(document);
    LightingFixture* front = FrontMount(document, 90);
    host->AttachAccessory(front, false);
    Place(host);
    Pass(*host);
    // Without a previous state the next pass would recompute everything in any case, and the
    // planted pose could not tell the two kinds of pass apart.
    ASSERT_TRUE(host->HasPreviousState);
    // A pose that only a full recompute puts right again.
    front->Parts[0]->LiveTransformation.SetWithoutUndo(Matrix4f::Translation(5, 5, 5));
    // This pass is the control. The pose survives it, so its disappearance further down must come
    // from the changed setting and not from just any pass.
    Pass(*host);
    ASSERT_EQ(front->Parts[0]->LiveTransformation.Get(), Matrix4f::Translation(5, 5, 5)) << "no axis moved";

    // The setting is changed on the accessory but the effects are looked for on the host, because
    // the host's simulation also poses the parts of its front mount.
    front->InvertPan.Set(true, true);
    EXPECT_FALSE(host->HasPreviousState);
    EXPECT_TRUE(host->GetMechanicalSimulation().IsMarkedForUpdate());
    Pass(*host);
    EXPECT_NE(front->Parts[0]->LiveTransformation.Get(), Matrix4f::Translation(5, 5, 5));

    // A fixture of its own starts afresh itself.
    LightingFixture* head = Place(MovingHead(document));
    // The pass gives the head a previous state, which the new limit then has to discard on the
    // head itself as there is no host to tell.
    Pass(*head);
    head->LimitPanStart.Set(10.0f, true);
    EXPECT_FALSE(head->HasPreviousState);
}

// Taking the yoke away has to reset more than the yoke: the host's own parts, its head
// transformation and the parts of the front mount that stays all go back to identity.
TEST_F(LightingFixtureNodeTest, RemovingTheYokeReturnsEveryLivePoseToRest)
{
    LightingFixture* host = FixedFixture(document);
    LightingFixture* front = FrontMount(document);
    host->AttachAccessory(front, false);
    host->AttachAccessory(Yoke(document), true);
    Place(host);
    // Any pose other than identity will do. It is written to all three places directly, without a
    // simulation pass, so that each one has something to lose when the yoke goes.
    const Matrix4f moved = Matrix4f::RotationX(0.5f);
    host->Parts[0]->LiveTransformation.SetWithoutUndo(moved);
    host->HeadTransformation.SetWithoutUndo(moved);
    front->Parts[0]->LiveTransformation.SetWithoutUndo(moved);

    // The second argument records the change for undo, which the Undo below relies on.
    host->Yoke.Set(nullptr, true);
    EXPECT_EQ(host->Parts[0]->LiveTransformation.Get(), Matrix4f::Identity);
    EXPECT_EQ(host->HeadTransformation.Get(), Matrix4f::Identity);
    EXPECT_EQ(front->Parts[0]->LiveTransformation.Get(), Matrix4f::Identity);

    // Undo has to restore both directions of the link, the host's pointer to the yoke and the
    // yoke's pointer to its host. The first is asserted because the next line reads through it.
    project->GetUndo().Undo();
    ASSERT_NE(host->Yoke.Get(), nullptr);
    EXPECT_EQ(host->Yoke.Get()->HostFixture.Get(), host);
}

TEST_F(LightingFixtureNodeTest, AnInternalAccessoryOtherThanTheIrisOpensIt)
{
    struct Case
    {
        LightingFixture::AccessoryType accessory;
        float iris;
    };
    // Only the iris itself keeps the half-closed value of 0.5. The other two end at 0, the open
    // position, and that includes choosing no accessory at all.
    const Case cases[] = {{LightingFixture::AccessoryType::Iris, 0.5f},
                          {LightingFixture::AccessoryType::GoboRotator, 0.0f},
                          {LightingFixture::AccessoryType::NoAccessory, 0.0f}};
    for (const Case& c : cases)
    {
        LightingFixture* f = Place(FixedFixture(document));
        // Start from another value, so that every case is a change.
        f->InternalAccessory.Set(LightingFixture::AccessoryType::TopHat, false);
        // The iris is closed halfway only after the starting accessory is set, so that the
        // starting accessory cannot be what opens it. The change in the next line is then the only
        // possible cause.
        f->SetControlValue(Fixture::Iris, 0, 0.5f, 1, nullptr);
        f->InternalAccessory.Set(c.accessory, true);
        EXPECT_EQ(f->Iris, c.iris) << static_cast<int>(c.accessory);
    }
}

// Barn doors and framing shutters both use the blade insertions, so the values may stay when
// either is present. With neither, nothing is left for the blades to act on and they return to 0.
TEST_F(LightingFixtureNodeTest, AnExternalAccessoryClearsTheBladesUnlessTheyAreBarnDoorsOrShutters)
{
    struct Case
    {
        const char* what;
        LightingFixture::AccessoryType accessory;
        std::int32_t shutters;
        float depth;
    };
    // Each row changes one thing against the first: the second row swaps the accessory, the third
    // gives the fixture shutters. Either is enough to keep the depth of 0.25, while the plain top
    // hat brings it to 0.
    const Case cases[] = {{"a top hat", LightingFixture::AccessoryType::TopHat, 0, 0.0f},
                          {"barn doors", LightingFixture::AccessoryType::Barndoors, 0, 0.25f},
                          {"a top hat on a fixture with shutters", LightingFixture::AccessoryType::TopHat, 1, 0.25f}};
    for (const Case& c : cases)
    {
        LightingFixture* f = FixedFixture(document);
        f->FramingShutters = c.shutters;
        Place(f);
        // All four blades are inserted and the last is checked afterwards, so a reset that stopped
        // short of the fourth blade would show.
        for (std::int32_t blade = 0; blade < 4; ++blade)
            f->SetControlValue(Fixture::BladeInsertion, blade, 0.25f, 1, nullptr);
        // The recorder starts after the blades are set, so it counts only what the accessory
        // change announces.
        CodeRecorder recorder(*f);
        f->ExternalAccessory.Set(c.accessory, true);
        EXPECT_EQ(f->FramingShutterDepths[3], c.depth) << c.what;
        // Clearing the blades must not add a second announcement: the first row, which clears
        // them, expects the same single geometry change as the two that do not.
        EXPECT_EQ(recorder.TakeCount(Object::GeometryChanged), 1) << c.what;
        // The accessory body has to follow the setting in every row, whether or not the blades
        // were cleared.
        EXPECT_EQ(f->AccessoryBody.Get()->AccessoryKind,
                  LightingFixtureAccessoryBody::KindOf(static_cast<std::int32_t>(c.accessory)))
            << c.what;
    }
}

TEST_F(LightingFixtureNodeTest, PlotAndAccessorySettingsAnnounceADrawingChangeOthersDoNot)
{
    LightingFixture* f = Place(FixedFixture(document));
    struct Case
    {
        const char* what;
        std::function<void()> change;
        // Here 1 means at least one announcement and 0 means none. The exact number is left open,
        // since one change may announce the drawing more than once.
        int drawing;
    };
    // The rows share one fixture and run in order, each on top of the changes before it. The
    // lambdas only store the change; it is made in the loop, once a new recorder is listening.
    const Case cases[] = {
        {"plot symbol snap", [f] { f->PlotSymbolSnap.Set(LightingFixture::Snap45, true); }, 1},
        {"show wattage", [f] { f->PlotSymbolShowWattage.Set(true, true); }, 1},
        {"internal accessory", [f] { f->InternalAccessory.Set(LightingFixture::AccessoryType::Iris, true); }, 1},
        {"beam intensity scale", [f] { f->BeamIntensityScale.Set(0.5f, true); }, 0},
        {"the active optics of a light source",
         [f] {
             // The change is made on a light source while the recorder listens to the fixture, so
             // this row also shows that a child's change reaches its parent.
             AddOptics(*f->LightSources[0], 10, 20);
             f->LightSources[0]->ActiveOptics.Set(-1, true);
         },
         1},
    };
    for (const Case& c : cases)
    {
        CodeRecorder recorder(*f);
        c.change();
        EXPECT_EQ(recorder.TakeCount(Object::DrawingChanged) > 0 ? 1 : 0, c.drawing) << c.what;
    }
}

// Two child changes are followed up to the fixture: another active optics marks the optics for a
// new description, and another frame list on a wheel discards the previous state.
TEST_F(LightingFixtureNodeTest, ChildChangesRebuildTheMechanicsAndStartAfresh)
{
    LightingFixture* f = FixedFixture(document);
    f->Wheels.AddWithoutUndo(MakeWheel(document, 1, {FrameListTesting::OpenFrame(document)}));
    Place(f);
    Pass(*f);
    // The flag is cleared by hand after the pass, so that finding it set again can only be due to
    // the optics change and not to something left over from building the fixture.
    f->OpticsDirty = false;
    AddOptics(*f->LightSources[0], 10, 20);
    f->LightSources[0]->ActiveOptics.Set(-1, true);
    EXPECT_TRUE(f->OpticsDirty) << "a new active optics is described on the next pass";

    // This pass brings the previous state back after the optics change. Without it the check on
    // the wheel could pass because of the earlier change.
    Pass(*f);
    ASSERT_TRUE(f->HasPreviousState);
    f->Wheels[0]->WheelFrameList.Set(new FrameList(document, false), true);
    EXPECT_FALSE(f->HasPreviousState) << "a new frame list on a wheel";
}

TEST_F(LightingFixtureNodeTest, AHostGivesItsAccessoriesTheirMountsAndItsPlacement)
{
    LightingFixture* host = FixedFixture(document);
    // The host gets a placement and a plot transformation that both differ from identity and from
    // each other, and it has them before the accessories are attached. Attaching itself must
    // therefore hand them on, and mixing up the two would show.
    host->Transformation.Set(Matrix4f::Translation(1, 2, 3) * Matrix4f::RotationY(0.3f), false);
    host->PlotTopTransformation.Set(Matrix4f::RotationZ(0.2f), false);
    Place(host);
    LightingFixture* front = FrontMount(document);
    LightingFixture* yoke = Yoke(document);
    host->AttachAccessory(front, false);
    host->AttachAccessory(yoke, true);

    // The front mount sits at the front point of the host's first part, as a pure translation. Its
    // rest transformation is the host part's own, so the mount follows the part it is fixed to.
    const Vector3f frontPoint = host->Parts[0]->Body.Get()->GetFrontPoint();
    EXPECT_EQ(front->Parts[0]->MountTransformation.Get(), Matrix4f::Translation(frontPoint));
    EXPECT_EQ(front->Parts[0]->RestTransformation.Get(), host->Parts[0]->RestTransformation.Get());
    // L0 + L1 - H1 / 2 = 0.2 + 0.6 - 0.15.
    for (const LightingFixturePart* part : yoke->Parts)
        ExpectPoint(part->MountTransformation.Get(), {}, {0, 0.65f, 0}, "yoke mount");
    for (const LightingFixture* accessory : {front, yoke})
    {
        EXPECT_EQ(accessory->Transformation.Get(), host->Transformation.Get());
        EXPECT_EQ(accessory->PlotTopTransformation.Get(), host->PlotTopTransformation.Get());
    }
}

TEST_F(LightingFixtureNodeTest, OnlyAnUnhostedFixtureMovesAndItsAccessoriesMoveWithIt)
{
    LightingFixture* host = FixedFixture(document);
    LightingFixture* front = FrontMount(document);
    host->AttachAccessory(front, false);
    Place(host);
    const Matrix4f shift = Matrix4f::Translation(0, 0, 2);

    // A hosted accessory takes its placement from its host, so a request to move it directly is
    // ignored. Applying it would pull the two apart.
    front->Transform(Object::TargetWorld, shift, Object::ModeApply, true);
    EXPECT_EQ(front->Transformation.Get(), Matrix4f::Identity) << "an accessory does not move by itself";

    host->Transform(Object::TargetWorld, shift, Object::ModeApply, true);
    EXPECT_EQ(host->Transformation.Get(), shift);
    EXPECT_EQ(front->Transformation.Get(), shift);
    // One undo brings back both fixtures, so the accessory's move has to be recorded in the same
    // group as its host's.
    project->GetUndo().Undo();
    EXPECT_EQ(host->Transformation.Get(), Matrix4f::Identity);
    EXPECT_EQ(front->Transformation.Get(), Matrix4f::Identity);
}

// The fields a lighting fixture's stored form carries, compared one by one.
void ExpectSameSettings(const LightingFixture& a, const LightingFixture& b, const std::string& what)
{
    // The checks go on after a failure, so one run lists all the differing fields. The text passed
    // in tells which comparison failed.
    EXPECT_EQ(a.Type, b.Type) << what;
    EXPECT_EQ(a.Name.Get(), b.Name.Get()) << what;
    EXPECT_EQ(a.Transformation.Get(), b.Transformation.Get()) << what;
    EXPECT_EQ(a.CellCount, b.CellCount) << what;
    EXPECT_EQ(a.PanRange, b.PanRange) << what;
    EXPECT_EQ(a.TiltRange, b.TiltRange) << what;
    EXPECT_EQ(a.PanTrim, b.PanTrim) << what;
    EXPECT_EQ(a.PanInverse, b.PanInverse) << what;
    EXPECT_EQ(a.HasFilterSlot, b.HasFilterSlot) << what;
    EXPECT_EQ(a.HasGoboSlot, b.HasGoboSlot) << what;
    EXPECT_EQ(a.FramingShutters, b.FramingShutters) << what;
    EXPECT_EQ(a.AcceptsFrontMount, b.AcceptsFrontMount) << what;
    EXPECT_EQ(a.MaxStrobeFrequency, b.MaxStrobeFrequency) << what;
    EXPECT_EQ(a.InvertPan.Get(), b.InvertPan.Get()) << what;
    EXPECT_EQ(a.LimitTiltEnd.Get(), b.LimitTiltEnd.Get()) << what;
    EXPECT_EQ(a.BeamIntensityScale.Get(), b.BeamIntensityScale.Get()) << what;
    EXPECT_EQ(a.SimulateFocus.Get(), b.SimulateFocus.Get()) << what;
    EXPECT_EQ(a.ThrowsLightOverride.Get(), b.ThrowsLightOverride.Get()) << what;
    EXPECT_EQ(a.UseFieldAngle.Get(), b.UseFieldAngle.Get()) << what;
    EXPECT_EQ(a.VideoStream.Get(), b.VideoStream.Get()) << what;
    EXPECT_EQ(a.DisplayTestCard.Get(), b.DisplayTestCard.Get()) << what;
    EXPECT_EQ(a.InternalAccessory.Get(), b.InternalAccessory.Get()) << what;
    EXPECT_EQ(a.ExternalAccessory.Get(), b.ExternalAccessory.Get()) << what;
    EXPECT_EQ(a.PlotSymbolSnap.Get(), b.PlotSymbolSnap.Get()) << what;
    EXPECT_EQ(a.PlotSymbolFocus.Get(), b.PlotSymbolFocus.Get()) << what;
    EXPECT_EQ(a.Zoom, b.Zoom) << what;
    EXPECT_EQ(a.FramingShutterDepths, b.FramingShutterDepths) << what;
    EXPECT_EQ(a.SlotFramesAngle, b.SlotFramesAngle) << what;
    EXPECT_EQ(a.Parts.GetCount(), b.Parts.GetCount()) << what;
    EXPECT_EQ(a.LightSources.GetCount(), b.LightSources.GetCount()) << what;
    // Only the number of wheels is compared here. A test that cares about the frames on a wheel
    // has to check them itself, as the copying test does after its undo.
    EXPECT_EQ(a.Wheels.GetCount(), b.Wheels.GetCount()) << what;
    // The shorter count limits the loop. Differing counts have already been reported above, and
    // reading past the shorter list would end the run instead of reporting the mismatch.
    for (std::size_t i = 0; i < std::min(a.LightSources.GetCount(), b.LightSources.GetCount()); ++i)
        EXPECT_EQ(a.LightSources[i]->ActiveOptics.Get(), b.LightSources[i]->ActiveOptics.Get()) << what;
    const FrameList* af = a.SlotFrames.Get();
    const FrameList* bf = b.SlotFrames.Get();
    // Either both fixtures have slot frames or neither has. Once this holds, testing one pointer
    // is enough for the block below; a mismatch leaves the helper before the other pointer is
    // read.
    ASSERT_EQ(af == nullptr, bf == nullptr) << what;
    if (af)
    {
        // A copy keeps the identifier of its frame list even though the list is a separate object,
        // so equal identifiers are expected here and not equal pointers.
        EXPECT_EQ(af->GetIdentifier(), bf->GetIdentifier()) << what;
        EXPECT_EQ(af->Frames.GetCount(), bf->Frames.GetCount()) << what;
    }
}

// A moving head with everything a user may set changed from its default.
LightingFixture* DressedHead(Document* document)
{
    // The values are picked to be told from defaults. A field that cloning forgot would come out
    // with its default and fail the comparison, whereas a field left at its default here would
    // pass unnoticed.
    LightingFixture* f = MovingHead(document);
    f->Name.Set(Core::Types::String(u"Spot"), false);
    f->Transformation.Set(Matrix4f::Translation(0, 6, 0), false);
    f->CellCount = 1;
    f->PanTrim = 5;
    f->PanInverse = 1;
    f->HasFilterSlot = 1;
    f->FramingShutters = 1;
    f->MaxStrobeFrequency = 20;
    f->InvertPan.Set(true, false);
    f->LimitTiltEnd.Set(12.0f, false);
    f->BeamIntensityScale.Set(0.7f, false);
    f->SimulateFocus.Set(false, false);
    f->ThrowsLightOverride.Set(false, false);
    f->UseFieldAngle.Set(false, false);
    f->DisplayTestCard.Set(false, false);
    f->PlotSymbolSnap.Set(LightingFixture::Snap90, false);
    f->PlotSymbolFocus.Set(Core::Types::String(u"DSL"), false);
    AddOptics(*f->LightSources[0], 10, 30);
    f->Wheels.AddWithoutUndo(MakeWheel(document, 1, {FrameListTesting::OpenFrame(document)}));
    // The slot list has to be installed before the next line, which adds a frame through the
    // pointer this call fills.
    f->InstallSlotFrames(Core::Types::String(u"Slot"));
    f->SlotFrames.Get()->Frames.AddWithoutUndo(FrameListTesting::OpenFrame(document));
    f->Zoom = 0.4f;
    f->SlotFramesAngle = 30;
    // Four different depths, so that blades copied in the wrong order are noticed as well as
    // blades not copied.
    f->FramingShutterDepths = {0.1f, 0.2f, 0.3f, 0.4f};
    return f;
}

TEST_F(LightingFixtureNodeTest, AClonedFixtureWithAYokeHasItsOwnYokeHostedOnIt)
{
    LightingFixture* source = FixedFixture(document);
    LightingFixture* yoke = Yoke(document);
    source->AttachAccessory(yoke, true);
    source->AttachAccessory(FrontMount(document, 45), false);
    Place(source);

    // The clone is never added to the project, so the test owns it and the smart pointer frees it
    // together with its accessories' links.
    std::unique_ptr<Selectable> copy(source->Clone(document));
    auto* clone = dynamic_cast<LightingFixture*>(copy.get());
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone->Yoke.Get(), nullptr);
    // The clone needs a yoke of its own. Sharing the source's would leave one accessory with two
    // hosts, and the yoke can name only one.
    EXPECT_NE(clone->Yoke.Get(), yoke);
    EXPECT_EQ(clone->Yoke.Get()->HostFixture.Get(), clone);
    ASSERT_NE(clone->FrontMount.Get(), nullptr);
    EXPECT_EQ(clone->FrontMount.Get()->HostFixture.Get(), clone);
    // The range of 45 was given to the source's front mount, so finding it here shows that
    // accessories are cloned with their settings and not merely created anew.
    EXPECT_EQ(clone->FrontMount.Get()->TiltRange, 45);
    EXPECT_EQ(clone->GetBeamCount(), source->GetBeamCount());
    EXPECT_EQ(yoke->HostFixture.Get(), source) << "the source keeps its own";
}

TEST_F(LightingFixtureNodeTest, AClonedFixtureCarriesEverySettingAndItsInsertionUndoes)
{
    LightingFixture* source = Place(DressedHead(document));
    // This second clone serves as a snapshot of the source for the comparison after the undo. The
    // other one cannot do that, because it is handed to the project.
    std::unique_ptr<Selectable> reference(source->Clone(document));
    std::unique_ptr<Selectable> copy(source->Clone(document));
    auto* clone = dynamic_cast<LightingFixture*>(copy.get());
    ASSERT_NE(clone, nullptr);
    ExpectSameSettings(*clone, *source, "clone");
    EXPECT_NE(clone->SlotFrames.Get(), source->SlotFrames.Get());

    {
        // The scope gathers the insertion into one undo group. It has to close before Undo is
        // called, which is why it stands in a block of its own.
        Document::ChangeScope scope(document);
        project->Objects.Add(copy.release());
    }
    EXPECT_TRUE(clone->IsAttached());
    // Taking the insertion back detaches the clone but does not destroy it: the undo store still
    // holds it, so the pointer can be read in the next line.
    project->GetUndo().Undo();
    EXPECT_FALSE(clone->IsAttached());
    EXPECT_EQ(project->Objects.GetCount(), 1u);
    ExpectSameSettings(*source, *dynamic_cast<LightingFixture*>(reference.get()), "the source after the undo");
}

TEST_F(LightingFixtureNodeTest, CopyingTakesWhatTheTargetCanHoldAndOneUndoRestoresIt)
{
    // The source: slot frames with a filter and a gobo, a wheel whose list the user changed from library list L,
    // barn doors on a fixed fixture.
    LightingFixture* source = FixedFixture(document);
    source->InstallSlotFrames(Core::Types::String(u"Slot"));
    source->SlotFrames.Get()->Frames.AddWithoutUndo(FrameListTesting::FilterFrame(document, "R02"));
    source->SlotFrames.Get()->Frames.AddWithoutUndo(FrameListTesting::GoboFrame(document, "Dots"));
    const Core::Types::Uuid library = FrameListTesting::Id("00000000-0000-0000-0000-00000000000a");
    // Both kinds of wheel name the same library list as their origin. What marks a list as changed
    // by the user is its own identifier: a new one when changed, the library's when not.
    auto wheelOf = [&](std::initializer_list<FrameList::Frame*> frames, bool changed) {
        LightingFixtureWheel* wheel = MakeWheel(document, 1, frames);
        FrameList* list = wheel->WheelFrameList.Get();
        list->OriginalIdentifier = library;
        list->SetIdentifier(changed ? Core::Types::Uuid::Create() : library);
        return wheel;
    };
    // The first wheel carries two frames and is marked as changed, the second carries one and is
    // unchanged. A target wheel that goes from one frame to two has therefore taken the first
    // list.
    source->Wheels.AddWithoutUndo(wheelOf({FrameListTesting::OpenFrame(document), FrameListTesting::OpenFrame(document)}, true));
    source->Wheels.AddWithoutUndo(wheelOf({FrameListTesting::OpenFrame(document)}, false));
    source->ExternalAccessory.Set(LightingFixture::AccessoryType::Barndoors, false);
    source->InvertTilt.Set(true, false);
    source->Zoom = 0.75f;
    source->PlotSymbolSnap.Set(LightingFixture::Snap180Vertical, false);
    Place(source);

    struct Case
    {
        const char* what;
        std::uint8_t filterSlot, goboSlot;
        std::int32_t shutters;
        bool withWheels;
        std::size_t slotFrames;
        std::size_t firstWheelFrames;
        LightingFixture::AccessoryType external;
    };
    // The source offers a filter, a gobo and barn doors. With both slots the target takes 2
    // frames, with a filter slot only it takes 1, and with none it takes 0. Shutters rule out the
    // barn doors, so the second row expects no external accessory. In the third row the wheels are
    // left out, so the first wheel keeps its single frame.
    const Case cases[] = {
        {"both slots, no shutters, with wheels", 1, 1, 0, true, 2, 2, LightingFixture::AccessoryType::Barndoors},
        {"a filter slot only, shutters", 1, 0, 1, true, 1, 2, LightingFixture::AccessoryType::NoAccessory},
        {"no slots, without wheels", 0, 0, 0, false, 0, 1, LightingFixture::AccessoryType::Barndoors},
    };
    for (const Case& c : cases)
    {
        LightingFixture* target = FixedFixture(document);
        target->HasFilterSlot = c.filterSlot;
        target->HasGoboSlot = c.goboSlot;
        target->FramingShutters = c.shutters;
        // The list is installed even for the row without slots, since the checks below read its
        // frame count through the pointer.
        target->InstallSlotFrames(Core::Types::String(u"Slot"));
        target->Wheels.AddWithoutUndo(wheelOf({FrameListTesting::OpenFrame(document)}, false));
        target->Wheels.AddWithoutUndo(wheelOf({FrameListTesting::OpenFrame(document)}, false));
        Place(target);
        // The snapshot is taken once the target is complete and before the copy, as the state that
        // the single undo has to reach again.
        std::unique_ptr<Selectable> before(target->Clone(document));

        target->CopyLightingProperties(*source, c.withWheels);
        EXPECT_EQ(target->SlotFrames.Get()->Frames.GetCount(), c.slotFrames) << c.what;
        EXPECT_EQ(target->Wheels[0]->WheelFrameList.Get()->Frames.GetCount(), c.firstWheelFrames) << c.what;
        EXPECT_EQ(target->Wheels[1]->WheelFrameList.Get()->Frames.GetCount(), 1u)
            << c.what << ": an unchanged library list is not taken";
        EXPECT_EQ(target->ExternalAccessory.Get(), c.external) << c.what;
        EXPECT_TRUE(target->InvertTilt.Get()) << c.what;
        EXPECT_EQ(target->Zoom, 0.75f) << c.what;
        EXPECT_EQ(target->PlotSymbolSnap.Get(), LightingFixture::Snap180Vertical) << c.what;

        project->GetUndo().Undo();
        ExpectSameSettings(*target, *dynamic_cast<LightingFixture*>(before.get()), c.what);
        // The comparison above counts wheels but not their frames, so the first wheel's list is
        // checked separately: back from 2 to 1 in the rows that copied it.
        EXPECT_EQ(target->Wheels[0]->WheelFrameList.Get()->Frames.GetCount(), 1u) << c.what;
    }
}

TEST_F(LightingFixtureNodeTest, CopyingSelectsTheOpticsOfTheSameLibraryIdentity)
{
    LightingFixture* source = FixedFixture(document);
    LightingFixture* target = FixedFixture(document);
    const Core::Types::Uuid wide = FrameListTesting::Id("00000000-0000-0000-0000-0000000000b1");
    const Core::Types::Uuid narrow = FrameListTesting::Id("00000000-0000-0000-0000-0000000000b2");
    for (LightingFixture* f : {source, target})
    {
        // The two fixtures hold the same optics in opposite order. The source has wide at 0 and
        // narrow at 1, the target narrow at 0 and wide at 1. The source's active 0 is wide, which
        // is 1 on the target; copying the bare index would give 0.
        AddOptics(*f->LightSources[0], 5, 10)->LibraryIdentifier = f == source ? wide : narrow;
        AddOptics(*f->LightSources[0], 20, 40)->LibraryIdentifier = f == source ? narrow : wide;
    }
    Place(source);
    Place(target);
    source->LightSources[0]->ActiveOptics.Set(0, false);
    // The wheels are left out of this copy, and the optics are still expected to follow: their
    // selection does not depend on that choice.
    target->CopyLightingProperties(*source, false);
    EXPECT_EQ(target->LightSources[0]->ActiveOptics.Get(), 1);
}

// What a copy takes, each field read as text so that a difference shows in the message: the object's fields, the
// fixture's (with the first controller's mode and patch) and the lighting fixture's own, its label's included.
struct CopiedField
{
    const char* name;
    std::function<std::string(const LightingFixture&)> read;
};

// The sixteen elements are written with the stream's default of six significant digits, so
// differences smaller than that do not show in a comparison.
std::string Text(const Matrix4f& m)
{
    std::ostringstream out;
    for (int i = 0; i < 16; ++i)
        out << m[i] << ' ';
    return out.str();
}
std::string Text(const Core::Types::String& s) { return s.ToUtf8String(); }
// The constraint keeps matrices and strings on their own overloads. The unary plus widens small
// integers before printing: a one-byte 1 comes out as the text 1 and not as an unprintable
// character. Enumerations are cast first, as they have no output of their own.
template <typename T> std::string Text(const T& value) requires std::is_arithmetic_v<T> || std::is_enum_v<T>
{
    std::ostringstream out;
    if constexpr (std::is_enum_v<T>)
        out << static_cast<long long>(value);
    else
        out << +value;
    return out.str();
}

// The table is built once, on the first call. Its order is the only link between a value and its
// name, because the readings are plain lists matched by position.
const std::vector<CopiedField>& CopiedFields()
{
    using F = const LightingFixture&;
    // Reading a fixture with this table needs at least one controller, one light source and one
    // wheel, as well as installed slot frames and a label, since those entries read through the
    // pointers unchecked. Layer, motion fixture and universe may be null and then read as none.
    static const std::vector<CopiedField> fields = {
        {"AuxiliaryText", [](F f) { return Text(f.AuxiliaryText.Get()); }},
        {"Transformation", [](F f) { return Text(f.Transformation.Get()); }},
        {"PlotTopTransformation", [](F f) { return Text(f.PlotTopTransformation.Get()); }},
        {"PlotFrontTransformation", [](F f) { return Text(f.PlotFrontTransformation.Get()); }},
        {"PlotSectionTransformation", [](F f) { return Text(f.PlotSectionTransformation.Get()); }},
        {"Layer", [](F f) { return f.Layer.Get() ? Text(f.Layer.Get()->Name.Get()) : std::string("none"); }},
        {"MotionFixture", [](F f) { return std::string(f.MotionFixture.Get() ? "followed" : "none"); }},
        {"MotionTransformation", [](F f) { return Text(f.MotionTransformation.Get()); }},
        {"LiveMotionTransformation", [](F f) { return Text(f.LiveMotionTransformation.Get()); }},
        {"IncludeInScenes", [](F f) { return Text(f.IncludeInScenes.Get()); }},
        {"Hidden", [](F f) { return Text(f.Hidden.Get()); }},
        {"AffectsLight", [](F f) { return Text(f.AffectsLight.Get()); }},
        {"Unit", [](F f) { return Text(f.Unit.Get()); }},
        {"Note", [](F f) { return Text(f.Note.Get()); }},
        {"Channel", [](F f) { return Text(f.Channel.Get()); }},
        {"Circuit", [](F f) { return Text(f.Circuit.Get()); }},
        {"AuxiliaryText1", [](F f) { return Text(f.AuxiliaryText1.Get()); }},
        {"ConsoleIdentifier", [](F f) { return Text(f.ConsoleIdentifier.Get()); }},
        {"AuxiliaryText2", [](F f) { return Text(f.AuxiliaryText2.Get()); }},
        {"active mode", [](F f) { return Text(f.Controllers[0]->ActiveMode.Get()); }},
        {"patch universe",
         [](F f) {
             const Universe* universe = f.Controllers[0]->Patch.universe.Get();
             return universe ? Text(universe->Name.Get()) : std::string("none");
         }},
        {"patch channel", [](F f) { return Text(f.Controllers[0]->Patch.channel.Get()); }},
        {"slot frames", [](F f) { return Text(f.SlotFrames.Get()->Frames.GetCount()); }},
        {"SlotFramesAngle", [](F f) { return Text(f.SlotFramesAngle); }},
        {"Zoom", [](F f) { return Text(f.Zoom); }},
        {"first shutter depth", [](F f) { return Text(f.FramingShutterDepths[0]); }},
        {"InvertPan", [](F f) { return Text(f.InvertPan.Get()); }},
        {"InvertIris", [](F f) { return Text(f.InvertIris.Get()); }},
        {"LimitPanEnd", [](F f) { return Text(f.LimitPanEnd.Get()); }},
        {"BeamIntensityScale", [](F f) { return Text(f.BeamIntensityScale.Get()); }},
        {"SimulateFocus", [](F f) { return Text(f.SimulateFocus.Get()); }},
        {"active optics", [](F f) { return Text(f.LightSources[0]->ActiveOptics.Get()); }},
        {"ThrowsLightOverride", [](F f) { return Text(f.ThrowsLightOverride.Get()); }},
        {"UseFieldAngle", [](F f) { return Text(f.UseFieldAngle.Get()); }},
        {"DisplayTestCard", [](F f) { return Text(f.DisplayTestCard.Get()); }},
        {"first wheel's frames", [](F f) { return Text(f.Wheels[0]->WheelFrameList.Get()->Frames.GetCount()); }},
        {"InternalAccessory", [](F f) { return Text(f.InternalAccessory.Get()); }},
        {"ExternalAccessory", [](F f) { return Text(f.ExternalAccessory.Get()); }},
        {"PlotSymbolUse", [](F f) { return Text(f.PlotSymbolUse.Get()); }},
        {"PlotSymbolColorByFilter", [](F f) { return Text(f.PlotSymbolColorByFilter.Get()); }},
        {"PlotSymbolSnap", [](F f) { return Text(f.PlotSymbolSnap.Get()); }},
        {"PlotSymbolFocus", [](F f) { return Text(f.PlotSymbolFocus.Get()); }},
        {"PlotSymbolShowOptics", [](F f) { return Text(f.PlotSymbolShowOptics.Get()); }},
        {"PlotSymbolShowWattage", [](F f) { return Text(f.PlotSymbolShowWattage.Get()); }},
        {"label Visible", [](F f) { return Text(f.Annotation.Get()->Visible.Get()); }},
        {"label PlotTopTransformation", [](F f) { return Text(f.Annotation.Get()->PlotTopTransformation.Get()); }},
    };
    return fields;
}

std::vector<std::string> ReadFields(const LightingFixture& f)
{
    // The values are text and hold no reference to the fixture, so a reading taken before a change
    // stays as it was.
    std::vector<std::string> values;
    for (const CopiedField& field : CopiedFields())
        values.push_back(field.read(f));
    return values;
}

void ExpectFields(const LightingFixture& f, const std::vector<std::string>& expected, const char* what)
{
    const std::vector<std::string> actual = ReadFields(f);
    for (std::size_t i = 0; i < CopiedFields().size(); ++i)
        EXPECT_EQ(actual[i], expected[i]) << what << ": " << CopiedFields()[i].name;
}

// A source and a target that differ in every field of the table: two fixed fixtures on layers of their own, with
// a controller of two modes each, a wheel from the same library list (the source's changed by the user), both
// slots, framing shutters, and optics of the same two library identities (the source's second active, the
// target's first).
class LightingFixtureCopyTest : public LightingFixtureNodeTest
{
protected:
    // Layers and universe have to exist before the source is dressed, because Dressed picks its
    // layer and its patch from these members.
    void SetUp() override
    {
        // The order matters: Dressed gives the first layer to the target and the second to the
        // source, and the table tells them apart by these names.
        for (const char16_t* name : {u"Stage", u"Truss"})
        {
            auto* layer = new Layer(document);
            layer->Name.Set(Core::Types::String(name), false);
            project->Layers.AddWithoutUndo(layer);
            layers.push_back(layer);
        }
        universe = AddUniverse(*project);
        universe->Name.Set(Core::Types::String(u"U1"), false);
        motion = new MotionFixture(document);
        project->Objects.AddWithoutUndo(motion);

        source = Dressed(FixedFixture(document), true);
        Place(source);
        // The motion link is set only on the placed source, when both objects are in the project.
        // The two transformations are written after it, so that these values are the ones that
        // stand when the source is read.
        source->MotionFixture.Set(motion, false);
        source->MotionTransformation.Set(Matrix4f::Translation(0, 0, 1), false);
        source->LiveMotionTransformation.Set(Matrix4f::RotationY(0.1f), false);
    }

    // The fields as a user left them: the source's changed from every default, the target's at their defaults
    // but for the layer, the second mode and the first optics active.
    LightingFixture* Dressed(LightingFixture* f, bool asSource)
    {
        const Core::Types::Uuid wide = FrameListTesting::Id("00000000-0000-0000-0000-0000000000c1");
        const Core::Types::Uuid narrow = FrameListTesting::Id("00000000-0000-0000-0000-0000000000c2");
        AddOptics(*f->LightSources[0], 5, 10)->LibraryIdentifier = wide;
        AddOptics(*f->LightSources[0], 20, 40)->LibraryIdentifier = narrow;
        // The target is switched to the first optics so that the two fixtures differ in this field
        // and the copy has something to change.
        if (!asSource)
            f->LightSources[0]->ActiveOptics.Set(0, false);
        // Both fixtures get both slots and shutters. A target without a slot would refuse the
        // matching frame, and the fields could not all be equal after the copy.
        f->HasFilterSlot = 1;
        f->HasGoboSlot = 1;
        f->FramingShutters = 1;
        f->InstallSlotFrames(Core::Types::String(u"Slot"));
        LightingFixtureWheel* wheel = MakeWheel(document, 1, {FrameListTesting::OpenFrame(document)});
        FrameList* list = wheel->WheelFrameList.Get();
        list->OriginalIdentifier = FrameListTesting::Id("00000000-0000-0000-0000-00000000000a");
        // Only the source's list gets an identifier of its own, which marks it as changed by the
        // user. With the library's identifier the copy would pass it over and the target's wheel
        // would stay as it is.
        list->SetIdentifier(asSource ? Core::Types::Uuid::Create() : list->OriginalIdentifier);
        f->Wheels.AddWithoutUndo(wheel);
        FixtureTesting::AddController(*f, {FixtureTesting::Mode({FixtureTesting::Channel8({})}, u"One"),
                                           FixtureTesting::Mode({FixtureTesting::Channel8({})}, u"Other")},
                                      asSource ? 0 : 1);
        f->Layer.Set(layers[asSource ? 1 : 0], false);
        if (!asSource)
            return f;
        // The wheel now holds 2 frames against the target's 1, and the slots below hold 2 against
        // none. The table reads only these counts, so they have to differ.
        list->Frames.AddWithoutUndo(FrameListTesting::OpenFrame(document));
        f->SlotFrames.Get()->Frames.AddWithoutUndo(FrameListTesting::FilterFrame(document, "R02"));
        f->SlotFrames.Get()->Frames.AddWithoutUndo(FrameListTesting::GoboFrame(document, "Dots"));
        f->AuxiliaryText.Set(Core::Types::String(u"aux"), false);
        f->Transformation.Set(Matrix4f::Translation(1, 6, 2) * Matrix4f::RotationY(0.5f), false);
        f->PlotTopTransformation.Set(Matrix4f::RotationZ(0.2f), false);
        f->PlotFrontTransformation.Set(Matrix4f::Translation(0.1f, 0, 0), false);
        f->PlotSectionTransformation.Set(Matrix4f::Translation(0, 0.2f, 0), false);
        // Switches are flipped from whatever they are, so the source differs from a fixture left
        // at its defaults without this code having to know those defaults.
        f->IncludeInScenes.Set(!f->IncludeInScenes.Get(), false);
        f->Hidden.Set(!f->Hidden.Get(), false);
        f->AffectsLight.Set(!f->AffectsLight.Get(), false);
        f->Unit.Set(Core::Types::String(u"Unit 3"), false);
        f->Note.Set(Core::Types::String(u"check the clamp"), false);
        f->Channel.Set(101, false);
        f->Circuit.Set(Core::Types::String(u"C7"), false);
        f->AuxiliaryText1.Set(Core::Types::String(u"first"), false);
        f->ConsoleIdentifier.Set(44, false);
        f->AuxiliaryText2.Set(Core::Types::String(u"second"), false);
        f->Controllers[0]->Patch.universe.Set(universe, false);
        f->Controllers[0]->Patch.channel.Set(40, false);
        f->SlotFramesAngle = 30;
        f->Zoom = 0.75f;
        f->FramingShutterDepths = {0.1f, 0.2f, 0.3f, 0.4f};
        f->InvertPan.Set(!f->InvertPan.Get(), false);
        f->InvertIris.Set(!f->InvertIris.Get(), false);
        f->LimitPanEnd.Set(120.0f, false);
        f->BeamIntensityScale.Set(0.6f, false);
        f->SimulateFocus.Set(!f->SimulateFocus.Get(), false);
        f->ThrowsLightOverride.Set(!f->ThrowsLightOverride.Get(), false);
        f->UseFieldAngle.Set(!f->UseFieldAngle.Get(), false);
        f->DisplayTestCard.Set(!f->DisplayTestCard.Get(), false);
        f->InternalAccessory.Set(LightingFixture::AccessoryType::GoboRotator, false);
        // Barn doors would not do here, because a target with framing shutters does not take them.
        // The soft box is accepted, and as the fixture has shutters it does not clear the blade
        // depths set above.
        f->ExternalAccessory.Set(LightingFixture::AccessoryType::SoftBox, false);
        f->PlotSymbolUse.Set(LightingFixture::SymbolInEveryView, false);
        f->PlotSymbolColorByFilter.Set(!f->PlotSymbolColorByFilter.Get(), false);
        f->PlotSymbolSnap.Set(LightingFixture::Snap180Vertical, false);
        f->PlotSymbolFocus.Set(Core::Types::String(u"DSR"), false);
        f->PlotSymbolShowOptics.Set(!f->PlotSymbolShowOptics.Get(), false);
        f->PlotSymbolShowWattage.Set(!f->PlotSymbolShowWattage.Get(), false);
        f->Annotation.Get()->Visible.Set(false, false);
        f->Annotation.Get()->PlotTopTransformation.Set(Matrix4f::Translation(0.3f, 0.3f, 0), false);
        return f;
    }

    // These are plain pointers into the project, which owns the objects and frees them at the end
    // of the test.
    std::vector<Layer*> layers;
    Universe* universe = nullptr;
    MotionFixture* motion = nullptr;
    LightingFixture* source = nullptr;
};

TEST_F(LightingFixtureCopyTest, OneUndoRestoresEveryFieldACopyChangedAndRedoBringsTheCopyBack)
{
    LightingFixture* target = Dressed(FixedFixture(document), false);
    Place(target);
    const std::vector<std::string> before = ReadFields(*target);
    const std::vector<std::string> copied = ReadFields(*source);
    // This guards the test itself. A field that already agrees would pass after the copy whether
    // it was copied or not, so a field added to the table also needs a differing value in Dressed.
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_NE(before[i], copied[i]) << CopiedFields()[i].name << " must differ for the copy to show";

    const std::uint32_t groups = project->GetUndo().GetUndoGroupCount();
    // The wheels are included because the table also reads the first wheel's frame count.
    target->CopyLightingProperties(*source, true);
    ExpectFields(*target, copied, "after the copy");
    EXPECT_EQ(project->GetUndo().GetUndoGroupCount(), groups + 1) << "one change, one undo";

    project->GetUndo().Undo();
    ExpectFields(*target, before, "after the undo");
    // An undone group no longer counts, so the number returns to where it was. If the copy had
    // been split into several groups, one undo would leave some of them behind.
    EXPECT_EQ(project->GetUndo().GetUndoGroupCount(), groups);

    // Redo has to work from what the undo stored, and it must reach the copied state in every
    // field without looking at the source again.
    project->GetUndo().Redo();
    ExpectFields(*target, copied, "after the redo");
}

TEST_F(LightingFixtureCopyTest, ADetachedTargetTakesTheCopyWithoutUndoSteps)
{
    // This target never enters the project, so the test owns it and has to call Finish itself,
    // which Place does for the others.
    std::unique_ptr<LightingFixture> target(Dressed(FixedFixture(document), false));
    Finish(*target);
    const std::size_t steps = project->GetUndo().GetUndoStepCount();
    target->CopyLightingProperties(*source, true);
    // The result must be the same as for an attached target; only the recording of undo steps
    // falls away.
    ExpectFields(*target, ReadFields(*source), "detached");
    EXPECT_EQ(project->GetUndo().GetUndoStepCount(), steps);
    EXPECT_EQ(project->GetUndo().GetUndoGroupCount(), 0u);
    // Nothing of the target may be left in the project's undo store once it is gone.
    target.reset();
    // With an empty store this does nothing. A step left behind by the copy would now reach into
    // the destroyed fixture.
    project->GetUndo().Undo();
}

TEST_F(LightingFixtureNodeTest, TheOperationsOfEachKindOfFixture)
{
    auto* layer = new Layer(document);
    layer->Locked.Set(true, false);
    project->Layers.AddWithoutUndo(layer);

    struct Case
    {
        const char* what;
        std::function<LightingFixture*()> make;
        // An empty function stands for no drag, and the loop then passes a null item to the mask.
        std::function<const Selectable*()> dragged;
        // The two lists name the flags that must be on and those that must be off. Flags in
        // neither list are not checked for that row.
        std::vector<int> set;
        std::vector<int> clear;
    };
    // The rows are not independent. The row with the moving front mount fills this pointer, and
    // two later rows use the same host, so their order must be kept. The lambdas capture by
    // reference and read it only when they run.
    LightingFixture* hostWithFront = nullptr;
    const Case cases[] = {
        {"a fixed fixture aims by turning", [&] { return Place(FixedFixture(document)); }, {}, {12, 64},
         {62, 47, 65, 32, 36}},
        {"a moving head aims by its axes", [&] { return Place(MovingHead(document)); }, {}, {12, 62}, {64}},
        {"on a locked layer",
         [&] {
             // The layer is locked itself, not the fixture, so the row shows that the mask takes
             // the lock of the fixture's layer into account.
             LightingFixture* f = Place(FixedFixture(document));
             f->Layer.Set(layer, false);
             return f;
         },
         {}, {47, 49, 65}, {}},
        {"slots with a filter and a gobo",
         [&] {
             LightingFixture* f = FixedFixture(document);
             f->HasFilterSlot = 1;
             f->HasGoboSlot = 1;
             f->InstallSlotFrames(Core::Types::String(u"Slot"));
             f->SlotFrames.Get()->Frames.AddWithoutUndo(FrameListTesting::FilterFrame(document, "L201"));
             return Place(f);
         },
         {}, {32, 34, 36}, {38}},
        {"a moving front mount aims the fixed fixture",
         [&] {
             hostWithFront = FixedFixture(document);
             hostWithFront->AttachAccessory(FrontMount(document, 90), false);
             return Place(hostWithFront);
         },
         {}, {62}, {64}},
        {"the front mount itself does not transform", [&] { return hostWithFront->FrontMount.Get(); }, {},
         {}, {OperationsMask::TransformSelection, OperationsMask::SecondHandles, 64}},
        {"a dragged front mount attaches", [&] { return Place(FixedFixture(document)); },
         [&] { return FrontMount(document); }, {46}, {48}},
        {"a dragged front mount replaces", [&] { return hostWithFront; },
         [&] { return FrontMount(document); }, {48}, {46}},
        {"a dragged head replaces", [&] { return Place(MovingHead(document)); },
         [&] { return MovingHead(document); }, {48}, {46}},
    };
    for (const Case& c : cases)
    {
        LightingFixture* f = c.make();
        OperationsMask mask;
        // The dragged fixture belongs to no project, so it is owned here and freed after each row.
        // The mask has to know it before it is filled in, since the answer depends on what is
        // being dragged.
        std::unique_ptr<const Selectable> dragged(c.dragged ? c.dragged() : nullptr);
        mask.SetDraggedItem(dragged.get());
        f->GetOperationsMask(mask);
        for (int flag : c.set)
            EXPECT_TRUE(mask.IsSet(flag)) << c.what << ": flag " << flag;
        for (int flag : c.clear)
            EXPECT_FALSE(mask.IsSet(flag)) << c.what << ": flag " << flag;
    }
}

TEST_F(LightingFixtureNodeTest, AWheelOfADraggedLibraryListOffersItsExchange)
{
    LightingFixture* f = FixedFixture(document);
    f->Wheels.AddWithoutUndo(MakeWheel(document, 1, {FrameListTesting::OpenFrame(document)}));
    Place(f);
    // The dragged list stands outside the project, as a library's would, and the wheel is tied to
    // it only by identifier.
    FrameList library(document, false);
    for (const bool same : {true, false})
    {
        // The offer depends on the wheel's original identifier matching the dragged list. The
        // first round makes them equal, the second gives the wheel a fresh identifier that matches
        // nothing. Each round uses a new mask, so no flag carries over.
        f->Wheels[0]->WheelFrameList.Get()->OriginalIdentifier =
            same ? library.GetIdentifier() : Core::Types::Uuid::Create();
        OperationsMask mask;
        mask.SetDraggedFrameList(&library);
        f->GetOperationsMask(mask);
        EXPECT_EQ(mask.IsSet(40), same);
    }
}

TEST_F(LightingFixtureNodeTest, TheBodyBoundsJoinEveryPartAtItsMount)
{
    // A fixture without parts has nothing to enclose, so its bounds have to come back invalid
    // rather than as a box of no size at the origin.
    LightingFixture* empty = LightingFixture::Create(document, LightingFixture::FixedFixture);
    project->Objects.AddWithoutUndo(empty);
    EXPECT_FALSE(empty->GetBodyBounds(Matrix4f::Identity).Valid);

    LightingFixture* host = FixedFixture(document);
    host->AttachAccessory(FrontMount(document), false);
    Place(host);
    const LightingFixture* front = host->FrontMount.Get();
    const Core::Types::Composite::Extent own = host->Parts[0]->Body.Get()->GetExtent(Matrix4f::Identity);
    const Core::Types::Composite::Extent lifted = front->GetBodyBounds(Matrix4f::Translation(0, 0, 10));
    // The expected box applies the mount first and the given placement after it. Swapping the
    // factors would differ as soon as one of them turns.
    const Core::Types::Composite::Extent at =
        front->Parts[0]->Body.Get()->GetExtent(Matrix4f::Translation(0, 0, 10) * front->Parts[0]->MountTransformation.Get());
    ASSERT_TRUE(own.Valid);
    ASSERT_TRUE(lifted.Valid);
    EXPECT_EQ(lifted.Min, at.Min);
    EXPECT_EQ(lifted.Max, at.Max);
    // This keeps the comparison meaningful: with an identity mount the boxes would agree even if
    // the mount were ignored.
    EXPECT_NE(front->Parts[0]->MountTransformation.Get(), Matrix4f::Identity);
}

TEST_F(LightingFixtureNodeTest, DeletingASelectedAccessoryKeepsItsHostAndUndoes)
{
    Selection selection(*project);
    LightingFixture* host = FixedFixture(document);
    LightingFixture* front = FrontMount(document);
    LightingFixture* yoke = Yoke(document);
    host->AttachAccessory(front, false);
    host->AttachAccessory(yoke, true);
    Place(host);
    // Only the yoke is selected. The host and the front mount stay unselected, so that the
    // deletion can be seen to stop at the accessory.
    selection.SelectNode(yoke, true);

    selection.DeleteSelected();
    EXPECT_EQ(host->Yoke.Get(), nullptr);
    EXPECT_EQ(host->FrontMount.Get(), front) << "not selected";
    EXPECT_TRUE(host->IsAttached());
    // The project lists only the host, since accessories are reached through it and not through
    // the object list. Removing the yoke therefore clears the host's link and leaves this count at
    // 1.
    EXPECT_EQ(project->Objects.GetCount(), 1u);
    EXPECT_FALSE(yoke->IsAttached());

    // The undo brings back the same yoke object, not a copy, so the pointer taken at the start is
    // valid again as an attached accessory and its link to the host is restored.
    project->GetUndo().Undo();
    EXPECT_EQ(host->Yoke.Get(), yoke);
    EXPECT_EQ(yoke->HostFixture.Get(), host);
    EXPECT_TRUE(yoke->IsAttached());
}

} // namespace
