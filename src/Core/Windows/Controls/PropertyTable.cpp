#include "Core/Windows/Controls/PropertyTable.h"

#include "Core/Types/Composite/Rectangle.h"
#include "Core/Windows/Controls/EditBox.h"
#include "Core/Windows/DragAndDrop.h"
#include "Core/Windows/PaintContext.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Controls/ListView.h"
#include "Platform/Windowing/Window.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <new>
#include <optional>

namespace Core::Windows::Controls
{
namespace Native = Platform::Windowing;
namespace NativeControls = Platform::Windowing::Controls;
namespace LVM = Platform::Windowing::Controls::ListViewMessages;
namespace LVN = Platform::Windowing::Controls::ListViewNotifications;
namespace LVS = Platform::Windowing::Controls::ListViewItemState;
using Platform::Paint::SystemColor;
using Types::Property;
using Types::String;

namespace
{

// width x numerator / denominator, rounded half up.
int Scale(int width, unsigned numerator, unsigned denominator)
{
    if (denominator == 0)
        return width;
    return static_cast<int>(std::floor(static_cast<double>(width) * numerator / denominator + 0.5));
}

// The order of two rows by the property each has in the column; a row without one comes first.
int CompareRows(std::intptr_t first, std::intptr_t second, std::intptr_t column)
{
    auto* a = reinterpret_cast<PropertyTableRow*>(first);
    auto* b = reinterpret_cast<PropertyTableRow*>(second);
    Property* left = a != nullptr ? a->GetProperty(static_cast<int>(column)) : nullptr;
    Property* right = b != nullptr ? b->GetProperty(static_cast<int>(column)) : nullptr;
    if (left == nullptr || right == nullptr)
        return left == right ? 0 : (left == nullptr ? -1 : 1);
    return left->CompareValue(*right);
}
} // namespace

bool PropertyTableRow::CanEditSelection(int)
{
    return false;
}

void PropertyTableRow::OnSelected(unsigned, unsigned) {}

void PropertyTableRow::OnDeselected(unsigned, unsigned) {}

DragAndDrop* PropertyTableRow::CreateDragAndDrop()
{
    return nullptr;
}

int PropertyTableRow::MeasureColumn(const PaintContext& context, int column, int height)
{
    Property* property = GetProperty(column);
    return property != nullptr ? property->MeasureValue(context, height) : 0;
}

void PropertyTableRow::Draw(Platform::Paint::Canvas& canvas, const Platform::Paint::Rect& rect, bool selected,
                            bool focused)
{
    canvas.FillRect(rect, SystemColor::Window);
    if (table == nullptr)
        return;
    cairo_t* cr = canvas.Context();
    PaintContext context;
    context.deviceContext = &canvas;
    context.dpi = static_cast<int>(table->GetDpi());
    const int current = table->GetCurrentColumn();
    int x = rect.left;
    for (int column = 0; column < static_cast<int>(table->GetColumnCount()); ++column)
    {
        int width = table->GetColumnWidth(column);
        if (width <= 0)
            continue;
        Platform::Paint::Rect cell{x, rect.top, x + width, rect.bottom};
        x += width;
        if (cr != nullptr)
        {
            cairo_save(cr);
            cairo_rectangle(cr, cell.left, cell.top, cell.Width(), cell.Height());
            cairo_clip(cr);
        }
        bool highlighted = selected && focused && column == current;
        if (selected)
            canvas.FillRect(cell, highlighted ? SystemColor::Highlight : SystemColor::ButtonFace);
        if (focused && column == current)
            canvas.DrawFocusRect(cell);
        if (Property* property = GetProperty(column))
        {
            Platform::Paint::Rgb text =
                Platform::Paint::GetSystemColor(highlighted ? SystemColor::HighlightText : SystemColor::ButtonText);
            bool readOnly = property->IsReadOnly();
            if (readOnly)
            {
                text = Platform::Paint::GetSystemColor(SystemColor::GrayText);
                if (highlighted)
                    text ^= 0xFFFFFF;
            }
            canvas.SetTextColor(text);
            Types::Composite::Rectangle inner;
            inner.Left = cell.left + 1;
            inner.Top = cell.top + 1;
            inner.Right = cell.right - 2;
            inner.Bottom = cell.bottom - 2;
            inner.Valid = true;
            property->DrawValue(context, inner, cell.Height() - 2, selected, highlighted, readOnly);
        }
        if (cr != nullptr)
            cairo_restore(cr);
    }
}

void PropertyTableRow::PropertyReadOnlyChanged(Property&)
{
    if (table != nullptr)
        Native::PostMessage(table->handle, PrivateMessages::RowRepaint, static_cast<std::uintptr_t>(index), 0);
}

void PropertyTableRow::PropertyLayoutChanged(Property&) {}

void PropertyTableRow::PropertyChanged(Property& property)
{
    if (table == nullptr)
        return;
    if (table->sortColumn >= 0 && GetProperty(table->sortColumn) == &property)
    {
        table->resortRequested = true;
        Native::PostMessage(table->handle, PrivateMessages::TextChanged, 0, 0);
    }
    else
        Native::PostMessage(table->handle, PrivateMessages::RowRepaint, static_cast<std::uintptr_t>(index), 0);
}

PropertyTable* PropertyTable::Create(WindowHandle parent, PropertyTableHandler* handler)
{
    NativeControls::RegisterControlClasses();
    auto* table = new (std::nothrow) PropertyTable(handler);
    if (table == nullptr)
        return nullptr;
    // On failure the window (and the object with it) is gone.
    if (!table->Window::Create(parent, String(), WindowFlags::Child | WindowFlags::Borderless, 0, 0, -1, -1))
        return nullptr;
    return table;
}

int PropertyTable::ComputeItemHeight() const
{
    Platform::Paint::FontHandle font = GetFont(0);
    return (font ? font->LineHeight() : 16) + 4;
}

void PropertyTable::ApplyFont()
{
    Platform::Paint::FontHandle font = GetFont(0);
    NativeControls::SetControlFont(listView->handle, font, true);
}

bool PropertyTable::OnCreate(WindowHandle&)
{
    dpi = GetDpi();
    auto* view = new (std::nothrow) ListView(*this);
    if (view == nullptr)
        return false;
    std::uint32_t style = Native::Styles::Child | Native::Styles::Visible | Native::Styles::ClipChildren |
                          Native::Styles::HorizontalScroll | NativeControls::ListViewStyles::Report |
                          NativeControls::ListViewStyles::ShowSelectionAlways |
                          NativeControls::ListViewStyles::OwnerDrawFixed;
    if (!CreateHostedControl(view, u"SysListView32", style, ListViewId))
        return false; // the view object is gone
    listView = view;
    ApplyFont();
    // The native view starts with no column; the first one always stays.
    NativeControls::ListViewColumn first;
    first.mask = NativeControls::ListViewColumnMask::Text | NativeControls::ListViewColumnMask::Width;
    first.width = 0;
    NativeControls::ListView::InsertColumn(listView->handle, 0, first);
    columnCount = static_cast<unsigned>(
        NativeControls::Header::GetItemCount(NativeControls::ListView::GetHeader(listView->handle)));
    return true;
}

void PropertyTable::OnDestroy(WindowHandle&)
{
    EndEdit();
    handler = nullptr;
    // The rows go before the list view that points at them; nothing of them is drawn meanwhile.
    ListView* view = listView;
    listView = nullptr;
    if (view != nullptr)
        NativeControls::ListView::DeleteAllItems(view->handle);
    rows.Clear();
}

PropertyTableRow* PropertyTable::RowAt(int index) const
{
    if (listView == nullptr || index < 0)
        return nullptr;
    NativeControls::ListViewItem item;
    item.mask = NativeControls::ListViewItemMask::Data;
    item.item = index;
    if (!NativeControls::ListView::GetItem(listView->handle, item))
        return nullptr;
    return reinterpret_cast<PropertyTableRow*>(item.data);
}

int PropertyTable::GetColumnWidth(int column) const
{
    if (listView == nullptr || column < 0 || column >= static_cast<int>(columnCount))
        return 0;
    return NativeControls::ListView::GetColumnWidth(listView->handle, column);
}

int PropertyTable::GetSelectedCount() const
{
    if (listView == nullptr)
        return 0;
    return NativeControls::ListView::GetSelectedCount(listView->handle);
}

void PropertyTable::SetColumns(const Types::Collections::PtrArrayList<PropertyTableColumn>& columns, bool isSortable)
{
    if (listView == nullptr)
        return;
    auto wanted = static_cast<int>(columns.Count());
    int present = static_cast<int>(columnCount);
    for (int column = present - 1; column >= std::max(1, wanted); --column)
        NativeControls::ListView::DeleteColumn(listView->handle, column);
    present = std::min(present, std::max(1, wanted));
    sortable = isSortable;
    sortColumn = -1;
    for (int column = present; column < wanted; ++column)
    {
        NativeControls::ListViewColumn empty;
        empty.mask = NativeControls::ListViewColumnMask::Text;
        NativeControls::ListView::InsertColumn(listView->handle, column, empty);
    }
    columnCount = static_cast<unsigned>(std::max(present, wanted));
    dpi = GetDpi();
    for (int column = 0; column < wanted; ++column)
    {
        const PropertyTableColumn* source = columns[static_cast<std::uint32_t>(column)];
        if (source == nullptr)
            continue;
        NativeControls::ListViewColumn native;
        native.mask = NativeControls::ListViewColumnMask::Text | NativeControls::ListViewColumnMask::Width;
        native.text = source->caption.ToUtf8String();
        native.width = Scale(source->width, dpi, 96);
        NativeControls::ListView::SetColumn(listView->handle, column, native);
    }
    currentColumn = std::min(currentColumn, static_cast<int>(columnCount) - 1);
    Native::InvalidateRect(listView->handle, nullptr, true);
}

void PropertyTable::AddRow(PropertyTableRow* row)
{
    if (row == nullptr || listView == nullptr)
    {
        delete row;
        return;
    }
    row->table = this;
    row->index = static_cast<int>(rows.Count());
    if (!rows.AddOwned(row))
        return;
    NativeControls::ListViewItem item;
    item.mask = NativeControls::ListViewItemMask::Data;
    item.item = row->index;
    item.data = reinterpret_cast<std::intptr_t>(row);
    if (NativeControls::ListView::InsertItem(listView->handle, item) < 0)
    {
        // The list view refused it: the row goes again.
        rows.Remove(row);
        return;
    }
    if (addingInBatch)
        sortPending = true;
    else if (sortColumn >= 0)
        SortByColumn(sortColumn);
}

void PropertyTable::BeginAddingRows()
{
    addingInBatch = true;
    sortPending = false;
}

void PropertyTable::EndAddingRows()
{
    addingInBatch = false;
    if (sortPending && sortColumn >= 0)
        SortByColumn(sortColumn);
    sortPending = false;
}

void PropertyTable::Clear()
{
    EndEdit();
    if (listView != nullptr)
        NativeControls::ListView::DeleteAllItems(listView->handle);
    rows.Clear();
}

PropertyTableRow* PropertyTable::GetSelectedRow() const
{
    for (PropertyTableRow* row : rows)
        if (IsRowSelected(row))
            return row;
    return nullptr;
}

bool PropertyTable::IsRowSelected(const PropertyTableRow* row) const
{
    if (listView == nullptr || row == nullptr || row->table != this)
        return false;
    return (NativeControls::ListView::GetItemState(listView->handle, row->index, LVS::Selected) & LVS::Selected) != 0;
}

void PropertyTable::SelectRows(const Types::Collections::ValBuffer<Types::Uuid>& identifiers)
{
    if (listView == nullptr)
        return;
    for (PropertyTableRow* row : rows)
    {
        Types::Uuid identifier;
        row->GetIdentifier(identifier);
        bool wanted = false;
        if (!identifier.IsNil())
            for (std::uint32_t i = 0; i < identifiers.Count() && !wanted; ++i)
                wanted = identifiers[i] == identifier;
        NativeControls::ListView::SetItemState(listView->handle, row->index, wanted ? LVS::Selected : 0, LVS::Selected);
    }
}

void PropertyTable::SelectRow(PropertyTableRow* row)
{
    if (listView == nullptr || row == nullptr || row->table != this)
        return;
    NativeControls::ListView::SetItemState(listView->handle, -1, 0, LVS::All);
    NativeControls::ListView::SetItemState(listView->handle, row->index, LVS::All, LVS::All);
    NativeControls::ListView::EnsureVisible(listView->handle, row->index);
}

void PropertyTable::SortByColumn(int column)
{
    if (!sortable || listView == nullptr || column < 0 || column >= static_cast<int>(columnCount))
        return;
    PropertyTableRow* focused =
        RowAt(NativeControls::ListView::GetNextItem(listView->handle, -1, NativeControls::ListViewNext::Focused));
    NativeControls::ListView::SortItems(listView->handle, &CompareRows, column);
    int count = NativeControls::ListView::GetItemCount(listView->handle);
    for (int index = 0; index < count; ++index)
        if (PropertyTableRow* row = RowAt(index))
            row->index = index;
    if (focused != nullptr)
        NativeControls::ListView::EnsureVisible(listView->handle, focused->index);
    if (column != sortColumn)
    {
        SetSortIndicator(column);
        sortColumn = column;
    }
    Native::InvalidateRect(listView->handle, nullptr, true);
}

void PropertyTable::SetSortIndicator(int column)
{
    if (listView == nullptr)
        return;
    auto header = NativeControls::ListView::GetHeader(listView->handle);
    int count = NativeControls::Header::GetItemCount(header);
    for (int item = 0; item < count; ++item)
    {
        NativeControls::HeaderItem format;
        format.mask = NativeControls::HeaderItemMask::Format;
        NativeControls::Header::GetItem(header, item, format);
        if (item == column)
            format.format |= NativeControls::HeaderFormat::SortUp;
        else
            format.format &= ~NativeControls::HeaderFormat::SortUp;
        NativeControls::Header::SetItem(header, item, format);
    }
}

void PropertyTable::EditSelectedRow()
{
    if (listView == nullptr)
        return;
    PropertyTableRow* focused =
        RowAt(NativeControls::ListView::GetNextItem(listView->handle, -1, NativeControls::ListViewNext::Focused));
    if (focused != nullptr)
        EditCell(focused, currentColumn);
}

void PropertyTable::EditCell(PropertyTableRow* row, int column)
{
    if (listView == nullptr || row == nullptr || row->table != this)
        return;
    Property* property = row->GetProperty(column);
    if (property == nullptr || property->IsReadOnly())
        return;
    int selected = GetSelectedCount();
    if (selected != 1 && !row->CanEditSelection(column))
        return;
    Native::Rect rect;
    if (!NativeControls::ListView::GetSubItemRect(listView->handle, row->index, column,
                                                  NativeControls::ListViewRect::Label, rect))
        return;
    if (column == 0)
        rect.left = 0;
    // The cell less its last column and row of pixels, with inclusive edges.
    Types::Composite::Rectangle cell;
    cell.Left = rect.left;
    cell.Top = rect.top;
    cell.Right = rect.right - 2;
    cell.Bottom = rect.bottom - 2;
    cell.Valid = true;
    if (property->BeginInlineEdit(*this, cell))
    {
        editingRow = row;
        editingProperty = property;
    }
    else if (handler != nullptr && GetSelectedCount() > 1)
        handler->OnSelectionEdited(this, row, column);
}

void PropertyTable::ScrollToEditColumn()
{
    if (listView == nullptr)
        return;
    int left = 0;
    for (int column = 0; column < currentColumn; ++column)
        left += GetColumnWidth(column);
    int right = left + GetColumnWidth(currentColumn);
    int scrolled = NativeControls::ListView::GetHorizontalScroll(listView->handle);
    Native::Rect client = Native::GetClientRect(listView->handle);
    int edge = (Native::GetExtendedStyle(listView->handle) & NativeControls::ClientEdge) ? 2 : 0;
    int visible = std::max(0, client.Width() - 2 * edge);
    int dx = 0;
    if (left < scrolled)
        dx = left - scrolled;
    else if (right > scrolled + visible)
        dx = std::min(left - scrolled, right - (scrolled + visible));
    if (dx != 0)
        NativeControls::ListView::Scroll(listView->handle, dx, 0);
}

void PropertyTable::MoveCurrentColumn(int column)
{
    column = std::clamp(column, 0, std::max(0, static_cast<int>(columnCount) - 1));
    if (column == currentColumn)
        return;
    currentColumn = column;
    ScrollToEditColumn();
    if (listView != nullptr)
        Native::InvalidateRect(listView->handle, nullptr, false);
}

void PropertyTable::FitColumn(int column)
{
    if (listView == nullptr || column < 0 || column >= static_cast<int>(columnCount))
        return;
    PaintContext context;
    auto canvas = Native::GetCanvas(listView->handle);
    context.deviceContext = canvas.get();
    context.dpi = static_cast<int>(GetDpi());
    int height = 0;
    Native::Rect first;
    if (NativeControls::ListView::GetItemRect(listView->handle, 0, NativeControls::ListViewRect::Bounds, first))
        height = first.Height();
    int width = 20;
    for (PropertyTableRow* row : rows)
        width = std::max(width, row->MeasureColumn(context, column, height));
    NativeControls::ListView::SetColumnWidth(listView->handle, column, width);
}

void PropertyTable::RepaintRow(int index)
{
    if (listView == nullptr || index < 0)
        return;
    Native::Rect rect;
    if (NativeControls::ListView::GetItemRect(listView->handle, index, NativeControls::ListViewRect::Bounds, rect))
        Native::InvalidateRect(listView->handle, &rect, true);
}

void PropertyTable::EndEdit()
{
    if (editingProperty != nullptr)
        editingProperty->EndInlineEdit();
    editingRow = nullptr;
    editingProperty = nullptr;
}

void PropertyTable::OnInlineEditEnded(Property&)
{
    PropertyTableRow* row = editingRow;
    editingRow = nullptr;
    editingProperty = nullptr;
    if (listView == nullptr)
        return;
    if (handler != nullptr && row != nullptr && GetSelectedCount() > 1)
        handler->OnSelectionEdited(this, row, currentColumn);
    TakeFocusBack();
}

std::intptr_t PropertyTable::OnNotify(std::intptr_t lParam)
{
    auto* header = reinterpret_cast<NativeControls::NotifyHeader*>(lParam);
    if (header == nullptr || listView == nullptr)
        return 0;
    if (header->from != listView->handle)
    {
        // The header's notices come through the list view with the header as sender.
        auto headerWindow = NativeControls::ListView::GetHeader(listView->handle);
        if (header->from == headerWindow && header->code == NativeControls::HeaderNotifications::DividerDoubleClick)
        {
            FitColumn(reinterpret_cast<NativeControls::HeaderNotice*>(lParam)->item);
            return 1; // fitted here, not by the list view
        }
        return 0;
    }
    auto* notice = reinterpret_cast<NativeControls::ListViewNotice*>(lParam);
    switch (header->code)
    {
    case LVN::ItemChanged: {
        if (!(notice->changed & NativeControls::ListViewItemMask::State))
            return 0;
        bool was = (notice->oldState & LVS::Selected) != 0;
        bool is = (notice->newState & LVS::Selected) != 0;
        if (was == is)
            return 0;
        if (PropertyTableRow* row = RowAt(notice->item))
        {
            if (is)
                row->OnSelected(notice->oldState, notice->newState);
            else
                row->OnDeselected(notice->oldState, notice->newState);
        }
        if (!selectionChanged)
        {
            selectionChanged = true;
            Native::PostMessage(handle, PrivateMessages::TableSelectionChanged, 0, 0);
        }
        return 0;
    }
    case LVN::ColumnClick:
        if (sortable)
            SortByColumn(notice->subItem);
        return 0;
    case LVN::BeginDrag:
        if (PropertyTableRow* row = RowAt(notice->item))
            if (DragAndDrop* drag = row->CreateDragAndDrop())
                if (!BeginDrag(drag))
                    delete drag;
        return 0;
    case NativeControls::CommonNotifications::DoubleClick:
        if (header->id == ListViewId)
            EditCell(RowAt(notice->item), notice->subItem);
        return 0;
    default:
        return 0;
    }
}

std::intptr_t PropertyTable::DefaultWindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    switch (message)
    {
    case Native::Messages::Notify:
        return OnNotify(lParam);
    case Native::Messages::MeasureItem: {
        auto* data = reinterpret_cast<NativeControls::MeasureItemData*>(lParam);
        if (data == nullptr || data->controlId != ListViewId)
            break;
        data->itemHeight = ComputeItemHeight();
        return 1;
    }
    case Native::Messages::DrawItem: {
        auto* data = reinterpret_cast<NativeControls::DrawItemData*>(lParam);
        if (data == nullptr || data->controlId != ListViewId || data->canvas == nullptr)
            break;
        if (auto* row = reinterpret_cast<PropertyTableRow*>(data->itemData))
            row->Draw(*data->canvas, data->rect, (data->state & NativeControls::OwnerDraw::Selected) != 0,
                      (data->state & NativeControls::OwnerDraw::Focus) != 0);
        return 1;
    }
    case Native::Messages::GetDialogCode:
        return Native::WantAllKeys;
    case PrivateMessages::TableSelectionChanged:
        if (selectionChanged)
        {
            selectionChanged = false;
            if (handler != nullptr)
                handler->OnSelectionChanged(this);
        }
        return 0;
    case PrivateMessages::TextChanged:
        if (resortRequested)
        {
            resortRequested = false;
            if (sortColumn >= 0)
                SortByColumn(sortColumn);
        }
        return 0;
    case PrivateMessages::RowRepaint:
        RepaintRow(static_cast<int>(wParam));
        return 0;
    case Native::Messages::DpiChangedAfterParent:
        if (listView != nullptr)
        {
            unsigned now = GetDpi();
            ApplyFont();
            for (int column = 0; column < static_cast<int>(columnCount); ++column)
                NativeControls::ListView::SetColumnWidth(listView->handle, column,
                                                         Scale(GetColumnWidth(column), now, dpi));
            dpi = now;
        }
        break;
    default:
        break;
    }
    return Window::DefaultWindowProc(message, wParam, lParam);
}

std::intptr_t PropertyTable::ListView::WindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (auto answer = table.AnswerHostedMessage(*this, message, wParam, lParam))
        return *answer;
    if (std::optional<Native::KeyEvent> key = Native::KeyEvent::Decode(message, wParam, lParam);
        key && key->kind == Native::KeyEvent::Kind::Down)
    {
        if (key->key == Native::Keys::Return)
        {
            table.EditSelectedRow();
            return 0;
        }
        // Left and Right move between columns and never reach the list view.
        if (key->key == Native::Keys::Left || key->key == Native::Keys::Right)
        {
            table.MoveCurrentColumn(table.currentColumn + (key->key == Native::Keys::Left ? -1 : 1));
            return 0;
        }
    }
    else if (std::optional<Native::MouseEvent> mouse = Native::MouseEvent::Decode(message, wParam, lParam);
             mouse && !mouse->nonClient && mouse->kind == Native::MouseEvent::Kind::Down &&
             mouse->button == Native::MouseButton::Left)
    {
        // A press on a cell makes its column the current one.
        NativeControls::ListViewHitTest hit;
        hit.x = mouse->x;
        hit.y = mouse->y;
        SubClassWindow::WindowProc(LVM::SubItemHitTest, 0, reinterpret_cast<std::intptr_t>(&hit));
        if (hit.item >= 0 && hit.subItem >= 0)
            table.MoveCurrentColumn(hit.subItem);
    }
    switch (message)
    {
    case Native::Messages::ContextMenu:
        if (table.handler != nullptr)
        {
            PropertyTableHandler* owner = table.handler;
            owner->OnTableContextMenu(&table, WindowHandle(handle),
                                      Types::Composite::Vector2i(Native::PointX(lParam), Native::PointY(lParam)));
        }
        return 0;
    default:
        break;
    }
    return SubClassWindow::WindowProc(message, wParam, lParam);
}

} // namespace Core::Windows::Controls
