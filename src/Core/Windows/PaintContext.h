#pragma once

#include "Core/Types/Composite/Rectangle.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/String.h"
#include "Platform/Paint/Paint.h"

#include <cstdint>

namespace Core::Windows
{

// The drawing context handed to window painting and to the drawing of property values.
struct PaintContext
{
    // The native drawing context (a canvas of the window layer).
    Platform::Paint::Canvas* deviceContext = nullptr;
    // 96 when the system offers no per-monitor DPI.
    int dpi = 96;
    // Images handed to DrawImage have their last row first.
    bool rowsBottomUp = false;
    // 1 = bold, else normal: the toolkit's default font for the DPI in that style is used for text.
    int fontStyle = 0;

    // The toolkit font for this context (DPI and style).
    Platform::Paint::FontHandle GetFont() const;

    // The extent of the text on one line in the context's font; 0 x 0 for a null or empty text.
    Types::Composite::Vector2i MeasureText(const Types::String& text) const;
    // Draws the text into the toolkit rectangle. Horizontal: 1 centre, 2 right, else left. Vertical: 1 centre,
    // 2 bottom, else top. Wrapping: 2 breaks lines at words, anything else draws one line ending in an ellipsis
    // at a word boundary when it is too long. Vertical centring of wrapped text is done by measuring it.
    void DrawText(const Types::String& text, const Types::Composite::Rectangle& rectangle, int horizontal, int vertical,
                  int wrapping) const;
    // The size of the text broken into lines no wider than width; 0 x 0 for a null or empty text.
    static Types::Composite::Vector2i MeasureWrappedText(const Types::String& text,
                                                         const Platform::Paint::FontHandle& font, int width);
    // Draws 32-bit pixels (blue, green, red, alpha) stretched to the destination: copied with halftone filtering,
    // or blended with their alpha (premultiplied first, truncating) when hasAlpha.
    void DrawImage(const std::uint32_t* pixels, bool hasAlpha, int width, int height,
                   const Types::Composite::Rectangle& destination) const;
};

} // namespace Core::Windows
