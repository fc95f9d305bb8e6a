// The lighting fixture's stored forms: the block tree with the conversions of old files and the accessory
// migration, the stream with its version gates, the writers, and the demo rig read through the project reader.

#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/Types/Colorimetry.h"
#include "Model/Base/Fixtures/Fixture.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Project/Project.h"
#include "Model/RealTime/MechanicalParameters.h"
#include "Model/Base/ProjectTesting.h"
#include "testfiles/LightingFixtureRecords.h"
#include "testfiles/ProjectFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Model::Base;
using ProjectTesting::ParseTree;
using TestFiles::LightingFixtureRecord;

// TreeVersion goes with the block tree and the other two with the stream. StreamVersion lies past
// the gates up to 240000004 in StreamGatesOnBothSides but before those from 2019000002 on, so
// there the circuit is still stored and the beam scale is not; ZlibVersion lies past all of them.
constexpr std::uint32_t TreeVersion = 20010000;
constexpr std::uint32_t StreamVersion = 240000015;
constexpr std::uint32_t ZlibVersion = 2020000021;

using Buffer = Core::Types::Collections::ValBuffer<std::uint8_t>;

// The translation of the one phrase the readers ask for.
Core::Types::String SlotFramesText(const char16_t* section, const char16_t* phrase)
{
    // Another section or phrase gives an empty string. The demo test later finds the name "Slot
    // frames" on the fixtures, which shows that the reader asked for exactly this pair.
    return Core::Types::String(section) == u"LightingFixture" && Core::Types::String(phrase) == u"SlotFrames"
               ? Core::Types::String(u"Slot frames")
               : Core::Types::String();
}

class LightingFixtureFiles : public ::testing::Test
{
protected:
    // A fixture of the record read from its "LightingFixture" element through the fixture dispatch.
    std::unique_ptr<LightingFixture> FromTree(const LightingFixtureRecord& record, std::uint32_t version = TreeVersion,
                                              bool* failed = nullptr)
    {
        // The version goes into the context before the read, since the readers choose their
        // conversions by it. Without a failed pointer a failure of the context is a test error
        // here; with one it is handed to the caller, who expects it.
        ProjectDeserializationContext context;
        context.SetFileVersion(version);
        const auto selectable = ParseTree(TestFiles::LightingFixtureSelectableTree(record));
        EXPECT_TRUE(selectable);
        // The record's tree has the selectable element at its root and the fixture element as its
        // first child, so the child is what the dispatch gets. A tree that did not parse is
        // reported above and passed on as null.
        std::unique_ptr<Fixture> fixture(
            Fixture::ReadTree(context, selectable ? selectable->GetChildren().Head()->Item() : nullptr, project.get()));
        if (failed)
            *failed = context.HasFailed();
        else
            EXPECT_FALSE(context.HasFailed()) << std::string(context.GetFailureReason().begin(), context.GetFailureReason().end());
        return std::unique_ptr<LightingFixture>(dynamic_cast<LightingFixture*>(fixture.release()));
    }
    // The record read from its stream form through the selectable dispatch.
    std::unique_ptr<LightingFixture> FromStream(const TestFiles::Bytes& bytes, std::uint32_t version,
                                                bool* failed = nullptr, std::uint32_t* left = nullptr)
    {
        // The failed pointer works as in FromTree. Through left a caller learns how many bytes the
        // reader did not take; 0 shows that reader and record agree on the length.
        ProjectDeserializationContext context;
        context.SetFileVersion(version);
        auto fixture = ProjectTesting::ReadSelectableStreamAs<LightingFixture>(context, bytes, project.get(), left);
        if (failed)
            *failed = context.HasFailed();
        else
            EXPECT_FALSE(context.HasFailed()) << std::string(context.GetFailureReason().begin(), context.GetFailureReason().end());
        return fixture;
    }
    std::unique_ptr<LightingFixture> FromStream(const LightingFixtureRecord& record, std::uint32_t version)
    {
        return FromStream(TestFiles::LightingFixtureStream(record, version), version);
    }
    // The fixture written by the program's stream writer for that version.
    static Buffer Written(const LightingFixture& fixture, std::uint32_t version)
    {
        Buffer bytes;
        Core::IO::MemoryStreamWriter writer(&bytes);
        Core::IO::StreamingContext context(version);
        EXPECT_TRUE(fixture.WriteStream(context, writer));
        return bytes;
    }
    // The fixture written by the program and read again, into its own project (where its patch resolves).
    std::unique_ptr<LightingFixture> Reread(const LightingFixture& fixture, std::uint32_t version)
    {
        const Buffer bytes = Written(fixture, version);
        ProjectDeserializationContext context;
        context.SetTranslate(&SlotFramesText);
        context.SetFileVersion(version);
        auto read = ProjectTesting::ReadSelectableStreamAs<LightingFixture>(
            context, TestFiles::Bytes(bytes.begin(), bytes.end()), fixture.GetDocument());
        EXPECT_FALSE(context.HasFailed());
        return read;
    }
    // The program's tree writer, read back.
    std::unique_ptr<LightingFixture> RereadTree(const LightingFixture& fixture, std::uint32_t version = TreeVersion)
    {
        // The writer adds its elements under a root made here, and the first of them is the
        // fixture's. Writer and reader are given the same version; a different one on either side
        // would test a conversion instead of the round trip.
        Core::IO::StreamingContext writing(version);
        std::unique_ptr<Core::IO::BlockTree> selectable(Core::IO::BlockTree::Create(u"Selectable", nullptr));
        EXPECT_TRUE(fixture.WriteTreeContent(writing, selectable.get()));
        ProjectDeserializationContext context;
        context.SetFileVersion(version);
        std::unique_ptr<Fixture> read(
            Fixture::ReadTree(context, selectable->GetChildren().Head()->Item(), project.get()));
        EXPECT_FALSE(context.HasFailed());
        return std::unique_ptr<LightingFixture>(dynamic_cast<LightingFixture*>(read.release()));
    }

    // The document the fixtures are read for. The helpers do not add them to it: the unique_ptrs
    // in the tests own them and let go of them before this member is destroyed.
    std::unique_ptr<Project> project = Project::Create(nullptr);
};

LightingFixtureRecord Plain(std::int32_t type = 10)
{
    // Revision 18 and a part of its own keep the conversion of old bodies out of the way, which
    // needs a revision below 11 and no parts. The tests of that conversion build their records by
    // hand.
    LightingFixtureRecord record;
    record.type = type;
    record.base.librarySchemeRevision = 18;
    record.parts = {TestFiles::FixturePartRecord{}};
    return record;
}

// The xyY of an sRGB colour of bytes, as the format defines it.
Core::Types::XyyColor XyyOfBytes(float r, float g, float b)
{
    // The sRGB curve is undone per channel: a straight line up to 0.04045, a power of 2.4 above.
    // The linear values then go through the sRGB matrix to XYZ, and x and y are the shares of X
    // and Y in the sum. Black has the sum 0 and cannot be passed here.
    const auto linear = [](float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
    const float lr = linear(r / 255), lg = linear(g / 255), lb = linear(b / 255);
    const float x = 0.4124f * lr + 0.3576f * lg + 0.1805f * lb;
    const float y = 0.2126f * lr + 0.7152f * lg + 0.0722f * lb;
    const float z = 0.0193f * lr + 0.1192f * lg + 0.9505f * lb;
    return {x / (x + y + z), y / (x + y + z), y};
}

// Where two byte strings first differ (their shorter length when one begins the other), for the messages.
std::size_t FirstDifference(const TestFiles::Bytes& a, const TestFiles::Bytes& b)
{
    // std::mismatch with three iterators reads the second string as far as the first one goes, so
    // the end is set by the shorter of the two.
    return static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(std::min(a.size(), b.size())), b.begin()).first - a.begin());
}

void ExpectXyy(const Core::Types::XyyColor& actual, const Core::Types::XyyColor& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.Y, expected.Y, 1e-4f);
}

TEST_F(LightingFixtureFiles, TypeCellsSnapAndShutterKeysOfTheTree)
{
    struct Case
    {
        const char* name;
        std::function<void(LightingFixtureRecord&)> change;
        std::function<void(const LightingFixture&)> check;
    };
    // A new key wins over the old one it replaced, so a row that tests an old key removes the new
    // one first. The old snap angle maps 45 and 90 degrees to their settings; 14.9 and 135 have
    // none and give SnapNone.
    const Case cases[] = {
        {"type 11 is read as 10", [](auto& r) { r.type = 11; }, [](const auto& f) { EXPECT_EQ(f.Type, 10); }},
        {"no type is 0", [](auto& r) { r.type.reset(); }, [](const auto& f) { EXPECT_EQ(f.Type, 0); }},
        {"rows times columns",
         [](auto& r) {
             r.cellCount.reset();
             r.cellRows = 2;
             r.cellColumns = 3;
         },
         [](const auto& f) { EXPECT_EQ(f.CellCount, 6u); }},
        {"no cell keys", [](auto& r) { r.cellCount.reset(); }, [](const auto& f) { EXPECT_EQ(f.CellCount, 0u); }},
        {"CellCount wins over rows", [](auto& r) {
             r.cellCount = 4;
             r.cellRows = 2;
             r.cellColumns = 3;
         },
         [](const auto& f) { EXPECT_EQ(f.CellCount, 4u); }},
        {"snap 45 degrees",
         [](auto& r) {
             r.plotSymbolSnap.reset();
             r.oldPlotSymbolSnap = 45.0f;
         },
         [](const auto& f) { EXPECT_EQ(f.PlotSymbolSnap.Get(), LightingFixture::Snap45); }},
        {"snap 14.9 degrees",
         [](auto& r) {
             r.plotSymbolSnap.reset();
             r.oldPlotSymbolSnap = 14.9f;
         },
         [](const auto& f) { EXPECT_EQ(f.PlotSymbolSnap.Get(), LightingFixture::SnapNone); }},
        {"snap 135 degrees",
         [](auto& r) {
             r.plotSymbolSnap.reset();
             r.oldPlotSymbolSnap = 135.0f;
         },
         [](const auto& f) { EXPECT_EQ(f.PlotSymbolSnap.Get(), LightingFixture::SnapNone); }},
        {"snap 90 degrees", [](auto& r) {
             r.plotSymbolSnap.reset();
             r.oldPlotSymbolSnap = 90.0f;
         },
         [](const auto& f) { EXPECT_EQ(f.PlotSymbolSnap.Get(), LightingFixture::Snap90); }},
        {"the new snap key wins",
         [](auto& r) {
             // 5 is taken as the new setting itself, Snap180Horizontal, and the 45 degrees of the
             // old key are ignored.
             r.plotSymbolSnap = 5;
             r.oldPlotSymbolSnap = 45.0f;
         },
         [](const auto& f) { EXPECT_EQ(f.PlotSymbolSnap.Get(), LightingFixture::Snap180Horizontal); }},
        {"old framing shutters",
         [](auto& r) {
             r.framingShutters.reset();
             r.hasFramingShutters = 4;
         },
         [](const auto& f) { EXPECT_EQ(f.FramingShutters, 4); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LightingFixtureRecord record = Plain();
        c.change(record);
        const auto fixture = FromTree(record);
        ASSERT_TRUE(fixture);
        c.check(*fixture);
    }
}

TEST_F(LightingFixtureFiles, AuxiliaryColoursOfTheTreeGoToEveryLightSource)
{
    LightingFixtureRecord record = Plain();
    TestFiles::LightSourceRecord source;
    source.hostPartIndex = 0;
    // The tree keeps one list of colours on the fixture, while the program keeps a list in each
    // light source. Two sources show that the list is copied to both.
    record.lightSources = {source, source};
    // No key: the single default colour.
    auto fixture = FromTree(record);
    ASSERT_TRUE(fixture);
    ASSERT_EQ(fixture->LightSources.GetCount(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
    {
        ASSERT_EQ(fixture->LightSources[i]->AuxiliaryColors.Count(), 1u);
        ExpectXyy(fixture->LightSources[i]->AuxiliaryColors.Data()[0], XyyOfBytes(250, 217, 148));
    }
    // An empty block: none. Two colours and a stray byte: two.
    record.auxiliaryColors = TestFiles::Bytes{};
    fixture = FromTree(record);
    ASSERT_TRUE(fixture);
    EXPECT_EQ(fixture->LightSources[0]->AuxiliaryColors.Count(), 0u);
    // Four bytes make a colour, in the order blue, green, red and a fourth that does not count: 0,
    // 0, 255 is red and 255, 0, 0 is blue, although their fourth bytes differ. Nine bytes are two
    // whole colours, and the last byte is dropped.
    record.auxiliaryColors = TestFiles::Bytes{0, 0, 255, 255, 255, 0, 0, 0, 9};
    fixture = FromTree(record);
    ASSERT_TRUE(fixture);
    ASSERT_EQ(fixture->LightSources[1]->AuxiliaryColors.Count(), 2u);
    ExpectXyy(fixture->LightSources[1]->AuxiliaryColors.Data()[0], XyyOfBytes(255, 0, 0));
    ExpectXyy(fixture->LightSources[1]->AuxiliaryColors.Data()[1], XyyOfBytes(0, 0, 255));
}

TEST_F(LightingFixtureFiles, OldMovingHeadBecomesThreePartsAndMoves)
{
    LightingFixtureRecord record;
    record.type = 30;
    // Revision 10 is the last one whose old bodies are converted, and the record has no parts,
    // which is the other condition.
    record.base.librarySchemeRevision = 10;
    record.base.object.transformation = TestFiles::TranslationMatrix(1, 2, 3);
    record.panRange = 540;
    record.tiltRange = 270;
    record.panMinTime = 2;
    record.tiltMinTime = 1.5f;
    TestFiles::FixtureBodyRecord base, yoke, head;
    base.length = 0.2f;
    yoke.length = 0.3f;
    yoke.height = 0.2f;
    record.oldYokeBaseBody = base;
    record.oldYokeBasePowerConnector = 3;
    record.oldYokeBody = yoke;
    record.oldBody = head;
    const auto fixture = FromTree(record);
    ASSERT_TRUE(fixture);
    ASSERT_EQ(fixture->Parts.GetCount(), 3u);
    // The parts form a chain: the base has no host, the yoke pans on part 0 and the head tilts on
    // part 1. Their origins step down along y, and the ranges come from the fixture's own pan and
    // tilt keys. An order other than base, yoke, head would break the host indices.
    const float origins[3] = {0.0f, -0.2f, -0.4f};
    const std::int32_t hosts[3] = {-1, 0, 1};
    const std::int32_t axes[3] = {LightingFixturePart::Rigid, LightingFixturePart::Pan, LightingFixturePart::Tilt};
    const float ranges[3] = {0, 540, 270};
    for (std::size_t i = 0; i < 3; ++i)
    {
        const LightingFixturePart& part = *fixture->Parts[i];
        EXPECT_NEAR(part.GetHostAxisOrigin().y, origins[i], 1e-6f) << i;
        EXPECT_EQ(part.GetHostPartIndex(), hosts[i]) << i;
        EXPECT_EQ(part.GetHostAxis(), axes[i]) << i;
        EXPECT_FLOAT_EQ(part.GetHostAxisRange(), ranges[i]) << i;
        // The connector named inside the old base goes to every body.
        EXPECT_EQ(part.Body.Get()->GetPowerConnectorLocation(), 3) << i;
    }
    EXPECT_EQ(fixture->Parts[1]->GetHostAxisIndex(), 1);
    EXPECT_EQ(fixture->Parts[2]->GetHostAxisIndex(), 1);
    EXPECT_FLOAT_EQ(fixture->Parts[2]->GetHostAxisMinTime(), 1.5f);
    // The placement moves by (0, 0.4, 0) in the fixture's own frame.
    const auto& m = fixture->Transformation.Get();
    // The head's axis origin lies at -0.4, and the placement rises by the same 0.4, so the two
    // cancel: 2 + 0.4 = 2.4, and 2.4 - 0.4 is 2 again. Elements 12 to 14 of the matrix hold the
    // translation; x and z stay.
    EXPECT_NEAR(m[12], 1.0f, 1e-6f);
    EXPECT_NEAR(m[13], 2.4f, 1e-6f);
    EXPECT_NEAR(m[14], 3.0f, 1e-6f);
}

TEST_F(LightingFixtureFiles, OldBodiesByTypeAndWhenNoConversionHappens)
{
    TestFiles::FixtureBodyRecord body;
    body.height = 0.2f;
    body.length = 0.6f;
    struct Case
    {
        std::int32_t type;
        std::uint32_t scheme;
        bool withPart;
        std::size_t parts;
        float movedY, movedZ;
    };
    // Type 20 is the one type whose placement moves, by half the body's height and length: 0.2 / 2
    // = 0.1 along y and 0.6 / 2 = 0.3 along z. Type 50 makes two parts of the bodies and type 60
    // none. In the last row the single part counted is the record's own.
    const Case cases[] = {
        {10, 10, false, 1, 0, 0},  {0, 10, false, 1, 0, 0},    {40, 10, false, 1, 0, 0},
        {20, 10, false, 1, 0.1f, 0.3f}, {50, 10, false, 2, 0, 0}, {60, 10, false, 0, 0, 0},
        // Scheme 11 and above, or a fixture with parts of its own: no conversion.
        {10, 11, false, 0, 0, 0}, {30, 11, false, 0, 0, 0}, {30, 10, true, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " scheme " << c.scheme << " part " << c.withPart);
        LightingFixtureRecord record;
        record.type = c.type;
        record.base.librarySchemeRevision = c.scheme;
        record.oldBody = body;
        record.oldYokeBaseBody = body;
        record.oldYokeBody = body;
        if (c.withPart)
            record.parts = {TestFiles::FixturePartRecord{}};
        const auto fixture = FromTree(record);
        ASSERT_TRUE(fixture);
        EXPECT_EQ(fixture->Parts.GetCount(), c.parts);
        EXPECT_NEAR(fixture->Transformation.Get()[13], c.movedY, 1e-6f);
        EXPECT_NEAR(fixture->Transformation.Get()[14], c.movedZ, 1e-6f);
    }
    // A body the conversion needs that is missing fails the fixture.
    LightingFixtureRecord record;
    // The old yoke body is left out, which type 30 needs as its second part. The read gives no
    // fixture at all, instead of one with two parts, and the context is marked as failed.
    record.type = 30;
    record.oldYokeBaseBody = body;
    record.oldBody = body;
    bool failed = false;
    EXPECT_FALSE(FromTree(record, TreeVersion, &failed));
    EXPECT_TRUE(failed);
}

TEST_F(LightingFixtureFiles, LooseOpticsMakeAConvertedLightSource)
{
    // The optics stand directly in the fixture here, without a light source, so the reader has to
    // make one from them and the other old keys. The part and the revision from Plain stop the
    // bodies from becoming parts, but the old body still supplies the aperture width.
    LightingFixtureRecord record = Plain(10);
    record.cellRows = 1;
    record.cellColumns = 2;
    record.oldApertureType = 0;
    record.oldThrowsLight = 1;
    record.oldColorTemperature = 3200.0f;
    record.oldLampTechnology = 1;
    TestFiles::FixtureBodyRecord body;
    body.width = 0.4f;
    body.height = 0.2f;
    body.apertureWidth = 0.25f;
    record.oldBody = body;
    TestFiles::OpticsRecord optics;
    optics.maximum.horizontal = 30;
    record.looseOptics = {optics, optics};
    const auto fixture = FromTree(record);
    ASSERT_TRUE(fixture);
    ASSERT_EQ(fixture->LightSources.GetCount(), 1u);
    const LightingFixtureLightSource& source = *fixture->LightSources[0];
    EXPECT_EQ(source.Kind, 1);
    EXPECT_EQ(source.LampTechnology, 1);
    EXPECT_EQ(source.Optics.GetCount(), 2u);
    EXPECT_EQ(source.ActiveOptics.Get(), 0);
    ExpectXyy(source.WhiteColor, LightingFixtureLightSource::PlanckianWhite(3200.0f));
    ASSERT_EQ(source.ApertureList.Count(), 2u);
    // The aperture width of 0.25 is shared by two columns: each is 0.125 wide, and the centres lie
    // half a cell to either side of the middle, at -0.0625 and 0.0625.
    const float centers[2] = {-0.0625f, 0.0625f};
    std::size_t i = 0;
    for (const LightingFixtureLightSource::Aperture* aperture : source.ApertureList)
    {
        EXPECT_EQ(aperture->Cell, i + 1);
        EXPECT_NEAR(aperture->Center.x, centers[i], 1e-6f);
        EXPECT_NEAR(aperture->Center.y, 0.0f, 1e-6f);
        EXPECT_NEAR(aperture->DimA, 0.125f, 1e-6f);
        EXPECT_NEAR(aperture->DimB, 0.125f, 1e-6f);
        ++i;
    }
    // A moving head's converted light sits on its head; video makes kind 2.
    record.type = 30;
    // oldThrowsLight is still 1 here, so kind 2 shows that video comes first when both keys are
    // set.
    record.oldProjectsVideo = 1;
    record.oldYokeBaseBody = body;
    record.oldYokeBody = body;
    const auto head = FromTree(record);
    ASSERT_TRUE(head);
    ASSERT_EQ(head->LightSources.GetCount(), 1u);
    EXPECT_EQ(head->LightSources[0]->HostPartIndex, 2);
    EXPECT_EQ(head->LightSources[0]->Kind, 2);
    // A forged grid fails the read rather than making billions of apertures.
    record.cellRows = 70000;
    // 70000 * 70000 is 4,900,000,000, more than an unsigned 32-bit number holds; wrapped, it would
    // pass as 605,032,704. The test expects no fixture and a failed context.
    record.cellColumns = 70000;
    bool failed = false;
    EXPECT_FALSE(FromTree(record, TreeVersion, &failed));
    EXPECT_TRUE(failed);
}

TEST_F(LightingFixtureFiles, ApertureGridShapes)
{
    struct Case
    {
        std::int32_t type;
        bool video;
        std::int32_t columns, rows;
        float bw, bh, a;
        float dimA, dimB, lastX, lastY;
    };
    // The longer side of a rectangle takes the aperture width and the shorter one follows the
    // housing: 0.25 * 0.2 / 0.4 = 0.125. Columns then divide the width, 0.4 / 4 = 0.1, and the
    // last centre lies at 0.4 / 2 - 0.1 / 2 = 0.15. Without video the cell keeps the height 0.4 *
    // 0.2 / 0.4 = 0.2; with video it becomes 0.1 by 0.1.
    const Case cases[] = {
        // One circle spans the aperture width whatever the housing.
        {0, false, 1, 1, 0.4f, 0.2f, 0.25f, 0.25f, 0.25f, 0, 0},
        // One rectangle follows the housing's front.
        {1, false, 1, 1, 0.4f, 0.2f, 0.25f, 0.25f, 0.125f, 0, 0},
        {1, false, 1, 1, 0.2f, 0.4f, 0.25f, 0.125f, 0.25f, 0, 0},
        // Rectangles keep their cells; video squares them.
        {1, false, 4, 1, 0.4f, 0.2f, 0.4f, 0.1f, 0.2f, 0.15f, 0},
        {1, true, 4, 1, 0.4f, 0.2f, 0.4f, 0.1f, 0.1f, 0.15f, 0},
        {5, false, 2, 2, 0.3f, 0.3f, 0.2f, 0.1f, 0.1f, 0.05f, 0.05f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.columns << "x" << c.rows << " video " << c.video);
        LightingFixtureLightSource::Apertures list;
        ASSERT_TRUE(LightingFixtureLightSource::BuildApertureGrid(c.type, c.video, c.columns, c.rows, c.bw, c.bh, c.a,
                                                                  list));
        ASSERT_EQ(list.Count(), static_cast<std::uint32_t>(c.columns * c.rows));
        // The last aperture alone is looked at: it has the highest cell number and the outermost
        // centre, so a wrong order, count or spacing shows there.
        const LightingFixtureLightSource::Aperture& last = *list.Tail()->Item();
        EXPECT_EQ(last.Cell, static_cast<std::uint32_t>(c.columns * c.rows));
        EXPECT_NEAR(last.DimA, c.dimA, 1e-6f);
        EXPECT_NEAR(last.DimB, c.dimB, 1e-6f);
        EXPECT_NEAR(last.Center.x, c.lastX, 1e-6f);
        EXPECT_NEAR(last.Center.y, c.lastY, 1e-6f);
    }
}

TEST_F(LightingFixtureFiles, BarnDoorDepthsAreCorrectedOnEveryRead)
{
    LightingFixtureRecord record = Plain(10);
    TestFiles::LightSourceRecord source;
    TestFiles::OpticsRecord optics;
    optics.maximum.horizontal = 40;
    optics.maximum.vertical = 20;
    source.optics = {optics};
    source.activeOptics = 0;
    record.lightSources = {source};
    record.externalAccessory = 203;
    record.shutterDepths = {0.0f, 0.5f, 1.0f, 0.25f};
    const auto fixture = FromTree(record);
    ASSERT_TRUE(fixture);
    // A depth d becomes 1 - m * (1 - d), where 30 is the mean of the two maximum angles 40 and 20.
    // With m = 1/6, depth 0 becomes 0.8333, 0.5 becomes 0.9167 and 1 stays 1. A second read takes
    // 0.8333 to 0.9722.
    const float m = 30.0f / 180.0f;
    const float once[4] = {1 - m, 1 - m * 0.5f, 1.0f, 1 - m * 0.75f};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(fixture->FramingShutterDepths[i], once[i], 1e-6f) << i;
    // Written and read again, the correction is applied once more.
    const auto again = RereadTree(*fixture);
    ASSERT_TRUE(again);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(again->FramingShutterDepths[i], 1 - m * (1 - once[i]), 1e-6f) << i;
    // Another accessory leaves the depths alone.
    record.externalAccessory = 200;
    const auto other = FromTree(record);
    ASSERT_TRUE(other);
    EXPECT_FLOAT_EQ(other->FramingShutterDepths[1], 0.5f);
}

TEST_F(LightingFixtureFiles, GitterIsStoredAsNoneWhereFilesCannotHoldIt)
{
    LightingFixtureRecord record = Plain(10);
    record.externalAccessory = 206;
    const auto fixture = FromTree(record);
    ASSERT_TRUE(fixture);
    struct Case
    {
        std::uint32_t version;
        LightingFixture::AccessoryType expected;
    };
    // The two versions stand on either side of the gate. The fixture itself keeps Gitter
    // throughout, as it was read at TreeVersion, so the change to NoAccessory comes from writing
    // it for the older version.
    for (const Case& c : {Case{240000011, LightingFixture::AccessoryType::NoAccessory},
                          Case{240000012, LightingFixture::AccessoryType::Gitter}})
    {
        SCOPED_TRACE(c.version);
        const auto tree = RereadTree(*fixture, c.version);
        ASSERT_TRUE(tree);
        EXPECT_EQ(tree->ExternalAccessory.Get(), c.expected);
        const auto stream = Reread(*fixture, c.version);
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->ExternalAccessory.Get(), c.expected);
    }
}

TEST_F(LightingFixtureFiles, PlotTransformationsOfOldFilesAndTheSymbolForms)
{
    LightingFixtureRecord record = Plain(10);
    // A quarter turn about z with a translation.
    record.base.object.plotTop = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    record.labelTop = TestFiles::TranslationMatrix(1, 1, 1);
    struct Case
    {
        std::uint32_t version;
        bool rotationKept;
        bool labelKept;
    };
    // Below 20003000 just the translation of a plot transformation is taken: element 0 is then 1
    // as in an identity matrix, not the 0 of a quarter turn, and element 12 is still 5. The
    // label's placement needs a later version still, so at 20003000 it stays at 0.
    for (const Case& c : {Case{20002999, false, false}, Case{20003000, true, false}, Case{20007003, true, true}})
    {
        SCOPED_TRACE(c.version);
        const auto fixture = FromTree(record, c.version);
        ASSERT_TRUE(fixture);
        const auto& top = fixture->PlotTopTransformation.Get();
        EXPECT_FLOAT_EQ(top[0], c.rotationKept ? 0.0f : 1.0f);
        EXPECT_FLOAT_EQ(top[12], 5.0f);
        EXPECT_FLOAT_EQ(fixture->Annotation.Get()->PlotTopTransformation.Get()[12], c.labelKept ? 1.0f : 0.0f);
    }
    // The symbol forms in their order; one that does not read fails the fixture.
    TestFiles::PlotSymbolRecord symbol;
    symbol.name = std::string("Spot");
    for (const char* name : {"PlotSymbol_v4", "PlotSymbol_v3", "PlotSymbol_v2"})
    {
        SCOPED_TRACE(name);
        record.treePlotSymbol = symbol;
        record.treePlotSymbolName = name;
        const auto fixture = FromTree(record);
        ASSERT_TRUE(fixture);
        ASSERT_TRUE(fixture->PlotSymbol.Get());
        EXPECT_EQ(fixture->PlotSymbol.Get()->Name.ToUtf8String(), "Spot");
    }
    record.treePlotSymbol.reset();
    TestFiles::TreeNode selectable("Selectable");
    // Type gets two bytes, too few for the number stored there. The record's own symbol was
    // removed first, so this broken one is the only symbol. Its failure goes up to the fixture,
    // which is not returned without a symbol.
    selectable.Adopt(TestFiles::LightingFixtureTree(record)).Child("PlotSymbol_v4").Data("Type", TestFiles::Bytes{1, 2});
    const auto tree = ParseTree(selectable);
    ASSERT_TRUE(tree);
    ProjectDeserializationContext context;
    context.SetFileVersion(TreeVersion);
    EXPECT_FALSE(Fixture::ReadTree(context, tree->GetChildren().Head()->Item(), project.get()));
    EXPECT_TRUE(context.HasFailed());
}

TEST_F(LightingFixtureFiles, AccessoriesNestHostAndFailWithTheirHost)
{
    LightingFixtureRecord host = Plain(10);
    host.acceptsFrontMount = true;
    LightingFixtureRecord mount = Plain(40);
    LightingFixtureRecord yoke = Plain(50);
    host.frontMount = {mount};
    host.yoke = {yoke};
    for (bool tree : {true, false})
    {
        SCOPED_TRACE(tree ? "tree" : "stream");
        const auto fixture = tree ? FromTree(host) : FromStream(host, StreamVersion);
        ASSERT_TRUE(fixture);
        ASSERT_TRUE(fixture->FrontMount.Get());
        ASSERT_TRUE(fixture->Yoke.Get());
        EXPECT_EQ(fixture->FrontMount.Get()->Type, 40);
        // The link runs both ways: the host holds the accessory, and the accessory's HostFixture
        // is the outer fixture, whichever form was read.
        EXPECT_EQ(fixture->FrontMount.Get()->HostFixture.Get(), fixture.get());
        EXPECT_EQ(fixture->Yoke.Get()->HostFixture.Get(), fixture.get());
    }
    // A front mount that does not read makes the host fail.
    LightingFixtureRecord broken = mount;
    // A Type of two bytes cannot be read. The host is whole apart from this, but it is discarded
    // with its accessory instead of being returned without one.
    broken.rawChildren = {{"Type", TestFiles::Bytes{1, 2}}};
    host.frontMount = {broken};
    bool failed = false;
    EXPECT_FALSE(FromTree(host, TreeVersion, &failed));
    EXPECT_TRUE(failed);
}

TEST_F(LightingFixtureFiles, AccessoriesNestEightLevelsAndNoDeeper)
{
    // The chain is built from the inside out: every round puts the record so far on the front of a
    // new one. chain(8) therefore has nine fixtures, the outermost and eight levels of
    // accessories, and chain(9) is one level too deep.
    const auto chain = [](int levels) {
        LightingFixtureRecord record = Plain(10);
        for (int i = 0; i < levels; ++i)
        {
            LightingFixtureRecord outer = Plain(10);
            outer.frontMount = {record};
            record = outer;
        }
        return record;
    };
    for (bool tree : {true, false})
    {
        SCOPED_TRACE(tree ? "tree" : "stream");
        const auto deepest = chain(8);
        EXPECT_TRUE(tree ? FromTree(deepest) : FromStream(deepest, StreamVersion));
        bool failed = false;
        const auto tooDeep = chain(9);
        if (tree)
            EXPECT_FALSE(FromTree(tooDeep, TreeVersion, &failed));
        else
            EXPECT_FALSE(FromStream(TestFiles::LightingFixtureStream(tooDeep, StreamVersion), StreamVersion, &failed));
        EXPECT_TRUE(failed);
    }
}

TEST_F(LightingFixtureFiles, OldFilesKeptAccessoriesBesideTheirHost)
{
    struct Case
    {
        std::uint32_t version;
        std::vector<std::int32_t> siblings;
        bool front, yoke;
    };
    // The reader takes type 40 as the front mount and 50 as the yoke, in either order, from the
    // two elements after the fixture. Type 30 is passed over but still uses up one of the two
    // places. 20009001 is the last version treated so; from 20009002 on the same siblings are left
    // alone.
    const Case cases[] = {
        {20009001, {40, 50}, true, true},
        {20009001, {50, 40}, true, true},
        {20009001, {30, 40}, true, false},
        {20009001, {0, 0, 40}, false, false}, // only the next two siblings count
        {20009002, {40, 50}, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        TestFiles::TreeNode selectable("Selectable");
        // The fixture comes first under the root and the accessories follow it as selectable
        // elements of the same parent. The read is given the fixture's element alone and finds the
        // others from there.
        selectable.Adopt(TestFiles::LightingFixtureTree(Plain(10)));
        for (std::int32_t type : c.siblings)
            selectable.Child("Selectable").Adopt(TestFiles::LightingFixtureTree(Plain(type)));
        const auto tree = ParseTree(selectable);
        ASSERT_TRUE(tree);
        ProjectDeserializationContext context;
        context.SetFileVersion(c.version);
        std::unique_ptr<Fixture> read(Fixture::ReadTree(context, tree->GetChildren().Head()->Item(), project.get()));
        auto* fixture = dynamic_cast<LightingFixture*>(read.get());
        ASSERT_TRUE(fixture);
        EXPECT_EQ(fixture->FrontMount.Get() != nullptr, c.front);
        EXPECT_EQ(fixture->Yoke.Get() != nullptr, c.yoke);
        if (fixture->FrontMount.Get())
        {
            EXPECT_EQ(fixture->FrontMount.Get()->HostFixture.Get(), fixture);
        }
    }
}

TEST_F(LightingFixtureFiles, StreamGatesOnBothSides)
{
    LightingFixtureRecord record = Plain(10);
    TestFiles::LightSourceRecord source;
    record.lightSources = {source};
    record.auxiliaryColors = TestFiles::Bytes{0, 0, 255, 255};
    // The first four flag colours are alike and the fifth is different, so a reader that mixed up
    // their order would not find 0.4 in the cold flag.
    record.flagColors = {{{0.1f, 0.2f, 0.3f, 5000}, {0.1f, 0.2f, 0.3f, 5000}, {0.1f, 0.2f, 0.3f, 5000},
                          {0.1f, 0.2f, 0.3f, 5000}, {0.4f, 0.5f, 0.6f, 4000}}};
    record.circuit = "C7";
    record.objectText = "note";
    // The record says false because the default is true: the check below can then tell a value
    // that was read from one that was left alone.
    record.useFieldAngle = false;
    record.beamIntensityScale = 0.5f;
    record.invertZoom = true;
    record.filamentAngle = 12;
    record.xSegmentOffset = 0.25f;
    record.type = 11;
    struct Case
    {
        std::uint32_t version;
        bool auxiliary, flags, circuit, objectText, useFieldAngle, beam, filament, segments;
    };
    // The rows come in pairs, the last version before a gate and the first one after it, and
    // within each pair one column changes. The auxiliary colours and the circuit are the two that
    // go away with a newer version; the others are added. The beam column also stands for the
    // inverted zoom.
    const Case cases[] = {
        {220000007, true, false, true, false, false, false, false, false},
        {220000008, true, false, true, false, true, false, false, false},
        {230000008, true, false, true, false, true, false, false, false},
        {230000009, false, false, true, false, true, false, false, false},
        {230000014, false, false, true, false, true, false, false, false},
        {230000015, false, true, true, false, true, false, false, false},
        {230000020, false, true, true, false, true, false, false, false},
        {230000021, false, true, true, false, true, false, true, false},
        {240000001, false, true, true, false, true, false, true, false},
        {240000002, false, true, true, true, true, false, true, false},
        {240000003, false, true, true, true, true, false, true, false},
        {240000004, false, true, true, true, true, false, true, true},
        {2019000001, false, true, true, true, true, false, true, true},
        {2019000002, false, true, false, true, true, false, true, true},
        {2019001001, false, true, false, true, true, false, true, true},
        {2019001002, false, true, false, true, true, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        std::uint32_t left = 1;
        bool failed = false;
        // left starts at 1, so a 0 has to come from the reader. A field read on the wrong side of
        // its gate would shift what follows it, and the leftover count or the failure flag is
        // there to show that.
        const auto fixture = FromStream(TestFiles::LightingFixtureStream(record, c.version), c.version, &failed, &left);
        ASSERT_TRUE(fixture);
        EXPECT_FALSE(failed);
        EXPECT_EQ(left, 0u);
        // The stream keeps type 11, whereas the tree reader turns 11 into 10.
        EXPECT_EQ(fixture->Type, 11);
        const auto& aux = fixture->LightSources[0]->AuxiliaryColors;
        if (c.version >= LightingFixtureLightSource::VersionColors + 1)
            EXPECT_EQ(aux.Count(), 0u); // these light sources carry their own (none)
        else if (c.auxiliary)
        {
            ASSERT_EQ(aux.Count(), 1u);
            ExpectXyy(aux.Data()[0], XyyOfBytes(255, 0, 0));
        }
        EXPECT_FLOAT_EQ(fixture->ColdFlagColor.x, c.flags ? 0.4f : LightingFixture::FlagColorOf(0.5f, 0.25f, 0).x);
        EXPECT_EQ(fixture->Circuit.Get().ToUtf8String(), c.circuit ? "C7" : "");
        EXPECT_EQ(fixture->AuxiliaryText.Get().ToUtf8String(), c.objectText ? "note" : "");
        EXPECT_EQ(fixture->UseFieldAngle.Get(), !c.useFieldAngle);
        EXPECT_FLOAT_EQ(fixture->BeamIntensityScale.Get(), c.beam ? 0.5f : 1.0f);
        EXPECT_EQ(fixture->InvertZoom.Get(), c.beam);
        EXPECT_FLOAT_EQ(fixture->FilamentAngle, c.filament ? 12.0f : 0.0f);
        EXPECT_FLOAT_EQ(fixture->XSegmentOffset, c.segments ? 0.25f : 0.0f);
        // The program's writer stores what its reader takes, byte for byte with the format.
        const Buffer written = Written(*fixture, c.version);
        // The expected bytes come from the record through the test's own writer, not from a second
        // run of the program's. A gate that the program's reader and writer both had wrong in the
        // same way would still show up here.
        const TestFiles::Bytes expected = TestFiles::LightingFixtureStream(record, c.version);
        const TestFiles::Bytes actual(written.begin(), written.end());
        // Up to 230000008 a light source stores its white as a colour temperature, which the round trip through
        // chromaticity does not give back to the last bit: there the lengths must agree.
        if (c.version <= LightingFixtureLightSource::VersionColors)
            EXPECT_EQ(actual.size(), expected.size());
        else
            EXPECT_EQ(actual, expected) << "first difference at " << FirstDifference(actual, expected) << " of "
                                    << expected.size();
    }
}

TEST_F(LightingFixtureFiles, StreamFailuresDiscardTheFixture)
{
    struct Case
    {
        const char* name;
        std::uint32_t version;
        std::function<TestFiles::Bytes()> bytes;
    };
    const Case cases[] = {
        {"a second part whose housing does not read", StreamVersion,
         [] {
             LightingFixtureRecord record = Plain(10);
             record.parts.push_back(TestFiles::FixturePartRecord{});
             TestFiles::Bytes bytes = TestFiles::LightingFixtureStream(record, StreamVersion);
             // The second housing claims a stored mesh: what follows is no mesh.
             const TestFiles::Bytes part = TestFiles::FixturePartStream(TestFiles::FixturePartRecord{});
             // The two parts are alike, so the same bytes occur twice; the second search starts
             // one past the first match and finds the second part. The last byte of that part
             // record is the one set to 1.
             auto at = std::search(bytes.begin(), bytes.end(), part.begin(), part.end());
             at = std::search(at + 1, bytes.end(), part.begin(), part.end());
             if (at != bytes.end())
                 at[static_cast<std::ptrdiff_t>(part.size()) - 1] = 1;
             return bytes;
         }},
        {"an accessory that is not a lighting fixture", StreamVersion,
         [] {
             LightingFixtureRecord record = Plain(10);
             record.frontMountRecord = TestFiles::MotionFixtureStream(TestFiles::MotionFixtureRecord{}, StreamVersion);
             return TestFiles::LightingFixtureStream(record, StreamVersion);
         }},
        {"a forged auxiliary colour length", 230000001,
         [] {
             LightingFixtureRecord record = Plain(10);
             // This case uses 230000001 because the stream holds a list of colours on the fixture
             // up to 230000008. The count claims 2,147,483,632 bytes, far more than the record has
             // left.
             record.auxiliaryByteCount = 0x7FFFFFF0u;
             return TestFiles::LightingFixtureStream(record, 230000001);
         }},
        {"a forged part count", StreamVersion,
         [] {
             TestFiles::Bytes bytes = TestFiles::LightingFixtureStream(Plain(10), StreamVersion);
             // The part count (1) stands just before the part record.
             const TestFiles::Bytes part = TestFiles::FixturePartStream(TestFiles::FixturePartRecord{});
             const auto at = std::search(bytes.begin(), bytes.end(), part.begin(), part.end());
             // The count is stored with its low byte first, so these four bytes make 0x0FFFFFFF,
             // which is 268,435,455 parts. The check keeps the negative indices inside the buffer.
             if (at - bytes.begin() >= 4)
                 at[-1] = 0x0F, at[-2] = 0xFF, at[-3] = 0xFF, at[-4] = 0xFF;
             return bytes;
         }},
        {"a record cut short", StreamVersion,
         [] {
             TestFiles::Bytes bytes = TestFiles::LightingFixtureStream(TestFiles::DemoLightingFixtures()[0], StreamVersion);
             // This fixture has no accessories, so its record ends with the two accessory flags;
             // three bytes less takes both flags and the byte before them.
             bytes.resize(bytes.size() - 3);
             return bytes;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool failed = false;
        EXPECT_FALSE(FromStream(c.bytes(), c.version, &failed));
        EXPECT_TRUE(failed);
    }
}

TEST_F(LightingFixtureFiles, WriterCountsAndFlagsOfASmallFixture)
{
    LightingFixtureRecord record = Plain(10);
    TestFiles::FixturePartRecord second;
    second.hostPartIndex = 0;
    record.parts.push_back(second);
    record.lightSources = {TestFiles::LightSourceRecord{}};
    const auto fixture = FromStream(record, StreamVersion);
    ASSERT_TRUE(fixture);
    const Buffer written = Written(*fixture, StreamVersion);
    const TestFiles::Bytes expected = TestFiles::LightingFixtureStream(record, StreamVersion);
    EXPECT_EQ(TestFiles::Bytes(written.begin(), written.end()), expected);
    // The tail: the two accessory flags, both 0.
    ASSERT_GE(written.Count(), 2u);
    // With no front mount and no yoke nothing follows the flags, so they are the last two bytes of
    // the stream. The size check above keeps the index from going below 0.
    EXPECT_EQ(written.Data()[written.Count() - 1], 0);
    EXPECT_EQ(written.Data()[written.Count() - 2], 0);
}

// The auxiliary colours' writer: sRGB bytes in the order blue, green, red, 255; a colour with y = 0 is black.
TEST_F(LightingFixtureFiles, AuxiliaryColourBytesOfTheWriters)
{
    LightingFixtureLightSource::Colors colors;
    colors.Add(XyyOfBytes(250, 217, 148));
    colors.Add({0.3f, 0.0f, 1.0f});
    const auto bytes = LightingFixture::AuxiliaryColorBytes(colors);
    ASSERT_EQ(bytes.Count(), 8u);
    // The writer undoes what XyyOfBytes did, so 250, 217, 148 comes back with blue first. A
    // difference of 1 is allowed for rounding.
    const std::uint8_t expected[8] = {148, 217, 250, 255, 0, 0, 0, 255};
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(bytes.Data()[i], expected[i], 1) << i;
}

// Every demo fixture read through the project reader in each form, then answering DMX.
TEST_F(LightingFixtureFiles, DemoRigThroughTheProjectReaderInEveryForm)
{
    const auto rig = TestFiles::DemoLightingFixtures();
    ASSERT_EQ(rig.size(), 5u);
    struct Expected
    {
        std::int32_t type;
        std::size_t parts, sources, wheels;
        bool front, yoke;
    };
    // The last two fixtures carry accessories. These do not count as objects of the project, so
    // the rig is still five fixtures when it is read back.
    const Expected expected[5] = {
        {30, 3, 1, 2, false, false}, {10, 1, 1, 0, false, false}, {10, 1, 1, 0, false, false},
        {10, 1, 1, 0, true, false},  {10, 1, 1, 0, true, true},
    };
    for (const auto& [version, tree] : {std::pair{TreeVersion, true}, std::pair{StreamVersion, false},
                                        std::pair{ZlibVersion, false}})
    {
        SCOPED_TRACE(version);
        TestFiles::ProjectFileRecord file;
        file.version = version;
        file.treeForm = tree;
        for (std::size_t i = 0; i < rig.size(); ++i)
        {
            // Fixture i of the rig is patched to DemoUniverse(i), so the universes are added in
            // the same order and with those identifiers. The check of the patch further down
            // relies on the index.
            TestFiles::UniverseRecord universe;
            universe.identifier = TestFiles::DemoUniverse(i);
            universe.name = "U" + std::to_string(i);
            file.universes.push_back(universe);
        }
        file.lightingFixtures = rig;
        TestSupport::TemporaryFolder folder;
        const std::string path = folder / "rig.k4p";
        ASSERT_TRUE(TestFiles::WriteFile(path, TestFiles::ProjectFile(file)));
        ProjectDeserializationContext context;
        context.SetTranslate(&SlotFramesText);
        std::int32_t error = 0;
        std::unique_ptr<Project> read =
            Project::ReadFile(context, Core::Types::String::FromUtf8(path), &error);
        ASSERT_TRUE(read) << error;
        // A tree project gains its default haze volume beside the rig.
        std::vector<LightingFixture*> fixtures;
        // Other objects are passed over; the lighting fixtures keep the order of the rig, and the
        // checks below pair them with it by index. The count is asserted first, since a missing
        // fixture would put the index out of range.
        for (Selectable* object : read->Objects)
            if (LightingFixture* fixture = LightingFixture::AsLightingFixture(object))
                fixtures.push_back(fixture);
        ASSERT_EQ(fixtures.size(), rig.size());
        for (std::size_t i = 0; i < rig.size(); ++i)
        {
            SCOPED_TRACE(i);
            LightingFixture* fixture = fixtures[i];
            ASSERT_TRUE(fixture);
            const Expected& e = expected[i];
            EXPECT_EQ(fixture->Type, e.type);
            EXPECT_EQ(fixture->Parts.GetCount(), e.parts);
            EXPECT_EQ(fixture->LightSources.GetCount(), e.sources);
            EXPECT_EQ(fixture->Wheels.GetCount(), e.wheels);
            EXPECT_EQ(fixture->GetBeamCount(), e.sources);
            ASSERT_TRUE(fixture->SlotFrames.Get());
            EXPECT_EQ(fixture->SlotFrames.Get()->Name.Get().ToUtf8String(), "Slot frames");
            EXPECT_EQ(fixture->FrontMount.Get() != nullptr, e.front);
            EXPECT_EQ(fixture->Yoke.Get() != nullptr, e.yoke);
            if (fixture->FrontMount.Get())
            {
                EXPECT_EQ(fixture->FrontMount.Get()->HostFixture.Get(), fixture);
            }
            // Patched to its own universe.
            ASSERT_EQ(fixture->Controllers.GetCount(), 1u);
            FixtureController* controller = fixture->GetFirstController();
            ASSERT_TRUE(controller->Patch.universe.Get());
            EXPECT_EQ(controller->Patch.universe.Get(), read->Universes[i]);
            // DMX reaches the mechanics: the parameters the real-time build gives a fixture of this make-up, then
            // the dimmer's level on the first channel.
            fixture->GetMechanicalSimulation().SetParameters(
                Model::RealTime::MechanicalParameters(fixture->CellCount == 0 ? 1 : fixture->CellCount, 1,
                                                      static_cast<std::uint32_t>(fixture->Wheels.GetCount()), 1));
            const std::uint8_t levels[5] = {255, 128, 64, 2, 3};
            Universe* universe = read->Universes[i];
            // Setting the live levels carries them through the patch into the mechanics before the
            // call returns, so the dimmer can be read at once. The first of the five levels is
            // 255, hence 1.0.
            universe->SetLiveLevels(0, 5, levels);
            float dimmer = -1;
            {
                Core::Concurrency::ScopedCriticalSection guard(fixture->GetMechanicalSimulation().GetLock());
                ASSERT_TRUE(fixture->GetMechanicalSimulation().GetComponents().GetCurrentValue(1, 1, 0, dimmer));
            }
            EXPECT_NEAR(dimmer, 1.0f, 1e-3f);
        }
        // The writers keep every demo fixture as the format has it: written again, each stream reads back alike.
        if (!tree)
        {
            // Reread goes through the stream, hence no tree here. Both sides of the comparison are
            // written by the program, so it shows that a second read and write adds no change;
            // StreamGatesOnBothSides is where the bytes are held against the format.
            for (std::size_t i = 0; i < rig.size(); ++i)
            {
                const LightingFixture* fixture = fixtures[i];
                const auto again = Reread(*fixture, version);
                ASSERT_TRUE(again);
                EXPECT_EQ(again->Parts.GetCount(), fixture->Parts.GetCount());
                EXPECT_EQ(again->Wheels.GetCount(), fixture->Wheels.GetCount());
                const Buffer first = Written(*fixture, version);
                const Buffer second = Written(*again, version);
                const TestFiles::Bytes a(first.begin(), first.end()), b(second.begin(), second.end());
                EXPECT_EQ(a, b) << "first difference at " << FirstDifference(a, b) << " of " << a.size();
            }
        }
    }
}

} // namespace
