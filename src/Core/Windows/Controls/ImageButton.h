#pragma once

#include "Core/Imaging/Image.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Core/Windows/SubClassWindow.h"

#include <memory>

namespace Core::Windows::Controls
{

// A push button that shows an image above its caption.
class ImageButton : public SubClassWindow
{
public:
    // Copies the image into the button's own bitmap; the reference to the image is released on return.
    static ImageButton* Create(WindowHandle parent, const Types::String& caption, Types::Ref<Imaging::Image> image,
                               int commandId);
    // The button's ideal size, at 96 DPI.
    Types::Composite::Vector2i GetPreferredSize() const;

    Types::String caption;
    int imageWidth = 0;
    int imageHeight = 0;
    std::unique_ptr<Platform::Paint::Bitmap> bitmap;
};

} // namespace Core::Windows::Controls
