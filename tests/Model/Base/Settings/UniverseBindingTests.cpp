/*
 * Checks how a universe of the document follows a universe offered by a communication provider. A
 * fake provider registers with a real manager and pushes frames of 512 levels; the bound universe
 * takes them over and announces them to a patched node, whose received codes and levels the tests
 * drain and compare. Binding happens directly by identifier, or in passes over all universes that
 * go by stored path or by number. The last test sends frames from a second thread while the main
 * thread reads.
 */
#include "Model/Base/DocumentTesting.h"
#include "Model/Base/ProjectTesting.h"

#include "Communication/Base/CommunicationFakes.h"
#include "Communication/Base/Manager.h"
#include "Model/Base/Settings/Universe.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

using namespace Model::Base;
using namespace ProjectTesting;
using CommunicationFakes::FakeUniverse;
using Core::Types::String;

namespace
{

// All 512 levels are equal, so one channel stands for the frame and a mixture of two frames can be
// recognised.
std::vector<std::uint8_t> Frame(std::uint8_t value)
{
    return std::vector<std::uint8_t>(512, value);
}

// The manager is declared first and so destroyed last, after the document and the fakes that were
// given it.
class UniverseBinding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(manager, nullptr);
        universe = document.AddUniverse(u"1", 1, Universe::Contiguous);
        universe->SetCommunicationManager(manager.get());
        node = std::make_unique<PatchedNode>(&document);
        node->patch.universe.Set(universe, false);
        node->patch.channel.Set(3, false);
        // Drops the codes caused by the setup, so the tests see only those of their own steps.
        node->TakeCodes();
    }
    void TearDown() override
    {
        // The node goes first, so it is no longer listening when the external universe disappears.
        // Member destruction alone would take them the other way round.
        node.reset();
        external.reset();
    }

    // Drains the node's codes and keeps only the two for output updates. A second call gives only
    // what arrived in between.
    std::vector<std::uint32_t> OutputCodes()
    {
        std::vector<std::uint32_t> result;
        for (std::uint32_t code : node->TakeCodes())
        {
            if (code == Universe::OutputUpdatedExternallyCode || code == Universe::OutputUpdatedLocallyCode)
                result.push_back(code);
        }
        return result;
    }

    // The reference is valid until external is reset or this is called again. On a second call the
    // new fake is created before the old one is destroyed.
    FakeUniverse& MakeExternal(const char16_t* name, const char16_t* path)
    {
        external = std::make_unique<FakeUniverse>(*manager, name, path);
        external->Announce();
        return *external;
    }

    std::unique_ptr<Communication::Base::Manager> manager{Communication::Base::Manager::Create(nullptr, 0)};
    UniverseDocument document;
    Universe* universe = nullptr;
    std::unique_ptr<PatchedNode> node;
    std::unique_ptr<FakeUniverse> external;
};

TEST_F(UniverseBinding, FollowingAnExternalUniverseTakesItsLevelsAndEveryLaterFrame)
{
    FakeUniverse& source = MakeExternal(u"A", u"Fake/A");
    const auto held = Frame(11);
    // Written before anything is bound, so the universe can get these levels only by copying them
    // when it registers.
    source.WritePrimaryLevels(held.data(), 512);

    ASSERT_TRUE(universe->SetCommunicationUniverse(source.GetIdentifier(), source.GetPath()));
    // Registering copied the levels held and announced them.
    EXPECT_EQ(universe->GetOutputLevel(3), 11);
    EXPECT_EQ(OutputCodes(), (std::vector<std::uint32_t>{Universe::OutputUpdatedExternallyCode}));
    EXPECT_EQ(universe->GetRecreationData().ToUtf8String(), "Fake/A");
    EXPECT_FALSE(universe->IsBlindActive()); // no secondary levels ever arrived
    EXPECT_EQ(universe->GetExternalUniverseText(String(u"Searching..")).ToUtf8String(), "Fake A");

    // Discards the levels from binding, so that the check below sees the next frame alone.
    node->TakeLevels();
    const auto next = Frame(99);
    source.WritePrimaryLevels(next.data(), 512);
    EXPECT_EQ(OutputCodes(), (std::vector<std::uint32_t>{Universe::OutputUpdatedExternallyCode}));
    EXPECT_EQ(node->TakeLevels(), (std::vector<std::uint8_t>{99}));

    // Blind levels arriving now are inside the window: they are shown at once.
    const auto blind = Frame(5);
    source.WriteSecondaryLevels(blind.data(), 512);
    EXPECT_EQ(universe->GetOutputLevel(3), 5);
    EXPECT_TRUE(universe->IsBlindActive());

    // Choosing none unregisters: frames no longer reach the universe.
    ASSERT_TRUE(universe->SetCommunicationUniverse(Core::Types::Uuid(), String(u"")));
    EXPECT_EQ(source.GetHandlerCount(), 0u);
    EXPECT_TRUE(universe->GetRecreationData().IsEmpty());
    // Clears what unregistering itself announced, so that the empty list below speaks for the
    // frame written next.
    node->TakeCodes();
    source.WritePrimaryLevels(held.data(), 512);
    EXPECT_TRUE(OutputCodes().empty());
    EXPECT_TRUE(universe->GetExternalUniverseText(String(u"Searching..")).IsEmpty());
}

// A failed choice changes nothing: the old path stays and the new one is not stored, so the
// universe goes on searching for the old one.
TEST_F(UniverseBinding, AnUnknownIdentifierFollowsNothingAndKeepsThePath)
{
    universe->SetRecreationData(String(u"Fake/Old"));
    EXPECT_FALSE(universe->SetCommunicationUniverse(Core::Types::Uuid::Create(), String(u"Fake/New")));
    EXPECT_TRUE(universe->GetExternalUniverse().IsNil());
    EXPECT_EQ(universe->GetRecreationData().ToUtf8String(), "Fake/Old");
    EXPECT_EQ(universe->GetExternalUniverseText(String(u"Searching..")).ToUtf8String(), "Searching..");
}

// Automatic connection is blocked here. That rules out binding by number, so only the stored path
// can bring the universe back.
TEST_F(UniverseBinding, AVanishedExternalUniverseIsFoundAgainByItsPath)
{
    *universe->BlockAutoConnection.GetValuePointer() = true;
    ASSERT_TRUE(universe->SetCommunicationUniverse(MakeExternal(u"A", u"Fake/A").GetIdentifier(), String(u"Fake/A")));
    // Destroying the external universe ends the binding but keeps the path, which the later passes
    // need.
    external.reset();
    EXPECT_TRUE(universe->GetExternalUniverse().IsNil());
    EXPECT_EQ(universe->GetRecreationData().ToUtf8String(), "Fake/A");

    // Another universe with another path does not bind it; one with the path does.
    FakeUniverse other(*manager, u"B", u"Fake/B");
    other.Announce();
    Universe::RunBindingPasses(*manager, document.universes);
    EXPECT_TRUE(universe->GetExternalUniverse().IsNil());

    // A different object with a different name; only the path matches. Its levels are written
    // before the pass, so the 42 below shows that binding by path also copies the levels held.
    FakeUniverse& back = MakeExternal(u"A2", u"Fake/A");
    const auto levels = Frame(42);
    back.WritePrimaryLevels(levels.data(), 512);
    Universe::RunBindingPasses(*manager, document.universes);
    EXPECT_EQ(universe->GetExternalUniverse(), back.GetIdentifier());
    EXPECT_EQ(universe->GetOutputLevel(3), 42);
}

// Number 1 takes the first external universe in the list and number 2 the second. The blocked
// universe also has number 1, yet must stay unbound.
TEST_F(UniverseBinding, BindingByNumberFollowsThePositionInTheManagersList)
{
    Universe* second = document.AddUniverse(u"2", 2, Universe::Contiguous);
    Universe* blocked = document.AddUniverse(u"B", 1, Universe::Contiguous);
    *blocked->BlockAutoConnection.GetValuePointer() = true;

    // No external universes: nothing is bound.
    Universe::RunBindingPasses(*manager, document.universes);
    EXPECT_TRUE(universe->GetExternalUniverse().IsNil());

    FakeUniverse& first = MakeExternal(u"X", u"Fake/X");
    Universe::RunBindingPasses(*manager, document.universes);
    EXPECT_EQ(universe->GetExternalUniverse(), first.GetIdentifier());
    EXPECT_TRUE(universe->GetRecreationData().IsEmpty()); // a binding by number stores no path
    EXPECT_TRUE(second->GetExternalUniverse().IsNil());   // there is no second external universe
    EXPECT_TRUE(blocked->GetExternalUniverse().IsNil());

    // Y is announced after X and so stands second, which gives universe 2 something to follow.
    FakeUniverse secondExternal(*manager, u"Y", u"Fake/Y");
    secondExternal.Announce();
    Universe::RunBindingPasses(*manager, document.universes);
    EXPECT_EQ(second->GetExternalUniverse(), secondExternal.GetIdentifier());
    EXPECT_EQ(first.GetHandlerCount(), 1u); // rebinding the same one does not register twice

    // The first external universe goes: universe 1 now follows what stands first, universe 2 nothing.
    external.reset();
    Universe::RunBindingPasses(*manager, document.universes);
    EXPECT_EQ(universe->GetExternalUniverse(), secondExternal.GetIdentifier());
    EXPECT_TRUE(second->GetExternalUniverse().IsNil());
    // Universe 2 has unregistered from Y and universe 1 has registered, which leaves one handler
    // and not two.
    EXPECT_EQ(secondExternal.GetHandlerCount(), 1u);
}

TEST_F(UniverseBinding, FramesFromAProviderThreadReachTheListenersWhileTheMainThreadReads)
{
    FakeUniverse& source = MakeExternal(u"A", u"Fake/A");
    ASSERT_TRUE(universe->SetCommunicationUniverse(source.GetIdentifier(), source.GetPath()));
    // The two threads meet at the document's lock. If they blocked each other, the join would
    // never return, hence the time limit.
    DocumentTesting::RunWithTimeout([&] {
        std::thread provider([&] {
            for (int frame = 1; frame <= 500; ++frame)
            {
                // The levels run from 2 to 200, then 1, and start over, so they fit in a byte and
                // are never 0.
                const auto levels = Frame(static_cast<std::uint8_t>(frame % 200 + 1));
                source.WritePrimaryLevels(levels.data(), 512);
            }
        });
        // The main thread reads under the document's read lock meanwhile, as views do.
        for (int i = 0; i < 500; ++i)
        {
            // Held until the end of this pass of the loop, then released so that the provider's
            // frames can get through.
            Document::ReadScope read(&document);
            Universe::Levels out;
            universe->GetOutputLevels(out);
            // Every frame is uniform, so fewer than 512 equal levels would mean that a frame was
            // seen half copied.
            EXPECT_EQ(std::count(out.begin(), out.end(), out[0]), 512);
        }
        // After this no other thread touches the universe or the node, and the checks below need
        // no lock.
        provider.join();
    });
    // Delivers what is still waiting to be announced. The number of deliveries depends on timing,
    // so the test asks only that some levels arrived.
    universe->AnnouncePending();
    const auto levels = node->TakeLevels();
    ASSERT_FALSE(levels.empty());
    // The last frame must win: 500 % 200 + 1 = 101.
    EXPECT_EQ(universe->GetOutputLevel(3), 500 % 200 + 1);
}

} // namespace
