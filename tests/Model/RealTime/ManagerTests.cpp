/*
 * Drives the real-time manager's passes and checks which mechanicals they call, in what order,
 * under which locks and at what time. ProcessMechanics runs one pass and returns true if there was
 * work for it, so the tests call it directly and read its result as the state of the work flag.
 * Where something must wait for a pass, the pass runs on a second thread and gates hold it inside
 * a handler. Only one test starts the manager's own thread. Each test builds its own manager, so
 * no state passes from one to the next.
 */
#include "Model/RealTime/Manager.h"

#include "Model/Base/Project/Project.h"
#include "Platform/System/Time.h"
#include "RealTimeTesting.h"
#include "Support/TemporaryFolder.h"
#include "testfiles/ProjectFileWriter.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

namespace
{

using namespace RealTimeTesting;

// The two kinds are registered in turn, so the order of the calls can come neither from
// registration alone nor from a plain reversal.
TEST(RealTimeManager, FirstMechanicalsGoAheadOfAllOthers)
{
    Manager manager;
    ServedDocument document(manager);
    std::vector<int> log;
    Fixture plain1(&document, false, 1, &log);
    Fixture first1(&document, true, 2, &log);
    Fixture plain2(&document, false, 3, &log);
    Fixture first2(&document, true, 4, &log);
    for (Fixture* fixture : {&plain1, &first1, &plain2, &first2})
    {
        ASSERT_TRUE(manager.AddMechanical(&fixture->mechanical));
        fixture->mechanical.MarkChanged();
    }
    ASSERT_TRUE(manager.ProcessMechanics());
    // A first mechanical is filed at the very front, so 4, registered last, runs ahead of 2. The
    // others keep the order they came in, 1 before 3.
    EXPECT_EQ(log, (std::vector<int>{4, 2, 1, 3}));
}

TEST(RealTimeManager, APassCallsTheHandlersOfChangedOrMarkedMechanicalsAndClearsTheirFlags)
{
    // One combination of the two flags and whether a pass should then call the handler; either
    // flag alone is enough, and both together still give a single call.
    struct Case
    {
        bool changed;
        bool marked;
        bool called;
    };
    const Case cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "changed " << c.changed << ", marked " << c.marked);
        Manager manager;
        ServedDocument document(manager);
        Fixture fixture(&document);
        ASSERT_TRUE(manager.AddMechanical(&fixture.mechanical));
        // This writes the flag itself. The work flag is already up from the registration, which is
        // why even the case with neither flag set gets a pass, though one without a call.
        if (c.changed)
            fixture.mechanical.GetChangedFlag() = 1;
        if (c.marked)
            fixture.mechanical.MarkForUpdate();
        EXPECT_TRUE(manager.ProcessMechanics()) << "registering raised the work flag";
        EXPECT_EQ(fixture.handler.calls.load(), c.called ? 1 : 0);
        EXPECT_FALSE(fixture.mechanical.IsChanged());
        EXPECT_FALSE(fixture.mechanical.IsMarkedForUpdate());
        // The first pass took the work flag down as well as the mechanical's own flags; otherwise
        // the thread would go on running passes for nothing.
        EXPECT_FALSE(manager.ProcessMechanics()) << "no pass without new work";
        // Unlike a pass over untouched mechanicals, MarkChanged both sets the flag and raises the
        // work, so the handler gets one more call in every case: 2 where it was called before,
        // else 1.
        fixture.mechanical.MarkChanged();
        EXPECT_TRUE(manager.ProcessMechanics());
        EXPECT_EQ(fixture.handler.calls.load(), c.called ? 2 : 1);
    }
}

// The flags have to be cleared before the handler is called. Cleared afterwards, the mark set
// inside it would be wiped and the second pass would find no work.
TEST(RealTimeManager, AMarkSetWhileTheHandlerRunsIsServedByTheNextPass)
{
    Manager manager;
    ServedDocument document(manager);
    Fixture fixture(&document);
    ASSERT_TRUE(manager.AddMechanical(&fixture.mechanical));
    fixture.handler.action = [&](const MechanicalContext& context) {
        // The call is counted before the action runs, so 1 means the first call. Without this
        // condition each pass would leave work for another.
        if (fixture.handler.calls == 1)
            context.mechanical.MarkForUpdate();
    };
    fixture.mechanical.MarkChanged();
    ASSERT_TRUE(manager.ProcessMechanics());
    EXPECT_TRUE(manager.ProcessMechanics());
    EXPECT_EQ(fixture.handler.calls.load(), 2);
}

// Three reasons to refuse: no mechanical or no document, a document the manager does not serve,
// and a second registration. A refusal leaves the count alone, so it stays at 1 after five
// attempts.
TEST(RealTimeManager, AddMechanicalRefusesWhatItCannotServe)
{
    Manager manager;
    ServedDocument served(manager);
    Model::Base::Document other;
    Fixture outside(nullptr);
    Fixture foreign(&other);
    Fixture fine(&served);
    EXPECT_FALSE(manager.AddMechanical(nullptr));
    EXPECT_FALSE(manager.AddMechanical(&outside.mechanical));
    EXPECT_FALSE(manager.AddMechanical(&foreign.mechanical)) << "the manager does not serve that document";
    EXPECT_TRUE(manager.AddMechanical(&fine.mechanical));
    EXPECT_FALSE(manager.AddMechanical(&fine.mechanical)) << "already registered";
    EXPECT_EQ(manager.GetMechanicalCount(), 1u);
    EXPECT_TRUE(fine.mechanical.IsRegistered());
    EXPECT_EQ(fine.mechanical.GetManager(), &manager);
    fine.mechanical.Unregister();
    EXPECT_FALSE(fine.mechanical.IsRegistered());
    EXPECT_EQ(manager.GetMechanicalCount(), 0u);
    EXPECT_TRUE(manager.AddMechanical(&fine.mechanical)) << "registers again";
}

// Whoever unregisters may destroy the mechanical straight afterwards, so Unregister must not
// return while a pass could still reach it.
TEST(RealTimeManager, UnregisterWaitsForAPassAndNoLaterPassTouchesTheMechanical)
{
    Manager manager;
    ServedDocument document(manager);
    Fixture holding(&document);
    auto leaving = std::make_unique<Fixture>(&document);
    ASSERT_TRUE(manager.AddMechanical(&holding.mechanical));
    ASSERT_TRUE(manager.AddMechanical(&leaving->mechanical));
    Gate entered, release;
    holding.handler.action = [&](const MechanicalContext&) {
        entered.Open();
        release.Wait();
    };
    holding.mechanical.MarkChanged();
    std::future<bool> pass = std::async(std::launch::async, [&] { return manager.ProcessMechanics(); });
    // From here on the pass is known to be inside the handler, so the unregistering below is sure
    // to meet a running pass.
    ASSERT_TRUE(entered.Wait());

    std::atomic<bool> unregistered{false};
    std::thread unregistering([&] {
        leaving->mechanical.Unregister();
        unregistered = true;
    });
    // Gives the other thread time to reach its wait. If it is slow to start, the check below still
    // holds, so a busy machine cannot make it fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(unregistered.load()) << "the pass is still running";
    // The gate must open before the join: the unregistering thread waits for the pass, and the
    // pass waits for this gate.
    release.Open();
    unregistering.join();
    EXPECT_TRUE(pass.get());
    EXPECT_FALSE(leaving->mechanical.IsRegistered());

    // Gone for good: marking it and its destruction reach no pass.
    leaving->mechanical.MarkChanged();
    EXPECT_EQ(leaving->handler.calls.load(), 0) << "it was never changed";
    leaving.reset();
    holding.mechanical.MarkChanged();
    EXPECT_TRUE(manager.ProcessMechanics());
    EXPECT_EQ(holding.handler.calls.load(), 2);
    EXPECT_EQ(manager.GetMechanicalCount(), 1u);
}

// Here Unregister is called from within the pass, on its own thread, so it must not wait for that
// pass as it does for another thread's; it would wait for itself.
TEST(RealTimeManager, AHandlerThatUnregistersOrRegistersLeavesThePassWhole)
{
    Manager manager;
    ServedDocument document(manager);
    std::vector<int> log;
    Fixture a(&document, false, 1, &log);
    Fixture b(&document, false, 2, &log);
    Fixture c(&document, false, 3, &log);
    Fixture late(&document, true, 4, &log);
    for (Fixture* fixture : {&a, &b, &c})
    {
        ASSERT_TRUE(manager.AddMechanical(&fixture->mechanical));
        fixture->mechanical.MarkChanged();
    }
    // Marked before it is registered. The flag stays set until a pass serves it, which is why the
    // second pass calls it without another mark.
    late.mechanical.MarkChanged();
    a.handler.action = [&](const MechanicalContext& context) {
        b.mechanical.Unregister();
        context.mechanical.Unregister();
        EXPECT_TRUE(context.manager.AddMechanical(&late.mechanical));
    };
    ASSERT_TRUE(manager.ProcessMechanics());
    EXPECT_EQ(log, (std::vector<int>{1, 3})) << "b left before its turn; late waits for the next pass";
    // Three were registered, a and b left and late came: c and late remain.
    EXPECT_EQ(manager.GetMechanicalCount(), 2u);
    log.clear();
    c.mechanical.MarkChanged();
    ASSERT_TRUE(manager.ProcessMechanics());
    EXPECT_EQ(log, (std::vector<int>{4, 3})) << "late is a first one: filed at the front";
}

// The locks are taken from the outside in: the document's read lock, then the manager's. In the
// other order, a pass waiting for a change to end would hold the manager's lock, and a change that
// needed that lock would never end.
TEST(RealTimeManager, APassReadsUnderTheDocumentsReadLockAndWaitsForAChange)
{
    Manager manager;
    ServedDocument document(manager);
    Fixture fixture(&document);
    ASSERT_TRUE(manager.AddMechanical(&fixture.mechanical));
    std::atomic<bool> reading{false}, lockHeld{false};
    fixture.handler.action = [&](const MechanicalContext&) {
        reading = document.IsReading();
        // Asked from inside the handler, where both the manager's lock and the mechanical's own
        // must be held.
        lockHeld = !FreeForOthers(manager.GetMechanicalLock()) && !FreeForOthers(fixture.mechanical.GetLock());
    };
    fixture.mechanical.MarkChanged();

    document.BeginChange(Model::Base::Document::BeginNewGroup);
    // The pass needs a thread of its own, since this one has to stay free to end the change that
    // the pass waits for.
    std::future<bool> pass = std::async(std::launch::async, [&] { return manager.ProcessMechanics(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(fixture.handler.calls.load(), 0) << "no pass reads while the document changes";
    EXPECT_TRUE(FreeForOthers(manager.GetMechanicalLock())) << "the read lock is taken before the manager's";
    document.EndChange(Model::Base::Document::EndCommit);
    ASSERT_TRUE(pass.get());
    EXPECT_EQ(fixture.handler.calls.load(), 1);
    EXPECT_TRUE(reading.load());
    EXPECT_TRUE(lockHeld.load());
    EXPECT_FALSE(document.IsReading());
}

TEST(RealTimeManager, FrozenTimeReplacesTheClockUntilItIsReleased)
{
    Manager manager;
    ServedDocument document(manager);
    Fixture fixture(&document);
    ASSERT_TRUE(manager.AddMechanical(&fixture.mechanical));
    EXPECT_FALSE(manager.IsTimeFrozen());
    manager.FreezeTime(123456);
    EXPECT_TRUE(manager.IsTimeFrozen());
    EXPECT_EQ(manager.GetTime(), 123456u);
    EXPECT_EQ(fixture.mechanical.GetTime(), 123456u);
    fixture.mechanical.MarkChanged();
    ASSERT_TRUE(manager.ProcessMechanics());
    EXPECT_EQ(fixture.handler.lastTime.load(), 123456u);
    manager.FreezeTime(0);
    EXPECT_EQ(manager.GetTime(), 0u) << "0 is a time like any other";

    manager.UnfreezeTime();
    EXPECT_FALSE(manager.IsTimeFrozen());
    const std::uint32_t now = Platform::System::GetMilliseconds();
    // The subtraction is unsigned, so a manager's time behind now would wrap to a huge number and
    // fail, while up to ten seconds of delay between the two readings pass.
    EXPECT_LE(manager.GetTime() - now, 10000u);
}

TEST(RealTimeManager, RemovingADocumentWaitsForItsPassAndLetsItsMechanicalsGo)
{
    Manager manager;
    // A plain document rather than a served one, because the test itself adds it, removes it and
    // destroys it while the manager lives on.
    auto document = std::make_unique<Model::Base::Document>();
    ASSERT_TRUE(manager.AddDocument(document.get()));
    EXPECT_FALSE(manager.AddDocument(document.get()));
    EXPECT_FALSE(manager.AddDocument(nullptr));
    Fixture fixture(document.get());
    ASSERT_TRUE(manager.AddMechanical(&fixture.mechanical));
    Gate entered, release;
    fixture.handler.action = [&](const MechanicalContext&) {
        entered.Open();
        release.Wait();
    };
    fixture.mechanical.MarkChanged();
    std::future<bool> pass = std::async(std::launch::async, [&] { return manager.ProcessMechanics(); });
    ASSERT_TRUE(entered.Wait());
    std::atomic<bool> removed{false};
    std::thread removing([&] {
        manager.RemoveDocument(document.get());
        removed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(removed.load()) << "the pass is reading the document";
    release.Open();
    removing.join();
    EXPECT_TRUE(pass.get());
    EXPECT_FALSE(manager.ServesDocument(document.get()));
    EXPECT_FALSE(fixture.mechanical.IsRegistered());
    EXPECT_EQ(manager.GetMechanicalCount(), 0u);
    // The mechanical still names its document, but the manager no longer serves it, so it cannot
    // come back.
    EXPECT_FALSE(manager.AddMechanical(&fixture.mechanical));
    document.reset();
    // No mechanical is left whose mark could raise the work, so it is raised by hand. The pass
    // must then run without touching the destroyed document.
    manager.RaiseMechanicalWork();
    EXPECT_TRUE(manager.ProcessMechanics()) << "a pass with no document left";
    EXPECT_EQ(fixture.handler.calls.load(), 1);
}

TEST(RealTimeManager, TheEndOfTheManagerLetsItsMechanicalsGo)
{
    auto manager = std::make_unique<Manager>();
    Model::Base::Document document;
    manager->AddDocument(&document);
    Fixture fixture(&document);
    ASSERT_TRUE(manager->AddMechanical(&fixture.mechanical));
    // The manager goes first, while the document and the mechanical live on; it has to clear their
    // link to it, or the calls below would reach freed memory.
    manager.reset();
    EXPECT_FALSE(fixture.mechanical.IsRegistered());
    EXPECT_EQ(fixture.mechanical.GetManager(), nullptr);
    // Nothing of the Mechanical reaches the manager that went.
    fixture.mechanical.MarkChanged();
    fixture.mechanical.Unregister();
    // An event needs no manager: the mechanical takes it by itself.
    EXPECT_TRUE(fixture.mechanical.ApplyEvent(Command(5, 0, 0), 0.5f));
}

TEST(RealTimeManager, TheMechanicalThreadRunsAPassWhenWorkIsRaised)
{
    RushingClock clock;
    Manager manager(&clock);
    ServedDocument document(manager);
    Fixture fixture(&document);
    Gate called;
    std::atomic<std::uint32_t> threadId{0};
    fixture.handler.action = [&](const MechanicalContext&) {
        // Stored before the gate opens, so the test reads the finished value once its wait is
        // over.
        threadId = Platform::System::GetCurrentThreadId();
        called.Open();
    };
    ASSERT_TRUE(manager.Start());
    EXPECT_FALSE(manager.Start()) << "a thread starts once";
    EXPECT_EQ(manager.GetMechanicalThread().GetName().ToUtf8String(), "Mechanical processing");
    // The thread is already running, so a pass may come between the registration and the mark. It
    // calls no handler, as nothing has changed yet, and the count of exactly one below still
    // holds.
    ASSERT_TRUE(manager.AddMechanical(&fixture.mechanical));
    fixture.mechanical.MarkChanged();
    EXPECT_TRUE(called.Wait());
    EXPECT_EQ(threadId.load(), manager.GetMechanicalThread().GetThreadId());
    // The thread is stopped before the calls are counted, so no late pass can alter the number.
    manager.Stop();
    EXPECT_EQ(fixture.handler.calls.load(), 1);
    fixture.mechanical.MarkChanged();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(fixture.handler.calls.load(), 1) << "no pass after the thread stopped";
}

TEST(RealTimeManager, AProjectIsServedByTheManagerItIsMadeOrReadWith)
{
    Manager manager;
    std::unique_ptr<Model::Base::Project> project = Model::Base::Project::Create(nullptr, &manager);
    ASSERT_TRUE(project);
    EXPECT_EQ(project->GetRealTimeManager(), &manager);
    EXPECT_EQ(Model::Base::ProjectServices::Of(project.get())->GetRealTimeManager(), &manager);
    EXPECT_TRUE(manager.ServesDocument(project.get()));
    Fixture fixture(project.get());
    ASSERT_TRUE(manager.AddMechanical(&fixture.mechanical));
    // Kept only as an address to ask the manager about once the project is destroyed.
    const Model::Base::Document* gone = project.get();
    project.reset();
    EXPECT_FALSE(manager.ServesDocument(gone));
    EXPECT_FALSE(fixture.mechanical.IsRegistered()) << "the project's end lets its fixtures go";

    std::unique_ptr<Model::Base::Project> unsimulated = Model::Base::Project::Create(nullptr);
    ASSERT_TRUE(unsimulated);
    EXPECT_EQ(unsimulated->GetRealTimeManager(), nullptr);
    Fixture other(unsimulated.get());
    EXPECT_FALSE(manager.AddMechanical(&other.mechanical));

    TestSupport::TemporaryFolder folder;
    const std::string path = folder / "show.k4p";
    TestFiles::ProjectFileRecord record;
    record.version = 2020000021;
    ASSERT_TRUE(TestFiles::WriteFile(path, TestFiles::ProjectFile(record)));
    Model::Base::ProjectDeserializationContext context;
    // For a project read from a file the manager travels in the context, so it must be set before
    // ReadFile.
    context.SetRealTimeManager(&manager);
    std::int32_t error = 0;
    std::unique_ptr<Model::Base::Project> read =
        Model::Base::Project::ReadFile(context, Core::Types::String::FromUtf8(path), &error);
    ASSERT_TRUE(read) << error;
    EXPECT_TRUE(manager.ServesDocument(read.get()));
}

TEST(RealTimeManager, PassesKeepComingWhileAnAxisTravelsAndStopWhenItHasArrived)
{
    Manager manager;
    ServedDocument document(manager);
    Fixture fixture(&document);
    MechanicalParameters parameters(0, 0, 0, 1);
    // Half a second for the whole range of the pan. The event below takes it from 0 to 1, half of
    // that range, so the travel lasts 250 ms.
    parameters.Axes[0].Pan.MinTime = 0.5f;
    ASSERT_TRUE(fixture.mechanical.SetParameters(parameters));
    ASSERT_TRUE(manager.AddMechanical(&fixture.mechanical));
    // Time is frozen before the event so that the travel starts at exactly 10000 and each step
    // below is known.
    manager.FreezeTime(10000);
    ASSERT_TRUE(manager.ProcessMechanics()) << "registering raised the work flag";
    EXPECT_FALSE(manager.ProcessMechanics()) << "nothing to do";

    auto pan = [&] {
        Model::RealTime::MechanicalState state;
        fixture.mechanical.Update(false, state);
        return state.Axes.at(0).Pan;
    };
    ASSERT_TRUE(fixture.mechanical.ApplyEvent(Command(10), 1.0f));
    EXPECT_EQ(pan(), 0.0f) << "the pan sets off, it does not jump";
    ASSERT_TRUE(manager.ProcessMechanics());
    // Taken after the pass that served the event, so that the calls counted from here on come from
    // movement alone.
    const int called = fixture.handler.calls.load();
    // While the clock stands, the passes come but nothing moves and no handler is called.
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_TRUE(manager.ProcessMechanics()) << "still on its way";
    EXPECT_EQ(fixture.handler.calls.load(), called);
    EXPECT_EQ(pan(), 0.0f);

    float previous = 0.0f;
    std::uint32_t t = 10000;
    // The limit on t ends the loop if the pan never arrives; the checks after it then fail instead
    // of the test hanging.
    while (pan() < 1.0f && t < 11000)
    {
        t += 16;
        manager.FreezeTime(t);
        ASSERT_TRUE(manager.ProcessMechanics()) << "at " << t;
        EXPECT_GT(pan(), previous) << "each pass publishes a move, at " << t;
        // One call for each tick of 16 ms: at 10032, for instance, two more than before the
        // travel.
        EXPECT_EQ(fixture.handler.calls.load(), called + static_cast<int>((t - 10000) / 16));
        previous = pan();
    }
    EXPECT_EQ(pan(), 1.0f);
    // 250 ms is not a multiple of 16: after 15 ticks, at 10240, the pan is still short of its end,
    // and the 16th tick, at 10256, brings it there.
    EXPECT_EQ(t, 10256u) << "a quarter second for half the range, to the next tick";
    EXPECT_FALSE(manager.ProcessMechanics()) << "settled: the thread idles";
}

} // namespace
