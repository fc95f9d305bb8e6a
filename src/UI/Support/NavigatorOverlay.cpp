// The navigator's screen overlay: key hints during a drag, the placement of the selection's button strips, the
// view cube and the rubber band.

#include "Core/Imaging/Image.h"
#include "UI/Gx/RenderingContext.h"
#include "UI/Support/GxUiMath.h"
#include "UI/Support/Navigator.h"
#include "UI/Support/NavigatorStrips.h"
#include "UI/Support/Primitives/PrimitiveFont.h"
#include "UI/Support/UIProperties.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace UI::Support
{

using Core::Types::Color;
using Core::Types::String;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

namespace
{
constexpr std::int32_t HintMargin = 12;
// The pitch of two hint lines: the cap's height of 24 and 12 free pixels, so the caps start at y
// 12 and y 48.
constexpr std::int32_t HintLineSpacing = 36;
constexpr std::int32_t KeyWidth = 50, KeyHeight = 24;
constexpr std::int32_t KeyTextTop = 3, HintTextLeft = 56;
constexpr std::int32_t RubberBandSlop = 4;
constexpr float CubeSize = 80.0f;
constexpr float CubeRightGap = 16.0f;
constexpr float CubeCameraDistance = 4.6f;
// The cube's corners lie between about 2.9 and 6.3 units from the camera, well between these
// planes, so neither cuts into it.
constexpr float CubeNear = 1.0f, CubeFar = 10.0f;
constexpr float CubeFieldOfView = 45.0f;
constexpr float CubeFillFactor = 0.12f;
// Outlines lie a hair out of their face, towards the eye: inside it, the fills of the face and its neighbour would
// hide half of every edge and the edges would show dotted.
constexpr float CubeOutlineShift = 0.01f;
constexpr float CubeLabelShift = 0.001f;
// Each label is fitted to this width on a face 2 units wide, leaving 0.2 on either side; a short
// word therefore comes out taller than a long one.
constexpr float CubeLabelWidth = 1.6f;
constexpr Color HintHighlight{255, 0, 0, 255};

// Client pixels (x right, y down) to the clip space of the viewport.
Matrix4f PixelTransform(const Navigator::ViewDescription& view)
{
    Matrix4f pixels;
    // An empty viewport counts as one pixel, which keeps the divisions below finite.
    const float w = view.width > 0 ? static_cast<float>(view.width) : 1.0f;
    const float h = view.height > 0 ? static_cast<float>(view.height) : 1.0f;
    pixels(0, 0) = 2.0f / w;
    // The offset puts the viewport's own corner at -1: with x 100 and width 800, pixel 100 gives
    // 0.25 - 1.25 = -1 and pixel 900 gives 2.25 - 1.25 = 1. The y row does the same with its sign
    // turned, so view.y lands on +1, the top.
    pixels(0, 3) = -1.0f - 2.0f * static_cast<float>(view.x) / w;
    pixels(1, 1) = -2.0f / h;
    pixels(1, 3) = 1.0f + 2.0f * static_cast<float>(view.y) / h;
    return pixels;
}

// A right-handed perspective projection onto the 0 to 1 depth range the renderer takes.
Matrix4f Perspective(float verticalDegrees, float aspect, float nearPlane, float farPlane)
{
    // Dividing by 360 instead of 180 halves the angle while turning it into radians; 45 degrees
    // give 1 / tan(22.5 degrees), about 2.41.
    const float f = 1.0f / std::tan(verticalDegrees * std::numbers::pi_v<float> / 360.0f);
    Matrix4f p;
    p(0, 0) = f / aspect;
    p(1, 1) = f;
    // The camera looks along -z and w becomes -z: a point at -nearPlane gets depth 0, one at
    // -farPlane gets farPlane / farPlane = 1.
    p(2, 2) = farPlane / (nearPlane - farPlane);
    p(2, 3) = nearPlane * farPlane / (nearPlane - farPlane);
    p(3, 2) = -1.0f;
    p(3, 3) = 0.0f;
    return p;
}

// The six faces in drawing order: their label phrases and the turns that bring the front face into place.
struct CubeFace
{
    const char16_t* phrase;
    int axis; // 0 none, 1 about x, 2 about y
    float angle;
};
constexpr float Pi = std::numbers::pi_v<float>;
// The position in this table is also the index into cubeLabels, which TranslateTexts fills and
// DrawViewCube reads, so the order may change but the length must stay in step with both.
constexpr CubeFace CubeFaces[6] = {
    {u"CubeFront", 0, 0.0f},       {u"CubeLeft", 2, Pi / 2}, {u"CubeBack", 2, Pi},
    {u"CubeRight", 2, 3 * Pi / 2}, {u"CubeTop", 1, -Pi / 2}, {u"CubeBottom", 1, Pi / 2},
};

Matrix4f FaceTurn(const CubeFace& face)
{
    return face.axis == 1   ? Matrix4f::RotationX(face.angle)
           : face.axis == 2 ? Matrix4f::RotationY(face.angle)
                            : Matrix4f();
}
} // namespace

// Looks the phrase up on each call; GetKeyHints reads the copies in modeNames instead.
String Navigator::GetNavigationModeName(NavigationMode mode)
{
    switch (mode)
    {
    case NavigationMode::FreeFlight:
        return TranslatePhrase(u"Navigator", u"FreeFlightNavigation");
    case NavigationMode::Orbit:
        return TranslatePhrase(u"Navigator", u"OrbitNavigation");
    case NavigationMode::LookAround:
        return TranslatePhrase(u"Navigator", u"LookAroundNavigation");
    }
    return String();
}

// Stores each mode's name under the enumerator's numeric value (FreeFlight 0, Orbit 1, LookAround
// 2), the index GetKeyHints uses. A new mode needs a larger array and a higher loop limit here.
void Navigator::TranslateTexts()
{
    for (int mode = 0; mode < 3; ++mode)
        modeNames[mode] = GetNavigationModeName(static_cast<NavigationMode>(mode));
    for (int face = 0; face < 6; ++face)
        cubeLabels[face] = TranslatePhrase(u"Navigator", CubeFaces[face].phrase);
    shiftKey = String(u"Shift");
    ctrlKey = String(u"Ctrl");
}

// Compares the modes by slot: 0 for no modifier, 1 for Shift, 2 for Ctrl. With plain free flight,
// Shift orbit and Ctrl look-around, a navigation drag gives two lines and a zoom drag one; with
// all three alike there is none. At most two lines are added, which is what KeyHints has room for.
Navigator::KeyHints Navigator::GetKeyHints() const
{
    KeyHints hints;
    if (state != State::Navigating && state != State::Zooming)
        return hints;
    const auto name = [this](NavigationMode mode) {
        // A negative value turns into a huge index here, so the one comparison below rejects both
        // ends of the range.
        const auto index = static_cast<std::size_t>(mode);
        return index < std::size(modeNames) ? modeNames[index] : String();
    };
    // The held flag only tests the key's bit, so with Shift and Ctrl both down both lines are
    // marked, whichever mode is running.
    if (modes[1] != modes[0])
        hints.lines[hints.count++] =
            KeyHint{shiftKey, name(modes[1]), (keyModifiers & Core::Windows::Modifiers::Shift) != 0};
    if (state == State::Navigating && modes[2] != modes[0])
        hints.lines[hints.count++] =
            KeyHint{ctrlKey, name(modes[2]), (keyModifiers & Core::Windows::Modifiers::Ctrl) != 0};
    return hints;
}

void Navigator::DrawKeyHint(PrimitiveBuffer& buffer, const PrimitiveBuffer::State& given, Vector2i position,
                            const String& key, const String& text)
{
    PrimitiveBuffer::State state = given;
    Core::Imaging::Image* cap = GetPicture(Picture::Key);
    // Without a usable picture only the cap is left out; both texts are still drawn at the same
    // places.
    if (cap != nullptr && cap->GetWidth() > 0 && cap->GetHeight() > 0)
    {
        state.Texture = cap;
        buffer.AddImage(state, position.x, position.y, KeyWidth, KeyHeight, 0, 0,
                        static_cast<std::int32_t>(cap->GetWidth()), static_cast<std::int32_t>(cap->GetHeight()));
        state.Texture = nullptr;
    }
    if (!hintFont)
        return;
    PrimitiveBuffer::State keyState = state;
    // DrawCenteredText takes the middle of the line: a cap at x 12 puts the key's name around x
    // 37, while the hint text starts at x 68, 6 pixels past the cap.
    Vector2f keyAt(static_cast<float>(position.x + KeyWidth / 2), static_cast<float>(position.y + KeyTextTop));
    hintFont->DrawCenteredText(buffer, keyState, key, keyAt, 1.0f, -1.0f, false);
    hintFont->DrawText(
        buffer, state, text,
        Vector2f(static_cast<float>(position.x + HintTextLeft), static_cast<float>(position.y + KeyTextTop)), 1.0f);
}

// Takes the face's turn from the state's model transform and works on copies, so the caller's
// state is unchanged for the next face.
void Navigator::DrawViewCubeFace(PrimitiveBuffer& buffer, PrimitiveBuffer::State& state, Color color,
                                 const String& label)
{
    const Matrix4f turn = state.ModelTransform;
    PrimitiveBuffer::State fill = state;
    fill.Color = Color::Scale(color, CubeFillFactor);
    // Set after scaling, so the dark fill is opaque and covers what lies behind the face.
    fill.Color.alpha = 255;
    // The shift to z 1 acts first and the turn second; the other way round, all six faces would be
    // moved along the same axis.
    fill.ModelTransform = turn * Matrix4f::Translation(0.0f, 0.0f, 1.0f);
    buffer.AddRectangle(fill, -1.0f, -1.0f, 2.0f, 2.0f);

    PrimitiveBuffer::State outline = state;
    outline.Color = color;
    outline.Color.alpha = 255;
    const float z = 1.0f + CubeOutlineShift;
    const Vector3f corners[5] = {{-1, -1, z}, {1, -1, z}, {1, 1, z}, {-1, 1, z}, {-1, -1, z}};
    buffer.AddPolyline(outline, corners, 5);

    // A missing font or a label without width ends the face here, before the width is used as a
    // divisor.
    const float measured = cubeFont ? cubeFont->MeasureText(label, 1.0f) : 0.0f;
    if (measured <= 0.0f)
        return;
    // Font pixels run y down: the label is turned upright on the face, a hair in front of it, and drawn on the
    // layer above the faces so that no face drawn after it hides it.
    const float scale = CubeLabelWidth / measured;
    PrimitiveBuffer::State text = outline;
    text.Layer = state.Layer + 1;
    text.ModelTransform =
        turn * Matrix4f::Translation(0.0f, 0.0f, 1.0f + CubeLabelShift) * Matrix4f::Scaling(1.0f, -1.0f, 1.0f);
    // Starts half the text's height above the centre: a label measuring 320 pixels gets scale
    // 0.005, so a font 128 pixels high covers 0.64 units and runs from -0.32 to 0.32.
    Vector2f at(0.0f, -static_cast<float>(cubeFont->GetPixelHeight()) * scale / 2.0f);
    cubeFont->DrawCenteredText(buffer, text, label, at, scale, -1.0f, false);
}

// Overwrites the caller's view transform, depth, blend, stipple and texture settings and leaves
// them so; only the model transform is set back to identity. Pass a copy if the state is needed
// afterwards.
void Navigator::DrawViewCube(const ViewDescription& view, PrimitiveBuffer& buffer, PrimitiveBuffer::State& state,
                             Color color, float size, float rightOffset, float bottomOffset)
{
    if (view.width <= 0 || view.height <= 0)
        return;
    const float w = static_cast<float>(view.width), h = static_cast<float>(view.height);
    Matrix4f turn = view.view;
    // Without its translation the view matrix turns the cube about its own centre, wherever the
    // camera stands in the scene.
    turn(0, 3) = turn(1, 3) = turn(2, 3) = 0.0f;
    const Matrix4f camera = Matrix4f::LookAt(Vector3f(0, 0, CubeCameraDistance), Vector3f(0, 0, 0), Vector3f(0, 1, 0));
    // The projected image shrunk from the viewport's height to the cube's size, its origin moved to the centre.
    const float k = size / h;
    Matrix4f place = Matrix4f::Scaling(k, k, 1.0f);
    // These offsets multiply the clip w, so they survive the perspective divide as plain shifts. A
    // viewport 800 wide with rightOffset 56 gives 744 / 800 * 2 - 1 = 0.86.
    place(0, 3) = (w - rightOffset) / w * 2.0f - 1.0f;
    place(1, 3) = 1.0f - (h - bottomOffset) / h * 2.0f;
    // Applied from right to left: turn the cube, view it, project it, then shrink and place the
    // image. The aspect w / h cancels the viewport's shape, so the cube is as wide as it is high
    // in pixels.
    state.ViewTransform = place * Perspective(CubeFieldOfView, w / h, CubeNear, CubeFar) * camera * turn;
    // Depth testing lets near faces hide far ones, so the order of the table does not matter for
    // the fills.
    state.DepthWrite = 1;
    state.DepthTest = 1;
    state.BlendMode = 0;
    state.Stippled = 0;
    state.Texture = nullptr;
    for (std::size_t face = 0; face < std::size(CubeFaces); ++face)
    {
        state.ModelTransform = FaceTurn(CubeFaces[face]);
        DrawViewCubeFace(buffer, state, color, cubeLabels[face]);
    }
    state.ModelTransform = Matrix4f();
}

void Navigator::DrawOverlay(const ViewDescription& view, PrimitiveBuffer& buffer, bool showViewCube)
{
    const Gx::RenderingConfiguration settings = Gx::RenderingConfiguration::Get();
    PrimitiveBuffer::State screen;
    screen.ViewTransform = PixelTransform(view);

    // Key hints.
    const KeyHints hints = GetKeyHints();
    if (hints.size() > 0)
    {
        PrimitiveBuffer::State hint = screen;
        hint.BlendMode = view.lightBackground ? 1 : 2;
        const Color normal = view.lightBackground ? Color::Black : Color::White;
        Vector2i at((controlPane.Valid ? controlPane.Right : 0) + HintMargin, HintMargin);
        for (const KeyHint& line : hints)
        {
            hint.Color = line.held ? HintHighlight : normal;
            DrawKeyHint(buffer, hint, at, line.key, line.text);
            at.y += HintLineSpacing;
        }
    }

    // The editing strip with its bottom-right corner on its anchor, above the selection.
    if (editingStrip && editingStrip->Visible)
    {
        const std::int32_t w = editingStrip->GetWidth(), h = editingStrip->GetHeight();
        // Bounds include their last pixel, hence the + 1: anchor (200, 100) and a strip of 60 x 20
        // give 141 to 200 and 81 to 100.
        editingStrip->SetBounds(
            Rectangle{editingAnchor.x - w + 1, editingAnchor.y - h + 1, editingAnchor.x, editingAnchor.y, true});
    }
    // The selection strip below it, kept inside the viewport, right of the control pane and left of the view strip.
    if (selectionStrip && selectionStrip->Visible)
    {
        const std::int32_t w = selectionStrip->GetWidth(), h = selectionStrip->GetHeight();
        // Near the lower edge the strip moves up: in a viewport 600 high from y 0, a strip 40 high
        // anchored at 590 gets top 560. The upper limit is applied last and wins if the strip is
        // taller than the viewport.
        const std::int32_t top = std::min(std::max(selectionAnchor.y, view.y), view.y + view.height - h);
        std::int32_t right = std::min(std::max(selectionAnchor.x, view.x + w), view.x + view.width);
        // The pane matters only when it begins above the strip's bottom. A pane ending at 300
        // moves a strip 120 wide to right 420, so its left is 301. The view strip is tested after
        // this and has the last word on the right edge.
        if (controlPane.Valid && controlPane.Top < top + h)
            right = std::max(right, controlPane.Right + w);
        if (viewStrip && viewStrip->Bounds.Valid && viewStrip->Bounds.Top < top + h && right >= viewStrip->Bounds.Left)
            right = viewStrip->Bounds.Left;
        selectionStrip->SetBounds(Rectangle{right - w + 1, top, right, top + h - 1, true});
    }

    if (showViewCube)
    {
        PrimitiveBuffer::State cube = screen;
        // The size follows the DPI scale but the gap does not: at 1.5 the cube's square is 120
        // pixels and still ends 16 pixels from the right edge.
        const float size = CubeSize * (space ? space->GetDpiScale() : 1.0f);
        const float stripHeight = viewStrip && viewStrip->Bounds.Valid ? static_cast<float>(viewStrip->GetHeight()) : 0;
        DrawViewCube(view, buffer, cube, settings.drawingInformationColor, size, size / 2 + CubeRightGap,
                     stripHeight + size / 2);
    }

    // The rubber band from the press to the pointer, once it has moved far enough to be one.
    if (state == State::Pressed || state == State::DoubleClicked)
    {
        const std::int32_t dx = previousPosition.x - pressPosition.x, dy = previousPosition.y - pressPosition.y;
        // Each axis is tested alone: a movement of (3, 3) draws nothing, one of (4, 0) does.
        if (std::abs(dx) >= RubberBandSlop || std::abs(dy) >= RubberBandSlop)
        {
            const float left = static_cast<float>(std::min(previousPosition.x, pressPosition.x));
            const float top = static_cast<float>(std::min(previousPosition.y, pressPosition.y));
            const float width = static_cast<float>(std::abs(dx)), height = static_cast<float>(std::abs(dy));
            PrimitiveBuffer::State band = screen;
            band.Color = settings.navigatorColor;
            band.Color.alpha = view.lightBackground ? 23 : 92;
            band.BlendMode = 1;
            buffer.AddRectangle(band, left, top, width, height);
            band.Color.alpha = 255;
            band.BlendMode = 0;
            // Only a pointer left of the press stipples the outline; a purely vertical drag keeps
            // it solid.
            band.Stippled = previousPosition.x < pressPosition.x ? 1 : 0;
            // Closed by repeating the first corner, and one pixel further right and down than the
            // fill: a band from (10, 10) to (50, 30) is outlined to (51, 31).
            const Vector3f outline[5] = {{left, top, 0},
                                         {left + width + 1, top, 0},
                                         {left + width + 1, top + height + 1, 0},
                                         {left, top + height + 1, 0},
                                         {left, top, 0}};
            buffer.AddPolyline(band, outline, 5);
        }
    }
}

} // namespace UI::Support
