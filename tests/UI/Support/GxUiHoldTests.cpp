// A hold that ends without its release: the host losing the focus or going in the middle of a drag, and the
// widget or the space going first.

#include "UI/Support/GxUiControls.h"

#include "Platform/Windowing/Window.h"
#include "WidgetTesting.h"

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTesting;
using UI::Support::GxUiButton;
using UI::Support::GxUiButtonHandler;
using UI::Support::GxUiScrollbar;
using UI::Support::GxUiSlider;
namespace Mouse = UI::Support::GxUiMouse;
namespace Native = Platform::Windowing;

// Counts clicks, so that a press that was broken off can be told from one that was completed.
struct Clicks : GxUiButtonHandler
{
    int count = 0;
    void ButtonClicked(GxUiButton*) override { ++count; }
};

// A host with the focus, its space, a slider (200-pixel track, value 0.5), a button and a scrollbar.
class HoldTests : public ::testing::Test
{
protected:
    // A fatal assertion here skips the test body but still runs TearDown, which therefore has to
    // cope with hosts that are null.
    void SetUp() override
    {
        MakeFocusedHosts(host, other);
        ASSERT_NE(host, nullptr);
        ASSERT_NE(other, nullptr);
        space = GxUiSpace::Create(host, nullptr, nullptr);
        panel = new GxUiWindow(space.Get(), nullptr, 0);
        panel->SetBounds(Box(0, 0, 399, 299));
        slider = new GxUiSlider(panel.Get(), nullptr);
        // 204 pixels wide with the track 2 pixels in: the track starts at x = 12, and the value
        // 0.5 puts the knob's centre near 112.
        slider->SetBounds(Box(10, 20, 213, 36));
        slider->HasValue = 1;
        slider->Value = 0.5f;
        button = new GxUiButton(panel.Get(), {20, 20}, nullptr, &clicks);
        button->SetBounds(Box(10, 100, 29, 119));
        bar = new GxUiScrollbar(panel.Get(), 0, nullptr);
        bar->SetBounds(Box(10, 200, 109, 213));
        bar->VisibleFraction = 0.5f;
    }
    void TearDown() override
    {
        // The widgets go before the panel, the panel before the space and the space before the
        // hosts, so that nothing is released after what it was built on.
        bar = nullptr;
        button = nullptr;
        slider = nullptr;
        panel = nullptr;
        space = nullptr;
        // A test may have destroyed the host already. It must then set the pointer to null,
        // because this check reads the handle through it.
        if (host != nullptr && Native::IsWindow(host->handle))
            host->Destroy();
        if (other != nullptr && Native::IsWindow(other->handle))
            other->Destroy();
        Pump();
        // The count drops by one for a hide and rises by one for a show, so anything but 0 here
        // would also carry over into the next test.
        EXPECT_EQ(Native::GetCursorDisplayCount(), 0) << "every hide was matched";
    }

    // Presses on the slider's knob and drags it.
    void StartDrag()
    {
        // x = 111 lies on the knob, so the press grabs it instead of jumping to a track position.
        // The assertions here end just this helper when they fail; the calling test runs on.
        ASSERT_TRUE(space->Mouse(Mouse::LeftDown, {10 + 101, 28}, {}, 0));
        // 40 pixels at half speed on the 200-pixel track: 0.5 + 40 / 400 = 0.6, the value the
        // tests expect afterwards.
        space->Mouse(Mouse::Move, {10 + 141, 28}, {}, 0);
        ASSERT_EQ(slider->Dragging, 1);
        ASSERT_TRUE(host->IsCursorLocked());
        ASSERT_EQ(Native::GetCursorDisplayCount(), -1);
        ASSERT_EQ(Native::GetCapture(), host->handle);
    }
    // Covers the three places that keep a trace of a drag: the widget, the window system (cursor
    // and capture) and the space. The cursor lock is left to the callers, since it can't be asked
    // of a host that is gone.
    void ExpectReleased()
    {
        EXPECT_EQ(slider->Dragging, 0);
        EXPECT_EQ(Native::GetCursorDisplayCount(), 0) << "the cursor is shown";
        EXPECT_EQ(Native::GetCapture(), Native::NoWindow);
        EXPECT_EQ(space->MouseHeld, 0);
        EXPECT_EQ(space->MouseOwner, nullptr);
    }

    Core::Windows::Window* host = nullptr;
    Core::Windows::Window* other = nullptr;
    Ref<GxUiSpace> space;
    Ref<GxUiWindow> panel;
    Ref<GxUiSlider> slider;
    Clicks clicks;
    Ref<GxUiButton> button;
    Ref<GxUiScrollbar> bar;
};

TEST_F(HoldTests, AFocusLossDuringASliderDragShowsAndUnlocksTheCursor)
{
    StartDrag();
    // A dialog takes the focus.
    Native::SetFocus(other->handle);
    // The messages of the focus change are worked off before the state is checked.
    Pump();
    ExpectReleased();
    EXPECT_FALSE(host->IsCursorLocked());
    EXPECT_FLOAT_EQ(slider->Value, 0.6f) << "the value dragged so far stays";
    // The release that comes later belongs to nobody, and moves no longer drag.
    EXPECT_FALSE(space->Mouse(Mouse::Move, {10 + 181, 28}, {}, 0));
    EXPECT_FALSE(space->Mouse(Mouse::LeftUp, {10 + 181, 28}, {}, 0));
    EXPECT_FLOAT_EQ(slider->Value, 0.6f);
}

TEST_F(HoldTests, TheHostGoingDuringADragShowsTheCursorAndLeavesTheSpaceWithoutAHost)
{
    StartDrag();
    host->Destroy();
    // TearDown would otherwise read the handle of a destroyed host.
    host = nullptr;
    Pump();
    ExpectReleased();
    EXPECT_EQ(space->GetHost(), nullptr);
    // The scale falls back to 1 when there is no host to take a DPI from.
    EXPECT_FLOAT_EQ(space->GetDpiScale(), 1.0f);
    // The space still routes, without capture or cursor.
    EXPECT_TRUE(space->Mouse(Mouse::LeftDown, {10 + 121, 28}, {}, 0));
    // The knob now stands near 12 + 0.6 * 200 = 132, so the press at 131 grabs it. The hide and
    // the show still have to pair up without a host.
    EXPECT_EQ(Native::GetCursorDisplayCount(), -1);
    EXPECT_TRUE(space->Mouse(Mouse::LeftUp, {10 + 121, 28}, {}, 0));
    EXPECT_EQ(Native::GetCursorDisplayCount(), 0);
}

TEST_F(HoldTests, AFocusLossEndsAButtonPressWithoutAClickAndAScrollbarDrag)
{
    space->Mouse(Mouse::LeftDown, {15, 105}, {}, 0);
    ASSERT_EQ(button->Pressed, 1);
    Native::SetFocus(other->handle);
    Pump();
    EXPECT_EQ(button->Pressed, 0);
    // The focus loss has already ended the hold, so this release finds no owner and can't complete
    // a click.
    EXPECT_FALSE(space->Mouse(Mouse::LeftUp, {15, 105}, {}, 0));
    EXPECT_EQ(clicks.count, 0) << "no click";

    // The focus has to return to the host first; otherwise the second switch to the other window
    // would change nothing.
    Native::SetFocus(host->handle);
    Pump();
    // With half of the content visible the thumb covers half of the 100-pixel bar, so a press 10
    // pixels from its left end meets the thumb.
    space->Mouse(Mouse::LeftDown, {20, 205}, {}, 0);
    ASSERT_EQ(bar->Dragging, 1);
    Native::SetFocus(other->handle);
    Pump();
    EXPECT_EQ(bar->Dragging, 0);
    EXPECT_EQ(Native::GetCapture(), Native::NoWindow);
}

TEST_F(HoldTests, ASliderOrASpaceThatGoesDuringADragGivesTheCursorBack)
{
    StartDrag();
    // Dropping this reference destroys the slider in mid-drag, and the cursor has to come back
    // without any further mouse event.
    slider = nullptr;
    EXPECT_EQ(Native::GetCursorDisplayCount(), 0);
    EXPECT_FALSE(host->IsCursorLocked());
    // The space keeps the hold although its owner is gone, so the release is still taken, wherever
    // it happens, and the capture ends with it.
    EXPECT_TRUE(space->Mouse(Mouse::LeftUp, {0, 0}, {}, 0)) << "the hold ends with the release";
    EXPECT_EQ(Native::GetCapture(), Native::NoWindow);

    // A press while a hold is still on (its release was lost) ends that hold first.
    slider = new GxUiSlider(panel.Get(), nullptr);
    slider->SetBounds(Box(10, 20, 213, 36));
    slider->HasValue = 1;
    slider->Value = 0.5f;
    StartDrag();
    // No release comes before this press. The space must end the slider's drag and then give the
    // same press to the button.
    EXPECT_TRUE(space->Mouse(Mouse::LeftDown, {15, 105}, {}, 0));
    EXPECT_EQ(slider->Dragging, 0);
    EXPECT_EQ(Native::GetCursorDisplayCount(), 0);
    EXPECT_EQ(space->MouseOwner, button.Get());
    space->Mouse(Mouse::LeftUp, {15, 105}, {}, 0);
    // The press that broke off the old hold counts as a full press of the button.
    EXPECT_EQ(clicks.count, 1);
}

} // namespace
