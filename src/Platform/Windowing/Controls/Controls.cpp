#include "Platform/Windowing/Controls/Controls.h"

#include "Platform/System/Utf8.h"
#include "Platform/Windowing/Controls/ControlState.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include <algorithm>
#include <cairo.h>

namespace Platform::Windowing::Controls
{
namespace Detail
{
namespace
{
std::mutex& FontsLock()
{
    static std::mutex lock;
    return lock;
}
std::unordered_map<WindowHandle, Paint::FontHandle>& Fonts()
{
    static std::unordered_map<WindowHandle, Paint::FontHandle> fonts;
    return fonts;
}
} // namespace

bool WindowExists(WindowHandle window)
{
    return IsWindow(window);
}

void NotifyParent(WindowHandle control, std::uint16_t code)
{
    WindowHandle parent = GetParent(control);
    if (parent == NoWindow)
        return;
    std::uintptr_t id = GetControlId(control) & 0xFFFF;
    SendMessage(parent, Windowing::Messages::Command, id | (static_cast<std::uintptr_t>(code) << 16),
                static_cast<std::intptr_t>(control));
}

std::intptr_t HandleSetFont(WindowHandle control, std::uintptr_t wParam, std::intptr_t lParam)
{
    SetFontOf(control, wParam ? *reinterpret_cast<const Paint::FontHandle*>(wParam) : nullptr);
    if (lParam)
        InvalidateRect(control, nullptr, true);
    return 0;
}

void SetFontOf(WindowHandle control, Paint::FontHandle font)
{
    std::lock_guard lock(FontsLock());
    for (auto at = Fonts().begin(); at != Fonts().end();)
        at = IsWindow(at->first) ? std::next(at) : Fonts().erase(at);
    if (font)
        Fonts()[control] = std::move(font);
    else
        Fonts().erase(control);
}

void ForgetFont(WindowHandle control)
{
    std::lock_guard lock(FontsLock());
    Fonts().erase(control);
}

std::unique_ptr<Paint::Canvas> BeginFilledPaint(WindowHandle control, Paint::SystemColor background)
{
    auto canvas = BeginPaint(control);
    if (!canvas)
        return nullptr;
    Paint::Rect client = GetClientRect(control);
    canvas->FillRect(client, background);
    if (GetExtendedStyle(control) & ClientEdge)
        DrawSunkenEdge(*canvas, client);
    return canvas;
}

void DrawSunkenEdge(Paint::Canvas& canvas, const Paint::Rect& r)
{
    using Paint::SystemColor;
    Paint::Rgb shadow = Paint::GetSystemColor(SystemColor::ButtonShadow);
    Paint::Rgb light = Paint::GetSystemColor(SystemColor::ButtonHighlight);
    Paint::Rgb dark = Paint::GetSystemColor(SystemColor::WindowFrame);
    Paint::Rgb face = Paint::GetSystemColor(SystemColor::ButtonFace);
    canvas.Line(r.left, r.top, r.right - 1, r.top, shadow);
    canvas.Line(r.left, r.top, r.left, r.bottom - 1, shadow);
    canvas.Line(r.left, r.bottom - 1, r.right, r.bottom - 1, light);
    canvas.Line(r.right - 1, r.top, r.right - 1, r.bottom, light);
    canvas.Line(r.left + 1, r.top + 1, r.right - 2, r.top + 1, dark);
    canvas.Line(r.left + 1, r.top + 1, r.left + 1, r.bottom - 2, dark);
    canvas.Line(r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 2, face);
    canvas.Line(r.right - 2, r.top + 1, r.right - 2, r.bottom - 1, face);
}

void DrawButtonEdge(Paint::Canvas& canvas, const Paint::Rect& r, bool pressed)
{
    using Paint::SystemColor;
    if (pressed)
    {
        canvas.FrameRect(r, Paint::GetSystemColor(SystemColor::WindowFrame));
        canvas.FrameRect(Paint::Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1},
                         Paint::GetSystemColor(SystemColor::ButtonShadow));
        return;
    }
    Paint::Rgb light = Paint::GetSystemColor(SystemColor::ButtonHighlight);
    Paint::Rgb shadow = Paint::GetSystemColor(SystemColor::ButtonShadow);
    Paint::Rgb dark = Paint::GetSystemColor(SystemColor::WindowFrame);
    canvas.Line(r.left, r.top, r.right - 1, r.top, light);
    canvas.Line(r.left, r.top, r.left, r.bottom - 1, light);
    canvas.Line(r.left, r.bottom - 1, r.right, r.bottom - 1, dark);
    canvas.Line(r.right - 1, r.top, r.right - 1, r.bottom, dark);
    canvas.Line(r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 2, shadow);
    canvas.Line(r.right - 2, r.top + 1, r.right - 2, r.bottom - 1, shadow);
}

void DrawArrow(Paint::Canvas& canvas, const Paint::Rect& r, int direction, Paint::Rgb color)
{
    int size = std::max(2, std::min(r.Width(), r.Height()) / 4);
    int cx = r.left + r.Width() / 2;
    int cy = r.top + r.Height() / 2;
    for (int i = 0; i < size; ++i)
    {
        switch (direction)
        {
        case 0: canvas.Line(cx - size + 1 + i, cy - size / 2 + i, cx + size - i, cy - size / 2 + i, color); break;
        case 1: canvas.Line(cx - size + 1 + i, cy + size / 2 - i, cx + size - i, cy + size / 2 - i, color); break;
        case 2: canvas.Line(cx + size / 2 - i, cy - size + 1 + i, cx + size / 2 - i, cy + size - i, color); break;
        default: canvas.Line(cx - size / 2 + i, cy - size + 1 + i, cx - size / 2 + i, cy + size - i, color); break;
        }
    }
}

std::u32string ToCodePoints(const std::string& text)
{
    // Malformed bytes become U+FFFD one by one, so nothing is read past the end.
    std::u32string out;
    std::size_t i = 0;
    while (i < text.size())
    {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 4;
        char32_t value = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        bool valid = extra < 4 && i + extra < text.size();
        for (std::size_t k = 1; valid && k <= extra; ++k)
        {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            value = (value << 6) | (next & 0x3F);
        }
        if (!valid)
        {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(value);
        i += extra + 1;
    }
    return out;
}

std::string ToUtf8(const std::u32string& text)
{
    std::string out;
    for (char32_t c : text)
        System::AppendUtf8(out, c);
    return out;
}

} // namespace Detail

void RegisterControlClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Detail::RegisterStatic();
        Detail::RegisterButton();
        Detail::RegisterEdit();
        Detail::RegisterListBox();
        Detail::RegisterComboBox();
        Detail::RegisterScrollBar();
        Detail::RegisterCommonControls();
    });
}

Paint::FontHandle GetControlFont(WindowHandle control)
{
    std::lock_guard lock(Detail::FontsLock());
    auto found = Detail::Fonts().find(control);
    return found != Detail::Fonts().end() ? found->second : Paint::Font::MessageFont();
}

} // namespace Platform::Windowing::Controls
