#pragma once

#include "Core/Types/Composite/Vector.h"
#include "Core/Types/String.h"
#include "Core/Windows/SubClassWindow.h"

#include <cstdint>

namespace Core::Windows::Controls
{

// A push button; a click reaches the parent as a command with the button's command identifier.
class PushButton : public SubClassWindow
{
public:
    // style: button style bits (for example the default-button style); shield shows the elevation shield.
    static PushButton* Create(WindowHandle parent, const Types::String& caption, int commandId, std::uint8_t style,
                              bool shield);
    // Caption width + extra x 16 + 28 (at least 75) by caption height + 8, at 96 DPI.
    Types::Composite::Vector2i GetPreferredSize(std::uint8_t extra) const;
};

} // namespace Core::Windows::Controls
