// Drives the stream readers with a script taken from the input: the first bytes choose the operations, the rest
// is the data they read. The memory reader, a buffered reader fed in small pieces and the zlib reader run the
// same script; none may crash, read out of bounds or leak, whatever the bytes.

#include "Core/IO/BufferedStreamReader.h"
#include "Core/IO/InflateStreamReader.h"
#include "Core/IO/MemoryStreamReader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{

// A buffered reader over memory whose source gives at most a few bytes per call, so that every typed read meets
// refills at odd places.
class PieceReader : public Core::IO::BufferedStreamReader
{
public:
    PieceReader(const std::uint8_t* data, std::uint32_t size, std::uint32_t piece, bool tells)
        : data(data), size(size), piece(piece), tells(tells)
    {
    }

protected:
    std::uint32_t GetRawRemaining() override { return tells ? size - at : UnknownRemaining; }
    std::uint32_t ReadRaw(void* buffer, std::uint32_t count) override
    {
        std::uint32_t take = count < piece ? count : piece;
        take = take < size - at ? take : size - at;
        if (take != 0)
        {
            std::memcpy(buffer, data + at, take);
        }
        at += take;
        return take;
    }

private:
    const std::uint8_t* data;
    std::uint32_t size;
    std::uint32_t at = 0;
    std::uint32_t piece;
    bool tells;
};

void Run(Core::IO::StreamReader& reader, const std::uint8_t* script, std::size_t steps)
{
    std::uint8_t scratch[64];
    for (std::size_t i = 0; i < steps; ++i)
    {
        std::uint8_t op = script[i];
        switch (op % 20)
        {
        case 0:
            reader.ReadString();
            break;
        case 1:
            reader.ReadLatin1CString();
            break;
        case 2:
            reader.ReadLatin1Line();
            break;
        case 3:
            reader.ReadWideCString();
            break;
        case 4:
            reader.ReadWideLine();
            break;
        case 5:
            reader.ReadUtf8CString();
            break;
        case 6:
            reader.ReadUtf8Line();
            break;
        case 7:
            reader.ReadUtf16Line();
            break;
        case 8:
            reader.ReadUInt32();
            break;
        case 9:
            reader.ReadGuid();
            break;
        case 10:
            reader.ReadExactly(scratch, op % 64);
            break;
        case 11:
            reader.Read(scratch, op % 64);
            break;
        case 12:
            reader.ReadExactly(nullptr, op * 97u);
            break;
        case 13:
            reader.Seek(static_cast<std::int8_t>(op), false);
            break;
        case 14:
            reader.Seek(op, true);
            break;
        case 15:
            reader.GetRemaining();
            break;
        case 16:
            reader.ReadUInt16();
            break;
        case 17:
            reader.ReadFloat();
            break;
        case 18:
            if (auto* buffered = dynamic_cast<Core::IO::BufferedStreamReader*>(&reader))
            {
                buffered->Peek(scratch, op % 64);
            }
            break;
        default:
            if (auto* memory = dynamic_cast<Core::IO::MemoryStreamReader*>(&reader))
            {
                memory->ReadUtf8Bytes(op % 32);
            }
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || size > 1u << 20)
    {
        return 0;
    }
    // First byte: length of the script; then the script; the rest is the data.
    std::size_t steps = data[0] % 32;
    if (steps + 1 > size)
    {
        steps = size - 1;
    }
    const std::uint8_t* script = data + 1;
    const std::uint8_t* bytes = data + 1 + steps;
    auto count = static_cast<std::uint32_t>(size - 1 - steps);

    Core::IO::MemoryStreamReader memory(bytes, count);
    Run(memory, script, steps);
    PieceReader told(bytes, count, 1 + script[0] % 7, true);
    Run(told, script, steps);
    PieceReader untold(bytes, count, 3, false);
    Run(untold, script, steps);
    Core::IO::MemoryStreamReader source(bytes, count);
    Core::IO::InflateStreamReader inflated(&source);
    Run(inflated, script, steps);
    return 0;
}
