/*
 * Formats a table of system times and compares the text. The fourth field is the day, the third
 * does not appear, and 65535 prints in full instead of being cut.
 */
#include "Core/FormatDate.h"

#include <gtest/gtest.h>

TEST(FormatDateTests, YearMonthAndDayAreZeroPaddedAndTheTimeIsLeftOut)
{
    struct Case
    {
        Core::SystemTime date;
        const char* text;
    };
    const Case cases[] = {
        {{2021, 3, 0, 7, 23, 59, 58, 999}, "2021-03-07"},
        {{1999, 12, 5, 31, 0, 0, 0, 0}, "1999-12-31"},
        {{987, 1, 0, 2, 0, 0, 0, 0}, "0987-01-02"},
        {{0, 0, 0, 0, 0, 0, 0, 0}, "0000-00-00"},
        {{65535, 65535, 0, 65535, 0, 0, 0, 0}, "65535-65535-65535"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(Core::FormatDate(test.date).ToUtf8String(), test.text);
}
