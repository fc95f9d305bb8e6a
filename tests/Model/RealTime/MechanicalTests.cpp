/*
 * Checks how commands get into a mechanical under its lock and how the manager learns that there
 * is work. A batch goes through a lock holder, which enters the lock at the first command, fixes
 * one time for the batch, and raises the manager's work flag on leaving if something changed. A
 * single command goes through ApplyEvent, which raises the flag itself. The flag and the manager's
 * time matter once AddMechanical has registered the mechanical, and a first ProcessMechanics
 * clears the work that registering leaves behind. The last tests cover new parameters and the
 * light that Update computes.
 */
#include "Model/RealTime/Mechanical.h"

#include "Platform/System/Time.h"
#include "RealTimeTesting.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace
{

using namespace RealTimeTesting;
using Model::RealTime::MechanicalComponents;
using Model::RealTime::MechanicalLockHolder;
using Model::RealTime::MechanicalState;

class RealTimeMechanical : public ::testing::Test
{
protected:
    // Runs after the members below are built, so the fixture is ready. Tests start with four cells
    // and one emitter unless they set other parameters.
    RealTimeMechanical() { EXPECT_TRUE(fixture.mechanical.SetParameters(MechanicalParameters(4, 1, 1, 1, 1))); }

    // The order matters: the document takes the manager and the fixture takes the document, and
    // destruction runs the other way round, so neither outlives what it refers to.
    Manager manager;
    ServedDocument document{manager};
    Fixture fixture{&document};
};

TEST_F(RealTimeMechanical, ABatchEntersTheLockOnceAndRaisesTheWorkFlagWhenItLeaves)
{
    Mechanical& mechanical = fixture.mechanical;
    ASSERT_TRUE(manager.AddMechanical(&mechanical));
    manager.ProcessMechanics();
    // The flag has to be down first, or the 1 expected at the end would prove nothing about the
    // batch.
    ASSERT_EQ(manager.GetMechanicalWorkFlag().load(), 0);

    MechanicalLockHolder holder;
    EXPECT_EQ(mechanical.ApplyEventBatched(holder, Command(60), 1.0f), 0);
    EXPECT_EQ(holder.Get(), &mechanical) << "even a command that matches nothing holds the lock for the batch";
    EXPECT_FALSE(FreeForOthers(mechanical.GetLock()));
    // The result tells three cases apart: 2 for a command that changed something, 1 for one that
    // matched but found its value already set, as the repeat below does, and 0 for one that
    // matched nothing.
    EXPECT_EQ(mechanical.ApplyEventBatched(holder, Command(1, 1, 4), 0.5f), 2);
    EXPECT_EQ(mechanical.ApplyEventBatched(holder, Command(1, 1, 4), 0.5f), 1);
    EXPECT_EQ(mechanical.ApplyEventBatched(holder, Command(100, 2, 2), 0.25f), 2);
    EXPECT_FALSE(FreeForOthers(mechanical.GetLock()));
    EXPECT_TRUE(mechanical.IsChanged());
    EXPECT_EQ(manager.GetMechanicalWorkFlag().load(), 0) << "the flag waits until the lock is left";

    holder.Leave();
    EXPECT_TRUE(holder.IsEmpty());
    // Entered once, left once: the lock is free again.
    EXPECT_TRUE(FreeForOthers(mechanical.GetLock()));
    EXPECT_EQ(manager.GetMechanicalWorkFlag().load(), 1);
}

TEST_F(RealTimeMechanical, TheCommandsOfABatchShareOneTime)
{
    ASSERT_TRUE(manager.AddMechanical(&fixture.mechanical));
    MechanicalLockHolder holder;
    // An empty holder has time 0. The first command reads the clock, and Leave sets the time back
    // to 0 so that the next batch reads it anew.
    EXPECT_EQ(holder.GetTime(), 0u);
    manager.FreezeTime(1000);
    fixture.mechanical.ApplyEventBatched(holder, Command(1), 1.0f);
    EXPECT_EQ(holder.GetTime(), 1000u);
    // The clock moves on during the batch; the batch stays at its time.
    manager.FreezeTime(2000);
    fixture.mechanical.ApplyEventBatched(holder, Command(1), 0.5f);
    EXPECT_EQ(holder.GetTime(), 1000u);
    holder.Leave();
    EXPECT_EQ(holder.GetTime(), 0u);
    fixture.mechanical.ApplyEventBatched(holder, Command(1), 0.25f);
    EXPECT_EQ(holder.GetTime(), 2000u);
    manager.UnfreezeTime();
}

TEST_F(RealTimeMechanical, ABatchThatChangesNothingRaisesNoWork)
{
    ASSERT_TRUE(manager.AddMechanical(&fixture.mechanical));
    manager.ProcessMechanics();
    {
        MechanicalLockHolder holder;
        EXPECT_EQ(fixture.mechanical.ApplyEventBatched(holder, Command(1, 9, 9), 1.0f), 0);
        // The value is 0 already, so the command matches without a change and must not cause a
        // pass.
        EXPECT_EQ(fixture.mechanical.ApplyEventBatched(holder, Command(5, 0, 0), 0.0f), 1);
    }
    EXPECT_TRUE(FreeForOthers(fixture.mechanical.GetLock())) << "the end of the holder leaves the lock";
    EXPECT_FALSE(fixture.mechanical.IsChanged());
    EXPECT_EQ(manager.GetMechanicalWorkFlag().load(), 0);
}

TEST_F(RealTimeMechanical, AHolderMovedToAnotherMechanicalLeavesTheFirst)
{
    Fixture other{&document};
    ASSERT_TRUE(other.mechanical.SetParameters(MechanicalParameters(1, 1, 0, 0)));
    MechanicalLockHolder holder;
    fixture.mechanical.ApplyEventBatched(holder, Command(1), 1.0f);
    // A holder has one mechanical at a time, so a command for another one gives up the first lock
    // without a call to Leave.
    other.mechanical.ApplyEventBatched(holder, Command(1), 1.0f);
    EXPECT_TRUE(FreeForOthers(fixture.mechanical.GetLock()));
    EXPECT_FALSE(FreeForOthers(other.mechanical.GetLock()));
    holder.Leave();
    EXPECT_TRUE(FreeForOthers(other.mechanical.GetLock()));
}

TEST_F(RealTimeMechanical, ApplyEventTakesTheTimeItIsGivenOrTheManagersTime)
{
    Mechanical& mechanical = fixture.mechanical;
    ASSERT_TRUE(manager.AddMechanical(&mechanical));
    manager.ProcessMechanics();
    manager.FreezeTime(40000);
    // A strobe keeps the time it was started at, which makes the time that ApplyEvent used visible
    // from outside.
    const auto strobe = Command(3, 1, 1, 0, MechanicalCommand::ShutterStrobe);

    // A time of 0 means that the manager's time is to be used, here the frozen 40000.
    EXPECT_TRUE(mechanical.ApplyEvent(strobe, 0.1f, 0));
    EXPECT_EQ(manager.GetMechanicalWorkFlag().load(), 1) << "a change raises the work flag";
    EXPECT_EQ(mechanical.GetComponents().GetCells()[0].Emitters[0].StrobeTime, 40000u);

    const auto second = Command(3, 2, 2, 0, MechanicalCommand::ShutterStrobe);
    // Earlier than the manager's 40000, and still taken as given.
    EXPECT_TRUE(mechanical.ApplyEvent(second, 0.1f, 1234));
    EXPECT_EQ(mechanical.GetComponents().GetCells()[1].Emitters[0].StrobeTime, 1234u);

    manager.ProcessMechanics();
    EXPECT_EQ(manager.GetMechanicalWorkFlag().load(), 1) << "the strobes keep the passes coming";
    // Running strobes keep the flag up after a pass, so it is cleared by hand to show that a
    // command without a change does not raise it.
    manager.GetMechanicalWorkFlag().store(0);
    EXPECT_FALSE(mechanical.ApplyEvent(second, 0.1f, 0)) << "nothing changed";
    EXPECT_EQ(manager.GetMechanicalWorkFlag().load(), 0);
}

TEST_F(RealTimeMechanical, ReadingTheTimeInsideTheLockNeverWaitsForTheManagersLock)
{
    // The deadlock this guards against: the mechanical thread holds the manager's lock and waits for this
    // Mechanical's lock, while the DMX thread holds this Mechanical's lock and reads the time.
    Mechanical& mechanical = fixture.mechanical;
    ASSERT_TRUE(manager.AddMechanical(&mechanical));
    MechanicalLockHolder holder;
    ASSERT_EQ(mechanical.ApplyEventBatched(holder, Command(1), 0.5f), 2);

    std::future<bool> pass = std::async(std::launch::async, [this] { return manager.ProcessMechanics(); });
    // Waits until the pass has really taken the manager's lock. Without this the commands below
    // could run before the other thread started, and the test would pass without meeting the case.
    while (FreeForOthers(manager.GetMechanicalLock()))
        std::this_thread::yield();
    // The pass now holds the manager's lock and waits for the Mechanical's: the batch goes on.
    EXPECT_EQ(mechanical.ApplyEventBatched(holder, Command(1), 0.75f), 2);
    // Time 0 makes ApplyEvent ask for the manager's time while the pass holds the manager's lock.
    // If reading it needed that lock, the two threads would wait for each other here.
    EXPECT_TRUE(mechanical.ApplyEvent(Command(1), 0.25f, 0));
    manager.FreezeTime(77);
    EXPECT_EQ(mechanical.GetTime(), 77u);
    // A wait of zero just asks for the state: the pass must still be stuck on the mechanical's
    // lock.
    EXPECT_EQ(pass.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    // Has to come before the test ends: the future from std::async waits for its thread when
    // destroyed, and it is destroyed before the holder, so a lock still held then would hang the
    // test.
    holder.Leave();
    ASSERT_EQ(pass.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_TRUE(pass.get());
    EXPECT_EQ(fixture.handler.calls.load(), 1);
}

TEST_F(RealTimeMechanical, OutsideADocumentItAppliesButNeverRegisters)
{
    Fixture outside{nullptr};
    ASSERT_TRUE(outside.mechanical.SetParameters(MechanicalParameters(1, 1, 0, 0)));
    EXPECT_TRUE(outside.mechanical.IsOutsideDocument());
    EXPECT_FALSE(manager.AddMechanical(&outside.mechanical));
    EXPECT_FALSE(outside.mechanical.IsRegistered());
    EXPECT_TRUE(outside.mechanical.ApplyEvent(Command(1), 1.0f));
    // Timed by the system clock.
    const std::uint32_t before = Platform::System::GetMilliseconds();
    const std::uint32_t time = outside.mechanical.GetTime();
    // The unsigned difference stays right when the millisecond counter wraps between the two
    // readings, and a time before the first one would show up as a huge number.
    EXPECT_LE(time - before, 10000u);
    // Unregistering a mechanical that was never registered must do no harm.
    outside.mechanical.Unregister();
    EXPECT_EQ(manager.GetMechanicalCount(), 0u);
}

TEST_F(RealTimeMechanical, SetParametersBuildsAColourModelPerEmitterAndKeepsTheComponents)
{
    Mechanical& mechanical = fixture.mechanical;
    // Set under the old parameters with four cells and read back below under two, to show that
    // SetParameters keeps commanded values.
    mechanical.ApplyEvent(Command(1, 1, 1), 0.5f);
    MechanicalParameters parameters(2, 3, 0, 0);
    parameters.Emitters[2].White() = {0.44757f, 0.40745f, 2.0f};
    ASSERT_TRUE(mechanical.SetParameters(parameters));
    EXPECT_EQ(mechanical.GetColorimetries().size(), 3u);
    // One past the last of the three models gives an empty reference.
    EXPECT_FALSE(mechanical.GetColorimetry(3));
    Core::Types::Ref<Model::RealTime::MechanicalColorimetry> model = mechanical.GetColorimetry(2);
    ASSERT_TRUE(model);
    EXPECT_GT(model->GetWhite().red, model->GetWhite().blue) << "illuminant A is warm";
    float value = 0.0f;
    ASSERT_TRUE(mechanical.GetComponents().GetCommandedValue(1, 1, 0, value));
    EXPECT_EQ(value, 0.5f);
    EXPECT_EQ(mechanical.GetComponents().GetCells().size(), 2u);

    // Counts that a command could not address are held.
    MechanicalParameters huge;
    huge.ChannelCount = 1u << 30;
    // A count that is too large is cut to the maximum and accepted, not refused.
    ASSERT_TRUE(mechanical.SetParameters(huge));
    EXPECT_EQ(mechanical.GetParameters().GetChannelCount(), MechanicalParameters::MaximumCount);
}

TEST_F(RealTimeMechanical, UpdateGivesEachCellItsEmittersWhiteTimesTheDimmer)
{
    Mechanical& mechanical = fixture.mechanical;
    MechanicalParameters parameters(3, 2, 0, 0);
    parameters.Cells[1].Emitter = 1;
    // There are two emitters, so index 7 points at none and the cell must stay black.
    parameters.Cells[2].Emitter = 7;
    parameters.Emitters[1].White() = {0.3127f, 0.329f, 0.5f};
    ASSERT_TRUE(mechanical.SetParameters(parameters));
    mechanical.ApplyEvent(Command(1, 1, 3), 0.5f);
    mechanical.ApplyEvent(Command(1, 1, 3, 1), 1.0f);
    MechanicalState state;
    mechanical.Update(false, state);
    ASSERT_EQ(state.Cells.size(), 3u);
    const Core::Types::AcesCgColor full = mechanical.GetColorimetry(0)->GetWhite();
    EXPECT_FLOAT_EQ(state.Cells[0].Output.red, full.red * 0.5f);
    EXPECT_FLOAT_EQ(state.Cells[0].Output.green, full.green * 0.5f);
    EXPECT_FLOAT_EQ(state.Cells[0].Output.blue, full.blue * 0.5f);
    // The emitter's luminance of 0.5 times the dimmer at 0.5 gives 0.25 of the full white.
    EXPECT_FLOAT_EQ(state.Cells[1].Output.green, full.green * 0.25f) << "emitter 1 is half as bright";
    EXPECT_EQ(state.Cells[2].Output, Core::Types::AcesCgColor{}) << "no light source 7";
}

} // namespace
