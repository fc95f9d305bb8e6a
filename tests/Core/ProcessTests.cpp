#include "Core/Process.h"

#include "Platform/System/Process.h"

#include <gtest/gtest.h>

namespace
{
using Core::Process;
using Core::Types::String;

TEST(Process, ApplicationDirectoryIsTheProgramFolderUntilOneIsSet)
{
    const String found = Process::GetApplicationDirectory();
    ASSERT_TRUE(found.IsNotNull());
    const std::string text = found.ToUtf8String();
    EXPECT_EQ(text, Platform::System::GetProgramFolder());
    EXPECT_NE(text.back(), '/');
    EXPECT_EQ(Platform::System::GetProgramPath(), text + "/core_tests");

    // A folder set from the command line comes back unchanged, even one that does not exist or is empty.
    for (const char* given : {"/no/such/folder/", "relative\\path", ""})
    {
        Process::SetApplicationDirectory(String::FromUtf8(given));
        const String back = Process::GetApplicationDirectory();
        EXPECT_TRUE(back.IsNotNull()) << given;
        EXPECT_EQ(back.ToUtf8String(), given);
    }
    // Clearing it finds the program folder again.
    Process::SetApplicationDirectory(String());
    EXPECT_EQ(Process::GetApplicationDirectory().ToUtf8String(), text);
}

TEST(Process, FirstObjectIsTheCurrentOneUntilItGoes)
{
    EXPECT_EQ(Process::GetCurrent(), nullptr);
    {
        Process first;
        EXPECT_EQ(Process::GetCurrent(), &first);
        {
            Process second;
            EXPECT_EQ(Process::GetCurrent(), &first);
        }
        EXPECT_EQ(Process::GetCurrent(), &first); // the second did not clear what it never was
    }
    EXPECT_EQ(Process::GetCurrent(), nullptr);
    Process third;
    EXPECT_EQ(Process::GetCurrent(), &third);
}

TEST(Process, SystemFacts)
{
    std::uint16_t major = 0, minor = 0, build = 0;
    ASSERT_TRUE(Process::GetSystemVersion(major, minor, build));
    EXPECT_GE(major, 2u);
    const std::string text = Process::GetSystemVersionText().ToUtf8String();
    EXPECT_NE(text.find(std::to_string(major) + "." + std::to_string(minor)), std::string::npos) << text;
    EXPECT_GE(Process::GetProcessorCount(), 1u);
}

} // namespace
