// Material colours: conversions to ACEScg and to 8-bit colours against colorspacious, the stored forms by version,
// and out-of-range components.

#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Model/Base/Library/MaterialColor.h"
#include "testfiles/ObjectRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <string>

namespace
{

using Core::IO::MemoryStreamReader;
using Core::IO::StreamingContext;
using Core::Types::Color;
using Core::Types::String;
using Model::Base::MaterialColor;

// Components are in thousandths: 255000 is full scale for model 0, and 100000 in the first
// component is white for models 1 and 2. The name keeps its default.
MaterialColor Make(std::int32_t model, std::int32_t a, std::int32_t b, std::int32_t c)
{
    MaterialColor colour;
    colour.Model = model;
    colour.Components[0] = a;
    colour.Components[1] = b;
    colour.Components[2] = c;
    return colour;
}

// Checks both conversions of each row, the linear one within a tolerance and the 8-bit one
// exactly.
TEST(MaterialColorTest, ConversionsMatchTheReference)
{
    // Rows from tests/Model/Base/MaterialColours.py (colorspacious): model, components, ACEScg, 8-bit colour.
    struct Row
    {
        std::int32_t model;
        std::array<std::int32_t, 3> components;
        std::array<float, 3> acesCg;
        std::array<int, 3> rgb;
    };
    // The row 12345, 200400, 99999 shows that bytes are rounded to the nearest value and not cut
    // off: it gives 12, 200 and 100. With the last two components at 0, models 1 and 2 give the
    // same colour, so the rows with other components are what tells them apart.
    const Row rows[] = {
        {0, {255000, 255000, 255000}, {0.9775229f, 1.0027677f, 1.0792192f}, {255, 255, 255}},
        {0, {0, 0, 0}, {0.0000000f, 0.0000000f, 0.0000000f}, {0, 0, 0}},
        {0, {255000, 128000, 0}, {0.6735877f, 0.2686306f, 0.0472067f}, {255, 128, 0}},
        {0, {128000, 128000, 128000}, {0.2110086f, 0.2164579f, 0.2329608f}, {128, 128, 128}},
        {0, {12345, 200400, 99999}, {0.1977489f, 0.5356277f, 0.1873473f}, {12, 200, 100}},
        {0, {10000, 3000, 250000}, {0.0480454f, 0.0132511f, 0.8997314f}, {10, 3, 250}},
        {1, {100000, 0, 0}, {0.9775139f, 1.0027848f, 1.0790508f}, {255, 255, 255}},
        {2, {100000, 0, 0}, {0.9775139f, 1.0027848f, 1.0790508f}, {255, 255, 255}},
        {1, {50000, 20000, -30000}, {0.1967393f, 0.1618523f, 0.4009485f}, {127, 109, 170}},
        {2, {75500, -40250, 60000}, {0.3647622f, 0.5707647f, 0.1255729f}, {143, 203, 65}},
        {1, {5000, 3000, -2000}, {0.0062820f, 0.0050881f, 0.0073635f}, {20, 15, 20}},
        {1, {0, 0, 0}, {0.0000000f, 0.0000000f, 0.0000000f}, {0, 0, 0}},
        {2, {50000, 100000, -100000}, {0.3349394f, 0.0329901f, 1.3181037f}, {180, 0, 255}},
        {1, {32100, 45600, 12000}, {0.1672575f, 0.0343280f, 0.0488591f}, {141, 35, 59}},
        {2, {88000, -10000, 60000}, {0.7617540f, 0.7431332f, 0.2300064f}, {238, 223, 102}},
    };
    for (const Row& row : rows)
    {
        const MaterialColor colour = Make(row.model, row.components[0], row.components[1], row.components[2]);
        const std::string what = std::to_string(row.model) + ": " + std::to_string(row.components[0]) + ", " +
                                 std::to_string(row.components[1]) + ", " + std::to_string(row.components[2]);
        const Core::Types::AcesCgColor aces = colour.ToLinearAcesCg();
        // An absolute part plus a share of the expected value. For 1.3181037 about 4.6e-6 is
        // allowed; for an expected 0 the absolute part remains, where a purely relative limit
        // would demand an exact match.
        const float tolerance = 2e-6f;
        EXPECT_NEAR(aces.red, row.acesCg[0], tolerance + 2e-6f * std::fabs(row.acesCg[0])) << what;
        EXPECT_NEAR(aces.green, row.acesCg[1], tolerance + 2e-6f * std::fabs(row.acesCg[1])) << what;
        EXPECT_NEAR(aces.blue, row.acesCg[2], tolerance + 2e-6f * std::fabs(row.acesCg[2])) << what;
        // None of the models stores an alpha, so the result is expected to be opaque.
        EXPECT_EQ(colour.ToRgba8(), Color(static_cast<std::uint8_t>(row.rgb[0]), static_cast<std::uint8_t>(row.rgb[1]),
                                          static_cast<std::uint8_t>(row.rgb[2]), 255))
            << what;
    }
}

TEST(MaterialColorTest, OtherModelsAreBlackAndComponentsOutOfRangeSaturate)
{
    struct Case
    {
        const char* name;
        MaterialColor colour;
        Color rgba;
    };
    // Clamping applies to each component by itself: with INT_MAX and INT_MIN beside it, 128000
    // still gives 128. The extreme integers also guard against arithmetic that overflows before
    // the clamp.
    const Case cases[] = {
        {"model 3", Make(3, 255000, 255000, 255000), Color(0, 0, 0, 255)},
        {"model -1", Make(-1, 100000, 0, 0), Color(0, 0, 0, 255)},
        // Components beyond 0-255000 used to wrap around the byte: 300000 came out as 44, -5000 as 251.
        {"above full scale", Make(0, 300000, 255000, 256000), Color(255, 255, 255, 255)},
        {"below zero", Make(0, -5000, -1, 0), Color(0, 0, 0, 255)},
        {"the largest values", Make(0, INT_MAX, INT_MIN, 128000), Color(255, 0, 128, 255)},
        {"a lightness far beyond white", Make(1, 1000000, 0, 0), Color(255, 255, 255, 255)},
        {"a lightness far below black", Make(2, -1000000, 0, 0), Color(0, 0, 0, 255)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.colour.ToRgba8(), c.rgba) << c.name;
    // The components would be white under model 0, so black can only come from the model. Zero is
    // compared without a tolerance.
    for (const std::int32_t model : {3, -1, 100})
    {
        const Core::Types::AcesCgColor aces = Make(model, 255000, 255000, 255000).ToLinearAcesCg();
        EXPECT_EQ(aces, (Core::Types::AcesCgColor{0, 0, 0})) << model;
    }
}

// Returns the colour even when reading failed, so that the caller can check what a failed read
// leaves behind.
MaterialColor Read(const TestFiles::Bytes& bytes, std::uint32_t version, bool& failed)
{
    StreamingContext context(version);
    MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    const MaterialColor colour = MaterialColor::ReadStream(context, reader);
    // Leftover bytes count as a failure too. Otherwise a reader that picked a shorter form than
    // the version calls for could pass unnoticed.
    failed = reader.HasFailed() || context.HasFailed() || reader.GetRemaining() != 0;
    return colour;
}

// The versions sit on both sides of each change of form: 2019000003 is still packed, 2019000004
// has model and components, 2019000010 is the last without a name and 2019000011 the first with
// one.
TEST(MaterialColorTest, TheThreeStoredForms)
{
    struct Case
    {
        const char* name;
        std::uint32_t version;
        TestFiles::MaterialColorRecord record;
        MaterialColor expected;
    };
    TestFiles::MaterialColorRecord packed;
    // Packed bytes become thousandths of model 0 on reading, so 128 is expected as 128000.
    packed.packed = {255, 128, 0, 0};
    TestFiles::MaterialColorRecord lab;
    lab.model = 1;
    lab.name = "Stage Grey";
    lab.components = {60500, -1250, 3000};
    MaterialColor named = Make(1, 60500, -1250, 3000);
    named.Name = String(u"Stage Grey");
    // The copy keeps the name "Stage Grey", yet the expected colour has none, because the form at
    // 2019000004 does not carry it.
    TestFiles::MaterialColorRecord unnamed = lab;
    unnamed.model = 0;
    unnamed.components = {1, 2, 3};
    const Case cases[] = {
        {"packed", 2019000003, packed, Make(0, 255000, 128000, 0)},
        {"packed, old", 230000000, packed, Make(0, 255000, 128000, 0)},
        {"model and components", 2019000004, unnamed, Make(0, 1, 2, 3)},
        {"model and components, last without a name", 2019000010, lab, Make(1, 60500, -1250, 3000)},
        {"with the name", 2019000011, lab, named},
        {"with the name, newest", 2020000021, lab, named},
    };
    for (const Case& c : cases)
    {
        bool failed = true;
        // The same version builds the bytes and sets up the context. The bytes are read without
        // anything else that tells the form, so the two must agree.
        const MaterialColor read = Read(TestFiles::MaterialColorStream(c.record, c.version), c.version, failed);
        EXPECT_FALSE(failed) << c.name;
        EXPECT_TRUE(read == c.expected) << c.name;

        // The writer gives the same bytes back.
        StreamingContext context(c.version);
        Core::Types::Collections::ValBuffer<std::uint8_t> out;
        Core::IO::MemoryStreamWriter writer(&out);
        read.WriteStream(context, writer);
        const TestFiles::Bytes written(out.Data(), out.Data() + out.Count());
        // A copy is needed because the input record has 0 in that byte. Reading drops it and
        // writing puts 255 there, so for the packed form the output differs from the input in this
        // one place.
        TestFiles::MaterialColorRecord expected = c.record;
        // The packed form holds the colour's alpha in its fourth byte.
        expected.packed[3] = 255;
        EXPECT_EQ(written, TestFiles::MaterialColorStream(expected, c.version)) << c.name;
    }
    // The packed bytes 255, 128, 0 come back as that colour.
    bool failed = true;
    EXPECT_EQ(Read(TestFiles::MaterialColorStream(packed, 2019000003), 2019000003, failed).ToRgba8(),
              Color(255, 128, 0, 255));

    // Every cut fails the reader and gives the default colour.
    for (const std::uint32_t version : {2019000003u, 2019000010u, 2020000021u})
    {
        const TestFiles::Bytes whole = TestFiles::MaterialColorStream(lab, version);
        // Runs from no bytes at all to one byte short; the full length is left out because it
        // would succeed.
        for (std::size_t size = 0; size < whole.size(); ++size)
        {
            const TestFiles::Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
            const MaterialColor read = Read(cut, version, failed);
            EXPECT_TRUE(failed) << version << " " << size;
            // Components read before the cut must not leak out: a cut after the first of them
            // still gives an untouched default colour, not a half-filled one.
            EXPECT_TRUE(read == MaterialColor()) << version << " " << size;
        }
    }
}

} // namespace
