/*
 * Checks how a coordinator passes events to its registered handlers, using recorders that append
 * to one log per test, so the order of the entries is the order in which handlers were told. A
 * recorder can be muted per event, and can run a callback in the middle of a navigation round to
 * change the handler list from inside it. The last test does the removal from a second thread and
 * uses atomics to see whether it finished too early.
 */
#include "UI/Support/ProjectCoordinator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using UI::Support::ProjectCoordinator;
using UI::Support::ProjectCoordinatorHandler;

// Records what it hears as "name:event"; the answers it gives are chosen per test.
class Recorder : public ProjectCoordinatorHandler
{
public:
    // The log is held by reference and must outlive the recorder; the flags only decide which
    // events leave an entry.
    Recorder(std::string name, std::vector<std::string>& log, bool navigation = true, bool playback = true,
             bool table = true)
        : name(std::move(name)), log(log), navigation(navigation), playback(playback), table(table)
    {
    }
    void HandleNavigationEnded() override
    {
        // The entry is written before the callback runs, so a handler that removes itself in the
        // callback has still logged this round. The callback does not depend on the flag.
        if (navigation)
            Note("navigation");
        if (onNavigation)
            onNavigation();
    }
    void HandleSnapshotPlaybackChanged(bool playing) override
    {
        if (playback)
            Note(playing ? "playing" : "stopped");
    }
    void SaveTableViewState() override
    {
        if (table)
            Note("table");
    }
    std::function<void()> onNavigation;

private:
    void Note(const char* what) { log.push_back(name + ":" + what); }
    std::string name;
    std::vector<std::string>& log;
    bool navigation, playback, table;
};

TEST(ProjectCoordinator, HandlersAreToldInOrderAndOnlyOfWhatTheyAnswer)
{
    std::vector<std::string> log;
    ProjectCoordinator coordinator;
    Recorder view("view", log, true, true, false);
    Recorder pane("pane", log, false, false, true); // answers only SaveTableViewState
    Recorder link("link", log, true, false, false);
    coordinator.AddHandler(&view);
    coordinator.AddHandler(nullptr);
    coordinator.AddHandler(&pane);
    coordinator.AddHandler(&link);
    EXPECT_EQ(coordinator.GetHandlerCount(), 3u) << "null is ignored";

    // Set by hand so that the false below can only come from the notification.
    coordinator.PreviewActive = true;
    coordinator.NotifyNavigationEnded();
    EXPECT_FALSE(coordinator.PreviewActive);
    coordinator.NotifySnapshotPlaybackChanged(true);
    coordinator.NotifySnapshotPlaybackChanged(false);
    coordinator.NotifySaveTableViewState();
    // Of the three handlers, pane is muted for navigation and view for the table, so those calls
    // leave no entry.
    EXPECT_EQ(log, (std::vector<std::string>{"view:navigation", "link:navigation", "view:playing", "view:stopped",
                                             "pane:table"}));
}

TEST(ProjectCoordinator, WithoutHandlersEndingANavigationOnlyClearsThePreview)
{
    ProjectCoordinator coordinator;
    coordinator.PreviewActive = true;
    coordinator.NotifyNavigationEnded();
    EXPECT_FALSE(coordinator.PreviewActive);
    coordinator.NotifySnapshotPlaybackChanged(true);
    EXPECT_EQ(coordinator.GetHandlerCount(), 0u);
}

TEST(ProjectCoordinator, RemovingTakesTheFirstEntryAndWorksWhileTelling)
{
    std::vector<std::string> log;
    ProjectCoordinator coordinator;
    Recorder first("first", log), second("second", log), third("third", log);
    // Added twice: told twice, and one removal leaves one entry.
    coordinator.AddHandler(&first);
    coordinator.AddHandler(&first);
    coordinator.RemoveHandler(&first);
    coordinator.RemoveHandler(&second); // not listed: nothing
    coordinator.AddHandler(&second);
    coordinator.AddHandler(&third);
    // The first handler removes itself and the third while it is told: the second is told, the third no more.
    first.onNavigation = [&] {
        // This runs on the notifying thread, inside the round, so a removal here must return
        // without waiting for that round to end, or the test would hang.
        coordinator.RemoveHandler(&first);
        coordinator.RemoveHandler(&third);
    };
    coordinator.NotifyNavigationEnded();
    EXPECT_EQ(log, (std::vector<std::string>{"first:navigation", "second:navigation"}));
    log.clear();
    coordinator.NotifyNavigationEnded();
    // The earlier duplicate removal left first with one entry, which it took out itself, so only
    // second remains.
    EXPECT_EQ(log, (std::vector<std::string>{"second:navigation"}));
}

// A handler that goes on another thread while it is being told is not told after its removal has returned.
TEST(ProjectCoordinator, ARemovalOnAnotherThreadWaitsForTheTellingInProgress)
{
    std::vector<std::string> log;
    ProjectCoordinator coordinator;
    Recorder slow("slow", log), leaving("leaving", log);
    coordinator.AddHandler(&slow);
    coordinator.AddHandler(&leaving);
    std::atomic<bool> telling{false}, removed{false};
    std::atomic<bool> removedWhileTelling{false};
    slow.onNavigation = [&] {
        telling = true;
        // Gives the other thread time to try its removal now.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Sampled while the round is still running: a removal that did not wait would normally
        // have set the flag during the sleep.
        removedWhileTelling = removed.load();
    };
    std::thread remover([&] {
        // Without this wait the removal could come before the round, and leaving would never be
        // told.
        while (!telling)
            std::this_thread::yield();
        coordinator.RemoveHandler(&leaving);
        removed = true;
    });
    coordinator.NotifyNavigationEnded();
    // The thread uses locals of this test by reference, and the count below is final only once it
    // has ended.
    remover.join();
    EXPECT_FALSE(removedWhileTelling);
    // The pending removal does not cut the round short: leaving is still told, and then its entry
    // goes.
    EXPECT_EQ(log, (std::vector<std::string>{"slow:navigation", "leaving:navigation"}));
    EXPECT_EQ(coordinator.GetHandlerCount(), 1u);
}

} // namespace
