#include "Core/Windows/Dialogs/ChooseColor.h"

#include "Core/Windows/Window.h"
#include "Platform/Windowing/DialogScript.h"
#include "Platform/Windowing/Dialogs.h"
#include "Platform/Windowing/Input.h"

#include <gtest/gtest.h>

using namespace Core::Windows;
namespace Native = Platform::Windowing;

TEST(ChooseColorTests, TheDialogStartsAtTheColourAndConfirmingReplacesIt)
{
    std::uint32_t seen = 0;
    std::int32_t depth = -1;
    Native::SetColorDialogHook([&](Native::ColorRequest& request) {
        seen = request.color;
        depth = ModalDepth.load();
        request.color = 0x00123456; // blue 0x12, green 0x34, red 0x56
        request.customColors[3] = 0x00ABCDEF;
        return true;
    });
    std::uint8_t color[4] = {0x10, 0x20, 0x30, 0x40}; // blue, green, red, alpha
    std::int32_t ends = ModalEndCount.load();
    ASSERT_TRUE(Dialogs::ChooseColor(WindowHandle(), color));
    EXPECT_EQ(seen, 0x40102030u) << "red in the low byte, alpha in the high byte";
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(ModalEndCount.load(), ends + 1);
    EXPECT_EQ(color[0], 0x12);
    EXPECT_EQ(color[1], 0x34);
    EXPECT_EQ(color[2], 0x56);
    EXPECT_EQ(color[3], 0x40);
    EXPECT_EQ(Dialogs::GetCustomColors()[3], 0x00ABCDEFu) << "custom colours are kept for the run";
    EXPECT_EQ(Dialogs::GetCustomColors()[5], 0x000080u) << "the others keep their first values";
    Native::SetColorDialogHook(nullptr);
}

TEST(ChooseColorTests, CancellingOrANullColourChangesNothing)
{
    Native::SetColorDialogHook([](Native::ColorRequest& request) {
        request.color = 0xFFFFFF;
        return false;
    });
    std::uint8_t color[4] = {1, 2, 3, 4};
    EXPECT_FALSE(Dialogs::ChooseColor(WindowHandle(), color));
    EXPECT_EQ(color[0], 1);
    EXPECT_EQ(color[1], 2);
    EXPECT_EQ(color[2], 3);
    EXPECT_EQ(color[3], 4);
    bool asked = false;
    Native::SetColorDialogHook([&](Native::ColorRequest&) { return asked = true; });
    EXPECT_FALSE(Dialogs::ChooseColor(WindowHandle(), nullptr));
    EXPECT_FALSE(asked) << "a null colour shows no dialog";
    Native::SetColorDialogHook(nullptr);
    EXPECT_FALSE(Dialogs::ChooseColor(WindowHandle(), color)) << "without anyone to answer, nothing is chosen";
    EXPECT_EQ(ModalDepth.load(), 0);
}

TEST(ChooseColorTests, TheDialogWindowKeepsTheCustomColoursFromOneCallToTheNext)
{
    Native::SetColorDialogHook(nullptr);
    std::uint8_t color[4] = {0x00, 0x00, 0xFF, 0x99}; // red, alpha 0x99
    std::uint32_t inDialog = 0;
    {
        DialogTests::Script script({
            [&](Native::WindowHandle dialog) {
                inDialog = static_cast<std::uint32_t>(Native::GetUserData(
                               DialogTests::Control(dialog, Native::ColorDialogControls::Preview))) &
                           0xFFFFFF;
                DialogTests::ClickOn(DialogTests::Control(dialog, Native::ColorDialogControls::FirstCustom + 15));
            },
            [&](Native::WindowHandle dialog) {
                DialogTests::ClickOn(DialogTests::Control(dialog, Native::ColorDialogControls::FirstBasic + 28));
            },
            [&](Native::WindowHandle dialog) {
                DialogTests::ClickOn(DialogTests::Control(dialog, Native::ColorDialogControls::AddCustom));
            },
            [&](Native::WindowHandle dialog) {
                DialogTests::ClickOn(DialogTests::Control(dialog, Native::DialogResults::Ok));
            },
        });
        ASSERT_TRUE(Dialogs::ChooseColor(WindowHandle(), color));
        EXPECT_TRUE(script.Finished());
    }
    EXPECT_EQ(inDialog, 0x0000FFu) << "the dialog shows the colour it starts with";
    EXPECT_EQ(color[0], 0xFF) << "the basic swatch chosen is blue";
    EXPECT_EQ(color[1], 0x00);
    EXPECT_EQ(color[2], 0x00);
    EXPECT_EQ(color[3], 0x99) << "alpha travels through unchanged";
    EXPECT_EQ(Dialogs::GetCustomColors()[15], 0xFF0000u) << "the added colour is one of the custom colours now";
    // The next dialog shows it in its custom swatch.
    std::uint32_t seen = 0;
    DialogTests::Script script({[&](Native::WindowHandle dialog) {
        seen = static_cast<std::uint32_t>(
                   Native::GetUserData(DialogTests::Control(dialog, Native::ColorDialogControls::FirstCustom + 15))) &
               0xFFFFFF;
        Native::Input::Key(Native::Keys::Escape);
    }});
    EXPECT_FALSE(Dialogs::ChooseColor(WindowHandle(), color));
    EXPECT_EQ(seen, 0xFF0000u);
    EXPECT_EQ(ModalDepth.load(), 0);
}
