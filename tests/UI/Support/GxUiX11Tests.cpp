// A slider drag on a window the X server shows: the server hides the cursor while the drag runs, and shows it
// again when a focus loss ends the drag before its release.

#include "UI/Support/GxUiControls.h"

#include "Platform/Windowing/Window.h"
#include "Platform/Windowing/X11.h"
#include "Support/Xvfb.h"
#include "WidgetTesting.h"

#include <gtest/gtest.h>

// After gtest, whose names Xlib's macros would replace.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include "Support/ShownCursor.h"

#include <memory>

namespace
{
using namespace WidgetTesting;
using UI::Support::GxUiSlider;
namespace Mouse = UI::Support::GxUiMouse;
namespace Native = Platform::Windowing;

constexpr int Limit = 10000;

void Pump()
{
    Native::Message message;
    while (Native::PeekMessage(message, Native::NoWindow, 0, 0, true))
    {
        Native::TranslateMessage(message);
        Native::DispatchMessage(message);
    }
}

TEST(WidgetX11Tests, TheServerShowsTheCursorAgainWhenAFocusLossEndsASliderDrag)
{
    if (!Support::Xvfb::IsInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    auto server = std::make_unique<Support::Xvfb>();
    ASSERT_FALSE(server->Display().empty()) << "Xvfb did not come up";
    ASSERT_TRUE(Native::X11::Start(server->Display()));
    Display* display = XOpenDisplay(server->Display().c_str());
    ASSERT_NE(display, nullptr);
    int eventBase = 0, errorBase = 0;
    const bool fixes = XFixesQueryExtension(display, &eventBase, &errorBase);
    auto visible = [&] { return Support::ShownCursorHasInk(display); };

    Core::Windows::Window* host = MakeHost(50, 50, 400, 300);
    Core::Windows::Window* dialog = MakeHost(500, 50, 200, 150);
    ASSERT_NE(host, nullptr);
    ASSERT_NE(dialog, nullptr);
    Native::SetFocus(host->handle);
    Pump();
    {
        Ref<GxUiSpace> space = GxUiSpace::Create(host, nullptr, nullptr);
        Ref<GxUiWindow> panel(new GxUiWindow(space.Get(), nullptr, 0));
        panel->SetBounds(Box(0, 0, 399, 299));
        Ref<GxUiSlider> slider(new GxUiSlider(panel.Get(), nullptr));
        slider->SetBounds(Box(10, 20, 213, 36));
        slider->HasValue = 1;
        slider->Value = 0.5f;
        // The pointer on the knob, in the host's client area.
        const Vector2i knob(10 + 101, 28);
        int x = knob.x, y = knob.y;
        Native::ClientToScreen(host->handle, x, y);
        Native::SetCursorPos(x, y);
        ASSERT_TRUE(Native::X11::Synchronise(Limit));
        if (fixes)
        {
            EXPECT_TRUE(visible()) << "before the drag";
        }

        ASSERT_TRUE(space->Mouse(Mouse::LeftDown, knob, {}, 0));
        space->Mouse(Mouse::Move, {knob.x + 30, knob.y}, {}, 0);
        ASSERT_TRUE(Native::X11::Synchronise(Limit));
        EXPECT_EQ(Native::GetCursorDisplayCount(), -1);
        if (fixes)
        {
            EXPECT_FALSE(visible()) << "hidden while dragging";
        }

        // A dialog takes the focus in the middle of the drag.
        Native::SetFocus(dialog->handle);
        Pump();
        ASSERT_TRUE(Native::X11::Synchronise(Limit));
        EXPECT_EQ(slider->Dragging, 0);
        EXPECT_EQ(Native::GetCursorDisplayCount(), 0);
        EXPECT_FALSE(host->IsCursorLocked());
        if (fixes)
        {
            EXPECT_TRUE(visible()) << "XFixes shows the cursor again";
        }
    }
    host->Destroy();
    dialog->Destroy();
    Pump();
    XCloseDisplay(display);
    Native::X11::Stop();
    if (!fixes)
        GTEST_SKIP() << "the server has no XFixes: only the window layer's state was checked";
}

} // namespace
