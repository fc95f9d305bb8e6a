/*
 * Draws text and images for window painting on a native canvas, converting toolkit rectangles and
 * strings first. The font follows from the context's DPI and style through the cache in
 * Window::DpiFont, and measuring and drawing use that same font, so measured sizes fit what is
 * drawn. The two drawing methods do nothing without a canvas.
 */
#include "Core/Windows/PaintContext.h"

#include "Core/Windows/Window.h"

#include <vector>

namespace Core::Windows
{
namespace TextFlags = Platform::Paint::TextFlags;

namespace
{
Platform::Paint::Rect NativeOf(const Types::Composite::Rectangle& rectangle)
{
    // Toolkit rectangles are inclusive; an invalid one has no size.
    if (!rectangle.Valid)
        return Platform::Paint::Rect{rectangle.Left, rectangle.Top, rectangle.Left, rectangle.Top};
    // Native right and bottom edges lie one past the last pixel: Left 10 with a width of 5 gives
    // 10 and 15, which covers pixels 10 to 14.
    return Platform::Paint::Rect{rectangle.Left, rectangle.Top, rectangle.Left + rectangle.GetWidth(),
                                 rectangle.Top + rectangle.GetHeight()};
}
} // namespace

Platform::Paint::FontHandle PaintContext::GetFont() const
{
    return Window::DpiFont::Get(static_cast<std::uint32_t>(dpi), fontStyle == 1 ? 1 : 0);
}

Types::Composite::Vector2i PaintContext::MeasureText(const Types::String& text) const
{
    if (text.IsEmpty())
        return {};
    auto size = Platform::Paint::MeasureText(GetFont(), text.ToUtf8String());
    return {size.width, size.height};
}

Types::Composite::Vector2i PaintContext::MeasureWrappedText(const Types::String& text,
                                                            const Platform::Paint::FontHandle& font, int width)
{
    if (text.IsEmpty())
        return {};
    auto size = Platform::Paint::MeasureWrappedText(font, text.ToUtf8String(), width);
    return {size.width, size.height};
}

void PaintContext::DrawText(const Types::String& text, const Types::Composite::Rectangle& rectangle, int horizontal,
                            int vertical, int wrapping) const
{
    // An empty text that is not null passes this test and goes on to the native call.
    if (!text.IsNotNull() || deviceContext == nullptr)
        return;
    unsigned horizontalFlag = horizontal == 1   ? TextFlags::Center
                              : horizontal == 2 ? TextFlags::Right
                                                : TextFlags::Left;
    unsigned verticalFlag = vertical == 1   ? TextFlags::VerticalCenter
                            : vertical == 2 ? TextFlags::Bottom
                                            : TextFlags::Top;
    Platform::Paint::Rect rect = NativeOf(rectangle);
    unsigned flags = TextFlags::NoPrefix | horizontalFlag;
    // Native vertical centring works for a single line, so wrapped text that is to be centred
    // needs its rectangle computed here.
    if (wrapping == 2 && vertical == 1)
    {
        int width = rect.Width();
        // The comparison is strict: a text exactly as wide as the rectangle takes the wrapping
        // branch.
        if (MeasureText(text).x < width)
            flags |= TextFlags::SingleLine | TextFlags::VerticalCenter;
        else
        {
            // The rectangle's inclusive bottom, as the centring works in it.
            int bottom = rectangle.Bottom;
            int top = rectangle.Top;
            int height = MeasureWrappedText(text, GetFont(), width).y;
            // Text as high as the rectangle or higher keeps the full rectangle and so starts at
            // its top edge.
            if (height < rectangle.GetHeight())
            {
                // The second step uses the top already moved. Top 0, Bottom 99 and a height of 40
                // give top 30, then bottom 99 - 15 = 84, so the text stands on rows 30 to 69 and
                // has room below.
                top += (bottom - height - top + 1) / 2;
                bottom -= (bottom - height - top + 1) / 2;
            }
            rect.top = top;
            rect.bottom = bottom + 1;
            flags |= TextFlags::WordBreak;
        }
    }
    else if (wrapping == 2)
        flags |= TextFlags::WordBreak | verticalFlag;
    else
        flags |= TextFlags::SingleLine | TextFlags::WordEllipsis | verticalFlag;
    deviceContext->SelectFont(GetFont());
    deviceContext->DrawText(text.ToUtf8String(), rect, flags);
}

void PaintContext::DrawImage(const std::uint32_t* pixels, bool hasAlpha, int width, int height,
                             const Types::Composite::Rectangle& destination) const
{
    if (pixels == nullptr || deviceContext == nullptr || width <= 0 || height <= 0)
        return;
    Platform::Paint::Rect rect = NativeOf(destination);
    if (!hasAlpha)
    {
        deviceContext->StretchImage(pixels, width, height, rowsBottomUp, rect);
        return;
    }
    // Blending expects colours already multiplied by their alpha; the work is done on a copy
    // because the caller's pixels are const. The cast makes the product size_t, so large images do
    // not overflow int.
    std::vector<std::uint32_t> premultiplied(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < premultiplied.size(); ++i)
    {
        std::uint32_t pixel = pixels[i];
        std::uint32_t alpha = pixel >> 24;
        // Integer division rounds down: a blue of 200 with an alpha of 128 becomes 25600 / 255 =
        // 100. Alpha 255 leaves a colour unchanged and alpha 0 makes it 0.
        std::uint32_t blue = (pixel & 0xFF) * alpha / 255;
        std::uint32_t green = ((pixel >> 8) & 0xFF) * alpha / 255;
        std::uint32_t red = ((pixel >> 16) & 0xFF) * alpha / 255;
        premultiplied[i] = (alpha << 24) | (red << 16) | (green << 8) | blue;
    }
    deviceContext->AlphaBlend(premultiplied.data(), width, height, rowsBottomUp, rect);
}

} // namespace Core::Windows
