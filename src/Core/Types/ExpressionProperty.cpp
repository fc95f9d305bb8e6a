/*
 * Holds a float measured in a value kind and moves it between an in-place editor, the registry, a
 * block tree and the property list. After construction the value changes only in SetValue, which
 * clamps, remembers the old value and notifies. Editor text reaches it through CommitText and is
 * announced to the handlers, while ReadSetting and Load go in silently. Clamping does not stop a
 * NaN, so these three paths test for a finite number first.
 */
#include "Core/Types/ExpressionProperty.h"

#include "Core/RegistryKey.h"
#include "Core/Types/Composite/Rectangle.h"
#include "Core/Types/Expression.h"
#include "Core/Windows/PaintContext.h"
#include "Platform/Windowing/Window.h"

#include <cmath>
#include <cstring>

namespace Core::Types
{

// The starting value is stored as given, without clamping, and also serves as the previous value
// until the first SetValue.
ExpressionProperty::ExpressionProperty(const String& name, int valueKind, float value, float minimum, float maximum,
                                       PropertyHandler* handler)
    : EditBoxProperty(name, handler), minimum(minimum), maximum(maximum), value(value), previousValue(value),
      valueKind(valueKind)
{
}

ExpressionProperty::~ExpressionProperty()
{
    // Must happen in this destructor: once it has finished, virtual calls no longer reach this
    // class's overrides and its fields are gone.
    EndInlineEdit();
}

int ExpressionProperty::MeasureValue(const Windows::PaintContext& context, int)
{
    return MeasureValueText(context, GetDisplayText());
}

void ExpressionProperty::DrawValue(const Windows::PaintContext& context, const Composite::Rectangle& cell, int, bool,
                                   bool, bool)
{
    DrawValueText(context, cell, GetDisplayText());
}

Windows::Controls::EditBox* ExpressionProperty::MakeEditBox(Windows::WindowHandle window)
{
    return Windows::Controls::EditBox::CreateNumeric(window, this, valueKind, 0);
}

void ExpressionProperty::FillEditBox(Windows::Controls::EditBox& box)
{
    box.SetNumber(value);
}

bool ExpressionProperty::TakeEditBox(Windows::Controls::EditBox& box)
{
    CommitText(String::FromUtf8(Platform::Windowing::GetWindowText(box.handle)));
    return true;
}

void ExpressionProperty::SetValue(float newValue, bool silent)
{
    // Equal bounds mean "no limits"; a NaN bound is never equal, so the other bound still applies.
    if (!(minimum == maximum))
    {
        // With a NaN minimum and a maximum of 10 this test is false for any value, and 12 is still
        // cut to 10 below.
        if (newValue < minimum)
            newValue = minimum;
        if (newValue > maximum)
            newValue = maximum;
    }
    // The order matters, since the old value would be lost after the next line. Setting the same
    // value twice makes both fields equal.
    previousValue = value;
    value = newValue;
    if (!silent)
        NotifyChanged();
}

float ExpressionProperty::GetValue() const
{
    return value;
}

float ExpressionProperty::GetPreviousValue() const
{
    return previousValue;
}

String ExpressionProperty::GetText() const
{
    // Leaves out the other measurement system, because text with that addition is not meant to be
    // read back.
    return Expression::FormatValue(value, valueKind, false, true);
}

String ExpressionProperty::GetDisplayText() const
{
    return Expression::FormatValue(value, valueKind, true, true);
}

bool ExpressionProperty::CommitText(const String& text)
{
    std::uint32_t error = 0;
    float evaluated = Expression::Evaluate(text, valueKind, error);
    // Both tests are needed: an out-of-range result comes back with an error code and a value.
    // With limits 1 to 10, unreadable text becomes 0 here and SetValue stores 1.
    if (error != 0 || !std::isfinite(evaluated))
        evaluated = 0.0f;
    SetValue(evaluated, false);
    return true;
}

bool ExpressionProperty::WriteSetting(const RegistryKey& key, const String& valueName) const
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    // Shifting fixes the byte order whatever the machine's own: 1.0 has the bits 0x3F800000 and is
    // written as 00 00 80 3F.
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                   static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
    return key.WriteBinary(valueName, bytes, 4);
}

bool ExpressionProperty::ReadSetting(const RegistryKey& key, const String& valueName)
{
    std::uint32_t bits = 0;
    if (!key.ReadInteger(valueName, bits))
        return false;
    float stored = 0.0f;
    std::memcpy(&stored, &bits, 4);
    // Damaged or foreign data must not put NaN or infinity into a setting.
    if (!std::isfinite(stored))
        return false;
    SetValue(stored, true);
    return true;
}

int ExpressionProperty::CompareValue(const Property& other) const
{
    const auto* same = dynamic_cast<const ExpressionProperty*>(&other);
    if (same == nullptr)
        return 0;
    return value < same->value ? -1 : (value > same->value ? 1 : 0);
}

bool ExpressionProperty::Save(IO::StreamingContext&, IO::BlockTree* node)
{
    return node != nullptr && node->SetData(&value, 4);
}

bool ExpressionProperty::Load(IO::StreamingContext&, IO::BlockTree* node)
{
    // The size test must come before the copy, which reads exactly 4 bytes from the node.
    if (node == nullptr || node->GetSize() != 4)
        return false;
    float stored = 0.0f;
    std::memcpy(&stored, node->GetData(), 4);
    if (!std::isfinite(stored))
        return false;
    SetValue(stored, true);
    return true;
}

} // namespace Core::Types
