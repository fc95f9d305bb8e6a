/*
 * Checks how a patch, meaning a universe plus a zero-based channel, is shown as text, parsed from
 * text, announced and stored. The fixture builds one document whose four universes cover both
 * patch styles and include a name that looks like a number, and the tests patch nodes of that
 * document. Printing and parsing are tested apart with tables, then together as a round trip. The
 * announcement test reads the codes collected by nodes on the old and the new universe. The
 * storage tests resolve stored identifiers among the document's universes, so a universe must be
 * in the document before a patch to it is read.
 */
#include "Model/Base/ProjectTesting.h"

#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Model/Base/Settings/UniversePatchProperty.h"
#include "testfiles/ProjectRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace Model::Base;
using namespace ProjectTesting;
using Core::Types::String;

namespace
{

class PatchTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Contiguous universes count their channels through: base 2 covers 513 to 1024, base 3
        // covers 1025 to 1536. Nothing has base 1, so the addresses 1 to 512 belong to no
        // universe. The name "3" competes with base 3 for a text such as "3.7". The tables below
        // depend on these names and bases.
        a = document.AddUniverse(u"A", 0, Universe::Indexed);
        contiguous2 = document.AddUniverse(u"Main", 2, Universe::Contiguous);
        named3 = document.AddUniverse(u"3", 0, Universe::Indexed);
        based3 = document.AddUniverse(u"Side", 3, Universe::Contiguous);
        node = std::make_unique<PatchedNode>(&document);
    }

    UniverseDocument document;
    Universe* a = nullptr;
    Universe* contiguous2 = nullptr;
    Universe* named3 = nullptr;
    Universe* based3 = nullptr;
    // Declared after the document, so it is destroyed first, while the document it points to still
    // exists.
    std::unique_ptr<PatchedNode> node;
};

TEST_F(PatchTest, AddressTexts)
{
    struct Case
    {
        Universe* PatchTest::*universe;
        std::uint16_t channel;
        const char* text;
    };
    // Shown channels start at 1. Base 2 with channel 511 gives (2 - 1) * 512 + 511 + 1 = 1024; an
    // indexed universe gives its name, a point and the channel plus one. Without a universe the
    // caller's text comes back and channel 5 does not show.
    const Case cases[] = {
        {&PatchTest::contiguous2, 0, "513"}, {&PatchTest::contiguous2, 511, "1024"},
        {&PatchTest::a, 9, "A.10"},          {&PatchTest::named3, 0, "3.1"},
        {nullptr, 5, "Unpatched"},
    };
    for (const Case& c : cases)
    {
        node->patch.universe.Set(c.universe ? this->*c.universe : nullptr, false);
        node->patch.channel.Set(c.channel, false);
        EXPECT_EQ(node->patch.GetAddressText(String(u"Unpatched")).ToUtf8String(), c.text);
    }
}

TEST_F(PatchTest, ParsingAddressTexts)
{
    struct Case
    {
        const char* text;
        bool success;
        Universe* PatchTest::*universe; // null: unpatched
        std::uint16_t channel;
    };
    // A plain number n selects base (n - 1) / 512 + 1 and channel (n - 1) % 512: 1024 gives base
    // 2, channel 511, and 1025 gives base 3, channel 0.
    const Case cases[] = {
        {"", true, nullptr, 0},
        {"A.10", true, &PatchTest::a, 9},
        {"A/10", true, &PatchTest::a, 9},
        {"A:10", true, &PatchTest::a, 9},
        {"A-10", true, &PatchTest::a, 9},
        {"A,,10", true, &PatchTest::a, 9}, // a run of separators splits once
        {"A.0", false, nullptr, 0},
        {"A.513", false, nullptr, 0},
        {"A.512", true, &PatchTest::a, 511},
        {"3.7", true, &PatchTest::named3, 6},      // by name first
        {"2.7", true, &PatchTest::contiguous2, 6}, // then by patch base
        {"B.1", false, nullptr, 0},
        {"513", true, &PatchTest::contiguous2, 0},
        {"1024", true, &PatchTest::contiguous2, 511},
        {"1025", true, &PatchTest::based3, 0},
        {"1025x", true, &PatchTest::based3, 0}, // reading stops at the first non-digit
        {"512", false, nullptr, 0},             // universe 1 does not exist
        {"0", false, nullptr, 0},
        {"x", false, nullptr, 0},
        {"1.2.3", false, nullptr, 0}, // three tokens: read as a number, 1 falls into no universe
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        UniversePatchProperty::ParsedAddress parsed;
        // A value no case expects, so an accepted text must really write the channel, even the
        // empty one that yields 0.
        parsed.channel = 99;
        const bool ok = UniversePatchProperty::ParseAddressText(String::FromUtf8(c.text), &document.universes, parsed);
        ASSERT_EQ(ok, c.success);
        // What a rejected text leaves in the result is not compared.
        if (!ok)
            continue;
        EXPECT_EQ(parsed.universe, c.universe ? this->*c.universe : nullptr);
        EXPECT_EQ(parsed.channel, c.channel);
    }
    UniversePatchProperty::ParsedAddress parsed;
    EXPECT_TRUE(UniversePatchProperty::ParseAddressText(String(), &document.universes, parsed));
    EXPECT_EQ(parsed.universe, nullptr);
}

TEST_F(PatchTest, PrintedTextsParseBack)
{
    for (Universe* universe : {a, contiguous2, based3})
    {
        // 0 and 511 are the ends of a universe, where an error of one shows: Main with 511 prints
        // 1024, and 1025 would already parse as Side.
        for (std::uint16_t channel : {0, 1, 255, 511})
        {
            node->patch.universe.Set(universe, false);
            node->patch.channel.Set(channel, false);
            UniversePatchProperty::ParsedAddress parsed;
            ASSERT_TRUE(UniversePatchProperty::ParseAddressText(node->patch.GetAddressText(String(u"-")),
                                                                &document.universes, parsed));
            EXPECT_EQ(parsed.universe, universe);
            EXPECT_EQ(parsed.channel, channel);
        }
    }
}

TEST_F(PatchTest, MovingAPatchedNodeTellsTheOldAndTheNewUniverse)
{
    node->patch.universe.Set(a, false);
    auto listener = std::make_unique<PatchedNode>(&document);
    auto other = std::make_unique<PatchedNode>(&document);
    listener->patch.universe.Set(a, false);
    other->patch.universe.Set(contiguous2, false);
    // Patching the two listeners may have left codes behind; taking them here makes the counts
    // below cover the move alone.
    listener->TakeCodes();
    other->TakeCodes();

    node->patch.universe.Set(contiguous2, true);
    auto count = [](const std::vector<std::uint32_t>& codes) {
        return std::count(codes.begin(), codes.end(), Universe::PatchChangedCode);
    };
    EXPECT_EQ(count(listener->TakeCodes()), 1); // hears universe A
    EXPECT_EQ(count(other->TakeCodes()), 1);    // hears universe Main
    EXPECT_EQ(node->GetAnnouncedUniverse(), contiguous2);

    // A channel change within the universe is announced to it as well.
    node->patch.channel.Set(4, false);
    // The node has left A by now, so a listener there must hear nothing more.
    EXPECT_EQ(count(listener->TakeCodes()), 0);
    EXPECT_EQ(count(other->TakeCodes()), 1);

    // Unpatching has no new universe to tell, but the one being left must still hear of it.
    node->SetUniverse(nullptr, Change::Origin::Unrecorded);
    EXPECT_EQ(count(other->TakeCodes()), 1);
    EXPECT_EQ(node->GetAnnouncedUniverse(), nullptr);
}

TEST_F(PatchTest, StreamFormResolvesStoredUniverses)
{
    struct Case
    {
        std::string identifier;
        Universe* expected;
    };
    const Case cases[] = {
        {based3->GetIdentifier().ToString().ToUtf8String(), based3},
        {"00000000-0000-0000-0000-000000000000", nullptr},
        {"12345678-1234-1234-1234-123456789abc", nullptr}, // names no universe: unpatched
    };
    for (const Case& c : cases)
    {
        PatchedNode target(&document);
        const TestFiles::Bytes bytes = TestFiles::PatchStream(300, c.identifier);
        Core::IO::StreamingContext context;
        Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        // An identifier that resolves to nothing is no read failure: the call succeeds, the
        // universe stays null and channel 300 is kept.
        EXPECT_TRUE(target.patch.ReadStream(context, reader));
        EXPECT_EQ(target.patch.universe.Get(), c.expected);
        EXPECT_EQ(target.patch.channel.Get(), 300);
        if (!c.expected)
            continue;
        Core::Types::Collections::ValBuffer<std::uint8_t> written;
        Core::IO::MemoryStreamWriter writer(&written);
        ASSERT_TRUE(target.patch.WriteStream(writer));
        EXPECT_EQ(TestFiles::Bytes(written.begin(), written.end()), bytes);
    }
    // Cut short: the read fails.
    const TestFiles::Bytes bytes = TestFiles::PatchStream(1, based3->GetIdentifier().ToString().ToUtf8String());
    Core::IO::StreamingContext context;
    // The reader is told of 10 bytes only, too few for a 16-byte identifier.
    Core::IO::MemoryStreamReader reader(bytes.data(), 10);
    EXPECT_FALSE(node->patch.ReadStream(context, reader));
    EXPECT_TRUE(context.HasFailed());
    EXPECT_EQ(node->patch.universe.Get(), nullptr);
}

TEST_F(PatchTest, TreeKeysAndPatchElementRoundTrip)
{
    node->patch.universe.Set(contiguous2, false);
    node->patch.channel.Set(17, false);
    Core::IO::StreamingContext context;
    Tree owner(Core::IO::BlockTree::Create(u"Owner", nullptr));
    // The same patch goes into one owner in two forms, as keys directly on it and as a child
    // element. Each form is read into a node of its own, so neither read can hide an error in the
    // other.
    ASSERT_TRUE(node->patch.WritePatchKeys(context, owner.get()));
    ASSERT_TRUE(owner->AddObject(context, u"Patch", node->patch));

    PatchedNode copy(&document);
    EXPECT_TRUE(copy.patch.ReadPatchKeys(context, owner.get()));
    EXPECT_EQ(copy.patch.universe.Get(), contiguous2);
    EXPECT_EQ(copy.patch.channel.Get(), 17);

    PatchedNode fromElement(&document);
    ASSERT_TRUE(owner->GetObject(context, u"Patch", fromElement.patch));
    EXPECT_EQ(fromElement.patch.universe.Get(), contiguous2);
    EXPECT_EQ(fromElement.patch.channel.Get(), 17);
    EXPECT_FALSE(context.HasFailed());

    // Keys naming no universe of the project: unpatched, and the read says so.
    TestFiles::TreeNode element("Owner");
    element.Guid("DMXPatchUniverse", "12345678-1234-1234-1234-123456789abc").UInt16("DMXPatchChannel", 3);
    Tree unknown = ParseTree(element);
    PatchedNode lost(&document);
    // The false result only reports the unresolved universe. The context stays free of failure, so
    // loading the rest can go on.
    EXPECT_FALSE(lost.patch.ReadPatchKeys(context, unknown.get()));
    EXPECT_EQ(lost.patch.universe.Get(), nullptr);
    EXPECT_FALSE(context.HasFailed());
}

} // namespace
