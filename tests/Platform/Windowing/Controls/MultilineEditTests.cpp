/*
 * Drives the multiline edit control with simulated keys, mouse and wheel and compares its text,
 * selection, line counts and notification codes. MakeBox gives a test a focused box with an empty
 * code list; the test then acts on it and reads the state back through the control's own calls.
 * Positions count characters of the whole text, and a break takes two of them, a carriage return
 * and a line feed. Line numbers start at 0, and in a box that wraps they count the lines as laid
 * out, not just those ended by breaks.
 */
#include "ControlFixture.h"

#include "Platform/Windowing/Controls/MultilineEdit.h"

using namespace ControlTests;
namespace ES = C::EditStyles;

namespace
{
class MultilineEditTests : public ControlTest
{
protected:
    W::WindowHandle MakeBox(std::uint32_t style, int width = 200, int height = 100)
    {
        W::WindowHandle box = Make(C::ClassNames::Edit, "", ES::Multiline | style, 10, 10, width, height, 5);
        W::SetFocus(box);
        Pump();
        // Creating the box and giving it the focus may leave codes behind; they are dropped so
        // that a test counts just those it causes itself.
        TakeCodes();
        return box;
    }
    // The pair is ordered by position and does not tell which end holds the caret.
    static std::pair<int, int> Selection(W::WindowHandle box)
    {
        C::Edit::Selection selection = C::Edit::GetSelection(box);
        return {selection.start, selection.end};
    }
    static void SetText(W::WindowHandle box, const std::string& text) { C::Edit::SetText(box, text); }
    // Sends the keys while the modifier is held. The release matters: a modifier left down would
    // change the meaning of keys sent later in the test.
    static void WithKey(int modifier, const std::vector<int>& keys)
    {
        W::Input::KeyDown(modifier);
        for (int key : keys)
            W::Input::Key(key);
        W::Input::KeyUp(modifier);
        Pump();
    }
};
} // namespace

TEST_F(MultilineEditTests, ReturnBreaksLinesAndBackspaceJoinsThem)
{
    W::WindowHandle box = MakeBox(ES::WantReturn | ES::AutoHorizontalScroll);
    Type(u"one");
    // Return puts in two characters but counts as one change, so the seven codes below are three
    // letters, one break and three letters.
    Key(W::Keys::Return);
    Type(u"two");
    EXPECT_EQ(W::GetWindowText(box), "one\r\ntwo");
    EXPECT_EQ(C::MultilineEdit::GetLineCount(box), 2);
    // "one" takes 0 to 2 and the break 3 and 4, so the second line starts at 5.
    EXPECT_EQ(C::MultilineEdit::LineIndex(box, 1), 5);
    // -1 asks for the line that holds the caret.
    EXPECT_EQ(C::MultilineEdit::LineFromPosition(box, -1), 1);
    // LineLength takes a character position, not a line number: 6 lies inside "two".
    EXPECT_EQ(C::MultilineEdit::LineLength(box, 6), 3);
    // Every typed character is a change.
    EXPECT_EQ(TakeCodes(), std::vector<unsigned>(7, C::EditNotifications::Change));
    // Backspace at the start of a line takes the whole break.
    Key(C::Keys::Home);
    EXPECT_EQ(Selection(box), (std::pair<int, int>{5, 5}));
    Type(u"\b");
    EXPECT_EQ(W::GetWindowText(box), "onetwo");
    EXPECT_EQ(Selection(box), (std::pair<int, int>{3, 3}));
    // Left and Right step over a break in one go; Delete at a line end joins.
    SetText(box, "ab\r\ncd");
    // 2 is the end of "ab". The break takes 2 and 3, and "c" is at 4, so a caret at 3 would split
    // the pair.
    C::Edit::SetSelection(box, 2, 2);
    Key(W::Keys::Right);
    EXPECT_EQ(Selection(box), (std::pair<int, int>{4, 4}));
    Key(W::Keys::Left);
    EXPECT_EQ(Selection(box), (std::pair<int, int>{2, 2}));
    Key(W::Keys::Delete);
    EXPECT_EQ(W::GetWindowText(box), "abcd");
    // A position inside a break is moved before it.
    SetText(box, "ab\r\ncd");
    C::Edit::SetSelection(box, 3, 3);
    EXPECT_EQ(Selection(box), (std::pair<int, int>{2, 2}));
    // Return is wanted only with WantReturn.
    EXPECT_NE(W::SendMessage(box, W::Messages::GetDialogCode, W::Keys::Return, 0) & W::WantAllKeys, 0);
    // This box leaves out WantReturn, so the same question must come back without WantAllKeys.
    W::WindowHandle plain = MakeBox(0);
    EXPECT_EQ(W::SendMessage(plain, W::Messages::GetDialogCode, W::Keys::Return, 0) & W::WantAllKeys, 0);
}

TEST_F(MultilineEditTests, UpAndDownKeepTheColumnAndShiftSelectsAcrossLines)
{
    W::WindowHandle box = MakeBox(ES::AutoHorizontalScroll);
    // The lines start at 0, 8 and 12 and the text ends at 18.
    SetText(box, "abcdef\r\nab\r\nabcdef");
    C::Edit::SetSelection(box, 5, 5); // after "abcde"
    Key(W::Keys::Down);
    EXPECT_EQ(Selection(box), (std::pair<int, int>{10, 10})); // end of the short line
    Key(W::Keys::Down);
    // The wanted column outlives the short line: 12 + 5 is 17, although the caret stood in column
    // 2 on the line between.
    EXPECT_EQ(Selection(box), (std::pair<int, int>{17, 17})); // back in the column
    // Shift stays down over both steps, so 17 remains the fixed end while the caret goes to 10 and
    // then to 5.
    W::Input::KeyDown(W::Keys::Shift);
    W::Input::Key(W::Keys::Up);
    W::Input::Key(W::Keys::Up);
    W::Input::KeyUp(W::Keys::Shift);
    Pump();
    EXPECT_EQ(Selection(box), (std::pair<int, int>{5, 17}));
    // Home and End stay on the line; with Ctrl they go to the ends of the text.
    Key(C::Keys::End);
    // The caret is the upper end of the selection, 5, so End works on the first line and drops the
    // selection.
    EXPECT_EQ(Selection(box), (std::pair<int, int>{6, 6}));
    WithKey(W::Keys::Control, {C::Keys::End});
    EXPECT_EQ(Selection(box), (std::pair<int, int>{18, 18}));
    Key(C::Keys::Home);
    EXPECT_EQ(Selection(box), (std::pair<int, int>{12, 12}));
    WithKey(W::Keys::Control, {'A'});
    EXPECT_EQ(Selection(box), (std::pair<int, int>{0, 18}));
    // Typing replaces the selection across the lines.
    Type(u"x");
    EXPECT_EQ(W::GetWindowText(box), "x");
    EXPECT_EQ(C::MultilineEdit::GetLineCount(box), 1);
}

TEST_F(MultilineEditTests, LongLinesWrapAtBlanksUnlessTheBoxScrollsSideways)
{
    // The text has no breaks, so a second line can only come from wrapping, and positions in the
    // box are also indexes into this string.
    const std::string text = "the quick brown fox jumps over the lazy dog and keeps running far away";
    W::WindowHandle wrapped = MakeBox(W::Styles::VerticalScroll, 150, 120);
    SetText(wrapped, text);
    int lines = C::MultilineEdit::GetLineCount(wrapped);
    // A lower bound, since the exact count depends on the font's widths.
    EXPECT_GE(lines, 3);
    auto font = C::GetControlFont(wrapped);
    int area = 150 - 17 - 4;
    for (int i = 0; i < lines; ++i)
    {
        int start = C::MultilineEdit::LineIndex(wrapped, i);
        int length = C::MultilineEdit::LineLength(wrapped, start);
        std::string piece = text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
        // Each line is a run of whole words (its trailing blank aside) that fits.
        std::string trimmed = piece.substr(0, piece.find_last_not_of(' ') + 1);
        // The blank at a wrap may hang over the edge, so the width is measured without it.
        EXPECT_LE(Platform::Paint::MeasureText(font, trimmed).width, area) << piece;
        // The last line is left out because it ends with the text, which has no blank there.
        if (i + 1 < lines)
        {
            EXPECT_EQ(piece.back(), ' ') << piece;
        }
    }
    W::WindowHandle scrolled = MakeBox(ES::AutoHorizontalScroll, 150, 120);
    SetText(scrolled, text);
    EXPECT_EQ(C::MultilineEdit::GetLineCount(scrolled), 1);
    // A word longer than the line is cut where it must be.
    W::WindowHandle narrow = MakeBox(0, 40, 120);
    SetText(narrow, "abcdefghijklmnopqrstuvwxyz");
    // There is no blank to break at, so the wrap has to fall inside the word.
    EXPECT_GE(C::MultilineEdit::GetLineCount(narrow), 2);
}

TEST_F(MultilineEditTests, ReadOnlyBoxesMoveAndSelectButDoNotChange)
{
    W::WindowHandle box = MakeBox(ES::ReadOnly);
    // ReadOnly holds off the user's keys, not a SetText from the program.
    SetText(box, "first\r\nsecond");
    Type(u"zz\b");
    Key(W::Keys::Delete);
    Key(W::Keys::Return);
    EXPECT_EQ(W::GetWindowText(box), "first\r\nsecond");
    Key(W::Keys::Down);
    EXPECT_EQ(C::MultilineEdit::LineFromPosition(box, -1), 1);
    WithKey(W::Keys::Control, {'A'});
    EXPECT_EQ(Selection(box), (std::pair<int, int>{0, 13}));
    // Neither the refused keys nor the SetText above may leave a code.
    EXPECT_TRUE(TakeCodes().empty());
}

TEST_F(MultilineEditTests, TheCaretScrollsIntoViewAndTheBarScrollsTheLines)
{
    W::WindowHandle box = MakeBox(W::Styles::VerticalScroll | ES::AutoHorizontalScroll, 200, 100);
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "line " + std::to_string(i) + (i < 29 ? "\r\n" : "");
    SetText(box, text);
    int lineHeight = C::GetControlFont(box)->LineHeight();
    // Whole lines that fit. With a line height of 16, for example, 99 / 16 gives 6.
    int visible = (100 - 1) / lineHeight;
    Key(C::Keys::PageDown);
    EXPECT_EQ(C::MultilineEdit::LineFromPosition(box, -1), visible);
    EXPECT_EQ(C::MultilineEdit::GetFirstVisibleLine(box), 1);
    WithKey(W::Keys::Control, {C::Keys::End});
    EXPECT_EQ(C::MultilineEdit::GetFirstVisibleLine(box), 30 - visible);
    // The bar and the wheel scroll through scroll messages a subclass sees.
    int scrolls = 0;
    // The lambda needs the old procedure, which is known only once SetWindowProcedure returns. It
    // therefore captures a shared holder that the assignment fills; a message handled before that
    // would find it unset.
    auto previous = std::make_shared<W::WindowProcedure>();
    *previous = W::SetWindowProcedure(box, [previous, &scrolls](const W::Message& m) {
        if (m.message == W::Messages::VerticalScroll)
            ++scrolls;
        return W::CallWindowProcedure(*previous, m);
    });
    Click(box, 200 - 8, 5); // the up arrow
    EXPECT_EQ(C::MultilineEdit::GetFirstVisibleLine(box), 29 - visible);
    int x = 50, y = 50;
    W::ClientToScreen(box, x, y);
    W::Input::Wheel(x, y, 120);
    Pump();
    // One wheel step of 120 moves three lines, from 23 to 20 with 6 visible lines.
    EXPECT_EQ(C::MultilineEdit::GetFirstVisibleLine(box), 26 - visible);
    EXPECT_EQ(scrolls, 4);
    C::MultilineEdit::LineScroll(box, -100);
    EXPECT_EQ(C::MultilineEdit::GetFirstVisibleLine(box), 0);
    // A click lands on the line under it; a drag selects across lines.
    Click(box, 3, lineHeight + lineHeight / 2);
    EXPECT_EQ(Selection(box).first, C::MultilineEdit::LineIndex(box, 1));
    // From the middle of the first row to the middle of the third, well to the right of its short
    // text.
    int sx = 3, sy = lineHeight / 2, ex = 150, ey = 2 * lineHeight + lineHeight / 2;
    W::ClientToScreen(box, sx, sy);
    W::ClientToScreen(box, ex, ey);
    W::Input::AdvanceTime(1000);
    W::Input::MouseDown(sx, sy);
    Pump();
    W::Input::MouseMove(ex, ey);
    W::Input::MouseUp(ex, ey);
    Pump();
    int lineTwoEnd =
        C::MultilineEdit::LineIndex(box, 2) + C::MultilineEdit::LineLength(box, C::MultilineEdit::LineIndex(box, 2));
    EXPECT_EQ(Selection(box), (std::pair<int, int>{0, lineTwoEnd}));
}

TEST_F(MultilineEditTests, WrappedLinesFollowTheWidthAndTheFont)
{
    W::WindowHandle box = MakeBox(0, 150, 120);
    SetText(box, "the quick brown fox jumps over the lazy dog and keeps running far away");
    int narrow = C::MultilineEdit::GetLineCount(box);
    // A new width alone must wrap the text again, without another SetText.
    W::MoveWindow(box, 10, 10, 400, 120, true);
    int wide = C::MultilineEdit::GetLineCount(box);
    EXPECT_LT(wide, narrow);
    auto big = Platform::Paint::Font::Create("Verdana", -24, 400);
    C::SetControlFont(box, big, true);
    EXPECT_GT(C::MultilineEdit::GetLineCount(box), wide);
    // Typing changes the lines at once.
    C::Edit::SetSelection(box, 0, -1);
    Type(u"x");
    EXPECT_EQ(C::MultilineEdit::GetLineCount(box), 1);
}
