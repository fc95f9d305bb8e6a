/*
 * Checks a buffer that turns lines, rectangles, polygons, fans and images into line and triangle
 * records, together with the draw calls that cover them. Each adding operation takes a state: its
 * transforms are applied to the stored vertices, while its draw fields decide whether the last
 * call of that list grows or a new one starts. Lines and triangles have separate record and call
 * lists. A buffer built with true stores three records per line segment instead of one, but its
 * calls still count segments. Emptying resets the counts and keeps the storage for the next fill.
 */
#include "UI/Support/Primitives/PrimitiveBuffer.h"

#include "Core/Imaging/Image.h"
#include "Core/Types/Ref.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;
using UI::Support::PrimitiveBuffer;
using State = PrimitiveBuffer::State;

// The range of primitives one draw call covers. The defaulted comparison lets whole vectors of
// spans be compared in one expectation.
struct Span
{
    std::uint32_t first;
    std::uint32_t count;
    friend bool operator==(const Span&, const Span&) = default;
};

// Reduces the calls to their ranges, so a test can state how primitives were grouped without
// repeating the state fields.
std::vector<Span> Calls(const Core::Types::Collections::ValBuffer<PrimitiveBuffer::DrawCall>& calls)
{
    std::vector<Span> spans;
    for (const auto& call : calls)
        spans.push_back({call.First, call.Count});
    return spans;
}

// Makes a failed comparison readable: the spans {0, 2} and {2, 2} become "(0,2)(2,2)".
std::string Show(const std::vector<Span>& spans)
{
    std::string text;
    for (const Span& span : spans)
        text += "(" + std::to_string(span.first) + "," + std::to_string(span.count) + ")";
    return text;
}

// Compares with an absolute tolerance of 1e-5 per component, since transformed positions may carry
// rounding errors.
void ExpectPoint(const Vector3f& actual, const Vector3f& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

TEST(PrimitiveBufferTests, TheStateStartsAtItsDefaults)
{
    const State state;
    EXPECT_EQ(state.ScissorX, 0);
    EXPECT_EQ(state.ScissorWidth, 0);
    EXPECT_EQ(state.ScissorHeight, 0);
    EXPECT_EQ(state.ViewTransform, Matrix4f());
    EXPECT_EQ(state.DepthWrite, 1);
    EXPECT_EQ(state.DepthTest, 0);
    EXPECT_EQ(state.Stippled, 0);
    EXPECT_EQ(state.LineWidth, 1.0f);
    EXPECT_EQ(state.Color.ToArgb(), 0xFFFFFFFFu);
    EXPECT_EQ(state.PickId, 0u);
    EXPECT_EQ(state.Texture, nullptr);
    EXPECT_EQ(state.Layer, 0u);
    EXPECT_EQ(state.BlendMode, 0u);
    EXPECT_EQ(state.ModelTransform, Matrix4f());
    EXPECT_EQ(state.TextureTransform, Matrix4f());
}

// Two rectangles, the second under a state changed by one field: the fields a draw call keeps split the call,
// the transforms applied on the CPU do not.
TEST(PrimitiveBufferTests, OnlyTheDrawFieldsOfTheStateStartANewCall)
{
    // The Ref holds the image for the whole test, while the states only get its raw pointer.
    Core::Types::Ref<Core::Imaging::Image> texture(Core::Imaging::Image::Create(4, 4, true));
    // One change to a copied state, and whether the rectangle added under it must start a call of
    // its own.
    struct Row
    {
        const char* change;
        std::function<void(State&)> apply;
        bool newCall;
    };
    // The two rows about the sign of zero differ on purpose. A line width of -0 equals 0 as a
    // float and joins the call, while a view transform element of -0 splits it, so the matrix is
    // held to a stricter test than float equality.
    const Row rows[] = {
        {"nothing", [](State&) {}, false},
        {"model transform", [](State& s) { s.ModelTransform = Matrix4f::Translation(5, 6, 7); }, false},
        {"texture transform", [](State& s) { s.TextureTransform = Matrix4f::Scaling(2, 2, 1); }, false},
        {"line width by sign of zero", [](State& s) { s.LineWidth = -0.0f; }, false},
        {"scissor x", [](State& s) { s.ScissorX = 1; }, true},
        {"scissor y", [](State& s) { s.ScissorY = 1; }, true},
        {"scissor width", [](State& s) { s.ScissorWidth = 1; }, true},
        {"scissor height", [](State& s) { s.ScissorHeight = 1; }, true},
        {"view transform element", [](State& s) { s.ViewTransform[14] = 0.5f; }, true},
        {"view transform by sign of zero", [](State& s) { s.ViewTransform[12] = -0.0f; }, true},
        {"depth write", [](State& s) { s.DepthWrite = 0; }, true},
        {"depth test", [](State& s) { s.DepthTest = 2; }, true},
        {"stippled", [](State& s) { s.Stippled = 1; }, true},
        {"line width", [](State& s) { s.LineWidth = 2.5f; }, true},
        {"red", [](State& s) { s.Color.red = 7; }, true},
        {"green", [](State& s) { s.Color.green = 7; }, true},
        {"blue", [](State& s) { s.Color.blue = 7; }, true},
        {"alpha", [](State& s) { s.Color.alpha = 7; }, true},
        {"pick identifier", [](State& s) { s.PickId = 9; }, true},
        {"texture", [&](State& s) { s.Texture = texture.Get(); }, true},
        {"layer", [](State& s) { s.Layer = 1; }, true},
        {"blend mode", [](State& s) { s.BlendMode = 1; }, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.change);
        PrimitiveBuffer buffer(false);
        State state;
        // Starts from 0 instead of the default 1, so that the row setting -0 changes nothing but
        // the sign.
        state.LineWidth = 0.0f;
        buffer.AddRectangle(state, 0, 0, 10, 10);
        State changed = state;
        row.apply(changed);
        buffer.AddRectangle(changed, 20, 0, 10, 10);
        // A rectangle is two triangles: a split gives triangles 0-1 and 2-3 to separate calls, a
        // join gives one call of four.
        const std::vector<Span> expected = row.newCall ? std::vector<Span>{{0, 2}, {2, 2}} : std::vector<Span>{{0, 4}};
        EXPECT_EQ(Calls(buffer.GetTriangleDrawCalls()), expected) << Show(Calls(buffer.GetTriangleDrawCalls()));
        // The grouping must not change how many triangles are stored.
        EXPECT_EQ(buffer.GetTriangles().Count(), 4u);
    }
}

TEST(PrimitiveBufferTests, ACallKeepsTheDrawFieldsOfItsState)
{
    // Scissor width 0 (drawn unclipped) and the layer that is never drawn must reach the renderer unchanged.
    State state;
    state.ScissorX = -3;
    state.ScissorY = 4;
    state.ScissorWidth = 0;
    state.ScissorHeight = 50;
    state.ViewTransform = Matrix4f::Scaling(2, -2, 1);
    state.DepthWrite = 0;
    state.DepthTest = 1;
    state.Stippled = 1;
    state.LineWidth = 3.5f;
    state.Color = Core::Types::Color::FromArgb(0x80102030);
    state.PickId = 0xDEADBEEF;
    // The largest 32-bit value, which would come out changed if the layer passed through a signed
    // or narrower type.
    state.Layer = 4294967295u;
    state.BlendMode = 2;
    state.ModelTransform = Matrix4f::Translation(1, 1, 1);
    PrimitiveBuffer buffer(false);
    buffer.AddLine(state, {0, 0, 0}, {1, 1, 0});
    ASSERT_EQ(buffer.GetLineDrawCalls().Count(), 1u);
    const PrimitiveBuffer::DrawCall& call = buffer.GetLineDrawCalls()[0];
    // Holds although the state has a translated model transform, because that field is not part of
    // the draw state. The checks below use literal values, so a field that SameDrawState
    // overlooked would still be noticed if it were lost.
    EXPECT_TRUE(PrimitiveBuffer::SameDrawState(call, state));
    EXPECT_EQ(call.ScissorX, -3);
    EXPECT_EQ(call.ScissorWidth, 0);
    EXPECT_EQ(call.ScissorHeight, 50);
    EXPECT_EQ(call.ViewTransform, Matrix4f::Scaling(2, -2, 1));
    EXPECT_EQ(call.LineWidth, 3.5f);
    EXPECT_EQ(call.Color.ToArgb(), 0x80102030u);
    EXPECT_EQ(call.PickId, 0xDEADBEEFu);
    EXPECT_EQ(call.Layer, 4294967295u);
    EXPECT_EQ(call.BlendMode, 2u);
}

TEST(PrimitiveBufferTests, OnlyTheLastCallIsComparedSoAlternatingStatesSplitEachTime)
{
    PrimitiveBuffer buffer(false);
    State red, blue;
    red.Color = Core::Types::Color(255, 0, 0);
    blue.Color = Core::Types::Color(0, 0, 255);
    buffer.AddRectangle(red, 0, 0, 1, 1);
    buffer.AddRectangle(blue, 0, 0, 1, 1);
    buffer.AddRectangle(red, 0, 0, 1, 1);
    buffer.AddRectangle(red, 0, 0, 1, 1);
    // The third rectangle has the first one's colour but does not go back to its call: a call is
    // one contiguous range, and triangles 2-3 lie between. The fourth matches the last call, which
    // grows from two triangles to four.
    EXPECT_EQ(Calls(buffer.GetTriangleDrawCalls()), (std::vector<Span>{{0, 2}, {2, 2}, {4, 4}}));
}

TEST(PrimitiveBufferTests, LinesAndTrianglesGoToListsOfTheirOwn)
{
    PrimitiveBuffer buffer(false);
    State state;
    buffer.AddLine(state, {0, 0, 0}, {1, 0, 0});
    buffer.AddRectangle(state, 0, 0, 1, 1);
    buffer.AddLine(state, {0, 1, 0}, {1, 1, 0});
    // The second line joins the first line's call although a rectangle came between them.
    EXPECT_EQ(Calls(buffer.GetLineDrawCalls()), (std::vector<Span>{{0, 2}}));
    // First counts within the list of its own kind: the triangles start at 0 although a line was
    // added before them.
    EXPECT_EQ(Calls(buffer.GetTriangleDrawCalls()), (std::vector<Span>{{0, 2}}));
    EXPECT_EQ(buffer.GetLines().Count(), 2u);
    EXPECT_EQ(buffer.GetTriangles().Count(), 2u);
}

TEST(PrimitiveBufferTests, SegmentsAreStoredTransformedOneRecordOrAQuadOfThree)
{
    State state;
    // The scaling acts first and the translation second: (1, 1, 1) becomes (2, 3, 4) and then (12,
    // 23, 34). The opposite order would give (22, 63, 124).
    state.ModelTransform = Matrix4f::Translation(10, 20, 30) * Matrix4f::Scaling(2, 3, 4);
    const Vector3f a{10 + 2, 20 + 3, 30 + 4};   // (1, 1, 1)
    const Vector3f b{10 + 8, 20 + 15, 30 + 24}; // (4, 5, 6)
    const Vector3f zero;

    PrimitiveBuffer plain(false);
    plain.AddLine(state, {1, 1, 1}, {4, 5, 6});
    ASSERT_EQ(plain.GetLines().Count(), 1u);
    const PrimitiveBuffer::Line& line = plain.GetLines()[0];
    ExpectPoint(line.Vertices[0].Position, a, "plain a");
    ExpectPoint(line.Vertices[1].Position, b, "plain b");
    // A plain line is one record whose two vertices need no knowledge of each other, so the other
    // end stays zero.
    ExpectPoint(line.Vertices[0].OtherEnd, zero, "plain other end of a");
    ExpectPoint(line.Vertices[1].OtherEnd, zero, "plain other end of b");

    PrimitiveBuffer wide(true);
    wide.AddLine(state, {1, 1, 1}, {4, 5, 6});
    // The three records hold six vertices, enough for the two triangles of a quad. Each vertex
    // carries its own position and the opposite end of the segment.
    ASSERT_EQ(wide.GetLines().Count(), 3u);
    // (a with b, b with a), (b with a, b with a), (a with b, a with b).
    const Vector3f positions[6] = {a, b, b, b, a, a};
    const Vector3f others[6] = {b, a, a, a, b, b};
    for (int i = 0; i < 6; ++i)
    {
        // Vertex i is in record i / 2 at slot i % 2, so vertex 3 is the second vertex of record 1.
        const PrimitiveBuffer::LineVertex& vertex = wide.GetLines()[i / 2].Vertices[i % 2];
        ExpectPoint(vertex.Position, positions[i], "wide vertex " + std::to_string(i));
        ExpectPoint(vertex.OtherEnd, others[i], "wide other end " + std::to_string(i));
    }
}

TEST(PrimitiveBufferTests, WideLineCallsCountSegmentsNotRecords)
{
    PrimitiveBuffer buffer(true);
    State first, second;
    second.LineWidth = 4;
    const Vector3f points[5] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
    buffer.AddPolyline(first, points, 5);
    buffer.AddLine(second, {0, 0, 0}, {2, 2, 0});
    buffer.AddLine(second, {0, 2, 0}, {2, 0, 0});
    // Five points make four segments and the two lines add two more; at three records each that is
    // 18 records.
    EXPECT_EQ(buffer.GetLines().Count(), (4u + 2u) * 3u);
    // In segments the second call starts at 4, which is record 12. Code that indexes the records
    // must multiply both First and Count by three.
    EXPECT_EQ(Calls(buffer.GetLineDrawCalls()), (std::vector<Span>{{0, 4}, {4, 2}}));
}

// How many primitives each adding operation makes of n points, and that too few points make no call at all.
TEST(PrimitiveBufferTests, AddingOperationsMakeTheirNumberOfPrimitives)
{
    std::vector<Vector3f> points;
    for (int i = 0; i < 16; ++i)
        points.push_back({float(i), float(i * i), 0});
    std::vector<Vector2f> uv(16);
    struct Row
    {
        const char* operation;
        std::function<void(PrimitiveBuffer&, const State&)> add;
        std::uint32_t segments;
        std::uint32_t triangles;
    };
    // These helpers return lambdas that outlive the helper's own call, so n is captured by value.
    // The points and coordinates are captured by reference and must live as long as the rows.
    auto polyline = [&](std::uint32_t n) {
        return [&, n](PrimitiveBuffer& b, const State& s) { b.AddPolyline(s, points.data(), n); };
    };
    auto lines = [&](std::uint32_t n) {
        return [&, n](PrimitiveBuffer& b, const State& s) { b.AddLines(s, points.data(), n); };
    };
    auto polygon = [&](std::uint32_t n) {
        return [&, n](PrimitiveBuffer& b, const State& s) { b.AddPolygon(s, points.data(), n); };
    };
    auto triangles = [&](std::uint32_t n) {
        return [&, n](PrimitiveBuffer& b, const State& s) { b.AddTriangles(s, points.data(), uv.data(), n); };
    };
    // A polyline of n points gives n - 1 segments, separate lines n / 2, a polygon n - 2 triangles
    // and a triangle list n / 3. Points left over are ignored: seven points make three lines,
    // eight make two triangles. Counts too small for one primitive must give 0, not wrap around as
    // unsigned n - 1 or n - 2 would.
    const Row rows[] = {
        {"polyline of 5", polyline(5), 4, 0},
        {"polyline of 2", polyline(2), 1, 0},
        {"polyline of 1", polyline(1), 0, 0},
        {"polyline of 0", polyline(0), 0, 0},
        {"rectangle outline", [](PrimitiveBuffer& b, const State& s) { b.AddRectangleOutline(s, 1, 2, 3, 4); }, 4, 0},
        {"lines of 7", lines(7), 3, 0},
        {"lines of 8", lines(8), 4, 0},
        {"lines of 1", lines(1), 0, 0},
        {"polygon of 3", polygon(3), 0, 1},
        {"polygon of 6", polygon(6), 0, 4},
        {"polygon of 2", polygon(2), 0, 0},
        {"triangles of 8", triangles(8), 0, 2},
        {"triangles of 2", triangles(2), 0, 0},
        {"rectangle", [](PrimitiveBuffer& b, const State& s) { b.AddRectangle(s, 0, 0, 1, 1); }, 0, 2},
        {"textured fan",
         [&](PrimitiveBuffer& b, const State& s) {
             // The fan gets no count: it takes 16 points and makes 14 triangles. The values do not
             // matter here, as only counts are checked.
             Vector3f fan[16];
             Vector2f fanUv[16];
             b.AddTexturedFan(s, fan, fanUv);
         },
         0, 14},
    };
    // Both modes run the same rows: wide lines triple the line records but change neither the
    // triangles nor the calls.
    for (const bool wide : {false, true})
    {
        for (const Row& row : rows)
        {
            SCOPED_TRACE(std::string(row.operation) + (wide ? ", wide" : ", plain"));
            PrimitiveBuffer buffer(wide);
            row.add(buffer, State());
            EXPECT_EQ(buffer.GetLines().Count(), row.segments * (wide ? 3 : 1));
            EXPECT_EQ(buffer.GetTriangles().Count(), row.triangles);
            // For a count of zero the expected list is empty: an operation that adds nothing must
            // not leave a call of length zero behind.
            auto single = [](std::uint32_t count) {
                return count ? std::vector<Span>{Span{0, count}} : std::vector<Span>();
            };
            EXPECT_EQ(Calls(buffer.GetLineDrawCalls()), single(row.segments));
            EXPECT_EQ(Calls(buffer.GetTriangleDrawCalls()), single(row.triangles));
        }
    }
}

TEST(PrimitiveBufferTests, ShapesJoinTheirPointsInOrder)
{
    PrimitiveBuffer buffer(false);
    State state;
    buffer.AddRectangleOutline(state, 1, 2, 3, 4);
    // The arguments are x, y, width and height, so the far corner is (1 + 3, 2 + 4) = (4, 6). The
    // first corner is repeated at the end because the fourth segment closes the outline.
    const Vector3f outline[5] = {{1, 2, 0}, {4, 2, 0}, {4, 6, 0}, {1, 6, 0}, {1, 2, 0}};
    ASSERT_EQ(buffer.GetLines().Count(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        ExpectPoint(buffer.GetLines()[i].Vertices[0].Position, outline[i], "outline start " + std::to_string(i));
        ExpectPoint(buffer.GetLines()[i].Vertices[1].Position, outline[i + 1], "outline end " + std::to_string(i));
    }

    const Vector3f points[7] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}};
    buffer.AddLines(state, points, 7);
    // Four outline segments and three pairs; the seventh point has no partner and is dropped.
    ASSERT_EQ(buffer.GetLines().Count(), 7u);
    for (int i = 0; i < 3; ++i)
    {
        // The pairs follow the outline's four records, hence the offset. Pair i joins points 2i
        // and 2i + 1, unlike a polyline, which would share points between neighbours.
        ExpectPoint(buffer.GetLines()[4 + i].Vertices[0].Position, points[2 * i], "pair start");
        ExpectPoint(buffer.GetLines()[4 + i].Vertices[1].Position, points[2 * i + 1], "pair end");
    }

    // A fan around the first point: (0, 1, 2), (0, 2, 3), ...
    buffer.AddPolygon(state, points, 5);
    ASSERT_EQ(buffer.GetTriangles().Count(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        const PrimitiveBuffer::Triangle& triangle = buffer.GetTriangles()[i];
        ExpectPoint(triangle.Vertices[0].Position, points[0], "fan centre");
        ExpectPoint(triangle.Vertices[1].Position, points[i + 1], "fan second");
        ExpectPoint(triangle.Vertices[2].Position, points[i + 2], "fan third");
        // A polygon is given no texture coordinates, and its vertices hold zero for both.
        for (const auto& vertex : triangle.Vertices)
        {
            EXPECT_EQ(vertex.U, 0.0f);
            EXPECT_EQ(vertex.V, 0.0f);
        }
    }
}

TEST(PrimitiveBufferTests, RectanglesAreTwoTrianglesWithTextureCoordinatesThroughTheTextureTransform)
{
    State state;
    state.ModelTransform = Matrix4f::Translation(100, 200, 0);
    // u' = 0.5 u + 0.25, v' = 1 - v.
    state.TextureTransform = Matrix4f::Translation(0.25f, 1, 0) * Matrix4f::Scaling(0.5f, -1, 1);
    PrimitiveBuffer buffer(false);
    buffer.AddRectangle(state, 10, 20, 30, 40);
    ASSERT_EQ(buffer.GetTriangles().Count(), 2u);
    struct Expected
    {
        Vector3f position;
        float u, v;
    };
    // The corners run top left, top right, bottom left, then top right, bottom right, bottom left.
    // Both triangles turn the same way and share the diagonal. The far corner is (100 + 10 + 30,
    // 200 + 20 + 40) = (140, 260).
    const Expected expected[6] = {
        {{110, 220, 0}, 0.25f, 1}, {{140, 220, 0}, 0.75f, 1}, {{110, 260, 0}, 0.25f, 0},
        {{140, 220, 0}, 0.75f, 1}, {{140, 260, 0}, 0.75f, 0}, {{110, 260, 0}, 0.25f, 0},
    };
    for (int i = 0; i < 6; ++i)
    {
        const PrimitiveBuffer::TriangleVertex& vertex = buffer.GetTriangles()[i / 3].Vertices[i % 3];
        ExpectPoint(vertex.Position, expected[i].position, "vertex " + std::to_string(i));
        // Rectangles carry no normal, so it must be zero and not left unset.
        ExpectPoint(vertex.Normal, {}, "normal " + std::to_string(i));
        EXPECT_NEAR(vertex.U, expected[i].u, 1e-6f) << i;
        EXPECT_NEAR(vertex.V, expected[i].v, 1e-6f) << i;
    }
}

TEST(PrimitiveBufferTests, TrianglesTakeTransformedCoordinatesAndTheFanTakesThemAsGiven)
{
    State state;
    state.TextureTransform = Matrix4f::Scaling(2, 3, 1);
    PrimitiveBuffer buffer(false);
    const Vector3f points[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const Vector2f uv[3] = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.25f}};
    buffer.AddTriangles(state, points, uv, 3);
    // The coordinates are optional: with a null pointer the vertices get zero for both.
    buffer.AddTriangles(state, points, nullptr, 3);
    Vector3f fan[16];
    Vector2f fanUv[16];
    for (int i = 0; i < 16; ++i)
    {
        fan[i] = {std::cos(i * 0.4f), std::sin(i * 0.4f), 1};
        fanUv[i] = {i / 16.0f, 1 - i / 16.0f};
    }
    buffer.AddTexturedFan(state, fan, fanUv);
    // One triangle from each AddTriangles call and 14 from the fan, which therefore starts at
    // index 2.
    ASSERT_EQ(buffer.GetTriangles().Count(), 16u);
    for (int i = 0; i < 3; ++i)
    {
        // The texture transform scales u by 2 and v by 3, so (0.1, 0.2) is stored as (0.2, 0.6).
        EXPECT_NEAR(buffer.GetTriangles()[0].Vertices[i].U, uv[i].x * 2, 1e-6f);
        EXPECT_NEAR(buffer.GetTriangles()[0].Vertices[i].V, uv[i].y * 3, 1e-6f);
        EXPECT_EQ(buffer.GetTriangles()[1].Vertices[i].U, 0.0f);
        EXPECT_EQ(buffer.GetTriangles()[1].Vertices[i].V, 0.0f);
    }
    for (int t = 0; t < 14; ++t)
    {
        const PrimitiveBuffer::Triangle& triangle = buffer.GetTriangles()[2 + t];
        // Each triangle joins point 0 with two neighbours; the last, t = 13, takes points 0, 14
        // and 15.
        const int corner[3] = {0, t + 1, t + 2};
        for (int k = 0; k < 3; ++k)
        {
            ExpectPoint(triangle.Vertices[k].Position, fan[corner[k]], "fan point");
            // Compared exactly, because the fan's coordinates are copied without arithmetic. The
            // transform set above would show at once if it were applied.
            EXPECT_EQ(triangle.Vertices[k].U, fanUv[corner[k]].x);
            EXPECT_EQ(triangle.Vertices[k].V, fanUv[corner[k]].y);
        }
    }
}

TEST(PrimitiveBufferTests, ImagesMapTheSourceRectangleOfTheTexture)
{
    Core::Types::Ref<Core::Imaging::Image> texture(Core::Imaging::Image::Create(128, 64, true));
    ASSERT_TRUE(texture);
    struct Row
    {
        std::int32_t sourceX, sourceY, sourceWidth, sourceHeight;
        float u0, v0, u1, v1;
    };
    // Source pixels are divided by the texture's 128 by 64 size. In the last row u runs from 32 /
    // 128 = 0.25 to (32 + 32) / 128 = 0.5, and v from 16 / 64 = 0.25 to (16 + 16) / 64 = 0.5.
    const Row rows[] = {
        {0, 0, 64, 32, 0, 0, 0.5f, 0.5f},
        {64, 32, 64, 32, 0.5f, 0.5f, 1, 1},
        {32, 16, 32, 16, 0.25f, 0.25f, 0.5f, 0.5f},
    };
    for (const Row& row : rows)
    {
        State state;
        state.Texture = texture.Get();
        PrimitiveBuffer buffer(false);
        // The target rectangle comes first, then the source. The target stays 64 by 32 in each
        // row, so the last one enlarges its source to twice the size.
        buffer.AddImage(state, 5, 6, 64, 32, row.sourceX, row.sourceY, row.sourceWidth, row.sourceHeight);
        ASSERT_EQ(buffer.GetTriangles().Count(), 2u);
        const auto& first = buffer.GetTriangles()[0].Vertices;
        const auto& second = buffer.GetTriangles()[1].Vertices;
        ExpectPoint(first[0].Position, {5, 6, 0}, "top left");
        // Vertex 1 of the second triangle is the corner opposite the first triangle's vertex 0: (5
        // + 64, 6 + 32) = (69, 38).
        ExpectPoint(second[1].Position, {69, 38, 0}, "bottom right");
        EXPECT_FLOAT_EQ(first[0].U, row.u0);
        EXPECT_FLOAT_EQ(first[0].V, row.v0);
        EXPECT_FLOAT_EQ(second[1].U, row.u1);
        EXPECT_FLOAT_EQ(second[1].V, row.v1);
        EXPECT_EQ(buffer.GetTriangleDrawCalls()[0].Texture, texture.Get());
    }
    // Without a texture there is nothing to map: nothing is added.
    PrimitiveBuffer buffer(false);
    buffer.AddImage(State(), 0, 0, 10, 10, 0, 0, 10, 10);
    EXPECT_EQ(buffer.GetTriangles().Count(), 0u);
    // No call may be opened either, or the renderer would be handed an empty one.
    EXPECT_EQ(buffer.GetTriangleDrawCalls().Count(), 0u);
}

TEST(PrimitiveBufferTests, SquaresMoveTheCallersModelTransformToTheirDepth)
{
    PrimitiveBuffer buffer(false);
    State state;
    state.ModelTransform = Matrix4f::Translation(100, 0, 0);
    // AddSquare changes the state it is given: the point's z is added to the model transform's z
    // translation, element 14, and stays there afterwards.
    buffer.AddSquare(state, {10, 20, 5}, 4);
    EXPECT_FLOAT_EQ(state.ModelTransform[14], 5);
    EXPECT_FLOAT_EQ(state.ModelTransform[12], 100);
    buffer.AddSquare(state, {10, 20, 5}, 4);
    // The depths add up, 5 + 5 = 10, because the second call starts from the transform the first
    // one left. A caller who needs the old depth has to restore it.
    EXPECT_FLOAT_EQ(state.ModelTransform[14], 10);
    ASSERT_EQ(buffer.GetTriangles().Count(), 4u);
    // The point is the centre and 4 the side length: x starts at 10 - 2 + 100 = 108 and y at 20 -
    // 2 = 18.
    ExpectPoint(buffer.GetTriangles()[0].Vertices[0].Position, {108, 18, 5}, "first square's top left");
    ExpectPoint(buffer.GetTriangles()[1].Vertices[1].Position, {112, 22, 5}, "first square's bottom right");
    ExpectPoint(buffer.GetTriangles()[2].Vertices[0].Position, {108, 18, 10}, "second square's top left");
    // A changed model transform never splits a call.
    EXPECT_EQ(Calls(buffer.GetTriangleDrawCalls()), (std::vector<Span>{{0, 4}}));
}

TEST(PrimitiveBufferTests, RefillingAfterEmptyingKeepsTheStorage)
{
    PrimitiveBuffer buffer(true);
    auto fill = [&] {
        State state;
        for (int i = 0; i < 300; ++i)
        {
            // The colour differs from the previous round's each time, so each rectangle and each
            // line opens a new call: 300 calls in either list.
            state.Color.red = std::uint8_t(i % 3);
            buffer.AddRectangle(state, float(i), 0, 1, 1);
            buffer.AddLine(state, {0, 0, 0}, {float(i), 1, 0});
        }
    };
    fill();
    // Remembered only for comparison after the second fill: an equal address shows that the list
    // was not moved to new storage.
    const auto* triangles = buffer.GetTriangles().Data();
    const auto* lines = buffer.GetLines().Data();
    const auto* triangleCalls = buffer.GetTriangleDrawCalls().Data();
    const auto* lineCalls = buffer.GetLineDrawCalls().Data();
    const std::uint32_t capacities[4] = {buffer.GetTriangles().Capacity(), buffer.GetLines().Capacity(),
                                         buffer.GetTriangleDrawCalls().Capacity(),
                                         buffer.GetLineDrawCalls().Capacity()};
    // A power of two has a single bit set, so clearing its lowest set bit leaves zero: 1024 & 1023
    // is 0, while 600 & 599 is not.
    for (std::uint32_t capacity : capacities)
        EXPECT_EQ(capacity & (capacity - 1), 0u) << capacity << " is not a power of two";
    // Capacities go up to the next power of two that fits: 600 and 900 need 1024, 300 needs 512.
    EXPECT_EQ(capacities[0], 1024u); // 600 triangles
    EXPECT_EQ(capacities[1], 1024u); // 900 records
    EXPECT_EQ(capacities[2], 512u);  // 300 calls

    buffer.Empty();
    EXPECT_EQ(buffer.GetTriangles().Count(), 0u);
    EXPECT_EQ(buffer.GetLines().Count(), 0u);
    EXPECT_EQ(buffer.GetTriangleDrawCalls().Count(), 0u);
    EXPECT_EQ(buffer.GetLineDrawCalls().Count(), 0u);
    fill();
    // The second fill has the same size as the first, so it fits the kept capacity and no list may
    // reallocate.
    EXPECT_EQ(buffer.GetTriangles().Data(), triangles);
    EXPECT_EQ(buffer.GetLines().Data(), lines);
    EXPECT_EQ(buffer.GetTriangleDrawCalls().Data(), triangleCalls);
    EXPECT_EQ(buffer.GetLineDrawCalls().Data(), lineCalls);
    EXPECT_EQ(buffer.GetTriangleDrawCalls().Count(), 300u);
    // Each of the 299 calls before it covers two triangles, so the last starts at 598. Ranges left
    // from the first fill would push it higher.
    EXPECT_EQ(buffer.GetTriangleDrawCalls()[299].First, 598u);
}

TEST(PrimitiveBufferTests, ABufferThatCannotHoldTheRecordsKeepsWhatItHas)
{
    PrimitiveBuffer buffer(true);
    State state;
    buffer.AddLine(state, {0, 0, 0}, {1, 0, 0});
    // Only two points exist, while the counts passed below are far larger. The calls are valid
    // only as long as a refused request returns before it reads any point.
    const Vector3f points[2] = {{0, 0, 0}, {1, 1, 0}};
    // Three records for each of 0x55555556 segments is more than 2^32: a count that wrapped to 32 bits would
    // reserve two records and write far past them. The points are never read when nothing can be stored.
    buffer.AddPolyline(state, points, 0x55555557u);
    // This makes 0x7FFFFFFF segments, and three records for each is 0x17FFFFFFD, again beyond 32
    // bits.
    buffer.AddLines(state, points, 0xFFFFFFFFu);
    EXPECT_EQ(buffer.GetLines().Count(), 3u);
    // A refused request must leave the last call's count alone as well, or the call would cover
    // records that were never stored.
    EXPECT_EQ(Calls(buffer.GetLineDrawCalls()), (std::vector<Span>{{0, 1}}));
    // The buffer stays usable after a refusal: this line joins the first one's call as segment 1.
    buffer.AddLine(state, {0, 0, 0}, {2, 0, 0});
    EXPECT_EQ(Calls(buffer.GetLineDrawCalls()), (std::vector<Span>{{0, 2}}));
}

} // namespace
