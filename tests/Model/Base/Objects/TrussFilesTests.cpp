/*
 * Checks how a Truss is read from and written to its two stored forms, the binary stream and the
 * block tree, across file versions. A test fills a TrussRecord, turns it into bytes or a tree
 * node, and passes that to ReadTrussStream or ReadTrussTree with a context that carries the file
 * version and the failure state. The truss that comes back is compared with the record, and some
 * stream tests also write it again and compare the bytes. Failure is asked of the context after a
 * read, so a new read starts with a new context. The project is created before the trusses that
 * point to it and so outlives them.
 */
#include "Model/Base/Objects/Truss.h"

#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/ProjectTesting.h"
#include "Support/EveryCut.h"
#include "testfiles/TrussRecords.h"

#include <gtest/gtest.h>

#include <array>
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
using TestFiles::TrussRecord;

// The truss and its library entry get different identifiers, so a reader that mixes up the two is
// caught.
constexpr const char* TrussIdentifier = "0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9";
constexpr const char* LibraryIdentifier = "11111111-2222-4333-8444-555555555555";

Core::Types::Uuid Guid(const char* text)
{
    return Core::Types::Uuid::FromString(String::FromUtf8(text));
}

// A curved bar with every stored value away from its default, so that a reader that drops or swaps one is caught.
// Its file holds the centre line's diameter where the format stores that.
TrussRecord FullTruss(std::uint32_t version)
{
    // The version matters here for the circle diameter alone; the other values are the same for
    // old and new records, and the serializer of the record decides which of them a version can
    // hold.
    TrussRecord r;
    r.object.identifier = TrussIdentifier;
    r.object.transformation = TestFiles::TranslationMatrix(1.0f, 6.0f, 3.0f);
    r.object.unit = "T1";
    r.editable = 1;
    r.libraryIdentifier = LibraryIdentifier;
    r.libraryRevision = 7;
    r.schemeRevision = 2;
    r.make = "Acme";
    r.name = "Arc 90";
    r.part = "A90";
    r.shortName = "Q30";
    r.type = 100;
    // The endings and the three bracings take four different numbers, so that two of them read in
    // the wrong order cannot compare equal.
    r.endings = 5;
    r.verticalBracings = 1;
    r.topBracings = 2;
    r.bottomBracings = 3;
    r.weight = 12.5f;
    r.rgba = {10, 20, 30, 40};
    r.tubeDiameter = 0.05f;
    r.braceDiameter = 0.03f;
    r.sectionWidth = 0.3f;
    r.sectionHeight = 0.25f;
    r.sectionLength = 1.5f;
    r.circleAngle = 90.0f;
    // The outer diameter 6.0 less the tube diameter 0.05 gives the centre line's 5.95. The section
    // width of 0.3 plays no part for a bar.
    r.circleDiameter = version < 220000020 ? 5.95f : 6.0f;
    // Six different lengths in the order north, east, south, west, down, up. The version test
    // looks at the first and the last, 1 and 6, which shows a shifted or reversed run.
    r.corners = {1, 2, 3, 4, 5, 6};
    // The material is optional in the record, so it has to be put in place before its name can be
    // set.
    r.material = TestFiles::MaterialRecord{};
    r.material->name = "Black";
    r.mappingStyle = 1;
    r.mappingTransformation = TestFiles::TranslationMatrix(0.5f, 0.0f, 0.0f);
    r.annotation = "spare";
    r.showType = 1;
    r.showDimensions = 1;
    r.showTrimHeight = 1;
    r.trimHeightPrecision = 2;
    // Labels are visible by default, so 0 is the value that shows whether the byte was read.
    r.labelVisible = 0;
    r.labelPlotTop = TestFiles::TranslationMatrix(0.0f, 0.0f, 0.25f);
    return r;
}

// The version is no parameter: the stream does not tell it to this helper, so the caller sets it
// on the context first. A caller that passes left learns how many bytes the reader did not
// consume.
std::unique_ptr<Truss> ReadTrussStream(ProjectDeserializationContext& context, const TestFiles::Bytes& bytes,
                                       Document* document, std::uint32_t* left = nullptr)
{
    return ProjectTesting::ReadSelectableStreamAs<Truss>(context, bytes, document, left);
}

std::unique_ptr<Truss> ReadTrussTree(ProjectDeserializationContext& context, const TestFiles::TreeNode& node,
                                     Document* document)
{
    // The parsed tree lives only until this function returns, so the truss must not refer to it
    // afterwards. ReadTree hands back a raw pointer that the caller owns; null, for a refused
    // element, becomes an empty unique_ptr.
    const ProjectTesting::Tree tree = ParseTree(node);
    return std::unique_ptr<Truss>(Truss::ReadTree(context, tree.get(), document));
}

TestFiles::Bytes WriteStream(const Truss& truss, std::uint32_t version)
{
    // The writer fills this buffer through a pointer, so the buffer is declared first and outlives
    // it.
    Core::Types::Collections::ValBuffer<std::uint8_t> written;
    Core::IO::MemoryStreamWriter writer(&written);
    Core::IO::StreamingContext writing(version);
    // A fatal ASSERT cannot be used in a function that returns a value. A failed write is
    // therefore reported here with its version, and the bytes written so far still go back to the
    // caller.
    EXPECT_TRUE(truss.WriteStream(writing, writer)) << version;
    return TestFiles::Bytes(written.Data(), written.Data() + written.Count());
}

// What a record of the version holds, as the truss read from it must show.
struct Held
{
    // The flags stand in the order in which the versions add the fields, so a row of the table is
    // a run of true followed by a run of false. The rows are filled by position: a new flag
    // belongs at the place of its version, and the rows need to grow with it.
    bool showType, editable, material, showTrimHeight, corners, precision, labelVisible;
};

TEST(TrussFilesTest, StreamRecordsHoldTheFieldsOfTheirVersion)
{
    struct Case
    {
        std::uint32_t version;
        Held held;
    };
    // The versions come in pairs around a change of the format: the last one without a field and
    // the first one with it, such as 2019000009 and 2019000010 for the corner lengths. The pair
    // 220000019 and 220000020 has equal rows because only the meaning of the circle diameter
    // changes there.
    const Case cases[] = {
        {220000019, {false, false, false, false, false, false, false}},
        {220000020, {false, false, false, false, false, false, false}},
        {230000015, {false, false, false, false, false, false, false}},
        {230000016, {true, false, false, false, false, false, false}},
        {240000010, {true, false, false, false, false, false, false}},
        {240000011, {true, true, false, false, false, false, false}},
        {240000018, {true, true, false, false, false, false, false}},
        {240000019, {true, true, true, false, false, false, false}},
        {2019000006, {true, true, true, false, false, false, false}},
        {2019000007, {true, true, true, true, false, false, false}},
        {2019000009, {true, true, true, true, false, false, false}},
        {2019000010, {true, true, true, true, true, false, false}},
        {2019001000, {true, true, true, true, true, false, false}},
        {2019001001, {true, true, true, true, true, true, false}},
        {2020000002, {true, true, true, true, true, true, false}},
        {2020000003, {true, true, true, true, true, true, true}},
        {2020000021, {true, true, true, true, true, true, true}},
    };
    auto project = Project::Create(nullptr);
    for (const Case& c : cases)
    {
        const std::string what = std::to_string(c.version);
        const TestFiles::Bytes bytes = TestFiles::TrussStream(FullTruss(c.version), c.version);
        ProjectDeserializationContext context;
        context.SetFileVersion(c.version);
        // Starts at 1 so that a helper that leaves it untouched fails the check for 0 below.
        std::uint32_t left = 1;
        std::unique_ptr<Truss> truss = ReadTrussStream(context, bytes, project.get(), &left);
        // The lines below dereference the truss, so a null result has to end the test here; the
        // context's failure reason is added to the message.
        ASSERT_NE(truss, nullptr) << what << " " << String(context.GetFailureReason().data(), int(context.GetFailureReason().size())).ToUtf8String();
        EXPECT_FALSE(context.HasFailed()) << what;
        EXPECT_EQ(left, 0u) << what;

        EXPECT_EQ(truss->GetIdentifier(), Guid(TrussIdentifier)) << what;
        EXPECT_EQ(truss->Transformation.Get(), Matrix4f::Translation(1.0f, 6.0f, 3.0f)) << what;
        EXPECT_EQ(truss->Unit.Get().ToUtf8String(), "T1") << what;
        EXPECT_EQ(truss->LibraryIdentifier, Guid(LibraryIdentifier)) << what;
        EXPECT_EQ(truss->LibraryRevision, 7u) << what;
        EXPECT_EQ(truss->LibrarySchemeRevision, 2u) << what;
        // FullTruss does not set this one. The number 3 is also what the tree writer puts out in
        // TheWrittenElementReadsBack.
        EXPECT_EQ(truss->LibrarySchemeRevisionRecognizedAtSave, 3u) << what;
        EXPECT_EQ(truss->Make.Get().ToUtf8String(), "Acme") << what;
        EXPECT_EQ(truss->Name.Get().ToUtf8String(), "Arc 90") << what;
        EXPECT_EQ(truss->Part.Get().ToUtf8String(), "A90") << what;
        EXPECT_EQ(truss->ShortName.Get().ToUtf8String(), "Q30") << what;
        EXPECT_EQ(truss->Type.Get(), Truss::TypeBarSection) << what;
        // Values that pass through unchanged are compared exactly. Only the circle diameter goes
        // through arithmetic on the way in, so it alone gets the tolerance of EXPECT_FLOAT_EQ.
        EXPECT_EQ(truss->Weight.Get(), 12.5f) << what;
        EXPECT_EQ(truss->Color.Get(), Core::Types::Color(10, 20, 30, 40)) << what;
        EXPECT_EQ(truss->BraceDiameter.Get(), 0.03f) << what;
        EXPECT_EQ(truss->SectionWidth.Get(), 0.3f) << what;
        EXPECT_EQ(truss->SectionHeight.Get(), 0.25f) << what;
        EXPECT_EQ(truss->SectionLength.Get(), 1.5f) << what;
        EXPECT_EQ(truss->CircleAngle.Get(), 90.0f) << what;
        // Older files store the centre line's diameter; the truss holds the outer one.
        EXPECT_FLOAT_EQ(truss->CircleDiameter.Get(), 6.0f) << what;
        EXPECT_EQ(truss->Annotation.Get().ToUtf8String(), "spare") << what;
        EXPECT_TRUE(truss->ShowDimensions.Get()) << what;

        EXPECT_EQ(truss->ShowType.Get(), c.held.showType) << what;
        // Without the byte, "Acme" is not "Generic": not editable.
        EXPECT_EQ(truss->Editable, c.held.editable) << what;
        // The endings and the bracings entered the format in the same version as the editable
        // byte, 240000011, so one flag stands for both. Older records leave them at 0.
        const bool bracings = c.held.editable;
        EXPECT_EQ(truss->Endings.Get(), bracings ? 5 : 0) << what;
        EXPECT_EQ(truss->VerticalBracings.Get(), bracings ? 1 : 0) << what;
        EXPECT_EQ(truss->TopBracings.Get(), bracings ? 2 : 0) << what;
        EXPECT_EQ(truss->BottomBracings.Get(), bracings ? 3 : 0) << what;
        const Model::Base::Material* material = truss->Material.GetMaterial();
        // Compares presence in both directions: a material that appears in a version before
        // 240000019 is as wrong as one that is missing later. The details are checked only where
        // there is one.
        EXPECT_EQ(material != nullptr, c.held.material) << what;
        if (material)
        {
            EXPECT_EQ(material->Name.Get().ToUtf8String(), "Black") << what;
            EXPECT_EQ(truss->Material.MappingStyle.Get(), MaterialProperty::Explicit) << what;
            EXPECT_EQ(truss->Material.MappingTransformation.Get(), Matrix4f::Translation(0.5f, 0.0f, 0.0f)) << what;
        }
        EXPECT_EQ(truss->ShowTrimHeight.Get(), c.held.showTrimHeight) << what;
        // A bar has no arms: the legacy form leaves the corner lengths at 0.
        EXPECT_EQ(truss->CornerNorthLength.Get(), c.held.corners ? 1.0f : 0.0f) << what;
        EXPECT_EQ(truss->CornerUpLength.Get(), c.held.corners ? 6.0f : 0.0f) << what;
        EXPECT_EQ(truss->TrimHeightPrecision.Get(), c.held.precision ? Object::DecimeterOrFoot : Object::CentimeterOrInch)
            << what;
        ASSERT_NE(truss->GetAnnotation(), nullptr);
        // The record hides the label. Versions from 2020000003 on hold that and give false; older
        // ones leave the default, visible, hence the negation.
        EXPECT_EQ(truss->GetAnnotation()->Visible.Get(), !c.held.labelVisible) << what;
        EXPECT_EQ(truss->GetAnnotation()->PlotTopTransformation.Get(), Matrix4f::Translation(0.0f, 0.0f, 0.25f))
            << what;

        // The writer uses the same gates: the record comes back byte for byte.
        EXPECT_EQ(WriteStream(*truss, c.version), bytes) << what;
    }
}

// The legacy form stores a type, a section length and an asymmetric flag in place of the six arm
// lengths. Reading derives the arms from these, and writing has to get back from the arms to the
// same three values.
TEST(TrussFilesTest, LegacyJunctionPiecesGetTheirArms)
{
    struct Case
    {
        const char* name;
        std::int32_t type;
        std::int32_t asymmetric;
        float width, height;
        std::array<float, 6> corners; // north, east, south, west, down, up
        float length;
        // Whether the legacy form can stand for the flag again (pieces without arms have no flag).
        bool flagKept = true;
    };
    // With a stored length of 2 an arm is half of it, 1. The flag lengthens some arms by half the
    // section: for 302 of width 0.3, north becomes 1 + 0.15 = 1.15, and for 308 of height 0.4,
    // down becomes 1 + 0.2 = 1.2. Which arms exist, and which of them grow, depends on the type.
    // Width and height differ in the asymmetric pieces with arms, so using the wrong one shows.
    const Case cases[] = {
        {"301", 301, 0, 0.34f, 0.34f, {1, 1, 0, 0, 0, 0}, 0},
        {"302 asymmetric", 302, 1, 0.3f, 0.34f, {1.15f, 1, 0, 1, 0, 0}, 0},
        {"302", 302, 0, 0.3f, 0.34f, {1, 1, 0, 1, 0, 0}, 0},
        {"308 asymmetric", 308, 1, 0.3f, 0.4f, {1, 1.15f, 1, 0, 1.2f, 0}, 0},
        {"405 asymmetric", 405, 1, 0.3f, 0.4f, {1.15f, 1, 0, 1, 1.2f, 0}, 0},
        {"407", 407, 0, 0.34f, 0.34f, {1, 1, 1, 1, 1, 1}, 0},
        {"511", 511, 0, 0.34f, 0.34f, {1, 1, 1, 1, 0, 0}, 0},
        // Pieces without arms of the legacy form keep their length.
        {"309", 309, 1, 0.34f, 0.34f, {0, 0, 0, 0, 0, 0}, 2, false},
        {"501", 501, 0, 0.34f, 0.34f, {0, 0, 0, 0, 0, 0}, 2},
    };
    auto project = Project::Create(nullptr);
    for (const Case& c : cases)
    {
        TrussRecord record;
        record.type = c.type;
        record.sectionWidth = c.width;
        record.sectionHeight = c.height;
        record.sectionLength = 2.0f;
        record.asymmetric = static_cast<std::uint8_t>(c.asymmetric);
        // A symmetric piece leaves the key alone, so its tree must give plain arms without being
        // told.
        if (c.asymmetric)
            record.asymmetricKey = c.asymmetric;
        // The tree comes first because the stream pass may clear the record's flag further down.
        for (const bool tree : {true, false})
        {
            const std::string what = std::string(c.name) + (tree ? " tree" : " stream");
            ProjectDeserializationContext context;
            // 2019000009 is the last stream version without corner lengths, so its reader still
            // has to derive the arms.
            context.SetFileVersion(tree ? 1090000 : 2019000009);
            std::unique_ptr<Truss> truss =
                tree ? ReadTrussTree(context, TestFiles::TrussTree(record), project.get())
                     : ReadTrussStream(context, TestFiles::TrussStream(record, 2019000009), project.get());
            ASSERT_NE(truss, nullptr) << what;
            // Collected in the order of Case::corners, so that one index serves both.
            const float read[6] = {truss->CornerNorthLength.Get(), truss->CornerEastLength.Get(),
                                   truss->CornerSouthLength.Get(), truss->CornerWestLength.Get(),
                                   truss->CornerDownLength.Get(), truss->CornerUpLength.Get()};
            for (int i = 0; i < 6; ++i)
                EXPECT_FLOAT_EQ(read[i], c.corners[i]) << what << " corner " << i;
            // Once the arms are derived they replace the length, which becomes 0. Pieces without
            // arms keep the stored 2.
            EXPECT_EQ(truss->SectionLength.Get(), c.length) << what;
            if (tree)
                continue;
            // The legacy layout stands for the arms again: a legacy record comes back as it was read.
            const Truss::LegacyLayout layout = truss->ComputeLegacyLayout();
            // Type 309 is stored with the flag but has no arm that could show it, so the layout
            // computed from the truss reports false. The expected record loses its flag before the
            // bytes are compared.
            EXPECT_EQ(layout.asymmetric, c.asymmetric != 0 && c.flagKept) << what;
            // The same 2 comes from two sources: twice the plain arm of 1 for a junction, and the
            // kept section length for a piece without arms.
            EXPECT_FLOAT_EQ(layout.length, 2.0f) << what;
            if (!c.flagKept)
                record.asymmetric = 0;
            EXPECT_EQ(WriteStream(*truss, 2019000009), TestFiles::TrussStream(record, 2019000009)) << what;
        }
    }
}

TEST(TrussFilesTest, CurvedDiametersByForm)
{
    // The tree form (of any version but 0) and streams before 220000020 store the centre line's diameter.
    struct Case
    {
        const char* name;
        bool tree;
        std::uint32_t version;
        std::int32_t type;
        float stored;
        float read;
    };
    // A bar is corrected by its tube, 5.95 + 0.05 = 6.0, and a box by its width, 5.66 + 0.34 =
    // 6.0. The folding type is curved here as well but keeps the stored number. The two bar
    // streams sit on either side of the version that began to store the outer diameter.
    const Case cases[] = {
        {"bar tree", true, 1090000, 100, 5.95f, 6.0f},
        {"bar tree of version 0", true, 0, 100, 5.95f, 5.95f},
        {"bar stream", false, 220000020, 100, 6.0f, 6.0f},
        {"old bar stream", false, 220000019, 100, 5.95f, 6.0f},
        {"box tree", true, 1090000, 400, 5.66f, 6.0f},
        {"folding tree", true, 1090000, 350, 5.66f, 5.66f},
    };
    auto project = Project::Create(nullptr);
    for (const Case& c : cases)
    {
        TrussRecord record;
        record.type = c.type;
        // The angle makes the piece curved; without one there is no correction, as the last check
        // of this test shows.
        record.circleAngle = 90.0f;
        record.circleDiameter = c.stored;
        ProjectDeserializationContext context;
        context.SetFileVersion(c.version);
        std::unique_ptr<Truss> truss =
            c.tree ? ReadTrussTree(context, TestFiles::TrussTree(record), project.get())
                   : ReadTrussStream(context, TestFiles::TrussStream(record, c.version), project.get());
        ASSERT_NE(truss, nullptr) << c.name;
        EXPECT_FLOAT_EQ(truss->CircleDiameter.Get(), c.read) << c.name;
    }
    // Straight, nothing is corrected.
    TrussRecord straight;
    straight.type = 100;
    straight.circleDiameter = 5.95f;
    ProjectDeserializationContext context;
    context.SetFileVersion(1090000);
    EXPECT_FLOAT_EQ(ReadTrussTree(context, TestFiles::TrussTree(straight), project.get())->CircleDiameter.Get(), 5.95f);
}

TEST(TrussFilesTest, EditableFollowsTheMakerWhenNotStored)
{
    struct Case
    {
        const char* make;
        // No value means that the tree has no such key, which is different from a key that says
        // false: only the missing key lets the maker decide.
        std::optional<bool> key;
        bool editable;
    };
    // The maker has to match "Generic" exactly: another case, a trailing space or an empty text
    // gives false. A stored key wins in both directions, so a Generic truss can be locked and an
    // Acme one editable.
    const Case cases[] = {
        {"Generic", std::nullopt, true},
        {"generic", std::nullopt, false},
        {"Generic ", std::nullopt, false},
        {"", std::nullopt, false},
        {"Generic", false, false},
        {"Acme", true, true},
    };
    auto project = Project::Create(nullptr);
    for (const Case& c : cases)
    {
        TrussRecord record;
        record.make = c.make;
        record.editableKey = c.key;
        record.editable = c.key.value_or(false) ? 1 : 0;
        ProjectDeserializationContext tree;
        tree.SetFileVersion(1090000);
        std::unique_ptr<Truss> fromTree = ReadTrussTree(tree, TestFiles::TrussTree(record), project.get());
        ASSERT_NE(fromTree, nullptr) << c.make;
        EXPECT_EQ(fromTree->Editable, c.editable) << c.make << " tree";
        // A stream before 240000011 has no byte: derived the same way.
        if (c.key)
            continue;
        ProjectDeserializationContext stream;
        stream.SetFileVersion(240000010);
        std::unique_ptr<Truss> fromStream =
            ReadTrussStream(stream, TestFiles::TrussStream(record, 240000010), project.get());
        ASSERT_NE(fromStream, nullptr) << c.make;
        EXPECT_EQ(fromStream->Editable, c.editable) << c.make << " stream";
    }
}

TEST(TrussFilesTest, TreeElementsHoldTheirKeysOnly)
{
    TrussRecord record = FullTruss(2020000021);
    // FullTruss gives the outer diameter for this version, but the tree stores the centre line's.
    // 5.95 plus the tube of 0.05 reads as 6.0 below.
    record.circleDiameter = 5.95f;
    record.bracingKeys = true;
    record.editableKey = true;
    auto project = Project::Create(nullptr);
    ProjectDeserializationContext context;
    context.SetFileVersion(1090000);
    std::unique_ptr<Truss> truss = ReadTrussTree(context, TestFiles::TrussTree(record), project.get());
    ASSERT_NE(truss, nullptr);
    EXPECT_FALSE(context.HasFailed());
    EXPECT_EQ(truss->GetIdentifier(), Guid(TrussIdentifier));
    EXPECT_EQ(truss->LibraryIdentifier, Guid(LibraryIdentifier));
    EXPECT_EQ(truss->ShortName.Get().ToUtf8String(), "Q30");
    EXPECT_TRUE(truss->Editable);
    EXPECT_EQ(truss->Endings.Get(), 5);
    EXPECT_EQ(truss->BottomBracings.Get(), 3);
    EXPECT_EQ(truss->Color.Get(), Core::Types::Color(10, 20, 30, 40));
    EXPECT_FLOAT_EQ(truss->CircleDiameter.Get(), 6.0f);
    EXPECT_TRUE(truss->ShowDimensions.Get());
    EXPECT_EQ(truss->GetAnnotation()->PlotTopTransformation.Get(), Matrix4f::Translation(0.0f, 0.0f, 0.25f));
    // What the tree form does not hold keeps its default.
    EXPECT_FALSE(truss->ShowType.Get());
    EXPECT_FALSE(truss->ShowTrimHeight.Get());
    EXPECT_EQ(truss->TrimHeightPrecision.Get(), Object::CentimeterOrInch);
    // The record does set a material and six corner lengths, so null and 0 here show that the tree
    // has no keys for them.
    EXPECT_EQ(truss->Material.GetMaterial(), nullptr);
    EXPECT_EQ(truss->CornerUpLength.Get(), 0.0f);

    // An element of another name is left to the other readers; a key of the wrong size fails the element.
    TestFiles::TreeNode shortType("Truss");
    shortType.Data("Type", {1, 2});
    // The element is complete before this second, three-byte colour is added. Reading it would
    // fail the element, so a truss that comes back proves it was passed over.
    TestFiles::TreeNode shortColour = TestFiles::TrussTree(TrussRecord{});
    shortColour.Data("Color", {1, 2, 3});
    const TestFiles::TreeNode other("Symbol");
    struct Case
    {
        const char* name;
        const TestFiles::TreeNode* element;
        // Both elements give null; the context tells them apart. A damaged truss marks the context
        // as failed, while a foreign element leaves it usable for the next reader.
        bool failed;
    };
    const Case cases[] = {
        {"a short type", &shortType, true},
        {"another element", &other, false},
    };
    for (const Case& c : cases)
    {
        ProjectDeserializationContext damaged;
        EXPECT_EQ(ReadTrussTree(damaged, *c.element, project.get()), nullptr) << c.name;
        EXPECT_EQ(damaged.HasFailed(), c.failed) << c.name;
    }
    // A second "Color" child is not read: the first one counts.
    ProjectDeserializationContext second;
    EXPECT_NE(ReadTrussTree(second, shortColour, project.get()), nullptr);
}

TEST(TrussFilesTest, TheWrittenElementReadsBack)
{
    auto project = Project::Create(nullptr);
    std::unique_ptr<Truss> truss(Truss::Create(project.get()));
    truss->Type.Set(Truss::TypeTriangular3Way, false);
    truss->SectionWidth.Set(0.3f, false);
    // With a width of 0.3, north is 1 + 0.15 and the other two arms are 1. That is the pattern the
    // legacy form expresses as length 2 with the asymmetric flag.
    truss->CornerNorthLength.Set(1.15f, false);
    truss->CornerEastLength.Set(1.0f, false);
    truss->CornerWestLength.Set(1.0f, false);
    truss->Make.Set(String(u"Generic"), false);
    truss->Annotation.Set(String(u"downstage"), false);
    // Set to something other than the 3 expected below, so that a writer that merely passes on the
    // property is caught.
    truss->LibrarySchemeRevisionRecognizedAtSave = 1;
    truss->GetAnnotation()->PlotFrontTransformation.Set(Matrix4f::Translation(0, 1, 0), false);

    Core::IO::StreamingContext writing;
    // WriteTreeContent adds its element to a parent, and Selectable::ReadTree below takes that
    // same parent, so the parent is built by hand here.
    ProjectTesting::Tree selectable(Core::IO::BlockTree::Create(u"Selectable", nullptr));
    ASSERT_TRUE(truss->WriteTreeContent(writing, selectable.get()));
    ASSERT_EQ(selectable->GetChildCount(), 1u);
    const Core::IO::BlockTree* element = selectable->FindChild(u"Truss");
    ASSERT_NE(element, nullptr);
    // The legacy form: the length 2 x east, the asymmetric flag, the scheme revision of this writer.
    Core::IO::StreamingContext peek;
    // The three start at 0, which none of the expected values is, so a key that was not delivered
    // cannot look right.
    float length = 0.0f;
    std::int32_t asymmetric = 0;
    std::uint32_t recognized = 0;
    EXPECT_TRUE(element->GetDword(peek, u"SectionLength", length));
    EXPECT_TRUE(element->GetDword(peek, u"Asymmetric", asymmetric));
    EXPECT_TRUE(element->GetDword(peek, u"LibrarySchemeRevisionRecognizedAtSave", recognized));
    EXPECT_FLOAT_EQ(length, 2.0f);
    EXPECT_EQ(asymmetric, 1);
    EXPECT_EQ(recognized, 3u);

    ProjectDeserializationContext reading;
    reading.SetFileVersion(1090000);
    // Reads through the base class, so that finding the truss by the name of its element is tested
    // too; the cast then confirms the type.
    std::unique_ptr<Selectable> read(Selectable::ReadTree(reading, selectable.get(), project.get()));
    auto* copy = dynamic_cast<Truss*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetIdentifier(), truss->GetIdentifier());
    EXPECT_EQ(copy->Type.Get(), Truss::TypeTriangular3Way);
    EXPECT_FLOAT_EQ(copy->CornerNorthLength.Get(), 1.15f);
    EXPECT_FLOAT_EQ(copy->CornerWestLength.Get(), 1.0f);
    // The written length of 2 has turned back into arms and does not stay behind as a section
    // length.
    EXPECT_EQ(copy->SectionLength.Get(), 0.0f);
    EXPECT_TRUE(copy->Editable);
    EXPECT_EQ(copy->Annotation.Get().ToUtf8String(), "downstage");
    EXPECT_EQ(copy->GetAnnotation()->PlotFrontTransformation.Get(), Matrix4f::Translation(0, 1, 0));
}

TEST(TrussFilesTest, EveryCutOfAStreamRecordFailsCleanly)
{
    auto project = Project::Create(nullptr);
    // One version with stored corner lengths and one with the legacy layout, since the two are
    // read along different paths.
    for (const std::uint32_t version : {2020000021u, 2019000009u})
    {
        const TestFiles::Bytes bytes = TestFiles::TrussStream(FullTruss(version), version);
        SCOPED_TRACE(version);
        TestSupport::ExpectEveryCutFails<ProjectDeserializationContext>(
            bytes, version, [&](ProjectDeserializationContext& context, Core::IO::MemoryStreamReader& reader) {
                return Selectable::ReadStream(context, reader, project.get());
            });
    }
    // A text count beyond the bytes fails too.
    TestFiles::Bytes forged;
    ProjectDeserializationContext context;
    context.SetFileVersion(2020000021);
    // Three equal letters make a pattern that is easy to find in the bytes, so the test needs no
    // knowledge of the offset of the make.
    TrussRecord longName;
    longName.make = std::string(3, 'x');
    const TestFiles::Bytes plain = TestFiles::TrussStream(longName, 2020000021);
    // Find the make's count (4) followed by "xxx" and forge the count.
    for (std::size_t i = 0; i + 7 <= plain.size(); ++i)
    {
        if (plain[i] == 4 && plain[i + 1] == 0 && plain[i + 2] == 0 && plain[i + 3] == 0 && plain[i + 4] == 'x' &&
            plain[i + 5] == 'x' && plain[i + 6] == 'x')
        {
            forged = plain;
            // The count is stored with its low byte first, so this changes the highest one: 4
            // becomes 0x40000004, over a billion and still positive as a signed number. The record
            // itself keeps its size.
            forged[i + 3] = 0x40;
            break;
        }
    }
    // Without a match the forged record would be empty and fail to read for that reason alone, so
    // the search must have succeeded.
    ASSERT_FALSE(forged.empty());
    EXPECT_EQ(ReadTrussStream(context, forged, project.get()), nullptr);
    EXPECT_TRUE(context.HasFailed());
}

} // namespace
