/*
 * Turns numbers, text, identifiers and raw blocks into the little-endian bytes of a test file. The
 * writer methods append to one growing block and return the writer, so a chain of calls lays out
 * the fields in call order, with no padding or alignment between them. Wide text passes through
 * Utf8ToUtf16 and identifiers through GuidBytes before their bytes are appended. A finished block
 * can then be compressed with ZlibCompress and stored with WriteFile.
 */
#include "testfiles/Bytes.h"

#include <cstring>
#include <fstream>
#include <zlib.h>

namespace TestFiles
{

ByteWriter& ByteWriter::U8(std::uint8_t value)
{
    bytes.push_back(value);
    return *this;
}

ByteWriter& ByteWriter::U16(std::uint16_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    return *this;
}

ByteWriter& ByteWriter::U32(std::uint32_t value)
{
    // Shifting puts the lowest byte first whatever the host's own byte order: 0x12345678 is
    // appended as 78 56 34 12.
    for (int shift = 0; shift < 32; shift += 8)
    {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    return *this;
}

ByteWriter& ByteWriter::I32(std::int32_t value)
{
    return U32(static_cast<std::uint32_t>(value));
}

ByteWriter& ByteWriter::F32(float value)
{
    std::uint32_t bits;
    static_assert(sizeof bits == sizeof value);
    // Copies the bit pattern, since a cast would convert the number instead: 1.0f becomes
    // 0x3F800000 and is stored as 00 00 80 3F.
    std::memcpy(&bits, &value, sizeof bits);
    return U32(bits);
}

ByteWriter& ByteWriter::Raw(const void* data, std::size_t size)
{
    const auto* in = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), in, in + size);
    return *this;
}

ByteWriter& ByteWriter::Raw(const Bytes& data)
{
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
}

ByteWriter& ByteWriter::CountedString(const std::optional<std::string>& utf8)
{
    if (!utf8)
    {
        return U32(0);
    }
    U32(static_cast<std::uint32_t>(utf8->size() + 1));
    return Raw(utf8->data(), utf8->size());
}

ByteWriter& ByteWriter::CString(std::string_view text, bool terminated)
{
    Raw(text.data(), text.size());
    if (terminated)
    {
        U8(0);
    }
    return *this;
}

ByteWriter& ByteWriter::WideString(std::string_view utf8, bool terminated)
{
    for (char16_t unit : Utf8ToUtf16(utf8))
    {
        U16(unit);
    }
    if (terminated)
    {
        U16(0);
    }
    return *this;
}

ByteWriter& ByteWriter::Guid(std::string_view text)
{
    // Text that GuidBytes rejects yields an empty block, so nothing is appended and the next field
    // starts where the identifier would have been.
    return Raw(GuidBytes(text));
}

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    std::size_t i = 0;
    while (i < utf8.size())
    {
        auto lead = static_cast<std::uint8_t>(utf8[i]);
        std::uint32_t code;
        std::size_t length;
        if (lead < 0x80)
        {
            code = lead;
            length = 1;
        }
        else if ((lead & 0xE0) == 0xC0)
        {
            code = lead & 0x1F;
            length = 2;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            code = lead & 0x0F;
            length = 3;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            code = lead & 0x07;
            length = 4;
        }
        else
        {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Tested before the loop so that a sequence cut short by the end of the text is not read
        // past that end.
        bool valid = i + length <= utf8.size();
        for (std::size_t k = 1; valid && k < length; ++k)
        {
            auto next = static_cast<std::uint8_t>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            // A continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
            code = (code << 6) | (next & 0x3F);
        }
        if (!valid)
        {
            out.push_back(0xFFFD);
            // Skips the lead byte alone, so an intact character right after a broken sequence
            // survives: C3 41 gives U+FFFD and then 'A'.
            ++i;
            continue;
        }
        i += length;
        if (code >= 0x10000)
        {
            // Beyond 16 bits a code point needs a surrogate pair: U+1F600 leaves 0xF600, whose
            // upper part 0x3D gives D83D and lower ten bits 0x200 give DE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        }
        else
        {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

Bytes GuidBytes(std::string_view text)
{
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
    {
        // The braced form is accepted too; without its braces the 38 characters become the 36
        // checked below.
        text = text.substr(1, 36);
    }
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
    {
        return {};
    }
    Bytes out;
    // Holds the first digit of a pair until the second arrives; -1 means none is waiting. The 32
    // digits pair up evenly, so none is left over.
    int high = -1;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (i == 8 || i == 13 || i == 18 || i == 23)
        {
            continue;
        }
        char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
        {
            digit = c - '0';
        }
        else if (c >= 'a' && c <= 'f')
        {
            digit = c - 'a' + 10;
        }
        else if (c >= 'A' && c <= 'F')
        {
            digit = c - 'A' + 10;
        }
        else
        {
            return {};
        }
        if (high < 0)
        {
            high = digit;
        }
        else
        {
            out.push_back(static_cast<std::uint8_t>(high * 16 + digit));
            high = -1;
        }
    }
    return out;
}

Bytes ZlibCompress(const Bytes& data, int level)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    // On entry size is the room in the buffer, on return the length used, which is why the buffer
    // is trimmed afterwards. A valid zlib stream is never empty, even for empty input, so an empty
    // result means failure.
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level) != Z_OK)
    {
        return {};
    }
    out.resize(size);
    return out;
}

bool WriteFile(const std::string& path, const Bytes& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

} // namespace TestFiles
