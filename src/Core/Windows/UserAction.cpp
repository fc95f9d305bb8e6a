/*
 * Holds the state of a user command and tells its hosts when the enabled or checked state really
 * changes. The setters swap an atomic value and call TellHosts if it differed; TellHosts walks the
 * host list under the same lock that AddHost and RemoveHost take. Hosts are not owned, so they
 * have to remove themselves before they die.
 */
#include "Core/Windows/UserAction.h"

namespace Core::Windows
{

UserAction::UserAction(Types::String name, bool enabled, std::uint16_t shortcut)
    : name(std::move(name)), enabled(enabled), shortcut(shortcut)
{
}

UserAction::~UserAction()
{
    Concurrency::ScopedCriticalSection guard(hostLock);
    hosts.RemoveAll();
}

void UserAction::TellHosts()
{
    Concurrency::ScopedCriticalSection guard(hostLock);
    for (auto* node = hosts.Head(); node != nullptr;)
    {
        // The next node is read before the host runs, so the walk does not depend on the current
        // node after the call.
        auto* next = node->Next();
        node->Item()->OnActionStateChanged(*this);
        node = next;
    }
}

void UserAction::SetEnabled(bool value)
{
    // The exchange stores and compares in one step: when two threads set the same new value, one
    // of them tells the hosts.
    if (enabled.exchange(value) == value)
        return;
    TellHosts();
}

void UserAction::SetChecked(bool value)
{
    if (checked.exchange(value) == value)
        return;
    TellHosts();
}

void UserAction::SetState(bool isVisible, bool isEnabled)
{
    // Visible is stored first, so hosts told through SetEnabled already see it.
    visible = isVisible;
    SetEnabled(isEnabled);
}

void UserAction::AddHost(Host* host)
{
    if (host == nullptr)
        return;
    Concurrency::ScopedCriticalSection guard(hostLock);
    hosts.Append(host);
}

void UserAction::RemoveHost(Host* host)
{
    Concurrency::ScopedCriticalSection guard(hostLock);
    hosts.Remove(host);
}

Types::String UserAction::GetShortcutText() const
{
    char16_t character[2] = {static_cast<char16_t>(shortcut), 0};
    switch (shortcut)
    {
    case 0:
        return Types::String(u"");
    case 8:
        return Types::String(u"Backspace");
    case 13:
        return Types::String(u"Return");
    case 27:
        return Types::String(u"Escape");
    case 127:
        return Types::String(u"Del");
    default:
        break;
    }
    if (shortcut >= 128 && shortcut <= 139)
    {
        // The function key number is the code less 127: 132 gives F5.
        Types::String text(u"F{0}");
        text.Format(static_cast<int>(shortcut - 127));
        return text;
    }
    if (shortcut >= 'A' && shortcut <= 'Z')
    {
        Types::String text(u"Ctrl+Shift+{0}");
        text.Format(Types::String(character));
        return text;
    }
    // Lower-case codes mean Ctrl alone, yet the text shows a capital: 's' gives Ctrl+S. Digits
    // keep their character and share the last format.
    if (shortcut >= 'a' && shortcut <= 'z')
        character[0] = static_cast<char16_t>(shortcut - 'a' + 'A');
    Types::String text(u"Ctrl+{0}");
    text.Format(Types::String(character));
    return text;
}

} // namespace Core::Windows
