#pragma once

// A host window for the control tests: it records the notifications its controls send, answers owner-draw
// questions and paints items in the colour their data names.

#include "Platform/Windowing/Capture.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Controls/ScrollBar.h"
#include "Platform/Windowing/Input.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ControlTests
{
namespace W = Platform::Windowing;
namespace C = Platform::Windowing::Controls;

struct Notice
{
    std::uint32_t message = 0; // Command or a scroll message
    unsigned code = 0;
    unsigned id = 0;           // control id, or the track position of a scroll message
    W::WindowHandle control = W::NoWindow;
    friend bool operator==(const Notice&, const Notice&) = default;
};

struct HostRecord
{
    std::vector<Notice> notices;
    std::vector<C::DrawItemData> drawn;
    int measuredHeight = 0; // 0: MeasureItem is not answered
    std::vector<C::MeasureItemData> measured;
    bool colourStatics = false;
};

inline HostRecord& Host()
{
    static HostRecord record;
    return record;
}

inline std::intptr_t HostProcedure(W::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                   std::intptr_t lParam)
{
    auto& host = Host();
    switch (message)
    {
    case W::Messages::Command:
        host.notices.push_back(Notice{message, static_cast<unsigned>(wParam >> 16),
                                      static_cast<unsigned>(wParam & 0xFFFF), static_cast<W::WindowHandle>(lParam)});
        return 0;
    case W::Messages::VerticalScroll:
    case W::Messages::HorizontalScroll:
        host.notices.push_back(Notice{message, static_cast<unsigned>(wParam & 0xFFFF),
                                      static_cast<unsigned>(wParam >> 16), static_cast<W::WindowHandle>(lParam)});
        return 0;
    case W::Messages::MeasureItem: {
        auto* data = reinterpret_cast<C::MeasureItemData*>(lParam);
        host.measured.push_back(*data);
        if (host.measuredHeight > 0)
            data->itemHeight = host.measuredHeight;
        return 1;
    }
    case W::Messages::DrawItem: {
        auto* data = reinterpret_cast<C::DrawItemData*>(lParam);
        host.drawn.push_back(*data);
        // The item data is the colour; selected items are framed in black.
        data->canvas->FillRect(data->rect, static_cast<Platform::Paint::Rgb>(data->itemData));
        if (data->state & C::OwnerDraw::Selected)
            data->canvas->FrameRect(data->rect, 0x000000);
        return 1;
    }
    case W::Messages::ControlColorStatic: {
        if (!host.colourStatics)
            return 0;
        auto* colours = C::AskedColors(wParam);
        colours->text = 0xC00000;
        colours->background = 0xFFFFFF;
        return 1;
    }
    default: return W::DefWindowProc(window, message, wParam, lParam);
    }
}

inline void Pump()
{
    W::Message message;
    while (W::PeekMessage(message, W::NoWindow, 0, 0, true))
    {
        if (message.message == W::Messages::Quit)
            break;
        W::TranslateMessage(message);
        W::DispatchMessage(message);
    }
}

class ControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Host() = HostRecord{};
        C::RegisterControlClasses();
        if (!W::IsClassRegistered("ControlHost"))
        {
            W::WindowClass windowClass;
            windowClass.name = "ControlHost";
            windowClass.procedure = HostProcedure;
            ASSERT_TRUE(W::RegisterClass(windowClass));
        }
        host = W::CreateWindow(0, "ControlHost", "Host", W::Styles::Caption | W::Styles::Visible | W::Styles::ClipChildren, 100, 100, 420, 320,
                               W::NoWindow, 0, nullptr);
        ASSERT_NE(host, W::NoWindow);
        Pump();
    }
    void TearDown() override
    {
        if (W::IsWindow(host))
            W::DestroyWindow(host);
        Pump();
        for (int key : {W::Keys::Shift, W::Keys::Control, W::Keys::Alt})
            if (W::IsKeyDown(key))
                W::Input::KeyUp(key);
    }
    W::WindowHandle Make(const char* className, const std::string& text, std::uint32_t style, int x, int y, int width,
                         int height, unsigned id, std::uint32_t extendedStyle = 0)
    {
        W::WindowHandle control =
            W::CreateWindow(extendedStyle, className, text, W::Styles::Child | W::Styles::Visible | style, x, y, width,
                            height, host, id, nullptr);
        EXPECT_NE(control, W::NoWindow);
        Pump();
        return control;
    }
    // Screen point of a client point of a window.
    static void Screen(W::WindowHandle window, int& x, int& y) { W::ClientToScreen(window, x, y); }
    static void Click(W::WindowHandle window, int x, int y)
    {
        Screen(window, x, y);
        W::Input::AdvanceTime(1000); // never a double click
        W::Input::Click(x, y);
        Pump();
    }
    static void Key(int key)
    {
        W::Input::Key(key);
        Pump();
    }
    static void Type(const std::u16string& text)
    {
        for (char16_t c : text)
            W::Input::Char(c);
        Pump();
    }
    // The codes of the Command notices so far, then forgets them.
    std::vector<unsigned> TakeCodes()
    {
        std::vector<unsigned> codes;
        for (const Notice& notice : Host().notices)
            if (notice.message == W::Messages::Command)
                codes.push_back(notice.code);
        Host().notices.clear();
        return codes;
    }
    W::WindowHandle host = W::NoWindow;
};

} // namespace ControlTests
