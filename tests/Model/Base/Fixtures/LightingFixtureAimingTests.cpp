// Aiming lighting fixtures at a point: checked from the outside, by where the first beam goes after the aim and
// one pass of the mechanics, and the rules around it (nearest position, feedback entries, what is not aimed).

#include "Model/Base/LightingFixtureTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace
{

using namespace LightingFixtureTesting;
using FixtureTesting::AddController;
using FixtureTesting::Channel8;
using FixtureTesting::Command;
using FixtureTesting::Mode;
using FixtureTesting::Parameter;

constexpr double Pi = 3.14159265358979;
constexpr auto Position = Model::RealTime::MechanicalCommand::Position;

// The vector must not be zero, since its length is the divisor.
Vector3f Unit(Vector3f v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return v / length;
}

// The fixture whose beams carry the light: an accessory's host.
const LightingFixture& BeamOwner(const LightingFixture& fixture)
{
    // An accessory has the pan and tilt while its host has the beams, so the distance check
    // accepts either of them.
    const LightingFixture* host = fixture.HostFixture.Get();
    return host ? *host : fixture;
}

// How far the point lies from the first beam's axis, a ray from its start along its direction as the last pass
// placed it; infinity for a point behind the start.
double DistanceFromBeam(const LightingFixture& fixture, const Vector3f& point)
{
    const LightingFixture& owner = BeamOwner(fixture);
    const LightBeamRealTimeParameters block = Published(owner);
    LightBeam::State state(false);
    // The state gives the beam's start and direction in local terms, and the published block gives
    // the transformation that places them. The fixture must have at least one beam and must have
    // been through a pass.
    owner.GetBeams().Head()->Item()->CopyState(state);
    const Vector3f start = Matrix4f::TransformPoint(block.Transformation, state.Location);
    const Vector3f d = Matrix4f::TransformDirection(block.Transformation, state.Direction);
    // Worked in double, so that rounding in the check stays far below the tolerances used. The
    // direction is normalised because the length along the axis is measured with it.
    const double length = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
    const double ux = d.x / length, uy = d.y / length, uz = d.z / length;
    const double vx = double(point.x) - start.x, vy = double(point.y) - start.y, vz = double(point.z) - start.z;
    // Splits the way to the point into a part along the beam and the rest across it. For a beam
    // from the origin straight down and the point (0, -4, 3), the part along is 4 and the distance
    // across is 3.
    const double along = vx * ux + vy * uy + vz * uz;
    // Without this, a beam pointing exactly away from the point would lie on the same line and
    // give a distance of 0.
    if (along <= 0)
        return std::numeric_limits<double>::infinity();
    const double ox = vx - along * ux, oy = vy - along * uy, oz = vz - along * uz;
    return std::sqrt(ox * ox + oy * oy + oz * oz);
}

LightingFixture* Mirror(Document* document)
{
    LightingFixture* f = LightingFixture::Create(document, LightingFixture::MovingMirror);
    f->PanRange = 180;
    f->TiltRange = 90;
    f->Parts.AddWithoutUndo(MakePart(document, Joint{}));
    f->LightSources.AddWithoutUndo(MakeSource(document, 1, 0));
    return f;
}

// Returns the host. The ranges belong to the accessory, which the tests reach through FrontMount;
// it is these ranges that let the aim go through the mount instead of turning the host.
LightingFixture* WithFrontMount(Document* document)
{
    LightingFixture* f = FixedFixture(document);
    LightingFixture* front = LightingFixture::Create(document, LightingFixture::FrontMountAccessory);
    front->PanRange = 180;
    front->TiltRange = 90;
    front->Parts.AddWithoutUndo(MakePart(document, Joint{}, 0.1f));
    f->AttachAccessory(front, false);
    return f;
}

LightingFixture* InYoke(Document* document)
{
    LightingFixture* f = FixedFixture(document);
    LightingFixture* yoke = LightingFixture::Create(document, LightingFixture::YokeAccessory);
    yoke->PanRange = 540;
    yoke->TiltRange = 270;
    yoke->Parts.AddWithoutUndo(MakePart(document, Joint{}, 0.2f));
    // The pan joint is given the same 540 degrees as the yoke's PanRange, so the part and the
    // range describe the same turn.
    yoke->Parts.AddWithoutUndo(
        MakePart(document, AxisJoint(0, LightingFixturePart::Pan, 1, {0, 0, 0}, {0, -1, 0}, 540), 0.6f));
    f->AttachAccessory(yoke, true);
    return f;
}

// Pan and tilt over 16 bits on channels 1 to 4, or over 8 bits on channels 1 and 2.
FixtureControllerMode* PanTilt16()
{
    // Command 10 moves the pan and 11 the tilt. The empty 8-bit entries take the places of the
    // second channels. One step of a 540 degree pan is about 0.008 degrees here.
    return Mode({Parameter(FixtureControllerParameter::Width16, 1, {Command(10, 0, 65535, 0, 1, 1, 1, Position)}),
                 Channel8({}),
                 Parameter(FixtureControllerParameter::Width16, 3, {Command(11, 0, 65535, 0, 1, 1, 1, Position)}),
                 Channel8({})});
}

// The same two commands with 255 steps, about 2.1 degrees each on a 540 degree pan, and no second
// channels.
FixtureControllerMode* PanTilt8()
{
    return Mode({Channel8({Command(10, 0, 255, 0, 1, 1, 1, Position)}),
                 Channel8({Command(11, 0, 255, 0, 1, 1, 1, Position)})});
}

struct Placement
{
    const char* what;
    Matrix4f matrix;
};

// The right-hand factor acts first: the fixture is turned about its own origin and then moved, so
// the translation is its position whatever the rotation.
const Placement placements[] = {
    {"hung level", Matrix4f::Translation(0, 6, 0)},
    {"standing upside down", Matrix4f::Translation(2, 0.5f, -3) * Matrix4f::RotationZ(float(Pi))},
    {"turned and leaning", Matrix4f::Translation(-1, 5, 2) * Matrix4f::RotationY(0.7f) * Matrix4f::RotationX(0.3f)},
};

struct AimCase
{
    const char* what;
    // Builds a new fixture for each run, because a placed fixture belongs to the project of that
    // test.
    std::function<LightingFixture*(Document*)> make;
    // The fixture that is aimed (the built one, or one of its accessories).
    std::function<LightingFixture*(LightingFixture*)> aimed;
    // A direction in the fixture's own frame the beam can reach, and the point of that frame it starts from.
    Vector3f direction;
    // Left at zero it means that TurnOrigin has to work the start out, not that the turn starts at
    // the frame's origin.
    Vector3f from;
};

LightingFixture* Itself(LightingFixture* f)
{
    return f;
}

class LightingFixtureAimingTest : public ::testing::Test
{
protected:
    // Brings a fixture into the state the aim expects: placed, finished, in the project, and
    // passed once so that the published block matches the placement. It must leave no undo group
    // behind, as the undo test counts exactly one after a single aim. A controller has to be added
    // before this call.
    LightingFixture* Place(LightingFixture* fixture, const Matrix4f& placement)
    {
        fixture->Transformation.Set(placement, false);
        Finish(*fixture);
        for (LightingFixture* accessory : {fixture->FrontMount.Get(), fixture->Yoke.Get()})
            if (accessory)
                Finish(*accessory);
        project->Objects.AddWithoutUndo(fixture);
        // The accessories took the placement when they were hosted, before it was set.
        for (LightingFixture* accessory : {fixture->FrontMount.Get(), fixture->Yoke.Get()})
            if (accessory)
                accessory->Transformation.Set(placement, false);
        Pass(*fixture);
        return fixture;
    }

    std::unique_ptr<Project> project = Project::Create(nullptr);
    // Initialised from the project, so it must stay declared after it.
    Document* document = project.get();
};

// The order matters: the DMX test picks the plain head, the head with the user's inversions and
// the plain mirror by their indices 0, 4 and 6.
const AimCase aimCases[] = {
    {"moving head", [](Document* d) { return MovingHead(d); }, Itself, {0.4f, -1, 0.25f}, {0, -0.4f, 0}},
    {"moving head aiming behind itself", [](Document* d) { return MovingHead(d); }, Itself, {-0.3f, -0.6f, -1},
     {0, -0.4f, 0}},
    {"moving head with limits",
     [](Document* d) {
         // The wanted direction is about 25 degrees off straight down. Limits and direction have
         // to be changed together, since the beam must still be able to meet the point.
         LightingFixture* f = MovingHead(d);
         f->LimitPanStart.Set(30.0f, false);
         f->LimitPanEnd.Set(70.0f, false);
         f->LimitTiltStart.Set(20.0f, false);
         f->LimitTiltEnd.Set(10.0f, false);
         return f;
     },
     Itself, {0.4f, -1, 0.25f}, {0, -0.4f, 0}},
    {"moving head with trims",
     [](Document* d) {
         // The two trims differ in size and sign, so exchanging the axes or turning a sign round
         // would move the beam off the point.
         LightingFixture* f = MovingHead(d);
         f->PanTrim = 25;
         f->TiltTrim = -15;
         return f;
     },
     Itself, {-0.5f, -1, 0.2f}, {0, -0.4f, 0}},
    {"moving head with the user's inversions",
     [](Document* d) {
         // Inversion and trim on one axis make their order count: -(a + 10) and -a + 10 lie 20
         // degrees apart, a miss of metres at the distance used.
         LightingFixture* f = MovingHead(d);
         f->InvertPan.Set(true, false);
         f->InvertTilt.Set(true, false);
         f->TiltTrim = 10;
         return f;
     },
     Itself, {0.4f, -1, 0.25f}, {0, -0.4f, 0}},
    {"moving head with the library's inversions",
     [](Document* d) {
         // The same inversions through the other pair of fields, this time with a trim on the pan,
         // so the order is checked on that axis too.
         LightingFixture* f = MovingHead(d);
         f->PanInverse = 1;
         f->TiltInverse = 1;
         f->PanTrim = -20;
         return f;
     },
     Itself, {0.4f, -1, -0.6f}, {0, -0.4f, 0}},
    {"moving mirror", Mirror, Itself, {0.3f, -1, -0.2f}, {}},
    {"moving mirror with trims, inversions and limits",
     [](Document* d) {
         // Mixes the sources: the pan is inverted by the user's setting and the tilt by the
         // library's, with a trim and a limit on both axes.
         LightingFixture* f = Mirror(d);
         f->PanTrim = 8;
         f->TiltTrim = -6;
         f->InvertPan.Set(true, false);
         f->TiltInverse = 1;
         f->LimitPanStart.Set(10.0f, false);
         f->LimitTiltEnd.Set(5.0f, false);
         return f;
     },
     Itself, {-0.4f, -1, 0.3f}, {}},
    {"fixed fixture turned whole", FixedFixture, Itself, {0.6f, -1, -0.7f}, {}},
    {"fixed fixture through its front mount", WithFrontMount,
     [](LightingFixture* f) { return f->FrontMount.Get(); }, {0.3f, -0.25f, 1}, {}},
    {"fixed fixture through its yoke", InYoke, [](LightingFixture* f) { return f->Yoke.Get(); },
     {0.5f, -1, 0.4f}, {}},
};

// The start of the turn in the fixture's frame: the pivot of a head, the beam's start for the others.
Vector3f TurnOrigin(const AimCase& c, const LightingFixture& fixture)
{
    // A start given in the case wins. The heads use it for their tilt pivot, 0.4 below the
    // fixture's origin.
    if (c.from.x != 0 || c.from.y != 0 || c.from.z != 0)
        return c.from;
    // A fixed fixture that is turned whole keeps its position, so the turn starts at its origin.
    // The host of a yoke has no front mount and takes this way out as well.
    if (fixture.Type == LightingFixture::FixedFixture && !fixture.FrontMount.Get())
        return {};
    if (fixture.Yoke.Get())
        return {};
    // For a mirror or a front mount the beam is redirected where it leaves the fixture, so the
    // distance is measured from the beam's own start.
    LightBeam::State state(false);
    fixture.GetBeams().Head()->Item()->CopyState(state);
    return state.Location;
}

TEST_F(LightingFixtureAimingTest, AfterTheAimAndOnePassTheBeamMeetsAPointTenMetresAway)
{
    for (const Placement& placement : placements)
    {
        for (const AimCase& c : aimCases)
        {
            const std::string what = std::string(c.what) + ", " + placement.what;
            LightingFixture* fixture = Place(c.make(document), placement.matrix);
            const Vector3f origin = Matrix4f::TransformPoint(placement.matrix, TurnOrigin(c, *fixture));
            // The target is laid out in the fixture's frame and then placed, so it is within reach
            // however the fixture stands. For the plain head hung level the pivot is at (0, 5.6,
            // 0) and the target comes to about (3.62, -3.44, 2.26).
            const Vector3f target =
                origin + Matrix4f::TransformDirection(placement.matrix, Unit(c.direction)) * 10.0f;

            fixture->FocusOnPoint(target, nullptr, true);
            // A single pass has to be enough: the aim sets positions and must not need several
            // passes to arrive.
            Pass(*fixture);
            // At ten metres 0.001 is about 0.006 degrees, so a trim, sign or limit handled wrongly
            // is far outside it.
            EXPECT_LT(DistanceFromBeam(*c.aimed(fixture), target), 0.001) << what;
        }
    }
}

TEST_F(LightingFixtureAimingTest, APatchedFixtureIsAimedThroughItsDmxWithinOneStep)
{
    Universe* universe = AddUniverse(*project);
    for (const Placement& placement : placements)
    {
        for (const AimCase& c : {aimCases[0], aimCases[4], aimCases[6]})
        {
            const std::string what = std::string(c.what) + ", " + placement.what;
            LightingFixture* fixture = c.make(document);
            // The controller comes before Place, which finishes the fixture.
            AddController(*fixture, {PanTilt16()}, 0, universe, 0);
            Place(fixture, placement.matrix);
            const Vector3f origin = Matrix4f::TransformPoint(placement.matrix, TurnOrigin(c, *fixture));
            const Vector3f target =
                origin + Matrix4f::TransformDirection(placement.matrix, Unit(c.direction)) * 10.0f;

            fixture->FocusOnPoint(target, nullptr, false);
            // An untouched universe holds 0 here, so another value shows that the aim was written
            // out and not just kept in the fixture.
            EXPECT_NE(universe->GetOutputLevel(0), 0) << what << ": the pan went out as DMX";
            Pass(*fixture);
            // One step of each axis at the distance, with a margin for the float placement.
            const double step = 10.0 * (fixture->PanRange + fixture->TiltRange) / 65535.0 * Pi / 180.0;
            // With 540 and 270 degrees of range, one step of both axes is 810 / 65535 = 0.0124
            // degrees, or about 2.2 mm at ten metres. The mirror's smaller ranges allow 0.7 mm.
            // The bound follows the ranges, so it needs no change when they do.
            EXPECT_LT(DistanceFromBeam(*fixture, target), step + 0.0005) << what;
            // The next round patches its fixture to the same universe and address, so this one is
            // taken out first. It is the last object because Place has just added it.
            project->Objects.RemoveAt(project->Objects.GetCount() - 1);
        }
    }
}

TEST_F(LightingFixtureAimingTest, AFixedFixtureInAYokeIsAimedOnlyThroughIt)
{
    LightingFixture* fixture = Place(InYoke(document), Matrix4f::Translation(0, 6, 0));
    float pan = 0;
    float tilt = 0;
    // The host refuses the point that its yoke accepts in the next line. If both answered, the aim
    // could turn the host as well as the yoke.
    EXPECT_FALSE(fixture->ComputeFocusAngles({3, 0, 1}, pan, tilt));
    EXPECT_TRUE(fixture->Yoke.Get()->ComputeFocusAngles({3, 0, 1}, pan, tilt));
    // Called on the host, not on the yoke: the host has to pass the aim on and leave its own
    // placement as it was.
    fixture->FocusOnPoint({3, 0, 1}, nullptr, true);
    EXPECT_EQ(fixture->Transformation.Get(), Matrix4f::Translation(0, 6, 0)) << "the fixture itself stays";
}

TEST_F(LightingFixtureAimingTest, WhatIsNotAimed)
{
    struct Case
    {
        const char* what;
        std::function<LightingFixture*(Document*)> make;
        Matrix4f placement;
        Vector3f target;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A placement with a scale of 0 cannot be inverted, so a point in the world has no definite
    // place in the fixture's frame and no angles follow from it.
    const Case cases[] = {
        {"a mirror whose placement is singular", Mirror, Matrix4f::Scaling(1, 0, 1), {1, -5, 0}},
        {"a fixed fixture whose placement is singular", FixedFixture, Matrix4f::Scaling(0, 0, 0), {1, -5, 0}},
        {"a head without a tilt range", [](Document* d) { return MovingHead(d, 540, 0); }, Matrix4f(), {1, -5, 0}},
        {"a point that is not a number", FixedFixture, Matrix4f(), {nan, -5, 0}},
        {"a point at infinity", Mirror, Matrix4f(), {std::numeric_limits<float>::infinity(), -5, 0}},
        {"a front mount without a host", [](Document* d) {
             LightingFixture* f = LightingFixture::Create(d, LightingFixture::FrontMountAccessory);
             f->TiltRange = 90;
             return f;
         },
         Matrix4f(), {1, -5, 0}},
    };
    for (const Case& c : cases)
    {
        LightingFixture* fixture = Place(c.make(document), c.placement);
        float pan = 0;
        float tilt = 0;
        // Fixed fixtures are judged by their angles in the next check, the others by their
        // controls here. The call comes first in the condition, so it runs for both sorts and must
        // cope with the bad input even where its result does not count.
        EXPECT_FALSE(fixture->ComputeFocusControls(c.target, pan, tilt) &&
                     fixture->Type != LightingFixture::FixedFixture)
            << c.what;
        EXPECT_FALSE(fixture->Type == LightingFixture::FixedFixture && fixture->ComputeFocusAngles(c.target, pan, tilt))
            << c.what;
        // Taken before the aim, so that a refused aim which still opened an empty undo group would
        // be noticed.
        const std::uint32_t groups = project->GetUndo().GetUndoGroupCount();
        fixture->FocusOnPoint(c.target, nullptr, true);
        Pass(*fixture);
        EXPECT_EQ(fixture->Transformation.Get(), c.placement) << c.what;
        EXPECT_EQ(project->GetUndo().GetUndoGroupCount(), groups) << c.what;
        // Fixtures without axes have nothing to compare. For the others the comparison with 0 also
        // fails on NaN, so it catches a bad target that found its way into the state.
        if (!fixture->CurrentState.Axes.empty())
        {
            EXPECT_EQ(fixture->CurrentState.Axes[0].Pan, 0.0f) << c.what;
            EXPECT_EQ(fixture->CurrentState.Axes[0].Tilt, 0.0f) << c.what;
        }
    }
}

TEST_F(LightingFixtureAimingTest, AMirrorAimedStraightAlongItsBeamStaysAtRest)
{
    LightingFixture* mirror = Place(Mirror(document), Matrix4f::Translation(1, 4, 0) * Matrix4f::RotationY(0.4f));
    LightBeam::State state(false);
    mirror->GetBeams().Head()->Item()->CopyState(state);
    // Seven below the beam's start in the mirror's own frame, then placed, so the point lies on
    // the beam at rest although the mirror is turned.
    const Vector3f target =
        Matrix4f::TransformPoint(mirror->Transformation.Get(), state.Location + Vector3f(0, -7, 0));
    // Both start away from the expected 0, so results that were not written would fail.
    float pan = 1;
    float tilt = 1;
    ASSERT_TRUE(mirror->ComputeFocusAngles(target, pan, tilt));
    EXPECT_NEAR(pan, 0.0f, 1e-4f);
    EXPECT_NEAR(tilt, 0.0f, 1e-4f);
}

TEST_F(LightingFixtureAimingTest, AHeadWithATiltRangeAloneLeavesItsPanAtZero)
{
    LightingFixture* head = Place(MovingHead(document, 0, 270), Matrix4f::Translation(0, 6, 0));
    // Starts as NaN, so the 0 expected below has to come from the call. Skipping the pan because
    // it has no range would leave the NaN in place.
    float pan = std::numeric_limits<float>::quiet_NaN();
    float tilt = 0;
    // The tilt pivot hangs at 5.6.
    ASSERT_TRUE(head->ComputeFocusAngles({0, 0, -5.6f}, pan, tilt));
    EXPECT_EQ(pan, 0.0f);
    // Down at 0, the front swinging towards -z as the tilt rises: as far down as along is 45 degrees.
    EXPECT_NEAR(tilt, 45.0f, 0.5f);
    float panControl = std::numeric_limits<float>::quiet_NaN();
    float tiltControl = 0;
    ASSERT_TRUE(head->ComputeFocusControls({0, 0, -5.6f}, panControl, tiltControl));
    // With a pan range of 0, dividing the angle by half the range would be 0 / 0, so the control
    // must be 0 without that division.
    EXPECT_EQ(panControl, 0.0f);
}

// A head reaches the same direction with the pan a whole turn on, or with the pan half a turn
// round and the tilt reversed. From 170, a pan of -175 is 345 degrees away but 185 only 15, and
// 185 still lies within the 270 to either side.
TEST_F(LightingFixtureAimingTest, TheNearestOfTheEquivalentPositions)
{
    struct Case
    {
        const char* what;
        float currentPan, currentTilt;
        float pan, tilt;
        float expectedPan, expectedTilt;
    };
    // A 540 degree pan, 270 degree tilt head.
    const Case cases[] = {
        {"a whole turn on is nearer", 170, 30, -175, 40, 185, 40},
        {"a whole turn back is nearer", -170, 30, 175, 40, -185, 40},
        {"the other side of the tilt, half a turn round", 100, -30, -80, 40, 100, -40},
        {"not half a turn round for a small step of pan", 10, -30, 5, 40, 5, 40},
        {"where it stands already", 5, 40, 5, 40, 5, 40},
    };
    for (const Case& c : cases)
    {
        LightingFixture* head = Place(MovingHead(document), Matrix4f());
        // Turns an angle into the 0 to 1 value of the command, with 270 and 135 as half the
        // ranges: a pan of 170 becomes (0.63 + 1) / 2 = 0.815.
        Apply(*head, 10, (c.currentPan / 270.0f + 1.0f) / 2.0f, 1, Model::RealTime::MechanicalCommand::Position);
        Apply(*head, 11, (c.currentTilt / 135.0f + 1.0f) / 2.0f, 1, Model::RealTime::MechanicalCommand::Position);
        // Moves the applied values into the state the head stands in, which is what the choice is
        // measured against.
        Pass(*head);
        float pan = c.pan;
        float tilt = c.tilt;
        // Replaces the angles in place. In the third case the turned position costs 0 of pan and
        // 10 of tilt instead of 180 and 70; in the fourth it would cost 175 of pan to save 60 of
        // tilt, so the angles stay.
        head->ChooseNearestPanTilt(pan, tilt);
        EXPECT_NEAR(pan, c.expectedPan, 1e-3f) << c.what;
        EXPECT_NEAR(tilt, c.expectedTilt, 1e-3f) << c.what;
    }
}

TEST_F(LightingFixtureAimingTest, TheFeedbackTakesOneEntryPerChannelAndItsResolution)
{
    struct Case
    {
        const char* what;
        std::function<FixtureControllerMode*()> mode;
        bool highResolution;
    };
    const Case cases[] = {{"16-bit axes", PanTilt16, true}, {"8-bit axes", PanTilt8, false}};
    for (const Case& c : cases)
    {
        // A new universe for each case, so that a level of 0 below cannot be affected by the case
        // before.
        Universe* universe = AddUniverse(*project);
        LightingFixture* head = MovingHead(document);
        head->Channel.Set(101, false);
        AddController(*head, {c.mode()}, 0, universe, 0);
        Place(head, Matrix4f::Translation(0, 6, 0));
        Core::Types::Ref<UniverseFeedbackBuffer> feedback(new UniverseFeedbackBuffer);

        head->FocusOnPoint({3, 0, 2}, feedback.Get(), false);
        ASSERT_EQ(feedback->GetPanTilts().Count(), 1u) << c.what;
        // Copied by value, so the first entry can still be compared after the second aim has used
        // the same buffer.
        const UniverseFeedbackBuffer::FixturePanTilt first = feedback->GetPanTilts()[0];
        EXPECT_EQ(first.channel, 101) << c.what;
        EXPECT_EQ(first.highResolution, c.highResolution) << c.what;
        EXPECT_FALSE(feedback->GetDmxLevels().IsEmpty()) << c.what << ": the levels went to the console";
        EXPECT_EQ(universe->GetOutputLevel(0), 0) << c.what << ": not into the universe";
        // The entry holds the control the aim set, over 16 bits.
        float panControl = 0;
        float tiltControl = 0;
        ASSERT_TRUE(head->ComputeFocusControls({3, 0, 2}, panControl, tiltControl));
        // Maps a control of -1 to 1 onto 0 to 65535, with 0 in the middle at 32767.5. The 8-bit
        // axes are held to the same tolerance of 1, so the entry must carry the exact aim and not
        // one rounded to 8-bit steps.
        EXPECT_NEAR(first.pan, (panControl * 0.5 + 0.5) * 65535, 1.0) << c.what;
        EXPECT_NEAR(first.tilt, (tiltControl * 0.5 + 0.5) * 65535, 1.0) << c.what;

        head->FocusOnPoint({-3, 0, 2}, feedback.Get(), false);
        ASSERT_EQ(feedback->GetPanTilts().Count(), 1u) << c.what << ": the same channel again";
        // The second target lies on the other side, so its pan differs and an overwritten entry
        // would show.
        EXPECT_EQ(feedback->GetPanTilts()[0].pan, first.pan) << c.what << ": the first entry stays";
    }
}

TEST_F(LightingFixtureAimingTest, UndoingATurnRestoresTheFixtureAndItsFrontMount)
{
    LightingFixture* fixture = FixedFixture(document);
    // No ranges are set on this front mount, unlike the one in WithFrontMount. The aim therefore
    // turns the whole fixture, and the mount has to follow.
    LightingFixture* front = LightingFixture::Create(document, LightingFixture::FrontMountAccessory);
    front->Parts.AddWithoutUndo(MakePart(document, Joint{}, 0.1f));
    fixture->AttachAccessory(front, false);
    const Matrix4f placement = Matrix4f::Translation(1, 6, 2) * Matrix4f::RotationY(0.3f);
    Place(fixture, placement);

    fixture->FocusOnPoint({4, 0, -1}, nullptr, true);
    EXPECT_NE(fixture->Transformation.Get(), placement);
    // Host and accessory must share one placement after the turn, or the mount would stay behind
    // facing the old way.
    EXPECT_EQ(front->Transformation.Get(), fixture->Transformation.Get());
    ExpectPoint(fixture->Transformation.Get(), {}, {1, 6, 2}, "the position stays");
    // Both placements change within one undo group, so the single Undo below brings back the two
    // together.
    EXPECT_EQ(project->GetUndo().GetUndoGroupCount(), 1u) << "one change";

    project->GetUndo().Undo();
    // Compared exactly: undo has to put back the stored matrix, as turning the fixture back by
    // calculation would leave rounding errors.
    EXPECT_EQ(fixture->Transformation.Get(), placement);
    EXPECT_EQ(front->Transformation.Get(), placement);
}

} // namespace
