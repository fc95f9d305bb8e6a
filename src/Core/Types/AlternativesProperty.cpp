#include "Core/Types/AlternativesProperty.h"

#include "Core/RegistryKey.h"
#include "Core/Types/Composite/Rectangle.h"
#include "Core/Windows/PaintContext.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Window.h"

#include <algorithm>
#include <cmath>

#include <cstring>
#include <new>

namespace Core::Types
{

AlternativesProperty::AlternativesProperty(const String& name, std::int32_t selectedValue, PropertyHandler* handler,
                                           bool readOnly)
    : Property(name, handler, readOnly), value(selectedValue)
{
}

namespace Native = Platform::Windowing;
namespace NativeControls = Platform::Windowing::Controls;

AlternativesProperty::~AlternativesProperty()
{
    AlternativesProperty::EndInlineEdit();
}

int AlternativesProperty::MeasureValue(const Windows::PaintContext& context, int)
{
    return MeasureValueText(context, GetSelectedText());
}

void AlternativesProperty::DrawValue(const Windows::PaintContext& context, const Composite::Rectangle& cell, int, bool,
                                     bool, bool)
{
    DrawValueText(context, cell, GetSelectedText());
}

void AlternativesProperty::FillComboBox(Windows::Controls::ComboBox* box)
{
    if (box == nullptr)
        return;
    for (Alternative* alternative : alternatives)
    {
        if (!alternative->enabled)
            continue;
        auto* item = new (std::nothrow) ComboBoxItem(alternative->text, alternative->value);
        if (item == nullptr || !box->AddItem(item))
            continue;
        if (alternative->value == value)
            NativeControls::ComboBox::SetCurrentSelection(box->GetComboBox().handle, item->index);
    }
}

bool AlternativesProperty::BeginInlineEdit(InlineEditingHost& host, const Composite::Rectangle& cell)
{
    EndInlineEdit();
    auto* box = Windows::Controls::ComboBox::Create(host.GetInlineEditingWindow(), this, false);
    if (box == nullptr)
        return false;
    PlaceComboBox(*box, cell);
    comboBox = box;
    FillComboBox(box);
    editingHost = &host;
    NativeControls::ComboBox::ShowDropDown(box->GetComboBox().handle, true);
    return true;
}

void AlternativesProperty::EndInlineEdit()
{
    CloseComboBox(comboBox, editingHost);
}

void AlternativesProperty::OnSelectionChosen(Windows::Controls::ComboBox* box)
{
    if (box == nullptr || box != comboBox)
        return;
    if (auto* item = dynamic_cast<ComboBoxItem*>(box->GetSelectedItem()))
        SetValue(item->value, false);
    EndInlineEdit();
}

void AlternativesProperty::OnComboBoxClosed(Windows::Controls::ComboBox* box)
{
    if (box == nullptr || box != comboBox)
        return;
    EndInlineEdit();
}

AlternativesProperty::Alternative* AlternativesProperty::AddAlternative(const String& text, std::int32_t altValue)
{
    auto* alternative = new (std::nothrow) Alternative(text, altValue);
    if (alternative == nullptr || alternatives.AppendOwned(alternative) == nullptr)
        return nullptr;
    if (altValue == value)
        selectedText = text;
    return alternative;
}

AlternativesProperty::Alternative* AlternativesProperty::Find(std::int32_t wanted) const
{
    for (Alternative* alternative : alternatives)
    {
        if (alternative->value == wanted)
            return alternative;
    }
    return nullptr;
}

String AlternativesProperty::GetSelectedText() const
{
    return selectedText;
}

void AlternativesProperty::SetValue(std::int32_t newValue, bool silent)
{
    Alternative* alternative = Find(newValue);
    if (alternative == nullptr)
        return;
    value = alternative->value;
    selectedText = alternative->text;
    if (!silent)
        NotifyChanged();
}

std::int32_t AlternativesProperty::GetValue() const
{
    return value;
}

String AlternativesProperty::GetText() const
{
    Alternative* alternative = Find(value);
    return alternative != nullptr ? alternative->text : String();
}

bool AlternativesProperty::WriteSetting(const RegistryKey& key, const String& valueName) const
{
    const auto bits = static_cast<std::uint32_t>(value);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                   static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
    return key.WriteBinary(valueName, bytes, 4);
}

bool AlternativesProperty::ReadSetting(const RegistryKey& key, const String& valueName)
{
    std::uint32_t stored = 0;
    if (!key.ReadInteger(valueName, stored) || Find(static_cast<std::int32_t>(stored)) == nullptr)
        return false;
    SetValue(static_cast<std::int32_t>(stored), true);
    return true;
}

int AlternativesProperty::CompareValue(const Property& other) const
{
    const auto* same = dynamic_cast<const AlternativesProperty*>(&other);
    if (same == nullptr)
        return 0;
    const Alternative* mine = Find(value);
    const Alternative* theirs = same->Find(same->value);
    if (mine == nullptr || theirs == nullptr)
        return mine == theirs ? 0 : (mine == nullptr ? -1 : 1);
    return String::Compare(mine->text, theirs->text, true);
}

bool AlternativesProperty::Save(IO::StreamingContext&, IO::BlockTree* node)
{
    return node != nullptr && node->SetData(&value, 4);
}

bool AlternativesProperty::Load(IO::StreamingContext&, IO::BlockTree* node)
{
    if (node == nullptr || node->GetSize() != 4)
        return false;
    std::int32_t stored = 0;
    std::memcpy(&stored, node->GetData(), 4);
    if (Find(stored) == nullptr)
        return false;
    SetValue(stored, true);
    return true;
}

} // namespace Core::Types
