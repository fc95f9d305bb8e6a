// The stored forms of the fields every fixture shares and the dispatch of stored fixtures: every stream field on both sides of
// its gate, the fixture kind byte, the water-jet record, the tree keys and the order of the class readers, and
// whole projects whose fixtures are damaged or answer DMX.

#include "Model/Base/FixtureFileTesting.h"
#include "Model/Base/ProjectTesting.h"

#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/Types/Collections/ValBuffer.h"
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
using Core::IO::StreamingContext;
using Core::Types::String;
using Core::Types::Uuid;
using TestFiles::Bytes;

namespace
{

// The three identifiers share no value, so a reader that put one in another's place would show.
// LibraryId also has no byte twice, so bytes swapped within a group would change it, which the
// repeated digits of the other two would hide.
constexpr const char* LibraryId = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
constexpr const char* FixtureId = "11111111-2222-3333-4444-555555555555";
constexpr const char* UniverseId = "99999999-8888-7777-6666-555555555555";

// A controller with a single mode, whose one parameter has one command over the full range 0 to
// 255. A level therefore reads back as level / 255, which the DMX test counts on. The defaults
// leave the controller with the nil universe and channel 0; that test passes a real universe and
// channel instead. The mode borrows LibraryId as its identifier.
TestFiles::ControllerRecord DimmerController(const std::string& universe = TestFiles::NilGuid, std::uint16_t channel = 0)
{
    return {.universe = universe,
            .channel = channel,
            .modes = {{.identifier = LibraryId,
                       .name = "Standard",
                       .parameters = {{.name = "Dimmer", .commands = {{.dmxLow = 0, .dmxHigh = 255, .kind = 1}}}}}},
            .activeMode = 0};
}

// Gives the shared fields recognisable values, so a field that is lost, shifted or exchanged with
// its neighbour shows in the comparison. Tests that need something else change their own copy.
TestFiles::FixtureBaseRecord FullBase()
{
    TestFiles::FixtureBaseRecord base;
    base.object.identifier = FixtureId;
    base.object.unit = "7";
    base.libraryIdentifier = LibraryId;
    base.libraryRevision = 41;
    base.librarySchemeRevision = 16;
    // The same number the writer puts out whatever was read. Tests that check the reading replace
    // it with 7 or 9, since 18 could not tell a value that was read from the writer's constant.
    base.recognizedAtSave = 18;
    base.make = "Maker";
    base.name = "Spot 700";
    base.weight = 31.5f;
    base.channel = 101;
    base.circuit = "C7";
    base.auxiliary1 = "first";
    base.plotSymbol = TestFiles::PlotSymbolRecord{.type = 3, .name = "Spot", .shapes = {{.points = {{0, 0}, {1, 1}}}}};
    base.plotSymbolScale = 2.5f;
    base.consoleIdentifier = 12;
    base.auxiliary2 = "second";
    // Two controllers, so that a reader which takes too much or too little of the first goes wrong
    // in the second.
    base.controllers = {DimmerController(), DimmerController()};
    return base;
}

// Writes the node at the version its context carries and returns a copy of the bytes, since the
// buffer ends with the call. The check is an EXPECT because a function that returns a value cannot
// use ASSERT; after a failed write the caller still gets whatever was written.
std::vector<std::uint8_t> Written(const Selectable& node, StreamingContext& context)
{
    Core::Types::Collections::ValBuffer<std::uint8_t> bytes;
    Core::IO::MemoryStreamWriter writer(&bytes);
    EXPECT_TRUE(node.WriteStream(context, writer));
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// What one read leaves behind. A null node means the record was refused and reason says why. With
// a node, remaining must be 0 for a reader that took exactly its own bytes.
struct StreamRead
{
    std::unique_ptr<Selectable> node;
    std::string reason;
    std::uint32_t remaining = 0;
};

// Reads one record from memory. The version must be the one the bytes were written for, because it
// decides which fields the reader expects. The context lives only during the call, so its reason
// is taken out as text before it goes.
StreamRead ReadRecord(const Bytes& bytes, std::uint32_t version, Document* document)
{
    Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    StreamingContext context(version);
    StreamRead read;
    read.node.reset(Selectable::ReadStream(context, reader, document));
    read.reason = Reason(context);
    read.remaining = reader.GetRemaining();
    // A node that comes back from a failed context is an error in itself, whichever test asked for
    // it. A null node is left to the caller, since several tests expect one.
    if (read.node)
    {
        EXPECT_FALSE(context.HasFailed());
    }
    return read;
}

// googletest builds a new object for each test, so every test has its own project. Members are
// destroyed in reverse order: the readers go before the project. Nodes read in a test body are
// locals and are gone before either, so the document they were given outlives them.
class FixtureFiles : public ::testing::Test
{
protected:
    // A fatal failure here keeps googletest from running the test body, which is why the tests
    // pass project.get() on without looking at it.
    void SetUp() override { ASSERT_NE(project, nullptr); }

    std::unique_ptr<Project> project = Project::Create(nullptr);
    FixtureReadersScope readers;
};

} // namespace

// Each row writes the full record at one version and reads it at the same version. A field beyond
// its gate must arrive, one before it must keep its default, and no byte may be left over. The
// fixture is then written back to check that the writer keeps the same gates.
TEST_F(FixtureFiles, StreamFieldsFollowTheirGates)
{
    // Neighbouring rows stand on the two sides of a gate: the scale starts at 240000009, the
    // circuit at 2019000002, the second text at 2019000005 and the first text only at 2019000006.
    // The second text therefore comes one version before the first. The last row is a later
    // version with everything present.
    const struct
    {
        std::uint32_t version;
        bool circuit, auxiliary1, auxiliary2, scale;
    } cases[] = {
        {240000008, false, false, false, false}, {240000009, false, false, false, true},
        {2019000001, false, false, false, true}, {2019000002, true, false, false, true},
        {2019000004, true, false, false, true},  {2019000005, true, false, true, true},
        {2019000006, true, true, true, true},    {2020000021, true, true, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        TestFiles::TestFixtureRecord record{.fixtureKind = Fixture::LightingShapeKind, .base = FullBase()};
        record.base.recognizedAtSave = 7;
        const StreamRead read = ReadRecord(TestFiles::TestFixtureStream(record, c.version), c.version, project.get());
        // The cast gives null both for a failed read and for an object of another class, so the
        // check below covers the two and prints the reason.
        auto* fixture = dynamic_cast<StoredFixture*>(read.node.get());
        ASSERT_NE(fixture, nullptr) << read.reason;
        EXPECT_EQ(read.remaining, 0u);
        EXPECT_EQ(fixture->GetFixtureKind(), Fixture::LightingShapeKind);
        EXPECT_EQ(fixture->GetIdentifier(), Uuid::FromString(String(u"11111111-2222-3333-4444-555555555555")));
        EXPECT_EQ(fixture->Unit.Get().ToUtf8String(), "7");
        EXPECT_EQ(fixture->LibraryIdentifier, Uuid::FromString(String::FromUtf8(LibraryId)));
        EXPECT_EQ(fixture->LibraryRevision, 41u);
        // The record states one revision, 41, and it has to reach both the library revision and
        // the fixture's own Revision.
        EXPECT_EQ(fixture->Revision.Get(), 41);
        EXPECT_EQ(fixture->LibrarySchemeRevision, 16u);
        EXPECT_EQ(fixture->LibrarySchemeRevisionRecognizedAtSave, 7u);
        EXPECT_EQ(fixture->Make.Get().ToUtf8String(), "Maker");
        EXPECT_EQ(fixture->Name.Get().ToUtf8String(), "Spot 700");
        EXPECT_EQ(fixture->Weight.Get(), 31.5f);
        EXPECT_EQ(fixture->Channel.Get(), 101);
        EXPECT_EQ(fixture->Circuit.Get().ToUtf8String(), c.circuit ? "C7" : "");
        EXPECT_EQ(fixture->AuxiliaryText1.Get().ToUtf8String(), c.auxiliary1 ? "first" : "");
        EXPECT_EQ(fixture->AuxiliaryText2.Get().ToUtf8String(), c.auxiliary2 ? "second" : "");
        // Without a stored scale the symbol keeps 1, not 0.
        EXPECT_EQ(fixture->PlotSymbolScale.Get(), c.scale ? 2.5f : 1.0f);
        ASSERT_TRUE(fixture->PlotSymbol.Get());
        EXPECT_EQ(fixture->PlotSymbol.Get()->Name.ToUtf8String(), "Spot");
        EXPECT_EQ(fixture->ConsoleIdentifier.Get(), 12);
        ASSERT_EQ(fixture->Controllers.GetCount(), 2u);
        // The second controller is the one to look at, as it is only right when the first was read
        // to its exact end. Its owner must be the new fixture.
        EXPECT_EQ(fixture->Controllers[1]->GetOwner(), fixture);
        EXPECT_EQ(fixture->Controllers[1]->GetActiveMode()->GetDescription().ToUtf8String(), "Standard, 1 ch");

        // Written back at the same version: the same bytes, but for the scheme revision, which is always 18.
        StreamingContext context(c.version);
        // The record now serves as the expected bytes. Both writers work at c.version, so a field
        // before its gate is missing on both sides and the comparison still holds.
        record.base.recognizedAtSave = 18;
        EXPECT_EQ(Written(*fixture, context), TestFiles::TestFixtureStream(record, c.version));
    }
}

// The smallest record: no symbol and no controllers. The bytes are compared without any
// adjustment, so this works only while the record's default for the recognised scheme revision
// equals the one the writer puts out.
TEST_F(FixtureFiles, AFixtureWithoutSymbolOrControllersRoundTrips)
{
    const TestFiles::TestFixtureRecord record{.fixtureKind = Fixture::MotionFixtureKind};
    const Bytes bytes = TestFiles::TestFixtureStream(record, 2020000021);
    const StreamRead read = ReadRecord(bytes, 2020000021, project.get());
    auto* fixture = dynamic_cast<StoredFixture*>(read.node.get());
    ASSERT_NE(fixture, nullptr) << read.reason;
    EXPECT_EQ(fixture->GetFixtureKind(), Fixture::MotionFixtureKind);
    EXPECT_FALSE(fixture->PlotSymbol.Get());
    StreamingContext context(2020000021);
    EXPECT_EQ(Written(*fixture, context), bytes);
}

// Two failures are kept apart by their reasons: a byte that names no kind at all, and a known kind
// whose reader is absent. Both must give no node.
TEST_F(FixtureFiles, KindsWithoutAReaderFailTheRead)
{
    // The program's readers with the lighting shape's stream reader taken out: a kind whose class has no reader.
    ObjectReaders withoutShapes = ObjectReaders::Standard();
    // The stream readers are indexed by the kind byte, so clearing this one slot affects only kind
    // 3. The change is made to a copy and counts only while a Scope holds it.
    withoutShapes.fixtureStream[Fixture::LightingShapeKind] = nullptr;
    const struct
    {
        std::uint8_t kind;
        bool withoutShapeReader;
        const char* reason;
    } cases[] = {
        {4, false, "kind 4, which is no kind of fixture"},
        {255, false, "kind 255, which is no kind of fixture"},
        {3, true, "kind 3 (a lighting shape), which this version cannot read yet"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // The pointer makes the scope optional: the first two rows run with the readers already in
        // place, the third with the reduced set. It ends with each round, so the change does not
        // reach the next.
        std::unique_ptr<ObjectReaders::Scope> scope(c.withoutShapeReader ? new ObjectReaders::Scope(withoutShapes)
                                                                         : nullptr);
        // The record of a valid fixture follows the kind byte: without a reader it must not be taken for anything.
        const TestFiles::TestFixtureRecord record{.fixtureKind = c.kind, .base = FullBase()};
        const StreamRead read = ReadRecord(TestFiles::TestFixtureStream(record, 2020000021), 2020000021, project.get());
        EXPECT_EQ(read.node, nullptr);
        EXPECT_NE(read.reason.find(c.reason), std::string::npos) << read.reason;
    }
}

// Only the floor offset has a gate here, between 230000017 and 230000018; the other four values
// are expected at all three versions. The five numbers differ, so two fields read in the wrong
// order would show.
TEST_F(FixtureFiles, WaterJetValuesFollowTheirGate)
{
    for (std::uint32_t version : {230000017u, 230000018u, 2020000021u})
    {
        SCOPED_TRACE(version);
        const TestFiles::WaterJetRecord record{.base = {.channel = 5, .controllers = {DimmerController()}},
                                               .verticalHeight = 7.5f,
                                               .diameter = 0.05f,
                                               .floorOffset = 1.25f,
                                               .panRange = 180.0f,
                                               .tiltRange = 90.0f};
        const StreamRead read = ReadRecord(TestFiles::WaterJetStream(record, version), version, project.get());
        auto* fixture = dynamic_cast<StoredFixture*>(read.node.get());
        ASSERT_NE(fixture, nullptr) << read.reason;
        EXPECT_EQ(read.remaining, 0u);
        EXPECT_EQ(fixture->GetFixtureKind(), Fixture::WaterJetFixtureKind);
        EXPECT_EQ(fixture->Channel.Get(), 5);
        EXPECT_EQ(fixture->Controllers.GetCount(), 1u);
        ASSERT_TRUE(fixture->waterJet);
        EXPECT_EQ(fixture->waterJet->verticalHeight, 7.5f);
        EXPECT_EQ(fixture->waterJet->diameter, 0.05f);
        // An offset the file does not hold stays empty instead of becoming 0, so it can be told
        // from a stored 0.
        EXPECT_EQ(fixture->waterJet->floorOffset, version > 230000017 ? std::optional<float>(1.25f) : std::nullopt);
        EXPECT_EQ(fixture->waterJet->panRange, 180.0f);
        EXPECT_EQ(fixture->waterJet->tiltRange, 90.0f);
        // The reader resets the live state and the controllers once the values are in.
        EXPECT_EQ(fixture->resets, 1);
        EXPECT_EQ(fixture->controllerResets, 1);
    }
}

// First come counts far beyond what the record holds, then records that end too early. Either way
// the read must return null, not a partly filled fixture.
TEST_F(FixtureFiles, DamageFailsTheRecord)
{
    const std::uint32_t version = 2020000021;
    const struct
    {
        const char* name;
        TestFiles::FixtureBaseRecord base;
        const char* reason; // a part of it, or empty when any reason will do
    } cases[] = {
        {"a symbol with a forged shape count",
         {.plotSymbol = TestFiles::PlotSymbolRecord{.statedShapeCount = 1000000u}},
         ""},
        {"a forged controller count", {.statedControllerCount = 0x20000000u}, "fixture controllers"},
        {"a forged mode count", {.controllers = {{.statedModeCount = 100000u}}}, "modes"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TestFiles::TestFixtureRecord record{.base = c.base};
        const StreamRead read = ReadRecord(TestFiles::TestFixtureStream(record, version), version, project.get());
        EXPECT_EQ(read.node, nullptr);
        // Searching for an empty string finds it at position 0, so the first row accepts any
        // reason, while the others must name the part that failed.
        EXPECT_NE(read.reason.find(c.reason), std::string::npos) << read.reason;
    }
    // A record cut anywhere leaves nothing.
    const Bytes whole = TestFiles::TestFixtureStream({.base = FullBase()}, version);
    // The cuts fall at 1, 8, 15, 22 and so on. Because 7 and 4 have no common factor, they move
    // through all four positions within a 4-byte step, with far fewer reads than trying each
    // length. The bound keeps the whole record out.
    for (std::size_t cut = 1; cut < whole.size(); cut += 7)
    {
        const StreamRead read = ReadRecord(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)),
                                           version, project.get());
        EXPECT_EQ(read.node, nullptr) << cut;
    }
}

// Reads a parsed tree, checks the fields, writes the fixture under a new root and reads that
// again. One context serves all three steps, so a failure in an earlier one would still be marked
// in it later.
TEST_F(FixtureFiles, TreeKeysRoundTripWithTheRecognizedSchemeRevision)
{
    TestFiles::TestFixtureRecord record{.base = FullBase()};
    record.base.recognizedAtSave = 9;
    // The second controller has two empty modes and states no active mode, which must read as mode
    // 0.
    record.base.controllers = {DimmerController(), {.modes = {{}, {}}, .activeMode = std::nullopt}};
    StreamingContext context(20009002);
    const auto tree = ProjectTesting::ParseTree(TestFiles::TestFixtureTree(record));
    std::unique_ptr<Selectable> read(Selectable::ReadTree(context, tree.get(), project.get()));
    auto* fixture = dynamic_cast<StoredFixture*>(read.get());
    ASSERT_NE(fixture, nullptr) << Reason(context);
    EXPECT_EQ(fixture->GetIdentifier(), Uuid::FromString(String(u"11111111-2222-3333-4444-555555555555")));
    EXPECT_EQ(fixture->LibraryIdentifier, Uuid::FromString(String::FromUtf8(LibraryId)));
    EXPECT_EQ(fixture->LibraryRevision, 41u);
    EXPECT_EQ(fixture->Revision.Get(), 41);
    EXPECT_EQ(fixture->LibrarySchemeRevision, 16u);
    EXPECT_EQ(fixture->LibrarySchemeRevisionRecognizedAtSave, 9u);
    EXPECT_EQ(fixture->Make.Get().ToUtf8String(), "Maker");
    EXPECT_EQ(fixture->Name.Get().ToUtf8String(), "Spot 700");
    EXPECT_EQ(fixture->Weight.Get(), 31.5f);
    EXPECT_EQ(fixture->Channel.Get(), 101);
    EXPECT_EQ(fixture->ConsoleIdentifier.Get(), 12);
    // The tree's shared fixture fields have no circuit, texts or symbol.
    EXPECT_EQ(fixture->Circuit.Get().ToUtf8String(), "");
    EXPECT_FALSE(fixture->PlotSymbol.Get());
    ASSERT_EQ(fixture->Controllers.GetCount(), 2u);
    EXPECT_EQ(fixture->Controllers[1]->ActiveMode.Get(), 0);

    // Written and read again: the same fields, and 18 as the recognised scheme revision.
    std::unique_ptr<Core::IO::BlockTree> root(Core::IO::BlockTree::Create(String(u"Project"), nullptr));
    const Core::IO::BlockTree* selectable = fixture->WriteTree(context, root.get());
    ASSERT_NE(selectable, nullptr);
    // The class's own fields lie in a child named after the class, inside the element WriteTree
    // returns. The second read below is given the outer element, not this child.
    const Core::IO::BlockTree* element = selectable->FindChild(String(u"TestFixture"));
    ASSERT_NE(element, nullptr);
    std::uint32_t recognized = 0;
    // The key is read straight from the tree to see what was written: 18, although the fixture
    // itself holds the 9 it was read with.
    EXPECT_TRUE(element->GetDword(context, u"LibrarySchemeRevisionRecognizedAtSave", recognized));
    EXPECT_EQ(recognized, 18u);
    std::unique_ptr<Selectable> again(Selectable::ReadTree(context, selectable, project.get()));
    auto* copy = dynamic_cast<StoredFixture*>(again.get());
    ASSERT_NE(copy, nullptr) << Reason(context);
    EXPECT_EQ(copy->LibraryIdentifier, fixture->LibraryIdentifier);
    EXPECT_EQ(copy->Revision.Get(), 41);
    EXPECT_EQ(copy->Make.Get().ToUtf8String(), "Maker");
    EXPECT_EQ(copy->Weight.Get(), 31.5f);
    EXPECT_EQ(copy->ConsoleIdentifier.Get(), 12);
    ASSERT_EQ(copy->Controllers.GetCount(), 2u);
    EXPECT_EQ(copy->Controllers[0]->Modes[0]->Parameters[0]->Commands[0],
              fixture->Controllers[0]->Modes[0]->Parameters[0]->Commands[0]);
    // Empty modes must survive the round trip; dropping them would change the count.
    EXPECT_EQ(copy->Controllers[1]->Modes.Count(), 2u);
}

// The fixture class readers are offered a class element in their order; the first that takes it wins, and one
// that fails the context ends the dispatch.
std::vector<int> offered;
// The reader table holds plain function pointers, which cannot carry data. The slot and the answer
// are therefore template arguments, so each combination is a function of its own, and the calls
// are logged in the global list above. The element is ignored.
template <int Slot, bool Takes, bool Fails>
Fixture* Recording(StreamingContext& context, const Core::IO::BlockTree*, Document* document)
{
    offered.push_back(Slot);
    if (Fails)
        context.SetFailed();
    // The new fixture passes to the caller, which in the test below keeps it in a unique_ptr.
    return Takes ? new StoredFixture(document) : nullptr;
}

TEST_F(FixtureFiles, ClassReadersAreOfferedTheElementInTheirOrder)
{
    using R = ObjectReaders::FixtureTreeReader;
    // A later reader that would also take the element shows where the dispatch stops. In the
    // second row slot 2 would take it but is not reached, so the list is 0, 1. In the third, slot
    // 1 would take it, yet the failure of slot 0 ends the read with nothing.
    const struct
    {
        const char* name;
        std::array<R, 4> readers;
        std::vector<int> expected;
        bool read;
    } cases[] = {
        {"none takes it",
         {&Recording<0, false, false>, &Recording<1, false, false>, &Recording<2, false, false>,
          &Recording<3, false, false>},
         {0, 1, 2, 3},
         false},
        {"the second takes it",
         {&Recording<0, false, false>, &Recording<1, true, false>, &Recording<2, true, false>,
          &Recording<3, false, false>},
         {0, 1},
         true},
        {"the first fails", {&Recording<0, false, true>, &Recording<1, true, false>, nullptr, nullptr}, {0}, false},
        {"gaps are passed", {nullptr, nullptr, nullptr, &Recording<3, true, false>}, {3}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ObjectReaders readers = ObjectReaders::Standard();
        // All four slots are overwritten, empty ones included, so no standard reader in them can
        // take the element in place of a recorder.
        for (std::size_t i = 0; i < 4; ++i)
            readers.fixtureTree[i] = c.readers[i];
        ObjectReaders::Scope scope(readers);
        // The list is global and keeps the calls of the previous row until it is cleared.
        offered.clear();
        StreamingContext context(0);
        // A default record is enough, as the recorders never look at the element.
        const auto tree = ProjectTesting::ParseTree(TestFiles::TestFixtureTree({}));
        std::unique_ptr<Selectable> read(Selectable::ReadTree(context, tree.get(), project.get()));
        EXPECT_EQ(read != nullptr, c.read);
        EXPECT_EQ(offered, c.expected);
    }
}

// The two layouts differ only in one command, deep inside a fixture's controller. 19 is the
// control that loads; with 22 there must be no project at all, rather than a project without that
// fixture.
TEST(FixtureProjectFiles, ACommandBlockOfAnUnknownSizeFailsTheWholeLoad)
{
    // A plain TEST has no fixture object to hold the readers, so the scope is a local that must
    // exist before the project is read.
    FixtureReadersScope readers;
    for (std::uint32_t layout : {19u, 22u})
    {
        SCOPED_TRACE(layout);
        TestFiles::TestFixtureRecord fixture{.base = {.controllers = {DimmerController()}}};
        fixture.base.controllers[0].modes[0].parameters[0].commands[0].treeLayout = layout;
        TestFiles::ProjectFileRecord file{.version = 20009002, .treeForm = true};
        file.fixtures = {fixture};
        const ProjectTesting::ReadResult result = ProjectTesting::ReadProjectBytes(TestFiles::ProjectFile(file));
        if (layout == 19)
        {
            ASSERT_NE(result.project, nullptr);
            // The predicate returns a pointer, and a non-null one counts as a match. Counting only
            // fixtures keeps other objects of the project out of the result.
            EXPECT_EQ(result.project->Objects.Count([](const Selectable* s) { return dynamic_cast<const Fixture*>(s); }),
                      1u);
        }
        else
        {
            EXPECT_EQ(result.project, nullptr);
            EXPECT_EQ(result.error, Project::ReadFailed);
        }
    }
}

// A fixture read from either form is patched to the universe its file names and answers its levels.
TEST(FixtureProjectFiles, AReadFixtureAnswersDmx)
{
    FixtureReadersScope readers;
    for (bool treeForm : {false, true})
    {
        SCOPED_TRACE(treeForm ? "tree" : "stream");
        TestFiles::ProjectFileRecord file{.version = treeForm ? 20009002u : 2020000021u, .treeForm = treeForm};
        file.universes = {{.identifier = UniverseId, .name = "1", .patchBase = 1}};
        // The controller names the universe by the identifier given one line above; loading has to
        // turn that into a link. Channel 4 differs from the default 0, so a patch that was not
        // read would show.
        file.fixtures = {{.base = {.controllers = {DimmerController(UniverseId, 4)}}}};
        const ProjectTesting::ReadResult result = ProjectTesting::ReadProjectBytes(TestFiles::ProjectFile(file));
        ASSERT_NE(result.project, nullptr) << result.error;
        // A project read from a block tree ends with the default haze volume.
        ASSERT_EQ(result.project->Objects.GetCount(), treeForm ? 2u : 1u);
        auto* fixture = dynamic_cast<StoredFixture*>(result.project->Objects[0]);
        ASSERT_NE(fixture, nullptr);
        Universe* universe = result.project->Universes[0];
        // Compares pointers: the patch must refer to the project's own universe object, not to
        // another with the same identifier.
        ASSERT_EQ(fixture->Controllers[0]->Patch.universe.Get(), universe);
        EXPECT_EQ(fixture->Controllers[0]->Patch.channel.Get(), 4);
        // Before any level is set the fixture answers 0, so the values below come from the levels.
        EXPECT_EQ(fixture->Value(1), 0.0f);
        // Full level gives 255 / 255 = 1 and 51 gives 51 / 255 = 0.2. Going from high to low also
        // shows that the value follows a falling level.
        for (std::uint8_t level : {255, 51})
        {
            universe->SetLiveLevels(4, 1, &level);
            EXPECT_FLOAT_EQ(fixture->Value(1), level / 255.0f);
        }
        // Another channel leaves it alone.
        const std::uint8_t other = 255;
        universe->SetLiveLevels(5, 1, &other);
        // The value is still the 0.2 left by the last round of the loop. A channel counted one too
        // high would give 1 here.
        EXPECT_FLOAT_EQ(fixture->Value(1), 51 / 255.0f);
    }
}
