// The navigator's gestures, as the call sequences a recording handler hears.

#include "UI/Support/Navigator.h"

#include "UI/Support/NavigatorStrips.h"

#include "Platform/Windowing/Window.h"
#include "UI/Gx/RenderingContext.h"
#include "NavigatorTesting.h"
#include "WidgetTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace WidgetTesting;
using namespace NavigatorTesting;
using UI::Support::NavigationMode;
using UI::Support::Navigator;
using UI::Support::NavigatorHandler;
namespace Kinds = Core::Windows::MouseKinds;
namespace Native = Platform::Windowing;
using Strings = std::vector<std::string>;

// Modifier bits as the mouse steps and OnKey take them; they combine with |, so both together are
// 5.
constexpr int Shift = 1, Ctrl = 4;

// Feeds mouse and key events straight to a navigator and compares what its recording handler
// heard. No embedded file table is installed here, and the window handed to OnMouse is null unless
// a test passes one.
class NavigatorTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = UI::Gx::RenderingConfiguration::Get();
        space = GxUiSpace::Create(nullptr, nullptr, nullptr);
        navigator = Navigator::Create(space, &handler);
        // Starts the tests with orbit for no key and free flight for Shift.
        navigator->SetNavigationModes(false);
    }
    void TearDown() override
    {
        // Destroying the navigator ends a drag that is still running and gives the cursor back, so
        // it has to come before the check of the display count.
        navigator.reset();
        UI::Gx::RenderingConfiguration::Set(saved);
        // The count goes down by one with each hide and up with each show; any value but 0 would
        // also upset the tests that run later.
        EXPECT_EQ(Native::GetCursorDisplayCount(), 0) << "every hide was matched";
    }
    // Changes one setting in a copy of the saved configuration and makes that copy current. The
    // navigator already exists by then, so the tests that call this rely on it reading the setting
    // when it zooms. TearDown restores the original.
    void SetInvertZoom(bool on)
    {
        UI::Gx::RenderingConfiguration settings = saved;
        settings.invertZoom = on;
        UI::Gx::RenderingConfiguration::Set(settings);
    }
    // Forgets earlier calls, plays the steps and returns what the handler heard. Every step is
    // expected to be reported as handled, including those that lead to no call, so events the
    // navigator refuses have to go to OnMouse directly.
    Strings Run(const std::vector<Step>& steps, Core::Windows::Window* window = nullptr)
    {
        handler.calls.clear();
        for (const Step& step : steps)
            EXPECT_TRUE(navigator->OnMouse(window, {400, 300}, step.kind, step.point, {0.0f, step.wheel},
                                           step.modifiers));
        return handler.calls;
    }

    UI::Gx::RenderingConfiguration saved;
    // Declared before the navigator, which keeps its address and may call it while being
    // destroyed.
    RecordingHandler handler;
    Ref<GxUiSpace> space;
    std::unique_ptr<Navigator> navigator;
};

struct ClickCase
{
    const char* name;
    std::vector<Step> steps;
    Strings calls;
};

TEST_F(NavigatorTests, LeftClicksAndRubberBandsSelectWithTheirCornersModeAndDirection)
{
    // Select is followed by the two corners, the mode and the direction. The mode is 0 plain, 1
    // for a double-click, 2 with Shift and 3 with Ctrl. The direction is 0 without movement, 1
    // when x moved further than y and 2 otherwise, equal distances included. In the first case the
    // pointer moved by (2, 1), which is too little for a band, so both corners are (102, 101) and
    // the direction is 1; the release at (150, 150) plays no part.
    const std::vector<ClickCase> cases = {
        {"still click: both corners at the last point",
         {{Kinds::LeftDown, {100, 100}}, {Kinds::Move, {102, 101}}, {Kinds::LeftUp, {150, 150}}},
         {"Redraw", "Select 102 101 102 101 0 1", "Redraw"}},
        {"no move at all: direction 0",
         {{Kinds::LeftDown, {100, 100}}, {Kinds::LeftUp, {100, 100}}},
         {"Redraw", "Select 100 100 100 100 0 0", "Redraw"}},
        {"4 pixels on x make a band from the press, mostly horizontal",
         {{Kinds::LeftDown, {100, 100}}, {Kinds::Move, {96, 101}}, {Kinds::LeftUp, {96, 101}}},
         {"Redraw", "Select 100 100 96 101 0 1", "Redraw"}},
        {"4 pixels on y: otherwise",
         {{Kinds::LeftDown, {100, 100}}, {Kinds::Move, {103, 104}}, {Kinds::LeftUp, {103, 104}}},
         {"Redraw", "Select 100 100 103 104 0 2", "Redraw"}},
        {"equal axes count as not horizontal",
         {{Kinds::LeftDown, {10, 10}}, {Kinds::Move, {30, 30}}, {Kinds::LeftUp, {30, 30}}},
         {"Redraw", "Select 10 10 30 30 0 2", "Redraw"}},
        {"Shift selects with mode 2",
         {{Kinds::LeftDown, {10, 10}, Shift}, {Kinds::Move, {40, 12}, Shift}, {Kinds::LeftUp, {40, 12}, Shift}},
         {"Redraw", "Select 10 10 40 12 2 1", "Redraw"}},
        {"Ctrl selects with mode 3",
         {{Kinds::LeftDown, {10, 10}, Ctrl}, {Kinds::LeftUp, {10, 10}, Ctrl}},
         {"Redraw", "Select 10 10 10 10 3 0", "Redraw"}},
        {"double-click selects with mode 1 even with Shift",
         {{Kinds::LeftDoubleClick, {5, 6}, Shift}, {Kinds::LeftUp, {5, 6}, Shift}},
         {"Redraw", "Select 5 6 5 6 1 0", "Redraw"}},
        {"a release without a press does nothing", {{Kinds::LeftUp, {5, 6}}}, {}},
    };
    for (const ClickCase& c : cases)
    {
        EXPECT_EQ(Run(c.steps), c.calls) << c.name;
        // The navigator is shared by all cases, so each has to leave it idle for the next press to
        // count.
        EXPECT_EQ(navigator->GetState(), Navigator::State::Idle) << c.name;
    }
}

struct ModeCase
{
    bool freeFlight;
    int modifiers;
    // The mode's word as the recording handler writes it: orbit, fly or look.
    const char* mode;
};

TEST_F(NavigatorTests, MiddleDragNavigatesInTheModeOfItsModifiers)
{
    // Shift and Ctrl together cancel out and give the mode without a key. Ctrl alone looks around
    // whether or not orbit and free flight are swapped.
    const std::vector<ModeCase> cases = {
        {false, 0, "orbit"},          {false, Shift, "fly"},       {false, Ctrl, "look"},
        {false, Shift | Ctrl, "orbit"}, {true, 0, "fly"},          {true, Shift, "orbit"},
        {true, Ctrl, "look"},         {true, Shift | Ctrl, "fly"},
    };
    for (const ModeCase& c : cases)
    {
        navigator->SetNavigationModes(c.freeFlight);
        const std::string step = std::string("Navigate ") + c.mode;
        // The steps are measured from the previous pointer position, not from the press: (53, 48)
        // is (3, -2) from (50, 50), and (43, 58) is (-10, 10) from (53, 48). The release adds no
        // step of its own.
        EXPECT_EQ(Run({{Kinds::MiddleDown, {50, 50}, c.modifiers},
                       {Kinds::Move, {53, 48}, c.modifiers},
                       {Kinds::Move, {43, 58}, c.modifiers},
                       {Kinds::MiddleUp, {43, 58}, c.modifiers}}),
                  (Strings{"BeginNavigation", "Redraw", step + " 3 -2", step + " -10 10", "EndNavigation", "Redraw"}))
            << c.freeFlight << " " << c.modifiers;
    }
}

TEST_F(NavigatorTests, ShiftOrCtrlChangingDuringADragSwitchesTheModeAtTheNextStep)
{
    // The drag starts without modifiers, so it would orbit if the key events below had no effect.
    Run({{Kinds::MiddleDown, {50, 50}}});
    EXPECT_TRUE(navigator->OnKey(1, true, Shift));
    EXPECT_EQ(Run({{Kinds::Move, {51, 50}, Shift}}), (Strings{"Navigate fly 1 0"}));
    // Adding Ctrl to Shift would bring orbit back, but no move comes in between. Releasing Shift
    // then leaves Ctrl alone, and the next move looks around.
    EXPECT_TRUE(navigator->OnKey(1, true, Shift | Ctrl));
    EXPECT_TRUE(navigator->OnKey(1, false, Ctrl));
    EXPECT_EQ(Run({{Kinds::Move, {51, 52}, Ctrl}}), (Strings{"Navigate look 0 2"}));
    EXPECT_FALSE(navigator->OnKey(65, true, Ctrl)) << "other keys are not the navigator's";
    Run({{Kinds::MiddleUp, {51, 52}}});
    // Drops the calls that ended the drag, so that the list would show anything the key event
    // adds.
    handler.calls.clear();
    EXPECT_FALSE(navigator->OnKey(1, true, Shift)) << "outside a drag a modifier changes nothing";
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(NavigatorTests, EachWheelNotchIsAWholeZoomOf80TurnedRoundByInvertZoom)
{
    // A wheel value of 2 gives an amount of 80, or 40 for each unit. A value of 0.99 gives 39.6,
    // which is cut to 39. The zoom begins and ends within the one event, so no release is needed.
    EXPECT_EQ(Run({{Kinds::Wheel, {120, 80}, 0, 2.0f}}),
              (Strings{"BeginZoom", "Redraw", "ZoomAtPoint orbit 120 80 80", "EndZoom", "Redraw"}));
    EXPECT_EQ(Run({{Kinds::Wheel, {1, 2}, Ctrl, -2.0f}}),
              (Strings{"BeginZoom", "Redraw", "ZoomAtPoint look 1 2 -80", "EndZoom", "Redraw"}));
    EXPECT_EQ(Run({{Kinds::Wheel, {1, 2}, 0, 0.99f}}), // a fine-grained wheel: truncated towards zero
              (Strings{"BeginZoom", "Redraw", "ZoomAtPoint orbit 1 2 39", "EndZoom", "Redraw"}));
    // The setting turns the sign of the amount and leaves the point as it is.
    SetInvertZoom(true);
    EXPECT_EQ(Run({{Kinds::Wheel, {120, 80}, 0, 2.0f}}),
              (Strings{"BeginZoom", "Redraw", "ZoomAtPoint orbit 120 80 -80", "EndZoom", "Redraw"}));
    EXPECT_EQ(navigator->GetState(), Navigator::State::Idle);
}

TEST_F(NavigatorTests, RightPressFocusesOnlyWhenOfferedAndAccepted)
{
    // Run expects the press to be handled even though the handler hears nothing of it.
    EXPECT_EQ(Run({{Kinds::RightDown, {10, 10}}, {Kinds::Move, {12, 10}}, {Kinds::RightUp, {12, 10}}}), Strings{})
        << "flag bit 6 clear";

    // The flags go in without a selection, so focusing can be offered when nothing is selected.
    navigator->ClearSelection(Navigator::FocusOffered);
    // A refused BeginFocus leaves the navigator idle: the move and the release that follow reach
    // no focus call, and there is no EndFocus to match.
    handler.acceptFocus = false;
    EXPECT_EQ(Run({{Kinds::RightDown, {10, 10}}, {Kinds::Move, {12, 10}}, {Kinds::RightUp, {12, 10}}}),
              (Strings{"BeginFocus"}));
    EXPECT_EQ(navigator->GetState(), Navigator::State::Idle);

    handler.acceptFocus = true;
    // The press itself already focuses at its own point and each move focuses again; the release
    // at the last point does not repeat it.
    EXPECT_EQ(Run({{Kinds::RightDown, {10, 10}}, {Kinds::Move, {12, 11}}, {Kinds::RightUp, {12, 11}}}),
              (Strings{"BeginFocus", "Redraw", "FocusAtPoint 10 10", "FocusAtPoint 12 11", "EndFocus", "Redraw"}));
    EXPECT_EQ(Run({{Kinds::RightDown, {10, 10}}, {Kinds::LeftUp, {10, 10}}}),
              (Strings{"BeginFocus", "Redraw", "FocusAtPoint 10 10", "EndFocus", "Redraw"}))
        << "a left release ends focusing too";
}

TEST_F(NavigatorTests, ASecondButtonDuringADragIsIgnored)
{
    // Offers focusing, so that the right press below would start it if the drag did not come
    // first.
    navigator->ClearSelection(Navigator::FocusOffered);
    // Presses, wheel and the right release leave the running drag as it is. The single move still
    // counts from the middle press, which gives 51 - 50 = 1.
    EXPECT_EQ(Run({{Kinds::MiddleDown, {50, 50}},
                   {Kinds::LeftDown, {50, 50}},
                   {Kinds::RightDown, {50, 50}},
                   {Kinds::Wheel, {50, 50}, 0, 2.0f},
                   {Kinds::MiddleDown, {50, 50}},
                   {Kinds::RightUp, {50, 50}},
                   {Kinds::Move, {51, 50}},
                   {Kinds::MiddleUp, {51, 50}}}),
              (Strings{"BeginNavigation", "Redraw", "Navigate orbit 1 0", "EndNavigation", "Redraw"}));
    EXPECT_EQ(Run({{Kinds::LeftDown, {5, 5}}, {Kinds::MiddleDown, {5, 5}}, {Kinds::MiddleUp, {5, 5}},
                   {Kinds::LeftUp, {5, 5}}}),
              (Strings{"Redraw", "Select 5 5 5 5 0 0", "Redraw"}))
        << "a click in progress is not turned into a navigation";
}

TEST_F(NavigatorTests, OtherKindsAreNotHandled)
{
    // Called directly because Run would fail on the false that is expected here. Neither number is
    // a mouse kind the navigator handles.
    EXPECT_FALSE(navigator->OnMouse(nullptr, {400, 300}, 9, {1, 1}, {}, 0));
    EXPECT_FALSE(navigator->OnMouse(nullptr, {400, 300}, -1, {1, 1}, {}, 0));
    EXPECT_TRUE(handler.calls.empty());
}

// ---- The strips, through the view's widget space ----

// The view strip of a 400 x 300 view is 108 x 44 in its corner (margin 8, three 28-pixel buttons 4 apart): the
// navigate button's middle is (314, 278), the zoom button's (346, 278), the options button's (378, 278).
class NavigatorStripTests : public NavigatorTests
{
protected:
    void SetUp() override
    {
        NavigatorTests::SetUp();
        // Gives the view strip its place in the bottom right corner, on which the button positions
        // used below depend.
        navigator->SetViewSize(400, 300);
    }
    // Space events (kind, point, modifiers); what the space did not take goes on to the navigator, as in the view.
    Strings Route(const std::vector<Step>& steps)
    {
        // Each call starts a new list, so a gesture may be split over several calls of Route with
        // each part checked by itself.
        handler.calls.clear();
        for (const Step& step : steps)
            if (!space->Mouse(step.kind, step.point, {0.0f, step.wheel}, step.modifiers))
                navigator->OnMouse(nullptr, {400, 300}, step.kind, step.point, {0.0f, step.wheel}, step.modifiers);
        return handler.calls;
    }
};

TEST_F(NavigatorStripTests, TheViewStripSitsInTheCornerOfTheView)
{
    // The strip's 108 x 44 ends at the view's last pixel: 400 - 108 = 292 and 300 - 44 = 256.
    EXPECT_EQ(navigator->GetViewStrip()->Bounds, Box(292, 256, 399, 299));
    EXPECT_EQ(navigator->GetViewStrip()->GetNavigateButton()->Bounds, Box(8, 8, 35, 35));
    // Button bounds are relative to their strip. The third button starts after the margin and two
    // buttons with their gaps: 8 + 2 * (28 + 4) = 72.
    EXPECT_EQ(navigator->GetViewStrip()->GetOptionsButton()->Bounds, Box(72, 8, 99, 35));
    // A new view size moves the strip along with the corner: 640 - 108 = 532 and 480 - 44 = 436.
    navigator->SetViewSize(640, 480);
    EXPECT_EQ(navigator->GetViewStrip()->Bounds, Box(532, 436, 639, 479));
    EXPECT_TRUE(navigator->GetViewStrip()->Visible);
    EXPECT_FALSE(navigator->GetSelectionStrip()->Visible);
    EXPECT_FALSE(navigator->GetEditingStrip()->Visible);
}

TEST_F(NavigatorStripTests, AClickButtonFiresOnlyWhenReleasedInside)
{
    EXPECT_EQ(Route({{Kinds::LeftDown, {378, 278}}, {Kinds::LeftUp, {378, 278}}}), (Strings{"ShowViewOptionsMenu"}));
    // The button keeps the mouse while it is pressed, so the move and the release outside still go
    // to it, and it drops the click.
    EXPECT_EQ(Route({{Kinds::LeftDown, {378, 278}}, {Kinds::Move, {200, 100}}, {Kinds::LeftUp, {200, 100}}}),
              Strings{});
    EXPECT_EQ(navigator->GetState(), Navigator::State::Idle) << "the release went to the button, not a rubber band";
}

TEST_F(NavigatorStripTests, DragButtonsNavigateAndZoomWithTheCursorHidden)
{
    // A press on the navigate button starts the same kind of navigation as a middle drag, in the
    // mode of its modifiers.
    EXPECT_EQ(Route({{Kinds::LeftDown, {314, 278}, Shift}}), (Strings{"BeginNavigation", "Redraw"}));
    EXPECT_EQ(navigator->GetState(), Navigator::State::Navigating);
    EXPECT_EQ(Native::GetCursorDisplayCount(), -1) << "hidden once, by the button, not again by the navigator";
    // The second move ends far outside the 400-pixel view and still counts in full, 1319 - 319 =
    // 1000, because the button holds the mouse until the release.
    EXPECT_EQ(Route({{Kinds::Move, {319, 276}, Shift}, {Kinds::Move, {1319, 286}, Shift}}),
              (Strings{"Navigate fly 5 -2", "Navigate fly 1000 10"}));
    EXPECT_EQ(Route({{Kinds::LeftUp, {1319, 286}}}), (Strings{"EndNavigation", "Redraw"}));
    EXPECT_EQ(Native::GetCursorDisplayCount(), 0);

    // Zooming follows the vertical movement: 10 pixels down give -10, or 10 with the zoom
    // inverted. It calls Zoom without a point, where the wheel calls ZoomAtPoint.
    EXPECT_EQ(Route({{Kinds::LeftDown, {346, 278}}, {Kinds::Move, {346, 288}}, {Kinds::LeftUp, {346, 288}}}),
              (Strings{"BeginZoom", "Redraw", "Zoom orbit -10", "EndZoom", "Redraw"}));
    SetInvertZoom(true);
    EXPECT_EQ(Route({{Kinds::LeftDown, {346, 278}}, {Kinds::Move, {346, 288}}, {Kinds::LeftUp, {346, 288}}}),
              (Strings{"BeginZoom", "Redraw", "Zoom orbit 10", "EndZoom", "Redraw"}));
}

TEST_F(NavigatorStripTests, ADragButtonPressedDuringAMiddleDragStartsNoSecondDrag)
{
    Route({{Kinds::MiddleDown, {100, 100}}});
    // The button takes the move as well as the press, so the middle drag hears no step, and the
    // button's release does not end it. The middle release afterwards still does.
    EXPECT_EQ(Route({{Kinds::LeftDown, {314, 278}}, {Kinds::Move, {320, 278}}, {Kinds::LeftUp, {320, 278}}}),
              Strings{});
    EXPECT_EQ(Route({{Kinds::MiddleUp, {100, 100}}}), (Strings{"EndNavigation", "Redraw"}));
}

struct StripCase
{
    std::uint32_t flags;
    // The strip grows and shrinks to the left, so the right edge stays at 123 in every case.
    Rectangle bounds; // of the selection strip, placed at (0, 0, 123, 27) before
    Strings shown;
};

TEST_F(NavigatorStripTests, SelectionFlagsShowTheirButtonsAndTheStripKeepsItsTopRight)
{
    using N = Navigator;
    // Buttons are 28 wide with gaps of 4. Two of them take 60 pixels, so the left edge is 123 - 59
    // = 64; one takes 28 and starts at 96. With no button the left edge passes the right one, 124
    // against 123, and the bottom is -1: an empty rectangle when the last pixel is included.
    const std::vector<StripCase> cases = {
        {N::ChangeButtonShown | N::ControlButtonShown | N::DragButtonShown | N::InformationButtonShown,
         Box(0, 0, 123, 27),
         {"change", "control", "drag", "information"}},
        {N::ChangeButtonShown | N::InformationButtonShown, Box(64, 0, 123, 27), {"change", "information"}},
        {N::DragButtonShown, Box(96, 0, 123, 27), {"drag"}},
        {N::FocusOffered, Box(124, 0, 123, -1), {}}, // nothing shown: an empty strip
    };
    N::SelectionButtonStrip& strip = *navigator->GetSelectionStrip();
    const std::pair<const char*, N::RoundButton*> buttons[] = {{"change", strip.GetChangeButton()},
                                                               {"control", strip.GetControlButton()},
                                                               {"drag", strip.GetDragButton()},
                                                               {"information", strip.GetInformationButton()}};
    for (const StripCase& c : cases)
    {
        // Puts the strip back to its full width, so that a case does not start from the bounds the
        // previous one left.
        strip.SetBounds(Box(0, 0, 123, 27));
        navigator->SetSelectionExtent({0, 0, 0}, {1, 1, 1}, c.flags);
        // Holds for the last case too: a selection makes the strip visible even when none of its
        // buttons is shown.
        EXPECT_TRUE(strip.Visible);
        EXPECT_EQ(strip.Bounds, c.bounds) << c.flags;
        Strings shown;
        for (const auto& [name, button] : buttons)
            if (button->Visible)
                shown.push_back(name);
        EXPECT_EQ(shown, c.shown) << c.flags;
    }
    // Without a selection both strips are hidden, not just emptied.
    navigator->ClearSelection(0);
    EXPECT_FALSE(strip.Visible);
    EXPECT_FALSE(navigator->GetEditingStrip()->Visible);
}

TEST_F(NavigatorStripTests, SelectionButtonsCallTheirHandlerAndTheDragOutStartsOncePerPress)
{
    navigator->GetSelectionStrip()->SetBounds(Rectangle{});
    navigator->SetSelectionExtent({0, 0, 0}, {1, 1, 1},
                                  Navigator::ChangeButtonShown | Navigator::ControlButtonShown |
                                      Navigator::DragButtonShown | Navigator::InformationButtonShown);
    // Untouched strip: at the origin, buttons at x 0, 32, 64 and 96.
    ASSERT_EQ(navigator->GetSelectionStrip()->Bounds, Box(0, 0, 123, 27));
    // The clicks land on the first, second and fourth buttons. The third, at 64 to 91, is left out
    // because it starts a drag instead of a click.
    EXPECT_EQ(Route({{Kinds::LeftDown, {10, 10}}, {Kinds::LeftUp, {10, 10}},
                     {Kinds::LeftDown, {42, 10}}, {Kinds::LeftUp, {42, 10}},
                     {Kinds::LeftDown, {106, 10}}, {Kinds::LeftUp, {106, 10}}}),
              (Strings{"ShowSelectionChangeMenu", "ToggleFixtureControl", "ShowSelectionInformation"}));

    // One pixel of movement is not yet a drag, so the handler hears nothing until the pointer goes
    // further.
    EXPECT_EQ(Route({{Kinds::LeftDown, {74, 10}}, {Kinds::Move, {75, 10}}}), Strings{}) << "within the drag distance";
    EXPECT_EQ(Route({{Kinds::Move, {74, 60}}}), (Strings{"BeginSelectionDrag"}));
    EXPECT_FALSE(space->MouseHeld) << "the press was handed over to the drag";
    // The press is over as far as the space is concerned, so these steps go on to the navigator,
    // which never saw a press and does nothing with them.
    EXPECT_EQ(Route({{Kinds::Move, {74, 90}}, {Kinds::Move, {74, 20}}, {Kinds::LeftUp, {74, 20}}}), Strings{})
        << "once per press; the late release is no rubber band";
    EXPECT_EQ(Route({{Kinds::LeftDown, {74, 10}}, {Kinds::Move, {74, 60}}, {Kinds::LeftUp, {74, 60}}}),
              (Strings{"BeginSelectionDrag"}))
        << "a new press drags again";
}

TEST_F(NavigatorStripTests, SegmentsSelectAgainAndSetTheViewOptions)
{
    Navigator::EditingButtonStrip& strip = *navigator->GetEditingStrip();
    strip.SetBounds(Rectangle{});
    navigator->SetSelectionExtent({0, 0, 0}, {1, 1, 1},
                                  Navigator::PaperButtonShown | Navigator::FocusPlaneButtonShown);
    // Paper 48 x 24 at 0, focus plane 96 x 24 at 52.
    ASSERT_EQ(strip.Bounds, Box(0, 0, 147, 23));
    // The selected segment is an index from 0, so 1 is the second one.
    EXPECT_EQ(strip.GetFocusPlaneButton()->Selected, 1) << "the grid to start with";
    // Segments are 24 pixels wide, so x 30 lies in the second one, which turns the paper on. A
    // click on the segment already selected calls the handler again.
    EXPECT_EQ(Route({{Kinds::LeftDown, {30, 5}}, {Kinds::LeftUp, {30, 5}}, {Kinds::LeftDown, {30, 5}},
                     {Kinds::LeftUp, {30, 5}}}),
              (Strings{"Paper on", "Paper on"}));
    EXPECT_TRUE(navigator->IsPaperShown());
    // The press on the first segment would turn the paper off, but the choice is made at the
    // release, and that comes outside.
    EXPECT_EQ(Route({{Kinds::LeftDown, {5, 5}}, {Kinds::Move, {200, 5}}, {Kinds::LeftUp, {200, 5}}}), Strings{})
        << "released outside: nothing";
    EXPECT_TRUE(navigator->IsPaperShown());
    // The focus plane's segments start at 52: x 129 is 77 pixels in, and 77 / 24 gives index 3.
    // The navigator keeps this choice itself, so the handler hears nothing.
    EXPECT_EQ(Route({{Kinds::LeftDown, {52 + 72 + 5, 5}}, {Kinds::LeftUp, {52 + 72 + 5, 5}}}), Strings{});
    EXPECT_EQ(navigator->GetFocusPlaneMode(), 3);
    EXPECT_EQ(Route({{Kinds::LeftDown, {5, 5}}, {Kinds::LeftUp, {5, 5}}}), (Strings{"Paper off"}));
    EXPECT_FALSE(navigator->IsPaperShown());

    navigator->SetSelectionExtent({0, 0, 0}, {1, 1, 1}, Navigator::PaperButtonShown);
    // The paper button alone is 48 wide, so with the right edge kept at 147 the left edge becomes
    // 147 - 47 = 100.
    EXPECT_EQ(strip.Bounds, Box(100, 0, 147, 23)) << "the focus-plane button hidden, top right kept";
}

TEST_F(NavigatorStripTests, TheNavigateIconFollowsTheFreeFlightSwap)
{
    auto& button = *navigator->GetViewStrip()->GetNavigateButton();
    // The image is expected to change on the button that already exists, in both directions.
    navigator->SetNavigationModes(true);
    EXPECT_EQ(button.GetImage(), navigator->GetPicture(Navigator::Picture::NavigationOrtho));
    navigator->SetNavigationModes(false);
    EXPECT_EQ(button.GetImage(), navigator->GetPicture(Navigator::Picture::NavigationPan));
}

// A navigation or zoom drag holds a real view window: grabbed, locked, cursor hidden; losing the focus or the
// window mid-drag gives them back and ends the drag.
class NavigatorHostTests : public NavigatorTests
{
protected:
    void SetUp() override
    {
        NavigatorTests::SetUp();
        // Provides two windows: host receives the drag, and other is there to take the focus away
        // from it.
        MakeFocusedHosts(host, other);
        ASSERT_NE(host, nullptr);
        ASSERT_NE(other, nullptr);
    }
    void TearDown() override
    {
        // A test may already have destroyed its window, so both the pointer and the native handle
        // are checked. Destruction is pumped through before the base class resets the navigator
        // and checks the cursor count.
        for (Core::Windows::Window* window : {host, other})
            if (window != nullptr && Native::IsWindow(window->handle))
                window->Destroy();
        Pump();
        NavigatorTests::TearDown();
    }
    // Checks the three things a drag takes together: the mouse capture, the cursor lock and the
    // hidden cursor. It reads host, which must therefore still exist.
    void ExpectHeld(bool held)
    {
        EXPECT_EQ(Native::GetCapture() == host->handle, held);
        EXPECT_EQ(host->IsCursorLocked(), held);
        EXPECT_EQ(Native::GetCursorDisplayCount(), held ? -1 : 0);
    }
    Core::Windows::Window* host = nullptr;
    Core::Windows::Window* other = nullptr;
};

TEST_F(NavigatorHostTests, ADragHoldsTheCursorUntilItsRelease)
{
    Run({{Kinds::MiddleDown, {50, 50}}}, host);
    ExpectHeld(true);
    Run({{Kinds::MiddleUp, {50, 50}}}, host);
    ExpectHeld(false);
}

TEST_F(NavigatorHostTests, FocusLossMidDragEndsItAndGivesTheCursorBack)
{
    Run({{Kinds::MiddleDown, {50, 50}}}, host);
    handler.calls.clear();
    // The loss of focus arrives as a message, so the drag ends when Pump has run, not at this
    // call.
    Native::SetFocus(other->handle);
    Pump();
    EXPECT_EQ(handler.calls, (Strings{"EndNavigation", "Redraw"}));
    EXPECT_EQ(navigator->GetState(), Navigator::State::Idle);
    ExpectHeld(false);
    // The events that come after the focus was lost are still taken as handled, but they do not
    // reach the handler.
    EXPECT_EQ(Run({{Kinds::Move, {60, 60}}, {Kinds::MiddleUp, {60, 60}}}, host), Strings{})
        << "the late release is not a second end";
}

TEST_F(NavigatorHostTests, TheViewGoingMidDragEndsIt)
{
    Run({{Kinds::MiddleDown, {50, 50}}}, host);
    handler.calls.clear();
    host->Destroy();
    Pump();
    // Cleared so that TearDown does not touch the destroyed window. For the same reason the cursor
    // count is checked directly below instead of through ExpectHeld.
    host = nullptr;
    EXPECT_EQ(handler.calls, (Strings{"EndNavigation", "Redraw"}));
    EXPECT_EQ(Native::GetCursorDisplayCount(), 0);
    EXPECT_EQ(navigator->GetState(), Navigator::State::Idle);
}

TEST_F(NavigatorHostTests, TheNavigatorGoingMidDragEndsIt)
{
    Run({{Kinds::MiddleDown, {50, 50}}}, host);
    handler.calls.clear();
    // The handler is called from the navigator's destruction, so it has to be alive at this point.
    // TearDown's own reset then finds nothing left to do.
    navigator.reset();
    EXPECT_EQ(handler.calls, (Strings{"EndNavigation", "Redraw"}));
    ExpectHeld(false);
}

} // namespace

namespace
{
TEST(NavigatorDpiTests, ButtonsScaleWithTheHostsDpi)
{
    WidgetTesting::DpiAwareProcess process;
    Core::Windows::Window* host = WidgetTesting::MakeHost();
    ASSERT_NE(host, nullptr);
    // 144 against the usual 96 is a scale of 1.5, which turns a round button's 28 pixels into 42
    // and the focus plane's 96 x 24 into 144 x 36.
    Platform::Windowing::SetMonitorDpi(0, 144);
    {
        // The inner scope ends the navigator and its space before the DPI is put back and their
        // host window is destroyed.
        RecordingHandler handler;
        std::unique_ptr<Navigator> navigator =
            Navigator::Create(UI::Support::GxUiSpace::Create(host, nullptr, nullptr), &handler);
        // Has the space read the scale from its host before the sizes are compared.
        navigator->GetSpace()->QueryDpiScale();
        EXPECT_EQ(navigator->GetViewStrip()->GetZoomButton()->PreferredSize(), Vector2i(42, 42));
        EXPECT_EQ(navigator->GetEditingStrip()->GetFocusPlaneButton()->PreferredSize(), Vector2i(144, 36));
        EXPECT_EQ(navigator->GetEditingStrip()->GetPaperButton()->PreferredSize(), Vector2i(72, 36));
    }
    // The monitor's DPI is shared state, so it is set back for the tests that follow.
    Platform::Windowing::SetMonitorDpi(0, 96);
    host->Destroy();
}
} // namespace

namespace
{
TEST_F(NavigatorHostTests, FocusLossDuringAStripDragEndsTheNavigationToo)
{
    // This space belongs to the real window, unlike the fixture's own, so a drag begun on a strip
    // button can lose the focus. The fixture's navigator stays idle meanwhile, although both
    // report to the same handler.
    Ref<GxUiSpace> hosted = GxUiSpace::Create(host, nullptr, nullptr);
    std::unique_ptr<Navigator> viewNavigator = Navigator::Create(hosted, &handler);
    viewNavigator->SetViewSize(400, 300);
    handler.calls.clear();
    ASSERT_TRUE(hosted->Mouse(Kinds::LeftDown, {314, 278}, {}, 0));
    EXPECT_EQ(viewNavigator->GetState(), Navigator::State::Navigating);
    EXPECT_EQ(Native::GetCursorDisplayCount(), -1);
    Native::SetFocus(other->handle);
    Pump();
    // One begin and one end: the button's loss of the mouse and the navigator's end of the drag
    // must not be reported twice.
    EXPECT_EQ(handler.calls, (Strings{"BeginNavigation", "Redraw", "EndNavigation", "Redraw"}));
    EXPECT_EQ(viewNavigator->GetState(), Navigator::State::Idle);
    EXPECT_EQ(Native::GetCursorDisplayCount(), 0);
    EXPECT_FALSE(host->IsCursorLocked());
}
} // namespace

namespace
{
struct GlowCase
{
    const char* name;
    std::vector<Step> steps;
    // Opacity of the upper plate, the glow: 22 under the pointer, 6 otherwise, and back to 6 while
    // the button is pressed.
    std::uint8_t glowAlpha;
};

// Without pictures the plates are plain squares: black on one layer, the glow in the button's colour added above.
TEST_F(NavigatorStripTests, APlateGlowsBrighterWhileHoveredAndNotPressed)
{
    const std::vector<GlowCase> cases = {
        {"away", {{Kinds::Move, {10, 10}}}, 6},
        {"hovered", {{Kinds::Move, {378, 278}}}, 22},
        {"pressed", {{Kinds::Move, {378, 278}}, {Kinds::LeftDown, {378, 278}}}, 6},
    };
    for (const GlowCase& c : cases)
    {
        Route(c.steps);
        UI::Support::PrimitiveBuffer buffer(false);
        space->Draw(buffer, 400, 300);
        std::vector<Filled> plates;
        // Picks out the options button by its place in the view: the strip's (292, 256) plus the
        // button's (72, 8) is (364, 264), and 28 pixels further is (392, 292).
        for (const Filled& f : FilledRectangles(buffer))
            if (f.left == 364 && f.top == 264 && f.right == 392 && f.bottom == 292)
                plates.push_back(f);
        ASSERT_EQ(plates.size(), 2u) << c.name;
        EXPECT_EQ(plates[0].call.Color, Core::Types::Color::Black) << c.name;
        EXPECT_EQ(plates[0].call.BlendMode, 1u) << c.name;
        EXPECT_EQ(plates[1].call.BlendMode, 2u) << c.name;
        // The glow has to lie on the layer above its black plate, as it is added to what is
        // already there.
        EXPECT_EQ(plates[1].call.Layer, plates[0].call.Layer + 1) << c.name;
        EXPECT_EQ(plates[1].call.Color.alpha, c.glowAlpha) << c.name;
        // Releases the pressed case's button from outside, so that its click does not fire and the
        // next case finds nothing held.
        Route({{Kinds::LeftUp, {10, 10}}});
    }
}
} // namespace

namespace
{
// ---- The selection indicator ----

TEST_F(NavigatorTests, WithoutASelectionNothingIsDrawn)
{
    UI::Support::PrimitiveBuffer buffer(false);
    // Drawing without a selection also leaves no frame for the hit test, though (200, 150) is
    // where the world's origin would appear.
    navigator->DrawSelection(TopDown(true), buffer);
    EXPECT_EQ(buffer.GetTriangles().Count(), 0u);
    EXPECT_EQ(navigator->GetSelectionStripAnchor(), Vector2i(0, 0));
    EXPECT_FALSE(navigator->HitTestSelection({200, 150}));
}

TEST_F(NavigatorTests, APointInAPlanViewGetsA29PixelFrameWithTheStripsBesideIt)
{
    navigator->SetSelectionExtent({0, 0, 0}, {0, 0, 0}, 0);
    Navigator::ViewDescription view = TopDown(true);
    // The viewport's own offset goes into the strips' anchors but not into the frame, which stays
    // relative to the viewport.
    view.x = 10;
    view.y = 20;
    UI::Support::PrimitiveBuffer buffer(false);
    navigator->DrawSelection(view, buffer);
    ASSERT_TRUE(navigator->IsFrameShown());
    EXPECT_EQ(navigator->GetFrame(), Box(186, 136, 214, 164)) << "29 x 29, 14 pixels each side";
    // The editing strip's anchor is 8 pixels above the frame's top right corner, the selection
    // strip's 8 below its bottom right one.
    EXPECT_EQ(navigator->GetEditingStripAnchor(), Vector2i(10 + 214, 20 + 136 - 8));
    EXPECT_EQ(navigator->GetSelectionStripAnchor(), Vector2i(10 + 214, 20 + 164 + 8));
    const auto filled = FilledRectangles(buffer);
    ASSERT_EQ(filled.size(), 1u);
    EXPECT_EQ(filled[0].call.BlendMode, 2u);
    EXPECT_EQ(filled[0].call.Color.alpha, 92);
    // The frame's corner pixels belong to it: (186, 164) hits, and one pixel further left misses.
    EXPECT_TRUE(navigator->HitTestSelection({186, 164}));
    EXPECT_FALSE(navigator->HitTestSelection({185, 150}));
}

TEST_F(NavigatorTests, APlainPressOnTheSelectionDoesNothingButShiftStartsABand)
{
    navigator->SetSelectionExtent({0, 0, 0}, {0, 0, 0}, 0);
    UI::Support::PrimitiveBuffer buffer(false);
    // A press is tested against the frame from the latest drawing, so without this call the
    // selection could not be hit.
    navigator->DrawSelection(TopDown(true), buffer);
    // The press is taken without starting a band, so the move of 30 pixels and the release stay
    // silent too.
    EXPECT_EQ(Run({{Kinds::LeftDown, {200, 150}}, {Kinds::Move, {230, 150}}, {Kinds::LeftUp, {230, 150}}}), Strings{});
    EXPECT_EQ(Run({{Kinds::LeftDown, {200, 150}, Shift}, {Kinds::Move, {230, 150}, Shift},
                   {Kinds::LeftUp, {230, 150}, Shift}}),
              (Strings{"Redraw", "Select 200 150 230 150 2 1", "Redraw"}));
    EXPECT_EQ(Run({{Kinds::LeftDoubleClick, {200, 150}}, {Kinds::LeftUp, {200, 150}}}),
              (Strings{"Redraw", "Select 200 150 200 150 1 0", "Redraw"}))
        << "a double-click on the selection still selects";
}

struct BoxCase
{
    const char* name;
    Core::Types::Composite::Vector3f eye;
    // Expected faces as bits: 1 for the one above, 2 for the one below and 8 for the one at the
    // high end of x.
    std::uint32_t faces;
    Vector2i point;
    bool hit;
};

TEST_F(NavigatorTests, TheBoxShowsTheFacesTowardsTheEyeAndPressesHitThem)
{
    // A flat selection 10 x 0 x 10: its box grows by 0.2 on every side, which is 2 pixels at this scale.
    navigator->SetSelectionExtent({0, 0, 0}, {10, 0, 10}, 0);
    // Grown by 0.2, the box runs from -0.2 to 10.2 on x, which is pixels 198 to 302: 199 hits and
    // 197 misses. The eye at (20, -5, 5) is past the box on x and below it on y but within it on
    // z, so two faces show. In the last case y = 0 lies between -0.2 and 0.2, so no face shows and
    // nothing can be hit, even though the point is over the box.
    const std::vector<BoxCase> cases = {
        {"from above, inside", {5, 50, 5}, 1, {250, 100}, true},
        {"from above, in the margin", {5, 50, 5}, 1, {199, 100}, true},
        {"from above, beside the margin", {5, 50, 5}, 1, {197, 100}, false},
        {"from below and the side", {20, -5, 5}, 2 | 8, {250, 100}, true},
        {"the eye inside on every axis sees no face", {5, 0, 5}, 0, {250, 100}, false},
    };
    for (const BoxCase& c : cases)
    {
        Navigator::ViewDescription view = TopDown(false);
        // The projection keeps looking down in every case; the faces are chosen by the eye's
        // position alone.
        view.eye = c.eye;
        UI::Support::PrimitiveBuffer buffer(false);
        navigator->DrawSelection(view, buffer);
        EXPECT_FALSE(navigator->IsFrameShown()) << c.name;
        EXPECT_EQ(navigator->GetVisibleFaces(), c.faces) << c.name;
        EXPECT_EQ(navigator->HitTestSelection(c.point), c.hit) << c.name;
    }
}

TEST_F(NavigatorTests, FaceBandsDrawEightTrianglesAFaceAndFillsTwo)
{
    navigator->SetSelectionExtent({0, 0, 0}, {10, 10, 10}, 0);
    for (bool bands : {false, true})
    {
        Navigator::ViewDescription view = TopDown(false);
        // The eye is beyond the box at the high end of all three axes, so one face for each axis
        // is visible.
        view.eye = {20, 20, 20}; // three faces
        view.faceBands = bands;
        view.lightBackground = bands;
        UI::Support::PrimitiveBuffer buffer(false);
        navigator->DrawSelection(view, buffer);
        // Three faces give 3 * 8 = 24 triangles as bands and 3 * 2 = 6 as plain fills.
        EXPECT_EQ(buffer.GetTriangles().Count(), bands ? 24u : 6u);
        ASSERT_GT(buffer.GetTriangleDrawCalls().Count(), 0u);
        EXPECT_EQ(buffer.GetTriangleDrawCalls()[0].Color.alpha, bands ? 23 : 92);
        // The fills leave the depth buffer as it is, so they do not hide what is drawn after them.
        EXPECT_EQ(buffer.GetTriangleDrawCalls()[0].DepthWrite, 0);
    }
}
} // namespace
