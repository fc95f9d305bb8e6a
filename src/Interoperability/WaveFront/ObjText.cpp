/*
 * Cuts model statements into tokens and turns tokens into numbers, indices and verdicts on file
 * names. Nothing is remembered between calls except a C locale object made on first need.
 * Malformed text raises no error: the number readers take the longest prefix that fits and fall
 * back to 0. Tokens are views, so the text of the line must outlive them.
 */
#include "Interoperability/WaveFront/ObjText.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace Interoperability::WaveFront::ObjText
{

namespace
{

bool IsWhiteSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

std::size_t SkipWhiteSpace(std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsWhiteSpace(text[i]))
        ++i;
    return i;
}

// strtod in the C locale, whatever locale the program runs in: used only for values that std::from_chars
// reports out of range, so that they overflow to infinity and underflow to zero as strtod does.
double ConvertOutOfRange(const char* text)
{
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    return c ? strtod_l(text, nullptr, c) : 0.0;
}

} // namespace

void SplitTokens(std::u16string_view line, bool quoted, std::vector<std::u16string_view>& tokens)
{
    tokens.clear();
    const std::size_t end = line.size();
    std::size_t position = 0;
    while (position < end)
    {
        // Skipping here makes a run of spaces one separator. If the run reaches the end, an empty
        // token is still added: an "a" followed by two spaces uses up the first space with the
        // token, and the second enters the loop again and yields "".
        while (position < end && line[position] == u' ')
            ++position;
        std::size_t start = position;
        std::size_t stop;
        if (quoted && position < end && line[position] == u'"')
        {
            // For the line "a b" c with its quotes, start is 1 and stop is 4; position moves past
            // the closing quote to 5, then past the space to 6, where c begins.
            start = position + 1;
            stop = line.find(u'"', start);
            if (stop == std::u16string_view::npos)
                stop = end;
            position = stop;
            if (position != end)
                ++position; // the closing quote
        }
        else
        {
            stop = line.find(u' ', start);
            if (stop == std::u16string_view::npos)
                stop = end;
            position = stop;
        }
        if (position != end)
            ++position; // the separator
        tokens.push_back(line.substr(start, stop - start));
    }
}

double ReadNumber(std::u16string_view text)
{
    std::size_t i = SkipWhiteSpace(text);
    bool negative = false;
    // The sign is taken off here because std::from_chars does not accept a leading '+'; it is put
    // back on the result at the end.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    const std::size_t mantissa = i;
    bool point = false;
    std::size_t digits = 0;
    for (; i < text.size(); ++i)
    {
        if (IsDigit(text[i]))
            ++digits;
        else if (text[i] == u'.' && !point)
            point = true;
        else
            break;
    }
    if (digits == 0)
        return 0.0;
    std::size_t stop = i;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E'))
    {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        // The exponent counts only when a digit follows it. In "2e+" stop stays before the e, and
        // the result is 2.
        if (j < text.size() && IsDigit(text[j]))
        {
            while (j < text.size() && IsDigit(text[j]))
                ++j;
            stop = j;
        }
    }
    // Every character of the number is 7-bit here, so narrowing each unit is exact.
    char small[64];
    std::string large;
    const std::size_t length = stop - mantissa;
    char* ascii = small;
    // The extra byte is for the terminator that strtod_l needs, so numbers of up to 63 characters
    // stay in the stack buffer.
    if (length + 1 > sizeof small)
    {
        large.resize(length + 1);
        ascii = large.data();
    }
    for (std::size_t k = 0; k < length; ++k)
        ascii[k] = static_cast<char>(text[mantissa + k]);
    ascii[length] = '\0';
    double value = 0.0;
    const auto result = std::from_chars(ascii, ascii + length, value, std::chars_format::general);
    // std::from_chars leaves value untouched when the number is out of range, so without this
    // second conversion 1e999 would come back as 0 instead of infinity.
    if (result.ec == std::errc::result_out_of_range)
        value = ConvertOutOfRange(ascii);
    return negative ? -value : value;
}

std::int32_t ReadIndex(std::u16string_view text)
{
    std::size_t i = SkipWhiteSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    std::int64_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
    {
        value = value * 10 + (text[i] - u'0');
        // Capping after each digit keeps the next step at no more than ten times 2^32 plus 9, far
        // inside 64 bits, however many digits follow.
        if (value > std::int64_t(1) << 32)
            value = std::int64_t(1) << 32; // stays beyond the range without overflowing
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

bool IsConfinedName(std::u16string_view name)
{
    if (name.empty() || name[0] == u'/' || name[0] == u'\\')
        return false;
    if (name.size() >= 2 && name[1] == u':')
        return false; // a drive letter
    std::size_t start = 0;
    // Whole parts are compared, so "a..b" passes while "a/../b" fails at its second part (start 2,
    // stop 4). When no separator is left, stop is the length and start then passes it, which ends
    // the loop.
    while (start <= name.size())
    {
        std::size_t stop = name.find_first_of(u"/\\", start);
        if (stop == std::u16string_view::npos)
            stop = name.size();
        if (name.substr(start, stop - start) == u"..")
            return false;
        start = stop + 1;
    }
    return true;
}

} // namespace Interoperability::WaveFront::ObjText
