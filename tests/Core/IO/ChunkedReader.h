#pragma once

// A buffered reader over bytes in memory whose source hands out at most a given number of bytes per call and
// may hide how much is left, so that tests reach the buffer's refill and end-of-data paths.

#include "Core/IO/BufferedStreamReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace CoreIOTests
{

class ChunkedReader : public Core::IO::BufferedStreamReader
{
public:
    ChunkedReader(std::vector<std::uint8_t> bytes, std::uint32_t piece = 0xFFFFFFFF, bool tellsRemaining = true)
        : bytes(std::move(bytes)), piece(piece), tellsRemaining(tellsRemaining)
    {
    }

    // How many times the source was asked for bytes, and the largest request.
    int rawCalls = 0;
    std::uint32_t largestRequest = 0;

protected:
    std::uint32_t GetRawRemaining() override
    {
        return tellsRemaining ? static_cast<std::uint32_t>(bytes.size() - at) : UnknownRemaining;
    }
    std::uint32_t ReadRaw(void* buffer, std::uint32_t count) override
    {
        ++rawCalls;
        largestRequest = count > largestRequest ? count : largestRequest;
        std::size_t take = std::min<std::size_t>({count, piece, bytes.size() - at});
        if (take == 0)
        {
            return 0;
        }
        std::memcpy(buffer, bytes.data() + at, take);
        at += take;
        return static_cast<std::uint32_t>(take);
    }

private:
    std::vector<std::uint8_t> bytes;
    std::size_t at = 0;
    std::uint32_t piece;
    bool tellsRemaining;
};

} // namespace CoreIOTests
