#include "Platform/Windowing/Controls/ControlState.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Controls/MultilineEdit.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include <algorithm>
#include <cairo.h>
#include <tuple>

namespace Platform::Windowing::Controls
{
namespace
{
namespace M = Windowing::Messages;
using Paint::Rect;

// A single-line edit box. The text is the window text; caret and anchor are positions in it (the selection lies
// between them), the scroll is how many pixels of the text are hidden at the left.
struct EditState
{
    int caret = 0;
    int anchor = 0;
    int scroll = 0;
    bool focused = false;
    bool selecting = false; // the left button is held after a press in the box
    std::size_t limit = 30000;
};

Detail::Registry<EditState>& States()
{
    static Detail::Registry<EditState> states;
    return states;
}

constexpr int Padding = 2;

Rect TextArea(WindowHandle window)
{
    Rect client = GetClientRect(window);
    int edge = (GetExtendedStyle(window) & ClientEdge) ? 2 : 0;
    return Rect{client.left + edge + Padding, client.top + edge, client.right - edge - Padding, client.bottom - edge};
}

// Width of the first count characters.
int PrefixWidth(const Paint::FontHandle& font, const std::u32string& text, int count)
{
    if (count <= 0)
        return 0;
    return Paint::MeasureText(font, Detail::ToUtf8(text.substr(0, static_cast<std::size_t>(count)))).width;
}

// The character boundary nearest an x offset into the text.
int PositionAt(const Paint::FontHandle& font, const std::u32string& text, int x)
{
    int previous = 0;
    for (std::size_t i = 1; i <= text.size(); ++i)
    {
        int width = PrefixWidth(font, text, static_cast<int>(i));
        if (x < width)
            return (x - previous) * 2 < width - previous ? static_cast<int>(i) - 1 : static_cast<int>(i);
        previous = width;
    }
    return static_cast<int>(text.size());
}

void Clamp(EditState& state, std::size_t length)
{
    int last = static_cast<int>(length);
    state.caret = std::clamp(state.caret, 0, last);
    state.anchor = std::clamp(state.anchor, 0, last);
}

// Scrolls so that the caret is inside the text area.
void KeepCaretVisible(WindowHandle window, EditState& state, const std::u32string& text)
{
    auto font = GetControlFont(window);
    int width = std::max(1, TextArea(window).Width());
    int caretX = PrefixWidth(font, text, state.caret);
    if (caretX - state.scroll > width - 1)
        state.scroll = caretX - width + 1 + width / 4;
    if (caretX < state.scroll)
        state.scroll = std::max(0, caretX - width / 4);
    int total = PrefixWidth(font, text, static_cast<int>(text.size()));
    state.scroll = std::clamp(state.scroll, 0, std::max(0, total - width + 1));
}

bool IsReadOnly(WindowHandle window)
{
    return (GetStyle(window) & EditStyles::ReadOnly) != 0;
}

// Replaces the selection by the inserted text; false when nothing changed.
bool ReplaceSelection(WindowHandle window, EditState& state, const std::u32string& inserted)
{
    std::u32string text = Detail::ToCodePoints(GetWindowText(window));
    Clamp(state, text.size());
    int from = std::min(state.caret, state.anchor), to = std::max(state.caret, state.anchor);
    std::u32string piece = inserted;
    std::size_t room = state.limit > text.size() - static_cast<std::size_t>(to - from)
                           ? state.limit - (text.size() - static_cast<std::size_t>(to - from))
                           : 0;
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
    SetWindowText(window, Detail::ToUtf8(text));
    KeepCaretVisible(window, state, text);
    InvalidateRect(window, nullptr, true);
    if (cut)
        Detail::NotifyParent(window, EditNotifications::MaxText);
    Detail::NotifyParent(window, EditNotifications::Change);
    return true;
}

void MoveCaret(WindowHandle window, EditState& state, int position, bool extend)
{
    std::u32string text = Detail::ToCodePoints(GetWindowText(window));
    state.caret = position;
    if (!extend)
        state.anchor = position;
    Clamp(state, text.size());
    KeepCaretVisible(window, state, text);
    InvalidateRect(window, nullptr, true);
}

void Paint(WindowHandle window, EditState& state)
{
    bool enabled = IsWindowEnabled(window);
    bool grey = IsReadOnly(window) || !enabled;
    auto canvas = Detail::BeginFilledPaint(window, grey ? Paint::SystemColor::ButtonFace : Paint::SystemColor::Window);
    if (!canvas)
        return;
    std::u32string text = Detail::ToCodePoints(GetWindowText(window));
    Clamp(state, text.size());
    auto font = GetControlFont(window);
    canvas->SelectFont(font);
    Rect area = TextArea(window);
    if (Paint::Intersect(area, canvas->GetClip()).IsEmpty() || !canvas->Context())
        return;
    Paint::Rgb textColor = Paint::GetSystemColor(enabled ? Paint::SystemColor::WindowText : Paint::SystemColor::GrayText);
    WindowHandle parent = GetParent(window);
    if (!grey && parent != NoWindow)
    {
        // The parent may colour the text (a list showing an invalid entry in red).
        StaticColors asked;
        asked.text = textColor;
        asked.background = Paint::GetSystemColor(Paint::SystemColor::Window);
        if (AskParentColors(parent, M::ControlColorEdit, window, asked))
            textColor = asked.text;
    }
    int lineHeight = font->LineHeight();
    int top = area.top + std::max(0, (area.Height() - lineHeight) / 2);
    int x0 = area.left - state.scroll;
    Rect line{x0, top, area.right + PrefixWidth(font, text, static_cast<int>(text.size())), top + lineHeight};
    int from = std::min(state.caret, state.anchor), to = std::max(state.caret, state.anchor);
    canvas->SetTextColor(textColor);
    // Text, selection and caret stay inside the text area.
    struct ClipTo
    {
        cairo_t* cr;
        ClipTo(cairo_t* context, const Rect& r) : cr(context)
        {
            cairo_save(cr);
            cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
            cairo_clip(cr);
        }
        ~ClipTo() { cairo_restore(cr); }
    };
    ClipTo clipTo(canvas->Context(), area);
    Rect all = line;
    canvas->DrawText(Detail::ToUtf8(text), all, Paint::TextFlags::SingleLine | Paint::TextFlags::NoPrefix);
    if (state.focused && from != to)
    {
        int left = x0 + PrefixWidth(font, text, from), right = x0 + PrefixWidth(font, text, to);
        Rect selection{left, top, right, top + lineHeight};
        canvas->FillRect(selection, Paint::SystemColor::Highlight);
        canvas->SetTextColor(Paint::GetSystemColor(Paint::SystemColor::HighlightText));
        Rect selected{left, top, right + 1, top + lineHeight};
        canvas->DrawText(Detail::ToUtf8(text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from))),
                         selected, Paint::TextFlags::SingleLine | Paint::TextFlags::NoPrefix);
    }
    if (state.focused)
    {
        int x = x0 + PrefixWidth(font, text, state.caret);
        canvas->Line(x, top, x, top + lineHeight, Paint::GetSystemColor(Paint::SystemColor::WindowText));
    }
}

// A typed character replaces the selection (Backspace deletes it, or the character before the caret; Ctrl+A selects
// everything); the arrows, Home and End move the caret, with Shift extending the selection; Delete deletes the
// selection or the character after the caret.
bool EditKey(WindowHandle window, EditState& state, const KeyEvent& key)
{
    if (key.kind == KeyEvent::Kind::Character)
    {
        char32_t c = key.character;
        if (IsReadOnly(window))
            return true;
        if (c == U'\b')
        {
            if (state.caret == state.anchor && state.caret > 0)
                state.anchor = state.caret - 1;
            ReplaceSelection(window, state, U"");
            return true;
        }
        if (c == 1) // Ctrl+A
        {
            state.anchor = 0;
            state.caret = static_cast<int>(Detail::ToCodePoints(GetWindowText(window)).size());
            InvalidateRect(window, nullptr, true);
            return true;
        }
        if (c < 0x20 || c == 0x7F)
            return true; // Return, Escape, Tab and other control characters type nothing on one line
        if ((GetStyle(window) & EditStyles::Number) && (c < U'0' || c > U'9'))
            return true;
        ReplaceSelection(window, state, std::u32string(1, c));
        return true;
    }
    if (key.kind != KeyEvent::Kind::Down)
        return false;
    std::size_t length = Detail::ToCodePoints(GetWindowText(window)).size();
    Clamp(state, length);
    bool extend = key.shift;
    int from = std::min(state.caret, state.anchor), to = std::max(state.caret, state.anchor);
    switch (key.key)
    {
    case Windowing::Keys::Left:
        MoveCaret(window, state, !extend && from != to ? from : state.caret - 1, extend);
        return true;
    case Windowing::Keys::Right:
        MoveCaret(window, state, !extend && from != to ? to : state.caret + 1, extend);
        return true;
    case Keys::Home:
        MoveCaret(window, state, 0, extend);
        return true;
    case Keys::End:
        MoveCaret(window, state, static_cast<int>(length), extend);
        return true;
    case Windowing::Keys::Delete:
        if (IsReadOnly(window))
            return true;
        if (from == to)
            state.anchor = state.caret + 1;
        Clamp(state, length);
        ReplaceSelection(window, state, U"");
        return true;
    default:
        if (key.key == 'A' && key.control)
        {
            state.anchor = 0;
            state.caret = static_cast<int>(length);
            InvalidateRect(window, nullptr, true);
        }
        return true;
    }
}

// A left press puts the caret at the character boundary nearest the point (Shift extends the selection) and the
// drag that follows selects; a double click selects everything.
bool EditMouse(WindowHandle window, EditState& state, const MouseEvent& mouse)
{
    if (mouse.Pressed(MouseButton::Left))
    {
        if (GetFocus() != window)
            SetFocus(window);
        std::u32string text = Detail::ToCodePoints(GetWindowText(window));
        int x = mouse.x - TextArea(window).left + state.scroll;
        int position = PositionAt(GetControlFont(window), text, x);
        if (mouse.kind == MouseEvent::Kind::DoubleClick)
        {
            state.anchor = 0;
            state.caret = static_cast<int>(text.size());
            InvalidateRect(window, nullptr, true);
            return true;
        }
        MoveCaret(window, state, position, mouse.shift);
        state.selecting = true;
        SetCapture(window);
        return true;
    }
    if (mouse.kind == MouseEvent::Kind::Move)
    {
        if (state.selecting)
        {
            std::u32string text = Detail::ToCodePoints(GetWindowText(window));
            int x = mouse.x - TextArea(window).left + state.scroll;
            MoveCaret(window, state, PositionAt(GetControlFont(window), text, x), true);
        }
        return true;
    }
    if (!mouse.Released(MouseButton::Left))
        return false;
    if (state.selecting)
    {
        state.selecting = false;
        if (GetCapture() == window)
            ReleaseCapture();
    }
    return true;
}

// The messages that are the control's own (the common ones are answered before).
std::intptr_t EditMessage(WindowHandle window, EditState& state, std::uint32_t message, std::uintptr_t wParam,
                          std::intptr_t lParam)
{
    if (auto input = Detail::AnswerInput(window, state, message, wParam, lParam, EditMouse, EditKey))
        return *input;
    switch (message)
    {
    case M::GetDialogCode:
        return EditDialogCode;
    case M::SetFocus:
        state.focused = true;
        InvalidateRect(window, nullptr, true);
        Detail::NotifyParent(window, EditNotifications::SetFocus);
        return 0;
    case M::KillFocus:
        state.focused = false;
        state.selecting = false;
        InvalidateRect(window, nullptr, true);
        Detail::NotifyParent(window, EditNotifications::KillFocus);
        return 0;
    case EditMessages::SetText: {
        const char* text = reinterpret_cast<const char*>(lParam);
        SetWindowText(window, text ? text : "");
        state.caret = state.anchor = 0;
        state.scroll = 0;
        InvalidateRect(window, nullptr, true);
        return 1;
    }
    case EditMessages::GetSelection: {
        std::size_t length = Detail::ToCodePoints(GetWindowText(window)).size();
        Clamp(state, length);
        return Detail::AnswerSelection(wParam, lParam, std::min(state.caret, state.anchor),
                                       std::max(state.caret, state.anchor));
    }
    case EditMessages::SetSelection: {
        std::u32string text = Detail::ToCodePoints(GetWindowText(window));
        if (auto range = Detail::RequestedSelection(wParam, lParam, static_cast<int>(text.size())))
            std::tie(state.anchor, state.caret) = *range;
        else
            state.anchor = state.caret; // no selection, the caret stays
        Clamp(state, text.size());
        KeepCaretVisible(window, state, text);
        InvalidateRect(window, nullptr, true);
        return 0;
    }
    case EditMessages::ReplaceSelection: {
        const char* text = reinterpret_cast<const char*>(lParam);
        ReplaceSelection(window, state, Detail::ToCodePoints(text ? text : ""));
        return 0;
    }
    case EditMessages::SetLimitText:
        state.limit = wParam == 0 ? 0x7FFFFFFE : wParam;
        return 0;
    case EditMessages::SetReadOnly:
        return Detail::SetReadOnlyStyle(window, wParam);
    default: break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

std::intptr_t EditProcedure(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (GetStyle(window) & EditStyles::Multiline)
        return Detail::MultilineEditProcedure(window, message, wParam, lParam);
    return Detail::RunCommonProcedure(States(), window, message, wParam, lParam, Paint, EditMessage);
}
} // namespace

namespace Detail
{
void RegisterEdit()
{
    RegisterControlClass(ClassNames::Edit, EditProcedure, Paint::SystemColor::Window);
}
} // namespace Detail
} // namespace Platform::Windowing::Controls
