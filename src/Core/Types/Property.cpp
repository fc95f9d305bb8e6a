#include "Core/Types/Property.h"

#include "Core/Types/Composite/Rectangle.h"
#include "Core/Windows/PaintContext.h"
#include "Platform/Windowing/Window.h"

namespace Core::Types
{

void PropertyHandler::PropertyReadOnlyChanged(Property&) {}

void PropertyHandler::PropertyLayoutChanged(Property&) {}

Property::Property(const String& name, PropertyHandler* handler, bool readOnly) : name(name), readOnly(readOnly)
{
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
    Platform::Windowing::SetFocus(editor.handle);
}

bool Property::AddHandler(PropertyHandler* handler)
{
    if (handler == nullptr)
        return false;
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
    if (readOnly == value)
        return;
    readOnly = value;
    for (PropertyHandler* handler : handlers)
        handler->PropertyReadOnlyChanged(*this);
}

} // namespace Core::Types
