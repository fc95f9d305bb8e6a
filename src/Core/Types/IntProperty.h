#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/Types/Property.h"

#include <cstdint>

namespace Core
{
class RegistryKey;
}

namespace Core::Types
{

// A whole-number setting, kept within minimum..maximum unless the two are equal.
class IntProperty : public Property, public IO::BlockTree::Streamable
{
public:
    IntProperty(const String& name, std::int32_t value, std::int32_t minimum, std::int32_t maximum,
                PropertyHandler* handler);

    // Stores the value (clamped when minimum and maximum differ) and tells the handlers unless silent.
    virtual void SetValue(std::int32_t value, bool silent);
    virtual std::int32_t GetValue() const;
    // "{0}" filled with the value.
    virtual String GetText() const;
    // Stores the 4 bytes of the value, least significant first.
    virtual bool WriteSetting(const RegistryKey& key, const String& valueName) const;
    // Takes a stored 4-byte value silently (clamped); false (value unchanged) when there is none.
    virtual bool ReadSetting(const RegistryKey& key, const String& valueName);

    // Orders the values as signed numbers.
    int CompareValue(const Property& other) const override;

    // The node's data is the 4-byte value; loading takes exactly 4 bytes, silently.
    bool Save(IO::StreamingContext& context, IO::BlockTree* node) override;
    bool Load(IO::StreamingContext& context, IO::BlockTree* node) override;

    std::int32_t GetMinimum() const { return minimum; }
    std::int32_t GetMaximum() const { return maximum; }

private:
    std::int32_t minimum;
    std::int32_t maximum;
    std::int32_t value;
};

} // namespace Core::Types
