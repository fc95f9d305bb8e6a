#include "Core/Types/IntProperty.h"

#include "Core/RegistryKey.h"
#include "Core/Types/Composite/Rectangle.h"
#include "Core/Windows/PaintContext.h"

#include <cstring>

namespace Core::Types
{

IntProperty::IntProperty(const String& name, std::int32_t value, std::int32_t minimum, std::int32_t maximum,
                         PropertyHandler* handler)
    : Property(name, handler, false), minimum(minimum), maximum(maximum), value(value)
{
}

IntProperty::~IntProperty()
{
    IntProperty::EndInlineEdit();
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

bool IntProperty::BeginInlineEdit(InlineEditingHost& host, const Composite::Rectangle& cell)
{
    EndInlineEdit();
    auto* box = Windows::Controls::EditBox::Create(host.GetInlineEditingWindow(), this, 0);
    if (box == nullptr)
        return false;
    editBox = box;
    PlaceEditor(*box, cell);
    box->SetInteger(value);
    editingHost = &host;
    return true;
}

void IntProperty::EndInlineEdit()
{
    CloseEditBox(editBox, editingHost);
}

void IntProperty::OnEditCancel(Windows::Controls::EditBox*)
{
    EndInlineEdit();
}

void IntProperty::OnEditChanged(Windows::Controls::EditBox*) {}

bool IntProperty::OnEditCommitted(Windows::Controls::EditBox* box, bool)
{
    if (box == nullptr || box != editBox)
        return false;
    SetValue(box->GetInteger(), false);
    EndInlineEdit();
    return true;
}

void IntProperty::OnEditValidityChanged(Windows::Controls::EditBox*, std::uint32_t) {}

void IntProperty::OnEditAbandoned(Windows::Controls::EditBox*)
{
    EndInlineEdit();
}

void IntProperty::SetValue(std::int32_t newValue, bool silent)
{
    if (minimum != maximum)
    {
        if (newValue < minimum)
            newValue = minimum;
        if (newValue > maximum)
            newValue = maximum;
    }
    value = newValue;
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
    SetValue(static_cast<std::int32_t>(stored), true);
    return true;
}

int IntProperty::CompareValue(const Property& other) const
{
    const auto* same = dynamic_cast<const IntProperty*>(&other);
    return same == nullptr ? 0 : Order(value, same->value);
}

bool IntProperty::Save(IO::StreamingContext&, IO::BlockTree* node)
{
    return node != nullptr && node->SetData(&value, 4);
}

bool IntProperty::Load(IO::StreamingContext&, IO::BlockTree* node)
{
    if (node == nullptr || node->GetSize() != 4)
        return false;
    std::int32_t stored = 0;
    std::memcpy(&stored, node->GetData(), 4);
    SetValue(stored, true);
    return true;
}

} // namespace Core::Types
