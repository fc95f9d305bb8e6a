#include "Core/AsyncProcess.h"

#include "Core/Thread.h"
#include "Platform/System/Time.h"
#include "Support/TemporaryFolder.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
using Core::AsyncProcess;
using Core::Types::String;

std::unique_ptr<AsyncProcess> Start(const char* program, std::initializer_list<const char*> arguments,
                                    const std::string& folder = "")
{
    std::vector<String> list;
    for (const char* argument : arguments)
        list.push_back(String::FromUtf8(argument));
    return std::unique_ptr<AsyncProcess>(
        AsyncProcess::Create(String::FromUtf8(folder), String::FromUtf8(program), list));
}

std::string ReadText(AsyncProcess& process, std::uint32_t count)
{
    std::string text(count, '\0');
    if (!process.Read(text.data(), count))
        return "<ended>";
    return text;
}

TEST(AsyncProcess, CatEchoesItsInput)
{
    const unsigned threadsBefore = Core::Thread::GetRunningThreadCount();
    auto cat = Start("/bin/cat", {});
    ASSERT_NE(cat, nullptr);
    cat->Write("hello", 5);
    EXPECT_EQ(ReadText(*cat, 5), "hello");

    // More than one pipe piece each way, taken back in exact counts.
    std::string big(3000, '\0');
    for (std::size_t index = 0; index < big.size(); ++index)
        big[index] = static_cast<char>('a' + index % 26);
    cat->Write(big.data(), static_cast<std::uint32_t>(big.size()));
    cat->Write("!", 1);
    EXPECT_EQ(ReadText(*cat, 1000), big.substr(0, 1000));
    EXPECT_EQ(ReadText(*cat, 2001), big.substr(1000) + "!");
    EXPECT_FALSE(cat->HasEnded());
    // The three pipe threads are entered in the running-thread table while the child runs.
    EXPECT_TRUE(TestSupport::WaitFor([&] { return Core::Thread::GetRunningThreadCount() == threadsBefore + 3; }));
    cat.reset(); // closing its input ends cat
    EXPECT_EQ(Core::Thread::GetRunningThreadCount(), threadsBefore);
}

TEST(AsyncProcess, ArgumentsReachTheChildUnsplit)
{
    auto child = Start("/bin/sh", {"-c", "printf '%s|' \"$@\"", "sh", "two words", "quo\"te", "", "*", "$HOME"});
    ASSERT_NE(child, nullptr);
    const std::string expected = "two words|quo\"te||*|$HOME|";
    EXPECT_EQ(ReadText(*child, static_cast<std::uint32_t>(expected.size())), expected);
    EXPECT_EQ(ReadText(*child, 1), "<ended>");
}

TEST(AsyncProcess, OutputJustBeforeTheEndIsKept)
{
    auto child = Start("/usr/bin/printf", {"abc"});
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(TestSupport::WaitFor([&] { return child->HasOutputEnded() && child->HasEnded(); }));
    // The output ended before anyone read: the three bytes are still handed out, a fourth is not there.
    EXPECT_EQ(ReadText(*child, 4), "<ended>");
    EXPECT_EQ(ReadText(*child, 3), "abc");
    EXPECT_EQ(ReadText(*child, 1), "<ended>");
    // Writing to an ended child neither blocks nor fails loudly.
    child->Write("late", 4);
}

TEST(AsyncProcess, BytesForAChildThatStoppedReadingAreDropped)
{
    // The child closes its input at once and sleeps: the first write fails, the writer ends, and later writes
    // must not pile up in the queue.
    auto child = Start("/bin/sh", {"-c", "exec 0<&-; printf ready; exec sleep 30"});
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(ReadText(*child, 5), "ready");
    child->Write("x", 1); // the write fails: nobody reads the pipe any more
    ASSERT_TRUE(TestSupport::WaitFor([&] { return child->HasInputEnded(); }));
    for (int index = 0; index < 100; ++index)
        child->Write("0123456789", 10);
    EXPECT_EQ(child->GetQueuedInputSize(), 0u);
}

TEST(AsyncProcess, CommandLineLengthLimit)
{
    // "/bin/true " + argument: 10 + n characters.
    const std::string fits(AsyncProcess::LongestCommandLine - 10, 'x');
    auto started = Start("/bin/true", {fits.c_str()});
    EXPECT_NE(started, nullptr);
    const std::string tooLong(AsyncProcess::LongestCommandLine - 9, 'x');
    EXPECT_EQ(Start("/bin/true", {tooLong.c_str()}), nullptr);
    // Several arguments count with their separating blanks.
    const std::string half(124, 'y');
    EXPECT_NE(Start("/bin/true", {half.c_str(), half.c_str()}), nullptr);     // 10 + 124 + 1 + 124 = 259
    EXPECT_EQ(Start("/bin/true", {half.c_str(), half.c_str(), ""}), nullptr); // one more blank: 260
}

TEST(AsyncProcess, MissingProgramGivesNull)
{
    EXPECT_EQ(Start("/no/such/program", {}), nullptr);
    EXPECT_EQ(Start("", {}), nullptr);
    EXPECT_EQ(Start("/bin/pwd", {}, "/no/such/folder"), nullptr);
}

TEST(AsyncProcess, RunsInTheGivenWorkingFolder)
{
    TestSupport::TemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    auto pwd = Start("/bin/pwd", {}, folder.Path());
    ASSERT_NE(pwd, nullptr);
    const std::string expected = folder.Path() + "\n";
    EXPECT_EQ(ReadText(*pwd, static_cast<std::uint32_t>(expected.size())), expected);
}

TEST(AsyncProcess, DestroyingAChildThatIgnoresItsInputEndsIt)
{
    auto sleeper = Start("/bin/sleep", {"30"});
    ASSERT_NE(sleeper, nullptr);
    sleeper->Write("ignored", 7);
    const std::uint64_t start = Platform::System::GetPerformanceCounter();
    sleeper.reset();
    // Bounded: the child is ended after the exit wait instead of being waited for during its 30 s.
    const std::uint64_t elapsed = Platform::System::GetPerformanceCounter() - start;
    EXPECT_LT(elapsed, 10 * Platform::System::GetPerformanceFrequency());
}

} // namespace
