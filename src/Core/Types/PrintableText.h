#pragma once

// Text from outside (the bytes of a file, a path, a name read from a project) made safe to print on a terminal or
// in a message: a control character could clear the screen, move the cursor or fake a line of its own. Header
// only, so that the tools that link no library (the generators that run during the build) print paths the same
// way: they use the UTF-8 form, which needs nothing of the library.

#include "Core/Types/String.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Core::Types
{

// The UTF-8 text with every control character shown as an escape: tab, line feed and carriage return as \t, \n
// and \r, the other C0 characters and DEL as \xNN, the C1 characters (U+0080 to U+009F) as \u{NN}. Bytes that are
// no UTF-8 (a cut sequence, an overlong form, an encoded surrogate) are shown as \xNN each. Everything else,
// the backslash included, stays as it is.
inline std::string PrintableText(std::string_view utf8)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size());
    auto escapeByte = [&out](std::uint8_t byte) {
        out += "\\x";
        out += Digits[byte >> 4];
        out += Digits[byte & 0xF];
    };
    std::size_t i = 0;
    while (i < utf8.size())
    {
        const auto lead = static_cast<std::uint8_t>(utf8[i]);
        if (lead < 0x80)
        {
            if (lead == '\t')
                out += "\\t";
            else if (lead == '\n')
                out += "\\n";
            else if (lead == '\r')
                out += "\\r";
            else if (lead < 0x20 || lead == 0x7F)
                escapeByte(lead);
            else
                out += static_cast<char>(lead);
            ++i;
            continue;
        }
        // The length of the sequence and the smallest code point it may stand for (a smaller one is overlong).
        const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                                   : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                  : 0;
        const std::uint32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        std::uint32_t point = lead & (0x7F >> length);
        bool valid = length != 0 && i + length <= utf8.size();
        for (std::size_t k = 1; valid && k < length; ++k)
        {
            const auto next = static_cast<std::uint8_t>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            point = point << 6 | (next & 0x3F);
        }
        valid = valid && point >= smallest && point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF);
        if (!valid)
        {
            escapeByte(lead);
            ++i;
            continue;
        }
        if (point <= 0x9F)
        {
            out += "\\u{";
            out += Digits[point >> 4];
            out += Digits[point & 0xF];
            out += '}';
        }
        else
            out.append(utf8.substr(i, length));
        i += length;
    }
    return out;
}

// The same for a text of the program (an unpaired surrogate is shown as U+FFFD).
inline String PrintableText(const String& text)
{
    return String::FromUtf8(PrintableText(text.ToUtf8String()));
}

} // namespace Core::Types
