#include "Core/Windows/Controls/PropertyList.h"

#include "Core/Windows/Controls/EditBox.h"
#include "Core/Windows/PaintContext.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Controls/ScrollBar.h"
#include "Platform/Windowing/Window.h"

#include <algorithm>
#include <new>

namespace Core::Windows::Controls
{
namespace Native = Platform::Windowing;
namespace NativeControls = Platform::Windowing::Controls;
using Platform::Paint::SystemColor;
using Types::Property;
using Types::String;

namespace
{
constexpr std::uintptr_t ListBoxId = 1;
} // namespace

PropertyList::ListItem::ListItem(PropertyList& list, const String& caption)
    : list(list), kind(Heading), caption(caption)
{
}

PropertyList::ListItem::ListItem(PropertyList& list, Property* property, bool ownsProperty, bool shownReadOnly)
    : list(list), kind(PropertyItem), property(property), ownsProperty(ownsProperty), shownReadOnly(shownReadOnly)
{
    if (property != nullptr)
        property->AddHandler(this);
}

PropertyList::ListItem::~ListItem()
{
    if (property == nullptr)
        return;
    property->RemoveHandler(this);
    if (ownsProperty)
        delete property;
}

void PropertyList::ListItem::PropertyReadOnlyChanged(Property&)
{
    // The value turns grey or black.
    list.Repaint();
}

void PropertyList::ListItem::PropertyLayoutChanged(Property&)
{
    list.RequestMeasuring();
}

void PropertyList::ListItem::PropertyChanged(Property&)
{
    list.Repaint();
}

bool PropertyList::ListItem::IsDisabled() const
{
    return shownReadOnly || list.readOnly || (property != nullptr && property->IsReadOnly());
}

PropertyList::PropertyList(PropertyListHandler* handler) : handler(handler), deletion(new DeletionInfo()) {}

PropertyList* PropertyList::Create(WindowHandle parent, PropertyListHandler* handler)
{
    auto* list = new (std::nothrow) PropertyList(handler);
    if (list == nullptr)
        return nullptr;
    // On failure the window (and the object with it) is gone.
    if (!list->Window::Create(parent, String(), WindowFlags::Child | WindowFlags::Borderless, 0, 0, -1, -1))
        return nullptr;
    Native::SetStyle(list->handle, Native::GetStyle(list->handle) | Native::Styles::TabStop);
    return list;
}

int PropertyList::ComputeItemHeight() const
{
    Platform::Paint::FontHandle font = GetFont(0);
    return (font ? font->LineHeight() : 16) + 3;
}

bool PropertyList::OnCreate(WindowHandle&)
{
    itemHeight = ComputeItemHeight();
    NativeControls::RegisterControlClasses();
    auto* box = new (std::nothrow) ListBox(*this);
    if (box == nullptr)
        return false;
    std::uint32_t style = Native::Styles::Child | Native::Styles::Visible | Native::Styles::ClipChildren |
                          Native::Styles::VerticalScroll | Native::Styles::HorizontalScroll |
                          NativeControls::ListBoxStyles::NoIntegralHeight |
                          NativeControls::ListBoxStyles::OwnerDrawFixed |
                          NativeControls::ListBoxStyles::WantKeyboardInput | NativeControls::ListBoxStyles::Notify;
    if (!CreateHostedControl(box, u"LISTBOX", style, ListBoxId))
        return false; // the box object is gone
    listBox = box;
    Platform::Paint::FontHandle font = GetFont(0);
    NativeControls::SetControlFont(box->handle, font, false);
    NativeControls::ListBox::SetItemHeight(box->handle, itemHeight);
    return true;
}

void PropertyList::OnFocusChange(WindowHandle& window)
{
    PropertyHost::OnFocusChange(window);
    if (!window.handled || NativeControls::ListBox::GetCurrentSelection(listBox->handle) >= 0)
        return;
    int index = 0;
    for (ListItem* item : items)
    {
        if (item->kind == ListItem::PropertyItem)
        {
            NativeControls::ListBox::SetCurrentSelection(listBox->handle, index);
            return;
        }
        ++index;
    }
}

void PropertyList::OnCommand(WindowHandle& window, WindowHandle control, std::uint16_t code, std::uint16_t)
{
    if (listBox == nullptr || control.handle != listBox->handle)
    {
        window.handled = false;
        return;
    }
    if (code == NativeControls::ListBoxNotifications::SelectionChange)
    {
        if (handler != nullptr)
        {
            ListItem* item = GetSelectedItem();
            handler->OnPropertySelected(this, item != nullptr ? item->property : nullptr);
        }
    }
    else if (code == NativeControls::ListBoxNotifications::DoubleClick)
        EditSelectedItem();
    else
        window.handled = false;
}

void PropertyList::OnDestroy(WindowHandle&)
{
    // The editor goes before the windows it lives in; nothing is focused on the way.
    deletion->deleted = true;
    EndEdit();
    deletion = nullptr;
    items.RemoveAll();
    listBox = nullptr;
}

std::intptr_t PropertyList::DefaultWindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    switch (message)
    {
    case Native::Messages::MeasureItem: {
        auto* data = reinterpret_cast<NativeControls::MeasureItemData*>(lParam);
        if (data == nullptr || data->controlId != ListBoxId)
            break;
        data->itemHeight = itemHeight;
        return 1;
    }
    case Native::Messages::DrawItem: {
        auto* data = reinterpret_cast<NativeControls::DrawItemData*>(lParam);
        if (data == nullptr || data->controlId != ListBoxId || data->canvas == nullptr)
            break;
        DrawItem(*data);
        return 1;
    }
    case Native::Messages::CharToItem:
        if (listBox == nullptr || static_cast<Native::WindowHandle>(lParam) != listBox->handle)
            break;
        if ((wParam & 0xFFFF) == u'\r')
        {
            EditSelectedItem();
            return -2;
        }
        return -1;
    case Native::Messages::DpiChangedAfterParent:
        if (listBox != nullptr)
        {
            itemHeight = ComputeItemHeight();
            Platform::Paint::FontHandle font = GetFont(0);
            NativeControls::SetControlFont(listBox->handle, font, true);
            NativeControls::ListBox::SetItemHeight(listBox->handle, itemHeight);
            RequestMeasuring();
        }
        break;
    default:
        break;
    }
    return Window::DefaultWindowProc(message, wParam, lParam);
}

bool PropertyList::Append(ListItem* item)
{
    if (item == nullptr || items.AppendOwned(item) == nullptr)
        return false;
    // The owner-drawn box keeps only the item's address.
    std::intptr_t index = listBox != nullptr
                              ? NativeControls::ListBox::AddItem(listBox->handle, reinterpret_cast<std::intptr_t>(item))
                              : NativeControls::ListError;
    if (index < 0)
    {
        items.Remove(item);
        return false;
    }
    RequestMeasuring();
    return true;
}

void PropertyList::AddHeading(const String& caption)
{
    Append(new (std::nothrow) ListItem(*this, caption));
}

bool PropertyList::AddProperty(Property* property, bool owns, bool shownReadOnly)
{
    if (property == nullptr)
        return false;
    auto* item = new (std::nothrow) ListItem(*this, property, owns, shownReadOnly);
    if (item == nullptr)
    {
        if (owns)
            delete property;
        return false;
    }
    return Append(item);
}

void PropertyList::Clear()
{
    EndEdit();
    if (listBox != nullptr)
        NativeControls::ListBox::ResetContent(listBox->handle);
    items.RemoveAll();
    RequestMeasuring();
}

void PropertyList::SetReadOnly(bool value)
{
    if (readOnly == value)
        return;
    readOnly = value;
    if (value)
        EndEdit();
    Repaint();
}

PropertyList::ListItem* PropertyList::GetSelectedItem() const
{
    if (listBox == nullptr)
        return nullptr;
    std::intptr_t index = NativeControls::ListBox::GetCurrentSelection(listBox->handle);
    if (index < 0)
        return nullptr;
    std::intptr_t data = NativeControls::ListBox::GetItemData(listBox->handle, index);
    return data == NativeControls::ListError ? nullptr : reinterpret_cast<ListItem*>(data);
}

void PropertyList::RequestMeasuring()
{
    needsMeasuring = true;
    Repaint();
}

void PropertyList::Repaint()
{
    if (listBox != nullptr)
        Native::InvalidateRect(listBox->handle, nullptr, true);
}

void PropertyList::Measure()
{
    needsMeasuring = false;
    if (listBox == nullptr)
        return;
    PaintContext context;
    context.dpi = static_cast<int>(GetDpi());
    auto canvas = Native::GetCanvas(listBox->handle);
    context.deviceContext = canvas.get();
    int nameWidth = 0;
    int valueWidth = 0;
    for (ListItem* item : items)
    {
        if (item->kind == ListItem::Heading)
            nameWidth = std::max(nameWidth, context.MeasureText(item->caption).x);
        else if (item->property != nullptr)
        {
            nameWidth = std::max(nameWidth, context.MeasureText(item->property->GetName()).x);
            valueWidth = std::max(valueWidth, item->property->MeasureValue(context, itemHeight - 3));
        }
    }
    int space = context.MeasureText(String(u"   ")).x;
    if (space <= 0)
        space = 10;
    nameColumnWidth = nameWidth + space + 1;
    valueColumnWidth = valueWidth + 4;
    int extent = nameColumnWidth + valueColumnWidth;
    if (NativeControls::ListBox::GetHorizontalExtent(listBox->handle) != extent)
        NativeControls::ListBox::SetHorizontalExtent(listBox->handle, extent);
}

void PropertyList::DrawItem(const NativeControls::DrawItemData& data)
{
    auto* item = reinterpret_cast<ListItem*>(data.itemData);
    if (item == nullptr || data.itemId < 0)
        return;
    Platform::Paint::Canvas& canvas = *data.canvas;
    const Native::Rect& row = data.rect;
    bool selected = (data.state & NativeControls::OwnerDraw::Selected) != 0;
    bool focused = (data.state & NativeControls::OwnerDraw::Focus) != 0;
    Native::Rect nameCell{row.left, row.top, row.left + nameColumnWidth, row.bottom - 1};
    Platform::Paint::FontHandle font = GetFont(0);
    canvas.SelectFont(font);
    const unsigned nameFlags = Platform::Paint::TextFlags::SingleLine | Platform::Paint::TextFlags::NoPrefix;
    if (item->kind == ListItem::Heading)
    {
        canvas.FillRect(row, SystemColor::ButtonFace);
        canvas.SetTextColor(Platform::Paint::GetSystemColor(SystemColor::ButtonText));
        Native::Rect text{row.left + 2, row.top + 1, row.right, row.bottom};
        canvas.DrawText(item->caption.ToUtf8String(), text, nameFlags);
        if (selected)
            canvas.DrawFocusRect(nameCell);
    }
    else
    {
        canvas.FillRect(row, SystemColor::Window);
        SystemColor nameColor = SystemColor::ButtonText;
        if (selected && focused)
        {
            canvas.FillRect(nameCell, SystemColor::Highlight);
            nameColor = SystemColor::HighlightText;
        }
        else if (selected)
            canvas.FillRect(nameCell, SystemColor::ButtonFace);
        if (item->property != nullptr)
        {
            canvas.SetTextColor(Platform::Paint::GetSystemColor(nameColor));
            Native::Rect text{nameCell.left + 1, nameCell.top + 1, nameCell.right, nameCell.bottom};
            canvas.DrawText(item->property->GetName().ToUtf8String(), text, nameFlags);
            bool disabled = item->IsDisabled();
            canvas.SetTextColor(
                Platform::Paint::GetSystemColor(disabled ? SystemColor::GrayText : SystemColor::ButtonText));
            Types::Composite::Rectangle cell;
            cell.Left = row.left + nameColumnWidth + 1;
            cell.Top = row.top + 1;
            cell.Right = row.left + nameColumnWidth + valueColumnWidth - 1;
            cell.Bottom = row.bottom - 2;
            cell.Valid = true;
            PaintContext context;
            context.deviceContext = &canvas;
            context.dpi = static_cast<int>(GetDpi());
            item->property->DrawValue(context, cell, itemHeight - 3, selected, false, disabled);
        }
    }
    // Grid: the column divider and the row's last pixel row.
    Platform::Paint::Rgb grid = Platform::Paint::GetSystemColor(SystemColor::ButtonFace);
    canvas.Line(row.left + nameColumnWidth - 1, row.top, row.left + nameColumnWidth - 1, row.top + itemHeight, grid);
    canvas.Line(row.left, row.bottom - 1, row.right, row.bottom - 1, grid);
}

void PropertyList::EditSelectedItem()
{
    if (readOnly || listBox == nullptr)
        return;
    std::intptr_t index = NativeControls::ListBox::GetCurrentSelection(listBox->handle);
    ListItem* item = GetSelectedItem();
    if (index < 0 || item == nullptr)
        return;
    if (item->kind == ListItem::Heading)
    {
        RequestMeasuring();
        return;
    }
    if (item->shownReadOnly || item->property == nullptr || item->property->IsReadOnly())
        return;
    Native::Rect rect;
    if (!NativeControls::ListBox::GetItemRect(listBox->handle, static_cast<int>(index), rect))
        return;
    int scrolled = NativeControls::GetScrollPosition(listBox->handle, NativeControls::ScrollBarKind::Horizontal);
    Types::Composite::Rectangle cell;
    cell.Left = std::max(0, rect.left + nameColumnWidth - scrolled);
    cell.Top = rect.top;
    cell.Right = rect.right - 1;
    cell.Bottom = rect.bottom - 2;
    cell.Valid = true;
    // The property may destroy this list (closing the dialog that holds it, say) before it returns.
    Types::Ref<DeletionInfo> alive = deletion;
    bool opened = item->property->BeginInlineEdit(*this, cell);
    if (alive->deleted)
        return;
    if (opened)
        editingItem = item;
    else
        RequestMeasuring();
}

void PropertyList::EndEdit()
{
    if (editingItem != nullptr && editingItem->property != nullptr)
        editingItem->property->EndInlineEdit();
    editingItem = nullptr;
}

void PropertyList::OnInlineEditEnded(Property&)
{
    editingItem = nullptr;
    if (deletion == nullptr || deletion->deleted)
        return;
    RequestMeasuring();
    TakeFocusBack();
}

std::intptr_t PropertyList::ListBox::WindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == Native::Messages::Paint && list.needsMeasuring)
        list.Measure();
    if (auto answer = list.AnswerHostedMessage(*this, message, wParam, lParam))
        return *answer;
    return SubClassWindow::WindowProc(message, wParam, lParam);
}

} // namespace Core::Windows::Controls
