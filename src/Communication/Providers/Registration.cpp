/*
 * Hands the factory functions of both network receivers to the provider base class under one
 * shared mode.
 */
#include "Communication/Providers/Registration.h"

#include "Communication/Base/Provider.h"
#include "Communication/Providers/ArtNetProvider.h"
#include "Communication/Providers/SacnProvider.h"

namespace Communication::Providers
{

void RegisterProviders()
{
    Base::Provider::Register(&ArtNetProvider::Create, NetworkReceiverMode);
    Base::Provider::Register(&SacnProvider::Create, NetworkReceiverMode);
}

} // namespace Communication::Providers
