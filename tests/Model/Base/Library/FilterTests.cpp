/*
 * Pins down how a filter's colour is held, converted and saved, and how the filter around it is
 * compared, cloned, read and written. Expected colours come largely from outside the program:
 * colord's tables, Little CMS, OpenEXR's matrix and values worked out with colorspacious. The
 * storage tests run records from the test-file writers through the program's readers, compare the
 * fields, and in several cases write them back. Which colour form is stored depends on the library
 * scheme revision in trees and on the stream version in streams. Helpers in the anonymous
 * namespace build filters, run them through memory streams and compare colours.
 */
#include "Model/Base/Library/Filter.h"
#include "Model/Base/Library/Gobo.h"
#include "Model/Base/Project/Project.h"

#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/Types/Colorimetry.h"
#include "Model/Base/LibraryTesting.h"
#include "Model/Base/ProjectTesting.h"
#include "Model/Base/RenderColourReference.h"
#include "Support/ColordTables.h"
#include "Support/EveryCut.h"
#include "testfiles/LibraryRecords.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::Types::AcesCgColor;
using Core::Types::Color;
using Core::Types::String;
using Core::Types::Uuid;
using Core::Types::Composite::Vector3f;
using TestFiles::Bytes;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Infinity = std::numeric_limits<float>::infinity();

using LibraryTesting::ChildNames;
using LibraryTesting::LibraryIdentifier;
using LibraryTesting::ToBytes;

// Filters made for a project keep a plain pointer to it, so each test declares the project before
// its filters and it is destroyed after them.
std::unique_ptr<Project> NewProject()
{
    return Project::Create(nullptr);
}

// Only the colour is set; the texts, frosts and library identity keep their defaults. Tests that
// look at nothing but colour pass a null document.
std::unique_ptr<Filter> MakeFilter(Document* document, const FilterColor& colour)
{
    auto filter = std::make_unique<Filter>(document);
    filter->Color.Set(colour, false);
    return filter;
}

// The version picks the colour layout: four packed bytes below Filter::VersionXyyColor, floats
// from there on.
Bytes WriteStream(const Filter& filter, std::uint32_t version)
{
    return LibraryTesting::StreamBytes(filter, version);
}

// Without the last argument the read is expected to succeed and a failed context is reported here.
// A caller that expects failure passes a context, which receives a copy of the one used, so its
// own version is overwritten by the version argument.
std::unique_ptr<Filter> ReadStream(const Bytes& bytes, std::uint32_t version, Document* document,
                                   StreamingContext* failed = nullptr)
{
    Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    StreamingContext context(version);
    std::unique_ptr<Filter> filter(Filter::ReadStream(context, reader, document));
    if (failed)
        *failed = context;
    else
        EXPECT_FALSE(context.HasFailed());
    return filter;
}

// The tolerance covers x, y and Y, while the temperature must always match exactly. A tolerance of
// 0 asks for the very same floats, and is used where values are stored unchanged or both sides
// come from the same conversion.
void ExpectColour(const FilterColor& actual, float x, float y, float Y, float kelvin, float tolerance,
                  const std::string& what)
{
    EXPECT_NEAR(actual.x, x, tolerance) << what;
    EXPECT_NEAR(actual.y, y, tolerance) << what;
    EXPECT_NEAR(actual.Y, Y, tolerance) << what;
    EXPECT_EQ(actual.ReferenceTemperature, kelvin) << what;
}

// Rejects infinities as well as NaN in each component.
bool Finite(const AcesCgColor& c)
{
    return std::isfinite(c.red) && std::isfinite(c.green) && std::isfinite(c.blue);
}

// XYZ at Y = 1 of the Planckian white, as a Little CMS value.
cmsCIEXYZ White(float kelvin)
{
    // The white comes as x and y only, so it is scaled to Y = 1 by dividing by y. For example x =
    // 0.3 and y = 0.3 give X = 1 and Z = 0.4 / 0.3 = 1.333. The casts and the 1.0 keep the
    // arithmetic in double, as Little CMS takes doubles.
    const Core::Types::XyyColor white = Core::Types::Colorimetry::ColorTemperatureToChromaticity(kelvin);
    return cmsCIEXYZ{double(white.x) / white.y, 1.0, (1.0 - white.x - white.y) / white.y};
}

} // namespace

// Ties the default constants to measured data, so that a mistyped digit shows up even though code
// and test share the same literals.
TEST(FilterColorTest, DefaultIsTheD65WhiteOfAClearFilter)
{
    const FilterColor colour;
    EXPECT_FLOAT_EQ(colour.x, 0.31272662f);
    EXPECT_FLOAT_EQ(colour.y, 0.32902312f);
    EXPECT_EQ(colour.Y, 1.0f);
    EXPECT_EQ(colour.ReferenceTemperature, 6504.0f);

    // The D65 spectrum of colord's illuminant table integrated with its CIE 1931 2-degree functions.
    ASSERT_EQ(ColordTables::IlluminantD65().sets.size(), 1u) << "colord-data provides the D65 table";
    // The assertion above has to come first: without the table the integration would have nothing
    // to work on, and the message names the data package needed.
    const Vector3f d65 = ColordTables::IntegrateD65();
    // Chromaticity is each of X and Y divided by the sum of all three, which drops the overall
    // scale of the integration. The tolerance allows for the table's steps and rounding.
    const float sum = d65.x + d65.y + d65.z;
    EXPECT_NEAR(colour.x, d65.x / sum, 2e-5f);
    EXPECT_NEAR(colour.y, d65.y / sum, 2e-5f);

    // A filter made without a document starts from the same default colour, has no frost, and
    // belongs to no library entry: nil identifier, scheme revision 0.
    const Filter filter(nullptr);
    EXPECT_EQ(filter.Color.Get().x, colour.x);
    EXPECT_EQ(filter.Color.Get().y, colour.y);
    EXPECT_EQ(filter.Color.Get().Y, 1.0f);
    EXPECT_EQ(filter.Color.Get().ReferenceTemperature, 6504.0f);
    EXPECT_EQ(filter.HorizontalFrost.Get(), 0.0f);
    EXPECT_EQ(filter.VerticalFrost.Get(), 0.0f);
    EXPECT_TRUE(filter.LibraryIdentifier.IsNil());
    EXPECT_EQ(filter.LibrarySchemeRevision, 0u);
}

// Red shows how the rows come about: the first matrix column is 0.4124, 0.2126, 0.0193 with the
// sum 0.6443, so x = 0.4124 / 0.6443 = 0.640075 and y = 0.2126 / 0.6443 = 0.329970. Y is the
// middle entry itself.
TEST(FilterColorTest, FromSRGBGivesTheChromaticityOfTheSrgbMatrix)
{
    struct Row
    {
        std::uint8_t red, green, blue;
        float x, y, Y;
    };
    // The columns and rows of the 4-digit sRGB matrix; mid grey decodes to 0.2158605.
    const Row rows[] = {
        {255, 0, 0, 0.640075f, 0.329970f, 0.2126f},
        {0, 255, 0, 0.3f, 0.6f, 0.7152f},
        {0, 0, 255, 0.150017f, 0.060007f, 0.0722f},
        {255, 255, 255, 0.312716f, 0.329002f, 1.0f},
        {128, 128, 128, 0.312716f, 0.329002f, 0.2158605f},
        // Black has no chromaticity: it keeps the default white's with no luminance.
        {0, 0, 0, FilterColor::DefaultX, FilterColor::DefaultY, 0.0f},
    };
    for (const Row& row : rows)
    {
        const std::string what =
            std::to_string(row.red) + " " + std::to_string(row.green) + " " + std::to_string(row.blue);
        // Bytes and floats must agree, so each row goes through both entry points. The two
        // temperatures differ on purpose: the temperature is only stored beside the colour, and x,
        // y and Y come out the same for 6504 and 3200.
        ExpectColour(FilterColor::FromSRGBBytes(row.red, row.green, row.blue, 6504), row.x, row.y, row.Y, 6504, 2e-6f,
                     what);
        ExpectColour(FilterColor::FromSRGB(row.red / 255.0f, row.green / 255.0f, row.blue / 255.0f, 3200), row.x, row.y,
                     row.Y, 3200, 2e-6f, what);
    }
}

// Conversions divide by y, so a zero, tiny or non-finite input could spread infinities or NaN into
// rendering. These rows fix which inputs count as black and require finite results from the
// others.
TEST(FilterColorTest, ColoursWithoutLuminanceOrChromaticityAreBlackEverywhere)
{
    struct Row
    {
        FilterColor colour;
        bool black;
    };
    // The row with y = 1e-38 and Y = 1e30 has finite fields, but Y / y is about 1e68, far beyond a
    // float, so it counts as black. An unusable reference temperature alone does not make a colour
    // black.
    const Row rows[] = {
        {FilterColor(0.3f, 0.0f, 1.0f, 6504), true},
        {FilterColor(0.3f, 0.3f, 0.0f, 6504), true},
        {FilterColor(0.0f, 0.0f, 0.0f, 6504), true},
        {FilterColor(NaN, 0.3f, 1.0f, 6504), true},
        {FilterColor(0.3f, NaN, 1.0f, 6504), true},
        {FilterColor(0.3f, 0.3f, NaN, 6504), true},
        {FilterColor(0.3f, 0.3f, Infinity, 6504), true},
        {FilterColor(0.3f, 1e-38f, 1e30f, 6504), true},
        {FilterColor(0.3f, 0.3f, 0.5f, NaN), false},
        {FilterColor(0.3f, 0.3f, 0.5f, -40.0f), false},
        {FilterColor(0.3f, 0.3f, 0.5f, Infinity), false},
        {FilterColor(0.7f, 0.29f, 0.2f, 0.0f), false},
        // Finite, but beyond what the adaptation and the mix can carry.
        {FilterColor(0.2f, 0.7f, 3e38f, 6504), false},
        {FilterColor(0.2f, 0.7f, -3e38f, 2000), false},
    };
    for (const Row& row : rows)
    {
        const std::string what = std::to_string(row.colour.x) + " " + std::to_string(row.colour.y) + " " +
                                 std::to_string(row.colour.Y) + " " + std::to_string(row.colour.ReferenceTemperature);
        // ToXYZ is where black is decided first: exactly zero in all three components, not merely
        // small.
        const Vector3f xyz = row.colour.ToXYZ();
        if (row.black)
        {
            EXPECT_EQ(xyz, Vector3f(0, 0, 0)) << what;
        }
        else
        {
            EXPECT_NE(xyz.y, 0.0f) << what;
        }
        // The lamp temperature is an input too, so NaN, infinite, zero and negative lamps are
        // tried with every colour and must still give finite components.
        for (float lamp : {6003.0f, NaN, -1.0f, 0.0f, Infinity, 2700.0f})
        {
            const AcesCgColor aces = row.colour.ToAcesColor(lamp);
            // Finiteness is asserted before the minimum is taken, because std::min with a NaN
            // depends on the order of its arguments and could hide it.
            ASSERT_TRUE(Finite(aces)) << what << " under " << lamp;
            EXPECT_GE(std::min(aces.red, std::min(aces.green, aces.blue)), 0.0f) << what;
            if (row.black)
            {
                EXPECT_EQ(aces, (AcesCgColor{0, 0, 0})) << what << " under " << lamp;
            }
            else if (std::fabs(row.colour.Y) < 1e30f)
            {
                EXPECT_GT(aces.red + aces.green + aces.blue, 0.0f) << what << " under " << lamp;
            }
        }
        // The display colour is opaque whatever the filter holds; black is shown by the three
        // components and not by the alpha.
        const Color display = row.colour.ToDisplayColor();
        EXPECT_EQ(display.alpha, 255) << what;
        if (row.black)
        {
            EXPECT_EQ(display, Color(0, 0, 0, 255)) << what;
            // The packed stream colour of a black filter is black too.
            EXPECT_EQ(row.colour.ToPackedSRGB(), 0xFF000000u) << what;
        }
    }
}

// The block is the four floats x, y, Y and reference temperature in that order. A change of order
// or size would make saved colours unreadable.
TEST(FilterColorTest, BlockObjectIsExactlySixteenBytes)
{
    const FilterColor colour(0.25f, 0.5f, 0.75f, 3200.0f);
    StreamingContext context;
    std::unique_ptr<BlockTree> parent(BlockTree::Create(u"Parent", nullptr));
    FilterColor saved = colour;
    ASSERT_TRUE(parent->AddObject(context, u"Colour", saved));
    const BlockTree* node = parent->FindChild(u"Colour");
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->GetSize(), 16u);
    float stored[4];
    // Copied out with memcpy since the block is raw bytes, with no promise of float alignment.
    std::memcpy(stored, node->GetData(), 16);
    EXPECT_EQ(stored[0], 0.25f);
    EXPECT_EQ(stored[1], 0.5f);
    EXPECT_EQ(stored[2], 0.75f);
    EXPECT_EQ(stored[3], 3200.0f);

    // 15 and 17 sit directly beside the accepted size, which shows that the size must match
    // exactly and that a longer block is not simply cut to 16.
    for (std::uint32_t size : {0u, 4u, 12u, 15u, 16u, 17u, 32u})
    {
        std::unique_ptr<BlockTree> element(BlockTree::Create(u"Element", nullptr));
        const std::vector<std::uint8_t> bytes(size, 0x3F);
        element->AddData(context, u"Colour", bytes.data(), size);
        // Each size gets a new context, so a failure from the size before cannot count for this
        // one. The colour starts from known values, so a partial load would show in x.
        StreamingContext reading;
        FilterColor loaded = colour;
        EXPECT_EQ(element->GetObject(reading, u"Colour", loaded), size == 16) << size;
        EXPECT_EQ(reading.HasFailed(), size != 16) << size;
        if (size != 16)
        {
            EXPECT_EQ(loaded.x, 0.25f) << "a failed load leaves the colour as it was";
        }
    }
}

// The first text that is not empty wins, in the order code, name, origin, part number. With code
// 106 and name Primary Red the display name is 106; without the code it is Primary Red. The make
// is not part of it.
TEST(FilterTest, DisplayNamesOfFiltersAndGobosPreferCodeThenNameThenOriginThenPartNo)
{
    struct Row
    {
        const char16_t* code;
        const char16_t* name;
        const char16_t* origin;
        const char16_t* partNo;
        const char* expected;
    };
    const Row rows[] = {
        {u"", u"", u"", u"", ""},
        {u"", u"", u"", u"P-1", "P-1"},
        {u"106", u"Primary Red", u"UK", u"P-1", "106"},
        {u"", u"Primary Red", u"UK", u"P-1", "Primary Red"},
        {u"", u"", u"UK", u"P-1", "UK"},
        {nullptr, nullptr, nullptr, nullptr, ""}, // null texts count as empty
        {nullptr, u"Name", nullptr, nullptr, "Name"},
    };
    for (const Row& row : rows)
    {
        Filter filter(nullptr);
        Gobo gobo(nullptr);
        // Both kinds of item go through their common base, so one table covers them. The casts
        // give the braced list a single element type.
        for (CatalogueItem* item : {static_cast<CatalogueItem*>(&filter), static_cast<CatalogueItem*>(&gobo)})
        {
            *item->Code.GetValuePointer() = row.code ? String(row.code) : String();
            *item->Name.GetValuePointer() = row.name ? String(row.name) : String();
            *item->Origin.GetValuePointer() = row.origin ? String(row.origin) : String();
            *item->PartNo.GetValuePointer() = row.partNo ? String(row.partNo) : String();
            // Checked apart from the text, since a null string and an empty one could both convert
            // to the same UTF-8. Even an item without any texts must return a string that is not
            // null.
            const String shown = item->GetDisplayName();
            EXPECT_TRUE(shown.IsNotNull()) << row.expected;
            EXPECT_EQ(shown.ToUtf8String(), row.expected);
        }
    }
}

// Equality covers the content of a filter: texts, x, y, Y and both frosts. Two filters that differ
// only in who they are, or in the temperature their colour was measured at, count as equal.
TEST(FilterTest, EqualityIgnoresReferenceTemperatureAndIdentity)
{
    std::unique_ptr<Project> project = NewProject();
    // Every call builds the same filter anew, so a change applied for one row cannot reach the
    // next.
    auto base = [&] {
        auto filter = MakeFilter(project.get(), FilterColor(0.5f, 0.4f, 0.3f, 3200));
        *filter->Make.GetValuePointer() = u"Maker";
        *filter->Code.GetValuePointer() = u"106";
        *filter->Name.GetValuePointer() = u"Red";
        *filter->PartNo.GetValuePointer() = u"P";
        *filter->Origin.GetValuePointer() = u"UK";
        *filter->HorizontalFrost.GetValuePointer() = 0.25f;
        *filter->VerticalFrost.GetValuePointer() = 0.5f;
        return filter;
    };
    struct Row
    {
        const char* change;
        // The lambdas in the table capture nothing, so they convert to this plain function
        // pointer. The name row changes only the case of a letter and 0.50001 is close to 0.5:
        // neither case folding nor a tolerance is applied.
        void (*apply)(Filter&);
        bool equal;
    };
    const Row rows[] = {
        {"nothing", [](Filter&) {}, true},
        {"reference temperature", [](Filter& f) { f.Color.GetValuePointer()->ReferenceTemperature = 5600; }, true},
        {"identifier", [](Filter& f) { f.SetIdentifier(Uuid::Create()); }, true},
        {"library identity",
         [](Filter& f) {
             f.LibraryIdentifier = Uuid::Create();
             f.LibraryRevision = 7;
             f.LibrarySchemeRevision = 2;
         },
         true},
        {"make", [](Filter& f) { *f.Make.GetValuePointer() = u"Other"; }, false},
        {"code", [](Filter& f) { *f.Code.GetValuePointer() = u"107"; }, false},
        {"name", [](Filter& f) { *f.Name.GetValuePointer() = u"red"; }, false},
        {"part number", [](Filter& f) { *f.PartNo.GetValuePointer() = u""; }, false},
        {"origin", [](Filter& f) { *f.Origin.GetValuePointer() = u"US"; }, false},
        {"x", [](Filter& f) { f.Color.GetValuePointer()->x = 0.50001f; }, false},
        {"y", [](Filter& f) { f.Color.GetValuePointer()->y = 0.39999f; }, false},
        {"luminance", [](Filter& f) { f.Color.GetValuePointer()->Y = 0.31f; }, false},
        {"horizontal frost", [](Filter& f) { *f.HorizontalFrost.GetValuePointer() = 0.0f; }, false},
        {"vertical frost", [](Filter& f) { *f.VerticalFrost.GetValuePointer() = 0.75f; }, false},
    };
    for (const Row& row : rows)
    {
        auto a = base();
        auto b = base();
        row.apply(*b);
        // Compared in both directions, so an operand whose fields were skipped would show.
        EXPECT_EQ(a->Equals(*b), row.equal) << row.change;
        EXPECT_EQ(b->Equals(*a), row.equal) << row.change;
    }
    // A value that is not a number is never equal, not even to itself.
    auto a = base();
    a->Color.GetValuePointer()->x = NaN;
    // Comparing the object with itself also rules out a shortcut that returns true for equal
    // addresses.
    EXPECT_FALSE(a->Equals(*a));
    auto b = base();
    *b->VerticalFrost.GetValuePointer() = NaN;
    EXPECT_FALSE(b->Equals(*b));
    // A null text equals an empty one.
    auto c = base();
    auto d = base();
    *c->Origin.GetValuePointer() = u"";
    *d->Origin.GetValuePointer() = String();
    EXPECT_TRUE(c->Equals(*d));
}

// The three revision numbers 4, 2 and 3 are all different, so two of them swapped in the copy
// would be noticed.
TEST(FilterTest, CloneHasItsOwnIdentifierAndTheSameLibraryIdentity)
{
    std::unique_ptr<Project> source = NewProject();
    std::unique_ptr<Project> target = NewProject();
    auto filter = MakeFilter(source.get(), FilterColor(0.5f, 0.4f, 0.3f, 3200));
    filter->LibraryIdentifier = Uuid::FromString(String::FromUtf8(LibraryIdentifier));
    filter->LibraryRevision = 4;
    filter->LibrarySchemeRevision = 2;
    filter->LibrarySchemeRevisionRecognizedAtSave = 3;
    *filter->Name.GetValuePointer() = u"Amber";
    *filter->HorizontalFrost.GetValuePointer() = 0.125f;
    // Taken before the clone and compared after it, so the check does not depend on how many steps
    // a new project starts with.
    const std::size_t steps = target->GetUndo().GetUndoStepCount();

    std::unique_ptr<Filter> copy(filter->Clone(target.get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetDocument(), target.get());
    EXPECT_FALSE(copy->GetIdentifier() == filter->GetIdentifier());
    EXPECT_TRUE(copy->LibraryIdentifier == filter->LibraryIdentifier);
    EXPECT_EQ(copy->LibraryRevision, 4u);
    EXPECT_EQ(copy->LibrarySchemeRevision, 2u);
    EXPECT_EQ(copy->LibrarySchemeRevisionRecognizedAtSave, 3u);
    EXPECT_TRUE(copy->Equals(*filter));
    // Needs its own check, because Equals passes even when the temperature was lost.
    EXPECT_EQ(copy->Color.Get().ReferenceTemperature, 3200.0f);
    EXPECT_EQ(target->GetUndo().GetUndoStepCount(), steps) << "a clone records no undo steps";
}

// The colour is seen relative to the white of its own reference temperature. At 1500 K that white
// is very red, so x = 0.5, y = 0.35 displays as the blue 54, 59, 158 although the same
// chromaticity looks reddish under daylight.
TEST(FilterTest, DisplayColourMatchesColorspacious)
{
    struct Row
    {
        float x, y, Y, kelvin;
        int red, green, blue;
    };
    // FilterDisplayColours.py: Bradford from the white of the reference temperature to D65, then colorspacious's
    // sRGB.
    const Row rows[] = {
        {0.31272662f, 0.32902312f, 1.0f, 6504.0f, 250, 255, 251},
        {0.62f, 0.33f, 0.25f, 6504.0f, 255, 36, 32},
        {0.3f, 0.6f, 0.7152f, 5600.0f, 0, 255, 26},
        {0.15f, 0.06f, 0.0722f, 3200.0f, 0, 0, 255},
        {0.45f, 0.41f, 0.5f, 3200.0f, 200, 184, 163},
        {0.25f, 0.3f, 0.4f, 8000.0f, 119, 180, 181},
        {0.3457f, 0.3585f, 0.8f, 5000.0f, 228, 233, 226},
        {0.55f, 0.42f, 0.35f, 2700.0f, 202, 144, 52},
        {0.2f, 0.45f, 0.25f, 10000.0f, 0, 164, 92},
        {0.38f, 0.2f, 0.1f, 6000.0f, 159, 30, 130},
        {0.5f, 0.35f, 0.05f, 1500.0f, 54, 59, 158},
        {0.28f, 0.29f, 0.9f, 30000.0f, 255, 244, 210},
        {0.42f, 0.5f, 0.6f, 4500.0f, 186, 215, 58},
        {0.33f, 0.33f, 0.02f, 6504.0f, 42, 38, 37},
    };
    for (const Row& row : rows)
    {
        // Bytes must match exactly, so a different rounding, and not just a different matrix,
        // makes a row fail. Components that reach the limits of sRGB stand at 0 or 255.
        auto made = MakeFilter(nullptr, FilterColor(row.x, row.y, row.Y, row.kelvin));
        EXPECT_EQ(made->GetDisplayColor(),
                  Color(std::uint8_t(row.red), std::uint8_t(row.green), std::uint8_t(row.blue), 255))
            << row.x << " " << row.y << " " << row.Y << " " << row.kelvin;
    }
}

// The lamp and the reference temperature are both 6504, so the two whites are the same and
// adaptation changes nothing. What remains is the step to AP1 with the mix, which does not bring a
// D65 white to 1, 1, 1.
TEST(FilterTest, AcesColourOfTheDefaultFilterNeedsNoAdaptation)
{
    const Filter filter(nullptr);
    const AcesCgColor aces = filter.GetAcesColor(6504);
    EXPECT_NEAR(aces.red, 0.97173f, 1e-5f);
    EXPECT_NEAR(aces.green, 1.04516f, 1e-5f);
    EXPECT_NEAR(aces.blue, 1.04246f, 1e-5f);
    // The lamp temperature of the mechanics warms it: more red than blue.
    const AcesCgColor lamp = filter.GetAcesColor(Filter::LampTemperature);
    // Only the direction is checked here; exact values under other lamps are compared in the next
    // test.
    EXPECT_GT(lamp.red, aces.red);
    EXPECT_LT(lamp.blue, aces.blue);
}

// Little CMS does the adaptation and OpenEXR supplies the matrix, so neither step of the
// expectation uses the filter's own colour arithmetic. Only the whites come from the program's
// Colorimetry.
TEST(FilterTest, AcesColourMatchesLittleCmsAndTheOpenExrAp1Matrix)
{
    const FilterColor filters[] = {
        FilterColor(),
        FilterColor::FromSRGBBytes(255, 0, 0, 6504),
        FilterColor(0.45f, 0.41f, 0.5f, 3200),
        FilterColor(0.25f, 0.30f, 0.4f, 5600),
        FilterColor(0.55f, 0.42f, 0.35f, 2700),
        FilterColor(0.20f, 0.45f, 0.25f, 8000),
        FilterColor(0.17f, 0.08f, 0.05f, 6504),
        FilterColor(0.70f, 0.29f, 0.1f, 3200),
        FilterColor(0.08f, 0.60f, 0.3f, 6504), // outside AP1: a negative component set to 0
    };
    // Nine lamps against nine colours make 81 pairs. 6504 covers the unchanged case for colours
    // measured there, and 1000 and 40000 go well beyond usual lamps.
    const float lamps[] = {2700, 3200, 4300, 6003, 6504, 8000, 12000, 1000, 40000};
    for (const FilterColor& colour : filters)
    {
        for (float lamp : lamps)
        {
            const std::string what = std::to_string(colour.x) + " " + std::to_string(colour.y) + " " +
                                     std::to_string(colour.ReferenceTemperature) + " under " + std::to_string(lamp);
            // From xyY to XYZ in double. For x = 0.45, y = 0.41 and Y = 0.5, X = 0.45 * 0.5 / 0.41
            // = 0.549 and Z = 0.14 * 0.5 / 0.41 = 0.171.
            const double X = double(colour.x) * colour.Y / colour.y;
            const double Z = (1.0 - colour.x - colour.y) * colour.Y / colour.y;
            const cmsCIEXYZ value = {X, colour.Y, Z};
            const cmsCIEXYZ from = White(colour.ReferenceTemperature);
            const cmsCIEXYZ to = White(lamp);
            cmsCIEXYZ adapted;
            // The white the colour was measured under goes in first and the lamp's white second.
            // Swapped, the adaptation would run backwards and cool a colour that should be warmed.
            ASSERT_TRUE(cmsAdaptToIlluminant(&adapted, &from, &to, &value)) << what;
            // To AP1 by OpenEXR's matrix, clamped and mixed (RenderColourReference).
            const std::array<double, 3> expected = RenderColourReference::MixedAp1(adapted);

            auto filter = MakeFilter(nullptr, colour);
            const AcesCgColor aces = filter->GetAcesColor(lamp);
            const float actual[3] = {aces.red, aces.green, aces.blue};
            // The tolerance is absolute up to 1 and relative above it: an expected 0.5 allows
            // 1e-4, an expected 3 allows 3e-4.
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(actual[c], expected[c], 1e-4 * std::max(1.0, std::fabs(expected[c]))) << what << " " << c;
        }
    }
}

// Below revision 2 the 8-bit Color is read, from revision 2 on XyyColor and its temperature. The
// key of the other scheme is no fallback: revision 1 with only XyyColor and revision 5 with only
// Color both end at the default.
TEST(FilterTreeTest, SchemeRevisionDecidesWhichColourIsRead)
{
    using TestFiles::FilterRecord;
    const std::array<std::uint8_t, 4> red{255, 0, 0, 0};
    const std::array<float, 3> amber{0.5f, 0.4f, 0.3f};
    struct Case
    {
        const char* what;
        std::uint32_t scheme;
        // An empty optional leaves the key out of the tree, which is different from a key that
        // holds zeros.
        std::optional<std::array<std::uint8_t, 4>> rgba;
        std::optional<std::array<float, 3>> xyy;
        std::optional<float> kelvin;
        FilterColor expected;
    };
    // The expected temperature is 6504 even for the revision 1 row that stores 3200, because the
    // temperature belongs to XyyColor and is not read with Color.
    const FilterColor redColour(0.640075f, 0.329970f, 0.2126f, 6504);
    const Case cases[] = {
        {"revision 0, Color", 0, red, std::nullopt, std::nullopt, redColour},
        {"revision 1, Color and XyyColor", 1, red, amber, 3200.0f, redColour},
        {"revision 1, only XyyColor", 1, std::nullopt, amber, 3200.0f, FilterColor()},
        {"revision 2, Color and XyyColor", 2, red, amber, 3200.0f, FilterColor(0.5f, 0.4f, 0.3f, 3200)},
        {"revision 2, XyyColor without temperature", 2, std::nullopt, amber, std::nullopt,
         FilterColor(0.5f, 0.4f, 0.3f, 6504)},
        {"revision 2, only the temperature", 2, std::nullopt, std::nullopt, 3200.0f,
         FilterColor(FilterColor::DefaultX, FilterColor::DefaultY, 1.0f, 3200)},
        {"revision 5, only Color", 5, red, std::nullopt, std::nullopt, FilterColor()},
        {"revision 0, nothing", 0, std::nullopt, std::nullopt, std::nullopt, FilterColor()},
    };
    std::unique_ptr<Project> project = NewProject();
    for (const Case& c : cases)
    {
        FilterRecord record;
        record.head.schemeRevision = c.scheme;
        record.rgba = c.rgba;
        record.xyy = c.xyy;
        record.referenceTemperature = c.kelvin;
        ProjectTesting::Tree tree = ProjectTesting::ParseTree(TestFiles::FilterTree(record));
        ASSERT_TRUE(tree);
        StreamingContext context;
        std::unique_ptr<Filter> filter(Filter::ReadTree(context, tree.get(), project.get()));
        ASSERT_TRUE(filter) << c.what;
        EXPECT_FALSE(context.HasFailed()) << c.what;
        const FilterColor& expected = c.expected;
        ExpectColour(filter->Color.Get(), expected.x, expected.y, expected.Y, expected.ReferenceTemperature, 2e-6f,
                     c.what);
    }
}

// The values differ from the defaults, so a key that is skipped or read into the wrong field fails
// its check.
TEST(FilterTreeTest, ReadsEveryKeyAndLeavesDefaultsForMissingOnes)
{
    TestFiles::FilterRecord record;
    record.head = LibraryTesting::FullHead(2, 9);
    record.xyy = {0.7f, 0.29f, 0.05f};
    record.referenceTemperature = 3200.0f;
    record.horizontalFrost = 0.25f;
    record.verticalFrost = 0.75f;
    std::unique_ptr<Project> project = NewProject();
    ProjectTesting::Tree tree = ProjectTesting::ParseTree(TestFiles::FilterTree(record));
    StreamingContext context;
    std::unique_ptr<Filter> filter(Filter::ReadTree(context, tree.get(), project.get()));
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->GetDocument(), project.get());
    EXPECT_TRUE(filter->GetIdentifier() == Uuid::FromString(String::FromUtf8(LibraryTesting::ItemIdentifier)));
    EXPECT_TRUE(filter->LibraryIdentifier == Uuid::FromString(String::FromUtf8(LibraryIdentifier)));
    EXPECT_EQ(filter->LibraryRevision, 12u);
    EXPECT_EQ(filter->LibrarySchemeRevision, 2u);
    // Reading keeps the saved number as it stands, here 9; it is the writer that replaces it.
    EXPECT_EQ(filter->LibrarySchemeRevisionRecognizedAtSave, 9u);
    EXPECT_EQ(filter->Make.Get().ToUtf8String(), "Maker");
    EXPECT_EQ(filter->Code.Get().ToUtf8String(), "106");
    EXPECT_EQ(filter->Name.Get().ToUtf8String(), "Primary Red");
    EXPECT_EQ(filter->PartNo.Get().ToUtf8String(), "P-106");
    EXPECT_EQ(filter->Origin.Get().ToUtf8String(), "Ünited");
    ExpectColour(filter->Color.Get(), 0.7f, 0.29f, 0.05f, 3200, 0, "colour");
    EXPECT_EQ(filter->HorizontalFrost.Get(), 0.25f);
    EXPECT_EQ(filter->VerticalFrost.Get(), 0.75f);

    // An element with no keys at all is a default filter with a new identifier and empty texts.
    ProjectTesting::Tree empty = ProjectTesting::ParseTree(TestFiles::TreeNode("Filter"));
    // The same context is used again, which works only because the first read has not failed it.
    std::unique_ptr<Filter> bare(Filter::ReadTree(context, empty.get(), project.get()));
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->GetIdentifier().IsNil());
    // Equals treats null and empty texts alike, so a null text has to be looked for separately.
    EXPECT_TRUE(bare->Make.Get().IsNotNull());
    EXPECT_TRUE(bare->GetDisplayName().IsEmpty());
    EXPECT_TRUE(bare->Equals(Filter(nullptr)));
}

// A key that is present with the wrong size fails the whole filter, while a missing key just
// leaves the default. A zero-sized block therefore fails, although leaving the key out would not.
TEST(FilterTreeTest, BlocksOfTheWrongSizeFailTheRead)
{
    struct Case
    {
        const char* key;
        std::size_t size;
        std::uint32_t scheme;
        bool fails;
    };
    const Case cases[] = {
        {"Identifier", 15, 0, true},
        {"LibraryIdentifier", 17, 0, true},
        {"LibraryRevision", 2, 0, true},
        {"LibrarySchemeRevision", 8, 0, true},
        {"LibrarySchemeRevisionRecognizedAtSave", 0, 0, true},
        {"Name", 3, 0, true}, // not whole UTF-16 units with their terminator
        {"Color", 3, 0, true},
        {"XyyColor", 8, 2, true},
        {"XyyColorRefTemp", 2, 2, true},
        {"HorizontalFrost", 5, 0, true},
        {"VerticalFrost", 1, 2, true},
        // Keys of the other scheme are not read, whatever they hold.
        {"Color", 3, 2, false},
        {"XyyColor", 8, 1, false},
        {"XyyColorRefTemp", 2, 1, false},
    };
    std::unique_ptr<Project> project = NewProject();
    for (const Case& c : cases)
    {
        TestFiles::FilterRecord record;
        record.head.schemeRevision = c.scheme;
        // Raw children put bytes of a chosen size under the key, which the typed fields of the
        // record could not do.
        record.head.rawChildren = {{c.key, Bytes(c.size, 0x41)}};
        ProjectTesting::Tree tree = ProjectTesting::ParseTree(TestFiles::FilterTree(record));
        StreamingContext context;
        std::unique_ptr<Filter> filter(Filter::ReadTree(context, tree.get(), project.get()));
        // Both signs of failure must agree: no filter is returned and the context is marked, so a
        // caller may test either.
        EXPECT_EQ(filter == nullptr, c.fails) << c.key << " " << c.size;
        EXPECT_EQ(context.HasFailed(), c.fails) << c.key << " " << c.size;
    }

    // Another element name: not a filter, and the context is left alone. A failed context fails a filter too.
    ProjectTesting::Tree gobo = ProjectTesting::ParseTree(TestFiles::TreeNode("Gobo"));
    ProjectTesting::Tree filterElement = ProjectTesting::ParseTree(TestFiles::TreeNode("Filter"));
    StreamingContext context;
    // A null result alone does not mean a broken file. For another element or a null one the
    // context stays clean, and callers tell the cases apart by HasFailed.
    EXPECT_EQ(Filter::ReadTree(context, gobo.get(), project.get()), nullptr);
    EXPECT_FALSE(context.HasFailed());
    EXPECT_EQ(Filter::ReadTree(context, nullptr, project.get()), nullptr);
    EXPECT_FALSE(context.HasFailed());
    // Done last, since the checks above share this context and need it unfailed.
    context.SetFailed();
    EXPECT_EQ(Filter::ReadTree(context, filterElement.get(), project.get()), nullptr);
}

// Color is written for every scheme, and XyyColor with its temperature is added from revision 2,
// matching what the reader picks for each revision.
TEST(FilterTreeTest, WriterKeepsTheXyyColourOfNewSchemes)
{
    std::unique_ptr<Project> project = NewProject();
    for (std::uint32_t scheme : {0u, 1u, 2u, 3u})
    {
        auto filter = MakeFilter(project.get(), FilterColor(0.5f, 0.4f, 0.3f, 3200));
        filter->LibrarySchemeRevision = scheme;
        filter->LibrarySchemeRevisionRecognizedAtSave = 7;
        filter->LibraryIdentifier = Uuid::Create();
        *filter->Code.GetValuePointer() = u"L201";
        *filter->VerticalFrost.GetValuePointer() = 0.5f;
        StreamingContext context;
        std::unique_ptr<BlockTree> root(BlockTree::Create(u"Project", nullptr));
        // The result is a plain pointer to a child of root, so root has to live as long as element
        // is used.
        BlockTree* element = filter->WriteTree(context, root.get());
        ASSERT_NE(element, nullptr) << scheme;
        EXPECT_EQ(element->GetParent(), root.get());
        std::vector<std::string> expected = LibraryTesting::HeadKeys();
        expected.push_back("Color");
        if (scheme >= 2)
            expected.insert(expected.end(), {"XyyColor", "XyyColorRefTemp"});
        expected.insert(expected.end(), {"HorizontalFrost", "VerticalFrost"});
        // Compares the whole list, so an extra key or a changed order fails as well as a missing
        // one.
        EXPECT_EQ(ChildNames(element), expected) << scheme;

        std::uint32_t recognized = 0;
        EXPECT_TRUE(element->GetDword(context, u"LibrarySchemeRevisionRecognizedAtSave", recognized));
        // The filter held 7, but the writer stores the highest scheme it knows itself, 2, and
        // reading back gives that 2.
        EXPECT_EQ(recognized, 2u);
        Color stored;
        EXPECT_TRUE(element->GetColor(context, u"Color", stored));
        // The stored bytes are the display colour, already adapted from 3200 K to D65, and not the
        // unadapted sRGB that old streams pack.
        EXPECT_EQ(stored, filter->GetDisplayColor());

        std::unique_ptr<Filter> back(Filter::ReadTree(context, element, project.get()));
        ASSERT_TRUE(back) << scheme;
        EXPECT_TRUE(back->GetIdentifier() == filter->GetIdentifier());
        EXPECT_TRUE(back->LibraryIdentifier == filter->LibraryIdentifier);
        EXPECT_EQ(back->LibrarySchemeRevisionRecognizedAtSave, 2u);
        if (scheme >= 2)
        {
            // The colour survives exactly; from "Color" alone it would come back as the default white.
            EXPECT_TRUE(back->Equals(*filter)) << scheme;
            EXPECT_EQ(back->Color.Get().ReferenceTemperature, 3200.0f);
        }
        else
        {
            // Old schemes keep the 8-bit display colour, taken as measured at 6504 K.
            const FilterColor expected = FilterColor::FromSRGBBytes(stored.red, stored.green, stored.blue, 6504);
            // Exact because both sides convert the same stored bytes with the same function. The
            // original 0.5, 0.4, 0.3 at 3200 K is not recovered for these schemes.
            ExpectColour(back->Color.Get(), expected.x, expected.y, expected.Y, 6504, 0, "from Color");
        }
    }
}

// Two separate writers have to produce the same bytes, so a layout error that the program's reader
// and writer share cannot cancel itself out.
TEST(FilterStreamTest, ProgramAndTestFileWriterAgreeByteForByte)
{
    TestFiles::FilterRecord record;
    record.head = LibraryTesting::FullHead(2, 2);
    record.head.code = "";
    record.head.name = "Bastard Amber";
    record.xyy = {0.4521f, 0.4102f, 0.5834f};
    record.referenceTemperature = 3200.0f;
    record.horizontalFrost = 0.125f;
    record.verticalFrost = 0.0625f;
    // Old streams pack the colour; the reader ignores the top byte and the writer stores 0xFF there.
    record.rgba = {200, 100, 50, 0xFF};
    std::unique_ptr<Project> project = NewProject();
    // 230000005 and 230000006 stand on either side of the change from the packed colour to floats;
    // the others lie further off in both directions.
    for (std::uint32_t version : {220000004u, 229999999u, 230000005u, 230000006u, 2019000002u, 2020000021u})
    {
        const Bytes bytes = TestFiles::FilterStream(record, version);
        std::unique_ptr<Filter> filter = ReadStream(bytes, version, project.get());
        ASSERT_TRUE(filter) << version;
        EXPECT_EQ(filter->Name.Get().ToUtf8String(), "Bastard Amber");
        EXPECT_EQ(filter->Origin.Get().ToUtf8String(), "Ünited");
        // The record's code is empty, and reading it must give an empty string rather than a null
        // one.
        EXPECT_TRUE(filter->Code.Get().IsNotNull());
        EXPECT_EQ(filter->HorizontalFrost.Get(), 0.125f);
        EXPECT_EQ(filter->VerticalFrost.Get(), 0.0625f);
        if (version < Filter::VersionXyyColor)
        {
            const FilterColor expected = FilterColor::FromSRGBBytes(200, 100, 50, 6504);
            ExpectColour(filter->Color.Get(), expected.x, expected.y, expected.Y, 6504, 0, "packed");
        }
        else
        {
            ExpectColour(filter->Color.Get(), 0.4521f, 0.4102f, 0.5834f, 3200, 0, "floats");
        }
        // For packed versions this also shows that 200, 100, 50 survives the way to xyY floats and
        // back to bytes without losing a step.
        EXPECT_EQ(WriteStream(*filter, version), bytes) << version;
    }
    // The packed form is four bytes where the floats are sixteen.
    EXPECT_EQ(TestFiles::FilterStream(record, 230000006).size(),
              TestFiles::FilterStream(record, 230000005).size() + 12);

    // The top byte of a packed colour is ignored on reading and written as 0xFF.
    record.rgba = {10, 20, 30, 0x00};
    Bytes bytes = TestFiles::FilterStream(record, 229999999);
    std::unique_ptr<Filter> filter = ReadStream(bytes, 229999999, project.get());
    ASSERT_TRUE(filter);
    Bytes written = WriteStream(*filter, 229999999);
    ASSERT_EQ(written.size(), bytes.size());
    // The stream ends with the packed colour and two 4-byte frosts, and the colour's top byte is
    // its last one. In a stream of 100 bytes the colour takes 88 to 91 and the top byte is at 100
    // - 8 - 1 = 91.
    const std::size_t top = bytes.size() - 8 - 1;
    EXPECT_EQ(written[top], 0xFF);
    // With the one byte that may differ put back to the input's value, the rest can be compared in
    // a single step.
    written[top] = 0x00;
    EXPECT_EQ(written, bytes);
}

// Red is in the lowest byte and the top byte is 0xFF. For 20, 140, 230, which are 0x14, 0x8C and
// 0xE6, the value is 0xFFE68C14. The temperatures 3200 and 2700 leave no trace in it.
TEST(FilterStreamTest, PackedColourIsWrittenWithoutAdaptation)
{
    struct Case
    {
        FilterColor colour;
        std::uint32_t packed;
    };
    // The default white displays slightly green (it is adapted from the Planckian 6504 K white), but packs as
    // plain white; a warm colour of 3200 K packs as its unadapted sRGB.
    const Case cases[] = {
        {FilterColor(), 0xFFFFFFFFu},
        {FilterColor::FromSRGBBytes(255, 0, 0, 6504), 0xFF0000FFu},
        {FilterColor::FromSRGBBytes(0, 0, 255, 3200), 0xFFFF0000u},
        {FilterColor::FromSRGBBytes(20, 140, 230, 2700), 0xFFE68C14u},
    };
    for (const Case& c : cases)
    {
        auto filter = MakeFilter(nullptr, c.colour);
        const Bytes bytes = WriteStream(*filter, 229999999);
        ASSERT_GE(bytes.size(), 12u);
        // Four bytes of colour and eight of frost end the stream, so the colour is found from the
        // end without knowing the length of the texts before it.
        const std::size_t at = bytes.size() - 12;
        // Each byte is widened before its shift; a plain byte would become a signed int, and a top
        // byte of 0xFF does not fit there after a shift by 24.
        const std::uint32_t packed = std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
                                     std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
        EXPECT_EQ(packed, c.packed) << std::hex << c.packed;
    }
    // The same default filter that packs as white displays as 250, 255, 251, so the two
    // conversions cannot stand in for each other.
    EXPECT_NE(Filter(nullptr).GetDisplayColor(), Color::White);
}

// One version with the packed colour and one with floats are cut, so both layouts meet an early
// end at every position.
TEST(FilterStreamTest, CutStreamsFailWithoutAFilter)
{
    TestFiles::FilterRecord record;
    record.head.name = "Cut";
    record.head.origin = "Here";
    std::unique_ptr<Project> project = NewProject();
    for (std::uint32_t version : {229999999u, 2020000021u})
    {
        const Bytes bytes = TestFiles::FilterStream(record, version);
        SCOPED_TRACE(version);
        // The reader sets the version from its argument.
        TestSupport::ExpectEveryCutFails(bytes, 0, [&](const Bytes& shorter, StreamingContext& context) {
            // Passing the context keeps ReadStream from reporting the failure that is wanted here
            // and hands the failed state back to the helper.
            return ReadStream(shorter, version, project.get(), &context);
        });
        // A text count beyond the bytes left fails too.
        Bytes forged = bytes;
        // The first text count follows 16 + 16 + 12 = 44 bytes. Setting its lowest byte to 0xFF
        // and its highest to 0x7F makes it over two thousand million but still positive as a
        // signed number, so a check for negative counts alone would not stop it.
        forged[16 + 16 + 12] = 0xFF;
        forged[16 + 16 + 12 + 3] = 0x7F;
        StreamingContext context;
        // The read must end with no filter and a failed context, just as for a stream that is
        // really too short.
        EXPECT_FALSE(ReadStream(forged, version, project.get(), &context));
        EXPECT_TRUE(context.HasFailed());
    }
}
