/*
 * Sets up what the network receivers have in common: the two settings, built once in the
 * constructor, and the event manager, which is owned here. A derived class starts the event
 * manager when it begins to listen and must take its sockets and timers off it before stopping it.
 */
#include "Communication/Providers/NetworkProvider.h"

#include "Core/Networking/Network.h"
#include "Core/Types/Collections/PtrList.h"

namespace Communication::Providers
{

NetworkProvider::NetworkProvider(Base::Manager& manager, const Core::Types::String& name, std::uint16_t protocolPort)
    : Base::Provider(manager, name), listenPort(protocolPort),
      enabled(Core::Types::String(u"Enabled"), Yes, nullptr, false),
      adapter(Core::Types::String(u"Network adapter"), 0, nullptr, false), clock([] { return Clock::now(); })
{
    enabled.AddAlternative(Core::Types::String(u"Yes"), Yes);
    enabled.AddAlternative(Core::Types::String(u"No"), No);
    adapter.AddAlternative(Core::Types::String(u"All network adapters"), 0);
    Core::Types::Collections::PtrList<Core::Networking::Network::HostIPAddress> addresses;
    Core::Networking::Network::GetHostIPAddresses(addresses);
    for (const auto* address : addresses)
        adapter.AddAlternative(address->name, static_cast<std::int32_t>(address->address));
    AddSetting(enabled, Core::Types::String(u"Enabled"));
    AddSetting(adapter, Core::Types::String(u"NetworkAdapter"));
}

NetworkProvider::~NetworkProvider()
{
    StopEventManager();
}

bool NetworkProvider::StartEventManager(const Core::Types::String& eventManagerName)
{
    if (eventManager == nullptr)
        eventManager = Core::EventManager::Create(eventManagerName);
    return eventManager != nullptr;
}

void NetworkProvider::StopEventManager()
{
    // Clearing the pointer lets the destructor call this again after a derived class has already
    // done so.
    delete eventManager;
    eventManager = nullptr;
}

} // namespace Communication::Providers
