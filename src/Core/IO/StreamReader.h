#pragma once

#include "Core/Destructable.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"

#include <cstdint>
#include <cstring>

namespace Core::IO
{

// An input of bytes delivered in order, with a count of bytes consumed and a sticky failure flag in place of
// exceptions: callers read a whole record and test HasFailed once. Sizes, counts and positions are 32-bit;
// values are little-endian. A null buffer in Read and ReadExactly skips the bytes.
//
// The typed and text reads are written once here, on top of the read window below. Where a text meets the end
// of the data the two kinds of reader differ, as their window does:
// - a reader that refills its window from a source (the buffered readers) fails a line read when no whole
//   character is left, also ends a line at a 0 character, and takes an 8-bit C string that runs to the end of the
//   data as null without failing;
// - a reader whose window holds all its data (the memory reader) gives null without failing for such a line,
//   ends a line's text at a 0 character but the line at its terminator, and fails on an 8-bit C string or a
//   counted string that runs past the end, without moving.
// Both fail on a 16-bit C string without terminator.
class StreamReader : public Core::Destructable
{
public:
    // GetRemaining of a source that cannot tell how much is left.
    static constexpr std::uint32_t UnknownRemaining = 0xFFFFFFFF;

    // Bytes consumed so far, skipped bytes included.
    virtual std::uint32_t GetPosition() = 0;
    // Bytes still to come: exact, or UnknownRemaining when the source cannot tell. 0 means the end.
    virtual std::uint32_t GetRemaining() = 0;
    virtual bool HasFailed() { return failed; }
    // Moves to offset (from the start when absolute, else from the position). Which moves are possible depends on
    // the reader; an impossible one sets the failure flag.
    virtual void Seek(std::int32_t offset, bool absolute) = 0;

    // u32 count, then count - 1 bytes of UTF-8: count 0 is the null string, 1 the empty one.
    virtual Core::Types::String ReadString();
    // 8-bit text up to a NUL byte, each byte one character (Latin-1).
    virtual Core::Types::String ReadLatin1CString();
    // 8-bit line (Latin-1) ended by LF, CR or CR LF.
    virtual Core::Types::String ReadLatin1Line();
    // UTF-16LE units up to a 0 unit, copied unchanged.
    virtual Core::Types::String ReadWideCString();
    // UTF-16LE line, units copied unchanged.
    virtual Core::Types::String ReadWideLine();
    // UTF-8 text up to a NUL byte.
    virtual Core::Types::String ReadUtf8CString();
    // UTF-8 line.
    virtual Core::Types::String ReadUtf8Line();
    // UTF-16LE line, decoded (characters beyond the 16-bit range become U+FFFD).
    virtual Core::Types::String ReadUtf16Line();

    // Reads exactly count bytes, or sets the failure flag.
    virtual void ReadExactly(void* buffer, std::uint32_t count) = 0;
    // Reads up to count bytes and returns how many came.
    virtual std::uint32_t Read(void* buffer, std::uint32_t count) = 0;

    // Little-endian values read with ReadExactly; 0 when the bytes could not be read. Readers that hold their
    // bytes in memory serve these straight from the read window below, without a virtual call.
    std::uint32_t ReadUInt32()
    {
        if (readEnd - readNext >= 4)
        {
            std::uint32_t value;
            std::memcpy(&value, readNext, 4);
            readNext += 4;
            return value;
        }
        return ReadUInt32Slowly();
    }
    std::int32_t ReadInt32() { return static_cast<std::int32_t>(ReadUInt32()); }
    std::uint16_t ReadUInt16()
    {
        if (readEnd - readNext >= 2)
        {
            std::uint16_t value;
            std::memcpy(&value, readNext, 2);
            readNext += 2;
            return value;
        }
        return ReadUInt16Slowly();
    }
    std::uint8_t ReadUInt8()
    {
        if (readEnd != readNext)
        {
            return *readNext++;
        }
        return ReadUInt8Slowly();
    }
    float ReadFloat()
    {
        std::uint32_t bits = ReadUInt32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // count little-endian floats into values, as count ReadFloat calls would: from the read window in one copy
    // when it holds them all, else one by one (each 0 once the bytes run out).
    void ReadFloats(float* values, std::uint32_t count)
    {
        const std::size_t bytes = std::size_t(count) * sizeof(float);
        if (std::size_t(readEnd - readNext) >= bytes)
        {
            std::memcpy(values, readNext, bytes);
            readNext += bytes;
            return;
        }
        for (std::uint32_t i = 0; i < count; ++i)
            values[i] = ReadFloat();
    }
    // 16 bytes with Data1, Data2 and Data3 most significant byte first, then Data4; the nil identifier when the
    // reader has failed.
    Core::Types::Uuid ReadGuid();

protected:
    // wholeWindow: the read window holds all the data there is (see the text reads above).
    explicit StreamReader(bool wholeWindow) : wholeWindow(wholeWindow) {}

    // Makes at least count bytes available in the read window, keeping those it holds; false when the data ends
    // first, the reader has failed or the window cannot hold that many.
    virtual bool Refill(std::uint32_t count) = 0;

    // Sets the sticky failure flag; the read window closes with it.
    void Fail()
    {
        failed = true;
        readEnd = readNext;
    }
    std::uint32_t Held() const { return static_cast<std::uint32_t>(readEnd - readNext); }

    // The read window: bytes from readNext up to readEnd may be taken by the reads directly, each taken byte
    // counting as consumed. The reader keeps its position in step with readNext.
    const std::uint8_t* readNext = nullptr;
    const std::uint8_t* readEnd = nullptr;
    bool failed = false;

private:
    enum class Text
    {
        Latin1,
        Utf8,
        WideUnchanged,
        Utf16Decoded
    };

    std::uint32_t ReadUInt32Slowly();
    std::uint16_t ReadUInt16Slowly();
    std::uint8_t ReadUInt8Slowly();
    Core::Types::String ReadCString(std::uint32_t width, Text text);
    Core::Types::String ReadLine(std::uint32_t width, Text text);
    static Core::Types::String MakeText(const std::uint8_t* bytes, std::uint32_t size, Text text);
    // A length-prefixed UTF-8 text that lies in the read window, shared with the same text read a little before.
    Core::Types::String DecodeRecurringText(const std::uint8_t* bytes, std::uint32_t size);

    const bool wholeWindow;

    // The short texts decoded last, by their bytes. A file repeats a few short texts on record after record (a
    // make, a name, a unit on every object of a rig); a text read again shares the buffer of the one before
    // instead of taking a block of its own, which saves a large project thousands of allocations and their
    // memory. Texts are never changed in place, so sharing cannot be seen.
    static constexpr std::uint32_t RecurringTextBytes = 24;
    static constexpr std::uint32_t RecurringTextCount = 8;
    struct RecurringText
    {
        std::uint32_t size = 0;
        std::uint8_t bytes[RecurringTextBytes] = {};
        Core::Types::String text;
    };
    RecurringText recurringTexts[RecurringTextCount];
};

} // namespace Core::IO
