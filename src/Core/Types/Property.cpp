/*
 * Supplies the common part of a property: its name, its read-only state, the list of handlers to
 * notify, and helpers that draw value text and place or close editors. The virtual methods here
 * are neutral defaults, so a plain property has no value text, no order and no in-place editor
 * until a derived class overrides them. Derived classes store a new value first and then call
 * NotifyChanged, which passes the property itself to each handler.
 */
#include "Core/Types/Property.h"

#include "Core/Types/Composite/Rectangle.h"
#include "Core/Windows/Controls/ComboBox.h"
#include "Core/Windows/PaintContext.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Window.h"

#include <algorithm>
#include <cmath>

namespace Core::Types
{

void PropertyHandler::PropertyReadOnlyChanged(Property&) {}

void PropertyHandler::PropertyLayoutChanged(Property&) {}

Property::Property(const String& name, PropertyHandler* handler, bool readOnly) : name(name), readOnly(readOnly)
{
    // A null handler is allowed, because AddHandler ignores it.
    AddHandler(handler);
}

Property::~Property() = default;

String Property::GetName() const
{
    return name;
}

int Property::CompareValue(const Property&) const
{
    return 0;
}

int Property::MeasureValue(const Windows::PaintContext&, int)
{
    return 0;
}

void Property::DrawValue(const Windows::PaintContext&, const Composite::Rectangle&, int, bool, bool, bool) {}

bool Property::BeginInlineEdit(InlineEditingHost&, const Composite::Rectangle&)
{
    // False tells the host that no editor was opened.
    return false;
}

void Property::EndInlineEdit() {}

int Property::MeasureValueText(const Windows::PaintContext& context, const String& text)
{
    if (text.IsEmpty())
        return 0;
    return context.MeasureText(text).x;
}

void Property::DrawValueText(const Windows::PaintContext& context, const Composite::Rectangle& cell, const String& text)
{
    // Left, centred vertically, one line with a word ellipsis.
    context.DrawText(text, cell, 0, 1, 0);
}

void Property::PlaceEditor(Windows::WindowHandle editor, const Composite::Rectangle& cell)
{
    Platform::Windowing::MoveWindow(editor.handle, cell.Left, cell.Top, cell.GetWidth(), cell.GetHeight(), true);
    // Focus moves only after the window has its place over the cell.
    Platform::Windowing::SetFocus(editor.handle);
}

void Property::PlaceComboBox(Windows::Controls::ComboBox& box, const Composite::Rectangle& cell)
{
    // The preferred height is in 96-DPI units; a box taller than the cell is centred on it.
    const int preferred = static_cast<int>(std::lround(box.GetPreferredSize().y * box.GetDpiScale()));
    const int cellHeight = cell.GetHeight();
    const int height = std::max(preferred, cellHeight);
    // Half of the extra height goes above the cell: a box of 30 on a cell of 20 with its top at
    // 100 starts at 95. A box that is no taller takes the cell's top and height.
    const int top = cell.Top - (height > cellHeight ? (height - cellHeight) / 2 : 0);
    Platform::Windowing::MoveWindow(box.handle, cell.Left, top, cell.GetWidth(), height, true);
    Platform::Windowing::SetFocus(box.handle);
}

// Both pointers are taken by reference so that the caller's own fields are cleared before the
// window is touched. A call that comes in again during closing then finds null and returns at
// once.
void Property::CloseComboBox(Windows::Controls::ComboBox*& box, InlineEditingHost*& host)
{
    if (box == nullptr)
        return;
    Windows::Controls::ComboBox* closing = box;
    InlineEditingHost* told = host;
    box = nullptr;
    host = nullptr;
    // Closing: nothing the box still reports reaches its handler.
    closing->handler = nullptr;
    // The list is folded up while the combo box still exists, so this has to precede Destroy.
    Platform::Windowing::Controls::ComboBox::ShowDropDown(closing->GetComboBox().handle, false);
    closing->Destroy();
    // The host hears of the end last, through the saved copy, when the caller's fields are already
    // null and the box has been destroyed.
    if (told != nullptr)
        told->OnInlineEditEnded(*this);
}

bool Property::AddHandler(PropertyHandler* handler)
{
    if (handler == nullptr)
        return false;
    // False means that the handler was null or that the list did not take it.
    return handlers.Append(handler) != nullptr;
}

bool Property::RemoveHandler(PropertyHandler* handler)
{
    return handler != nullptr && handlers.Remove(handler);
}

void Property::NotifyChanged()
{
    for (PropertyHandler* handler : handlers)
        handler->PropertyChanged(*this);
}

void Property::SetReadOnly(bool value)
{
    // Setting the state it already has notifies nobody. On a real change the field is updated
    // first, so handlers see the new state.
    if (readOnly == value)
        return;
    readOnly = value;
    for (PropertyHandler* handler : handlers)
        handler->PropertyReadOnlyChanged(*this);
}

} // namespace Core::Types
