// The stored forms of DMX controllers: the four "Cmd" layouts and their fix-ups, the stream command on both
// sides of its gates, parameters, modes and controllers in both forms, and counts that the bytes cannot hold.

#include "Model/Base/FixtureFileTesting.h"
#include "Model/Base/ProjectTesting.h"

#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Model/Base/Project/Project.h"
#include "testfiles/FixtureRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The records are written with designated initialisers that leave every other field at its default on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace FixtureTesting;
using FixtureFileTesting::Reason;
using Core::IO::StreamingContext;
using Core::Types::String;
using Core::Types::Uuid;
using TestFiles::Bytes;

namespace
{

// Turns pairs of hex digits into bytes, so that a test can write a block in file order and group
// it by field. Spaces may stand between pairs. The digits must come in whole pairs, because the
// pointer moves on by two characters and the loop ends on the terminator alone. "0a00 f000" gives
// 0a 00 f0 00, which a little-endian reader takes as 10 and 240.
Bytes Hex(const char* text)
{
    Bytes bytes;
    for (const char* p = text; *p;)
    {
        if (*p == ' ')
        {
            ++p;
            continue;
        }
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return bytes;
}

// Wraps raw bytes as the data of an element named "Cmd" and parses it, so a test can hand ReadTree
// a block of any size or content, including sizes that no writer produces.
ProjectTesting::Tree CmdElement(const Bytes& data)
{
    return ProjectTesting::ParseTree(TestFiles::TreeNode("Cmd", data));
}

// Runs a write callback against a memory buffer and returns a copy, since the buffer ends with
// this function. A failed ASSERT inside the callback leaves just the callback, so the caller still
// gets the bytes written up to then.
std::vector<std::uint8_t> Written(const std::function<void(Core::IO::StreamWriter&)>& write)
{
    Core::Types::Collections::ValBuffer<std::uint8_t> bytes;
    Core::IO::MemoryStreamWriter writer(&bytes);
    write(writer);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// The fields in the order the tables below give them.
FixtureControllerCommand Expected(std::uint32_t kind, std::uint8_t emitter, std::uint16_t first, std::uint16_t last,
                                  std::uint32_t mode, bool bypass, std::uint16_t low, std::uint16_t high, float from,
                                  float to)
{
    // Command takes the DMX range first and the emitter and bypass flag last, so the arguments are
    // reordered here. The mode comes in as a number because the tables give it as it is stored,
    // such as 12 or 40.
    return Command(kind, low, high, from, to, first, last, static_cast<MechanicalCommand::Mode>(mode), emitter, bypass);
}

} // namespace

// Hand-written blocks, one per layout: from = 0.0 (00000000), to = 1.0 (0000803f).
TEST(FixtureCommandTree, ReadsEachLayoutWithItsFixUps)
{
    // The size of the data selects the layout, and the top bits of the kind word change meaning
    // with it. In 19 and 21 bytes they hold the emitter: 0x4001 is kind 1 on emitter 1, 0x8067 is
    // kind 103 on emitter 2. In 20 bytes 0x8000 is the bypass flag, and in 18 bytes the whole word
    // is the kind. The 20-byte layout has one-byte DMX limits and the 21-byte layout has two-byte
    // cells.
    const struct
    {
        const char* name;
        // Bytes in file order with two-byte values little-endian: 2c01 2d01 in the 21-byte row are
        // cells 300 and 301.
        const char* hex;
        FixtureControllerCommand expected;
    } cases[] = {
        // kind word 0x4001: kind 1 on emitter 1; cells 0 become 1.
        {"19 bytes", "0a00 f000 00000000 0000803f 0140 0500 00 00 00", Expected(1, 1, 1, 1, 5, false, 10, 240, 0, 1)},
        // kind word 0x800a: kind 10 bypassed; cell 0 becomes 1, mode 12 becomes 40.
        {"20 bytes", "05 fa 0000 00000000 0000803f 0a80 0c00 00 000000", Expected(10, 0, 1, 1, 40, true, 5, 250, 0, 1)},
        // all 16 bits are the kind: 0x4001 stays 0x4001, a kind that needs no cell, so cell 0 stays.
        {"18 bytes", "0000 ff00 00000000 0000803f 0140 0c00 00 01", Expected(0x4001, 0, 0, 0, 12, true, 0, 255, 0, 1)},
        {"18 bytes, tilt", "0000 ffff 00000000 0000803f 0b00 0c00 00 00", Expected(11, 0, 1, 1, 40, false, 0, 65535, 0, 1)},
        {"21 bytes", "0001 ff01 00000000 0000803f 6780 0200 2c01 2d01 01", Expected(103, 2, 300, 301, 2, true, 256, 511, 0, 1)},
        // 26 to 29 are fixed up in streams only.
        {"19 bytes, kind 26", "0000 ff00 00000000 0000803f 1a00 0000 00 00 00", Expected(26, 0, 0, 0, 0, false, 0, 255, 0, 1)},
        // a cell range stays as it is.
        {"19 bytes, range", "0000 ff00 00000000 0000803f 6400 0300 02 05 00", Expected(100, 0, 2, 5, 3, false, 0, 255, 0, 1)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StreamingContext context(0);
        FixtureControllerCommand command;
        // The command is not fresh when it is read into: its option holds a value that none of the
        // expected commands sets.
        command.Option = 3;
        const auto element = CmdElement(Hex(c.hex));
        ASSERT_TRUE(FixtureControllerCommand::ReadTree(context, element.get(), command));
        EXPECT_FALSE(context.HasFailed());
        EXPECT_EQ(command, c.expected);
    }
}

// The sizes 17 and 22 lie just outside the four layouts of 18 to 21 bytes, and 0 covers an element
// without data. The reader reports the error in both ways, by its result and through the context,
// so that the enclosing loaders can stop.
TEST(FixtureCommandTree, OtherSizesFailTheContext)
{
    for (std::size_t size : {0u, 1u, 17u, 22u, 40u})
    {
        SCOPED_TRACE(size);
        StreamingContext context(0);
        FixtureControllerCommand command;
        const auto element = CmdElement(Bytes(size, 0x01));
        EXPECT_FALSE(FixtureControllerCommand::ReadTree(context, element.get(), command));
        EXPECT_TRUE(context.HasFailed());
    }
}

// Nineteen bytes would be a valid command, so the name is the one reason to refuse. The context
// stays unfailed here, which lets a caller tell an element that is not a command from a command
// that is broken.
TEST(FixtureCommandTree, AnElementOfAnotherNameIsLeftAlone)
{
    StreamingContext context(0);
    FixtureControllerCommand command;
    const auto element = ProjectTesting::ParseTree(TestFiles::TreeNode("Command", Bytes(19, 0)));
    EXPECT_FALSE(FixtureControllerCommand::ReadTree(context, element.get(), command));
    EXPECT_FALSE(context.HasFailed());
}

// Fields that the 19 bytes have no room for are lost in the tree form: the option set below leaves
// no trace in the mode word, which is plain 40 (2800). Emitter 1 and kind 1 share the word 0x4001,
// and the bypass flag is the last byte.
TEST(FixtureCommandTree, WritesTheNineteenByteLayout)
{
    FixtureControllerCommand command = Expected(1, 1, 3, 260, 40, true, 10, 300, 0.0f, 1.0f);
    command.Option = 2;
    StreamingContext context(0);
    // The parent has to outlive the checks below, since WriteTree returns a plain pointer to the
    // element and the test does not free it.
    std::unique_ptr<Core::IO::BlockTree> parent(Core::IO::BlockTree::Create(String(u"Parameter"), nullptr));
    const Core::IO::BlockTree* element = command.WriteTree(context, parent.get());
    ASSERT_NE(element, nullptr);
    // The last cell keeps its low byte only (260 = 0x104).
    EXPECT_EQ(Bytes(element->GetData(), element->GetData() + element->GetSize()),
              Hex("0a00 2c01 00000000 0000803f 0140 2800 03 04 01"));
}

// Two versions change the record, and the table takes the last version before and the first
// version after each. From 230000004 the two cells take two bytes instead of one, which makes 21
// bytes out of 19. From 2019000012 the option is stored in the top two bits of the mode word,
// which leaves the size as it was.
TEST(FixtureCommandStream, FollowsTheCellAndOptionGates)
{
    TestFiles::CommandRecord record{.dmxLow = 3, .dmxHigh = 900, .from = -1.0f, .to = 2.5f, .kind = 113,
                                    .emitter = 1, .mode = 7, .option = 3, .firstCell = 2, .lastCell = 300};
    const struct
    {
        std::uint32_t version;
        std::uint16_t lastCellRead; // a one-byte cell holds the clamped 255
        std::size_t size;
    } cases[] = {
        {230000003, 255, 19}, {230000004, 300, 21}, {2019000011, 300, 21}, {2019000012, 300, 21}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        StreamingContext context(c.version);
        FixtureControllerCommand command = Expected(113, 1, 2, 300, 7, false, 3, 900, -1.0f, 2.5f);
        command.Option = 3;
        // The bytes are first compared with those of the test's own record writer and then read
        // back. A round trip alone would not notice a mistake that the program's writer and reader
        // share.
        const std::vector<std::uint8_t> ours =
            Written([&](Core::IO::StreamWriter& writer) { ASSERT_TRUE(command.WriteStream(context, writer)); });
        // The comparison record gets the cell as the program stores it: 300 does not fit one byte
        // and is held to 255, not cut to its low byte 44 as the tree form would do.
        TestFiles::CommandRecord clamped = record;
        clamped.lastCell = c.lastCellRead;
        EXPECT_EQ(ours, TestFiles::CommandStream(clamped, c.version));
        // The fields before the mode take 14 bytes: two DMX limits of two bytes, two floats of
        // four and the kind word of two. The mode word is therefore bytes 14 and 15, and its top
        // two bits are the top of byte 15.
        EXPECT_EQ(ours.size(), c.size);
        // Option bits are written after 2019000011 only; readers take the mode alone.
        EXPECT_EQ(ours[14 + 1] >> 6, c.version > 2019000011 ? 3 : 0);

        Core::IO::MemoryStreamReader reader(ours.data(), static_cast<std::uint32_t>(ours.size()));
        FixtureControllerCommand read;
        ASSERT_TRUE(FixtureControllerCommand::ReadStream(context, reader, read));
        FixtureControllerCommand expected = command;
        // The option is dropped on reading even at 2019000012, where the bytes do carry 3. If it
        // were left inside the mode, the mode would come back as a different number.
        expected.Option = 0;
        expected.LastCell = c.lastCellRead;
        EXPECT_EQ(read, expected);
        // Records follow one another in a stream without a length, so a reader that took one byte
        // too few or too many would shift whatever comes after it.
        EXPECT_EQ(reader.GetRemaining(), 0u);
    }
}

// For certain kinds a stored cell 0 is read as cell 1, and the rows sit on both sides of the
// limits: 29 is changed and 30 is not, 12 is changed and 13 is not. For kinds 10 and 12 the mode
// 12 also becomes 40, while kind 13 keeps 12. Kind 26 differs from the tree form, where its cell 0
// stays.
TEST(FixtureCommandStream, FixesUpTheKindsThatAddressOneElement)
{
    const struct
    {
        std::uint16_t kind;
        std::uint16_t mode;
        std::uint16_t cells; // after reading
        std::uint32_t modeRead;
    } cases[] = {{1, 0, 1, 0},   {26, 0, 1, 0},  {29, 0, 1, 0},   {30, 0, 0, 0},  {10, 12, 1, 40},
                 {12, 12, 1, 40}, {13, 12, 0, 12}, {105, 0, 1, 0}, {108, 0, 0, 0}, {122, 0, 1, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        const Bytes bytes = TestFiles::CommandStream(
            {.kind = c.kind, .mode = c.mode, .firstCell = 0, .lastCell = 0}, 2020000021);
        Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        StreamingContext context(2020000021);
        FixtureControllerCommand command;
        ASSERT_TRUE(FixtureControllerCommand::ReadStream(context, reader, command));
        // Both ends of the range move together, so a record with cells 0 to 0 becomes exactly 1 to
        // 1 and not 0 to 1.
        EXPECT_EQ(command.FirstCell, c.cells);
        EXPECT_EQ(command.LastCell, c.cells);
        EXPECT_EQ(static_cast<std::uint32_t>(command.Mode), c.modeRead);
    }
}

// One missing byte at the end is enough to fail. The reader must not hand over a half-read
// command, so the earlier kind 77 has to be there still after the failure.
TEST(FixtureCommandStream, ACutRecordIsDropped)
{
    const Bytes bytes = TestFiles::CommandStream({}, 2020000021);
    Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size() - 1));
    StreamingContext context(2020000021);
    FixtureControllerCommand command;
    command.Kind = 77;
    EXPECT_FALSE(FixtureControllerCommand::ReadStream(context, reader, command));
    EXPECT_TRUE(context.HasFailed());
    EXPECT_EQ(command.Kind, 77u);
}

// The two "OSBPI" bytes 01 00 are a little-endian 1. When the block is missing the value is -1,
// which means no fine channel and must differ from 0, a valid channel index. A missing name gives
// an empty string and no failure.
TEST(FixtureParameterTree, ReadsItsKeysAndDefaults)
{
    TestFiles::ParameterRecord record{.name = "Pan", .width = 1, .osbpiBlock = Bytes{0x01, 0x00},
                                      .commands = {{.kind = 10}, {.dmxLow = 100, .dmxHigh = 150, .kind = 190}}};
    StreamingContext context(0);
    auto element = ProjectTesting::ParseTree(TestFiles::ParameterTree(record));
    std::unique_ptr<FixtureControllerParameter> parameter(FixtureControllerParameter::ReadTree(context, element.get()));
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->Name.ToUtf8String(), "Pan");
    EXPECT_EQ(parameter->Width, 1);
    EXPECT_EQ(parameter->OSBPI, 1);
    ASSERT_EQ(parameter->Commands.Count(), 2u);
    EXPECT_EQ(parameter->Commands[1].Kind, 190u);
    EXPECT_EQ(parameter->Commands[1].DmxHigh, 150);

    // Without "OSBPI" and "Name".
    record.osbpiBlock.reset();
    record.name.reset();
    // The record has changed, so the tree has to be built and parsed again; the earlier element
    // still holds the old blocks.
    element = ProjectTesting::ParseTree(TestFiles::ParameterTree(record));
    parameter.reset(FixtureControllerParameter::ReadTree(context, element.get()));
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->OSBPI, -1);
    EXPECT_EQ(parameter->Name.ToUtf8String(), "");
}

// An "OSBPI" block of any size but two bytes is refused, not padded or cut. In the last case the
// first command is good and the second is not: the whole parameter is dropped, because a parameter
// with a command missing would act differently on the same DMX value.
TEST(FixtureParameterTree, BrokenBlocksFailTheContext)
{
    const struct
    {
        const char* name;
        TestFiles::ParameterRecord record;
    } cases[] = {
        {"OSBPI of 4 bytes", {.osbpiBlock = Bytes{1, 0, 0, 0}}},
        {"OSBPI of 1 byte", {.osbpiBlock = Bytes{1}}},
        {"a command of 22 bytes", {.commands = {{}, {.treeLayout = 22}}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StreamingContext context(0);
        const auto element = ProjectTesting::ParseTree(TestFiles::ParameterTree(c.record));
        EXPECT_EQ(FixtureControllerParameter::ReadTree(context, element.get()), nullptr);
        EXPECT_TRUE(context.HasFailed());
    }
}

// The cell modes and the axis flag are not stored but worked out from the commands once the mode
// is read. Cells count from 1. The first command covers cells 1 and 2 with mode 3, the second
// cells 2 and 3 with mode 4, so they overlap on cell 2. The third parameter, kind 10, raises the
// axis flag.
TEST(FixtureModeTree, BuildsItsCellModesAndCoarseAxisFlag)
{
    const TestFiles::ModeRecord record{
        .identifier = "00112233-4455-6677-8899-aabbccddeeff",
        .name = "Standard",
        .parameters = {{.commands = {{.kind = 100, .mode = 3, .firstCell = 1, .lastCell = 2}}},
                       {.commands = {{.kind = 101, .mode = 4, .firstCell = 2, .lastCell = 3}}},
                       {.commands = {{.kind = 10}}}}};
    StreamingContext context(0);
    const auto element = ProjectTesting::ParseTree(TestFiles::ModeTree(record));
    std::unique_ptr<FixtureControllerMode> mode(FixtureControllerMode::ReadTree(context, element.get()));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->LibraryIdentifier, Uuid::FromString(String(u"00112233-4455-6677-8899-aabbccddeeff")));
    EXPECT_EQ(mode->GetDescription().ToUtf8String(), "Standard, 3 chs");
    EXPECT_EQ(static_cast<std::uint32_t>(mode->GetCellMode(0, 1)), 3u);
    EXPECT_EQ(static_cast<std::uint32_t>(mode->GetCellMode(0, 2)), 3u); // the first command on a cell decides
    EXPECT_EQ(static_cast<std::uint32_t>(mode->GetCellMode(0, 3)), 4u);
    EXPECT_TRUE(mode->HasCoarseAxes());
}

// A controller with modes must not come out of loading without an active one: a missing index and
// a stored -1 both become 0. With no modes at all there is nothing to point at and the index stays
// -1.
TEST(FixtureControllerTree, TakesTheFirstModeWhenNoneIsActive)
{
    const struct
    {
        const char* name;
        std::size_t modes;
        std::optional<std::int32_t> active;
        std::int32_t expected;
    } cases[] = {{"modes, no ActiveMode", 2, std::nullopt, 0},
                 {"no modes, no ActiveMode", 0, std::nullopt, -1},
                 {"modes, ActiveMode 1", 2, 1, 1},
                 {"modes, ActiveMode -1", 2, -1, 0}};
    auto project = Project::Create(nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestFiles::ControllerRecord record{.modes = std::vector<TestFiles::ModeRecord>(c.modes), .activeMode = c.active};
        // Declared outside the version loop, so each controller read below is destroyed before the
        // fixture it names as its owner.
        TestFixture owner(project.get());
        // Version 0 stands for the tree form here, the other value for a stream of that version.
        // Both must follow the same rule for the active mode.
        for (std::uint32_t version : {0u, 2020000021u})
        {
            StreamingContext context(version);
            std::unique_ptr<FixtureController> controller;
            if (version == 0)
            {
                const auto element = ProjectTesting::ParseTree(TestFiles::ControllerTree(record));
                controller.reset(FixtureController::ReadTree(context, element.get(), &owner));
            }
            else
            {
                const Bytes bytes = TestFiles::ControllerStream(record, version);
                Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
                controller.reset(FixtureController::ReadStream(context, reader, &owner));
            }
            ASSERT_NE(controller, nullptr);
            EXPECT_EQ(controller->GetOwner(), &owner);
            EXPECT_EQ(controller->Modes.Count(), c.modes);
            EXPECT_EQ(controller->ActiveMode.Get(), c.expected);
        }
    }
}

// Both forms written by the program read back into the same controller, patched or not.
TEST(FixtureControllerForms, RoundTripWithAndWithoutThePatch)
{
    auto project = Project::Create(nullptr);
    // The universe needs an identifier and its place in the project before anything is read,
    // because the patch has to lead back to this same object.
    auto* universe = new Universe(project.get());
    universe->SetIdentifier(Uuid::Create());
    project->Universes.AddWithoutUndo(universe);
    TestFixture owner(project.get());
    // The values are ones that the narrowest layout can hold: cells fit in one byte and no option
    // is set. The kinds that turn cell 0 into cell 1 have their cells given, so no fix-up alters
    // them, while kind 190 keeps 0. The empty second parameter checks that a command count of zero
    // survives.
    FixtureController* original = AddController(
        owner,
        {Mode({Parameter(1, 1, {Command(10, 0, 65535, -270.0f, 270.0f, 1, 1, MechanicalCommand::None, 1)}, u"Pan"),
               Channel8({}),
               Channel8({Command(1, 0, 127, 0.0f, 1.0f), Command(190, 128, 255, 0.0f, 0.0f, 0, 0)})},
              u"Extended", Uuid::Create()),
         Mode({Channel8({Command(100, 0, 255, 0.0f, 1.0f, 1, 4, static_cast<MechanicalCommand::Mode>(3), 0, true)})},
              u"Basic")},
        1, universe, 37);
    for (bool withPatch : {true, false})
    {
        // Tree form, a stream with one-byte cells, and a stream with two-byte cells and option
        // bits.
        for (std::uint32_t version : {0u, 230000003u, 2020000021u})
        {
            SCOPED_TRACE(std::to_string(version) + (withPatch ? " patched" : " unpatched"));
            StreamingContext context(version);
            std::unique_ptr<FixtureController> read;
            if (version == 0)
            {
                std::unique_ptr<Core::IO::BlockTree> parent(Core::IO::BlockTree::Create(String(u"TestFixture"), nullptr));
                const Core::IO::BlockTree* element = original->WriteTree(parent.get(), context, withPatch);
                ASSERT_NE(element, nullptr);
                read.reset(FixtureController::ReadTree(context, element, &owner));
            }
            else
            {
                const std::vector<std::uint8_t> bytes = Written(
                    [&](Core::IO::StreamWriter& w) { ASSERT_TRUE(original->WriteStream(w, context, withPatch)); });
                Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
                read.reset(FixtureController::ReadStream(context, reader, &owner));
                EXPECT_EQ(reader.GetRemaining(), 0u);
            }
            ASSERT_NE(read, nullptr);
            EXPECT_FALSE(context.HasFailed());
            // Leaving out the patch affects the universe and the channel alone: they read back as
            // null and 0, while the modes and the active index 1 are still there.
            EXPECT_EQ(read->Patch.universe.Get(), withPatch ? universe : nullptr);
            EXPECT_EQ(read->Patch.channel.Get(), withPatch ? 37 : 0);
            EXPECT_EQ(read->ActiveMode.Get(), 1);
            ASSERT_EQ(read->Modes.Count(), 2u);
            for (std::uint32_t m = 0; m < 2; ++m)
            {
                const FixtureControllerMode& a = *original->Modes[m];
                const FixtureControllerMode& b = *read->Modes[m];
                EXPECT_EQ(b.LibraryIdentifier, a.LibraryIdentifier);
                EXPECT_EQ(b.GetDescription().ToUtf8String(), a.GetDescription().ToUtf8String());
                ASSERT_EQ(b.Parameters.Count(), a.Parameters.Count());
                for (std::uint32_t p = 0; p < a.Parameters.Count(); ++p)
                {
                    EXPECT_EQ(b.Parameters[p]->Name.ToUtf8String(), a.Parameters[p]->Name.ToUtf8String());
                    EXPECT_EQ(b.Parameters[p]->Width, a.Parameters[p]->Width);
                    EXPECT_EQ(b.Parameters[p]->OSBPI, a.Parameters[p]->OSBPI);
                    ASSERT_EQ(b.Parameters[p]->Commands.Count(), a.Parameters[p]->Commands.Count());
                    for (std::uint32_t i = 0; i < a.Parameters[p]->Commands.Count(); ++i)
                        EXPECT_EQ(b.Parameters[p]->Commands[i], a.Parameters[p]->Commands[i]);
                }
            }
        }
    }
}

// Every count is checked against the bytes left before anything is made for it.
TEST(FixtureControllerStream, CountsBeyondTheBytesLeftFail)
{
    const std::uint32_t version = 2020000021;
    const Bytes oneMode = TestFiles::ModeStream({.parameters = {{.commands = {{}}}}}, version);
    // The counts claim far more entries than the bytes can hold. The last member must occur in the
    // failure's reason, which shows that the intended count was refused and not an earlier field.
    const struct
    {
        const char* name;
        Bytes bytes;
        const char* what;
    } cases[] = {
        {"modes", TestFiles::ControllerStream({.modes = {{}}, .statedModeCount = 0x40000000u}, version), "modes"},
        {"parameters",
         [&] {
             // Built by hand up to the count under test: the patch, one mode, its identifier and
             // name, then the parameter count. Nothing follows, so no count above zero could be
             // met.
             TestFiles::ByteWriter out;
             out.Raw(TestFiles::PatchStream(0, TestFiles::NilGuid)).U32(1);
             out.Guid(TestFiles::NilGuid).CountedString(std::string("M")).U32(0x10000000u);
             return out.Data();
         }(),
         "parameters"},
        {"commands",
         [&] {
             // One level deeper than the case before: the parameter's name, its width byte and its
             // fine channel come ahead of the command count. 0xFFFF is -1 as a signed 16-bit
             // number.
             TestFiles::ByteWriter out;
             out.Raw(TestFiles::PatchStream(0, TestFiles::NilGuid)).U32(1);
             out.Guid(TestFiles::NilGuid).CountedString(std::string("M")).U32(1);
             out.CountedString(std::string("P")).U8(0).U16(0xFFFF).U32(0x7FFFFFFFu);
             return out.Data();
         }(),
         "commands"},
    };
    auto project = Project::Create(nullptr);
    TestFixture owner(project.get());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Core::IO::MemoryStreamReader reader(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()));
        StreamingContext context(version);
        EXPECT_EQ(FixtureController::ReadStream(context, reader, &owner), nullptr);
        EXPECT_TRUE(context.HasFailed());
        const std::string reason = Reason(context);
        EXPECT_NE(reason.find(c.what), std::string::npos) << reason;
    }
    // The same records with counts that fit read.
    Core::IO::MemoryStreamReader reader(oneMode.data(), static_cast<std::uint32_t>(oneMode.size()));
    StreamingContext context(version);
    std::unique_ptr<FixtureControllerMode> mode(FixtureControllerMode::ReadStream(context, reader));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->Parameters[0]->Commands.Count(), 1u);
}

// A stream loop stops at the first failure: a cut mode leaves no controller.
TEST(FixtureControllerStream, ACutModeLeavesNoController)
{
    const std::uint32_t version = 2020000021;
    // Two modes, the first with a parameter of two commands, so that the cuts below can fall at
    // different depths of the nesting.
    const Bytes bytes = TestFiles::ControllerStream({.modes = {{.parameters = {{.commands = {{}, {}}}}}, {}}}, version);
    auto project = Project::Create(nullptr);
    TestFixture owner(project.get());
    // The last entry is written as a std::size_t because all the values in the braces must have
    // one type for the loop to deduce it.
    for (std::size_t cut : {bytes.size() - 1, bytes.size() - 5, bytes.size() / 2, std::size_t{20}})
    {
        SCOPED_TRACE(cut);
        Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(cut));
        StreamingContext context(version);
        EXPECT_EQ(FixtureController::ReadStream(context, reader, &owner), nullptr);
        // A cut may be noticed by the reader running out of bytes or by a check that fails the
        // context, depending on where it falls, so either flag will do.
        EXPECT_TRUE(context.HasFailed() || reader.HasFailed());
    }
}
