#pragma once

#include "Core/Types/EditBoxProperty.h"

#include <cstdint>

namespace Core
{
class RegistryKey;
}

namespace Core::Types
{

// A text setting, edited in place in an edit box.
class StringProperty : public EditBoxProperty
{
public:
    StringProperty(const String& name, const String& value, PropertyHandler* handler);
    // Closes an open editor first.
    ~StringProperty() override;

    // Stores the text and tells the handlers unless silent.
    virtual void SetValue(const String& value, bool silent);
    virtual String GetValue() const;
    // Stores as a string value; false when the store cannot be written.
    virtual bool WriteSetting(const RegistryKey& key, const String& valueName) const;
    // Takes a stored string value silently; false (value unchanged) when it is missing or malformed.
    virtual bool ReadSetting(const RegistryKey& key, const String& valueName);

    // The text an editor committed; true when it was accepted.
    virtual bool CommitText(const String& text);

    // Case-sensitive order of the texts.
    int CompareValue(const Property& other) const override;

    // The value's text (GetValue).
    int MeasureValue(const Windows::PaintContext& context, int rowHeight) override;
    void DrawValue(const Windows::PaintContext& context, const Composite::Rectangle& cell, int rowHeight, bool selected,
                   bool highlighted, bool disabled) override;

protected:
    // A plain edit box over the cell, holding the value's text; Return or the focus going commits the text through
    // CommitText.
    Windows::Controls::EditBox* MakeEditBox(Windows::WindowHandle window) override;
    void FillEditBox(Windows::Controls::EditBox& box) override;
    bool TakeEditBox(Windows::Controls::EditBox& box) override;

    String value;
};

// An IPv4 address setting, shown as "a.b.c.d".
class IPAddressProperty : public StringProperty
{
public:
    IPAddressProperty(const String& name, std::uint32_t address, PropertyHandler* handler);

    // The address as "a.b.c.d", most significant byte first.
    String GetValue() const override;
    std::uint32_t GetAddress() const { return address; }
    // Stores the 4 bytes of the address, least significant first.
    bool WriteSetting(const RegistryKey& key, const String& valueName) const override;
    // Takes a stored 4-byte value as the address; nobody is told.
    bool ReadSetting(const RegistryKey& key, const String& valueName) override;
    // Parses the text as an address: a valid one becomes the address and the handlers are told; any other text
    // is refused (false) and changes nothing.
    bool CommitText(const String& text) override;

    // Orders the addresses as unsigned numbers.
    int CompareValue(const Property& other) const override;

private:
    std::uint32_t address;
};

} // namespace Core::Types
