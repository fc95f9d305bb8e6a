#pragma once

// The editing the one-line and the multi-line edit box share (not for use outside the controls): the model of the
// caret and the selection in a box's text, and the handling of the messages, characters, keys and mouse input both
// boxes answer alike, over a view that each box gives of itself.

#include "Platform/Paint/Paint.h"
#include "Platform/Windowing/InputEvents.h"
#include "Platform/Windowing/Message.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace Platform::Windowing::Controls::Detail
{

// The caret and the anchor of an edit box, positions in code points in its text (the selection lies between them),
// the limit on the text's length, and the edits of the text. The text is the box's window text, handed in each time
// (others may set it meanwhile, so the positions are settled into it before they are used). A multi-line model
// keeps its line breaks whole: "\r\n" is one step of the caret and no position lies inside it, and Return types a
// line break.
class EditModel
{
public:
    explicit EditModel(bool multiline = false) : multiline(multiline) {}

    int caret = 0;
    int anchor = 0;
    std::size_t limit = 30000;
    bool focused = false;
    bool selecting = false; // the left button is held after a press in the text

    bool IsMultiline() const { return multiline; }
    int From() const { return std::min(caret, anchor); }
    int To() const { return std::max(caret, anchor); }

    // A position inside the text, never inside a kept line break.
    int Settle(const std::u32string& text, int position) const;
    // Settles the caret and the anchor into the text.
    void Settle(const std::u32string& text);
    // The positions one step before and after a position.
    int Previous(const std::u32string& text, int position) const;
    int Next(const std::u32string& text, int position) const;

    // Moves the caret; extending keeps the anchor, otherwise the anchor goes with the caret.
    void MoveCaret(const std::u32string& text, int position, bool extend);
    void SelectAll(const std::u32string& text);
    // The selection a SetSelection message asks for; none removes the selection and leaves the caret.
    void Select(const std::u32string& text, std::optional<std::pair<int, int>> range);
    // Where Left and Right take the caret: one step, or to the start or end of a selection they do not extend.
    int LeftOf(const std::u32string& text, bool extend) const;
    int RightOf(const std::u32string& text, bool extend) const;
    // Backspace and Delete take the selection, else the step before or after the caret: they select it.
    void SelectBack(const std::u32string& text);
    void SelectForward(const std::u32string& text);

    // Replaces the selection by the inserted text, cut to what the limit leaves room for; the caret ends after it.
    struct Replaced
    {
        bool changed = false;
        bool cut = false; // the limit cut the insertion
    };
    Replaced Replace(std::u32string& text, const std::u32string& inserted);
    // What SetLimitText asks for (0: the largest limit).
    void SetLimit(std::uintptr_t wanted) { limit = wanted == 0 ? 0x7FFFFFFE : wanted; }

private:
    bool multiline;
};

// Whether the box has the read-only style: it moves and selects, but takes no typing.
bool IsReadOnly(WindowHandle edit);
// The length of the line break at a position: 2 for "\r\n", 1 for a lone "\n", 0 where there is none.
int LineBreakAt(const std::u32string& text, int position);
// The width of the text from one position to another, in the font.
int RunWidth(const Paint::FontHandle& font, const std::u32string& text, int from, int to);
// The position of the run from start to end nearest to x pixels from the run's start.
int PositionInRun(const Paint::FontHandle& font, const std::u32string& text, int start, int end, int x);
// Draws the selected part (from .. to) of a run of the text that starts at start and is drawn from x0 on a line at
// top, highlighted; and the caret, a line at x.
void DrawSelectedRun(Paint::Canvas& canvas, const Paint::FontHandle& font, const std::u32string& text, int start,
                     int from, int to, int x0, int top, int lineHeight);
void DrawCaret(Paint::Canvas& canvas, int x, int top, int lineHeight);

// An edit box as the shared handling sees it.
class EditView
{
public:
    // Scrolls so that the caret shows, after the caret or the text changed.
    virtual void ShowCaret(const std::u32string& text) = 0;
    // The text was set anew: the view goes back to its start.
    virtual void Restart() = 0;
    // The caret went somewhere else than a move by lines takes it (the multi-line box forgets its column).
    virtual void CaretPlaced() {}
    // The text position under a client point.
    virtual int PositionAt(const std::u32string& text, int x, int y) = 0;
    // A double click at the position.
    virtual void DoubleClick(const std::u32string& text, int position) = 0;

protected:
    ~EditView() = default;
};

// Replaces the selection in the box's window text (within the limit), shows the caret and tells the parent: MaxText
// when the limit cut what was inserted, Change when the text changed. False when nothing changed.
bool ReplaceSelection(WindowHandle window, EditModel& model, EditView& view, const std::u32string& inserted);
// Moves the caret (extending the selection or not) and shows it; a move by lines keeps the box's column.
void MoveCaret(WindowHandle window, EditModel& model, EditView& view, const std::u32string& text, int position,
               bool extend, bool byLines = false);

// The edit messages both boxes answer alike: the focus (with its notices), SetText, GetSelection, SetSelection,
// ReplaceSelection, SetLimitText and SetReadOnly. None for the others.
std::optional<std::intptr_t> AnswerEditMessage(WindowHandle window, EditModel& model, EditView& view,
                                               std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
// A typed character replaces the selection; Backspace deletes the selection or the step before the caret, Return
// types a line break in a multi-line box, Ctrl+A selects everything, and the other control characters type nothing.
// A read-only box only selects.
void TypeCharacter(WindowHandle window, EditModel& model, EditView& view, char32_t character);
// The keys both boxes take alike: Left and Right (Shift extends the selection), Delete, Ctrl+A. False for the others.
bool EditKey(WindowHandle window, EditModel& model, EditView& view, const std::u32string& text, const KeyEvent& key);
// The left button in the text: a press places the caret (Shift extends the selection) and the drag that follows
// selects; a double click is the view's. False for everything else.
bool EditMouse(WindowHandle window, EditModel& model, EditView& view, const MouseEvent& mouse);

} // namespace Platform::Windowing::Controls::Detail
