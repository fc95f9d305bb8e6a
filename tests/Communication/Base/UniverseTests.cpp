/*
 * Checks how a Universe holds its primary and secondary levels, 512 channels each, and reports
 * writes to its handlers, and how the Manager lists universes and finds them by identifier, path
 * and index. A write replaces the channels it carries, and its flags tell which half arrived and
 * whether it differed from what was held. Handlers run on the writing thread inside the write, so
 * the tests read the recorded calls without waiting. The manager finds a universe only between
 * Announce and Withdraw, while a handler can be added to the universe itself without that.
 */
#include "Communication/Base/Universe.h"

#include "Communication/Base/CommunicationFakes.h"
#include "Communication/Base/Manager.h"
#include "Platform/System/Time.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using namespace CommunicationFakes;
using Communication::Base::Manager;
using Communication::Base::Universe;

// Universes are made inside the test bodies and withdraw themselves when destroyed. That happens
// before TearDown, so the manager is still there for them.
class Universes : public testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(manager, nullptr); }
    void TearDown() override { delete manager; }

    Manager* manager = Manager::Create(nullptr, 0);
};

// Makes a ramp over all 512 channels, cut to eight bits so that it wraps. Frame(1, 3) starts 1, 4,
// 7, reaches 253 at channel 84 and is back at 0 at channel 85.
std::vector<std::uint8_t> Frame(std::uint8_t first, std::uint8_t step)
{
    std::vector<std::uint8_t> levels(512);
    for (std::size_t channel = 0; channel < levels.size(); ++channel)
        levels[channel] = static_cast<std::uint8_t>(first + step * channel);
    return levels;
}

TEST_F(Universes, WritesReachEveryHandlerInOrderWithTheirFlagsOnTheWritingThread)
{
    std::vector<UniverseCall> calls;
    // Both handlers record into the same vector, which makes the order between them visible.
    RecordingUniverseHandler first("first", calls);
    RecordingUniverseHandler second("second", calls);
    FakeUniverse universe(*manager, u"1", u"Fake/1");
    universe.Announce();
    ASSERT_TRUE(universe.AddHandler(&first));
    ASSERT_TRUE(universe.AddHandler(&second));
    // A duplicate or null handler is refused. Had the duplicate been accepted, the number of calls
    // per row would no longer be two.
    EXPECT_FALSE(universe.AddHandler(&first));
    EXPECT_FALSE(universe.AddHandler(nullptr));

    const std::vector<std::uint8_t> live = Frame(1, 3);
    const std::vector<std::uint8_t> liveAgain = Frame(2, 5);
    const std::vector<std::uint8_t> blind = Frame(7, 1);
    struct Row
    {
        const char* what;
        const std::uint8_t* primary;
        const std::uint8_t* secondary;
        std::uint8_t flags;
    };
    // Each row builds on what the earlier ones left in the universe, so their order matters. A
    // null pointer means that the write carries no frame for that half. In the last row liveAgain
    // is already held and so is only received, while the secondary half changes from blind to
    // live.
    const Row rows[] = {
        {"new primary levels", live.data(), nullptr, Universe::PrimaryChanged | Universe::PrimaryReceived},
        {"the same primary levels", live.data(), nullptr, Universe::PrimaryReceived},
        {"new secondary levels", nullptr, blind.data(), Universe::SecondaryChanged | Universe::SecondaryReceived},
        {"the same secondary levels", nullptr, blind.data(), Universe::SecondaryReceived},
        {"new primary beside old secondary", liveAgain.data(), blind.data(),
         Universe::PrimaryChanged | Universe::PrimaryReceived | Universe::SecondaryReceived},
        {"old primary beside new secondary", liveAgain.data(), live.data(),
         Universe::PrimaryReceived | Universe::SecondaryChanged | Universe::SecondaryReceived},
    };

    // The provider's thread writes; the handlers run on it, inside the write.
    std::thread::id writer;
    std::thread provider([&] {
        writer = std::this_thread::get_id();
        for (const Row& row : rows)
            universe.WriteLevels(row.primary, row.secondary, 512);
    });
    // The join makes it possible to read calls and writer here without a lock.
    provider.join();

    // Six rows and two handlers make 12 calls.
    ASSERT_EQ(calls.size(), 2 * std::size(rows));
    // These follow what the universe should hold after each row. A half that the row does not
    // carry keeps its last frame, and before its first frame it counts as zeros, as the secondary
    // half does in the first two rows.
    const std::uint8_t* expectedPrimary = nullptr;
    const std::uint8_t* expectedSecondary = nullptr;
    std::vector<std::uint8_t> zero(512, 0);
    for (std::size_t index = 0; index < std::size(rows); ++index)
    {
        const Row& row = rows[index];
        if (row.primary)
            expectedPrimary = row.primary;
        if (row.secondary)
            expectedSecondary = row.secondary;
        for (std::size_t which = 0; which < 2; ++which)
        {
            // The calls lie in pairs, one pair for each row. Those of the third row, index 2, are
            // at 4 and 5.
            const UniverseCall& call = calls[2 * index + which];
            SCOPED_TRACE(std::string(row.what) + " / " + call.handler);
            EXPECT_EQ(call.handler, which == 0 ? "first" : "second");
            EXPECT_EQ(call.flags, row.flags);
            EXPECT_EQ(call.thread, writer);
            EXPECT_EQ(std::memcmp(call.primary, expectedPrimary ? expectedPrimary : zero.data(), 512), 0);
            EXPECT_EQ(std::memcmp(call.secondary, expectedSecondary ? expectedSecondary : zero.data(), 512), 0);
        }
    }
}

TEST_F(Universes, ShortFramesReplaceOnlyTheirChannelsAndEmptyOnesAreNoFrame)
{
    std::vector<UniverseCall> calls;
    RecordingUniverseHandler handler("handler", calls);
    FakeUniverse universe(*manager, u"1", u"Fake/1");
    universe.AddHandler(&handler);

    const std::vector<std::uint8_t> full = Frame(10, 1);
    universe.WritePrimaryLevels(full.data(), 512);
    const std::uint8_t head[3] = {200, 201, 202};
    universe.WritePrimaryLevels(head, 3);
    // The first three channels of this frame equal what is held: received, not changed.
    universe.WritePrimaryLevels(head, 3);
    // A length of zero, like a write with two null pointers, is no frame: the handlers are not
    // called and the levels stay as they are.
    universe.WritePrimaryLevels(head, 0);
    universe.WriteLevels(nullptr, nullptr, 512);
    // More than 512 channels are cut to 512.
    std::vector<std::uint8_t> longer(600, 9);
    universe.WritePrimaryLevels(longer.data(), 600);

    // The four calls are the full frame, the short one twice, and the long one.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[1].flags, Universe::PrimaryChanged | Universe::PrimaryReceived);
    EXPECT_EQ(calls[1].primary[0], 200);
    EXPECT_EQ(calls[1].primary[2], 202);
    // Channel 3 lies just behind the short frame and still has its value from the full one, 10 + 3
    // = 13.
    EXPECT_EQ(calls[1].primary[3], full[3]);
    EXPECT_EQ(calls[1].primary[511], full[511]);
    EXPECT_EQ(calls[2].flags, Universe::PrimaryReceived);
    std::uint8_t levels[512];
    // Fills all 512 channels, so the buffer must have room for that many.
    universe.CopyPrimaryLevels(levels);
    EXPECT_EQ(std::memcmp(levels, longer.data(), 512), 0);
}

TEST_F(Universes, SecondaryLevelsStampTheirArrival)
{
    FakeUniverse universe(*manager, u"1", u"Fake/1");
    // The time is 0 until the first secondary frame arrives, and a primary frame does not set it.
    EXPECT_EQ(universe.GetSecondaryTime(), 0u);
    const std::vector<std::uint8_t> blind = Frame(3, 2);
    universe.WritePrimaryLevels(blind.data(), 512);
    EXPECT_EQ(universe.GetSecondaryTime(), 0u);

    // The two readings enclose the write. Unsigned differences stay right even when the counter
    // wraps between them: with before at 4294967290 and a stamp of 4, the difference is 10.
    const std::uint32_t before = Platform::System::GetMilliseconds();
    universe.WriteSecondaryLevels(blind.data(), 512);
    const std::uint32_t after = Platform::System::GetMilliseconds();
    // Wrap-safe: the stamp lies between the two readings.
    EXPECT_LE(universe.GetSecondaryTime() - before, after - before);
}

TEST_F(Universes, AddUniverseHandlerCallsTheHandlerAtOnceWithAllFlags)
{
    FakeUniverse universe(*manager, u"1", u"Fake/1");
    universe.Announce();
    const std::vector<std::uint8_t> live = Frame(4, 1);
    universe.WritePrimaryLevels(live.data(), 512);

    std::vector<UniverseCall> calls;
    RecordingUniverseHandler handler("handler", calls);
    // Adding through the manager hands the current levels to the handler before the call returns,
    // so it need not wait for the next write. Adding to the universe directly makes no such call.
    ASSERT_TRUE(manager->AddUniverseHandler(universe.GetIdentifier(), &handler));
    ASSERT_EQ(calls.size(), 1u);
    // The value 15 has all four flags set, although no secondary frame was ever written. The new
    // handler is meant to take both halves as new.
    EXPECT_EQ(calls[0].flags, 15);
    EXPECT_EQ(calls[0].thread, std::this_thread::get_id());
    EXPECT_EQ(std::memcmp(calls[0].primary, live.data(), 512), 0);
    EXPECT_EQ(universe.GetHandlerCount(), 1u);

    // It then follows the universe until it is removed from it.
    universe.WritePrimaryLevels(live.data(), 512);
    // The levels were the same as before. A frame that changes nothing is still reported, as
    // received only.
    EXPECT_EQ(calls.size(), 2u);
    manager->RemoveUniverseHandler(universe.GetIdentifier(), &handler);
    universe.WritePrimaryLevels(live.data(), 512);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(universe.GetHandlerCount(), 0u);
}

TEST_F(Universes, AddUniverseHandlerFailsForUnknownOrWithdrawnUniverses)
{
    std::vector<UniverseCall> calls;
    RecordingUniverseHandler handler("handler", calls);
    EXPECT_FALSE(manager->AddUniverseHandler(Uuid::Create(), &handler));
    EXPECT_FALSE(manager->AddUniverseHandler(Uuid::Nil(), &handler));

    FakeUniverse universe(*manager, u"1", u"Fake/1");
    // Not announced yet.
    EXPECT_FALSE(manager->AddUniverseHandler(universe.GetIdentifier(), &handler));
    universe.Announce();
    // The universe is listed by now, so the null handler alone is the reason for the refusal.
    EXPECT_FALSE(manager->AddUniverseHandler(universe.GetIdentifier(), nullptr));
    universe.Withdraw();
    EXPECT_FALSE(manager->AddUniverseHandler(universe.GetIdentifier(), &handler));
    // A refused add leaves nothing behind: the handler was neither called nor registered.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(universe.GetHandlerCount(), 0u);
}

TEST_F(Universes, LookupsByPathIndexAndIdentifier)
{
    FakeUniverse first(*manager, u"A", u"Art-Net/0.0.1");
    FakeUniverse second(*manager, u"B", u"sACN/7");
    // Has the same path as first but an identifier of its own, so only the position in the list
    // decides which of the two a path search returns.
    FakeUniverse sameAsFirst(*manager, u"C", u"Art-Net/0.0.1");
    first.Announce();
    second.Announce();
    sameAsFirst.Announce();
    first.Announce(); // a second announcement adds nothing

    struct Row
    {
        const char16_t* path;
        Uuid expected;
    };
    const Row rows[] = {
        {u"Art-Net/0.0.1", first.GetIdentifier()}, // the first of two equal paths
        {u"sACN/7", second.GetIdentifier()},
        {u"sacn/7", Uuid::Nil()}, // exact comparison
        {u"", Uuid::Nil()},
        {u"Art-Net/0.0.2", Uuid::Nil()},
    };
    for (const Row& row : rows)
        EXPECT_EQ(manager->FindUniverseByPath(String(row.path)), row.expected) << String(row.path).ToUtf8String();

    EXPECT_EQ(manager->GetUniverseCount(), 3u);
    EXPECT_EQ(manager->GetUniverseIdentifierAt(0), first.GetIdentifier());
    EXPECT_EQ(manager->GetUniverseIdentifierAt(1), second.GetIdentifier());
    EXPECT_EQ(manager->GetUniverseIdentifierAt(2), sameAsFirst.GetIdentifier());
    // An index one past the end gives the nil identifier, so a caller can tell it from a real
    // entry.
    EXPECT_EQ(manager->GetUniverseIdentifierAt(3), Uuid::Nil());
    EXPECT_EQ(manager->GetUniverseDisplayName(second.GetIdentifier()).ToUtf8String(), "Fake B");
    // An unknown identifier gives an empty name and not an error.
    EXPECT_TRUE(manager->GetUniverseDisplayName(Uuid::Create()).IsEmpty());

    // Withdrawing the first makes the other with its path the first match, and moves the indexes up.
    first.Withdraw();
    EXPECT_EQ(manager->FindUniverseByPath(String(u"Art-Net/0.0.1")), sameAsFirst.GetIdentifier());
    // The second universe moved from index 1 to 0. An index is therefore good only until the list
    // changes, and the identifier is what to keep.
    EXPECT_EQ(manager->GetUniverseIdentifierAt(0), second.GetIdentifier());
    EXPECT_EQ(manager->GetUniverseCount(), 2u);
}

TEST_F(Universes, EntryCarriesTheIdentifierAndNames)
{
    FakeUniverse universe(*manager, u"Short", u"Fake/Path");
    // The caller owns the entry, and the unique_ptr deletes it.
    std::unique_ptr<Universe::Entry> entry(universe.CreateEntry());
    EXPECT_EQ(entry->identifier, universe.GetIdentifier());
    EXPECT_EQ(entry->displayName.ToUtf8String(), "Fake Short");
    EXPECT_EQ(entry->shortName.ToUtf8String(), "Short");
    EXPECT_EQ(entry->path.ToUtf8String(), "Fake/Path");
}

TEST_F(Universes, DestructionWithdrawsTheUniverseAndTellsItsHandlers)
{
    // The handlers are declared outside the block because the universe calls them while it is
    // being destroyed.
    std::vector<UniverseCall> calls;
    RecordingUniverseHandler first("first", calls);
    RecordingUniverseHandler second("second", calls);
    // Kept outside the block so that it can be compared after the universe is gone.
    Uuid identifier;
    {
        FakeUniverse universe(*manager, u"1", u"Fake/1");
        identifier = universe.GetIdentifier();
        universe.Announce();
        ASSERT_TRUE(manager->AddUniverseHandler(identifier, &first));
        ASSERT_TRUE(manager->AddUniverseHandler(identifier, &second));
    }
    EXPECT_EQ(first.removed, std::vector<Uuid>{identifier});
    EXPECT_EQ(second.removed, std::vector<Uuid>{identifier});
    // Nobody called Withdraw here: the destruction alone took the universe off the manager's list,
    // so neither the count nor the path search sees it any more.
    EXPECT_EQ(manager->GetUniverseCount(), 0u);
    EXPECT_EQ(manager->FindUniverseByPath(String(u"Fake/1")), Uuid::Nil());
    // Removing a handler from a universe that is gone is harmless.
    manager->RemoveUniverseHandler(identifier, &first);
}

} // namespace
