#include "Platform/Windowing/Input.h"
#include "Platform/Windowing/Window.h"

#include <gtest/gtest.h>

#include <string>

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
    EXPECT_EQ(typed, std::u16string(u"B\x03" u"d"));
    DestroyWindow(window);
}
