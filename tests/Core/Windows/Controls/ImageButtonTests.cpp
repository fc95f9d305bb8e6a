#include "Core/Windows/Controls/ImageButton.h"
#include "Platform/Windowing/Capture.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include <gtest/gtest.h>

using Core::Types::Ref;
using Core::Types::String;
using Core::Windows::WindowHandle;
using Core::Windows::Controls::ImageButton;
namespace Native = Platform::Windowing;

TEST(ImageButtonTests, ShowsItsImageAboveTheCaptionAndMeasuresBoth)
{
    Native::WindowClass windowClass;
    windowClass.name = "ImageButtonHost";
    windowClass.procedure = Native::DefWindowProc;
    ASSERT_TRUE(Native::RegisterClass(windowClass));
    Native::WindowHandle host = Native::CreateWindow(0, "ImageButtonHost", "",
                                                     Native::Styles::Visible | Native::Styles::ClipChildren, 50, 50,
                                                     300, 200, Native::NoWindow, 0, nullptr);
    Ref<Core::Imaging::Image> image(Core::Imaging::Image::Create(20, 10, true));
    ASSERT_TRUE(image);
    for (std::uint64_t i = 0; i < image->GetPixelCount(); ++i)
        image->GetPixels()[i] = 0xFF2060C0; // opaque, blue-ish
    EXPECT_EQ(ImageButton::Create(WindowHandle(host), String(u"x"), nullptr, 3), nullptr);
    ImageButton* button = ImageButton::Create(WindowHandle(host), String(u"Import"), image, 3);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->imageWidth, 20);
    EXPECT_EQ(button->imageHeight, 10);
    auto size = button->GetPreferredSize();
    auto text = Platform::Paint::MeasureText(WindowHandle().GetFont(0), "Import");
    EXPECT_EQ(size.x, std::max(20, text.width + 33) + 8);
    EXPECT_EQ(size.y, 10 + text.height + 4 + 8);
    Native::MoveWindow(button->handle, 0, 0, size.x, size.y, true);
    auto picture = Native::CaptureWindow(host);
    ASSERT_TRUE(picture);
    int x = size.x / 2, y = 4 + 5; // the image sits at the top, centred
    Native::ClientToScreen(button->handle, x, y);
    auto window = Native::GetWindowRect(host);
    EXPECT_EQ(picture->GetPixel(x - window.left, y - window.top) & 0xFFFFFF, 0x2060C0u);
    Native::DestroyWindow(host);
}
