/*
 * Turns a view's mouse and key events into camera, focus and selection calls on a handler. OnMouse
 * starts a gesture only while the state is idle, passes moves on according to the state, and ends
 * the gesture on a release. The state changes made here go through SetState, which sends the
 * handler the matching end call and takes or gives back the capture, the cursor lock and the
 * hidden cursor; the begin calls are made by OnMouse just before it. Create has to be used to make
 * a navigator, since sizing the view and setting a selection need the strips it adds.
 */
#include "UI/Support/Navigator.h"

#include "Core/EmbeddedFiles.h"
#include "Core/Imaging/Image.h"
#include "Platform/Windowing/Cursors.h"
#include "Platform/Windowing/Window.h"
#include "UI/Gx/RenderingContext.h"
#include "UI/Support/GxUiSpace.h"
#include "UI/Support/NavigatorStrips.h"
#include "UI/Support/Primitives/PrimitiveFont.h"

#include <cmath>
#include <cstdlib>

namespace UI::Support
{

namespace Native = Platform::Windowing;
namespace Kinds = Core::Windows::MouseKinds;
namespace Keys = Core::Windows::Modifiers;

namespace
{
// A press and its release closer than this on both axes are a click.
constexpr int ClickSlop = 4;
// Zoom per unit of the toolkit's wheel value (2.0 a notch).
constexpr float WheelZoom = 40.0f;
constexpr int ShiftOrCtrlKey = 1;
} // namespace

const char* Navigator::GetPictureName(Picture picture)
{
    // Indexed by the Picture value, so the order must follow the enum. The assertion below catches
    // a missing or extra name, but not two swapped ones.
    static constexpr const char* names[] = {
        "Images/RoundPlate.png",           "Images/SemiRoundLeftPlate.png", "Images/SemiRoundRightPlate.png",
        "Images/Key.png",                  "Images/PaperOn.png",            "Images/PaperOff.png",
        "Images/FocusPlaneOff.png",        "Images/FocusPlaneGrid.png",     "Images/FocusPlaneSolid.png",
        "Images/FocusPlaneHeatmap.png",    "Images/SelectionInformation.png", "Images/SelectionDrag.png",
        "Images/SelectionControl.png",     "Images/NavigationZoom.png",     "Images/NavigationOrtho.png",
        "Images/NavigationPan.png",        "Images/SelectionChange.png",    "Images/ViewOptions.png",
    };
    static_assert(std::size(names) == static_cast<std::size_t>(Picture::Count));
    const auto index = static_cast<std::size_t>(picture);
    return index < std::size(names) ? names[index] : "";
}

// The strips are given the navigator itself, so they are made after its constructor has loaded the
// pictures and fonts. The editing and selection strips stay hidden until SetSelectionExtent shows
// them.
std::unique_ptr<Navigator> Navigator::Create(Core::Types::Ref<GxUiSpace> space, NavigatorHandler* handler)
{
    std::unique_ptr<Navigator> navigator(new Navigator(std::move(space), handler));
    navigator->editingStrip = EditingButtonStrip::Create(navigator.get());
    navigator->editingStrip->Visible = 0;
    navigator->selectionStrip = SelectionButtonStrip::Create(navigator.get());
    navigator->selectionStrip->Visible = 0;
    navigator->viewStrip = ViewButtonStrip::Create(navigator.get());
    return navigator;
}

Navigator::Navigator(Core::Types::Ref<GxUiSpace> space, NavigatorHandler* handler)
    : space(std::move(space)), handler(handler)
{
    for (int i = 0; i < static_cast<int>(Picture::Count); ++i)
    {
        const Core::EmbeddedFiles::Record* file = Core::EmbeddedFiles::Find(GetPictureName(static_cast<Picture>(i)));
        // A file that is not found leaves its slot null, which GetPicture then returns. The size
        // test keeps the cast to 32 bits from cutting the length short.
        if (file != nullptr && file->size <= 0xFFFFFFFFu)
            pictures[i] = Core::Types::Ref<Core::Imaging::Image>(Core::Imaging::Image::Decode(
                static_cast<const std::uint8_t*>(file->data), static_cast<std::uint32_t>(file->size), true));
    }
    hintFont = PrimitiveFont::Create(Core::Types::String(u"Verdana"), 16, false, true);
    cubeFont = PrimitiveFont::Create(Core::Types::String(u"Verdana"), 128, false, false);
    TranslateTexts();
}

// The handler is still called here when a gesture is running, so it must outlive the navigator.
Navigator::~Navigator()
{
    // A view that deletes its navigator mid-drag still gets the drag's end and its cursor back.
    if (state != State::Idle)
        SetState(grabbed, State::Idle, false);
    // Does nothing after the SetState above, because each step of the release is guarded by its
    // own flag.
    ReleaseCursor();
    cubeFont = nullptr;
    hintFont = nullptr;
    for (Core::Types::Ref<Core::Imaging::Image>& picture : pictures)
        picture = nullptr;
    viewStrip = nullptr;
    selectionStrip = nullptr;
    editingStrip = nullptr;
}

Core::Imaging::Image* Navigator::GetPicture(Picture picture) const
{
    const auto index = static_cast<int>(picture);
    return index >= 0 && index < static_cast<int>(Picture::Count) ? pictures[index].Get() : nullptr;
}

void Navigator::SetViewSize(std::int32_t width, std::int32_t height)
{
    const Vector2i size = viewStrip->PreferredSize();
    // Puts the strip in the bottom right corner, edges inclusive: in an 800 x 600 view a 200 x 40
    // strip gets (600, 560, 799, 599). A view smaller than the strip gives a negative left or top
    // edge.
    viewStrip->SetBounds(Rectangle{width - size.x, height - size.y, width - 1, height - 1, true});
}

void Navigator::SetNavigationModes(NavigationMode none, NavigationMode shift, NavigationMode ctrl)
{
    modes[0] = none;
    modes[1] = shift;
    modes[2] = ctrl;
    // The strip is null until Create has assigned it; the modes are stored either way.
    if (viewStrip)
        viewStrip->GetNavigateButton()->SetImage(
            GetPicture(none == NavigationMode::FreeFlight ? Picture::NavigationOrtho : Picture::NavigationPan));
}

void Navigator::SetNavigationModes(bool freeFlightNavigation)
{
    if (freeFlightNavigation)
        SetNavigationModes(NavigationMode::FreeFlight, NavigationMode::Orbit, NavigationMode::LookAround);
    else
        SetNavigationModes(NavigationMode::Orbit, NavigationMode::FreeFlight, NavigationMode::LookAround);
}

// Values kept from an earlier extent (frameShown, visibleFaces) are dropped, and both strips are
// shown and updated with the new flags.
void Navigator::SetSelectionExtent(const Vector3f& min, const Vector3f& max, std::uint32_t flags)
{
    hasSelection = true;
    selectionMin = min;
    selectionMax = max;
    selectionFlags = flags;
    frameShown = false;
    visibleFaces = 0;
    editingStrip->Visible = 1;
    editingStrip->Update(flags);
    selectionStrip->Visible = 1;
    selectionStrip->Update(flags);
}

// The old extent stays in selectionMin and selectionMax, so hasSelection has to be checked before
// they are used. The flags are still stored, because the right button tests them even without a
// selection.
void Navigator::ClearSelection(std::uint32_t flags)
{
    hasSelection = false;
    selectionFlags = flags;
    frameShown = false;
    visibleFaces = 0;
    editingStrip->Visible = 0;
    selectionStrip->Visible = 0;
}

void Navigator::UpdateNavigationMode(int modifiers)
{
    const bool shift = (modifiers & Keys::Shift) != 0, ctrl = (modifiers & Keys::Ctrl) != 0;
    // Shift alone or Ctrl alone picks its own mode; neither, or both together, gives modes[0].
    mode = ctrl && !shift ? modes[2] : shift && !ctrl ? modes[1] : modes[0];
}

void Navigator::Record(Vector2i point)
{
    pressPosition = point;
    currentPosition = point;
    previousPosition = point;
    delta = {0, 0};
}

bool Navigator::OnMouse(Core::Windows::Window* window, Vector2i, int kind, Vector2i point, Vector2f wheel,
                        int modifiers)
{
    // Kinds outside this range are refused; those inside are reported as taken even when the
    // current state makes them do nothing.
    if (kind < Kinds::LeftDown || kind > Kinds::Wheel)
        return false;
    const Gx::RenderingConfiguration settings = Gx::RenderingConfiguration::Get();
    switch (kind)
    {
    case Kinds::LeftDown:
    case Kinds::LeftDoubleClick:
        if (state != State::Idle)
            break;
        Record(point);
        // Only a plain single press is offered to HitTestSelection, and a true result skips the
        // Pressed state here. With Shift or Ctrl the press goes straight to a selection, whose
        // mode is read at the release.
        if (kind == Kinds::LeftDown && (modifiers & (Keys::Shift | Keys::Ctrl)) == 0 && HitTestSelection(point))
            break;
        SetState(window, kind == Kinds::LeftDown ? State::Pressed : State::DoubleClicked, false);
        break;
    case Kinds::Move:
        previousPosition = currentPosition;
        currentPosition = point;
        delta = {currentPosition.x - previousPosition.x, currentPosition.y - previousPosition.y};
        // The positions above are updated in every state, but only these three pass the move on.
        // For zooming, moving up 5 pixels (delta.y = -5) gives +5, or -5 when inverted.
        if (state == State::Navigating)
            handler->Navigate(mode, delta.x, delta.y);
        else if (state == State::Zooming)
            handler->Zoom(mode, settings.invertZoom ? delta.y : -delta.y);
        else if (state == State::Focusing)
            handler->FocusAtPoint(currentPosition.x, currentPosition.y);
        break;
    case Kinds::LeftUp:
        previousPosition = currentPosition;
        currentPosition = point;
        if (state == State::Pressed || state == State::DoubleClicked)
        {
            // The rectangle ends at the last position recorded before the release. A press at
            // (100, 100), a move to (130, 110) and a release at (131, 110) select from (100, 100)
            // to (130, 110) with direction 1.
            const Vector2i last = previousPosition;
            const int dx = last.x - pressPosition.x, dy = last.y - pressPosition.y;
            const bool moved = std::abs(dx) >= ClickSlop || std::abs(dy) >= ClickSlop;
            // Within the slop both corners are the same point, so a slightly shaky click does not
            // become a small rectangle.
            const Vector2i first = moved ? pressPosition : last;
            // A double-click wins over the modifiers, and Shift wins over Ctrl.
            const int selectMode = state == State::DoubleClicked         ? 1
                                   : (modifiers & Keys::Shift) != 0 ? 2
                                   : (modifiers & Keys::Ctrl) != 0  ? 3
                                                                    : 0;
            const int direction = dx == 0 && dy == 0 ? 0 : std::abs(dx) > std::abs(dy) ? 1 : 2;
            handler->SelectInRectangle(first.x, first.y, last.x, last.y, selectMode, direction);
        }
        // Unlike the middle and right releases, a left release ends whatever state is running.
        if (state != State::Idle)
            SetState(window, State::Idle, false);
        break;
    case Kinds::MiddleDown:
        if (state != State::Idle)
            break;
        handler->BeginNavigation();
        SetState(window, State::Navigating, false);
        // Restarts the positions at the press, so the first move reports its distance from there:
        // from (50, 50) to (53, 49) gives (3, -1).
        Record(point);
        UpdateNavigationMode(modifiers);
        break;
    case Kinds::MiddleUp:
        if (state == State::Navigating || state == State::Zooming)
            SetState(window, State::Idle, false);
        break;
    case Kinds::RightDown:
        // BeginFocus is tested last, so the handler is asked only when idle and when the flags
        // offer focusing. If it declines, nothing has changed.
        if (state != State::Idle || (selectionFlags & FocusOffered) == 0 || !handler->BeginFocus())
            break;
        SetState(window, State::Focusing, false);
        Record(point);
        // Focuses at once, so a right click without any move also has an effect.
        handler->FocusAtPoint(point.x, point.y);
        break;
    case Kinds::RightUp:
        if (state == State::Focusing)
            SetState(window, State::Idle, false);
        break;
    case Kinds::Wheel: {
        if (state != State::Idle)
            break;
        // A wheel turn is a whole zoom gesture inside one event: begin, one step, and the end call
        // sent by the change back to idle.
        handler->BeginZoom();
        SetState(window, State::Zooming, false);
        Record(point);
        UpdateNavigationMode(modifiers);
        const float amount = wheel.y * (settings.invertZoom ? -WheelZoom : WheelZoom);
        // A notch of 2.0 gives 80, or -80 when inverted. Fractions are cut towards zero, so a turn
        // of 0.02 gives 0.8 and zooms by 0.
        handler->ZoomAtPoint(mode, point.x, point.y, static_cast<std::int32_t>(std::trunc(amount)));
        SetState(window, State::Idle, false);
        break;
    }
    default:
        break;
    }
    return true;
}

// The modifiers are stored even when the key is not taken. During a navigation or zoom, pressing
// or letting go of Shift or Ctrl changes the mode without a new press.
bool Navigator::OnKey(int key, bool, int modifiers)
{
    keyModifiers = modifiers;
    if ((state != State::Navigating && state != State::Zooming) || key != ShiftOrCtrlKey)
        return false;
    UpdateNavigationMode(modifiers);
    handler->Redraw();
    return true;
}

// Leaves the old state first, then sets up the next one. A change to the same state does nothing,
// so an end call is not sent twice. The handler gets its end call while the old state still
// stands, and a redraw once the new one is stored.
void Navigator::SetState(Core::Windows::Window* window, State next, bool fromButton)
{
    if (next == state)
        return;
    switch (state)
    {
    case State::Navigating:
        handler->EndNavigation();
        break;
    case State::Zooming:
        handler->EndZoom();
        break;
    case State::Focusing:
        handler->EndFocus();
        if (crossCursor)
        {
            Native::SetCursor(Native::Cursors::Arrow);
            crossCursor = false;
        }
        break;
    default:
        break;
    }
    // Without a usable window the state still changes, only without capture or lock.
    const bool valid = window != nullptr && window->IsValid();
    const auto grab = [&] {
        if (valid && !captured)
        {
            Native::SetCapture(window->handle);
            captured = true;
            Watch(window);
        }
    };
    switch (next)
    {
    case State::Idle:
        ReleaseCursor();
        break;
    case State::Pressed:
    case State::DoubleClicked:
        grab();
        break;
    case State::Navigating:
    case State::Zooming:
        // With fromButton set, the capture, the lock and the cursor's visibility are left as they
        // are.
        if (fromButton)
            break;
        grab();
        if (valid && !cursorLocked)
        {
            window->LockCursor();
            cursorLocked = true;
            Watch(window);
        }
        // The flag pairs each hide with a single show in ReleaseCursor.
        if (!cursorHidden)
        {
            Native::ShowCursor(false);
            cursorHidden = true;
        }
        break;
    case State::Focusing:
        grab();
        Native::SetCursor(Native::Cursors::Cross);
        crossCursor = true;
        break;
    }
    state = next;
    handler->Redraw();
}

// Keeps the navigator registered with one window at a time. The capture and the lock both call
// this, and the second call for the same window returns early. The window must not be null.
void Navigator::Watch(Core::Windows::Window* window)
{
    if (grabbed == window)
        return;
    if (grabbed != nullptr)
        grabbed->RemoveWatcher(this);
    grabbed = window;
    grabbed->AddWatcher(this);
}

void Navigator::ReleaseCursor()
{
    if (captured)
    {
        // The capture may have passed to another window meanwhile; releasing it then would take it
        // from that one.
        if (grabbed != nullptr && Native::GetCapture() == grabbed->handle)
            Native::ReleaseCapture();
        captured = false;
    }
    if (cursorLocked)
    {
        if (grabbed != nullptr)
            grabbed->UnlockCursor();
        cursorLocked = false;
    }
    if (cursorHidden)
    {
        Native::ShowCursor(true);
        cursorHidden = false;
    }
    // Comes last, because the steps above still need the grabbed window.
    if (grabbed != nullptr)
    {
        grabbed->RemoveWatcher(this);
        grabbed = nullptr;
    }
}

// A press that is pending when the focus goes ends without a selection, since only the left
// release calls SelectInRectangle.
void Navigator::WindowFocusLost(Core::Windows::Window& window)
{
    if (&window == grabbed && state != State::Idle)
        SetState(grabbed, State::Idle, false);
}

void Navigator::WindowDestroying(Core::Windows::Window& window)
{
    if (&window != grabbed)
        return;
    // Already off the window's list: only the state and the cursor remain to be ended.
    grabbed = nullptr;
    // With grabbed already null, ReleaseCursor can no longer reach the window, so its capture and
    // lock are given back here through this pointer.
    Core::Windows::Window* gone = &window;
    if (state != State::Idle)
    {
        captured = captured && Native::GetCapture() == gone->handle;
        if (captured)
            Native::ReleaseCapture();
        captured = false;
        if (cursorLocked)
            gone->UnlockCursor();
        cursorLocked = false;
        // Sends the handler its end call and shows a hidden cursor again; the capture and lock
        // flags are already cleared, so those steps are skipped.
        SetState(nullptr, State::Idle, false);
    }
}

} // namespace UI::Support
