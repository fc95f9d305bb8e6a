#include "Platform/System/Utf8.h"

#include <gtest/gtest.h>

#include <string>

using Platform::System::AppendUtf8;
using Platform::System::Utf8Length;

TEST(Utf8, EachCodePointTakesTheBytesOfItsRange)
{
    // The first and last code point of every length, against their encodings written out by hand.
    struct Case
    {
        char32_t point;
        std::string bytes;
    };
    const Case cases[] = {
        {0x24, "\x24"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xFFFD, "\xEF\xBF\xBD"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F3AD, "\xF0\x9F\x8E\xAD"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const Case& c : cases)
    {
        std::string text = "<";
        AppendUtf8(text, c.point);
        EXPECT_EQ(text, "<" + c.bytes) << std::hex << static_cast<unsigned>(c.point);
        EXPECT_EQ(Utf8Length(c.point), static_cast<int>(c.bytes.size())) << std::hex << static_cast<unsigned>(c.point);
    }
    // A surrogate is encoded as the value it is (what the stream writers store); replacing it is the caller's
    // choice.
    std::string surrogate;
    AppendUtf8(surrogate, 0xD83D);
    EXPECT_EQ(surrogate, "\xED\xA0\xBD");
}
