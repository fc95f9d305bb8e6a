#pragma once

#include "Core/Imaging/Image.h"
#include "Core/Windows/Window.h"

namespace Core::Windows::Controls
{

class ImageBox;

// Told when an image box is clicked.
class ImageBoxHandler
{
public:
    virtual ~ImageBoxHandler() = default;
    virtual void OnImageBoxClicked(ImageBox* box) = 0;
};

// A toolkit child window that shows an image (another one while the left button holds it pressed) and acts as a
// click target.
class ImageBox : public Window
{
public:
    // Shown at once; null when the window cannot be made. With ownsImages the box holds the images and lets them
    // go when it is destroyed (deleting them unless somebody else holds them too). The pressed image may be null.
    static ImageBox* Create(WindowHandle parent, ImageBoxHandler* handler, Imaging::Image* image,
                            Imaging::Image* pressedImage, bool ownsImages);
    ~ImageBox() override;

    void OnMouse(WindowHandle& window, int kind, Types::Composite::Vector2i point, float wheelX, float wheelY,
                 int modifiers) override;
    void OnPaint(WindowHandle& window, PaintContext& context) override;

    bool IsPressed() const { return pressed; }
    bool OwnsImages() const { return ownsImages; }

    ImageBoxHandler* handler = nullptr;
    Imaging::Image* image = nullptr;
    Imaging::Image* pressedImage = nullptr;
    // Fit to window: the image fills the client area (less the status bar); otherwise it is drawn from the
    // top-left corner at its size times the scale and the window's DPI / 96.
    bool fitToWindow = true;
    float scale = 1.0f;

private:
    explicit ImageBox(bool ownsImages) : ownsImages(ownsImages) {}

    bool ownsImages;
    bool pressed = false;
};

} // namespace Core::Windows::Controls
