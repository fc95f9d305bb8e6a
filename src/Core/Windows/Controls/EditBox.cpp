#include "Core/Windows/Controls/EditBox.h"

#include "Core/Types/Expression.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Window.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

namespace Core::Windows::Controls
{
namespace Native = Platform::Windowing;
namespace NativeControls = Platform::Windowing::Controls;
using Types::String;

namespace
{
bool Contains(const String& characters, char16_t c)
{
    for (int i = 0; i < characters.Length(); ++i)
        if (characters[i] == c)
            return true;
    return false;
}
} // namespace

EditBox* EditBox::Make(WindowHandle parent, EditBoxHandler* handler, std::uint32_t flags, int x, int y, int width,
                       int height)
{
    NativeControls::RegisterControlClasses();
    auto* box = new EditBox();
    box->handler = handler;
    std::uint32_t style = Native::Styles::Child | Native::Styles::Visible | Native::Styles::ClipSiblings |
                          Native::Styles::TabStop | NativeControls::EditStyles::AutoHorizontalScroll;
    std::uint32_t extended = (flags & SunkenEdge) ? NativeControls::ClientEdge : 0;
    if (!box->SubClassWindow::Create(String(u"EDIT"), String(), extended, style, x, y, width, height, parent, 0))
        return nullptr; // the object is gone
    Platform::Paint::FontHandle font = box->GetFont(0);
    NativeControls::SetControlFont(box->handle, font, false);
    if (flags & ReadOnly)
        NativeControls::Edit::SetReadOnly(box->handle, true);
    return box;
}

EditBox* EditBox::Create(WindowHandle parent, EditBoxHandler* handler, std::uint32_t flags, int x, int y, int width,
                         int height)
{
    return Make(parent, handler, flags, x, y, width, height);
}

EditBox* EditBox::Create(WindowHandle parent, EditBoxHandler* handler, std::uint32_t flags)
{
    EditBox* box = Make(parent, handler, flags, Native::DefaultPosition, Native::DefaultPosition, 500, 20);
    if (box)
        box->integersOnly = true;
    return box;
}

EditBox* EditBox::CreateNumeric(WindowHandle parent, EditBoxHandler* handler, int kind, std::uint32_t flags)
{
    EditBox* box = Make(parent, handler, flags, Native::DefaultPosition, Native::DefaultPosition, 500, 20);
    if (box)
    {
        box->expressionMode = true;
        box->valueKind = kind;
    }
    return box;
}

void EditBox::SetText(const String& text)
{
    std::string utf8 = text.ToUtf8String();
    NativeControls::Edit::SetText(handle, utf8);
    NativeControls::Edit::SetSelection(handle, 0, -1);
}

void EditBox::SetNumber(float value)
{
    SetText(Types::Expression::FormatValue(value, valueKind, false, false));
}

void EditBox::SetInteger(int value)
{
    SetText(String(u"{0}").Format(value));
}

int EditBox::GetInteger() const
{
    std::string text = Native::GetWindowText(handle);
    errno = 0;
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

Types::Composite::Vector2i EditBox::GetPreferredSize() const
{
    return Types::Composite::Vector2i{4, WindowHandle().GetFont(0)->LineHeight() + 7};
}

bool EditBox::TextPasses()
{
    String text = String::FromUtf8(Native::GetWindowText(handle));
    if (expressionMode)
    {
        std::uint32_t error = 0;
        if (!Types::Expression::Validate(text, valueKind, error))
            return false;
    }
    return !validator || validator->IsValid(text);
}

void EditBox::Revalidate()
{
    String text = String::FromUtf8(Native::GetWindowText(handle));
    if (expressionMode)
    {
        std::uint32_t error = 0;
        Types::Expression::Validate(text, valueKind, error);
        if (error != expressionError)
        {
            expressionError = error;
            if (handler)
                handler->OnEditValidityChanged(this, error);
            if (Native::IsWindow(handle))
                Native::InvalidateRect(handle, nullptr, true);
        }
    }
    else if (validator)
    {
        bool nowInvalid = !validator->IsValid(text);
        if (nowInvalid != invalid)
        {
            invalid = nowInvalid;
            Native::InvalidateRect(handle, nullptr, true);
        }
    }
}

std::intptr_t EditBox::HandleKey(const Native::KeyEvent& key, std::uint32_t message, std::uintptr_t wParam,
                                 std::intptr_t lParam)
{
    if (key.kind == Native::KeyEvent::Kind::Down)
    {
        if (key.key == Native::Keys::Return)
        {
            if (handler && TextPasses())
                handler->OnEditCommitted(this, true);
            return 0;
        }
        if (key.key == Native::Keys::Escape)
        {
            if (handler)
                handler->OnEditCancel(this);
            return 0;
        }
        Native::PostMessage(handle, PrivateMessages::EditRevalidate, 0, 0);
    }
    else if (key.kind == Native::KeyEvent::Kind::Character)
    {
        const char16_t c = key.character;
        bool accepted;
        if (expressionMode)
            accepted = Contains(Types::Expression::AllowedCharacters(valueKind), c);
        else if (validator)
        {
            String allowed;
            validator->GetAllowedCharacters(allowed);
            accepted = c == u'\b' || Contains(allowed, c);
        }
        else
        {
            // Tab goes on to the control, which types nothing for it.
            if (integersOnly && !Contains(String(u"-0123456789\b"), c) && c != u'\t')
                return 0;
            // Control characters other than Backspace (the Return and Escape that follow their key-downs,
            // Ctrl+A) type nothing, so they are no change.
            if (c >= 0x20 || c == u'\b')
                Native::PostMessage(handle, PrivateMessages::TextChanged, 0, 0);
            return SubClassWindow::WindowProc(message, wParam, lParam);
        }
        if (!accepted)
            return 0;
        std::intptr_t result = SubClassWindow::WindowProc(message, wParam, lParam);
        Native::PostMessage(handle, PrivateMessages::EditRevalidate, 0, 0);
        Native::PostMessage(handle, PrivateMessages::TextChanged, 0, 0);
        return result;
    }
    return SubClassWindow::WindowProc(message, wParam, lParam);
}

std::intptr_t EditBox::WindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (std::optional<Native::KeyEvent> key = Native::KeyEvent::Decode(message, wParam, lParam))
        return HandleKey(*key, message, wParam, lParam);
    switch (message)
    {
    case Native::Messages::KillFocus: {
        if (closing || !handler)
            break;
        NativeHandle native = handle;
        EditBoxHandler* owner = handler;
        // The handler may destroy the box (and this object with it) in either call: a box destroyed while it
        // commits is not abandoned as well, and nothing of it is touched afterwards.
        bool committed = TextPasses() && owner->OnEditCommitted(this, false);
        if (!Native::IsWindow(native))
            return 0;
        if (!committed)
            owner->OnEditAbandoned(this);
        if (!Native::IsWindow(native))
            return 0;
        break;
    }
    case PrivateMessages::EditRevalidate:
        Revalidate();
        return 0;
    case PrivateMessages::TextChanged:
        if (handler)
            handler->OnEditChanged(this);
        return 0;
    case Native::Messages::GetDialogCode:
        if (static_cast<int>(wParam) == Native::Keys::Tab)
            break;
        return 12; // every key, and the selection
    default: break;
    }
    return SubClassWindow::WindowProc(message, wParam, lParam);
}

} // namespace Core::Windows::Controls
