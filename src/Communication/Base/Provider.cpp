/*
 * Moves a provider's settings to and from a registry key, and keeps one process-wide list of
 * provider factories with their modes. Settings are handled in the order they were added, through
 * the read and write functions stored with each. The static methods hold the registry mutex while
 * they touch the factory list.
 */
#include "Communication/Base/Provider.h"

#include <algorithm>
#include <mutex>

namespace Communication::Base
{

namespace
{
struct Registration
{
    Provider::Factory factory;
    std::uint32_t mode;
};

std::mutex& RegistryMutex()
{
    // Built on the first call, so Register also works from static initialisers in other source
    // files, whose order is not fixed.
    static std::mutex mutex;
    return mutex;
}

// The caller must hold RegistryMutex for as long as it uses the returned reference.
std::vector<Registration>& Registrations()
{
    static std::vector<Registration> registrations;
    return registrations;
}
} // namespace

int Provider::AlphabeticComparer::Compare(const Provider& a, const Provider& b) const
{
    return Core::Types::String::Compare(a.GetName(), b.GetName(), false);
}

Provider::Provider(Manager& manager, const Core::Types::String& name) : manager(manager), name(name) {}

Provider::~Provider() = default;

void Provider::ReadSettings(const Core::RegistryKey& key)
{
    // The result of each read is ignored, so a setting that reports false does not stop those
    // after it.
    for (const Setting& setting : settings)
        setting.read(key, setting.valueName);
}

void Provider::WriteSettings(const Core::RegistryKey& key) const
{
    for (const Setting& setting : settings)
        setting.write(key, setting.valueName);
}

void Provider::AddPropertyGroups(Core::Types::Collections::PtrList<Core::Types::Property>& list)
{
    for (const Setting& setting : settings)
        list.Append(setting.property);
}

bool Provider::Register(Factory factory, std::uint32_t mode)
{
    if (factory == nullptr)
        return false;
    std::lock_guard<std::mutex> guard(RegistryMutex());
    auto& registrations = Registrations();
    // Only the factory is compared: registering one with mode 1 and again with mode 2 keeps mode 1
    // and still returns true.
    if (std::none_of(registrations.begin(), registrations.end(),
                     [factory](const Registration& entry) { return entry.factory == factory; }))
        registrations.push_back({factory, mode});
    return true;
}

void Provider::Unregister(Factory factory)
{
    std::lock_guard<std::mutex> guard(RegistryMutex());
    auto& registrations = Registrations();
    registrations.erase(std::remove_if(registrations.begin(), registrations.end(),
                                       [factory](const Registration& entry) { return entry.factory == factory; }),
                        registrations.end());
}

std::vector<Provider::Factory> Provider::GetFactories(std::uint32_t mode)
{
    std::lock_guard<std::mutex> guard(RegistryMutex());
    // The caller gets its own copy and can run the factories after the mutex is released; a
    // factory that calls Register then does not block on it.
    std::vector<Factory> factories;
    // With A registered for mode 1 and B for mode 2, mode 0 gives A and B, mode 2 gives B, and
    // mode 3 gives an empty list.
    for (const Registration& entry : Registrations())
        if (mode == 0 || entry.mode == mode)
            factories.push_back(entry.factory);
    return factories;
}

} // namespace Communication::Base
