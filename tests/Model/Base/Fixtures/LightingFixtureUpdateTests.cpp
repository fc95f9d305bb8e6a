// The real-time update of lighting fixtures: from the evaluated mechanics to part poses and beam blocks, the
// publishing of the slot frames, the reset of the live state and the preparation for drawing.

#include "Model/Base/LightingFixtureTesting.h"

#include "Support/EmbeddedTable.h"

#include "Interoperability/WaveFront/ResourceImporter.h"
#include "Model/Base/Resources/Resources.h"
#include "Model/RealTime/RealTimeTesting.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

using namespace LightingFixtureTesting;
using FixtureTesting::AddController;
using FixtureTesting::Channel8;
using FixtureTesting::CodeRecorder;
using FixtureTesting::Command;
using FixtureTesting::Mode;
using FixtureTesting::Parameter;
using Model::RealTime::MechanicalCommand;
using SlotContent = LightBeamRealTimeParameters::SlotContent;

constexpr float Pi = 3.14159265358979f;
// Both the sine and the cosine of 45 degrees, about 0.7071, and with a changed sign the cosine of
// 135 degrees. The expected points below are built from it.
const float c45 = std::cos(Pi / 4);

// Pan on channels 1 and 2, tilt on 3 and 4 (16 bits each), the dimmer on 5.
FixtureControllerMode* PanTiltDimmer()
{
    // The empty 8-bit entries hold the places of channels 2 and 4, the second halves of the 16-bit
    // values; without them tilt and dimmer would start on the wrong channels. Raw values from 0 to
    // 65535 map to 0 to 1, so a pair of 0xFF bytes drives the axis to its end.
    return Mode({Parameter(FixtureControllerParameter::Width16, 1, {Command(10, 0, 65535, 0, 1)}), Channel8({}),
                 Parameter(FixtureControllerParameter::Width16, 3, {Command(11, 0, 65535, 0, 1)}), Channel8({}),
                 Channel8({Command(1, 0, 255, 0, 1, 1, 1, MechanicalCommand::EmitterMix)})});
}

bool Near(const Vector3f& a, const Vector3f& b)
{
    // Compares component by component with an absolute tolerance of 1e-4, which suits coordinates
    // of a few units. A component that is not a number makes the comparison false.
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

std::string Text(const Vector3f& v)
{
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// One kind of fixture with the point to follow through its update. The points are functions of the
// finished fixture because some of them are measured from the beam's start, which is known only
// after the beams are built.
struct TypeCase
{
    const char* what;
    std::function<LightingFixture*(Document*)> make;
    // A point of the beam's own frame, and where the DMX (full pan, full tilt) puts it, before the placement.
    std::function<Vector3f(const LightingFixture&)> point;
    std::function<Vector3f(const LightingFixture&)> expected;
    // A part whose pose DMX moves (-1: none), a point on it and where it goes.
    std::int32_t part;
    // Given in the part's own frame and expected before the fixture's placement, unlike the beam
    // point, to which the test adds the placement itself.
    Vector3f partPoint;
    Vector3f partExpected;
};

// The beam's start as the beam holds it.
Vector3f BeamLocation(const LightingFixture& fixture)
{
    // Reads a copy of the state of the first beam, so BuildBeams must have run and the fixture
    // must have at least one light source; otherwise the list has no head to read.
    LightBeam::State state(false);
    fixture.GetBeams().Head()->Item()->CopyState(state);
    return state.Location;
}

// Runs the whole path with the real-time manager working: levels set in a universe go through the
// controller mode to the axes and the dimmer, and come out as part poses and as the beam's
// published block.
TEST(LightingFixtureUpdateThreadTest, DmxMovesEachTypeIntoPosesAndBeamTransforms)
{
    const TypeCase cases[] = {
        {"moving head: the head part carries the beam",
         [](Document* d) { return MovingHead(d); },
         [](const LightingFixture&) { return Vector3f(0, -0.9f, 0); },
         // Tilt 135 degrees swings the front up and back through -z; the pan of -270 degrees about -y then
         // turns -z to -x.
         [](const LightingFixture&) { return Vector3f(-0.5f * c45, -0.4f + 0.5f * c45, 0); }, 2, {0, -0.9f, 0},
         {-0.5f * c45, -0.4f + 0.5f * c45, 0}},
        {"moving mirror: the beam turns about its start",
         [](Document* d) {
             LightingFixture* f = LightingFixture::Create(d, LightingFixture::MovingMirror);
             // Full DMX stands for axis value 1, half the range away from the centre: 180 gives
             // the 90 degrees of pan and 90 the 45 degrees of tilt used in the expectation.
             f->PanRange = 180;
             f->TiltRange = 90;
             f->Parts.AddWithoutUndo(MakePart(d, Joint{}));
             f->LightSources.AddWithoutUndo(MakeSource(d, 1, 0));
             return f;
         },
         [](const LightingFixture& f) { return BeamLocation(f) + Vector3f(0, -1, 0); },
         // Tilt 45 degrees about x, then pan -90 degrees about z, about the start.
         [](const LightingFixture& f) { return BeamLocation(f) + Vector3f(-c45, 0, -c45); }, -1, {}, {}},
        {"fixed fixture with a tilting front mount: the accessory's tilt about x",
         [](Document* d) {
             LightingFixture* f = LightingFixture::Create(d, LightingFixture::FixedFixture);
             f->AcceptsFrontMount = 1;
             f->Parts.AddWithoutUndo(MakePart(d, Joint{}));
             f->LightSources.AddWithoutUndo(MakeSource(d, 1, 0));
             LightingFixture* mirror = LightingFixture::Create(d, LightingFixture::FrontMountAccessory);
             // Only the accessory has a tilt range here; the host has none set. The tilt seen in
             // the host's beam therefore comes from the mirror: half of 90 is 45 degrees, which
             // takes (0, 0, 1) to (0, -c45, c45).
             mirror->TiltRange = 90;
             mirror->Parts.AddWithoutUndo(MakePart(d, Joint{}, 0.1f));
             f->AttachAccessory(mirror, false);
             return f;
         },
         [](const LightingFixture& f) { return BeamLocation(f) + Vector3f(0, 0, 1); },
         [](const LightingFixture& f) { return BeamLocation(f) + Vector3f(0, -c45, c45); }, -1, {}, {}},
        {"fixed fixture: DMX moves nothing",
         [](Document* d) {
             LightingFixture* f = LightingFixture::Create(d, LightingFixture::FixedFixture);
             f->Parts.AddWithoutUndo(MakePart(d, Joint{}));
             f->LightSources.AddWithoutUndo(MakeSource(d, 1, 0));
             return f;
         },
         [](const LightingFixture&) { return Vector3f(0.5f, -1, 0.25f); },
         [](const LightingFixture&) { return Vector3f(0.5f, -1, 0.25f); }, -1, {}, {}},
    };
    for (const TypeCase& c : cases)
    {
        // The clock and the manager are declared before the project that uses them, so they are
        // destroyed after it.
        RealTimeTesting::RushingClock clock;
        Model::RealTime::Manager manager(&clock);
        std::unique_ptr<Project> project = Project::Create(nullptr, &manager);
        ASSERT_NE(project, nullptr);
        Universe* universe = AddUniverse(*project);
        LightingFixture* fixture = c.make(project.get());
        AddController(*fixture, {PanTiltDimmer()}, 0, universe, 0);
        // The placement differs on all three axes, so a lost or swapped component cannot cancel
        // out in the comparison.
        fixture->Transformation.Set(Matrix4f::Translation(1, 2, 3), false);
        // Beams, rest poses and accessory body are prepared while the fixture is still outside the
        // project and before the manager starts, so no update can meet a half-built fixture.
        fixture->BuildBeams();
        fixture->UpdateRestTransformations();
        fixture->SyncAccessoryBody();
        project->Objects.AddWithoutUndo(fixture);
        ASSERT_TRUE(manager.Start()) << c.what;

        const std::uint8_t levels[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        universe->SetLiveLevels(0, 5, levels);
        const Vector3f expected = c.expected(*fixture) + Vector3f(1, 2, 3);
        Vector3f got;
        // The update happens on the manager's side at a time the test does not control, so the
        // block is polled. Pose and dimmer are awaited together, because a block that shows just
        // one of them is not yet the final state.
        TestSupport::WaitFor([&] {
            const LightBeamRealTimeParameters block = Published(*fixture);
            got = Matrix4f::TransformPoint(block.Transformation, c.point(*fixture));
            return Near(got, expected) && block.CellColorCount == 1 && block.CellColors[0].green > 0.5f;
        });
        // Stopped before the remaining reads, so that the block and the part poses no longer
        // change while they are compared.
        manager.Stop();
        EXPECT_TRUE(Near(got, expected)) << c.what << ": " << Text(got) << " for " << Text(expected);
        const LightBeamRealTimeParameters block = Published(*fixture);
        EXPECT_EQ(block.CellColorCount, 1u) << c.what;
        EXPECT_GT(block.CellColors[0].green, 0.5f) << c.what << ": the dimmer at full lights cell 1";
        if (c.part >= 0)
            ExpectPoint(fixture->Parts[static_cast<std::size_t>(c.part)]->LiveTransformation.Get(), c.partPoint,
                        c.partExpected, c.what);
    }
}

// Gives each test a project without a real-time manager. The tests set control values with Apply
// and run an update with Pass, so the state between two passes is known exactly and nothing has to
// be waited for.
class LightingFixtureUpdateTest : public ::testing::Test
{
protected:
    std::unique_ptr<Project> project = Project::Create(nullptr);
    // Initialised from the member above it, so the order of the two declarations matters: swapped,
    // it would read a pointer that has not been constructed yet.
    Document* document = project.get();
};

TEST_F(LightingFixtureUpdateTest, CellsPassTheFlagsOfTheFirstLightSourceOnlyIntoTheBeamsThatShowThem)
{
    std::unique_ptr<LightingFixture> f(LightingFixture::Create(document, LightingFixture::FixedFixture));
    f->CellCount = 4;
    f->Parts.AddWithoutUndo(MakePart(document, Joint{}));
    // The two sources share cell 2, while cell 1 belongs to the first alone and cell 3 to the
    // second alone. Cell 4 is lit below but belongs to neither.
    f->LightSources.AddWithoutUndo(MakeSource(document, 1, 0, {1, 2}));
    f->LightSources.AddWithoutUndo(MakeSource(document, 1, 0, {3, 2}));
    Finish(*f);
    for (std::uint16_t cell = 1; cell <= 4; ++cell)
        Apply(*f, 1, 0.5f, cell, MechanicalCommand::EmitterMix);
    Pass(*f);
    const LightBeamRealTimeParameters plain0 = Published(*f, 0);
    const LightBeamRealTimeParameters plain1 = Published(*f, 1);
    // The count reaches up to the highest cell number of the beam and is not the number of its
    // cells: cells {3, 2} give 3, with the entry of cell 1 left white. Entry i stands for cell i +
    // 1.
    EXPECT_EQ(plain0.CellColorCount, 2u);
    EXPECT_EQ(plain1.CellColorCount, 3u);
    EXPECT_GT(plain0.CellColors[0].red, 0.0f);
    EXPECT_EQ(plain1.CellColors[0], (Core::Types::AcesCgColor{1, 1, 1})) << "cell 1 is no aperture of beam 2";
    EXPECT_EQ(plain0.CellColors[2], (Core::Types::AcesCgColor{1, 1, 1})) << "cell 3 is no aperture of beam 1";

    // A full cyan flag filters the cells of the first light source (1 and 2) by the cyan render colour; cell 3
    // is the second one's alone and passes unfiltered.
    Apply(*f, 20, 1.0f, 0);
    Pass(*f);
    const Core::Types::AcesCgColor cyan = f->GetFlagRenderColors()[0];
    const LightBeamRealTimeParameters flagged0 = Published(*f, 0);
    // Beam 2 shows cells 2 and 3, so one block holds both outcomes: cell 2 filtered through its
    // membership in the first source, cell 3 untouched.
    const LightBeamRealTimeParameters flagged1 = Published(*f, 1);
    for (std::uint32_t cell : {0u, 1u})
    {
        EXPECT_NEAR(flagged0.CellColors[cell].red, plain0.CellColors[cell].red * cyan.red, 1e-6f) << cell;
        EXPECT_NEAR(flagged0.CellColors[cell].green, plain0.CellColors[cell].green * cyan.green, 1e-6f) << cell;
        EXPECT_NEAR(flagged0.CellColors[cell].blue, plain0.CellColors[cell].blue * cyan.blue, 1e-6f) << cell;
    }
    EXPECT_EQ(flagged1.CellColors[1], flagged0.CellColors[1]) << "cell 2 is the same cell in both beams";
    EXPECT_EQ(flagged1.CellColors[2], plain1.CellColors[2]);
    // Guards the products above: with a cyan close to white they would hold even if the flag
    // filtered nothing.
    EXPECT_LT(cyan.red, 0.5f);

    // Another light source comes first (made before the pass that goes ahead of the change): its one cell, 3, is
    // filtered now, and cell 1 passes.
    LightingFixtureLightSource* front = MakeSource(document, 1, 0, {3});
    // This pass runs with the new source made but not yet inserted, so the difference seen after
    // the next one comes from the order of the sources.
    Pass(*f);
    f->LightSources.InsertWithoutUndo(front, 0);
    Pass(*f);
    const LightBeamRealTimeParameters moved0 = Published(*f, 0);
    const LightBeamRealTimeParameters moved1 = Published(*f, 1);
    EXPECT_EQ(moved0.CellColors[0], plain0.CellColors[0]) << "cell 1 is no aperture of the first light source";
    EXPECT_NEAR(moved1.CellColors[2].red, plain1.CellColors[2].red * cyan.red, 1e-6f);
    EXPECT_NEAR(moved1.CellColors[2].blue, plain1.CellColors[2].blue * cyan.blue, 1e-6f);
}

TEST_F(LightingFixtureUpdateTest, CellsStopAt512)
{
    std::unique_ptr<LightingFixture> f(LightingFixture::Create(document, LightingFixture::FixedFixture));
    // Cells 513 and 600 lie within the fixture's own count but beyond what a block holds. The
    // colour count has to stop at 512, where the highest cell number would otherwise make it 600,
    // and cell 512 in the last entry must still be lit.
    f->CellCount = 600;
    f->Parts.AddWithoutUndo(MakePart(document, Joint{}));
    f->LightSources.AddWithoutUndo(MakeSource(document, 2, 0, {512, 513, 600}));
    Finish(*f);
    Pass(*f);
    const LightBeamRealTimeParameters block = Published(*f);
    EXPECT_EQ(block.CellColorCount, 512u);
    EXPECT_GT(block.CellColors[511].green, 0.0f) << "a pixel emitter's cells are lit by the reset";
}

// A wheel's contents are taken from its frames when its position changes, while blend and rotation
// are separate values. The test changes a frame under a standing wheel to show the difference.
TEST_F(LightingFixtureUpdateTest, WheelContentsAreDescribedOnlyWhenTheWheelMoves)
{
    using namespace FrameListTesting;
    std::unique_ptr<LightingFixture> f(LightingFixture::Create(document, LightingFixture::FixedFixture));
    f->Parts.AddWithoutUndo(MakePart(document, Joint{}));
    f->LightSources.AddWithoutUndo(MakeSource(document, 1, 0));
    f->Wheels.AddWithoutUndo(
        MakeWheel(document, 1, {FilterFrame(document, "R", 0.6f), GoboFrame(document, "G"), OpenFrame(document)}));
    Finish(*f);
    // Slot numbers count from 1: 2.5 stands half way from frame 1 to frame 2.
    Apply(*f, 31, 2.5f);
    Apply(*f, 34, 30.0f);
    Pass(*f);
    LightBeamRealTimeParameters block = Published(*f);
    // Slot 2.5 is position 1.5 counted from 0: frame 1, the gobo, is current, frame 2, the open
    // one, is next, and the fraction 0.5 is the blend.
    EXPECT_EQ(block.WheelCurrent[0].Kind, SlotContent::GoboContent);
    EXPECT_EQ(block.WheelNext[0].Kind, SlotContent::Empty);
    EXPECT_FLOAT_EQ(block.WheelBlend[0], 0.5f);
    EXPECT_FLOAT_EQ(block.WheelRotation[0], 30.0f);
    // Entries 0 to 9 belong to the fixture's own wheels and 10 to 19 to those of a front mount,
    // which this fixture does not have.
    for (std::uint32_t j = 10; j < 20; ++j)
        EXPECT_EQ(block.WheelCurrent[j].Kind, SlotContent::Empty) << "no front mount";

    // The frame list changes but the wheel stands still: its contents stay; its rotation still follows.
    FrameList* list = f->Wheels[0]->WheelFrameList.Get();
    // Frame 1 turns from a gobo into a filter while the wheel still stands at slot 2.5. The block
    // goes on showing the gobo until the wheel position changes.
    list->Frames[1]->FrameGobo.Set(nullptr, false);
    list->Frames[1]->FrameFilter.Set(MakeFilter(document, "B", 0.2f), false);
    Apply(*f, 34, 45.0f);
    Pass(*f);
    block = Published(*f);
    EXPECT_EQ(block.WheelCurrent[0].Kind, SlotContent::GoboContent);
    EXPECT_FLOAT_EQ(block.WheelRotation[0], 45.0f);

    // Moving to 3.25: frame 2 and, wrapping, frame 0.
    Apply(*f, 31, 3.25f);
    Pass(*f);
    block = Published(*f);
    // Slot 3.25 is position 2.25, so the open frame 2 is current. The next index, 3, wraps to 0 in
    // a list of three, which gives the red filter with a blend of 0.25.
    EXPECT_EQ(block.WheelCurrent[0].Kind, SlotContent::Empty);
    EXPECT_EQ(block.WheelNext[0].Kind, SlotContent::ColorFilter);
    EXPECT_FLOAT_EQ(block.WheelBlend[0], 0.25f);
    Apply(*f, 31, 2.0f);
    Pass(*f);
    EXPECT_EQ(Published(*f).WheelCurrent[0].Kind, SlotContent::ColorFilter) << "frame 1 now holds a filter";
}

// Every field of two contents, the gobo type and the image's identity among them.
bool SameContent(const SlotContent& a, const SlotContent& b)
{
    // The gobo images are compared by pointer, so two images with equal pixels still count as
    // different contents.
    return a.Kind == b.Kind && a.GoboType == b.GoboType && a.Color == b.Color &&
           a.HorizontalFrost == b.HorizontalFrost && a.VerticalFrost == b.VerticalFrost &&
           a.GoboImage.Get() == b.GoboImage.Get();
}

// Builds the expected content straight from the frame as it is now, with no wheel or pass
// involved. A null frame gives the default content.
SlotContent ContentOfFrame(const FrameList::Frame* frame)
{
    return frame ? SlotContent::OfFrame(frame->FrameFilter.Get(), frame->FrameGobo.Get()) : SlotContent{};
}

// A wheel described once keeps no stale description: whatever changed in its frames while it stood, the next
// move shows the frames as they are then.
TEST_F(LightingFixtureUpdateTest, AWheelThatMovesAgainShowsItsFramesAsTheyAreNow)
{
    using namespace FrameListTesting;
    // Looks the list up again on each call. Some cases replace the list or the whole wheel, and a
    // reference kept from before the change would then point at something that is gone.
    auto frames = [](LightingFixture& f) -> FrameList& { return *f.Wheels[0]->WheelFrameList.Get(); };
    struct Case
    {
        const char* what;
        // The frame the wheel stands on while the change is made.
        std::uint32_t frame;
        // Applied between two passes while the wheel stands still. Each change must alter what the
        // frame at this index shows, which the test asserts before it compares anything else.
        std::function<void(LightingFixture&, Document*)> change;
    };
    const Case cases[] = {
        {"a filter's colour", 0,
         [&](LightingFixture& f, Document*) {
             frames(f).Frames[0]->FrameFilter.Get()->Color.Set(FilterColor(0.2f, 0.45f, 0.3f, 5600.0f), false);
         }},
        {"a filter's frost", 0,
         [&](LightingFixture& f, Document*) { frames(f).Frames[0]->FrameFilter.Get()->VerticalFrost.Set(0.5f, false); }},
        {"a gobo's type", 1,
         [&](LightingFixture& f, Document*) { frames(f).Frames[1]->FrameGobo.Get()->Type.Set(Gobo::Types(14), false); }},
        {"a frame's gobo for a filter", 1,
         [&](LightingFixture& f, Document* d) {
             frames(f).Frames[1]->FrameGobo.Set(nullptr, false);
             frames(f).Frames[1]->FrameFilter.Set(MakeFilter(d, "Y", 0.45f), false);
         }},
        {"a frame put in front", 0,
         [&](LightingFixture& f, Document* d) { frames(f).Frames.InsertWithoutUndo(GoboFrame(d, "N"), 0); }},
        {"the first frame deleted", 0, [&](LightingFixture& f, Document*) { frames(f).Frames.DeleteAt(0); }},
        {"the wheel's frame list", 0,
         [&](LightingFixture& f, Document* d) {
             auto* list = new FrameList(d, false);
             list->Frames.AddWithoutUndo(OpenFrame(d));
             list->Frames.AddWithoutUndo(FilterFrame(d, "C", 0.25f));
             f.Wheels[0]->WheelFrameList.Set(list, false);
         }},
        {"the wheel itself", 0,
         [&](LightingFixture& f, Document* d) {
             // The replacement also has number 1 and two frames, so neither the wheel's number nor
             // its place in the list tells it from the old one.
             f.Wheels.DeleteAt(0);
             f.Wheels.InsertWithoutUndo(MakeWheel(d, 1, {GoboFrame(d, "W"), FilterFrame(d, "M", 0.35f)}), 0);
         }},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<LightingFixture> f(LightingFixture::Create(document, LightingFixture::FixedFixture));
        f->Parts.AddWithoutUndo(MakePart(document, Joint{}));
        f->LightSources.AddWithoutUndo(MakeSource(document, 1, 0));
        f->Wheels.AddWithoutUndo(MakeWheel(
            document, 1, {FilterFrame(document, "R", 0.6f), GoboFrame(document, "G"), FilterFrame(document, "B", 0.3f)}));
        Finish(*f);
        // Every frame described once, then the wheel brought to the frame of the case.
        for (float slot : {1.5f, 2.5f, 3.5f, float(c.frame) + 1.0f})
        {
            Apply(*f, 31, slot);
            Pass(*f);
        }
        const SlotContent before = Published(*f).WheelCurrent[0];
        ASSERT_TRUE(SameContent(before, ContentOfFrame(frames(*f).Frames[c.frame]))) << c.what;

        c.change(*f, document);
        // Half a slot further keeps the same frame current and brings in the next at a blend of
        // 0.5. The move is what makes the pass describe the frames again; at an unchanged position
        // the old contents would stay.
        Apply(*f, 31, float(c.frame) + 1.5f);
        Pass(*f);
        const FrameList& now = frames(*f);
        const std::size_t count = now.Frames.GetCount();
        // The remainder is taken with the new count, since a case may leave two, three or four
        // frames. After a deletion, for example, frame 0 is followed by frame 1 of two.
        const SlotContent current = ContentOfFrame(now.Frames[c.frame % count]);
        const SlotContent next = ContentOfFrame(now.Frames[(c.frame + 1) % count]);
        // Without a visible difference a stale description would pass the comparisons below
        // unnoticed.
        ASSERT_FALSE(SameContent(before, current)) << c.what << ": the case changes what the frame shows";
        const LightBeamRealTimeParameters block = Published(*f);
        EXPECT_TRUE(SameContent(block.WheelCurrent[0], current)) << c.what;
        EXPECT_TRUE(SameContent(block.WheelNext[0], next)) << c.what;
        EXPECT_FLOAT_EQ(block.WheelBlend[0], 0.5f) << c.what;
    }
}

TEST(LightingFixtureWheelFrameTest, FrameIndexOfAnyPosition)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        // Counted from 0, one less than the slot number a wheel control takes. The fraction is
        // dropped towards zero, so 2.99 gives frame 2 and -0.5 gives frame 0.
        float position;
        std::uint32_t frames;
        // The wrapped index: position 3 of 3 frames comes back to 0. A position that is not a
        // number gives 0 too. The infinite and huge positions are tried with a single frame, where
        // 0 is the one valid index.
        std::uint32_t index;
    };
    // Below 0 the integer part counts back from 2^32: -1 is 4294967295, which is 3 mod 7 and 0 mod 3.
    const Case cases[] = {{0, 3, 0},    {2.99f, 3, 2}, {3, 3, 0},   {-0.5f, 7, 0}, {-1.5f, 7, 3},
                          {-1, 3, 0},   {nan, 5, 0},   {inf, 1, 0}, {-inf, 1, 0},  {255.5f, 256, 255},
                          {1e30f, 1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(LightingFixture::WheelFrameIndex(c.position, c.frames), c.index) << c.position << " of " << c.frames;
}

TEST_F(LightingFixtureUpdateTest, ShuttersFollowTheBladesOrTheBarnDoorRule)
{
    struct Case
    {
        const char* what;
        LightingFixture::AccessoryType accessory;
        // Zero means the fixture has no framing shutters; the blade values then reach the block
        // only when barn doors are mounted.
        std::int32_t shutters;
        float minField, maxField;
        float position;
        float zoom;
        // The depth expected for the four blades, or -1 where the test computes it from the field
        // that the optics produce.
        float depth;
    };
    const auto barnDoors = LightingFixture::AccessoryType::Barndoors;
    const auto none = LightingFixture::AccessoryType::NoAccessory;
    const Case cases[] = {
        {"framing shutters take the position", none, 1, 10, 50, 0.6f, 0, 0.6f},
        {"no framing shutters leave the depth", none, 0, 10, 50, 0.6f, 0, 0.0f},
        // F near 50: (1 - 0.9) / (F / 2 / 90) of the beam is open (-1: by that rule).
        {"barn doors at the widest field", barnDoors, 0, 10, 50, 0.9f, 0, -1},
        {"barn doors half zoomed", barnDoors, 0, 10, 50, 0.9f, 0.5f, -1},
        {"barn doors far out are held open", barnDoors, 0, 10, 50, 0.0f, 0, 0.0f},
        {"a field of 0: any position below 1 opens all", barnDoors, 0, 0, 0, 0.99f, 0, 0.0f},
        {"a field of 0: a closed door stays closed", barnDoors, 0, 0, 0, 1.0f, 0, 1.0f},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<LightingFixture> f(LightingFixture::Create(document, LightingFixture::FixedFixture));
        f->Parts.AddWithoutUndo(MakePart(document, Joint{}));
        f->LightSources.AddWithoutUndo(MakeSource(document, 1, 0));
        AddOptics(*f->LightSources[0], c.minField, c.maxField);
        f->UseFieldAngle.Set(false, false);
        f->ExternalAccessory.Set(c.accessory, false);
        f->FramingShutters = c.shutters;
        Finish(*f);
        // Blades are numbered from 1 in the control and from 0 in the block. The angles 10, 20, 30
        // and 40 differ, so a blade that lands in the wrong entry is noticed.
        for (std::uint16_t blade = 1; blade <= 4; ++blade)
        {
            Apply(*f, 50, c.position, blade);
            Apply(*f, 51, 10.0f * blade, blade);
        }
        Apply(*f, 5, c.zoom, 0);
        Apply(*f, 54, 33.0f, 0);
        Pass(*f);
        const LightBeamRealTimeParameters block = Published(*f);
        // The field the optics give the profiles, F = B - (B - A) zoom.
        const float a = block.MinFieldProfile.Angle;
        const float b = block.MaxFieldProfile.Angle;
        const float field = b - (b - a) * c.zoom;
        // With a field of 50 degrees and position 0.9, (1 - 0.9) / (50 / 180) = 0.36 of the beam
        // is open, so the depth is 0.64. At zoom 0.5 the field is 30, the open share 0.6 and the
        // depth 0.4. The closed door at a field of 0 would be 0 / 0 here, which is why that case
        // states its depth outright.
        const float depth = c.depth >= 0 ? c.depth : 1 - std::clamp((1 - c.position) / (field / 180), 0.0f, 1.0f);
        // Checks that the case really has the field its description speaks of, since the depth
        // rule depends on it.
        if (c.minField == c.maxField)
            ASSERT_LE(field, 0.0f) << c.what;
        else
            ASSERT_GT(field, 10.0f) << c.what;
        for (std::uint32_t k = 0; k < 4; ++k)
        {
            EXPECT_NEAR(block.ShutterDepths[k], depth, 1e-5f) << c.what << ", blade " << k;
            // The angles pass through unchanged for framing shutters and for barn doors alike;
            // with neither they stay at 0.
            EXPECT_FLOAT_EQ(block.ShutterAngles[k], c.shutters != 0 || c.accessory == barnDoors ? 10.0f * (k + 1) : 0)
                << c.what;
        }
        // The rotation of the whole shutter assembly arrives in each case, even without blades or
        // doors.
        EXPECT_FLOAT_EQ(block.ShutterRotation, 33.0f) << c.what;
    }
}

TEST_F(LightingFixtureUpdateTest, FixtureWideValuesGoToTheFirstBlockOnly)
{
    std::unique_ptr<LightingFixture> f(LightingFixture::Create(document, LightingFixture::FixedFixture));
    f->Parts.AddWithoutUndo(MakePart(document, Joint{}));
    f->LightSources.AddWithoutUndo(MakeSource(document, 1, 0));
    f->LightSources.AddWithoutUndo(MakeSource(document, 1, 0));
    // Three settings that change a value on its way into the block: the inversion turns a zoom of
    // 0.25 into 1 - 0.25 = 0.75, focus without simulation stays at 1 whatever is applied, and the
    // intensity scale is passed on as it is.
    f->InvertZoom.Set(true, false);
    f->SimulateFocus.Set(false, false);
    f->BeamIntensityScale.Set(0.75f, false);
    Finish(*f);
    Apply(*f, 5, 0.25f, 0);
    Apply(*f, 4, 0.4f, 0);
    Apply(*f, 8, 0.3f, 0);
    Apply(*f, 6, 0.6f, 0);
    Apply(*f, 25, 90.0f, 0);
    Apply(*f, 72, -0.5f, 0);
    Pass(*f);
    const LightBeamRealTimeParameters first = Published(*f, 0);
    const LightBeamRealTimeParameters second = Published(*f, 1);
    EXPECT_FLOAT_EQ(first.Zoom, 0.75f);
    EXPECT_FLOAT_EQ(first.Iris, 0.4f);
    EXPECT_FLOAT_EQ(first.Focus, 1.0f) << "focus is not simulated";
    EXPECT_FLOAT_EQ(first.Frost, 0.6f);
    EXPECT_FLOAT_EQ(first.BeamRotation, 90.0f);
    EXPECT_FLOAT_EQ(first.ImageShaping[4], -0.5f);
    // No control was applied to this entry, so it shows the neutral value, 1 and not 0.
    EXPECT_FLOAT_EQ(first.ImageShaping[2], 1.0f);
    EXPECT_FLOAT_EQ(first.IntensityScale, 0.75f);
    // The intensity scale is the exception to the rule being tested: it is needed in each beam's
    // block, while zoom and frost remain at 0 in the second.
    EXPECT_FLOAT_EQ(second.IntensityScale, 0.75f);
    EXPECT_FLOAT_EQ(second.Zoom, 0.0f);
    EXPECT_FLOAT_EQ(second.Frost, 0.0f);
}

TEST_F(LightingFixtureUpdateTest, UnmovedAxesMoveNoPartAndAnnounceNothing)
{
    LightingFixture* f = MovingHead(document);
    f->AffectsLight.Set(true, false);
    Finish(*f);
    project->Objects.AddWithoutUndo(f);
    // The recorders are attached after the setup, so the codes sent while the fixture was finished
    // and added to the project are not counted.
    CodeRecorder fixtureCodes(*f);
    CodeRecorder headCodes(*f->Parts[2]);
    // The axis rests at 0.5 of its control range, so 0.75 is a real move. It has to be announced
    // once by the fixture and once by the head part.
    Apply(*f, 10, 0.75f);
    Pass(*f);
    EXPECT_EQ(fixtureCodes.TakeCount(Object::LightObstructionChanged), 1);
    EXPECT_EQ(headCodes.TakeCount(LightingFixturePart::LiveTransformationId), 1);
    // Only the dimmer changes: no pose, no announcement.
    Apply(*f, 1, 1.0f, 1, MechanicalCommand::EmitterMix);
    Pass(*f);
    EXPECT_EQ(fixtureCodes.TakeCount(Object::LightObstructionChanged), 0);
    EXPECT_EQ(headCodes.TakeCount(LightingFixturePart::LiveTransformationId), 0);
    // A hidden fixture moves without announcing.
    f->Hidden.Set(true, false);
    // Drops what hiding the fixture may have recorded, so that the count after the pass speaks of
    // the pass alone.
    fixtureCodes.TakeCount(0);
    Apply(*f, 10, 0.25f);
    Pass(*f);
    EXPECT_EQ(fixtureCodes.TakeCount(Object::LightObstructionChanged), 0);
    // The part still stores and reports its new pose; it is only the fixture's announcement about
    // obstructed light that hiding suppresses.
    EXPECT_EQ(headCodes.TakeCount(LightingFixturePart::LiveTransformationId), 1);
}

// A pass starts from what the beam holds: a block published into the beam between two passes is what the next
// pass works on, not the copy the fixture pushed before it.
TEST_F(LightingFixtureUpdateTest, APassWorksOnTheBlockTheBeamHoldsNow)
{
    std::unique_ptr<LightingFixture> f(LightingFixture::Create(document, LightingFixture::FixedFixture));
    f->Parts.AddWithoutUndo(MakePart(document, Joint{}));
    f->LightSources.AddWithoutUndo(MakeSource(document, 1, 0));
    Finish(*f);
    Apply(*f, 1, 0.5f, 1, MechanicalCommand::EmitterMix);
    Pass(*f);
    Pass(*f);
    LightBeam* beam = f->GetBeams().Head()->Item();
    LightBeamRealTimeParameters block = Published(*f);
    // Values a pass takes over as they stand (it fills neither the slot frames' angle nor the wheel entries of a
    // wheel that does not move).
    block.SlotFramesAngle = 33.0f;
    block.WheelBlend[3] = 0.75f;
    // Goes straight into the beam, past the fixture. A pass that started from a copy kept by the
    // fixture would overwrite both marked values with the old ones.
    beam->PublishParameters(block);
    Apply(*f, 1, 1.0f, 1, MechanicalCommand::EmitterMix);
    Pass(*f);
    const LightBeamRealTimeParameters after = Published(*f);
    EXPECT_EQ(after.SlotFramesAngle, 33.0f);
    EXPECT_EQ(after.WheelBlend[3], 0.75f);
    EXPECT_GT(after.CellColors[0].green, block.CellColors[0].green) << "and the pass did its own work on it";
}

TEST_F(LightingFixtureUpdateTest, AnAccessoryWithoutHostAndAFixtureWithoutBeams)
{
    std::unique_ptr<LightingFixture> orphan(LightingFixture::Create(document, LightingFixture::FrontMountAccessory));
    orphan->Parts.AddWithoutUndo(MakePart(document, Joint{}));
    orphan->LightSources.AddWithoutUndo(MakeSource(document, 1, 0));
    Finish(*orphan);
    Apply(*orphan, 1, 1.0f, 1, MechanicalCommand::EmitterMix);
    Pass(*orphan);
    EXPECT_EQ(Published(*orphan).CellColorCount, 0u) << "an accessory without a host does nothing";
    // The pass returns before it records a previous state, so the flag stays false. That tells
    // this case from a pass that ran and found nothing to change.
    EXPECT_FALSE(orphan->HasPreviousState);

    // No light source, so no beam: the parts are still posed.
    std::unique_ptr<LightingFixture> head(MovingHead(document));
    // Leaves the fixture without a light source before Finish builds the beams, which the
    // assertion on the beam count confirms.
    head->LightSources.RemoveAt(0);
    Finish(*head);
    ASSERT_EQ(head->GetBeamCount(), 0u);
    // Just the tilt is driven, so the point swings 135 degrees about the pivot at y = -0.4 and
    // stays in the plane x = 0: 0.5 * c45 above the pivot and as far towards -z.
    Apply(*head, 11, 1.0f);
    Pass(*head);
    ExpectPoint(head->Parts[2]->LiveTransformation.Get(), {0, -0.9f, 0}, {0, -0.4f + 0.5f * c45, -0.5f * c45},
                "full tilt without beams");
}

TEST_F(LightingFixtureUpdateTest, AFrontMountIsUpdatedWithItsHostAndRidesItsCarrier)
{
    using namespace FrameListTesting;
    std::unique_ptr<LightingFixture> head(MovingHead(document));
    head->AcceptsFrontMount = 1;
    LightingFixture* scroller = LightingFixture::Create(document, LightingFixture::FrontMountAccessory);
    scroller->Parts.AddWithoutUndo(MakePart(document, Joint{}, 0.1f));
    scroller->Wheels.AddWithoutUndo(MakeWheel(document, 1, {GoboFrame(document, "G"), FilterFrame(document, "F")}));
    // The host takes the accessory over, which is why the scroller stays a raw pointer while the
    // head is held by a unique_ptr.
    head->AttachAccessory(scroller, false);
    Finish(*head);
    Finish(*scroller);
    Apply(*head, 11, 1.0f);
    // Slot 2 is frame 1, the filter. The value is applied to the accessory, yet its effect has to
    // show up in the block of the host's beam, because the accessory has no beam of its own here.
    Apply(*scroller, 31, 2.0f);
    // The accessory's pass runs its host's update.
    Pass(*scroller);
    const LightBeamRealTimeParameters block = Published(*head);
    EXPECT_EQ(block.WheelCurrent[10].Kind, SlotContent::ColorFilter) << "the accessory's wheel is entry 10";
    EXPECT_EQ(block.WheelCurrent[0].Kind, SlotContent::Empty);
    // The mount sits on the part that carries the beam, so after the tilt its own part must have
    // exactly the pose of the head's part 2.
    EXPECT_EQ(scroller->Parts[0]->LiveTransformation.Get(), head->Parts[2]->LiveTransformation.Get());
    EXPECT_TRUE(head->HasPreviousState);
    EXPECT_TRUE(scroller->HasPreviousState);
}

TEST_F(LightingFixtureUpdateTest, ATwoPartYokeTurnsAndTiltsItsFixture)
{
    // A fixed fixture hung in a yoke accessory: the yoke's second part pans about z on the fixture's axis 1, and
    // the yoke tilts the fixture's root part about x by its tilt range.
    std::unique_ptr<LightingFixture> f(LightingFixture::Create(document, LightingFixture::FixedFixture));
    f->Parts.AddWithoutUndo(MakePart(document, Joint{}));
    f->LightSources.AddWithoutUndo(MakeSource(document, 1, 0));
    LightingFixture* yoke = LightingFixture::Create(document, LightingFixture::YokeAccessory);
    yoke->TiltRange = 180;
    yoke->Parts.AddWithoutUndo(MakePart(document, Joint{}));
    yoke->Parts.AddWithoutUndo(MakePart(document, AxisJoint(0, LightingFixturePart::Pan, 1, {}, {0, 0, 1}, 180)));
    // The second argument is true for a yoke and false for the front mounts attached elsewhere in
    // these tests. The host takes over the yoke as well.
    f->AttachAccessory(yoke, true);
    Finish(*f);
    Finish(*yoke);
    struct Case
    {
        const char* what;
        float pan, tilt;
        Vector3f down, side;
    };
    // Tilt +1 is 90 degrees: down (0, -1, 0) turns to (0, 0, -1); pan +1 is -90 degrees about z, which turns the
    // side (1, 0, 0) to (0, 1, 0).
    const Case cases[] = {
        {"at rest", 0.5f, 0.5f, {0, -1, 0}, {1, 0, 0}},
        {"full tilt", 0.5f, 1.0f, {0, 0, -1}, {1, 0, 0}},
        {"full tilt and pan", 1.0f, 1.0f, {0, 0, -1}, {0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        // Both values are applied to the hung fixture and not to the yoke, whose joints read the
        // axes of the fixture they carry. A control value of 0.5 is the centre, where nothing
        // turns.
        Apply(*f, 10, c.pan);
        Apply(*f, 11, c.tilt);
        // The yoke's own pass runs its host's update.
        Pass(*yoke);
        const Matrix4f& root = f->Parts[0]->LiveTransformation.Get();
        ExpectPoint(root, {0, -1, 0}, c.down, c.what);
        // The side point lies on the tilt axis, so it is moved by the pan alone. The down point
        // lies on z once the tilt is full, so the pan then leaves it in place. Together the two
        // points check both turns separately.
        ExpectPoint(root, {1, 0, 0}, c.side, c.what);
        ExpectPoint(Published(*f).Transformation, {1, 0, 0}, c.side, c.what);
    }
}

TEST_F(LightingFixtureUpdateTest, PublishingTakesTheSlotFramesAndAsksForAnUpdateOnlyOnAChange)
{
    using namespace FrameListTesting;
    std::unique_ptr<LightingFixture> f(LightingFixture::Create(document, LightingFixture::FixedFixture));
    f->Parts.AddWithoutUndo(MakePart(document, Joint{}));
    f->LightSources.AddWithoutUndo(MakeSource(document, 1, 0));
    f->InstallSlotFrames(Core::Types::String(u"Slots"));
    f->SlotFrames.Get()->Frames.AddWithoutUndo(OpenFrame(document));
    f->SlotFrames.Get()->Frames.AddWithoutUndo(GoboFrame(document, "G"));
    Finish(*f);
    Model::RealTime::Mechanical& mechanical = f->GetMechanicalSimulation();
    LightBeamRealTimeParameters block = Published(*f);
    // The slot frames are in the block as soon as the fixture is finished, before any pass has
    // run.
    EXPECT_EQ(block.SlotFrames[1].Kind, SlotContent::GoboContent);
    EXPECT_EQ(block.SlotFrames[0].Kind, SlotContent::Empty);

    // Clear the mark as a pass would, then publish what is already there.
    Pass(*f);
    // The pass above cleared the update mark, so the mark found next was set by this call. The new
    // angle is in the beam's block at once, without waiting for a pass.
    EXPECT_TRUE(f->SetControlValue(Fixture::SlotFrameRotation, 0, 15.0f, 0, nullptr));
    EXPECT_TRUE(mechanical.IsMarkedForUpdate());
    block = Published(*f);
    EXPECT_FLOAT_EQ(block.SlotFramesAngle, 15.0f);
    float angle = 0;
    EXPECT_TRUE(f->GetControlValue(Fixture::SlotFrameRotation, 0, angle));
    EXPECT_FLOAT_EQ(angle, 15.0f);
    // A pass keeps what was published: its pull takes the beam's block.
    Pass(*f);
    EXPECT_FLOAT_EQ(Published(*f).SlotFramesAngle, 15.0f);
    EXPECT_EQ(Published(*f).SlotFrames[1].Kind, SlotContent::GoboContent);
}

TEST_F(LightingFixtureUpdateTest, ResetLightsPixelCellsStopsAnimationWheelsAndRestoresSettings)
{
    using namespace FrameListTesting;
    std::unique_ptr<LightingFixture> f(LightingFixture::Create(document, LightingFixture::FixedFixture));
    f->CellCount = 3;
    f->Parts.AddWithoutUndo(MakePart(document, Joint{}));
    f->LightSources.AddWithoutUndo(MakeSource(document, 1, 0, {1}));
    f->LightSources.AddWithoutUndo(MakeSource(document, 2, 0, {2, 3}));
    f->Wheels.AddWithoutUndo(MakeWheel(document, 1, {GoboFrame(document, "A", Gobo::AnimationWheel)}));
    // These fields are the settings that the reset must restore as live values, in contrast to the
    // two controls applied further down, whose values it must throw away.
    f->Zoom = 0.3f;
    f->Iris = 0.2f;
    f->FramingShutterDepths[2] = 0.4f;
    f->FramingShutterAngles[1] = 12.0f;
    f->FilamentAngle = 45.0f;
    f->FramingShutters = 1;
    f->BuildBeams();
    // A rotation and a dimmer level that differ from the reset values; without them the zeros
    // expected afterwards would prove nothing.
    Apply(*f, 34, 90.0f);
    Apply(*f, 1, 0.7f, 1, MechanicalCommand::EmitterMix);
    f->ResetRealTimeState();
    auto value = [&](std::int32_t control, std::int32_t index) {
        // Starts at a number that no control here is expected to have, so a getter that reports
        // success without writing a value is caught.
        float v = -1000;
        EXPECT_TRUE(f->GetControlValue(control, index, v)) << control;
        return v;
    };
    // Index 0 is cell 1. The level of 0.7 applied before the reset is gone, while cells 2 and 3,
    // which belong to the source of kind 2, come up at full.
    EXPECT_EQ(value(Fixture::Dimmer, 0), 0.0f) << "cell 1 belongs to a lamp: reset dark";
    EXPECT_EQ(value(Fixture::Dimmer, 1), 1.0f) << "cells of a pixel emitter are lit";
    EXPECT_EQ(value(Fixture::Dimmer, 2), 1.0f);
    EXPECT_EQ(value(Fixture::WheelRotation, 0), 0.0f);
    EXPECT_FLOAT_EQ(value(Fixture::Zoom, 0), 0.3f);
    EXPECT_FLOAT_EQ(value(Fixture::Iris, 0), 0.2f);
    EXPECT_FLOAT_EQ(value(Fixture::BladeInsertion, 2), 0.4f);
    EXPECT_FLOAT_EQ(value(Fixture::BladeAngle, 1), 12.0f);
    EXPECT_FLOAT_EQ(value(Fixture::MediaScaleX, 0), 0.0f) << "read from the published state, not yet updated";
    // The reset changes the live values only; values that are read from the published state, such
    // as the media scale, follow with the next pass.
    Pass(*f);
    EXPECT_FLOAT_EQ(value(Fixture::FilamentAngle, 0), 45.0f);
    EXPECT_FLOAT_EQ(value(Fixture::MediaScaleX, 0), 1.0f);
}

TEST_F(LightingFixtureUpdateTest, PreparingForDrawingPublishesThePoses)
{
    LightingFixture* f = MovingHead(document);
    f->LightSources.AddWithoutUndo(MakeSource(document, 2, 2));
    Finish(*f);
    project->Objects.AddWithoutUndo(f);
    Apply(*f, 10, 1.0f);
    Pass(*f);
    // Attached after the pass, so it sees the publishing of the pose and not the change of the
    // live one.
    CodeRecorder headCodes(*f->Parts[2]);
    f->PrepareForDrawing();
    // A pass writes the live poses, and this step copies them to the published ones. Equality is
    // asked of each part, including those that did not move.
    for (const LightingFixturePart* part : f->Parts)
        EXPECT_EQ(part->PublishedTransformation.Get(), part->LiveTransformation.Get());
    EXPECT_EQ(headCodes.TakeCount(LightingFixturePart::PublishedTransformationId), 1);
    f->PrepareForDrawing();
    EXPECT_EQ(headCodes.TakeCount(LightingFixturePart::PublishedTransformationId), 0)
        << "an unchanged pose is not stored again";
    // Without a media stream and without installed resources, the video beam shows nothing.
    LightBeam::State state(false);
    // The source added last has the last beam, so the tail of the list is the video beam.
    f->GetBeams().Tail()->Item()->CopyState(state);
    EXPECT_EQ(state.VideoFrame.Get(), nullptr);
}

TEST_F(LightingFixtureUpdateTest, MediaBeamsShowTheTestCardsWhileAskedTo)
{
    TestSupport::EmbeddedTable table(true);
    Interoperability::WaveFront::ResourceImporter importer;
    std::unique_ptr<Resources> resources(Resources::Create(importer));
    ASSERT_NE(resources, nullptr);
    ASSERT_NE(resources->VideoTestCard.Get(), nullptr);
    ASSERT_NE(resources->LaserTestCard.Get(), nullptr);
    // Installed for the whole process while the unique_ptr keeps the ownership, so the object has
    // to live until something else, or null, is installed.
    Resources::Install(resources.get());
    std::unique_ptr<LightingFixture> f(LightingFixture::Create(document, LightingFixture::FixedFixture));
    f->Parts.AddWithoutUndo(MakePart(document, Joint{}));
    for (std::int32_t kind : {1, 2, 3, 4})
        f->LightSources.AddWithoutUndo(MakeSource(document, kind, 0));
    Finish(*f);
    auto frames = [&] {
        // One pair per beam in the order of the light sources: the video frame first, the laser
        // frame second. Plain pointers are enough, because it is the identity of the test card
        // that counts.
        std::vector<std::pair<const void*, const void*>> out;
        for (const LightBeam* beam : f->GetBeams())
        {
            LightBeam::State state(false);
            beam->CopyState(state);
            out.emplace_back(state.VideoFrame.Get(), state.LaserFrame.Get());
        }
        return out;
    };
    f->PrepareForDrawing();
    const void* video = resources->VideoTestCard.Get();
    const void* laser = resources->LaserTestCard.Get();
    using Pair = std::pair<const void*, const void*>;
    // Kinds 2 and 4 show the video card, kind 3 the laser card and kind 1 neither, and no beam
    // holds both.
    EXPECT_EQ(frames(), (std::vector<Pair>{{nullptr, nullptr}, {video, nullptr}, {nullptr, laser}, {video, nullptr}}));
    f->DisplayTestCard.Set(false, false);
    // The cards are handed out while preparing for drawing, so switching the setting off takes
    // effect with this call, which must also clear the frames set before.
    f->PrepareForDrawing();
    EXPECT_EQ(frames(), (std::vector<Pair>(4, Pair{nullptr, nullptr})));
    // Uninstalled before the local resources are destroyed; otherwise tests that run later in the
    // same process would find a pointer to a deleted object.
    Resources::Install(nullptr);
}

} // namespace
