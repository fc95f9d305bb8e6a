/*
 * Holds a 32-bit signed number and moves it between an in-place edit box, the registry, a block
 * tree and the property list. After construction each change passes through SetValue, so typed and
 * stored numbers meet the same limits. An edit notifies the handlers, while ReadSetting and Load
 * restore the value silently.
 */
#include "Core/Types/IntProperty.h"

#include "Core/RegistryKey.h"
#include "Core/Types/Composite/Rectangle.h"
#include "Core/Windows/PaintContext.h"

#include <cstring>

namespace Core::Types
{

// The starting value is not clamped; the limits first apply at the next SetValue.
IntProperty::IntProperty(const String& name, std::int32_t value, std::int32_t minimum, std::int32_t maximum,
                         PropertyHandler* handler)
    : EditBoxProperty(name, handler), minimum(minimum), maximum(maximum), value(value)
{
}

IntProperty::~IntProperty()
{
    // Ends the edit while this class's overrides and value still exist, which is no longer so in a
    // base destructor.
    EndInlineEdit();
}

int IntProperty::MeasureValue(const Windows::PaintContext& context, int)
{
    return MeasureValueText(context, GetText());
}

void IntProperty::DrawValue(const Windows::PaintContext& context, const Composite::Rectangle& cell, int, bool, bool,
                            bool)
{
    DrawValueText(context, cell, GetText());
}

Windows::Controls::EditBox* IntProperty::MakeEditBox(Windows::WindowHandle window)
{
    return Windows::Controls::EditBox::Create(window, this, 0);
}

void IntProperty::FillEditBox(Windows::Controls::EditBox& box)
{
    box.SetInteger(value);
}

bool IntProperty::TakeEditBox(Windows::Controls::EditBox& box)
{
    SetValue(box.GetInteger(), false);
    return true;
}

void IntProperty::SetValue(std::int32_t newValue, bool silent)
{
    // Limits of 0 and 0 therefore leave any number as it is, while 0 and 100 turn 150 into 100 and
    // -5 into 0.
    if (minimum != maximum)
    {
        if (newValue < minimum)
            newValue = minimum;
        if (newValue > maximum)
            newValue = maximum;
    }
    value = newValue;
    // Handlers run after the value is stored, so GetValue already gives them the new number.
    if (!silent)
        NotifyChanged();
}

std::int32_t IntProperty::GetValue() const
{
    return value;
}

String IntProperty::GetText() const
{
    return String(u"{0}").Format(static_cast<int>(value));
}

bool IntProperty::WriteSetting(const RegistryKey& key, const String& valueName) const
{
    // The unsigned form keeps the bit pattern of negative numbers: -2 becomes 0xFFFFFFFE and is
    // written as FE FF FF FF.
    const auto bits = static_cast<std::uint32_t>(value);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                   static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
    return key.WriteBinary(valueName, bytes, 4);
}

bool IntProperty::ReadSetting(const RegistryKey& key, const String& valueName)
{
    std::uint32_t stored = 0;
    if (!key.ReadInteger(valueName, stored))
        return false;
    // The cast restores the sign, and a number stored under wider limits is clamped to the present
    // ones.
    SetValue(static_cast<std::int32_t>(stored), true);
    return true;
}

int IntProperty::CompareValue(const Property& other) const
{
    const auto* same = dynamic_cast<const IntProperty*>(&other);
    // A property of another type counts as equal, as there is no common value to compare.
    return same == nullptr ? 0 : Order(value, same->value);
}

bool IntProperty::Save(IO::StreamingContext&, IO::BlockTree* node)
{
    return node != nullptr && node->SetData(&value, 4);
}

bool IntProperty::Load(IO::StreamingContext&, IO::BlockTree* node)
{
    // Rejects other sizes before the copy below reads 4 bytes; the value then stays unchanged.
    if (node == nullptr || node->GetSize() != 4)
        return false;
    std::int32_t stored = 0;
    std::memcpy(&stored, node->GetData(), 4);
    SetValue(stored, true);
    return true;
}

} // namespace Core::Types
