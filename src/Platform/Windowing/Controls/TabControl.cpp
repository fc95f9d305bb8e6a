/*
 * Runs a tab control: it arranges captions in one or more rows above a panel, paints them and lets
 * mouse, keys or messages change the selection. TabProcedure passes messages through
 * RunCommonProcedure to Paint or TabMessage, and TabMessage offers input to TabMouse and TabKey
 * first. Arrange computes the layout anew from the items, font, style and client width whenever it
 * is needed, so there is no stored layout to keep in step. User choices go through Choose, which
 * notifies the parent; that can run outside code, so the state is looked up again afterwards.
 */
#include "Platform/Windowing/Controls/TabControl.h"

#include "Platform/Windowing/Controls/ControlState.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include <algorithm>

namespace Platform::Windowing::Controls
{
namespace
{
namespace M = Windowing::Messages;
namespace TCM = TabControlMessages;
namespace TCN = TabControlNotifications;
using Paint::Rect;

constexpr int Margin = 2;      // around the rows of tabs
constexpr int TextPadding = 8; // each side of a caption
constexpr int PageInset = 4;   // between the panel's edge and the page area
constexpr int SelectedGrowth = 2;

struct TabState
{
    std::vector<TabItem> items;
    // Index into items, or -1 for none. Inserting and deleting tabs must adjust it so that it
    // stays on the same tab.
    int selection = -1;
    bool focused = false;
};

Detail::Registry<TabState>& States()
{
    static Detail::Registry<TabState> states;
    return states;
}

struct TabLayout
{
    std::vector<Rect> rects; // by tab
    int rows = 1;
    int tabHeight = 0;
    int panelTop = 0;
};

// Works in two passes: first it breaks the tabs into rows by their natural widths, then it places
// the rows with the selected one at the bottom. A change of selection can therefore move every
// row, and rectangles from an earlier call must not be reused after one.
TabLayout Arrange(WindowHandle window, const TabState& s)
{
    TabLayout layout;
    auto font = GetControlFont(window);
    layout.tabHeight = font->LineHeight() + 7;
    int width = GetClientRect(window).Width();
    int available = std::max(1, width - 2 * Margin);
    bool multiline = (GetStyle(window) & TabControlStyles::Multiline) != 0;
    // Fill rows left to right.
    std::vector<int> widths, rowOf;
    std::vector<std::vector<int>> rows(1);
    int x = 0;
    for (std::size_t i = 0; i < s.items.size(); ++i)
    {
        int w = Paint::MeasureText(font, s.items[i].text).width + 2 * TextPadding;
        // The test for x above 0 lets a tab wider than the whole row stand alone instead of
        // leaving an empty row before it. Without Multiline the single row simply runs on past the
        // right edge.
        if (multiline && x > 0 && x + w > available)
        {
            rows.emplace_back();
            x = 0;
        }
        rows.back().push_back(static_cast<int>(i));
        widths.push_back(w);
        x += w;
    }
    layout.rows = static_cast<int>(rows.size());
    layout.rects.resize(s.items.size());
    // The selected tab's row lies next to the page; the rows after it come first, in order.
    int selectedRow = 0;
    // With a selection of -1 nothing is found and row 0 counts as the selected one.
    for (int r = 0; r < layout.rows; ++r)
        if (std::find(rows[static_cast<std::size_t>(r)].begin(), rows[static_cast<std::size_t>(r)].end(),
                      s.selection) != rows[static_cast<std::size_t>(r)].end())
            selectedRow = r;
    for (int r = 0; r < layout.rows; ++r)
    {
        const std::vector<int>& row = rows[static_cast<std::size_t>(r)];
        // Rotates the rows so that the selected one comes last. With 3 rows and row 1 selected,
        // row 2 gets place 0, row 0 place 1 and row 1 place 2. The added multiple of the row count
        // keeps the left side of the remainder from going negative.
        int visual = (r - selectedRow + 2 * layout.rows - 1) % layout.rows;
        int top = Margin + visual * layout.tabHeight;
        int total = 0;
        for (int i : row)
            total += widths[static_cast<std::size_t>(i)];
        // Several rows are spread over the whole width.
        int extra = layout.rows > 1 && !row.empty() ? std::max(0, available - total) : 0;
        int left = Margin;
        for (std::size_t k = 0; k < row.size(); ++k)
        {
            // Each tab gets an equal share of the spare width and the last one also the remainder,
            // so the row ends exactly at the margin. With 32 pixels spare and 3 tabs, the shares
            // are 10, 10 and 12.
            int w = widths[static_cast<std::size_t>(row[k])] + extra / static_cast<int>(row.size());
            if (k + 1 == row.size())
                w += extra % static_cast<int>(row.size());
            layout.rects[static_cast<std::size_t>(row[k])] = Rect{left, top, left + w, top + layout.tabHeight};
            left += w;
        }
    }
    // Without tabs there is still one empty row, so the panel begins below the space for one row.
    // With a tab height of 20, one row puts it at 22 and two rows at 42.
    layout.panelTop = Margin + layout.rows * layout.tabHeight;
    return layout;
}

// The selected tab is enlarged over its neighbours and reaches one pixel into the panel, covering
// the edge between them. Margin equals the growth, so the first tab of a row starts at 0 and is
// not cut off.
Rect SelectedRect(const Rect& rect)
{
    return Rect{rect.left - SelectedGrowth, rect.top - SelectedGrowth, rect.right + SelectedGrowth, rect.bottom + 1};
}

int HitAt(WindowHandle window, const TabState& s, int x, int y)
{
    TabLayout layout = Arrange(window, s);
    // The enlarged selected tab overlaps its neighbours and is painted on top of them, so it must
    // be tested before them to match what the user sees.
    if (s.selection >= 0 && s.selection < static_cast<int>(layout.rects.size()) &&
        SelectedRect(layout.rects[static_cast<std::size_t>(s.selection)]).Contains(x, y))
        return s.selection;
    for (std::size_t i = 0; i < layout.rects.size(); ++i)
        if (layout.rects[i].Contains(x, y))
            return static_cast<int>(i);
    return -1;
}

void DrawTab(Paint::Canvas& canvas, const Rect& r, bool selected)
{
    using Paint::SystemColor;
    Paint::Rgb light = Paint::GetSystemColor(SystemColor::ButtonHighlight);
    Paint::Rgb shadow = Paint::GetSystemColor(SystemColor::ButtonShadow);
    Paint::Rgb dark = Paint::GetSystemColor(SystemColor::WindowFrame);
    canvas.FillRect(r, SystemColor::ButtonFace);
    canvas.Line(r.left, r.top + 2, r.left, r.bottom, light);
    canvas.Line(r.left + 2, r.top, r.right - 2, r.top, light);
    canvas.Line(r.left + 1, r.top + 1, r.left + 2, r.top + 1, light);
    canvas.Line(r.right - 1, r.top + 2, r.right - 1, r.bottom, dark);
    canvas.Line(r.right - 2, r.top + 1, r.right - 2, r.bottom, shadow);
    // The line along the bottom separates a tab from the panel; the selected tab goes without it
    // and so appears joined to the page.
    if (!selected)
        canvas.Line(r.left, r.bottom - 1, r.right, r.bottom - 1, light);
}

void Paint(WindowHandle window, TabState& s)
{
    auto canvas = BeginPaint(window);
    if (!canvas)
        return;
    Rect client = GetClientRect(window);
    canvas->FillRect(client, Paint::SystemColor::ButtonFace);
    TabLayout layout = Arrange(window, s);
    Rect panel{client.left, layout.panelTop, client.right, client.bottom};
    Detail::DrawButtonEdge(*canvas, panel, false);
    canvas->SelectFont(GetControlFont(window));
    canvas->SetTextColor(
        Paint::GetSystemColor(IsWindowEnabled(window) ? Paint::SystemColor::ButtonText : Paint::SystemColor::GrayText));
    auto caption = [&](int index, Rect rect) {
        canvas->DrawText(s.items[static_cast<std::size_t>(index)].text, rect,
                         Paint::TextFlags::SingleLine | Paint::TextFlags::Center | Paint::TextFlags::VerticalCenter |
                             Paint::TextFlags::NoPrefix | Paint::TextFlags::EndEllipsis);
    };
    // The selected tab is left for last, because drawn earlier its enlarged edges would be covered
    // by its neighbours. The panel comes before both, so that the selected tab can hide part of
    // its edge.
    for (std::size_t i = 0; i < s.items.size(); ++i)
    {
        if (static_cast<int>(i) == s.selection)
            continue;
        DrawTab(*canvas, layout.rects[i], false);
        caption(static_cast<int>(i), layout.rects[i]);
    }
    if (s.selection >= 0 && s.selection < static_cast<int>(s.items.size()))
    {
        Rect rect = SelectedRect(layout.rects[static_cast<std::size_t>(s.selection)]);
        DrawTab(*canvas, rect, true);
        Rect text{rect.left, rect.top, rect.right, rect.bottom - 1};
        caption(s.selection, text);
        if (s.focused)
            canvas->DrawFocusRect(Rect{rect.left + 3, rect.top + 3, rect.right - 3, rect.bottom - 2});
    }
}

// The user picks a tab: the parent may refuse, then hears of the change.
void Choose(WindowHandle window, TabState& s, int index)
{
    // This range check lets callers pass an index one step too far, or -1 for an empty control,
    // without testing it themselves.
    if (index < 0 || index >= static_cast<int>(s.items.size()) || index == s.selection)
        return;
    NotifyHeader changing;
    // Any answer other than 0 refuses the change, and the selection stays as it is.
    if (Detail::SendNotify(window, changing, TCN::SelectionChanging) != 0)
        return;
    // The parent's handler may have destroyed the control or deleted tabs, so both the state and
    // the index are checked again before s is used.
    auto alive = States().Find(window);
    if (!alive || index >= static_cast<int>(s.items.size()))
        return;
    s.selection = index;
    InvalidateRect(window, nullptr, true);
    NotifyHeader change;
    // Sent last, after the new selection is stored, so the parent can already read it; s is not
    // touched afterwards, as this handler too may destroy the control.
    Detail::SendNotify(window, change, TCN::SelectionChange);
}

// The arrows, Home and End choose the neighbouring, first and last tab.
bool TabKey(WindowHandle window, TabState& s, const KeyEvent& key)
{
    if (key.kind != KeyEvent::Kind::Down)
        return false;
    switch (key.key)
    {
    case Windowing::Keys::Left:
    case Windowing::Keys::Up:
        // The arrows stop at the ends: from tab 0 this asks for -1, which Choose ignores.
        // ChooseNeighbour wraps round instead.
        Choose(window, s, s.selection - 1);
        break;
    case Windowing::Keys::Right:
    case Windowing::Keys::Down:
        Choose(window, s, s.selection + 1);
        break;
    case Keys::Home:
        Choose(window, s, 0);
        break;
    case Keys::End:
        Choose(window, s, static_cast<int>(s.items.size()) - 1);
        break;
    default:
        break;
    }
    return true;
}

// A left press on a tab chooses it.
bool TabMouse(WindowHandle window, TabState& s, const MouseEvent& mouse)
{
    if (!mouse.Pressed(MouseButton::Left))
        return false;
    int at = HitAt(window, s, mouse.x, mouse.y);
    if (at < 0)
        return true;
    if (GetFocus() != window)
        SetFocus(window);
    // Taking the focus can run other code that destroys the control, so the state is found again
    // rather than used through s. Choose checks the index again in case tabs have gone.
    if (auto alive = States().Find(window))
        Choose(window, *alive, at);
    return true;
}

// The messages that are the control's own (the common ones are answered before).
std::intptr_t TabMessage(WindowHandle window, TabState& s, std::uint32_t message, std::uintptr_t wParam,
                         std::intptr_t lParam)
{
    if (auto input = Detail::AnswerInput(window, s, message, wParam, lParam, TabMouse, TabKey))
        return *input;
    // Going through the signed type keeps a caller's -1 negative, so the cases below can reject
    // it.
    int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    int count = static_cast<int>(s.items.size());
    switch (message)
    {
    case M::Size:
        InvalidateRect(window, nullptr, true);
        return 0;
    case M::GetDialogCode:
        return 0x0001; // arrows
    case M::SetFocus:
    case M::KillFocus:
        s.focused = message == M::SetFocus;
        InvalidateRect(window, nullptr, true);
        return 0;
    case TCM::GetItemCount:
        return count;
    case TCM::InsertItem: {
        if (!lParam || index < 0)
            return -1;
        // An index past the end appends the tab.
        index = std::min(index, count);
        const auto* in = reinterpret_cast<const TabItem*>(lParam);
        TabItem item;
        if (in->mask & TabItemMask::Text)
            item.text = in->text;
        if (in->mask & TabItemMask::Data)
            item.data = in->data;
        s.items.insert(s.items.begin() + index, item);
        // Keeps the same tab selected: with tab 1 selected, an insertion at 1 moves the selection
        // to 2. If nothing was selected, tab 0 becomes selected, and the parent is not notified.
        if (s.selection >= index)
            ++s.selection;
        if (s.selection < 0)
            s.selection = 0;
        InvalidateRect(window, nullptr, true);
        return index;
    }
    case TCM::DeleteItem:
        if (index < 0 || index >= count)
            return 0;
        s.items.erase(s.items.begin() + index);
        // Deleting the selected tab leaves none selected, and no neighbour takes its place. With
        // tab 3 selected, deleting tab 1 moves the selection to 2.
        if (s.selection == index)
            s.selection = -1;
        else if (s.selection > index)
            --s.selection;
        InvalidateRect(window, nullptr, true);
        return 1;
    case TCM::DeleteAllItems:
        s.items.clear();
        s.selection = -1;
        InvalidateRect(window, nullptr, true);
        return 1;
    case TCM::GetItem:
    case TCM::SetItem: {
        if (index < 0 || index >= count || !lParam)
            return 0;
        TabItem& item = s.items[static_cast<std::size_t>(index)];
        if (message == TCM::GetItem)
        {
            auto* out = reinterpret_cast<TabItem*>(lParam);
            // The caller sets the mask beforehand to say which fields it wants; the others are
            // left untouched.
            if (out->mask & TabItemMask::Text)
                out->text = item.text;
            if (out->mask & TabItemMask::Data)
                out->data = item.data;
            return 1;
        }
        const auto* in = reinterpret_cast<const TabItem*>(lParam);
        if (in->mask & TabItemMask::Text)
            item.text = in->text;
        if (in->mask & TabItemMask::Data)
            item.data = in->data;
        InvalidateRect(window, nullptr, true);
        return 1;
    }
    case TCM::GetItemRect:
        if (index < 0 || index >= count || !lParam)
            return 0;
        *reinterpret_cast<Rect*>(lParam) = Arrange(window, s).rects[static_cast<std::size_t>(index)];
        return 1;
    case TCM::GetCurrentSelection:
        return s.selection;
    // Unlike Choose, this neither asks nor notifies the parent. It returns the previous index,
    // which is -1 if nothing was selected.
    case TCM::SetCurrentSelection: {
        if (index < 0 || index >= count)
            return -1;
        int previous = s.selection;
        s.selection = index;
        InvalidateRect(window, nullptr, true);
        return previous;
    }
    case TCM::ChooseNeighbour: {
        if (count == 0)
            return -1;
        const int from = s.selection < 0 ? 0 : s.selection;
        // Wraps round at both ends: with 4 tabs, back from 0 gives (0 + 3) % 4 = 3 and forward
        // from 3 gives 0. The result is the selection as it then stands, so a refusal by the
        // parent returns the old index, and a destroyed control gives -1.
        Choose(window, s, wParam != 0 ? (from + count - 1) % count : (from + 1) % count);
        auto alive = States().Find(window);
        return alive ? alive->selection : -1;
    }
    case TCM::HitTest: {
        if (!lParam)
            return -1;
        auto* hit = reinterpret_cast<TabHitTest*>(lParam);
        int at = HitAt(window, s, hit->x, hit->y);
        hit->onItem = at >= 0;
        return at;
    }
    case TCM::GetRowCount:
        return Arrange(window, s).rows;
    case TCM::AdjustRect: {
        if (!lParam)
            return 0;
        auto* rect = reinterpret_cast<Rect*>(lParam);
        // The height of the tab rows depends on the control's present width and captions, so the
        // result holds only until either changes.
        int top = Arrange(window, s).panelTop;
        // A wParam other than 0 turns a page area into the control's rectangle, and 0 does the
        // reverse. With the panel at 22, a control of 0, 0, 200, 100 has the page area 4, 26, 196,
        // 96, and that converts back to the same control.
        if (wParam)
            *rect = Rect{rect->left - PageInset, rect->top - top - PageInset, rect->right + PageInset,
                         rect->bottom + PageInset};
        else
        {
            *rect = Rect{rect->left + PageInset, rect->top + top + PageInset, rect->right - PageInset,
                         rect->bottom - PageInset};
            // A control too small for its tabs and insets gets an empty page area, not one with
            // its edges swapped.
            rect->right = std::max(rect->left, rect->right);
            rect->bottom = std::max(rect->top, rect->bottom);
        }
        return 0;
    }
    default:
        break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

std::intptr_t TabProcedure(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    return Detail::RunCommonProcedure(States(), window, message, wParam, lParam, Paint, TabMessage);
}
} // namespace

namespace Detail
{
void RegisterTabControl()
{
    RegisterControlClass(ClassNames::TabControl, TabProcedure, Paint::SystemColor::ButtonFace);
}
} // namespace Detail
} // namespace Platform::Windowing::Controls
