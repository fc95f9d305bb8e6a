#pragma once

#include "Core/Windows/WindowHandle.h"

#include <cstdint>

namespace Core::Windows::Dialogs
{

// Lets the user choose a colour, starting at the given one. The colour is 4 bytes in memory order blue, green,
// red, alpha; the alpha byte travels through the dialog unchanged. The 16 custom colours are kept for the whole
// run. True when the user confirmed (the colour is then replaced), false when cancelled or for a null colour.
bool ChooseColor(WindowHandle owner, std::uint8_t* color);

// The process's custom colours (0x00BBGGRR values).
const std::uint32_t* GetCustomColors();

} // namespace Core::Windows::Dialogs
