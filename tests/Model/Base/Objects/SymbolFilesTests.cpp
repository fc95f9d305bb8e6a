/*
 * Reads and writes symbols in their two stored forms, the versioned byte record and the element
 * tree, and compares the result with known values. Records filled by FullSymbol become bytes or
 * tree nodes, ReadSymbolStream or ReadSymbolTree makes a Symbol of them, and the tests look at its
 * fields, the context's failure state or the bytes written again. Damaged records must give no
 * symbol. The last two tests put the records into whole project files. Where a test makes its own
 * project, it does so before its symbols, so that these are destroyed first.
 */
#include "Model/Base/Objects/Symbol.h"

#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Objects/Smoke.h"
#include "Model/Base/ProjectTesting.h"
#include "Support/EveryCut.h"
#include "testfiles/ProjectFileWriter.h"
#include "testfiles/SymbolRecords.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::IO::MemoryStreamReader;
using Core::Types::String;
using Core::Types::Composite::Matrix4f;
using ProjectTesting::ParseTree;
using TestFiles::SymbolRecord;

// The same text goes into the record and, through Guid, into the expected value, so the two sides
// cannot drift apart.
constexpr const char* SymbolIdentifier = "0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9";
constexpr const char* PlotSymbolIdentifier = "11111111-2222-4333-8444-555555555555";

Core::Types::Uuid Guid(const char* text)
{
    return Core::Types::Uuid::FromString(String::FromUtf8(text));
}

// Every value away from its default, so that a reader that drops or swaps one is caught.
SymbolRecord FullSymbol()
{
    // ExpectSymbol and several tests repeat these values as literals, so a change here has to be
    // made there too. The label's front adjustment is left unset, and ExpectSymbol asks for the
    // identity there.
    SymbolRecord r;
    r.object.identifier = SymbolIdentifier;
    r.object.transformation = TestFiles::TranslationMatrix(1.0f, 2.0f, 3.0f);
    r.object.plotTop = TestFiles::TranslationMatrix(0.5f, 0.0f, 0.0f);
    r.object.unit = "12";
    r.object.note = "stage left";
    r.labelVisible = 0;
    r.labelPlotTop = TestFiles::TranslationMatrix(0.0f, 0.0f, 0.25f);
    r.labelPlotSection = TestFiles::TranslationMatrix(0.0f, -1.0f, 0.0f);
    TestFiles::PlotSymbolRecord plot;
    plot.name = "Bolt";
    plot.libraryIdentifier = PlotSymbolIdentifier;
    plot.shapes = {TestFiles::PlotShapeRecord{1, {{0.0f, 0.0f}, {1.0f, 2.0f}}, {}}};
    plot.showInstrumentNumber = true;
    r.plotSymbol = plot;
    r.scale = 2.5f;
    r.annotation = "Spare";
    r.showCoordinate = true;
    // The raw numbers 2 and 3 are expected back as Object::DecimeterOrFoot and Object::House.
    r.coordinatePrecision = 2;
    r.coordinateStyle = 3;
    r.extraText = "extra";
    r.auxiliaryText = "aux";
    r.extraValue1 = 1.5f;
    r.extraValue2 = -2.0f;
    return r;
}

// Goes through Selectable::ReadStream and then narrows the result to Symbol. Null comes back both
// when nothing was read and when the object is of another class; in that second case the local
// pointer still owns the object and deletes it.
std::unique_ptr<Symbol> ReadSymbolStream(ProjectDeserializationContext& context, const TestFiles::Bytes& bytes,
                                         Document* document, std::uint32_t* left = nullptr)
{
    MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    std::unique_ptr<Selectable> read(Selectable::ReadStream(context, reader, document));
    // Taken before the result is looked at, so the caller gets the count of unread bytes even when
    // no symbol came out.
    if (left)
        *left = reader.GetRemaining();
    auto* symbol = dynamic_cast<Symbol*>(read.get());
    // Ownership moves only after the cast has succeeded. Without the release two pointers would
    // own the same symbol, and a release before the check would leak an object of another class.
    if (symbol)
        read.release();
    return std::unique_ptr<Symbol>(symbol);
}

// Calls Symbol::ReadTree directly and not the Selectable entry point, so an element of another
// name also reaches the symbol's own reader. The parsed tree lives until the function returns,
// which covers the whole read.
std::unique_ptr<Symbol> ReadSymbolTree(ProjectDeserializationContext& context, const TestFiles::TreeNode& node,
                                       Document* document)
{
    const ProjectTesting::Tree tree = ParseTree(node);
    return std::unique_ptr<Symbol>(Symbol::ReadTree(context, tree.get(), document));
}

// What a record of the version holds, as the symbol read from it must show.
struct Held
{
    // A false flag makes ExpectSymbol ask for the value a symbol has without that field, for
    // example Scale 1.0 instead of 2.5. The version table fills the flags by position, so their
    // order counts. The flag extras stands for ExtraText and both extra values together.
    bool visibleByte, scale, showCoordinate, precision, style, extras, auxiliary;
};

// Compares a symbol with the literals of FullSymbol; what no flag of Held governs is expected in
// every version. An ASSERT in here leaves only this function, so the calling test goes on after
// it.
void ExpectSymbol(const Symbol& symbol, const Held& held, const std::string& what)
{
    EXPECT_EQ(symbol.GetIdentifier(), Guid(SymbolIdentifier)) << what;
    EXPECT_EQ(symbol.Transformation.Get(), Matrix4f::Translation(1.0f, 2.0f, 3.0f)) << what;
    EXPECT_EQ(symbol.PlotTopTransformation.Get(), Matrix4f::Translation(0.5f, 0.0f, 0.0f)) << what;
    EXPECT_EQ(symbol.Unit.Get().ToUtf8String(), "12") << what;
    EXPECT_EQ(symbol.Note.Get().ToUtf8String(), "stage left") << what;
    const SymbolAnnotation* label = symbol.GetAnnotation();
    ASSERT_NE(label, nullptr) << what;
    // The flag is inverted because FullSymbol stores 0: a version with the byte must give a hidden
    // label, and one without it leaves the label visible.
    EXPECT_EQ(label->Visible.Get(), !held.visibleByte) << what;
    EXPECT_EQ(label->PlotTopTransformation.Get(), Matrix4f::Translation(0.0f, 0.0f, 0.25f)) << what;
    EXPECT_EQ(label->PlotFrontTransformation.Get(), Matrix4f::Identity) << what;
    EXPECT_EQ(label->PlotSectionTransformation.Get(), Matrix4f::Translation(0.0f, -1.0f, 0.0f)) << what;
    const auto& plot = symbol.PlotSymbol.Get();
    ASSERT_TRUE(plot) << what;
    EXPECT_EQ(plot->Name.ToUtf8String(), "Bolt") << what;
    EXPECT_EQ(plot->LibraryIdentifier, Guid(PlotSymbolIdentifier)) << what;
    ASSERT_EQ(plot->GetShapes().Count(), 1u) << what;
    EXPECT_TRUE(plot->FixtureShowInstrumentNumber) << what;
    EXPECT_EQ(symbol.Annotation.Get().ToUtf8String(), "Spare") << what;
    // Exact comparison works for the floats here, since 2.5, 1.5 and -2.0 have exact binary forms
    // and lose nothing when stored.
    EXPECT_EQ(symbol.Scale.Get(), held.scale ? 2.5f : 1.0f) << what;
    EXPECT_EQ(symbol.ShowCoordinate.Get(), held.showCoordinate) << what;
    EXPECT_EQ(symbol.CoordinatePrecision.Get(), held.precision ? Object::DecimeterOrFoot : Object::CentimeterOrInch)
        << what;
    EXPECT_EQ(symbol.CoordinateStyle.Get(), held.style ? Object::House : Object::XZ) << what;
    EXPECT_EQ(symbol.ExtraText.Get().ToUtf8String(), held.extras ? "extra" : "") << what;
    EXPECT_EQ(symbol.ExtraValue1.Get(), held.extras ? 1.5f : 0.0f) << what;
    EXPECT_EQ(symbol.ExtraValue2.Get(), held.extras ? -2.0f : 0.0f) << what;
    EXPECT_EQ(symbol.AuxiliaryText.Get().ToUtf8String(), held.auxiliary ? "aux" : "") << what;
}

// Takes versions from both sides of each gate, the last one without a field and the first one with
// it. Version 240000008, for example, must give Scale 1.0 and 240000009 must give 2.5. A gate
// moved by a single version therefore fails a row.
TEST(SymbolFilesTest, StreamRecordsHoldTheFieldsOfTheirVersion)
{
    struct Case
    {
        std::uint32_t version;
        Held held;
    };
    const Case cases[] = {
        {240000004, {false, false, false, false, false, false, false}},
        // The extra fields come first, before the scale.
        {240000005, {false, false, false, false, false, true, false}},
        {240000008, {false, false, false, false, false, true, false}},
        {240000009, {false, true, false, false, false, true, false}},
        {2019000006, {false, true, false, false, false, true, false}},
        {2019000007, {false, true, true, false, false, true, false}},
        {2019000015, {false, true, true, false, false, true, false}},
        {2019000016, {false, true, true, false, false, true, true}},
        {2019001000, {false, true, true, false, false, true, true}},
        {2019001001, {false, true, true, true, false, true, true}},
        {2020000002, {false, true, true, true, false, true, true}},
        {2020000003, {true, true, true, true, false, true, true}},
        {2020000014, {true, true, true, true, false, true, true}},
        {2020000015, {true, true, true, true, true, true, true}},
        {2020000021, {true, true, true, true, true, true, true}},
    };
    auto project = Project::Create(nullptr);
    for (const Case& c : cases)
    {
        const std::string what = std::to_string(c.version);
        const TestFiles::Bytes bytes = TestFiles::SymbolStream(FullSymbol(), c.version);
        // The context carries the file version and the failure state, so each case gets a new one,
        // while the project can serve them all.
        ProjectDeserializationContext context;
        context.SetFileVersion(c.version);
        // Starts at 1 so that a count that was not written cannot pass for the expected 0.
        std::uint32_t left = 1;
        std::unique_ptr<Symbol> symbol = ReadSymbolStream(context, bytes, project.get(), &left);
        ASSERT_NE(symbol, nullptr) << what;
        EXPECT_FALSE(context.HasFailed()) << what;
        // Nothing may be left over: a field of this version that the reader skipped would leave
        // its bytes behind, even if the values checked below happened to agree.
        EXPECT_EQ(left, 0u) << what;
        ExpectSymbol(*symbol, c.held, what);

        // The writer uses the same gates: the record comes back byte for byte.
        Core::Types::Collections::ValBuffer<std::uint8_t> written;
        Core::IO::MemoryStreamWriter writer(&written);
        // The writing context must name the version the bytes were built for, since a record of
        // another version holds other fields.
        Core::IO::StreamingContext writing(c.version);
        EXPECT_TRUE(symbol->WriteStream(writing, writer)) << what;
        EXPECT_EQ(TestFiles::Bytes(written.Data(), written.Data() + written.Count()), bytes) << what;
    }
}

TEST(SymbolFilesTest, TreeElementsTakeThePlotSymbolFromEitherChild)
{
    struct Case
    {
        const char* name;
        SymbolRecord::TreeSymbol where;
        std::string oldNodeName;
        bool read;
        bool plotSymbol;
    };
    // Having no child at all is allowed and gives a symbol without a plot symbol, whereas an old
    // Symbol child with nothing in it is an error. The row with "Sign" shows that the node inside
    // the old child is also taken under a name other than PlotSymbol.
    const Case cases[] = {
        {"PlotSymbol child", SymbolRecord::TreeSymbol::Child, "", true, true},
        {"old Symbol child", SymbolRecord::TreeSymbol::OldChild, "PlotSymbol", true, true},
        {"old Symbol child of another name", SymbolRecord::TreeSymbol::OldChild, "Sign", true, true},
        {"neither", SymbolRecord::TreeSymbol::None, "", true, false},
        {"old Symbol child without children", SymbolRecord::TreeSymbol::EmptyOldChild, "", false, false},
    };
    auto project = Project::Create(nullptr);
    for (const Case& c : cases)
    {
        SymbolRecord record = FullSymbol();
        record.treeSymbol = c.where;
        record.oldNodeName = c.oldNodeName;
        ProjectDeserializationContext context;
        std::unique_ptr<Symbol> symbol = ReadSymbolTree(context, TestFiles::SymbolTree(record), project.get());
        EXPECT_EQ(symbol != nullptr, c.read) << c.name;
        // In these cases a null result and a failed context go together; an element of another
        // name, tried in the next test, gives null without a failure.
        EXPECT_EQ(context.HasFailed(), !c.read) << c.name;
        if (!symbol)
        {
            EXPECT_TRUE(context.HasFailureReason()) << c.name;
            continue;
        }
        EXPECT_EQ(static_cast<bool>(symbol->PlotSymbol.Get()), c.plotSymbol) << c.name;
        EXPECT_EQ(symbol->Annotation.Get().ToUtf8String(), "Spare") << c.name;
        EXPECT_EQ(symbol->GetAnnotation()->PlotSectionTransformation.Get(), Matrix4f::Translation(0.0f, -1.0f, 0.0f))
            << c.name;
        // The tree form stores no other symbol values.
        EXPECT_EQ(symbol->Scale.Get(), 1.0f) << c.name;
        EXPECT_FALSE(symbol->ShowCoordinate.Get()) << c.name;
        EXPECT_EQ(symbol->CoordinateStyle.Get(), Object::XZ) << c.name;
        EXPECT_EQ(symbol->ExtraText.Get().ToUtf8String(), "") << c.name;
        if (!c.plotSymbol)
        {
            // Measuring must cope with having neither a plot symbol nor a style and report an
            // invalid extent.
            EXPECT_FALSE(symbol->GetExtent(0, Matrix4f::Identity, Object::ModePlot, 0, nullptr, nullptr).Valid);
        }
    }
}

TEST(SymbolFilesTest, TreeLabelKeysAndDamage)
{
    auto project = Project::Create(nullptr);
    {
        // Without its keys the label takes the symbol's plot adjustments.
        SymbolRecord record = FullSymbol();
        record.labelKeys = false;
        ProjectDeserializationContext context;
        std::unique_ptr<Symbol> symbol = ReadSymbolTree(context, TestFiles::SymbolTree(record), project.get());
        ASSERT_NE(symbol, nullptr);
        // The label shows the symbol's own 0.5 and not the 0.25 that FullSymbol holds for the
        // label. Its section adjustment becomes the identity, because FullSymbol gives the symbol
        // itself none.
        EXPECT_EQ(symbol->GetAnnotation()->PlotTopTransformation.Get(), Matrix4f::Translation(0.5f, 0.0f, 0.0f));
        EXPECT_EQ(symbol->GetAnnotation()->PlotSectionTransformation.Get(), Matrix4f::Identity);
    }
    // A child that is there but does not read as a plot symbol fails the element; an element of another name is
    // left to the other readers.
    SymbolRecord without = FullSymbol();
    // Both broken elements start without a plot symbol, so the child added by hand is the one the
    // reader has to judge.
    without.treeSymbol = SymbolRecord::TreeSymbol::None;
    TestFiles::TreeNode brokenChild = TestFiles::SymbolTree(without);
    brokenChild.Child("PlotSymbol").Data("Type", {1, 2});
    TestFiles::TreeNode brokenOldChild = TestFiles::SymbolTree(without);
    brokenOldChild.Child("Symbol").Child("Sign").Data("FixtureTailPosition", {7});
    const TestFiles::TreeNode other("Truss");
    struct Case
    {
        const char* name;
        // Points at the nodes declared above, which have to stay alive until the loop is done.
        const TestFiles::TreeNode* element;
        bool failed;
    };
    const Case cases[] = {
        {"a broken PlotSymbol child", &brokenChild, true},
        {"a broken symbol in an old Symbol child", &brokenOldChild, true},
        {"another element", &other, false},
    };
    for (const Case& c : cases)
    {
        ProjectDeserializationContext context;
        // All three cases return null, so the failure flag alone tells damage from an element that
        // belongs to another reader.
        EXPECT_EQ(ReadSymbolTree(context, *c.element, project.get()), nullptr) << c.name;
        EXPECT_EQ(context.HasFailed(), c.failed) << c.name;
    }
}

TEST(SymbolFilesTest, TheWrittenElementReadsBack)
{
    auto project = Project::Create(nullptr);
    ProjectDeserializationContext context;
    // Set before the read and equal to the version the bytes are built with, as the reader picks
    // the fields by it.
    context.SetFileVersion(2020000021);
    std::unique_ptr<Symbol> symbol =
        ReadSymbolStream(context, TestFiles::SymbolStream(FullSymbol(), 2020000021), project.get());
    ASSERT_NE(symbol, nullptr);
    // The order of the passes matters: the second one takes the plot symbol off the same symbol,
    // and the stream check after the loop relies on it being gone.
    for (const bool withPlotSymbol : {true, false})
    {
        if (!withPlotSymbol)
            symbol->PlotSymbol.Set(nullptr, false);
        Core::IO::StreamingContext writing;
        ProjectTesting::Tree selectable(Core::IO::BlockTree::Create(u"Selectable", nullptr));
        ASSERT_TRUE(symbol->WriteTreeContent(writing, selectable.get())) << withPlotSymbol;
        // The symbol adds one child element below the parent, and Selectable::ReadTree is then
        // given that parent, not the child.
        ASSERT_EQ(selectable->GetChildCount(), 1u);
        ProjectDeserializationContext reading;
        std::unique_ptr<Selectable> read(Selectable::ReadTree(reading, selectable.get(), project.get()));
        auto* copy = dynamic_cast<Symbol*>(read.get());
        ASSERT_NE(copy, nullptr) << withPlotSymbol;
        // Reading restores the stored identifier, unlike Clone, which gives the copy a different
        // one.
        EXPECT_EQ(copy->GetIdentifier(), symbol->GetIdentifier());
        EXPECT_EQ(copy->Transformation.Get(), symbol->Transformation.Get());
        EXPECT_EQ(copy->Unit.Get().ToUtf8String(), "12");
        EXPECT_EQ(copy->Annotation.Get().ToUtf8String(), "Spare");
        // The label's 0.25 differs from the symbol's 0.5, so a writer that left out the label keys
        // would be caught here by the fallback to the symbol's adjustment.
        EXPECT_EQ(copy->GetAnnotation()->PlotTopTransformation.Get(),
                  symbol->GetAnnotation()->PlotTopTransformation.Get());
        EXPECT_EQ(static_cast<bool>(copy->PlotSymbol.Get()), withPlotSymbol);
        if (withPlotSymbol)
        {
            EXPECT_EQ(copy->PlotSymbol.Get()->LibraryIdentifier, symbol->PlotSymbol.Get()->LibraryIdentifier);
        }
    }
    // A stream record always holds a plot symbol: without one the symbol cannot be written there.
    Core::Types::Collections::ValBuffer<std::uint8_t> written;
    Core::IO::MemoryStreamWriter writer(&written);
    Core::IO::StreamingContext writing(2020000021);
    // The refusal has to show in the return value and in the context alike; what the buffer holds
    // by then is not checked.
    EXPECT_FALSE(symbol->WriteStream(writing, writer));
    EXPECT_TRUE(writing.HasFailed());
}

TEST(SymbolFilesTest, ABrokenOrMissingPlotSymbolFailsTheRecord)
{
    auto project = Project::Create(nullptr);
    SymbolRecord forged = FullSymbol();
    // States 268435456 shapes while the record still holds one, so the reader runs out of bytes
    // long before the count is reached.
    forged.plotSymbol->statedShapeCount = 0x10000000;
    SymbolRecord missing = FullSymbol();
    missing.plotSymbol.reset();
    for (const auto& [name, record] : {std::pair<const char*, SymbolRecord>{"a shape count beyond the bytes", forged},
                                       {"no plot symbol", missing}})
    {
        ProjectDeserializationContext context;
        context.SetFileVersion(2020000021);
        EXPECT_EQ(ReadSymbolStream(context, TestFiles::SymbolStream(record, 2020000021), project.get()), nullptr)
            << name;
        EXPECT_TRUE(context.HasFailed()) << name;
        EXPECT_TRUE(context.HasFailureReason()) << name;
    }
}

TEST(SymbolFilesTest, EveryCutOfAStreamRecordFailsCleanly)
{
    auto project = Project::Create(nullptr);
    // In this version every flag of Held is set, so the record to be cut contains the fields of
    // all the gates.
    const TestFiles::Bytes bytes = TestFiles::SymbolStream(FullSymbol(), 2020000021);
    // The helper supplies the context and the reader, and the lambda adds the project. The version
    // passed here must match the one the bytes were built with.
    TestSupport::ExpectEveryCutFails<ProjectDeserializationContext>(
        bytes, 2020000021, [&](ProjectDeserializationContext& context, Core::IO::MemoryStreamReader& reader) {
            return Selectable::ReadStream(context, reader, project.get());
        });
}

// A project file of each form holding the two symbols, read back.
struct Form
{
    std::uint32_t version;
    bool tree;
};
// One tree form and two stream versions. 2019000002 lies before the gate of ShowCoordinate at
// 2019000007, and 2020000021 lies behind all gates of the version table, so short and long records
// both pass through the project reader.
const Form Forms[] = {{1090000, true}, {2019000002, false}, {2020000021, false}};

// Version and form are set separately in the file record, so a caller has to pair them as Forms
// does. The symbols keep the order of the arguments, and the result holds either the project or
// the error.
ProjectTesting::ReadResult ReadProjectWith(const Form& form, const SymbolRecord& first, const SymbolRecord& second)
{
    TestFiles::ProjectFileRecord record;
    record.version = form.version;
    record.treeForm = form.tree;
    record.symbols = {first, second};
    return ProjectTesting::ReadProjectBytes(TestFiles::ProjectFile(record));
}

TEST(SymbolFilesTest, ProjectsOfBothFormsReadTheirSymbols)
{
    SymbolRecord second = FullSymbol();
    // The two symbols need identifiers of their own, and the different annotations let the check
    // at the end see their order.
    second.object.identifier = "22222222-2222-4333-8444-555555555555";
    second.annotation = "Pump";
    for (const Form& form : Forms)
    {
        ProjectTesting::ReadResult result = ReadProjectWith(form, FullSymbol(), second);
        ASSERT_TRUE(result.project) << form.version << " error " << result.error;
        // A tree project gains its default haze volume after its own objects.
        ASSERT_EQ(result.project->Objects.GetCount(), form.tree ? 3u : 2u) << form.version;
        if (form.tree)
        {
            EXPECT_NE(dynamic_cast<Smoke*>(result.project->Objects.Get(2)), nullptr);
        }
        std::vector<std::string> annotations;
        // Stops at the two symbols, because in a tree project index 2 is a Smoke and the cast
        // would give null.
        for (std::size_t i = 0; i < 2; ++i)
        {
            auto* symbol = dynamic_cast<Symbol*>(result.project->Objects.Get(i));
            ASSERT_NE(symbol, nullptr) << form.version;
            EXPECT_TRUE(symbol->IsAttached());
            EXPECT_TRUE(symbol->GetAnnotation()->IsAttached());
            EXPECT_TRUE(symbol->PlotSymbol.Get()) << form.version;
            annotations.push_back(symbol->Annotation.Get().ToUtf8String());
        }
        EXPECT_EQ(annotations, (std::vector<std::string>{"Spare", "Pump"})) << form.version;
    }
}

TEST(SymbolFilesTest, ASymbolThatCannotBeReadFailsTheProject)
{
    SymbolRecord broken = FullSymbol();
    // One record carries damage for both forms: the empty old child stops the tree reader and the
    // stated shape count stops the stream reader. The first symbol is intact, so the test shows
    // that one unreadable symbol is enough to lose the whole project.
    broken.treeSymbol = SymbolRecord::TreeSymbol::EmptyOldChild;
    broken.plotSymbol->statedShapeCount = 0x10000000;
    for (const Form& form : Forms)
    {
        ProjectTesting::ReadResult result = ReadProjectWith(form, FullSymbol(), broken);
        EXPECT_FALSE(result.project) << form.version;
        EXPECT_EQ(result.error, Project::ReadFailed) << form.version;
    }
}

} // namespace
