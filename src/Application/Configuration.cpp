#include "Application/Configuration.h"

namespace Application
{

Core::RegistryKey Configuration::CreateProviderKey(const Core::Types::String& providerName)
{
    Core::Types::String section(u"Provider {0}");
    section.Format(providerName);
    return Core::RegistryKey(Core::Types::String(MakerName), Core::Types::String(ProductName), 1, section);
}

} // namespace Application
