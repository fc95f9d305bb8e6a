#include "Platform/Windowing/Input.h"
#include "Platform/Windowing/Window.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

using namespace Platform::Windowing;

namespace
{
std::intptr_t Plain(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}
} // namespace

// Keys arrive on one thread and are translated on the window's own thread later: the character a key-down gives
// depends on Shift and Control as they were when it was queued, not when it is translated.
TEST(KeyTranslation, ModifiersCountAsTheyWereWhenTheKeyWasQueued)
{
    WindowClass windowClass;
    windowClass.name = "KeyTranslationTarget";
    windowClass.procedure = Plain;
    ASSERT_TRUE(RegisterClass(windowClass));
    WindowHandle window = CreateWindow(0, "KeyTranslationTarget", "", Styles::Popup | Styles::Visible, 0,
                                       0, 100, 100, NoWindow, 0, nullptr);
    ASSERT_NE(window, NoWindow);
    SetFocus(window);

    // Shift+B, then Ctrl+C, then a plain d: every key is released before anything is translated.
    for (int key : {int(Keys::Shift), int('B')})
        Input::KeyDown(key);
    for (int key : {int('B'), int(Keys::Shift)})
        Input::KeyUp(key);
    for (int key : {int(Keys::Control), int('C')})
        Input::KeyDown(key);
    for (int key : {int('C'), int(Keys::Control)})
        Input::KeyUp(key);
    Input::KeyDown('D');
    Input::KeyUp('D');

    std::u16string typed;
    Message message;
    while (PeekMessage(message, NoWindow, 0, 0, true))
    {
        if (message.message == Messages::Char)
            typed += static_cast<char16_t>(message.wParam);
        TranslateMessage(message);
    }
    EXPECT_EQ(typed, std::u16string(u"B\x03"
                                    u"d"));
    DestroyWindow(window);
}

namespace
{
// A message as the ordering table writes it: "A+" and "A-" for a key going down and up, 'a' for a character,
// P for a private message, Q for quit; "@2" marks the second window.
std::string Describe(const Message& message, WindowHandle second)
{
    auto keyName = [](std::uintptr_t key) {
        return key == std::uintptr_t(Keys::Shift) ? std::string("Shift") : std::string(1, char(key));
    };
    std::string text;
    switch (message.message)
    {
    case Messages::KeyDown:
        text = keyName(message.wParam) + "+";
        break;
    case Messages::KeyUp:
        text = keyName(message.wParam) + "-";
        break;
    case Messages::Char:
        text = "'" + std::string(1, char(message.wParam)) + "'";
        break;
    case Messages::Private:
        text = "P";
        break;
    case Messages::Quit:
        text = "Q";
        break;
    default:
        text = "#" + std::to_string(message.message);
        break;
    }
    if (message.window == second && second != NoWindow)
        text += "@2";
    return text;
}

// What the table posts: a key down or up (with the Shift state the input layer records), a character posted
// directly as the display does for keys translation does not type, a private message, or quit.
struct Posted
{
    std::uint32_t message;
    int value = 0;
    bool shift = false;
    bool second = false; // for the second window
};
Posted Down(int key, bool shift = false)
{
    return {Messages::KeyDown, key, shift};
}
Posted Up(int key)
{
    return {Messages::KeyUp, key};
}
Posted Typed(char character)
{
    return {Messages::Char, character};
}
const Posted PrivateMessage{Messages::Private};
const Posted Quit{Messages::Quit};

// One pass of a message loop: takes up to count messages (-1: while any is found) that match the filter, with
// GetMessage or PeekMessage, and translates each message it removes as the program's loops do.
enum class Taking
{
    Get,
    PeekRemoving,
    PeekKeeping
};
struct Pass
{
    Taking taking = Taking::PeekRemoving;
    int count = -1;
    bool secondOnly = false; // the window filter: the second window
    std::uint32_t first = 0, last = 0;
};

struct OrderCase
{
    const char* name;
    std::vector<Posted> posted;
    std::vector<Pass> passes;
    // What the passes took, then after "|" what an unfiltered loop takes from what they left.
    const char* expected;
};

void PrintTo(const OrderCase& row, std::ostream* out)
{
    *out << row.name;
}

const Pass All{};
const Pass One{Taking::PeekRemoving, 1};

const std::vector<OrderCase> OrderCases = {
    {"a letter's character comes before a character posted after its key",
     {Down('A'), Typed(';')},
     {All},
     "A+ 'a' ';'"},
    {"typing aB; as the display posts it, everything queued before the loop runs",
     {Down('A'), Up('A'), Down(Keys::Shift), Down('B', true), Up('B'), Up(Keys::Shift), Typed(';')},
     {All},
     "A+ 'a' A- Shift+ B+ 'B' B- Shift- ';'"},
    {"the same with a blocking loop that ends on quit",
     {Down('A'), Down('B', true), Typed(';'), Down('C'), Quit},
     {{Taking::Get}},
     "A+ 'a' B+ 'B' ';' C+ 'c' Q"},
    {"the character comes before other messages posted after its key",
     {Down('1'), PrivateMessage, Typed(',')},
     {All},
     "1+ '1' P ','"},
    {"the character comes before quit", {Down('Z'), Quit}, {All}, "Z+ 'z' Q"},
    {"a look without removing sees the character next and leaves it first",
     {Down('A'), Typed(';')},
     {One, {Taking::PeekKeeping, 1}},
     "A+ 'a' | 'a' ';'"},
    {"a filter without characters leaves the character ahead of a later one",
     {Down('A'), Up('A'), Typed(';')},
     {{Taking::PeekRemoving, -1, false, Messages::KeyDown, Messages::KeyUp}},
     "A+ A- | 'a' ';'"},
    {"a loop for another window passes over the character and leaves it ahead",
     {Down('A'), {Messages::Private, 0, false, true}, Typed(';')},
     {One, {Taking::PeekRemoving, -1, true}},
     "A+ P@2 | 'a' ';'"},
    {"characters of keys taken one after another keep the keys' order",
     {Down('A'), Down('B'), Typed(';')},
     {{Taking::PeekRemoving, -1, false, Messages::KeyDown, Messages::KeyDown}},
     "A+ B+ | 'a' 'b' ';'"},
    {"each window's character stays its own",
     {Down('A'), {Messages::KeyDown, 'B', false, true}, Typed(';')},
     {{Taking::PeekRemoving, 2}, {Taking::PeekRemoving, -1, true}},
     "A+ 'a' B+@2 'b'@2 | ';'"},
};

class KeyOrder : public ::testing::TestWithParam<OrderCase>
{
};

TEST_P(KeyOrder, TranslatedCharactersAreTakenBeforeWhatFollowsTheirKey)
{
    const OrderCase& row = GetParam();
    auto procedure = [](const Message&) -> std::intptr_t { return 0; };
    const WindowHandle first = CreateMessageWindow(procedure);
    const WindowHandle second = CreateMessageWindow(procedure);
    ASSERT_NE(first, NoWindow);
    ASSERT_NE(second, NoWindow);
    auto queue = MessageQueue::Current();
    Message left;
    while (PeekMessage(left, NoWindow, 0, 0, true))
    {
    }
    for (const Posted& posted : row.posted)
    {
        if (posted.message == Messages::Quit)
        {
            queue->PostQuit(0);
            continue;
        }
        std::intptr_t lParam = 1;
        if (posted.message == Messages::KeyDown)
            lParam |= KeyModifiersRecordedBit | (posted.shift ? KeyShiftBit : 0);
        ASSERT_TRUE(PostMessage(posted.second ? second : first, posted.message,
                                static_cast<std::uintptr_t>(posted.value), lParam));
    }

    std::string taken;
    auto record = [&](const Message& message) {
        if (!taken.empty())
            taken += ' ';
        taken += Describe(message, second);
    };
    for (const Pass& pass : row.passes)
    {
        const WindowHandle filter = pass.secondOnly ? second : NoWindow;
        for (int n = 0; pass.count < 0 || n < pass.count; ++n)
        {
            Message message;
            if (pass.taking == Taking::Get)
            {
                const bool more = GetMessage(message, filter, pass.first, pass.last);
                record(message);
                if (!more)
                    break;
            }
            else
            {
                if (!PeekMessage(message, filter, pass.first, pass.last, pass.taking == Taking::PeekRemoving))
                    break;
                record(message);
                if (pass.taking == Taking::PeekKeeping)
                    continue;
            }
            TranslateMessage(message);
        }
    }
    taken += " |";
    Message message;
    while (PeekMessage(message, NoWindow, 0, 0, true))
    {
        taken += ' ' + Describe(message, second);
        TranslateMessage(message);
    }
    if (taken.ends_with(" |"))
        taken.resize(taken.size() - 2);
    EXPECT_EQ(taken, row.expected);
    DestroyWindow(first);
    DestroyWindow(second);
}

INSTANTIATE_TEST_SUITE_P(Orderings, KeyOrder, ::testing::ValuesIn(OrderCases),
                         [](const ::testing::TestParamInfo<OrderCase>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return std::to_string(info.index) + "_" + name.substr(0, 40);
                         });
} // namespace

// A character waiting ahead is still the window's input: handed on with the window's other keys (as a closing
// menu does), it leads them; destroyed with the window, it is never delivered.
TEST(KeyTranslation, ACharacterWaitingAheadIsWithdrawnFirstAndGoesWithItsWindow)
{
    const WindowHandle window = CreateMessageWindow([](const Message&) -> std::intptr_t { return 0; });
    ASSERT_NE(window, NoWindow);
    auto queue = MessageQueue::Current();
    Message message;
    while (PeekMessage(message, NoWindow, 0, 0, true))
    {
    }

    auto typeKeyThenSemicolon = [&](int key) {
        ASSERT_TRUE(PostMessage(window, Messages::KeyDown, static_cast<std::uintptr_t>(key), 1));
        ASSERT_TRUE(PostMessage(window, Messages::Char, ';', 1));
        ASSERT_TRUE(PeekMessage(message, NoWindow, 0, 0, true));
        ASSERT_EQ(message.message, Messages::KeyDown);
        ASSERT_TRUE(TranslateMessage(message));
    };

    typeKeyThenSemicolon('A');
    std::u16string withdrawn;
    for (const Message& key : queue->Withdraw(window, Messages::KeyDown, Messages::Char))
        withdrawn += static_cast<char16_t>(key.wParam);
    EXPECT_EQ(withdrawn, u"a;");
    EXPECT_FALSE(PeekMessage(message, NoWindow, 0, 0, false));

    typeKeyThenSemicolon('B');
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(PeekMessage(message, NoWindow, 0, 0, true)) << "left: " << message.message;
}
