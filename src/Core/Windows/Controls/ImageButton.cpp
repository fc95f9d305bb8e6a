#include "Core/Windows/Controls/ImageButton.h"

#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Window.h"

#include <cairo.h>
#include <cmath>
#include <cstring>

namespace Core::Windows::Controls
{
namespace Native = Platform::Windowing;
namespace NativeControls = Platform::Windowing::Controls;

ImageButton* ImageButton::Create(WindowHandle parent, const Types::String& caption, Types::Ref<Imaging::Image> image,
                                 int commandId)
{
    if (!image)
        return nullptr;
    NativeControls::RegisterControlClasses();
    int width = static_cast<int>(image->GetWidth()), height = static_cast<int>(image->GetHeight());
    auto bitmap = std::make_unique<Platform::Paint::Bitmap>(width, height);
    if (!bitmap->IsValid() || image->GetPixels() == nullptr)
        return nullptr;
    // The bitmap holds premultiplied pixels.
    cairo_surface_t* surface = bitmap->Surface();
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const std::uint32_t* pixels = image->GetPixels();
    for (int y = 0; y < height; ++y)
    {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x)
        {
            std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
            std::uint32_t a = p >> 24;
            auto scale = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (scale((p >> 16) & 0xFF) << 16) | (scale((p >> 8) & 0xFF) << 8) | scale(p & 0xFF);
        }
    }
    cairo_surface_mark_dirty(surface);

    auto* button = new ImageButton();
    button->caption = caption;
    button->imageWidth = width;
    button->imageHeight = height;
    button->bitmap = std::move(bitmap);
    std::uint32_t style = Native::Styles::Child | Native::Styles::Visible | Native::Styles::ClipSiblings |
                          Native::Styles::TabStop | NativeControls::ButtonStyles::Top;
    if (!button->SubClassWindow::Create(Types::String(u"BUTTON"), caption, 0, style, Native::DefaultPosition,
                                        Native::DefaultPosition, Native::DefaultPosition, Native::DefaultPosition,
                                        parent, static_cast<std::uintptr_t>(commandId)))
        return nullptr;
    NativeControls::Button::SetImage(button->handle, button->bitmap.get());
    Platform::Paint::Rect margin{16, 2, 17, 2};
    NativeControls::Button::SetTextMargin(button->handle, margin);
    Platform::Paint::FontHandle font = button->GetFont(0);
    NativeControls::SetControlFont(button->handle, font, false);
    return button;
}

Types::Composite::Vector2i ImageButton::GetPreferredSize() const
{
    Platform::Paint::Size size = NativeControls::Button::GetIdealSize(handle);
    if (IsPerMonitorDpiAware())
    {
        double back = 96.0 / GetDpi();
        size.width = static_cast<int>(std::floor(size.width * back + 0.5));
        size.height = static_cast<int>(std::floor(size.height * back + 0.5));
    }
    return Types::Composite::Vector2i{size.width, size.height};
}

} // namespace Core::Windows::Controls
