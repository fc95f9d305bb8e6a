// The console link with a console session that records what reaches it: level feedback grouped by project universe
// with the external universes they follow, the linked slot and its handlers, and the link letting a session go once
// the communication manager no longer lists it.

#include "UI/Support/ConsoleLink.h"

#include "Communication/Base/Manager.h"
#include "Communication/Base/UserSession.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Settings/Universe.h"
#include "UI/Support/ProjectCoordinator.h"

#include "Communication/Base/CommunicationFakes.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Communication::Base::UserSession;
using Core::Types::Ref;
using Core::Types::String;
using Core::Types::Uuid;
using Model::Base::UniverseFeedbackBuffer;
using UI::Support::ConsoleLink;

// A console session that records the levels handed to it, as "universe identifier: channel=level ...".
class FakeConsole : public UserSession
{
public:
    explicit FakeConsole(bool wantsLevels = true) : UserSession(Uuid::Create()), wantsLevels(wantsLevels) {}
    String GetDisplayName() const override { return String(u"Console"); }
    bool WantsChannelLevels() const override { return wantsLevels; }
    void SendFixturePanTilt(const Core::Types::Collections::ValBuffer<FixturePanTilt>&) override { ++panTilts; }
    void SendChannelLevels(const Uuid& universe,
                           const Core::Types::Collections::ValBuffer<ChannelLevel>& levels) override
    {
        std::string text = universe.ToString().ToUtf8String() + ":";
        for (const ChannelLevel& level : levels)
            text += " " + std::to_string(level.channel) + "=" + std::to_string(level.level);
        std::lock_guard<std::mutex> guard(mutex);
        sent.push_back(text);
    }
    std::vector<std::string> Sent()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return sent;
    }

    std::atomic<int> panTilts{0};

private:
    bool wantsLevels;
    std::mutex mutex;
    std::vector<std::string> sent;
};

class CountingHandler : public UI::Support::ConsoleLinkHandler
{
public:
    void HandleSessionChanged() override { ++told; }
    std::atomic<int> told{0};
};

class ConsoleLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(manager, nullptr);
        project = Model::Base::Project::Create(manager.get());
        ASSERT_NE(project, nullptr);
        link = ConsoleLink::Create(manager.get(), project.get(), &coordinator);
        ASSERT_TRUE(link);
    }
    void TearDown() override
    {
        link.Reset();
        project.reset();
    }

    // A project universe; with a name, it follows a new external universe of that name.
    Model::Base::Universe* AddUniverse(const char16_t* external)
    {
        // A change of the project: the manager's thread binds the project's universes under its read lock.
        Model::Base::Document::ChangeScope change(project.get());
        auto* universe = new Model::Base::Universe(project.get());
        universe->SetIdentifier(Uuid::Create());
        universe->SetCommunicationManager(manager.get());
        // Bound by its path only: the project's binding by number, when the manager's list changes, leaves it.
        *universe->BlockAutoConnection.GetValuePointer() = true;
        project->Universes.AddWithoutUndo(universe);
        if (external != nullptr)
        {
            externals.push_back(std::make_unique<CommunicationFakes::FakeUniverse>(*manager, external, external));
            externals.back()->Announce();
            EXPECT_TRUE(universe->SetCommunicationUniverse(externals.back()->GetIdentifier(), String(external)));
        }
        return universe;
    }
    static std::uint64_t Key(const Model::Base::Universe* universe)
    {
        return reinterpret_cast<std::uint64_t>(universe);
    }
    std::string Id(std::size_t external) const
    {
        return externals[external]->GetIdentifier().ToString().ToUtf8String();
    }

    // Links the console, which the manager must list first.
    void Link(FakeConsole& console)
    {
        manager->AddUserSession(&console);
        ASSERT_TRUE(link->LinkSession(&console));
    }

    std::unique_ptr<Communication::Base::Manager> manager{Communication::Base::Manager::Create(nullptr, 0)};
    std::vector<std::unique_ptr<CommunicationFakes::FakeUniverse>> externals;
    UI::Support::ProjectCoordinator coordinator;
    std::unique_ptr<Model::Base::Project> project;
    Ref<ConsoleLink> link;
};

TEST_F(ConsoleLinkTest, LevelsGoToTheConsoleGroupedByUniverseWithTheUniverseTheyFollow)
{
    Model::Base::Universe* first = AddUniverse(u"Art-Net/0");
    Model::Base::Universe* second = AddUniverse(u"Art-Net/1");
    Model::Base::Universe* unbound = AddUniverse(nullptr);
    FakeConsole console;
    Link(console);

    Ref<UniverseFeedbackBuffer> buffer(new UniverseFeedbackBuffer());
    buffer->SetDmxLevel(Key(second), 10, 200);
    buffer->SetDmxLevel(Key(first), 0, 1);
    buffer->SetDmxLevel(0xDEADBEEF, 3, 3); // no universe of the project: dropped, never followed
    buffer->SetDmxLevel(Key(second), 11, 201);
    buffer->SetDmxLevel(Key(unbound), 511, 255);
    buffer->SetDmxLevel(Key(first), 0, 2); // replaces the first level of the channel
    UniverseFeedbackBuffer* held = buffer.Get();
    held->AddReference();
    link->SendFeedback(std::move(buffer));
    EXPECT_EQ(console.Sent(), (std::vector<std::string>{Id(1) + ": 10=200 11=201", Id(0) + ": 0=2",
                                                        Uuid().ToString().ToUtf8String() + ": 511=255"}));
    EXPECT_EQ(held->ReferenceCount(), 1u) << "the link released the buffer";
    held->Release();
    EXPECT_EQ(console.panTilts, 0);

    // An empty buffer and a null one send nothing.
    link->SendFeedback(Ref<UniverseFeedbackBuffer>(new UniverseFeedbackBuffer()));
    link->SendFeedback(nullptr);
    EXPECT_EQ(console.Sent().size(), 3u);
}

TEST_F(ConsoleLinkTest, NothingIsSentWithoutALinkedConsole)
{
    Model::Base::Universe* universe = AddUniverse(u"Art-Net/0");
    FakeConsole console;
    manager->AddUserSession(&console); // listed, but not linked
    Ref<UniverseFeedbackBuffer> buffer(new UniverseFeedbackBuffer());
    buffer->SetDmxLevel(Key(universe), 5, 50);
    link->SendFeedback(buffer);
    EXPECT_EQ(console.Sent(), std::vector<std::string>{});
    EXPECT_EQ(buffer->ReferenceCount(), 1u);
    EXPECT_TRUE(link->GetSession().identifier.IsNil());

    // Linked and unlinked again: nothing either.
    ASSERT_TRUE(link->LinkSession(&console));
    link->LinkSession(nullptr);
    link->SendFeedback(buffer);
    EXPECT_EQ(console.Sent(), std::vector<std::string>{});
    manager->RemoveUserSession(&console);
}

TEST_F(ConsoleLinkTest, TheSlotTellsEachHandlerOnceForEveryChange)
{
    FakeConsole console(true), other(false), unlisted;
    manager->AddUserSession(&console);
    manager->AddUserSession(&other);
    CountingHandler view, pane, gone;
    link->AddHandler(&view);
    link->AddHandler(&view); // held once
    link->AddHandler(&pane);
    link->AddHandler(&gone);
    link->AddHandler(nullptr);
    link->RemoveHandler(&gone);

    const struct
    {
        const char* what;
        FakeConsole* session; // null: unlink
        bool accepted;
        FakeConsole* linked; // what the slot holds afterwards
        int told;            // how often each handler has been told so far
    } steps[] = {
        {"a session the manager does not list", &unlisted, false, nullptr, 0},
        {"the console", &console, true, &console, 1},
        {"the same console again", &console, true, &console, 1},
        {"another console", &other, true, &other, 2},
        {"unlinked", nullptr, true, nullptr, 3},
        {"unlinked again", nullptr, true, nullptr, 3},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(link->LinkSession(step.session), step.accepted);
        const ConsoleLink::Session session = link->GetSession();
        EXPECT_EQ(session.identifier, step.linked ? step.linked->GetIdentifier() : Uuid());
        EXPECT_EQ(session.wantsChannelLevels, step.linked == &console);
        EXPECT_EQ(view.told, step.told);
        EXPECT_EQ(pane.told, step.told);
        EXPECT_EQ(gone.told, 0);
    }

    // Only the linked session is unlinked by UnlinkSession.
    ASSERT_TRUE(link->LinkSession(&console));
    link->UnlinkSession(&other);
    EXPECT_EQ(link->GetSession().identifier, console.GetIdentifier());
    link->UnlinkSession(&console);
    EXPECT_TRUE(link->GetSession().identifier.IsNil());
    EXPECT_EQ(view.told, 5);
    manager->RemoveUserSession(&console);
    manager->RemoveUserSession(&other);
}

TEST_F(ConsoleLinkTest, AConsoleThatTheManagerNoLongerListsIsUnlinked)
{
    FakeConsole console, stays;
    manager->AddUserSession(&stays);
    Link(console);
    CountingHandler view;
    link->AddHandler(&view);

    // Another session leaving changes nothing.
    manager->RemoveUserSession(&stays);
    manager->AddUserSession(&stays);
    // The linked one leaving: the manager's thread tells the link, which lets it go and tells its handlers once.
    manager->RemoveUserSession(&console);
    ASSERT_TRUE(TestSupport::WaitFor([&] { return view.told.load() > 0; }));
    EXPECT_TRUE(link->GetSession().identifier.IsNil());
    // Later changes of the list find nothing more to unlink.
    manager->RemoveUserSession(&stays);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(view.told, 1);
}

TEST_F(ConsoleLinkTest, TheLinkJoinsTheCoordinatorAndLeavesItWhenReleased)
{
    EXPECT_EQ(coordinator.GetHandlerCount(), 1u);
    coordinator.PreviewActive = true;
    coordinator.NotifyNavigationEnded();
    EXPECT_FALSE(coordinator.PreviewActive);
    link.Reset();
    EXPECT_EQ(coordinator.GetHandlerCount(), 0u);
    // Gone from the manager too: a list change reaches nobody.
    FakeConsole console;
    manager->AddUserSession(&console);
    manager->RemoveUserSession(&console);
}

// Run under ThreadSanitizer: a console linked and unlinked on one thread, the manager's thread unlinking it when
// it leaves the list, while another thread sends feedback from under the project's read lock as the pane does.
TEST_F(ConsoleLinkTest, LinkChangesWhileFeedbackIsSent)
{
    Model::Base::Universe* universe = AddUniverse(u"Art-Net/0");
    FakeConsole console;
    manager->AddUserSession(&console);
    CountingHandler view;
    link->AddHandler(&view);

    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread sender([&] {
        while (!stop)
        {
            Model::Base::Document::ReadScope read(project.get());
            bool linked = false;
            {
                Core::Concurrency::ScopedCriticalSection guard(link->GetLock());
                linked = !link->GetSession().identifier.IsNil();
            }
            if (!linked)
                continue;
            Ref<UniverseFeedbackBuffer> buffer(new UniverseFeedbackBuffer());
            buffer->SetDmxLevel(Key(universe), static_cast<std::uint16_t>(sent % 512), 7);
            link->SendFeedback(std::move(buffer));
            ++sent;
        }
    });
    for (int round = 0; round < 200; ++round)
    {
        if (round % 20 == 10)
        {
            // Leaves the manager's list and comes back: the manager's thread unlinks it meanwhile.
            manager->RemoveUserSession(&console);
            manager->AddUserSession(&console);
        }
        link->LinkSession(&console);
        std::this_thread::yield();
        link->LinkSession(nullptr);
        link->LinkSession(&console);
    }
    // A send counted above may meet the link just unlinked, and the manager's thread may still unlink the console
    // for a removal it tells late: keep it linked until fifty sends have reached it.
    TestSupport::WaitFor([&] { return console.Sent().size() >= 50; }, [&] { link->LinkSession(&console); },
                         std::chrono::seconds(20));
    stop = true;
    sender.join();
    EXPECT_GT(view.told, 0);
    EXPECT_GE(console.Sent().size(), 50u);
    link->LinkSession(nullptr);
    manager->RemoveUserSession(&console);
    // The manager's thread may still be telling the link; releasing the link waits for that.
    link.Reset();
}

} // namespace
