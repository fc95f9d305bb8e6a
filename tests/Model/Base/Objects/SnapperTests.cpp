// Snappers: defaults, their boxes for each kind of question, the match key, the stream record on both sides of
// its two version gates, damaged records and clones.

#include "Core/IO/MemoryStreamReader.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Files/ProjectDeserializationContext.h"
#include "Model/Base/Objects/Snapper.h"
#include "Model/Plots/PlotStyle.h"
#include "Model/Base/RecordTesting.h"
#include "Support/EveryCut.h"
#include "testfiles/PlacedObjectRecords.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::IO::MemoryStreamReader;
using Core::Types::String;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

using RecordTesting::ReadRecord;
using RecordTesting::Written;

// The failed assertion leaves this helper only and the calling test goes on. Without it, the
// comparisons below would run on the corners of an extent that holds nothing.
void ExpectExtent(const Extent& extent, Vector3f min, Vector3f max, const char* label)
{
    ASSERT_TRUE(extent.Valid) << label;
    EXPECT_NEAR(extent.Min.x, min.x, 1e-6f) << label;
    EXPECT_NEAR(extent.Min.y, min.y, 1e-6f) << label;
    EXPECT_NEAR(extent.Min.z, min.z, 1e-6f) << label;
    EXPECT_NEAR(extent.Max.x, max.x, 1e-6f) << label;
    EXPECT_NEAR(extent.Max.y, max.y, 1e-6f) << label;
    EXPECT_NEAR(extent.Max.z, max.z, 1e-6f) << label;
}

// The match text starts empty but not null, so callers can use it without a null check. Its key is
// the fixed value for no text.
TEST(SnapperTest, ANewSnapperIsAPointWithAnEmptyMatchText)
{
    auto project = Project::Create(nullptr);
    Snapper snapper(project.get());
    EXPECT_EQ(snapper.GetTypeId(), 0x4D0000);
    EXPECT_EQ(snapper.GetKind(), Object::Kind::Snapper);
    EXPECT_FALSE(snapper.IsPlotEditable());
    EXPECT_EQ(snapper.GetSnapperType(), Snapper::PointSnapper);
    EXPECT_TRUE(snapper.Match.Get().IsNotNull());
    EXPECT_TRUE(snapper.Match.Get().IsEmpty());
    EXPECT_EQ(snapper.GetMatchKey(), 0x8039E954u);
}

// The options number picks the question: 1 asks for the snap point, 0 for what is drawn, and 2
// gets no valid extent. Without a plot style the marker reaches 0.043 to each side. With one, it
// reaches half the style's measure text size, so 0.5 gives 0.25. The direction marks stretch the
// box to -0.5 in x and 0.2 in y, and leave z to the marker.
TEST(SnapperTest, ExtentsByTheKindOfQuestion)
{
    auto project = Project::Create(nullptr);
    Model::Plots::PlotStyle style(project.get());
    style.MeasureTextSize.Set(0.5f, false);
    const float h = 0.043f;
    struct Case
    {
        const char* name;
        std::int32_t type;
        std::uint32_t options;
        const Model::Plots::PlotStyle* style;
        Vector3f position;
        Matrix4f matrix;
        bool valid;
        Vector3f min, max;
    } cases[] = {
        {"the snap point",
         Snapper::PointSnapper,
         1,
         nullptr,
         {1, 2, 3},
         Matrix4f::Identity,
         true,
         {1, 2, 3},
         {1, 2, 3}},
        {"the snap point of a directional one",
         Snapper::DirectionalSnapper,
         1,
         nullptr,
         {1, 2, 3},
         Matrix4f::Identity,
         true,
         {1, 2, 3},
         {1, 2, 3}},
        {"the point under a matrix after the placement",
         Snapper::PointSnapper,
         1,
         nullptr,
         {1, 2, 3},
         Matrix4f::Translation(10, 0, 0),
         true,
         {11, 2, 3},
         {11, 2, 3}},
        {"the marker",
         Snapper::PointSnapper,
         0,
         nullptr,
         {1, 2, 3},
         Matrix4f::Identity,
         true,
         {1 - h, 2 - h, 3 - h},
         {1 + h, 2 + h, 3 + h}},
        {"the marker of a plot style",
         Snapper::PointSnapper,
         0,
         &style,
         {},
         Matrix4f::Identity,
         true,
         {-0.25f, -0.25f, -0.25f},
         {0.25f, 0.25f, 0.25f}},
        {"the marker and direction marks",
         Snapper::DirectionalSnapper,
         0,
         nullptr,
         {},
         Matrix4f::Identity,
         true,
         {-0.5f, -h, -h},
         {h, 0.2f, h}},
        // A type this program does not know is drawn as a point.
        {"an unknown type", 7, 0, nullptr, {}, Matrix4f::Identity, true, {-h, -h, -h}, {h, h, h}},
        {"another question", Snapper::DirectionalSnapper, 2, nullptr, {1, 2, 3}, Matrix4f::Identity, false, {}, {}},
    };
    for (const Case& c : cases)
    {
        // A fresh snapper for each case, so that no type or placement carries over from the case
        // before.
        Snapper snapper(project.get());
        // The setter takes the unknown type 7 as it is. The fallback to a point happens when the
        // extent is worked out.
        snapper.SetSnapperType(c.type);
        snapper.Transformation.Set(Matrix4f::Translation(c.position), false);
        const Extent extent = snapper.GetExtent(3, c.matrix, 0, c.options, c.style, nullptr);
        if (!c.valid)
        {
            EXPECT_FALSE(extent.Valid) << c.name;
            // An invalid extent has no corners to compare, and ExpectExtent would fail on it.
            continue;
        }
        ExpectExtent(extent, c.min, c.max, c.name);
    }
}

// Empty and null text must share one key, so that a snapper without a match text has the same key
// whichever way it was made. The name with an umlaut covers a character outside ASCII.
TEST(SnapperTest, TheMatchKeyHashesTheTextAndIsFixedForNone)
{
    // From SnapperMatchKeys.py.
    struct Case
    {
        std::optional<String> text;
        std::uint32_t key;
    } cases[] = {
        {String(u"Stage left"), 0xE22D437Bu}, {String(u"A"), 0xA17EBA08u}, {String(u"Z\u00FCrich"), 0x29AF79D2u},
        {String(u""), 0x8039E954u},           {String(), 0x8039E954u},
    };
    for (const Case& c : cases)
    {
        // No document is needed here: the text is set without undo and the key depends on the text
        // alone.
        Snapper snapper(nullptr);
        snapper.Match.Set(*c.text, false);
        EXPECT_EQ(snapper.GetMatchKey(), c.key) << c.text->ToUtf8String();
    }
}

// Two gates are tested from both sides. The class itself is stored from 2020000010 on, and the
// match text from 2020000012 on. In between, the record simply ends earlier and the text reads as
// empty.
TEST(SnapperTest, StreamRecordsOnBothSidesOfTheirGates)
{
    auto project = Project::Create(nullptr);
    TestFiles::SnapperRecord r;
    r.object.transformation = TestFiles::TranslationMatrix(1, 2, 3);
    r.object.note = "downstage";
    r.type = Snapper::DirectionalSnapper;
    r.match = "Stage left";
    struct Case
    {
        std::uint32_t version;
        const char* match;
    } cases[] = {
        {2020000010, ""},
        {2020000011, ""},
        {2020000012, "Stage left"},
        {2020000021, "Stage left"},
    };
    for (const Case& c : cases)
    {
        ProjectDeserializationContext context;
        context.SetFileVersion(c.version);
        const TestFiles::Bytes bytes = TestFiles::SnapperStream(r, c.version);
        // Starts at 1, so the check for zero fails if the reader's remaining count is never handed
        // back.
        std::uint32_t remaining = 1;
        std::unique_ptr<Snapper> snapper = ReadRecord<Snapper>(context, bytes, project.get(), &remaining);
        ASSERT_TRUE(snapper) << c.version;
        EXPECT_EQ(remaining, 0u) << c.version;
        EXPECT_EQ(snapper->GetSnapperType(), Snapper::DirectionalSnapper);
        EXPECT_EQ(snapper->Match.Get().ToUtf8String(), c.match) << c.version;
        EXPECT_EQ(snapper->Note.Get().ToUtf8String(), "downstage");
        EXPECT_EQ(snapper->Transformation.Get()[13], 2.0f);
        EXPECT_TRUE(snapper->IsSupportedByVersion(context));
        // Written back: the record of that version (the match text only where it is stored).
        TestFiles::SnapperRecord expected = r;
        expected.match = c.match;
        // Comparing the bytes and not just the fields also catches a match text written into a
        // version that has no place for it, which would shift whatever follows in a file.
        EXPECT_EQ(Written(*snapper, c.version), TestFiles::SnapperStream(expected, c.version)) << c.version;
    }
    // Left out of files older than the class.
    Snapper snapper(project.get());
    // One version below the first gate the snapper reports itself unsupported, and writing it must
    // give no bytes at all, not a partial record.
    EXPECT_FALSE(snapper.IsSupportedByVersion(Core::IO::StreamingContext(2020000009)));
    EXPECT_TRUE(Written(snapper, 2020000009).empty());

    // A null match text reads as the empty one.
    r.match = std::nullopt;
    ProjectDeserializationContext context;
    context.SetFileVersion(2020000021);
    std::unique_ptr<Snapper> unmatched =
        ReadRecord<Snapper>(context, TestFiles::SnapperStream(r, 2020000021), project.get());
    ASSERT_TRUE(unmatched);
    // The null must not survive the read: the text becomes the empty one, as in a new snapper, and
    // so does its key.
    EXPECT_TRUE(unmatched->Match.Get().IsNotNull());
    EXPECT_EQ(unmatched->GetMatchKey(), 0x8039E954u);
}

// A short record must fail wherever it ends. The second half covers a record of full length whose
// count lies about what follows.
TEST(SnapperTest, EveryCutOfARecordFailsTheRead)
{
    auto project = Project::Create(nullptr);
    TestFiles::SnapperRecord r;
    r.match = "Pair";
    const TestFiles::Bytes bytes = TestFiles::SnapperStream(r, 2020000021);
    TestSupport::ExpectEveryCutFails<ProjectDeserializationContext>(
        bytes, 2020000021, [&](ProjectDeserializationContext& context, Core::IO::MemoryStreamReader& reader) {
            return Selectable::ReadStream(context, reader, project.get());
        });
    // A match text longer than the bytes left.
    TestFiles::Bytes forged = TestFiles::SnapperStream(TestFiles::SnapperRecord{}, 2020000021);
    // An empty match text is stored as its four-byte count with nothing behind it, so the last
    // four bytes of the record can be swapped for a forged count.
    forged.erase(forged.end() - 4, forged.end()); // the count of the (empty) match text
    // The count is the largest positive 32-bit number, with no bytes left after it. The reader has
    // to compare it with what remains and fail, giving no object and marking the context.
    const TestFiles::Bytes count = TestFiles::ByteWriter().U32(0x7FFFFFFF).Data();
    forged.insert(forged.end(), count.begin(), count.end());
    ProjectDeserializationContext context;
    context.SetFileVersion(2020000021);
    EXPECT_FALSE(ReadRecord<Snapper>(context, forged, project.get()));
    EXPECT_TRUE(context.HasFailed());
}

// The copy takes the type, the match text and the placement but gets an identifier of its own,
// since two objects with one identifier could not be told apart.
TEST(SnapperTest, AClonedSnapperKeepsItsTypeAndMatchText)
{
    auto source = Project::Create(nullptr);
    auto target = Project::Create(nullptr);
    Snapper snapper(source.get());
    snapper.SetSnapperType(Snapper::DirectionalSnapper);
    snapper.Match.Set(String(u"Pair"), false);
    snapper.Transformation.Set(Matrix4f::Translation(4, 5, 6), false);
    // Cloning into the same project and into another one must behave alike. The clones are not
    // added to either project, so the pointer in the loop frees each of them.
    for (Project* into : {source.get(), target.get()})
    {
        std::unique_ptr<Selectable> copy(snapper.Clone(into));
        auto* cloned = dynamic_cast<Snapper*>(copy.get());
        ASSERT_NE(cloned, nullptr);
        EXPECT_EQ(cloned->GetDocument(), into);
        EXPECT_NE(cloned->GetIdentifier(), snapper.GetIdentifier());
        EXPECT_EQ(cloned->GetSnapperType(), Snapper::DirectionalSnapper);
        EXPECT_EQ(cloned->Match.Get().ToUtf8String(), "Pair");
        EXPECT_EQ(cloned->GetMatchKey(), snapper.GetMatchKey());
        EXPECT_EQ(cloned->Transformation.Get()[14], 6.0f);
    }
    // Neither the direct changes nor the clone made into the source project may leave an undo step
    // there.
    EXPECT_EQ(source->GetUndo().GetUndoGroupCount(), 0u);
}

} // namespace
