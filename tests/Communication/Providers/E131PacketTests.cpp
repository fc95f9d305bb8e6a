/*
 * Pins down how E131Packet reads and builds E1.31 data packets, and checks its multicast address
 * and sequence number arithmetic. HandWrittenData lays out a valid packet independently of the
 * class; the parsing tests read it back or damage chosen bytes, and the building test requires
 * BuildData to give the same bytes. The tests patch packets by absolute offset, so a change to the
 * helper's layout shifts what they hit.
 */
#include "Communication/Providers/E131Packet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Communication::Providers::E131Packet;
using Kind = E131Packet::Kind;

namespace
{

void Append(std::vector<std::uint8_t>& out, std::initializer_list<std::uint8_t> bytes)
{
    out.insert(out.end(), bytes);
}

// A data packet written out layer by layer as E1.31 lays it out, for slots levels (values 1, 2, ...).
std::vector<std::uint8_t> HandWrittenData(std::uint16_t slots, std::uint16_t universe = 1, std::uint8_t priority = 100)
{
    // The three layers take 38, 77 and 11 bytes, the last including the start code, so the slots
    // begin at offset 126.
    const std::uint16_t total = static_cast<std::uint16_t>(126 + slots);
    std::vector<std::uint8_t> p;
    // Four flag bits (0x7) share two bytes with a 12-bit length. A full packet has 638 bytes and a
    // root length of 622, or 0x26e, written as 0x72 0x6e.
    const auto flagsAndLength = [&](std::uint16_t length) {
        p.push_back(static_cast<std::uint8_t>(0x70 | (length >> 8)));
        p.push_back(static_cast<std::uint8_t>(length & 0xff));
    };
    // Root layer
    Append(p, {0x00, 0x10, 0x00, 0x00});
    Append(p, {'A', 'S', 'C', '-', 'E', '1', '.', '1', '7', 0, 0, 0});
    // Each layer's length runs from its own flags to the end of the packet, hence the offsets 16,
    // 38 and 115 taken off the total. With 5 slots the total is 131 and the lengths are 115, 93
    // and 16.
    flagsAndLength(static_cast<std::uint16_t>(total - 16));
    Append(p, {0x00, 0x00, 0x00, 0x04});
    for (std::uint8_t i = 0; i < 16; ++i)
        p.push_back(static_cast<std::uint8_t>(0xc0 + i)); // CID
    // Framing layer
    flagsAndLength(static_cast<std::uint16_t>(total - 38));
    Append(p, {0x00, 0x00, 0x00, 0x02});
    const std::string name = "Desk A";
    p.insert(p.end(), name.begin(), name.end());
    // The size already includes the name, so this pads the field to 64 bytes: 58 zeros after the
    // six characters of "Desk A".
    p.resize(p.size() + 64 - name.size(), 0);
    p.push_back(priority);
    Append(p, {0x00, 0x00}); // synchronisation address
    p.push_back(0x99);       // sequence
    p.push_back(0x00);       // options
    Append(p, {static_cast<std::uint8_t>(universe >> 8), static_cast<std::uint8_t>(universe & 0xff)});
    // DMP layer
    flagsAndLength(static_cast<std::uint16_t>(total - 115));
    Append(p, {0x02, 0xa1, 0x00, 0x00, 0x00, 0x01});
    // The value count includes the start code, so 5 slots are written as 6.
    Append(p, {static_cast<std::uint8_t>((slots + 1) >> 8), static_cast<std::uint8_t>((slots + 1) & 0xff)});
    p.push_back(0x00); // start code
    for (std::uint16_t i = 0; i < slots; ++i)
        p.push_back(static_cast<std::uint8_t>(i + 1));
    return p;
}

} // namespace

TEST(E131Packet, ReadsEveryLayer)
{
    const auto bytes = HandWrittenData(5, 0x1234, 150);
    // Checks the helper itself, 126 bytes plus 5 slots, before its output is used to judge the
    // parser.
    ASSERT_EQ(bytes.size(), 131u);
    const auto parsed = E131Packet::Parse(bytes.data(), bytes.size());
    ASSERT_EQ(parsed.kind, Kind::Data);
    const auto& d = parsed.data;
    EXPECT_EQ(d.cid[0], 0xc0);
    EXPECT_EQ(d.cid[15], 0xcf);
    EXPECT_EQ(d.sourceName, "Desk A");
    EXPECT_EQ(d.priority, 150);
    EXPECT_EQ(d.sequence, 0x99);
    EXPECT_EQ(d.universe, 0x1234);
    ASSERT_EQ(d.count, 5);
    EXPECT_EQ(std::vector<std::uint8_t>(d.levels, d.levels + 5), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
}

TEST(E131Packet, FullUniverseAndLimits)
{
    // The lowest and highest accepted universes, each with 512 slots and priority 200, the last
    // value before the rejected 201.
    for (std::uint16_t universe : {std::uint16_t(1), std::uint16_t(63999)})
    {
        const auto bytes = HandWrittenData(512, universe, 200);
        const auto parsed = E131Packet::Parse(bytes.data(), bytes.size());
        ASSERT_EQ(parsed.kind, Kind::Data) << universe;
        EXPECT_EQ(parsed.data.count, 512);
        EXPECT_EQ(parsed.data.levels[511], static_cast<std::uint8_t>(512));
    }
}

TEST(E131Packet, BadInputIsClassifiedNotRead)
{
    struct Row
    {
        std::string name;
        std::vector<std::uint8_t> bytes;
        Kind expected;
    };
    const auto good = HandWrittenData(4);
    // Works on a copy of the good packet, so each row that uses it differs from valid input in one
    // byte alone.
    auto with = [&](std::size_t offset, std::uint8_t value) {
        auto bytes = good;
        bytes[offset] = value;
        return bytes;
    };
    auto cut = good;
    // The start code sits at offset 125, so 125 bytes end just before it.
    cut.resize(125);
    auto truncated = good; // the root length still counts the slots that were cut off
    truncated.resize(good.size() - 2);
    auto trailing = good; // a value count larger than the slots the layers hold
    // Four slots and the start code make a count of 5; 6 claims one slot more than the packet has.
    trailing[124] = 6;
    // The root flags row changes 0x70 to 0x60 and keeps the length bits, so the flags alone are at
    // fault. The out of range universes are built by the helper, which keeps all three layer
    // lengths consistent.
    const std::vector<Row> rows = {
        {"empty", {}, Kind::Short},
        {"cut before the start code", cut, Kind::Short},
        {"preamble", with(1, 0x11), Kind::WrongIdentifier},
        {"post-amble", with(3, 0x01), Kind::WrongIdentifier},
        {"packet identifier", with(6, 'D'), Kind::WrongIdentifier},
        {"root length past the end", truncated, Kind::BadLength},
        {"framing length disagrees", with(39, static_cast<std::uint8_t>(good[39] + 1)), Kind::BadLength},
        {"DMP length disagrees", with(116, static_cast<std::uint8_t>(good[116] - 1)), Kind::BadLength},
        {"value count disagrees", trailing, Kind::BadLength},
        {"root flags", with(16, 0x60), Kind::BadField},
        {"root vector", with(21, 0x05), Kind::BadField},
        {"framing vector", with(43, 0x01), Kind::BadField},
        {"DMP vector", with(117, 0x01), Kind::BadField},
        {"address and data type", with(118, 0xa2), Kind::BadField},
        {"address increment", with(122, 0x02), Kind::BadField},
        {"priority 201", with(108, 201), Kind::BadField},
        {"universe 0", HandWrittenData(4, 0), Kind::UniverseOutOfRange},
        {"universe 64000", HandWrittenData(4, 64000), Kind::UniverseOutOfRange},
    };
    for (const auto& row : rows)
    {
        const auto parsed = E131Packet::Parse(row.bytes.data(), row.bytes.size());
        EXPECT_EQ(parsed.kind, row.expected) << row.name;
        EXPECT_TRUE(E131Packet::IsMalformed(parsed.kind)) << row.name;
        EXPECT_EQ(parsed.data.levels, nullptr) << row.name;
    }
}

TEST(E131Packet, PacketsWithoutLevelsAreNotErrors)
{
    auto alternate = HandWrittenData(4);
    alternate[125] = 0xdd; // a start code other than DMX levels
    EXPECT_EQ(E131Packet::Parse(alternate.data(), alternate.size()).kind, Kind::Other);

    // A synchronisation packet: root layer with the extended vector, then its own framing layer.
    std::vector<std::uint8_t> sync = {0x00, 0x10, 0x00, 0x00, 'A', 'S',  'C',  '-',  'E',  '1',  '.',
                                      '1',  '7',  0,    0,    0,   0x70, 0x21, 0x00, 0x00, 0x00, 0x08};
    // The length 0x21 is 33, which with the 16 bytes before it makes 49. That is less than the
    // smallest data packet, yet the result must be Other and not Short, so size alone cannot
    // decide the kind.
    sync.resize(49, 0);
    EXPECT_EQ(E131Packet::Parse(sync.data(), sync.size()).kind, Kind::Other);
}

TEST(E131Packet, BuiltDataReadsBackAndMatchesTheLayout)
{
    E131Packet::DataInfo info;
    for (std::uint8_t i = 0; i < 16; ++i)
        info.cid[i] = static_cast<std::uint8_t>(0xc0 + i);
    info.sourceName = "Desk A";
    info.priority = 150;
    info.sequence = 0x99;
    info.universe = 0x1234;
    const std::uint8_t levels[] = {1, 2, 3, 4, 5};
    // Comparing whole packets also covers what DataInfo is not given here: the layer lengths, the
    // name padding and the zero synchronisation address and options.
    EXPECT_EQ(E131Packet::BuildData(info, levels, 5), HandWrittenData(5, 0x1234, 150));
}

TEST(E131Packet, MulticastGroupOfUniverse)
{
    // The universe fills the low 16 bits under 239.255, with the first octet in the highest byte
    // of the number. 63999 is 0xf9ff and so ends in 249.255.
    EXPECT_EQ(E131Packet::MulticastGroup(1), 0xefff0001u);      // 239.255.0.1
    EXPECT_EQ(E131Packet::MulticastGroup(0x1234), 0xefff1234u); // 239.255.18.52
    EXPECT_EQ(E131Packet::MulticastGroup(63999), 0xeffff9ffu);  // 239.255.249.255
}

// The rows fit a signed 8-bit difference, next minus last: a packet is out of order from -19 to 0,
// and anything else is accepted. From 10 to 247 the difference is 237, read as -19; from 255 to 0
// it is 1.
TEST(E131Packet, SequenceOrder)
{
    struct Row
    {
        std::uint8_t last;
        std::uint8_t next;
        bool outOfOrder;
    };
    const Row rows[] = {
        {10, 11, false},  {10, 10, true}, {10, 9, true},    {10, 247, true}, // 19 behind, across the wrap
        {10, 246, false},                                                    // 20 behind: a restart
        {255, 0, false},  {0, 255, true}, {10, 137, false},                  // 127 ahead
        {10, 138, false}, // 128 apart counts as behind, but beyond 19
    };
    for (const auto& row : rows)
        EXPECT_EQ(E131Packet::IsOutOfOrder(row.last, row.next), row.outOfOrder)
            << int(row.last) << " -> " << int(row.next);
}

TEST(E131Packet, ASourceNameFillingItsFieldIsReadWholeAndBuiltWithItsZero)
{
    auto bytes = HandWrittenData(3);
    // The name field covers offsets 44 to 107. Filling it whole means that a reader looking only
    // for a zero would run on into the priority byte.
    for (std::size_t i = 0; i < 64; ++i)
        bytes[44 + i] = static_cast<std::uint8_t>('a' + i % 26); // no zero anywhere in the field
    const auto parsed = E131Packet::Parse(bytes.data(), bytes.size());
    ASSERT_EQ(parsed.kind, Kind::Data);
    ASSERT_EQ(parsed.data.sourceName.size(), 64u);

    E131Packet::DataInfo info;
    // Passes 64 characters to a field that has room for 63 and the zero.
    info.sourceName = parsed.data.sourceName;
    info.universe = 1;
    info.priority = 100;
    const auto rebuilt = E131Packet::BuildData(info, parsed.data.levels, parsed.data.count);
    // The name field ends at offset 108, so this guards the index 107 below.
    ASSERT_GE(rebuilt.size(), 108u);
    EXPECT_EQ(rebuilt[44 + 63], 0); // the last byte of the field stays the terminator
    const auto again = E131Packet::Parse(rebuilt.data(), rebuilt.size());
    ASSERT_EQ(again.kind, Kind::Data);
    // One character is lost on the way through BuildData, and the cut name must still parse as
    // valid data.
    EXPECT_EQ(again.data.sourceName, parsed.data.sourceName.substr(0, 63));
}
