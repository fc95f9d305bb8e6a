#pragma once

// Mouse and keyboard input: the messages that carry it and the typed events they hold. Whatever makes input (the
// scripted input of Input.h, which the X11 backend feeds too) encodes it here, and every procedure that reads it
// decodes the message here, once: a procedure switches on the event's kind and reads its fields, never wParam and
// lParam.

#include "Platform/Windowing/Message.h"

#include <cstdint>
#include <optional>

namespace Platform::Windowing
{

// The input message numbers.
namespace Messages
{
constexpr std::uint32_t NonClientMouseMove = 0x00A0;
constexpr std::uint32_t NonClientLeftButtonDown = 0x00A1;
constexpr std::uint32_t NonClientLeftButtonUp = 0x00A2;
constexpr std::uint32_t KeyDown = 0x0100;
constexpr std::uint32_t KeyUp = 0x0101;
constexpr std::uint32_t Char = 0x0102;
constexpr std::uint32_t MouseMove = 0x0200;
constexpr std::uint32_t LeftButtonDown = 0x0201;
constexpr std::uint32_t LeftButtonUp = 0x0202;
constexpr std::uint32_t LeftButtonDoubleClick = 0x0203;
constexpr std::uint32_t RightButtonDown = 0x0204;
constexpr std::uint32_t RightButtonUp = 0x0205;
constexpr std::uint32_t RightButtonDoubleClick = 0x0206;
constexpr std::uint32_t MiddleButtonDown = 0x0207;
constexpr std::uint32_t MiddleButtonUp = 0x0208;
constexpr std::uint32_t MiddleButtonDoubleClick = 0x0209;
constexpr std::uint32_t MouseWheel = 0x020A;
} // namespace Messages

// Points in lParam: x in the low 16 bits, y in the high 16 bits, each signed. The mouse messages carry their point
// so (decode it through MouseEvent); so do the other messages with a point or a size (Move, Size, ContextMenu).
constexpr std::intptr_t MakePoint(int x, int y)
{
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) |
                                      static_cast<std::uint32_t>(x & 0xFFFF));
}
constexpr int PointX(std::intptr_t lParam)
{
    return static_cast<std::int16_t>(lParam & 0xFFFF);
}
constexpr int PointY(std::intptr_t lParam)
{
    return static_cast<std::int16_t>((lParam >> 16) & 0xFFFF);
}

// Key state bits of the client mouse messages (wParam; the low 16 bits of the wheel's).
namespace MouseKeys
{
constexpr std::uintptr_t Left = 0x1;
constexpr std::uintptr_t Right = 0x2;
constexpr std::uintptr_t Shift = 0x4;
constexpr std::uintptr_t Control = 0x8;
constexpr std::uintptr_t Middle = 0x10;
} // namespace MouseKeys

// Virtual key codes.
namespace Keys
{
constexpr int Back = 0x08;
constexpr int Tab = 0x09;
constexpr int Return = 0x0D;
constexpr int Shift = 0x10;
constexpr int Control = 0x11;
constexpr int Alt = 0x12;
constexpr int Escape = 0x1B;
constexpr int Space = 0x20;
constexpr int Left = 0x25;
constexpr int Up = 0x26;
constexpr int Right = 0x27;
constexpr int Down = 0x28;
constexpr int Delete = 0x2E;
constexpr int F1 = 0x70;
constexpr int F12 = 0x7B;
} // namespace Keys

// The bit of a key message's lParam that marks an auto-repeat.
constexpr std::intptr_t KeyRepeatBit = 1 << 30;
// A key-down posted by the input layer records the Shift and Control state of the moment it was queued, so that
// the character TranslateMessage makes from it does not depend on keys released since.
constexpr std::intptr_t KeyModifiersRecordedBit = 1 << 25;
constexpr std::intptr_t KeyShiftBit = 1 << 26;
constexpr std::intptr_t KeyControlBit = 1 << 27;

enum class MouseButton : std::uint8_t
{
    None,
    Left,
    Middle,
    Right
};

// One mouse message.
// - The point is signed: a window that holds the capture hears the pointer left of and above itself as negative
//   coordinates. It is the client point of the window the message is for, except for the wheel and the non-client
//   messages, which carry the screen point. Each coordinate travels in 16 bits (-32768 .. 32767).
// - The button is the one pressed, released or double-clicked; None for moves and wheel turns.
// - The held buttons, Shift and Control are as the input layer saw them when it queued the message (after a press,
//   its button is held). Non-client messages carry none of these (all false); they carry the part of the frame
//   that was hit instead.
// - The wheel delta is in 1/120 notches, positive away from the user.
struct MouseEvent
{
    enum class Kind : std::uint8_t
    {
        Move,
        Down,
        Up,
        DoubleClick,
        Wheel
    };

    Kind kind = Kind::Move;
    MouseButton button = MouseButton::None;
    int x = 0;
    int y = 0;
    bool leftHeld = false;
    bool middleHeld = false;
    bool rightHeld = false;
    bool shift = false;
    bool control = false;
    int wheelDelta = 0;
    // A move, or a left press or release, outside the client area (the frame, its scroll bars, the menu bar), and
    // the part of the frame that was hit.
    bool nonClient = false;
    std::uintptr_t frameHit = 0;

    // The event of a mouse message; none for every other message.
    static std::optional<MouseEvent> Decode(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
    static std::optional<MouseEvent> Decode(const Message& message)
    {
        return Decode(message.message, message.wParam, message.lParam);
    }
    // The message that carries the event to the window; Decode gives the event back. An event no message carries
    // (a non-client event of another button than the left, a non-client wheel or double click) is the Null message.
    Message Encode(WindowHandle window) const;
    // Whether the event is a press (Down or DoubleClick) or release of the button.
    bool Pressed(MouseButton which) const
    {
        return button == which && (kind == Kind::Down || kind == Kind::DoubleClick);
    }
    bool Released(MouseButton which) const { return button == which && kind == Kind::Up; }
};

// One key message: a key going down (or repeating) or up, or a typed character.
// - The key is the virtual key code (Keys) of Down and Up, 0 for a Character; the character is the UTF-16 unit of
//   a Character (control characters included: Return is '\r', Backspace '\b', Ctrl+A 1), 0 for Down and Up.
// - Repeat marks a Down of a key that was down already (the auto-repeat); a key-up or a character is never one.
// - Shift and Control: when the message records them (the key-downs of the input layer and the characters
//   TranslateMessage makes from them), as they were when the key was queued, so that a key handled late still
//   reads the modifiers it was pressed with; otherwise (key-ups, keys a program sends) as they are at decoding.
//   Recorded says which.
struct KeyEvent
{
    enum class Kind : std::uint8_t
    {
        Down,
        Up,
        Character
    };

    Kind kind = Kind::Down;
    int key = 0;
    char16_t character = 0;
    bool repeat = false;
    bool recorded = false;
    bool shift = false;
    bool control = false;

    // The event of a key or character message; none for every other message.
    static std::optional<KeyEvent> Decode(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
    static std::optional<KeyEvent> Decode(const Message& message)
    {
        return Decode(message.message, message.wParam, message.lParam);
    }
    // The message that carries the event to the window; Decode gives the event back. Shift and Control travel only
    // when recorded.
    Message Encode(WindowHandle window) const;
    // The key of a Down or Up, the character of a Character: the code the dialog keys (Tab, Return, Escape) are
    // known by in both.
    int Code() const { return kind == Kind::Character ? static_cast<int>(character) : key; }
};

} // namespace Platform::Windowing
