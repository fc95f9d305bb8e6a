#include "Core/Windows/Controls/ImageBox.h"

#include "Core/Windows/PaintContext.h"
#include "Platform/Windowing/Window.h"

#include <cmath>

namespace Core::Windows::Controls
{
namespace Native = Platform::Windowing;

namespace
{
int RoundHalfUp(double value)
{
    return static_cast<int>(std::floor(value + 0.5));
}
} // namespace

ImageBox* ImageBox::Create(WindowHandle parent, ImageBoxHandler* handler, Imaging::Image* image,
                           Imaging::Image* pressedImage, bool ownsImages)
{
    auto* box = new ImageBox(ownsImages);
    box->handler = handler;
    box->image = image;
    box->pressedImage = pressedImage;
    if (ownsImages)
    {
        // Held from now on, so that a failed creation lets them go as well.
        if (image != nullptr)
            image->AddReference();
        if (pressedImage != nullptr && pressedImage != image)
            pressedImage->AddReference();
    }
    if (!box->Window::Create(parent, Types::String(u""), WindowFlags::Child | WindowFlags::Borderless, -1, -1, -1,
                             -1))
        return nullptr;
    Native::ShowWindow(box->handle, Native::ShowCommands::Show);
    return box;
}

ImageBox::~ImageBox()
{
    if (!ownsImages)
        return;
    if (pressedImage != nullptr && pressedImage != image)
        pressedImage->Release();
    if (image != nullptr)
        image->Release();
}

void ImageBox::OnMouse(WindowHandle& window, int kind, Types::Composite::Vector2i point, float, float, int)
{
    if (kind == MouseKinds::LeftDown || kind == MouseKinds::LeftDoubleClick)
    {
        Native::SetCapture(handle);
        pressed = true;
        Native::InvalidateRect(handle, nullptr, true);
        return;
    }
    if (kind == MouseKinds::LeftUp && pressed)
    {
        if (Native::GetCapture() == handle)
            Native::ReleaseCapture();
        pressed = false;
        Native::InvalidateRect(handle, nullptr, true);
        Types::Composite::Rectangle area = GetClientArea();
        bool inside = point.x >= area.Left && point.x <= area.Right && point.y >= area.Top && point.y <= area.Bottom;
        // The handler comes last: it may destroy the box.
        if (inside && handler != nullptr)
            handler->OnImageBoxClicked(this);
        return;
    }
    window.handled = false;
}

void ImageBox::OnPaint(WindowHandle& window, PaintContext& context)
{
    Imaging::Image* shown = pressed && pressedImage != nullptr ? pressedImage : image;
    if (shown == nullptr || shown->GetPixels() == nullptr)
    {
        window.handled = false;
        return;
    }
    int width = static_cast<int>(shown->GetWidth()), height = static_cast<int>(shown->GetHeight());
    Types::Composite::Rectangle destination;
    if (fitToWindow)
        destination = GetClientArea();
    else
    {
        double factor = static_cast<double>(scale) * context.dpi / 96.0;
        destination.Left = 0;
        destination.Top = 0;
        destination.Right = RoundHalfUp(width * factor) - 1;
        destination.Bottom = RoundHalfUp(height * factor) - 1;
        destination.Valid = true;
    }
    context.DrawImage(shown->GetPixels(), shown->HasAlpha(), width, height, destination);
}

} // namespace Core::Windows::Controls
