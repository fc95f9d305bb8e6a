/*
 * Drives a single-line edit box with made-up keyboard and mouse input and checks its text, its
 * selection and the codes its parent is told. MakeEdit gives each test a focused box and throws
 * away the codes that focusing caused, so a later TakeCodes shows only what the test's own input
 * did. Type and Key are used without a Pump after them, while input given straight to W::Input
 * stays queued until the test pumps. One test relies on that gap to let Shift go up before the box
 * sees the keys.
 */
#include "ControlFixture.h"

using namespace ControlTests;
namespace EN = C::EditNotifications;

namespace
{
class EditTests : public ControlTest
{
protected:
    W::WindowHandle MakeEdit(std::uint32_t style = 0)
    {
        // Id 7 comes back in the notices that FocusNoticesAndDialogKeys compares.
        W::WindowHandle edit = Make(C::ClassNames::Edit, "", style | W::Styles::TabStop, 10, 10, 200, 22, 7,
                                    C::ClientEdge);
        W::SetFocus(edit);
        Pump();
        // Gaining the focus sends a notice of its own; it is dropped here, or every expected list
        // of codes would have to begin with it.
        TakeCodes();
        return edit;
    }
    static std::pair<int, int> Selection(W::WindowHandle edit)
    {
        // The lower position comes first whichever way the selection was made: Shift+Home from 5
        // reads as (0, 5), so the pair does not tell where the caret is.
        C::Edit::Selection selection = C::Edit::GetSelection(edit);
        return {selection.start, selection.end};
    }
};
} // namespace

TEST_F(EditTests, TypingReplacesTheSelectionAndTellsEveryChange)
{
    W::WindowHandle edit = MakeEdit();
    Type(u"hello");
    EXPECT_EQ(W::GetWindowText(edit), "hello");
    // One Change for each character, so five letters give five codes.
    EXPECT_EQ(TakeCodes(), std::vector<unsigned>(5, EN::Change));
    EXPECT_EQ(Selection(edit), std::make_pair(5, 5));
    ASSERT_EQ(Host().notices.size(), 0u);

    // Shift+Home selects back to the start; a typed character replaces the selection.
    W::Input::KeyDown(W::Keys::Shift);
    Key(C::Keys::Home);
    W::Input::KeyUp(W::Keys::Shift);
    EXPECT_EQ(Selection(edit), std::make_pair(0, 5));
    Type(u"ü");
    // The text is compared as UTF-8, where ü takes two bytes, but positions count characters, so
    // the caret stands at 1 and not at 2.
    EXPECT_EQ(W::GetWindowText(edit), "\xC3\xBC");
    EXPECT_EQ(Selection(edit), std::make_pair(1, 1));
}

TEST_F(EditTests, EditingKeys)
{
    struct Case
    {
        const char* name;
        std::vector<int> keys; // negative: the key with Shift held
        std::u16string typed;
        const char* text;
        std::pair<int, int> selection;
    };
    // Each case starts from "abcde" with the caret at 5. In "left then type" two Lefts bring the
    // caret to 3, X goes in there and the caret ends at 4.
    const std::vector<Case> cases = {
        {"backspace at the end", {W::Keys::Back}, u"", "abcd", {4, 4}},
        {"delete at the start", {C::Keys::Home, W::Keys::Delete}, u"", "bcde", {0, 0}},
        {"left then type", {W::Keys::Left, W::Keys::Left}, u"X", "abcXde", {4, 4}},
        {"shift left twice selects two", {-W::Keys::Left, -W::Keys::Left}, u"", "abcde", {3, 5}},
        {"left collapses a selection to its start", {-W::Keys::Left, -W::Keys::Left, W::Keys::Left}, u"", "abcde",
         {3, 3}},
        {"delete removes the selection", {C::Keys::Home, -W::Keys::Right, -W::Keys::Right, W::Keys::Delete}, u"",
         "cde", {0, 0}},
        {"right stops at the end", {W::Keys::Right, W::Keys::Right}, u"", "abcde", {5, 5}},
        {"backspace at the start does nothing", {C::Keys::Home, W::Keys::Back}, u"", "abcde", {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        W::WindowHandle edit = MakeEdit();
        Type(u"abcde");
        for (int key : c.keys)
        {
            // Backspace acts through the typed character, not the key press, so it is sent as \b
            // and skips the Shift handling below.
            if (key == W::Keys::Back)
            {
                Type(u"\b");
                continue;
            }
            // The sign carries Shift: -Left presses Shift, sends Left and lets Shift go again
            // before the next key of the case.
            if (key < 0)
                W::Input::KeyDown(W::Keys::Shift);
            Key(key < 0 ? -key : key);
            if (key < 0)
                W::Input::KeyUp(W::Keys::Shift);
        }
        Type(c.typed);
        EXPECT_EQ(W::GetWindowText(edit), c.text);
        EXPECT_EQ(Selection(edit), c.selection);
        // The next case makes its own box, so no text or selection carries over.
        W::DestroyWindow(edit);
    }
}

TEST_F(EditTests, SelectAllByMessageAndByControlA)
{
    W::WindowHandle edit = MakeEdit();
    Type(u"12345");
    // An end of -1 means the end of the text, so 0..-1 becomes 0..5.
    C::Edit::SetSelection(edit, 0, -1);
    EXPECT_EQ(Selection(edit), std::make_pair(0, 5));
    // A start of -1 drops the selection and leaves the caret at its end: 0..5 becomes 5..5.
    C::Edit::SetSelection(edit, -1, 0);
    EXPECT_EQ(Selection(edit), std::make_pair(5, 5));
    W::Input::KeyDown(W::Keys::Control);
    Key('A');
    W::Input::KeyUp(W::Keys::Control);
    EXPECT_EQ(Selection(edit), std::make_pair(0, 5));
    // The window text changing underneath keeps the positions inside it.
    W::SetWindowText(edit, "ab");
    // The old selection 0..5 is cut to the new length of 2.
    EXPECT_EQ(Selection(edit), std::make_pair(0, 2));
}

TEST_F(EditTests, ReadOnlyBoxesTakeNoTyping)
{
    W::WindowHandle edit = MakeEdit();
    Type(u"abc");
    // Drops the three Change codes of "abc", so the empty check below speaks only of the refused
    // input.
    TakeCodes();
    C::Edit::SetReadOnly(edit, true);
    // Backspace comes in as a character and Delete as a key, so both ways of changing the text are
    // tried.
    Type(u"xyz\b");
    Key(W::Keys::Delete);
    EXPECT_EQ(W::GetWindowText(edit), "abc");
    EXPECT_TRUE(TakeCodes().empty());
    // Selecting still works, and switching it off again allows typing.
    W::Input::KeyDown(W::Keys::Shift);
    Key(C::Keys::Home);
    W::Input::KeyUp(W::Keys::Shift);
    EXPECT_EQ(Selection(edit), std::make_pair(0, 3));
    C::Edit::SetReadOnly(edit, false);
    Type(u"z");
    // "abc" is still selected from the step before, so z replaces it instead of being added to it.
    EXPECT_EQ(W::GetWindowText(edit), "z");
}

TEST_F(EditTests, NumberStyleTypesDigitsOnly)
{
    W::WindowHandle edit = MakeEdit(C::EditStyles::Number);
    Type(u"1a-2 .3");
    EXPECT_EQ(W::GetWindowText(edit), "123");
    // The four refused characters send no code at all; only 1, 2 and 3 count.
    EXPECT_EQ(TakeCodes().size(), 3u);
}

TEST_F(EditTests, TheLimitCutsTypingAndTellsSo)
{
    W::WindowHandle edit = MakeEdit();
    C::Edit::SetLimitText(edit, 3);
    Type(u"abcd");
    EXPECT_EQ(W::GetWindowText(edit), "abc");
    // The fourth character meets a full box: MaxText comes in place of a Change, not along with
    // one.
    EXPECT_EQ(TakeCodes(), (std::vector<unsigned>{EN::Change, EN::Change, EN::Change, EN::MaxText}));
}

TEST_F(EditTests, FocusNoticesAndDialogKeys)
{
    W::WindowHandle edit = MakeEdit();
    W::WindowHandle other = Make(C::ClassNames::Edit, "", W::Styles::TabStop, 10, 50, 200, 22, 8);
    W::SetFocus(other);
    Pump();
    // The box losing the focus speaks first, then the one gaining it; the order is part of what is
    // checked.
    ASSERT_EQ(Host().notices.size(), 2u);
    EXPECT_EQ(Host().notices[0], (Notice{W::Messages::Command, EN::KillFocus, 7, edit}));
    EXPECT_EQ(Host().notices[1], (Notice{W::Messages::Command, EN::SetFocus, 8, other}));
    // Return and Escape are left to the dialog: a single-line box does not ask for every key.
    EXPECT_EQ(W::SendMessage(edit, W::Messages::GetDialogCode, W::Keys::Return, 0) & W::WantAllKeys, 0);
}

TEST_F(EditTests, MousePlacesTheCaretAndDragsASelection)
{
    W::WindowHandle edit = MakeEdit();
    Type(u"abcdefgh");
    Click(edit, 4, 11); // left of the first character
    EXPECT_EQ(Selection(edit), std::make_pair(0, 0));
    Click(edit, 190, 11); // right of the text
    EXPECT_EQ(Selection(edit), std::make_pair(8, 8));
    int x = 4, y = 11;
    Screen(edit, x, y);
    // Moves the clock on so that this press is not taken as the second half of a double click with
    // the click before.
    W::Input::AdvanceTime(1000);
    W::Input::MouseDown(x, y);
    Pump();
    // The press near the left edge anchors the selection at 0, and x + 180 is 184 in the box,
    // right of all eight letters, which gives 0..8.
    W::Input::MouseMove(x + 180, y);
    W::Input::MouseUp(x + 180, y);
    Pump();
    EXPECT_EQ(Selection(edit), std::make_pair(0, 8));
    // Releasing the button has to give the capture back, or mouse input would keep going to this
    // box.
    EXPECT_EQ(W::GetCapture(), W::NoWindow);
}

TEST_F(EditTests, ShiftCountsAsItWasWhenTheKeyWasPressed)
{
    W::WindowHandle edit = MakeEdit();
    Type(u"abcd");
    // Shift is up again before the box sees the keys: they still extend the selection.
    W::Input::KeyDown(W::Keys::Shift);
    // W::Input::Key only queues the key, so all three Lefts reach the box in the Pump below, after
    // Shift is up. Two Lefts with Shift take the caret from 4 to 2.
    W::Input::Key(W::Keys::Left);
    W::Input::Key(W::Keys::Left);
    W::Input::KeyUp(W::Keys::Shift);
    W::Input::Key(W::Keys::Left);
    Pump();
    EXPECT_EQ(Selection(edit), std::make_pair(2, 2)); // the plain Left collapsed the selection 2..4 to its start
    W::Input::Key(C::Keys::End);
    W::Input::KeyDown(W::Keys::Shift);
    W::Input::Key(W::Keys::Left);
    W::Input::KeyUp(W::Keys::Shift);
    Pump();
    // End puts the caret at 4 without Shift, and the one Left pressed with Shift extends from
    // there to 3.
    EXPECT_EQ(Selection(edit), std::make_pair(3, 4));
}
