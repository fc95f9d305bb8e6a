/*
 * Checks how a RenderingContext turns a view's rectangle, scale, camera and settings into
 * viewports, matrices and visibility tables, and how node visibility and drawing styles follow
 * from it. Control runs one way: a context is constructed, its switches and pass are set, SetView,
 * SetCamera or SetFromView fill it, and free functions such as IsNodeVisible and GetDrawingStyle
 * read it. The view direction kind has to be set before SetCamera, because it selects the
 * projection. RenderingConfiguration is shared by the process, so the tests that replace it put
 * the previous one back.
 */
#include "UI/Gx/RenderingContext.h"

#include "Model/Base/Objects/Camera.h"
#include "Model/Base/Library/FilterSet.h"
#include "Model/Base/FixtureTesting.h"
#include "Model/Base/FrameListTesting.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Settings/Layer.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Project/SimulatorView.h"
#include "Model/Base/Settings/Universe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace
{

using namespace UI::Gx;
using Core::Types::Color;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using Model::Base::Camera;
using Model::Base::FilterSet;
using Model::Base::Layer;
using Model::Base::Project;

// Used as input only: NaN compares unequal to itself, so an equality check against it could not
// pass.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float LineFactor = 1.3333334f;

// A tolerance of 0 asks for equal values, which callers use where a vector must be stored without
// arithmetic.
void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

TEST(GxRenderingContextTests, ConstructionScalesTheViewportAndTakesTheConfiguredSelectionColour)
{
    RenderingConfiguration configuration;
    configuration.selectionColor = Color(1, 2, 3, 4);
    // A copy by value, taken before Set, so that the configuration can be put back at the end.
    const RenderingConfiguration previous = RenderingConfiguration::Get();
    // Has to come before any context is constructed, as the constructor is what picks up the
    // selection colour.
    RenderingConfiguration::Set(configuration);
    // Scaling cuts toward zero: at 0.5, -3 becomes -1 and 5 becomes 2. At 4.0, 2000000000 would be
    // 8000000000 and stops at the largest 32-bit value, while the height of -5 becomes 0. A NaN
    // scale gives 0 throughout.
    struct Case
    {
        std::int32_t rect[4];
        float scale;
        std::int32_t scaled[4];
    } cases[] = {
        {{10, 20, 640, 480}, 1.5f, {15, 30, 960, 720}},
        {{-3, 7, 101, 33}, 1.0f, {-3, 7, 101, 33}},
        {{-3, 5, 5, 5}, 0.5f, {-1, 2, 2, 2}},
        {{0, 0, 2000000000, -5}, 4.0f, {0, 0, 2147483647, 0}}, // saturates; no negative size
        {{1, 1, 1, 1}, NaN, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        RenderingContext context(c.rect[0], c.rect[1], c.rect[2], c.rect[3], c.scale, LineFactor);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(context.scaledViewport[i], c.scaled[i]) << c.rect[2] << " " << i;
            // The unscaled rectangle is kept as given, even where the size is negative.
            EXPECT_EQ(context.unscaledViewport[i], c.rect[i]);
        }
    }
    RenderingContext context(10, 20, 640, 480, 1.5f, LineFactor);
    // The line factor is multiplied by the view's scale: 1.5 times 1.3333334 is 2.
    EXPECT_FLOAT_EQ(context.lineScaleFactor, 1.5f * LineFactor);
    EXPECT_EQ(context.selectionColor.ToArgb(), Color(1, 2, 3, 4).ToArgb());
    EXPECT_EQ(context.passId, PassUnlit);
    EXPECT_EQ(context.brightnessLimit, 60000.0f);
    EXPECT_EQ(context.qualityLevel, 2);
    EXPECT_EQ(context.cameraSwitch, 1);
    EXPECT_EQ(context.laserFlicker, 1);
    EXPECT_EQ(context.mainView, 1);
    EXPECT_TRUE(context.layerSetIdentifier.IsNil());
    // Put back by hand, so the checks above are EXPECT and not ASSERT: an early return would leave
    // the changed configuration to later tests.
    RenderingConfiguration::Set(previous);

    // A copy carries its own tables.
    context.layerTable.Add(true);
    // The copy is made at one entry and the original then grows to two, so shared storage would
    // show up as a count of 2.
    RenderingContext copy = context;
    context.layerTable.Add(false);
    EXPECT_EQ(copy.layerTable.Count(), 1u);
}

TEST(GxRenderingContextTests, ProjectToScreenTable)
{
    // The origin (5, 7) does not appear in the results: screen points are relative to the view,
    // and the centre of 640 x 480 is (320, 240).
    RenderingContext context(5, 7, 640, 480, 1.0f, LineFactor);
    Matrix4f flip; // w = -z
    flip.m[11] = -1.0f;
    flip.m[15] = 0.0f;
    Matrix4f nan;
    nan.m[5] = NaN;
    // A point is divided by w and then mapped with y turned downwards, so (-1, 1) is the top left
    // pixel. For "in front", z = -2 gives w = 2, x becomes 0.25 and lands on (0.25 + 1) / 2 * 640
    // = 400, while depth is just -2 / 2 = -1. A negative w or a NaN is refused.
    struct Case
    {
        const char* what;
        Matrix4f matrix;
        Vector3f point;
        bool accepted;
        Vector3f expected;
    } cases[] = {
        {"centre", Matrix4f(), {0, 0, 0.5f}, true, {320, 240, 0.5f}},
        {"top left", Matrix4f(), {-1, 1, 0}, true, {0, 0, 0}},
        {"behind the eye", flip, {0, 0, 1}, false, {}},
        {"in front", flip, {0.5f, 0, -2}, true, {400, 240, -1}},
        {"NaN matrix", nan, {0, 1, 0}, false, {}},
        {"NaN point", Matrix4f(), {NaN, 0, 0}, false, {}},
    };
    for (const Case& c : cases)
    {
        // Filled with -9 first, so that a refused point also shows that the output is left
        // untouched.
        Vector3f out{-9, -9, -9};
        EXPECT_EQ(context.ProjectToScreen(c.matrix, c.point, out), c.accepted) << c.what;
        ExpectNear(out, c.accepted ? c.expected : Vector3f{-9, -9, -9}, 1e-4f, c.what);
    }
    // w = 0 is accepted: the point goes to infinity, which whole pixels saturate.
    Vector3f out;
    // Both coordinates go to plus infinity: x because it is 1, y because it is -1 and the screen's
    // y runs downwards.
    ASSERT_TRUE(context.ProjectToScreen(flip, {1, -1, 0}, out));
    EXPECT_EQ(ToPixel(out.x), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(ToPixel(out.y), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(ToPixel(-out.x), std::numeric_limits<std::int32_t>::min());
    // Converting NaN to an integer is undefined in C++, so ToPixel has to give it a defined result
    // of its own.
    EXPECT_EQ(ToPixel(NaN), 0);
    // A 0 x 0 view has no pixel for a point at infinity.
    RenderingContext empty(0, 0, 0, 0, 1.0f, LineFactor);
    // Infinity times a size of 0 is NaN, so the point that was accepted above is refused here.
    EXPECT_FALSE(empty.ProjectToScreen(flip, {1, -1, 0}, out));
}

TEST(GxRenderingContextTests, PixelScaleIsTheProjectedDiagonal)
{
    RenderingContext context(0, 0, 100, 100, 1.0f, LineFactor);
    float scale = -1.0f;
    // The 2.0 in the expected value is the size passed here and the 10 is a fixed factor. The
    // diagonal is about 4.95 pixels, so the scale comes to about 99.
    ASSERT_TRUE(context.GetPixelScaleAt(Matrix4f(), {0, 0, 0}, 2.0f, scale));
    // 0.07 of the unit half-extent is 3.5 pixels each way and 0.07 in depth.
    EXPECT_NEAR(scale, std::sqrt(3.5f * 3.5f * 2 + 0.07f * 0.07f) * 2.0f * 10.0f, 1e-3f);
    Matrix4f flip;
    flip.m[11] = -1.0f;
    flip.m[15] = 0.0f;
    // Reset, so that the failed call can be seen to leave the output alone.
    scale = -1.0f;
    EXPECT_FALSE(context.GetPixelScaleAt(flip, {0, 0, 0}, 1.0f, scale)) << "one end lies behind the eye";
    EXPECT_EQ(scale, -1.0f);
}

// A project with four layers and two universes, a set holding layers 0 and 2 and universe 1.
struct Venue
{
    // The project comes first because the layers, universes, set and camera are all created for
    // it.
    Venue() : project(Project::Create(nullptr))
    {
        for (int i = 0; i < 4; ++i)
        {
            layers[i] = new Layer(project.get());
            // The order of adding matters: a layer's position in the project is its index in the
            // context's layer table, and the same holds for universes.
            project->Layers.AddWithoutUndo(layers[i]);
        }
        for (int i = 0; i < 2; ++i)
        {
            universes[i] = new Model::Base::Universe(project.get());
            project->Universes.AddWithoutUndo(universes[i]);
        }
        set = new FilterSet(project.get());
        project->FilterSets.AddWithoutUndo(set);
        // The casts bring layers and universes to one base type so that they fit in one list. The
        // set records identifiers, not pointers.
        for (const Model::Base::DocumentNode* node :
             {static_cast<Model::Base::DocumentNode*>(layers[0]), static_cast<Model::Base::DocumentNode*>(layers[2]),
              static_cast<Model::Base::DocumentNode*>(universes[1])})
            set->Items.AddWithoutUndo(new FilterSet::ItemRecord(project.get(), node->GetIdentifier()));
        node.reset(Camera::Create(project.get()));
    }

    std::unique_ptr<Project> project;
    Layer* layers[4] = {};
    Model::Base::Universe* universes[2] = {};
    FilterSet* set = nullptr;
    // Not added to the project, so held here; declared after project and therefore destroyed
    // before it.
    std::unique_ptr<Camera> node; // any placed object will do
};

TEST(GxRenderingContextTests, SetViewBuildsOneByteALayerAndAUniverse)
{
    Venue venue;
    RenderingContext context(0, 0, 10, 10, 1.0f, LineFactor);
    // The set holds layers 0 and 2 of four and universe 1 of two, which gives the tables 1, 0, 1,
    // 0 and 0, 1.
    context.SetView(*venue.set, *venue.project);
    EXPECT_TRUE(context.layerSetIdentifier == venue.set->GetIdentifier());
    ASSERT_EQ(context.layerTable.Count(), 4u);
    ASSERT_EQ(context.universeTable.Count(), 2u);
    const bool layers[] = {true, false, true, false};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(context.layerTable.Data()[i], layers[i]) << i;
    EXPECT_FALSE(context.universeTable.Data()[0]);
    EXPECT_TRUE(context.universeTable.Data()[1]);
    context.SetView(*venue.set, *venue.project);
    EXPECT_EQ(context.layerTable.Count(), 4u) << "rebuilt, not appended";

    // Visibility by layer: a layer index past a shorter table is hidden; an empty table hides none.
    struct Case
    {
        // -1 stands for a node on no layer, which stays visible even with a full table.
        int layer;
        std::uint32_t tableLength;
        bool visible;
    } cases[] = {{0, 4, true}, {1, 4, false}, {2, 3, true}, {3, 3, false}, {3, 0, true}, {-1, 4, true}};
    for (const Case& c : cases)
    {
        // A new context for each case, because the next steps cut its table short.
        RenderingContext shown(0, 0, 10, 10, 1.0f, LineFactor);
        shown.SetView(*venue.set, *venue.project);
        // Entries before the cut keep their values: with three left, layer 2 is still shown and
        // layer 3 lies past the end.
        shown.layerTable.SetCount(c.tableLength);
        venue.node->Layer.Set(c.layer >= 0 ? venue.layers[c.layer] : nullptr, false);
        EXPECT_EQ(IsNodeVisible(*venue.node, shown, false), c.visible) << c.layer << " of " << c.tableLength;
    }
}

TEST(GxRenderingContextTests, FixturesShowByTheUniversesOfTheirControllers)
{
    // The venue's set shows universe 1, not universe 0.
    enum Patch
    {
        Off,
        On,
        None
    };
    // A fixture with controllers is hidden when each of them sits on a universe that is switched
    // off or past the end of the table. One controller that is unpatched or on a shown universe is
    // enough to show it, and so is an empty table or having no controllers.
    struct Case
    {
        const char* what;
        std::vector<Patch> controllers;
        std::uint32_t tableLength;
        bool visible;
    } cases[] = {
        {"no controller", {}, 2, true},
        {"on a universe switched off", {Off}, 2, false},
        {"on a universe switched on", {On}, 2, true},
        {"off and unpatched", {Off, None}, 2, true},
        {"off and on", {Off, On}, 2, true},
        {"empty table", {Off}, 0, true},
        {"on, past a shorter table", {On}, 1, false},
    };
    for (const Case& c : cases)
    {
        Venue venue;
        auto* fixture = new FixtureTesting::TestFixture(venue.project.get());
        venue.project->Objects.AddWithoutUndo(fixture);
        // Off maps to universe 0 and On to universe 1, which is why On lies past a table of length
        // 1.
        for (Patch patch : c.controllers)
            FixtureTesting::AddController(*fixture, {}, 0,
                                          patch == None ? nullptr : venue.universes[patch == On ? 1 : 0]);
        RenderingContext shown(0, 0, 10, 10, 1.0f, LineFactor);
        shown.SetView(*venue.set, *venue.project);
        // With the layer table empty the layer rule hides nothing, so the universes alone decide.
        shown.layerTable.SetCount(0);
        shown.universeTable.SetCount(c.tableLength);
        EXPECT_EQ(IsNodeVisible(*fixture, shown, false), c.visible) << c.what;
    }
}

TEST(GxRenderingContextTests, NodeVisibilityRules)
{
    Venue venue;
    Matrix4f moved = Matrix4f::Translation(1, 0, 0);
    // Each rule needs its conditions together. Hidden nodes appear if the hidden switch is on, and
    // marked ones vanish if marked nodes are left out. An unselectable layer counts in the pick
    // passes alone, unless locked nodes may be picked. The outline pass needs a selected node; the
    // plot shadow needs a selected node moved in that view's own plot, and perspective has none.
    struct Case
    {
        const char* what;
        bool hidden, hiddenSwitch, marked, hideMarked, unselectable, pickLocked;
        std::int32_t pass, kind;
        bool drawnSelected, plotMoved;
        bool visible;
    } cases[] = {
        {"plain", false, false, false, false, false, false, PassUnlit, ViewTop, false, false, true},
        {"hidden", true, false, false, false, false, false, PassUnlit, ViewTop, false, false, false},
        {"hidden shown", true, true, false, false, false, false, PassUnlit, ViewTop, false, false, true},
        {"marked", false, false, true, false, false, false, PassUnlit, ViewTop, false, false, true},
        {"marked left out", false, false, true, true, false, false, PassUnlit, ViewTop, false, false, false},
        {"locked layer picked", false, false, false, false, true, false, PassPointPick, ViewTop, false, false, false},
        {"locked layer rectangle", false, false, false, false, true, false, PassRectanglePick, ViewTop, false, false,
         false},
        {"locked layer pick-locked", false, false, false, false, true, true, PassPointPick, ViewTop, false, false,
         true},
        {"locked layer drawn", false, false, false, false, true, false, PassUnlit, ViewTop, false, false, true},
        {"outline unselected", false, false, false, false, false, false, PassSelectionOutline, ViewTop, false, false,
         false},
        {"outline selected", false, false, false, false, false, false, PassSelectionOutline, ViewTop, true, false,
         true},
        {"shadow unselected", false, false, false, false, false, false, PassPlotShadow, ViewTop, false, true, false},
        {"shadow identity", false, false, false, false, false, false, PassPlotShadow, ViewTop, true, false, false},
        {"shadow moved top", false, false, false, false, false, false, PassPlotShadow, ViewTop, true, true, true},
        {"shadow moved front", false, false, false, false, false, false, PassPlotShadow, ViewFront, true, true, true},
        {"shadow moved side", false, false, false, false, false, false, PassPlotShadow, ViewSide, true, true, true},
        {"shadow perspective", false, false, false, false, false, false, PassPlotShadow, ViewPerspective, true, true,
         false},
    };
    for (const Case& c : cases)
    {
        Camera& node = *venue.node;
        // The node and its layer are shared by the cases, so every setting is written each time
        // and nothing carries over from the case before.
        node.Hidden.Set(c.hidden, false);
        node.Marked.Set(c.marked, false);
        venue.layers[1]->Unselectable.Set(c.unselectable, false);
        node.Layer.Set(venue.layers[1], false);
        // Only the view's own plot transformation counts.
        node.PlotTopTransformation.Set(c.plotMoved && c.kind == ViewTop ? moved : Matrix4f(), false);
        node.PlotFrontTransformation.Set(c.plotMoved && c.kind == ViewFront ? moved : Matrix4f(), false);
        node.PlotSectionTransformation.Set(c.plotMoved && c.kind == ViewSide ? moved : Matrix4f(), false);
        // No layer set is applied, so the layer table is empty and cannot hide the node for
        // another reason.
        RenderingContext context(0, 0, 10, 10, 1.0f, LineFactor);
        context.hiddenObjects = c.hiddenSwitch;
        context.hideMarked = c.hideMarked;
        context.pickLocked = c.pickLocked;
        context.passId = c.pass;
        context.viewDirectionKind = c.kind;
        EXPECT_EQ(IsNodeVisible(node, context, c.drawnSelected), c.visible) << c.what;
    }
}

TEST(GxRenderingContextTests, DrawingStyles)
{
    Venue venue;
    RenderingConfiguration configuration;
    // The fourth component is 0, yet the style must carry the opaque Color(9, 8, 7); the selection
    // colour below is treated alike.
    configuration.highlightColor = Color(9, 8, 7, 0);
    // Fading moves each channel toward white and keeps 0.2 of its distance: black becomes 255 *
    // 0.8 = 204. The text colour (1, 2, 3) becomes 204.2, 204.4 and 204.6, which round to 204, 204
    // and 205.
    configuration.plotTransformationShadowStrength = 0.2f;
    const RenderingConfiguration previous = RenderingConfiguration::Get();
    RenderingConfiguration::Set(configuration);
    Layer& layer = *venue.layers[0];
    layer.ScreenColor.Set(Color(10, 20, 30), false);
    layer.PaperColor.Set(Color(0, 0, 0), false);
    layer.PaperSolidColor.Set(Color(255, 255, 255), false);
    layer.PaperTextColor.Set(Color(1, 2, 3), false);
    layer.PaperWeight.Set(0.5f, false);
    const std::uint32_t black = Color(0, 0, 0).ToArgb(), white = Color(255, 255, 255).ToArgb();
    // The layer's paper weight applies on paper only; screen views and nodes without a layer get
    // 0.75. The shadow pass drops the highlight even for a node that is selected and highlighted,
    // and otherwise the highlight colour wins over the selection colour.
    struct Case
    {
        const char* what;
        bool onLayer;
        std::int32_t space, pass;
        bool selected, highlighted;
        std::uint32_t line, fill, text;
        float width;
        std::uint8_t highlight;
        std::uint32_t highlightColor;
    } cases[] = {
        {"screen layer", true, ModelSpaceScreen, PassUnlit, false, false, Color(10, 20, 30).ToArgb(),
         Color(10, 20, 30).ToArgb(), Color(10, 20, 30).ToArgb(), 0.75f, 0, black},
        {"paper layer", true, ModelSpacePlot, PassUnlit, false, false, black, white, Color(1, 2, 3).ToArgb(), 0.5f, 0,
         black},
        {"screen none", false, ModelSpaceLive, PassUnlit, false, false, white, white, black, 0.75f, 0, black},
        {"paper none", false, ModelSpacePlot, PassUnlit, false, false, black, white, black, 0.75f, 0, black},
        {"faded", true, ModelSpacePlot, PassPlotShadow, true, true, Color(204, 204, 204).ToArgb(), white,
         Color(204, 204, 205).ToArgb(), 0.5f, 0, Color(204, 204, 204).ToArgb()},
        {"selected", false, ModelSpacePlot, PassUnlit, true, false, black, white, black, 0.75f, 1,
         Color(255, 0, 0).ToArgb()},
        {"highlighted and selected", false, ModelSpacePlot, PassUnlit, true, true, black, white, black, 0.75f, 1,
         Color(9, 8, 7).ToArgb()},
    };
    for (const Case& c : cases)
    {
        venue.node->Layer.Set(c.onLayer ? &layer : nullptr, false);
        RenderingContext context(0, 0, 10, 10, 1.0f, LineFactor);
        // Replaces what the constructor took from the configuration, so the expected red does not
        // depend on it.
        context.selectionColor = Color(255, 0, 0, 0);
        context.modelSpace = c.space;
        context.passId = c.pass;
        DrawingStyle style;
        GetDrawingStyle(style, *venue.node, context, c.selected, c.highlighted);
        EXPECT_EQ(style.lineColor.ToArgb(), c.line) << c.what;
        EXPECT_EQ(style.fillColor.ToArgb(), c.fill) << c.what;
        EXPECT_EQ(style.textColor.ToArgb(), c.text) << c.what;
        // 0.5 and 0.75 are exact in binary, so the widths can be compared without a tolerance.
        EXPECT_EQ(style.lineWidth, c.width) << c.what;
        EXPECT_EQ(style.highlight, c.highlight) << c.what;
        EXPECT_EQ(style.highlightColor.ToArgb(), c.highlightColor) << c.what;
    }
    RenderingConfiguration::Set(previous);
}

TEST(GxRenderingContextTests, GelColoursAsOpaqueSrgbBytes)
{
    // Components are converted to sRGB, clipped to 0 to 1 and then encoded. A linear 0.18 encodes
    // to about 0.46, near 118 of 255, which is where the grey lies. Clipping each channel turns
    // the out-of-gamut red, with parts above 1 and below 0, into plain 255, 0, 0.
    const struct
    {
        const char* what;
        Core::Types::AcesCgColor colour;
        int red, green, blue; // expected, within 2
    } cases[] = {
        // The working space's white lies beside sRGB's and is not adapted: it comes out a little warm.
        {"the working space's white", {1, 1, 1}, 255, 254, 245},
        {"18 percent grey", {0.18f, 0.18f, 0.18f}, 120, 117, 113},
        {"the working space's green", {0, 1, 0}, 0, 255, 0},
        {"the working space's red is out of gamut: clipped", {1, 0, 0}, 255, 0, 0},
        {"brighter than white clips", {4, 4, 4}, 255, 255, 255},
        {"not a number gives black", {NaN, NaN, NaN}, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        const Color fill = GetFilterFillColor(c.colour);
        EXPECT_NEAR(fill.red, c.red, 2) << c.what;
        EXPECT_NEAR(fill.green, c.green, 2) << c.what;
        EXPECT_NEAR(fill.blue, c.blue, 2) << c.what;
        EXPECT_EQ(fill.alpha, 255) << c.what;
    }
}

// On paper a lighting fixture with its gel switch on and a frame list is filled with the gel's colour; its lines
// and text keep the layer's.
TEST(GxRenderingContextTests, LightingFixturesOnPaperAreFilledWithTheirGel)
{
    Venue venue;
    Layer& layer = *venue.layers[0];
    // The layer's paper fill, paper line and screen colours all differ, so the result tells which
    // of them was used.
    layer.PaperSolidColor.Set(Color(10, 20, 30), false);
    layer.PaperColor.Set(Color(1, 2, 3), false);
    layer.ScreenColor.Set(Color(40, 50, 60), false);
    Project* p = venue.project.get();
    using Model::Base::LightingFixture;
    enum Gel
    {
        None,
        Open,
        Red
    };
    const struct
    {
        const char* what;
        std::int32_t space;
        bool byFilter;
        Gel gel;
        const char* fill; // "layer", "screen", "white", "red"
    } cases[] = {
        {"switch off", ModelSpacePlot, false, Red, "layer"},
        {"no frame list", ModelSpacePlot, true, None, "layer"},
        {"a list without filters lets (warm) white through", ModelSpacePlot, true, Open, "white"},
        {"a red gel", ModelSpacePlot, true, Red, "red"},
        {"live views keep the layer's screen colour", ModelSpaceLive, true, Red, "screen"},
    };
    for (const auto& c : cases)
    {
        // Owned by the loop and not added to the project, so each fixture is gone before the next
        // case and before the venue.
        std::unique_ptr<LightingFixture> fixture(LightingFixture::Create(p, LightingFixture::FixedFixture));
        fixture->Layer.Set(&layer, false);
        fixture->PlotSymbolColorByFilter.Set(c.byFilter, false);
        if (c.gel != None)
        {
            auto* list = new Model::Base::FrameList(p, true);
            // Both gels start with an open frame. With the red gel the filter frame comes second,
            // so the fill has to look past the first frame.
            list->Frames.AddWithoutUndo(FrameListTesting::OpenFrame(p));
            if (c.gel == Red)
                list->Frames.AddWithoutUndo(FrameListTesting::FilterFrame(p, "Primary Red", 0.64f));
            fixture->SlotFrames.Set(list, false);
        }
        RenderingContext context(0, 0, 10, 10, 1.0f, LineFactor);
        context.modelSpace = c.space;
        DrawingStyle style;
        GetDrawingStyle(style, *fixture, context, false, false);
        // A std::string makes the comparisons below go by content; comparing the literals directly
        // would compare pointers.
        const std::string fill = c.fill;
        EXPECT_EQ(style.fillColor.alpha, 255) << c.what;
        if (fill == "layer")
        {
            EXPECT_EQ(style.fillColor.ToArgb(), Color(10, 20, 30).ToArgb()) << c.what;
        }
        else if (fill == "screen")
        {
            EXPECT_EQ(style.fillColor.ToArgb(), Color(40, 50, 60).ToArgb()) << c.what;
        }
        else if (fill == "white")
        {
            // The lowest channel of the converted white is its blue, expected at 245 within 2 in
            // the colour test, hence 243.
            EXPECT_GE(std::min({style.fillColor.red, style.fillColor.green, style.fillColor.blue}), 243) << c.what;
        }
        else
        {
            // The exact red depends on the filter's data, so the test asks only that red clearly
            // leads the other channels.
            EXPECT_GT(style.fillColor.red, style.fillColor.green + 40) << c.what;
            EXPECT_GT(style.fillColor.red, style.fillColor.blue) << c.what;
        }
        if (c.space == ModelSpacePlot)
        {
            EXPECT_EQ(style.lineColor.ToArgb(), Color(1, 2, 3).ToArgb()) << c.what << ": lines keep the layer's";
        }
    }
}

TEST(GxRenderingContextTests, CameraViewFromTheCameraNode)
{
    Venue venue;
    Camera& camera = *venue.node;
    camera.LookAt({1, 2, 30}, {1, 2, 0});
    camera.SetViewAspect(2.5f);
    camera.AmbientLighting.Set(0.5f, false);
    camera.ExposureAdjustment.Set(1.25f, false);
    camera.VerticalFieldOfView.Set(30.0f, false);
    // Mode 0 uses the camera's own aspect of 2.5, mode 1 is 4:3 and mode 2 is 16:9. The unknown
    // mode 5 falls back to 2.5 but still counts as constrained, as any mode other than 0 does.
    const std::pair<std::int32_t, float> aspects[] = {{0, 2.5f}, {1, 1.3333334f}, {2, 1.7777778f}, {5, 2.5f}};
    for (const auto& [mode, aspect] : aspects)
    {
        camera.AspectRatio.Set(mode, false);
        const CameraView view(camera);
        EXPECT_FLOAT_EQ(view.aspectRatio, aspect) << mode;
        EXPECT_EQ(view.aspectConstrained, mode != 0);
    }
    const CameraView view(camera);
    ExpectNear(view.eye, {1, 2, 30}, 1e-5f, "eye");
    // The target is rebuilt at the focal distance along the view axis.
    ExpectNear(view.target, {1, 2, 30 - camera.GetFocalDistance()}, 1e-4f, "target along -z");
    ExpectNear(view.up, {0, 1, 0}, 1e-5f, "up");
    EXPECT_EQ(view.farDistance, 2000.0f);
    EXPECT_EQ(view.verticalFieldOfView, 30.0f);
    // The camera's setting of 0.5 comes out as 0.25, so the value is not passed through unchanged.
    EXPECT_FLOAT_EQ(view.ambient, 0.25f);
    EXPECT_EQ(view.exposure, 1.25f);
    // Black ambient light is none; white has a luminance of 1 in the working space.
    camera.AmbientLightingColor.Set(Color(0, 0, 0), false);
    // The temporary view lives as long as the loop, because the range is bound to one of its
    // members.
    for (float channel : CameraView(camera).ambientColor)
        EXPECT_EQ(channel, 0.0f);
    camera.AmbientLightingColor.Set(Color(255, 255, 255), false);
    const CameraView white(camera);
    // The three weights are the working space's luminance row and add up to 1, so its own white
    // has a luminance of 1.
    const float luminance = 0.27222872f * white.ambientColor[0] + 0.67408174f * white.ambientColor[1] +
                            0.053689517f * white.ambientColor[2];
    EXPECT_NEAR(luminance, 1.0f, 2e-3f);
    EXPECT_GT(white.ambientColor[2], white.ambientColor[0]) << "the D65 white is bluer than the working white";
}

// Builds a view without a camera node. Fields not set here keep their defaults, and the depth
// figures in the tests below rest on the default far distance of 2000.
CameraView Aimed(const Vector3f& eye, const Vector3f& target, const Vector3f& up = {0, 1, 0}, float fov = 45.0f)
{
    CameraView view;
    view.eye = eye;
    view.target = target;
    view.up = up;
    view.verticalFieldOfView = fov;
    return view;
}

TEST(GxRenderingContextTests, TopViewLooksDownFromAboveTheTarget)
{
    RenderingContext context(0, 0, 800, 400, 1.0f, LineFactor);
    context.viewDirectionKind = ViewTop;
    // The view is drawn from 3000 above the origin's plane, 1.5 times the far distance, over the
    // target's x and z. The eye stored in the context stays at the camera's height of 12.
    context.SetCamera(Aimed({3, 12, 4}, {3, 0, 4}));
    ExpectNear(Matrix4f::TransformPoint(context.view, {3, 3000, 4}), {0, 0, 0}, 1e-3f, "the view's eye");
    ExpectNear(Matrix4f::TransformDirection(context.view, {0, 0, -1}), {0, 1, 0}, 1e-5f, "-z is up");
    ExpectNear(context.eyePosition, {3, 12, 4}, 0, "stored eye");
    ExpectNear(context.viewDirection, {0, -1, 0}, 0, "stored direction");
    // The default up of (0, 1, 0) is parallel to a downward view and could not orient it, so -z
    // takes its place.
    ExpectNear(context.upVector, {0, 0, -1}, 0, "stored up");
    // Three times the far distance of 2000.
    EXPECT_EQ(context.depthRange, 6000.0f);
    // The angle times pi / 360 is half the field of view in radians, and 12 is the distance from
    // eye to target. The orthographic view thus spans what a perspective one would see at the
    // target, about 9.94 here.
    const float height = std::tan(45.0f * 3.1415927f / 360.0f) * 2.0f * 12.0f;
    EXPECT_FLOAT_EQ(context.orthographicHeight, height);
    EXPECT_FLOAT_EQ(context.orthographicWidth, 2.0f * height);
    // Depth 0 at the eye's plane, 1 at the far plane R away.
    EXPECT_NEAR(Matrix4f::TransformPoint(context.projection, {0, 0, -6000}).z, 1.0f, 1e-6f);
    // The unprojected corner of normalised depth -1 (R beyond the eye's plane, on the side depth 0 to 1 leaves).
    ExpectNear(context.viewSpacePoints[4], {height, height / 2, 6000}, 1e-2f, "corner");
    // Half the width equals the full height here, because the 800 x 400 view is twice as wide as
    // it is high.
    ExpectNear(context.viewSpacePoints[1], {-height, -height / 2, 6000}, 1e-2f, "opposite corner");
}

TEST(GxRenderingContextTests, OrthographicKindsAndTheOtherAxis)
{
    // The front view is moved to z = 3000 and the side view to x = -3000, since the side view
    // looks along +x. The stored direction is of unit length, although the targets lie 39 and 14
    // away.
    struct Case
    {
        std::int32_t kind;
        Vector3f eye, target, viewEye, storedEye, storedDirection;
    } cases[] = {
        {ViewFront, {2, 3, 40}, {2, 3, 1}, {2, 3, 3000}, {2, 3, 40}, {0, 0, -1}},
        {ViewSide, {-9, 3, 4}, {5, 3, 4}, {-3000, 3, 4}, {-9, 3, 4}, {1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        RenderingContext context(0, 0, 100, 100, 1.0f, LineFactor);
        context.viewDirectionKind = c.kind;
        context.SetCamera(Aimed(c.eye, c.target));
        ExpectNear(Matrix4f::TransformPoint(context.view, c.viewEye), {0, 0, 0}, 1e-3f, "view eye");
        ExpectNear(context.eyePosition, c.storedEye, 1e-5f, "stored eye");
        ExpectNear(context.viewDirection, c.storedDirection, 1e-5f, "stored direction");
    }

    // At 45 degrees to every axis, far from the origin: moved along its own axis to the point nearest the origin.
    RenderingContext context(0, 0, 100, 100, 1.0f, LineFactor);
    context.viewDirectionKind = ViewOtherOrthographic;
    const Vector3f offset{50, -20, -30}; // perpendicular to (1, 1, 1)
    const Vector3f eye = offset + Vector3f{100, 100, 100};
    // Ten units nearer along each axis, so the direction is -(1, 1, 1) before it is normalised.
    const Vector3f target = offset + Vector3f{90, 90, 90};
    context.SetCamera(Aimed(eye, target, {0, 1, 0}));
    // The nearest point is the offset itself: it lies at the centre of the view, 1.5 D in front.
    ExpectNear(Matrix4f::TransformPoint(context.view, offset), {0, 0, -3000}, 0.05f, "pivot on the axis");
    // Just the view matrix uses the moved eye; the stored one must stay where the camera was.
    ExpectNear(context.eyePosition, eye, 0, "stored eye");
    const float third = 1.0f / std::sqrt(3.0f);
    ExpectNear(context.viewDirection, {-third, -third, -third}, 1e-5f, "normalised direction");

    // An eye on its target has no axis: it stays, with an orthographic height of 0.
    RenderingContext still(0, 0, 100, 100, 1.0f, LineFactor);
    still.viewDirectionKind = ViewOtherOrthographic;
    // With no distance between eye and target, twice the half-angle tangent times 0 gives the
    // height of 0.
    still.SetCamera(Aimed({1, 2, 3}, {1, 2, 3}, {0, 1, 0}));
    EXPECT_EQ(still.orthographicHeight, 0.0f);
    Vector3f out;
    EXPECT_FALSE(still.ProjectToScreen(still.projection * still.view, {1, 2, 3}, out))
        << "a degenerate projection projects nothing";
}

TEST(GxRenderingContextTests, PerspectiveProjection)
{
    RenderingContext context(0, 0, 200, 100, 1.0f, LineFactor);
    context.viewDirectionKind = ViewPerspective;
    // At 90 degrees the half angle is 45, whose cotangent is 1, giving m[5] = 1. The 200 x 100
    // view has aspect 2, which halves m[0] to 0.5.
    context.SetCamera(Aimed({0, 0, 10}, {0, 0, 0}, {0, 1, 0}, 90.0f));
    EXPECT_NEAR(context.projection.m[5], 1.0f, 1e-6f);
    EXPECT_NEAR(context.projection.m[0], 0.5f, 1e-6f);
    // The far distance of 2000 less the near distance of 0.1.
    EXPECT_FLOAT_EQ(context.depthRange, 2000.0f - 0.1f);
    // Here the direction is target minus eye at its full length, whereas the orthographic kinds
    // store a unit vector.
    ExpectNear(context.viewDirection, {0, 0, -10}, 0, "not normalised");
    const Matrix4f viewProjection = context.projection * context.view;
    Vector3f out;
    // The eye is at z = 10 and looks along -z, so z = 9.9 lies 0.1 in front of it.
    ASSERT_TRUE(context.ProjectToScreen(viewProjection, {0, 0, 9.9f}, out));
    EXPECT_NEAR(out.z, 0.0f, 1e-4f) << "the near plane is depth 0";
    ASSERT_TRUE(context.ProjectToScreen(viewProjection, {0, 0, 10 - 2000}, out));
    EXPECT_NEAR(out.z, 1.0f, 1e-4f) << "the far plane is depth 1";
    ASSERT_TRUE(context.ProjectToScreen(viewProjection, {0, 0, 0}, out));
    EXPECT_NEAR(out.x, 100.0f, 1e-3f);
    EXPECT_NEAR(out.y, 50.0f, 1e-3f);
    // Normalised depth -1 lies between the eye and the near plane: z (2 D - n) = -n D.
    ExpectNear(context.viewSpacePoints[0], {0, 0, -0.1f * 2000 / (4000 - 0.1f)}, 1e-6f, "centre");

    // A zero-height view takes aspect 1.
    RenderingContext flat(0, 0, 200, 0, 1.0f, LineFactor);
    // 200 / 0 would be infinite and would bring m[0] to 0; with aspect 1 both scales are equal.
    flat.viewDirectionKind = ViewPerspective;
    flat.SetCamera(Aimed({0, 0, 10}, {0, 0, 0}));
    EXPECT_FLOAT_EQ(flat.projection.m[0], flat.projection.m[5]);

    // Fields of view with no projection leave the matrices alone; an unknown kind too.
    for (float fov : {0.0f, 180.0f, NaN, -5.0f})
    {
        // An angle of 0 would make the scale infinite, and 180 would make it 0. SetCamera has to
        // leave a new context's matrices as they were rather than store such values.
        RenderingContext bad(0, 0, 200, 100, 1.0f, LineFactor);
        bad.viewDirectionKind = ViewPerspective;
        bad.SetCamera(Aimed({0, 0, 10}, {0, 0, 0}, {0, 1, 0}, fov));
        EXPECT_TRUE(bad.projection == Matrix4f()) << fov;
        EXPECT_TRUE(bad.view == Matrix4f()) << fov;
    }
    RenderingContext unknown(0, 0, 200, 100, 1.0f, LineFactor);
    unknown.viewDirectionKind = 9;
    unknown.SetCamera(Aimed({0, 0, 10}, {0, 0, 0}));
    EXPECT_TRUE(unknown.projection == Matrix4f());
    // Still 0, the value it had before, so an unknown kind writes no depth range either.
    EXPECT_EQ(unknown.depthRange, 0.0f);
}

TEST(GxRenderingContextTests, ViewSettingsFillTheContext)
{
    Venue venue;
    std::unique_ptr<Model::Base::SimulatorView> view(
        Model::Base::SimulatorView::CreateSimulatorView(venue.project.get(), 1, {0, 5, 20}, {0, 0, 0}));
    // Types 0 to 2 fix the model space whatever the Projection setting says. Type 3 reads it from
    // there, 1 being plot and 2 live, with an unknown 7 falling back to screen. The face style of
    // 1 gives solid faces for types 2 and 3 but not for 0 and 1. A kind of -1 means that no fixed
    // value is expected.
    struct Case
    {
        std::int32_t type, faceStyle, modelSpace;
        std::int32_t expectedSpace;
        std::uint32_t solid;
        std::int32_t kind;
    } cases[] = {
        {0, 1, 0, ModelSpaceScreen, 0, ViewOtherOrthographic},
        {1, 1, 0, ModelSpacePlot, 0, ViewOtherOrthographic},
        {2, 1, 0, ModelSpaceLive, 1, ViewPerspective},
        {3, 0, 2, ModelSpaceLive, 0, -1},
        {3, 1, 1, ModelSpacePlot, 1, -1},
        {3, 1, 7, ModelSpaceScreen, 1, -1},
    };
    for (const Case& c : cases)
    {
        view->Type.Set(Model::Base::SimulatorView::Types(c.type), false);
        view->ViewValue3.Set(c.faceStyle, false);
        view->Projection.Set(c.modelSpace, false);
        RenderingContext context(0, 0, 10, 10, 1.0f, LineFactor);
        context.SetFromView(*view, *venue.project);
        EXPECT_EQ(context.modelSpace, c.expectedSpace) << c.type << " " << c.modelSpace;
        // The free functions work from the view alone and have to agree with what SetFromView
        // stores.
        EXPECT_EQ(context.modelSpace, GetViewRenderMode(*view));
        EXPECT_EQ(context.solidFaces, c.solid) << c.type << " " << c.faceStyle;
        if (c.kind >= 0)
        {
            EXPECT_EQ(context.viewDirectionKind, c.kind) << c.type;
        }
        EXPECT_EQ(context.viewDirectionKind, GetViewDirectionKind(*view));
        EXPECT_EQ(context.camera, view->ViewCamera.Get());
        EXPECT_TRUE(context.layerTable.IsEmpty()) << "no layer set, no tables";
    }
    view->LayerSet.Set(venue.set, false);
    view->Grid.Set(false, false);
    RenderingContext context(0, 0, 10, 10, 1.0f, LineFactor);
    // Both switches start at 1, so the zeros below have to be written by SetFromView: the one Grid
    // setting turns off the axes as well.
    context.gridSwitch = context.axisSwitch = 1;
    context.SetFromView(*view, *venue.project);
    EXPECT_EQ(context.layerTable.Count(), 4u);
    EXPECT_EQ(context.gridSwitch, 0);
    EXPECT_EQ(context.axisSwitch, 0);
}

} // namespace
