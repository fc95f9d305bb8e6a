// Fixture groups: read from stream projects after the objects, their entries following the fixtures they name
// through deletion and undo, stale entries left out, their own stream form and its damage.

#include "Model/Base/FixtureFileTesting.h"
#include "Model/Base/ProjectTesting.h"
#include "Support/LogRecorder.h"

#include "Core/IO/MemoryStreamWriter.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Model/Base/Fixtures/FixtureGroup.h"
#include "Model/Base/Objects/Group.h"
#include "Model/Base/Project/Project.h"
#include "testfiles/FixtureRecords.h"
#include "testfiles/ProjectFileWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The records are written with designated initialisers that leave every other field at its default on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace FixtureFileTesting;
using Core::Types::String;
using Core::Types::Uuid;

namespace
{

// The tests compare these identifiers, not pointers. A and B are the fixtures of every generated
// file, Plain belongs to an object that is no fixture, and Missing is never given to any object.
// Nested sits inside a Group only in AnEntryFindsAFixtureInsideAGroup; the stale-entry test adds
// it as one more fixture of the file.
constexpr const char* A = "a0000000-0000-0000-0000-00000000000a";
constexpr const char* B = "b0000000-0000-0000-0000-00000000000b";
constexpr const char* Nested = "c0000000-0000-0000-0000-00000000000c";
constexpr const char* Plain = "d0000000-0000-0000-0000-00000000000d";
constexpr const char* Missing = "e0000000-0000-0000-0000-00000000000e";
constexpr const char* GroupId = "f0000000-0000-0000-0000-00000000000f";

Uuid Id(const char* text)
{
    return Uuid::FromString(String::FromUtf8(text));
}

TestFiles::TestFixtureRecord FixtureRecord(const char* identifier)
{
    TestFiles::TestFixtureRecord record;
    record.base.object.identifier = identifier;
    return record;
}

// A stream project with fixtures A and B, a test object D and the groups.
TestFiles::ProjectFileRecord GroupsFile(std::vector<TestFiles::FixtureGroupRecord> groups,
                                        std::uint32_t version = 2020000021)
{
    TestFiles::ProjectFileRecord file{.version = version};
    // A comes before B here, so a group that lists B first shows whether its entries keep their
    // own order or take that of the project.
    file.fixtures = {FixtureRecord(A), FixtureRecord(B)};
    TestFiles::TestObjectRecord plain;
    plain.object.identifier = Plain;
    file.objects = {plain};
    file.fixtureGroups = std::move(groups);
    return file;
}

// Reduces a group to the identifiers its entries point at, in entry order. An entry whose fixture
// is gone yields a default Uuid instead of being skipped, so the tests can tell an emptied entry
// from a removed one.
std::vector<Uuid> Entries(const FixtureGroup& group)
{
    std::vector<Uuid> identifiers;
    for (const FixtureGroup::FixtureEntry* entry : group.Fixtures)
        identifiers.push_back(entry->ReferencedFixture.Get() ? entry->ReferencedFixture.Get()->GetIdentifier() : Uuid());
    return identifiers;
}

// Searches the top level of the object list only; a fixture inside a Group is not found. The
// result is signed so that -1 can stand for an absent object, and it must not be negative when it
// is cast to an index.
std::ptrdiff_t IndexOf(const Project& project, const char* identifier)
{
    for (std::size_t i = 0; i < project.Objects.GetCount(); ++i)
    {
        if (project.Objects[i]->GetIdentifier() == Id(identifier))
            return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

} // namespace

TEST(FixtureGroups, ReadAfterTheObjectsWithTheirNumberAndName)
{
    FixtureReadersScope readers;
    // The first group names B before A, against the file's fixture order, and the second gives
    // neither name nor entries. That covers entry order and the empty list in one read.
    const auto result = ProjectTesting::ReadProjectBytes(TestFiles::ProjectFile(GroupsFile(
        {{.identifier = GroupId, .number = 7, .name = "Front wash", .fixtures = {B, A}}, {.number = 8}})));
    ASSERT_NE(result.project, nullptr) << result.error;
    ASSERT_EQ(result.project->FixtureGroups.GetCount(), 2u);
    const FixtureGroup& group = *result.project->FixtureGroups[0];
    EXPECT_EQ(group.GetIdentifier(), Id(GroupId));
    EXPECT_EQ(group.Number.Get(), 7);
    EXPECT_EQ(group.Name.Get().ToUtf8String(), "Front wash");
    EXPECT_EQ(Entries(group), (std::vector<Uuid>{Id(B), Id(A)}));
    // A group with no entries reads empty.
    EXPECT_EQ(result.project->FixtureGroups[1]->Number.Get(), 8);
    EXPECT_EQ(result.project->FixtureGroups[1]->Fixtures.GetCount(), 0u);
}

TEST(FixtureGroups, OnlyFilesAfter2020000000HaveThem)
{
    FixtureReadersScope readers;
    // The two versions sit on either side of the limit: 2020000000 must read no groups, 2020000001
    // must read the one given.
    for (std::uint32_t version : {2020000000u, 2020000001u})
    {
        SCOPED_TRACE(version);
        // The writer leaves the row out of files that have none: a reader that expected it would misread them.
        const auto result = ProjectTesting::ReadProjectBytes(
            TestFiles::ProjectFile(GroupsFile({{.number = 1, .fixtures = {A}}}, version)));
        ASSERT_NE(result.project, nullptr) << result.error;
        EXPECT_EQ(result.project->FixtureGroups.GetCount(), version > 2020000000 ? 1u : 0u);
    }
}

// The fixtures of an entry are looked up at every depth of the object list; an identifier of no node, or of a
// node that is no fixture, leaves its entry out with a log line and the rest of the project is read.
TEST(FixtureGroups, StaleEntriesAreLeftOutWithALogLine)
{
    FixtureReadersScope readers;
    // Of the five entries, Missing matches no object and Plain matches one that is not a fixture.
    // A, Nested and B remain in their order, which gives the "2 of its 5" expected in the log
    // line.
    TestFiles::ProjectFileRecord file = GroupsFile({{.number = 3, .name = "Side", .fixtures = {A, Missing, Nested, Plain, B}}});
    file.fixtures.push_back(FixtureRecord(Nested));
    // The recorder has to exist before the read, because the line is logged while the entries are
    // resolved.
    TestSupport::LogRecorder log;
    const auto result = ProjectTesting::ReadProjectBytes(TestFiles::ProjectFile(file));
    ASSERT_NE(result.project, nullptr) << result.error;
    ASSERT_EQ(result.project->FixtureGroups.GetCount(), 1u);
    EXPECT_EQ(Entries(*result.project->FixtureGroups[0]), (std::vector<Uuid>{Id(A), Id(Nested), Id(B)}));
    const std::vector<std::string> lines = log.Messages(Core::LogInformation);
    // One line sums up the whole group; a line for each dropped entry would make this two.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("fixture group 3 (\"Side\"): 2 of its 5 entries named no fixture"), std::string::npos)
        << lines[0];
}

TEST(FixtureGroups, AnEntryFindsAFixtureInsideAGroup)
{
    FixtureReadersScope readers;
    auto project = Project::Create(nullptr);
    auto* venueGroup = new Group(project.get());
    auto* nested = new StoredFixture(project.get());
    nested->SetIdentifier(Id(Nested));
    // The fixture is reachable only through the group's Members, so a lookup that walks just
    // project->Objects would drop the entry and leave the list empty.
    venueGroup->Members.AddWithoutUndo(nested);
    project->Objects.AddWithoutUndo(venueGroup);
    const TestFiles::Bytes bytes = TestFiles::FixtureGroupStream({.number = 2, .fixtures = {Nested}});
    Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    Core::IO::StreamingContext context(2020000021);
    // The project is passed in so that identifiers can be resolved while reading. The returned
    // group is not added to the project, so the test owns it.
    std::unique_ptr<FixtureGroup> group(FixtureGroup::ReadStream(context, reader, project.get()));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(Entries(*group), std::vector<Uuid>{Id(Nested)});
}

TEST(FixtureGroups, DeletingAFixtureRemovesItsEntriesUntilUndone)
{
    FixtureReadersScope readers;
    // The second group names A twice: removal has to take both entries, and undo has to put both
    // back behind B.
    const auto result = ProjectTesting::ReadProjectBytes(TestFiles::ProjectFile(
        GroupsFile({{.number = 1, .fixtures = {A, B}}, {.number = 2, .fixtures = {B, A, A}}})));
    ASSERT_NE(result.project, nullptr) << result.error;
    Project& project = *result.project;
    const FixtureGroup& first = *project.FixtureGroups[0];
    const FixtureGroup& second = *project.FixtureGroups[1];
    // Kept from before the removal, to check after the undo that the fixture returns to its old
    // place in the list too.
    const std::ptrdiff_t a = IndexOf(project, A);
    ASSERT_GE(a, 0);

    // RemoveAt is the undoable way out of the list, unlike DeleteAt in the next test, which
    // destroys the object.
    project.Objects.RemoveAt(static_cast<std::size_t>(a));
    EXPECT_EQ(Entries(first), std::vector<Uuid>{Id(B)});
    EXPECT_EQ(Entries(second), std::vector<Uuid>{Id(B)});
    // One change: the fixture and every entry of it.
    EXPECT_EQ(project.GetUndo().GetUndoGroupCount(), 1u);

    project.GetUndo().Undo();
    EXPECT_EQ(Entries(first), (std::vector<Uuid>{Id(A), Id(B)}));
    EXPECT_EQ(Entries(second), (std::vector<Uuid>{Id(B), Id(A), Id(A)}));
    EXPECT_EQ(IndexOf(project, A), a);

    project.GetUndo().Redo();
    EXPECT_EQ(Entries(first), std::vector<Uuid>{Id(B)});
    EXPECT_EQ(Entries(second), std::vector<Uuid>{Id(B)});
}

// A fixture destroyed outright (not through an undoable change) leaves its entries, emptied.
TEST(FixtureGroups, ADestroyedFixtureLeavesAnEmptyEntry)
{
    FixtureReadersScope readers;
    const auto result =
        ProjectTesting::ReadProjectBytes(TestFiles::ProjectFile(GroupsFile({{.number = 1, .fixtures = {A, B}}})));
    ASSERT_NE(result.project, nullptr) << result.error;
    Project& project = *result.project;
    project.Objects.DeleteAt(static_cast<std::size_t>(IndexOf(project, A)));
    // The list still has two entries: the first now refers to nothing and shows as the default
    // Uuid, and B keeps its position.
    EXPECT_EQ(Entries(*project.FixtureGroups[0]), (std::vector<Uuid>{Uuid(), Id(B)}));
}

TEST(FixtureGroups, TheStreamFormRoundTripsWithoutEmptyEntries)
{
    FixtureReadersScope readers;
    const TestFiles::FixtureGroupRecord record{.identifier = GroupId, .number = -4, .name = "Back", .fixtures = {B, A}};
    const auto result = ProjectTesting::ReadProjectBytes(TestFiles::ProjectFile(GroupsFile({record})));
    ASSERT_NE(result.project, nullptr) << result.error;
    Project& project = *result.project;
    // Writes the group afresh on each call, so the same helper shows the stream before and after
    // the fixture is destroyed. The check inside is an EXPECT because ASSERT macros need a
    // function that returns void.
    const auto written = [&] {
        Core::Types::Collections::ValBuffer<std::uint8_t> bytes;
        Core::IO::MemoryStreamWriter writer(&bytes);
        Core::IO::StreamingContext context(2020000021);
        EXPECT_TRUE(project.FixtureGroups[0]->WriteStream(context, writer));
        return TestFiles::Bytes(bytes.begin(), bytes.end());
    };
    EXPECT_EQ(written(), TestFiles::FixtureGroupStream(record));
    // Destroying B leaves its emptied entry in the group. The bytes must then equal those of a
    // record that names A alone, so both the entry and its share of the count have to be left out.
    project.Objects.DeleteAt(static_cast<std::size_t>(IndexOf(project, B)));
    EXPECT_EQ(written(), TestFiles::FixtureGroupStream({.identifier = GroupId, .number = -4, .name = "Back",
                                                        .fixtures = {A}}));
}

TEST(FixtureGroups, DamageFailsTheProjectRead)
{
    FixtureReadersScope readers;
    // Both groups state more entries than they hold: 0x10000000 (268435456) against one, and 3
    // against two. The first would be ruinous if memory were reserved from the stated count; the
    // second is off by the smallest possible step.
    const struct
    {
        const char* name;
        TestFiles::FixtureGroupRecord group;
    } cases[] = {
        {"a forged entry count", {.fixtures = {A}, .statedCount = 0x10000000u}},
        {"an entry count one too large", {.fixtures = {A, B}, .statedCount = 3u}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto result = ProjectTesting::ReadProjectBytes(TestFiles::ProjectFile(GroupsFile({c.group})));
        // Unlike a stale identifier, which costs only its own entry, a wrong count fails the whole
        // read: no partial project comes back, and the error is the general read failure.
        EXPECT_EQ(result.project, nullptr);
        EXPECT_EQ(result.error, Project::ReadFailed);
    }
}
