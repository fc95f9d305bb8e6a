// Water sources stepped by the manager's particle pass. The clock is the manager's frozen time, moved on by each
// step, so every run is the same: the jets' flight is checked against ballistics (apex, range), the floor, the slot
// count, the hand-over to the owner and the emission start.

#include "Model/RealTime/Manager.h"
#include "Model/RealTime/WaterSource.h"
#include "Platform/System/Time.h"
#include "RealTimeTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace
{

using namespace RealTimeTesting;
using Core::Types::Composite::Vector3f;
using Model::RealTime::WaterSource;
using Model::RealTime::WaterSourceHandler;
using Particles = std::vector<WaterSource::ParticleState>;

constexpr float Pi = 3.14159265358979f;
// The expected apex and range are computed from this value, so it has to agree with the gravity
// the source steps with to well within the 1 and 2 percent tolerances below.
constexpr float G = 9.80665f;

// Takes the particles the way a water-jet fixture does: every hand-over copies them all.
class CopyingHandler : public WaterSourceHandler
{
public:
    // Runs inside the manager's pass, on whichever thread does that pass. The fields are
    // overwritten at each hand-over, so a test that reads them after a pass without one still sees
    // the particles of the last hand-over.
    void HandleParticles(WaterSource& source) override
    {
        ++calls;
        thread = Platform::System::GetCurrentThreadId();
        // Taken before GetParticles is called, so that a lock held during that call cannot be
        // mistaken for one the pass already held.
        sourceLockHeld = !FreeForOthers(source.GetLock());
        // GetParticles needs room for the full capacity. The vector is cut to the reported count
        // afterwards, so a hand-over of no drops leaves it empty, which the test of the last
        // falling drops relies on.
        particles.resize(WaterSource::Capacity);
        std::uint32_t count = 0;
        source.GetParticles(particles.data(), WaterSource::Capacity, count, centre, radius);
        particles.resize(count);
        // Runs last, so the action sees the particles of this very hand-over. The check is needed
        // because calling an empty std::function throws.
        if (action)
            action();
    }

    // Counts over the handler's whole life and is not reset between runs, so a test has to add up
    // the hand-overs of all its Run calls.
    int calls = 0;
    std::uint32_t thread = 0;
    bool sourceLockHeld = false;
    Particles particles;
    Vector3f centre;
    float radius = 0.0f;
    // Called from within the hand-over: an action that blocks also holds up the pass that called
    // it.
    std::function<void()> action;
};

// A manager whose clock the test moves: each Step advances the frozen time and runs one particle pass.
struct Jet
{
    // The source joins the manager first, then the clock is frozen at the start time, before a
    // test can run a pass.
    Jet() : source(&manager, &handler) { manager.FreezeTime(time); }

    // Switches the nozzle on now, as a water-jet fixture does: the emission start first, then the velocity.
    void SwitchOn(const Vector3f& velocity, float floor)
    {
        // The velocity is what turns the nozzle on, so it goes last, when the floor and the start
        // time it will emit with are already in place.
        source.SetFloorLevel(floor);
        source.SetEmissionStartTime(time);
        source.SetVelocity(velocity);
    }

    // Runs passes of the given length until the duration has passed; calls check after each one.
    template <typename Check> void Run(float seconds, std::uint32_t step, Check check)
    {
        // The duration is cut to whole milliseconds and filled up with whole steps: 0.5 s in steps
        // of 16 gives 32 passes and moves the clock by 512 ms, while 0.016 s gives exactly one
        // pass. A step of 0 would not end.
        for (std::uint32_t elapsed = 0; elapsed < std::uint32_t(seconds * 1000.0f); elapsed += step)
        {
            // The clock moves before the pass, so that the pass finds a full step of time to
            // simulate. The time is kept in the member, so consecutive runs carry on from one
            // another.
            time += step;
            manager.FreezeTime(time);
            manager.ProcessParticles();
            check();
        }
    }
    void Run(float seconds, std::uint32_t step = 16)
    {
        Run(seconds, step, [] {});
    }

    Manager manager;
    CopyingHandler handler;
    // In milliseconds. Tests may move it on by hand, but have to pass it to FreezeTime for the
    // manager to see it.
    std::uint32_t time = 100000;
    // Declared after the manager and the handler because it is given pointers to both: members are
    // built in this order and destroyed in reverse, so the source goes first.
    WaterSource source;
};

// A unit vector with y up: elevation is measured from the horizontal plane, azimuth from +x
// towards +z. Elevation 30 and azimuth 90 give about (0, 0.5, 0.87).
Vector3f Direction(float elevationDegrees, float azimuthDegrees)
{
    const float e = elevationDegrees * Pi / 180.0f;
    const float a = azimuthDegrees * Pi / 180.0f;
    return Vector3f(std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a));
}

TEST(RealTimeWaterSource, AVerticalJetRisesToTheSquareOfItsSpeedOverTwiceGravity)
{
    struct Case
    {
        float speed;
        float diameter;
        Vector3f nozzle;
    };
    // The expected heights are about 5.0, 0.82 and 11.5 m. Diameter and nozzle position vary too,
    // since neither may change how high a drop rises above its nozzle.
    const Case cases[] = {
        {9.9029f, 0.02f, {0, 0, 0}}, // the 5 m jet of a water-jet fixture at full flow
        {4.0f, 0.05f, {3, 1.5f, -2}},
        {15.0f, 0.01f, {-10, 4, 7}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "speed " << c.speed << ", diameter " << c.diameter);
        Jet jet;
        jet.source.SetPosition(c.nozzle);
        jet.source.SetDiameter(c.diameter);
        // The floor lies a metre under the nozzle, so drops are not ended at the height where they
        // start.
        jet.SwitchOn(Vector3f(0, c.speed, 0), c.nozzle.y - 1.0f);
        float apex = -std::numeric_limits<float>::infinity();
        // A drop rises for speed / G seconds and is back at the nozzle after twice that, so 2.5
        // times covers the whole flight of the first drops: about 2.5 s for the first case.
        jet.Run(2.5f * c.speed / G, 16, [&] {
            for (const auto& p : jet.handler.particles)
                apex = std::max(apex, p.y - c.nozzle.y);
        });
        const float expected = c.speed * c.speed / (2.0f * G);
        EXPECT_NEAR(apex, expected, 0.01f * expected);
    }
}

// With the floor at the nozzle's height the range is speed^2 * sin(2 * elevation) / G, whatever
// the azimuth: 10 m/s at 45 degrees gives 100 / 9.80665, about 10.2 m.
TEST(RealTimeWaterSource, AnAngledJetLandsAtTheBallisticRangeAndNeverBelowTheFloor)
{
    struct Case
    {
        float speed;
        float elevation;
        float azimuth;
    };
    const Case cases[] = {{10.0f, 45.0f, 0.0f}, {8.0f, 30.0f, 90.0f}, {12.0f, 60.0f, 225.0f}, {6.0f, 75.0f, 300.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "speed " << c.speed << ", elevation " << c.elevation << ", azimuth "
                                          << c.azimuth);
        Jet jet;
        const Vector3f nozzle(1.0f, 2.0f, -3.0f);
        jet.source.SetPosition(nozzle);
        jet.source.SetDiameter(0.02f);
        jet.source.SetFloorLevel(nozzle.y); // a flat floor at the nozzle's height
        jet.source.SetEmissionStartTime(jet.time);
        jet.source.SetVelocity(Direction(c.elevation, c.azimuth) * c.speed);
        float range = 0.0f;
        float lowest = std::numeric_limits<float>::infinity();
        // The longest flight is 2 * speed * sin(elevation) / G, under 2 * speed / G, so drops have
        // landed well before the end. The short step keeps the last position seen close to the
        // landing point: at 10 m/s and 45 degrees a drop moves about 28 mm across in 4 ms.
        jet.Run(3.0f * c.speed / G, 4, [&] {
            for (const auto& p : jet.handler.particles)
            {
                // The distance is taken in the horizontal plane, so the same check serves jets of
                // any azimuth.
                range = std::max(range, std::hypot(p.x - nozzle.x, p.z - nozzle.z));
                lowest = std::min(lowest, p.y);
            }
        });
        const float expected = c.speed * c.speed * std::sin(2.0f * c.elevation * Pi / 180.0f) / G;
        EXPECT_NEAR(range, expected, 0.02f * expected);
        EXPECT_GE(lowest, nozzle.y) << "no particle below the floor";
    }
}

TEST(RealTimeWaterSource, RaisingTheFloorEndsTheDropsBelowItAtTheNextStep)
{
    Jet jet;
    jet.SwitchOn(Vector3f(3.0f, 5.0f, 0.0f), -10.0f);
    // After 1.5 s the oldest drops are at 5 * 1.5 - 9.80665 * 1.5^2 / 2, about -3.5 m: under the
    // coming floor of -1 but above the present one of -10.
    jet.Run(1.5f);
    // The comparison is strict, so a drop lying exactly on the level does not count as below it.
    const auto below = [](const Particles& particles, float level) {
        return std::count_if(particles.begin(), particles.end(), [level](const auto& p) { return p.y < level; });
    };
    // Without drops under the new level the zero expected after the step would prove nothing.
    ASSERT_GT(below(jet.handler.particles, -1.0f), 0) << "drops fell past the new floor level";
    jet.source.SetFloorLevel(-1.0f);
    // A single pass has to be enough. The jet is still on, so the younger drops above the new
    // floor remain and the list is not empty.
    jet.Run(0.016f);
    EXPECT_EQ(below(jet.handler.particles, -1.0f), 0);
    EXPECT_FALSE(jet.handler.particles.empty());
}

TEST(RealTimeWaterSource, NeverMoreThanItsSlotsLive)
{
    Jet jet;
    // 1.5 * 20 / 0.001 = 30,000 drops a second, each flying about four seconds.
    jet.source.SetDiameter(0.001f);
    // At 20 m/s a drop needs about 4.1 s to come back to the nozzle, longer than the 3 s run, so
    // no slot is freed by landing while the source wants to emit about 90,000 drops.
    jet.SwitchOn(Vector3f(0, 20.0f, 0), -1.0f);
    std::uint32_t most = 0;
    jet.Run(3.0f, 16, [&] {
        EXPECT_LE(jet.source.GetParticleCount(), WaterSource::Capacity);
        // The peak is taken from what the handler received, so the full capacity has to arrive in
        // a hand-over as well as in the source's own count.
        most = std::max(most, std::uint32_t(jet.handler.particles.size()));
    });
    EXPECT_EQ(most, WaterSource::Capacity) << "the slots fill up and emission waits for free ones";
}

TEST(RealTimeWaterSource, ParticlesComeWithTheCentreAndRadiusOfTheirBounds)
{
    Jet jet;
    Particles storage(WaterSource::Capacity);
    WaterSource::ParticleState* buffer = storage.data();
    // The outputs start with values the call would not produce here, which shows what it writes
    // when there are no drops: count and radius become 0, the centre is left alone.
    std::uint32_t count = 7;
    Vector3f centre(1, 2, 3);
    float radius = 5.0f;
    jet.source.GetParticles(buffer, WaterSource::Capacity, count, centre, radius);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(radius, 0.0f);
    EXPECT_TRUE(centre == Vector3f(1, 2, 3)) << "no particle leaves the centre as it was";

    jet.source.SetPosition(Vector3f(2, 0, 0));
    jet.SwitchOn(Vector3f(4.0f, 6.0f, 0.0f), -5.0f);
    // At 0.8 s the oldest drops are still about 1.7 m above the nozzle, so none has reached the
    // floor and drops of many ages and sizes are in the copy.
    jet.Run(0.8f);
    jet.source.GetParticles(buffer, WaterSource::Capacity, count, centre, radius);
    ASSERT_GT(count, 10u);
    // The box starts from the first drop, not from the origin, which might lie outside it. This
    // needs at least one drop, as the assertion before ensures.
    Vector3f low = {buffer[0].x, buffer[0].y, buffer[0].z}, high = low;
    float largest = 0.0f;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const auto& p = buffer[i];
        low = Vector3f(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = Vector3f(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
        largest = std::max(largest, p.size);
        EXPECT_GT(p.size, 0.0f);
        // Density falls with the square of the growth from the starting size of 0.05: a drop grown
        // to 0.1 has density 0.25.
        EXPECT_NEAR(p.density, (0.05f / p.size) * (0.05f / p.size), 1e-5f) << "drops spread as they fly";
    }
    EXPECT_NEAR(centre.x, (low.x + high.x) / 2, 1e-4f);
    EXPECT_NEAR(centre.y, (low.y + high.y) / 2, 1e-4f);
    EXPECT_NEAR(centre.z, (low.z + high.z) / 2, 1e-4f);
    // The sphere reaches from the middle of the box to its corners, plus half the largest drop's
    // size, so that it holds the drops' full width and not just their centres.
    EXPECT_NEAR(radius, (high - low).Length() / 2 + largest / 2, 1e-4f);
    EXPECT_GT(largest, 0.05f) << "the oldest drops have grown";

    // A smaller buffer takes the first drops only.
    std::uint32_t few = 0;
    // The capacity argument sets the limit, not the real size of the storage behind the pointer,
    // which is far larger here.
    jet.source.GetParticles(buffer, 3, few, centre, radius);
    EXPECT_EQ(few, 3u);
}

TEST(RealTimeWaterSource, EveryCopyLengthGivesTheSameRecordsAndTheBoundsOfWhatItCopied)
{
    // Drops are copied a block at a time with a tail: every length around the blocks must give the first drops
    // of the whole copy bit for bit, each with density (start / size)^2, and the bounds of exactly those drops.
    Jet jet;
    jet.source.SetPosition(Vector3f(-1, 0.5f, 2));
    jet.SwitchOn(Vector3f(3.0f, 5.0f, -2.0f), -5.0f);
    // The nozzle speed is about 6.2 m/s, so at 1.5 * speed / 0.05 some 185 drops a second leave
    // it: about 110 by now, enough for the longest copy of 40.
    jet.Run(0.6f);
    Particles whole(WaterSource::Capacity);
    std::uint32_t count = 0;
    Vector3f centre;
    float radius = 0.0f;
    // The reference copy. No pass runs after it, so all the shorter copies below are taken from
    // the same drops in the same state.
    jet.source.GetParticles(whole.data(), WaterSource::Capacity, count, centre, radius);
    ASSERT_GT(count, 40u);
    for (std::uint32_t length = 1; length <= 40; ++length)
    {
        // One record more than the call is told about, filled with 7: if a block were written past
        // the given length, this last record would change.
        Particles part(length + 1, WaterSource::ParticleState{7, 7, 7, 7, 7});
        std::uint32_t copied = 0;
        jet.source.GetParticles(part.data(), length, copied, centre, radius);
        ASSERT_EQ(copied, length);
        EXPECT_EQ(part[length].x, 7.0f) << "nothing past the capacity is written, length " << length;
        // The extremes are kept in double so that the expected centre and radius are rounded to
        // float just once, at the end. They are compared exactly, and sums made in float could
        // differ in the last bit.
        double low[3] = {part[0].x, part[0].y, part[0].z}, high[3] = {low[0], low[1], low[2]};
        float largest = 0.0f;
        for (std::uint32_t i = 0; i < length; ++i)
        {
            const WaterSource::ParticleState& p = part[i];
            // Comparing the bytes is stricter than comparing values: it also tells 0 from -0.
            EXPECT_TRUE(std::memcmp(&p, &whole[i], sizeof p) == 0) << "drop " << i << " of length " << length;
            const float ratio = 0.05f / p.size;
            // Exact equality holds only while the source divides first and then squares in float;
            // another order of the same arithmetic may round differently.
            EXPECT_EQ(p.density, ratio * ratio) << "drop " << i << " of length " << length;
            const double point[3] = {p.x, p.y, p.z};
            for (int axis = 0; axis < 3; ++axis)
            {
                low[axis] = std::min(low[axis], point[axis]);
                high[axis] = std::max(high[axis], point[axis]);
            }
            largest = std::max(largest, p.size);
        }
        EXPECT_EQ(centre.x, float((low[0] + high[0]) / 2)) << "length " << length;
        EXPECT_EQ(centre.y, float((low[1] + high[1]) / 2)) << "length " << length;
        EXPECT_EQ(centre.z, float((low[2] + high[2]) / 2)) << "length " << length;
        const double dx = high[0] - low[0], dy = high[1] - low[1], dz = high[2] - low[2];
        EXPECT_EQ(radius, float(std::sqrt(dx * dx + dy * dy + dz * dz) / 2 + largest / 2.0)) << "length " << length;
    }
}

TEST(RealTimeWaterSource, AJetSwitchedOnEmitsNoBacklogOfTheTimeItWasOff)
{
    Jet jet;
    jet.SwitchOn(Vector3f(0, 8.0f, 0), -1.0f);
    jet.Run(0.5f);
    jet.source.SetVelocity(Vector3f(0, 0, 0));
    // A drop that leaves at 8 m/s falls to the floor 1 m under the nozzle after about 1.75 s, so 3
    // s empties the air.
    jet.Run(3.0f);
    ASSERT_EQ(jet.source.GetParticleCount(), 0u) << "the water of the first run has fallen";
    EXPECT_FALSE(jet.manager.ProcessParticles()) << "an idle jet is not stepped";

    // Off for ten seconds, then on again as a water-jet fixture switches it: start time first, then velocity.
    jet.time += 10000;
    jet.manager.FreezeTime(jet.time);
    // The clock has moved on by 10 s without a pass. At 240 drops a second that gap would be worth
    // 2,400 drops if emission were still counted from before it.
    jet.source.SetEmissionStartTime(jet.manager.GetTime());
    jet.source.SetVelocity(Vector3f(0, 8.0f, 0));
    jet.Run(0.016f);
    // 1.5 * 8 / 0.05 = 240 drops a second: about 4 in 16 ms.
    EXPECT_LE(jet.handler.particles.size(), 5u);
    EXPECT_GE(jet.handler.particles.size(), 3u);
    for (const auto& p : jet.handler.particles)
        EXPECT_LT(p.y, 8.0f * 0.016f + 0.01f) << "every drop left the nozzle within the last step";
}

TEST(RealTimeWaterSource, BadNozzleValuesEmitNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        Vector3f position;
        float diameter;
        Vector3f velocity;
        float floor;
    };
    // Each case spoils a single value and keeps the others good, so a failure points at that
    // value. A NaN floor matters because every comparison with NaN is false: no drop would count
    // as having fallen below it.
    const Case cases[] = {
        {"velocity NaN", {0, 0, 0}, 0.02f, {0, nan, 0}, -1.0f},
        {"velocity infinite", {0, 0, 0}, 0.02f, {inf, 5, 0}, -1.0f},
        {"position NaN", {nan, 0, 0}, 0.02f, {0, 5, 0}, -1.0f},
        {"position infinite", {0, -inf, 0}, 0.02f, {0, 5, 0}, -1.0f},
        {"diameter 0", {0, 0, 0}, 0.0f, {0, 5, 0}, -1.0f},
        {"diameter negative", {0, 0, 0}, -0.02f, {0, 5, 0}, -1.0f},
        {"diameter NaN", {0, 0, 0}, nan, {0, 5, 0}, -1.0f},
        {"diameter infinite", {0, 0, 0}, inf, {0, 5, 0}, -1.0f},
        {"floor NaN", {0, 0, 0}, 0.02f, {0, 5, 0}, nan},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Jet jet;
        jet.source.SetPosition(c.position);
        jet.source.SetDiameter(c.diameter);
        jet.SwitchOn(c.velocity, c.floor);
        // Checked before the first pass: the bad value has to be recognised from the settings
        // alone, not by a step that fails.
        EXPECT_FALSE(jet.source.IsEmitting());
        jet.Run(0.5f);
        EXPECT_EQ(jet.source.GetParticleCount(), 0u);
        EXPECT_FALSE(jet.manager.ProcessParticles()) << "nothing keeps the source stepping";
    }

    // A jet that goes bad stops emitting; the drops in the air still fall and end.
    Jet jet;
    jet.SwitchOn(Vector3f(0, 5.0f, 0), -1.0f);
    jet.Run(0.3f);
    ASSERT_GT(jet.source.GetParticleCount(), 0u);
    jet.source.SetVelocity(Vector3f(0, nan, 0));
    jet.Run(0.016f);
    const std::size_t flying = jet.handler.particles.size();
    EXPECT_GT(flying, 0u);
    // The last good drops left at 5 m/s and reach the floor after about 1.2 s, so 2 s is enough
    // for all of them to end.
    jet.Run(2.0f);
    EXPECT_EQ(jet.source.GetParticleCount(), 0u);
    EXPECT_TRUE(jet.handler.particles.empty()) << "the step that ended the last drops was handed over too";
}

TEST(RealTimeWaterSource, TheOwnerHearsOfEachStepWithDropsUnderTheSourcesLock)
{
    Jet jet;
    jet.source.SetFloorLevel(-0.5f);
    EXPECT_TRUE(jet.manager.ProcessParticles()) << "joining the list raised the work flag";
    EXPECT_EQ(jet.handler.calls, 0) << "no drops, nothing to hand over";
    EXPECT_FALSE(jet.manager.ProcessParticles());

    jet.source.SetEmissionStartTime(jet.time);
    jet.source.SetVelocity(Vector3f(0, 3.0f, 0));
    jet.Run(0.16f);
    // The run makes ten passes. At 1.5 * 3 / 0.05 = 90 drops a second about 1.4 fall to each pass,
    // so even the first has a drop to hand over.
    EXPECT_EQ(jet.handler.calls, 10);
    EXPECT_TRUE(jet.handler.sourceLockHeld);
    jet.source.SetVelocity(Vector3f(0, 0, 0));
    int calls = 0;
    // Counts the passes that leave drops alive. The pass that ends the last drop leaves none and
    // is not counted here, hence the separate 1 in the expectation; the idle passes after it add
    // nothing.
    jet.Run(3.0f, 16, [&] { calls += jet.source.GetParticleCount() != 0 ? 1 : 0; });
    EXPECT_EQ(jet.handler.calls, 10 + calls + 1) << "each step with drops, and the one that ended them";
}

TEST(RealTimeWaterSource, TheParticleThreadStepsAJetOnItsOwn)
{
    RushingClock clock;
    Manager manager(&clock);
    CopyingHandler handler;
    Gate handed;
    handler.action = [&] {
        // More than 20 drops take several steps to gather: at 120 a second about 0.17 s of the
        // manager's clock. A flight lasts about a second, so the count is reached before drops
        // begin to land.
        if (handler.particles.size() > 20)
            handed.Open();
    };
    WaterSource source(&manager, &handler);
    source.SetFloorLevel(-1.0f);
    ASSERT_TRUE(manager.Start());
    // The start comes from the manager's own clock, because here the test does not set the time
    // itself.
    source.SetEmissionStartTime(manager.GetTime());
    source.SetVelocity(Vector3f(0, 4.0f, 0));
    ASSERT_TRUE(handed.Wait());
    // The thread is stopped before the test reads what the handler recorded, since the passes
    // write those fields.
    manager.Stop();
    EXPECT_EQ(handler.thread, manager.GetParticleSystemsThread().GetThreadId());
    EXPECT_EQ(manager.GetParticleSystemsThread().GetName().ToUtf8String(), "Particle systems processing");
}

TEST(RealTimeWaterSource, ASourceThatGoesWaitsForThePassStepping)
{
    Manager manager;
    CopyingHandler holding;
    WaterSource held(&manager, &holding);
    auto leaving = std::make_unique<WaterSource>(&manager, nullptr);
    EXPECT_EQ(manager.GetParticleSystemCount(), 2u);
    held.SetFloorLevel(-1.0f);
    held.SetEmissionStartTime(manager.GetTime());
    held.SetVelocity(Vector3f(0, 4.0f, 0));
    leaving->SetVelocity(Vector3f(0, 4.0f, 0));
    manager.ProcessParticles();
    // This manager's clock is not frozen. In 30 ms a jet of 4 m/s owes about 3.6 drops, so the
    // next pass has something to hand over and reaches the action.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    Gate entered, release;
    // Parks the pass in the middle of its hand-over: the first gate tells the test that the pass
    // is there, the second keeps it there until the test lets go.
    holding.action = [&] {
        entered.Open();
        release.Wait();
    };
    // The pass needs a thread of its own, since it blocks in the action while this one goes on.
    // launch::async makes it start at once instead of waiting for get().
    std::future<bool> pass = std::async(std::launch::async, [&] { return manager.ProcessParticles(); });
    ASSERT_TRUE(entered.Wait());
    std::atomic<bool> gone{false};
    // Destroying the source is expected to block, so it happens on another thread; done here, it
    // would keep the test from ever opening the release gate.
    std::thread destroying([&] {
        leaving.reset();
        gone = true;
    });
    // Time enough for the destruction to finish if nothing held it back.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(gone.load()) << "the pass holds the particle list";
    holding.action = nullptr;
    release.Open();
    destroying.join();
    EXPECT_TRUE(pass.get());
    EXPECT_EQ(manager.GetParticleSystemCount(), 1u);

    // A source made without a manager is never stepped; one that outlives its manager no longer reaches it.
    WaterSource alone(nullptr, nullptr);
    EXPECT_EQ(alone.GetManager(), nullptr);
    auto shortLived = std::make_unique<Manager>();
    auto outliving = std::make_unique<WaterSource>(shortLived.get(), nullptr);
    // The manager goes first, against the usual order. The source has to lose its pointer to it,
    // so that the setter and the destructor below work without a manager.
    shortLived.reset();
    EXPECT_EQ(outliving->GetManager(), nullptr);
    outliving->SetVelocity(Vector3f(1, 1, 1));
    outliving.reset();
}

} // namespace
