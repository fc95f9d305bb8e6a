// The navigator's gestures, as the call sequences a recording handler hears.

#include "UI/Support/Navigator.h"

#include "Platform/Windowing/Window.h"
#include "UI/Gx/RenderingContext.h"
#include "WidgetTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace WidgetTesting;
using UI::Support::NavigationMode;
using UI::Support::Navigator;
using UI::Support::NavigatorHandler;
namespace Kinds = Core::Windows::MouseKinds;
namespace Native = Platform::Windowing;
using Strings = std::vector<std::string>;

constexpr int Shift = 1, Ctrl = 4;

std::string Name(NavigationMode mode)
{
    return mode == NavigationMode::FreeFlight ? "fly" : mode == NavigationMode::Orbit ? "orbit" : "look";
}

struct RecordingHandler : NavigatorHandler
{
    Strings calls;
    bool acceptFocus = true;
    void Add(std::string call) { calls.push_back(std::move(call)); }
    void BeginNavigation() override { Add("BeginNavigation"); }
    void Navigate(NavigationMode m, std::int32_t dx, std::int32_t dy) override
    {
        Add("Navigate " + Name(m) + " " + std::to_string(dx) + " " + std::to_string(dy));
    }
    void EndNavigation() override { Add("EndNavigation"); }
    void BeginZoom() override { Add("BeginZoom"); }
    void ZoomAtPoint(NavigationMode m, std::int32_t x, std::int32_t y, std::int32_t amount) override
    {
        Add("ZoomAtPoint " + Name(m) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
            std::to_string(amount));
    }
    void Zoom(NavigationMode m, std::int32_t amount) override { Add("Zoom " + Name(m) + " " + std::to_string(amount)); }
    void EndZoom() override { Add("EndZoom"); }
    bool SelectInRectangle(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t mode,
                           std::int32_t direction) override
    {
        Add("Select " + std::to_string(x0) + " " + std::to_string(y0) + " " + std::to_string(x1) + " " +
            std::to_string(y1) + " " + std::to_string(mode) + " " + std::to_string(direction));
        return true;
    }
    bool BeginFocus() override
    {
        Add("BeginFocus");
        return acceptFocus;
    }
    void FocusAtPoint(std::int32_t x, std::int32_t y) override
    {
        Add("FocusAtPoint " + std::to_string(x) + " " + std::to_string(y));
    }
    void EndFocus() override { Add("EndFocus"); }
    void Redraw() override { Add("Redraw"); }
    void SetPaperVisible(bool on) override { Add(on ? "Paper on" : "Paper off"); }
    void ShowSelectionChangeMenu() override { Add("ShowSelectionChangeMenu"); }
    void BeginSelectionDrag() override { Add("BeginSelectionDrag"); }
    void ShowSelectionInformation() override { Add("ShowSelectionInformation"); }
    void ToggleFixtureControl() override { Add("ToggleFixtureControl"); }
    void ShowViewOptionsMenu() override { Add("ShowViewOptionsMenu"); }
};

// One mouse event: kind, point, modifiers (a wheel event's notches in wheel).
struct Step
{
    int kind;
    Vector2i point;
    int modifiers = 0;
    float wheel = 0.0f;
};

class NavigatorTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = UI::Gx::RenderingConfiguration::Get();
        space = GxUiSpace::Create(nullptr, nullptr, nullptr);
        navigator = Navigator::Create(space, &handler);
        navigator->SetNavigationModes(false);
    }
    void TearDown() override
    {
        navigator.reset();
        UI::Gx::RenderingConfiguration::Set(saved);
        EXPECT_EQ(Native::GetCursorDisplayCount(), 0) << "every hide was matched";
    }
    void SetInvertZoom(bool on)
    {
        UI::Gx::RenderingConfiguration settings = saved;
        settings.invertZoom = on;
        UI::Gx::RenderingConfiguration::Set(settings);
    }
    Strings Run(const std::vector<Step>& steps, Core::Windows::Window* window = nullptr)
    {
        handler.calls.clear();
        for (const Step& step : steps)
            EXPECT_TRUE(navigator->OnMouse(window, {400, 300}, step.kind, step.point, {0.0f, step.wheel},
                                           step.modifiers));
        return handler.calls;
    }

    UI::Gx::RenderingConfiguration saved;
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
        EXPECT_EQ(navigator->GetState(), Navigator::State::Idle) << c.name;
    }
}

struct ModeCase
{
    bool freeFlight;
    int modifiers;
    const char* mode;
};

TEST_F(NavigatorTests, MiddleDragNavigatesInTheModeOfItsModifiers)
{
    const std::vector<ModeCase> cases = {
        {false, 0, "orbit"},          {false, Shift, "fly"},       {false, Ctrl, "look"},
        {false, Shift | Ctrl, "orbit"}, {true, 0, "fly"},          {true, Shift, "orbit"},
        {true, Ctrl, "look"},         {true, Shift | Ctrl, "fly"},
    };
    for (const ModeCase& c : cases)
    {
        navigator->SetNavigationModes(c.freeFlight);
        const std::string step = std::string("Navigate ") + c.mode;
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
    Run({{Kinds::MiddleDown, {50, 50}}});
    EXPECT_TRUE(navigator->OnKey(1, true, Shift));
    EXPECT_EQ(Run({{Kinds::Move, {51, 50}, Shift}}), (Strings{"Navigate fly 1 0"}));
    EXPECT_TRUE(navigator->OnKey(1, true, Shift | Ctrl));
    EXPECT_TRUE(navigator->OnKey(1, false, Ctrl));
    EXPECT_EQ(Run({{Kinds::Move, {51, 52}, Ctrl}}), (Strings{"Navigate look 0 2"}));
    EXPECT_FALSE(navigator->OnKey(65, true, Ctrl)) << "other keys are not the navigator's";
    Run({{Kinds::MiddleUp, {51, 52}}});
    handler.calls.clear();
    EXPECT_FALSE(navigator->OnKey(1, true, Shift)) << "outside a drag a modifier changes nothing";
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(NavigatorTests, EachWheelNotchIsAWholeZoomOf80TurnedRoundByInvertZoom)
{
    EXPECT_EQ(Run({{Kinds::Wheel, {120, 80}, 0, 2.0f}}),
              (Strings{"BeginZoom", "Redraw", "ZoomAtPoint orbit 120 80 80", "EndZoom", "Redraw"}));
    EXPECT_EQ(Run({{Kinds::Wheel, {1, 2}, Ctrl, -2.0f}}),
              (Strings{"BeginZoom", "Redraw", "ZoomAtPoint look 1 2 -80", "EndZoom", "Redraw"}));
    EXPECT_EQ(Run({{Kinds::Wheel, {1, 2}, 0, 0.99f}}), // a fine-grained wheel: truncated towards zero
              (Strings{"BeginZoom", "Redraw", "ZoomAtPoint orbit 1 2 39", "EndZoom", "Redraw"}));
    SetInvertZoom(true);
    EXPECT_EQ(Run({{Kinds::Wheel, {120, 80}, 0, 2.0f}}),
              (Strings{"BeginZoom", "Redraw", "ZoomAtPoint orbit 120 80 -80", "EndZoom", "Redraw"}));
    EXPECT_EQ(navigator->GetState(), Navigator::State::Idle);
}

TEST_F(NavigatorTests, RightPressFocusesOnlyWhenOfferedAndAccepted)
{
    EXPECT_EQ(Run({{Kinds::RightDown, {10, 10}}, {Kinds::Move, {12, 10}}, {Kinds::RightUp, {12, 10}}}), Strings{})
        << "flag bit 6 clear";

    navigator->ClearSelection(Navigator::FocusOffered);
    handler.acceptFocus = false;
    EXPECT_EQ(Run({{Kinds::RightDown, {10, 10}}, {Kinds::Move, {12, 10}}, {Kinds::RightUp, {12, 10}}}),
              (Strings{"BeginFocus"}));
    EXPECT_EQ(navigator->GetState(), Navigator::State::Idle);

    handler.acceptFocus = true;
    EXPECT_EQ(Run({{Kinds::RightDown, {10, 10}}, {Kinds::Move, {12, 11}}, {Kinds::RightUp, {12, 11}}}),
              (Strings{"BeginFocus", "Redraw", "FocusAtPoint 10 10", "FocusAtPoint 12 11", "EndFocus", "Redraw"}));
    EXPECT_EQ(Run({{Kinds::RightDown, {10, 10}}, {Kinds::LeftUp, {10, 10}}}),
              (Strings{"BeginFocus", "Redraw", "FocusAtPoint 10 10", "EndFocus", "Redraw"}))
        << "a left release ends focusing too";
}

TEST_F(NavigatorTests, ASecondButtonDuringADragIsIgnored)
{
    navigator->ClearSelection(Navigator::FocusOffered);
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
    EXPECT_FALSE(navigator->OnMouse(nullptr, {400, 300}, 9, {1, 1}, {}, 0));
    EXPECT_FALSE(navigator->OnMouse(nullptr, {400, 300}, -1, {1, 1}, {}, 0));
    EXPECT_TRUE(handler.calls.empty());
}

void Pump()
{
    Native::Message message;
    while (Native::PeekMessage(message, Native::NoWindow, 0, 0, true))
    {
        Native::TranslateMessage(message);
        Native::DispatchMessage(message);
    }
}

// A navigation or zoom drag holds a real view window: grabbed, locked, cursor hidden; losing the focus or the
// window mid-drag gives them back and ends the drag.
class NavigatorHostTests : public NavigatorTests
{
protected:
    void SetUp() override
    {
        NavigatorTests::SetUp();
        host = MakeHost(100, 100, 400, 300);
        ASSERT_NE(host, nullptr);
        other = MakeHost(600, 100, 200, 200);
        ASSERT_NE(other, nullptr);
        Native::SetFocus(host->handle);
        Pump();
    }
    void TearDown() override
    {
        for (Core::Windows::Window* window : {host, other})
            if (window != nullptr && Native::IsWindow(window->handle))
                window->Destroy();
        Pump();
        NavigatorTests::TearDown();
    }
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
    Native::SetFocus(other->handle);
    Pump();
    EXPECT_EQ(handler.calls, (Strings{"EndNavigation", "Redraw"}));
    EXPECT_EQ(navigator->GetState(), Navigator::State::Idle);
    ExpectHeld(false);
    EXPECT_EQ(Run({{Kinds::Move, {60, 60}}, {Kinds::MiddleUp, {60, 60}}}, host), Strings{})
        << "the late release is not a second end";
}

TEST_F(NavigatorHostTests, TheViewGoingMidDragEndsIt)
{
    Run({{Kinds::MiddleDown, {50, 50}}}, host);
    handler.calls.clear();
    host->Destroy();
    Pump();
    host = nullptr;
    EXPECT_EQ(handler.calls, (Strings{"EndNavigation", "Redraw"}));
    EXPECT_EQ(Native::GetCursorDisplayCount(), 0);
    EXPECT_EQ(navigator->GetState(), Navigator::State::Idle);
}

TEST_F(NavigatorHostTests, TheNavigatorGoingMidDragEndsIt)
{
    Run({{Kinds::MiddleDown, {50, 50}}}, host);
    handler.calls.clear();
    navigator.reset();
    EXPECT_EQ(handler.calls, (Strings{"EndNavigation", "Redraw"}));
    ExpectHeld(false);
}

} // namespace
