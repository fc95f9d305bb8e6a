/*
 * Converts mouse and key events to window messages and back, so that both directions agree on the
 * bit layout. Encode packs an event's fields into wParam and lParam; Decode picks the event kind
 * from the message number and unpacks them, or returns nothing for other messages. Client button
 * messages go through one table that both directions search. Key events carry modifiers only when
 * marked as recorded; otherwise decoding asks for the live key state, so the result then depends
 * on when it runs.
 */
#include "Platform/Windowing/InputEvents.h"

#include "Platform/Windowing/Window.h"

namespace Platform::Windowing
{
namespace
{
// The wheel's wParam: the delta in the high 16 bits (signed), the key state in the low ones.
constexpr int WheelDeltaOf(std::uintptr_t wParam)
{
    // The 16-bit cast restores the sign: a high half of 0xFF88 becomes -120, not 65416.
    return static_cast<std::int16_t>((wParam >> 16) & 0xFFFF);
}

// Left held with Shift gives 0x1 | 0x4 = 0x5. ReadKeyState is the inverse and must cover the same
// five flags.
std::uintptr_t KeyStateOf(const MouseEvent& event)
{
    return (event.leftHeld ? MouseKeys::Left : 0) | (event.middleHeld ? MouseKeys::Middle : 0) |
           (event.rightHeld ? MouseKeys::Right : 0) | (event.shift ? MouseKeys::Shift : 0) |
           (event.control ? MouseKeys::Control : 0);
}

void ReadKeyState(MouseEvent& event, std::uintptr_t keys)
{
    event.leftHeld = (keys & MouseKeys::Left) != 0;
    event.middleHeld = (keys & MouseKeys::Middle) != 0;
    event.rightHeld = (keys & MouseKeys::Right) != 0;
    event.shift = (keys & MouseKeys::Shift) != 0;
    event.control = (keys & MouseKeys::Control) != 0;
}

struct ButtonMessage
{
    std::uint32_t message;
    MouseEvent::Kind kind;
    MouseButton button;
};
// Each message and each pair of kind and button appears once, so a search in either direction has
// at most one match. A new button message needs a row here to work both ways.
constexpr ButtonMessage ButtonMessages[] = {
    {Messages::LeftButtonDown, MouseEvent::Kind::Down, MouseButton::Left},
    {Messages::LeftButtonUp, MouseEvent::Kind::Up, MouseButton::Left},
    {Messages::LeftButtonDoubleClick, MouseEvent::Kind::DoubleClick, MouseButton::Left},
    {Messages::RightButtonDown, MouseEvent::Kind::Down, MouseButton::Right},
    {Messages::RightButtonUp, MouseEvent::Kind::Up, MouseButton::Right},
    {Messages::RightButtonDoubleClick, MouseEvent::Kind::DoubleClick, MouseButton::Right},
    {Messages::MiddleButtonDown, MouseEvent::Kind::Down, MouseButton::Middle},
    {Messages::MiddleButtonUp, MouseEvent::Kind::Up, MouseButton::Middle},
    {Messages::MiddleButtonDoubleClick, MouseEvent::Kind::DoubleClick, MouseButton::Middle},
};

// The low bit of every key message (one key stroke), and the bit of a key-up (the key goes up).
constexpr std::intptr_t KeyStrokeBit = 1;
// Widening before the shift keeps this a single bit, 0x80000000, where intptr_t has 64 bits; a
// negative 32-bit value would fill the upper half when converted.
constexpr std::intptr_t KeyGoesUpBit = std::intptr_t(1) << 31;
} // namespace

std::optional<MouseEvent> MouseEvent::Decode(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    MouseEvent event;
    // Read before the message is known to be a mouse message; for others the event is discarded.
    event.x = PointX(lParam);
    event.y = PointY(lParam);
    switch (message)
    {
    case Messages::MouseMove:
        // Kind and button keep their defaults, Move and None, which already describe a move.
        ReadKeyState(event, wParam);
        return event;
    case Messages::MouseWheel:
        event.kind = Kind::Wheel;
        event.wheelDelta = WheelDeltaOf(wParam);
        ReadKeyState(event, wParam & 0xFFFF);
        return event;
    case Messages::NonClientMouseMove:
    case Messages::NonClientLeftButtonDown:
    case Messages::NonClientLeftButtonUp:
        event.nonClient = true;
        // Here wParam holds the frame part rather than key state, so the held flags stay false.
        event.frameHit = wParam;
        if (message != Messages::NonClientMouseMove)
        {
            event.kind = message == Messages::NonClientLeftButtonDown ? Kind::Down : Kind::Up;
            event.button = MouseButton::Left;
        }
        return event;
    default:
        break;
    }
    for (const ButtonMessage& row : ButtonMessages)
        if (row.message == message)
        {
            event.kind = row.kind;
            event.button = row.button;
            ReadKeyState(event, wParam);
            return event;
        }
    return std::nullopt;
}

Message MouseEvent::Encode(WindowHandle window) const
{
    // Null stays in place when no case below matches the event. The point keeps 16 bits per
    // coordinate: -5 travels as 0xFFFB and returns as -5, but 40000 would return as -25536.
    Message encoded{window, Messages::Null, 0, MakePoint(x, y)};
    if (nonClient)
    {
        encoded.wParam = frameHit;
        if (kind == Kind::Move)
            encoded.message = Messages::NonClientMouseMove;
        else if (button == MouseButton::Left && kind == Kind::Down)
            encoded.message = Messages::NonClientLeftButtonDown;
        else if (button == MouseButton::Left && kind == Kind::Up)
            encoded.message = Messages::NonClientLeftButtonUp;
        return encoded;
    }
    encoded.wParam = KeyStateOf(*this);
    if (kind == Kind::Move)
        encoded.message = Messages::MouseMove;
    else if (kind == Kind::Wheel)
    {
        encoded.message = Messages::MouseWheel;
        // Narrowing to 16 unsigned bits first stops a negative delta from spreading its sign: -120
        // becomes 0xFF88, then 0xFF880000, with the key state left intact in the low half.
        encoded.wParam |= static_cast<std::uintptr_t>(static_cast<std::uint16_t>(wheelDelta)) << 16;
    }
    else
        for (const ButtonMessage& row : ButtonMessages)
            if (row.kind == kind && row.button == button)
                encoded.message = row.message;
    return encoded;
}

std::optional<KeyEvent> KeyEvent::Decode(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    KeyEvent event;
    switch (message)
    {
    case Messages::KeyDown:
        event.key = static_cast<int>(wParam);
        // Read for key-downs only. A key-up also has this bit set, where it means the key was down
        // before.
        event.repeat = (lParam & KeyRepeatBit) != 0;
        break;
    case Messages::KeyUp:
        event.kind = Kind::Up;
        event.key = static_cast<int>(wParam);
        break;
    case Messages::Char:
        event.kind = Kind::Character;
        event.character = static_cast<char16_t>(wParam);
        break;
    default:
        return std::nullopt;
    }
    // A key-up never counts as recorded, whatever its bits say, so its modifiers come from the
    // live key state.
    event.recorded = message != Messages::KeyUp && (lParam & KeyModifiersRecordedBit) != 0;
    event.shift = event.recorded ? (lParam & KeyShiftBit) != 0 : IsKeyDown(Keys::Shift);
    event.control = event.recorded ? (lParam & KeyControlBit) != 0 : IsKeyDown(Keys::Control);
    return event;
}

Message KeyEvent::Encode(WindowHandle window) const
{
    Message encoded{window, Messages::Null, 0, KeyStrokeBit};
    if (kind == Kind::Up)
    {
        // A key-up's key was down before, and goes up.
        encoded.message = Messages::KeyUp;
        encoded.wParam = static_cast<std::uintptr_t>(key);
        // Together with the stroke bit this gives 0xC0000001 in the low 32 bits. Returning here
        // leaves out the modifier bits, even if the event is marked as recorded.
        encoded.lParam |= KeyRepeatBit | KeyGoesUpBit;
        return encoded;
    }
    encoded.message = kind == Kind::Down ? Messages::KeyDown : Messages::Char;
    encoded.wParam = kind == Kind::Down ? static_cast<std::uintptr_t>(key) : static_cast<std::uintptr_t>(character);
    if (kind == Kind::Down && repeat)
        encoded.lParam |= KeyRepeatBit;
    // The marker bit tells a recorded "not held" from "unknown". A first key-down with Control
    // held gives 0x1 | 0x02000000 | 0x08000000 = 0x0A000001.
    if (recorded)
        encoded.lParam |= KeyModifiersRecordedBit | (shift ? KeyShiftBit : 0) | (control ? KeyControlBit : 0);
    return encoded;
}

} // namespace Platform::Windowing
