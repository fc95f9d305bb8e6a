#pragma once

#include <cstdint>

namespace Communication::Providers
{

// The provider mode of the network DMX receivers (Art-Net and sACN); Manager::Create with mode 0 makes them too.
constexpr std::uint32_t NetworkReceiverMode = 1;

// Registers the Art-Net and sACN providers with Communication::Base::Provider, so that Manager::Create makes
// them; call once at start-up, before the manager is created. Registering again changes nothing.
void RegisterProviders();

} // namespace Communication::Providers
