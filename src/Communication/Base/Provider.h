#pragma once

#include "Core/Comparer.h"
#include "Core/Destructable.h"
#include "Core/RegistryKey.h"
#include "Core/Types/Collections/PtrList.h"
#include "Core/Types/Property.h"
#include "Core/Types/String.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Communication::Base
{

class Manager;

// The base of a communication provider (Art-Net, sACN, a tracker protocol ...): a name, the settings the user
// edits as typed properties, and the start and end of its work. The manager makes every registered kind of
// provider, reads its settings from the provider's own settings key, initialises it, and at its own end writes
// the settings back, cleans the provider up and deletes it.
class Provider : public Core::Destructable
{
public:
    // Makes a provider for a manager; null when it cannot.
    using Factory = Provider* (*)(Manager& manager);

    // Orders providers by name (case-insensitive), as the options window lists them.
    class AlphabeticComparer : public Core::Comparer<Provider>
    {
    public:
        int Compare(const Provider& a, const Provider& b) const override;
    };

    Provider(Manager& manager, const Core::Types::String& name);
    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;
    ~Provider() override;

    const Core::Types::String& GetName() const { return name; }
    Manager& GetManager() const { return manager; }

    // Starts the provider's work with the settings read; false when it cannot work.
    virtual bool Initialize() = 0;
    // Ends the provider's work; called once before deletion, also after a failed Initialize.
    virtual void Cleanup() = 0;

    // Reads every registered setting from the key (a setting without a stored value keeps its value); writes
    // them all to it.
    virtual void ReadSettings(const Core::RegistryKey& key);
    virtual void WriteSettings(const Core::RegistryKey& key) const;

    // Appends the provider's settings to the list; the provider keeps owning them.
    virtual void AddPropertyGroups(Core::Types::Collections::PtrList<Core::Types::Property>& list);

    // The kinds of provider Manager::Create makes: a factory and the provider mode it belongs to. Create with
    // mode 0 makes every registered kind, with another mode those registered with that mode. Registering a
    // factory twice changes nothing; false for null.
    static bool Register(Factory factory, std::uint32_t mode);
    static void Unregister(Factory factory);
    // The factories for a mode, in the order of registration.
    static std::vector<Factory> GetFactories(std::uint32_t mode);

protected:
    // Registers a setting of any typed property kind (one with ReadSetting and WriteSetting), stored under the
    // value name, in the order the options window shows them. The property stays the caller's.
    template <typename PropertyKind> void AddSetting(PropertyKind& property, const Core::Types::String& valueName)
    {
        settings.push_back(Setting{&property, valueName,
                                   [&property](const Core::RegistryKey& key, const Core::Types::String& value) {
                                       return property.ReadSetting(key, value);
                                   },
                                   [&property](const Core::RegistryKey& key, const Core::Types::String& value) {
                                       return property.WriteSetting(key, value);
                                   }});
    }

private:
    struct Setting
    {
        Core::Types::Property* property;
        Core::Types::String valueName;
        std::function<bool(const Core::RegistryKey&, const Core::Types::String&)> read;
        std::function<bool(const Core::RegistryKey&, const Core::Types::String&)> write;
    };

    Manager& manager;
    const Core::Types::String name;
    std::vector<Setting> settings;
};

} // namespace Communication::Base
