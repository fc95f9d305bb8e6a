#pragma once

#include "Core/Types/Color.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/String.h"
#include "Core/Windows/SubClassWindow.h"
#include "Platform/Paint/Paint.h"

namespace Core::Windows::Controls
{

// A static text. Its toolkit parent window paints it in its text colour, on white when it asks for a white
// background.
class Static : public SubClassWindow
{
public:
    // At the default position and size. The background is white also when not asked for if the parent is a
    // toolkit window with framed painting (it paints the window colour around the text).
    static Static* Create(WindowHandle parent, const Types::String& text, bool whiteBackground);

    // The extent of the text in the static's font (the default font when it has none), height + 1.
    Types::Composite::Vector2i GetPreferredSize() const;
    // A font of the static's own instead of the default one (null: back to the default font).
    void SetFont(Platform::Paint::FontHandle font);

    std::intptr_t WindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    bool whiteBackground = false;
    // Blue, green, red, alpha; the system button-text colour unless the owner sets another.
    Types::Color textColor;
    Platform::Paint::FontHandle font;
};

} // namespace Core::Windows::Controls
