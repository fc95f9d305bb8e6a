#pragma once

#include "Core/Concurrency/CriticalSection.h"
#include "Core/Destructable.h"
#include "Core/Types/Collections/PtrList.h"
#include "Core/Types/String.h"

#include <atomic>
#include <cstdint>

namespace Core::Windows
{

// One command the user can give: a visible name, enabled, checked and visible-in-context-menus states and an
// optional shortcut code. Hosts (menus, button strips) show actions and are told when enabled or checked change.
//
// One action may be shown by windows of several threads (the main window's menu bar and a view's menus on its own
// thread): the states are atomic, and the host list is guarded by the action's lock, under which the hosts are
// told, so a host that leaves on another thread waits for a telling in progress to end.
class UserAction : public Destructable
{
public:
    class Host
    {
    public:
        virtual ~Host() = default;
        virtual void OnActionStateChanged(UserAction& action) = 0;
    };

    // Shortcut codes: 8 Backspace, 13 Return, 27 Escape, 127 Delete, 128 to 139 F1 to F12, 'a' to 'z' Ctrl and a
    // letter, 'A' to 'Z' Ctrl, Shift and a letter, '0' to '9' Ctrl and a digit; 0 none.
    UserAction(Types::String name, bool enabled, std::uint16_t shortcut);
    ~UserAction() override;

    void SetEnabled(bool value);
    void SetChecked(bool value);
    // Stores visible without telling anybody, then sets enabled as SetEnabled does.
    void SetState(bool visible, bool enabled);
    // Appends a non-owning entry (null is ignored; a host added twice is told twice).
    void AddHost(Host* host);
    // Removes one entry of the host.
    void RemoveHost(Host* host);

    // "Ctrl+S", "Ctrl+Shift+S", "F5", "Del", "Return", "Escape", "Backspace"; empty for none.
    Types::String GetShortcutText() const;

    const Types::String& GetName() const { return name; }
    bool IsVisible() const { return visible.load(); }
    bool IsEnabled() const { return enabled.load(); }
    bool IsChecked() const { return checked.load(); }
    std::uint16_t GetShortcut() const { return shortcut; }
    std::uint32_t GetCommandIdentifier() const { return commandIdentifier; }
    void SetCommandIdentifier(std::uint32_t identifier) { commandIdentifier = identifier; }
    const Types::Collections::PtrList<Host>& GetHosts() const { return hosts; }

private:
    void TellHosts();

    Types::String name;
    std::atomic<bool> visible{false};
    std::atomic<bool> enabled;
    std::atomic<bool> checked{false};
    std::uint16_t shortcut;
    std::uint32_t commandIdentifier = 0;
    mutable Concurrency::CriticalSection hostLock;
    Types::Collections::PtrList<Host> hosts;
};

} // namespace Core::Windows
