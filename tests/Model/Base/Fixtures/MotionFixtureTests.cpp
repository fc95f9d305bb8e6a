// The motion fixture: what its axes, its rotation and a tracked construct make of the motion its followers take,
// its controls, extents and operations, and how the motion reaches the followers through the project's deferral
// queue.

#include "Communication/Base/CommunicationFakes.h"
#include "Model/Base/FixtureTesting.h"
#include "Model/Base/ObjectTesting.h"

#include "Model/Base/Fixtures/MotionFixture.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/RealTime/Manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

namespace
{

using namespace Model::Base;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using ObjectTesting::TestObject;

// Drives motion fixtures through their controls or a fake construct and checks the matrices that
// come out. A control value enters the fixture's mechanical simulation, a mechanical pass sees the
// change and queues one recompute, and draining the deferral queue turns it into AppliedMotion and
// hands it to the objects that refer to the fixture. Construct-driven fixtures skip the mechanical
// pass: the construct's transform marks the motion pending directly. The tests share one project
// per fixture class instance and mostly check between Settle calls, so a result read too early
// still shows the previous motion.
constexpr float Degree = std::numbers::pi_v<float> / 180.0f;

// Compares two matrices element by element within a tolerance, because products of sines and
// cosines rarely match to the last bit. The text names the case and the element index, which tells
// a translation error from a rotation error in a failing run.
void ExpectNear(const Matrix4f& actual, const Matrix4f& expected, const std::string& what, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " element " << i;
}

// Takes the point through the whole matrix, translation included, so a pivot that is off shows up
// in the result as well as a wrong angle.
Vector3f Moved(const Matrix4f& m, const Vector3f& p)
{
    return Matrix4f::TransformPoint(m, p);
}

// A project served by a real-time manager whose threads do not run: Settle runs one mechanical pass and drains
// the deferral queue, as the two threads would.
class MotionFixtures : public testing::Test
{
protected:
    // The communication manager has to exist before the project, which is given a pointer to it
    // and to the real-time manager.
    void SetUp() override
    {
        communication.reset(Communication::Base::Manager::Create(nullptr, 0x7FFF));
        ASSERT_NE(communication, nullptr);
        project = Project::Create(communication.get(), &realTime);
        ASSERT_NE(project, nullptr);
    }
    // The project goes first, while both managers it was created with are still alive.
    void TearDown() override { project.reset(); }

    // Type and placement are in place before the fixture enters the project, so whatever is set up
    // on entry already sees them. The placement is written through the value pointer and the
    // fixture is added without undo, which keeps the undo list empty for the tests that count its
    // groups.
    MotionFixture* AddFixture(std::int32_t type = MotionFixture::LinearMotion,
                              const Matrix4f& placement = Matrix4f::Identity)
    {
        auto* fixture = new MotionFixture(project.get());
        fixture->Type = type;
        *fixture->Transformation.GetValuePointer() = placement;
        project->Objects.AddWithoutUndo(fixture);
        return fixture;
    }
    // Adds the object first and sets its reference afterwards, so the fixture gains its follower
    // while both are in the document. The false argument keeps the change out of the undo list.
    TestObject* AddFollower(MotionFixture* fixture)
    {
        auto* object = new TestObject(project.get());
        project->Objects.AddWithoutUndo(object);
        object->MotionFixture.Set(fixture, false);
        return object;
    }
    // Asks for a value in the control's own unit, metres for the motion kinds and degrees for the
    // rotation. The value takes effect at the next mechanical pass and drain. A failed assertion
    // here leaves this helper only; the calling test runs on.
    void Set(MotionFixture& fixture, std::int32_t kind, float value)
    {
        ASSERT_TRUE(fixture.SetControlValue(kind, 0, value, 0, nullptr));
    }
    // The order matters: the mechanical pass is what queues the recompute, and the drain is what
    // applies it. Drained first, the new motion would stay in the queue until the next call.
    void Settle()
    {
        realTime.ProcessMechanics();
        project->GetDeferralQueue()->Drain();
    }

    // Declared ahead of the project so that it is destroyed after it, since members go in reverse
    // order.
    Model::RealTime::Manager realTime;
    std::unique_ptr<Communication::Base::Manager> communication;
    std::unique_ptr<Project> project;
};

// The fixture lives on the stack and is not added to the project, so these are the constructor's
// own values, untouched by attaching or by a mechanical pass.
TEST_F(MotionFixtures, ANewFixtureIsLinearWithUnitRangesAndMovesNothing)
{
    MotionFixture fixture(project.get());
    EXPECT_EQ(fixture.Type, MotionFixture::LinearMotion);
    EXPECT_EQ(fixture.GetFixtureKind(), Fixture::MotionFixtureKind);
    EXPECT_EQ(fixture.GetTypeId(), 0x3C0000);
    for (const DocumentProperty<float>* range : {&fixture.XRange, &fixture.YRange, &fixture.ZRange})
        EXPECT_EQ(range->Get(), 1.0f);
    for (const DocumentProperty<float>* origin :
         {&fixture.XOrigin, &fixture.YOrigin, &fixture.ZOrigin, &fixture.AlphaOrigin})
        EXPECT_EQ(origin->Get(), 0.0f);
    EXPECT_EQ(fixture.AlphaRange.Get(), 360.0f);
    EXPECT_EQ(fixture.AppliedMotion.Get(), Matrix4f::Identity);
    EXPECT_TRUE(fixture.MotionConstruct.Get().path.IsEmpty());
}

// The channel is the metres asked for divided by the range, and the motion is the channel times
// the range again. In the first case x asks 1 m of a 2 m range, giving channel 0.5 and 1 m of
// travel. The fixture's rotation turns the travel direction, while its position leaves the result
// alone.
TEST_F(MotionFixtures, LinearChannelsMoveTheFollowersAlongTheFixturesOwnAxes)
{
    struct Case
    {
        const char* name;
        Matrix4f placement;
        float ranges[3];
        float controls[3]; // metres asked through controls 47 to 49
        Vector3f expected;
    };
    // The turned case asks x for 2 m over a range of 1, so the request is not held to the range: 2
    // m along x come out as -2 on z, and 1 m along z as 1 on x. The offset of 5 does not appear.
    // With an x range of 0, the 4 m asked for give no travel and no division by zero.
    const Case cases[] = {
        {"unrotated, channels 0.5, 0, 1 over ranges 2, 1, 3", Matrix4f::Identity, {2, 1, 3}, {1, 0, 3}, {1, 0, 3}},
        // A quarter turn about y takes x to -z and z to x.
        {"turned a quarter about y", Matrix4f::Translation(5, 0, 0) * Matrix4f::RotationY(90 * Degree), {1, 1, 1},
         {2, 0, 1}, {1, 0, -2}},
        {"x range 0 sends 0", Matrix4f::Identity, {0, 1, 1}, {4, 1, 0}, {0, 1, 0}},
    };
    // The fixtures of earlier cases stay in the project, so each case also runs beside the ones
    // before it; every follower refers to its own fixture.
    for (const Case& c : cases)
    {
        MotionFixture* fixture = AddFixture(MotionFixture::LinearMotion, c.placement);
        fixture->XRange.Set(c.ranges[0], false);
        fixture->YRange.Set(c.ranges[1], false);
        fixture->ZRange.Set(c.ranges[2], false);
        TestObject* follower = AddFollower(fixture);
        Set(*fixture, Fixture::MotionX, c.controls[0]);
        Set(*fixture, Fixture::MotionY, c.controls[1]);
        Set(*fixture, Fixture::MotionZ, c.controls[2]);
        Settle();
        // The follower has no other motion above it, so its transformation equals the fixture's
        // applied motion.
        ExpectNear(fixture->AppliedMotion.Get(), Matrix4f::Translation(c.expected), c.name);
        ExpectNear(follower->MotionTransformation.Get(), Matrix4f::Translation(c.expected), c.name);
        EXPECT_EQ(project->GetUndo().GetUndoGroupCount(), 0u) << c.name;
    }
}

// The control runs from 0 to AlphaRange and is spread over an axis from -1 to +1; the turn is
// AlphaOrigin plus the control. With range 90 and origin 30, a control of 45 puts the axis at 2 *
// 45 / 90 - 1 = 0 and the turn at 30 + 45 = 75 degrees.
TEST_F(MotionFixtures, TheRotationTurnsAboutTheFixturesUpAxisFromOriginToOriginPlusRange)
{
    struct Case
    {
        const char* name;
        float control; // degrees asked through control 50
        float expectedDegrees;
    };
    // AlphaRange 90, AlphaOrigin 30: axis -1 (control 0) gives 30 degrees, +1 (control 90) 120.
    const Case cases[] = {{"axis -1", 0.0f, 30.0f}, {"axis +1", 90.0f, 120.0f}, {"axis 0", 45.0f, 75.0f}};
    for (const Case& c : cases)
    {
        // Standing at (2, 0, 0), its up axis stretched threefold: the turn stays rigid.
        MotionFixture* fixture =
            AddFixture(MotionFixture::RotationMotion, Matrix4f::Translation(2, 0, 0) * Matrix4f::Scaling(1, 3, 1));
        fixture->AlphaRange.Set(90.0f, false);
        fixture->AlphaOrigin.Set(30.0f, false);
        TestObject* follower = AddFollower(fixture);
        Set(*fixture, Fixture::Rotation, c.control);
        Settle();
        float read = 0.0f;
        // Reading gives back the degrees asked for, without the origin: 45 reads as 45 although
        // the piece stands at 75. The tolerance is wider than elsewhere because the value has gone
        // to the axis range and back.
        EXPECT_TRUE(fixture->GetControlValue(Fixture::Rotation, 0, read));
        EXPECT_NEAR(read, c.control, 1e-4f) << c.name;
        // A point one metre along x of the fixture turns (right-handed, by minus the angle about +y) towards +z.
        const float a = c.expectedDegrees * Degree;
        // The point (3, 0, 0) lies one metre from the pivot at (2, 0, 0). At 30 degrees it lands
        // near (2.866, 0, 0.5), at 120 degrees near (1.5, 0, 0.866). Had the threefold stretch
        // leaked into the turn, these distances would not stay at one metre.
        const Vector3f p = Moved(follower->MotionTransformation.Get(), Vector3f(3, 0, 0));
        EXPECT_NEAR(p.x, 2.0f + std::cos(a), 1e-5f) << c.name;
        EXPECT_NEAR(p.y, 0.0f, 1e-5f) << c.name;
        EXPECT_NEAR(p.z, std::sin(a), 1e-5f) << c.name;
        // The pivot itself must map to itself. This catches a turn made about the world origin,
        // which would carry the fixture's position along.
        const Vector3f centre = Moved(follower->MotionTransformation.Get(), Vector3f(2, 0, 0));
        EXPECT_NEAR((centre - Vector3f(2, 0, 0)).Length(), 0.0f, 1e-5f) << c.name << ": the fixture's position stays";
    }
}

// TurnScale is 360 divided by AlphaRange: 90 gives 4 and 720 gives 0.5. A range of 0 falls back to
// 1 in place of an infinite scale.
TEST_F(MotionFixtures, TheRotationAxisIsBuiltFromAlphaRange)
{
    struct Case
    {
        float alphaRange;
        float turnScale;
    };
    const Case cases[] = {{360.0f, 1.0f}, {90.0f, 4.0f}, {0.0f, 1.0f}, {720.0f, 0.5f}};
    for (const Case& c : cases)
    {
        MotionFixture* fixture = AddFixture(MotionFixture::RotationMotion);
        fixture->AlphaRange.Set(c.alphaRange, false);
        auto& mechanical = fixture->GetMechanicalSimulation();
        // The parameters belong to the mechanical simulation and are read under its lock. The
        // guard is taken after the range has been set and ends with the loop body, so the next
        // fixture is added and changed with this lock free.
        Core::Concurrency::ScopedCriticalSection guard(mechanical.GetLock());
        const auto& parameters = mechanical.GetParameters();
        ASSERT_EQ(parameters.GetAxisCount(), 1u);
        // The three linear channels are there on a rotation fixture too, beside its single axis.
        EXPECT_EQ(parameters.GetChannelCount(), 3u);
        EXPECT_EQ(parameters.GetCellCount(), 0u);
        EXPECT_EQ(parameters.Axes[0].Pan.TurnScale, c.turnScale) << c.alphaRange;
        EXPECT_EQ(parameters.Axes[0].Pan.MinTime, 0.1f);
        EXPECT_EQ(parameters.Axes[0].Pan.Mode47, 1);
        EXPECT_EQ(parameters.Axes[0].Tilt.MinTime, 2.0f);
    }
    // A linear fixture's axis keeps the defaults.
    MotionFixture* linear = AddFixture();
    // The linear fixture is built before its lock is taken, and the guard then holds to the end of
    // the test.
    Core::Concurrency::ScopedCriticalSection guard(linear->GetMechanicalSimulation().GetLock());
    EXPECT_EQ(linear->GetMechanicalSimulation().GetParameters().Axes[0].Pan,
              Model::RealTime::MechanicalParameters::AxisParameters::Block{});
}

// Reading is strict and writing is lenient. A motion or rotation control is read only on the type
// that uses it, yet it is accepted on the other types as well, where it has no visible effect.
// Kinds that belong to other fixtures, such as pan, pump and dimmer, are refused both ways.
TEST_F(MotionFixtures, ControlKindsOnTheWrongType)
{
    struct Case
    {
        std::int32_t type;
        std::int32_t kind;
        bool get;
        bool set;
    };
    const Case cases[] = {
        {MotionFixture::LinearMotion, Fixture::MotionX, true, true},
        {MotionFixture::LinearMotion, Fixture::MotionZ, true, true},
        {MotionFixture::LinearMotion, Fixture::Rotation, false, true},
        {MotionFixture::RotationMotion, Fixture::MotionX, false, true},
        {MotionFixture::RotationMotion, Fixture::Rotation, true, true},
        {MotionFixture::ConstructMotion, Fixture::MotionY, false, true},
        {MotionFixture::ConstructMotion, Fixture::Rotation, false, true},
        {MotionFixture::LinearMotion, Fixture::Pan, false, false},
        {MotionFixture::LinearMotion, Fixture::Pump, false, false},
        {MotionFixture::RotationMotion, Fixture::Dimmer, false, false},
    };
    for (const Case& c : cases)
    {
        MotionFixture* fixture = AddFixture(c.type);
        // A value none of the controls would return, so that a refused read which still wrote its
        // output is noticed.
        float value = -7.0f;
        EXPECT_EQ(fixture->GetControlValue(c.kind, 0, value), c.get) << c.type << " " << c.kind;
        if (!c.get)
        {
            EXPECT_EQ(value, -7.0f) << "a refused read leaves the value";
        }
        EXPECT_EQ(fixture->SetControlValue(c.kind, 0, 0.5f, 0, nullptr), c.set) << c.type << " " << c.kind;
    }
}

// Follows one change through both halves of Settle. The mechanical pass only marks the motion
// pending and queues an entry; the follower's matrix changes in the drain.
TEST_F(MotionFixtures, OnlyAChangeOfWhatTheTypeReadsQueuesARecompute)
{
    MotionFixture* fixture = AddFixture();
    TestObject* follower = AddFollower(fixture);
    // Clears whatever adding the fixture and its follower left pending, so the count of 1 below
    // comes from the new x value alone.
    Settle();
    Set(*fixture, Fixture::MotionX, 0.25f);
    realTime.ProcessMechanics();
    EXPECT_TRUE(fixture->IsMotionPending());
    EXPECT_EQ(project->GetDeferralQueue()->GetCount(), 1u);
    // The follower waits for the document thread.
    EXPECT_EQ(follower->MotionTransformation.Get(), Matrix4f::Identity);
    project->GetDeferralQueue()->Drain();
    ExpectNear(follower->MotionTransformation.Get(), Matrix4f::Translation(0.25f, 0, 0), "moved");

    // The same value again, and a change of the axis a linear fixture does not read: nothing is queued.
    Set(*fixture, Fixture::MotionX, 0.25f);
    // The request is accepted, as on any type, but a linear fixture's motion does not depend on
    // this axis, so the pass finds nothing to recompute.
    Set(*fixture, Fixture::Rotation, 100.0f);
    realTime.ProcessMechanics();
    EXPECT_FALSE(fixture->IsMotionPending());
    EXPECT_EQ(project->GetDeferralQueue()->GetCount(), 0u);

    // Many frames before the document thread runs: one entry, the newest values.
    for (float x : {0.5f, 0.6f, 0.7f})
    {
        // While an entry waits, further changes join it: three passes leave one entry. The
        // recompute reads the values when it runs, so the follower goes straight to 0.7 and the
        // 0.5 and 0.6 are skipped.
        Set(*fixture, Fixture::MotionX, x);
        realTime.ProcessMechanics();
    }
    EXPECT_EQ(project->GetDeferralQueue()->GetCount(), 1u);
    // The return value is the number of entries run, which confirms that the three frames cost a
    // single recompute.
    EXPECT_EQ(project->GetDeferralQueue()->Drain(), 1u);
    ExpectNear(follower->MotionTransformation.Get(), Matrix4f::Translation(0.7f, 0, 0), "the newest");
}

// Type is a plain member, so assigning it tells nobody. The applied motion stays as it was until
// something else causes a recompute, here the setting of a property.
TEST_F(MotionFixtures, ATypeChangedUnannouncedActsAtTheNextRecompute)
{
    MotionFixture* fixture = AddFixture(MotionFixture::LinearMotion, Matrix4f::Translation(0, 0, 4));
    Set(*fixture, Fixture::MotionY, 1.0f);
    Settle();
    ExpectNear(fixture->AppliedMotion.Get(), Matrix4f::Translation(0, 1, 0), "linear");
    fixture->Type = MotionFixture::ConstructMotion;
    ExpectNear(fixture->AppliedMotion.Get(), Matrix4f::Translation(0, 1, 0), "until a recompute");
    // Setting an origin recomputes at once on this thread, with no pass or drain needed before the
    // check. The value has to differ from the current one to count as a change.
    fixture->XOrigin.Set(0.5f, false);
    EXPECT_EQ(fixture->AppliedMotion.Get(), Matrix4f::Identity) << "a construct motion without a construct";
    // A type of no kind keeps what it has.
    fixture->Type = MotionFixture::LinearMotion;
    // Back to a linear motion, with the origin changed again so that a recompute happens. The 1 m
    // on y returns because the channel value was kept all along.
    fixture->XOrigin.Set(0.0f, false);
    fixture->Type = 7;
    // Causes a recompute with a type that no case handles. The motion is left alone, which differs
    // from a construct motion without a construct, where it falls to the identity.
    fixture->XRange.Set(3.0f, false);
    ExpectNear(fixture->AppliedMotion.Get(), Matrix4f::Translation(0, 1, 0), "a type of no kind");
    Matrix4f extentMatrix;
    // An unhandled type has no shape to report either, so the extent is marked invalid and callers
    // must check the flag.
    EXPECT_FALSE(fixture->GetExtent(0, extentMatrix, 0, 0, nullptr, nullptr).Valid);
}

// A tracker that places absolutely ("PSN/1") and a construct that moves relative to its fixture ("Kinesys/2").
class ConstructMotion : public MotionFixtures
{
protected:
    // The base part comes first because the fakes are built on its communication manager. Both
    // constructs are announced before any test binds to them, so a binding to either path connects
    // at once.
    void SetUp() override
    {
        MotionFixtures::SetUp();
        tracker = std::make_unique<CommunicationFakes::FakeMotionConstruct>(*communication, u"Body", u"PSN/1", true);
        hoist = std::make_unique<CommunicationFakes::FakeMotionConstruct>(*communication, u"Hoist", u"Kinesys/2",
                                                                          false);
        tracker->Announce();
        hoist->Announce();
    }
    // The project goes first, so its fixtures let go of the constructs while these still exist.
    // The constructs go next, ahead of the communication manager, which the base class holds and
    // destroys last.
    void TearDown() override
    {
        project.reset();
        tracker.reset();
        hoist.reset();
    }
    // Places the fixture at P = (1, 0, 0) with the origin O = (0, 0, 1), the numbers the expected
    // matrices are worked out from. Origins are set before the binding, so the first transform
    // heard already finds them.
    MotionFixture* AddBound(const char16_t* path)
    {
        MotionFixture* fixture = AddFixture(MotionFixture::ConstructMotion, Matrix4f::Translation(1, 0, 0));
        fixture->XOrigin.Set(0.0f, false);
        fixture->ZOrigin.Set(1.0f, false);
        MotionConstructBinding binding;
        binding.path = Core::Types::String(path);
        fixture->MotionConstruct.Set(binding, false);
        return fixture;
    }

    std::unique_ptr<CommunicationFakes::FakeMotionConstruct> tracker;
    std::unique_ptr<CommunicationFakes::FakeMotionConstruct> hoist;
};

// The relative formula gives (1, 0, 0) + (0, 0, -1) + (0, 2, 0) + (-1, 0, 0) = (0, 2, -1): the
// fixture's position cancels out. The absolute one lacks the first term and gives (-1, 2, -1), so
// a piece standing at P ends at (0, 2, -1), the construct's place less the origin.
TEST_F(ConstructMotion, TheConstructsTransformLessTheOriginRelativeOrInPlaceOfThePosition)
{
    struct Case
    {
        const char* name;
        bool absolute;
        Matrix4f expected;
    };
    // P = (1, 0, 0), O = (0, 0, 1), C = Tr(0, 2, 0).
    const Case cases[] = {
        {"relative: Tr(P) Tr(-O) C Tr(-P)", false, Matrix4f::Translation(0, 2, -1)},
        {"absolute: Tr(-O) C Tr(-P)", true, Matrix4f::Translation(-1, 2, -1)},
    };
    for (const Case& c : cases)
    {
        MotionFixture* fixture = AddBound(c.absolute ? u"PSN/1" : u"Kinesys/2");
        TestObject* follower = AddFollower(fixture);
        ASSERT_TRUE(fixture->GetBroker().IsConnected()) << c.name;
        Settle();
        // Connected is not the same as having data: until the construct sends a first transform,
        // the motion is the identity and the origin is not applied on its own.
        EXPECT_EQ(follower->MotionTransformation.Get(), Matrix4f::Identity) << "no transform heard yet";
        (c.absolute ? *tracker : *hoist).SetTransform(Matrix4f::Translation(0, 2, 0));
        EXPECT_TRUE(fixture->IsMotionPending()) << "heard on the construct's thread, applied by the document's";
        Settle();
        ExpectNear(follower->MotionTransformation.Get(), c.expected, c.name);
    }
}

// Covers the ways a binding can have nothing behind it: a path that is never found, a construct
// that disappears, and an empty binding. In all three the motion becomes the identity, so the
// followers return to their own placement and do not freeze at the last position.
TEST_F(ConstructMotion, WithoutAConstructAndAfterItsLossTheFollowersStandStill)
{
    // Bound to a path no construct has: connected never, the identity.
    MotionFixture* nowhere = AddBound(u"PSN/9");
    EXPECT_FALSE(nowhere->GetBroker().IsConnected());
    Settle();
    EXPECT_EQ(nowhere->AppliedMotion.Get(), Matrix4f::Identity);

    MotionFixture* fixture = AddBound(u"PSN/1");
    TestObject* follower = AddFollower(fixture);
    tracker->SetTransform(Matrix4f::Translation(0, 3, 0));
    Settle();
    // Makes sure the follower has really moved; otherwise the identity after the loss would prove
    // nothing.
    ASSERT_NE(follower->MotionTransformation.Get(), Matrix4f::Identity);
    tracker.reset(); // the tracker goes: the broker hears the removal
    EXPECT_FALSE(fixture->GetBroker().IsConnected());
    EXPECT_TRUE(fixture->GetBroker().GetBinding().IsSet()) << "bound, not connected";
    // The loss is taken in on the document thread like any other change, so the followers are
    // checked after a drain.
    Settle();
    EXPECT_EQ(fixture->AppliedMotion.Get(), Matrix4f::Identity);
    EXPECT_EQ(follower->MotionTransformation.Get(), Matrix4f::Identity);

    // Rebinding to the other construct and unbinding again.
    MotionConstructBinding binding;
    binding.path = Core::Types::String(u"Kinesys/2");
    // Setting a new path replaces the binding to the lost tracker and connects right away, because
    // the hoist was announced in SetUp.
    fixture->MotionConstruct.Set(binding, false);
    EXPECT_TRUE(fixture->GetBroker().IsConnected());
    hoist->SetTransform(Matrix4f::Translation(0, 0, 2));
    Settle();
    ExpectNear(follower->MotionTransformation.Get(), Matrix4f::Translation(0, 0, 1), "the hoist, less the origin");
    // An empty path unbinds. The handler is gone from the construct as soon as the property is
    // set, before the drain that moves the followers back.
    fixture->MotionConstruct.Set(MotionConstructBinding{}, false);
    EXPECT_EQ(hoist->GetHandlerCount(), 0u);
    Settle();
    EXPECT_EQ(follower->MotionTransformation.Get(), Matrix4f::Identity);
}

// A removed fixture must leave neither a handler on the construct nor an entry in the queue.
// Either one would let a later transform or drain reach a fixture that is no longer in the
// document.
TEST_F(ConstructMotion, DetachingLeavesTheConstructAndTheQueue)
{
    MotionFixture* fixture = AddBound(u"PSN/1");
    tracker->SetTransform(Matrix4f::Translation(0, 3, 0));
    // The removal below has to happen while an entry is waiting, which is the case under test.
    ASSERT_TRUE(fixture->IsMotionPending());
    project->Objects.RemoveAt(static_cast<std::size_t>(project->Objects.IndexOf(fixture))); // kept by the undo step
    EXPECT_EQ(tracker->GetHandlerCount(), 0u);
    EXPECT_EQ(project->GetDeferralQueue()->GetCount(), 0u);
    EXPECT_EQ(fixture->AppliedMotion.Get(), Matrix4f::Identity) << "the loss applied on the way out";
    // With the handler gone, the construct's next transform finds nobody to tell, and the queue
    // stays empty.
    tracker->SetTransform(Matrix4f::Translation(0, 4, 0));
    EXPECT_EQ(project->GetDeferralQueue()->GetCount(), 0u);
}

// Each object takes the motion of the fixture it refers to, and that fixture in turn takes the
// motion of its own. The innermost motion acts on the point first. In the other order the object
// would turn about the origin, where it stands, and then slide to (1, 0, 0) instead of (0, 0, 1).
TEST_F(MotionFixtures, AChainOfTwoFixturesAndAnObjectComposesInnermostFirst)
{
    // The outer fixture turns a quarter about the origin's up axis; the inner one, standing on it, slides 1 m
    // along its own x; the object follows the inner one.
    MotionFixture* outer = AddFixture(MotionFixture::RotationMotion);
    // With range 180 and origin 0, the 90 degrees asked for are the turn itself.
    outer->AlphaRange.Set(180.0f, false);
    MotionFixture* inner = AddFixture(MotionFixture::LinearMotion, Matrix4f::Translation(2, 0, 0));
    inner->Object::MotionFixture.Set(outer, false); // the reference, not the class name
    TestObject* object = AddFollower(inner);
    Set(*outer, Fixture::Rotation, 90.0f);
    Set(*inner, Fixture::MotionX, 1.0f);
    Settle();
    // The object's origin: first the slide (to 1, 0, 0), then the turn by -90 degrees about +y (x goes to +z).
    const Vector3f p = Moved(object->MotionTransformation.Get(), Vector3f());
    EXPECT_NEAR(p.x, 0.0f, 1e-5f);
    EXPECT_NEAR(p.z, 1.0f, 1e-5f);
    // The inner fixture itself only turns.
    const Vector3f q = Moved(inner->MotionTransformation.Get(), Vector3f(2, 0, 0));
    EXPECT_NEAR(q.x, 0.0f, 1e-5f);
    EXPECT_NEAR(q.z, 2.0f, 1e-5f);
}

// Checks the rule behind the chain by itself: a follower's motion is its fixture's
// MotionTransformation times that fixture's AppliedMotion, whichever factor changed last.
TEST_F(MotionFixtures, FollowersTakeTheFixturesOwnMotionTimesItsAppliedMotionWhicheverChanged)
{
    // The inner fixture follows the outer one; its followers must take exactly inner's own motion times its
    // applied motion after either of the two changed alone, after an undo, and when they begin to follow.
    MotionFixture* outer = AddFixture(MotionFixture::RotationMotion);
    outer->AlphaRange.Set(180.0f, false);
    MotionFixture* inner = AddFixture(MotionFixture::LinearMotion, Matrix4f::Translation(2, 0, 0));
    TestObject* object = AddFollower(inner);
    // Compares exactly, without a tolerance. The follower must hold the product of the two current
    // matrices, so even a small remainder of an earlier state fails.
    const auto expectFollowing = [&](const char* what) {
        const Matrix4f expected = inner->MotionTransformation.Get() * inner->AppliedMotion.Get();
        EXPECT_TRUE(object->MotionTransformation.Get() == expected) << what;
    };
    {
        // This reference is the one change the test records, so the single Undo further down takes
        // back exactly this.
        Document::ChangeScope change(project.get());
        inner->Object::MotionFixture.Set(outer, true);
    }
    Set(*outer, Fixture::Rotation, 90.0f);
    Set(*inner, Fixture::MotionX, 1.0f);
    Settle();
    // If either factor were the identity, the comparison would pass with that factor missing or
    // with the two in the wrong order.
    ASSERT_FALSE(inner->MotionTransformation.Get().IsIdentity());
    ASSERT_FALSE(inner->AppliedMotion.Get().IsIdentity());
    expectFollowing("both moved");
    Set(*outer, Fixture::Rotation, 45.0f);
    Settle();
    expectFollowing("only the outer fixture moved");
    Set(*inner, Fixture::MotionX, -0.5f);
    Settle();
    expectFollowing("only the inner fixture's channels moved");
    // A new follower takes the current motion when its reference is set. There is no Settle before
    // the check, because no control changed and nothing would queue a recompute.
    const TestObject* late = AddFollower(inner);
    EXPECT_TRUE(late->MotionTransformation.Get() == object->MotionTransformation.Get()) << "a new follower";
    // Undoing the inner fixture's reference stops its own motion: the followers keep only its applied one.
    project->GetUndo().Undo();
    ASSERT_EQ(inner->Object::MotionFixture.Get(), nullptr);
    EXPECT_TRUE(inner->MotionTransformation.Get().IsIdentity());
    expectFollowing("after the undo");
    EXPECT_TRUE(object->MotionTransformation.Get() == inner->AppliedMotion.Get());
}

// The same two bits are clear on the fixture alone and set once an object refers to it, so the
// follower is what makes the difference. A reference is enough; the fixture need not have moved.
TEST_F(MotionFixtures, AFollowedFixtureCanNeitherBePlacedNorDeleted)
{
    MotionFixture* fixture = AddFixture();
    OperationsMask alone;
    fixture->GetOperationsMask(alone);
    EXPECT_FALSE(alone.IsSet(OperationsMask::SelectMotionControlled));
    EXPECT_FALSE(alone.IsSet(OperationsMask::PlacementMode + 1));
    AddFollower(fixture);
    OperationsMask followed;
    fixture->GetOperationsMask(followed);
    EXPECT_TRUE(followed.IsSet(OperationsMask::SelectMotionControlled));
    EXPECT_TRUE(followed.IsSet(OperationsMask::PlacementMode + 1));
    EXPECT_TRUE(followed.IsSet(OperationsMask::DeleteSelection + 1));
}

// A linear motion spans from the position to the position plus its ranges, (10, 0, 0) to (12, 3,
// 4). A rotation covers a flat square of 1 m each way, and a construct motion a cube of 0.5 m each
// way; both ignore the ranges, which are set to 2, 3 and 4 here to show it.
TEST_F(MotionFixtures, TheExtentCoversWhatTheTypeMoves)
{
    struct Case
    {
        std::int32_t type;
        Vector3f low;
        Vector3f high;
    };
    // Standing at (10, 0, 0) with ranges 2, 3, 4.
    const Case cases[] = {{MotionFixture::LinearMotion, {10, 0, 0}, {12, 3, 4}},
                          {MotionFixture::RotationMotion, {9, 0, -1}, {11, 0, 1}},
                          {MotionFixture::ConstructMotion, {9.5f, -0.5f, -0.5f}, {10.5f, 0.5f, 0.5f}}};
    for (const Case& c : cases)
    {
        MotionFixture* fixture = AddFixture(c.type, Matrix4f::Translation(10, 0, 0));
        fixture->XRange.Set(2.0f, false);
        fixture->YRange.Set(3.0f, false);
        fixture->ZRange.Set(4.0f, false);
        const Extent extent = fixture->GetExtent(0, Matrix4f::Identity, 0, 0, nullptr, nullptr);
        ASSERT_TRUE(extent.Valid) << c.type;
        EXPECT_EQ(extent.Min, c.low) << c.type;
        EXPECT_EQ(extent.Max, c.high) << c.type;
    }
}

// The value 2 differs from every default in the list (1, 0, 360 and 0), so each Set is a real
// change and must announce itself exactly once. The weight has no part in the shape and announces
// nothing of the kind.
TEST_F(MotionFixtures, RangeAndOriginChangesAnnounceAGeometryChange)
{
    MotionFixture* fixture = AddFixture();
    FixtureTesting::CodeRecorder codes(*fixture);
    for (DocumentProperty<float>* value : {&fixture->XRange, &fixture->ZOrigin, &fixture->AlphaRange,
                                           &fixture->AlphaOrigin})
    {
        value->Set(2.0f, true);
        EXPECT_EQ(codes.TakeCount(Object::GeometryChanged), 1);
    }
    fixture->Weight.Set(3.0f, false);
    EXPECT_EQ(codes.TakeCount(Object::GeometryChanged), 0);
}

// Counts a visit at both levels. The motion override passes on to the base class, whose default
// hands the fixture to VisitFixture; without that call the second counter would stay at 0.
struct VisitRecorder : ProjectVisitor
{
    void VisitMotionFixture(MotionFixture* fixture) override
    {
        ++motion;
        ProjectVisitor::VisitMotionFixture(fixture);
    }
    void VisitFixture(Fixture*) override { ++fixtures; }
    int motion = 0;
    int fixtures = 0;
};

TEST_F(MotionFixtures, TheVisitFallsToTheFixtureVisit)
{
    MotionFixture* fixture = AddFixture();
    VisitRecorder visitor;
    EXPECT_TRUE(fixture->Accept(visitor));
    EXPECT_EQ(visitor.motion, 1);
    EXPECT_EQ(visitor.fixtures, 1);
}

// A clone is a new fixture outside the document and takes the type along with the values. Copying
// onto a fixture that already exists keeps that fixture's type.
TEST_F(MotionFixtures, AClonesValuesAreTheOriginalsWithoutUndo)
{
    MotionFixture* fixture = AddFixture(MotionFixture::RotationMotion, Matrix4f::Translation(1, 2, 3));
    fixture->YRange.Set(5.0f, false);
    fixture->AlphaOrigin.Set(15.0f, false);
    MotionConstructBinding binding;
    binding.path = Core::Types::String(u"PSN/4");
    fixture->MotionConstruct.Set(binding, false);
    // The clone is never added to the project, so the test owns it and frees it.
    std::unique_ptr<Selectable> clone(fixture->Clone(project.get()));
    auto* copy = dynamic_cast<MotionFixture*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Type, MotionFixture::RotationMotion);
    EXPECT_EQ(copy->YRange.Get(), 5.0f);
    EXPECT_EQ(copy->AlphaOrigin.Get(), 15.0f);
    EXPECT_EQ(copy->MotionConstruct.Get().path.ToUtf8String(), "PSN/4");
    EXPECT_EQ(copy->Transformation.Get(), fixture->Transformation.Get());
    // Replacing copies the values but not the type.
    MotionFixture* other = AddFixture();
    other->CopyProperties(*fixture);
    EXPECT_EQ(other->Type, MotionFixture::LinearMotion);
    EXPECT_EQ(other->YRange.Get(), 5.0f);
    EXPECT_EQ(other->MotionConstruct.Get().path.ToUtf8String(), "PSN/4");
    // Holds for the clone and also for the copy onto a fixture in the document: this fixture's
    // CopyProperties records no undo group.
    EXPECT_EQ(project->GetUndo().GetUndoGroupCount(), 0u);
}

} // namespace
