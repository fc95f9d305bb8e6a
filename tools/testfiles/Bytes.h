#pragma once

// Byte-level building blocks for writing test files: little-endian values, the string forms of the binary streams,
// identifiers in their canonical byte order, zlib compression and writing the result to disk.
// This code is written from the file formats alone and shares nothing with the program's readers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace TestFiles
{

using Bytes = std::vector<std::uint8_t>;

// Appends values to a byte block in the layout of the program's binary streams (little-endian throughout).
class ByteWriter
{
public:
    ByteWriter& U8(std::uint8_t value);
    ByteWriter& U16(std::uint16_t value);
    ByteWriter& U32(std::uint32_t value);
    ByteWriter& I32(std::int32_t value);
    ByteWriter& F32(float value);
    ByteWriter& Raw(const void* data, std::size_t size);
    ByteWriter& Raw(const Bytes& data);

    // Counted UTF-8: u32 count (byte length + 1), then the bytes without terminator. No text writes count 0,
    // the empty text count 1.
    ByteWriter& CountedString(const std::optional<std::string>& utf8);
    // 8-bit bytes as given, with a NUL byte when terminated.
    ByteWriter& CString(std::string_view bytes, bool terminated = true);
    // UTF-16LE units of the UTF-8 text, with a 0 unit when terminated.
    ByteWriter& WideString(std::string_view utf8, bool terminated = true);
    // The 16 bytes of an identifier given as text ("00112233-4455-6677-8899-AABBCCDDEEFF").
    ByteWriter& Guid(std::string_view text);

    const Bytes& Data() const { return bytes; }
    std::size_t Size() const { return bytes.size(); }

private:
    Bytes bytes;
};

// UTF-16 units of a UTF-8 text; malformed sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);

// The text of the nil identifier.
inline constexpr const char* NilGuid = "00000000-0000-0000-0000-000000000000";

// The canonical 16 bytes of an identifier text: the 32 hexadecimal digits in the order written (Data1, Data2 and
// Data3 most significant byte first, then Data4). Empty when the text is not an identifier.
Bytes GuidBytes(std::string_view text);

// The bytes compressed as one zlib stream (two-byte header, deflate data, Adler-32 trailer).
Bytes ZlibCompress(const Bytes& data, int level = 6);

// Writes the bytes to a new or truncated file; false when that failed.
bool WriteFile(const std::string& path, const Bytes& data);

} // namespace TestFiles
