/*
 * Exercises the file functions of Platform::Files against real files on disk. Tests that touch the
 * disk build their paths inside their own TemporaryFolder, so they share no files and can run in
 * any order. Two stream helpers prepare and inspect contents without going through the functions
 * under test, so an error in those cannot hide itself. Failure is expected as a false result, an
 * InvalidHandle or a zero time, not as an exception.
 */
#include "Platform/Files/Files.h"

#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Files = Platform::Files;

namespace
{

// Creates the file or replaces its contents. The stream closes when it goes out of scope, so the
// text is on file before the caller opens the path again. Binary mode keeps line endings
// untranslated.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A file that cannot be opened yields an empty string, so comparing with non-empty text also
// proves that the file exists.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(PlatformFiles, WrittenBytesReadBackAfterSeek)
{
    TestSupport::TemporaryFolder folder;
    const std::string path = folder / "data.bin";
    Files::Handle out = Files::OpenForWriting(path);
    // ASSERT ends the test here, because the calls below need a valid handle.
    ASSERT_NE(out, Files::InvalidHandle);
    const std::string text = "0123456789";
    EXPECT_TRUE(Files::WriteExactly(out, text.data(), static_cast<std::uint32_t>(text.size())));
    std::uint64_t size = 0;
    EXPECT_TRUE(Files::GetSize(out, size));
    EXPECT_EQ(size, 10u);
    Files::Close(out);

    Files::Handle in = Files::OpenForReading(path);
    ASSERT_NE(in, Files::InvalidHandle);
    char buffer[4] = {};
    // Offset 6 of 10 leaves exactly 4 bytes, so this read ends right at the end of the file and
    // must still succeed.
    EXPECT_TRUE(Files::SeekAbsolute(in, 6));
    EXPECT_TRUE(Files::ReadExactly(in, buffer, 4));
    EXPECT_EQ(std::string(buffer, 4), "6789");
    // Only 2 bytes are left after seeking to 8: an exact read of 4 fails.
    EXPECT_TRUE(Files::SeekAbsolute(in, 8));
    EXPECT_FALSE(Files::ReadExactly(in, buffer, 4));
    EXPECT_FALSE(Files::SeekAbsolute(in, -1));
    Files::Close(in);
}

TEST(PlatformFiles, OpenForWritingTruncates)
{
    TestSupport::TemporaryFolder folder;
    const std::string path = folder / "old.txt";
    WriteText(path, "a long old content");
    Files::Handle out = Files::OpenForWriting(path);
    ASSERT_NE(out, Files::InvalidHandle);
    // The new text is shorter than the old on purpose: without truncation the file would read
    // "newong old content".
    EXPECT_TRUE(Files::WriteExactly(out, "new", 3));
    Files::Close(out);
    EXPECT_EQ(ReadText(path), "new");
}

TEST(PlatformFiles, MissingFilesAndFoldersCannotBeOpenedForReading)
{
    TestSupport::TemporaryFolder folder;
    EXPECT_EQ(Files::OpenForReading(folder / "missing"), Files::InvalidHandle);
    // A folder exists on disk but counts as neither readable nor existing here: Exists answers for
    // files only.
    EXPECT_EQ(Files::OpenForReading(folder.Path()), Files::InvalidHandle);
    EXPECT_EQ(Files::OpenForReading(""), Files::InvalidHandle);
    EXPECT_FALSE(Files::Exists(folder / "missing"));
    EXPECT_FALSE(Files::Exists(folder.Path()));
    // A non-zero start value shows that a failed GetSize leaves the output untouched.
    std::uint64_t size = 7;
    EXPECT_FALSE(Files::GetSize(folder / "missing", size));
    EXPECT_EQ(size, 7u);
}

TEST(PlatformFiles, InvalidHandleFailsEveryOperation)
{
    char byte = 0;
    std::uint64_t size = 0;
    EXPECT_FALSE(Files::ReadExactly(Files::InvalidHandle, &byte, 1));
    EXPECT_FALSE(Files::WriteExactly(Files::InvalidHandle, &byte, 1));
    EXPECT_FALSE(Files::SeekAbsolute(Files::InvalidHandle, 0));
    EXPECT_FALSE(Files::GetSize(Files::InvalidHandle, size));
    EXPECT_EQ(Files::GetLastWriteTime(Files::InvalidHandle), 0u);
}

TEST(PlatformFiles, LastWriteTimeIsAFileTimeOfNow)
{
    TestSupport::TemporaryFolder folder;
    const std::string path = folder / "t.txt";
    WriteText(path, "x");
    Files::Handle in = Files::OpenForReading(path);
    ASSERT_NE(in, Files::InvalidHandle);
    std::uint64_t time = Files::GetLastWriteTime(in);
    Files::Close(in);
    // 100 ns ticks since 1601: the year 2020 starts at 132223104000000000.
    EXPECT_GT(time, 132223104000000000ULL);
    // The upper bound adds 100 years of 365 days, at 10000000 ticks a second, which catches a
    // wrong unit or epoch.
    EXPECT_LT(time, 132223104000000000ULL + 100ULL * 365 * 24 * 3600 * 10000000ULL);
}

TEST(PlatformFiles, MoveNeverReplacesAnExistingTarget)
{
    TestSupport::TemporaryFolder folder;
    const std::string from = folder / "from.txt";
    const std::string to = folder / "to.txt";
    WriteText(from, "from");
    WriteText(to, "to");
    // A refused move must leave both files as they were, so source and target are both read back.
    EXPECT_FALSE(Files::MoveNoReplace(from, to));
    EXPECT_EQ(ReadText(from), "from");
    EXPECT_EQ(ReadText(to), "to");

    const std::string fresh = folder / "fresh.txt";
    EXPECT_TRUE(Files::MoveNoReplace(from, fresh));
    EXPECT_FALSE(Files::Exists(from));
    EXPECT_EQ(ReadText(fresh), "from");
    EXPECT_FALSE(Files::MoveNoReplace(folder / "missing", folder / "other"));
}

TEST(PlatformFiles, DeleteRemovesFilesOnly)
{
    TestSupport::TemporaryFolder folder;
    const std::string path = folder / "gone.txt";
    WriteText(path, "x");
    EXPECT_TRUE(Files::Exists(path));
    EXPECT_TRUE(Files::Delete(path));
    EXPECT_FALSE(Files::Exists(path));
    // Deleting a path that is already gone reports failure, not success.
    EXPECT_FALSE(Files::Delete(path));
    std::filesystem::create_directory(folder / "sub");
    EXPECT_FALSE(Files::Delete(folder / "sub"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "sub"));
}
