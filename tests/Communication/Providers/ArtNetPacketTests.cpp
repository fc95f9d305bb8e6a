/*
 * Pins down how ArtNetPacket reads and builds Art-Net datagrams, byte by byte and without a
 * socket. The parsing tests hand raw bytes to Parse, check the kind first and only then the fields
 * that belong to that kind. The building tests compare BuildDmx and BuildPollReply with literal
 * bytes at fixed offsets, so a mistake shared by builder and parser would still show.
 * HandWrittenDmx supplies the ArtDmx frames, including those whose stated length disagrees with
 * the slots that follow.
 */
#include "Communication/Providers/ArtNetPacket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Communication::Providers::ArtNetPacket;
using Kind = ArtNetPacket::Kind;

namespace
{

// An ArtDmx written out field by field as the protocol lays it out.
std::vector<std::uint8_t> HandWrittenDmx(std::uint8_t subUni, std::uint8_t net, std::uint8_t lengthHi,
                                         std::uint8_t lengthLo, std::size_t slotsPresent)
{
    // The header takes 18 bytes, offsets 0 to 17, and tests patch it by index, so order and widths
    // must stay as they are. The length bytes are written as given and not compared with
    // slotsPresent, which lets a test claim 10 slots and supply 9.
    std::vector<std::uint8_t> bytes = {
        'A',      'r',      't', '-', 'N', 'e', 't', 0, // ID
        0x00,     0x50,                                 // OpDmx, low byte first
        0x00,     0x0e,                                 // protocol 14
        0x2a,                                           // sequence
        0x03,                                           // physical
        subUni,   net,                                  // port address, low byte first
        lengthHi, lengthLo,                             // length, high byte first
    };
    // Slot values count up from 1 and wrap after 255, so slots 256 and 512 hold 0.
    for (std::size_t i = 0; i < slotsPresent; ++i)
        bytes.push_back(static_cast<std::uint8_t>(i + 1));
    return bytes;
}

} // namespace

TEST(ArtNetPacket, ReadsArtDmxFields)
{
    const auto bytes = HandWrittenDmx(0x21, 0x05, 0x00, 0x06, 6);
    const auto parsed = ArtNetPacket::Parse(bytes.data(), bytes.size());
    // An ASSERT, because the lines below read through levels, which is null when a datagram is
    // rejected.
    ASSERT_EQ(parsed.kind, Kind::Dmx);
    EXPECT_EQ(parsed.dmx.portAddress, 0x0521); // net 5, sub-net 2, universe 1
    EXPECT_EQ(parsed.dmx.sequence, 0x2a);
    EXPECT_EQ(parsed.dmx.physical, 3);
    ASSERT_EQ(parsed.dmx.count, 6);
    EXPECT_EQ(std::vector<std::uint8_t>(parsed.dmx.levels, parsed.dmx.levels + 6),
              (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(ArtNetPacket, FullUniverseAndHighestPortAddress)
{
    // Both upper limits at once: net 0x7f and low byte 0xff give port address 0x7fff, and length
    // bytes 0x02 0x00 give 512 slots.
    const auto bytes = HandWrittenDmx(0xff, 0x7f, 0x02, 0x00, 512);
    const auto parsed = ArtNetPacket::Parse(bytes.data(), bytes.size());
    ASSERT_EQ(parsed.kind, Kind::Dmx);
    EXPECT_EQ(parsed.dmx.portAddress, 0x7fff);
    EXPECT_EQ(parsed.dmx.count, 512);
    EXPECT_EQ(parsed.dmx.levels[511], static_cast<std::uint8_t>(512));
}

TEST(ArtNetPacket, ReadsArtPoll)
{
    // Fourteen bytes, with the flags at offset 12 and the diagnostics priority at 13.
    const std::uint8_t bytes[] = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x20, 0x00, 0x0e, 0x06, 0x10};
    const auto parsed = ArtNetPacket::Parse(bytes, sizeof bytes);
    ASSERT_EQ(parsed.kind, Kind::Poll);
    EXPECT_EQ(parsed.poll.flags, 0x06);
    EXPECT_EQ(parsed.poll.diagnosticsPriority, 0x10);
}

TEST(ArtNetPacket, BadInputIsClassifiedNotRead)
{
    struct Row
    {
        std::string name;
        std::vector<std::uint8_t> bytes;
        Kind expected;
    };
    auto wrongId = HandWrittenDmx(0, 0, 0, 2, 2);
    wrongId[3] = '_';
    auto oldProtocol = HandWrittenDmx(0, 0, 0, 2, 2);
    // Offset 11 is the low byte of the protocol version, so this turns 14 into 13 and leaves the
    // rest valid.
    oldProtocol[11] = 13;
    auto truncatedHeader = HandWrittenDmx(0, 0, 0, 2, 2);
    // Seventeen bytes keep the high length byte at offset 16 and lose the low one at 17.
    truncatedHeader.resize(17);
    // Thirteen bytes: the flags are there, the priority byte is not.
    const std::vector<std::uint8_t> shortPoll = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x20, 0x00, 0x0e, 0x00};
    // The frame of length 514 really carries 514 slots, so only the limit of 512 can reject it,
    // not a lack of data. The last row has net 0x80, which makes port address 0x8000, one past the
    // highest.
    const std::vector<Row> rows = {
        {"empty", {}, Kind::Short},
        {"only part of the identifier", {'A', 'r', 't'}, Kind::Short},
        {"header cut before the length", truncatedHeader, Kind::Short},
        {"poll cut short", shortPoll, Kind::Short},
        {"wrong identifier", wrongId, Kind::WrongIdentifier},
        {"protocol 13", oldProtocol, Kind::OldProtocol},
        {"length past the end", HandWrittenDmx(0, 0, 0, 10, 9), Kind::BadLength},
        {"length zero", HandWrittenDmx(0, 0, 0, 0, 4), Kind::BadLength},
        {"length above 512", HandWrittenDmx(0, 0, 0x02, 0x02, 514), Kind::BadLength},
        {"16-bit port address", HandWrittenDmx(0x00, 0x80, 0, 2, 2), Kind::UniverseOutOfRange},
    };
    for (const auto& row : rows)
    {
        const auto parsed = ArtNetPacket::Parse(row.bytes.data(), row.bytes.size());
        EXPECT_EQ(parsed.kind, row.expected) << row.name;
        EXPECT_TRUE(ArtNetPacket::IsMalformed(parsed.kind)) << row.name;
        // A rejected datagram must leave no pointer to levels that a caller could follow by
        // mistake.
        EXPECT_EQ(parsed.dmx.levels, nullptr) << row.name;
    }
}

TEST(ArtNetPacket, OtherOperationsAreNotErrors)
{
    // An ArtSync (0x5200): valid Art-Net, nothing for a receiver of levels to do.
    const std::uint8_t bytes[] = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x52, 0x00, 0x0e, 0x00, 0x00};
    const auto parsed = ArtNetPacket::Parse(bytes, sizeof bytes);
    EXPECT_EQ(parsed.kind, Kind::Other);
    EXPECT_EQ(parsed.opCode, 0x5200);
    EXPECT_FALSE(ArtNetPacket::IsMalformed(parsed.kind));
}

TEST(ArtNetPacket, BuiltDmxMatchesTheLayout)
{
    const std::uint8_t levels[] = {9, 8, 7};
    // Port address 0x1234 goes out as 0x34 0x12, low byte first, while the length goes high byte
    // first: three levels are padded to four, sent as 0x00 0x04.
    const auto bytes = ArtNetPacket::BuildDmx(0x1234, 0x77, levels, 3);
    // An odd count is sent as an even length with a zero slot.
    const std::vector<std::uint8_t> expected = {'A',  'r',  't',  '-',  'N',  'e',  't',  0, 0x00, 0x50, 0x00,
                                                0x0e, 0x77, 0x00, 0x34, 0x12, 0x00, 0x04, 9, 8,    7,    0};
    EXPECT_EQ(bytes, expected);
}

TEST(ArtNetPacket, PollReplyFields)
{
    const std::string longName(80, 'L'); // longer than the field: cut, still terminated
    ArtNetPacket::PollReplyInfo info;
    info.address = 0xc0a80a14; // 192.168.10.20
    info.firmwareVersion = 0x0102;
    info.net = 0x03;
    info.subNet = 0x04;
    info.bindIndex = 2;
    info.shortName = "Showdeck";
    info.longName = longName;
    info.nodeReport = "#0001 [0007] ok";
    info.mac = {1, 2, 3, 4, 5, 6};
    info.portCount = 2;
    info.universes = {0x05, 0x0a, 0, 0};
    info.receiving = {true, false, false, false};
    const auto reply = ArtNetPacket::BuildPollReply(info);
    // Stops here on a wrong size, since the checks below index the reply directly up to offset
    // 212.
    ASSERT_EQ(reply.size(), 239u);
    // The explicit size of 8 brings the zero after the name into the comparison; a plain C string
    // would end before it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.data()), 8), std::string("Art-Net\0", 8));
    EXPECT_EQ(reply[8], 0x00); // OpPollReply 0x2100, low byte first
    EXPECT_EQ(reply[9], 0x21);
    EXPECT_EQ((std::vector<std::uint8_t>(reply.begin() + 10, reply.begin() + 14)),
              (std::vector<std::uint8_t>{192, 168, 10, 20}));
    EXPECT_EQ(reply[14], 0x36); // port 6454 = 0x1936, low byte first
    EXPECT_EQ(reply[15], 0x19);
    EXPECT_EQ(reply[16], 0x01);
    EXPECT_EQ(reply[17], 0x02);
    EXPECT_EQ(reply[18], 0x03); // NetSwitch
    EXPECT_EQ(reply[19], 0x04); // SubSwitch
    // Reading the names as C strings relies on a zero inside each field. The long name starts at
    // 44 and the node report at 108, so 64 bytes hold 63 letters and the zero at 107.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.data() + 26)), "Showdeck");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.data() + 44)), std::string(63, 'L'));
    EXPECT_EQ(reply[107], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.data() + 108)), "#0001 [0007] ok");
    EXPECT_EQ(reply[172], 0); // NumPorts, high byte first
    EXPECT_EQ(reply[173], 2);
    // Port types follow portCount: two ports set the first two entries and leave the third at 0.
    EXPECT_EQ(reply[174], 0x80); // output ports of DMX512
    EXPECT_EQ(reply[175], 0x80);
    EXPECT_EQ(reply[176], 0x00);
    EXPECT_EQ(reply[182], 0x80); // GoodOutputA: data transmitted on port 1 only
    EXPECT_EQ(reply[183], 0x00);
    EXPECT_EQ(reply[190], 0x05); // SwOut
    EXPECT_EQ(reply[191], 0x0a);
    EXPECT_EQ(reply[200], 0x04); // StVisual
    EXPECT_EQ((std::vector<std::uint8_t>(reply.begin() + 201, reply.begin() + 207)),
              (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ((std::vector<std::uint8_t>(reply.begin() + 207, reply.begin() + 211)),
              (std::vector<std::uint8_t>{192, 168, 10, 20})); // BindIp
    EXPECT_EQ(reply[211], 2);                                 // BindIndex
    // Only this bit is checked, so other status bits may change without breaking the test.
    EXPECT_EQ(reply[212] & 0x08, 0x08);                       // Status2: 15-bit port addresses
    // A reply is itself valid Art-Net that a receiver ignores.
    EXPECT_EQ(ArtNetPacket::Parse(reply.data(), reply.size()).kind, Kind::Other);
}
