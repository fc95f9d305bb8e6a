#include "Core/Types/Property.h"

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

bool Property::AddHandler(PropertyHandler* handler)
{
    if (handler == nullptr)
        return false;
    return handlers.Append(handler) != nullptr;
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
