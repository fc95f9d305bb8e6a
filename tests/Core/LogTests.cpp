#include "Core/Log.h"

#include "Platform/System/Time.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace
{
using Core::Log;
using Core::Types::String;

std::uint32_t fakeNow = 0;
std::uint32_t FakeClock()
{
    return fakeNow;
}

class LogFile : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder.Path().empty());
        // Every test starts far from the previous one's window, so the process-wide window never carries over.
        static std::uint32_t region = 0;
        region += 1000000;
        t0 = region;
        fakeNow = t0;
        Core::SetLogClock(&FakeClock);
        ASSERT_TRUE(Core::OpenLogFile(String::FromUtf8(path)));
        Core::SetLogEnabled(true);
    }
    void TearDown() override
    {
        Core::SetLogEnabled(false);
        Core::SetLogSink(nullptr);
        Core::CloseLogFile();
        Core::SetLogClock(nullptr);
    }

    std::string Contents()
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        const std::string text = Contents();
        std::size_t start = 0;
        for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
        return lines;
    }

    static void Info(int number)
    {
        Log(Core::LogInformation, String(u"Test::Flood"), String(u"line {0}").Format(number));
    }

    TestSupport::TemporaryFolder folder;
    std::string path = folder / "showdeck.log";
    std::uint32_t t0 = 0;
};

TEST_F(LogFile, LineFormatByLevel)
{
    const Platform::System::LocalTime before = Platform::System::GetLocalTime();
    const struct
    {
        std::uint32_t level;
        const char* prefix;
    } cases[] = {{0, "[i "}, {1, "[  "}, {2, "[  "}, {3, "[  "}, {4, "[  "}, {5, "[E "}, {77, "[  "}};
    for (const auto& c : cases)
        Log(c.level, String(u"Communication::Base::Manager::Create"), String(u"Provider {0} failed").Format(c.level));
    Log(0, String(), String()); // null texts leave the separators
    Log(0, String(u"Source"), String::FromUtf8("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"));

    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), std::size(cases) + 2);
    for (std::size_t index = 0; index < std::size(cases); ++index)
    {
        const std::string& line = lines[index];
        ASSERT_GE(line.size(), 22u) << line;
        EXPECT_EQ(line.substr(0, 3), cases[index].prefix);
        // "yyyy-mm-dd hh:mm:ss" with every field zero-padded
        const std::string stamp = line.substr(3, 19);
        for (std::size_t at = 0; at < stamp.size(); ++at)
        {
            const char expected = at == 4 || at == 7 ? '-' : at == 10 ? ' ' : at == 13 || at == 16 ? ':' : '0';
            if (expected == '0')
                EXPECT_TRUE(stamp[at] >= '0' && stamp[at] <= '9') << line;
            else
                EXPECT_EQ(stamp[at], expected) << line;
        }
        EXPECT_EQ(std::stoi(stamp.substr(0, 4)), before.year);
        EXPECT_EQ(line.substr(22), "] Communication::Base::Manager::Create : Provider " +
                                       std::to_string(cases[index].level) + " failed");
    }
    EXPECT_EQ(lines[std::size(cases)].substr(22), "]  : ");
    EXPECT_EQ(lines[std::size(cases) + 1].substr(22), "] Source : \xC3\xA9t\xC3\xA9 \xE2\x82\xAC");
}

TEST_F(LogFile, TimeStampIsTheLocalTimeZeroPadded)
{
    const Platform::System::LocalTime before = Platform::System::GetLocalTime();
    Log(0, String(u"S"), String(u"M"));
    const Platform::System::LocalTime after = Platform::System::GetLocalTime();
    auto format = [](const Platform::System::LocalTime& t) {
        char text[32];
        std::snprintf(text, sizeof text, "[i %04d-%02d-%02d %02d:%02d:%02d] S : M", t.year, t.month, t.day, t.hour,
                      t.minute, t.second);
        return std::string(text);
    };
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0] == format(before) || lines[0] == format(after)) << lines[0];
}

TEST_F(LogFile, FloodProtectionCutsABurstAndResumesAfterTheWindow)
{
    for (int number = 1; number <= 35; ++number)
    {
        fakeNow = t0 + static_cast<std::uint32_t>(number) / 4; // 35 lines within 10 ms
        Info(number);
    }
    Log(Core::LogDump, String(u"Dump"), String(u"still written"));
    fakeNow = t0 + 29;
    Info(36); // 29 ms after the window's first line: still cut off
    fakeNow = t0 + 30;
    Info(37); // 30 ms after it: a new window
    Info(38);

    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 30u + 1 + 1 + 2);
    for (int index = 0; index < 30; ++index)
        EXPECT_EQ(lines[index].substr(22), "] Test::Flood : line " + std::to_string(index + 1));
    EXPECT_EQ(lines[30], "[>-< Log output prevented by flood protection]");
    EXPECT_EQ(lines[31].substr(0, 3), "[  ");
    EXPECT_EQ(lines[31].substr(22), "] Dump : still written");
    EXPECT_EQ(lines[32].substr(22), "] Test::Flood : line 37");
    EXPECT_EQ(lines[33].substr(22), "] Test::Flood : line 38");
}

TEST_F(LogFile, SteadyStreamIsWrittenAgainInEveryWindow)
{
    // One line per millisecond for 95 ms, never a pause: each 30 ms window writes 30 lines and nothing is
    // suppressed for good.
    for (std::uint32_t ms = 0; ms < 95; ++ms)
    {
        fakeNow = t0 + ms;
        Info(static_cast<int>(ms));
    }
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 95u);
    EXPECT_EQ(lines.back().substr(22), "] Test::Flood : line 94");
}

TEST_F(LogFile, DumpLinesInAFloodedWindowAreWrittenAndNotCounted)
{
    for (int number = 0; number < 29; ++number)
        Info(number);
    for (int number = 0; number < 10; ++number)
        Log(Core::LogDump, String(u"Dump"), String(u"d"));
    Info(29); // the 30th counted line
    Info(30); // cut off: flood line
    Log(Core::LogDump, String(u"Dump"), String(u"after"));
    Info(31); // dropped
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 29u + 10 + 1 + 1 + 1);
    EXPECT_EQ(lines[39].substr(22), "] Test::Flood : line 29");
    EXPECT_EQ(lines[40], "[>-< Log output prevented by flood protection]");
    EXPECT_EQ(lines[41].substr(22), "] Dump : after");
}

TEST_F(LogFile, WindowSurvivesTheClockWrapping)
{
    fakeNow = 0xFFFFFFF0u;
    for (int number = 0; number < 31; ++number)
        Info(number);
    fakeNow = 0x0000000Du; // 29 ms later across the wrap: same window
    Info(100);
    fakeNow = 0x0000000Eu; // 30 ms later
    Info(101);
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 32u);
    EXPECT_EQ(lines[30], "[>-< Log output prevented by flood protection]");
    EXPECT_EQ(lines[31].substr(22), "] Test::Flood : line 101");
}

TEST_F(LogFile, DisabledLogWritesNothingAnywhere)
{
    struct Recorder : Core::LogSink
    {
        void Write(std::uint32_t, String, String) override { ++calls; }
        int calls = 0;
    } recorder;
    Core::SetLogEnabled(false);
    for (std::uint32_t level : {0u, 1u, 2u, 5u})
        Log(level, String(u"S"), String(u"M"));
    Core::SetLogSink(&recorder);
    Log(0, String(u"S"), String(u"M"));
    EXPECT_EQ(recorder.calls, 0);
    EXPECT_EQ(Contents(), "");
}

TEST_F(LogFile, SinkTakesEveryLineUnformattedAndUnlimited)
{
    struct Recorder : Core::LogSink
    {
        void Write(std::uint32_t level, String source, String message) override
        {
            std::lock_guard<std::mutex> guard(mutex);
            seen.push_back(std::to_string(level) + "|" + source.ToUtf8String() + "|" + message.ToUtf8String());
        }
        std::mutex mutex;
        std::vector<std::string> seen;
    } recorder;
    Core::SetLogSink(&recorder);
    for (int number = 0; number < 40; ++number)
        Log(5, String(u"Src"), String(u"m{0}").Format(number));
    ASSERT_EQ(recorder.seen.size(), 40u);
    EXPECT_EQ(recorder.seen[39], "5|Src|m39");
    EXPECT_EQ(Contents(), ""); // nothing reached the file
}

} // namespace
