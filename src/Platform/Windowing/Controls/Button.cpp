/*
 * Runs a push button as a message-driven control whose state per window sits in one registry.
 * ButtonProcedure passes that registry to the shared control procedure together with Paint and
 * ButtonMessage, and ButtonMessage first offers input to ButtonMouse and ButtonKey. These change
 * the state and ask for a repaint, and the drawing itself waits for the paint message. Mouse,
 * Space and the Click message all end in the same Clicked notice to the parent. RegisterButton has
 * to run before windows of this class can be created.
 */
#include "Platform/Windowing/Controls/ControlState.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include <algorithm>

namespace Platform::Windowing::Controls
{
namespace
{
namespace M = Windowing::Messages;
using Paint::Rect;

// The look and the held mouse button are kept apart because dragging off the button lifts it while
// the press is still under way; dragging back pushes it in again.
struct ButtonState
{
    bool pressedLook = false; // drawn pushed in
    bool mouseDown = false;   // the left button went down on the button and is held
    // Set by a Space press seen here, so a release whose press went to another window does not
    // click.
    bool spaceDown = false;
    bool focused = false;
    // Borrowed, not owned: the pointer comes from SetImage and is dereferenced at each paint and
    // measurement, so the caller must keep the bitmap alive while it is set.
    const Paint::Bitmap* image = nullptr;
    Rect margin{1, 1, 1, 1};
    bool shield = false;
};

Detail::Registry<ButtonState>& States()
{
    // Built on the first call, so it does not depend on the order in which other static objects
    // are set up.
    static Detail::Registry<ButtonState> states;
    return states;
}

// With a 40x13 caption, margins of 1 and no image the result is 42x15 plus 8, so 50x23. A 16x16
// image beside the caption gives 58x16 and thus 66x24; above it, 42x31 and thus 50x39. The 8
// pixels match Paint: 3 on each side, and 1 more for the frame of a default button.
Paint::Size IdealSize(WindowHandle window, const ButtonState& state)
{
    Paint::Size text = Paint::MeasureText(GetControlFont(window), GetWindowText(window));
    Paint::Size size;
    if (state.image)
    {
        // Image above the caption (top style) or before it.
        bool top = (GetStyle(window) & ButtonStyles::Top) != 0;
        int imageWidth = state.image->Width(), imageHeight = state.image->Height();
        int textWidth = text.width + state.margin.left + state.margin.right;
        int textHeight = text.height + state.margin.top + state.margin.bottom;
        size = top ? Paint::Size{std::max(imageWidth, textWidth), imageHeight + textHeight}
                   : Paint::Size{imageWidth + textWidth, std::max(imageHeight, textHeight)};
    }
    else
        size = Paint::Size{text.width + state.margin.left + state.margin.right,
                           text.height + state.margin.top + state.margin.bottom};
    // The edges and the focus frame around the content.
    size.width += 8;
    size.height += 8;
    return size;
}

void Paint(WindowHandle window, ButtonState& state)
{
    auto canvas = BeginPaint(window);
    if (!canvas)
        return;
    Rect client = GetClientRect(window);
    canvas->FillRect(client, Paint::SystemColor::ButtonFace);
    Rect edge = client;
    // The low four bits are compared as one value, so another button type that merely shares a bit
    // with DefaultPushButton gets no frame.
    bool isDefault = (GetStyle(window) & 0xF) == ButtonStyles::DefaultPushButton;
    if (isDefault)
    {
        canvas->FrameRect(edge, Paint::GetSystemColor(Paint::SystemColor::WindowFrame));
        // Moves everything drawn later inside the frame line, which the button edge would
        // otherwise paint over.
        edge = Rect{edge.left + 1, edge.top + 1, edge.right - 1, edge.bottom - 1};
    }
    Detail::DrawButtonEdge(*canvas, edge, state.pressedLook);
    int shift = state.pressedLook ? 1 : 0;
    // The shift is added to all four sides, so pressed content moves but keeps its size: a plain
    // 75x23 button has content 3,3 to 72,20, and 4,4 to 73,21 when pressed.
    Rect content{edge.left + 3 + shift, edge.top + 3 + shift, edge.right - 3 + shift, edge.bottom - 3 + shift};
    canvas->SelectFont(GetControlFont(window));
    canvas->SetTextColor(Paint::GetSystemColor(IsWindowEnabled(window) ? Paint::SystemColor::ButtonText
                                                                        : Paint::SystemColor::GrayText));
    std::string caption = GetWindowText(window);
    if (state.shield)
    {
        // A small shield before the caption.
        Rect shield{content.left + 2, content.top + content.Height() / 2 - 6, content.left + 12,
                    content.top + content.Height() / 2 + 6};
        canvas->FillRect(shield, 0x1F5FBF);
        canvas->FillRect(Rect{shield.left + 5, shield.top, shield.right, shield.top + 6}, 0xF2C200);
        // The shield covers 2 to 12 from the left; starting the content at 14 keeps image and
        // caption clear of it.
        content.left += 14;
    }
    if (state.image)
    {
        bool top = (GetStyle(window) & ButtonStyles::Top) != 0;
        int w = state.image->Width(), h = state.image->Height();
        Paint::Size text = canvas->MeasureText(caption);
        Rect imageRect;
        Rect textRect;
        if (top)
        {
            // Image and caption are centred as one block, and an empty caption adds no height. For
            // a content height of 60, an image of 32, text of 13 and margins of 1 the total is 47,
            // so the image starts 6 below the top. When the block is too tall, max keeps its top
            // at the content's top.
            int total = h + (caption.empty() ? 0 : text.height + state.margin.top + state.margin.bottom);
            int y = content.top + std::max(0, (content.Height() - total) / 2);
            int x = content.left + (content.Width() - w) / 2;
            imageRect = Rect{x, y, x + w, y + h};
            textRect = Rect{content.left + state.margin.left, y + h + state.margin.top,
                            content.right - state.margin.right, content.bottom};
            canvas->DrawText(caption, textRect, Paint::TextFlags::Center | Paint::TextFlags::SingleLine);
        }
        else
        {
            int y = content.top + (content.Height() - h) / 2;
            imageRect = Rect{content.left, y, content.left + w, y + h};
            textRect = Rect{imageRect.right + state.margin.left, content.top, content.right - state.margin.right,
                            content.bottom};
            canvas->DrawText(caption, textRect, Paint::TextFlags::VerticalCenter | Paint::TextFlags::SingleLine);
        }
        // Held in a local so that the pointer handed to AlphaBlend stays valid during the call.
        std::vector<std::uint32_t> pixels = state.image->Pixels();
        canvas->AlphaBlend(pixels.data(), w, h, false, imageRect);
    }
    else
    {
        Rect textRect = content;
        canvas->DrawText(caption, textRect,
                         Paint::TextFlags::Center | Paint::TextFlags::VerticalCenter | Paint::TextFlags::SingleLine);
    }
    // Measured from the edge, not from the shifted content, so the focus frame stays put while the
    // button is pressed.
    if (state.focused)
        canvas->DrawFocusRect(Rect{edge.left + 3, edge.top + 3, edge.right - 3, edge.bottom - 3});
}

// Returns early when nothing changes, so mouse moves during a press cause a repaint only on
// crossing the border. No erase is asked for, since Paint fills the whole client area.
void SetPressedLook(WindowHandle window, ButtonState& state, bool pressed)
{
    if (state.pressedLook == pressed)
        return;
    state.pressedLook = pressed;
    InvalidateRect(window, nullptr, false);
}

// The left button pushes the button while it is held over it and clicks it when released there.
bool ButtonMouse(WindowHandle window, ButtonState& state, const MouseEvent& mouse)
{
    if (mouse.Pressed(MouseButton::Left))
    {
        state.mouseDown = true;
        // With the capture, moves and the release still arrive here when the pointer has left the
        // button, which the inside tests below rely on.
        SetCapture(window);
        SetFocus(window);
        SetPressedLook(window, state, true);
        return true;
    }
    if (mouse.kind == MouseEvent::Kind::Move)
    {
        if (state.mouseDown)
            SetPressedLook(window, state, GetClientRect(window).Contains(mouse.x, mouse.y));
        return true;
    }
    if (!mouse.Released(MouseButton::Left))
        return false;
    // A release without a press that began here is consumed but does not click.
    if (!state.mouseDown)
        return true;
    state.mouseDown = false;
    if (GetCapture() == window)
        ReleaseCapture();
    bool inside = GetClientRect(window).Contains(mouse.x, mouse.y);
    // Press, capture and look are put back before the parent is told, so a handler of Clicked
    // finds the button at rest.
    SetPressedLook(window, state, false);
    if (inside)
        Detail::NotifyParent(window, ButtonNotifications::Clicked);
    return true;
}

// Space pushes the button while it is down and clicks it when it goes up.
bool ButtonKey(WindowHandle window, ButtonState& state, const KeyEvent& key)
{
    if (key.key != Windowing::Keys::Space)
        return false;
    // Auto-repeated presses are left out, so holding Space pushes the button once.
    if (key.kind == KeyEvent::Kind::Down && !key.repeat)
    {
        state.spaceDown = true;
        SetPressedLook(window, state, true);
        return true;
    }
    if (key.kind == KeyEvent::Kind::Up && state.spaceDown)
    {
        state.spaceDown = false;
        SetPressedLook(window, state, false);
        Detail::NotifyParent(window, ButtonNotifications::Clicked);
        return true;
    }
    return false;
}

// The messages that are the control's own (the common ones are answered before).
std::intptr_t ButtonMessage(WindowHandle window, ButtonState& state, std::uint32_t message, std::uintptr_t wParam,
                            std::intptr_t lParam)
{
    // An empty result means that neither handler took the message, and it goes on to the switch.
    if (auto input = Detail::AnswerInput(window, state, message, wParam, lParam, ButtonMouse, ButtonKey))
        return *input;
    switch (message)
    {
    case M::SetFocus:
        state.focused = true;
        InvalidateRect(window, nullptr, false);
        return 0;
    case M::KillFocus:
        state.focused = false;
        // A held Space is forgotten with the focus, so letting it go later does not click.
        state.spaceDown = false;
        SetPressedLook(window, state, false);
        return 0;
    case M::GetDialogCode:
        return 0x2000; // a push button
    case ButtonMessages::Click:
        Detail::NotifyParent(window, ButtonNotifications::Clicked);
        return 0;
    case ButtonMessages::GetState:
        return (state.pressedLook ? ButtonPushedState : 0) | (state.focused ? ButtonFocusState : 0);
    case ButtonMessages::SetState:
        // Changes the look alone; mouseDown stays as it is, so no click follows from this message.
        SetPressedLook(window, state, wParam != 0);
        return 0;
    case ButtonMessages::SetImage: {
        // The earlier pointer goes back to the caller, which still owns that bitmap. Zero in
        // lParam takes the image away.
        const Paint::Bitmap* previous = state.image;
        state.image = reinterpret_cast<const Paint::Bitmap*>(lParam);
        InvalidateRect(window, nullptr, true);
        return reinterpret_cast<std::intptr_t>(previous);
    }
    case ButtonMessages::GetImage:
        return reinterpret_cast<std::intptr_t>(state.image);
    // The margins are copied, so the caller's Rect is needed only during the call; zero leaves
    // them unchanged.
    case ButtonMessages::SetTextMargin:
        if (lParam)
            state.margin = *reinterpret_cast<const Rect*>(lParam);
        return 1;
    case ButtonMessages::GetIdealSize:
        if (lParam)
            *reinterpret_cast<Paint::Size*>(lParam) = IdealSize(window, state);
        return 1;
    case ButtonMessages::SetShield:
        state.shield = lParam != 0;
        InvalidateRect(window, nullptr, true);
        return 1;
    default: break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

std::intptr_t ButtonProcedure(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    return Detail::RunCommonProcedure(States(), window, message, wParam, lParam, Paint, ButtonMessage);
}
} // namespace

namespace Detail
{
void RegisterButton()
{
    RegisterControlClass(ClassNames::Button, ButtonProcedure);
}
} // namespace Detail
} // namespace Platform::Windowing::Controls
