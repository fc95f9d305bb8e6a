#include "Platform/Windowing/Controls/EditModel.h"

#include "Platform/Windowing/Controls/ControlState.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include <tuple>

namespace Platform::Windowing::Controls::Detail
{
int LineBreakAt(const std::u32string& text, int position)
{
    auto at = static_cast<std::size_t>(position);
    if (at < text.size() && text[at] == U'\n')
        return 1;
    if (at + 1 < text.size() && text[at] == U'\r' && text[at + 1] == U'\n')
        return 2;
    return 0;
}

bool IsReadOnly(WindowHandle window)
{
    return (GetStyle(window) & EditStyles::ReadOnly) != 0;
}

namespace
{
std::u32string TextOf(WindowHandle window)
{
    return ToCodePoints(GetWindowText(window));
}

// GetSelection: the range from .. to written through wParam and lParam (each when given), and returned with from in
// the low and to in the high 16 bits.
std::intptr_t AnswerSelection(std::uintptr_t wParam, std::intptr_t lParam, int from, int to)
{
    if (wParam)
        *reinterpret_cast<int*>(wParam) = from;
    if (lParam)
        *reinterpret_cast<int*>(lParam) = to;
    return static_cast<std::intptr_t>((from & 0xFFFF) | (static_cast<std::uint32_t>(to & 0xFFFF) << 16));
}

// SetSelection: the anchor and caret that wParam and lParam ask for in a text of length code points, an end out of
// 0 .. length standing for the end of the text; none for a start of -1 (no selection, the caret stays).
std::optional<std::pair<int, int>> RequestedSelection(std::uintptr_t wParam, std::intptr_t lParam, int length)
{
    int start = static_cast<int>(static_cast<std::intptr_t>(wParam));
    int end = static_cast<int>(lParam);
    if (start == -1)
        return std::nullopt;
    if (start < 0 || start > length)
        start = length;
    if (end < 0 || end > length)
        end = length;
    return std::pair{start, end};
}
} // namespace

int EditModel::Settle(const std::u32string& text, int position) const
{
    position = std::clamp(position, 0, static_cast<int>(text.size()));
    if (multiline && position > 0 && LineBreakAt(text, position - 1) == 2)
        return position - 1;
    return position;
}

void EditModel::Settle(const std::u32string& text)
{
    caret = Settle(text, caret);
    anchor = Settle(text, anchor);
}

int EditModel::Previous(const std::u32string& text, int position) const
{
    if (position <= 0)
        return 0;
    if (multiline && position >= 2 && LineBreakAt(text, position - 2) == 2)
        return position - 2;
    return position - 1;
}

int EditModel::Next(const std::u32string& text, int position) const
{
    int length = static_cast<int>(text.size());
    if (position >= length)
        return length;
    int jump = multiline ? LineBreakAt(text, position) : 0;
    return position + (jump > 0 ? jump : 1);
}

void EditModel::MoveCaret(const std::u32string& text, int position, bool extend)
{
    caret = Settle(text, position);
    anchor = extend ? Settle(text, anchor) : caret;
}

void EditModel::SelectAll(const std::u32string& text)
{
    anchor = 0;
    caret = static_cast<int>(text.size());
}

void EditModel::Select(const std::u32string& text, std::optional<std::pair<int, int>> range)
{
    if (range)
        std::tie(anchor, caret) = *range;
    else
        anchor = caret;
    Settle(text);
}

int EditModel::LeftOf(const std::u32string& text, bool extend) const
{
    return !extend && From() != To() ? From() : Previous(text, caret);
}

int EditModel::RightOf(const std::u32string& text, bool extend) const
{
    return !extend && From() != To() ? To() : Next(text, caret);
}

void EditModel::SelectBack(const std::u32string& text)
{
    Settle(text);
    if (caret == anchor)
        anchor = Previous(text, caret);
}

void EditModel::SelectForward(const std::u32string& text)
{
    Settle(text);
    if (caret == anchor)
        anchor = Next(text, caret);
}

EditModel::Replaced EditModel::Replace(std::u32string& text, const std::u32string& inserted)
{
    Settle(text);
    const int from = From(), to = To();
    const std::size_t kept = text.size() - static_cast<std::size_t>(to - from);
    const std::size_t room = limit > kept ? limit - kept : 0;
    std::u32string piece = inserted;
    Replaced replaced;
    replaced.cut = piece.size() > room;
    if (replaced.cut)
        piece.resize(room);
    if (from == to && piece.empty())
        return replaced;
    text.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from), piece);
    caret = anchor = from + static_cast<int>(piece.size());
    replaced.changed = true;
    return replaced;
}

int RunWidth(const Paint::FontHandle& font, const std::u32string& text, int from, int to)
{
    if (to <= from)
        return 0;
    return Paint::MeasureText(font,
                              ToUtf8(text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from))))
        .width;
}

int PositionInRun(const Paint::FontHandle& font, const std::u32string& text, int start, int end, int x)
{
    int previous = 0;
    for (int i = start + 1; i <= end; ++i)
    {
        int width = RunWidth(font, text, start, i);
        if (x < width)
            return (x - previous) * 2 < width - previous ? i - 1 : i;
        previous = width;
    }
    // A wrapped line's trailing blank belongs to it, but the caret stays before the next line's start.
    return end;
}

void DrawSelectedRun(Paint::Canvas& canvas, const Paint::FontHandle& font, const std::u32string& text, int start,
                     int from, int to, int x0, int top, int lineHeight)
{
    if (from >= to)
        return;
    const int left = x0 + RunWidth(font, text, start, from);
    const int right = x0 + RunWidth(font, text, start, to);
    canvas.FillRect(Paint::Rect{left, top, right, top + lineHeight}, Paint::SystemColor::Highlight);
    canvas.SetTextColor(Paint::GetSystemColor(Paint::SystemColor::HighlightText));
    Paint::Rect selected{left, top, right + 1, top + lineHeight};
    canvas.DrawText(ToUtf8(text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from))), selected,
                    Paint::TextFlags::SingleLine | Paint::TextFlags::NoPrefix);
}

void DrawCaret(Paint::Canvas& canvas, int x, int top, int lineHeight)
{
    canvas.Line(x, top, x, top + lineHeight, Paint::GetSystemColor(Paint::SystemColor::WindowText));
}

bool ReplaceSelection(WindowHandle window, EditModel& model, EditView& view, const std::u32string& inserted)
{
    std::u32string text = TextOf(window);
    const EditModel::Replaced replaced = model.Replace(text, inserted);
    if (!replaced.changed)
    {
        if (replaced.cut)
            NotifyParent(window, EditNotifications::MaxText);
        return false;
    }
    view.CaretPlaced();
    SetWindowText(window, ToUtf8(text));
    view.ShowCaret(text);
    InvalidateRect(window, nullptr, true);
    if (replaced.cut)
        NotifyParent(window, EditNotifications::MaxText);
    NotifyParent(window, EditNotifications::Change);
    return true;
}

void MoveCaret(WindowHandle window, EditModel& model, EditView& view, const std::u32string& text, int position,
               bool extend, bool byLines)
{
    model.MoveCaret(text, position, extend);
    if (!byLines)
        view.CaretPlaced();
    view.ShowCaret(text);
    InvalidateRect(window, nullptr, true);
}

std::optional<std::intptr_t> AnswerEditMessage(WindowHandle window, EditModel& model, EditView& view,
                                               std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    switch (message)
    {
    case Windowing::Messages::SetFocus:
    case Windowing::Messages::KillFocus:
        model.focused = message == Windowing::Messages::SetFocus;
        model.selecting = false;
        InvalidateRect(window, nullptr, true);
        NotifyParent(window, model.focused ? EditNotifications::SetFocus : EditNotifications::KillFocus);
        return 0;
    case EditMessages::SetText: {
        const char* text = reinterpret_cast<const char*>(lParam);
        SetWindowText(window, text ? text : "");
        model.caret = model.anchor = 0;
        view.Restart();
        InvalidateRect(window, nullptr, true);
        return 1;
    }
    case EditMessages::GetSelection:
        model.Settle(TextOf(window));
        return AnswerSelection(wParam, lParam, model.From(), model.To());
    case EditMessages::SetSelection: {
        std::u32string text = TextOf(window);
        model.Select(text, RequestedSelection(wParam, lParam, static_cast<int>(text.size())));
        view.CaretPlaced();
        view.ShowCaret(text);
        InvalidateRect(window, nullptr, true);
        return 0;
    }
    case EditMessages::ReplaceSelection: {
        const char* text = reinterpret_cast<const char*>(lParam);
        ReplaceSelection(window, model, view, ToCodePoints(text ? text : ""));
        return 0;
    }
    case EditMessages::SetLimitText:
        model.SetLimit(wParam);
        return 0;
    case EditMessages::SetReadOnly: {
        std::uint32_t style = GetStyle(window);
        SetStyle(window, wParam ? style | EditStyles::ReadOnly : style & ~EditStyles::ReadOnly);
        InvalidateRect(window, nullptr, true);
        return 1;
    }
    default:
        return std::nullopt;
    }
}

void TypeCharacter(WindowHandle window, EditModel& model, EditView& view, char32_t character)
{
    std::u32string text = TextOf(window);
    if (character == 1) // Ctrl+A
    {
        model.SelectAll(text);
        InvalidateRect(window, nullptr, true);
        return;
    }
    if (IsReadOnly(window))
        return;
    if (character == U'\b')
    {
        model.SelectBack(text);
        ReplaceSelection(window, model, view, U"");
        return;
    }
    if (character == U'\r' && model.IsMultiline())
    {
        ReplaceSelection(window, model, view, U"\r\n");
        return;
    }
    if (character < 0x20 || character == 0x7F)
        return; // Escape, Tab and the other control characters type nothing
    ReplaceSelection(window, model, view, std::u32string(1, character));
}

bool EditKey(WindowHandle window, EditModel& model, EditView& view, const std::u32string& text, const KeyEvent& key)
{
    if (key.kind != KeyEvent::Kind::Down)
        return false;
    model.Settle(text);
    switch (key.key)
    {
    case Windowing::Keys::Left:
        MoveCaret(window, model, view, text, model.LeftOf(text, key.shift), key.shift);
        return true;
    case Windowing::Keys::Right:
        MoveCaret(window, model, view, text, model.RightOf(text, key.shift), key.shift);
        return true;
    case Windowing::Keys::Delete:
        if (IsReadOnly(window))
            return true;
        model.SelectForward(text);
        ReplaceSelection(window, model, view, U"");
        return true;
    default:
        if (key.key == 'A' && key.control)
        {
            model.SelectAll(text);
            InvalidateRect(window, nullptr, true);
            return true;
        }
        return false;
    }
}

bool EditMouse(WindowHandle window, EditModel& model, EditView& view, const MouseEvent& mouse)
{
    if (mouse.Pressed(MouseButton::Left))
    {
        if (GetFocus() != window)
            SetFocus(window);
        std::u32string text = TextOf(window);
        int position = view.PositionAt(text, mouse.x, mouse.y);
        if (mouse.kind == MouseEvent::Kind::DoubleClick)
        {
            view.DoubleClick(text, position);
            return true;
        }
        MoveCaret(window, model, view, text, position, mouse.shift);
        model.selecting = true;
        SetCapture(window);
        return true;
    }
    if (mouse.kind == MouseEvent::Kind::Move)
    {
        if (model.selecting)
        {
            std::u32string text = TextOf(window);
            MoveCaret(window, model, view, text, view.PositionAt(text, mouse.x, mouse.y), true);
        }
        return true;
    }
    if (!mouse.Released(MouseButton::Left))
        return false;
    if (model.selecting)
    {
        model.selecting = false;
        if (GetCapture() == window)
            ReleaseCapture();
    }
    return true;
}

} // namespace Platform::Windowing::Controls::Detail
