// The stored forms of motion and water-jet fixtures, read from records that the test-file writer makes from the
// formats: every field, the water jet's gate, missing tree keys, damaged records, and followers stored with the
// identifier of their motion fixture, bound after loading.

#include "Model/Base/FixtureFileTesting.h"
#include "Model/Base/ProjectTesting.h"

#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Model/Base/Fixtures/MotionFixture.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Fixtures/WaterJetFixture.h"
#include "testfiles/FixtureRecords.h"
#include "testfiles/ProjectFileWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace Model::Base;
using Core::IO::StreamingContext;
using Core::Types::String;
using Core::Types::Uuid;
using TestFiles::Bytes;

namespace
{

// Base() stamps this identifier on the fixture records and the follower test stores it as the
// follower's reference, so both sides must use the same constant for the binding to find its
// fixture.
constexpr const char* FixtureId = "11111111-2222-3333-4444-555555555555";
// Stream version for tests that don't vary it. It lies above 230000018, so water-jet streams
// written with it carry the floor offset.
constexpr std::uint32_t Version = 2020000021;

std::string Reason(const StreamingContext& context)
{
    return FixtureFileTesting::Reason(context);
}

// Fills the shared fixture fields with non-default content, so a record built on it exercises the
// nested controller, mode, parameter and command lists too. Each of the three parameters has one
// command covering a single cell: 1, 2 and 3.
TestFiles::FixtureBaseRecord Base()
{
    TestFiles::FixtureBaseRecord base;
    base.object.identifier = FixtureId;
    base.make = "Hoists";
    base.name = "Chain";
    base.channel = 12;
    base.controllers = {{.modes = {{.name = "3 axes",
                                    .parameters = {{.name = "X", .commands = {{.kind = 200, .firstCell = 1, .lastCell = 1}}},
                                                   {.name = "Y", .commands = {{.kind = 200, .firstCell = 2, .lastCell = 2}}},
                                                   {.name = "Z", .commands = {{.kind = 200, .firstCell = 3, .lastCell = 3}}}}}},
                         .activeMode = 0}};
    return base;
}

// Result of one read. The node is owned here and is null when the read failed; the reason is taken
// from the context before that goes out of scope.
struct Read
{
    std::unique_ptr<Selectable> node;
    std::string reason;
};

// Reads one node from raw bytes and hands ownership to the caller. A null result raises no failure
// here, so the damaged-record test can use the same helper and judge the outcome itself.
Read ReadStreamRecord(const Bytes& bytes, std::uint32_t version, Document* document)
{
    Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    StreamingContext context(version);
    Read read;
    read.node.reset(Selectable::ReadStream(context, reader, document));
    read.reason = Reason(context);
    if (read.node)
    {
        EXPECT_FALSE(context.HasFailed());
        // A successful read must use up the whole record. Leftover bytes would mean that reader
        // and record disagree on the layout, even if the fields compared later happen to match.
        EXPECT_EQ(reader.GetRemaining(), 0u);
    }
    return read;
}

// Tree counterpart of ReadStreamRecord. The parsed tree is held in a local so that it outlives the
// read that gets a bare pointer to it. There is no byte position to check afterwards, so leftover
// keys go unnoticed.
Read ReadTreeRecord(const TestFiles::TreeNode& node, Document* document)
{
    StreamingContext context(1090000);
    const auto tree = ProjectTesting::ParseTree(node);
    Read read;
    read.node.reset(Selectable::ReadTree(context, tree.get(), document));
    read.reason = Reason(context);
    return read;
}

// Writes the node with a fresh context of the given version and copies the result into a vector,
// so that it can be compared byte for byte with the record that was read.
std::vector<std::uint8_t> Written(const Selectable& node, std::uint32_t version)
{
    StreamingContext context(version);
    Core::Types::Collections::ValBuffer<std::uint8_t> bytes;
    Core::IO::MemoryStreamWriter writer(&bytes);
    EXPECT_TRUE(node.WriteStream(context, writer));
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// The values run in the order X, Y and Z range, X, Y and Z origin, alpha range, alpha origin. All
// eight differ from each other and from their defaults, so a swapped or skipped field shows up in
// the comparison.
const TestFiles::MotionFixtureRecord FullMotion{.base = Base(),
                                                .type = 2,
                                                .constructPath = "PSN/7",
                                                .values = {2.0f, 3.0f, 4.0f, 0.5f, 0.25f, -1.0f, 90.0f, 15.0f}};

class MotionAndWaterJetFiles : public testing::Test
{
protected:
    // Each test gets its own project, created with the fixture object before this runs. A fatal
    // failure here keeps the test body from running with a null document.
    void SetUp() override { ASSERT_NE(project, nullptr); }
    std::unique_ptr<Project> project = Project::Create(nullptr);
};

// Shared by both forms, with the form's name added to the messages. It returns void because the
// ASSERT macro needs that; a failed ASSERT leaves only this function and the calling test goes on.
void ExpectFullMotion(const MotionFixture& fixture, const std::string& form)
{
    EXPECT_EQ(fixture.Type, MotionFixture::ConstructMotion) << form;
    const MotionConstructBinding binding = fixture.MotionConstruct.Get();
    EXPECT_EQ(binding.path.ToUtf8String(), "PSN/7") << form;
    EXPECT_TRUE(binding.identifier.IsNil()) << form << ": the broker binds by path";
    EXPECT_EQ(binding.displayName.ToUtf8String(), "") << form;
    const float expected[] = {2.0f, 3.0f, 4.0f, 0.5f, 0.25f, -1.0f, 90.0f, 15.0f};
    const float read[] = {fixture.XRange.Get(),  fixture.YRange.Get(),  fixture.ZRange.Get(),
                          fixture.XOrigin.Get(), fixture.YOrigin.Get(), fixture.ZOrigin.Get(),
                          fixture.AlphaRange.Get(), fixture.AlphaOrigin.Get()};
    // Exact comparison is fine, because each of these numbers has an exact float representation
    // and is expected back unchanged.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(read[i], expected[i]) << form << " value " << i;
    EXPECT_EQ(fixture.Name.Get().ToUtf8String(), "Chain") << form;
    EXPECT_EQ(fixture.Channel.Get(), 12) << form;
    ASSERT_EQ(fixture.Controllers.GetCount(), 1u) << form;
    EXPECT_EQ(fixture.GetIdentifier(), Uuid::FromString(String::FromUtf8(FixtureId))) << form;
}

} // namespace

TEST_F(MotionAndWaterJetFiles, AMotionFixtureReadsEveryFieldOfBothFormsAndWritesTheStreamBack)
{
    const Bytes bytes = TestFiles::MotionFixtureStream(FullMotion, Version);
    const Read stream = ReadStreamRecord(bytes, Version, project.get());
    auto* fixture = dynamic_cast<MotionFixture*>(stream.node.get());
    ASSERT_NE(fixture, nullptr) << stream.reason;
    ExpectFullMotion(*fixture, "stream");
    // Writing back catches what ExpectFullMotion does not compare, such as the make or the cells
    // of the commands: if one were lost or reordered, the bytes would differ.
    EXPECT_EQ(Written(*fixture, Version), bytes);

    const Read tree = ReadTreeRecord(TestFiles::MotionFixtureTree(FullMotion), project.get());
    auto* fromTree = dynamic_cast<MotionFixture*>(tree.node.get());
    ASSERT_NE(fromTree, nullptr) << tree.reason;
    ExpectFullMotion(*fromTree, "tree");
    // The reset built the mechanics of the type read: one axis and three channels.
    Core::Concurrency::ScopedCriticalSection guard(fromTree->GetMechanicalSimulation().GetLock());
    EXPECT_EQ(fromTree->GetMechanicalSimulation().GetParameters().GetChannelCount(), 3u);
}

TEST_F(MotionAndWaterJetFiles, TreeKeysThatAreMissingKeepTheirDefaults)
{
    const float defaults[] = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 360.0f, 0.0f};
    // Each round drops one value, and the path with it. With missing = 6 the alpha range must read
    // 360 instead of 90, while the alpha origin keeps its 15.
    for (std::size_t missing = 0; missing < 8; ++missing)
    {
        TestFiles::MotionFixtureRecord record = FullMotion;
        record.values[missing].reset();
        record.constructPath.reset();
        const Read read = ReadTreeRecord(TestFiles::MotionFixtureTree(record), project.get());
        auto* fixture = dynamic_cast<MotionFixture*>(read.node.get());
        ASSERT_NE(fixture, nullptr) << read.reason;
        const float values[] = {fixture->XRange.Get(),  fixture->YRange.Get(),  fixture->ZRange.Get(),
                                fixture->XOrigin.Get(), fixture->YOrigin.Get(), fixture->ZOrigin.Get(),
                                fixture->AlphaRange.Get(), fixture->AlphaOrigin.Get()};
        EXPECT_EQ(values[missing], defaults[missing]) << missing;
        // The neighbour shows that only the dropped key fell back. The modulo wraps the last
        // round: missing = 7 checks index 0, the X range, which must still be 2.
        EXPECT_EQ(values[(missing + 1) % 8], FullMotion.values[(missing + 1) % 8].value()) << missing;
        EXPECT_TRUE(fixture->MotionConstruct.Get().path.IsEmpty());
    }
}

TEST_F(MotionAndWaterJetFiles, DamagedRecordsFailTheReadWithAReason)
{
    const Bytes whole = TestFiles::MotionFixtureStream(FullMotion, Version);
    // Cut inside the type, inside the shared fields, inside the path and inside the last value.
    for (std::size_t keep : {std::size_t(11), std::size_t(40), whole.size() - 36, whole.size() - 2})
    {
        // The last two cuts are counted from the end, where eight four-byte values take 32 bytes.
        // Dropping 36 removes them and four bytes of the path; dropping 2 leaves half of the last
        // value.
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep));
        const Read read = ReadStreamRecord(cut, Version, project.get());
        EXPECT_EQ(read.node, nullptr) << keep;
    }
    // A path count past the end.
    TestFiles::MotionFixtureRecord longPath = FullMotion;
    longPath.constructPath = std::string(300, 'p');
    Bytes forged = TestFiles::MotionFixtureStream(longPath, Version);
    // Dropping 250 bytes takes the values and a large part of the path, while the stored count
    // still announces the full 300 characters.
    forged.resize(forged.size() - 250);
    EXPECT_EQ(ReadStreamRecord(forged, Version, project.get()).node, nullptr);
    // A tree value of the wrong size.
    TestFiles::TreeNode broken("Selectable");
    TestFiles::TreeNode& element = broken.Child("MotionFixture");
    // A float needs four bytes and this key has two. A key that is present but malformed must fail
    // the read, unlike a missing key, which keeps the default.
    element.Data("XRange", Bytes{1, 2});
    const Read read = ReadTreeRecord(broken, project.get());
    EXPECT_EQ(read.node, nullptr);
    EXPECT_FALSE(read.reason.empty());
}

TEST_F(MotionAndWaterJetFiles, TheFloorOffsetFollowsItsGateAndTheTreeHasNone)
{
    const struct
    {
        std::uint32_t version;
        float floorOffset;
    } cases[] = {{230000017, 0.0f}, {230000018, 1.5f}, {Version, 1.5f}};
    // The record always holds 1.5, so the 0 expected at 230000017 can only come from the gate:
    // that version's stream has no floor offset and the field keeps its default. One version later
    // it is stored and read.
    for (const auto& c : cases)
    {
        const TestFiles::WaterJetRecord record{.base = Base(),
                                               .verticalHeight = 7.5f,
                                               .diameter = 0.05f,
                                               .floorOffset = 1.5f,
                                               .panRange = 180.0f,
                                               .tiltRange = 90.0f};
        const Bytes bytes = TestFiles::WaterJetStream(record, c.version);
        const Read read = ReadStreamRecord(bytes, c.version, project.get());
        auto* jet = dynamic_cast<WaterJetFixture*>(read.node.get());
        ASSERT_NE(jet, nullptr) << read.reason;
        EXPECT_EQ(jet->VerticalHeight.Get(), 7.5f);
        EXPECT_EQ(jet->Diameter.Get(), 0.05f);
        EXPECT_EQ(jet->FloorOffset.Get(), c.floorOffset) << c.version;
        EXPECT_EQ(jet->PanRange.Get(), 180.0f);
        EXPECT_EQ(jet->TiltRange.Get(), 90.0f);
        // Run at each version, this shows that writing applies the same gate as reading. An offset
        // written at 230000017 would make the stream longer than the record.
        EXPECT_EQ(Written(*jet, c.version), bytes) << c.version;
        // The reset built the mechanics from the values read: one axis turning twice per travel.
        Core::Concurrency::ScopedCriticalSection guard(jet->GetMechanicalSimulation().GetLock());
        EXPECT_EQ(jet->GetMechanicalSimulation().GetParameters().Axes.at(0).Pan.TurnScale, 2.0f);
    }
    // The record asks for an offset of 9 but the fixture must end up with 0. The height of 3
    // proves that the tree was really read and not just left at defaults.
    const TestFiles::WaterJetRecord treeRecord{.base = Base(), .verticalHeight = 3.0f, .floorOffset = 9.0f};
    const Read tree = ReadTreeRecord(TestFiles::WaterJetTree(treeRecord), project.get());
    auto* jet = dynamic_cast<WaterJetFixture*>(tree.node.get());
    ASSERT_NE(jet, nullptr) << tree.reason;
    EXPECT_EQ(jet->VerticalHeight.Get(), 3.0f);
    EXPECT_EQ(jet->FloorOffset.Get(), 0.0f);
}

TEST_F(MotionAndWaterJetFiles, ATreeReadJetHasTheBuiltInPumpSymbolWhichThisProgramLacks)
{
    // A stream keeps the symbol of its record; a tree read puts the built-in pump symbol in place, and there is
    // none.
    TestFiles::WaterJetRecord record{.base = Base()};
    // The same record feeds both forms, so the different outcome below comes from the form alone.
    record.base.plotSymbol = TestFiles::PlotSymbolRecord{.type = 3, .name = "Nozzle", .shapes = {{.points = {{0, 0}, {1, 1}}}}};
    const Read stream = ReadStreamRecord(TestFiles::WaterJetStream(record, Version), Version, project.get());
    auto* fromStream = dynamic_cast<WaterJetFixture*>(stream.node.get());
    ASSERT_NE(fromStream, nullptr) << stream.reason;
    // Must be a fatal check, since the next line dereferences the symbol.
    ASSERT_TRUE(fromStream->PlotSymbol.Get());
    EXPECT_EQ(fromStream->PlotSymbol.Get()->Name.ToUtf8String(), "Nozzle");

    const Read tree = ReadTreeRecord(TestFiles::WaterJetTree(record), project.get());
    auto* fromTree = dynamic_cast<WaterJetFixture*>(tree.node.get());
    ASSERT_NE(fromTree, nullptr) << tree.reason;
    EXPECT_FALSE(fromTree->PlotSymbol.Get());
}

// While loading, a follower can hold only the identifier of its motion fixture. The test loads a
// whole project, because the reference is resolved only once the fixtures are there to be found.
TEST_F(MotionAndWaterJetFiles, AStoredFollowerIsBoundToItsMotionFixtureAfterLoading)
{
    for (const bool treeForm : {false, true})
    {
        TestFiles::ProjectFileRecord record;
        record.treeForm = treeForm;
        record.version = treeForm ? 1090000 : Version;
        TestFiles::MotionFixtureRecord motion{.base = Base()};
        TestFiles::TestObjectRecord follower;
        follower.object.identifier = "abcdefab-0000-0000-0000-000000000001";
        follower.object.motionFixture = FixtureId;
        // The follower comes before the fixture it names.
        record.objects = {follower};
        record.motionFixtures = {motion};
        // The program's readers with test objects as the followers.
        ObjectReaders readers = ObjectReaders::Standard();
        // Both tables are replaced, so one setup serves the tree round and the stream round; the
        // other entries stay standard.
        readers.tree[ObjectReaders::StaticSlot] = &ObjectTesting::TestObject::ReadTree;
        readers.stream[4] = &ObjectTesting::TestObject::ReadStreamAs<Object::Kind::Static>;
        // The replaced readers apply while this scope lives, so it has to stand before the project
        // is read. It is declared after the readers and therefore ends before they are destroyed,
        // once per round.
        ObjectReaders::Scope scope(readers);
        ProjectTesting::ReadResult read = ProjectTesting::ReadProjectBytes(TestFiles::ProjectFile(record));
        ASSERT_NE(read.project, nullptr) << read.error;
        auto* object = dynamic_cast<Object*>(
            read.project->FindSelectable(Uuid::FromString(String(u"abcdefab-0000-0000-0000-000000000001"))));
        ASSERT_NE(object, nullptr) << treeForm;
        auto* fixture = dynamic_cast<MotionFixture*>(object->MotionFixture.Get());
        ASSERT_NE(fixture, nullptr) << treeForm;
        EXPECT_EQ(fixture->GetIdentifier(), Uuid::FromString(String::FromUtf8(FixtureId)));
        // Once bound, the follower must no longer carry a pending identifier; the pointer to the
        // fixture has taken its place.
        EXPECT_TRUE(object->GetPendingMotionFixtureIdentifier().IsNil());
    }
}
