/*
 * Checks the root of the window tree: finding the window under a point, routing mouse events,
 * holding the mouse from press to release, and drawing. A press goes to the deepest window under
 * the pointer, which then gets moves and the release until the hold ends; wheel turns climb from
 * the window hit to its parents until one takes them. Windows get points relative to their own
 * origin, while the space works in its own pixels. Drawing visits the same tree and passes
 * position, layer and clip down to the children. The drawing tests read these back from the
 * primitive buffer.
 */
#include "UI/Support/GxUiSpace.h"

#include "Core/Imaging/Image.h"
#include "UI/Support/GxUiLayout.h"
#include "WidgetTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace WidgetTesting;
namespace Native = Platform::Windowing;
using UI::Support::GxUiDrawContext;
using UI::Support::PrimitiveBuffer;
namespace Mouse = UI::Support::GxUiMouse;

// A panel at (100, 50) with a child at (10, 10) in it; a second top-level window overlapping the panel.
struct Tree
{
    // The recorders log the events they get and take the kinds in their last argument. In the
    // space's pixels the child covers 110..129 by 60..79, and the overlap shares 150..199 by
    // 100..149 with the panel.
    Ref<GxUiSpace> space = GxUiSpace::Create(nullptr, nullptr, nullptr);
    Ref<Recorder> panel{new Recorder(space.Get(), nullptr, Box(100, 50, 199, 149), {Mouse::Wheel})};
    Ref<Recorder> child{new Recorder(space.Get(), panel.Get(), Box(10, 10, 29, 29), {Mouse::LeftDown, Mouse::LeftUp})};
    Ref<Recorder> overlap{new Recorder(space.Get(), nullptr, Box(150, 100, 249, 199))};
};

TEST(WidgetSpaceTests, APressOnEmptySpaceIsNotTakenAndAPressOnAWidgetHoldsTheMouseUntilTheRelease)
{
    Tree tree;
    GxUiSpace& space = *tree.space;
    // The false result lets the caller use the press for something else, so nothing may be held
    // afterwards.
    EXPECT_FALSE(space.Mouse(Mouse::LeftDown, {10, 10}, {}, 0)) << "the navigator gets it";
    EXPECT_EQ(space.MouseHeld, 0);
    EXPECT_EQ(space.MousePosition, Vector2i(10, 10));

    EXPECT_TRUE(space.Mouse(Mouse::LeftDown, {115, 65}, {}, 0));
    EXPECT_EQ(space.MouseHeld, 1);
    EXPECT_EQ(space.MouseOwner, tree.child.Get()) << "the deepest window";
    // (115, 65) less the child's origin (110, 60) gives (5, 5).
    EXPECT_EQ(tree.child->events, (std::vector<Event>{{Mouse::LeftDown, {5, 5}}}));

    // Moves go to the holder, wherever they are, and the press position stays.
    EXPECT_TRUE(space.Mouse(Mouse::Move, {400, 300}, {}, 0));
    // During a hold MousePosition keeps the press point; it follows the pointer again at the
    // release.
    EXPECT_EQ(space.MousePosition, Vector2i(115, 65));
    EXPECT_TRUE(space.Mouse(Mouse::LeftUp, {500, 20}, {}, 0)) << "the release off the widget still goes to it";
    // Points are not clamped to the window: (500, 20) less (110, 60) is (390, -40), so a holder
    // has to accept coordinates outside itself.
    EXPECT_EQ(tree.child->events,
              (std::vector<Event>{{Mouse::LeftDown, {5, 5}}, {Mouse::Move, {290, 240}}, {Mouse::LeftUp, {390, -40}}}));
    EXPECT_EQ(space.MouseHeld, 0);
    EXPECT_EQ(space.MouseOwner, nullptr);
    EXPECT_EQ(space.MousePosition, Vector2i(500, 20));
    // The child took the press, so its parent sees none of the three events.
    EXPECT_TRUE(tree.panel->events.empty());
    EXPECT_FALSE(space.Mouse(Mouse::LeftUp, {500, 20}, {}, 0)) << "a release without a hold";
}

TEST(WidgetSpaceTests, MovesWithoutAHolderOnlyMoveTheHoverPoint)
{
    Tree tree;
    GxUiSpace& space = *tree.space;
    EXPECT_FALSE(space.Mouse(Mouse::Move, {115, 65}, {}, 0));
    EXPECT_EQ(space.MousePosition, Vector2i(115, 65));
    EXPECT_TRUE(tree.child->events.empty());
    EXPECT_TRUE(tree.child->IsMouseOver());
    // A parent counts as under the pointer together with its child.
    EXPECT_TRUE(tree.panel->IsMouseOver());
    EXPECT_FALSE(tree.overlap->IsMouseOver());
    // The edges belong to the window.
    space.Mouse(Mouse::Move, {129, 79}, {}, 0);
    EXPECT_TRUE(tree.child->IsMouseOver());
    // The bounds are inclusive: the child's last column is 129, so 130 is the first one outside.
    space.Mouse(Mouse::Move, {130, 79}, {}, 0);
    EXPECT_FALSE(tree.child->IsMouseOver());
}

TEST(WidgetSpaceTests, MiddleAndRightButtonsAreNeverTaken)
{
    Tree tree;
    // The child is willing to take these kinds, so a refusal can come from the space alone.
    tree.child->takes = {3, 4, 5, 6};
    for (int kind : {3, 4, 5, 6})
        EXPECT_FALSE(tree.space->Mouse(kind, {115, 65}, {}, 0)) << kind;
    EXPECT_TRUE(tree.child->events.empty());
}

TEST(WidgetSpaceTests, AWheelTurnOverAChildThatDoesNotTakeItReachesItsParent)
{
    Tree tree;
    GxUiSpace& space = *tree.space;
    for (int kind : {Mouse::Wheel, Mouse::WheelBoth})
    {
        SCOPED_TRACE(kind);
        tree.child->events.clear();
        tree.panel->events.clear();
        // The panel takes one kind at a time, which shows that both wheel kinds climb in the same
        // way.
        tree.panel->takes = {kind};
        EXPECT_TRUE(space.Mouse(kind, {115, 65}, {2.0f, 2.0f}, 0));
        // The child sees the turn first and declines it; the panel then gets the same turn with
        // the point worked out from its own origin.
        EXPECT_EQ(tree.child->events, (std::vector<Event>{{kind, {5, 5}}}));
        EXPECT_EQ(tree.panel->events, (std::vector<Event>{{kind, {15, 15}}}));
    }
    // No window on the chain takes it.
    tree.panel->takes = {};
    EXPECT_FALSE(space.Mouse(Mouse::Wheel, {115, 65}, {2.0f, 2.0f}, 0));
    // There is no window at (5, 5), so there is no chain to climb.
    EXPECT_FALSE(space.Mouse(Mouse::Wheel, {5, 5}, {2.0f, 2.0f}, 0));
}

TEST(WidgetSpaceTests, HitTestingTakesTheFirstWindowInListOrderAndSkipsInvisibleOnes)
{
    Tree tree;
    GxUiSpace& space = *tree.space;
    struct Case
    {
        const char* what;
        Vector2i point;
        GxUiWindow* expected;
    } cases[] = {
        {"nothing", {0, 0}, nullptr},
        {"the panel's corner", {100, 50}, tree.panel.Get()},
        {"the child", {110, 60}, tree.child.Get()},
        {"the overlap: the earlier window wins", {160, 110}, tree.panel.Get()},
        {"only the later window", {240, 190}, tree.overlap.Get()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(space.HitTest(c.point), c.expected) << c.what;

    tree.child->Visible = 0;
    // Hiding the child opens the panel beneath it, since the search goes on to the parent.
    EXPECT_EQ(space.HitTest({110, 60}), tree.panel.Get()) << "an invisible child";
    tree.panel->Visible = 0;
    EXPECT_EQ(space.HitTest({160, 110}), tree.overlap.Get()) << "an invisible window";
    EXPECT_EQ(space.HitTest({110, 60}), nullptr) << "nor its children";
    // Setting the flag directly leaves the coordinates in place, so just the validity can exclude
    // the window.
    tree.overlap->Bounds.Valid = false;
    EXPECT_EQ(space.HitTest({240, 190}), nullptr) << "invalid bounds";
}

TEST(WidgetSpaceTests, AWindowThatGoesWhileItHoldsTheMouseLeavesNoOwner)
{
    Tree tree;
    GxUiSpace& space = *tree.space;
    ASSERT_TRUE(space.Mouse(Mouse::LeftDown, {115, 65}, {}, 0));
    // Dropping the reference destroys the window in the middle of its hold, and the space must not
    // keep a pointer to it.
    tree.child = nullptr;
    EXPECT_EQ(space.MouseOwner, nullptr);
    // The hold is still on but has no owner, so the move is not taken, nor is it passed to the
    // panel under the pointer.
    EXPECT_FALSE(space.Mouse(Mouse::Move, {116, 66}, {}, 0));
    EXPECT_TRUE(space.Mouse(Mouse::LeftUp, {116, 66}, {}, 0)) << "the release ends the hold";
    EXPECT_EQ(space.MouseHeld, 0);
    EXPECT_TRUE(tree.panel->GetChildren().IsEmpty());
}

TEST(WidgetSpaceTests, AbsoluteBoundsAddTheParentsOrigins)
{
    Tree tree;
    Ref<Recorder> grandchild(new Recorder(tree.space.Get(), tree.child.Get(), Box(2, 3, 4, 5)));
    // The origins add up: 100 + 10 + 2 = 112 and 50 + 10 + 3 = 63. The size of 3 by 3 stays.
    EXPECT_EQ(grandchild->GetAbsoluteBounds(), Box(112, 63, 114, 65));
    grandchild->Bounds.Valid = false;
    const Rectangle none = grandchild->GetAbsoluteBounds();
    // Invalid bounds turn into a valid rectangle without area, so callers can read the result
    // without checking first.
    EXPECT_TRUE(none.Valid);
    EXPECT_EQ(none.GetWidth(), 0);
    EXPECT_EQ(none.GetHeight(), 0);
    // A child whose parent went is no longer in any tree.
    tree.child = nullptr;
    EXPECT_EQ(grandchild->GetParent(), nullptr);
    // The point lay inside the former child, and the panel takes it now that the branch is gone.
    EXPECT_EQ(tree.space->HitTest({113, 64}), tree.panel.Get());
}

// Draws a filled rectangle over the whole window in its colour.
class Painted : public GxUiWindow
{
public:
    Painted(GxUiSpace* space, GxUiWindow* parent, Rectangle bounds, Core::Types::Color color, int flags = 0)
        : GxUiWindow(space, parent, flags), color(color)
    {
        SetBounds(bounds);
    }
    void OnDraw(const GxUiDrawContext& context, const State& given) override
    {
        // The given state is copied and just its colour replaced, so that the clip and the other
        // settings from the space reach the buffer.
        State state = given;
        state.Color = color;
        // The rectangle starts at (0, 0) with no origin added: placing it in the view is left to
        // the space.
        context.Buffer->AddRectangle(state, 0, 0, static_cast<float>(GetWidth()), static_cast<float>(GetHeight()));
    }
    Core::Types::Color color;
};

TEST(WidgetSpaceTests, DrawingPlacesWindowsInPixelsAndChildrenOneLayerUp)
{
    Ref<GxUiSpace> space = GxUiSpace::Create(nullptr, nullptr, nullptr);
    PrimitiveBuffer buffer(false);
    space->Draw(buffer, 200, 100);
    EXPECT_EQ(buffer.GetTriangles().Count(), 0u) << "no window, nothing";

    Ref<Painted> panel(new Painted(space.Get(), nullptr, Box(20, 10, 69, 39), Core::Types::Color(255, 0, 0)));
    Ref<Painted> child(new Painted(space.Get(), panel.Get(), Box(5, 6, 14, 15), Core::Types::Color(0, 255, 0)));
    Ref<Painted> hidden(new Painted(space.Get(), panel.Get(), Box(0, 0, 9, 9), Core::Types::Color(0, 0, 255)));
    hidden->Visible = 0;
    space->Draw(buffer, 200, 100);
    const std::vector<Filled> filled = FilledRectangles(buffer);
    ASSERT_EQ(filled.size(), 2u) << "the invisible child draws nothing";
    EXPECT_EQ(filled[0].left, 20.0f);
    EXPECT_EQ(filled[0].top, 10.0f);
    // Right and bottom are exclusive in the buffer: the inclusive edge 69 becomes 70.
    EXPECT_EQ(filled[0].right, 70.0f);
    EXPECT_EQ(filled[0].bottom, 40.0f);
    EXPECT_EQ(filled[0].call.Layer, 0u);
    // The panel's origin is added to the child's: 20 + 5 = 25 and 10 + 6 = 16.
    EXPECT_EQ(filled[1].left, 25.0f);
    EXPECT_EQ(filled[1].top, 16.0f);
    EXPECT_EQ(filled[1].call.Layer, 1u);
    EXPECT_EQ(filled[0].call.ScissorWidth, 0) << "no clip flag, no scissor";

    // The view transform maps the view's pixels onto -1..1, y up.
    const auto& view = filled[0].call.ViewTransform;
    const auto corner = Core::Types::Composite::Matrix4f::TransformPoint(view, {200, 100, 0});
    // With a view of 200 by 100 the far corner maps to x = 200 * 2 / 200 - 1 = 1 and y = 1 - 100 *
    // 2 / 100 = -1.
    EXPECT_FLOAT_EQ(corner.x, 1.0f);
    EXPECT_FLOAT_EQ(corner.y, -1.0f);
    const auto origin = Core::Types::Composite::Matrix4f::TransformPoint(view, {0, 0, 0});
    EXPECT_FLOAT_EQ(origin.x, -1.0f);
    EXPECT_FLOAT_EQ(origin.y, 1.0f);

    // The buffer still holds the triangles of the last draw; without this the count below could
    // not be 0.
    buffer.Empty();
    // A view without width would make the pixel scale divide by zero, so nothing may be drawn.
    space->Draw(buffer, 0, 100);
    EXPECT_EQ(buffer.GetTriangles().Count(), 0u) << "an empty view";
}

TEST(WidgetSpaceTests, TheClipFlagScissorsAWindowAndItsChildrenWithinTheClipAround)
{
    Ref<GxUiSpace> space = GxUiSpace::Create(nullptr, nullptr, nullptr);
    using Core::Types::Color;
    Ref<Painted> viewport(new Painted(space.Get(), nullptr, Box(30, 20, 129, 69), Color(255, 0, 0), 1));
    // A child that reaches past the viewport on every side, and a clipping grandchild half outside it.
    Ref<Painted> content(new Painted(space.Get(), viewport.Get(), Box(-10, -10, 199, 99), Color(0, 255, 0)));
    Ref<Painted> inner(new Painted(space.Get(), content.Get(), Box(100, 5, 159, 24), Color(0, 0, 255), 1));
    PrimitiveBuffer buffer(false);
    space->Draw(buffer, 300, 200);
    const std::vector<Filled> filled = FilledRectangles(buffer);
    ASSERT_EQ(filled.size(), 3u);
    // The content has no clip flag of its own and so carries the viewport's scissor unchanged:
    // 30..129 is 100 pixels, 20..69 is 50.
    for (const Filled& f : {filled[0], filled[1]})
    {
        EXPECT_EQ(f.call.ScissorX, 30);
        EXPECT_EQ(f.call.ScissorY, 20);
        EXPECT_EQ(f.call.ScissorWidth, 100);
        EXPECT_EQ(f.call.ScissorHeight, 50);
    }
    // The content starts at 30 - 10 = 20 and is 210 wide, so it ends at 230, beyond the scissor's
    // end at 130.
    EXPECT_EQ(filled[1].right, 230.0f) << "the child's triangles reach past; the scissor cuts them";
    // The grandchild covers x 120..179 and y 15..34: its clip is what of it lies inside the viewport's.
    EXPECT_EQ(filled[2].call.ScissorX, 120);
    EXPECT_EQ(filled[2].call.ScissorY, 20);
    // The overlap of 120..179 with 30..129 is 120..129, which is 10 pixels; 15..34 with 20..69
    // leaves 20..34, which is 15.
    EXPECT_EQ(filled[2].call.ScissorWidth, 10);
    EXPECT_EQ(filled[2].call.ScissorHeight, 15);

    // A clipping window without area shows nothing of itself or its children.
    viewport->SetBounds(Box(30, 20, 29, 69));
    buffer.Empty();
    space->Draw(buffer, 300, 200);
    // A scissor width of 0 marks a call without a scissor, as the test before this one shows. An
    // empty clip therefore can't be passed on as a scissor, and the whole branch has to be skipped
    // instead.
    EXPECT_EQ(buffer.GetTriangles().Count(), 0u);
}

} // namespace
