#pragma once
// 128-bit identifier of project items, fixture types and universes, in the Windows identifier layout. Its
// canonical byte form (Data1, Data2 and Data3 most significant byte first, then Data4 as it is) is the one that
// streams and block trees store, that hashes read and that name-based identifiers are built from.
#include <array>
#include <cstddef>
#include <cstdint>

#include "Core/Types/String.h"

namespace Core::Types
{

class Uuid
{
public:
    using Bytes = std::array<std::uint8_t, 16>;

    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};

    // The nil identifier (all zero).
    constexpr Uuid() = default;
    constexpr Uuid(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3, std::uint8_t b0, std::uint8_t b1,
                   std::uint8_t b2, std::uint8_t b3, std::uint8_t b4, std::uint8_t b5, std::uint8_t b6, std::uint8_t b7)
        : Data1(data1), Data2(data2), Data3(data3), Data4{b0, b1, b2, b3, b4, b5, b6, b7}
    {
    }

    static constexpr Uuid Nil() { return Uuid(); }
    // A new random identifier (version 4, variant bits 10).
    static Uuid Create();

    // From / to the 16 canonical bytes.
    static Uuid FromBytes(const std::uint8_t* canonical);
    Bytes ToBytes() const;

    // Parses 32 hexadecimal digits (either case) in the dashed 8-4-4-4-12 form, without braces. Any other text
    // gives the nil identifier.
    static Uuid FromText(const char16_t* text, std::size_t length);
    // The same for a string; a null string gives the nil identifier.
    static Uuid FromString(const String& text);
    // The standard text form: lower-case digits, dashed 8-4-4-4-12, without braces.
    String ToString() const;

    // The name-based identifier of version 5: SHA-1 over the namespace's canonical bytes followed by the name.
    static Uuid FromName(const Uuid& nameSpace, const void* name, std::size_t length);
    // The same with the 4 bytes of the number, least significant first, as the name.
    static Uuid FromName(const Uuid& nameSpace, std::uint32_t number);

    bool IsNil() const;

    // All 16 bytes equal.
    friend bool operator==(const Uuid& a, const Uuid& b);
    // -1, 0 or 1 by the canonical bytes.
    static int Compare(const Uuid& a, const Uuid& b);
};

static_assert(sizeof(Uuid) == 16, "the identifier keeps the 16-byte Windows layout");

} // namespace Core::Types
