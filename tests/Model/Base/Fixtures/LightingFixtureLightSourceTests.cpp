/*
 * Checks how a lighting fixture's light source is read, written, cloned, converted and queried,
 * both as a tree of keys and as a binary stream whose layout depends on a version. Many tests fill
 * a LightSourceRecord, turn it into a tree or bytes with the TestFiles helpers, read that and
 * compare the fields with the record. Written output is compared with a tree or bytes built from
 * the record, so an error shared by reader and writer does not cancel out. White points are held
 * against a separate integration of Planck's law and against Little CMS. The StreamingContext
 * carries the version and a failure flag, so the loops over broken input make a new one for each
 * case.
 */
#include "Model/Base/Fixtures/LightingFixtureLightSource.h"

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamingContext.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/PhotometricTesting.h"
#include "Model/Base/ProjectTesting.h"
#include "Support/ColordTables.h"
#include "testfiles/LightSourceRecords.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace PhotometricTesting;
using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::Types::XyyColor;
using Core::Types::Composite::Vector3f;
using Model::Base::Document;
using Model::Base::LightingFixtureLightSource;
using Model::Base::LightingFixtureOptics;
using ProjectTesting::ParseTree;
using ProjectTesting::Tree;
using TestFiles::ApertureRecord;
using TestFiles::Bytes;
using TestFiles::LightSourceRecord;
using TestFiles::OpticsRecord;
using TestFiles::TreeNode;
using TestFiles::Xyy;

using Light = std::unique_ptr<LightingFixtureLightSource>;
using Colors = LightingFixtureLightSource::Colors;
using Aperture = LightingFixtureLightSource::Aperture;

// Chromaticity of Planck's law (second radiation constant 1.4388e-2 m K) over colord's CIE 1931 2-degree table.
XyyColor PlanckLocus(double kelvin)
{
    // The spectrum leaves out the constant factor of Planck's law, because dividing by the sum
    // below cancels any common scale. Wavelengths arrive in nanometres and must become metres to
    // match the unit of the radiation constant.
    const Vector3f xyz = ColordTables::Integrate([kelvin](double nm) {
        const double metres = nm * 1e-9;
        return 1.0 / (std::pow(metres, 5) * (std::exp(1.4388e-2 / (metres * kelvin)) - 1.0));
    });
    // Dividing X and Y by X + Y + Z gives the chromaticity x and y. Y is then set to 1, so the
    // absolute brightness of the integral is lost on purpose.
    const float sum = xyz.x + xyz.y + xyz.z;
    return XyyColor{xyz.x / sum, xyz.y / sum, 1.0f};
}

// Compares x and y within 0.001, since the two sides may integrate or approximate the locus
// differently. Y has to be exactly 1, as a white made from a temperature carries no brightness of
// its own. The temperature is printed on failure because callers run this in loops.
void ExpectOnLocus(const XyyColor& white, double kelvin)
{
    const XyyColor expected = PlanckLocus(kelvin);
    EXPECT_NEAR(white.x, expected.x, 0.001) << kelvin;
    EXPECT_NEAR(white.y, expected.y, 0.001) << kelvin;
    EXPECT_EQ(white.Y, 1.0f) << kelvin;
}

Colors MakeColors(const std::vector<Xyy>& colors)
{
    Colors out;
    for (const Xyy& c : colors)
        out.Add(XyyColor{c[0], c[1], c[2]});
    return out;
}

// Turns the colour list into a plain vector of triples, so that one EXPECT_EQ compares count,
// order and exact float values together.
std::vector<Xyy> ColorList(const Colors& colors)
{
    std::vector<Xyy> out;
    for (std::uint32_t i = 0; i < colors.Count(); ++i)
        out.push_back({colors[i].x, colors[i].y, colors[i].Y});
    return out;
}

Xyy Of(const XyyColor& c)
{
    return {c.x, c.y, c.Y};
}

// A null name becomes "(none)", so an optics without a name still takes its place in the list and
// the order stays comparable.
std::vector<std::string> NamesOf(const LightingFixtureLightSource& light)
{
    std::vector<std::string> names;
    for (const LightingFixtureOptics* optics : light.Optics)
        names.push_back(optics->Name.IsNotNull() ? optics->Name.ToUtf8String() : "(none)");
    return names;
}

// The values are pushed in the field order of ApertureRecord: cell, centre x and y, then the four
// dimensions. Changing the order on one side only would make equal apertures compare as different.
std::vector<ApertureRecord> AperturesOf(const LightingFixtureLightSource& light)
{
    std::vector<ApertureRecord> out;
    for (const Aperture* a : light.ApertureList)
        out.push_back({a->Cell, a->Center.x, a->Center.y, a->DimA, a->DimB, a->DimC, a->DimD});
    return out;
}

// Builds an optics that can be recognised by its name and its angle. With an angle of 10 the
// minimum holds 10 and the maximum 20, so a reader that swaps the two ends is noticed.
OpticsRecord NamedOptics(std::optional<std::string> name, float angle)
{
    OpticsRecord r;
    r.name = std::move(name);
    r.minimum = {angle, angle, 1000, std::nullopt};
    r.maximum = {angle * 2, angle * 2, 2000, std::nullopt};
    return r;
}

// The fallback that the read helpers pass as the caller's auxiliary colours. It differs from the
// colours in FullRecord, so a test can tell whether the stored list or the fallback was used.
const Colors DefaultAuxiliary = MakeColors({{0.55f, 0.43f, 0.3f}});

// A light source with every field away from its default.
LightSourceRecord FullRecord()
{
    LightSourceRecord r;
    r.apertureType = 9;
    r.kind = 3;
    r.hostPartIndex = 2;
    r.location = 2;
    r.center = TestFiles::Vector3{0.01f, -0.2f, 0.03f};
    // Direction and normal are unit vectors at right angles: 0.6² + 0.8² = 1, and -0.6 * 0.8 + 0.8
    // * 0.6 = 0. Keep both properties when changing the numbers.
    r.direction = TestFiles::Vector3{0, -0.6f, 0.8f};
    r.normal = TestFiles::Vector3{0, 0.8f, 0.6f};
    r.videoWidth = 1280;
    r.videoHeight = 720;
    r.white = Xyy{0.44f, 0.40f, 1.0f};
    r.red = Xyy{0.70f, 0.29f, 0.2f};
    r.green = Xyy{0.17f, 0.79f, 0.7f};
    r.blue = Xyy{0.14f, 0.03f, 0.1f};
    r.auxiliary = std::vector<Xyy>{{0.57f, 0.42f, 0.4f}, {0.41f, 0.55f, 0.8f}};
    r.rgbModeModel = 1;
    r.lampTechnology = 1;
    // The second aperture has 500 as its last dimension, more than a full turn. Reading and
    // writing must keep it as it stands; only the area calculation limits it.
    r.apertures = {{1, 0.0f, 0.0f, 0.02f, 0.1f, 0.0f, 90.0f}, {4, 0.05f, -0.05f, 0.03f, 0.12f, 45.0f, 500.0f}};
    r.optics = {NamedOptics("Narrow", 10), NamedOptics("Wide", 30)};
    // Index 1 selects "Wide", the second optics. An index of 0 could not be told apart from the
    // value that -1 is turned into when there are optics.
    r.activeOptics = 1;
    return r;
}

Light ReadTree(const TreeNode& node, StreamingContext& context, std::int32_t host = 0,
               const Colors& auxiliary = DefaultAuxiliary)
{
    // The parsed tree is freed when this function returns, so the tests inspect a light source
    // that has outlived the tree it was read from. The host argument is the value used when the
    // tree has no HostPartIndex key.
    const Tree tree = ParseTree(node);
    EXPECT_TRUE(tree);
    return Light(LightingFixtureLightSource::ReadTree(context, tree.get(), nullptr, host, auxiliary));
}

Light ReadStream(const Bytes& bytes, StreamingContext& context, const Colors& auxiliary = DefaultAuxiliary)
{
    auto reader = Reader(bytes);
    Light light(LightingFixtureLightSource::ReadStream(context, reader, nullptr, auxiliary));
    if (light)
    {
        // A successful read must consume the stream to its last byte. A field of the wrong size or
        // a wrong version gate leaves bytes over here, even if the fields compared by the test
        // happen to match. After a failed read the position says nothing, so it is not checked.
        EXPECT_EQ(reader.GetRemaining(), 0u);
    }
    return light;
}

// The light source written as a stream of the version and read back.
Light WrittenAndRead(const LightingFixtureLightSource& light, std::uint32_t version)
{
    // Writing and reading get separate contexts of the same version, so the read cannot depend on
    // state left behind by the write.
    StreamingContext writing(version);
    ByteSink sink;
    EXPECT_TRUE(light.WriteStream(writing, sink.Writer()));
    StreamingContext reading(version);
    return ReadStream(sink.Bytes(), reading);
}

TEST(LightingFixtureLightSourceTest, ATreeWithoutKeysTakesTheDefaults)
{
    TreeNode node("LightSource");
    StreamingContext context;
    // Host part 2 is passed in because it differs from 0. The check below then shows that the
    // caller's value was taken and not a fixed default.
    Light light = ReadTree(node, context, 2);
    ASSERT_TRUE(light);
    EXPECT_FALSE(context.HasFailed());
    EXPECT_EQ(light->GetTypeId(), 0x30000);
    // Left open by the format, decided as 0.
    EXPECT_EQ(light->ApertureType, 0);
    EXPECT_EQ(light->Kind, 0);
    EXPECT_EQ(light->LampTechnology, 0);
    EXPECT_EQ(light->HostPartIndex, 2); // the caller's
    EXPECT_EQ(light->Location, 0);
    EXPECT_EQ(light->CustomLocationCenter, Vector3f(0, 0, 0));
    EXPECT_EQ(light->CustomLocationDirection, Vector3f(0, -1, 0));
    EXPECT_EQ(light->CustomLocationNormal, Vector3f(0, 0, 1));
    EXPECT_EQ(light->VideoResolutionWidth, 1920);
    EXPECT_EQ(light->VideoResolutionHeight, 1200);
    EXPECT_EQ(Of(light->RedColor), (Xyy{0.64007455f, 0.3299705f, 0.2126f}));
    EXPECT_EQ(Of(light->GreenColor), (Xyy{0.29999998f, 0.59999996f, 0.7152f}));
    EXPECT_EQ(Of(light->BlueColor), (Xyy{0.15001662f, 0.06000665f, 0.0722f}));
    // Without a WhiteColor or ColorTemperature key the white is the Planckian white of 6500 K.
    ExpectOnLocus(light->WhiteColor, 6500);
    EXPECT_EQ(ColorList(light->AuxiliaryColors), ColorList(DefaultAuxiliary));
    EXPECT_EQ(light->RgbModeModel, 0);
    EXPECT_EQ(light->ActiveOptics.Get(), -1);
    // An active index of -1 finds no optics, so the getter gives null and callers have to test for
    // it.
    EXPECT_EQ(light->GetActiveOptics(), nullptr);
    EXPECT_EQ(light->ApertureList.Count(), 0u);
}

TEST(LightingFixtureLightSourceTest, TheColourTemperatureGivesAPlanckianWhiteUnlessAWhiteIsStored)
{
    // The temperatures run from warm to cold, so an approximation that holds only in the middle of
    // the range fails at one end. Red stays at its default throughout, as the temperature affects
    // only the white.
    for (float kelvin : {2000.0f, 2700.0f, 3200.0f, 4500.0f, 5600.0f, 8000.0f, 10000.0f})
    {
        TreeNode node("LightSource");
        node.Float("ColorTemperature", kelvin);
        StreamingContext context;
        Light light = ReadTree(node, context);
        ASSERT_TRUE(light);
        ExpectOnLocus(light->WhiteColor, kelvin);
        EXPECT_EQ(Of(light->RedColor), (Xyy{0.64007455f, 0.3299705f, 0.2126f}));
    }
    // An explicit white wins, wherever it stands among the keys.
    for (bool whiteFirst : {false, true})
    {
        TreeNode node("LightSource");
        if (whiteFirst)
            node.Floats("WhiteColor", {0.3f, 0.31f, 0.9f});
        node.Float("ColorTemperature", 3200);
        if (!whiteFirst)
            node.Floats("WhiteColor", {0.3f, 0.31f, 0.9f});
        StreamingContext context;
        Light light = ReadTree(node, context);
        ASSERT_TRUE(light);
        // All three components are compared. The stored Y of 0.9 also shows that the white was not
        // rebuilt from 3200 K, which would have given a Y of 1.
        EXPECT_EQ(Of(light->WhiteColor), (Xyy{0.3f, 0.31f, 0.9f})) << whiteFirst;
    }
}

TEST(LightingFixtureLightSourceTest, ATreeReadsEveryKeyAndItsChildrenInOrder)
{
    LightSourceRecord record = FullRecord();
    // Elements of other names among the children are passed by.
    TreeNode node = TestFiles::LightSourceTree(record);
    // The foreign child carries a Cell key just as an aperture would. A reader that went by
    // content instead of element name would end up with a third aperture.
    node.Child("Unknown").Int("Cell", 9);
    StreamingContext context;
    // The caller passes host 0 while the record stores 2, so finding 2 below proves that the key
    // wins over the argument.
    Light light = ReadTree(node, context, 0);
    ASSERT_TRUE(light);
    EXPECT_FALSE(context.HasFailed());
    EXPECT_EQ(light->ApertureType, 9);
    EXPECT_EQ(light->Kind, 3);
    EXPECT_EQ(light->HostPartIndex, 2);
    EXPECT_EQ(light->Location, 2);
    EXPECT_EQ(light->CustomLocationCenter, Vector3f(0.01f, -0.2f, 0.03f));
    EXPECT_EQ(light->CustomLocationDirection, Vector3f(0, -0.6f, 0.8f));
    EXPECT_EQ(light->CustomLocationNormal, Vector3f(0, 0.8f, 0.6f));
    EXPECT_EQ(light->VideoResolutionWidth, 1280);
    EXPECT_EQ(light->VideoResolutionHeight, 720);
    EXPECT_EQ(Of(light->WhiteColor), *record.white);
    EXPECT_EQ(Of(light->RedColor), *record.red);
    EXPECT_EQ(Of(light->GreenColor), *record.green);
    EXPECT_EQ(Of(light->BlueColor), *record.blue);
    EXPECT_EQ(ColorList(light->AuxiliaryColors), *record.auxiliary);
    EXPECT_EQ(light->RgbModeModel, 1);
    EXPECT_EQ(light->LampTechnology, 1);
    EXPECT_EQ(AperturesOf(*light), record.apertures);
    EXPECT_EQ(NamesOf(*light), (std::vector<std::string>{"Narrow", "Wide"}));
    EXPECT_EQ(light->ActiveOptics.Get(), 1);
    ASSERT_NE(light->GetActiveOptics(), nullptr);
    // 30 is the minimum angle given to "Wide", so this confirms that index 1 leads to the second
    // optics and not merely to some optics.
    EXPECT_EQ(light->GetActiveOptics()->MinFieldHorizontalAngle, 30.0f);
    EXPECT_TRUE(light->Optics[0]->HasDistinctName);

    // An aperture without keys reads 0 everywhere.
    StreamingContext bare;
    const Tree empty = ParseTree(TreeNode("Aperture"));
    std::unique_ptr<Aperture> aperture(Aperture::ReadTree(bare, empty.get()));
    ASSERT_TRUE(aperture);
    EXPECT_EQ(aperture->Cell, 0u);
    EXPECT_EQ(aperture->Center.x, 0.0f);
    EXPECT_EQ(aperture->DimD, 0.0f);
}

// An element of another name gives null but leaves the context unfailed. The caller can therefore
// tell "not mine" from "broken" by looking at the context.
TEST(LightingFixtureLightSourceTest, ForeignElementsAreRefusedWithoutFailing)
{
    StreamingContext context;
    EXPECT_FALSE(ReadTree(TreeNode("Optics"), context));
    const Tree optics = ParseTree(TreeNode("Optics"));
    EXPECT_EQ(Aperture::ReadTree(context, optics.get()), nullptr);
    EXPECT_FALSE(context.HasFailed());
    // An aperture read after a failure is not made.
    const Tree aperture = ParseTree(TestFiles::ApertureTree({1, 0, 0, 1, 1, 0, 0}));
    // The aperture element itself is valid here, so only the failure flag can be the reason for
    // the null result.
    context.SetFailed();
    EXPECT_EQ(Aperture::ReadTree(context, aperture.get()), nullptr);
}

TEST(LightingFixtureLightSourceTest, TreeValuesOfTheWrongSizeFailTheRead)
{
    // Two bytes are too short for a 32-bit value and for three floats, so each of these keys must
    // be refused. AuxiliaryColors is not in the list because its length may vary; a part colour
    // there is dropped and does not fail the read.
    const std::vector<std::string> keys = {"ApertureType", "Kind", "HostPartIndex", "Location",
                                           "CustomLocationCenter", "VideoResolutionWidth", "ColorTemperature",
                                           "WhiteColor", "BlueColor", "RgbModeModel", "LampTechnology",
                                           "ActiveOptics"};
    for (const std::string& key : keys)
    {
        SCOPED_TRACE(key);
        TreeNode node("LightSource");
        node.Data(key, Bytes{1, 2});
        StreamingContext context;
        // Null together with a failed context marks damaged data, in contrast to a foreign
        // element, which gives null alone.
        EXPECT_FALSE(ReadTree(node, context));
        EXPECT_TRUE(context.HasFailed());
    }
    // A child that does not read fails the whole light source.
    for (const char* child : {"Aperture", "Optics"})
    {
        SCOPED_TRACE(child);
        // The record already holds good apertures and optics, and the bad child is added after
        // them. The read must give up the whole light source, not return the children that were
        // read before the failure.
        TreeNode node = TestFiles::LightSourceTree(FullRecord());
        node.Child(child).Data(std::string(child) == "Aperture" ? "Center" : "Rating", Bytes{1});
        StreamingContext context;
        EXPECT_FALSE(ReadTree(node, context));
        EXPECT_TRUE(context.HasFailed());
    }
}

TEST(LightingFixtureLightSourceTest, AuxiliaryColourBlocksKeepTheirWholeColours)
{
    struct Case
    {
        const char* what;
        std::vector<float> floats; // the block's content, 4 bytes each
        std::vector<Xyy> expected;
    };
    // A colour takes 12 bytes, and the number of colours is the block length divided by 12,
    // rounded down. Five floats are 20 bytes, which gives one colour and drops 8 bytes. A block
    // that is present replaces the caller's colours even when it holds no whole colour, so the
    // last two cases expect an empty list and not DefaultAuxiliary.
    const Case cases[] = {
        {"two colours", {0.5f, 0.4f, 1, 0.3f, 0.6f, 0.5f}, {{0.5f, 0.4f, 1}, {0.3f, 0.6f, 0.5f}}},
        {"a colour and a half", {0.5f, 0.4f, 1, 0.3f, 0.6f}, {{0.5f, 0.4f, 1}}},
        {"less than one colour", {0.5f, 0.4f}, {}},
        {"an empty block", {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TreeNode node("LightSource");
        node.Floats("AuxiliaryColors", c.floats);
        StreamingContext context;
        Light light = ReadTree(node, context);
        ASSERT_TRUE(light);
        EXPECT_EQ(ColorList(light->AuxiliaryColors), c.expected);
    }
}

TEST(LightingFixtureLightSourceTest, TheTreeWriterStoresTheCorrelatedTemperatureAndLosesTheRest)
{
    StreamingContext context(2020000001);
    LightSourceRecord record = FullRecord();
    // Type 11 is chosen because the tree form writes it as 0, which the expected layout and the
    // read back below both check.
    record.apertureType = 11;
    Light light = ReadStream(TestFiles::LightSourceStream(record, 2020000001), context);
    ASSERT_TRUE(light);
    Tree root(BlockTree::Create(u"LightingFixture", nullptr));
    BlockTree* element = light->WriteTree(context, root.get());
    ASSERT_NE(element, nullptr);
    EXPECT_FALSE(context.HasFailed());

    // The temperature stored is the one Little CMS finds for the white.
    float stored = 0;
    // GetDword copies the 32 bits of the key into a float, so the value compared is the one
    // stored, without any rounding through text.
    ASSERT_TRUE(element->GetDword(context, u"ColorTemperature", stored));
    const cmsCIExyY white = {0.44, 0.40, 1.0};
    double reference = 0;
    ASSERT_TRUE(cmsTempFromWhitePoint(&reference, &white));
    // Two methods of estimating a correlated temperature agree only roughly, so 1 per cent is
    // allowed. At 3000 K that would be 30 K.
    EXPECT_NEAR(stored, reference, reference * 0.01);

    // The element as the format's writer lays it out: type 11 as 0, no resolution, colours or colour model.
    LightSourceRecord expected = record;
    expected.apertureType = 0;
    expected.videoWidth = expected.videoHeight = std::nullopt;
    expected.white = expected.red = expected.green = expected.blue = std::nullopt;
    expected.auxiliary = std::nullopt;
    expected.rgbModeModel = std::nullopt;
    // The stored temperature was checked against Little CMS above, so it can be reused here. The
    // exact comparison below then covers the rest of the element without depending on the last bit
    // of the estimate.
    expected.colorTemperature = stored;
    // The writer stores the optics and the active index before the apertures.
    expected.apertures.clear();
    TreeNode layout = TestFiles::LightSourceTree(expected);
    // The apertures are cleared first and adopted one by one at the end, because the serialised
    // comparison is sensitive to the order of children.
    for (const ApertureRecord& a : record.apertures)
        layout.Adopt(TestFiles::ApertureTree(a));
    EXPECT_EQ(Serialised(*element), Serialised(*ParseTree(layout)));

    // Read back: what the tree form does not carry takes its default, the white comes from the temperature.
    Light back(LightingFixtureLightSource::ReadTree(context, element, nullptr, 0, Colors()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ApertureType, 0);
    EXPECT_EQ(back->Kind, 3);
    EXPECT_EQ(back->CustomLocationNormal, light->CustomLocationNormal);
    EXPECT_EQ(back->LampTechnology, 1);
    EXPECT_EQ(AperturesOf(*back), record.apertures);
    EXPECT_EQ(NamesOf(*back), NamesOf(*light));
    EXPECT_EQ(back->ActiveOptics.Get(), 1);
    // Lost by design:
    EXPECT_EQ(back->VideoResolutionWidth, 1920);
    EXPECT_EQ(back->VideoResolutionHeight, 1200);
    EXPECT_EQ(Of(back->RedColor), (Xyy{0.64007455f, 0.3299705f, 0.2126f}));
    EXPECT_EQ(Of(back->GreenColor), (Xyy{0.29999998f, 0.59999996f, 0.7152f}));
    EXPECT_EQ(Of(back->BlueColor), (Xyy{0.15001662f, 0.06000665f, 0.0722f}));
    // The read back passed an empty list as the caller's colours, so with no block in the tree
    // nothing is left. With DefaultAuxiliary it would have been that one colour.
    EXPECT_TRUE(back->AuxiliaryColors.IsEmpty());
    EXPECT_EQ(back->RgbModeModel, 0);
    // Only the temperature of the white survives the tree form. Its own x and y are replaced by
    // the point on the locus for that temperature.
    ExpectOnLocus(back->WhiteColor, stored);
}

TEST(LightingFixtureLightSourceTest, AWhiteWithoutTemperatureIsStoredAs6500)
{
    // Whites for which no correlated temperature can be found. They must give a fixed, usable
    // number, because the older stream layout has room only for a temperature and would otherwise
    // pass on a NaN or a meaningless value.
    const XyyColor whites[] = {
        {0.3f, 0.0f, 1.0f},   // y of 0: no chromaticity
        {0.0f, 0.0f, 0.0f},   // no light
        {0.68f, 0.31f, 1.0f}, // redder than the last isotemperature line
        {std::numeric_limits<float>::quiet_NaN(), 0.3f, 1.0f},
    };
    for (const XyyColor& white : whites)
    {
        Light light(LightingFixtureLightSource::CreateConverted(nullptr, 0, {}, 0, 0, white, Colors(), 0));
        ASSERT_TRUE(light);
        EXPECT_EQ(light->GetWhiteColorTemperature(), 6500.0f) << white.x << ", " << white.y;
        // Version 230000008 lies just below the one that stores colours, so the white goes through
        // the stream as a temperature. What comes back is a valid white at 6500 K even when the
        // source held NaN.
        Light back = WrittenAndRead(*light, 230000008);
        ASSERT_TRUE(back);
        ExpectOnLocus(back->WhiteColor, 6500);
    }
}

// A temperature that an older stream stores comes back as it was read, also near the ends of the locus where the
// correlated temperature of its Planckian white is a few kelvin off; a white changed since then writes its own.
TEST(LightingFixtureLightSourceTest, AStoredTemperatureIsWrittenBackAsItWasRead)
{
    // The value is given by its bits because the test demands exact equality. A rounded decimal
    // such as 1670.3 would become a neighbouring float and might miss the case.
    std::uint32_t bits = 0x44d0c927u; // about 1670.3 K, where the estimate is 3 K off
    float nearTheEnd = 0.0f;
    std::memcpy(&nearTheEnd, &bits, sizeof nearTheEnd);
    for (const float kelvin : {nearTheEnd, 1000.0f, 2700.5f, 3200.0f, 6500.0f, 24000.0f, 40000.0f})
    {
        SCOPED_TRACE(kelvin);
        LightSourceRecord record = FullRecord();
        record.apertureType = 0;
        record.colorTemperature = kelvin;
        StreamingContext context(230000008);
        Light light = ReadStream(TestFiles::LightSourceStream(record, 230000008), context);
        ASSERT_TRUE(light);
        // Exact equality is intended. An estimate made from the white would be off by a few kelvin
        // near the ends of the range, and repeated loading and saving would let the temperature
        // drift.
        EXPECT_EQ(light->GetWhiteColorTemperature(), kelvin);
        ByteSink sink;
        ASSERT_TRUE(light->WriteStream(context, sink.Writer()));
        // The whole stream is compared, so neither the temperature nor any field beside it may
        // change on the way through.
        EXPECT_EQ(sink.Bytes(), TestFiles::LightSourceStream(record, 230000008));
        // The clone has to take over the temperature that was read as well as the white. With the
        // white alone it could only offer an estimate.
        Light clone(light->Clone(nullptr));
        ASSERT_TRUE(clone);
        EXPECT_EQ(clone->GetWhiteColorTemperature(), kelvin);
    }
    StreamingContext context(230000008);
    LightSourceRecord record = FullRecord();
    record.apertureType = 0;
    record.colorTemperature = 3200.0f;
    Light light = ReadStream(TestFiles::LightSourceStream(record, 230000008), context);
    ASSERT_TRUE(light);
    // Once the white has been replaced, the temperature read earlier no longer describes it and
    // must not be returned.
    light->WhiteColor = LightingFixtureLightSource::PlanckianWhite(5600.0f);
    // 0.5 per cent of 5600 is 28 K, which allows for the error of the estimate but keeps the old
    // 3200 far outside.
    EXPECT_NEAR(light->GetWhiteColorTemperature(), 5600.0f, 5600 * 0.005);
    EXPECT_NE(light->GetWhiteColorTemperature(), 3200.0f);
}

TEST(LightingFixtureLightSourceTest, StreamsRoundTripOnEachSideOfEachGate)
{
    struct Case
    {
        std::uint32_t version;
        bool resolution, colors, rgbModel, type11;
    };
    // Versions stand on both sides of each gate: colours begin at 230000009, the RGB model at
    // 230000010, the resolution at 230000015 and type 11 at 230000024. Moving a gate by one
    // version makes a neighbouring row fail. The last row shows that the larger numbers of the
    // 2019 versions count as newer.
    const Case cases[] = {
        {220000007, false, false, false, false}, {230000008, false, false, false, false},
        {230000009, false, true, false, false},  {230000010, false, true, true, false},
        {230000014, false, true, true, false},   {230000015, true, true, true, false},
        {230000023, true, true, true, false},    {230000024, true, true, true, true},
        {2019000002, true, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        LightSourceRecord record = FullRecord();
        // The record starts with type 11 and falls back to 0 below its gate. Otherwise the bytes
        // written again at that version could not equal the bytes that were read.
        record.apertureType = 11;
        record.colorTemperature = 3200;
        if (!c.type11)
            record.apertureType = 0; // what the writers of these versions store for type 11
        const Bytes bytes = TestFiles::LightSourceStream(record, c.version);
        StreamingContext context(c.version);
        Light light = ReadStream(bytes, context);
        ASSERT_TRUE(light);
        EXPECT_FALSE(context.HasFailed());
        EXPECT_EQ(light->ApertureType, c.type11 ? 11 : 0);
        EXPECT_EQ(light->Kind, 3);
        EXPECT_EQ(light->CustomLocationDirection, Vector3f(0, -0.6f, 0.8f));
        // A field that the version does not store takes its default: 1920 by 1200 for the
        // resolution, as in a tree without keys.
        EXPECT_EQ(light->VideoResolutionWidth, c.resolution ? 1280 : 1920);
        EXPECT_EQ(light->VideoResolutionHeight, c.resolution ? 720 : 1200);
        if (c.colors)
        {
            EXPECT_EQ(Of(light->WhiteColor), *record.white);
            EXPECT_EQ(Of(light->BlueColor), *record.blue);
            EXPECT_EQ(ColorList(light->AuxiliaryColors), *record.auxiliary);
        }
        else
        {
            // Below the colour gate the stream holds a temperature in place of the colours. The
            // white is computed from it, the primaries take their defaults and the auxiliary
            // colours come from the caller.
            ExpectOnLocus(light->WhiteColor, 3200);
            EXPECT_EQ(Of(light->BlueColor), (Xyy{0.15001662f, 0.06000665f, 0.0722f}));
            EXPECT_EQ(ColorList(light->AuxiliaryColors), ColorList(DefaultAuxiliary));
        }
        EXPECT_EQ(light->RgbModeModel, c.rgbModel ? 1 : 0);
        EXPECT_EQ(light->LampTechnology, 1);
        EXPECT_EQ(AperturesOf(*light), record.apertures);
        EXPECT_EQ(NamesOf(*light), (std::vector<std::string>{"Narrow", "Wide"}));
        EXPECT_EQ(light->ActiveOptics.Get(), 1);

        // Written at the same version: the same bytes, except that a temperature is the correlated temperature
        // of the white it made.
        LightSourceRecord again = record;
        // With stored colours the record is expected back unchanged. With a temperature the
        // expected bytes take the value the light source reports, which must lie within 0.5 per
        // cent, or 16 K, of 3200.
        if (!c.colors)
        {
            again.colorTemperature = light->GetWhiteColorTemperature();
            EXPECT_NEAR(light->GetWhiteColorTemperature(), 3200.0f, 3200 * 0.005);
        }
        ByteSink sink;
        ASSERT_TRUE(light->WriteStream(context, sink.Writer()));
        EXPECT_EQ(sink.Bytes(), TestFiles::LightSourceStream(again, c.version));
    }
    // Type 11 written for a version below the gate is stored as 0.
    StreamingContext newest(230000024);
    LightSourceRecord record = FullRecord();
    record.apertureType = 11;
    Light light = ReadStream(TestFiles::LightSourceStream(record, 230000024), newest);
    ASSERT_TRUE(light);
    // Reading at 230000024 keeps type 11, so the 0 found after writing at 230000023 comes from the
    // writer and not from the first read.
    Light back = WrittenAndRead(*light, 230000023);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ApertureType, 0);
}

TEST(LightingFixtureLightSourceTest, StreamAuxiliaryCountsOfNoneOrPartColours)
{
    struct Case
    {
        const char* what;
        std::vector<Xyy> stored;
        std::uint32_t byteCount;
        std::vector<float> tail; // bytes stated but not whole colours
        std::vector<Xyy> expected;
    };
    // The count is in bytes, not colours. 20 bytes give one colour, and the remaining 8 must be
    // skipped. Only a count of 0 keeps the caller's colours: a count of 4 holds no whole colour
    // but still replaces them with an empty list, unlike an empty block in the tree form, which
    // also clears them.
    const Case cases[] = {
        {"a count of 0 keeps the caller's colours", {}, 0, {}, {{0.55f, 0.43f, 0.3f}}},
        {"one colour", {{0.5f, 0.4f, 1}}, 12, {}, {{0.5f, 0.4f, 1}}},
        {"one colour and 8 bytes", {{0.5f, 0.4f, 1}}, 20, {0.3f, 0.6f}, {{0.5f, 0.4f, 1}}},
        {"4 bytes only", {}, 4, {0.3f}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LightSourceRecord record = FullRecord();
        record.auxiliary = c.stored;
        record.auxiliaryByteCount = c.byteCount;
        Bytes bytes = TestFiles::LightSourceStream(record, 2019000002);
        // The stated bytes beyond the whole colours go right after them.
        TestFiles::ByteWriter tail;
        for (float f : c.tail)
            tail.F32(f);
        // The offset adds up what precedes the colours: four 4-byte values, three vectors of 12
        // bytes, 8 bytes of resolution, four colours of 12 bytes and the 4-byte count. That is 112
        // bytes, or 124 after one stored colour. It holds only for versions that store both
        // resolution and colours.
        const std::size_t colorsEnd = 4 * 4 + 3 * 12 + 8 + 4 * 12 + 4 + 12 * c.stored.size();
        bytes.insert(bytes.begin() + std::ptrdiff_t(colorsEnd), tail.Data().begin(), tail.Data().end());
        StreamingContext context(2019000002);
        Light light = ReadStream(bytes, context);
        ASSERT_TRUE(light);
        // If the reader did not step over the tail, the RGB model would be read from the bits of
        // 0.3 and the apertures after it would be shifted as well.
        EXPECT_EQ(ColorList(light->AuxiliaryColors), c.expected);
        // What follows the colours is read in its place.
        EXPECT_EQ(light->RgbModeModel, 1);
        EXPECT_EQ(AperturesOf(*light), record.apertures);
    }
}

TEST(LightingFixtureLightSourceTest, ABrokenStreamGivesNoLightSourceAndFailsTheContext)
{
    const Bytes whole = TestFiles::LightSourceStream(FullRecord(), 2019000002);
    // The stream is cut at each length from 0 to one byte short of the whole, so the end falls
    // inside and between fields, including within the nested optics. None of these may yield a
    // partly filled light source.
    for (std::size_t length = 0; length < whole.size(); ++length)
    {
        StreamingContext context(2019000002);
        const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(length));
        auto reader = Reader(cut);
        EXPECT_EQ(LightingFixtureLightSource::ReadStream(context, reader, nullptr, Colors()), nullptr) << length;
        EXPECT_TRUE(context.HasFailed()) << length;
    }
    // Counts beyond the bytes left.
    struct Case
    {
        const char* what;
        std::uint32_t auxiliaryBytes, apertures, optics;
    };
    // The counts are chosen to overflow simple 32-bit checks. 0xFFFFFFF4 plus 12 wraps to 0, and
    // 0x40000000 times 4 is 2^32, which also wraps to 0. A reader has to compare the count with
    // the bytes left before it reserves memory or loops.
    const Case cases[] = {
        {"auxiliary colours", 0xFFFFFFF4u, 0, 0},
        {"apertures", 0, 0x40000000u, 0},
        {"optics", 0, 0, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LightSourceRecord record = FullRecord();
        // The lists are emptied so that each count is 0 and no elements follow it. This gives the
        // end of the stream a fixed layout, on which the offsets below rely.
        record.auxiliary = std::vector<Xyy>{};
        record.auxiliaryByteCount = c.auxiliaryBytes;
        record.apertures.clear();
        record.optics.clear();
        Bytes bytes = TestFiles::LightSourceStream(record, 2019000002);
        // Patch the counts in place: apertures and optics are the last two counts before the active index.
        const std::size_t opticsAt = bytes.size() - 8;
        // The last 12 bytes are the aperture count, the optics count and the active index, 4 bytes
        // each, so the two counts begin 12 and 8 bytes before the end.
        const std::size_t aperturesAt = bytes.size() - 12;
        // Writes the value with its lowest byte first, so 0x40000000 is stored as 00 00 00 40.
        auto put = [&bytes](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                bytes[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
        };
        if (c.apertures)
            put(aperturesAt, c.apertures);
        if (c.optics)
            put(opticsAt, c.optics);
        StreamingContext context(2019000002);
        auto reader = Reader(bytes);
        EXPECT_EQ(LightingFixtureLightSource::ReadStream(context, reader, nullptr, Colors()), nullptr);
        EXPECT_TRUE(context.HasFailed());
    }
}

TEST(LightingFixtureLightSourceTest, TheActiveOpticsIndexIsNormalisedOnlyWhenThereAreOptics)
{
    struct Case
    {
        int optics;
        std::int32_t stored, read;
        bool found;
    };
    // Only -1 is changed, and only when there are optics: it becomes 0 and selects the first.
    // Other values out of range, such as 2 or -3 with two optics, are kept as read and simply find
    // nothing, so an index must not be used without the getter or a range check.
    const Case cases[] = {
        {0, -1, -1, false}, {2, -1, 0, true}, {2, 1, 1, true}, {2, 2, 2, false}, {2, -3, -3, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.optics) + " optics, index " + std::to_string(c.stored));
        LightSourceRecord record = FullRecord();
        record.optics.resize(std::size_t(c.optics), NamedOptics("A", 10));
        record.activeOptics = c.stored;
        // The same cases run through the tree and the stream, since both readers have to apply the
        // same rule to the index.
        for (int form = 0; form < 2; ++form)
        {
            StreamingContext context(2019000002);
            Light light = form == 0 ? ReadTree(TestFiles::LightSourceTree(record), context)
                                    : ReadStream(TestFiles::LightSourceStream(record, 2019000002), context);
            ASSERT_TRUE(light) << form;
            EXPECT_EQ(light->ActiveOptics.Get(), c.read) << form;
            EXPECT_EQ(light->GetActiveOptics() != nullptr, c.found) << form;
            if (c.found)
            {
                EXPECT_EQ(light->GetActiveOptics(), light->Optics[std::size_t(c.read)]) << form;
            }
        }
    }
}

TEST(LightingFixtureLightSourceTest, OpticsNamesAreDistinctWhenNoOtherOpticsBearsThem)
{
    struct Case
    {
        std::vector<std::optional<std::string>> names;
        std::vector<bool> distinct;
    };
    // A name counts as distinct only if there is more than one optics and no other has the same
    // name, so a lone "Wide" is not marked. Optics without a name do not count as sharing one: two
    // of them are both distinct.
    const Case cases[] = {
        {{"Wide"}, {false}},
        {{"Wide", "Narrow"}, {true, true}},
        {{"Wide", "Wide"}, {false, false}},
        {{"Wide", "Wide", "Narrow"}, {false, false, true}},
        {{std::nullopt, std::nullopt}, {true, true}},
        {{std::nullopt, "Wide", "Wide"}, {true, false, false}},
    };
    for (const Case& c : cases)
    {
        LightSourceRecord record;
        for (const auto& name : c.names)
            record.optics.push_back(NamedOptics(name, 10));
        StreamingContext context;
        Light light = ReadTree(TestFiles::LightSourceTree(record), context);
        ASSERT_TRUE(light);
        std::vector<bool> distinct;
        // The flag is read from the optics but depends on the siblings, so it can only be settled
        // once the light source knows its whole list.
        for (const LightingFixtureOptics* optics : light->Optics)
            distinct.push_back(optics->HasDistinctName);
        EXPECT_EQ(distinct, c.distinct) << c.names.size();
    }
}

TEST(LightingFixtureLightSourceTest, ACloneCopiesTheFieldsAndClonesTheOptics)
{
    struct Case
    {
        int optics;
        std::int32_t index, cloned;
    };
    // Cloning applies the same rule as reading: an index of -1 becomes 0 when there are optics and
    // stays -1 when there are none.
    const Case cases[] = {{2, 1, 1}, {2, -1, 0}, {0, -1, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        LightSourceRecord record = FullRecord();
        record.optics.resize(std::size_t(c.optics), NamedOptics("A", 10));
        StreamingContext context(2019000002);
        Light source = ReadStream(TestFiles::LightSourceStream(record, 2019000002), context);
        ASSERT_TRUE(source);
        // The index is set after the read because the reader has already turned -1 into 0. Without
        // this line the second case would never hand -1 to Clone.
        source->ActiveOptics.Set(c.index, false);
        // The document is declared before the clone that refers to it. Locals are destroyed in
        // reverse order, so the clone goes first and does not outlive its document.
        Document target;
        Light copy(source->Clone(&target));
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->GetDocument(), &target);
        EXPECT_EQ(copy->ActiveOptics.Get(), c.cloned);
        ASSERT_EQ(copy->Optics.GetCount(), source->Optics.GetCount());
        for (std::size_t i = 0; i < copy->Optics.GetCount(); ++i)
        {
            // Each optics must be a new object that belongs to the target document. A shared
            // pointer would tie the clone to the source's lifetime.
            EXPECT_NE(copy->Optics[i], source->Optics[i]);
            EXPECT_EQ(copy->Optics[i]->GetDocument(), &target);
            EXPECT_TRUE(copy->Optics[i]->Name == source->Optics[i]->Name);
        }
        EXPECT_EQ(AperturesOf(*copy), AperturesOf(*source));
        ByteSink a, b;
        StreamingContext writing(2019000002);
        // The clone may hold 0 where the source holds -1. Giving it the source's index removes
        // this one intended difference, so the streams can be compared byte by byte.
        copy->ActiveOptics.Set(source->ActiveOptics.Get(), false);
        ASSERT_TRUE(source->WriteStream(writing, a.Writer()));
        ASSERT_TRUE(copy->WriteStream(writing, b.Writer()));
        EXPECT_EQ(a.Bytes(), b.Bytes());
    }
}

TEST(LightingFixtureLightSourceTest, AConvertedLightSourceTakesTheDefaultsBesideItsColours)
{
    LightingFixtureLightSource::Apertures apertures;
    // The list takes over the new aperture and must be the only one to free it, so the light
    // source has to make its own copy.
    apertures.AppendOwned(new Aperture(2, {0.1f, 0}, 0.05f, 0, 0, 0));
    const Colors auxiliary = MakeColors({{0.5f, 0.45f, 0.2f}, {0.4f, 0.5f, 0.6f}});
    Document document;
    // The two numbers after the apertures are the kind and the host part, and the last argument is
    // the lamp technology. They are plain integers side by side, so swapping them compiles; the
    // different values 3, 1 and 2 let the checks below notice it.
    Light light(LightingFixtureLightSource::CreateConverted(&document, 3, apertures, 1, 2,
                                                            XyyColor{0.45f, 0.41f, 1}, auxiliary, 1));
    ASSERT_TRUE(light);
    EXPECT_EQ(light->ApertureType, 3);
    EXPECT_EQ(light->Kind, 1);
    EXPECT_EQ(light->HostPartIndex, 2);
    EXPECT_EQ(light->LampTechnology, 1);
    EXPECT_EQ(Of(light->WhiteColor), (Xyy{0.45f, 0.41f, 1}));
    EXPECT_EQ(ColorList(light->AuxiliaryColors), ColorList(auxiliary));
    EXPECT_EQ(light->Location, 0);
    EXPECT_EQ(light->CustomLocationDirection, Vector3f(0, -1, 0));
    EXPECT_EQ(light->CustomLocationNormal, Vector3f(0, 0, 1));
    EXPECT_EQ(light->VideoResolutionWidth, 1920);
    EXPECT_EQ(light->VideoResolutionHeight, 1200);
    EXPECT_EQ(Of(light->GreenColor), (Xyy{0.29999998f, 0.59999996f, 0.7152f}));
    EXPECT_EQ(light->RgbModeModel, 0);
    EXPECT_EQ(light->ActiveOptics.Get(), -1);
    // The apertures were copied, not taken.
    ASSERT_EQ(light->ApertureList.Count(), 1u);
    // Compares the pointers and not the contents: different addresses mean that the light source
    // does not depend on the caller's list.
    EXPECT_NE(*light->ApertureList.begin(), *apertures.begin());
}

TEST(LightingFixtureLightSourceTest, ApertureExtentsAndAreasByFamily)
{
    constexpr float Pi = 3.14159265f;
    struct Case
    {
        std::int32_t type;
        Aperture aperture;
        float width, height, area;
    };
    // The extent is symmetric about the origin: twice the distance of the centre plus the size. A
    // circle 0.05 wide at x 0.1 gives 2 * 0.1 + 0.05 = 0.25, while its height stays 0.05. A 90
    // degree sector between diameters 0.1 and 0.3 has a quarter of the ring's area but the full
    // extent of 0.3. Types without a known shape give 0. Dimensions such as 9 or 7 are filler that
    // the type must ignore.
    const Case cases[] = {
        {0, Aperture(1, {0.1f, 0}, 0.05f, 9, 9, 9), 0.25f, 0.05f, Pi * 0.025f * 0.025f},
        {11, Aperture(1, {0, -0.1f}, 0.2f, 0, 0, 0), 0.2f, 0.4f, Pi * 0.01f},
        {5, Aperture(1, {-0.1f, 0.1f}, 0.2f, 0.1f, 7, 7), 0.4f, 0.3f, 0.02f},
        {9, Aperture(1, {0, 0}, 0.1f, 0.3f, 0, 90), 0.3f, 0.3f, 0.25f * Pi * (0.0225f - 0.0025f)},
        // A sector beyond a full turn counts as the full ring.
        {10, Aperture(1, {0, 0}, 0.1f, 0.3f, 45, 500), 0.3f, 0.3f, Pi * (0.0225f - 0.0025f)},
        // A line is 0.5 high and counts its length.
        {21, Aperture(1, {0.5f, 0}, 2.0f, 3, 3, 3), 3.0f, 1.0f, 2.0f},
        {13, Aperture(1, {0.5f, 0.5f}, 2.0f, 2, 2, 2), 0.0f, 0.0f, 0.0f},
        {-1, Aperture(1, {0.5f, 0.5f}, 2.0f, 2, 2, 2), 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        const auto extent = c.aperture.GetExtent(c.type);
        EXPECT_NEAR(extent.x, c.width, 1e-6f);
        EXPECT_NEAR(extent.y, c.height, 1e-6f);
        EXPECT_NEAR(c.aperture.GetArea(c.type), c.area, 1e-6f);
    }
    // Cells count from 1; 0 is cell 1.
    for (auto [cell, index] : {std::pair{0u, 0u}, {1u, 0u}, {2u, 1u}, {300u, 299u}})
        EXPECT_EQ(Aperture(cell, {}, 0, 0, 0, 0).GetCellIndex(), index) << cell;
    LightSourceRecord record;
    // The highest cell stands in the middle, so taking the last aperture's cell would give 3, as
    // would counting the apertures. Only a true maximum gives 7.
    record.apertures = {{0, 0, 0, 1, 1, 0, 0}, {7, 0, 0, 1, 1, 0, 0}, {3, 0, 0, 1, 1, 0, 0}};
    StreamingContext context;
    Light light = ReadTree(TestFiles::LightSourceTree(record), context);
    ASSERT_TRUE(light);
    EXPECT_EQ(light->GetHighestCell(), 7u);
}

TEST(LightingFixtureLightSourceTest, KindsDecideTheBeamAndItsCells)
{
    struct Case
    {
        std::int32_t kind, beamKind;
        bool perCell, media, throwRatio, throwsLight;
    };
    // The beam kind is not the kind itself: 3 maps to 4 and 4 maps to 3. Kind 4 is the one that
    // throws no light although it shows media, and kind 2 is the only one to use a throw ratio.
    // Unknown kinds such as 5 and -1 behave like kind 1.
    const Case cases[] = {
        {0, 0, false, false, false, true}, {1, 1, false, false, false, true}, {2, 2, true, true, true, true},
        {3, 4, true, false, false, true},  {4, 3, true, true, false, false},  {5, 1, false, false, false, true},
        {-1, 1, false, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(LightingFixtureLightSource::GetBeamKind(c.kind), c.beamKind);
        EXPECT_EQ(LightingFixtureLightSource::HasPerCellApertures(c.kind), c.perCell);
        EXPECT_EQ(LightingFixtureLightSource::ShowsMediaStream(c.kind), c.media);
        EXPECT_EQ(LightingFixtureLightSource::UsesThrowRatio(c.kind), c.throwRatio);
        EXPECT_EQ(LightingFixtureLightSource::CanThrowLight(c.kind), c.throwsLight);
    }
    Light light(LightingFixtureLightSource::CreateConverted(nullptr, 0, {}, 0, 0, {}, Colors(), 0));
    ASSERT_TRUE(light);
    // The default resolution gives 1920 / 1200 = 1.6.
    EXPECT_FLOAT_EQ(light->GetAspectRatio(), 1.6f);
    light->VideoResolutionHeight = 0;
    // A height of 0 gives a ratio of 1, so callers never receive the result of a division by zero.
    EXPECT_EQ(light->GetAspectRatio(), 1.0f);
}

} // namespace

namespace
{

using Model::Base::LightingFixtureBody;

// Makes a housing without document or parent, placed at (0, 0.1, 0.2). The offset differs on y and
// z, so a result that ignores it or swaps the axes does not match. The aperture width of 0.1 sets
// the emitter sizes in the last test.
std::unique_ptr<LightingFixtureBody> Housing(std::int32_t shape, float width, float height)
{
    LightingFixtureBody::Values values;
    values.Shape = shape;
    values.Width = width;
    values.Height = height;
    values.Length = 0.4f;
    values.ApertureWidth = 0.1f;
    return std::unique_ptr<LightingFixtureBody>(
        LightingFixtureBody::Create(nullptr, nullptr, Vector3f(0, 0.1f, 0.2f), 0, values));
}

TEST(LightingFixtureLightSourceTest, TheBeamLeavesJustOutsideItsPlaceOnTheHousing)
{
    // A box housing centred on its origin (0, 0.1, 0.2), 0.4 long: front point y -0.1, rear point y 0.3.
    const auto housing = Housing(320, 0.2f, 0.3f);
    ASSERT_TRUE(housing);
    struct Case
    {
        std::int32_t location;
        bool placed;
        Vector3f origin, direction, up;
    };
    // The beam starts 0.002 outside the surface, which keeps its origin off the housing. At the
    // front that is -0.1 - 0.002 = -0.102, at the rear 0.3 + 0.002 = 0.302. For the custom place
    // the step follows the direction: 0.002 * (0, -0.8, 0.6) = (0, -0.0016, 0.0012), added to (1,
    // 2, 3). There the normal serves as up, and the housing's offset plays no part.
    const Case cases[] = {
        {0, true, {0, -0.102f, 0.2f}, {0, -1, 0}, {0, 0, -1}},
        {1, true, {0, 0.302f, 0.2f}, {0, 1, 0}, {0, 0, -1}},
        {2, true, {1.0f, 2.0f - 0.0016f, 3.0f + 0.0012f}, {0, -0.8f, 0.6f}, {0, 0.6f, 0.8f}},
        {3, false, {}, {}, {}},
        {-1, false, {}, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.location);
        Light light(LightingFixtureLightSource::CreateConverted(nullptr, 0, {}, 0, 0, {}, Colors(), 0));
        ASSERT_TRUE(light);
        light->Location = c.location;
        light->CustomLocationCenter = Vector3f(1, 2, 3);
        light->CustomLocationDirection = Vector3f(0, -0.8f, 0.6f);
        light->CustomLocationNormal = Vector3f(0, 0.6f, 0.8f);
        // The placement is filled with 9s so that a refused location can be seen to leave it
        // untouched. Callers must rely on the returned bool, as the old contents stay in place.
        LightingFixtureLightSource::ExitPlacement placement{{9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
        ASSERT_EQ(light->GetExitPlacement(housing.get(), placement), c.placed);
        const LightingFixtureLightSource::ExitPlacement expected =
            c.placed ? LightingFixtureLightSource::ExitPlacement{c.origin, c.direction, c.up}
                     : LightingFixtureLightSource::ExitPlacement{{9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
        for (auto [got, want] : {std::pair{placement.Origin, expected.Origin}, {placement.Direction, expected.Direction},
                                 {placement.Up, expected.Up}})
        {
            EXPECT_NEAR(got.x, want.x, 1e-6f);
            EXPECT_NEAR(got.y, want.y, 1e-6f);
            EXPECT_NEAR(got.z, want.z, 1e-6f);
        }
        // Without a housing only the custom place is known.
        EXPECT_EQ(light->GetExitPlacement(nullptr, placement), c.location == 2);
    }
}

TEST(LightingFixtureLightSourceTest, BoxHousingsGiveTheirEmitterASize)
{
    struct Case
    {
        std::int32_t shape;
        float width, height;
        Vector3f size;
    };
    // For the box shapes 320 to 322 the emitter is as wide as the aperture, and its depth keeps
    // the proportions of the housing: 0.1 * 0.3 / 0.2 = 0.15 and 0.1 * 0.1 / 0.4 = 0.025. A
    // housing of width 0 gives a depth of 0 instead of a division by zero. The shapes 300 and 1
    // have no size here.
    const Case cases[] = {
        {320, 0.2f, 0.3f, {0.1f, 0, 0.15f}}, {321, 0.4f, 0.1f, {0.1f, 0, 0.025f}}, {322, 0.2f, 0.2f, {0.1f, 0, 0.1f}},
        {322, 0.0f, 0.2f, {0.1f, 0, 0}},     {300, 0.2f, 0.3f, {0, 0, 0}},         {1, 0.2f, 0.3f, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shape);
        const auto housing = Housing(c.shape, c.width, c.height);
        ASSERT_TRUE(housing);
        const Vector3f size = LightingFixtureLightSource::GetEmitterSize(housing.get());
        EXPECT_NEAR(size.x, c.size.x, 1e-6f);
        EXPECT_EQ(size.y, 0.0f);
        EXPECT_NEAR(size.z, c.size.z, 1e-6f);
    }
    // Without a housing the size is zero, the same answer as for a shape that is not a box, so
    // callers need no separate null check.
    EXPECT_EQ(LightingFixtureLightSource::GetEmitterSize(nullptr), Vector3f(0, 0, 0));
}

} // namespace
