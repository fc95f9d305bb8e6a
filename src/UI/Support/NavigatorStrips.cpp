/*
 * Builds three rows of buttons for the navigator and turns mouse input on them into calls on the
 * navigator's handler. A button tracks its own press and reports a click, a drag or a chosen
 * segment to the strip that created it; the strip compares the button's pointer with its members
 * to decide what to do. The strips work on the navigator's own fields: the view strip moves its
 * state between Idle, Navigating and Zooming, and the editing strip writes the paper and focus
 * plane settings and shows them again in Update. Both kinds of button are painted by the same
 * plate routine.
 */
#include "UI/Support/NavigatorStrips.h"

#include "Platform/Windowing/Window.h"
#include "UI/Gx/RenderingContext.h"
#include "UI/Support/GxUiLayout.h"
#include "UI/Support/GxUiMath.h"

namespace UI::Support
{

namespace Native = Platform::Windowing;
using Core::Types::Color;
using Core::Types::Ref;
using Picture = Navigator::Picture;
using GxUiMath::Round;
using GxUiMath::Truncate;
using NavigatorState = Navigator::State;

namespace
{
// Factors on the alpha of the space's hover colour. The bright one exceeds 1, so the product is
// clamped: an alpha of 200 gives 280, held at 255, and the faint one gives 80.
constexpr float GlowBright = 1.4f, GlowFaint = 0.4f;

// Both edges belong to the rectangle, so its width is Right - Left + 1. An invalid rectangle
// contains no point.
bool Contains(const Core::Types::Composite::Rectangle& r, Core::Types::Composite::Vector2i p)
{
    return r.Valid && p.x >= r.Left && p.x <= r.Right && p.y >= r.Top && p.y <= r.Bottom;
}

// The three layers of a round or segment plate: the plate in black, its glow added in the button's colour, and the
// icon tinted by the button's colour and brightness. A missing plate is drawn as an untextured square.
void DrawPlate(const GxUiDrawContext& context, PrimitiveBuffer::State state, const GxUiSpace& space,
               Core::Imaging::Image* plate, Core::Imaging::Image* icon, Color color, std::int32_t x,
               std::int32_t width, std::int32_t height, float glow, float brightness)
{
    // Stretches the whole image over the target. It captures state by reference, so the layer,
    // blend mode and colour set before each call are the ones used; state itself is a copy, and
    // the caller's stays as it was.
    const auto put = [&](Core::Imaging::Image* image) {
        state.Texture = image;
        if (image != nullptr && image->GetWidth() > 0 && image->GetHeight() > 0)
            context.Buffer->AddImage(state, x, 0, width, height, 0, 0, static_cast<std::int32_t>(image->GetWidth()),
                                     static_cast<std::int32_t>(image->GetHeight()));
        else
        {
            state.Texture = nullptr;
            context.Buffer->AddRectangle(state, static_cast<float>(x), 0.0f, static_cast<float>(width),
                                         static_cast<float>(height));
        }
    };
    // The layers are numbered upwards from the caller's: plate, glow, then icon.
    const std::uint32_t base = state.Layer;
    state.Layer = base;
    state.BlendMode = 1;
    state.Color = Color::Black;
    put(plate);
    state.Layer = base + 1;
    state.BlendMode = 2;
    Color glowColor = Color::Modulate(color, space.HoverColor);
    glowColor.alpha = static_cast<std::uint8_t>(std::clamp(Truncate(space.HoverColor.alpha * glow), 0, 255));
    state.Color = glowColor;
    put(plate);
    // Without a usable icon the button is just its plate and glow; the square that stands in for a
    // missing plate is not wanted here.
    if (icon == nullptr || icon->GetWidth() == 0 || icon->GetHeight() == 0)
        return;
    state.Layer = base + 2;
    state.BlendMode = 1;
    state.Color = Color::Scale(Color::Modulate(space.ForegroundColor, color), brightness);
    state.Texture = icon;
    context.Buffer->AddImage(state, x, 0, width, height, 0, 0, static_cast<std::int32_t>(icon->GetWidth()),
                             static_cast<std::int32_t>(icon->GetHeight()));
}

// Keeps the top-right corner of a strip that has bounds; one without goes to the origin.
void ResizeKeepingTopRight(GxUiWindow& strip)
{
    // Bounds include their last pixel, hence the 1 in each formula: with Right at 299 and a width
    // of 100, Left becomes 200; with Top at 10 and a height of 40, Bottom becomes 49.
    const Core::Types::Composite::Vector2i size = strip.PreferredSize();
    Core::Types::Composite::Rectangle bounds = strip.Bounds;
    if (bounds.Valid)
    {
        bounds.Left = bounds.Right - size.x + 1;
        bounds.Bottom = bounds.Top + size.y - 1;
    }
    else
        bounds = {0, 0, size.x - 1, size.y - 1, true};
    strip.SetBounds(bounds);
}

// Buttons stand 4 apart; the margin differs by strip, 8 for the view strip and 0 for the other
// two.
Ref<GxUiLayout> MakeRow(GxUiSpace* space, std::int32_t margin)
{
    Ref<GxUiLayout> layout = GxUiLayout::CreateHorizontal(space);
    layout->Margin = margin;
    layout->Spacing = 4;
    return layout;
}
} // namespace

// ---- Round button ----

Navigator::RoundButton::RoundButton(GxUiWindow* parent, Navigator* navigator, Kind kind, Color color,
                                    RoundButtonHandler* handler, Ref<Core::Imaging::Image> icon)
    : GxUiWindow(parent->GetSpace(), parent, 0), navigator(navigator), kind(kind), color(color), handler(handler),
      icon(std::move(icon))
{
}

Navigator::RoundButton::~RoundButton()
{
    // A button destroyed in the middle of a drag still has to pair its BeginCursorDrag. The
    // handler is not told, unlike in EndDrag.
    if (dragging && GetSpace() != nullptr)
        GetSpace()->EndCursorDrag();
}

GxUiWindow::Vector2i Navigator::RoundButton::PreferredSize()
{
    // The scaled size is cut, not rounded: a side of 25 at a scale of 1.5 gives 37.
    const float s = GetSpace()->GetDpiScale();
    return Vector2i(Truncate(size.x * s), Truncate(size.y * s));
}

void Navigator::RoundButton::EndDrag()
{
    // Cleared before the handler runs, so a MouseHoldCancelled that arrives during OnDragEnd does
    // not end the drag a second time.
    dragging = false;
    if (handler != nullptr)
        handler->OnDragEnd(this);
    GetSpace()->EndCursorDrag();
}

// Points are relative to the button. The result tells whether the message was used: presses and
// releases are, even on a disabled button, while a move counts only during a press.
bool Navigator::RoundButton::OnMouse(int mouse, Vector2i point, Vector2f, int modifiers)
{
    switch (mouse)
    {
    case GxUiMouse::LeftDown:
        if (!Enabled)
            return true;
        pressed = true;
        // press stays fixed for the drag distance test, while last follows the pointer and gives
        // the step of each move.
        last = press = point;
        if (kind == Kind::Drag)
        {
            // The drag is under way before the handler hears of it. A handler that declines it
            // gets the later calls all the same and has to ignore them, as ViewButtonStrip does.
            dragging = true;
            GetSpace()->BeginCursorDrag();
            if (handler != nullptr)
                handler->OnDragBegin(this, modifiers);
        }
        else if (kind == Kind::DragOut)
            dragOutStarted = false;
        return true;
    case GxUiMouse::LeftUp:
        if (!pressed)
            return true;
        pressed = false;
        // A click needs the release over the button, so moving off before letting go calls it off.
        // A drag ends wherever the release happens.
        if (kind == Kind::Click && IsMouseOver() && handler != nullptr)
            handler->OnClicked(this);
        else if (kind == Kind::Drag && dragging)
            EndDrag();
        return true;
    case GxUiMouse::Move: {
        if (!pressed)
            return false;
        const Vector2i previous = last;
        last = point;
        if (kind == Kind::Drag && dragging && handler != nullptr)
        {
            // The step since the previous move, not since the press: x going from 10 to 14 to 15
            // reports 4, then 1.
            const float delta[2] = {static_cast<float>(point.x - previous.x), static_cast<float>(point.y - previous.y)};
            handler->OnDrag(this, delta);
        }
        else if (kind == Kind::DragOut && !dragOutStarted)
        {
            GxUiSpace& space = *GetSpace();
            const Core::Windows::WindowHandle host =
                space.GetHost() != nullptr ? space.GetHost()->GetWindowHandle() : Core::Windows::WindowHandle();
            // Measured from the press point, so a small tremble of the hand does not start a drag
            // out.
            if (host.ExceedsDragDistance(point.x - press.x, point.y - press.y))
            {
                // Set before the handler is called, so further moves of the same press do not
                // start another one.
                dragOutStarted = true;
                if (space.MouseHeld)
                {
                    // The press is handed over to the drag that follows: the space lets go of the mouse, and this
                    // button its press, as a release would.
                    if (space.GetHost() != nullptr && Native::GetCapture() == space.GetHost()->handle)
                        Native::ReleaseCapture();
                    // The space keeps the mouse position in its own coordinates, so the button's
                    // origin is added: bounds at (100, 50) and a point of (5, 6) give (105, 56).
                    const Rectangle bounds = GetAbsoluteBounds();
                    space.MousePosition = Vector2i(bounds.Left + point.x, bounds.Top + point.y);
                    space.MouseHeld = 0;
                    space.MouseOwner = nullptr;
                    // With the press gone, later moves are not used and a late release does
                    // nothing.
                    pressed = false;
                }
                if (handler != nullptr)
                    handler->OnDragOut(this);
            }
        }
        return true;
    }
    default:
        return false;
    }
}

// Ends the press without a click. A running drag still goes through EndDrag, so the handler gets
// its OnDragEnd and the cursor drag is closed.
void Navigator::RoundButton::MouseHoldCancelled()
{
    pressed = false;
    if (dragging)
        EndDrag();
}

void Navigator::RoundButton::OnDraw(const GxUiDrawContext& context, const State& state)
{
    const GxUiSpace& space = *GetSpace();
    const bool inside = IsMouseOver();
    // The glow brightens under the pointer and drops back while pressed. The icon takes the active
    // factor just while the pressed pointer is inside, which shows whether a release would count.
    const float glow = inside && !pressed ? GlowBright : GlowFaint;
    const float brightness =
        pressed && inside ? space.ActiveFactor : Enabled ? space.NormalFactor : space.DisabledFactor;
    DrawPlate(context, state, space, navigator->GetPicture(Picture::RoundPlate), icon.Get(), color, 0, GetWidth(),
              GetHeight(), glow, brightness);
}

// ---- Multi button ----

Navigator::MultiButton::MultiButton(GxUiWindow* parent, Navigator* navigator, Color color, MultiButtonHandler* handler,
                                    std::vector<Ref<Core::Imaging::Image>> images)
    : GxUiWindow(parent->GetSpace(), parent, 0), navigator(navigator), color(color), handler(handler),
      images(std::move(images))
{
}

Navigator::MultiButton::~MultiButton() = default;

GxUiWindow::Vector2i Navigator::MultiButton::PreferredSize()
{
    const float s = GetSpace()->GetDpiScale();
    // Segments are square and the scale is applied to the whole row before cutting: four segments
    // of 25 at 1.25 give 125 by 31.
    return Vector2i(Truncate(GetSegmentCount() * segmentSize * s), Truncate(segmentSize * s));
}

bool Navigator::MultiButton::OnMouse(int mouse, Vector2i point, Vector2f, int)
{
    if (mouse == GxUiMouse::LeftDown)
    {
        const std::int32_t step = Round(segmentSize * GetSpace()->GetDpiScale());
        // The cap covers pixels left over at the right end. With a step of 31 and a width of 125,
        // x = 124 would give segment 4 of four and is held at 3. A disabled button records no
        // segment, so its release selects nothing.
        if (Enabled && step > 0 && point.x >= 0)
            pressedSegment = std::min(point.x / step, GetSegmentCount() - 1);
        return true;
    }
    if (mouse == GxUiMouse::LeftUp)
    {
        if (pressedSegment >= 0)
        {
            // Kept in a local because the press is cleared before the handler is called. The
            // segment that was pressed is chosen, even if the pointer has moved to another segment
            // of this button by the release.
            const std::int32_t segment = pressedSegment;
            pressedSegment = -1;
            if (IsMouseOver())
            {
                // Set before the call, so the handler already sees the new selection. Choosing the
                // current segment again is reported too.
                Selected = segment;
                if (handler != nullptr)
                    handler->OnSegmentSelected(this, segment);
            }
        }
        return true;
    }
    return false;
}

void Navigator::MultiButton::MouseHoldCancelled()
{
    pressedSegment = -1;
}

void Navigator::MultiButton::OnDraw(const GxUiDrawContext& context, const State& state)
{
    const GxUiSpace& space = *GetSpace();
    const std::int32_t side = GetHeight();
    const Rectangle bounds = GetAbsoluteBounds();
    const std::int32_t count = GetSegmentCount();
    for (std::int32_t i = 0; i < count; ++i)
    {
        // Absolute, because it is compared with the space's mouse position, whereas the plate is
        // drawn at i * side within the button. With side 31 and Left at 100, segment 1 covers 131
        // to 161.
        const Rectangle segment{bounds.Left + i * side, bounds.Top, bounds.Left + (i + 1) * side - 1, bounds.Bottom,
                                true};
        const bool inside = Contains(segment, space.MousePosition);
        const bool pressed = pressedSegment == i;
        const bool selected = Selected == i;
        const float glow = (!inside && !selected) || pressed ? GlowFaint : GlowBright;
        // Disabled outranks the rest; a selected segment stays at the active factor whether
        // pressed or not.
        const float brightness = !Enabled                        ? space.DisabledFactor
                                 : (pressed && inside) || selected ? space.ActiveFactor
                                                                   : space.NormalFactor;
        // The ends get the half-round plates. A segment between them passes no plate, so DrawPlate
        // fills a plain square; a button with two segments has none of these.
        Core::Imaging::Image* plate = i == 0           ? navigator->GetPicture(Picture::SemiRoundLeftPlate)
                                      : i == count - 1 ? navigator->GetPicture(Picture::SemiRoundRightPlate)
                                                       : nullptr;
        DrawPlate(context, state, space, plate, images[static_cast<std::size_t>(i)].Get(), color, i * side, side,
                  side, glow, brightness);
    }
}

// ---- View strip ----

Ref<Navigator::ViewButtonStrip> Navigator::ViewButtonStrip::Create(Navigator* navigator)
{
    // The strip has to exist first, because each button takes it both as parent and as handler.
    // The colour is read once here and handed to the buttons.
    Ref<ViewButtonStrip> strip(new ViewButtonStrip(navigator));
    const Color color = Gx::RenderingConfiguration::Get().drawingInformationColor;
    strip->navigate = new RoundButton(strip.Get(), navigator, RoundButton::Kind::Drag, color, strip.Get(),
                                      navigator->GetPicture(Picture::NavigationPan));
    strip->zoom = new RoundButton(strip.Get(), navigator, RoundButton::Kind::Drag, color, strip.Get(),
                                  navigator->GetPicture(Picture::NavigationZoom));
    strip->options = new RoundButton(strip.Get(), navigator, RoundButton::Kind::Click, color, strip.Get(),
                                     navigator->GetPicture(Picture::ViewOptions));
    Ref<GxUiLayout> layout = MakeRow(navigator->GetSpace(), 8);
    for (RoundButton* button : {strip->navigate.Get(), strip->zoom.Get(), strip->options.Get()})
        layout->AddWindow(button, 0);
    strip->SetLayout(layout);
    return strip;
}

Navigator::ViewButtonStrip::ViewButtonStrip(Navigator* navigator)
    : GxUiWindow(navigator->GetSpace(), nullptr, 0), navigator(navigator)
{
}

Navigator::ViewButtonStrip::~ViewButtonStrip() = default;

// The other two buttons are of kind Drag and report no clicks.
void Navigator::ViewButtonStrip::OnClicked(RoundButton* button)
{
    if (button == options.Get())
        navigator->handler->ShowViewOptionsMenu();
}

// Returning early leaves dragging unset, so OnDrag and OnDragEnd ignore the rest of that press and
// the gesture already running is not put back to Idle.
void Navigator::ViewButtonStrip::OnDragBegin(RoundButton* button, int modifiers)
{
    Core::Windows::Window* view = GetSpace()->GetHost();
    if (button == navigate.Get())
    {
        // A press while another gesture runs (a middle drag, say) starts no second one.
        if (navigator->state != NavigatorState::Idle)
            return;
        navigator->handler->BeginNavigation();
        navigator->SetState(view, NavigatorState::Navigating, true);
    }
    else if (button == zoom.Get())
    {
        // A zoom that is already running is joined without a second BeginZoom; from then on this
        // button feeds it and its release ends it.
        if (navigator->state != NavigatorState::Idle && navigator->state != NavigatorState::Zooming)
            return;
        if (navigator->state == NavigatorState::Idle)
        {
            navigator->handler->BeginZoom();
            navigator->SetState(view, NavigatorState::Zooming, true);
        }
    }
    else
        return;
    dragging = button;
    navigator->UpdateNavigationMode(modifiers);
}

void Navigator::ViewButtonStrip::OnDrag(RoundButton* button, const float delta[2])
{
    // Drops the moves of a press that OnDragBegin declined. The state is checked again below
    // because the gesture may have changed during the drag.
    if (button != dragging)
        return;
    const auto dx = static_cast<std::int32_t>(delta[0]), dy = static_cast<std::int32_t>(delta[1]);
    if (button == navigate.Get() && navigator->state == NavigatorState::Navigating)
        navigator->handler->Navigate(navigator->mode, dx, dy);
    else if (button == zoom.Get() && navigator->state == NavigatorState::Zooming)
        navigator->handler->Zoom(navigator->mode, Gx::RenderingConfiguration::Get().invertZoom ? dy : -dy);
}

void Navigator::ViewButtonStrip::OnDragEnd(RoundButton* button)
{
    if (button != dragging)
        return;
    // The strip lets go of the button before the navigator changes state, so a second OnDragEnd
    // for it is ignored.
    dragging = nullptr;
    navigator->SetState(GetSpace()->GetHost(), NavigatorState::Idle, true);
}

// Empty because no button of this strip is of kind DragOut.
void Navigator::ViewButtonStrip::OnDragOut(RoundButton*)
{
}

// ---- Selection strip ----

Ref<Navigator::SelectionButtonStrip> Navigator::SelectionButtonStrip::Create(Navigator* navigator)
{
    Ref<SelectionButtonStrip> strip(new SelectionButtonStrip(navigator));
    const Color color = Gx::RenderingConfiguration::Get().navigatorColor;
    const auto make = [&](RoundButton::Kind kind, Picture picture) {
        return Ref<RoundButton>(new RoundButton(strip.Get(), navigator, kind, color, strip.Get(),
                                                navigator->GetPicture(picture)));
    };
    strip->change = make(RoundButton::Kind::Click, Picture::SelectionChange);
    strip->control = make(RoundButton::Kind::Click, Picture::SelectionControl);
    // The one button that reacts to being pulled away; its plain click is not reported.
    strip->drag = make(RoundButton::Kind::DragOut, Picture::SelectionDrag);
    strip->information = make(RoundButton::Kind::Click, Picture::SelectionInformation);
    Ref<GxUiLayout> layout = MakeRow(navigator->GetSpace(), 0);
    for (RoundButton* button : {strip->change.Get(), strip->control.Get(), strip->drag.Get(), strip->information.Get()})
        layout->AddWindow(button, 0);
    strip->SetLayout(layout);
    return strip;
}

Navigator::SelectionButtonStrip::SelectionButtonStrip(Navigator* navigator)
    : GxUiWindow(navigator->GetSpace(), nullptr, 0), navigator(navigator)
{
}

Navigator::SelectionButtonStrip::~SelectionButtonStrip() = default;

void Navigator::SelectionButtonStrip::Update(std::uint32_t flags)
{
    // Visibility is set before the resize, which asks for the strip's preferred size. The top
    // right corner stays in place as buttons come and go.
    change->Visible = (flags & ChangeButtonShown) != 0;
    control->Visible = (flags & ControlButtonShown) != 0;
    drag->Visible = (flags & DragButtonShown) != 0;
    information->Visible = (flags & InformationButtonShown) != 0;
    ResizeKeepingTopRight(*this);
}

// The drag button does not appear here, since it reports through OnDragOut.
void Navigator::SelectionButtonStrip::OnClicked(RoundButton* button)
{
    NavigatorHandler& handler = *navigator->GetHandler();
    if (button == change.Get())
        handler.ShowSelectionChangeMenu();
    else if (button == control.Get())
        handler.ToggleFixtureControl();
    else if (button == information.Get())
        handler.ShowSelectionInformation();
}

void Navigator::SelectionButtonStrip::OnDragOut(RoundButton* button)
{
    if (button == drag.Get())
        navigator->GetHandler()->BeginSelectionDrag();
}

// ---- Editing strip ----

Ref<Navigator::EditingButtonStrip> Navigator::EditingButtonStrip::Create(Navigator* navigator)
{
    Ref<EditingButtonStrip> strip(new EditingButtonStrip(navigator));
    const Color color = Gx::RenderingConfiguration::Get().navigatorColor;
    const auto pictures = [navigator](std::initializer_list<Picture> list) {
        std::vector<Ref<Core::Imaging::Image>> result;
        for (Picture picture : list)
            result.emplace_back(navigator->GetPicture(picture));
        return result;
    };
    // The order of the pictures gives the segments their meaning: for paper 0 is off and 1 on, for
    // the focus plane 0 is off, 1 grid, 2 solid and 3 heatmap. Reordering them would change what
    // Update shows and what OnSegmentSelected stores.
    strip->paper = new MultiButton(strip.Get(), navigator, color, strip.Get(),
                                   pictures({Picture::PaperOff, Picture::PaperOn}));
    strip->focusPlane = new MultiButton(strip.Get(), navigator, color, strip.Get(),
                                        pictures({Picture::FocusPlaneOff, Picture::FocusPlaneGrid,
                                                  Picture::FocusPlaneSolid, Picture::FocusPlaneHeatmap}));
    Ref<GxUiLayout> layout = MakeRow(navigator->GetSpace(), 0);
    layout->AddWindow(strip->paper.Get(), 0);
    layout->AddWindow(strip->focusPlane.Get(), 0);
    strip->SetLayout(layout);
    return strip;
}

Navigator::EditingButtonStrip::EditingButtonStrip(Navigator* navigator)
    : GxUiWindow(navigator->GetSpace(), nullptr, 0), navigator(navigator)
{
}

Navigator::EditingButtonStrip::~EditingButtonStrip() = default;

void Navigator::EditingButtonStrip::Update(std::uint32_t flags)
{
    paper->Visible = (flags & PaperButtonShown) != 0;
    focusPlane->Visible = (flags & FocusPlaneButtonShown) != 0;
    // Selected is written directly, so showing the navigator's current settings does not call
    // OnSegmentSelected and the handler hears nothing.
    paper->Selected = navigator->paperShown ? 1 : 0;
    focusPlane->Selected = navigator->focusPlaneMode;
    ResizeKeepingTopRight(*this);
}

// The paper choice is stored and also passed to the handler; the focus plane choice is just stored
// as the segment's index.
void Navigator::EditingButtonStrip::OnSegmentSelected(MultiButton* button, std::int32_t index)
{
    if (button == paper.Get())
    {
        navigator->paperShown = index == 1;
        navigator->handler->SetPaperVisible(index == 1);
    }
    else if (button == focusPlane.Get())
        navigator->focusPlaneMode = index;
}

} // namespace UI::Support
