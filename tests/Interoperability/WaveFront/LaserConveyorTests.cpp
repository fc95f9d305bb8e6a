// The laser conveyor: OBJ lines become a blanked point path in the (x, -z) plane.

#include "Recording.h"

#include "Core/EmbeddedFiles.h"
#include "Interoperability/WaveFront/LaserImageImporter.h"

#include <gtest/gtest.h>

namespace WaveFrontTests
{
namespace
{

using Communication::Base::LaserImage;
using Interoperability::WaveFront::LaserImageImportConveyor;
using Interoperability::WaveFront::LaserImageImporter;

// Five positions k at x = k, z = -k (so the image point is (k, k)), with y values that must not matter.
const std::string Positions = "v 1 7 -1\nv 2 -7 -2\nv 3 0 -3\nv 4 9 -4\nv 5 1 -5\n";

// One path test: the OBJ statements to run and the points they must give. The statements are
// appended to the five shared positions, so indices 1 to 5 are taken and a "v" line in a case
// becomes position 6.
struct LaserCase
{
    const char* name;
    std::string lines;
    std::vector<std::string> points; // "dark x,y" or "lit x,y"
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failure messages instead of its raw bytes.
void PrintTo(const LaserCase& c, std::ostream* os)
{
    *os << c.name;
}

// Turns each vertex into text so that a whole path compares in one step and a mismatch prints
// readably. The lit colour must be the one the path test gives its conveyor; its three channels
// differ, so swapped channels show up as "wrong colour".
std::vector<std::string> Describe(const Core::Types::Collections::ValBuffer<LaserImage::RawVertex>& vertices)
{
    std::vector<std::string> points;
    for (const LaserImage::RawVertex& v : vertices)
    {
        const bool dark = v.red == 0 && v.green == 0 && v.blue == 0;
        const bool lit = v.red == 10 && v.green == 20 && v.blue == 30;
        points.push_back(std::string(dark  ? "dark "
                                     : lit ? "lit "
                                           : "wrong colour ") +
                         Number(v.x) + "," + Number(v.y));
    }
    return points;
}

class LaserPaths : public ::testing::TestWithParam<LaserCase>
{
};

// A stroke goes on while a line starts where the last one ended. "l 1 2", "l 2 3", "l 4 5" give a
// dark move to 1,1, lit points 2,2 and 3,3, then a dark move to 4,4 and lit 5,5: the shared end
// appears once, the jump costs one extra point.
TEST_P(LaserPaths, BlankOnlyWhereAStrokeBreaks)
{
    Core::Types::Collections::ValBuffer<LaserImage::RawVertex> vertices;
    LaserImageImportConveyor conveyor(vertices, Core::Types::Color(10, 20, 30, 0));
    RecordingImporter importer;
    EXPECT_TRUE(importer.Parse(Positions + GetParam().lines, conveyor));
    EXPECT_EQ(Describe(vertices), GetParam().points);
}

// The last cases tell positions from indices and from image points. Position 6 equal to position 2
// continues the stroke, so 2,2 comes once. With only y changed to 100 the image point is still
// 2,2, yet the stroke breaks and 2,2 comes twice, lit and then dark.
INSTANTIATE_TEST_SUITE_P(
    Lines, LaserPaths,
    ::testing::Values(
        LaserCase{
            "SharedEndsContinue", "l 1 2\nl 2 3\nl 4 5\n", {"dark 1,1", "lit 2,2", "lit 3,3", "dark 4,4", "lit 5,5"}},
        LaserCase{"FaceBeforeAStrokeThatBreaksAnyway",
                  "l 1 2\nl 2 3\nf 1 2 3\nl 4 5\n",
                  {"dark 1,1", "lit 2,2", "lit 3,3", "dark 4,4", "lit 5,5"}},
        LaserCase{"FaceBreaksAStroke",
                  "l 1 2\nf 1 2 3 4\nl 2 3\nl 4 5\n",
                  {"dark 1,1", "lit 2,2", "dark 2,2", "lit 3,3", "dark 4,4", "lit 5,5"}},
        LaserCase{"GroupBreaksAStroke", "l 1 2\ng next\nl 2 3\n", {"dark 1,1", "lit 2,2", "dark 2,2", "lit 3,3"}},
        LaserCase{"PolylineIsOneStroke", "l 1 2 3 4 1\n", {"dark 1,1", "lit 2,2", "lit 3,3", "lit 4,4", "lit 1,1"}},
        LaserCase{
            "EqualPositionsOfOtherIndicesContinue", "v 2 -7 -2\nl 1 2\nl 6 3\n", {"dark 1,1", "lit 2,2", "lit 3,3"}},
        LaserCase{
            "DroppedYStillBreaksAStroke", "v 2 100 -2\nl 1 2\nl 6 3\n", {"dark 1,1", "lit 2,2", "dark 2,2", "lit 3,3"}},
        LaserCase{"NoLinesNoPoints", "f 1 2 3\n", {}}),
    [](const ::testing::TestParamInfo<LaserCase>& info) { return std::string(info.param.name); });

// NaN compares unequal even to itself, so the second line starts a new stroke although both ends
// hold the same values. Two separate strokes make four vertices, where a continued one would make
// three; index 2 is the dark start of the second.
TEST(LaserConveyor, NotANumberNeverContinuesAStroke)
{
    Core::Types::Collections::ValBuffer<LaserImage::RawVertex> vertices;
    LaserImageImportConveyor conveyor(vertices, Core::Types::Color(10, 20, 30));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    conveyor.AddLine(nullptr, Vector3f(0, 0, 0), Vector3f(nan, 0, 0));
    conveyor.AddLine(nullptr, Vector3f(nan, 0, 0), Vector3f(1, 0, 0));
    ASSERT_EQ(vertices.Count(), 4u);
    EXPECT_EQ(vertices[2].red, 0);
}

// The embedded file table is shared state outside the fixture, so it is set before each test and
// cleared after it.
class LaserTestCard : public ::testing::Test
{
protected:
    void SetUp() override { Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable()); }
    void TearDown() override { Core::EmbeddedFiles::SetTable(nullptr); }
};

TEST_F(LaserTestCard, FillsTheUnitSquareInWhite)
{
    const Core::Types::Ref<LaserImage> image =
        LaserImageImporter::ImportLaserImage(u"Models/LaserTestCard.obj", Core::Types::Color::White);
    ASSERT_TRUE(image);
    // The frame (a dark move, four lines), then in a group of their own the two diagonals (a dark move and a line
    // each: the group breaks the stroke although the first starts where the frame ended) and the circle of 32
    // lines (a dark move and 32 points).
    ASSERT_EQ(image->GetPointCount(), 5u + 2u + 2u + 33u);
    std::uint32_t dark = 0;
    // The limits start at the opposite edges, so the checks below pass only if points really reach
    // 0 and 1 on both axes and none lies beyond.
    float minX = 1, maxX = 0, minY = 1, maxY = 0;
    const LaserImage::Point* points = image->GetPoints();
    for (std::uint32_t i = 0; i < image->GetPointCount(); ++i)
    {
        const LaserImage::Point& p = points[i];
        if (p.red == 0 && p.green == 0 && p.blue == 0)
            ++dark;
        else
        {
            EXPECT_EQ(p.red, 255);
            EXPECT_EQ(p.green, 255);
            EXPECT_EQ(p.blue, 255);
        }
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    // One dark move each for the frame, the two diagonals and the circle, leaving 38 of the 42
    // points lit.
    EXPECT_EQ(dark, 4u);
    EXPECT_EQ(points[0].red, 0);
    EXPECT_EQ(minX, 0.0f);
    EXPECT_EQ(maxX, 1.0f);
    EXPECT_EQ(minY, 0.0f);
    EXPECT_EQ(maxY, 1.0f);
}

TEST_F(LaserTestCard, MissingModelGivesNothing)
{
    // A missing model gives a null reference, unlike an empty one, which gives an image with no
    // points.
    EXPECT_FALSE(LaserImageImporter::ImportLaserImage(u"Models/Missing.obj", Core::Types::Color::White));
}

TEST_F(LaserTestCard, EmptyModelGivesAnImageWithoutPoints)
{
    static const char empty[] = "# nothing\n";
    // The size leaves out the literal's terminating zero, so the file is its 10 characters of
    // text.
    const Core::EmbeddedFiles::Record table[] = {{"Empty.obj", sizeof empty - 1, empty}, {nullptr, 0, nullptr}};
    Core::EmbeddedFiles::SetTable(table);
    const Core::Types::Ref<LaserImage> image =
        LaserImageImporter::ImportLaserImage(u"Empty.obj", Core::Types::Color::White);
    // Cleared before the assertion, which may return early, so that no pointer to the local table
    // outlives this function.
    Core::EmbeddedFiles::SetTable(nullptr);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetPointCount(), 0u);
}

} // namespace
} // namespace WaveFrontTests
