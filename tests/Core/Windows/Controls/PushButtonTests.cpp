/*
 * Creates native push buttons in a plain host window and checks their preferred size, their style
 * and the command that a click sends. The host's window procedure stores each command's wParam in
 * the list behind Commands(), which the test reads after dispatching the queued messages.
 */
#include "Core/Windows/Controls/PushButton.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Input.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include <gtest/gtest.h>

using Core::Types::String;
using Core::Windows::WindowHandle;
using Core::Windows::Controls::PushButton;
namespace Native = Platform::Windowing;

namespace
{
// A window procedure is a plain function without an object, so the list is a static that lasts as
// long as the process. Nothing empties it, so a further test would have to clear it first.
std::vector<std::uintptr_t>& Commands()
{
    static std::vector<std::uintptr_t> commands;
    return commands;
}
std::intptr_t HostProcedure(Native::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                            std::intptr_t lParam)
{
    if (message == Native::Messages::Command)
        Commands().push_back(wParam);
    return Native::DefWindowProc(window, message, wParam, lParam);
}
} // namespace

TEST(PushButtonTests, SizeAndCommand)
{
    Native::WindowClass windowClass;
    windowClass.name = "PushButtonHost";
    windowClass.procedure = HostProcedure;
    // The class has to be registered before CreateWindow() can refer to it by name.
    ASSERT_TRUE(Native::RegisterClass(windowClass));
    Native::WindowHandle host = Native::CreateWindow(0, "PushButtonHost", "", Native::Styles::Visible, 50, 50, 400,
                                                     200, Native::NoWindow, 0, nullptr);
    PushButton* shortOne = PushButton::Create(WindowHandle(host), String(u"OK"), 1, 1, false);
    ASSERT_NE(shortOne, nullptr);
    EXPECT_EQ(shortOne->GetPreferredSize(0).x, 75);
    // The low four bits of a button's style hold its type.
    EXPECT_EQ(Native::GetStyle(shortOne->handle) & 0xF, 1u); // the default-button style
    String caption(u"A much longer caption than fits");
    PushButton* longOne = PushButton::Create(WindowHandle(host), caption, 7, 0, true);
    ASSERT_NE(longOne, nullptr);
    // The expected sizes come from measuring the caption, so they hold for whatever font is in
    // use.
    auto text = Platform::Paint::MeasureText(WindowHandle().GetFont(0), caption.ToUtf8String());
    EXPECT_EQ(longOne->GetPreferredSize(2).x, text.width + 32 + 28);
    EXPECT_EQ(longOne->GetPreferredSize(0).y, text.height + 8);
    Native::MoveWindow(longOne->handle, 10, 10, 200, 24, true);
    // The middle of the 200 by 24 button.
    int x = 100, y = 12;
    Native::ClientToScreen(longOne->handle, x, y);
    Native::Input::Click(x, y);
    Native::Message message;
    // The button reacts when its mouse messages are dispatched, so the command arrives during this
    // loop.
    while (Native::PeekMessage(message, Native::NoWindow, 0, 0, true))
        Native::DispatchMessage(message);
    ASSERT_EQ(Commands().size(), 1u);
    // The low word carries the identifier, 7, and the high word the notification code.
    EXPECT_EQ(Commands()[0], 7u | (std::uintptr_t(Platform::Windowing::Controls::ButtonNotifications::Clicked) << 16));
    Native::DestroyWindow(host);
}
