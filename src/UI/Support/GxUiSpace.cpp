/*
 * Runs a tree of windows inside one native host window: it routes the mouse into the tree and
 * draws it with a shared font, ramps and shades. A press goes to the deepest window found under
 * the point, which then receives the moves and the release until the hold ends. Wheel turns climb
 * from the window under the point through its parents until one takes them. Windows join their
 * parent or the space when they are built and leave when they are destroyed. Drawing walks the
 * same tree and hands transform, clip and layer down by value.
 */
#include "UI/Support/GxUiSpace.h"

#include "Core/Imaging/Image.h"
#include "Platform/Windowing/Window.h"
#include "UI/Support/GxUiLayout.h"
#include "UI/Support/GxUiMath.h"

#include <algorithm>
#include <cmath>

namespace UI::Support
{

using Core::Types::Ref;
using Core::Types::Composite::Matrix4f;
namespace Native = Platform::Windowing;

namespace
{
// Edges are inclusive, so 0 to 9 covers ten pixels. An invalid rectangle contains no point.
bool Contains(const Core::Types::Composite::Rectangle& r, Core::Types::Composite::Vector2i p)
{
    return r.Valid && p.x >= r.Left && p.x <= r.Right && p.y >= r.Top && p.y <= r.Bottom;
}

Ref<Core::Imaging::Image> MakeAlphaRamp()
{
    Ref<Core::Imaging::Image> ramp(Core::Imaging::Image::Create(256, 1, true));
    // Pixels are packed with alpha in the high byte, then red, green and blue. Here the colour
    // stays white and the alpha equals the index: pixel 128 is 0x80FFFFFF.
    if (ramp && ramp->GetPixels())
        for (std::uint32_t i = 0; i < 256; ++i)
            ramp->GetPixels()[i] = i << 24 | 0x00FFFFFFu;
    return ramp;
}

Ref<Core::Imaging::Image> MakeHueRamp()
{
    Ref<Core::Imaging::Image> ramp(Core::Imaging::Image::Create(256, 1, true));
    if (ramp && ramp->GetPixels())
        for (std::uint32_t i = 0; i < 256; ++i)
        {
            float red = 0, green = 0, blue = 0;
            // Dividing by 255 makes the last pixel reach 360 degrees, so the ramp spans the full
            // circle.
            Core::Types::Color::HSVToRGB(static_cast<float>(i) / 255.0f * 360.0f, 1.0f, 1.0f, red, green, blue);
            // Adding 0.5 rounds to the nearest step: 0.5 becomes 128.
            auto byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
            ramp->GetPixels()[i] = 0xFF000000u | byte(red) << 16 | byte(green) << 8 | byte(blue);
        }
    return ramp;
}
} // namespace

// ---- GxUiSpace ----

GxUiSpace::GxUiSpace(Core::Windows::Window* host, UI::Gx::Renderer* renderer, UI::Gx::RenderResources* resources)
    : host(host), renderer(renderer), renderResources(resources)
{
    Font = PrimitiveFont::Create(Core::Types::String(u"Verdana"), 26, false, false);
    AlphaRamp = MakeAlphaRamp();
    HueRamp = MakeHueRamp();
    // As a watcher the space hears of the host's lost focus and of its end, the two moments at
    // which a hold has to stop.
    if (host != nullptr)
        host->AddWatcher(this);
    QueryDpiScale();
    UpdateShades();
}

// Index 0 is disabled, 1 normal and 2 active. Draw calls this each time, so the shades follow the
// current colours and factors.
void GxUiSpace::UpdateShades()
{
    const float factors[3] = {DisabledFactor, NormalFactor, ActiveFactor};
    for (int i = 0; i < 3; ++i)
    {
        Shades& shade = shades[i];
        shade.Factor = factors[i];
        shade.Outline = Color::Scale(OutlineColor, factors[i]);
        shade.Foreground = Color::Scale(ForegroundColor, factors[i]);
        shade.Track = Color::Scale(TrackColor, factors[i]);
        shade.White = Color::Scale(Color::White, factors[i]);
    }
}

Ref<GxUiSpace> GxUiSpace::Create(Core::Windows::Window* host, UI::Gx::Renderer* renderer,
                                 UI::Gx::RenderResources* resources)
{
    return Ref<GxUiSpace>(new GxUiSpace(host, renderer, resources));
}

GxUiSpace::~GxUiSpace()
{
    // Windows hold the space, so none is left to hold the mouse; what a control started with the cursor ends here.
    if (MouseHeld && host != nullptr && Native::GetCapture() == host->handle)
        Native::ReleaseCapture();
    EndCursorDrag();
    if (host != nullptr)
        host->RemoveWatcher(this);
}

float GxUiSpace::QueryDpiScale()
{
    // Kept as well as returned; without a host the scale is 1.
    dpiScale = host != nullptr ? host->GetDpiScale() : 1.0f;
    return dpiScale;
}

// Converts host pixels into the window's own: 120, 50 for a window whose absolute top left is 100,
// 40 arrives as 20, 10. A window that holds the mouse can also get points outside its bounds,
// negative ones included.
bool GxUiSpace::Send(GxUiWindow& window, int kind, Vector2i point, Vector2f wheel, int modifiers)
{
    const auto bounds = window.GetAbsoluteBounds();
    return window.Mouse(kind, Vector2i(point.x - bounds.Left, point.y - bounds.Top), wheel, modifiers);
}

bool GxUiSpace::Mouse(int kind, Vector2i point, Vector2f wheel, int modifiers)
{
    // A handler may let go of the last window, and with it of the space.
    Ref<GxUiSpace> keep(this);
    QueryDpiScale();
    switch (kind)
    {
    case GxUiMouse::LeftDown:
    case GxUiMouse::LeftDoubleClick: {
        // A press while a window still holds the mouse (its release never came): that hold ends first.
        if (MouseHeld || MouseOwner != nullptr)
            CancelMouseHold();
        MousePosition = point;
        MouseHeld = 0;
        GxUiWindow* hit = HitTest(point);
        if (hit == nullptr)
            return false;
        // Set before the window hears of the press. If its handler cancels the hold, MouseHeld is
        // 0 again afterwards and the capture is not taken.
        MouseHeld = 1;
        MouseOwner = hit;
        // The answer is not used: a press that hits a window counts as handled.
        Send(*hit, kind, point, wheel, modifiers);
        if (host != nullptr && MouseHeld)
            Native::SetCapture(host->handle);
        return true;
    }
    case GxUiMouse::LeftUp: {
        if (!MouseHeld)
            return false;
        // Released only while the host has the capture, so that of another window is left alone.
        if (host != nullptr && Native::GetCapture() == host->handle)
            Native::ReleaseCapture();
        MousePosition = point;
        // The hold is over before the holder hears the release, so that what its handler does (a dialog that takes
        // the focus) finds nothing left to cancel.
        GxUiWindow* owner = MouseOwner;
        MouseHeld = 0;
        MouseOwner = nullptr;
        // A holder destroyed during the hold has cleared MouseOwner; the release is then sent to
        // no window but still counts as handled.
        if (owner != nullptr)
            Send(*owner, kind, point, wheel, modifiers);
        return true;
    }
    case GxUiMouse::Move:
        // During a hold the position stays where the press or PlaceCursor put it, so hover tests
        // do not follow the drag. The release updates it.
        if (!MouseHeld)
            MousePosition = point;
        if (MouseOwner == nullptr)
            return false;
        Send(*MouseOwner, kind, point, wheel, modifiers);
        return true;
    case GxUiMouse::Wheel:
    case GxUiMouse::WheelBoth:
        for (GxUiWindow* window = HitTest(point); window != nullptr; window = window->GetParent())
            if (Send(*window, kind, point, wheel, modifiers))
                return true;
        return false;
    default:
        return false;
    }
}

void GxUiSpace::CancelMouseHold()
{
    if (!MouseHeld && MouseOwner == nullptr)
        return;
    GxUiWindow* owner = MouseOwner;
    // Cleared before the capture is released and the owner is told, so a nested call from either
    // finds nothing left to do.
    MouseHeld = 0;
    MouseOwner = nullptr;
    if (host != nullptr && Native::GetCapture() == host->handle)
        Native::ReleaseCapture();
    if (owner != nullptr)
        owner->MouseHoldCancelled();
    // Ends a cursor drag that the owner has not ended itself; when it has, this does nothing.
    EndCursorDrag();
}

void GxUiSpace::WindowFocusLost(Core::Windows::Window&)
{
    Ref<GxUiSpace> keep(this);
    CancelMouseHold();
}

void GxUiSpace::WindowDestroying(Core::Windows::Window&)
{
    Ref<GxUiSpace> keep(this);
    // Done while host is still set, because releasing the capture and unlocking the cursor go
    // through it.
    CancelMouseHold();
    EndCursorDrag();
    host = nullptr;
    dpiScale = 1.0f;
}

// Goes down level by level into the first listed window that is visible and contains the point,
// without coming back to try a later sibling. The point is made relative to each window on the
// way, so a child can be hit only within the bounds of its parents. The result is null when no
// top-level window matches.
GxUiWindow* GxUiSpace::HitTest(Vector2i point) const
{
    GxUiWindow* found = nullptr;
    const Core::Types::Collections::PtrArrayList<GxUiWindow>* list = &topLevel;
    for (bool deeper = true; deeper;)
    {
        deeper = false;
        for (GxUiWindow* window : *list)
        {
            if (window == nullptr || !window->Visible || !Contains(window->Bounds, point))
                continue;
            found = window;
            point = Vector2i(point.x - window->Bounds.Left, point.y - window->Bounds.Top);
            list = &window->GetChildren();
            deeper = true;
            break;
        }
    }
    return found;
}

void GxUiSpace::Draw(PrimitiveBuffer& buffer, std::int32_t width, std::int32_t height)
{
    // The sizes are divisors below, so an empty target has to stop here.
    if (topLevel.IsEmpty() || width <= 0 || height <= 0)
        return;
    Ref<GxUiSpace> keep(this);
    QueryDpiScale();
    UpdateShades();
    PrimitiveBuffer::State base;
    Matrix4f& view = base.ViewTransform;
    // Maps pixels to the range -1 to 1 with y pointing up. At a width of 800, x 0 becomes -1 and x
    // 800 becomes 1; y 0 at the top becomes 1 and y at the full height becomes -1.
    view[0] = 2.0f / static_cast<float>(width);
    view[5] = -2.0f / static_cast<float>(height);
    view[10] = -1.0f;
    view[12] = -1.0f;
    view[13] = 1.0f;
    base.Layer = 0;
    const GxUiDrawContext context{&buffer, Font.Get(), AlphaRamp.Get(), HueRamp.Get()};
    for (GxUiWindow* window : topLevel)
        if (window != nullptr)
            window->DrawTree(context, base);
}

void GxUiSpace::BeginCursorDrag()
{
    // The flag pairs one lock and hide with one unlock and show, however often either method is
    // called.
    if (cursorDragging)
        return;
    cursorDragging = 1;
    if (host != nullptr)
        host->LockCursor();
    Native::ShowCursor(false);
}

void GxUiSpace::EndCursorDrag()
{
    if (!cursorDragging)
        return;
    cursorDragging = 0;
    if (host != nullptr)
        host->UnlockCursor();
    Native::ShowCursor(true);
}

void GxUiSpace::PlaceCursor(Vector2i point)
{
    if (host != nullptr && host->IsValid())
    {
        int x = point.x, y = point.y;
        // SetCursorPos takes screen coordinates, so x and y are converted in place first.
        if (Native::ClientToScreen(host->handle, x, y))
            Native::SetCursorPos(x, y);
    }
    // Stored even when the cursor could not be moved, so hover tests answer for the new point
    // without waiting for a move.
    MousePosition = point;
}

// ---- GxUiWindow ----

GxUiWindow::GxUiWindow(GxUiSpace* space, GxUiWindow* parent, std::int32_t flags)
    : Flags(flags), space(space), parent(parent)
{
    // A new window enters one list only: its parent's, or the top level when it has none. The
    // order of that list is the order of drawing and of the search in HitTest.
    if (parent != nullptr)
        parent->children.Add(this);
    else if (space != nullptr)
        space->topLevel.Add(this);
}

GxUiWindow::~GxUiWindow()
{
    if (parent != nullptr)
    {
        parent->children.Remove(this);
        // Layout items hold plain pointers, so the window must also leave the parent's layout and
        // those nested in it.
        if (parent->layout)
            parent->layout->ForgetWindow(this);
    }
    else if (space)
        space->topLevel.Remove(this);
    if (space && space->MouseOwner == this)
        space->MouseOwner = nullptr;
    for (GxUiWindow* child : children)
        if (child != nullptr)
            child->parent = nullptr;
}

GxUiWindow::Vector2i GxUiWindow::PreferredSize()
{
    return layout ? layout->Measure() : Vector2i(0, 0);
}

void GxUiWindow::SetBounds(const Rectangle& bounds)
{
    Bounds = bounds;
    if (!layout)
        return;
    // With inclusive edges, 0 to -1 is a size of 0: invalid bounds arrange the layout in no room.
    // The rectangle starts at 0, 0 because children's bounds are relative to this window.
    Rectangle local{0, 0, -1, -1, true};
    if (bounds.Valid)
    {
        local.Right = GetWidth() - 1;
        local.Bottom = GetHeight() - 1;
    }
    // The layout may be replaced while it arranges: it is held until it is done.
    Ref<GxUiLayout> arranging = layout;
    arranging->Arrange(local);
}

bool GxUiWindow::OnMouse(int, Vector2i, Vector2f, int)
{
    return false;
}

void GxUiWindow::OnDraw(const GxUiDrawContext&, const State&) {}

bool GxUiWindow::Mouse(int kind, Vector2i point, Vector2f wheel, int modifiers)
{
    // The space calls Mouse, which by default passes on to OnMouse, so a subclass can override
    // either one.
    return OnMouse(kind, point, wheel, modifiers);
}

void GxUiWindow::Draw(const GxUiDrawContext& context, const State& state)
{
    OnDraw(context, State(state));
}

void GxUiWindow::MouseHoldCancelled() {}

void GxUiWindow::SetLayout(Ref<GxUiLayout> replacement)
{
    layout = std::move(replacement);
}

GxUiWindow::Rectangle GxUiWindow::GetAbsoluteBounds() const
{
    Rectangle result = Bounds;
    // Invalid bounds become an empty rectangle at their top left. It still serves as an origin for
    // the children, while no point lies inside it.
    if (!result.Valid)
    {
        result.Right = result.Left - 1;
        result.Bottom = result.Top - 1;
    }
    result.Valid = true;
    result.State = 0;
    if (parent != nullptr)
    {
        const Rectangle origin = parent->GetAbsoluteBounds();
        result.Left += origin.Left;
        result.Right += origin.Left;
        result.Top += origin.Top;
        result.Bottom += origin.Top;
    }
    return result;
}

bool GxUiWindow::IsMouseOver() const
{
    // Tests this window's rectangle alone; a parent's clip or another window on top makes no
    // difference.
    return space && Contains(GetAbsoluteBounds(), space->MousePosition);
}

void GxUiWindow::SetMousePosition(Vector2i point)
{
    if (!space)
        return;
    const Rectangle origin = GetAbsoluteBounds();
    space->PlaceCursor(Vector2i(point.x + origin.Left, point.y + origin.Top));
}

std::int32_t GxUiWindow::GetWidth() const
{
    return std::max(Bounds.GetWidth(), 0);
}

std::int32_t GxUiWindow::GetHeight() const
{
    return std::max(Bounds.GetHeight(), 0);
}

void GxUiWindow::DrawTree(const GxUiDrawContext& context, State state)
{
    // Returning here leaves out the children as well.
    if (!Bounds.Valid || !Visible)
        return;
    // Translation (left, top, 0) applied after the model transform: each column gains the offset times its w.
    Matrix4f& model = state.ModelTransform;
    const float left = static_cast<float>(Bounds.Left), top = static_cast<float>(Bounds.Top);
    // When the transform so far is a plain translation, only elements 12 and 13 change: a window
    // at 10, 20 inside one at 100, 50 ends up at 110, 70.
    for (int column = 0; column < 4; ++column)
    {
        model[column * 4 + 0] += left * model[column * 4 + 3];
        model[column * 4 + 1] += top * model[column * 4 + 3];
    }
    if (Flags & ClipFlag)
    {
        // These elements now hold the window's top left in host pixels, from which the clip is
        // built.
        std::int32_t left = GxUiMath::Truncate(state.ModelTransform[12]);
        std::int32_t top = GxUiMath::Truncate(state.ModelTransform[13]);
        // In 64 bits, since a left edge plus a width can pass the 32-bit range.
        std::int64_t right = std::int64_t(left) + GetWidth();
        std::int64_t bottom = std::int64_t(top) + GetHeight();
        // Within the clip the window is drawn in: a clipping child of a scrolled viewport stays inside it.
        if (state.ScissorWidth > 0 && state.ScissorHeight > 0)
        {
            // A clip from 0 to 100 and a window from 80 to 150 leave 80 to 100, a width of 20.
            left = std::max(left, state.ScissorX);
            top = std::max(top, state.ScissorY);
            right = std::min(right, std::int64_t(state.ScissorX) + state.ScissorWidth);
            bottom = std::min(bottom, std::int64_t(state.ScissorY) + state.ScissorHeight);
        }
        // Nothing of a clipping window without area shows, children included.
        if (right <= left || bottom <= top)
            return;
        // The size stored here is above 0. A size of 0 would count as no clip for the windows
        // below.
        state.ScissorX = left;
        state.ScissorY = top;
        state.ScissorWidth = static_cast<std::int32_t>(right - left);
        state.ScissorHeight = static_cast<std::int32_t>(bottom - top);
    }
    // Drawn before the children, which then lie on top of it.
    Draw(context, state);
    // The children one layer up; each takes its own copy.
    state.Layer += 1;
    for (GxUiWindow* child : children)
        if (child != nullptr)
            child->DrawTree(context, state);
}

} // namespace UI::Support
