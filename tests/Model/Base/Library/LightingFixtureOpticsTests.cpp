/*
 * Checks the optics of a lighting fixture, which has a minimum and a maximum end, each with two
 * field angles, a flux and an optional photometric table. One shared record is laid out as a tree
 * or stream by separate test writers, read into an optics, compared field by field and written
 * again. The version in the context decides the stream layout, so bytes and context have to agree
 * on it. The later tests cover cloning, which shares the tables, and the display texts, which
 * depend on unit settings that are in force while a local object lives.
 */
#include "Model/Base/Library/LightingFixtureOptics.h"

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/UnitSettings.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/PhotometricTesting.h"
#include "Model/Base/ProjectTesting.h"
#include "Support/EveryCut.h"
#include "testfiles/PhotometricRecords.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace PhotometricTesting;
using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::Types::String;
using Model::Base::Document;
using Model::Base::LightingFixtureOptics;
using ProjectTesting::ParseTree;
using ProjectTesting::Tree;
using TestFiles::Bytes;
using TestFiles::OpticsRecord;
using TestFiles::TreeNode;

using Optics = std::unique_ptr<LightingFixtureOptics>;

// One plane of three samples: enough to be recognised after a round trip and small enough to
// follow in the bytes.
const TestFiles::IesTableRecord SmallTable{2, {0, 10, 20}, {0}, {1, 0.5f, 0}};

// The minimum end is 12 by 8, whose average 10 equals neither angle, so any form that stores one
// angle an end can be told from one that stores two. The maximum end has equal angles and no
// table, which covers the absent case.
OpticsRecord FullRecord()
{
    OpticsRecord r;
    r.libraryIdentifier = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";
    r.name = "Wide lens";
    r.rating = 575;
    r.minimum = {12, 8, 9000, SmallTable};
    r.maximum = {40, 40, 12000, std::nullopt};
    return r;
}

// The reader returns a plain pointer that the caller has to own, and null becomes an empty Optics.
// The tree is destroyed on return, so the checks that follow see only what the optics itself
// holds.
Optics ReadTree(const TreeNode& node, StreamingContext& context, Document* document = nullptr)
{
    const Tree tree = ParseTree(node);
    // An ASSERT cannot stand here, because it returns without a value and works in void functions
    // only.
    EXPECT_TRUE(tree);
    return Optics(LightingFixtureOptics::ReadTree(context, tree.get(), document));
}

// The context has to carry the version the bytes were laid out for, since the bytes are read
// according to it.
Optics ReadStream(const Bytes& bytes, StreamingContext& context, Document* document = nullptr)
{
    auto reader = Reader(bytes);
    return Optics(LightingFixtureOptics::ReadStream(context, reader, document));
}

// Sets the four angles alone and leaves name, flux and tables as a new optics has them, for the
// tests of the display texts.
Optics MakeOptics(float minH, float minV, float maxH, float maxV)
{
    Optics optics(new LightingFixtureOptics(nullptr));
    optics->MinFieldHorizontalAngle = minH;
    optics->MinFieldVerticalAngle = minV;
    optics->MaxFieldHorizontalAngle = maxH;
    optics->MaxFieldVerticalAngle = maxV;
    return optics;
}

// Turns a null string into visible text, so a failed comparison shows whether a name was missing
// or empty.
std::string Text(const String& text)
{
    return text.IsNotNull() ? text.ToUtf8String() : std::string("(null)");
}

TEST(LightingFixtureOpticsTest, ANewOpticsIsEmpty)
{
    Document document;
    LightingFixtureOptics optics(&document);
    EXPECT_EQ(optics.GetTypeId(), 0x350000);
    EXPECT_EQ(optics.GetDocument(), &document);
    EXPECT_TRUE(optics.LibraryIdentifier.IsNil());
    // A new name is null and not just empty. The tree writer relies on nothing else to leave the
    // element out for an optics that was never named.
    EXPECT_FALSE(optics.Name.IsNotNull());
    EXPECT_FALSE(optics.HasDistinctName);
    EXPECT_EQ(optics.Rating, 0.0f);
    EXPECT_EQ(optics.GetAverageMinFieldAngle(), 0.0f);
    EXPECT_EQ(optics.GetAverageMaxFieldAngle(), 0.0f);
    EXPECT_FALSE(optics.HasIesData());
}

TEST(LightingFixtureOpticsTest, TheTreeAngleKeysAreReadInTheirOrderWhereverTheyStand)
{
    struct Key
    {
        const char* name;
        float value;
    };
    struct Case
    {
        const char* what;
        std::vector<Key> keys; // in file order
        float horizontal, vertical;
    };
    // MinFieldAngle sets both angles, and the specific keys then replace their own one, whatever
    // the order in the file. With the vertical 10 stored before the angle 20, reading in file
    // order would give 20 by 20 instead of 20 by 10.
    const Case cases[] = {
        {"one angle for both", {{"MinFieldAngle", 20}}, 20, 20},
        {"the vertical angle overrides", {{"MinFieldAngle", 20}, {"MinFieldVerticalAngle", 10}}, 20, 10},
        {"the horizontal angle overrides", {{"MinFieldAngle", 20}, {"MinFieldHorizontalAngle", 25}}, 25, 20},
        {"the override stored first still wins", {{"MinFieldVerticalAngle", 10}, {"MinFieldAngle", 20}}, 20, 10},
        {"both overrides without the angle", {{"MinFieldHorizontalAngle", 25}, {"MinFieldVerticalAngle", 10}}, 25, 10},
        {"no angle keys", {}, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TreeNode node("Optics");
        for (const Key& key : c.keys)
        {
            // The line for the other end skips the three letters of Min: MinFieldAngle with 20
            // also stores MaxFieldAngle with 40. The doubled value makes a mix-up of the two ends
            // visible.
            node.Float(key.name, key.value);
            // The same keys of the other end follow the same rule.
            node.Float(std::string("Max") + (key.name + 3), key.value * 2);
        }
        StreamingContext context;
        Optics optics = ReadTree(node, context);
        ASSERT_TRUE(optics);
        EXPECT_FALSE(context.HasFailed());
        EXPECT_EQ(optics->MinFieldHorizontalAngle, c.horizontal);
        EXPECT_EQ(optics->MinFieldVerticalAngle, c.vertical);
        EXPECT_EQ(optics->MaxFieldHorizontalAngle, c.horizontal * 2);
        EXPECT_EQ(optics->MaxFieldVerticalAngle, c.vertical * 2);
    }
}

TEST(LightingFixtureOpticsTest, ATreeFromTheFormatGivesEveryField)
{
    Document document;
    StreamingContext context;
    Optics optics = ReadTree(TestFiles::OpticsTree(FullRecord()), context, &document);
    ASSERT_TRUE(optics);
    EXPECT_FALSE(context.HasFailed());
    EXPECT_EQ(optics->GetDocument(), &document);
    // The record gives the identifier in capitals, and ToString writes it in lower case.
    EXPECT_EQ(Text(optics->LibraryIdentifier.ToString()), "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
    EXPECT_EQ(Text(optics->Name), "Wide lens");
    EXPECT_EQ(optics->Rating, 575.0f);
    EXPECT_EQ(optics->MinFieldHorizontalAngle, 12.0f);
    EXPECT_EQ(optics->MinFieldVerticalAngle, 8.0f);
    EXPECT_EQ(optics->MinFieldLumen, 9000.0f);
    ASSERT_TRUE(optics->MinFieldIesData);
    ExpectSameTable(*optics->MinFieldIesData, SmallTable);
    EXPECT_EQ(optics->MaxFieldHorizontalAngle, 40.0f);
    EXPECT_EQ(optics->MaxFieldVerticalAngle, 40.0f);
    EXPECT_EQ(optics->MaxFieldLumen, 12000.0f);
    // An end without a table in the file keeps a null reference instead of receiving an empty
    // table.
    EXPECT_FALSE(optics->MaxFieldIesData);
    EXPECT_FALSE(optics->HasDistinctName);
}

TEST(LightingFixtureOpticsTest, AForeignElementIsLeftAloneAndABrokenOneFails)
{
    StreamingContext context;
    // An element of another name gives null without failing the context, so a caller can go on to
    // other elements. A null node is treated the same way.
    EXPECT_FALSE(ReadTree(TreeNode("Gobo").Float("MinFieldAngle", 20), context));
    EXPECT_FALSE(context.HasFailed());
    EXPECT_FALSE(LightingFixtureOptics::ReadTree(context, nullptr, nullptr));
    EXPECT_FALSE(context.HasFailed());

    struct Case
    {
        const char* what;
        std::function<void(TreeNode&)> build;
    };
    // Each case is an element of the right name with one damaged value: a number of the wrong
    // width, an identifier of 15 bytes instead of 16, or a table that cannot be read. No optics is
    // returned with the other fields filled in.
    const Case cases[] = {
        {"an angle of 2 bytes", [](TreeNode& n) { n.UInt16("MinFieldAngle", 20); }},
        {"a rating of 8 bytes", [](TreeNode& n) { n.Data("Rating", Bytes(8, 0)); }},
        {"a short identifier", [](TreeNode& n) { n.Data("LibraryIdentifier", Bytes(15, 1)); }},
        {"a table without its angles",
         [](TreeNode& n) {
             // Child returns the new table node, so the type and the samples go into the table and
             // not into the optics. The table's failure has to reach the optics around it.
             n.Float("MinFieldAngle", 20).Child("MaxFieldIesData").Int("PhotometricType", 1).Floats("Samples", {1});
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TreeNode node("Optics");
        c.build(node);
        // A new context for each case, as one failure would otherwise hide whether the next case
        // fails by itself.
        StreamingContext broken;
        EXPECT_FALSE(ReadTree(node, broken));
        EXPECT_TRUE(broken.HasFailed());
    }
}

TEST(LightingFixtureOpticsTest, TheTreeWriterStoresEachEndsAverageOnly)
{
    StreamingContext context;
    Optics optics = ReadTree(TestFiles::OpticsTree(FullRecord()), context);
    ASSERT_TRUE(optics);
    Tree root(BlockTree::Create(u"LightSource", nullptr));
    BlockTree* element = optics->WriteTree(context, root.get());
    ASSERT_NE(element, nullptr);
    EXPECT_FALSE(context.HasFailed());
    std::vector<std::string> keys;
    for (const BlockTree* child : element->GetChildren())
        keys.push_back(Text(child->GetName()));
    // There is one angle key for each end and none for horizontal or vertical. MaxFieldIesData is
    // missing because that end has no table.
    EXPECT_EQ(keys, (std::vector<std::string>{"LibraryIdentifier", "Name", "Rating", "MinFieldAngle", "MinFieldLumen",
                                              "MinFieldIesData", "MaxFieldAngle", "MaxFieldLumen"}));
    // Minimum 12 by 8 is stored as 10 and reads back as 10 by 10.
    Optics read(LightingFixtureOptics::ReadTree(context, element, nullptr));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->MinFieldHorizontalAngle, 10.0f);
    EXPECT_EQ(read->MinFieldVerticalAngle, 10.0f);
    EXPECT_EQ(read->MaxFieldHorizontalAngle, 40.0f);
    EXPECT_EQ(read->Rating, 575.0f);
    EXPECT_TRUE(read->LibraryIdentifier == optics->LibraryIdentifier);
    EXPECT_TRUE(read->Name == optics->Name);
    ASSERT_TRUE(read->MinFieldIesData);
    // The table read back is a separate object, so the two are compared by hash and not by
    // address.
    EXPECT_EQ(read->MinFieldIesData->GetHash(), optics->MinFieldIesData->GetHash());

    // The same optics as the writer of the format lays it out, its minimum end at 10 by 10.
    OpticsRecord averaged = FullRecord();
    // Both angles are set to the average, because the writer has lost the difference between 12
    // and 8 by this point.
    averaged.minimum.horizontal = averaged.minimum.vertical = 10;
    const Tree independent = ParseTree(TestFiles::OpticsTree(averaged));
    EXPECT_EQ(Serialised(*element), Serialised(*independent));
}

TEST(LightingFixtureOpticsTest, StreamsAfterTheGateCarryTwoAnglesPerEnd)
{
    struct Case
    {
        std::uint32_t version;
        float minH, minV, maxH, maxV;
    };
    // The layout changes between 230000020 and 230000021, so the cases stand on both sides of that
    // step, and further away to show that the comparison is by size. The maximum end is 40 by 40
    // in all of them, since the average of equal angles changes nothing.
    const Case cases[] = {
        {220000007, 10, 10, 40, 40},
        {230000020, 10, 10, 40, 40}, // one angle an end: the average of 12 and 8
        {230000021, 12, 8, 40, 40},  // two angles an end
        {2020000021, 12, 8, 40, 40},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        const Bytes bytes = TestFiles::OpticsStream(FullRecord(), c.version);
        StreamingContext context(c.version);
        Optics optics = ReadStream(bytes, context);
        ASSERT_TRUE(optics);
        EXPECT_FALSE(context.HasFailed());
        EXPECT_EQ(optics->MinFieldHorizontalAngle, c.minH);
        EXPECT_EQ(optics->MinFieldVerticalAngle, c.minV);
        EXPECT_EQ(optics->MaxFieldHorizontalAngle, c.maxH);
        EXPECT_EQ(optics->MaxFieldVerticalAngle, c.maxV);
        EXPECT_EQ(Text(optics->Name), "Wide lens");
        EXPECT_EQ(optics->MaxFieldLumen, 12000.0f);
        ASSERT_TRUE(optics->MinFieldIesData);
        ExpectSameTable(*optics->MinFieldIesData, SmallTable);
        EXPECT_FALSE(optics->MaxFieldIesData);

        // The writer lays out the record of its version byte for byte.
        StreamingContext newest(230000021);
        Optics full = ReadStream(TestFiles::OpticsStream(FullRecord(), 230000021), newest);
        ASSERT_TRUE(full);
        ByteSink sink;
        // The context of the case, not the newest one, selects the layout to write.
        ASSERT_TRUE(full->WriteStream(context, sink.Writer()));
        EXPECT_EQ(sink.Bytes(), bytes);
    }
    // The newer record has one more float of four bytes for each end, 2 × 4 = 8.
    EXPECT_EQ(TestFiles::OpticsStream(FullRecord(), 230000021).size(),
              TestFiles::OpticsStream(FullRecord(), 230000020).size() + 8);
}

TEST(LightingFixtureOpticsTest, ABrokenStreamGivesNoOpticsAndFailsTheContext)
{
    const Bytes whole = TestFiles::OpticsStream(FullRecord(), 230000021);
    TestSupport::ExpectEveryCutFails(
        whole, 230000021, [](const Bytes& cut, StreamingContext& context) { return ReadStream(cut, context); });
    // A table whose sample count claims more than the stream holds.
    TestFiles::ByteWriter out;
    out.Guid("00000000-0000-0000-0000-000000000000").CountedString(std::nullopt).F32(0);
    out.F32(10).F32(10).F32(100).U8(1);
    // The two angle arrays are valid with one float each, so the read fails at the samples: they
    // claim 2147483632 bytes and four follow. As a signed number the count is still positive, so a
    // test for a negative size would not catch it.
    out.I32(1).U32(4).F32(0).U32(4).F32(0).U32(0x7FFFFFF0u).F32(1);
    StreamingContext context(230000021);
    EXPECT_FALSE(ReadStream(out.Data(), context));
    EXPECT_TRUE(context.HasFailed());
}

TEST(LightingFixtureOpticsTest, AnOpticsWithoutNameOrTablesRoundTripsInBothForms)
{
    OpticsRecord bare;
    bare.minimum = {25, 25, 100, std::nullopt};
    bare.maximum = {25, 25, 100, std::nullopt};
    // The same context serves the read and both writes, so a failure in any of them would show in
    // the last check.
    StreamingContext context(2019000002);
    Optics optics = ReadStream(TestFiles::OpticsStream(bare, 2019000002), context);
    ASSERT_TRUE(optics);
    EXPECT_FALSE(optics->Name.IsNotNull());
    ByteSink sink;
    ASSERT_TRUE(optics->WriteStream(context, sink.Writer()));
    // A missing name and missing tables have to be written as absent again; an empty string or an
    // empty table in their place would change the bytes.
    EXPECT_EQ(sink.Bytes(), TestFiles::OpticsStream(bare, 2019000002));
    Tree root(BlockTree::Create(u"LightSource", nullptr));
    BlockTree* element = optics->WriteTree(context, root.get());
    ASSERT_NE(element, nullptr);
    // In the tree an absent value has no element at all.
    EXPECT_EQ(element->FindChild(u"Name"), nullptr);
    EXPECT_EQ(element->FindChild(u"MinFieldIesData"), nullptr);
    EXPECT_EQ(element->FindChild(u"MaxFieldIesData"), nullptr);
    EXPECT_FALSE(context.HasFailed());
}

TEST(LightingFixtureOpticsTest, ACloneCopiesEveryFieldAndSharesTheTables)
{
    StreamingContext context(230000021);
    OpticsRecord record = FullRecord();
    // The shared record has no table at its maximum end, so one is added to check the sharing at
    // both ends.
    record.maximum.table = TestFiles::IesTableRecord{1, {0, 30}, {0}, {1, 0}};
    Optics source = ReadStream(TestFiles::OpticsStream(record, 230000021), context);
    ASSERT_TRUE(source);
    // Set by hand because reading leaves the flag false, and a clone that forgot it would go
    // unnoticed.
    source->HasDistinctName = true;
    Document target;
    Optics copy(source->Clone(&target));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetDocument(), &target);
    // The clone gets an identifier of its own but keeps the library identifier, so both still
    // point to the same library item.
    EXPECT_FALSE(copy->GetIdentifier() == source->GetIdentifier());
    EXPECT_TRUE(copy->LibraryIdentifier == source->LibraryIdentifier);
    EXPECT_TRUE(copy->Name == source->Name);
    EXPECT_TRUE(copy->HasDistinctName);
    EXPECT_EQ(copy->Rating, source->Rating);
    EXPECT_EQ(copy->MinFieldHorizontalAngle, 12.0f);
    EXPECT_EQ(copy->MinFieldVerticalAngle, 8.0f);
    EXPECT_EQ(copy->MinFieldLumen, 9000.0f);
    EXPECT_EQ(copy->MaxFieldHorizontalAngle, 40.0f);
    EXPECT_EQ(copy->MaxFieldVerticalAngle, 40.0f);
    EXPECT_EQ(copy->MaxFieldLumen, 12000.0f);
    // The addresses are equal: the clone refers to the same table objects, so a change to a table
    // would appear in both optics.
    EXPECT_EQ(copy->MinFieldIesData.Get(), source->MinFieldIesData.Get());
    EXPECT_EQ(copy->MaxFieldIesData.Get(), source->MaxFieldIesData.Get());
    // Each optics holds one reference to each table.
    EXPECT_EQ(source->MinFieldIesData->ReferenceCount(), 2u);
    // Destroying the source drops its reference and leaves the tables alive for the clone.
    source.reset();
    EXPECT_EQ(copy->MinFieldIesData->ReferenceCount(), 1u);
}

TEST(LightingFixtureOpticsTest, TheFieldTextShowsAnglesOrThrowRatios)
{
    // The text methods take no settings as a parameter, so this object has to stay alive for as
    // long as texts are made.
    Showdeck::Tests::UnitSettings units(false);
    struct Case
    {
        float minH, minV, maxH, maxV;
        bool throwRatio;
        const char* expected;
    };
    // Equal angles of an end are written once, and so are equal ends. A throw ratio is 1 / (2
    // tan(angle / 2)) of the average angle: 40 by 20 and 35 by 25 both average 30, so a single
    // 1.87:1 remains although the angles differ. A ratio below 1 is turned round: 60° gives 0.866
    // and is written as 1:1.15. Trailing zeros are dropped, as in 1:2.
    const Case cases[] = {
        {20, 20, 20, 20, false, "20°"},
        {20, 10, 20, 10, false, "20° x 10°"},
        {30, 30, 30, 30, false, "30°"},
        {10, 10, 40, 40, false, "10° - 40°"},
        {20, 10, 40, 40, false, "20° x 10° - 40°"},
        {12.5f, 12.5f, 45, 30, false, "12.5° - 45° x 30°"},
        {30, 30, 30, 30, true, "1.87:1"}, // 1 / (2 tan 15°) = 1.866
        {40, 20, 35, 25, true, "1.87:1"}, // each end by its average angle
        {30, 30, 60, 60, true, "1.87:1 - 1:1.15"},
        {90, 90, 90, 90, true, "1:2"},
        {10, 10, 50, 50, true, "5.72:1 - 1.07:1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        Optics optics = MakeOptics(c.minH, c.minV, c.maxH, c.maxV);
        EXPECT_EQ(Text(optics->GetFieldAngleText(c.throwRatio)), c.expected);
    }
}

TEST(LightingFixtureOpticsTest, TheDescriptionJoinsNameFieldFluxAndExtraText)
{
    Showdeck::Tests::UnitSettings units(false);
    struct Case
    {
        const char* what;
        std::optional<const char16_t*> name;
        bool distinct;
        bool withFlux;
        const char16_t* extra;
        bool table;
        bool throwRatio;
        const char* expected;
    };
    // The parts are joined by commas in the order name, field, flux, extra text. The field is left
    // out only when there is a name and it is distinct, so the description is not empty for an
    // unnamed optics.
    const Case cases[] = {
        {"the only optics: name and field", u"Narrow", false, false, u"", false, false, "Narrow, 10° - 40°"},
        {"a distinct name alone", u"Narrow", true, false, u"", false, false, "Narrow"},
        {"no name: the field whatever the flag", std::nullopt, true, false, u"", false, false, "10° - 40°"},
        {"an empty name counts as none", u"", false, false, u"", false, false, "10° - 40°"},
        {"with the larger flux", u"Narrow", true, true, u"", false, false, "Narrow, 1250.50lm"},
        {"the extra text needs a table", u"Narrow", true, false, u"measured", false, false, "Narrow"},
        {"the extra text with a table", u"Narrow", true, false, u"measured", true, false, "Narrow, measured"},
        {"everything, throw ratios", u"Narrow", false, true, u"measured", true, true,
         "Narrow, 5.72:1 - 1.37:1, 1250.50lm, measured"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Optics optics = MakeOptics(10, 10, 40, 40);
        // Without a value the name stays null, while the empty case sets an empty string. Both
        // have to give the same description.
        if (c.name)
            optics->Name = String(*c.name);
        optics->HasDistinctName = c.distinct;
        // The minimum end has the larger flux here, so the expected 1250.50lm shows that the
        // larger value is taken and not always that of the maximum end.
        optics->MinFieldLumen = 1250.5f;
        optics->MaxFieldLumen = 800;
        // The table stands at the maximum end alone, which is enough for the extra text to appear.
        if (c.table)
            optics->MaxFieldIesData = Table(SmallTable);
        EXPECT_EQ(Text(optics->GetDescription(c.throwRatio, c.withFlux, String(c.extra))), c.expected);
    }
}

TEST(LightingFixtureOpticsTest, TextsFollowTheDecimalCharacter)
{
    // The second argument replaces the decimal point. It reaches both the angles and the ratios,
    // while the colon and the dash between the ends stay as they are.
    Showdeck::Tests::UnitSettings units(false, u',');
    Optics optics = MakeOptics(12.5f, 12.5f, 30, 30);
    EXPECT_EQ(Text(optics->GetFieldAngleText(false)), "12,5° - 30°");
    EXPECT_EQ(Text(optics->GetFieldAngleText(true)), "4,57:1 - 1,87:1");
}

} // namespace
