#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Dialogs.h"

#include "DialogScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

using namespace DialogTests;
namespace C = Platform::Windowing::Controls;

namespace
{
// Replaces the text of a colour field by typing.
void TypeInto(W::WindowHandle field, const std::string& text)
{
    W::SetFocus(field);
    C::Edit::SetSelection(field, 0, -1);
    W::Input::Key(W::Keys::Delete);
    Type(text);
}

std::uint32_t SwatchColor(W::WindowHandle swatch)
{
    return static_cast<std::uint32_t>(W::GetUserData(swatch)) & 0xFFFFFF;
}
} // namespace

TEST(ColorDialogTests, SwatchesAndFieldsChooseTheColour)
{
    std::uint32_t custom[16] = {};
    for (int i = 0; i < 16; ++i)
        custom[i] = 0x010101u * static_cast<std::uint32_t>(i);
    W::ColorRequest request;
    request.color = 0x7F204060; // red 0x60, green 0x40, blue 0x20, and a high byte of the caller's
    request.customColors = custom;
    std::string fieldsAtStart;
    std::uint32_t basicClicked = 0;
    Script script({
        [&](W::WindowHandle dialog) {
            EXPECT_TRUE(W::IsDialogWindow(dialog));
            EXPECT_EQ(W::GetWindowText(dialog), "Color");
            fieldsAtStart = W::GetWindowText(Control(dialog, W::ColorDialogControls::Red)) + "," +
                            W::GetWindowText(Control(dialog, W::ColorDialogControls::Green)) + "," +
                            W::GetWindowText(Control(dialog, W::ColorDialogControls::Blue));
            EXPECT_EQ(SwatchColor(Control(dialog, W::ColorDialogControls::FirstCustom + 5)), 0x050505u);
            ClickOn(Control(dialog, W::ColorDialogControls::FirstBasic + 8)); // second row, first column
        },
        [&](W::WindowHandle dialog) {
            basicClicked = SwatchColor(Control(dialog, W::ColorDialogControls::Preview));
            EXPECT_EQ(W::GetWindowText(Control(dialog, W::ColorDialogControls::Red)), "255");
            EXPECT_EQ(W::GetWindowText(Control(dialog, W::ColorDialogControls::Blue)), "0");
            // Define a colour in the fields and add it to the custom colours (into the first swatch).
            TypeInto(Control(dialog, W::ColorDialogControls::Red), "18");
            TypeInto(Control(dialog, W::ColorDialogControls::Green), "52");
            TypeInto(Control(dialog, W::ColorDialogControls::Blue), "300"); // more than 255 counts as 255
        },
        [&](W::WindowHandle dialog) {
            EXPECT_EQ(SwatchColor(Control(dialog, W::ColorDialogControls::Preview)), 0xFF3412u);
            ClickOn(Control(dialog, W::ColorDialogControls::AddCustom));
        },
        [&](W::WindowHandle dialog) {
            EXPECT_EQ(SwatchColor(Control(dialog, W::ColorDialogControls::FirstCustom)), 0xFF3412u);
            ClickOn(Control(dialog, W::DialogResults::Ok));
        },
    });
    ASSERT_TRUE(W::ChooseColor(request));
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(fieldsAtStart, "96,64,32") << "the dialog starts at the colour it is given";
    EXPECT_EQ(basicClicked, 0x0000FFu) << "the basic swatch's colour, red in the low byte";
    EXPECT_EQ(request.color, 0x7FFF3412u) << "the chosen colour; the high byte comes back unchanged";
    EXPECT_EQ(custom[0], 0xFF3412u) << "the custom colours come back as the user defined them";
    EXPECT_EQ(custom[1], 0x010101u);
}

TEST(ColorDialogTests, CancellingKeepsTheColourButNotTheCustomColoursUnchanged)
{
    std::uint32_t custom[16] = {};
    W::ColorRequest request;
    request.color = 0x00123456;
    request.customColors = custom;
    Script script({
        [&](W::WindowHandle dialog) { ClickOn(Control(dialog, W::ColorDialogControls::FirstCustom + 3)); },
        [&](W::WindowHandle dialog) { ClickOn(Control(dialog, W::ColorDialogControls::FirstBasic + 47)); },
        [&](W::WindowHandle dialog) { ClickOn(Control(dialog, W::ColorDialogControls::AddCustom)); },
        [&](W::WindowHandle) { W::Input::Key(W::Keys::Escape); },
    });
    EXPECT_FALSE(W::ChooseColor(request));
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(request.color, 0x00123456u);
    EXPECT_EQ(custom[3], 0xFFFFFFu) << "the colour was added into the custom swatch chosen first";
    EXPECT_TRUE(std::all_of(custom, custom + 3, [](std::uint32_t c) { return c == 0; }));
    W::ColorRequest noTable;
    EXPECT_FALSE(W::ChooseColor(noTable)) << "without custom colours there is no dialog";
}
