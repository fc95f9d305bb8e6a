#include "Core/RegistryKey.h"

#include "Core/Log.h"
#include "Platform/Settings/SettingsStore.h"

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Core
{

namespace
{
Platform::Settings::Hive HiveOf(std::uint32_t perUser)
{
    return perUser != 0 ? Platform::Settings::Hive::CurrentUser : Platform::Settings::Hive::LocalMachine;
}

// A key file that is refused is logged once per key in a run (a settings load reads dozens of values of a key).
void LogRefusal(const RegistryKey& key, const std::string& why)
{
    static std::mutex section;
    static std::set<std::string> logged;
    const std::string path = key.path.ToUtf8String();
    {
        std::lock_guard<std::mutex> guard(section);
        if (!logged.insert(path).second)
            return;
    }
    Types::String message(u"the file of key {0} is refused, its values read as none: {1}");
    message.Format(key.path).Format(Types::String::FromUtf8(why));
    Log(LogError, Types::String(u"Core::RegistryKey::ReadValue"), message);
}

bool Read(const RegistryKey& key, const Types::String& name, Platform::Settings::Value& value)
{
    std::string refused;
    const bool read = Platform::Settings::ReadValue(HiveOf(key.perUser), key.path.ToUtf8String(),
                                                    name.ToUtf8String(), value, &refused);
    if (!refused.empty())
        LogRefusal(key, refused);
    return read;
}
} // namespace

RegistryKey::RegistryKey(const Types::String& company, const Types::String& product, std::uint32_t perUser,
                         const Types::String& section)
    : company(company), product(product), section(section), perUser(perUser)
{
    path = section.IsEmpty() ? Types::String(u"Software\\{0}\\{1}") : Types::String(u"Software\\{0}\\{1}\\{2}");
    path.Format(company).Format(product);
    if (!section.IsEmpty())
        path.Format(section);
}

bool RegistryKey::ReadValue(const Types::String& name, Types::Collections::ValBuffer<std::uint8_t>& data) const
{
    Platform::Settings::Value value;
    if (!Read(*this, name, value))
        return false;
    return data.Assign(value.data.data(), static_cast<std::uint32_t>(value.data.size()));
}

bool RegistryKey::ReadString(const Types::String& name, Types::String& text) const
{
    Platform::Settings::Value value;
    if (!Read(*this, name, value))
        return false;
    const std::size_t size = value.data.size();
    if (size < 2 || size % 2 != 0 || value.data[size - 2] != 0 || value.data[size - 1] != 0)
        return false;
    std::vector<char16_t> units(size / 2);
    for (std::size_t index = 0; index < units.size(); ++index)
        units[index] = static_cast<char16_t>(value.data[2 * index] | value.data[2 * index + 1] << 8);
    // The text ends at the first 0 unit; the last unit is 0, so there always is one.
    Types::String result(units.data(), static_cast<int>(units.size()));
    if (!result.IsNotNull())
        return false;
    text = result;
    return true;
}

bool RegistryKey::ReadInteger(const Types::String& name, std::uint32_t& result) const
{
    Platform::Settings::Value value;
    if (!Read(*this, name, value) || value.data.size() != 4)
        return false;
    result = static_cast<std::uint32_t>(value.data[0]) | static_cast<std::uint32_t>(value.data[1]) << 8 |
             static_cast<std::uint32_t>(value.data[2]) << 16 | static_cast<std::uint32_t>(value.data[3]) << 24;
    return true;
}

bool RegistryKey::WriteString(const Types::String& name, const Types::String& text) const
{
    const int length = text.Length();
    std::vector<std::uint8_t> bytes(2 * (static_cast<std::size_t>(length) + 1), 0);
    const char16_t* units = text.Text();
    for (int index = 0; index < length; ++index)
    {
        bytes[2 * index] = static_cast<std::uint8_t>(units[index]);
        bytes[2 * index + 1] = static_cast<std::uint8_t>(units[index] >> 8);
    }
    return Platform::Settings::WriteValue(HiveOf(perUser), path.ToUtf8String(), name.ToUtf8String(),
                                          Platform::Settings::ValueKind::String, bytes.data(), bytes.size());
}

bool RegistryKey::WriteBinary(const Types::String& name, const void* data, std::uint32_t size) const
{
    return Platform::Settings::WriteValue(HiveOf(perUser), path.ToUtf8String(), name.ToUtf8String(),
                                          Platform::Settings::ValueKind::Binary, data, size);
}

bool RegistryKey::DeleteValue(const Types::String& name) const
{
    return Platform::Settings::DeleteValue(HiveOf(perUser), path.ToUtf8String(), name.ToUtf8String());
}

} // namespace Core
