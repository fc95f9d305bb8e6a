#include "Core/Windows/Controls/ComboBox.h"

#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Window.h"

#include <algorithm>
#include <cmath>

namespace Core::Windows::Controls
{
namespace Native = Platform::Windowing;
namespace NativeControls = Platform::Windowing::Controls;
namespace CBN = Platform::Windowing::Controls::ComboBoxNotifications;

namespace
{
// The room below the field that the drop-down list gets.
constexpr int ListRoom = 160;
constexpr int NativeId = 1;

int TextHeight(const Platform::Paint::FontHandle& font)
{
    int height = font ? font->LineHeight() : 0;
    return height > 0 ? height : 20;
}
} // namespace

ComboBox* ComboBox::Create(WindowHandle parent, ComboBoxHandler* handler, bool sorted)
{
    NativeControls::RegisterControlClasses();
    auto* box = new ComboBox(handler, sorted);
    if (!box->Window::Create(parent, Types::String(u""), WindowFlags::Child | WindowFlags::Borderless, -1, -1, -1, -1))
        return nullptr;
    if (!box->MakeNativeBox())
    {
        box->Destroy();
        return nullptr;
    }
    return box;
}

bool ComboBox::MakeNativeBox()
{
    Native::SetStyle(handle, Native::GetStyle(handle) | Native::Styles::TabStop);
    Native::Rect client = Native::GetClientRect(handle);
    Native::WindowHandle native = Native::CreateWindow(
        0, NativeControls::ClassNames::ComboBox, "",
        Native::Styles::Child | Native::Styles::Visible | Native::Styles::VerticalScroll |
            NativeControls::ComboBoxStyles::DropDownList,
        0, 0, client.Width(), client.Height() + ListRoom, handle, NativeId, nullptr);
    if (native == Native::NoWindow)
        return false;
    comboBox = WindowHandle(native);
    ApplyFont();
    return true;
}

void ComboBox::ApplyFont()
{
    Platform::Paint::FontHandle font = GetFont(0);
    NativeControls::SetControlFont(comboBox.handle, font, true);
    int height = TextHeight(font);
    NativeControls::ComboBox::SetItemHeight(comboBox.handle, -1, height);
    NativeControls::ComboBox::SetItemHeight(comboBox.handle, 0, height);
}

bool ComboBox::AddItem(ComboBoxItem* item)
{
    if (item == nullptr)
        return false;
    std::string text = item->caption.ToUtf8String();
    std::intptr_t answer;
    if (sorted)
    {
        std::uint32_t at = items.Count();
        for (std::uint32_t i = 0; i < items.Count(); ++i)
            if (items[i]->caption.Compare(item->caption, true) > 0)
            {
                at = i;
                break;
            }
        answer = NativeControls::ComboBox::InsertString(comboBox.handle, at, text);
    }
    else
        answer = NativeControls::ComboBox::AddString(comboBox.handle, text);
    if (answer < 0)
    {
        delete item;
        return false;
    }
    auto at = static_cast<std::uint32_t>(answer);
    bool inRange = static_cast<std::uint64_t>(answer) <= items.Count();
    // InsertAt deletes the item itself when it fails.
    if (!inRange || !items.InsertAt(item, item, at))
    {
        NativeControls::ComboBox::DeleteString(comboBox.handle, at);
        if (!inRange)
            delete item;
        return false;
    }
    item->owner = this;
    for (std::uint32_t i = at; i < items.Count(); ++i)
        items[i]->index = static_cast<int>(i);
    return true;
}

ComboBoxItem* ComboBox::GetSelectedItem() const
{
    std::intptr_t selection = NativeControls::ComboBox::GetCurrentSelection(comboBox.handle);
    if (selection < 0 || static_cast<std::uint64_t>(selection) >= items.Count())
        return nullptr;
    return items[static_cast<std::uint32_t>(selection)];
}

Types::Composite::Vector2i ComboBox::GetPreferredSize() const
{
    int height = TextHeight(WindowHandle().GetFont(0)) + 8;
    return Types::Composite::Vector2i{height, height};
}

void ComboBox::SetDroppedWidth()
{
    Platform::Paint::FontHandle font = GetFont(0);
    int widest = 0;
    for (ComboBoxItem* item : items)
        widest = std::max(widest, Platform::Paint::MeasureText(font, item->caption.ToUtf8String()).width);
    int width = widest > 0 ? widest + static_cast<int>(std::floor(4.0 * GetDpiScale() + 0.5)) : 0;
    NativeControls::ComboBox::SetDroppedWidth(comboBox.handle, width);
}

void ComboBox::TellHandler(void* box, void*)
{
    auto* self = static_cast<ComboBox*>(box);
    if (self->handler == nullptr)
        return;
    NativeHandle window = self->handle;
    self->handler->OnSelectionChosen(self);
    // The first call may have destroyed the box (handles are never reused, so a gone window finds no object).
    if (Window::FromHandle(window) == self && self->handler != nullptr)
        self->handler->OnComboBoxClosed(self);
}

void ComboBox::OnSize(WindowHandle&, int width, int height)
{
    Native::MoveWindow(comboBox.handle, 0, 0, width, height + ListRoom, true);
}

void ComboBox::OnFocusChange(WindowHandle&)
{
    if (Native::GetFocus() == handle && comboBox.IsValid())
        Native::SetFocus(comboBox.handle);
}

void ComboBox::OnCommand(WindowHandle& window, WindowHandle control, std::uint16_t code, std::uint16_t)
{
    if (!(control == comboBox))
    {
        window.handled = false;
        return;
    }
    switch (code)
    {
    case CBN::SetFocus:
    case CBN::KillFocus:
        comboBox.NotifyFocusChange(code == CBN::SetFocus);
        break;
    case CBN::DropDown:
        SetDroppedWidth();
        break;
    case CBN::CloseUp:
        // The handler runs once the native box has finished closing.
        PostCall(&ComboBox::TellHandler, this, nullptr);
        break;
    default:
        window.handled = false;
        break;
    }
}

std::intptr_t ComboBox::DefaultWindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == Native::Messages::DpiChangedAfterParent && comboBox.IsValid())
        ApplyFont();
    return Window::DefaultWindowProc(message, wParam, lParam);
}

} // namespace Core::Windows::Controls
