#include "Core/Types/StringProperty.h"

#include "Core/RegistryKey.h"
#include "Core/Types/Composite/Rectangle.h"
#include "Core/Windows/PaintContext.h"
#include "Platform/Windowing/Window.h"

namespace Core::Types
{

StringProperty::StringProperty(const String& name, const String& value, PropertyHandler* handler)
    : EditBoxProperty(name, handler), value(value)
{
}

StringProperty::~StringProperty()
{
    EndInlineEdit();
}

int StringProperty::MeasureValue(const Windows::PaintContext& context, int)
{
    return MeasureValueText(context, GetValue());
}

void StringProperty::DrawValue(const Windows::PaintContext& context, const Composite::Rectangle& cell, int, bool, bool,
                               bool)
{
    DrawValueText(context, cell, GetValue());
}

Windows::Controls::EditBox* StringProperty::MakeEditBox(Windows::WindowHandle window)
{
    namespace Native = Platform::Windowing;
    return Windows::Controls::EditBox::Create(window, this, 0, Native::DefaultPosition, Native::DefaultPosition, 500,
                                              20);
}

void StringProperty::FillEditBox(Windows::Controls::EditBox& box)
{
    box.SetText(GetValue());
}

bool StringProperty::TakeEditBox(Windows::Controls::EditBox& box)
{
    return CommitText(String::FromUtf8(Platform::Windowing::GetWindowText(box.handle)));
}

void StringProperty::SetValue(const String& text, bool silent)
{
    value = text;
    if (!silent)
        NotifyChanged();
}

String StringProperty::GetValue() const
{
    return value;
}

bool StringProperty::WriteSetting(const RegistryKey& key, const String& valueName) const
{
    return key.WriteString(valueName, value);
}

bool StringProperty::ReadSetting(const RegistryKey& key, const String& valueName)
{
    String text;
    if (!key.ReadString(valueName, text))
        return false;
    SetValue(text, true);
    return true;
}

bool StringProperty::CommitText(const String& text)
{
    SetValue(text, false);
    return true;
}

int StringProperty::CompareValue(const Property& other) const
{
    const auto* same = dynamic_cast<const StringProperty*>(&other);
    if (same == nullptr)
        return 0;
    return String::Compare(GetValue(), same->GetValue(), true);
}

IPAddressProperty::IPAddressProperty(const String& name, std::uint32_t address, PropertyHandler* handler)
    : StringProperty(name, String(u""), handler), address(address)
{
}

String IPAddressProperty::GetValue() const
{
    return String::FormatIPv4Address(address);
}

bool IPAddressProperty::WriteSetting(const RegistryKey& key, const String& valueName) const
{
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8),
                                   static_cast<std::uint8_t>(address >> 16), static_cast<std::uint8_t>(address >> 24)};
    return key.WriteBinary(valueName, bytes, 4);
}

bool IPAddressProperty::ReadSetting(const RegistryKey& key, const String& valueName)
{
    std::uint32_t stored = 0;
    if (!key.ReadInteger(valueName, stored))
        return false;
    address = stored;
    return true;
}

bool IPAddressProperty::CommitText(const String& text)
{
    std::uint32_t parsed = 0;
    if (!String::ParseIPv4Address(text, parsed))
        return false;
    address = parsed;
    NotifyChanged();
    return true;
}

int IPAddressProperty::CompareValue(const Property& other) const
{
    const auto* same = dynamic_cast<const IPAddressProperty*>(&other);
    if (same == nullptr)
        return 0;
    return Order(address, same->address);
}

} // namespace Core::Types
