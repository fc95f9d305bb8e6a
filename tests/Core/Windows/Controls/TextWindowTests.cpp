/*
 * Types into a multiline text box, clicks it and reads back its text, styles and line counts. The
 * fixture gives each test a plain native host, in which TextWindow::Create makes a box from style
 * flags and an optional handler. Input enters through Native::Input, Pump delivers the queued
 * messages, and the checks follow. Three flag values are covered: the sunken edge, the read-only
 * wrapping kind and none.
 */
#include "Core/Windows/Controls/TextWindow.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Controls/MultilineEdit.h"
#include "Platform/Windowing/Input.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include <gtest/gtest.h>

using Core::Windows::WindowHandle;
using Core::Windows::Controls::TextWindow;
namespace Native = Platform::Windowing;
namespace NativeControls = Platform::Windowing::Controls;

namespace
{
// Keeps the sender as well as the count, so a test can check that the notice names the right
// window.
struct Counter : Core::Windows::Controls::TextWindowHandler
{
    int changes = 0;
    TextWindow* last = nullptr;
    void OnTextChanged(TextWindow* window) override
    {
        ++changes;
        last = window;
    }
};

// Empties the queue for all windows. TranslateMessage posts the character of a key-down to the
// same queue, so this loop delivers that character too before it ends.
void Pump()
{
    Native::Message message;
    while (Native::PeekMessage(message, Native::NoWindow, 0, 0, true))
    {
        Native::TranslateMessage(message);
        Native::DispatchMessage(message);
    }
}

class TextWindowTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The class outlives the test that registers it, so later tests find it there and must not
        // register it again.
        if (!Native::IsClassRegistered("TextWindowHost"))
        {
            Native::WindowClass windowClass;
            windowClass.name = "TextWindowHost";
            windowClass.procedure = Native::DefWindowProc;
            ASSERT_TRUE(Native::RegisterClass(windowClass));
        }
        host = Native::CreateWindow(0, "TextWindowHost", "", Native::Styles::Visible, 50, 50, 400, 300,
                                    Native::NoWindow, 0, nullptr);
        ASSERT_NE(host, Native::NoWindow);
    }
    void TearDown() override
    {
        // The text box is a child of the host and is destroyed with it, so the tests do not clean
        // up themselves.
        Native::DestroyWindow(host);
        Pump();
    }
    Native::WindowHandle host = Native::NoWindow;
};
} // namespace

TEST_F(TextWindowTests, TypingTellsTheHandlerAndReturnBreaksTheLine)
{
    Counter counter;
    TextWindow* window = TextWindow::Create(WindowHandle(host), &counter, TextWindow::SunkenEdge);
    ASSERT_NE(window, nullptr);
    std::uint32_t style = Native::GetStyle(window->handle);
    EXPECT_NE(style & NativeControls::EditStyles::Multiline, 0u);
    // This style lets long lines run on sideways instead of wrapping; the read-only kind below
    // must lack it.
    EXPECT_NE(style & NativeControls::EditStyles::AutoHorizontalScroll, 0u);
    EXPECT_EQ(style & NativeControls::EditStyles::ReadOnly, 0u);
    EXPECT_NE(Native::GetExtendedStyle(window->handle) & NativeControls::ClientEdge, 0u);
    Native::MoveWindow(window->handle, 10, 10, 200, 100, true);
    // Typed characters go to the window that has the focus.
    Native::SetFocus(window->handle);
    Native::Input::Char(u'a');
    // The line break is produced only when the key-down is pumped. Without a Pump in between, the
    // b would be queued ahead of it.
    Native::Input::Key(Native::Keys::Return);
    Pump(); // the key-down becomes its character here
    Native::Input::Char(u'b');
    Pump();
    EXPECT_EQ(Native::GetWindowText(window->handle), "a\r\nb");
    // One notice each for the a, the line break and the b; the break counts once although it adds
    // two characters.
    EXPECT_EQ(counter.changes, 3);
    EXPECT_EQ(counter.last, window);
    EXPECT_EQ(NativeControls::MultilineEdit::GetLineCount(window->handle), 2);
    // Every key but Tab is the box's own.
    EXPECT_EQ(Native::SendMessage(window->handle, Native::Messages::GetDialogCode, Native::Keys::Return, 0), 12);
    // For Tab just the one bit must be clear, which leaves the key free for moving between
    // controls.
    EXPECT_EQ(Native::SendMessage(window->handle, Native::Messages::GetDialogCode, Native::Keys::Tab, 0) &
                  Native::WantAllKeys,
              0);
}

TEST_F(TextWindowTests, TheReadOnlyKindWrapsAndKeepsItsText)
{
    TextWindow* window = TextWindow::Create(WindowHandle(host), nullptr, TextWindow::ReadOnlyWrapped);
    ASSERT_NE(window, nullptr);
    std::uint32_t style = Native::GetStyle(window->handle);
    EXPECT_NE(style & NativeControls::EditStyles::ReadOnly, 0u);
    EXPECT_EQ(style & NativeControls::EditStyles::AutoHorizontalScroll, 0u);
    Native::MoveWindow(window->handle, 10, 10, 120, 100, true);
    const char* text = "words that do not fit on one line of this narrow box";
    // Read-only stops the user's typing, not the program: this text must go in, and the x typed
    // below must not.
    NativeControls::Edit::SetText(window->handle, text);
    // A lower bound, because the exact number of wrapped lines depends on the font.
    EXPECT_GE(NativeControls::MultilineEdit::GetLineCount(window->handle), 3);
    Native::SetFocus(window->handle);
    Native::Input::Char(u'x');
    Pump();
    EXPECT_EQ(Native::GetWindowText(window->handle), text);
}

TEST_F(TextWindowTests, TheScrollBarIsTheBoxsOwn)
{
    TextWindow* window = TextWindow::Create(WindowHandle(host), nullptr, 0);
    ASSERT_NE(window, nullptr);
    Native::MoveWindow(window->handle, 10, 10, 200, 60, true);
    // The client area spans the full 200 pixels, so the scroll bar lies inside it and can be
    // reached by client coordinates.
    EXPECT_EQ(Native::GetClientRect(window->handle).Width(), 200); // no frame strip beside it
    std::string text;
    // Twenty lines, far more than a box 60 pixels high can show, so there is something to scroll.
    for (int i = 0; i < 20; ++i)
        text += "line\r\n";
    NativeControls::Edit::SetText(window->handle, text);
    // The point is (192, 55), in the lower right corner of the box.
    int x = 200 - 8, y = 60 - 5; // the bar's down arrow
    Native::ClientToScreen(window->handle, x, y);
    Native::Input::AdvanceTime(1000);
    Native::Input::Click(x, y);
    Pump();
    // Lines count from 0, so one click on the arrow moves the first visible line from 0 to 1.
    EXPECT_EQ(NativeControls::MultilineEdit::GetFirstVisibleLine(window->handle), 1);
}
