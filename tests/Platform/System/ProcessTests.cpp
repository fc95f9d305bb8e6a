#include "Platform/System/Process.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{
using namespace Platform::System;

TEST(Process, ProgramPathIsThisTestProgram)
{
    const std::string path = GetProgramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "platform_tests");
}

TEST(Process, ProcessorCountAndVersionAreAnswered)
{
    EXPECT_GE(GetProcessorCount(), 1u);
    std::uint16_t major = 0, minor = 0, build = 0;
    ASSERT_TRUE(GetSystemVersion(major, minor, build));
    EXPECT_GE(major, 2u); // every kernel this runs on is 2.x or later
    EXPECT_EQ(GetSystemVersionText().rfind("Linux ", 0), 0u);
}

TEST(Process, MachineSerialNumberFromTheMachineIdText)
{
    struct Case
    {
        const char* text;
        std::uint32_t serial;
    } cases[] = {
        {"0123abcd4567ef890123abcd4567ef89\n", 0x0123ABCDu},
        {"FFFFFFFF", 0xFFFFFFFFu},
        {"DeadBeef00", 0xDEADBEEFu},
        {"0123abc", 0},      // too short
        {"0123abgd4567", 0}, // not hexadecimal
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseMachineSerialNumber(c.text), c.serial) << c.text;
}

TEST(Process, MachineSerialNumberComesFromTheMachineIdFile)
{
    std::ifstream file("/etc/machine-id");
    if (!file)
        GTEST_SKIP() << "no /etc/machine-id on this machine";
    std::string text((std::istreambuf_iterator<char>(file)), {});
    const std::uint32_t expected = ParseMachineSerialNumber(text);
    if (expected == 0)
        GTEST_SKIP() << "/etc/machine-id holds no id";
    EXPECT_EQ(GetMachineSerialNumber(), expected);
}

} // namespace
