#include "Platform/Windowing/Controls/MultilineEdit.h"

#include "Platform/Windowing/Controls/ControlState.h"
#include "Platform/Windowing/Controls/Controls.h"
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
namespace EM = EditMessages;
namespace MEM = MultilineEditMessages;
using Paint::Rect;

constexpr int Padding = 2;
constexpr int BarWidth = 17;

// The caret and the anchor are positions in the text (code points; the selection lies between them); top is the
// first line shown and scrollX the pixels hidden at the left of unwrapped lines. desiredX keeps the column of
// Up and Down moves across short lines.
struct MultilineState
{
    int caret = 0;
    int anchor = 0;
    int top = 0;
    int scrollX = 0;
    int desiredX = -1;
    bool focused = false;
    bool selecting = false;
    bool barPressed = false;
    ScrollPart barPart = ScrollPart::None;
    int grab = 0;
    std::size_t limit = 30000;
    bool bar = false; // asked for with the window style VerticalScroll
};

Detail::Registry<MultilineState>& States()
{
    static Detail::Registry<MultilineState> states;
    return states;
}

// A shown line: the text from start to end, without its line break.
struct Line
{
    int start = 0;
    int end = 0;
};

Detail::Registry<MultilineState>& States();

bool HasBar(WindowHandle window)
{
    auto state = States().Find(window);
    return state && state->bar;
}

bool Wraps(WindowHandle window)
{
    return !(GetStyle(window) & EditStyles::AutoHorizontalScroll);
}

bool IsReadOnly(WindowHandle window)
{
    return (GetStyle(window) & EditStyles::ReadOnly) != 0;
}

Rect Inner(WindowHandle window)
{
    Rect client = GetClientRect(window);
    int edge = (GetExtendedStyle(window) & ClientEdge) ? 2 : 0;
    return Rect{client.left + edge, client.top + edge, client.right - edge, client.bottom - edge};
}

Rect TextArea(WindowHandle window)
{
    Rect area = Inner(window);
    if (HasBar(window))
        area.right = std::max(area.left, area.right - BarWidth);
    area.left += Padding;
    area.right = std::max(area.left, area.right - Padding);
    area.top += 1;
    return area;
}

Rect BarArea(WindowHandle window)
{
    Rect inner = Inner(window);
    return Rect{std::max(inner.left, inner.right - BarWidth), inner.top, inner.right, inner.bottom};
}

int Width(const Paint::FontHandle& font, const std::u32string& text, int from, int to)
{
    if (to <= from)
        return 0;
    return Paint::MeasureText(
               font, Detail::ToUtf8(text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from))))
        .width;
}

// Length of the line break at a position (0 when there is none).
int BreakAt(const std::u32string& text, int position)
{
    auto at = static_cast<std::size_t>(position);
    if (at < text.size() && text[at] == U'\n')
        return 1;
    if (at + 1 < text.size() && text[at] == U'\r' && text[at + 1] == U'\n')
        return 2;
    return 0;
}

// Splits one line of the text into pieces no wider than width, breaking after blanks where it can.
void Wrap(const Paint::FontHandle& font, const std::u32string& text, int start, int end, int width,
          std::vector<Line>& lines)
{
    int from = start;
    while (true)
    {
        if (Width(font, text, from, end) <= width)
        {
            lines.push_back(Line{from, end});
            return;
        }
        // The longest piece that fits, at least one character.
        int low = from + 1, high = end;
        while (low < high)
        {
            int middle = (low + high + 1) / 2;
            if (Width(font, text, from, middle) <= width)
                low = middle;
            else
                high = middle - 1;
        }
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
    std::u32string text;
    int width = 0;
    bool wrap = false;
    Paint::FontHandle font;
    std::vector<Line> lines;
};

Detail::Registry<LineCache>& Caches()
{
    static Detail::Registry<LineCache> caches;
    return caches;
}

std::vector<Line> Lines(WindowHandle window, const std::u32string& text)
{
    auto font = GetControlFont(window);
    bool wrap = Wraps(window);
    int width = std::max(1, TextArea(window).Width());
    auto cache = Caches().Find(window);
    if (cache && !cache->lines.empty() && cache->font == font && cache->wrap == wrap &&
        (!wrap || cache->width == width) && cache->text == text)
        return cache->lines;
    std::vector<Line> lines;
    int length = static_cast<int>(text.size());
    int start = 0;
    while (true)
    {
        int end = start;
        while (end < length && BreakAt(text, end) == 0)
            ++end;
        if (wrap && end > start)
            Wrap(font, text, start, end, width, lines);
        else
            lines.push_back(Line{start, end});
        if (end >= length)
            break;
        start = end + BreakAt(text, end);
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

int VisibleLines(WindowHandle window)
{
    return std::max(1, TextArea(window).Height() / std::max(1, GetControlFont(window)->LineHeight()));
}

// The position in a line nearest an x offset from the line's start.
int PositionInLine(const Paint::FontHandle& font, const std::u32string& text, const Line& line, int x)
{
    int previous = 0;
    for (int i = line.start + 1; i <= line.end; ++i)
    {
        int width = Width(font, text, line.start, i);
        if (x < width)
            return (x - previous) * 2 < width - previous ? i - 1 : i;
        previous = width;
    }
    // A wrapped line's trailing blank belongs to it, but the caret stays before the next line's start.
    return line.end;
}

// A position never lies inside a "\r\n" break.
int Settle(const std::u32string& text, int position)
{
    position = std::clamp(position, 0, static_cast<int>(text.size()));
    if (position > 0 && BreakAt(text, position - 1) == 2)
        return position - 1;
    return position;
}

int Previous(const std::u32string& text, int position)
{
    if (position <= 0)
        return 0;
    if (position >= 2 && BreakAt(text, position - 2) == 2)
        return position - 2;
    return position - 1;
}

int Next(const std::u32string& text, int position)
{
    int length = static_cast<int>(text.size());
    if (position >= length)
        return length;
    int jump = BreakAt(text, position);
    return position + (jump > 0 ? jump : 1);
}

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
    SetTop(window, state, top, static_cast<int>(lines.size()));
    if (Wraps(window))
    {
        state.scrollX = 0;
        return;
    }
    auto font = GetControlFont(window);
    int width = std::max(1, TextArea(window).Width());
    const Line& current = lines[static_cast<std::size_t>(line)];
    int caretX = Width(font, text, current.start, state.caret);
    if (caretX - state.scrollX > width - 1)
        state.scrollX = caretX - width + 1 + width / 4;
    if (caretX < state.scrollX)
        state.scrollX = std::max(0, caretX - width / 4);
}

void MoveCaret(WindowHandle window, MultilineState& state, const std::u32string& text, int position, bool extend,
               bool keepColumn = false)
{
    state.caret = Settle(text, position);
    if (!extend)
        state.anchor = state.caret;
    if (!keepColumn)
        state.desiredX = -1;
    KeepCaretVisible(window, state, text);
    InvalidateRect(window, nullptr, true);
}

// Replaces the selection; false when nothing changed.
bool ReplaceSelection(WindowHandle window, MultilineState& state, const std::u32string& inserted)
{
    std::u32string text = Detail::ToCodePoints(GetWindowText(window));
    state.caret = Settle(text, state.caret);
    state.anchor = Settle(text, state.anchor);
    int from = std::min(state.caret, state.anchor), to = std::max(state.caret, state.anchor);
    std::size_t kept = text.size() - static_cast<std::size_t>(to - from);
    std::size_t room = state.limit > kept ? state.limit - kept : 0;
    std::u32string piece = inserted;
    bool cut = piece.size() > room;
    if (cut)
        piece.resize(room);
    if (from == to && piece.empty())
    {
        if (cut)
            Detail::NotifyParent(window, EditNotifications::MaxText);
        return false;
    }
    text.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from), piece);
    state.caret = state.anchor = from + static_cast<int>(piece.size());
    state.desiredX = -1;
    SetWindowText(window, Detail::ToUtf8(text));
    KeepCaretVisible(window, state, text);
    InvalidateRect(window, nullptr, true);
    if (cut)
        Detail::NotifyParent(window, EditNotifications::MaxText);
    Detail::NotifyParent(window, EditNotifications::Change);
    return true;
}

// Up and Down by a number of lines, keeping the column where the moves started.
void MoveLines(WindowHandle window, MultilineState& state, const std::u32string& text, int delta, bool extend)
{
    auto font = GetControlFont(window);
    std::vector<Line> lines = Lines(window, text);
    int line = LineOf(lines, state.caret);
    const Line& from = lines[static_cast<std::size_t>(line)];
    if (state.desiredX < 0)
        state.desiredX = Width(font, text, from.start, state.caret);
    int target = std::clamp(line + delta, 0, static_cast<int>(lines.size()) - 1);
    const Line& to = lines[static_cast<std::size_t>(target)];
    int position = PositionInLine(font, text, to, state.desiredX);
    // On a wrapped line the end is the next line's start: stay before it.
    if (target + 1 < static_cast<int>(lines.size()) && position == to.end &&
        lines[static_cast<std::size_t>(target) + 1].start == to.end && to.end > to.start)
        position = to.end - 1;
    MoveCaret(window, state, text, position, extend, true);
}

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
    int line = state.top + (offset < 0 ? -1 - (-offset - 1) / lineHeight : offset / lineHeight);
    line = std::clamp(line, 0, static_cast<int>(lines.size()) - 1);
    const Line& target = lines[static_cast<std::size_t>(line)];
    int position = PositionInLine(font, text, target, x - area.left + state.scrollX);
    if (line + 1 < static_cast<int>(lines.size()) && position == target.end &&
        lines[static_cast<std::size_t>(line) + 1].start == target.end && target.end > target.start)
        position = target.end - 1;
    return position;
}

ScrollState BarState(WindowHandle window, const MultilineState& state, int lineCount)
{
    return ScrollState::ForContent(lineCount, VisibleLines(window), state.top);
}

void Paint(WindowHandle window, MultilineState& state)
{
    bool enabled = IsWindowEnabled(window);
    bool grey = IsReadOnly(window) || !enabled;
    auto canvas = Detail::BeginFilledPaint(window, grey ? Paint::SystemColor::ButtonFace : Paint::SystemColor::Window);
    if (!canvas)
        return;
    std::u32string text = Detail::ToCodePoints(GetWindowText(window));
    std::vector<Line> lines = Lines(window, text);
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
    int from = std::min(state.caret, state.anchor), to = std::max(state.caret, state.anchor);
    Paint::Rgb textColor =
        Paint::GetSystemColor(enabled ? Paint::SystemColor::WindowText : Paint::SystemColor::GrayText);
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
        Rect all{x0, y, x0 + Width(font, text, line.start, line.end) + 1, y + lineHeight};
        canvas->SetTextColor(textColor);
        canvas->DrawText(content, all, Paint::TextFlags::SingleLine | Paint::TextFlags::NoPrefix);
        int selFrom = std::max(from, line.start), selTo = std::min(to, line.end);
        if (state.focused && selFrom < selTo)
        {
            int left = x0 + Width(font, text, line.start, selFrom);
            int right = x0 + Width(font, text, line.start, selTo);
            canvas->FillRect(Rect{left, y, right, y + lineHeight}, Paint::SystemColor::Highlight);
            canvas->SetTextColor(Paint::GetSystemColor(Paint::SystemColor::HighlightText));
            Rect selected{left, y, right + 1, y + lineHeight};
            canvas->DrawText(Detail::ToUtf8(text.substr(static_cast<std::size_t>(selFrom),
                                                        static_cast<std::size_t>(selTo - selFrom))),
                             selected, Paint::TextFlags::SingleLine | Paint::TextFlags::NoPrefix);
        }
    }
    if (state.focused)
    {
        int line = LineOf(lines, state.caret);
        if (line >= state.top && line < state.top + VisibleLines(window) + 1)
        {
            int y = area.top + (line - state.top) * lineHeight;
            int x =
                area.left - state.scrollX + Width(font, text, lines[static_cast<std::size_t>(line)].start, state.caret);
            canvas->Line(x, y, x, y + lineHeight, Paint::GetSystemColor(Paint::SystemColor::WindowText));
        }
    }
    cairo_restore(cr);
}

void KeyDown(WindowHandle window, MultilineState& state, const KeyEvent& down)
{
    std::u32string text = Detail::ToCodePoints(GetWindowText(window));
    state.caret = Settle(text, state.caret);
    state.anchor = Settle(text, state.anchor);
    const int key = down.key;
    const bool extend = down.shift, control = down.control;
    int from = std::min(state.caret, state.anchor), to = std::max(state.caret, state.anchor);
    std::vector<Line> lines = Lines(window, text);
    const Line& line = lines[static_cast<std::size_t>(LineOf(lines, state.caret))];
    int length = static_cast<int>(text.size());
    switch (key)
    {
    case Windowing::Keys::Left:
        MoveCaret(window, state, text, !extend && from != to ? from : Previous(text, state.caret), extend);
        return;
    case Windowing::Keys::Right:
        MoveCaret(window, state, text, !extend && from != to ? to : Next(text, state.caret), extend);
        return;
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
        MoveCaret(window, state, text, control ? 0 : line.start, extend);
        return;
    case Keys::End: {
        int end = line.end;
        // The end of a wrapped line is the next line's start; the caret stays on this one.
        int index = LineOf(lines, state.caret);
        if (index + 1 < static_cast<int>(lines.size()) && lines[static_cast<std::size_t>(index) + 1].start == end &&
            end > line.start)
            end = end - 1;
        MoveCaret(window, state, text, control ? length : end, extend);
        return;
    }
    case Windowing::Keys::Delete:
        if (IsReadOnly(window))
            return;
        if (from == to)
            state.anchor = Next(text, state.caret);
        ReplaceSelection(window, state, U"");
        return;
    default:
        if (key == 'A' && control)
        {
            state.anchor = 0;
            state.caret = length;
            InvalidateRect(window, nullptr, true);
        }
        return;
    }
}

std::intptr_t LineMessage(WindowHandle window, MultilineState& state, std::uint32_t message, std::uintptr_t wParam,
                          std::intptr_t lParam)
{
    std::u32string text = Detail::ToCodePoints(GetWindowText(window));
    std::vector<Line> lines = Lines(window, text);
    int count = static_cast<int>(lines.size());
    int value = static_cast<int>(static_cast<std::intptr_t>(wParam));
    switch (message)
    {
    case MEM::GetLineCount:
        return count;
    case MEM::GetFirstVisibleLine:
        return state.top;
    case MEM::LineIndex: {
        int line = value == -1 ? LineOf(lines, Settle(text, state.caret)) : value;
        return line >= 0 && line < count ? lines[static_cast<std::size_t>(line)].start : -1;
    }
    case MEM::LineFromPosition:
        return LineOf(lines,
                      value == -1 ? Settle(text, state.caret) : std::clamp(value, 0, static_cast<int>(text.size())));
    case MEM::LineLength: {
        if (value < 0)
            return 0;
        const Line& line =
            lines[static_cast<std::size_t>(LineOf(lines, std::min(value, static_cast<int>(text.size()))))];
        return line.end - line.start;
    }
    case MEM::LineScroll:
        SetTop(window, state, state.top + static_cast<int>(lParam), count);
        return 1;
    case MEM::ScrollCaret:
        KeepCaretVisible(window, state, text);
        return 1;
    case M::VerticalScroll: {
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

bool PressBar(WindowHandle window, MultilineState& state, int x, int y)
{
    if (!HasBar(window) || !BarArea(window).Contains(x, y))
        return false;
    std::u32string text = Detail::ToCodePoints(GetWindowText(window));
    int count = static_cast<int>(Lines(window, text).size());
    Rect bar = BarArea(window);
    ScrollState scroll = BarState(window, state, count);
    state.barPressed = true;
    SetCapture(window);
    state.barPart = PressClientBar(window, scroll, bar, true, x, y, state.grab);
    return true;
}

// A typed character replaces the selection (Return types a line break, Backspace deletes the selection or what is
// before the caret, Ctrl+A selects everything); the keys move the caret (KeyDown).
bool MultilineKey(WindowHandle window, MultilineState& state, const KeyEvent& key)
{
    if (key.kind == KeyEvent::Kind::Down)
    {
        KeyDown(window, state, key);
        return true;
    }
    if (key.kind != KeyEvent::Kind::Character)
        return false;
    char32_t c = key.character;
    std::u32string text = Detail::ToCodePoints(GetWindowText(window));
    if (c == 1) // Ctrl+A
    {
        state.anchor = 0;
        state.caret = static_cast<int>(text.size());
        InvalidateRect(window, nullptr, true);
        return true;
    }
    if (IsReadOnly(window))
        return true;
    if (c == U'\b')
    {
        state.caret = Settle(text, state.caret);
        state.anchor = Settle(text, state.anchor);
        if (state.caret == state.anchor)
            state.anchor = Previous(text, state.caret);
        ReplaceSelection(window, state, U"");
        return true;
    }
    if (c == U'\r')
    {
        ReplaceSelection(window, state, U"\r\n");
        return true;
    }
    if (c < 0x20 || c == 0x7F)
        return true;
    ReplaceSelection(window, state, std::u32string(1, c));
    return true;
}

// A left press on the bar scrolls; one in the text puts the caret at the point (Shift extends the selection) and
// the drag that follows selects; a double click selects a word. The wheel scrolls three lines a notch.
bool MultilineMouse(WindowHandle window, MultilineState& state, const MouseEvent& mouse)
{
    const int x = mouse.x, y = mouse.y;
    if (mouse.Pressed(MouseButton::Left))
    {
        if (GetFocus() != window)
            SetFocus(window);
        if (PressBar(window, state, x, y))
            return true;
        std::u32string text = Detail::ToCodePoints(GetWindowText(window));
        int position = PositionAtPoint(window, state, text, x, y);
        if (mouse.kind == MouseEvent::Kind::DoubleClick)
        {
            SelectWord(window, state, text, position);
            return true;
        }
        MoveCaret(window, state, text, position, mouse.shift);
        state.selecting = true;
        SetCapture(window);
        return true;
    }
    switch (mouse.kind)
    {
    case MouseEvent::Kind::Move:
        if (state.barPressed && state.barPart == ScrollPart::Thumb)
        {
            std::u32string text = Detail::ToCodePoints(GetWindowText(window));
            Rect bar = BarArea(window);
            ScrollState scroll = BarState(window, state, static_cast<int>(Lines(window, text).size()));
            DragClientBarThumb(window, scroll, bar, true, 0, y, state.grab);
        }
        else if (state.selecting)
        {
            std::u32string text = Detail::ToCodePoints(GetWindowText(window));
            MoveCaret(window, state, text, PositionAtPoint(window, state, text, x, y), true);
        }
        return true;
    case MouseEvent::Kind::Up:
        if (mouse.button != MouseButton::Left)
            return false;
        state.selecting = false;
        state.barPressed = false;
        if (GetCapture() == window)
            ReleaseCapture();
        return true;
    case MouseEvent::Kind::Wheel: {
        int lines = mouse.wheelDelta / 40;
        for (int i = 0; i < std::abs(lines); ++i)
            SendClientScroll(window, true, lines > 0 ? ScrollCodes::LineUp : ScrollCodes::LineDown);
        return true;
    }
    default:
        return false;
    }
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
        made.bar = (style & Styles::VerticalScroll) != 0;
        Caches().Add(window);
        SetStyle(window, style & ~(Styles::VerticalScroll | Styles::HorizontalScroll));
        return 0;
    });
    if (!found)
        return answer;
    MultilineState& state = *found;
    answer = LineMessage(window, state, message, wParam, lParam);
    if (answer != -2)
        return answer;
    if (auto input = AnswerInput(window, state, message, wParam, lParam, MultilineMouse, MultilineKey))
        return *input;
    switch (message)
    {
    case M::Destroy:
        States().Remove(window);
        Caches().Remove(window);
        ForgetFont(window);
        return 0;
    case Messages::SetFont:
        return HandleSetFont(window, wParam, lParam);
    case M::EraseBackground:
        return 1;
    case M::Paint:
        Paint(window, state);
        return 0;
    case M::Size:
        KeepCaretVisible(window, state, ToCodePoints(GetWindowText(window)));
        InvalidateRect(window, nullptr, true);
        return 0;
    case M::GetDialogCode:
        if ((GetStyle(window) & EditStyles::WantReturn) && static_cast<int>(wParam) == Windowing::Keys::Return)
            return EditDialogCode | WantAllKeys;
        return EditDialogCode;
    case M::SetFocus:
    case M::KillFocus:
        state.focused = message == M::SetFocus;
        state.selecting = false;
        InvalidateRect(window, nullptr, true);
        NotifyParent(window, state.focused ? EditNotifications::SetFocus : EditNotifications::KillFocus);
        return 0;
    case EM::SetText: {
        const char* text = reinterpret_cast<const char*>(lParam);
        SetWindowText(window, text ? text : "");
        state.caret = state.anchor = 0;
        state.top = state.scrollX = 0;
        state.desiredX = -1;
        InvalidateRect(window, nullptr, true);
        return 1;
    }
    case EM::GetSelection: {
        std::u32string text = ToCodePoints(GetWindowText(window));
        return Detail::AnswerSelection(wParam, lParam, Settle(text, std::min(state.caret, state.anchor)),
                                       Settle(text, std::max(state.caret, state.anchor)));
    }
    case EM::SetSelection: {
        std::u32string text = ToCodePoints(GetWindowText(window));
        if (auto range = Detail::RequestedSelection(wParam, lParam, static_cast<int>(text.size())))
        {
            state.anchor = Settle(text, range->first);
            state.caret = Settle(text, range->second);
        }
        else
            state.anchor = state.caret;
        state.desiredX = -1;
        KeepCaretVisible(window, state, text);
        InvalidateRect(window, nullptr, true);
        return 0;
    }
    case EM::ReplaceSelection: {
        const char* text = reinterpret_cast<const char*>(lParam);
        ReplaceSelection(window, state, ToCodePoints(text ? text : ""));
        return 0;
    }
    case EM::SetLimitText:
        state.limit = wParam == 0 ? 0x7FFFFFFE : wParam;
        return 0;
    case EM::SetReadOnly:
        return Detail::SetReadOnlyStyle(window, wParam);
    default:
        break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}
} // namespace Detail
} // namespace Platform::Windowing::Controls
