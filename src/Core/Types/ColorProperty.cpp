#include "Core/Types/ColorProperty.h"

#include "Core/RegistryKey.h"

namespace Core::Types
{

ColorProperty::ColorProperty(const String& name, const Color& colour) : Property(name, nullptr, false), colour(colour)
{
}

Color ColorProperty::GetValue() const
{
    return colour;
}

bool ColorProperty::WriteSetting(const RegistryKey& key, const String& valueName) const
{
    const std::uint8_t bytes[4] = {colour.red, colour.green, colour.blue, colour.alpha};
    return key.WriteBinary(valueName, bytes, 4);
}

bool ColorProperty::ReadSetting(const RegistryKey& key, const String& valueName)
{
    std::uint32_t stored = 0;
    if (!key.ReadInteger(valueName, stored))
        return false;
    // ReadInteger gives the first byte as the least significant one.
    colour = Color(static_cast<std::uint8_t>(stored), static_cast<std::uint8_t>(stored >> 8),
                   static_cast<std::uint8_t>(stored >> 16), static_cast<std::uint8_t>(stored >> 24));
    return true;
}

bool ColorProperty::Save(IO::StreamingContext&, IO::BlockTree* node)
{
    const std::uint8_t bytes[4] = {colour.red, colour.green, colour.blue, colour.alpha};
    return node != nullptr && node->SetData(bytes, 4);
}

bool ColorProperty::Load(IO::StreamingContext&, IO::BlockTree* node)
{
    if (node == nullptr || node->GetSize() != 4)
        return false;
    const std::uint8_t* bytes = node->GetData();
    colour = Color(bytes[0], bytes[1], bytes[2], bytes[3]);
    return true;
}

} // namespace Core::Types
