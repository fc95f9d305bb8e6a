#pragma once

#include "Core/Types/String.h"
#include "Core/Windows/SubClassWindow.h"

#include <cstdint>

namespace Core::Windows::Controls
{

class TextWindow;

// The owner of a text window, told when the user changed the text.
class TextWindowHandler
{
public:
    virtual ~TextWindowHandler() = default;
    virtual void OnTextChanged(TextWindow* window) = 0;
};

// A multi-line text box with a vertical scroll bar. Return types a line break; Tab still moves the focus.
class TextWindow : public SubClassWindow
{
public:
    // Flags of Create.
    static constexpr std::uint32_t SunkenEdge = 0x1;
    // Read-only, and the lines wrap at the width of the box (otherwise they scroll sideways).
    static constexpr std::uint32_t ReadOnlyWrapped = 0x2;

    // An empty text window at the default position and size; null when the control cannot be made.
    static TextWindow* Create(WindowHandle parent, TextWindowHandler* handler, std::uint32_t flags);

    std::intptr_t WindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    TextWindowHandler* handler = nullptr;
};

} // namespace Core::Windows::Controls
