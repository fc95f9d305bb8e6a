// The water-jet fixture: the nozzle it hands its water source from its pump, throttle, pan and tilt and its
// placement, the drops it takes back, its controls and values.

#include "Model/Base/FixtureTesting.h"

#include "Model/Base/Project/Project.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Base/Fixtures/WaterJetFixture.h"
#include "Model/RealTime/Manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <string>

namespace
{

using namespace Model::Base;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using Model::RealTime::WaterSource;

// Drives water jets through their controls and checks the nozzle that reaches each jet's
// WaterSource. Pump, throttle, pan and tilt go into the mechanical simulation; a mechanical pass
// and a drain of the deferral queue turn them, with the placement and the height, into a velocity
// and a position for the source. The source exists only while the jet is in the project, so tests
// reach it after AddJet. The drops travel the other way: a particle pass computes them and the jet
// copies them out.
constexpr float Degree = std::numbers::pi_v<float> / 180.0f;
// The speed that reaches 5 m: the square root of 98.0665.
constexpr float FiveMetreSpeed = 9.9029f;

// The tolerance of a millimetre per second leaves room for FiveMetreSpeed, which is written with
// four decimals.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, const std::string& what, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

class WaterJets : public testing::Test
{
protected:
    // Created without a communication manager: a jet takes its input from channels and controls,
    // and these tests feed both directly.
    void SetUp() override
    {
        project = Project::Create(nullptr, &realTime);
        ASSERT_NE(project, nullptr);
    }
    void TearDown() override { project.reset(); }

    // The placement is written before the jet is added, because attaching creates the water source
    // and sets it from the jet.
    WaterJetFixture* AddJet(const Matrix4f& placement = Matrix4f::Identity)
    {
        auto* jet = new WaterJetFixture(project.get());
        *jet->Transformation.GetValuePointer() = placement;
        project->Objects.AddWithoutUndo(jet);
        return jet;
    }
    // Pump and throttle (0 to 1), pan and tilt (-1 to 1), then one mechanical pass and the document thread.
    void Drive(WaterJetFixture& jet, float pump, float throttle, float pan = 0.0f, float tilt = 0.0f)
    {
        ASSERT_TRUE(jet.SetControlValue(Fixture::Pump, 0, pump, 0, nullptr));
        // The throttle is fed to the simulation as a channel event on cell 2, the way a patched
        // controller channel would arrive, while the other three go through the controls. It works
        // in reverse: 0 is fully open and 1 is closed.
        FixtureControllerCommand throttleChannel;
        throttleChannel.Kind = 200;
        throttleChannel.FirstCell = throttleChannel.LastCell = 2;
        jet.GetMechanicalSimulation().ApplyEvent(throttleChannel, throttle);
        ASSERT_TRUE(jet.SetControlValue(Fixture::Pan, 0, pan, 0, nullptr));
        ASSERT_TRUE(jet.SetControlValue(Fixture::Tilt, 0, tilt, 0, nullptr));
        // The pass notices the changed values and queues the update; the drain hands the new
        // nozzle to the source. Before both have run, the source still has the old velocity.
        realTime.ProcessMechanics();
        project->GetDeferralQueue()->Drain();
    }

    // Declared first so that it outlives the project, which holds a pointer to it.
    Model::RealTime::Manager realTime;
    std::unique_ptr<Project> project;
};

// The source and its entry in the real-time manager come with attaching and go with detaching. A
// source left behind would go on being counted and simulated for a jet that is no longer in the
// document.
TEST_F(WaterJets, ANewJetHasItsDefaultsAndASourceOnlyWhileAttached)
{
    auto jet = std::make_unique<WaterJetFixture>(project.get());
    EXPECT_EQ(jet->GetTypeId(), 0x90000);
    EXPECT_EQ(jet->GetFixtureKind(), Fixture::WaterJetFixtureKind);
    EXPECT_EQ(jet->VerticalHeight.Get(), 5.0f);
    EXPECT_EQ(jet->Diameter.Get(), 0.02f);
    EXPECT_EQ(jet->FloorOffset.Get(), 0.0f);
    EXPECT_EQ(jet->PanRange.Get(), 360.0f);
    EXPECT_EQ(jet->TiltRange.Get(), 110.0f);
    EXPECT_EQ(jet->GetWaterSource(), nullptr);
    // From here on the project holds the jet, so the unique pointer has to give it up before the
    // jet is added.
    WaterJetFixture* attached = jet.release();
    project->Objects.AddWithoutUndo(attached);
    ASSERT_NE(attached->GetWaterSource(), nullptr);
    EXPECT_EQ(realTime.GetParticleSystemCount(), 1u);
    EXPECT_EQ(attached->GetWaterSource()->GetDiameter(), 0.02f) << "set from the jet on attach";
    project->Objects.RemoveAt(0);
    EXPECT_EQ(attached->GetWaterSource(), nullptr);
    EXPECT_EQ(realTime.GetParticleSystemCount(), 0u);
}

// The speed is the full speed times the pump times one minus the throttle, so pump 1 with throttle
// 0.5 gives half. Tilt 1 is half of the 110 degree range, 55 degrees, which splits the speed into
// about 5.68 up and 8.11 sideways. Pan 0.5 is -90 degrees about y, which takes the sideways part
// from +z to -x.
TEST_F(WaterJets, TheVelocityFromPumpThrottlePanAndTilt)
{
    struct Case
    {
        const char* name;
        float pump, throttle, pan, tilt;
        Vector3f expected;
    };
    const float s = FiveMetreSpeed;
    const float c55 = std::cos(55 * Degree), s55 = std::sin(55 * Degree);
    const Case cases[] = {
        {"pump off", 0, 0, 0, 0, {0, 0, 0}},
        {"throttle closed", 1, 1, 0, 0, {0, 0, 0}},
        {"straight up at full flow", 1, 0, 0, 0, {0, s, 0}},
        {"half pump, half throttle", 1, 0.5f, 0, 0, {0, s / 2, 0}},
        // Tilt +1 (55 degrees about x, y towards z), then pan +1 (-180 degrees about y).
        {"tilt +1", 1, 0, 0, 1, {0, s * c55, s * s55}},
        {"pan +1, tilt +1", 1, 0, 1, 1, {0, s * c55, -s * s55}},
        {"pan +0.5, tilt +1", 1, 0, 0.5f, 1, {-s * s55, s * c55, 0}},
    };
    for (const Case& c : cases)
    {
        WaterJetFixture* jet = AddJet();
        Drive(*jet, c.pump, c.throttle, c.pan, c.tilt);
        ExpectNear(jet->GetWaterSource()->GetVelocity(), c.expected, c.name);
    }
}

// Only the rotation of the placement acts on the direction. If the scale of 3 got through, the
// speed would triple and the jet would rise ninefold, since the height grows with the square of
// the speed.
TEST_F(WaterJets, TheJetFollowsThePlacementWithoutItsScale)
{
    // Turned a quarter about z (up goes to -x) and stretched threefold: the same speed, along the turned up axis.
    WaterJetFixture* jet =
        AddJet(Matrix4f::Translation(1, 2, 3) * Matrix4f::RotationZ(90 * Degree) * Matrix4f::Scaling(3, 3, 3));
    Drive(*jet, 1, 0);
    WaterSource* source = jet->GetWaterSource();
    ExpectNear(source->GetVelocity(), Vector3f(-FiveMetreSpeed, 0, 0), "turned");
    ExpectNear(source->GetPosition(), Vector3f(1, 2, 3), "the nozzle");
}

// The speed is the square root of 2 g h: 20 m is four times the default height and needs twice the
// speed. Zero, negative, infinite and not-a-number heights all give a speed of 0, so no bad value
// gets into the particle simulation.
TEST_F(WaterJets, TheHeightGivesTheSpeedAndBadHeightsGiveNoFlow)
{
    struct Case
    {
        float height;
        float speed;
    };
    const Case cases[] = {{5.0f, FiveMetreSpeed},
                          {0.0f, 0.0f},
                          {-2.0f, 0.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                          {std::numeric_limits<float>::infinity(), 0.0f},
                          {20.0f, 2 * FiveMetreSpeed}};
    for (const Case& c : cases)
    {
        WaterJetFixture* jet = AddJet();
        jet->VerticalHeight.Set(c.height, false);
        Drive(*jet, 1, 0);
        // The jet stands upright with the pump on and the throttle open, so the y component is the
        // whole speed.
        const Vector3f v = jet->GetWaterSource()->GetVelocity();
        EXPECT_TRUE(std::isfinite(v.y)) << c.height;
        EXPECT_NEAR(v.y, c.speed, 1e-3f) << c.height;
    }
}

// The emission clock starts when the flow goes from off to on and is left alone while the jet
// runs. Restarting it at every change of the pump would begin the stream anew each time.
TEST_F(WaterJets, SwitchingOnRestartsTheEmissionClockAndTheFloorLiesBelowTheNozzle)
{
    // With the time frozen, the start time can be compared exactly.
    realTime.FreezeTime(5000);
    WaterJetFixture* jet = AddJet(Matrix4f::Translation(0, 3, 0));
    jet->FloorOffset.Set(2.0f, false);
    WaterSource* source = jet->GetWaterSource();
    EXPECT_EQ(source->GetFloorLevel(), 1.0f) << "an offset of 2 below a nozzle at 3";
    EXPECT_EQ(source->GetEmissionStartTime(), 0u);
    // Clears what attaching the jet may have raised, so the flag found below was set by switching
    // the pump on.
    source->GetManager()->GetParticleWorkFlag().store(0);
    Drive(*jet, 1, 0);
    EXPECT_EQ(source->GetEmissionStartTime(), 5000u);
    EXPECT_EQ(source->GetManager()->GetParticleWorkFlag().load(), 1);
    // A change of a running jet keeps the clock.
    realTime.FreezeTime(6000);
    Drive(*jet, 0.5f, 0);
    EXPECT_EQ(source->GetEmissionStartTime(), 5000u);
    // The same state again hands over nothing.
    source->GetManager()->GetParticleWorkFlag().store(0);
    // All four inputs equal the previous ones, so the pass finds no change, the source is not
    // touched and no particle work is asked for.
    Drive(*jet, 0.5f, 0);
    EXPECT_EQ(source->GetManager()->GetParticleWorkFlag().load(), 0);
    EXPECT_FALSE(jet->IsUpdatePending());
}

// The jet is switched on at 1000 ms and the particles are computed at 1500 ms, so the oldest drops
// are half a second old. At 9.9 m/s upwards a drop climbs for about one second, so none can have
// fallen back below the nozzle yet.
TEST_F(WaterJets, TheDropsComeBackToTheJet)
{
    realTime.FreezeTime(1000);
    WaterJetFixture* jet = AddJet(Matrix4f::Translation(0, 1, 0));
    Drive(*jet, 1, 0);
    realTime.FreezeTime(1500);
    ASSERT_TRUE(realTime.ProcessParticles());
    // The buffer is larger than the number of drops, which the comparison with the source's own
    // count confirms. A smaller one would cut the copy short.
    std::unique_ptr<WaterJetFixture::ParticleState[]> drops(new WaterJetFixture::ParticleState[20000]);
    const WaterJetFixture::ParticleCopy copy = jet->CopyParticles(drops.get(), 20000);
    EXPECT_EQ(copy.count, jet->GetWaterSource()->GetParticleCount());
    ASSERT_GT(copy.count, 0u);
    // One particle pass has run, so this is the first generation; a reader can compare the number
    // to tell new drops from ones it already has.
    EXPECT_EQ(copy.generation, 1u);
    EXPECT_GT(copy.radius, 0.0f);
    for (std::uint32_t i = 0; i < copy.count; ++i)
        ASSERT_GE(drops[i].y, 1.0f) << "rising for half a second from the nozzle at 1 m";
    // A smaller room takes what fits.
    EXPECT_EQ(jet->CopyParticles(drops.get(), 3).count, 3u);
}

// Pan, tilt and pump read back as they were set, in -1 to 1 or 0 to 1 and not in degrees. Unlike
// the motion fixture, the jet refuses the kinds it does not use for writing as well as for
// reading.
TEST_F(WaterJets, Controls)
{
    WaterJetFixture* jet = AddJet();
    float value = -5.0f;
    // Until a mechanical pass has run there is no position to report, so even a kind the jet
    // serves is refused and the output stays as it was.
    EXPECT_FALSE(jet->GetControlValue(Fixture::Pan, 0, value)) << "nothing applied yet";
    EXPECT_EQ(value, -5.0f);
    Drive(*jet, 0.75f, 0, -0.5f, 0.25f);
    struct Case
    {
        std::int32_t kind;
        bool served;
        float value;
    };
    const Case cases[] = {{Fixture::Pan, true, -0.5f},      {Fixture::Tilt, true, 0.25f},
                          {Fixture::Pump, true, 0.75f},     {Fixture::MotionX, false, 0.0f},
                          {Fixture::Rotation, false, 0.0f}, {Fixture::Dimmer, false, 0.0f}};
    for (const Case& c : cases)
    {
        float read = 0.0f;
        EXPECT_EQ(jet->GetControlValue(c.kind, 0, read), c.served) << c.kind;
        if (c.served)
        {
            EXPECT_NEAR(read, c.value, 1e-6f) << c.kind;
        }
        EXPECT_EQ(jet->SetControlValue(c.kind, 0, 0.5f, 0, nullptr), c.served) << c.kind;
    }
}

// As with the motion fixture's rotation, the scale is 360 divided by the range, 2 for 180 degrees,
// and 1 for a range of 0. The values are exact in binary, so they are compared without a
// tolerance.
TEST_F(WaterJets, ThePanAxisIsBuiltFromPanRange)
{
    WaterJetFixture* jet = AddJet();
    for (const auto& [range, scale] : {std::pair{360.0f, 1.0f}, {180.0f, 2.0f}, {0.0f, 1.0f}})
    {
        jet->PanRange.Set(range, false);
        auto& mechanical = jet->GetMechanicalSimulation();
        // Held for one round of the loop only, so the next change of the range is made with the
        // lock free.
        Core::Concurrency::ScopedCriticalSection guard(mechanical.GetLock());
        const auto& parameters = mechanical.GetParameters();
        ASSERT_EQ(parameters.GetAxisCount(), 1u);
        EXPECT_EQ(parameters.GetChannelCount(), 2u);
        EXPECT_EQ(parameters.Axes[0].Pan.TurnScale, scale) << range;
        EXPECT_EQ(parameters.Axes[0].Pan.Mode47, 1);
        EXPECT_EQ(parameters.Axes[0].Pan.MinTime, 0.1f);
        EXPECT_EQ(parameters.Axes[0].Tilt.MinTime, 0.1f);
        EXPECT_EQ(parameters.Axes[0].Tilt.Mode47, 0);
    }
}

// A clone is a new jet and leaves the undo list alone. Copying onto a jet in the document is an
// edit the user can take back, and all its values share one group, so one Undo restores both the
// height of 5 and the offset of 0.
TEST_F(WaterJets, CopiesRecordUndoStepsAndClonesDoNot)
{
    WaterJetFixture* jet = AddJet();
    jet->VerticalHeight.Set(7.0f, false);
    jet->FloorOffset.Set(0.5f, false);
    std::unique_ptr<Selectable> clone(jet->Clone(project.get()));
    auto* copy = dynamic_cast<WaterJetFixture*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->VerticalHeight.Get(), 7.0f);
    EXPECT_EQ(copy->FloorOffset.Get(), 0.5f);
    EXPECT_EQ(project->GetUndo().GetUndoGroupCount(), 0u);
    WaterJetFixture* other = AddJet();
    other->CopyProperties(*jet);
    EXPECT_EQ(other->VerticalHeight.Get(), 7.0f);
    ASSERT_EQ(project->GetUndo().GetUndoGroupCount(), 1u);
    project->GetUndo().Undo();
    EXPECT_EQ(other->VerticalHeight.Get(), 5.0f);
    EXPECT_EQ(other->FloorOffset.Get(), 0.0f);
}

// A copy changes values held at three levels: the object's, the fixture's and the jet's. They must
// land in one undo group, because a split would leave the target half restored after a single
// Undo.
TEST_F(WaterJets, OneUndoTakesBackTheFixturePartOfACopyWithTheJetsValues)
{
    WaterJetFixture* jet = AddJet(Matrix4f::Translation(4, 0, 1));
    jet->Note.Set(Core::Types::String(u"stage left"), false);
    jet->Channel.Set(12, false);
    jet->Circuit.Set(Core::Types::String(u"W2"), false);
    jet->VerticalHeight.Set(7.0f, false);
    // The fields read as text: the object's, the fixture's and one of the jet's own.
    struct Field
    {
        const char* name;
        std::function<std::string(const WaterJetFixture&)> read;
    };
    // Every value is turned into text so that one loop can compare matrices, strings and numbers
    // alike. Element 12 of the matrix is the x translation, 4 for the source jet and 0 for a new
    // one.
    const Field fields[] = {
        {"Transformation", [](const WaterJetFixture& j) { return std::to_string(j.Transformation.Get()[12]); }},
        {"Note", [](const WaterJetFixture& j) { return j.Note.Get().ToUtf8String(); }},
        {"Channel", [](const WaterJetFixture& j) { return std::to_string(j.Channel.Get()); }},
        {"Circuit", [](const WaterJetFixture& j) { return j.Circuit.Get().ToUtf8String(); }},
        {"VerticalHeight", [](const WaterJetFixture& j) { return std::to_string(j.VerticalHeight.Get()); }},
    };
    const auto expectFields = [&](const WaterJetFixture& target, const WaterJetFixture& like, const char* what) {
        for (const Field& field : fields)
            EXPECT_EQ(field.read(target), field.read(like)) << what << ": " << field.name;
    };

    WaterJetFixture* other = AddJet();
    // A fresh jet outside the document stands for the target's state before the copy, as the
    // target was added with nothing but defaults.
    std::unique_ptr<WaterJetFixture> before(new WaterJetFixture(project.get()));
    // Each field has to differ beforehand; one that was equal from the start would pass both the
    // copy and the undo check without being copied.
    for (const Field& field : fields)
        ASSERT_NE(field.read(*other), field.read(*jet)) << field.name;
    other->CopyProperties(*jet);
    expectFields(*other, *jet, "after the copy");
    ASSERT_EQ(project->GetUndo().GetUndoGroupCount(), 1u);
    project->GetUndo().Undo();
    expectFields(*other, *before, "after the undo");
    project->GetUndo().Redo();
    expectFields(*other, *jet, "after the redo");

    // A jet outside the document takes the values and records nothing.
    const std::size_t steps = project->GetUndo().GetUndoStepCount();
    std::unique_ptr<WaterJetFixture> detached(new WaterJetFixture(project.get()));
    detached->CopyProperties(*jet);
    expectFields(*detached, *jet, "detached");
    EXPECT_EQ(project->GetUndo().GetUndoStepCount(), steps);
}

// Height and floor offset shape the stream and announce a geometry change. The diameter does not,
// yet it still reaches the water source directly, without a mechanical pass or a drain.
TEST_F(WaterJets, HeightAndFloorAnnounceAGeometryChangeAndTheVisitFallsToTheFixtures)
{
    WaterJetFixture* jet = AddJet();
    FixtureTesting::CodeRecorder codes(*jet);
    jet->VerticalHeight.Set(6.0f, false);
    EXPECT_EQ(codes.TakeCount(Object::GeometryChanged), 1);
    jet->FloorOffset.Set(1.0f, false);
    EXPECT_EQ(codes.TakeCount(Object::GeometryChanged), 1);
    jet->Diameter.Set(0.03f, false);
    EXPECT_EQ(codes.TakeCount(Object::GeometryChanged), 0);
    EXPECT_EQ(jet->GetWaterSource()->GetDiameter(), 0.03f);

    // The jet's visit passes to the base class, which falls back to VisitFixture, so a visitor
    // that knows only general fixtures meets jets too. Both counters at 1 show that neither step
    // is skipped or run twice.
    struct Visits : ProjectVisitor
    {
        void VisitWaterJetFixture(WaterJetFixture* fixture) override
        {
            ++jets;
            ProjectVisitor::VisitWaterJetFixture(fixture);
        }
        void VisitFixture(Fixture*) override { ++fixtures; }
        int jets = 0;
        int fixtures = 0;
    } visits;
    EXPECT_TRUE(jet->Accept(visits));
    EXPECT_EQ(visits.jets, 1);
    EXPECT_EQ(visits.fixtures, 1);
}

} // namespace
