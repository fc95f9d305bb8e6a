#pragma once

// The input of the fuzz targets that read stored records in both forms: the first byte chooses the file version
// from the target's list, bit 0 of the second the form (block tree when set, else stream); the rest is the record.
// Inputs past 16 MiB are passed over, and every read runs under a read budget of 64 MiB.

#include "Core/IO/ReadBudget.h"

#include <cstddef>
#include <cstdint>

namespace FormFuzzing
{

template <std::size_t N, typename TreeRead, typename StreamRead>
int ReadInEitherForm(const std::uint8_t* data, std::size_t size, const std::uint32_t (&versions)[N], TreeRead tree,
                     StreamRead stream)
{
    if (size < 2 || size > 0x1000000)
        return 0;
    Core::IO::ReadBudget budget(64u << 20);
    Core::IO::ReadBudget::Scope scope(budget);
    const std::uint32_t version = versions[data[0] % N];
    const auto rest = static_cast<std::uint32_t>(size - 2);
    if (data[1] & 1)
        tree(data + 2, rest, version);
    else
        stream(data + 2, rest, version);
    return 0;
}

} // namespace FormFuzzing
