#pragma once

// UTF-8 encoding of one code point: the one encoder behind every conversion of text to UTF-8 (strings, stream
// writers, the controls, the HTML reader, locale texts). It encodes the value it is given; what a conversion does
// with values UTF-8 does not allow (surrogates, 0, values past U+10FFFF) is the conversion's own decision, made
// before it calls this.

#include <string>

namespace Platform::System
{

// How many bytes the code point takes: 1 below 0x80, 2 below 0x800, 3 below 0x10000, else 4.
constexpr int Utf8Length(char32_t point)
{
    return point < 0x80 ? 1 : point < 0x800 ? 2 : point < 0x10000 ? 3 : 4;
}

// Writes the code point's bytes to out (room for 4) and returns how many were written.
constexpr int EncodeUtf8(char32_t point, char* out)
{
    const int length = Utf8Length(point);
    switch (length)
    {
    case 1:
        out[0] = static_cast<char>(point);
        break;
    case 2:
        out[0] = static_cast<char>(0xC0 | (point >> 6));
        out[1] = static_cast<char>(0x80 | (point & 0x3F));
        break;
    case 3:
        out[0] = static_cast<char>(0xE0 | (point >> 12));
        out[1] = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (point & 0x3F));
        break;
    default:
        out[0] = static_cast<char>(0xF0 | (point >> 18));
        out[1] = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out[2] = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out[3] = static_cast<char>(0x80 | (point & 0x3F));
        break;
    }
    return length;
}

// Appends the code point's bytes to the text.
inline void AppendUtf8(std::string& text, char32_t point)
{
    char bytes[4] = {};
    text.append(bytes, static_cast<std::size_t>(EncodeUtf8(point, bytes)));
}

} // namespace Platform::System
