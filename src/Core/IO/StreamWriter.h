#pragma once

#include "Core/Destructable.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"

#include <cstdint>

namespace Core::IO
{

// An output of bytes with a count of bytes accepted and a sticky failure flag. The typed writes lay their values
// out exactly as the stream reader's typed reads expect them (little-endian).
class StreamWriter : public Core::Destructable
{
public:
    // Bytes accepted so far.
    virtual std::uint32_t GetPosition() = 0;
    virtual bool HasFailed() = 0;
    // Appends count bytes; a failure sets the flag.
    virtual void Write(const void* data, std::uint32_t count) = 0;
    // Hands buffered bytes on to the sink.
    virtual void Flush() = 0;
    // Ends the stream; for plain writers the same as Flush.
    virtual void Close() = 0;

    // u32 count (UTF-8 length + 1), then the UTF-8 bytes without terminator; a null text writes count 0 only.
    void WriteString(const Core::Types::String& text);
    // The UTF-8 bytes, and a NUL byte when terminated; a null text writes nothing.
    void WriteUtf8CString(const Core::Types::String& text, bool terminated);
    // One byte a character (characters above U+00FF as ' '), and a NUL byte when terminated; a null text writes
    // nothing.
    void WriteLatin1CString(const Core::Types::String& text, bool terminated);
    // The UTF-16LE units and a 0 unit; a null text writes nothing.
    void WriteWideCString(const Core::Types::String& text);
    // 16 bytes: Data1, Data2 and Data3 most significant byte first, then Data4 as stored.
    void WriteGuid(const Core::Types::Uuid& identifier);
    // x, y and z as 4-byte floats.
    void WriteVector3f(const float* xyz);
    void WriteVector3f(const Core::Types::Composite::Vector3f& vector);

    // Little-endian plain values.
    void WriteUInt32(std::uint32_t value);
    void WriteInt32(std::int32_t value);
    void WriteUInt16(std::uint16_t value);
    void WriteUInt8(std::uint8_t value);
    void WriteFloat(float value);
};

} // namespace Core::IO
