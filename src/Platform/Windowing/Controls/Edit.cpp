#include "Platform/Windowing/Controls/ControlState.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Controls/EditModel.h"
#include "Platform/Windowing/Controls/MultilineEdit.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include <algorithm>
#include <cairo.h>

namespace Platform::Windowing::Controls
{
namespace
{
namespace M = Windowing::Messages;
using Paint::Rect;

// A single-line edit box: the model of its text, and the scroll, how many pixels of the text are hidden at the left.
struct EditState : Detail::EditModel
{
    int scroll = 0;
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
int TextWidth(const Paint::FontHandle& font, const std::u32string& text, int count)
{
    return Detail::RunWidth(font, text, 0, count);
}

// The box as the shared editing sees it: it scrolls sideways to show the caret, and a double click selects
// everything.
class LineView final : public Detail::EditView
{
public:
    LineView(WindowHandle window, EditState& state) : window(window), state(state) {}

    void ShowCaret(const std::u32string& text) override
    {
        auto font = GetControlFont(window);
        int width = std::max(1, TextArea(window).Width());
        int caretX = TextWidth(font, text, state.caret);
        if (caretX - state.scroll > width - 1)
            state.scroll = caretX - width + 1 + width / 4;
        if (caretX < state.scroll)
            state.scroll = std::max(0, caretX - width / 4);
        int total = TextWidth(font, text, static_cast<int>(text.size()));
        state.scroll = std::clamp(state.scroll, 0, std::max(0, total - width + 1));
    }
    void Restart() override { state.scroll = 0; }
    int PositionAt(const std::u32string& text, int x, int) override
    {
        return Detail::PositionInRun(GetControlFont(window), text, 0, static_cast<int>(text.size()),
                                     x - TextArea(window).left + state.scroll);
    }
    void DoubleClick(const std::u32string& text, int) override
    {
        state.SelectAll(text);
        InvalidateRect(window, nullptr, true);
    }

private:
    WindowHandle window;
    EditState& state;
};

void Paint(WindowHandle window, EditState& state)
{
    bool enabled = IsWindowEnabled(window);
    bool grey = Detail::IsReadOnly(window) || !enabled;
    auto canvas = Detail::BeginFilledPaint(window, grey ? Paint::SystemColor::ButtonFace : Paint::SystemColor::Window);
    if (!canvas)
        return;
    std::u32string text = Detail::ToCodePoints(GetWindowText(window));
    state.Settle(text);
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
    Rect line{x0, top, area.right + TextWidth(font, text, static_cast<int>(text.size())), top + lineHeight};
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
    if (state.focused)
    {
        Detail::DrawSelectedRun(*canvas, font, text, 0, state.From(), state.To(), x0, top, lineHeight);
        Detail::DrawCaret(*canvas, x0 + TextWidth(font, text, state.caret), top, lineHeight);
    }
}

// Typing and the keys both boxes share (EditKey), Home and End to the ends of the text; a box with the Number style
// types digits only.
bool EditKey(WindowHandle window, EditState& state, const KeyEvent& key)
{
    LineView view(window, state);
    if (key.kind == KeyEvent::Kind::Character)
    {
        const char32_t c = key.character;
        if ((GetStyle(window) & EditStyles::Number) && c >= 0x20 && c != 0x7F && (c < U'0' || c > U'9'))
            return true;
        Detail::TypeCharacter(window, state, view, c);
        return true;
    }
    if (key.kind != KeyEvent::Kind::Down)
        return false;
    std::u32string text = Detail::ToCodePoints(GetWindowText(window));
    if (Detail::EditKey(window, state, view, text, key))
        return true;
    if (key.key == Keys::Home || key.key == Keys::End)
        Detail::MoveCaret(window, state, view, text, key.key == Keys::Home ? 0 : static_cast<int>(text.size()),
                          key.shift);
    return true;
}

bool EditMouse(WindowHandle window, EditState& state, const MouseEvent& mouse)
{
    LineView view(window, state);
    return Detail::EditMouse(window, state, view, mouse);
}

// The messages that are the control's own (the common ones are answered before).
std::intptr_t EditMessage(WindowHandle window, EditState& state, std::uint32_t message, std::uintptr_t wParam,
                          std::intptr_t lParam)
{
    if (auto input = Detail::AnswerInput(window, state, message, wParam, lParam, EditMouse, EditKey))
        return *input;
    LineView view(window, state);
    if (auto answer = Detail::AnswerEditMessage(window, state, view, message, wParam, lParam))
        return *answer;
    if (message == M::GetDialogCode)
        return EditDialogCode;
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
