/*
 * Checks the truss generator by running it against a recording sink and comparing what arrives
 * with coordinates worked out by hand. A test fills in parameters, passes them through the
 * Generate helper and reads the returned record: tubes, assembly lines, end points, anchor and the
 * sequence of calls. Tubes are looked up by index, so the order of emission (chords, then end
 * braces, then face braces for a straight truss) is part of what is checked. Other tests cover the
 * tube count and its limit, the text notation of junctions, and the position of their nodes. The
 * last two look at the finished model, one of them by rebuilding it from the recorded tubes.
 */
#include "Model/Base/Geometry/TrussGeometry.h"

#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Geometry/TrussJunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace
{

using Model::Base::TrussGeometry;
using Core::Types::Composite::Vector3f;
namespace Pieces = Model::Base::TrussJunctions;

// Everything the generator hands over, in order.
class Recorder : public TrussGeometry::Sink
{
public:
    struct Line
    {
        Vector3f start, end;
    };
    struct Point
    {
        Vector3f position, direction;
    };

    void AddTube(const TrussGeometry::Tube& tube) override
    {
        tubes.push_back(tube);
        // One letter per call keeps the interleaving of the three kinds, which the separate
        // vectors lose. A chord's line followed by its tube reads "lt".
        order.push_back('t');
    }
    void AddAssemblyLine(const Vector3f& start, const Vector3f& end) override
    {
        lines.push_back({start, end});
        order.push_back('l');
    }
    void AddAssemblyPoint(const Vector3f& position, const Vector3f& direction) override
    {
        points.push_back({position, direction});
        order.push_back('p');
    }
    void SetAnchor(const Vector3f& value) override
    {
        anchor = value;
        // The count tells an anchor placed at the origin from one that was never set, since the
        // position alone can be zero in either case.
        ++anchors;
    }

    std::vector<TrussGeometry::Tube> tubes;
    std::vector<Line> lines;
    std::vector<Point> points;
    std::string order;
    Vector3f anchor;
    int anchors = 0;
};

// Returns the record by value, so each call starts empty. A caller that leaves out accepted does
// not see a refusal directly; it shows up as an empty record.
Recorder Generate(const TrussGeometry::Parameters& p, bool* accepted = nullptr)
{
    Recorder recorder;
    const bool result = TrussGeometry::Generate(p, recorder);
    if (accepted)
        *accepted = result;
    return recorder;
}

::testing::AssertionResult Near(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-5f)
{
    // Compares per component with an absolute tolerance. A NaN in either vector makes its
    // comparison false, so it counts as a mismatch.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// A straight box truss centred on the origin along X: length 2 runs from x = -1 to 1. The other
// parameters stay at their defaults, on which the expected numbers in the tests rest.
TrussGeometry::Parameters Box(float length = 2.0f)
{
    TrussGeometry::Parameters p;
    p.type = 400;
    p.sectionLength = length;
    return p;
}

// The expected hashes are literals, so a change to what enters the key, or how, shows up here even
// if the generator still agrees with itself.
TEST(TrussGeometryTest, HashesMatchTheScript)
{
    // Values from TrussGeometryHashes.py, which computes them from the description of the key.
    struct Case
    {
        const char* name;
        std::uint32_t hash;
        TrussGeometry::Parameters parameters;
    };
    TrussGeometry::Parameters corner;
    corner.type = 401;
    corner.sectionLength = 0.0f;
    corner.corners[TrussGeometry::North] = corner.corners[TrussGeometry::East] = 0.5f;
    TrussGeometry::Parameters patterned;
    patterned.type = -7;
    patterned.endings = 3;
    patterned.verticalBracings = 1;
    patterned.topBracings = 2;
    patterned.bottomBracings = 3;
    TrussGeometry::Parameters bar;
    bar.type = 100;
    bar.circleAngle = 90.0f;
    TrussGeometry::Parameters coloured = Box();
    coloured.color = Core::Types::Color(3, 2, 1, 255);
    TrussGeometry::Parameters defaults;
    // Five of the six cases share this colour, so their hashes are told apart by the other fields;
    // the coloured box differs from the plain one in colour alone.
    defaults.color = Core::Types::Color(200, 200, 220, 0);
    TrussGeometry::Parameters box = Box();
    box.color = defaults.color;
    bar.color = corner.color = patterned.color = defaults.color;
    const Case cases[] = {
        {"the defaults", 0x10DDCAB2, [&] { auto p = defaults; p.type = 0; return p; }()},
        {"type 400", 0xE30B05CD, box},
        {"a curved bar", 0x6B081FEA, bar},
        {"a corner with arms", 0x0A8E12FB, corner},
        {"bracings, endings and a negative type", 0x013D924E, patterned},
        {"another colour", 0xAAF1B55F, coloured},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrussGeometry::ComputeHash(c.parameters), c.hash) << c.name;
}

TEST(TrussGeometryTest, DefaultBoxTruss)
{
    const Recorder r = Generate(Box());
    // Two end points, then per chord an assembly line before its tube; four chords, eight end braces, six bays on
    // each of the four faces.
    ASSERT_EQ(r.points.size(), 2u);
    EXPECT_TRUE(Near(r.points[0].position, Vector3f(-1, 0, 0)));
    // The direction is the length divided by 3600, about 0.000556. The default tolerance of 1e-5
    // would let an error of nearly 2 percent through, hence the tighter one.
    EXPECT_TRUE(Near(r.points[0].direction, Vector3f(-2.0f / 3600, 0, 0), 1e-7f));
    EXPECT_TRUE(Near(r.points[1].position, Vector3f(1, 0, 0)));
    EXPECT_TRUE(Near(r.points[1].direction, Vector3f(2.0f / 3600, 0, 0), 1e-7f));
    // The adjacent literals join into one string of ten characters: two points, then four pairs of
    // line and tube.
    EXPECT_EQ(r.order.substr(0, 10), "pplt" "lt" "lt" "lt");
    ASSERT_EQ(r.tubes.size(), 4u + 8u + 24u);
    // Braces of a straight truss get no assembly line, so 36 tubes come with just four lines.
    ASSERT_EQ(r.lines.size(), 4u);
    // Half the section width less half the tube, 0.17 - 0.025: the chords' centre lines sit inside
    // the section so that their outer surface reaches 0.17.
    const float c = 0.145f;
    // Listed in order around the section, so that entries i and (i + 1) % 4 are neighbouring
    // corners. The end brace checks below depend on this.
    const Vector3f sections[4] = {{0, c, -c}, {0, c, c}, {0, -c, c}, {0, -c, -c}};
    for (int i = 0; i < 4; ++i)
    {
        const TrussGeometry::Tube& chord = r.tubes[i];
        EXPECT_TRUE(Near(chord.start, Vector3f(-1, sections[i].y, sections[i].z))) << i;
        EXPECT_TRUE(Near(chord.end, Vector3f(1, sections[i].y, sections[i].z))) << i;
        EXPECT_FLOAT_EQ(chord.diameter, 0.05f);
        EXPECT_FALSE(chord.noStartCap || chord.noEndCap || chord.hideStartRim || chord.hideEndRim) << i;
        EXPECT_EQ(chord.startCut, 0.0f);
        EXPECT_EQ(chord.endCut, 0.0f);
    }
    for (int i = 0; i < 8; ++i)
    {
        const TrussGeometry::Tube& brace = r.tubes[4 + i];
        // Tubes 4 to 7 form the frame at the start and 8 to 11 the one at the end, both set in by
        // 0.06 from the chord ends.
        const float x = i < 4 ? -0.94f : 0.94f;
        EXPECT_NEAR(brace.start.x, x, 1e-5f) << i;
        EXPECT_NEAR(brace.end.x, x, 1e-5f) << i;
        EXPECT_TRUE(Near(brace.start, Vector3f(x, sections[i % 4].y, sections[i % 4].z))) << i;
        // The frame closes on itself: brace 3 runs from corner 3 back to corner 0.
        EXPECT_TRUE(Near(brace.end, Vector3f(x, sections[(i + 1) % 4].y, sections[(i + 1) % 4].z))) << i;
        EXPECT_FLOAT_EQ(brace.diameter, 0.02f);
        // An end brace keeps the rim at its end visible, while the face braces further down hide
        // both rims.
        EXPECT_TRUE(brace.noStartCap && brace.noEndCap && brace.hideStartRim && !brace.hideEndRim) << i;
    }
    // The top face (chords 0 and 1): bays of 0.268284 from x = -0.93 with gaps of 0.050059; brace 0 runs from
    // chord 1 to chord 0, brace 1 back, and the last bay ends at the end of the span.
    const float bay = 0.34f - 0.1f + std::numbers::sqrt2_v<float> * 0.02f;
    EXPECT_NEAR(bay, 0.268284f, 1e-6f);
    // The span is 2 - 2 * 0.07 = 1.86. Six bays take 1.609706 and a seventh would need 1.877990,
    // so the remaining 0.250294 is shared among the five gaps between them.
    const float gap = (1.86f - 6 * bay) / 5;
    EXPECT_NEAR(gap, 0.050059f, 1e-6f);
    for (int i = 0; i < 6; ++i)
    {
        // Index 12 is the first face brace, after 4 chords and 8 end braces. Each face then takes
        // six tubes, so the second starts at 18 and the third at 24.
        const TrussGeometry::Tube& brace = r.tubes[12 + i];
        const float from = -0.93f + float(i) * (bay + gap);
        EXPECT_TRUE(Near(brace.start, Vector3f(from, c, i % 2 == 0 ? c : -c))) << i;
        EXPECT_TRUE(Near(brace.end, Vector3f(from + bay, c, i % 2 == 0 ? -c : c))) << i;
        EXPECT_TRUE(brace.noStartCap && brace.noEndCap && brace.hideStartRim && brace.hideEndRim) << i;
    }
    EXPECT_NEAR(r.tubes[17].end.x, 0.93f, 1e-5f);
    // The bottom face is the third braced one: it lies at y = -h.
    EXPECT_NEAR(r.tubes[24].start.y, -c, 1e-6f);
    EXPECT_EQ(r.anchors, 1);
    EXPECT_TRUE(Near(r.anchor, Vector3f(0, 0, 0)));
    // The count is obtained without a sink and has to agree with the number of tubes recorded
    // above.
    EXPECT_EQ(TrussGeometry::CountTubes(Box()), 36u);
}

TEST(TrussGeometryTest, CurvedBarTruss)
{
    TrussGeometry::Parameters p;
    p.type = 100;
    p.circleAngle = 90.0f;
    p.tubeDiameter = 0.05f;
    p.circleDiameter = 6.0f;
    const Recorder r = Generate(p);
    // A bar is a single chord, so the 19 segments of the 90 degree arc are all its tubes, and each
    // has its own assembly line.
    ASSERT_EQ(r.tubes.size(), 19u);
    ASSERT_EQ(r.lines.size(), 19u);
    // The centre line's diameter is 5.95: the arc starts on +X at 2.975 and ends on +Z.
    EXPECT_TRUE(Near(r.tubes[0].start, Vector3f(2.975f, 0, 0)));
    EXPECT_TRUE(Near(r.tubes[18].end, Vector3f(0, 0, 2.975f)));
    ASSERT_EQ(r.points.size(), 2u);
    EXPECT_TRUE(Near(r.points[0].position, Vector3f(2.975f, 0, 0)));
    // The arc leaves its start towards +Z, and the assembly direction points away from the truss,
    // so it is the reversed tangent, -Z.
    const Vector3f out = r.points[0].direction;
    EXPECT_LT(out.z, 0.0f);
    EXPECT_NEAR(out.x, 0.0f, 1e-5f);
    // Unnormalised: S / 3600 long, S = 5.95 pi / 4 = 4.6731.
    EXPECT_NEAR(out.Length() * 3600, 4.6731f, 1e-3f);
    // At the far end the arc runs along -X.
    EXPECT_LT(r.points[1].direction.x, 0.0f);
    EXPECT_NEAR(r.points[1].direction.z, 0.0f, 1e-5f);
    EXPECT_TRUE(Near(r.points[1].position, Vector3f(0, 0, 2.975f)));
    // Neighbouring segments differ by 90 / 19 = 4.737 degrees. Cutting both sides of a joint by
    // half of that, 2.368, with opposite signs lets them meet in one plane. The two free ends are
    // expected to carry the same cut.
    const float beta = 90.0f / 19 / 2;
    for (std::size_t i = 0; i < r.tubes.size(); ++i)
    {
        const TrussGeometry::Tube& segment = r.tubes[i];
        EXPECT_NEAR(segment.startCut, -beta, 1e-5f) << i;
        EXPECT_NEAR(segment.endCut, beta, 1e-5f) << i;
        // Caps and rims are left out at the inner joints, so segment 0 keeps them at its start,
        // segment 18 at its end, and the segments between have neither.
        EXPECT_EQ(segment.noStartCap, i > 0) << i;
        EXPECT_EQ(segment.hideStartRim, i > 0) << i;
        EXPECT_EQ(segment.noEndCap, i != 18) << i;
        EXPECT_EQ(segment.hideEndRim, i < 18) << i;
        // Each segment begins where the previous one ends, so the arc has no gaps. The first has
        // no predecessor to compare with.
        if (i > 0)
        {
            EXPECT_TRUE(Near(segment.start, r.tubes[i - 1].end)) << i;
        }
        const double angle = double(i) * 90.0 / 19 * std::numbers::pi / 180;
        EXPECT_TRUE(Near(segment.start, Vector3f(float(2.975 * std::cos(angle)), 0, float(2.975 * std::sin(angle)))))
            << i;
    }
    // The anchor is the start of the middle segment (19 / 2 = 9).
    EXPECT_TRUE(Near(r.anchor, r.tubes[9].start));
}

TEST(TrussGeometryTest, TriangularAnchors)
{
    TrussGeometry::Parameters straight;
    straight.type = 300;
    const Recorder a = Generate(straight);
    // A straight triangular truss is anchored at the origin, not at the mean of its chords, which
    // would lie at y = h / 3. The curved one below does use that mean.
    EXPECT_TRUE(Near(a.anchor, Vector3f(0, 0, 0)));
    // Three chords, three braces in each of two end frames, and six bays on each of three faces.
    EXPECT_EQ(a.tubes.size(), 3u + 6u + 18u);

    TrussGeometry::Parameters curved = straight;
    curved.circleAngle = 90.0f;
    const Recorder b = Generate(curved);
    // Dc = 6 - 0.34; the three chords at radii 2.83, 2.83 - w, 2.83 + w and heights -h, h, h: their mean lies on
    // the centre radius at h / 3, at the start of segment 9.
    const double angle = 9 * 90.0 / 19 * std::numbers::pi / 180;
    // The mean height is (-0.145 + 0.145 + 0.145) / 3 = 0.0483, and the segment starts at 9 * 90 /
    // 19 = 42.63 degrees.
    EXPECT_TRUE(Near(b.anchor, Vector3f(float(2.83 * std::cos(angle)), 0.145f / 3, float(2.83 * std::sin(angle)))));
    // Each segment holds chords 0, 1, 2: chord 0 on the bottom at the centre radius.
    EXPECT_TRUE(Near(b.tubes[0].start, Vector3f(2.83f, -0.145f, 0)));
    EXPECT_TRUE(Near(b.tubes[1].start, Vector3f(2.83f - 0.145f, 0.145f, 0)));
    EXPECT_TRUE(Near(b.tubes[2].start, Vector3f(2.83f + 0.145f, 0.145f, 0)));
}

TEST(TrussGeometryTest, BracingPatterns)
{
    // The top face of a box truss: brace i goes from x_i + f1 * bay to x_i + f2 * bay.
    struct Case
    {
        std::int32_t pattern;
        // Where brace i starts and ends within its bay, as fractions of the bay: (0, 1) is a
        // diagonal, (1, 0) one leaning the other way, and (0.5, 0.5) a post straight across the
        // middle. Pattern 7 is expected to give the same result as pattern 0.
        std::vector<std::pair<float, float>> fractions;
    };
    const Case cases[] = {
        {0, {{0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}}},
        {1, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}},
        {2, {{0, 1}, {0.5f, 0.5f}, {1, 0}, {1, 0}, {0.5f, 0.5f}, {0, 1}}},
        {3, {{0, 1}, {0.5f, 0.5f}, {1, 0}, {0.5f, 0.5f}, {0, 1}, {0.5f, 0.5f}}},
        {7, {{0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}}},
    };
    const float bay = 0.34f - 0.1f + std::numbers::sqrt2_v<float> * 0.02f;
    const float gap = (1.86f - 6 * bay) / 5;
    for (const Case& c : cases)
    {
        TrussGeometry::Parameters p = Box();
        p.topBracings = c.pattern;
        const Recorder r = Generate(p);
        // The pattern changes how the braces lie but not how many there are. Asserting the count
        // first also keeps the indices below within the vector.
        ASSERT_EQ(r.tubes.size(), 36u) << c.pattern;
        for (int i = 0; i < 6; ++i)
        {
            const float from = -0.93f + float(i) * (bay + gap);
            // For pattern 2 and brace 2, the bay begins at -0.93 + 2 * 0.318343 = -0.293314. The
            // fractions (1, 0) put the start at -0.025030 and the end back at -0.293314.
            EXPECT_NEAR(r.tubes[12 + i].start.x, from + c.fractions[i].first * bay, 1e-5f) << c.pattern << " " << i;
            EXPECT_NEAR(r.tubes[12 + i].end.x, from + c.fractions[i].second * bay, 1e-5f) << c.pattern << " " << i;
        }
        // The other faces keep the zigzag.
        EXPECT_NEAR(r.tubes[18].end.x - r.tubes[18].start.x, bay, 1e-5f) << c.pattern;
    }
}

TEST(TrussGeometryTest, ShortSpansAndShortTrusses)
{
    struct Case
    {
        // The braced span is the length less 0.07 at both ends. A length of 0.42 leaves 0.28,
        // enough for one bay on each of four faces; 0.40 leaves 0.26, which is too short for any.
        float length;
        std::size_t endBraces;
        std::size_t webBraces;
    };
    const Case cases[] = {
        // One bay fits only from a span of 0.268284 (a length of 0.408284).
        {0.40f, 8, 0},
        {0.42f, 8, 4},
        // End frames only above 0.1 (the float 0.1 is slightly more than 0.1).
        {0.1f, 8, 0},
        {0.09f, 0, 0},
        {0.0f, 0, 0},
    };
    for (const Case& c : cases)
    {
        const Recorder r = Generate(Box(c.length));
        // The four chords are emitted at every length, even at zero, where they have no extent.
        EXPECT_EQ(r.tubes.size(), 4 + c.endBraces + c.webBraces) << c.length;
        for (std::size_t i = 4 + c.endBraces; i < r.tubes.size(); ++i)
        {
            // Face braces follow the end braces, and must stay within the span, which for a length
            // of 0.42 is -0.14 to 0.14. Rows without face braces skip this loop.
            EXPECT_GE(r.tubes[i].start.x, -c.length / 2 + 0.07f - 1e-6f) << c.length;
            EXPECT_LE(r.tubes[i].end.x, c.length / 2 - 0.07f + 1e-6f) << c.length;
        }
    }
}

TEST(TrussGeometryTest, SectionsOfTheOtherLengths)
{
    const float w = 0.145f, h = 0.145f, t7 = 0.035f;
    struct Case
    {
        std::int32_t type;
        std::vector<Vector3f> chordStarts;
        // Written as chords + end braces + face braces. A flat type 200 has one brace at either
        // end and one braced face of six bays.
        std::size_t tubes;
    };
    const Case cases[] = {
        {200, {{-1, 0, -w}, {-1, 0, w}}, 2 + 2 + 6},
        // The folding section: no bracing between the close top pair; its end frames have two edges.
        {350, {{-1, h, -t7}, {-1, h, t7}, {-1, -h, w}, {-1, -h, -w}}, 4 + 4 + 18},
        // Without a circle the side-on triangles build straight with their section positions.
        {512, {{-1, 0, -w}, {-1, -h, w}, {-1, h, w}}, 3 + 6 + 18},
        {513, {{-1, 0, w}, {-1, -h, -w}, {-1, h, -w}}, 3 + 6 + 18},
    };
    for (const Case& c : cases)
    {
        TrussGeometry::Parameters p;
        p.type = c.type;
        const Recorder r = Generate(p);
        // A wrong count stops the test here, before the chord starts are read by index.
        ASSERT_EQ(r.tubes.size(), c.tubes) << c.type;
        for (std::size_t i = 0; i < c.chordStarts.size(); ++i)
            EXPECT_TRUE(Near(r.tubes[i].start, c.chordStarts[i])) << c.type << " chord " << i;
    }
    // A folding section with a circle builds straight too.
    TrussGeometry::Parameters folding;
    folding.type = 350;
    folding.circleAngle = 90.0f;
    // The same 4 + 4 + 18 as for the straight folding section above, where an arc would have
    // repeated the chords for each segment.
    EXPECT_EQ(Generate(folding).tubes.size(), 26u);
    EXPECT_TRUE(Near(Generate(folding).tubes[0].end, Vector3f(1, h, -t7)));
    // With a circle, 512 is curved with the single chord on the inner side.
    TrussGeometry::Parameters inner;
    inner.type = 512;
    inner.circleAngle = 90.0f;
    const Recorder curved = Generate(inner);
    // The radius 2.83 less 0.145 gives x = 2.685, at mid height.
    EXPECT_TRUE(Near(curved.tubes[0].start, Vector3f(2.83f - w, 0, 0)));
}

TEST(TrussGeometryTest, CountsFromUnboundedParametersAreRefused)
{
    const float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        TrussGeometry::Parameters parameters;
        bool accepted;
    };
    TrussGeometry::Parameters longBox = Box(1.0e9f);
    TrussGeometry::Parameters endless = Box(infinity);
    TrussGeometry::Parameters notLong = Box(nan);
    TrussGeometry::Parameters tinyBays = Box();
    // The bay is the width - 0.1 + sqrt(2) * 0.02, so this width, about 0.0717, leaves bays of
    // roughly 1e-5. The span of 1.86 would hold some 186,000 of them on one face.
    tinyBays.sectionWidth = 0.1f + 1e-5f - std::numbers::sqrt2_v<float> * 0.02f;
    TrussGeometry::Parameters manyTurns;
    manyTurns.type = 100;
    manyTurns.circleAngle = 1.0e9f;
    TrussGeometry::Parameters endlessArc = manyTurns;
    endlessArc.circleAngle = infinity;
    TrussGeometry::Parameters wideArc;
    wideArc.type = 400;
    wideArc.circleAngle = 359.0f;
    wideArc.circleDiameter = 1.0e8f;
    TrussGeometry::Parameters hugeBrace = Box();
    // Put into the bay formula, this diameter gives a hugely negative bay. Such input is accepted,
    // but the number of tubes must still stay within the limit.
    hugeBrace.braceDiameter = -1.0e30f;
    TrussGeometry::Parameters hugeBraceOnArc = hugeBrace;
    hugeBraceOnArc.circleAngle = 90.0f;
    const Case cases[] = {
        {"a billion metres", longBox, false},
        {"an infinite length", endless, false},
        {"a length that is not a number", notLong, true},
        {"bays of almost nothing", tinyBays, false},
        {"a billion degrees", manyTurns, false},
        {"an infinite arc", endlessArc, false},
        {"an arc of 100 km", wideArc, false},
        {"a negative brace of 1e30", hugeBrace, true},
        {"a negative brace of 1e30 on an arc", hugeBraceOnArc, true},
    };
    for (const Case& c : cases)
    {
        // Starts as the opposite of what is expected, so the check below can pass only if the
        // result was really stored.
        bool accepted = !c.accepted;
        const Recorder r = Generate(c.parameters, &accepted);
        EXPECT_EQ(accepted, c.accepted) << c.name;
        if (!c.accepted)
        {
            // The count itself reports an excess, so a caller can find out about a refusal without
            // a sink.
            EXPECT_GT(TrussGeometry::CountTubes(c.parameters), TrussGeometry::MaxTubes) << c.name;
            // A refusal comes before the first tube, line or point, so the sink is not left with
            // part of a truss.
            EXPECT_TRUE(r.order.empty()) << c.name;
            // Build still hands back a model for refused parameters, one without triangles; the
            // result is dereferenced here without a null check.
            EXPECT_EQ(TrussGeometry::Build(c.parameters, nullptr)->TriangleCount(), 0u) << c.name;
        }
        else
        {
            EXPECT_LE(r.tubes.size(), TrussGeometry::MaxTubes) << c.name;
        }
    }
    // Just within the limit still builds.
    TrussGeometry::Parameters many = Box(1000.0f);
    // A length of 1000 leaves a span of 999.86, which holds 3726 bays on each of four faces:
    // 14,904 braces, and 14,916 tubes with the chords and end frames.
    EXPECT_LT(TrussGeometry::CountTubes(many), TrussGeometry::MaxTubes);
    // The count must be exact for a large truss too, not merely an upper bound.
    EXPECT_EQ(Generate(many).tubes.size(), TrussGeometry::CountTubes(many));
}

TEST(TrussGeometryTest, UnknownTypesBuildNothing)
{
    for (const std::int32_t type : {0, 101, 310, 500, 514, -400})
    {
        TrussGeometry::Parameters p;
        p.type = type;
        bool accepted = false;
        const Recorder r = Generate(p, &accepted);
        // An unknown type is not a refusal: Generate reports success and emits nothing, unlike the
        // oversized trusses, which report failure. The entry -400 shows that the sign of the type
        // is not dropped.
        EXPECT_TRUE(accepted) << type;
        EXPECT_TRUE(r.order.empty()) << type;
        EXPECT_EQ(TrussGeometry::CountTubes(p), 0u) << type;
    }
}

TEST(TrussGeometryTest, EveryJunctionListReads)
{
    const auto& texts = Pieces::GetJunctionTexts();
    ASSERT_EQ(texts.size(), 29u);
    for (const Pieces::JunctionText& text : texts)
    {
        Pieces::JunctionPiece piece;
        ASSERT_TRUE(Pieces::ParseJunction(text, piece)) << text.type;
        EXPECT_TRUE(TrussGeometry::IsJunctionPiece(text.type)) << text.type;
        EXPECT_GE(piece.points.size(), 2u) << text.type;
        EXPECT_GE(piece.members.size(), 9u) << text.type;
        // Junction directions have unit length, unlike the ends of straight and curved trusses,
        // whose directions scale with the length.
        for (const Pieces::Point& point : piece.points)
            EXPECT_FLOAT_EQ(point.direction.Length(), 1.0f) << text.type;
    }
    // The notation is checked: damage is not taken for a list.
    const Pieces::JunctionText broken[] = {
        {1, "0.0*0.4 -Z", "1.1-3.2 T 0/-45"},
        {2, "0.0*0.4 -Z", "1.1-3.2 X"},
        {3, "0.0*0.4 -Q", "1.1-3.2 B"},
        {4, "0.0*0.4 -Z", "22.0-3.2 B"},
        {5, "0.0*0.4 -Z", "1.24-3.2 B"},
        {6, "0.0*0.4 -Z", "1.1-3.2 B 1.0-3.3 B"},
    };
    for (const Pieces::JunctionText& text : broken)
    {
        Pieces::JunctionPiece piece;
        EXPECT_FALSE(Pieces::ParseJunction(text, piece)) << text.type;
    }
    // A parsed member keeps its flags.
    Pieces::JunctionPiece piece;
    // A node is written kind.code, so 12.8 gives kind 12 and code 8. The rest of the first member
    // reads: start cut 0, end cut 45, roll -90, start rim hidden and end rim visible. The letter T
    // marks a chord, B a brace.
    ASSERT_TRUE(Pieces::ParseJunction({9, "0.0*0.4 -Z", "12.8-12.4 T 0/45 r-90 hv, 3.2-3.0 B"}, piece));
    ASSERT_EQ(piece.members.size(), 2u);
    EXPECT_EQ(piece.members[0].a.kind, 12);
    EXPECT_EQ(piece.members[0].a.code, 8);
    EXPECT_EQ(piece.members[0].endCut, 45.0f);
    EXPECT_EQ(piece.members[0].roll, -90.0f);
    EXPECT_FALSE(piece.members[0].showStartRim);
    EXPECT_TRUE(piece.members[0].showEndRim);
    EXPECT_FALSE(piece.members[1].chord);
}

TrussGeometry::Parameters Corner(std::int32_t type)
{
    TrussGeometry::Parameters p;
    p.type = type;
    // Junctions take their arm lengths from the corners, so the section length is zeroed and two
    // arms of 0.5 are set.
    p.sectionLength = 0.0f;
    p.corners[TrussGeometry::North] = p.corners[TrussGeometry::East] = 0.5f;
    return p;
}

TEST(TrussGeometryTest, RectangularCorner)
{
    const Recorder r = Generate(Corner(401));
    ASSERT_EQ(r.points.size(), 2u);
    // The north arm points along -Z and the east arm along +X, and the connection points lie at
    // their outer ends.
    EXPECT_TRUE(Near(r.points[0].position, Vector3f(0, 0, -0.5f)));
    EXPECT_TRUE(Near(r.points[0].direction, Vector3f(0, 0, -1)));
    EXPECT_TRUE(Near(r.points[1].position, Vector3f(0.5f, 0, 0)));
    EXPECT_TRUE(Near(r.points[1].direction, Vector3f(1, 0, 0)));
    // Twelve members and six face braces; every member after its assembly line.
    ASSERT_EQ(r.tubes.size(), 18u);
    // In a junction the braces get assembly lines as well, unlike in a straight truss.
    EXPECT_EQ(r.lines.size(), 18u);
    EXPECT_EQ(r.order.substr(0, 6), "ppltlt");
    const TrussGeometry::Tube& first = r.tubes[0];
    EXPECT_TRUE(Near(first.start, Vector3f(-0.145f, 0.145f, -0.5f)));
    // The member runs from the north arm's end past the centre to the outer corner, from z = -0.5
    // to 0.145. The second tube arrives at the same node from the east, and their cuts of -45 and
    // 45 degrees form the mitre.
    EXPECT_TRUE(Near(first.end, Vector3f(-0.145f, 0.145f, 0.145f)));
    EXPECT_EQ(first.startCut, 0.0f);
    EXPECT_EQ(first.endCut, -45.0f);
    EXPECT_FALSE(first.hideStartRim);
    EXPECT_TRUE(first.hideEndRim);
    // The mitred end hides its rim but keeps its cap, so the two flags must not be treated as one.
    EXPECT_FALSE(first.noStartCap || first.noEndCap);
    const TrussGeometry::Tube& second = r.tubes[1];
    EXPECT_TRUE(Near(second.start, Vector3f(0.5f, 0.145f, 0.145f)));
    EXPECT_TRUE(Near(second.end, first.end));
    EXPECT_EQ(second.endCut, 45.0f);
    // The braces are open with hidden rims, the last face brace from N(3, 6) to N(3, 1).
    const TrussGeometry::Tube& last = r.tubes[17];
    EXPECT_FLOAT_EQ(last.diameter, 0.02f);
    EXPECT_TRUE(last.noStartCap && last.noEndCap && last.hideStartRim && last.hideEndRim);
    EXPECT_TRUE(Near(last.start, Vector3f(-0.145f, -0.145f, 0.145f)));
    EXPECT_TRUE(Near(last.end, Vector3f(-0.145f, 0.145f, -0.145f)));
    // No anchor is set for this piece, so a sink has to cope with SetAnchor not being called.
    EXPECT_EQ(r.anchors, 0);

    // Chords as thick as the braces are open too.
    TrussGeometry::Parameters thin = Corner(401);
    thin.braceDiameter = thin.tubeDiameter;
    const Recorder open = Generate(thin);
    EXPECT_TRUE(open.tubes[0].noStartCap && open.tubes[0].noEndCap);
}

TEST(TrussGeometryTest, JunctionNodes)
{
    TrussGeometry::Parameters p = Corner(404);
    p.corners[TrussGeometry::Down] = 1.25f;
    const Recorder r = Generate(p);
    ASSERT_EQ(r.points.size(), 3u);
    EXPECT_TRUE(Near(r.points[2].position, Vector3f(0, -1.25f, 0)));
    EXPECT_TRUE(Near(r.points[2].direction, Vector3f(0, -1, 0)));
    EXPECT_EQ(r.tubes.size(), 18u);

    // Nodes by kind, quadrant and level: e = 0.06, c = H - W/2 - T/2 = 0.145, arms 1 (north), 2 (east), 3 (south),
    // 4 (west), down 5, up 6.
    TrussGeometry::Parameters q;
    q.type = 407;
    q.sectionHeight = 0.5f;
    // Six different lengths make it visible in a coordinate which arm it came from: 2.94 can only
    // be the south arm less 0.06.
    const float arms[6] = {1, 2, 3, 4, 5, 6};
    std::copy(std::begin(arms), std::end(arms), q.corners);
    const float w = 0.145f, h = 0.225f, c = 0.5f - 0.17f - 0.025f;
    struct Case
    {
        // In the cases below code / 4 selects the height: 0 is h, 1 is -h, 2 the end of the down
        // arm at -5, 3 the same less 0.06, 4 the end of the up arm at 6, and 5 the middle at 0.
        // Code 13 therefore gives y = -4.94.
        int kind, code;
        Vector3f position;
    };
    const Case cases[] = {
        {0, 0, {0, h, -1}},          {1, 1, {-w, h, -1}},        {6, 3, {2, h, w}},
        {7, 6, {-4, -h, 0}},         {9, 10, {-w, -5, 2.94f}},   {11, 13, {-3.94f, -(5 - 0.06f), 0}},
        {12, 2, {0, h, c}},          {14, 16, {c, 6, 0}},        {18, 23, {0.035f, 0, 0.035f}},
        {20, 21, {-3.94f, 0, -0.035f}}, {21, 0, {2, h, -0.035f}}, {16, 12, {0.035f, -(5 - 0.06f), -0.94f}},
    };
    for (const Case& n : cases)
        EXPECT_TRUE(Near(Pieces::NodePosition(q, {std::uint8_t(n.kind), std::uint8_t(n.code)}), n.position))
            << n.kind << "." << n.code;
}

TEST(TrussGeometryTest, RightAngledPiece)
{
    TrussGeometry::Parameters p;
    p.type = 408;
    p.circleAngle = 90.0f;
    p.sectionLength = 1.0f;
    const Recorder r = Generate(p);
    ASSERT_EQ(r.points.size(), 2u);
    // At a right angle the end lies 0.17, half the section width, short of the section length of
    // 1. At 180 degrees, in the next test, it lies at the full 1.
    EXPECT_TRUE(Near(r.points[0].position, Vector3f(0.83f, 0, 0)));
    EXPECT_TRUE(Near(r.points[0].direction, Vector3f(1, 0, 0)));
    EXPECT_TRUE(Near(r.points[1].position, Vector3f(0, 0, 0.83f)));
    EXPECT_TRUE(Near(r.points[1].direction, Vector3f(0, 0, 1)));
    ASSERT_EQ(r.tubes.size(), 26u);
    // Four chords for each of two arms; here the 18 braces have no assembly lines.
    EXPECT_EQ(r.lines.size(), 8u);
    // The top chords of arm 1 run to the hinge on the plane x = z with -45 degree cuts.
    EXPECT_TRUE(Near(r.tubes[0].start, Vector3f(0.83f, 0.145f, -0.145f)));
    // The hinge plane x = z fixes each chord's end: the one at z = -0.145 runs on to x = -0.145
    // and is 0.975 long, while the one at z = 0.145 stops at x = 0.145 after 0.685.
    EXPECT_TRUE(Near(r.tubes[0].end, Vector3f(-0.145f, 0.145f, -0.145f)));
    EXPECT_TRUE(Near(r.tubes[1].end, Vector3f(0.145f, 0.145f, 0.145f)));
    for (int i = 0; i < 8; ++i)
    {
        const TrussGeometry::Tube& chord = r.tubes[i];
        // The cut is 90 degrees less half the angle between the arms: 45 here and 0 for a straight
        // piece. Arm 2 takes the opposite sign, so that both arms meet in the hinge plane.
        EXPECT_NEAR(chord.endCut, i < 4 ? -45.0f : 45.0f, 1e-4f) << i;
        EXPECT_EQ(chord.startCut, 0.0f) << i;
        // The outer ends are closed and show their rims, while the hinge ends are open because the
        // other arm continues there.
        EXPECT_TRUE(!chord.noStartCap && chord.noEndCap && !chord.hideStartRim && chord.hideEndRim) << i;
    }
    // Arm 2's chords end on the same hinge points: its first on R1, its second on R0.
    EXPECT_TRUE(Near(r.tubes[4].end, r.tubes[1].end));
    EXPECT_TRUE(Near(r.tubes[5].end, r.tubes[0].end));
    // Arm 2's outer end: P0 turned by 90 degrees, at z = 0.83.
    EXPECT_TRUE(Near(r.tubes[4].start, Vector3f(0.145f, 0.145f, 0.83f)));
    // The braces after the chords are open with hidden rims.
    for (std::size_t i = 8; i < r.tubes.size(); ++i)
        EXPECT_TRUE(r.tubes[i].noStartCap && r.tubes[i].hideEndRim && r.tubes[i].diameter == 0.02f) << i;
}

TEST(TrussGeometryTest, StraightAnglePiece)
{
    TrussGeometry::Parameters p;
    p.type = 408;
    p.circleAngle = 180.0f;
    p.sectionLength = 1.0f;
    const Recorder r = Generate(p);
    ASSERT_EQ(r.tubes.size(), 26u);
    EXPECT_TRUE(Near(r.points[0].position, Vector3f(1, 0, 0)));
    EXPECT_TRUE(Near(r.points[1].position, Vector3f(-1, 0, 0)));
    EXPECT_TRUE(Near(r.points[1].direction, Vector3f(-1, 0, 0)));
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_NEAR(r.tubes[i].endCut, 0.0f, 1e-6f) << i;
        EXPECT_NEAR(r.tubes[i].end.x, 0.0f, 1e-6f) << i;
        // One arm points along +X and the other along -X, so the starts are compared without their
        // sign.
        EXPECT_NEAR(std::fabs(r.tubes[i].start.x), 1.0f, 1e-6f) << i;
    }
    // The hinge frame is a plain section frame at x = 0.
    for (int i = 8; i < 12; ++i)
    {
        EXPECT_NEAR(r.tubes[i].start.x, 0.0f, 1e-6f) << i;
        EXPECT_NEAR(r.tubes[i].end.x, 0.0f, 1e-6f) << i;
    }
}

TEST(TrussGeometryTest, AnglesOutsideTheRangeBuildNothing)
{
    for (const std::int32_t type : {309, 408})
    {
        // Values just outside either limit, a negative angle and NaN all give an empty result. An
        // angle of exactly 1 degree is inside the range, as checked below.
        for (const float angle : {0.0f, 0.5f, 359.5f, 360.0f, -90.0f, std::numeric_limits<float>::quiet_NaN()})
        {
            TrussGeometry::Parameters p;
            p.type = type;
            p.circleAngle = angle;
            EXPECT_TRUE(Generate(p).order.empty()) << type << " " << angle;
        }
        TrussGeometry::Parameters p;
        p.type = type;
        p.circleAngle = 1.0f;
        // The number of tubes does not shrink at the lower limit: type 408 has the same 26 as at
        // 90 and 180 degrees.
        EXPECT_EQ(Generate(p).tubes.size(), type == 309 ? 21u : 26u) << type;
    }
}

TEST(TrussGeometryTest, TheBuiltModelHoldsThePieces)
{
    const Core::Types::Ref<Model::Base::BodyModel> model = TrussGeometry::Build(Box(), nullptr);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->GetAssemblyPoints().Count(), 2u);
    EXPECT_EQ(model->GetAssemblyLines().Count(), 4u);
    // The bound only asks for more than 20 triangles per tube on average, so it does not fix the
    // exact tessellation.
    EXPECT_GT(model->TriangleCount(), 36u * 20u);
    // Nothing lies outside the truss's box.
    for (const Vector3f& corner : model->GetPositions())
    {
        EXPECT_LE(std::fabs(corner.x), 1.0f + 1e-4f);
        // The chords reach 0.145 + 0.025 = 0.17 and the face braces, with a radius of 0.01, stay
        // within 0.155. The slack covers rounding.
        EXPECT_LE(std::fabs(corner.y), 0.17f + 1e-4f);
        EXPECT_LE(std::fabs(corner.z), 0.17f + 1e-4f);
    }
}

// The model made straight from the generator's pieces, one pipe at a time, with no room given ahead.
Core::Types::Ref<Model::Base::BodyModel> BuildPieceByPiece(const TrussGeometry::Parameters& p)
{
    Model::Base::BodyModelBuilder builder(nullptr);
    const Recorder pieces = Generate(p);
    // Only the tubes are passed on; the recorded points, lines and anchor are not used. Both ends
    // of a pipe get the same diameter, as a tube has just one.
    for (const TrussGeometry::Tube& t : pieces.tubes)
        builder.AddPipe(t.start, t.end, t.diameter, t.diameter, 0.0f, 0.0f, t.noStartCap, t.noEndCap, t.hideStartRim,
                        t.hideEndRim, TrussGeometry::TubeSides, t.startCut, t.endCut, t.roll, true);
    return builder.Build();
}

TEST(TrussGeometryTest, TheBuiltModelIsTheModelOfItsPieces)
{
    TrussGeometry::Parameters curved = Box(0);
    curved.type = 300;
    curved.circleAngle = 90;
    curved.circleDiameter = 8;
    TrussGeometry::Parameters corner;
    corner.type = 405;
    for (float& arm : corner.corners)
        arm = 0.5f;
    // One sample for each way of building: a short and a long straight truss, an arc and a
    // junction with six arms. At 9.5 the span of 9.36 holds 34 bays on each face, which makes 148
    // tubes.
    for (const TrussGeometry::Parameters& p : {Box(), Box(9.5f), curved, corner})
    {
        SCOPED_TRACE(p.type);
        const Core::Types::Ref<Model::Base::BodyModel> built = TrussGeometry::Build(p, nullptr);
        const Core::Types::Ref<Model::Base::BodyModel> pieces = BuildPieceByPiece(p);
        // Two empty models could match each other, so the comparison counts only once there is
        // geometry.
        ASSERT_GT(built->TriangleCount(), 0u);
        EXPECT_TRUE(built->HasSameContent(*pieces));
        EXPECT_EQ(built->GetEdgeIndices(), pieces->GetEdgeIndices());
        // Centre and radius are compared without a tolerance, so Build must arrive at the very
        // same values as adding the pipes one by one.
        EXPECT_EQ(built->GetCenter(), pieces->GetCenter());
        EXPECT_EQ(built->GetRadius(), pieces->GetRadius());
        EXPECT_EQ(built->GetContentHash(), pieces->GetContentHash());
    }
}

} // namespace
