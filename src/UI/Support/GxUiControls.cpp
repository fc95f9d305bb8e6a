/*
 * Implements the label, button, slider and scrollbar of the in-view interface. Preferred sizes are
 * scaled by the space's DPI factor, while mouse handling and drawing work in the window's local
 * pixels. The slider and scrollbar compute their knob or thumb rectangle on demand, and both the
 * hit test and Draw use it, so what is shown is what can be grabbed. A press starts a state
 * (Pressed or Dragging) that a release or MouseHoldCancelled ends. Draw raises the layer between
 * fills so that later parts lie above earlier ones.
 */
#include "UI/Support/GxUiControls.h"

#include "UI/Support/GxUiMath.h"

#include <algorithm>
#include <cmath>

namespace UI::Support
{

using Core::Types::Color;
using Core::Types::Composite::Rectangle;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector2i;
using GxUiMath::Round;
using GxUiMath::Truncate;

namespace
{
// Edges are inclusive, and a rectangle that is not valid contains no point, so a missing knob or
// thumb is never hit.
bool Contains(const Rectangle& r, Vector2i p)
{
    return r.Valid && p.x >= r.Left && p.x <= r.Right && p.y >= r.Top && p.y <= r.Bottom;
}

// May turn a small rectangle inside out: 0 to 3 inset by 2 becomes 2 to 1. Fill and FillWithRamp
// skip such a result, so callers need not test for it.
Rectangle Inset(const Rectangle& r, std::int32_t by)
{
    return Rectangle{r.Left + by, r.Top + by, r.Right - by, r.Bottom - by, r.Valid};
}

// A filled rectangle over the inclusive rectangle (nothing for an empty one).
void Fill(const GxUiDrawContext& context, const PrimitiveBuffer::State& state, const Rectangle& r)
{
    if (!r.Valid || r.Right < r.Left || r.Bottom < r.Top)
        return;
    context.Buffer->AddRectangle(state, static_cast<float>(r.Left), static_cast<float>(r.Top),
                                 static_cast<float>(r.GetWidth()), static_cast<float>(r.GetHeight()));
}

// The whole of a 256 x 1 ramp stretched over the rectangle.
void FillWithRamp(const GxUiDrawContext& context, const PrimitiveBuffer::State& state, const Rectangle& r)
{
    if (!r.Valid || r.Right < r.Left || r.Bottom < r.Top || state.Texture == nullptr)
        return;
    context.Buffer->AddImage(state, r.Left, r.Top, r.GetWidth(), r.GetHeight(), 0, 0, 256, 1);
}

// A knob or thumb: the outline colour over the rectangle, the foreground inset by the border one layer up, both at
// the brightness factor.
void FillOutlined(const GxUiDrawContext& context, PrimitiveBuffer::State& state, const GxUiSpace::Shades& shades,
                  const Rectangle& r, std::int32_t border)
{
    state.BlendMode = 0;
    state.Color = shades.Outline;
    Fill(context, state, r);
    // The raised layer stays in the caller's state, as it is passed by reference.
    state.Layer += 1;
    state.Color = shades.Foreground;
    Fill(context, state, Inset(r, border));
}

// The space's MousePosition in the window's local pixels.
Vector2i LocalMouse(const GxUiWindow& window)
{
    const Rectangle origin = window.GetAbsoluteBounds();
    const Vector2i mouse = window.GetSpace()->MousePosition;
    return Vector2i(mouse.x - origin.Left, mouse.y - origin.Top);
}

// The sum is formed in 64 bits so that large coordinates cannot overflow. Halves are dropped: 10
// to 19 gives 14.
Vector2i Centre(const Rectangle& r)
{
    return Vector2i(static_cast<std::int32_t>((std::int64_t(r.Left) + r.Right) / 2),
                    static_cast<std::int32_t>((std::int64_t(r.Top) + r.Bottom) / 2));
}
} // namespace

// ---- Label ----

GxUiLabel::GxUiLabel(GxUiWindow* parent, std::int32_t alignment)
    : GxUiWindow(parent != nullptr ? parent->GetSpace() : nullptr, parent, 0), Alignment(alignment), Text(u"")
{
}

Vector2i GxUiLabel::PreferredSize()
{
    return Vector2i(0, Round(GetSpace()->LabelHeight * GetSpace()->GetDpiScale()));
}

void GxUiLabel::Draw(const GxUiDrawContext& context, const State& state)
{
    // A font height of zero would make the scale below a division by zero.
    if (Text.IsEmpty() || context.Font == nullptr || context.Font->GetPixelHeight() == 0)
        return;
    const float textHeight = static_cast<float>(GetSpace()->LabelHeight) * GetSpace()->GetDpiScale();
    // Scales the font to the label's height: a LabelHeight of 16 at DPI factor 1.5 is 24 pixels,
    // which a font of 32 pixels reaches with a scale of 0.75.
    const float scale = textHeight / static_cast<float>(context.Font->GetPixelHeight());
    // Centres the text vertically: a window 30 high with text of 24 starts at 3. Text taller than
    // the window gets a negative start and sticks out at both ends.
    const std::int32_t y = Truncate(static_cast<float>(GetHeight()) - textHeight) / 2;
    State text = state;
    text.Color = Color::White;
    const float width = static_cast<float>(GetWidth());
    if (Alignment == 0)
        context.Font->DrawText(*context.Buffer, text, Text, Vector2f(0.0f, static_cast<float>(y)), scale, width);
    else
    {
        // Any alignment but 0 is drawn to the right, so the position given is the right edge of
        // the text.
        Vector2f position(width, static_cast<float>(y));
        context.Font->DrawRightAlignedText(*context.Buffer, text, Text, position, scale, width);
    }
}

// ---- Button ----

GxUiButton::GxUiButton(GxUiWindow* parent, Vector2i size, Core::Types::Ref<Core::Imaging::Image> image,
                       GxUiButtonHandler* handler)
    : GxUiWindow(parent != nullptr ? parent->GetSpace() : nullptr, parent, 0), Width(size.x), Height(size.y),
      Handler(handler), Image(std::move(image))
{
}

Vector2i GxUiButton::PreferredSize()
{
    // Fractions are cut off here, not rounded as in the other controls: 25 at factor 1.25 gives
    // 31.
    const float s = GetSpace()->GetDpiScale();
    return Vector2i(Truncate(Width * s), Truncate(Height * s));
}

bool GxUiButton::Mouse(int kind, Vector2i, Vector2f, int)
{
    if (kind == GxUiMouse::LeftDown)
    {
        // A disabled button still answers true but does not become pressed, so the release that
        // follows is no click.
        if (Enabled)
            Pressed = 1;
        return true;
    }
    if (kind == GxUiMouse::LeftUp)
    {
        if (Pressed)
        {
            // Released before the handler runs: a handler may let go of the button.
            Pressed = 0;
            // A click counts only when the pointer is still over the button at release; moving off
            // before letting go abandons it. No member is touched after the handler returns.
            if (IsMouseOver() && Handler != nullptr)
                Handler->ButtonClicked(this);
        }
        return true;
    }
    return false;
}

void GxUiButton::MouseHoldCancelled()
{
    // The handler is not called, and a release arriving later finds nothing pressed.
    Pressed = 0;
}

void GxUiButton::Draw(const GxUiDrawContext& context, const State& given)
{
    State state = given;
    const GxUiSpace& space = *GetSpace();
    const Rectangle whole{0, 0, GetWidth() - 1, GetHeight() - 1, true};
    if (IsMouseOver() && !Pressed)
    {
        state.BlendMode = 2;
        state.Color = space.HoverColor;
        Fill(context, state, whole);
        state.Layer += 1;
    }
    // A button without a usable image shows nothing but the hover fill.
    if (!Image || Image->GetWidth() == 0 || Image->GetHeight() == 0)
        return;
    state.BlendMode = 1;
    state.Color = space.GetShades(Enabled != 0, Pressed != 0).Foreground;
    state.Texture = Image.Get();
    // The whole image is stretched over the window, whatever its own size.
    context.Buffer->AddImage(state, 0, 0, GetWidth(), GetHeight(), 0, 0, static_cast<std::int32_t>(Image->GetWidth()),
                             static_cast<std::int32_t>(Image->GetHeight()));
}

// ---- Slider ----

GxUiSlider::GxUiSlider(GxUiWindow* parent, GxUiSliderHandler* handler)
    : GxUiWindow(parent != nullptr ? parent->GetSpace() : nullptr, parent, 0), Handler(handler)
{
}

GxUiSlider::~GxUiSlider()
{
    // A slider destroyed in mid-drag must still close the cursor drag it began in the space. The
    // pointer is not put back on the knob here, as EndDrag would do.
    if (Dragging && GetSpace() != nullptr)
    {
        Dragging = 0;
        GetSpace()->EndCursorDrag();
    }
}

Vector2i GxUiSlider::PreferredSize()
{
    const float s = GetSpace()->GetDpiScale();
    return Vector2i(Round(GetSpace()->KnobWidth * s), Round(GetSpace()->KnobHeight * s));
}

Rectangle GxUiSlider::GetTrackRectangle() const
{
    const GxUiSpace& space = *GetSpace();
    const float s = space.GetDpiScale();
    // The track is shortened by a third of the knob's width at both ends. With a knob width of 12
    // at factor 1, a slider 100 wide has its track from 4 to 95, which is 92 pixels.
    const std::int32_t inset = Round(space.KnobWidth * s) / 3;
    const std::int32_t thickness = Round(space.TrackThickness * s);
    Rectangle track;
    track.Valid = true;
    track.Left = inset;
    track.Right = GetWidth() - inset - 1;
    track.Top = GetHeight() / 2 - thickness / 2;
    track.Bottom = track.Top + thickness - 1;
    return track;
}

Rectangle GxUiSlider::GetKnobRectangle() const
{
    // Without a finite value there is no knob; callers tell by Valid.
    if (!HasValue || !std::isfinite(Value))
        return Rectangle{};
    const GxUiSpace& space = *GetSpace();
    const float s = space.GetDpiScale();
    const std::int32_t knobWidth = Round(space.KnobWidth * s);
    const std::int32_t knobHeight = Round(space.KnobHeight * s);
    Rectangle knob;
    knob.Valid = true;
    // The knob travels over the width less its own, so values from 0 to 1 keep it inside the
    // window. With a width of 100 and a knob of 12, value 0 gives 0 to 11, 0.5 gives 44 to 55 and
    // 1 gives 88 to 99.
    knob.Left = Round(static_cast<double>(GetWidth() - knobWidth) * Value);
    knob.Right = knob.Left + knobWidth - 1;
    knob.Top = GetHeight() / 2 - knobHeight / 2;
    knob.Bottom = knob.Top + knobHeight - 1;
    return knob;
}

void GxUiSlider::Changed(float value, bool fromTrackClick)
{
    if (Handler != nullptr && std::isfinite(value))
        Handler->SliderChanged(this, value, fromTrackClick);
}

bool GxUiSlider::Mouse(int kind, Vector2i point, Vector2f, int modifiers)
{
    const Rectangle track = GetTrackRectangle();
    const std::int32_t trackWidth = track.GetWidth();
    switch (kind)
    {
    case GxUiMouse::LeftDown: {
        // A track without width is turned away here and in the move below, since both divide by
        // it.
        if (!Enabled || Dragging || trackWidth <= 0)
            return true;
        if (HasValue)
        {
            // Only the knob is grabbed: a press beside it (or on a slider whose value is not a number) does nothing.
            if (!Contains(GetKnobRectangle(), LocalMouse(*this)))
                return true;
        }
        else
        {
            HasValue = 1;
            // The first press on a slider without a value sets one from the place pressed: on a
            // track starting at 4 and 92 wide, x = 50 gives 0.5. Presses beyond the track's ends
            // clamp to 0 or 1.
            Value = std::clamp(static_cast<float>(point.x - track.Left) / static_cast<float>(trackWidth), 0.0f, 1.0f);
            Changed(Value, true);
            // The handler may have disabled or changed the slider.
            if (!HasValue || !std::isfinite(Value))
                return true;
        }
        // The knob is computed again after the handler ran, so the grab offset fits a value the
        // handler may have set.
        const Vector2i centre = Centre(GetKnobRectangle());
        Dragging = 1;
        GrabOffset = Vector2i(point.x - centre.x, point.y - centre.y);
        LastPoint = point;
        // Paired with EndCursorDrag, which EndDrag or the destructor calls while Dragging is set.
        GetSpace()->BeginCursorDrag();
        return true;
    }
    case GxUiMouse::Move: {
        if (!Dragging || trackWidth <= 0)
            return true;
        // The value moves at half the pointer's pace, and at a twentieth with Shift. On a track of
        // 92, a move of 46 pixels changes it by 0.25, or by 0.025 with Shift.
        const float factor = (modifiers & GxUiMouse::Shift) ? 0.05f : 0.5f;
        // Measured from the last point and not from the press, so pressing Shift during a drag
        // affects later movement only. Movement past an end is not saved up: turning back moves
        // the knob at once.
        const float moved = std::clamp(Value + factor * static_cast<float>(std::int64_t(point.x) - LastPoint.x) /
                                                   static_cast<float>(trackWidth),
                                       0.0f, 1.0f);
        // Updated even when the value turns out not to be finite, so skipped movement does not
        // arrive later as one jump.
        LastPoint = point;
        if (!std::isfinite(Value))
            return true;
        Value = moved;
        Changed(Value, false);
        return true;
    }
    case GxUiMouse::LeftUp:
        if (Dragging)
            EndDrag();
        return true;
    default:
        return false;
    }
}

void GxUiSlider::EndDrag()
{
    Dragging = 0;
    GetSpace()->EndCursorDrag();
    const Rectangle knob = GetKnobRectangle();
    if (knob.Valid)
    {
        const Vector2i centre = Centre(knob);
        // The knob moved more slowly than the pointer, so the pointer is set back to where it held
        // the knob: grabbed 3 pixels right of the centre, it ends 3 pixels right of the new
        // centre.
        SetMousePosition(Vector2i(centre.x + GrabOffset.x, centre.y + GrabOffset.y));
    }
}

void GxUiSlider::MouseHoldCancelled()
{
    // Ends the drag as a release does; the value reached so far stays.
    if (Dragging)
        EndDrag();
}

void GxUiSlider::Draw(const GxUiDrawContext& context, const State& given)
{
    State state = given;
    const GxUiSpace& space = *GetSpace();
    const float s = space.GetDpiScale();
    const std::int32_t border = Round(s);
    const GxUiSpace::Shades& shades = space.GetShades(Enabled != 0, Dragging != 0);
    const float factor = shades.Factor;
    const Rectangle knob = GetKnobRectangle();

    // Highlighted while dragging or when the pointer is on the knob, not merely over the slider.
    // Without a value there is no knob to hover over.
    if (Dragging || Contains(knob, LocalMouse(*this)))
    {
        state.BlendMode = 2;
        state.Color = space.HoverColor;
        Fill(context, state, Rectangle{0, 0, GetWidth() - 1, GetHeight() - 1, true});
        state.Layer += 1;
    }

    const Rectangle track = GetTrackRectangle();
    state.BlendMode = 0;
    state.Color = shades.Outline;
    Fill(context, state, track);
    state.Layer += 1;
    // Leaves a border of the outline colour visible around the track's filling.
    const Rectangle inner = Inset(track, border);
    if (TrackStyle == PlainTrack)
    {
        state.Color = shades.Track;
        Fill(context, state, inner);
        state.Layer += 1;
    }
    else if (TrackStyle == GradientTrack)
    {
        // The start colour is laid down solid, then the end colour goes over it through the alpha
        // ramp. If the ramp is missing, the second fill is skipped and the start colour alone
        // shows.
        state.Color = Color::Scale(GradientStart, factor);
        Fill(context, state, inner);
        state.Layer += 1;
        state.BlendMode = 1;
        state.Color = Color::Scale(GradientEnd, factor);
        state.Texture = context.AlphaRamp;
        FillWithRamp(context, state, inner);
        state.Layer += 1;
    }
    else
    {
        // Any style that is neither plain nor gradient is drawn as hue, and the field itself is
        // changed to say so.
        TrackStyle = HueTrack;
        state.Color = shades.White;
        state.Texture = context.HueRamp;
        FillWithRamp(context, state, inner);
        state.Layer += 1;
    }
    // The knob is a plain fill, so the ramp must not stay in the state.
    state.Texture = nullptr;

    if (knob.Valid)
        FillOutlined(context, state, shades, knob, border);
}

// ---- Scrollbar ----

GxUiScrollbar::GxUiScrollbar(GxUiWindow* parent, std::int32_t orientation, GxUiScrollbarHandler* handler)
    : GxUiWindow(parent != nullptr ? parent->GetSpace() : nullptr, parent, 0), Orientation(orientation),
      Handler(handler)
{
}

Vector2i GxUiScrollbar::PreferredSize()
{
    // Only the thickness is asked for; the length along the bar is given as 0.
    const std::int32_t thickness = Round(GetSpace()->ScrollbarThickness * GetSpace()->GetDpiScale());
    if (Orientation == Horizontal)
        return Vector2i(0, thickness);
    if (Orientation == Vertical)
        return Vector2i(thickness, 0);
    return Vector2i(0, 0);
}

std::int32_t GxUiScrollbar::Length() const
{
    return Orientation == Horizontal ? GetWidth() : GetHeight();
}

Rectangle GxUiScrollbar::GetThumbRectangle() const
{
    if ((Orientation != Horizontal && Orientation != Vertical) || !std::isfinite(VisibleFraction) ||
        !std::isfinite(Position))
        return Rectangle{};
    const std::int32_t length = Length();
    // The thumb covers the visible share of the bar and Position spreads the rest. For a length of
    // 200, a fraction of 0.25 and a position of 0.5, the thumb is 50 long and starts at 75, so it
    // spans 75 to 124 before the inset.
    const std::int32_t thumb = Round(static_cast<double>(length) * VisibleFraction);
    const std::int32_t start = Round(static_cast<double>(length - thumb) * Position);
    Rectangle r;
    r.Valid = true;
    if (Orientation == Horizontal)
        r = Rectangle{start, 0, start + thumb - 1, GetHeight() - 1, true};
    else
        r = Rectangle{0, start, GetWidth() - 1, start + thumb - 1, true};
    return Inset(r, Round(GetSpace()->GetDpiScale()));
}

bool GxUiScrollbar::Mouse(int kind, Vector2i point, Vector2f, int)
{
    switch (kind)
    {
    case GxUiMouse::LeftDown:
        // A press beside the thumb is taken but does nothing: the bar does not page.
        if (Enabled && Contains(GetThumbRectangle(), LocalMouse(*this)))
        {
            Dragging = 1;
            // The whole drag is measured from this point and position, so rounding does not build
            // up from move to move.
            PressPoint = point;
            PressPosition = Position;
        }
        return true;
    case GxUiMouse::Move: {
        if (!Dragging)
            return true;
        const std::int32_t length = Length();
        const std::int64_t free = std::int64_t(length) - Round(static_cast<double>(length) * VisibleFraction);
        const std::int64_t moved =
            Orientation == Horizontal ? std::int64_t(point.x) - PressPoint.x : std::int64_t(point.y) - PressPoint.y;
        // With no free length the thumb fills the bar, and there is nothing to scroll or to divide
        // by.
        if (free <= 0 || !std::isfinite(PressPosition))
            return true;
        // With 150 pixels free, a move of 30 adds 0.2, so a press at 0.5 leads to 0.7. Unlike on
        // the slider, a pointer that overshoots an end must come back that far before the thumb
        // follows.
        Position = std::clamp(PressPosition + static_cast<float>(double(moved) / double(free)), 0.0f, 1.0f);
        // Called for every move that gets here, even when clamping left the position as it was.
        if (Handler != nullptr)
            Handler->ScrollbarChanged(this);
        return true;
    }
    case GxUiMouse::LeftUp:
        Dragging = 0;
        return true;
    default:
        return false;
    }
}

void GxUiScrollbar::MouseHoldCancelled()
{
    // The position stays where the drag had brought it.
    Dragging = 0;
}

void GxUiScrollbar::Draw(const GxUiDrawContext& context, const State& given)
{
    const Rectangle thumb = GetThumbRectangle();
    // Without a valid thumb the bar draws nothing at all, not even the hover fill.
    if (!thumb.Valid)
        return;
    State state = given;
    const GxUiSpace& space = *GetSpace();
    const std::int32_t border = Round(space.GetDpiScale());
    if (Dragging || Contains(thumb, LocalMouse(*this)))
    {
        state.BlendMode = 2;
        state.Color = space.HoverColor;
        Fill(context, state, Inset(Rectangle{0, 0, GetWidth() - 1, GetHeight() - 1, true}, border));
        state.Layer += 1;
    }
    FillOutlined(context, state, space.GetShades(Enabled != 0, Dragging != 0), thumb, border);
}

} // namespace UI::Support
