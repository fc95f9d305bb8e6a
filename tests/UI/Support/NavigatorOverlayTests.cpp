// The navigator's overlay as the primitives it adds: key hints, where the selection's strips go, the view cube and
// the rubber band.

#include "UI/Support/Navigator.h"

#include "Core/EmbeddedFiles.h"
#include "UI/Gx/RenderingContext.h"
#include "UI/Support/NavigatorStrips.h"
#include "UI/Support/Primitives/PrimitiveFont.h"

#include "NavigatorTesting.h"
#include "WidgetTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace
{
using namespace WidgetTesting;
using namespace NavigatorTesting;
using Core::Types::Color;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using UI::Support::Navigator;
using UI::Support::PrimitiveBuffer;
namespace Kinds = Core::Windows::MouseKinds;

// ShiftKey is the key code that OnKey takes first, while Shift and Ctrl are bits of its modifiers
// argument. Key code and modifier bit are both 1 for Shift, but they go to different parameters.
constexpr int ShiftKey = 1, Shift = 1, Ctrl = 4;

// Drives a navigator in a 400 x 300 view with no host window and lets the tests read back the
// primitives that DrawOverlay adds to a buffer. The settings and the embedded file table are
// process-wide, so SetUp keeps the old ones and TearDown puts them back for the tests that follow.
class NavigatorOverlayTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = UI::Gx::RenderingConfiguration::Get();
        previousTable = Core::EmbeddedFiles::GetTable();
        // Installed before the navigator is created: the tests below assert that its key picture
        // and its cube font are there, and tell key caps and labels from other fills by their
        // textures.
        Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
        space = GxUiSpace::Create(nullptr, nullptr, nullptr);
        navigator = Navigator::Create(space, &handler);
        navigator->SetNavigationModes(false);
        navigator->SetViewSize(400, 300);
    }
    void TearDown() override
    {
        // The navigator goes first, while the table and the settings it was created under are
        // still in place.
        navigator.reset();
        Core::EmbeddedFiles::SetTable(previousTable);
        UI::Gx::RenderingConfiguration::Set(saved);
    }
    // Offers each step to the widget space first and passes on to the navigator what the space did
    // not take. A press on a strip's button therefore reaches the button, and one on the empty
    // view starts a gesture of the navigator's own.
    void Mouse(const std::vector<Step>& steps)
    {
        for (const Step& step : steps)
            if (!space->Mouse(step.kind, step.point, {0.0f, step.wheel}, step.modifiers))
                navigator->OnMouse(nullptr, {400, 300}, step.kind, step.point, {0.0f, step.wheel}, step.modifiers);
    }

    UI::Gx::RenderingConfiguration saved;
    const Core::EmbeddedFiles::Record* previousTable = nullptr;
    // The navigator is given this handler's address and can still call it while being destroyed in
    // mid-drag, so the handler is declared before the navigator and outlives it.
    RecordingHandler handler;
    Ref<GxUiSpace> space;
    std::unique_ptr<Navigator> navigator;
};

// ---- Key hints ----

struct Hint
{
    std::string key, text;
    bool held;
    // Lets a whole vector of hints be compared at once, so that number, order, texts and held
    // state are all checked together.
    friend bool operator==(const Hint&, const Hint&) = default;
};

// Gives a failed comparison readable output, such as "Shift OrbitNavigation (held)".
std::ostream& operator<<(std::ostream& os, const Hint& h)
{
    return os << h.key << " " << h.text << (h.held ? " (held)" : "");
}

enum class Gesture
{
    MiddleDrag,
    ZoomButtonDrag,
    RubberBand,
    None
};

struct HintCase
{
    const char* name;
    bool freeFlight;
    Gesture gesture;
    int heldKeys; // the modifiers of the last key event
    std::vector<Hint> hints;
};

// Without the application's texts a phrase shows as its key.
TEST_F(NavigatorOverlayTests, HintsNameTheModesShiftAndCtrlSwitchToAndLightUpWhileHeld)
{
    // The hints leave out the mode in force without a key: with orbit first Shift offers free
    // flight, with free flight first it offers orbit, and Ctrl offers looking around in both. A
    // zoom drag lists Shift alone, and a rubber band lists nothing even with Shift held.
    const std::vector<HintCase> cases = {
        {"orbit first: Shift flies, Ctrl looks around",
         false,
         Gesture::MiddleDrag,
         0,
         {{"Shift", "FreeFlightNavigation", false}, {"Ctrl", "LookAroundNavigation", false}}},
        {"free flight first: Shift orbits",
         true,
         Gesture::MiddleDrag,
         0,
         {{"Shift", "OrbitNavigation", false}, {"Ctrl", "LookAroundNavigation", false}}},
        {"Shift held lights its line",
         false,
         Gesture::MiddleDrag,
         Shift,
         {{"Shift", "FreeFlightNavigation", true}, {"Ctrl", "LookAroundNavigation", false}}},
        {"Ctrl held lights its line",
         false,
         Gesture::MiddleDrag,
         Ctrl,
         {{"Shift", "FreeFlightNavigation", false}, {"Ctrl", "LookAroundNavigation", true}}},
        {"a zoom drag: Shift alone", false, Gesture::ZoomButtonDrag, 0, {{"Shift", "FreeFlightNavigation", false}}},
        {"a rubber band: none", false, Gesture::RubberBand, Shift, {}},
        {"nothing going on: none", false, Gesture::None, 0, {}},
    };
    for (const HintCase& c : cases)
    {
        // True makes free flight the mode without a key and orbit the one under Shift; false is
        // the other way round.
        navigator->SetNavigationModes(c.freeFlight);
        if (c.gesture == Gesture::MiddleDrag)
            Mouse({{Kinds::MiddleDown, {100, 100}}});
        else if (c.gesture == Gesture::ZoomButtonDrag)
            Mouse({{Kinds::LeftDown, {346, 278}}}); // the view strip's zoom button
        else if (c.gesture == Gesture::RubberBand)
            Mouse({{Kinds::LeftDown, {100, 100}}, {Kinds::Move, {150, 150}}});
        // The key event has to follow the press, because outside a drag a modifier changes
        // nothing. The Ctrl case also sends ShiftKey, with modifiers 4, and expects the Ctrl line
        // to light: the held state follows the modifiers, not the key code.
        navigator->OnKey(ShiftKey, c.heldKeys != 0, c.heldKeys);
        std::vector<Hint> hints;
        for (const Navigator::KeyHint& h : navigator->GetKeyHints())
            hints.push_back({h.key.ToUtf8String(), h.text.ToUtf8String(), h.held});
        EXPECT_EQ(hints, c.hints) << c.name;
        navigator->OnKey(ShiftKey, false, 0);
        // Both buttons are released whichever gesture ran, and the assertion stops the test if a
        // gesture outlived its case, since the next press would then be ignored.
        Mouse({{Kinds::LeftUp, {150, 150}}, {Kinds::MiddleUp, {150, 150}}});
        ASSERT_EQ(navigator->GetState(), Navigator::State::Idle) << c.name;
    }
    // This overload takes the modes for no key, Shift and Ctrl in that order. With free flight for
    // the first two, Ctrl's orbit is the one hint left.
    navigator->SetNavigationModes(UI::Support::NavigationMode::FreeFlight, UI::Support::NavigationMode::FreeFlight,
                                  UI::Support::NavigationMode::Orbit);
    Mouse({{Kinds::MiddleDown, {100, 100}}});
    ASSERT_EQ(navigator->GetKeyHints().size(), 1u) << "Shift does the same as no key: no line for it";
    EXPECT_EQ(navigator->GetKeyHints()[0].text.ToUtf8String(), "OrbitNavigation");
    Mouse({{Kinds::MiddleUp, {100, 100}}});
    // A number without a mode of its own gets an empty name.
    EXPECT_TRUE(Navigator::GetNavigationModeName(static_cast<UI::Support::NavigationMode>(3)).IsEmpty());
}

struct HintPlacementCase
{
    const char* name;
    Rectangle pane;
    bool lightBackground;
    // Expected left edge of both key caps: 12 pixels from the viewport's left, or from the pane's
    // right edge when there is one, as in 219 + 12 = 231.
    float x;
    // The colour of a cap whose key is not held: white on a dark background, black on a light one.
    // A held key's cap is red on either.
    Color normal;
    std::uint32_t blend;
};

TEST_F(NavigatorOverlayTests, HintLinesStartTopLeftOrRightOfTheControlPane)
{
    const Color red(255, 0, 0, 255);
    const std::vector<HintPlacementCase> cases = {
        {"no pane, dark background", Rectangle{}, false, 12, Color::White, 2},
        {"pane shown: 12 right of its right edge", Box(0, 0, 219, 299), false, 231, Color::White, 2},
        {"light background", Rectangle{}, true, 12, Color::Black, 1},
    };
    // Without the picture the texture comparison below could not tell caps from glyphs.
    ASSERT_NE(navigator->GetPicture(Navigator::Picture::Key), nullptr);
    for (const HintPlacementCase& c : cases)
    {
        // Hints are drawn during a drag, so each case presses the middle button, and then holds
        // Shift to get one lit and one unlit cap in the same drawing.
        Mouse({{Kinds::MiddleDown, {100, 100}}});
        navigator->OnKey(ShiftKey, true, Shift);
        navigator->SetControlPaneBounds(c.pane);
        Navigator::ViewDescription view = TopDown(false);
        view.lightBackground = c.lightBackground;
        PrimitiveBuffer buffer(false);
        navigator->DrawOverlay(view, buffer, false);
        std::vector<Filled> caps, glyphs;
        // Sorts the filled rectangles by texture. The order of drawing is kept, so caps[0] belongs
        // to the Shift line and caps[1] to the Ctrl line.
        for (const Filled& f : FilledRectangles(buffer))
            (f.call.Texture == navigator->GetPicture(Navigator::Picture::Key) ? caps : glyphs).push_back(f);
        ASSERT_EQ(caps.size(), 2u) << c.name;
        // The call's transform takes client pixels to the viewport: the caps' corners are pixels already.
        EXPECT_EQ(caps[0].left, c.x) << c.name;
        EXPECT_EQ(caps[0].top, 12) << c.name;
        EXPECT_EQ(caps[0].right - caps[0].left, 50) << c.name;
        EXPECT_EQ(caps[0].bottom - caps[0].top, 24) << c.name;
        EXPECT_EQ(caps[1].left, c.x) << c.name;
        // The second line starts 36 pixels below the first: a cap of 24 and a gap of 12, so 12 +
        // 36 = 48.
        EXPECT_EQ(caps[1].top, 48) << c.name;
        EXPECT_EQ(caps[0].call.Color, red) << c.name << ": Shift held";
        EXPECT_EQ(caps[1].call.Color, c.normal) << c.name;
        EXPECT_EQ(caps[0].call.BlendMode, c.blend) << c.name;
        // The mode's name begins 56 pixels right of the cap, 3 below its top.
        float textLeft = 1e9f;
        // A top of 15, which is 12 + 3, picks the first line's text, and the test on the left edge
        // drops the letters on the cap, which ends at x + 50. If no glyph passes, textLeft stays
        // at 1e9 and the expectation fails.
        for (const Filled& g : glyphs)
            if (g.top == 15 && g.left > c.x + 50)
                textLeft = std::min(textLeft, g.left);
        EXPECT_EQ(textLeft, c.x + 56) << c.name;
        navigator->OnKey(ShiftKey, false, 0);
        Mouse({{Kinds::MiddleUp, {100, 100}}});
    }
}

// ---- Strip placement ----

struct PlacementCase
{
    const char* name;
    Vector3f point; // a selection of one point in the plan view
    Rectangle pane;
    // Expected bounds with the right and bottom pixels included: (91, 172)-(214, 199) is 124 x 28.
    Rectangle selectionStrip;
};

TEST_F(NavigatorOverlayTests, TheSelectionStripStaysInTheViewportClearOfThePaneAndTheViewStrip)
{
    // All four selection buttons: 124 x 28. The view strip: (292, 256)-(399, 299).
    const std::uint32_t flags = Navigator::ChangeButtonShown | Navigator::ControlButtonShown |
                                Navigator::DragButtonShown | Navigator::InformationButtonShown |
                                Navigator::PaperButtonShown | Navigator::FocusPlaneButtonShown;
    // A point at the origin projects to (200, 150), and its frame ends at (214, 164). The strip
    // then ends at x 214 and starts 8 pixels lower, at y 172. For x = 30 the point lands at pixel
    // 500, so the strip is pulled back to end at 400. For (15, 0, -15) it is pushed up to the
    // bottom edge, where it would cover the view strip, and so it moves left to end at 292.
    const std::vector<PlacementCase> cases = {
        {"below the frame, right-aligned with it", {0, 0, 0}, Rectangle{}, Box(91, 172, 214, 199)},
        {"beyond the right edge: ends at the viewport's edge", {30, 0, 0}, Rectangle{}, Box(277, 172, 400, 199)},
        {"near the bottom-right corner: left of the view strip", {15, 0, -15}, Rectangle{}, Box(169, 272, 292, 299)},
        {"beyond the top-left: inside", {-30, 0, 30}, Rectangle{}, Box(1, 0, 124, 27)},
        {"beside the control pane: moved right of it", {0, 0, 0}, Box(0, 0, 219, 299), Box(220, 172, 343, 199)},
        {"a pane below the strip leaves it", {0, 0, 0}, Box(0, 250, 219, 299), Box(91, 172, 214, 199)},
    };
    for (const PlacementCase& c : cases)
    {
        navigator->SetSelectionExtent(c.point, c.point, flags);
        PrimitiveBuffer buffer(false);
        const Navigator::ViewDescription view = TopDown(true);
        // DrawSelection has to come before DrawOverlay, because it works out the frame from which
        // the strips' anchors are taken. The strips' bounds are read after both.
        navigator->DrawSelection(view, buffer);
        navigator->SetControlPaneBounds(c.pane);
        navigator->DrawOverlay(view, buffer, false);
        EXPECT_EQ(navigator->GetSelectionStrip()->Bounds, c.selectionStrip) << c.name;
        // The editing strip (148 x 24) sits on the frame's top-right corner, 8 pixels above it.
        const Vector2i anchor = navigator->GetEditingStripAnchor();
        // The editing strip is held against its anchor in every case, with or without a pane. The
        // offsets are 147 and 23 because the bounds include their last pixel.
        EXPECT_EQ(navigator->GetEditingStrip()->Bounds, Box(anchor.x - 147, anchor.y - 23, anchor.x, anchor.y))
            << c.name;
    }
    // The loop compares the editing strip with the navigator's own anchor, so a wrong anchor would
    // pass there. Here the numbers are fixed: right edge 214, bottom 136 - 8 = 128, left 214 - 147
    // = 67, top 128 - 23 = 105.
    navigator->SetSelectionExtent({0, 0, 0}, {0, 0, 0}, flags);
    PrimitiveBuffer buffer(false);
    navigator->DrawSelection(TopDown(true), buffer);
    navigator->SetControlPaneBounds(Rectangle{});
    navigator->DrawOverlay(TopDown(true), buffer, false);
    EXPECT_EQ(navigator->GetEditingStrip()->Bounds, Box(67, 105, 214, 128)) << "a point's frame: (186, 136)-(214, 164)";
}

// ---- Rubber band ----

struct BandCase
{
    const char* name;
    Vector2i to;
    bool light;
    bool drawn;
    Filled fill; // left, top, right, bottom
    bool stippled;
};

TEST_F(NavigatorOverlayTests, TheRubberBandFollowsThePointerStippledWhenDraggedLeftwards)
{
    // A band needs 4 pixels on one axis: (103, 97) is 3 away on both and stays a click, while
    // (100, 96) is enough. The fill's corners come out sorted whatever the direction, so a drag to
    // (60, 70) fills (60, 70)-(100, 100). The outline is stippled when the pointer is left of the
    // press; straight up is not, and gives a fill of no width.
    const std::vector<BandCase> cases = {
        {"3 pixels: still a click", {103, 97}, false, false, {}, false},
        {"right and down: solid", {140, 130}, false, true, {100, 100, 140, 130, {}}, false},
        {"up and left: stippled", {60, 70}, false, true, {60, 70, 100, 100, {}}, true},
        {"4 pixels straight up", {100, 96}, false, true, {100, 96, 100, 100, {}}, false},
        {"on a light background", {140, 130}, true, true, {100, 100, 140, 130, {}}, false},
    };
    for (const BandCase& c : cases)
    {
        // The band reaches the pointer's previous position: the second move brings it there.
        Mouse({{Kinds::LeftDown, {100, 100}}, {Kinds::Move, c.to}, {Kinds::Move, c.to}});
        Navigator::ViewDescription view = TopDown(false);
        view.lightBackground = c.light;
        PrimitiveBuffer buffer(false);
        navigator->DrawOverlay(view, buffer, false);
        const auto filled = FilledRectangles(buffer);
        const auto& lines = buffer.GetLines();
        if (!c.drawn)
        {
            EXPECT_TRUE(filled.empty()) << c.name;
            EXPECT_EQ(lines.Count(), 0u) << c.name;
        }
        else
        {
            ASSERT_EQ(filled.size(), 1u) << c.name;
            EXPECT_EQ(filled[0].left, c.fill.left) << c.name;
            EXPECT_EQ(filled[0].top, c.fill.top) << c.name;
            EXPECT_EQ(filled[0].right, c.fill.right) << c.name;
            EXPECT_EQ(filled[0].bottom, c.fill.bottom) << c.name;
            // A light background gets a fainter fill, 23 instead of 92, while the outline stays
            // opaque on both.
            EXPECT_EQ(filled[0].call.Color.alpha, c.light ? 23 : 92) << c.name;
            EXPECT_EQ(filled[0].call.BlendMode, 1u) << c.name;
            ASSERT_EQ(buffer.GetLineDrawCalls().Count(), 1u) << c.name;
            const auto& outline = buffer.GetLineDrawCalls()[0];
            EXPECT_EQ(outline.Stippled, c.stippled ? 1 : 0) << c.name;
            EXPECT_EQ(outline.BlendMode, 0u) << c.name;
            EXPECT_EQ(outline.Color.alpha, 255) << c.name;
            ASSERT_EQ(lines.Count(), 4u) << c.name << ": a closed outline";
            // The order of the outline's vertices is left open here; the largest x and y over all
            // four lines give its far edges.
            float right = -1e9f, bottom = -1e9f;
            for (std::uint32_t i = 0; i < lines.Count(); ++i)
                for (const auto& v : lines[i].Vertices)
                {
                    right = std::max(right, v.Position.x);
                    bottom = std::max(bottom, v.Position.y);
                }
            // A fill to (140, 130) is expected to have an outline reaching (141, 131).
            EXPECT_EQ(right, c.fill.right + 1) << c.name << ": the outline takes in the last pixel";
            EXPECT_EQ(bottom, c.fill.bottom + 1) << c.name;
            EXPECT_EQ(lines[0].Vertices[0].Position.x, c.fill.left) << c.name;
        }
        // Ends the band so that the next case starts from an idle navigator.
        Mouse({{Kinds::LeftUp, c.to}});
    }
}

// ---- View cube ----

// A triangle-list draw call's points through its transform, in viewport pixels, with their depth.
Vector3f ToPixels(const PrimitiveBuffer::DrawCall& call, const Vector3f& p, int width, int height)
{
    // The matrix is read as m(row, column) and applied to a column vector, with the translation in
    // column 3.
    const Matrix4f& m = call.ViewTransform;
    const float x = m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3);
    const float y = m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3);
    const float z = m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3);
    const float w = m(3, 0) * p.x + m(3, 1) * p.y + m(3, 2) * p.z + m(3, 3);
    // Dividing by w gives coordinates from -1 to 1. These are mapped to pixels with y turned over,
    // because pixel rows count downwards: (0, 0) becomes (200, 150) in a 400 x 300 viewport. A
    // smaller z / w is nearer to the eye.
    return Vector3f(width * (x / w * 0.5f + 0.5f), height * (0.5f - y / w * 0.5f), z / w);
}

struct CubeFace
{
    Vector3f centre; // pixels and depth
    float width = 0; // pixels across
};

// The cube's six filled faces in drawing order (front, left, back, right, top, bottom).
std::vector<CubeFace> CubeFaces(const PrimitiveBuffer& buffer)
{
    std::vector<CubeFace> faces;
    const auto& calls = buffer.GetTriangleDrawCalls();
    for (std::uint32_t c = 0; c < calls.Count(); ++c)
    {
        const auto& call = calls[c];
        // Textured calls are the labels' glyphs; a face's fill has no texture.
        if (call.Texture != nullptr)
            continue;
        // Two triangles make a face. The test on t + 1 keeps the loop from reading past the call
        // if its count were odd.
        for (std::uint32_t t = call.First; t + 1 < call.First + call.Count; t += 2)
        {
            CubeFace face;
            float left = 1e9f, right = -1e9f;
            for (std::uint32_t k = 0; k < 2; ++k)
                for (const auto& v : buffer.GetTriangles()[t + k].Vertices)
                {
                    const Vector3f p = ToPixels(call, v.Position, 400, 300);
                    // Averages the six vertices of the two triangles. The corners on the shared
                    // diagonal count twice, but they lie opposite each other, so the result is
                    // still the middle of a face seen straight on.
                    face.centre = face.centre + p * (1.0f / 6.0f);
                    left = std::min(left, p.x);
                    right = std::max(right, p.x);
                }
            face.width = right - left;
            faces.push_back(face);
        }
    }
    return faces;
}

struct CubeCase
{
    const char* name;
    Matrix4f view;
    int nearest; // the face towards the eye
};

TEST_F(NavigatorOverlayTests, TheViewCubeTurnsWithTheCameraAboveTheViewStrip)
{
    const float pi = std::numbers::pi_v<float>;
    // The last member is an index into the order CubeFaces returns: 0 front, 1 left, 2 back, 3
    // right, 4 top, 5 bottom. The translated view must give the same face in the same place, so
    // the cube takes over the camera's turn but not its position.
    const std::vector<CubeCase> cases = {
        {"unturned: the front", Matrix4f(), 0},
        {"moved but unturned: still the front, in the same place", Matrix4f::Translation(100, 50, -30), 0},
        {"turned a quarter about y", Matrix4f::RotationY(pi / 2), 3},
        {"turned the other way", Matrix4f::RotationY(-pi / 2), 1},
        {"from behind", Matrix4f::RotationY(pi), 2},
        {"looking down", Matrix4f::RotationX(pi / 2), 4},
        {"looking up", Matrix4f::RotationX(-pi / 2), 5},
    };
    for (const CubeCase& c : cases)
    {
        Navigator::ViewDescription view = TopDown(false);
        view.view = c.view;
        PrimitiveBuffer buffer(false);
        navigator->DrawOverlay(view, buffer, true);
        const std::vector<CubeFace> faces = CubeFaces(buffer);
        ASSERT_EQ(faces.size(), 6u) << c.name;
        int nearest = 0;
        // Picks the face with the smallest depth as the one towards the eye.
        for (int i = 1; i < 6; ++i)
            if (faces[i].centre.z < faces[nearest].centre.z)
                nearest = i;
        EXPECT_EQ(nearest, c.nearest) << c.name;
        // The centre: 40 + 16 pixels in from the right edge, the view strip's 44 and 40 more up from the bottom.
        // The near face, 3.6 units from the cube's camera, spans 80 / (3.6 tan 22.5 degrees) / 2 = 53.6 pixels.
        EXPECT_NEAR(faces[nearest].centre.x, 344.0f, 0.01f) << c.name;
        // Measured from the top, the centre is at 300 - 44 - 40 = 216, and across it is at 400 -
        // 16 - 40 = 344.
        EXPECT_NEAR(faces[nearest].centre.y, 216.0f, 0.01f) << c.name;
        EXPECT_NEAR(faces[nearest].width, 53.6f, 0.1f) << c.name;
    }
    PrimitiveBuffer buffer(false);
    navigator->DrawOverlay(TopDown(false), buffer, false);
    EXPECT_EQ(buffer.GetTriangles().Count(), 0u) << "no cube unless asked";
}

TEST_F(NavigatorOverlayTests, CubeLabelsAreTheirFacesWidthAndOnTheLayerAbove)
{
    ASSERT_NE(navigator->GetCubeFont(), nullptr);
    PrimitiveBuffer buffer(false);
    navigator->DrawOverlay(TopDown(false), buffer, true);
    const auto& calls = buffer.GetTriangleDrawCalls();
    // Fills and labels alternate: a face's glyphs (in as many calls as the glyph strips they come from) follow its
    // fill. The front label's glyphs, in the cube's own units (before its projection), span 1.6 across the middle.
    int face = -1;
    // Counts the textured calls that follow each face's fill.
    std::vector<int> labelled(6, 0);
    float left = 1e9f, right = -1e9f;
    for (std::uint32_t c = 0; c < calls.Count(); ++c)
    {
        const auto& call = calls[c];
        if (call.Texture == nullptr)
        {
            // Each untextured call moves on to the next face, so this relies on every face having
            // one fill call of its own.
            ++face;
            EXPECT_EQ(call.Layer, 0u);
            // The fills test and write depth, so nearer faces cover those behind them whatever the
            // order of drawing.
            EXPECT_EQ(call.DepthTest, 1);
            EXPECT_EQ(call.DepthWrite, 1);
            continue;
        }
        ASSERT_GE(face, 0) << "a label before its face";
        EXPECT_EQ(call.Layer, 1u);
        ++labelled[face];
        // The front face alone is measured: its label lies in a plane of constant z, so x gives
        // the width directly.
        if (face != 0)
            continue;
        for (std::uint32_t t = call.First; t < call.First + call.Count; ++t)
            for (const auto& v : buffer.GetTriangles()[t].Vertices)
            {
                // The glyphs lie at 1.001, just under the outlines, which are expected at 1.01
                // below.
                EXPECT_NEAR(v.Position.z, 1.001f, 1e-5f);
                left = std::min(left, v.Position.x);
                right = std::max(right, v.Position.x);
            }
    }
    // The count began at -1, so six fills end at 5.
    EXPECT_EQ(face, 5);
    for (int i = 0; i < 6; ++i)
        EXPECT_GT(labelled[i], 0) << "face " << i;
    // The outlines stand a hair out of their faces, so that no fill hides them.
    ASSERT_GT(buffer.GetLines().Count(), 4u);
    for (std::uint32_t i = 0; i < 4; ++i)
        for (const auto& v : buffer.GetLines()[i].Vertices)
            EXPECT_NEAR(v.Position.z, 1.01f, 1e-5f) << "the front face's outline";
    EXPECT_NEAR(left, -0.8f, 0.1f);
    EXPECT_NEAR(right, 0.8f, 0.1f);
}

} // namespace
