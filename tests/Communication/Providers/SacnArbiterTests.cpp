#include "Communication/Providers/SacnArbiter.h"

#include <gtest/gtest.h>

#include <vector>

using Communication::Providers::E131Packet;
using Communication::Providers::SacnArbiter;
using Outcome = SacnArbiter::Outcome;
using std::chrono::milliseconds;

namespace
{

// One source's stream: each Send makes a packet with the next sequence number.
struct Source
{
    E131Packet::Cid cid{};
    std::uint8_t priority = 100;
    std::uint8_t sequence = 0;
    std::vector<std::uint8_t> levels;

    explicit Source(std::uint8_t id, std::uint8_t priority = 100) : priority(priority) { cid.fill(id); }

    E131Packet::Data Packet(std::uint8_t value, std::uint16_t count = 512, std::uint8_t options = 0)
    {
        levels.assign(count, value);
        E131Packet::Data data;
        data.cid = cid;
        data.priority = priority;
        data.sequence = sequence++;
        data.options = options;
        data.universe = 1;
        data.levels = levels.data();
        data.count = count;
        return data;
    }
};

struct Arbiter : ::testing::Test
{
    SacnArbiter arbiter;
    SacnArbiter::TimePoint now{};

    Outcome Send(Source& source, std::uint8_t value, std::uint16_t count = 512, std::uint8_t options = 0)
    {
        return arbiter.Receive(source.Packet(value, count, options), now);
    }
    std::uint8_t Level(std::size_t slot) const { return arbiter.GetLevels()[slot]; }
};

} // namespace

TEST_F(Arbiter, HighestPriorityWinsWhateverTheOrder)
{
    Source low(1, 50), high(2, 150);
    EXPECT_EQ(Send(low, 10), Outcome::Applied);
    EXPECT_EQ(Send(high, 20), Outcome::Applied);
    EXPECT_EQ(Send(low, 11), Outcome::Outranked);
    EXPECT_EQ(Level(0), 20);
    EXPECT_EQ(Send(high, 21), Outcome::Applied);
    EXPECT_EQ(Level(0), 21);
}

TEST_F(Arbiter, EqualPriorityTakesTheMostRecent)
{
    Source a(1), b(2);
    Send(a, 10);
    EXPECT_EQ(Send(b, 20), Outcome::Applied);
    EXPECT_EQ(Level(100), 20);
    EXPECT_EQ(Send(a, 11), Outcome::Applied);
    EXPECT_EQ(Level(100), 11);
}

TEST_F(Arbiter, WinnerThatLowersItsPriorityHandsOver)
{
    Source a(1, 120), b(2, 100);
    Send(b, 20);
    Send(a, 10);
    ASSERT_EQ(Level(0), 10);
    a.priority = 80;
    EXPECT_EQ(Send(a, 12), Outcome::Outranked);
    // b's last levels are current again.
    EXPECT_EQ(Level(0), 20);
}

TEST_F(Arbiter, ShortFramesPadWithZero)
{
    Source a(1);
    Send(a, 200, 512);
    Send(a, 7, 3);
    EXPECT_EQ(Level(2), 7);
    EXPECT_EQ(Level(3), 0);
    EXPECT_EQ(Level(511), 0);
}

TEST_F(Arbiter, OutOfOrderPacketsAreDropped)
{
    Source a(1);
    a.sequence = 50;
    ASSERT_EQ(Send(a, 1), Outcome::Applied); // 50
    a.sequence = 50;                         // a duplicate
    EXPECT_EQ(Send(a, 2), Outcome::OutOfOrder);
    a.sequence = 40; // late
    EXPECT_EQ(Send(a, 3), Outcome::OutOfOrder);
    EXPECT_EQ(Level(0), 1);
    a.sequence = 51;
    EXPECT_EQ(Send(a, 4), Outcome::Applied);
    a.sequence = 20; // 31 behind: taken as a restarted source
    EXPECT_EQ(Send(a, 5), Outcome::Applied);
    EXPECT_EQ(Level(0), 5);
}

TEST_F(Arbiter, SequencesAreKeptPerSource)
{
    Source a(1), b(2);
    a.sequence = 100;
    b.sequence = 95; // behind a, but b has its own numbering
    Send(a, 1);
    EXPECT_EQ(Send(b, 2), Outcome::Applied);
}

TEST_F(Arbiter, StreamTerminatedRemovesTheSourceAtOnce)
{
    Source low(1, 50), high(2, 150);
    Send(low, 10);
    Send(high, 20);
    EXPECT_EQ(Send(high, 99, 512, E131Packet::OptionStreamTerminated), Outcome::Terminated);
    EXPECT_EQ(arbiter.GetSourceCount(), 1u);
    // The terminating packet's levels are not used; the remaining source's are.
    EXPECT_EQ(Level(0), 10);
    E131Packet::Cid winner{};
    std::uint8_t priority = 0;
    ASSERT_TRUE(arbiter.GetWinner(winner, priority));
    EXPECT_EQ(winner, low.cid);
    EXPECT_EQ(priority, 50);
}

TEST_F(Arbiter, SilentSourceIsLostAfterTwoAndAHalfSeconds)
{
    Source low(1, 50), high(2, 150);
    Send(low, 10);
    now += milliseconds(1000);
    Send(high, 20);
    now += milliseconds(1000);
    Send(low, 11); // low stays alive, outranked
    now += milliseconds(1499);
    EXPECT_FALSE(arbiter.Expire(now)); // high heard 2499 ms ago
    EXPECT_EQ(Level(0), 20);
    now += milliseconds(1);
    EXPECT_TRUE(arbiter.Expire(now));
    EXPECT_EQ(arbiter.GetSourceCount(), 1u);
    EXPECT_EQ(Level(0), 11);
    now += milliseconds(2500);
    // The last source leaves too; its levels are held.
    EXPECT_FALSE(arbiter.Expire(now));
    EXPECT_EQ(arbiter.GetSourceCount(), 0u);
    EXPECT_EQ(Level(0), 11);
    E131Packet::Cid winner{};
    std::uint8_t priority = 0;
    EXPECT_FALSE(arbiter.GetWinner(winner, priority));
}

TEST_F(Arbiter, LostSourceMayReturnWithAnyNumber)
{
    Source a(1);
    a.sequence = 100;
    Send(a, 1);
    now += milliseconds(3000);
    arbiter.Expire(now);
    a.sequence = 99; // would be out of order had the source not been lost
    EXPECT_EQ(Send(a, 2), Outcome::Applied);
}

TEST_F(Arbiter, SourcesAreBounded)
{
    std::vector<Source> many;
    for (std::size_t i = 0; i <= SacnArbiter::MaximumSources; ++i)
        many.emplace_back(static_cast<std::uint8_t>(i + 1));
    for (std::size_t i = 0; i < SacnArbiter::MaximumSources; ++i)
        ASSERT_EQ(Send(many[i], 1), Outcome::Applied);
    EXPECT_EQ(Send(many.back(), 2), Outcome::TooManySources);
    EXPECT_EQ(arbiter.GetSourceCount(), SacnArbiter::MaximumSources);
    EXPECT_EQ(Level(0), 1);
}

TEST_F(Arbiter, AFullTableGivesWayOnlyToAHigherPriority)
{
    // Sixteen made-up sources of priority 0 fill the table; a console at priority 100 must still get through,
    // taking the slot of one of them, while newcomers not above the lowest priority known stay out.
    std::vector<Source> spoofed;
    for (std::size_t i = 0; i < SacnArbiter::MaximumSources; ++i)
        spoofed.emplace_back(static_cast<std::uint8_t>(i + 1), 0);
    for (Source& source : spoofed)
        ASSERT_EQ(Send(source, 1), Outcome::Applied);

    struct Newcomer
    {
        std::uint8_t priority;
        Outcome outcome;
        std::uint8_t level; // the level that counts afterwards
    };
    const Newcomer newcomers[] = {
        {0, Outcome::TooManySources, 1},  // equal to the lowest
        {100, Outcome::Applied, 100},     // the console takes a slot and wins
        {50, Outcome::Outranked, 100},    // above the lowest (0): in, but the console still wins
        {0, Outcome::TooManySources, 100},
    };
    std::uint8_t id = 200;
    for (const Newcomer& newcomer : newcomers)
    {
        SCOPED_TRACE(int(newcomer.priority));
        Source source(id++, newcomer.priority);
        EXPECT_EQ(Send(source, newcomer.priority), newcomer.outcome);
        EXPECT_EQ(arbiter.GetSourceCount(), SacnArbiter::MaximumSources);
        EXPECT_EQ(Level(0), newcomer.level);
    }
    E131Packet::Cid cid{};
    std::uint8_t priority = 0;
    ASSERT_TRUE(arbiter.GetWinner(cid, priority));
    EXPECT_EQ(priority, 100);
    // The slots went to the sources heard from longest ago: the two sent first are gone, and a packet of one of
    // them is that of a newcomer again (refused: the table is full of sources as low or lower).
    EXPECT_EQ(Send(spoofed[0], 2), Outcome::TooManySources);
    EXPECT_EQ(Send(spoofed[2], 2), Outcome::Outranked);
}
