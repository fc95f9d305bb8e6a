#include "Core/Types/AlternativesProperty.h"

#include "Core/RegistryKey.h"
#include "Core/Types/Composite/Rectangle.h"
#include "Core/Windows/PaintContext.h"
#include "Core/Windows/SubClassWindow.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Window.h"

#include <algorithm>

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

// The drop-list combo box of an open editor. Once its list has closed and the native box has finished with
// that, it tells the property: the choice first, then the close.
class AlternativesProperty::ChoiceBox : public Windows::SubClassWindow
{
public:
    explicit ChoiceBox(AlternativesProperty& property) : property(property) {}

    std::intptr_t WindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        if (message == NativeControls::ComboBoxMessages::GetDroppedState)
            return SubClassWindow::WindowProc(message, wParam, lParam);
        Native::WindowHandle native = handle;
        bool wasDropped = IsDropped();
        std::intptr_t result = SubClassWindow::WindowProc(message, wParam, lParam);
        // The native box may have been destroyed (and this object with it) by whoever it told.
        if (wasDropped && !closing && Native::IsWindow(native) && !IsDropped())
        {
            closing = true;
            Windows::WindowHandle box(native);
            AlternativesProperty& owner = property;
            owner.OnSelectionChosen(box);
            if (Native::IsWindow(native))
                owner.OnComboBoxClosed(box);
        }
        return result;
    }

    bool IsDropped()
    {
        return SubClassWindow::WindowProc(NativeControls::ComboBoxMessages::GetDroppedState, 0, 0) != 0;
    }

    AlternativesProperty& property;
    // Set once the close is reported or the owner destroys the box: nothing more is reported.
    bool closing = false;
};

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

void AlternativesProperty::FillComboBox(Windows::WindowHandle box)
{
    namespace CB = NativeControls::ComboBoxMessages;
    for (Alternative* alternative : alternatives)
    {
        if (!alternative->enabled)
            continue;
        std::string text = alternative->text.ToUtf8String();
        std::intptr_t index =
            Native::SendMessage(box.handle, CB::AddString, 0, reinterpret_cast<std::intptr_t>(text.c_str()));
        if (index < 0)
            continue;
        Native::SendMessage(box.handle, CB::SetItemData, static_cast<std::uintptr_t>(index), alternative->value);
        if (alternative->value == value)
            Native::SendMessage(box.handle, CB::SetCurrentSelection, static_cast<std::uintptr_t>(index), 0);
    }
}

bool AlternativesProperty::BeginInlineEdit(InlineEditingHost& host, const Composite::Rectangle& cell)
{
    namespace CB = NativeControls::ComboBoxMessages;
    EndInlineEdit();
    Windows::WindowHandle parent = host.GetInlineEditingWindow();
    Platform::Paint::FontHandle font = parent.GetFont(0);
    int textHeight = font ? font->LineHeight() : 20;
    // The preferred height of a combo box is its font's text height + 8; a taller box is centred on the cell.
    int cellHeight = cell.GetHeight();
    int height = std::max(textHeight + 8, cellHeight);
    int top = cell.Top - (height > cellHeight ? (height - cellHeight) / 2 : 0);
    auto* box = new ChoiceBox(*this);
    std::uint32_t style = Native::Styles::Child | Native::Styles::Visible | Native::Styles::VerticalScroll |
                          Native::Styles::TabStop | NativeControls::ComboBoxStyles::DropDownList;
    NativeControls::RegisterControlClasses();
    // The height given holds the field and room for the list below it.
    if (!box->Create(String(u"COMBOBOX"), String(), 0, style, cell.Left, top, cell.GetWidth(), height + 160, parent, 0))
        return false; // the object is gone
    Native::SendMessage(box->handle, NativeControls::Messages::SetFont, reinterpret_cast<std::uintptr_t>(&font), 0);
    Native::SendMessage(box->handle, CB::SetItemHeight, static_cast<std::uintptr_t>(-1), textHeight);
    Native::SendMessage(box->handle, CB::SetItemHeight, 0, textHeight);
    comboBox = box;
    Native::SetFocus(box->handle);
    FillComboBox(*box);
    editingHost = &host;
    Native::SendMessage(box->handle, CB::ShowDropDown, 1, 0);
    return true;
}

void AlternativesProperty::EndInlineEdit()
{
    if (comboBox == nullptr)
        return;
    ChoiceBox* box = comboBox;
    InlineEditingHost* host = editingHost;
    comboBox = nullptr;
    editingHost = nullptr;
    box->closing = true;
    Native::WindowHandle native = box->handle;
    // The open list goes with the box.
    Native::SendMessage(native, NativeControls::ComboBoxMessages::ShowDropDown, 0, 0);
    Native::DestroyWindow(native);
    if (host != nullptr)
        host->OnInlineEditEnded(*this);
}

Windows::WindowHandle AlternativesProperty::GetComboBox() const
{
    return comboBox != nullptr ? Windows::WindowHandle(comboBox->handle) : Windows::WindowHandle();
}

void AlternativesProperty::OnSelectionChosen(Windows::WindowHandle box)
{
    namespace CB = NativeControls::ComboBoxMessages;
    if (comboBox == nullptr || box.handle != comboBox->handle)
        return;
    std::intptr_t index = Native::SendMessage(box.handle, CB::GetCurrentSelection, 0, 0);
    if (index >= 0)
    {
        std::intptr_t chosen = Native::SendMessage(box.handle, CB::GetItemData, static_cast<std::uintptr_t>(index), 0);
        SetValue(static_cast<std::int32_t>(chosen), false);
    }
    EndInlineEdit();
}

void AlternativesProperty::OnComboBoxClosed(Windows::WindowHandle box)
{
    if (comboBox == nullptr || box.handle != comboBox->handle)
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
