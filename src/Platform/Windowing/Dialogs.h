#pragma once

#include "Platform/Windowing/Message.h"

#include <cstdint>
#include <functional>

namespace Platform::Windowing
{

// The colour dialog. Colours are 0x00BBGGRR values; the high byte of the initial value is kept in the result.
// The headless backend shows no dialog: an answer hook stands for the user (returning true confirms the colour
// it leaves in the value, and it may change the custom colours); without a hook the dialog is cancelled.
struct ColorRequest
{
    WindowHandle owner = NoWindow;
    std::uint32_t color = 0;
    std::uint32_t* customColors = nullptr; // 16 entries, read and written
};
using ColorDialogHook = std::function<bool(ColorRequest& request)>;
void SetColorDialogHook(ColorDialogHook hook);
// True when the user confirmed; request.color then holds the choice.
bool ChooseColor(ColorRequest& request);

} // namespace Platform::Windowing
