// Report items: defaults, the point extent, the stream record on both sides of its gates, damaged records and
// clones.

#include "Core/IO/MemoryStreamReader.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Files/ProjectDeserializationContext.h"
#include "Model/Base/Objects/ReportItem.h"
#include "Model/Base/RecordTesting.h"
#include "Support/EveryCut.h"
#include "testfiles/PlacedObjectRecords.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace
{

using namespace Model::Base;
using Core::IO::MemoryStreamReader;
using Core::Types::String;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;

using RecordTesting::ReadRecord;
using RecordTesting::Written;

// The expected points come from the placement alone. An item without any size must report the same
// value for both corners of its extent, whichever matrix and options the caller passes.
TEST(ReportItemTest, ANewItemHasTheDefaultsAndIsThePointOfItsOrigin)
{
    auto project = Project::Create(nullptr);
    ReportItem item(project.get());
    EXPECT_EQ(item.GetTypeId(), 0x480000);
    EXPECT_EQ(item.GetKind(), Object::Kind::ReportItem);
    EXPECT_FALSE(item.IsPlotEditable());
    EXPECT_EQ(item.Sections.Get(), 1);
    EXPECT_TRUE(item.FirstText.Get().IsNotNull());
    EXPECT_TRUE(item.FirstText.Get().IsEmpty());
    EXPECT_TRUE(item.SecondText.Get().IsEmpty());
    EXPECT_EQ(item.IntegerValue.Get(), 1);
    EXPECT_EQ(item.FirstValue.Get(), 0.0f);
    EXPECT_EQ(item.SecondValue.Get(), 0.0f);

    // The rotation is the right factor, so it turns the item about its own origin and leaves that
    // origin at (2, 3, 4). With the factors swapped, the 0.7 turn would swing the origin away and
    // the expected points below would not hold.
    item.Transformation.Set(Matrix4f::Translation(2, 3, 4) * Matrix4f::RotationY(0.7f), false);
    struct Case
    {
        Matrix4f matrix;
        // Where the origin must land: translating (2, 3, 4) by (1, 0, -1) gives (3, 3, 3), and
        // half a turn about y negates x and z, giving (-2, 3, -4).
        float x, y, z;
    } cases[] = {
        {Matrix4f::Identity, 2, 3, 4},
        {Matrix4f::Translation(1, 0, -1), 3, 3, 3},
        // The matrix is applied after the placement: a turn about y takes the point along.
        {Matrix4f::RotationY(3.14159265f), -2, 3, -4},
    };
    for (const Case& c : cases)
    {
        // The expected point does not depend on the options, so each of the three values has to
        // give the same extent.
        for (std::uint32_t options : {0u, 1u, 2u})
        {
            const Extent extent = item.GetExtent(3, c.matrix, 0, options, nullptr, nullptr);
            ASSERT_TRUE(extent.Valid);
            // A tolerance is needed here because the half turn uses a rounded pi, which leaves
            // small remainders in x and z.
            EXPECT_NEAR(extent.Min.x, c.x, 1e-5f);
            EXPECT_NEAR(extent.Min.y, c.y, 1e-5f);
            EXPECT_NEAR(extent.Min.z, c.z, 1e-5f);
            // Compared exactly, unlike the position: both corners must be the same point, not
            // merely close ones.
            EXPECT_EQ(extent.Min.x, extent.Max.x);
            EXPECT_EQ(extent.Min.y, extent.Max.y);
            EXPECT_EQ(extent.Min.z, extent.Max.z);
        }
    }
}

TEST(ReportItemTest, StreamRecordsOnBothSidesOfTheirGates)
{
    auto project = Project::Create(nullptr);
    TestFiles::ReportItemRecord r;
    r.object.transformation = TestFiles::TranslationMatrix(2, 3, 4);
    r.object.unit = "R1";
    r.sections = 5;
    r.firstText = "Dimmer rack";
    r.secondText = "Stage right";
    r.auxiliaryText = "aux";
    r.integerValue = 42;
    r.firstValue = 1.5f;
    r.secondValue = -2.25f;
    struct Case
    {
        // The versions sit in pairs around each gate: the integer is absent at 240000014 and
        // present at 240000015, the auxiliary text is absent at 2019000015 and present at
        // 2019000016.
        std::uint32_t version;
        bool integer, auxiliary;
    } cases[] = {
        {240000002, false, false}, {240000010, false, false}, {240000014, false, false}, {240000015, true, false},
        {2019000015, true, false}, {2019000016, true, true},  {2020000021, true, true},
    };
    for (const Case& c : cases)
    {
        ProjectDeserializationContext context;
        context.SetFileVersion(c.version);
        const TestFiles::Bytes bytes = TestFiles::ReportItemStream(r, c.version);
        // Starts at 1 so that the check for 0 below cannot pass on an untouched variable.
        std::uint32_t remaining = 1;
        std::unique_ptr<ReportItem> item = ReadRecord<ReportItem>(context, bytes, project.get(), &remaining);
        ASSERT_TRUE(item) << c.version;
        EXPECT_EQ(remaining, 0u) << c.version;
        EXPECT_EQ(item->Sections.Get(), 5);
        EXPECT_EQ(item->FirstText.Get().ToUtf8String(), "Dimmer rack");
        EXPECT_EQ(item->SecondText.Get().ToUtf8String(), "Stage right");
        // A field the version does not hold keeps the value of a new item: an empty auxiliary text
        // here, and 1 instead of 42 for the integer below.
        EXPECT_EQ(item->AuxiliaryText.Get().ToUtf8String(), c.auxiliary ? "aux" : "") << c.version;
        EXPECT_EQ(item->IntegerValue.Get(), c.integer ? 42 : 1) << c.version;
        EXPECT_EQ(item->FirstValue.Get(), 1.5f);
        EXPECT_EQ(item->SecondValue.Get(), -2.25f);
        EXPECT_EQ(item->Unit.Get().ToUtf8String(), "R1");
        // The z of the translation (2, 3, 4), which shows that the placement stored in the record
        // reaches the extent.
        EXPECT_EQ(item->GetExtent(3, Matrix4f::Identity, 0, 1, nullptr, nullptr).Max.z, 4.0f);
        // Written back: the record of that version (what it does not hold stays out).
        TestFiles::ReportItemRecord expected = r;
        // Below 240000015 the item holds the default 1 and not the record's 42, so the expected
        // record takes its integer from the item.
        expected.integerValue = item->IntegerValue.Get();
        EXPECT_EQ(Written(*item, c.version), TestFiles::ReportItemStream(expected, c.version)) << c.version;
    }
    ReportItem item(project.get());
    // 240000002 is the first version that knows report items. One below it the item reports itself
    // unsupported and writes no bytes at all.
    EXPECT_FALSE(item.IsSupportedByVersion(Core::IO::StreamingContext(240000001)));
    EXPECT_TRUE(item.IsSupportedByVersion(Core::IO::StreamingContext(240000002)));
    EXPECT_TRUE(Written(item, 240000001).empty());

    // Null texts read as empty ones.
    TestFiles::ReportItemRecord nulls;
    nulls.firstText = nulls.secondText = nulls.auxiliaryText = std::nullopt;
    ProjectDeserializationContext context;
    // The version has to be past 2019000016, otherwise the null auxiliary text would not be part
    // of the record.
    context.SetFileVersion(2020000021);
    std::unique_ptr<ReportItem> read =
        ReadRecord<ReportItem>(context, TestFiles::ReportItemStream(nulls, 2020000021), project.get());
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->FirstText.Get().IsNotNull());
    EXPECT_TRUE(read->SecondText.Get().IsNotNull());
    EXPECT_TRUE(read->AuxiliaryText.Get().IsNotNull());
}

TEST(ReportItemTest, EveryCutOfARecordFailsTheRead)
{
    auto project = Project::Create(nullptr);
    TestFiles::ReportItemRecord r;
    r.firstText = "A";
    r.auxiliaryText = "B";
    // At this version the record holds both the integer and the auxiliary text, so the cuts also
    // fall inside the gated fields.
    const TestFiles::Bytes bytes = TestFiles::ReportItemStream(r, 2020000021);
    TestSupport::ExpectEveryCutFails<ProjectDeserializationContext>(
        bytes, 2020000021, [&](ProjectDeserializationContext& context, Core::IO::MemoryStreamReader& reader) {
            // Reads through the general entry of Selectable, so a cut in whatever precedes the
            // item's own fields has to fail too.
            return Selectable::ReadStream(context, reader, project.get());
        });
}

TEST(ReportItemTest, AClonedItemHasANewIdentifierAndTheSameValues)
{
    auto source = Project::Create(nullptr);
    auto target = Project::Create(nullptr);
    ReportItem item(source.get());
    // The values set here differ from those of a new item, for example 3 sections against 1 and -7
    // against 1, so a field that Clone forgot would show up as its default.
    item.Sections.Set(3, false);
    item.FirstText.Set(String(u"first"), false);
    item.SecondText.Set(String(u"second"), false);
    item.IntegerValue.Set(-7, false);
    item.FirstValue.Set(0.5f, false);
    item.SecondValue.Set(8.0f, false);
    item.AuxiliaryText.Set(String(u"aux"), false);
    item.Note.Set(String(u"note"), false);
    item.Transformation.Set(Matrix4f::Translation(2, 3, 4), false);
    // Cloning into the item's own project and into another one must behave alike, and the
    // identifier must be new even where the original lives in the same project.
    for (Project* into : {source.get(), target.get()})
    {
        // The caller owns the clone. It is not added to the project's objects, and it is deleted
        // at the end of each round while both projects still exist.
        std::unique_ptr<Selectable> copy(item.Clone(into));
        auto* cloned = dynamic_cast<ReportItem*>(copy.get());
        ASSERT_NE(cloned, nullptr);
        EXPECT_EQ(cloned->GetDocument(), into);
        EXPECT_NE(cloned->GetIdentifier(), item.GetIdentifier());
        EXPECT_EQ(cloned->Sections.Get(), 3);
        EXPECT_EQ(cloned->FirstText.Get().ToUtf8String(), "first");
        EXPECT_EQ(cloned->SecondText.Get().ToUtf8String(), "second");
        EXPECT_EQ(cloned->IntegerValue.Get(), -7);
        EXPECT_EQ(cloned->FirstValue.Get(), 0.5f);
        EXPECT_EQ(cloned->SecondValue.Get(), 8.0f);
        EXPECT_EQ(cloned->AuxiliaryText.Get().ToUtf8String(), "aux");
        EXPECT_EQ(cloned->Note.Get().ToUtf8String(), "note");
        // Element 12 of the matrix is the x of the translation, 2 in Translation(2, 3, 4).
        EXPECT_EQ(cloned->Transformation.Get()[12], 2.0f);
    }
    // Neither the setters called with false nor the clone into the same project may leave an undo
    // group behind.
    EXPECT_EQ(source->GetUndo().GetUndoGroupCount(), 0u);
}

} // namespace
