#pragma once

#include "Core/Destructable.h"
#include "Core/Types/Collections/PtrList.h"
#include "Core/Types/String.h"

namespace Core::Types
{

class Property;

// Listener of a property. The properties call PropertyChanged after every change of their value that is not
// silent; the other two notices have no work by default.
class PropertyHandler
{
public:
    virtual ~PropertyHandler() = default;
    // The property's read-only flag changed.
    virtual void PropertyReadOnlyChanged(Property& property);
    // The property's value needs measuring again.
    virtual void PropertyLayoutChanged(Property& property);
    // The property's value changed.
    virtual void PropertyChanged(Property& property) = 0;
};

// A named, typed value that editors show and change, that listeners hear about and that stores itself in the
// settings store or a block tree. Handlers are not owned.
class Property : public Core::Destructable
{
public:
    Property(const String& name, PropertyHandler* handler, bool readOnly);
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;
    ~Property() override;

    virtual String GetName() const;
    // -1, 0 or 1 against another property of the same kind; 0 for the base and for properties of another kind.
    virtual int CompareValue(const Property& other) const;

    // Registers a handler after those already registered; false for null.
    bool AddHandler(PropertyHandler* handler);
    // Calls PropertyChanged of every handler in the order of registration.
    void NotifyChanged();

    bool IsReadOnly() const { return readOnly; }
    // Changes the flag and tells the handlers when it changed.
    void SetReadOnly(bool value);

protected:
    // Orders two values: -1, 0 or 1.
    template <typename T> static int Order(const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); }

private:
    Collections::PtrList<PropertyHandler> handlers;
    String name;
    bool readOnly;
};

} // namespace Core::Types
