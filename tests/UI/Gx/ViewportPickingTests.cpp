// Picking and depth read-back of the viewport renderer on llvmpipe: boxes placed on known pixels of a 64 x 48 front
// view (0.1 m a pixel), picked by point and by rectangle, and the world point under a pixel read back.

#include "UI/Gx/ViewportRenderer.h"

#include "FrameTesting.h"

#include "UI/Support/Primitives/ObjectSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace
{

using namespace FrameTesting;
using Core::Types::Composite::Vector3f;
using Model::Base::DocumentNode;
using UI::Support::ObjectSet;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Eye 4.8 m before the origin, tan(half the field of view) = 0.5: the view is 4.8 m high over any pixel height.
CameraView FrontCamera()
{
    CameraView camera;
    camera.eye = {0, 0, 4.8f};
    camera.target = {0, 0, 0};
    camera.up = {0, 1, 0};
    camera.verticalFieldOfView = float(2.0 * std::atan(0.5) * 180.0 / 3.141592653589793);
    camera.farDistance = 100.0f;
    return camera;
}

RenderingContext ViewContext(int width, int height, float pixelScale = 1.0f,
                             std::int32_t kind = ViewFront)
{
    RenderingContext context(0, 0, width, height, pixelScale, 1.0f);
    context.viewDirectionKind = kind;
    context.modelSpace = ModelSpaceScreen;
    context.solidFaces = 1;
    return context;
}

// A box piece that knows its box, as every placed object the rectangle pick culls by does.
class PickBox : public TestVenue::Scenery
{
public:
    PickBox(Model::Base::Document* document, const Vector3f& low, const Vector3f& high)
        : Scenery(document), low(low), high(high)
    {
    }
    Core::Types::Composite::Extent GetExtent(std::int32_t, const Core::Types::Composite::Matrix4f& matrix,
                                             std::int32_t, std::uint32_t, const Model::Plots::PlotStyle*,
                                             const Model::Base::TextMetrics*) const override
    {
        Core::Types::Composite::Extent extent;
        for (int corner = 0; corner < 8; ++corner)
            extent.Include(Core::Types::Composite::Matrix4f::TransformPoint(
                matrix, Vector3f(corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y,
                                 corner & 4 ? high.z : low.z)));
        return extent;
    }

    Vector3f low, high;
};

// Pixel rectangles of the 64 x 48 view.
struct Cells
{
    int column0, row0, column1, row1; // the first and one past the last column and row
};

// The boxes go into a project of their own, not the venue's.
class ViewportPicking : public VenueTest
{
protected:
    void SetUp() override
    {
        VenueTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        project = Model::Base::Project::Create(nullptr);
        storage.resize(ObjectSet::Capacity);
        objects = std::make_unique<ObjectSet>(storage.data());
    }
    void ReleaseVenue() override
    {
        viewport.reset();
        project.reset();
    }

    // A box over the cells of a view of the pixel height (columns and rows centred on the view), 1 m deep about
    // z = 0, covering the centres of exactly those pixels.
    TestVenue::Scenery* AddBox(const Cells& cells, int width = 64, int height = 48)
    {
        const float s = 4.8f / float(height);
        const float x0 = -0.5f * s * float(width) + s * float(cells.column0) + 0.2f * s;
        const float x1 = -0.5f * s * float(width) + s * float(cells.column1) - 0.2f * s;
        const float y1 = 2.4f - s * float(cells.row0) - 0.2f * s;
        const float y0 = 2.4f - s * float(cells.row1) + 0.2f * s;
        auto* piece = new PickBox(project.get(), Vector3f(x0, y0, -0.5f), Vector3f(x1, y1, 0.5f));
        *piece->Shape.Get()->BodyModel.GetValuePointer() =
            TestVenue::BoxBody(Vector3f(x1 - x0, y1 - y0, 1.0f), 2000 + std::int32_t(boxes.size()));
        *piece->Transformation.GetValuePointer() =
            Core::Types::Composite::Matrix4f::Translation(0.5f * (x0 + x1), 0.5f * (y0 + y1), 0.0f);
        piece->Layer.Set(TestVenue::AddLayer(*project, Core::Types::Color(200, 200, 200)), false);
        project->Objects.AddWithoutUndo(piece);
        boxes.push_back(piece);
        return piece;
    }

    ViewportRenderer& Viewport()
    {
        if (!viewport)
        {
            RenderLock lock(*resources);
            viewport.reset(ViewportRenderer::Create(*project, renderer.get(), resources.get()));
        }
        return *viewport;
    }

    ViewportRenderer::PickResult PickAt(RenderingContext context, float x, float y)
    {
        ViewportRenderer::PickResult result(*objects);
        const float point[2] = {x, y};
        ViewportRenderer& view = Viewport();
        RenderLock lock(*resources);
        view.PickAt(context, FrontCamera(), point, 0, result);
        return result;
    }

    ViewportRenderer::PickResult PickIn(RenderingContext context, float x0, float y0, float x1, float y1)
    {
        ViewportRenderer::PickResult result(*objects);
        const float corners[4] = {x0, y0, x1, y1};
        ViewportRenderer& view = Viewport();
        RenderLock lock(*resources);
        view.PickInRectangle(context, FrontCamera(), corners, 0, result);
        return result;
    }

    std::set<const DocumentNode*> Picked() const
    {
        std::set<const DocumentNode*> nodes;
        for (std::uint32_t i = 0; i < objects->Count; ++i)
            nodes.insert(objects->Entries[i].Node);
        return nodes;
    }

    // The id buffer of the last pass, each id in a colour of its own, kept as a PNG.
    void KeepIdBuffer(const std::string& name, int width, int height)
    {
        std::vector<std::uint32_t> ids(std::size_t(width) * height);
        Texture* buffer = viewport->GetTargets().idBuffer;
        {
            RenderLock lock(*resources);
            if (!buffer || !renderer->ReadTexture(buffer, ids.data(), 0, 0, width, height))
                return;
        }
        Picture picture(width, height);
        for (std::size_t i = 0; i < ids.size(); ++i)
        {
            const std::uint32_t id = ids[i];
            std::uint8_t* p = picture.bytes.data() + 4 * i;
            p[0] = std::uint8_t(id ? 60 + 97 * id : 0);
            p[1] = std::uint8_t(id ? 120 + 53 * id : 0);
            p[2] = std::uint8_t(id ? 200 + 31 * id : 0);
            p[3] = 255;
        }
        picture.Keep(name);
    }

    // The scene of the point picks: two single pixels near the corner, two pairs of boxes with gaps of three and
    // two columns, and one single pixel on its own.
    struct PointScene
    {
        TestVenue::Scenery *corner, *nearCorner, *left, *right, *left2, *right2, *single;
    };
    PointScene MakePointScene()
    {
        PointScene scene;
        scene.corner = AddBox({0, 0, 1, 1});
        scene.nearCorner = AddBox({3, 3, 4, 4});
        scene.left = AddBox({10, 10, 19, 20});   // last column 18
        scene.right = AddBox({22, 10, 30, 20});  // first column 22
        scene.left2 = AddBox({10, 24, 19, 34});  // last column 18
        scene.right2 = AddBox({21, 24, 30, 34}); // first column 21
        scene.single = AddBox({40, 30, 41, 31});
        return scene;
    }

    std::unique_ptr<Model::Base::Project> project;
    std::unique_ptr<ViewportRenderer> viewport;
    std::vector<ObjectSet::Entry> storage;
    std::unique_ptr<ObjectSet> objects;
    std::vector<TestVenue::Scenery*> boxes;
};

TEST_F(ViewportPicking, TheNearestIdOfTheFiveByFiveWindowIsPicked)
{
    const PointScene s = MakePointScene();
    struct Case
    {
        const char* name;
        float x, y;
        const TestVenue::Scenery* expected;
    };
    const Case cases[] = {
        {"the centre of a box", 14, 15, s.left},
        {"a gap with both boxes two columns away: the earlier in row-major order", 20, 15, s.left},
        {"a gap with the right box one column nearer than the left one", 20, 28, s.right2},
        {"a pixel two left and two up (sqrt 8 away)", 42, 32, s.single},
        {"a pixel three straight left, outside the window", 43, 30, nullptr},
        {"the top-left corner: the window stays at (0, 0), distances from its centre", 0, 0, s.nearCorner},
        {"the background", 60, 40, nullptr},
        {"a fractional point inside a box", 14.75f, 15.5f, s.left},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ViewportRenderer::PickResult result = PickAt(ViewContext(64, 48), c.x, c.y);
        const std::set<const DocumentNode*> drawn(result.nodes.begin(), result.nodes.end());
        EXPECT_EQ(drawn.size(), result.nodes.size()) << "every box drawn at most once, with an id of its own";
        EXPECT_LT(result.nodes.size(), boxes.size()) << "only the boxes near the window are drawn";
        if (!c.expected)
        {
            EXPECT_TRUE(result.hits.empty());
            EXPECT_EQ(objects->Count, 0u);
            continue;
        }
        ASSERT_EQ(result.hits.size(), 1u);
        ASSERT_LT(result.hits[0], result.nodes.size());
        EXPECT_EQ(result.nodes[result.hits[0]], c.expected);
        ASSERT_EQ(objects->Count, 1u);
        EXPECT_EQ(objects->Entries[0].Node, c.expected);
    }
    KeepIdBuffer("pick-points-ids", 64, 48);
}

// Points the view may hand over by mistake pick nothing and leave the result empty, even next to a box.
TEST_F(ViewportPicking, PointsOffTheViewOrNotNumbersPickNothing)
{
    MakePointScene();
    const float points[][2] = {{-1, 0},   {0, -1},    {-0.5f, 1},     {64, 10},  {10, 48},
                               {NaN, 15}, {14, NaN},  {1e30f, 1e30f}, {-1e30f, 3}, {std::numeric_limits<float>::infinity(), 0}};
    for (const auto& p : points)
    {
        SCOPED_TRACE(::testing::Message() << "(" << p[0] << ", " << p[1] << ")");
        // A pick that found something first, so that a pick that does nothing shows.
        PickAt(ViewContext(64, 48), 14, 15);
        ASSERT_EQ(objects->Count, 1u);
        const ViewportRenderer::PickResult result = PickAt(ViewContext(64, 48), p[0], p[1]);
        EXPECT_TRUE(result.hits.empty());
        EXPECT_EQ(objects->Count, 0u);
    }
}

// A view three pixels wide: the copy of the window stays inside the id buffer, and what lies past the buffer's
// edge counts as no id, whatever an earlier pick left in the copy.
TEST_F(ViewportPicking, AViewNarrowerThanTheWindowPicksWithinItsBuffer)
{
    // The narrow view is 4.8 m over 100 rows: its three columns span x = -0.072 to 0.072 m.
    AddBox({0, 45, 1, 55}, 3, 100);
    TestVenue::Scenery* narrow = boxes.back();
    // A box filling the wide view's window around (48, 24), for ids left in the copy.
    AddBox({44, 20, 53, 29}, 64, 48);
    TestVenue::Scenery* wide = boxes.back();
    PickAt(ViewContext(64, 48), 48, 24);
    ASSERT_EQ(objects->Count, 1u);
    EXPECT_EQ(objects->Entries[0].Node, wide);

    struct Case
    {
        float x, y;
        const TestVenue::Scenery* expected;
    } const cases[] = {{2, 50, narrow}, {0, 50, narrow}, {2, 20, nullptr}, {1, 99, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ")");
        PickAt(ViewContext(3, 100), c.x, c.y);
        ASSERT_EQ(objects->Count, c.expected ? 1u : 0u);
        if (c.expected)
        {
            EXPECT_EQ(objects->Entries[0].Node, c.expected);
        }
    }
    // Below five pixels both ways nothing is drawn or picked.
    PickAt(ViewContext(64, 48), 48, 24);
    ASSERT_EQ(objects->Count, 1u);
    const ViewportRenderer::PickResult result = PickAt(ViewContext(4, 4), 1, 1);
    EXPECT_EQ(objects->Count, 1u) << "a view of 4 x 4 leaves the result as it was";
    EXPECT_TRUE(result.nodes.empty());
}

// Rectangles over the boxes: window selection (left to right) takes what lies wholly inside, crossing selection
// (right to left) what it touches; a single row or column holds no pixel centre and selects nothing.
TEST_F(ViewportPicking, RectanglesSelectByWindowOrByCrossing)
{
    TestVenue::Scenery* a = AddBox({10, 10, 19, 20});
    TestVenue::Scenery* b = AddBox({22, 10, 30, 20});
    TestVenue::Scenery* corner = AddBox({1, 1, 3, 3});
    using Nodes = std::set<const DocumentNode*>;
    struct Case
    {
        const char* name;
        float x0, y0, x1, y1;
        Nodes expected;
    };
    const Case cases[] = {
        {"left to right around a box", 8, 8, 21, 22, {a}},
        {"left to right, exactly the box's pixels", 10, 10, 19, 20, {a}},
        {"left to right, one column short", 10, 10, 18, 20, {}},
        {"left to right over half a box", 8, 8, 14, 22, {}},
        {"right to left over half a box", 14, 22, 8, 8, {a}},
        {"right to left touching one column of each box", 23, 15, 18, 16, {a, b}},
        {"right to left up to the edge of a box: its column is not inside", 22, 15, 18, 16, {a}},
        {"left to right around both boxes", 8, 8, 31, 22, {a, b}},
        {"left to right, bottom to top", 8, 22, 21, 8, {a}},
        {"a single row", 5, 15, 40, 15, {}},
        {"a single row right to left", 40, 15, 5, 15, {}},
        {"a single column", 14, 5, 14, 40, {}},
        {"one pixel", 14, 15, 14, 15, {}},
        {"partly outside the view", -10, -10, 21, 22, {a, corner}},
        {"the whole view and more, right to left", 1000, 1000, -1000, -1000, {a, b, corner}},
        {"wholly outside the view", 100, 100, 200, 200, {}},
        {"wholly outside to the left", -50, 10, -20, 20, {}},
        {"not a number", NaN, 8, 21, 22, {}},
        {"infinite", 8, 8, std::numeric_limits<float>::infinity(), 22, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ViewportRenderer::PickResult result = PickIn(ViewContext(64, 48), c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(Picked(), c.expected);
        for (std::uint32_t hit : result.hits)
            EXPECT_LT(hit, result.nodes.size());
    }
}

// Without the multi-selection program a rectangle pick does nothing: the result stays as it was.
TEST_F(ViewportPicking, WithoutTheMultiSelectionProgramRectanglePicksDoNothing)
{
    TestVenue::Scenery* a = AddBox({10, 10, 19, 20});
    AddBox({22, 10, 30, 20});
    PickIn(ViewContext(64, 48), 8, 8, 21, 22);
    ASSERT_EQ(Picked(), std::set<const DocumentNode*>{a});
    FragmentShader* program = resources->programs.ViewportMultiSelectionFS;
    resources->programs.ViewportMultiSelectionFS = nullptr;
    PickIn(ViewContext(64, 48), 8, 8, 40, 22);
    resources->programs.ViewportMultiSelectionFS = program;
    EXPECT_EQ(Picked(), std::set<const DocumentNode*>{a});
}

// At most 65,536 nodes take ids: with the list one short of full, the first box drawn gets the last id and the
// next box is not drawn at all.
TEST_F(ViewportPicking, NodesPastTheLastIdAreNotDrawn)
{
    TestVenue::Scenery* a = AddBox({10, 10, 19, 20});
    AddBox({22, 10, 30, 20});
    std::vector<const DocumentNode*> nodes(ViewportRenderer::MaxPickHits - 1, project.get());
    RenderingContext context = ViewContext(64, 48);
    context.pickNodes = &nodes;
    context.passId = PassPointPick;
    ViewportRenderer& view = Viewport();
    {
        RenderLock lock(*resources);
        view.RenderIdBuffer(context, FrontCamera());
    }
    context.pickNodes = nullptr;
    ASSERT_EQ(nodes.size(), ViewportRenderer::MaxPickHits);
    EXPECT_EQ(nodes.back(), a);
    std::uint32_t ids[2] = {};
    RenderLock lock(*resources);
    ASSERT_TRUE(renderer->ReadTexture(view.GetTargets().idBuffer, &ids[0], 14, 15, 1, 1));
    ASSERT_TRUE(renderer->ReadTexture(view.GetTargets().idBuffer, &ids[1], 25, 15, 1, 1));
    EXPECT_EQ(ids[0], 65536u);
    EXPECT_EQ(ids[1], 0u) << "the box past the cap";
}

// The pick matrix maps the rectangle onto the whole clip square: the corners' pixel edges go to -1 and 1 in x
// (half a pixel beyond each corner's column), and y keeps its direction.
TEST(PickMatrix, MapsTheRectangleOntoTheClipSquare)
{
    const std::int32_t viewport[4] = {0, 0, 64, 48};
    const Core::Types::Composite::Matrix4f pick = ViewportRenderer::ComputePickMatrix(10, 12, 19, 20, viewport);
    // The columns 9.5 to 19.5 in normalised coordinates of the view.
    auto nx = [](float column) { return column / 64.0f * 2.0f - 1.0f; };
    const Vector3f left = Core::Types::Composite::Matrix4f::TransformPoint(pick, Vector3f(nx(9.5f), 0, 0));
    const Vector3f right = Core::Types::Composite::Matrix4f::TransformPoint(pick, Vector3f(nx(19.5f), 0, 0));
    EXPECT_NEAR(left.x, -1.0f, 1e-5f);
    EXPECT_NEAR(right.x, 1.0f, 1e-5f);
    EXPECT_GT(pick.m[5], 0.0f);
    EXPECT_NEAR(pick.m[0], 64.0f / 10.0f, 1e-5f);
    EXPECT_NEAR(pick.m[5], 48.0f / 9.0f, 1e-5f);
}

// The world point under a pixel: on the box's front face (z = 0.5) within 1e-3, at the pixel's corner; nothing
// over the background or off the view; a pixel scale of 2 reads the native pixel (2x, 2y).
TEST_F(ViewportPicking, TheDepthUnderAPixelGivesTheWorldPointOfTheBodyThere)
{
    AddBox({10, 10, 19, 20});
    struct Case
    {
        const char* name;
        RenderingContext context;
        std::int32_t x, y;
        bool hit;
        float worldX, worldY; // NaN: not checked
    };
    const Case cases[] = {
        {"a box face, front view", ViewContext(64, 48), 14, 15, true, -3.2f + 1.4f, 2.4f - 1.5f},
        {"a box face, perspective", ViewContext(64, 48, 1.0f, ViewPerspective), 14, 15, true, NaN, NaN},
        {"pixel scale 2 reads (14, 14)", ViewContext(32, 24, 2.0f), 7, 7, true, -3.2f + 1.4f, 2.4f - 1.4f},
        {"the background", ViewContext(64, 48), 40, 30, false, NaN, NaN},
        {"pixel scale 1 at (7, 7): background", ViewContext(64, 48), 7, 7, false, NaN, NaN},
        {"left of the view", ViewContext(64, 48), -1, 15, false, NaN, NaN},
        {"below the view", ViewContext(64, 48), 14, 48, false, NaN, NaN},
        {"far outside", ViewContext(64, 48), 2147483647, -2147483647, false, NaN, NaN},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderingContext context = c.context;
        const std::int32_t pixel[2] = {c.x, c.y};
        float point[3] = {NaN, NaN, NaN};
        ViewportRenderer& view = Viewport();
        bool hit = false;
        {
            RenderLock lock(*resources);
            hit = view.ReadDepthAt(context, FrontCamera(), pixel, point);
        }
        ASSERT_EQ(hit, c.hit);
        if (!hit)
            continue;
        EXPECT_NEAR(point[2], 0.5f, 1e-3f) << "the front face";
        if (!std::isnan(c.worldX))
        {
            EXPECT_NEAR(point[0], c.worldX, 1e-3f);
            EXPECT_NEAR(point[1], c.worldY, 1e-3f);
        }
        else
        {
            // Through the eye and the pixel: inside the box's face.
            EXPECT_GT(point[0], -2.2f);
            EXPECT_LT(point[0], -1.3f);
        }
    }
}

} // namespace
