// Outside text made safe to print: control characters and bytes that are no UTF-8 come out escaped, everything
// else as it was.

#include "Core/Types/PrintableText.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using Core::Types::PrintableText;

TEST(PrintableText, ControlCharactersAndBrokenBytesAreEscaped)
{
    struct Case
    {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"Arena \\ Hall", "Arena \\ Hall"},
        {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
        {std::string("\0\x01\x1b[2J\x7f", 7), "\\x00\\x01\\x1B[2J\\x7F"},
        // C1 controls (U+0080 to U+009F) in their UTF-8 form; U+00A0 and after stay.
        {"\xC2\x80\xC2\x9B\xC2\xA0", "\\u{80}\\u{9B}\xC2\xA0"},
        {"B\xC3\xBChne \xE2\x80\x94 \xF0\x9F\x8E\xAD", "B\xC3\xBChne \xE2\x80\x94 \xF0\x9F\x8E\xAD"},
        // No UTF-8: a lone continuation byte, a cut sequence, overlong forms, an encoded surrogate, beyond U+10FFFF.
        {"\x80x", "\\x80x"},
        {"\xE2\x80", "\\xE2\\x80"},
        {"\xC0\xAF", "\\xC0\\xAF"},
        {"\xE0\x80\xAF", "\\xE0\\x80\\xAF"},
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"\xFF", "\\xFF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrintableText(c.in), c.out) << c.out;
}

TEST(PrintableText, ATextOfTheProgramKeepsItsCharacters)
{
    const Core::Types::String name(u"Wash\u001B[31m \u00FC \U0001F3AD");
    EXPECT_EQ(PrintableText(name).ToUtf8String(), "Wash\\x1B[31m \xC3\xBC \xF0\x9F\x8E\xAD");
}

} // namespace
