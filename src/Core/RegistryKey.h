#pragma once

#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/String.h"

#include <cstdint>

namespace Core
{

// One key of the program's settings, "Software\{0}\{1}\{2}" from company, product and section (or
// "Software\{0}\{1}" without a section), in the current user's or the machine's store. No handle stays open:
// every operation opens the key, does its work and closes it. Reading never creates a key; writing creates the
// whole path. Every failure is a plain false that leaves the output unchanged.
class RegistryKey
{
public:
    RegistryKey() = default;
    RegistryKey(const Types::String& company, const Types::String& product, std::uint32_t perUser,
                const Types::String& section);

    // The raw bytes of a value of any kind, replacing the buffer's contents; false when the key or value is
    // missing or memory runs out.
    bool ReadValue(const Types::String& name, Types::Collections::ValBuffer<std::uint8_t>& data) const;
    // A string value: at least 2 bytes, an even size and a last UTF-16 unit of 0; the text ends at the first 0.
    bool ReadString(const Types::String& name, Types::String& text) const;
    // A value of exactly 4 bytes, least significant first, whatever its kind.
    bool ReadInteger(const Types::String& name, std::uint32_t& value) const;
    // Writes the text as UTF-16LE with its terminating 0 unit (a null text as the empty one).
    bool WriteString(const Types::String& name, const Types::String& text) const;
    // Writes raw bytes as a binary value.
    bool WriteBinary(const Types::String& name, const void* data, std::uint32_t size) const;
    // Removes a value; true when it is not there afterwards (a missing key or value is no failure).
    bool DeleteValue(const Types::String& name) const;

    Types::String company;
    Types::String product;
    Types::String section;
    std::uint32_t perUser = 1;     // set: the current user's store; clear: the machine's
    std::uint32_t extraAccess = 0; // access flags of the original platform; kept for callers that set them
    Types::String path;            // "Software\..." as built by the constructor or filled in directly
};

} // namespace Core
