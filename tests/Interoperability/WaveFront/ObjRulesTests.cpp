// The statements of the OBJ subset: lines in, conveyor calls and reports out.

#include "Recording.h"

#include "Interoperability/WaveFront/ObjText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace WaveFrontTests
{
namespace
{

// Six positions whose x is their index, two normals and two texture coordinates.
const std::string Prelude = "v 1 0 0\nv 2 0 0\nv 3 0 0\nv 4 0 0\nv 5 0 0\nv 6 0 0\n"
                            "vn 0 1 0\nvn 0 0 1\nvt 0.25 0.5\nvt 0.75 1\n";
// Must equal the number of lines in Prelude (6 positions, 2 normals, 2 texture coordinates),
// because OnLine adds it to get the reported line numbers. Adding a position also changes which
// indices the cases below can use as out of range.
const int PreludeLines = 10;

struct RuleCase
{
    // Becomes part of the test name through the lambda at the end of the list, so it has to be
    // unique and made of letters and digits only.
    const char* name;
    std::string text; // after the prelude
    std::vector<std::string> calls;
    std::vector<std::string> errors;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RuleCase. Without it, a parameter would be printed as raw bytes.
void PrintTo(const RuleCase& rule, std::ostream* os)
{
    *os << rule.name;
}

std::string OnLine(const std::string& message, int line)
{
    return message + " statement on line " + std::to_string(PreludeLines + line) + ".";
}

class ObjRules : public ::testing::TestWithParam<RuleCase>
{
};

TEST_P(ObjRules, GiveTheCallsAndReports)
{
    const RuleCase& rule = GetParam();
    RecordingImporter importer;
    RecordingConveyor conveyor;
    // Broken statements are reported and skipped; they do not make Parse return false.
    EXPECT_TRUE(importer.Parse(Prelude + rule.text, conveyor));
    // GetParam gives a constant reference, so the list is copied to add the "finish" that ends
    // each case and is left out of the table.
    std::vector<std::string> calls = rule.calls;
    calls.push_back("finish");
    EXPECT_EQ(conveyor.calls, calls);
    EXPECT_EQ(importer.errors, rule.errors);
}

const std::string BadFace = "Broken or unsupported vertex indexes in face 'f'";
const std::string BadLine = "Broken or unsupported vertex indexes in line 'l'";

// A face of five or more references becomes a fan around the first one. For "1 2 9 4 5" the
// triangles 1 2 9 and 1 9 4 are bad and reported one by one, while 1 4 5 is still added. Normals
// are passed only if all references of the face have one. Two trailing spaces make an extra empty
// token, so "v 7 0 0  " is broken, and "v 8 0 0 " becomes position 7. A tab does not split tokens:
// "3\t4" is one reference and reads as 3.
INSTANTIATE_TEST_SUITE_P(
    Statements, ObjRules,
    ::testing::Values(
        RuleCase{"Triangle", "f 1 2 3\n", {"tri 1 2 3"}, {}},
        RuleCase{"TriangleWithNormals", "f 1//1 2//2 3//1\n", {"tri+n 1 2 3"}, {}},
        RuleCase{"OneReferenceWithoutNormal", "f 1//1 2 3//1\n", {"tri 1 2 3"}, {}},
        RuleCase{"Quad", "f 1 2 3 4\n", {"quad 1 2 3 4"}, {}},
        RuleCase{"QuadWithNormals", "f 1//1 2//1 3//1 4//1\n", {"quad+n 1 2 3 4"}, {}},
        RuleCase{"PentagonFan", "f 1 2 3 4 5\n", {"tri 1 2 3", "tri 1 3 4", "tri 1 4 5"}, {}},
        RuleCase{"HexagonFanWithNormals",
                 "f 1//1 2//1 3//1 4//1 5//1 6//1\n",
                 {"tri+n 1 2 3", "tri+n 1 3 4", "tri+n 1 4 5", "tri+n 1 5 6"},
                 {}},
        RuleCase{"FanWithoutOneNormalLosesAllNormals",
                 "f 1//1 2//1 3//1 4 5//1\n",
                 {"tri 1 2 3", "tri 1 3 4", "tri 1 4 5"},
                 {}},
        RuleCase{
            "FanSkipsOnlyItsBadTriangle", "f 1 2 9 4 5\n", {"tri 1 4 5"}, {OnLine(BadFace, 1), OnLine(BadFace, 1)}},
        RuleCase{"TwoReferences", "f 1 2\n", {}, {OnLine("Broken or unsupported face 'f'", 1)}},
        RuleCase{"RelativeIndices", "f -1 -2 -3\n", {}, {OnLine(BadFace, 1)}},
        RuleCase{"ZeroIndex", "f 0 1 2\n", {}, {OnLine(BadFace, 1)}},
        RuleCase{"ForwardReference", "f 1 2 7\nv 7 0 0\n", {}, {OnLine(BadFace, 1)}},
        RuleCase{"ForwardNormal", "f 1//3 2//3 3//3\n", {}, {OnLine(BadFace, 1)}},
        RuleCase{"BadTextureIndex", "f 1/3 2/1 3/1\n", {}, {OnLine(BadFace, 1)}},
        RuleCase{"HugeIndexSaturatesAndIsBad", "f 1 2 99999999999999999999\n", {}, {OnLine(BadFace, 1)}},
        RuleCase{"NonNumericIndex", "f 1 2 x\n", {}, {OnLine(BadFace, 1)}},
        RuleCase{"FractionalIndexStopsAtThePoint", "f 1 2 3.9\n", {"tri 1 2 3"}, {}},
        RuleCase{"BadQuadAddsNothing", "f 1 2 3 9\n", {}, {OnLine(BadFace, 1)}},
        RuleCase{"BackslashStaysInTheToken", "f 1 2 \\\n3\n", {}, {OnLine(BadFace, 1)}},
        RuleCase{"TabJoinsTwoReferences", "f 1 2 3\t4\n", {"tri 1 2 3"}, {}},
        RuleCase{"Polyline", "l 1 2 3\n", {"line 1 2", "line 2 3"}, {}},
        RuleCase{"PolylineIgnoresTextureAndNormalFields", "l 1/9/9 2/9\n", {"line 1 2"}, {}},
        RuleCase{"PolylineSkipsBadSegments", "l 1 9 2 3\n", {"line 2 3"}, {OnLine(BadLine, 1), OnLine(BadLine, 1)}},
        RuleCase{"SingleReferenceLine", "l 1\n", {}, {OnLine("Broken or unsupported line 'l'", 1)}},
        RuleCase{"Group", "g first  part \nf 1 2 3\ng\ng \n", {"group:first  part ", "tri 1 2 3", "group:"}, {}},
        RuleCase{"SkippedStatements",
                 "# comment\no object\ns 1\nvp 0.5\np 1\nG x\nV 1 2 3\nF 1 2 3\nv\t7 0 0\nf\t1 2 3\nf\n\n",
                 {},
                 {}},
        RuleCase{"LeadingWhiteSpaceIsTrimmed", " \t f 1 2 3\n", {"tri 1 2 3"}, {}},
        RuleCase{"VertexTokenCounts",
                 "v 1 2\nv 1 2 3 4\nv 7 0 0  \nv 8 0 0 \nf 7 2 3\n",
                 {"tri 8 2 3"},
                 {OnLine("Broken vertex 'v'", 1), OnLine("Broken vertex 'v'", 2), OnLine("Broken vertex 'v'", 3)}},
        RuleCase{"TextureCoordinateTokenCounts",
                 "vt 1\nvt 1 2 3 4\n",
                 {},
                 {OnLine("Broken or unsupported texture coordinate 'vt'", 1),
                  OnLine("Broken or unsupported texture coordinate 'vt'", 2)}},
        RuleCase{"NormalTokenCounts", "vn 1 2\n", {}, {OnLine("Broken normal 'vn'", 1)}},
        RuleCase{"MissingMaterial", "usemtl wood\nf 1 2 3\n", {"tri 1 2 3"}, {"Missing material 'wood'."}},
        RuleCase{"BrokenReferences",
                 "usemtl\nusemtl a b\nmtllib\nmtllib a.mtl b.mtl\n",
                 {},
                 {OnLine("Broken material reference 'usemtl'", 2), OnLine("Broken material library 'mtllib'", 4)}}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

TEST(ObjReader, PassesAttributesOfEachReference)
{
    RecordingImporter importer;
    RecordingConveyor conveyor;
    conveyor.detailed = true;
    // The first reference takes the second texture coordinate, 0.75,1, the third takes the first,
    // 0.25,0.5, and the middle one names none. The second face shows that nothing is carried over
    // from the face before it.
    EXPECT_TRUE(importer.Parse(Prelude + "f 1/2/1 2//2 3/1\nf 1 2 3\n", conveyor));
    ASSERT_EQ(conveyor.calls.size(), 3u);
    // Not every reference has a normal, so the triangle goes without them; absent attributes are zero.
    EXPECT_EQ(conveyor.calls[0], "tri p1,0,0 t0.75,1 p2,0,0 t0,0 p3,0,0 t0.25,0.5");
    EXPECT_EQ(conveyor.calls[1], "tri p1,0,0 t0,0 p2,0,0 t0,0 p3,0,0 t0,0");
}

TEST(ObjReader, KeepsTheFileOrderOfEachArray)
{
    RecordingImporter importer;
    RecordingConveyor conveyor;
    // Numbers are read up to the first character that does not fit: "1.5cm" is 1.5 and "+3." is 3.
    // The third value of "vt" is accepted and dropped. The second "v" follows other statements and
    // still becomes position 2, since the arrays grow independently.
    EXPECT_TRUE(importer.Parse("v 1.5cm 2 3\nvt 0.5 0.5 0\nvn 0 0 -1\nv .5 -2e1 +3.\n", conveyor));
    ASSERT_EQ(importer.GetPositions().Count(), 2u);
    EXPECT_EQ(Point(importer.GetPositions()[0]), "1.5,2,3");
    EXPECT_EQ(Point(importer.GetPositions()[1]), "0.5,-20,3");
    ASSERT_EQ(importer.GetTextureCoordinates().Count(), 1u);
    EXPECT_EQ(Point(importer.GetTextureCoordinates()[0]), "0.5,0.5");
    ASSERT_EQ(importer.GetNormals().Count(), 1u);
    EXPECT_EQ(Point(importer.GetNormals()[0]), "0,0,-1");
}

TEST(ObjReader, LineEndingsAndNumbering)
{
    // CR, LF and CR LF all end lines, the last line needs no terminator, and every line counts.
    RecordingImporter importer;
    RecordingConveyor conveyor;
    EXPECT_TRUE(importer.Parse("v 1 0 0\r\nv 2 0 0\rv 3 0 0\n\n# c\r\nf 1 2\nf 1 2 3", conveyor));
    EXPECT_EQ(conveyor.calls, (std::vector<std::string>{"tri 1 2 3", "finish"}));
    EXPECT_EQ(importer.errors, std::vector<std::string>{"Broken or unsupported face 'f' statement on line 6."});
}

TEST(ObjReader, AByteOrderMarkAtTheStartIsSkipped)
{
    // Text files saved by common Windows programs start with the UTF-8 byte-order mark; only there is it not text.
    const std::string mark = "\xEF\xBB\xBF";
    // In the last case the mark starts the second line, so its first token is not "v": the line is
    // skipped without a report and one position remains. The mark is removed before white space is
    // trimmed, as the second case needs, and a text of nothing but the mark counts as empty.
    struct
    {
        std::string text;
        std::vector<std::string> calls;
        std::size_t positions;
    } const cases[] = {
        {mark + "v 1 0 0\nv 2 0 0\nv 3 0 0\nf 1 2 3\n", {"tri 1 2 3", "finish"}, 3},
        {mark + "  \tv 1 0 0\nv 2 0 0\nv 3 0 0\nf 1 2 3\n", {"tri 1 2 3", "finish"}, 3},
        {mark + "g part\n", {"group:part", "finish"}, 0},
        {mark, {"finish"}, 0},
        {"v 1 0 0\n" + mark + "v 2 0 0\n", {"finish"}, 1},
    };
    for (const auto& c : cases)
    {
        RecordingImporter importer;
        RecordingConveyor conveyor;
        EXPECT_TRUE(importer.Parse(c.text, conveyor));
        EXPECT_EQ(conveyor.calls, c.calls) << c.text;
        EXPECT_EQ(importer.GetPositions().Count(), c.positions) << c.text;
        EXPECT_TRUE(importer.errors.empty()) << c.text;
    }
}

TEST(ObjReader, EmptyInputCallsOnlyFinish)
{
    RecordingImporter importer;
    RecordingConveyor conveyor;
    EXPECT_TRUE(importer.Parse("", conveyor));
    EXPECT_EQ(conveyor.calls, std::vector<std::string>{"finish"});
    EXPECT_EQ(importer.polls, 0);
}

TEST(ObjReader, CancellingStopsBeforeTheNextLineAndStillFinishes)
{
    RecordingImporter importer;
    // The first four polls answer false and the fifth true. With one poll before each line, three
    // vertices and the first face are read, and the second face is not.
    importer.cancelAfter = 4;
    RecordingConveyor conveyor;
    // The false result tells the caller about the cancellation, yet the conveyor still gets
    // "finish" after the calls already made.
    EXPECT_FALSE(importer.Parse("v 1 0 0\nv 2 0 0\nv 3 0 0\nf 1 2 3\nf 1 2 3\n", conveyor));
    EXPECT_EQ(conveyor.calls, (std::vector<std::string>{"tri 1 2 3", "finish"}));
}

struct TokenCase
{
    std::u16string line;
    // Whether a double quote groups text into one token. If not, the quote is an ordinary
    // character and stays in the token.
    bool quoted;
    std::vector<std::u16string> tokens;
};

// A run of spaces between tokens separates once. At the end of a line one space is ignored, but
// two leave an empty last token, which statements that check their token count then see. A quote
// that is never closed runs to the end of the line.
TEST(ObjText, SplitsTokensAtSingleSpaces)
{
    const TokenCase cases[] = {
        {u"v 1 2 3", false, {u"v", u"1", u"2", u"3"}},
        {u"v  1   2 3", false, {u"v", u"1", u"2", u"3"}},
        {u"v 1 2 3 ", false, {u"v", u"1", u"2", u"3"}},
        {u"v 1 2 3  ", false, {u"v", u"1", u"2", u"3", u""}},
        {u"v 1\t2 3", false, {u"v", u"1\t2", u"3"}},
        {u"mtllib \"my lib.mtl\"", true, {u"mtllib", u"my lib.mtl"}},
        {u"mtllib \"my lib.mtl\" ", true, {u"mtllib", u"my lib.mtl"}},
        {u"mtllib \"open", true, {u"mtllib", u"open"}},
        {u"mtllib \"my lib.mtl\"", false, {u"mtllib", u"\"my", u"lib.mtl\""}},
        {u"", false, {}},
    };
    // The views point into the line of the current case, so they are valid only as long as that
    // string. The vector is reused to show that SplitTokens empties it first: the last case
    // expects no tokens right after one that gave three.
    std::vector<std::u16string_view> tokens;
    for (const TokenCase& c : cases)
    {
        Interoperability::WaveFront::ObjText::SplitTokens(c.line, c.quoted, tokens);
        std::vector<std::u16string> got(tokens.begin(), tokens.end());
        EXPECT_EQ(got, c.tokens) << Core::Types::String(c.line.c_str()).ToUtf8String();
    }
}

TEST(ObjText, ReadsNumbersAndIndices)
{
    using Interoperability::WaveFront::ObjText::ReadIndex;
    using Interoperability::WaveFront::ObjText::ReadNumber;
    // Reading stops where the text no longer forms a number: "3.1+e2" is 3.1, and "1e" is 1
    // because the exponent has no digits. The words "inf" and "nan" and the hexadecimal "0x10"
    // give 0, so only overflow can produce an infinity. The comparison is exact, so "2.E-1" has to
    // give the same double as the literal 0.2.
    const std::pair<std::u16string, double> numbers[] = {{u"5", 5},       {u"5.", 5},           {u".5", 0.5},
                                                         {u"2.25", 2.25}, {u"-2.25", -2.25},    {u"+3", 3},
                                                         {u"1e2", 100},   {u"2.E-1", 0.2},      {u"3.1+e2", 3.1},
                                                         {u"1.5cm", 1.5}, {u"abc", 0},          {u"", 0},
                                                         {u".", 0},       {u"\t 7", 7},         {u"1e", 1},
                                                         {u"1.2.3", 1.2}, {u"inf", 0},          {u"nan", 0},
                                                         {u"0x10", 0},    {u"1e999", HUGE_VAL}, {u"-1e999", -HUGE_VAL},
                                                         {u"1e-999", 0}};
    for (const auto& [text, value] : numbers)
        EXPECT_EQ(ReadNumber(text), value) << Core::Types::String(text.c_str()).ToUtf8String();
    // Values outside 32 bits stop at the limits instead of wrapping, so a huge index cannot turn
    // into a small one that happens to exist. Text without digits gives 0, which is never a valid
    // index because references count from 1.
    const std::pair<std::u16string, std::int32_t> indices[] = {{u"7", 7},
                                                               {u"-3", -3},
                                                               {u"+4", 4},
                                                               {u"2.5", 2},
                                                               {u"x", 0},
                                                               {u"", 0},
                                                               {u" 9", 9},
                                                               {u"2147483647", 2147483647},
                                                               {u"2147483648", 2147483647},
                                                               {u"-99999999999999", INT32_MIN}};
    for (const auto& [text, value] : indices)
        EXPECT_EQ(ReadIndex(text), value) << Core::Types::String(text.c_str()).ToUtf8String();
}

TEST(ObjText, ConfinedNames)
{
    using Interoperability::WaveFront::ObjText::IsConfinedName;
    // Only a path component that is exactly ".." matters, so the dots inside "a..b.png" are
    // allowed, as is a leading "./".
    for (const char16_t* good : {u"a.mtl", u"textures/wood.png", u"textures\\wood.png", u"./a.mtl", u"a..b.png"})
        EXPECT_TRUE(IsConfinedName(good)) << Core::Types::String(good).ToUtf8String();
    // A component ".." is refused wherever it stands, even in "a/..", which would end in the
    // folder itself. A leading slash or backslash and a drive letter are refused too, including
    // "c:a.mtl", which has no separator after the colon. The rule looks at the text alone, so it
    // gives the same answer on all platforms.
    for (const char16_t* bad : {u"", u"/etc/passwd", u"\\share\\a.mtl", u"C:\\a.mtl", u"c:a.mtl", u"../a.mtl",
                                u"sub/../../a.mtl", u"sub\\..\\..\\a.mtl", u"..", u"a/.."})
        EXPECT_FALSE(IsConfinedName(bad)) << Core::Types::String(bad).ToUtf8String();
}

} // namespace
} // namespace WaveFrontTests
