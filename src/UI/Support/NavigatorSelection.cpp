// The selection indicator: the frame or box drawn around the selection, and the press test that uses it.

#include "UI/Gx/RenderingContext.h"
#include "UI/Support/GxUiMath.h"
#include "UI/Support/Navigator.h"
#include "UI/Support/Primitives/PrimitiveBuffer.h"

#include <algorithm>
#include <cmath>

namespace UI::Support
{

using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

namespace
{
// Pixels added outside the projected selection on each of the four sides of the plan view's frame.
constexpr std::int32_t FrameMargin = 14;
constexpr std::int32_t AnchorGap = 8;

// The viewport-relative screen point of a world point, y down.
Vector2f Project(const Navigator::ViewDescription& view, const Vector3f& p)
{
    // Row 2, the depth, is left out because only the screen position is wanted. After the division
    // by w, x runs from -1 at the left edge to 1 at the right, so with a width of 800 an x of 0.5
    // lands at 600. The y term is subtracted because screen y grows downwards.
    const Matrix4f& m = view.viewProjection;
    const float x = m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3);
    const float y = m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3);
    const float w = m(3, 0) * p.x + m(3, 1) * p.y + m(3, 2) * p.z + m(3, 3);
    return Vector2f(view.width * (x / w * 0.5f + 0.5f), view.height * (0.5f - y / w * 0.5f));
}

// Bit 4 of k picks x, bit 2 y and bit 1 z, so k = 6 is (max.x, max.y, min.z). FaceQuads and
// boxCorners rely on this numbering.
Vector3f Corner(const Vector3f& min, const Vector3f& max, int k)
{
    return Vector3f((k & 4) ? max.x : min.x, (k & 2) ? max.y : min.y, (k & 1) ? max.z : min.z);
}

// Crossing number of a horizontal ray to the right over the quad's four edges.
bool InsideQuad(const Vector2f (&corners)[8], const int (&quad)[4], Vector2f p)
{
    // Each edge includes one end and leaves out the other, so a vertex level with p is not counted
    // twice. A horizontal edge passes neither comparison, which keeps the division below from
    // dividing by zero. The winding of the quad does not matter.
    bool inside = false;
    for (int i = 0; i < 4; ++i)
    {
        const Vector2f a = corners[quad[i]], b = corners[quad[(i + 1) % 4]];
        if ((p.y > a.y && p.y <= b.y) || (p.y > b.y && p.y <= a.y))
        {
            const float x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p.x > x)
                inside = !inside;
        }
    }
    return inside;
}

// The quads of the six faces in the order of their bits.
constexpr int FaceQuads[6][4] = {{2, 6, 7, 3}, {0, 4, 5, 1}, {2, 3, 1, 0}, {6, 7, 5, 4}, {3, 7, 5, 1}, {2, 6, 4, 0}};

// A light background gets a quarter of the alpha (23 against 92) and blend mode 1 in place of 2.
void Fill(PrimitiveBuffer::State& state, const Navigator::ViewDescription& view)
{
    Core::Types::Color color = Gx::RenderingConfiguration::Get().navigatorColor;
    color.alpha = view.lightBackground ? 23 : 92;
    state.Color = color;
    state.BlendMode = view.lightBackground ? 1 : 2;
}
} // namespace

// Besides drawing, this stores frameShown, frame, visibleFaces and boxCorners, which
// HitTestSelection reads, so a press is tested against what was last drawn here. The two anchors
// are set on the way.
void Navigator::DrawSelection(const ViewDescription& view, PrimitiveBuffer& buffer)
{
    selectionAnchor = {0, 0};
    if (!hasSelection)
        return;
    PrimitiveBuffer::State state;
    Fill(state, view);
    if (view.planView)
    {
        // Maps viewport pixels to clip space, so the frame can be given in pixels: at a width of
        // 800, x = 0 becomes -1 and x = 800 becomes 1. An empty viewport gets a scale of 0 instead
        // of a division by zero.
        Matrix4f pixels;
        pixels(0, 0) = view.width > 0 ? 2.0f / view.width : 0.0f;
        pixels(0, 3) = -1.0f;
        pixels(1, 1) = view.height > 0 ? -2.0f / view.height : 0.0f;
        pixels(1, 3) = 1.0f;
        state.ViewTransform = pixels;
        frameShown = true;
        visibleFaces = 0;
        float left = 1e30f, right = -1e30f, top = 1e30f, bottom = -1e30f;
        for (int k = 0; k < 8; ++k)
        {
            const Vector2f p = Project(view, Corner(selectionMin, selectionMax, k));
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        // With rounded extremes of 100 and 200 the frame runs from 86 to 214.
        frame = Rectangle{GxUiMath::RoundAway(left) - FrameMargin, GxUiMath::RoundAway(top) - FrameMargin,
                          GxUiMath::RoundAway(right) + FrameMargin, GxUiMath::RoundAway(bottom) + FrameMargin, true};
        buffer.AddRectangle(state, static_cast<float>(frame.Left), static_cast<float>(frame.Top),
                            static_cast<float>(frame.Right - frame.Left), static_cast<float>(frame.Bottom - frame.Top));
        // The anchors include the view's origin, while frame stays relative to the viewport. One
        // sits 8 pixels above the top right corner, the other 8 below the bottom right.
        editingAnchor = {view.x + frame.Right, view.y + frame.Top - AnchorGap};
        selectionAnchor = {view.x + frame.Right, view.y + frame.Bottom + AnchorGap};
        return;
    }

    frameShown = false;
    const Vector3f& lo = selectionMin;
    const Vector3f& hi = selectionMax;
    const float size = std::min({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    // Three percent of the shortest side, but at least 0.2: a side of 10 gives 0.3, a side of 5
    // would give 0.15 and gets 0.2.
    const float margin = std::max(0.03f * size, 0.2f);
    const Vector3f boxMin(lo.x - margin, lo.y - margin, lo.z - margin), boxMax(hi.x + margin, hi.y + margin,
                                                                                  hi.z + margin);
    const Vector3f& eye = view.eye;
    // Each bit's position is the index of its face in FaceQuads: +y, -y, -x, +x, +z, -z. An eye
    // within the selection's bounds sets no bit, so no face is drawn or hit.
    visibleFaces = (eye.y > hi.y ? 1u : 0u) | (eye.y < lo.y ? 2u : 0u) | (eye.x < lo.x ? 4u : 0u) |
                   (eye.x > hi.x ? 8u : 0u) | (eye.z > hi.z ? 16u : 0u) | (eye.z < lo.z ? 32u : 0u);
    // The second term is 30 percent of the enlarged box's shortest side and keeps a thin box from
    // being filled by its bands. For a flat selection the margin is 0.2 and the band 0.3 * 0.4 =
    // 0.12.
    const float band = std::min(margin, 0.3f * (2.0f * margin + size));
    int highest = 0, lowest = 0;
    for (int k = 0; k < 8; ++k)
    {
        // Screen y points down, so the smallest y is the highest corner. On a tie the lower index
        // stays.
        boxCorners[k] = Project(view, Corner(boxMin, boxMax, k));
        if (boxCorners[k].y < boxCorners[highest].y)
            highest = k;
        if (boxCorners[k].y > boxCorners[lowest].y)
            lowest = k;
    }
    editingAnchor = {view.x + GxUiMath::RoundAway(boxCorners[highest].x),
                     view.y + GxUiMath::RoundAway(boxCorners[highest].y)};
    selectionAnchor = {view.x + GxUiMath::RoundAway(boxCorners[lowest].x),
                       view.y + GxUiMath::RoundAway(boxCorners[lowest].y)};

    state.ViewTransform = view.viewProjection;
    state.DepthWrite = 0;
    state.LineWidth = 1.0f;
    state.DepthTest = 1;
    state.Stippled = 0;
    // One face per axis at most: the first of each pair that is visible.
    for (int axis = 0; axis < 3; ++axis)
    {
        // Axis 1 tests bits 4 and 8, for example; with only 8 set the result is face 3.
        const int face = (visibleFaces & (1u << (2 * axis))) ? 2 * axis
                         : (visibleFaces & (2u << (2 * axis))) ? 2 * axis + 1
                                                              : -1;
        if (face < 0)
            continue;
        Vector3f q[4];
        for (int i = 0; i < 4; ++i)
            q[i] = Corner(boxMin, boxMax, FaceQuads[face][i]);
        if (!view.faceBands)
        {
            const Vector3f triangles[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
            buffer.AddTriangles(state, triangles, nullptr, 6);
            continue;
        }
        // Bands of width b along the edges: full length along q0-q1 and q3-q2, between them along the other two.
        const auto along = [](const Vector3f& a, const Vector3f& b, float distance) {
            // The cap of 0.5 stops bands from opposite edges at the middle, where they meet
            // without crossing. An edge of no length returns its start.
            const Vector3f d = b - a;
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            const float t = length > 0.0f ? std::min(distance / length, 0.5f) : 0.0f;
            return Vector3f(a.x + d.x * t, a.y + d.y * t, a.z + d.z * t);
        };
        const Vector3f i0 = along(q[0], q[3], band), i1 = along(q[1], q[2], band);
        const Vector3f i3 = along(q[3], q[0], band), i2 = along(q[2], q[1], band);
        const Vector3f j0 = along(i0, i1, band), j1 = along(i1, i0, band);
        const Vector3f j3 = along(i3, i2, band), j2 = along(i2, i3, band);
        // Two triangles for each of the four bands. The bands share edges but do not overlap,
        // since a translucent fill would otherwise be blended twice at the corners.
        const Vector3f triangles[24] = {q[0], q[1], i1, q[0], i1, i0, q[3], i3, i2, q[3], i2, q[2],
                                        i0, j0, j3, i0, j3, i3, j1, i1, i2, j1, i2, j2};
        buffer.AddTriangles(state, triangles, nullptr, 24);
    }
}

// The point must be relative to the viewport, as frame and boxCorners are.
bool Navigator::HitTestSelection(Vector2i point) const
{
    if (!hasSelection)
        return false;
    if (frameShown)
        return frame.Valid && point.x >= frame.Left && point.x <= frame.Right && point.y >= frame.Top &&
               point.y <= frame.Bottom;
    const Vector2f p(static_cast<float>(point.x), static_cast<float>(point.y));
    for (int axis = 0; axis < 3; ++axis)
    {
        // Picks the same faces as DrawSelection. The whole quad counts as a hit, including the
        // open middle when the face is drawn as bands.
        const int face = (visibleFaces & (1u << (2 * axis))) ? 2 * axis
                         : (visibleFaces & (2u << (2 * axis))) ? 2 * axis + 1
                                                              : -1;
        if (face >= 0 && InsideQuad(boxCorners, FaceQuads[face], p))
            return true;
    }
    return false;
}

} // namespace UI::Support
