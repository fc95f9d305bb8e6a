#include "ControlFixture.h"

#include <filesystem>

using namespace ControlTests;
using Platform::Paint::GetSystemColor;
using Platform::Paint::SystemColor;

namespace
{
class DialogPictureTests : public ControlTest
{
protected:
    // The colour of a client point of a control in the captured image of the host.
    std::uint32_t At(const Platform::Paint::Bitmap& image, W::WindowHandle control, int x, int y)
    {
        W::ClientToScreen(control, x, y);
        auto window = W::GetWindowRect(host);
        return image.GetPixel(x - window.left, y - window.top) & 0xFFFFFF;
    }
};
} // namespace

TEST_F(DialogPictureTests, EveryControlDrawsWhereItIs)
{
    Host().colourStatics = true;
    Host().measuredHeight = 18;
    W::WindowHandle label = Make(C::ClassNames::Static, "Name:", 0, 10, 12, 60, 18, 10);
    W::WindowHandle edit = Make(C::ClassNames::Edit, "", W::Styles::TabStop, 80, 10, 160, 22, 11, C::ClientEdge);
    W::WindowHandle readOnly = Make(C::ClassNames::Edit, "fixed", C::EditStyles::ReadOnly, 80, 40, 160, 22, 12,
                                    C::ClientEdge);
    W::WindowHandle list = Make(C::ClassNames::ListBox, "", C::ListBoxStyles::OwnerDrawFixed, 10, 70, 120, 90, 13,
                                C::ClientEdge);
    for (std::intptr_t colour : {0xE04040, 0x40A040, 0x4060E0})
        C::ListBox::AddItem(list, colour);
    C::ListBox::SetCurrentSelection(list, 1);
    W::WindowHandle combo =
        Make(C::ClassNames::ComboBox, "", C::ComboBoxStyles::DropDownList, 150, 70, 130, 150, 14);
    for (const char* text : {"Small", "Medium", "Large"})
        C::ComboBox::AddString(combo, text);
    C::ComboBox::SetCurrentSelection(combo, 1);
    W::WindowHandle bar = Make(C::ClassNames::ScrollBar, "", C::ScrollBarStyles::Vertical, 380, 10, 17, 150, 15);
    C::ScrollInfo info;
    info.maximum = 99;
    info.page = 20;
    info.position = 0;
    C::SetScrollInfo(bar, C::ScrollBarKind::Control, info);
    Platform::Paint::Bitmap picture(16, 16);
    {
        Platform::Paint::Canvas canvas(picture);
        canvas.FillRect(Platform::Paint::Rect{0, 0, 16, 16}, 0xFFA000);
    }
    W::WindowHandle imageButton = Make(C::ClassNames::Button, "Open", C::ButtonStyles::Top, 150, 110, 80, 50, 16);
    C::Button::SetImage(imageButton, &picture);
    W::WindowHandle ok = Make(C::ClassNames::Button, "OK", C::ButtonStyles::DefaultPushButton, 240, 230, 75, 24, 1);
    Make(C::ClassNames::Button, "Cancel", 0, 320, 230, 75, 24, 2);

    W::SetFocus(edit);
    Type(u"Stage left");
    C::Edit::SetSelection(edit, 6, 10);
    auto image = W::CaptureWindow(host);
    ASSERT_TRUE(image);
    std::string path = ::testing::TempDir() + "controls-dialog.png";
    EXPECT_TRUE(Platform::Paint::WritePng(*image, path));
    EXPECT_TRUE(std::filesystem::exists(path));

    const std::uint32_t window = GetSystemColor(SystemColor::Window);
    const std::uint32_t face = GetSystemColor(SystemColor::ButtonFace);
    const std::uint32_t highlight = GetSystemColor(SystemColor::Highlight);
    // The static uses the colours the parent gave: white behind, text in red somewhere.
    EXPECT_EQ(At(*image, label, 58, 2), 0xFFFFFFu);
    bool red = false;
    for (int x = 0; x < 40 && !red; ++x)
        for (int y = 0; y < 18 && !red; ++y)
        {
            std::uint32_t c = At(*image, label, x, y);
            red = (c >> 16) > 0x80 && ((c >> 8) & 0xFF) < 0x60 && (c & 0xFF) < 0x60;
        }
    EXPECT_TRUE(red);
    // The edit box: sunken edge, white inside, the selected word highlighted; the read-only one is grey.
    EXPECT_EQ(At(*image, edit, 0, 0), GetSystemColor(SystemColor::ButtonShadow));
    EXPECT_EQ(At(*image, edit, 150, 11), window);
    auto lead = Platform::Paint::MeasureText(Platform::Paint::Font::MessageFont(), "Stage ");
    auto word = Platform::Paint::MeasureText(Platform::Paint::Font::MessageFont(), "left");
    auto highlighted = [&](int from, int to) {
        int count = 0;
        for (int x = from; x < to; ++x)
            for (int y = 2; y < 20; ++y)
                count += At(*image, edit, x, y) == highlight ? 1 : 0;
        return count;
    };
    EXPECT_GT(highlighted(4 + lead.width, 4 + lead.width + word.width), word.width * 5); // behind "left"
    EXPECT_EQ(highlighted(2, 2 + lead.width), 0);                                       // "Stage " is not
    EXPECT_EQ(At(*image, readOnly, 150, 11), face);
    // The list box: owner-drawn items under its edge.
    EXPECT_EQ(At(*image, list, 60, 2 + 9), 0xE04040u);
    EXPECT_EQ(At(*image, list, 60, 2 + 18 + 9), 0x40A040u);
    EXPECT_EQ(At(*image, list, 60, 2 + 36 + 9), 0x4060E0u);
    EXPECT_EQ(At(*image, list, 60, 80), window);
    // The combo box keeps its field height; the parent shows below it.
    int fieldHeight = W::GetWindowRect(combo).Height();
    EXPECT_EQ(At(*image, combo, 40, fieldHeight / 2), window);
    EXPECT_EQ(At(*image, combo, 40, fieldHeight + 3), face);
    // The scroll bar's thumb at the top of its track, the track under it.
    EXPECT_EQ(At(*image, bar, 8, 17 + 10), face);
    EXPECT_EQ(At(*image, bar, 8, 120), 0xF0F0F0u);
    // The image sits in the image button, above its caption.
    EXPECT_EQ(At(*image, imageButton, 40, 14), 0xFFA000u);
    // The default button has its dark frame.
    EXPECT_EQ(At(*image, ok, 0, 12), GetSystemColor(SystemColor::WindowFrame));
}
