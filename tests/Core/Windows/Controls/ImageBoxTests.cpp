#include "Core/Windows/Controls/ImageBox.h"
#include "Core/Types/Ref.h"

#include "../WindowFixture.h"
#include "ToolkitFixture.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace ToolkitTests;
using Core::Imaging::Image;
using Core::Types::Ref;
using Core::Types::String;
using Core::Windows::Controls::ImageBox;
using Core::Windows::Controls::ImageBoxHandler;

namespace
{
// A width x height image filled from the colours, row by row (0xAARRGGBB).
Image* MakeImage(int width, int height, bool alpha, std::initializer_list<std::uint32_t> colours)
{
    Image* image = Image::Create(width, height, alpha);
    std::uint32_t* pixels = image->GetPixels();
    int i = 0;
    for (std::uint32_t colour : colours)
        pixels[i++] = colour;
    return image;
}

class Clicks : public ImageBoxHandler
{
public:
    int count = 0;
    ImageBox* last = nullptr;
    void OnImageBoxClicked(ImageBox* box) override
    {
        ++count;
        last = box;
    }
};

class ImageBoxTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host = MakeHost();
        ASSERT_NE(host, nullptr);
    }
    void TearDown() override
    {
        if (host != nullptr)
            host->Destroy();
        Pump();
    }
    HostWindow* host = nullptr;
    Clicks clicks;
};
} // namespace

TEST_F(ImageBoxTests, FittedImagesFillTheBoxAndThePressedImageShowsWhileHeld)
{
    // Two by two blocks of red, green / blue, white; pressed: all black.
    Ref<Image> image(MakeImage(2, 2, false, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}));
    Ref<Image> pressed(MakeImage(1, 1, false, {0xFF000000}));
    ImageBox* box = ImageBox::Create(*host, &clicks, image.Get(), pressed.Get(), false);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(Native::IsWindowVisible(box->handle));
    Native::MoveWindow(box->handle, 10, 10, 80, 60, true);
    struct Probe
    {
        int x, y;
        std::uint32_t rgb;
    };
    for (Probe p : {Probe{20, 15, 0xFF0000}, Probe{60, 15, 0x00FF00}, Probe{20, 45, 0x0000FF}, Probe{60, 45, 0xFFFFFF}})
        EXPECT_TRUE(WindowTests::Near(PixelAt(box->handle, p.x, p.y), p.rgb, 12)) << p.x << "," << p.y;

    int x = 40, y = 30;
    ToScreen(box->handle, x, y);
    Native::Input::AdvanceTime(1000);
    Native::Input::MouseDown(x, y);
    Pump();
    EXPECT_TRUE(box->IsPressed());
    EXPECT_EQ(Native::GetCapture(), box->handle);
    EXPECT_EQ(PixelAt(box->handle, 20, 15), 0x000000u);
    EXPECT_EQ(PixelAt(box->handle, 60, 45), 0x000000u);
    Native::Input::MouseUp(x, y);
    Pump();
    EXPECT_FALSE(box->IsPressed());
    EXPECT_EQ(Native::GetCapture(), Native::NoWindow);
    EXPECT_EQ(clicks.count, 1);
    EXPECT_EQ(clicks.last, box);
    EXPECT_TRUE(WindowTests::Near(PixelAt(box->handle, 20, 15), 0xFF0000, 12));
}

TEST_F(ImageBoxTests, ReleasingOutsideTheBoxIsNoClickAndDrawsItUnpressed)
{
    Ref<Image> image(MakeImage(1, 1, false, {0xFF336699}));
    Ref<Image> pressed(MakeImage(1, 1, false, {0xFF000000}));
    ImageBox* box = ImageBox::Create(*host, &clicks, image.Get(), pressed.Get(), false);
    ASSERT_NE(box, nullptr);
    Native::MoveWindow(box->handle, 10, 10, 40, 40, true);
    int x = 20, y = 20;
    ToScreen(box->handle, x, y);
    // Left of the box (negative client coordinates) and right of it.
    for (int dx : {-30, 200})
    {
        SCOPED_TRACE(dx);
        Native::Input::AdvanceTime(1000);
        Native::Input::MouseDown(x, y);
        Pump();
        EXPECT_EQ(PixelAt(box->handle, 20, 20), 0x000000u);
        Native::Input::MouseMove(x + dx, y);
        Native::Input::MouseUp(x + dx, y);
        Pump();
        EXPECT_EQ(clicks.count, 0);
        EXPECT_FALSE(box->IsPressed());
        EXPECT_EQ(Native::GetCapture(), Native::NoWindow);
        EXPECT_EQ(PixelAt(box->handle, 20, 20), 0x336699u);
    }
}

TEST_F(ImageBoxTests, UnfittedImagesAreScaledFromTheTopLeftCorner)
{
    const std::uint32_t face = Platform::Paint::GetSystemColor(Platform::Paint::SystemColor::ButtonFace);
    Ref<Image> image(MakeImage(4, 2, false, {}));
    for (int i = 0; i < 8; ++i)
        image->GetPixels()[i] = 0xFF20A040;
    ImageBox* box = ImageBox::Create(*host, &clicks, image.Get(), nullptr, false);
    ASSERT_NE(box, nullptr);
    box->fitToWindow = false;
    box->scale = 2.5f; // 10 x 5 pixels
    Native::MoveWindow(box->handle, 10, 10, 60, 40, true);
    Native::InvalidateRect(box->handle, nullptr, true);
    EXPECT_EQ(PixelAt(box->handle, 0, 0), 0x20A040u);
    EXPECT_EQ(PixelAt(box->handle, 9, 4), 0x20A040u);
    EXPECT_EQ(PixelAt(box->handle, 10, 2), face);
    EXPECT_EQ(PixelAt(box->handle, 5, 5), face);

    // Without a pressed image the image stays while pressed.
    int x = 5, y = 2;
    ToScreen(box->handle, x, y);
    Native::Input::AdvanceTime(1000);
    Native::Input::MouseDown(x, y);
    Pump();
    EXPECT_EQ(PixelAt(box->handle, 5, 2), 0x20A040u);
    Native::Input::MouseUp(x, y);
    Pump();
    EXPECT_EQ(clicks.count, 1);
}

TEST_F(ImageBoxTests, TransparentPixelsLetTheBackgroundThrough)
{
    const std::uint32_t face = Platform::Paint::GetSystemColor(Platform::Paint::SystemColor::ButtonFace);
    Ref<Image> image(MakeImage(2, 1, true, {0x00FF0000, 0xFF0000FF}));
    ImageBox* box = ImageBox::Create(*host, nullptr, image.Get(), nullptr, false);
    ASSERT_NE(box, nullptr);
    Native::MoveWindow(box->handle, 10, 10, 40, 20, true);
    EXPECT_EQ(PixelAt(box->handle, 5, 10), face);
    EXPECT_TRUE(WindowTests::Near(PixelAt(box->handle, 35, 10), 0x0000FF, 12));
    // Clicks without a handler do nothing.
    ClickAt(box->handle, 5, 5);
    EXPECT_FALSE(box->IsPressed());
}

TEST_F(ImageBoxTests, ABoxThatOwnsItsImagesLetsThemGoWithIt)
{
    Ref<Image> image(MakeImage(1, 1, false, {0xFF000000}));
    Ref<Image> pressed(MakeImage(1, 1, false, {0xFFFFFFFF}));
    ImageBox* borrowing = ImageBox::Create(*host, nullptr, image.Get(), pressed.Get(), false);
    ASSERT_NE(borrowing, nullptr);
    EXPECT_EQ(image->ReferenceCount(), 1u);
    borrowing->Destroy();
    EXPECT_EQ(image->ReferenceCount(), 1u);

    ImageBox* owning = ImageBox::Create(*host, nullptr, image.Get(), pressed.Get(), true);
    ASSERT_NE(owning, nullptr);
    EXPECT_EQ(image->ReferenceCount(), 2u);
    EXPECT_EQ(pressed->ReferenceCount(), 2u);
    owning->Destroy();
    EXPECT_EQ(image->ReferenceCount(), 1u);
    EXPECT_EQ(pressed->ReferenceCount(), 1u);

    // Held by the box alone, the images go with it (AddressSanitizer reports them otherwise).
    ImageBox* sole = ImageBox::Create(*host, nullptr, MakeImage(1, 1, false, {0xFF000000}),
                                      MakeImage(1, 1, false, {0xFF000000}), true);
    ASSERT_NE(sole, nullptr);
    sole->Destroy();
}

TEST(ImageBoxDpiTests, UnfittedImagesFollowTheWindowsDpi)
{
    WindowTests::DpiAwareProcess process;
    Native::SetMonitors({Native::Monitor{Native::Rect{0, 0, 1920, 1080}, Native::Rect{0, 0, 1920, 1040}, 144}});
    HostWindow* host = MakeHost();
    ASSERT_NE(host, nullptr);
    Ref<Image> image(MakeImage(3, 1, false, {0xFF102030, 0xFF102030, 0xFF102030}));
    ImageBox* box = ImageBox::Create(*host, nullptr, image.Get(), nullptr, false);
    ASSERT_NE(box, nullptr);
    box->fitToWindow = false;
    Native::MoveWindow(box->handle, 10, 10, 40, 40, true);
    Native::InvalidateRect(box->handle, nullptr, true);
    // 3 x 1 at 1.5 gives 4.5 x 1.5, rounded half up to 5 x 2.
    EXPECT_EQ(PixelAt(box->handle, 4, 1), 0x102030u);
    EXPECT_NE(PixelAt(box->handle, 5, 0), 0x102030u);
    EXPECT_NE(PixelAt(box->handle, 0, 2), 0x102030u);
    host->Destroy();
    Pump();
}
