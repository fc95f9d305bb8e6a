#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/DialogWindow.h"
#include "Platform/Windowing/Dialogs.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace Platform::Windowing
{
namespace
{
namespace C = Controls;

std::mutex& HookLock()
{
    static std::mutex lock;
    return lock;
}
ColorDialogHook& Hook()
{
    static ColorDialogHook hook;
    return hook;
}

constexpr const char* SwatchClassName = "ColorSwatch";
constexpr std::uintptr_t SelectedBit = 0x1000000; // user data of a swatch: 0x00BBGGRR plus this when selected

// The 48 basic colours, as 0xRRGGBB, row by row.
constexpr Paint::Rgb BasicColors[48] = {
    0xFF8080, 0xFFFF80, 0x80FF80, 0x00FF80, 0x80FFFF, 0x0080FF, 0xFF80C0, 0xFF80FF, //
    0xFF0000, 0xFFFF00, 0x80FF00, 0x00FF40, 0x00FFFF, 0x0080C0, 0x8080C0, 0xFF00FF, //
    0x804040, 0xFF8040, 0x00FF00, 0x008080, 0x004080, 0x8080FF, 0x800040, 0xFF0080, //
    0x800000, 0xFF8000, 0x008000, 0x008040, 0x0000FF, 0x0000A0, 0x800080, 0x8000FF, //
    0x400000, 0x804000, 0x004000, 0x004040, 0x000080, 0x000040, 0x400040, 0x400080, //
    0x000000, 0x808000, 0x808040, 0x808080, 0x408080, 0xC0C0C0, 0x804080, 0xFFFFFF,
};

// 0x00BBGGRR and 0xRRGGBB are each other's byte mirror.
std::uint32_t Swap(std::uint32_t color)
{
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

// A colour swatch: paints the colour its user data holds, framed when selected, and tells its parent when it is
// clicked (Command with its id).
std::intptr_t SwatchProcedure(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    switch (message)
    {
    case Messages::EraseBackground:
        return 1;
    case Messages::Paint: {
        auto canvas = BeginPaint(window);
        if (!canvas)
            return 0;
        auto data = static_cast<std::uintptr_t>(GetUserData(window));
        Rect client = GetClientRect(window);
        canvas->FillRect(client, Paint::SystemColor::ButtonFace);
        Rect inner{client.left + 2, client.top + 2, client.right - 2, client.bottom - 2};
        canvas->FillRect(inner, Swap(static_cast<std::uint32_t>(data & 0xFFFFFF)));
        canvas->FrameRect(inner, Paint::GetSystemColor(Paint::SystemColor::ButtonShadow));
        if (data & SelectedBit)
            canvas->FrameRect(client, Paint::GetSystemColor(Paint::SystemColor::WindowFrame));
        return 0;
    }
    case Messages::LeftButtonDown:
    case Messages::LeftButtonDoubleClick: {
        WindowHandle parent = GetParent(window);
        if (parent != NoWindow)
            SendMessage(parent, Messages::Command, GetControlId(window) & 0xFFFF, static_cast<std::intptr_t>(window));
        return 0;
    }
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

void SetSwatch(WindowHandle swatch, std::uint32_t color, bool selected)
{
    SetUserData(swatch, static_cast<std::intptr_t>((color & 0xFFFFFF) | (selected ? SelectedBit : 0)));
    InvalidateRect(swatch, nullptr, false);
}

class ColorDialog : public Detail::DialogHandler
{
public:
    explicit ColorDialog(ColorRequest& request) : request(request)
    {
        current = request.color & 0xFFFFFF;
        std::copy(request.customColors, request.customColors + 16, custom);
    }

    bool Run()
    {
        dialog = Detail::CreateDialogWindow(request.owner, "Color", 456, 300, this);
        if (dialog == NoWindow)
            return false;
        static std::once_flag once;
        std::call_once(once, [] {
            WindowClass swatchClass;
            swatchClass.name = SwatchClassName;
            swatchClass.procedure = SwatchProcedure;
            swatchClass.style = ClassStyles::DoubleClicks;
            RegisterClass(swatchClass);
        });
        Detail::AddControl(dialog, C::ClassNames::Static, "Basic colors:", 0, 12, 10, 200, 16, 0xFFFF);
        for (int i = 0; i < 48; ++i)
            basic[i] = Detail::AddControl(dialog, SwatchClassName, "", 0, 12 + (i % 8) * 26, 28 + (i / 8) * 22, 24, 20,
                                          ColorDialogControls::FirstBasic + static_cast<std::uintptr_t>(i));
        Detail::AddControl(dialog, C::ClassNames::Static, "Custom colors:", 0, 12, 168, 200, 16, 0xFFFF);
        for (int i = 0; i < 16; ++i)
            customSwatches[i] =
                Detail::AddControl(dialog, SwatchClassName, "", 0, 12 + (i % 8) * 26, 186 + (i / 8) * 22, 24, 20,
                                   ColorDialogControls::FirstCustom + static_cast<std::uintptr_t>(i));
        WindowHandle ok = Detail::AddControl(dialog, C::ClassNames::Button, "OK",
                                             Styles::TabStop | C::ButtonStyles::DefaultPushButton, 12, 262, 75, 23,
                                             DialogResults::Ok);
        Detail::AddControl(dialog, C::ClassNames::Button, "Cancel", Styles::TabStop, 95, 262, 75, 23,
                           DialogResults::Cancel);
        Detail::AddControl(dialog, C::ClassNames::Static, "Color", 0, 240, 10, 200, 16, 0xFFFF);
        preview = Detail::AddControl(dialog, SwatchClassName, "", 0, 240, 28, 204, 80, ColorDialogControls::Preview);
        const char* labels[3] = {"Red:", "Green:", "Blue:"};
        const std::uintptr_t ids[3] = {ColorDialogControls::Red, ColorDialogControls::Green, ColorDialogControls::Blue};
        for (int i = 0; i < 3; ++i)
        {
            Detail::AddControl(dialog, C::ClassNames::Static, labels[i], 0, 240, 124 + i * 30, 56, 18, 0xFFFF);
            fields[i] = Detail::AddControl(dialog, C::ClassNames::Edit, "", Styles::TabStop | C::EditStyles::Number,
                                           300, 120 + i * 30, 60, 22, ids[i], C::ClientEdge);
            C::Edit::SetLimitText(fields[i], 3);
        }
        Detail::AddControl(dialog, C::ClassNames::Button, "Add to Custom Colors", Styles::TabStop, 240, 220, 204, 23,
                           ColorDialogControls::AddCustom);
        // The swatch of the starting colour is the selected one, when there is one.
        for (int i = 0; i < 48; ++i)
            if (Swap(BasicColors[i]) == current && selectedBasic < 0)
                selectedBasic = i;
        ShowCurrent(true);
        bool ran = Detail::RunDialog(dialog, request.owner, *this, ok);
        std::copy(custom, custom + 16, request.customColors);
        if (!ran || !confirmed)
            return false;
        request.color = current | (request.color & 0xFF000000u);
        return true;
    }

    bool Handle(WindowHandle, std::uint32_t message, std::uintptr_t wParam, std::intptr_t,
                std::intptr_t& result) override
    {
        if (message != Messages::Command)
            return false;
        result = 0;
        auto id = static_cast<std::uintptr_t>(wParam & 0xFFFF);
        auto code = static_cast<std::uint16_t>(wParam >> 16);
        if (id == DialogResults::Ok)
        {
            confirmed = true;
            done = true;
        }
        else if (id == DialogResults::Cancel)
            done = true;
        else if (id >= ColorDialogControls::FirstBasic && id < ColorDialogControls::FirstBasic + 48)
        {
            selectedBasic = static_cast<int>(id - ColorDialogControls::FirstBasic);
            current = Swap(BasicColors[selectedBasic]);
            ShowCurrent(true);
        }
        else if (id >= ColorDialogControls::FirstCustom && id < ColorDialogControls::FirstCustom + 16)
        {
            selectedCustom = static_cast<int>(id - ColorDialogControls::FirstCustom);
            selectedBasic = -1;
            current = custom[selectedCustom] & 0xFFFFFF;
            ShowCurrent(true);
        }
        else if (id == ColorDialogControls::AddCustom && code == C::ButtonNotifications::Clicked)
        {
            // The colour goes into the selected custom swatch, and the next one is selected for the next colour.
            custom[selectedCustom] = current;
            selectedCustom = (selectedCustom + 1) % 16;
            ShowCurrent(false);
        }
        else if ((id == ColorDialogControls::Red || id == ColorDialogControls::Green ||
                  id == ColorDialogControls::Blue) &&
                 code == C::EditNotifications::Change && !updating)
        {
            std::uint32_t channels[3];
            for (int i = 0; i < 3; ++i)
            {
                std::string text = GetWindowText(fields[i]);
                long value = text.empty() ? 0 : std::strtol(text.c_str(), nullptr, 10);
                channels[i] = static_cast<std::uint32_t>(std::clamp(value, 0L, 255L));
            }
            current = channels[0] | (channels[1] << 8) | (channels[2] << 16);
            selectedBasic = -1;
            ShowCurrent(false);
        }
        return true;
    }

private:
    // Shows the current colour in the preview (and, when asked, in the fields) and marks the selected swatches.
    void ShowCurrent(bool fieldsToo)
    {
        for (int i = 0; i < 48; ++i)
            SetSwatch(basic[i], Swap(BasicColors[i]), i == selectedBasic);
        for (int i = 0; i < 16; ++i)
            SetSwatch(customSwatches[i], custom[i], i == selectedCustom);
        SetSwatch(preview, current, false);
        if (!fieldsToo)
            return;
        updating = true;
        for (int i = 0; i < 3; ++i)
        {
            std::string text = std::to_string((current >> (8 * i)) & 0xFF);
            C::Edit::SetText(fields[i], text);
        }
        updating = false;
    }

    ColorRequest& request;
    std::uint32_t current = 0;
    std::uint32_t custom[16] = {};
    WindowHandle dialog = NoWindow;
    WindowHandle basic[48] = {};
    WindowHandle customSwatches[16] = {};
    WindowHandle preview = NoWindow;
    WindowHandle fields[3] = {};
    int selectedBasic = -1;
    int selectedCustom = 0;
    bool updating = false;
    bool confirmed = false;
};
} // namespace

void SetColorDialogHook(ColorDialogHook hook)
{
    std::lock_guard lock(HookLock());
    Hook() = std::move(hook);
}

bool ChooseColor(ColorRequest& request)
{
    if (request.customColors == nullptr)
        return false;
    ColorDialogHook hook;
    {
        std::lock_guard lock(HookLock());
        hook = Hook();
    }
    if (hook)
    {
        ColorRequest answer = request;
        if (!hook(answer))
            return false;
        // The high byte of the value is the caller's and comes back as it went.
        request.color = (answer.color & 0x00FFFFFFu) | (request.color & 0xFF000000u);
        return true;
    }
    if (!Detail::CanShowDialog())
        return false;
    ColorDialog dialog(request);
    return dialog.Run();
}

} // namespace Platform::Windowing
