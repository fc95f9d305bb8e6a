/*
 * Checks that mouse and key events survive being packed into a window message and unpacked again.
 * The table of mouse cases is encoded, compared with the expected message number, decoded and
 * compared field by field. Further tests build wParam and lParam by hand, which pins the layout
 * itself: a round trip alone would also pass if both directions shared the same mistake. The key
 * tests separate modifiers recorded in the message from those read from the keyboard state at
 * decoding.
 */
#include "Platform/Windowing/InputEvents.h"

#include "Platform/Windowing/Input.h"
#include "Platform/Windowing/Window.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace Platform::Windowing;

namespace
{
using Kind = MouseEvent::Kind;

// Modifiers, held buttons, wheel delta and frame fields keep their defaults; a case that needs
// them sets them afterwards.
MouseEvent Mouse(Kind kind, MouseButton button, int x, int y)
{
    MouseEvent event;
    event.kind = kind;
    event.button = button;
    event.x = x;
    event.y = y;
    return event;
}

struct MouseCase
{
    const char* name;
    MouseEvent event;
    std::uint32_t message;
};

// GoogleTest finds this overload through the namespace of MouseCase and prints the name for a
// failing case instead of the raw bytes of the struct.
void PrintTo(const MouseCase& row, std::ostream* os)
{
    *os << row.name;
}

std::vector<MouseCase> MouseCases()
{
    std::vector<MouseCase> rows;
    rows.push_back({"a move with Shift and the left button held", Mouse(Kind::Move, MouseButton::None, 12, 34),
                    Messages::MouseMove});
    // back() is asked for again at each change and means the row just added. A reference kept over
    // a push_back could dangle when the vector grows.
    rows.back().event.shift = true;
    rows.back().event.leftHeld = true;
    // Negative positions occur when a drag leaves the window. Packed into 16 bits, -5 is 0xFFFB
    // and must not come back as 65531.
    rows.push_back({"a left release above and left of the window", Mouse(Kind::Up, MouseButton::Left, -5, -5),
                    Messages::LeftButtonUp});
    rows.push_back(
        {"a left double click", Mouse(Kind::DoubleClick, MouseButton::Left, 0, 0), Messages::LeftButtonDoubleClick});
    rows.push_back(
        {"a middle press with Control", Mouse(Kind::Down, MouseButton::Middle, 300, -1), Messages::MiddleButtonDown});
    rows.back().event.control = true;
    rows.back().event.middleHeld = true;
    // These are the smallest and largest values a signed 16 bit coordinate can hold.
    rows.push_back({"a right release far off the window", Mouse(Kind::Up, MouseButton::Right, -32768, 32767),
                    Messages::RightButtonUp});
    rows.push_back(
        {"a right double click", Mouse(Kind::DoubleClick, MouseButton::Right, 7, 8), Messages::RightButtonDoubleClick});
    rows.push_back({"a wheel turn towards the user with every button held",
                    Mouse(Kind::Wheel, MouseButton::None, -20, 900), Messages::MouseWheel});
    // Two notches of 120 towards the user. The negative delta shares wParam with the key flags,
    // and all five are set here, so a spill between the halves would show.
    rows.back().event.wheelDelta = -240;
    rows.back().event.leftHeld = rows.back().event.middleHeld = rows.back().event.rightHeld = true;
    rows.back().event.shift = rows.back().event.control = true;
    rows.push_back({"a press on the frame's vertical bar", Mouse(Kind::Down, MouseButton::Left, -3, 40),
                    Messages::NonClientLeftButtonDown});
    rows.back().event.nonClient = true;
    rows.back().event.frameHit = 7;
    rows.push_back(
        {"a move over the frame", Mouse(Kind::Move, MouseButton::None, 10, -10), Messages::NonClientMouseMove});
    // frameHit keeps its default in this case and has to come back as that same value.
    rows.back().event.nonClient = true;
    rows.push_back(
        {"a release over the frame", Mouse(Kind::Up, MouseButton::Left, 1, 2), Messages::NonClientLeftButtonUp});
    rows.back().event.nonClient = true;
    rows.back().event.frameHit = 6;
    return rows;
}

class MouseMessages : public ::testing::TestWithParam<MouseCase>
{
};

// Compares field by field so that a failure names the field. A field added to MouseEvent goes
// unchecked until it gets a line here.
void ExpectSame(const MouseEvent& got, const MouseEvent& wanted)
{
    EXPECT_EQ(got.kind, wanted.kind);
    EXPECT_EQ(got.button, wanted.button);
    EXPECT_EQ(got.x, wanted.x);
    EXPECT_EQ(got.y, wanted.y);
    EXPECT_EQ(got.leftHeld, wanted.leftHeld);
    EXPECT_EQ(got.middleHeld, wanted.middleHeld);
    EXPECT_EQ(got.rightHeld, wanted.rightHeld);
    EXPECT_EQ(got.shift, wanted.shift);
    EXPECT_EQ(got.control, wanted.control);
    EXPECT_EQ(got.wheelDelta, wanted.wheelDelta);
    EXPECT_EQ(got.nonClient, wanted.nonClient);
    EXPECT_EQ(got.frameHit, wanted.frameHit);
}
} // namespace

TEST_P(MouseMessages, TravelInTheirMessageAndComeBackWhole)
{
    const MouseCase& row = GetParam();
    // The handle 42 is just a number to carry along; no window has to exist for encoding.
    const Message message = row.event.Encode(42);
    EXPECT_EQ(message.window, 42u);
    EXPECT_EQ(message.message, row.message);
    std::optional<MouseEvent> decoded = MouseEvent::Decode(message);
    // The optional is dereferenced next, so an empty one has to end the test here.
    ASSERT_TRUE(decoded.has_value());
    ExpectSame(*decoded, row.event);
    // No message may be claimed by both decoders, or code that tries one after the other would
    // handle it twice.
    EXPECT_FALSE(KeyEvent::Decode(message).has_value());
}

INSTANTIATE_TEST_SUITE_P(InputEvents, MouseMessages, ::testing::ValuesIn(MouseCases()));

// The layout the messages have always had: what a program sends by hand decodes as it meant it.
TEST(InputEvents, MouseMessagesReadTheirPointSignedAndTheirKeysFromWParam)
{
    std::optional<MouseEvent> up =
        MouseEvent::Decode(Messages::LeftButtonUp, MouseKeys::Shift | MouseKeys::Right, MakePoint(-5, -7));
    ASSERT_TRUE(up.has_value());
    EXPECT_EQ(up->kind, Kind::Up);
    // The button comes from the message number, while wParam tells which buttons are held. That is
    // why a left release can report the right button as held and the left one as not.
    EXPECT_EQ(up->button, MouseButton::Left);
    EXPECT_EQ(up->x, -5);
    EXPECT_EQ(up->y, -7);
    EXPECT_TRUE(up->shift);
    EXPECT_TRUE(up->rightHeld);
    EXPECT_FALSE(up->leftHeld);
    EXPECT_TRUE(up->Released(MouseButton::Left));
    EXPECT_FALSE(up->Pressed(MouseButton::Left));

    // The wheel: the delta in the high 16 bits of wParam, signed; the key state in the low ones.
    std::optional<MouseEvent> wheel = MouseEvent::Decode(
        Messages::MouseWheel, (std::uintptr_t(std::uint16_t(-120)) << 16) | MouseKeys::Control, MakePoint(800, 600));
    ASSERT_TRUE(wheel.has_value());
    EXPECT_EQ(wheel->kind, Kind::Wheel);
    // As 16 bits, -120 is 0xFF88. Read without its sign it would come back as 65416.
    EXPECT_EQ(wheel->wheelDelta, -120);
    EXPECT_TRUE(wheel->control);
    EXPECT_EQ(wheel->x, 800);

    // Messages of other kinds give an empty result and not an event with default fields.
    for (std::uint32_t other : {Messages::Paint, Messages::KeyDown, Messages::Char, Messages::ContextMenu})
        EXPECT_FALSE(MouseEvent::Decode(other, 0, 0).has_value()) << other;
    // A non-client event no message carries is the Null message.
    MouseEvent rightOnFrame = Mouse(Kind::Down, MouseButton::Right, 0, 0);
    rightOnFrame.nonClient = true;
    EXPECT_EQ(rightOnFrame.Encode(1).message, Messages::Null);
}

TEST(InputEvents, KeysKeepTheirCodeRepeatAndRecordedModifiers)
{
    struct Row
    {
        KeyEvent event;
        std::uint32_t message;
    };
    KeyEvent down;
    down.key = 'Q';
    down.repeat = true;
    down.recorded = true;
    down.shift = true;
    // Copied from the first event and then turned round: Control without Shift, no repeat. A
    // decoder that mixed up the two modifiers would fail on both rows.
    KeyEvent control = down;
    control.repeat = false;
    control.shift = false;
    control.control = true;
    KeyEvent typed;
    typed.kind = KeyEvent::Kind::Character;
    // A character outside ASCII: kept in a signed 8 bit type, 0xE9 would turn into a negative
    // number.
    typed.character = u'\u00E9';
    typed.recorded = true;
    typed.shift = true;
    for (const Row& row : {Row{down, Messages::KeyDown}, Row{control, Messages::KeyDown}, Row{typed, Messages::Char}})
    {
        const Message message = row.event.Encode(9);
        EXPECT_EQ(message.message, row.message);
        std::optional<KeyEvent> decoded = KeyEvent::Decode(message);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->kind, row.event.kind);
        EXPECT_EQ(decoded->key, row.event.key);
        EXPECT_EQ(decoded->character, row.event.character);
        EXPECT_EQ(decoded->repeat, row.event.repeat);
        // This test presses no key, so the modifiers compared below have to come from the message
        // and not from the keyboard state.
        EXPECT_TRUE(decoded->recorded);
        EXPECT_EQ(decoded->shift, row.event.shift);
        EXPECT_EQ(decoded->control, row.event.control);
        EXPECT_FALSE(MouseEvent::Decode(message).has_value());
    }
    // Code gives the character for a typed event and the key for a key event.
    EXPECT_EQ(typed.Code(), 0xE9);
    EXPECT_EQ(down.Code(), 'Q');
}

// A key message that records no modifiers (a key-up, one a program sends) reads them as they are when it is decoded.
TEST(InputEvents, UnrecordedModifiersAreReadWhenDecoded)
{
    // The recorded flag is not set, so the message carries no modifiers and the same message may
    // decode differently later.
    KeyEvent up;
    up.kind = KeyEvent::Kind::Up;
    up.key = Keys::Escape;
    const Message message = up.Encode(3);
    EXPECT_EQ(message.message, Messages::KeyUp);
    EXPECT_TRUE(message.lParam & KeyRepeatBit) << "a key-up's key was down before";

    // The same key-up is decoded once with Shift down and once after its release; the two results
    // have to differ in shift alone.
    Input::KeyDown(Keys::Shift);
    std::optional<KeyEvent> held = KeyEvent::Decode(message);
    // An lParam of 0 is what a program might send by hand: neither the repeat bit nor recorded
    // modifiers.
    std::optional<KeyEvent> sent = KeyEvent::Decode(Messages::KeyDown, 'X', 0);
    // Released before the ASSERT below, which leaves the test on failure and would otherwise leave
    // Shift down for later tests.
    Input::KeyUp(Keys::Shift);
    std::optional<KeyEvent> released = KeyEvent::Decode(message);

    ASSERT_TRUE(held && sent && released);
    EXPECT_EQ(held->kind, KeyEvent::Kind::Up);
    EXPECT_EQ(held->key, Keys::Escape);
    // The repeat bit is set in the encoded message, as checked above, yet decoding a key-up must
    // not turn it into a repeat.
    EXPECT_FALSE(held->repeat) << "only a key-down repeats";
    EXPECT_FALSE(held->recorded);
    EXPECT_TRUE(held->shift);
    EXPECT_TRUE(sent->shift);
    EXPECT_FALSE(sent->repeat);
    EXPECT_FALSE(released->shift);
}
