/*
 * Feeds synthetic mouse, keyboard and wheel input to toolkit windows and checks what their
 * handlers receive, then tests destruction, posted calls, subclassed controls, placement and DPI
 * scaling. Input is made through Native::Input, Pump delivers it, and recording windows append
 * what they hear to vectors that are compared whole, so a surplus event fails a test as surely as
 * a missing one. When Pump runs matters: some state, such as the modifiers of a key, is read at
 * delivery and not when the input is made. The expected numbers are the toolkit's own event codes
 * and its frame sizes in pixels.
 */
#include "Core/Log.h"
#include "Core/Windows/Menu.h"
#include "Core/Windows/PaintContext.h"
#include "Core/Windows/SubClassWindow.h"
#include "Core/Windows/UserAction.h"
#include "Core/Windows/Window.h"
#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

using namespace Core::Windows;
using namespace WindowTests;
namespace Native = Platform::Windowing;
using Core::Types::String;
using Core::Types::Composite::Vector2i;

namespace
{
struct MouseEvent
{
    // 0, 1 and 2 are left press, double click and release; 3 and 4 middle press and release; 5 and
    // 6 right press and release; 7 is a move and 8 the wheel.
    int kind;
    // Relative to the client area's top left corner, so it goes negative left of or above it.
    Vector2i point;
    // 0 for everything but the wheel; a turn of 240 arrives as 4.0.
    float wheel;
    // A sum of flags: Shift is 1 and Control 4, so both together give 5.
    int modifiers;
    friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MouseEvent. Without it a failed comparison would not show the fields by name.
void PrintTo(const MouseEvent& e, std::ostream* os)
{
    *os << "{kind " << e.kind << " at " << e.point.x << "," << e.point.y << " wheel " << e.wheel << " mods "
        << e.modifiers << "}";
}

// Records input in order of arrival. The handlers do not call the base class, so recording is all
// that happens to an event here.
class InputWindow : public Window
{
public:
    std::vector<MouseEvent> mouse;
    std::vector<std::vector<int>> keys; // key, down, modifiers
    std::vector<char16_t> chars;
    std::vector<Vector2i> contextMenus;
    void OnMouse(WindowHandle&, int kind, Vector2i point, float wheelX, float wheelY, int modifiers) override
    {
        // Both wheel values are expected to be the same, which is why MouseEvent keeps just one of
        // them.
        EXPECT_EQ(wheelX, wheelY);
        mouse.push_back(MouseEvent{kind, point, wheelX, modifiers});
    }
    void OnKey(WindowHandle&, int key, bool down, int modifiers) override
    {
        keys.push_back({key, down ? 1 : 0, modifiers});
    }
    void OnChar(WindowHandle&, char16_t character) override { chars.push_back(character); }
    void OnContextMenu(WindowHandle&, Vector2i point) override { contextMenus.push_back(point); }
};

class InputTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed creation has deleted the object: it is kept only once it has its window.
        auto* made = new InputWindow();
        // A failure returns from SetUp with window still null, which TearDown checks for before it
        // touches the handle.
        ASSERT_TRUE(made->Create(WindowHandle(), String(u"Input"), 0, 100, 100, 400, 300));
        window = made;
        Native::ShowWindow(window->handle, Native::ShowCommands::Show);
        Pump();
        // Converts the point in place: the client corner (0, 0) goes in and its screen position
        // comes out, so both members must be 0 before the call. Tests add client offsets to them
        // to aim their input.
        Native::ClientToScreen(window->handle, originX, originY);
    }
    void TearDown() override
    {
        if (window != nullptr && Native::IsWindow(window->handle))
            window->Destroy();
    }
    InputWindow* window = nullptr;
    int originX = 0, originY = 0;
};
} // namespace

TEST_F(InputTests, MouseKindsPointsAndModifiers)
{
    using Native::Input::Button;
    int x = originX + 30, y = originY + 40;
    Native::Input::MouseMove(x, y);
    Native::Input::MouseDown(x, y);
    Native::Input::MouseUp(x, y);
    Native::Input::MouseDown(x + 1, y); // within the double-click time and distance
    Native::Input::MouseUp(x + 1, y);
    Native::Input::AdvanceTime(1000);
    Native::Input::MouseDown(x, y); // too late for a double click
    Native::Input::MouseUp(x, y);
    // The mouse events below are delivered only after both keys are up again, yet they are
    // expected with the modifiers held when they were made: 5 for the middle click, 1 for the
    // right one. Key events behave differently, see the next test.
    Native::Input::KeyDown(Native::Keys::Shift);
    Native::Input::KeyDown(Native::Keys::Control);
    Native::Input::Click(x, y, Button::Middle);
    Native::Input::KeyUp(Native::Keys::Control);
    Native::Input::Click(x, y, Button::Right);
    Native::Input::KeyUp(Native::Keys::Shift);
    Native::Input::Wheel(x, y, 240);
    Pump();                                     // the wheel looks at the cursor when it is handled
    Native::Input::Wheel(originX - 50, y, 120); // outside the window: no event
    Pump();
    // The second press, one pixel to the right, comes as kind 1 in place of 0, not in addition to
    // it. It also brings no move event of its own: the only 7 is from the explicit MouseMove.
    const std::vector<MouseEvent> expected = {
        {7, {30, 40}, 0, 0}, {0, {30, 40}, 0, 0}, {2, {30, 40}, 0, 0}, {1, {31, 40}, 0, 0},
        {2, {31, 40}, 0, 0}, {0, {30, 40}, 0, 0}, {2, {30, 40}, 0, 0}, {3, {30, 40}, 0, 5},
        {4, {30, 40}, 0, 5}, {5, {30, 40}, 0, 1}, {6, {30, 40}, 0, 1}, {8, {30, 40}, 4.0f, 0},
    };
    EXPECT_EQ(window->mouse, expected);
    ASSERT_EQ(window->contextMenus.size(), 1u) << "a right-button release asks for a context menu";
    EXPECT_EQ(window->contextMenus[0], Vector2i(30, 40));
}

TEST_F(InputTests, KeyCodesRepeatsAndCharacters)
{
    Native::Input::KeyDown(Native::Keys::F1 + 2);
    Native::Input::KeyDown(Native::Keys::F1 + 2); // repeat: no second event
    Native::Input::KeyUp(Native::Keys::F1 + 2);
    Pump();
    // Modifiers are read when a key is handled: handle the keys while Shift is down.
    Native::Input::KeyDown(Native::Keys::Shift);
    Native::Input::KeyDown('Q');
    Native::Input::KeyUp('Q');
    Pump();
    Native::Input::KeyUp(Native::Keys::Shift);
    Native::Input::Key(Native::Keys::Escape);
    Pump();
    // In order: F3 down and up, Shift down, Q down and up, Shift up, Escape down and up. Function
    // keys count from 128 at F1, so F3 is 130, but its release carries code 0. Q has code 0 both
    // ways and is told apart only by its character. Shift is code 1, and its own press already
    // includes its flag while its release no longer does.
    const std::vector<std::vector<int>> expected = {
        {130, 1, 0}, {0, 0, 0}, {1, 1, 1}, {0, 1, 1}, {0, 0, 1}, {1, 0, 0}, {27, 1, 0}, {27, 0, 0},
    };
    EXPECT_EQ(window->keys, expected);
    // Escape is reported twice, as key 27 and as character 27; F3 and Shift yield no character.
    EXPECT_EQ(window->chars, (std::vector<char16_t>{u'Q', 27}));
}

TEST_F(InputTests, ALockedCursorReportsEndlessMovement)
{
    int x = originX + 100, y = originY + 100;
    Native::Input::MouseMove(x, y);
    Pump();
    window->LockCursor();
    // Drops the events up to and including the locking, so that the single event expected below is
    // the move.
    window->mouse.clear();
    Native::Input::MouseMove(x + 25, y);
    Pump();
    int cx = 0, cy = 0;
    Native::GetCursorPos(cx, cy);
    EXPECT_EQ(cx, x + 15) << "the cursor is set back 10 pixels";
    ASSERT_EQ(window->mouse.size(), 1u);
    EXPECT_EQ(window->mouse[0].point, Vector2i(125, 100));
    // Moving on from where the cursor was put reports the point growing further.
    Native::Input::MouseMove(cx + 5, cy - 30);
    Pump();
    // The cursor now stands at x + 20, and the 10 pixels it was set back are added: 100 + 20 + 10
    // = 130. Vertically it is 100 - 30 = 70.
    EXPECT_EQ(window->mouse.back().point, Vector2i(130, 70));
    window->UnlockCursor();
    Native::GetCursorPos(cx, cy);
    // Unlocking puts the cursor back where it was when it was locked, not where the movement
    // ended.
    EXPECT_EQ(cx, x);
    EXPECT_EQ(cy, y);
    EXPECT_FALSE(window->IsCursorLocked());
}

// A window that holds the capture hears a drag that ends left of and above it with negative coordinates, whichever
// button made it.
TEST_F(InputTests, ACapturedDragReleasedAboveAndLeftOfTheWindowEndsThere)
{
    using Native::Input::Button;
    struct Row
    {
        Button button;
        int down, up;
    };
    for (const Row& row : {Row{Button::Left, 0, 2}, Row{Button::Middle, 3, 4}, Row{Button::Right, 5, 6}})
    {
        window->mouse.clear();
        window->contextMenus.clear();
        Native::Input::MouseDown(originX + 30, originY + 40, row.button);
        // The capture has to be held while the move and the release are made, since both lie
        // outside the window. It is already released when Pump delivers them, and they still
        // arrive.
        Native::SetCapture(window->handle);
        Native::Input::MouseMove(originX - 5, originY - 5);
        Native::Input::MouseUp(originX - 5, originY - 5, row.button);
        Native::ReleaseCapture();
        Pump();
        const std::vector<MouseEvent> expected = {
            {row.down, {30, 40}, 0, 0}, {7, {-5, -5}, 0, 0}, {row.up, {-5, -5}, 0, 0}};
        EXPECT_EQ(window->mouse, expected) << "button " << static_cast<int>(row.button);
        Native::Input::AdvanceTime(1000); // the next press is no double click
    }
    // Each row clears the list, so what is left comes from the last row, the right button.
    ASSERT_EQ(window->contextMenus.size(), 1u) << "the right button's release asks for a context menu";
    EXPECT_EQ(window->contextMenus[0], Vector2i(-5, -5));
}

namespace
{
struct LogRecorder : Core::LogSink
{
    std::mutex mutex;
    std::vector<std::string> lines;
    void Write(std::uint32_t level, String source, String message) override
    {
        // Write may be called from several threads; the test reads the lines without the lock,
        // after logging has been switched off.
        std::lock_guard lock(mutex);
        lines.push_back(std::to_string(level) + " " + source.ToUtf8String() + ": " + message.ToUtf8String());
    }
};

// Tries to destroy itself again while it is being destroyed.
class SelfDestroying : public Window
{
public:
    bool* again = nullptr;
    // The result goes to a variable of the test, which can still be read when the window is gone.
    void OnDestroy(WindowHandle&) override { *again = Destroy(); }
};
} // namespace

TEST(WindowDestroyTests, AWindowThatCannotBeDestroyedIsLogged)
{
    LogRecorder recorder;
    Core::SetLogSink(&recorder);
    Core::SetLogEnabled(true);
    // Starts as true so that false proves both that OnDestroy ran and that the nested Destroy was
    // refused.
    bool again = true;
    auto* window = new SelfDestroying();
    window->again = &again;
    ASSERT_TRUE(window->Create(WindowHandle(), String(u"Twice"), 0, -1, -1, 100, 100));
    EXPECT_TRUE(window->Destroy());
    EXPECT_FALSE(again);
    Core::SetLogEnabled(false);
    Core::SetLogSink(nullptr);
    ASSERT_EQ(recorder.lines.size(), 1u);
    // rfind with position 0 matches only at the start, so this checks level, source and the first
    // word and leaves the rest of the message open.
    EXPECT_EQ(recorder.lines[0].rfind("5 Window: Window ", 0), 0u) << recorder.lines[0];
}

TEST(WindowDestroyTests, CallsPostedToAWindowThatWentAreNotRun)
{
    auto* window = new Window();
    ASSERT_TRUE(window->Create(WindowHandle(), String(u"Gone"), 0, -1, -1, 100, 100));
    bool ran = false;
    ASSERT_TRUE(window->PostCall([](void* flag, void*) { *static_cast<bool*>(flag) = true; }, &ran, nullptr));
    // Copied before Destroy, so that the check at the end need not read the window object. The
    // call above is still queued when the window goes, and Pump must then drop it.
    WindowHandle handle(window->handle);
    window->Destroy();
    Pump();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(handle.PostCall([](void*, void*) {}, nullptr, nullptr)) << "no window, nothing posted";
}

namespace
{
// Counts key presses in the control's user data, where the test reads how many got past the
// shortcuts. Releases are not counted.
std::intptr_t ControlProcedure(Native::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                               std::intptr_t lParam)
{
    if (message == Native::Messages::KeyDown)
        Native::SetUserData(window, Native::GetUserData(window) + 1);
    return Native::DefWindowProc(window, message, wParam, lParam);
}

class ActionWindow : public Window
{
public:
    std::vector<std::string> done;
    void UpdateUserActions(WindowHandle& window, Window* menuOwner) override
    {
        // Enabling comes before the base class call, so the states are already set when the base
        // class does its part of the cycle.
        for (UserAction* action : enabled)
            action->SetEnabled(true);
        Window::UpdateUserActions(window, menuOwner);
    }
    bool OnUserAction(UserAction& action) override
    {
        done.push_back(action.GetName().ToUtf8String());
        return true;
    }
    std::vector<UserAction*> enabled;
};

class Control : public SubClassWindow
{
public:
    bool* deleted = nullptr;
    // Writes through the pointer unconditionally, so deleted must be set before the object can be
    // destroyed.
    ~Control() override { *deleted = true; }
};
} // namespace

TEST(SubClassWindowTests, AControlOffersKeysToTheShortcutsFirstAndGoesWithItsWindow)
{
    Native::WindowClass control;
    control.name = "TestControl";
    control.procedure = ControlProcedure;
    ASSERT_TRUE(Native::RegisterClass(control));

    UserAction remove(String(u"Delete"), true, 127);
    Menu bar(false);
    bar.AddSubmenu(String(u"Edit"))->AddAction(&remove);
    auto* main = new ActionWindow();
    main->enabled = {&remove};
    ASSERT_TRUE(main->Create(WindowHandle(), String(u"Main"), 0, 10, 10, 300, 200));
    main->SetMenu(&bar);
    Native::ShowWindow(main->handle, Native::ShowCommands::Show);
    Pump();

    bool deleted = false;
    auto* edit = new Control();
    edit->deleted = &deleted;
    ASSERT_TRUE(edit->Create(String(u"TestControl"), String(u"text"), 0,
                             Native::Styles::Child | Native::Styles::Visible, 5, 5, 100, 20, WindowHandle(main->handle),
                             42));
    EXPECT_EQ(SubClassWindow::FromHandle(edit->handle), edit);
    EXPECT_EQ(Native::GetControlId(edit->handle), 42u);
    Native::SetFocus(edit->handle);
    Pump();
    Native::Input::Key(Native::Keys::Delete);
    Native::Input::Key('X');
    Pump();
    EXPECT_EQ(main->done, (std::vector<std::string>{"Delete"}));
    EXPECT_EQ(Native::GetUserData(edit->handle), 1) << "only the key that is no shortcut reached the control";

    // A disabled action lets the key through to the control.
    remove.SetEnabled(false);
    // Emptied as well, or the next update cycle would enable the action again and Delete would not
    // reach the control.
    main->enabled.clear();
    Native::Input::Key(Native::Keys::Delete);
    Pump();
    EXPECT_EQ(main->done.size(), 1u);
    EXPECT_EQ(Native::GetUserData(edit->handle), 2);

    // Kept because edit is deleted along with the main window, and the lookup below needs the
    // handle.
    Native::WindowHandle editHandle = edit->handle;
    main->SetMenu(nullptr);
    main->Destroy();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(SubClassWindow::FromHandle(editHandle), nullptr);
}

TEST(WindowPlacementTests, PlacementFullScreenAndMinimumSize)
{
    Native::SetMonitors({Native::Monitor{Native::Rect{0, 0, 1000, 800}, Native::Rect{0, 0, 1000, 760}, 96},
                         Native::Monitor{Native::Rect{1000, 0, 2000, 800}, Native::Rect{1000, 0, 2000, 800}, 96}});
    auto* window = new Window();
    ASSERT_TRUE(window->Create(WindowHandle(), String(u"Placed"), 0, 100, 100, 300, 200));
    Native::ShowWindow(window->handle, Native::ShowCommands::Show);

    Placement placement = window->GetPlacement();
    EXPECT_TRUE(placement.Valid);
    // State is 0 for a normal window, 1 for a maximised and 2 for a full-screen one.
    EXPECT_EQ(placement.State, 0);
    EXPECT_EQ(placement.Left, 100);
    EXPECT_EQ(placement.Right - placement.Left, 300);

    // A rectangle hanging off the bottom right of the first monitor's work area is moved back onto it.
    Placement target;
    target.Left = 800;
    target.Top = 700;
    target.Right = 900;
    target.Bottom = 800;
    target.Valid = true;
    window->SetPlacement(target);
    Native::Rect rect = Native::GetWindowRect(window->handle);
    // Only the bottom hangs over: 800 is 40 below the work area's 760, so top 700 becomes 660. The
    // right edge, 900, fits and the left stays.
    EXPECT_EQ(rect, (Native::Rect{800, 660, 900, 760}));

    // Full screen covers the monitor and comes back to the saved rectangle.
    window->SetFullScreen(true);
    EXPECT_EQ(Native::GetWindowRect(window->handle), (Native::Rect{0, 0, 1000, 800}));
    EXPECT_EQ(Native::GetClientRect(window->handle), (Native::Rect{0, 0, 1000, 800})) << "no frame";
    EXPECT_EQ(window->GetPlacement().State, 2);
    // During full screen the placement still reports the rectangle to return to, not the
    // monitor's.
    EXPECT_EQ(window->GetPlacement().Left, 800);
    window->SetFullScreen(false);
    EXPECT_EQ(Native::GetWindowRect(window->handle), (Native::Rect{800, 660, 900, 760}));
    // The frame is back: 31 pixels above the client area and 8 below it leave 61 of 100.
    EXPECT_EQ(Native::GetClientRect(window->handle).Height(), 100 - 31 - 8);

    Placement maximised = window->GetPlacement();
    maximised.State = 1;
    window->SetPlacement(maximised);
    EXPECT_EQ(window->GetPlacement().State, 1);
    // Maximised fills the work area, 760 high, whereas full screen took all 800 of the monitor.
    EXPECT_EQ(Native::GetWindowRect(window->handle), (Native::Rect{0, 0, 1000, 760}));
    // What is kept of a maximised window is where it comes back to, not the maximised rectangle: stored and
    // applied again, it still restores to its own size.
    const Placement kept = window->GetPlacement();
    EXPECT_EQ((Native::Rect{kept.Left, kept.Top, kept.Right, kept.Bottom}), (Native::Rect{800, 660, 900, 760}));

    // The minimum client size plus the frame; a smaller window grows at the same corner.
    Native::ShowWindow(window->handle, Native::ShowCommands::Restore);
    window->SetMinimumSizeFunction([] { return Vector2i(200, 150); });
    // The frame adds 8 on each side, and 23 for the caption: 216 by 189.
    EXPECT_EQ(window->GetMinimumSize(), Vector2i(200 + 16, 150 + 23 + 16));
    // Setting the function resizes the window at once. It now ends at 1016 and 849, beyond the
    // work area, and is not moved back as SetPlacement would do.
    rect = Native::GetWindowRect(window->handle);
    EXPECT_EQ(rect.left, 800);
    EXPECT_EQ(rect.top, 660);
    EXPECT_EQ(rect.Width(), 216);
    EXPECT_EQ(rect.Height(), 189);

    // The client area less the status bar.
    auto* withBar = new Window();
    ASSERT_TRUE(withBar->Create(WindowHandle(), String(u"Bar"), WindowFlags::StatusBar, 10, 10, 300, 200));
    auto area = withBar->GetClientArea();
    int barHeight = Native::GetWindowRect(withBar->GetStatusBar().handle).Height();
    EXPECT_GT(barHeight, 0);
    // Right and Bottom name the last pixel inside the area, hence the final - 1: a client width of
    // 284 gives Right 283.
    EXPECT_EQ(area.Bottom, 200 - 31 - 8 - barHeight - 1);
    EXPECT_EQ(area.Right, 300 - 16 - 1);
    withBar->Destroy();
    window->Destroy();
}

TEST(WindowPlacementTests, DpiAwareWindowsScaleAtCreationAndFollowDpiChanges)
{
    DpiAwareProcess process;
    auto* window = new Window();
    ASSERT_TRUE(window->Create(WindowHandle(), String(u"Scaled"), 0, 100, 100, 300, 200));
    EXPECT_EQ(window->GetDpiScale(), 1.0f);
    Native::SetMonitorDpi(0, 144);
    // 144 / 96 = 1.5, so the width of 300 grows to 450, without a Pump in between.
    EXPECT_EQ(window->GetDpiScale(), 1.5f);
    Native::Rect rect = Native::GetWindowRect(window->handle);
    EXPECT_EQ(rect.Width(), 450) << "moved to the suggested rectangle";
    // At this scale 6 pixels are not yet a drag and 7 are. One axis is enough, and the direction
    // does not matter.
    EXPECT_FALSE(window->ExceedsDragDistance(6, 0));
    EXPECT_TRUE(window->ExceedsDragDistance(7, 0));
    EXPECT_TRUE(window->ExceedsDragDistance(0, -7));

    auto* later = new Window();
    ASSERT_TRUE(later->Create(WindowHandle(), String(u"Later"), 0, 100, 100, 200, 100));
    EXPECT_EQ(Native::GetWindowRect(later->handle).Width(), 300) << "sizes are scaled at creation";
    auto* unscaled = new Window();
    ASSERT_TRUE(unscaled->Create(WindowHandle(), String(u"Unscaled"), WindowFlags::NoDpiScaling, 100, 100, 200, 100));
    // NoDpiScaling keeps the size as given, although the monitor is still at 144.
    EXPECT_EQ(Native::GetWindowRect(unscaled->handle).Width(), 200);
    unscaled->Destroy();
    later->Destroy();
    window->Destroy();
}
