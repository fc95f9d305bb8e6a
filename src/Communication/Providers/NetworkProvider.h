#pragma once

#include "Communication/Base/Provider.h"
#include "Core/EventManager.h"
#include "Core/Types/AlternativesProperty.h"
#include "Core/Types/String.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace Communication::Providers
{

// What the network receivers share: the settings "Enabled" and "Network adapter" (the local IPv4 address to
// listen on; 0 listens on every adapter), the event manager the provider creates for its sockets and timers, and
// a clock that tests can replace.
class NetworkProvider : public Base::Provider
{
public:
    using Clock = std::chrono::steady_clock;
    using ClockFunction = std::function<Clock::time_point()>;

    // The choice values of "Enabled".
    static constexpr std::int32_t Yes = 1;
    static constexpr std::int32_t No = 0;

    ~NetworkProvider() override;

    Core::Types::AlternativesProperty& GetEnabledSetting() { return enabled; }
    Core::Types::AlternativesProperty& GetAdapterSetting() { return adapter; }
    bool IsEnabled() const { return enabled.GetValue() == Yes; }
    // The chosen adapter's address, host order; 0 for every adapter.
    std::uint32_t GetAdapterAddress() const { return static_cast<std::uint32_t>(adapter.GetValue()); }

    // The port to listen on instead of the protocol's own (0: any free port); set before Initialize.
    void SetListenPort(std::uint16_t port) { listenPort = port; }
    // Replaces the clock that times source loss; set before Initialize.
    void SetClock(ClockFunction clock) { this->clock = std::move(clock); }

    Core::EventManager* GetEventManager() const { return eventManager; }

protected:
    // The settings are registered in the order the options window shows them; the adapter choice lists "All
    // network adapters" and then every address of every adapter that is up.
    NetworkProvider(Base::Manager& manager, const Core::Types::String& name, std::uint16_t protocolPort);

    // Starts the event manager named eventManagerName; false when it cannot.
    bool StartEventManager(const Core::Types::String& eventManagerName);
    // Deletes the event manager; the provider's sockets and timers must be removed first.
    void StopEventManager();

    Clock::time_point Now() const { return clock(); }

    std::uint16_t listenPort;

private:
    Core::Types::AlternativesProperty enabled;
    Core::Types::AlternativesProperty adapter;
    ClockFunction clock;
    Core::EventManager* eventManager = nullptr;
};

} // namespace Communication::Providers
