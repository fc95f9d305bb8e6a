/*
 * Captures a window or a part of the screen through the platform layer and copies the bitmap into
 * a new image. Both entry points pass their result to ImageOf, where a missing or empty bitmap
 * becomes null.
 */
#include "Core/Windows/WindowImage.h"

#include "Platform/Windowing/Capture.h"

namespace Core::Windows
{
namespace
{
Imaging::Image* ImageOf(const Platform::Paint::Bitmap* bitmap)
{
    if (bitmap == nullptr || bitmap->Width() <= 0 || bitmap->Height() <= 0)
        return nullptr;
    Imaging::Image* image = Imaging::Image::Create(static_cast<std::uint32_t>(bitmap->Width()),
                                                   static_cast<std::uint32_t>(bitmap->Height()), false);
    if (image == nullptr)
        return nullptr;
    // With the top byte set, a pixel 0x00102030 is stored as 0xFF102030.
    std::vector<std::uint32_t> pixels = bitmap->Pixels();
    std::uint32_t* out = image->GetPixels();
    // Blue, green, red in memory as the image keeps them; what is on screen is opaque.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        out[i] = pixels[i] | 0xFF000000u;
    image->IncrementRevision();
    return image;
}
} // namespace

Imaging::Image* CaptureWindowImage(WindowHandle window)
{
    auto bitmap = Platform::Windowing::CaptureWindow(window.handle);
    return ImageOf(bitmap.get());
}

Imaging::Image* CaptureScreenImage(int left, int top, int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    // The rectangle takes edges, not sizes: left 10 and width 100 give a right edge of 110.
    auto bitmap = Platform::Windowing::CaptureScreen(Platform::Paint::Rect{left, top, left + width, top + height});
    return ImageOf(bitmap.get());
}

} // namespace Core::Windows
