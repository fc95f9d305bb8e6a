/*
 * Drives drag and drop between windows that live on two different threads, using simulated mouse
 * and keyboard input. A source window starts a drag from its mouse handler, the window under the
 * cursor is asked for an effect, and a drop handler hears about the drop and the end. All of them
 * write to one EventLog, and the tests compare its contents with the exact order expected. The
 * input is handled on the window threads, so a test has to call Settle after sending it and before
 * reading the log or any recorded field.
 */
#include "Core/Windows/DragAndDrop.h"

#include "Core/WindowThread.h"
#include "Core/Windows/SubClassWindow.h"
#include "Core/Windows/Window.h"
#include "Platform/System/Thread.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Cursors.h"
#include "WindowFixture.h"
#include "WindowThreadTesting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Core::Windows;
using namespace WindowTests;
namespace Native = Platform::Windowing;
namespace Cursors = Platform::Windowing::Cursors;
using Core::Types::String;
using Core::Types::Composite::Vector2i;

namespace
{
constexpr std::uint32_t ObjectsKind = 0x4F424A53; // 'OBJS'

// What happened, in order, on whichever thread.
class EventLog
{
public:
    // Called from the source thread, the target thread or both during one drag, hence the lock.
    void Add(const std::string& event)
    {
        std::lock_guard lock(mutex);
        events.push_back(event);
    }
    // Hands over the events and leaves the log empty, so a check covers just what happened since
    // the previous Take.
    std::vector<std::string> Take()
    {
        std::lock_guard lock(mutex);
        return std::exchange(events, {});
    }

private:
    std::mutex mutex;
    std::vector<std::string> events;
};

// Notes the state at the moment of the callback, because focus and target may differ by the time
// the test looks. The fields are atomic since the callbacks run on window threads and the test
// reads them from its own.
class Handler : public DragAndDrop::DropHandler
{
public:
    explicit Handler(EventLog& log) : log(log) {}
    void OnDropped(DragAndDrop* drag) override
    {
        log.Add("dropped");
        droppedOn = drag->target.handle;
        // Shows whether the target was given the focus before the handler is called, not merely at
        // some point during the release.
        focusAtDrop = Native::GetFocus();
    }
    void OnDragEnded(DragAndDrop*) override
    {
        log.Add("ended");
        endedOn = Platform::System::GetCurrentThreadId();
    }
    EventLog& log;
    std::atomic<Native::WindowHandle> droppedOn{Native::NoWindow};
    std::atomic<Native::WindowHandle> focusAtDrop{Native::NoWindow};
    std::atomic<std::uint32_t> endedOn{0};
};

// Starts a drag once the mouse moves beyond the drag distance with the left button down; refuses drops itself.
class SourceWindow : public Window
{
public:
    explicit SourceWindow(EventLog& log) : log(log) {}
    void OnMouse(WindowHandle& window, int kind, Vector2i point, float, float, int) override
    {
        if (kind == MouseKinds::LeftDown)
        {
            down = true;
            start = point;
            // Key presses go to the focused window, so the source needs the focus for Escape to
            // reach it during the drag.
            Native::SetFocus(handle);
            return;
        }
        if (kind == MouseKinds::LeftUp)
        {
            // Marks an ordinary release that reached the source. The release that ends a drag is
            // not reported this way, so this entry is missing from the expected logs.
            log.Add("source up");
            down = false;
            return;
        }
        if (kind == MouseKinds::Move && down && ExceedsDragDistance(point.x - start.x, point.y - start.y))
        {
            // Cleared before the drag begins so that one press starts at most one drag, whether or
            // not BeginDrag accepts it.
            down = false;
            auto* drag = new DragAndDrop(ObjectsKind);
            drag->text = String(u"Truss 1");
            drag->dropHandler = handler;
            // Ownership passes on success only: an accepted drag stays with the window, a refused
            // one still belongs to the caller and is deleted here.
            if (BeginDrag(drag))
                began = true;
            else
                delete drag;
            return;
        }
        // Reached by a move without a press or within the drag distance, and by the other mouse
        // events; they are left as not handled.
        window.handled = false;
    }
    int OnDragOver(DragAndDrop*, int, int) override
    {
        log.Add("source asked");
        // Makes the source an ordinary drop candidate that says no, so its own drags can't end in
        // a drop on itself.
        return DragEffects::Refused;
    }
    void OnDragLeave() override { log.Add("source left"); }
    void OnDestroy(WindowHandle& window) override
    {
        window.handled = false;
        // Lets a test see that the drag was wound up before the window's own destruction is
        // reported.
        log.Add("source destroyed");
    }

    EventLog& log;
    Handler* handler = nullptr;
    // Set on the source thread and read by StartDrag on the test thread.
    std::atomic<bool> began{false};
    bool down = false;
    Vector2i start;
};

// Answers what the test tells it to and records what it is asked.
class TargetWindow : public Window
{
public:
    explicit TargetWindow(EventLog& log) : log(log) {}
    int OnDragOver(DragAndDrop* drag, int x, int y) override
    {
        log.Add("asked");
        kindSeen = drag->kind;
        textSeen = drag->text.ToUtf8String();
        askedOn = Platform::System::GetCurrentThreadId();
        // Changes only when the window is asked, so a stale value proves that a move was answered
        // without asking.
        lastPoint = Vector2i(x, y);
        return answer.load();
    }
    void OnDrop(DragAndDrop* drag, int x, int y) override
    {
        log.Add("drop");
        dropPoint = Vector2i(x, y);
        droppedBy = drag->source.handle;
    }
    void OnDragLeave() override { log.Add("left"); }

    EventLog& log;
    // Atomic because the test thread changes it between drags while the target thread reads it.
    std::atomic<int> answer{DragEffects::Accepted};
    std::uint32_t kindSeen = 0;
    std::string textSeen;
    std::uint32_t askedOn = 0;
    Vector2i lastPoint;
    Vector2i dropPoint;
    Native::WindowHandle droppedBy = Native::NoWindow;
};

// Gives each test two running window threads with one visible window on each. Source and target
// are 100 pixels apart and don't overlap, which leaves bare desktop around them for tests that
// drag to nowhere.
class DragAndDropTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sourceThread.Start());
        ASSERT_TRUE(targetThread.Start());
        // Gives the cursor a known value, so the tests can tell that the end of a drag restores
        // the earlier one.
        Native::SetCursor(Cursors::Arrow);
        source = new SourceWindow(log);
        source->handler = &handler;
        target = new TargetWindow(log);
        ASSERT_TRUE(source->CreateOnThread(&sourceThread, WindowHandle(), String(u"Source"), 0, 100, 100, 300, 200));
        ASSERT_TRUE(target->CreateOnThread(&targetThread, WindowHandle(), String(u"Target"), 0, 500, 100, 300, 200));
        // Windows belong to the thread that created them, so showing them is done there too.
        RunOn(sourceThread, [&] { Native::ShowWindow(source->handle, Native::ShowCommands::Show); });
        RunOn(targetThread, [&] { Native::ShowWindow(target->handle, Native::ShowCommands::Show); });
        // Copies of the handles let TearDown ask whether a window still exists without touching an
        // object whose window a test has already destroyed.
        sourceWindow = source->handle;
        targetWindow = target->handle;
    }
    void TearDown() override
    {
        if (Native::IsWindow(sourceWindow))
            source->Destroy();
        if (Native::IsWindow(targetWindow))
            target->Destroy();
        // The threads stop after their windows are gone and before the log and handler, which the
        // callbacks use, are destroyed.
        sourceThread.Stop();
        targetThread.Stop();
    }

    // Presses in the source and moves beyond the drag distance: the drag starts.
    void StartDrag()
    {
        ClientCentre(sourceWindow, sx, sy);
        Native::Input::AdvanceTime(1000); // a press, not the second one of a double click
        Native::Input::MouseDown(sx, sy);
        // The press is at the centre and the move goes 20 pixels to the right, far enough to pass
        // ExceedsDragDistance but still inside the source.
        Native::Input::MouseMove(sx + 20, sy);
        ASSERT_TRUE(Settle(sourceWindow));
        ASSERT_TRUE(source->began.load());
    }
    // Settling the source is enough even over the target: the source has the mouse capture, and
    // the target's answer is in by the time its thread has dealt with the move.
    void MoveTo(int x, int y)
    {
        Native::Input::MouseMove(x, y);
        ASSERT_TRUE(Settle(sourceWindow));
    }
    void Release(int x, int y)
    {
        Native::Input::MouseUp(x, y);
        ASSERT_TRUE(Settle(sourceWindow));
        // When no drag is running any more, the release goes to the window under the cursor, so
        // the target has to catch up as well.
        ASSERT_TRUE(Settle(targetWindow));
    }

    Core::WindowThread sourceThread{String(u"Drag source"), 0};
    Core::WindowThread targetThread{String(u"Drop target"), 0};
    // Has to stay above handler, which binds a reference to it during construction.
    EventLog log;
    Handler handler{log};
    SourceWindow* source = nullptr;
    TargetWindow* target = nullptr;
    Native::WindowHandle sourceWindow = Native::NoWindow;
    Native::WindowHandle targetWindow = Native::NoWindow;
    int sx = 0, sy = 0;
};
} // namespace

TEST_F(DragAndDropTests, StartingADragCapturesTheMouseAndShowsTheNoDropCursor)
{
    StartDrag();
    DragAndDrop* drag = source->GetDrag();
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->kind, ObjectsKind);
    EXPECT_EQ(drag->source.handle, sourceWindow);
    // A drag begins with the source as its own target and the effect undecided, which is why a
    // later move away reports a leave from the source.
    EXPECT_EQ(drag->target.handle, sourceWindow);
    EXPECT_EQ(drag->effect, DragEffects::Undecided);
    EXPECT_EQ(drag->previousCursor, Cursors::Arrow);
    EXPECT_EQ(Native::GetCapture(), sourceWindow);
    EXPECT_EQ(Native::GetCursor(), Cursors::NoDrop);
    EXPECT_TRUE(log.Take().empty()) << "nobody is asked before the next move";

    // A second drag from the same window is refused and changes nothing; so is a null one.
    DragAndDrop second(ObjectsKind);
    bool refused = true;
    // The null drag is tried only after the second one was refused, as && stops at the first
    // false.
    RunOn(sourceThread, [&] { refused = !source->BeginDrag(&second) && !source->BeginDrag(nullptr); });
    EXPECT_TRUE(refused);
    EXPECT_EQ(source->GetDrag(), drag);
    // Ends the running drag so that TearDown finds the capture and cursor released.
    Release(sx + 20, sy);
}

TEST_F(DragAndDropTests, EachEffectShowsItsCursorAndOnlyAcceptedOnesDrop)
{
    // One row per effect: what the target answers, the cursor that follows, whether a release
    // drops, and how often two moves inside the target make it ask.
    struct Case
    {
        int answer;
        int cursor;
        bool drops;
        int asksOverTwoMoves; // ask-again effects are asked on every move
    };
    const Case cases[] = {
        {DragEffects::Refused, Cursors::NoDrop, false, 1},
        {DragEffects::Undecided, Cursors::NoDrop, false, 2},
        {DragEffects::Accepted, Cursors::DragFrame, true, 1},
        {DragEffects::AcceptedWide, Cursors::DragWideFrame, true, 1},
        {DragEffects::AcceptedAskAgain, Cursors::DragFrame, true, 2},
        {DragEffects::AcceptedWideAskAgain, Cursors::DragWideFrame, true, 2},
    };
    int tx = 0, ty = 0;
    ClientCentre(targetWindow, tx, ty);
    Native::Rect client = Native::GetClientRect(targetWindow);
    const Vector2i centre(client.Width() / 2, client.Height() / 2);
    // Differs from centre in both directions, so the recorded point tells which of the two moves
    // was asked about.
    const Vector2i over(centre.x + 5, centre.y + 3);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer);
        target->answer = c.answer;
        // Still true from the previous round; StartDrag would otherwise pass without a new drag.
        source->began = false;
        log.Take();
        StartDrag();
        // Over the source first: it is asked (effect 1) and refuses.
        MoveTo(sx + 30, sy);
        EXPECT_EQ(log.Take(), (std::vector<std::string>{"source asked"}));
        EXPECT_EQ(Native::GetCursor(), Cursors::NoDrop);

        MoveTo(tx, ty);
        EXPECT_EQ(target->lastPoint, centre) << "the cursor in the target's client coordinates";
        MoveTo(tx + 5, ty + 3);
        // The leave is reported once, on entering the target. After Accepted the second move asks
        // nothing, giving "source left", "asked"; after AcceptedAskAgain a second "asked" follows.
        std::vector<std::string> expected{"source left"};
        for (int i = 0; i < c.asksOverTwoMoves; ++i)
            expected.push_back("asked");
        EXPECT_EQ(log.Take(), expected);
        EXPECT_EQ(Native::GetCursor(), c.cursor);
        EXPECT_EQ(target->kindSeen, ObjectsKind);
        EXPECT_EQ(target->textSeen, "Truss 1");
        EXPECT_EQ(target->askedOn, targetThread.GetThreadId());
        // With a settled effect the last question dates from the first move, at centre; an
        // ask-again effect is asked once more at centre + (5, 3).
        EXPECT_EQ(target->lastPoint, c.asksOverTwoMoves == 2 ? over : centre);

        Release(tx + 5, ty + 3);
        if (c.drops)
        {
            // The target takes the drop first, then the handler hears of it, then the drag ends,
            // and the target is told last that it is over. A refused release below skips the first
            // two.
            EXPECT_EQ(log.Take(), (std::vector<std::string>{"drop", "dropped", "ended", "left"}));
            EXPECT_EQ(target->dropPoint, over);
            EXPECT_EQ(target->droppedBy, sourceWindow);
            EXPECT_EQ(handler.droppedOn.load(), targetWindow);
            EXPECT_EQ(handler.focusAtDrop.load(), targetWindow) << "the target has the focus when the handler hears";
        }
        else
        {
            EXPECT_EQ(log.Take(), (std::vector<std::string>{"ended", "left"}));
        }
        EXPECT_EQ(handler.endedOn.load(), sourceThread.GetThreadId());
        EXPECT_EQ(Native::GetCursor(), Cursors::Arrow);
        EXPECT_EQ(Native::GetCapture(), Native::NoWindow);
        EXPECT_EQ(source->GetDrag(), nullptr);
        // An accepted drop moved the focus to the target, so it goes back to the source for the
        // next round.
        Native::SetFocus(sourceWindow);
    }
}

TEST_F(DragAndDropTests, EscapeCancelsTheDragWithoutADrop)
{
    int tx = 0, ty = 0;
    ClientCentre(targetWindow, tx, ty);
    StartDrag();
    MoveTo(tx, ty);
    EXPECT_EQ(Native::GetCursor(), Cursors::DragFrame);
    log.Take();
    // Escape is delivered to the focused window, so the rest of the test has no meaning unless
    // that is the source.
    ASSERT_EQ(Native::GetFocus(), sourceWindow);
    Native::Input::Key(Native::Keys::Escape);
    ASSERT_TRUE(Settle(sourceWindow));
    // Cancelling still tells the target that the drag has left, though no drop took place.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"ended", "left"}));
    EXPECT_EQ(source->GetDrag(), nullptr);
    EXPECT_EQ(Native::GetCursor(), Cursors::Arrow);
    EXPECT_EQ(Native::GetCapture(), Native::NoWindow);
    // The release afterwards is an ordinary one, over the target.
    Release(tx, ty);
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(DragAndDropTests, LeavingEveryWindowForgetsTheTargetSoThatComingBackAsksAgain)
{
    int tx = 0, ty = 0;
    ClientCentre(targetWindow, tx, ty);
    StartDrag();
    MoveTo(tx, ty);
    log.Take();
    MoveTo(1500, 800); // the bare desktop
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"left"}));
    EXPECT_EQ(Native::GetCursor(), Cursors::NoDrop);
    // Over the desktop the drag has no target at all. The earlier answer goes with it, so even the
    // settled Accepted is asked for again on return.
    EXPECT_FALSE(source->GetDrag()->target.IsValid());
    MoveTo(tx, ty);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"asked"}));
    EXPECT_EQ(Native::GetCursor(), Cursors::DragFrame);

    // Released over nothing: no drop, the handler still hears the end.
    MoveTo(1500, 800);
    log.Take();
    Release(1500, 800);
    // No "left" here: the target already heard it when the cursor moved off, and there is nobody
    // else to tell.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"ended"}));
    EXPECT_EQ(Native::GetCursor(), Cursors::Arrow);
}

TEST_F(DragAndDropTests, DestroyingTheSourceEndsItsDrag)
{
    int tx = 0, ty = 0;
    ClientCentre(targetWindow, tx, ty);
    StartDrag();
    MoveTo(tx, ty);
    log.Take();
    ASSERT_TRUE(source->Destroy());
    // The target gets its leave on another thread, so that one has to settle before the log is
    // read.
    ASSERT_TRUE(Settle(targetWindow));
    // The drag is finished while the source is still being destroyed: its handler and the target
    // hear first, the window's own report comes last.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"ended", "left", "source destroyed"}));
    EXPECT_EQ(Native::GetCursor(), Cursors::Arrow);
    EXPECT_EQ(Native::GetCapture(), Native::NoWindow);
}

namespace
{
// A subclassed static that starts a drag when pressed and takes drops of its own kind.
class DragStatic : public SubClassWindow
{
public:
    EventLog* log = nullptr;
    Handler* handler = nullptr;
    // 0 matches no drag in this test, so the dragging control would refuse its own drag.
    std::uint32_t accepts = 0;
    std::intptr_t WindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        // Without a handler the control is just a drop target and leaves the press to the static's
        // normal processing.
        if (message == Native::Messages::LeftButtonDown && handler != nullptr)
        {
            auto* drag = new DragAndDrop(ObjectsKind);
            drag->dropHandler = handler;
            if (!BeginDrag(drag))
                delete drag;
            return 0;
        }
        return SubClassWindow::WindowProc(message, wParam, lParam);
    }
    int OnDragOver(DragAndDrop* drag, int, int) override
    {
        log->Add("control asked");
        return drag->kind == accepts ? DragEffects::AcceptedWide : DragEffects::Refused;
    }
    void OnDrop(DragAndDrop*, int, int) override { log->Add("control drop"); }
    void OnDragLeave() override { log->Add("control left"); }
};
} // namespace

TEST_F(DragAndDropTests, SubclassedControlsDragAndTakeDropsAcrossThreads)
{
    DragStatic* from = nullptr;
    DragStatic* to = nullptr;
    RunOn(sourceThread, [&] {
        // The class has to be registered before a "STATIC" can be created; the second control,
        // made afterwards on the other thread, uses the same registration.
        Platform::Windowing::Controls::RegisterControlClasses();
        from = new DragStatic();
        from->log = &log;
        from->handler = &handler;
        ASSERT_TRUE(from->Create(String(u"STATIC"), String(u"from"), 0, Native::Styles::Child | Native::Styles::Visible,
                                 10, 10, 100, 40, WindowHandle(sourceWindow), 1));
    });
    // Runs on the other thread, so the two controls belong to different threads just as their
    // parents do.
    RunOn(targetThread, [&] {
        to = new DragStatic();
        to->log = &log;
        to->accepts = ObjectsKind;
        ASSERT_TRUE(to->Create(String(u"STATIC"), String(u"to"), 0, Native::Styles::Child | Native::Styles::Visible, 10,
                               10, 100, 40, WindowHandle(targetWindow), 1));
    });
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    Native::WindowHandle fromWindow = from->handle, toWindow = to->handle;
    int fx = 0, fy = 0, tx = 0, ty = 0;
    ClientCentre(fromWindow, fx, fy);
    ClientCentre(toWindow, tx, ty);
    Native::Input::MouseDown(fx, fy);
    ASSERT_TRUE(Settle(sourceWindow));
    ASSERT_NE(from->GetDrag(), nullptr);
    // The control itself holds the capture, not its parent window.
    EXPECT_EQ(Native::GetCapture(), fromWindow);

    Native::Input::MouseMove(tx, ty);
    ASSERT_TRUE(Settle(sourceWindow));
    // Both controls log the same words: the leave comes from the dragging control, the question
    // from the one under the cursor.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"control left", "control asked"}));
    EXPECT_EQ(Native::GetCursor(), Cursors::DragWideFrame);
    Native::Input::MouseUp(tx, ty);
    ASSERT_TRUE(Settle(sourceWindow));
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"control drop", "dropped", "ended", "control left"}));
    EXPECT_EQ(from->GetDrag(), nullptr);
    EXPECT_EQ(Native::GetFocus(), toWindow);
    EXPECT_EQ(Native::GetCursor(), Cursors::Arrow);

    // Escape reaching the focused control of the dragging thread cancels the drag there too.
    Native::SetFocus(fromWindow);
    // The same spot was pressed a moment ago; the pause keeps this from counting as a double
    // click.
    Native::Input::AdvanceTime(1000);
    Native::Input::MouseDown(fx, fy);
    Native::Input::MouseMove(tx, ty);
    ASSERT_TRUE(Settle(sourceWindow));
    ASSERT_NE(from->GetDrag(), nullptr);
    log.Take();
    Native::Input::Key(Native::Keys::Escape);
    ASSERT_TRUE(Settle(sourceWindow));
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"ended", "control left"}));
    EXPECT_EQ(from->GetDrag(), nullptr);
    EXPECT_EQ(Native::GetCapture(), Native::NoWindow);
    EXPECT_EQ(Native::GetCursor(), Cursors::Arrow);
}
