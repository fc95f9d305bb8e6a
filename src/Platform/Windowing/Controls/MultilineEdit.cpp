/*
 * Lays out, paints and scrolls a text box of several lines, and turns messages, keys and mouse
 * events into caret moves and selections. MultilineEditProcedure is the entry: it finds the
 * window's state, then offers a message in turn to LineMessage, the input handlers and the shared
 * edit messages before handling the rest itself. Handlers read the text from the window, convert
 * it to code points and have Lines cut it into start and end ranges, which positions, hit tests
 * and painting are measured against. Editing shared with other code runs in Detail and calls back
 * through LinesView. Vertical scrolling counts lines, horizontal scrolling counts pixels.
 */
#include "Platform/Windowing/Controls/MultilineEdit.h"

#include "Platform/Windowing/Controls/ControlState.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Controls/EditModel.h"
#include "Platform/Windowing/Controls/ScrollBar.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include <algorithm>
#include <cairo.h>

namespace Platform::Windowing::Controls
{
namespace
{
namespace M = Windowing::Messages;
namespace MEM = MultilineEditMessages;
using Paint::Rect;

// Pixels kept free left and right of the text; the top gets its own single pixel in TextArea.
constexpr int Padding = 2;
constexpr int BarWidth = 17;

// The model of the text, whose line breaks stay whole; top is the first line shown and scrollX the pixels hidden at
// the left of unwrapped lines. desiredX keeps the column of Up and Down moves across short lines.
struct MultilineState : Detail::EditModel
{
    MultilineState() : EditModel(true) {}
    int top = 0;
    int scrollX = 0;
    // Pixels from the start of the line; -1 means no column is held, so the next move by lines
    // measures the caret anew.
    int desiredX = -1;
    // Set by a press on the bar and cleared by the left release. A move drags the thumb only while
    // this is set and barPart is Thumb.
    bool barPressed = false;
    ScrollPart barPart = ScrollPart::None;
    int grab = 0;
    bool bar = false; // asked for with the window style VerticalScroll
};

// One registry serves the boxes of this kind, keyed by window and built at the first call.
Detail::Registry<MultilineState>& States()
{
    static Detail::Registry<MultilineState> states;
    return states;
}

// A shown line: the text from start to end, without its line break.
struct Line
{
    // Both ends count code points of the UTF-32 text, not bytes of the UTF-8 window text.
    int start = 0;
    // One past the last character, so an empty line has end equal to start.
    int end = 0;
};

Detail::Registry<MultilineState>& States();

// Asks the state and not the window style, because creation clears VerticalScroll from the style.
// A window without state has no bar.
bool HasBar(WindowHandle window)
{
    auto state = States().Find(window);
    return state && state->bar;
}

// Wrapping is the default; AutoHorizontalScroll turns it off and brings scrollX into use. The
// style is read at each call, so Lines notices a change through its cache check.
bool Wraps(WindowHandle window)
{
    return !(GetStyle(window) & EditStyles::AutoHorizontalScroll);
}

Rect Inner(WindowHandle window)
{
    Rect client = GetClientRect(window);
    int edge = (GetExtendedStyle(window) & ClientEdge) ? 2 : 0;
    return Rect{client.left + edge, client.top + edge, client.right - edge, client.bottom - edge};
}

// With a bar, an inner rectangle from 0 to 200 gives text from 2 to 181: 17 pixels go to the bar
// and 2 to the padding on each side.
Rect TextArea(WindowHandle window)
{
    Rect area = Inner(window);
    if (HasBar(window))
        area.right = std::max(area.left, area.right - BarWidth);
    area.left += Padding;
    // Compared with the left edge after that has moved, so a box too narrow for bar and padding
    // ends with width 0 instead of a negative one.
    area.right = std::max(area.left, area.right - Padding);
    area.top += 1;
    return area;
}

// Gives a rectangle even for a box without a bar, so callers check HasBar or barPressed first.
Rect BarArea(WindowHandle window)
{
    Rect inner = Inner(window);
    return Rect{std::max(inner.left, inner.right - BarWidth), inner.top, inner.right, inner.bottom};
}

// Splits one line of the text into pieces no wider than width, breaking after blanks where it can.
void Wrap(const Paint::FontHandle& font, const std::u32string& text, int start, int end, int width,
          std::vector<Line>& lines)
{
    // The pieces join without gaps, each starting where the one before ended, so no character of
    // the line is lost.
    int from = start;
    while (true)
    {
        if (Detail::RunWidth(font, text, from, end) <= width)
        {
            lines.push_back(Line{from, end});
            return;
        }
        // The longest piece that fits, at least one character.
        int low = from + 1, high = end;
        // Binary search for the longest fit, relying on longer runs not being narrower. The first
        // character is accepted unmeasured, so one wider than the box still gets a line and the
        // outer loop moves on.
        while (low < high)
        {
            // Rounded up so that low = middle makes progress: with low 4 and high 5, rounding down
            // would try 4 again forever.
            int middle = (low + high + 1) / 2;
            if (Detail::RunWidth(font, text, from, middle) <= width)
                low = middle;
            else
                high = middle - 1;
        }
        // Without a blank in the piece the word itself is cut at the longest fit. With equal
        // widths and room for 9 characters, "one two three" first fits "one two t"; the blank at
        // index 7 moves the cut to 8, leaving "three" for the next line.
        int cut = low;
        for (int k = low; k > from; --k)
            if (text[static_cast<std::size_t>(k - 1)] == U' ' || text[static_cast<std::size_t>(k - 1)] == U'\t')
            {
                cut = k;
                break;
            }
        // Blanks right after the cut stay on this line.
        while (cut < end && text[static_cast<std::size_t>(cut)] == U' ')
            ++cut;
        lines.push_back(Line{from, cut});
        from = cut;
        // Reached when the blanks taken above used up the text; returning here avoids an empty
        // extra piece.
        if (from >= end)
        {
            return;
        }
    }
}

// The last lines laid out for a box, kept while its text, width, wrapping and font stay the same (wrapping
// measures the text many times).
struct LineCache
{
    // The whole text is compared before reuse, so an edit doesn't have to clear the cache.
    std::u32string text;
    int width = 0;
    bool wrap = false;
    Paint::FontHandle font;
    // Empty until the first layout, which is how Lines tells a fresh entry from a filled one.
    std::vector<Line> lines;
};

Detail::Registry<LineCache>& Caches()
{
    static Detail::Registry<LineCache> caches;
    return caches;
}

// Returns at least one line, {0, 0} for an empty text, so callers can index the result with what
// LineOf or a clamp gives them.
std::vector<Line> Lines(WindowHandle window, const std::u32string& text)
{
    auto font = GetControlFont(window);
    bool wrap = Wraps(window);
    int width = std::max(1, TextArea(window).Width());
    auto cache = Caches().Find(window);
    // The width counts only when wrapping: resizing an unwrapped box leaves its line ranges as
    // they were.
    if (cache && !cache->lines.empty() && cache->font == font && cache->wrap == wrap &&
        (!wrap || cache->width == width) && cache->text == text)
        return cache->lines;
    std::vector<Line> lines;
    int length = static_cast<int>(text.size());
    int start = 0;
    while (true)
    {
        // LineBreakAt gives 0 where no break starts and otherwise the length to skip, so a break
        // of several characters is passed in one step.
        int end = start;
        while (end < length && Detail::LineBreakAt(text, end) == 0)
            ++end;
        if (wrap && end > start)
            Wrap(font, text, start, end, width, lines);
        else
            lines.push_back(Line{start, end});
        if (end >= length)
            break;
        start = end + Detail::LineBreakAt(text, end);
        // A break at the very end opens one more, empty line where the caret can stand. Two
        // characters and a break of length 1 give {0, 2} and {3, 3}.
        if (start >= length)
        {
            lines.push_back(Line{start, start});
            break;
        }
    }
    if (cache)
    {
        cache->text = text;
        cache->width = width;
        cache->wrap = wrap;
        cache->font = font;
        cache->lines = lines;
    }
    return lines;
}

int LineOf(const std::vector<Line>& lines, int position)
{
    int found = 0;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i)
        if (lines[static_cast<std::size_t>(i)].start <= position)
            found = i;
    return found;
}

// Counts whole lines: a height of 50 with lines of 16 gives 3, though Paint also draws the part of
// a fourth. The result is at least 1, so paging moves even in a tiny box.
int VisibleLines(WindowHandle window)
{
    return std::max(1, TextArea(window).Height() / std::max(1, GetControlFont(window)->LineHeight()));
}

// Limits top so that the last page stays full: 100 lines with 10 visible stop at 90, and a text
// that fits stays at 0. It repaints only when top changes.
void SetTop(WindowHandle window, MultilineState& state, int top, int lineCount)
{
    top = std::clamp(top, 0, std::max(0, lineCount - VisibleLines(window)));
    if (top != state.top)
    {
        state.top = top;
        InvalidateRect(window, nullptr, true);
    }
}

void KeepCaretVisible(WindowHandle window, MultilineState& state, const std::u32string& text)
{
    std::vector<Line> lines = Lines(window, text);
    int line = LineOf(lines, state.caret);
    int visible = VisibleLines(window);
    int top = state.top;
    if (line < top)
        top = line;
    else if (line >= top + visible)
        top = line - visible + 1;
    // Called even when the caret is already in view, because a text that got shorter may need a
    // smaller top.
    SetTop(window, state, top, static_cast<int>(lines.size()));
    if (Wraps(window))
    {
        state.scrollX = 0;
        return;
    }
    auto font = GetControlFont(window);
    int width = std::max(1, TextArea(window).Width());
    const Line& current = lines[static_cast<std::size_t>(line)];
    int caretX = Detail::RunWidth(font, text, current.start, state.caret);
    // Leaves a quarter of the width free beyond the caret, so typing doesn't scroll at each
    // character. With width 200 and nothing scrolled, a caret at 250 sets scrollX to 101 and
    // appears at 149.
    if (caretX - state.scrollX > width - 1)
        state.scrollX = caretX - width + 1 + width / 4;
    if (caretX < state.scrollX)
        state.scrollX = std::max(0, caretX - width / 4);
}

// The end of a wrapped line is the next line's start: a position there stays on this line, just before it.
int KeptOnLine(const std::vector<Line>& lines, int index, int position)
{
    const Line& line = lines[static_cast<std::size_t>(index)];
    if (index + 1 < static_cast<int>(lines.size()) && position == line.end &&
        lines[static_cast<std::size_t>(index) + 1].start == line.end && line.end > line.start)
        return line.end - 1;
    return position;
}

void SelectWord(WindowHandle window, MultilineState& state, const std::u32string& text, int position);
int PositionAtPoint(WindowHandle window, const MultilineState& state, const std::u32string& text, int x, int y);

// The box as the shared editing sees it: it scrolls to show the caret, keeps the column of moves by lines, and a
// double click selects a word.
class LinesView final : public Detail::EditView
{
public:
    LinesView(WindowHandle window, MultilineState& state) : window(window), state(state) {}

    void ShowCaret(const std::u32string& text) override { KeepCaretVisible(window, state, text); }
    void Restart() override
    {
        state.top = state.scrollX = 0;
        state.desiredX = -1;
    }
    void CaretPlaced() override { state.desiredX = -1; }
    int PositionAt(const std::u32string& text, int x, int y) override
    {
        return PositionAtPoint(window, state, text, x, y);
    }
    void DoubleClick(const std::u32string& text, int position) override { SelectWord(window, state, text, position); }

private:
    WindowHandle window;
    // Borrowed from the caller, so a view is made for one message and must not outlive the state.
    MultilineState& state;
};

// Up and Down by a number of lines, keeping the column where the moves started.
void MoveLines(WindowHandle window, MultilineState& state, const std::u32string& text, int delta, bool extend)
{
    auto font = GetControlFont(window);
    std::vector<Line> lines = Lines(window, text);
    int line = LineOf(lines, state.caret);
    const Line& from = lines[static_cast<std::size_t>(line)];
    if (state.desiredX < 0)
        state.desiredX = Detail::RunWidth(font, text, from.start, state.caret);
    // Moves beyond the text stop on the first or last line, so a page move near the end still
    // lands somewhere valid.
    int target = std::clamp(line + delta, 0, static_cast<int>(lines.size()) - 1);
    const Line& to = lines[static_cast<std::size_t>(target)];
    // Without KeptOnLine, a column beyond the end of a wrapped line would put the caret on the
    // line after the target.
    int position = KeptOnLine(lines, target, Detail::PositionInRun(font, text, to.start, to.end, state.desiredX));
    LinesView view(window, state);
    Detail::MoveCaret(window, state, view, text, position, extend, true);
}

// Grows both ways from the position until a blank or line break, so punctuation belongs to the
// word. In "one two", position 5 selects 4 to 7, and position 3, on the blank, selects "one".
// Between two blanks the selection is empty.
void SelectWord(WindowHandle window, MultilineState& state, const std::u32string& text, int position)
{
    auto isWord = [&](int i) {
        char32_t c = text[static_cast<std::size_t>(i)];
        return c != U' ' && c != U'\t' && c != U'\r' && c != U'\n';
    };
    int length = static_cast<int>(text.size());
    int from = position, to = position;
    while (from > 0 && isWord(from - 1))
        --from;
    while (to < length && isWord(to))
        ++to;
    state.anchor = from;
    state.caret = to;
    KeepCaretVisible(window, state, text);
    InvalidateRect(window, nullptr, true);
}

int PositionAtPoint(WindowHandle window, const MultilineState& state, const std::u32string& text, int x, int y)
{
    auto font = GetControlFont(window);
    std::vector<Line> lines = Lines(window, text);
    Rect area = TextArea(window);
    int lineHeight = std::max(1, font->LineHeight());
    int offset = y - area.top;
    // Rounds down for points above the text: with lines of 16, offsets -1 to -16 give one line
    // above top and -17 gives two. Plain division would turn -1 into 0 and keep a drag upwards on
    // the first shown line.
    int line = state.top + (offset < 0 ? -1 - (-offset - 1) / lineHeight : offset / lineHeight);
    line = std::clamp(line, 0, static_cast<int>(lines.size()) - 1);
    const Line& target = lines[static_cast<std::size_t>(line)];
    return KeptOnLine(lines, line,
                      Detail::PositionInRun(font, text, target.start, target.end, x - area.left + state.scrollX));
}

ScrollState BarState(WindowHandle window, const MultilineState& state, int lineCount)
{
    return ScrollState::ForContent(lineCount, VisibleLines(window), state.top);
}

void Paint(WindowHandle window, MultilineState& state)
{
    bool enabled = IsWindowEnabled(window);
    // Read-only and disabled boxes share the grey background, but only a disabled one gets grey
    // text.
    bool grey = Detail::IsReadOnly(window) || !enabled;
    auto canvas = Detail::BeginFilledPaint(window, grey ? Paint::SystemColor::ButtonFace : Paint::SystemColor::Window);
    if (!canvas)
        return;
    std::u32string text = Detail::ToCodePoints(GetWindowText(window));
    std::vector<Line> lines = Lines(window, text);
    // Drawn before the clip to the text area, which would cut the bar away. A bar with nothing to
    // scroll is still shown, as disabled.
    if (HasBar(window))
        DrawScrollBar(*canvas, BarState(window, state, static_cast<int>(lines.size())), BarArea(window), true,
                      enabled && static_cast<int>(lines.size()) > VisibleLines(window));
    cairo_t* cr = canvas->Context();
    if (!cr)
        return;
    auto font = GetControlFont(window);
    canvas->SelectFont(font);
    Rect area = TextArea(window);
    int lineHeight = font->LineHeight();
    const int from = state.From(), to = state.To();
    Paint::Rgb textColor =
        Paint::GetSystemColor(enabled ? Paint::SystemColor::WindowText : Paint::SystemColor::GrayText);
    // The clip cuts lines that begin left of the area when scrollX is above 0, and the partial
    // line at the bottom. The returns above come before this save, so it is matched by the restore
    // at the end.
    cairo_save(cr);
    cairo_rectangle(cr, area.left, area.top, area.Width(), area.Height());
    cairo_clip(cr);
    for (int i = state.top; i < static_cast<int>(lines.size()); ++i)
    {
        int y = area.top + (i - state.top) * lineHeight;
        if (y >= area.bottom)
            break;
        const Line& line = lines[static_cast<std::size_t>(i)];
        int x0 = area.left - state.scrollX;
        std::string content = Detail::ToUtf8(
            text.substr(static_cast<std::size_t>(line.start), static_cast<std::size_t>(line.end - line.start)));
        Rect all{x0, y, x0 + Detail::RunWidth(font, text, line.start, line.end) + 1, y + lineHeight};
        canvas->SetTextColor(textColor);
        canvas->DrawText(content, all, Paint::TextFlags::SingleLine | Paint::TextFlags::NoPrefix);
        // The selection is cut to this line: 5 to 12 over lines {0, 8} and {8, 13} is drawn as 5
        // to 8 and 8 to 12. It shows only with the focus.
        if (state.focused)
            Detail::DrawSelectedRun(*canvas, font, text, line.start, std::max(from, line.start), std::min(to, line.end),
                                    x0, y, lineHeight);
    }
    if (state.focused)
    {
        int line = LineOf(lines, state.caret);
        // The extra line lets the caret show on the partly visible last line, which VisibleLines
        // doesn't count.
        if (line >= state.top && line < state.top + VisibleLines(window) + 1)
        {
            int y = area.top + (line - state.top) * lineHeight;
            int x = area.left - state.scrollX +
                    Detail::RunWidth(font, text, lines[static_cast<std::size_t>(line)].start, state.caret);
            Detail::DrawCaret(*canvas, x, y, lineHeight);
        }
    }
    cairo_restore(cr);
}

// The keys both boxes share (EditKey); Up, Down and the page keys move by lines, Home and End to the ends of the
// line (with Ctrl, of the text).
void KeyDown(WindowHandle window, MultilineState& state, const KeyEvent& down)
{
    std::u32string text = Detail::ToCodePoints(GetWindowText(window));
    LinesView view(window, state);
    if (Detail::EditKey(window, state, view, text, down))
        return;
    const bool extend = down.shift, control = down.control;
    // Laid out only for keys that EditKey left unanswered, from the same text it was given.
    std::vector<Line> lines = Lines(window, text);
    const int index = LineOf(lines, state.caret);
    const Line& line = lines[static_cast<std::size_t>(index)];
    switch (down.key)
    {
    case Windowing::Keys::Up:
        MoveLines(window, state, text, -1, extend);
        return;
    case Windowing::Keys::Down:
        MoveLines(window, state, text, 1, extend);
        return;
    case Keys::PageUp:
        MoveLines(window, state, text, -VisibleLines(window), extend);
        return;
    case Keys::PageDown:
        MoveLines(window, state, text, VisibleLines(window), extend);
        return;
    case Keys::Home:
        Detail::MoveCaret(window, state, view, text, control ? 0 : line.start, extend);
        return;
    // On a wrapped line End stops before the last character, because the position after it is
    // already the start of the next line.
    case Keys::End:
        Detail::MoveCaret(window, state, view, text,
                          control ? static_cast<int>(text.size()) : KeptOnLine(lines, index, line.end), extend);
        return;
    default:
        return;
    }
}

// Returns -2 for messages it doesn't answer. The marker can't be -1, which LineIndex gives for a
// line that doesn't exist.
std::intptr_t LineMessage(WindowHandle window, MultilineState& state, std::uint32_t message, std::uintptr_t wParam,
                          std::intptr_t lParam)
{
    std::u32string text = Detail::ToCodePoints(GetWindowText(window));
    std::vector<Line> lines = Lines(window, text);
    int count = static_cast<int>(lines.size());
    // Made signed so that a -1 sent through the unsigned wParam is recognised below.
    int value = static_cast<int>(static_cast<std::intptr_t>(wParam));
    switch (message)
    {
    case MEM::GetLineCount:
        return count;
    case MEM::GetFirstVisibleLine:
        return state.top;
    case MEM::LineIndex: {
        int line = value == -1 ? LineOf(lines, state.Settle(text, state.caret)) : value;
        return line >= 0 && line < count ? lines[static_cast<std::size_t>(line)].start : -1;
    }
    // Apart from -1, which means the caret, positions outside the text are clamped to its ends.
    case MEM::LineFromPosition:
        return LineOf(lines, value == -1 ? state.Settle(text, state.caret)
                                         : std::clamp(value, 0, static_cast<int>(text.size())));
    // Takes a position, not a line number, and measures the line it falls on without the line
    // break. A position beyond the text counts for the last line.
    case MEM::LineLength: {
        if (value < 0)
            return 0;
        const Line& line =
            lines[static_cast<std::size_t>(LineOf(lines, std::min(value, static_cast<int>(text.size()))))];
        return line.end - line.start;
    }
    // Moves by lParam lines, negative ones towards the start; SetTop limits the result.
    case MEM::LineScroll:
        SetTop(window, state, state.top + static_cast<int>(lParam), count);
        return 1;
    case MEM::ScrollCaret:
        KeepCaretVisible(window, state, text);
        return 1;
    case M::VerticalScroll: {
        // The low 16 bits of wParam hold the scroll code and the high 16 the thumb position:
        // 0x00070005 is code 5 with position 7.
        const int track = static_cast<std::int16_t>((wParam >> 16) & 0xFFFF);
        if (std::optional<int> top = ScrolledPosition(static_cast<unsigned>(wParam & 0xFFFF), state.top, 1,
                                                      VisibleLines(window), track, count))
            SetTop(window, state, *top, count);
        return 0;
    }
    default:
        break;
    }
    return -2;
}

// False means the press wasn't on the bar and should go on to the text.
bool PressBar(WindowHandle window, MultilineState& state, int x, int y)
{
    if (!HasBar(window) || !BarArea(window).Contains(x, y))
        return false;
    std::u32string text = Detail::ToCodePoints(GetWindowText(window));
    int count = static_cast<int>(Lines(window, text).size());
    Rect bar = BarArea(window);
    ScrollState scroll = BarState(window, state, count);
    state.barPressed = true;
    // Keeps the moves coming to this window when the pointer leaves it during a thumb drag.
    SetCapture(window);
    state.barPart = PressClientBar(window, scroll, bar, true, x, y, state.grab);
    return true;
}

// A typed character replaces the selection (Return types a line break, Backspace deletes the selection or what is
// before the caret, Ctrl+A selects everything); the keys move the caret (KeyDown).
bool MultilineKey(WindowHandle window, MultilineState& state, const KeyEvent& key)
{
    // A key press is reported as handled even if KeyDown has no use for the key; typed characters
    // arrive as separate events below.
    if (key.kind == KeyEvent::Kind::Down)
    {
        KeyDown(window, state, key);
        return true;
    }
    if (key.kind != KeyEvent::Kind::Character)
        return false;
    LinesView view(window, state);
    Detail::TypeCharacter(window, state, view, key.character);
    return true;
}

// A left press on the bar scrolls; one in the text puts the caret at the point (Shift extends the selection) and
// the drag that follows selects; a double click selects a word. The wheel scrolls three lines a notch.
bool MultilineMouse(WindowHandle window, MultilineState& state, const MouseEvent& mouse)
{
    LinesView view(window, state);
    switch (mouse.kind)
    {
    case MouseEvent::Kind::Down:
    case MouseEvent::Kind::DoubleClick:
        if (mouse.button == MouseButton::Left)
        {
            if (GetFocus() != window)
                SetFocus(window);
            // A press taken by the bar must not reach EditMouse, which would treat it as a press
            // in the text.
            if (PressBar(window, state, mouse.x, mouse.y))
                return true;
        }
        break;
    case MouseEvent::Kind::Move:
        // Moves without a held thumb go on to EditMouse, which extends the selection during a
        // drag.
        if (state.barPressed && state.barPart == ScrollPart::Thumb)
        {
            std::u32string text = Detail::ToCodePoints(GetWindowText(window));
            Rect bar = BarArea(window);
            // Built anew at each move, because the drag itself changes top.
            ScrollState scroll = BarState(window, state, static_cast<int>(Lines(window, text).size()));
            DragClientBarThumb(window, scroll, bar, true, 0, mouse.y, state.grab);
            return true;
        }
        break;
    case MouseEvent::Kind::Up:
        if (mouse.button != MouseButton::Left)
            return false;
        state.barPressed = false;
        Detail::EditMouse(window, state, view, mouse);
        // Released only if this window holds the capture, so another window's capture is left
        // alone.
        if (GetCapture() == window)
            ReleaseCapture();
        return true;
    case MouseEvent::Kind::Wheel: {
        // A notch of 120 gives 3 lines and a delta of 60 gives 1; less than 40 either way gives
        // none. Positive deltas scroll up.
        int lines = mouse.wheelDelta / 40;
        for (int i = 0; i < std::abs(lines); ++i)
            SendClientScroll(window, true, lines > 0 ? ScrollCodes::LineUp : ScrollCodes::LineDown);
        return true;
    }
    }
    return Detail::EditMouse(window, state, view, mouse);
}
} // namespace

namespace Detail
{
std::intptr_t MultilineEditProcedure(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                     std::intptr_t lParam)
{
    std::intptr_t answer = 0;
    auto found = StartMessage(States(), window, message, wParam, lParam, answer, [window](MultilineState& made) {
        // The box draws its bar in its client area itself, so the window keeps no frame for one.
        std::uint32_t style = GetStyle(window);
        // Remembered here because the style bit is cleared below and HasBar couldn't find it there
        // later.
        made.bar = (style & Styles::VerticalScroll) != 0;
        // Lines stores a layout only where an entry exists, so the cache is added along with the
        // state.
        Caches().Add(window);
        SetStyle(window, style & ~(Styles::VerticalScroll | Styles::HorizontalScroll));
        return 0;
    });
    // Without a state the answer was already set by StartMessage, and nothing below may run.
    if (!found)
        return answer;
    MultilineState& state = *found;
    // LineMessage asks for the lines before it looks at the message, so the layout cache matters
    // even for messages it passes on.
    answer = LineMessage(window, state, message, wParam, lParam);
    if (answer != -2)
        return answer;
    if (auto input = AnswerInput(window, state, message, wParam, lParam, MultilineMouse, MultilineKey))
        return *input;
    LinesView view(window, state);
    if (auto edit = AnswerEditMessage(window, state, view, message, wParam, lParam))
        return *edit;
    switch (message)
    {
    case M::Destroy:
        // Undoes what creation added for this window; the state isn't used after this.
        States().Remove(window);
        Caches().Remove(window);
        ForgetFont(window);
        return 0;
    case Messages::SetFont:
        return HandleSetFont(window, wParam, lParam);
    case M::EraseBackground:
        // Claims the erasing as done, since Paint fills the background itself; erasing first would
        // flicker.
        return 1;
    case M::Paint:
        Paint(window, state);
        return 0;
    case M::Size:
        // A new width can wrap the text differently and a new height changes the number of visible
        // lines, so the scroll position is worked out again.
        KeepCaretVisible(window, state, ToCodePoints(GetWindowText(window)));
        InvalidateRect(window, nullptr, true);
        return 0;
    case M::GetDialogCode:
        // Asks the dialog for Return, which would otherwise press its default button instead of
        // starting a new line.
        if ((GetStyle(window) & EditStyles::WantReturn) && static_cast<int>(wParam) == Windowing::Keys::Return)
            return EditDialogCode | WantAllKeys;
        return EditDialogCode;
    default:
        break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}
} // namespace Detail
} // namespace Platform::Windowing::Controls
