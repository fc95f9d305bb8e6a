#include "ControlFixture.h"

using namespace ControlTests;

namespace
{
class ButtonTests : public ControlTest
{
};
} // namespace

TEST_F(ButtonTests, AClickCountsOnlyWhenReleasedOnTheButton)
{
    W::WindowHandle button = Make(C::ClassNames::Button, "OK", W::Styles::TabStop, 10, 10, 80, 24, 1);
    Click(button, 40, 12);
    ASSERT_EQ(Host().notices.size(), 1u);
    EXPECT_EQ(Host().notices[0], (Notice{W::Messages::Command, C::ButtonNotifications::Clicked, 1, button}));
    Host().notices.clear();

    // Pressed inside, released outside: pushed in while over it, no click.
    int x = 40, y = 12;
    Screen(button, x, y);
    W::Input::AdvanceTime(1000);
    W::Input::MouseDown(x, y);
    Pump();
    EXPECT_TRUE(C::Button::GetState(button) & C::ButtonPushedState);
    W::Input::MouseMove(x + 200, y);
    Pump();
    EXPECT_FALSE(C::Button::GetState(button) & C::ButtonPushedState);
    W::Input::MouseUp(x + 200, y);
    Pump();
    EXPECT_TRUE(Host().notices.empty());
    EXPECT_EQ(W::GetCapture(), W::NoWindow);

    // The space bar clicks on release.
    W::SetFocus(button);
    W::Input::KeyDown(W::Keys::Space);
    Pump();
    EXPECT_TRUE(Host().notices.empty());
    W::Input::KeyUp(W::Keys::Space);
    Pump();
    EXPECT_EQ(TakeCodes(), (std::vector<unsigned>{C::ButtonNotifications::Clicked}));
}

TEST_F(ButtonTests, IdealSizeHoldsCaptionMarginsAndImage)
{
    W::WindowHandle plain = Make(C::ClassNames::Button, "Apply", 0, 10, 10, 80, 24, 1);
    W::WindowHandle imaged = Make(C::ClassNames::Button, "Apply", C::ButtonStyles::Top, 10, 40, 80, 60, 2);
    Platform::Paint::Bitmap image(32, 24);
    C::Button::SetImage(imaged, &image);
    Platform::Paint::Rect margin{16, 2, 17, 2};
    C::Button::SetTextMargin(imaged, margin);
    Platform::Paint::Size plainSize = C::Button::GetIdealSize(plain), imageSize = C::Button::GetIdealSize(imaged);
    auto text = Platform::Paint::MeasureText(Platform::Paint::Font::MessageFont(), "Apply");
    EXPECT_EQ(plainSize.width, text.width + 2 + 8);
    EXPECT_EQ(imageSize.width, std::max(32, text.width + 33) + 8);
    EXPECT_EQ(imageSize.height, 24 + text.height + 4 + 8);
    EXPECT_EQ(C::Button::GetImage(imaged), &image);
}
