/*
 * Checks how File splits and builds paths, which calls it accepts in which open state, and its
 * whole-file operations, then reads real files through FileStreamReader. The path tests work on
 * text alone. The others each make a TemporaryFolder of their own, so no test leans on files
 * another left behind. S and Show carry text into and out of the library's String, so that
 * expectations can be written as plain std::string.
 */
#include "Core/IO/File.h"
#include "Core/IO/FileStreamReader.h"

#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using Core::IO::File;
using Core::IO::FileStreamReader;
using Core::Types::String;

namespace
{

String S(const std::string& utf8)
{
    return String::FromUtf8(utf8);
}

// A null String becomes "<null>", which lets the tables below expect null where an empty text
// would be a different result.
std::string Show(const String& text)
{
    return text.IsNotNull() ? text.ToUtf8String() : "<null>";
}

// Goes around File on purpose of the reader tests: they need bytes on disk that do not depend on
// File's own writing. Binary mode keeps '\n' from being widened on Windows, and the stream closes
// on return, before a reader opens the path.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

TEST(File, PathParts)
{
    struct Case
    {
        std::string path;
        std::string directory;
        std::string fileName;
        std::string extension;
    };
    const Case cases[] = {
        {"C:\\Shows\\venue.k4p", "C:\\Shows", "venue.k4p", "k4p"},
        {"venue.k4p", "<null>", "venue.k4p", "k4p"},
        {"C:/a//b", "C:/a/", "b", "<null>"},
        {"a\\b\\", "a\\", "b", "<null>"},
        {"/home/show/rig.bin", "/home/show", "rig.bin", "bin"},
        {"archive.tar.gz", "<null>", "archive.tar.gz", "gz"},
        {"name.", "<null>", "name.", "<null>"},
        {".hidden", "<null>", ".hidden", "<null>"},
        {"a.b\\c", "a.b", "c", "b\\c"},
        {"\\\\server", "<null>", "\\\\server", "<null>"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Show(File::GetDirectoryPart(S(c.path))), c.directory) << c.path;
        EXPECT_EQ(Show(File::GetFileNamePart(S(c.path))), c.fileName) << c.path;
        EXPECT_EQ(Show(File::GetExtensionPart(S(c.path))), c.extension) << c.path;
    }
    EXPECT_FALSE(File::GetFileNamePart(String()).IsNotNull());
    EXPECT_FALSE(File::GetDirectoryPart(String()).IsNotNull());
}

TEST(File, ChangeExtensionAndCombine)
{
    EXPECT_EQ(Show(File::ChangeExtension(S("C:\\x\\show.k4p"), S("bin"))), "C:\\x\\show.bin");
    EXPECT_EQ(Show(File::ChangeExtension(S("noext"), S("txt"))), "noext.txt");
    // Just the last extension is replaced, and the new one is passed without its dot.
    EXPECT_EQ(Show(File::ChangeExtension(S("a.tar.gz"), S("zip"))), "a.tar.zip");
    EXPECT_EQ(Show(File::CombinePath(S("/shows"), S("venue.k4p"))), "/shows/venue.k4p");
}

TEST(File, ReadingAndWritingAreExclusive)
{
    TestSupport::TemporaryFolder folder;
    File file(S(folder / "f.bin"));
    // A file not yet opened refuses both seeking and reading.
    EXPECT_FALSE(file.Seek(0));
    std::uint8_t byte = 0;
    EXPECT_FALSE(file.Read(&byte, 1));
    ASSERT_TRUE(file.OpenForWriting());
    // Opening again in the same mode succeeds, while the other mode is refused until Close.
    EXPECT_TRUE(file.OpenForWriting());
    EXPECT_FALSE(file.OpenForReading());
    EXPECT_TRUE(file.Write("abcdef", 6));
    // Writing after a seek overwrites in place: XY lands on offsets 2 and 3, so abcdef becomes
    // abXYef and the size stays 6.
    EXPECT_TRUE(file.Seek(2));
    EXPECT_TRUE(file.Write("XY", 2));
    file.Close();
    EXPECT_NE(file.GetLastWriteTime(), 0u);
    EXPECT_FALSE(file.Write("z", 1));
    ASSERT_TRUE(file.OpenForReading());
    // The seventh byte stays zero and ends the text for std::string.
    char out[7] = {};
    EXPECT_TRUE(file.Read(out, 6));
    EXPECT_EQ(std::string(out), "abXYef");
    EXPECT_FALSE(file.Read(out, 1));
    file.Close();
    EXPECT_EQ(File::GetSize(S(folder / "f.bin")), 6u);
}

TEST(File, WriteAllAndWholeFileOperations)
{
    TestSupport::TemporaryFolder folder;
    const String path = S(folder / "all.bin");
    File file(path);
    // A write of no bytes is refused before a file comes into being, as the next check shows.
    EXPECT_FALSE(file.WriteAll("x", 0));
    EXPECT_FALSE(File::Exists(path));
    EXPECT_FALSE(file.WriteAll(nullptr, 3));
    EXPECT_TRUE(file.WriteAll("hello", 5));
    EXPECT_TRUE(File::Exists(path));
    EXPECT_EQ(File::GetSize(path), 5u);
    // A missing file has size 0, so the size alone does not tell it from an empty one.
    EXPECT_EQ(File::GetSize(S(folder / "missing")), 0u);

    const String other = S(folder / "other.bin");
    File(other).WriteAll("o", 1);
    // Move does not replace an existing target; the two sizes, 5 and 1, show that both files kept
    // their content.
    EXPECT_FALSE(File::Move(path, other));
    EXPECT_EQ(File::GetSize(path), 5u);
    EXPECT_EQ(File::GetSize(other), 1u);
    const String moved = S(folder / "moved.bin");
    EXPECT_TRUE(File::Move(path, moved));
    EXPECT_FALSE(File::Exists(path));
    EXPECT_TRUE(File::Delete(moved));
    EXPECT_FALSE(File::Delete(moved));
    EXPECT_FALSE(File(String()).WriteAll("x", 1));
}

TEST(FileStreamReader, ReadsSkipsAndRepositions)
{
    TestSupport::TemporaryFolder folder;
    std::vector<std::uint8_t> bytes(100000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        // 251 is prime, so the pattern does not line up with power-of-two buffer sizes: a read
        // that is 16384 bytes off is 69 steps off in the pattern and shows up.
        bytes[i] = static_cast<std::uint8_t>(i % 251);
    }
    WriteBytes(folder / "big.bin", bytes);
    File file(S(folder / "big.bin"));
    FileStreamReader reader(&file);
    EXPECT_EQ(reader.GetRemaining(), 100000u);
    // A null buffer skips the bytes, so the relative seek that follows starts at 10 and ends at
    // 10010.
    reader.ReadExactly(nullptr, 10);
    // Within the next buffer's worth: a skip.
    reader.Seek(10000, false);
    EXPECT_EQ(reader.GetPosition(), 10010u);
    EXPECT_EQ(reader.ReadUInt8(), 10010 % 251);
    // Far ahead, and backwards: the file is repositioned.
    reader.Seek(90000, true);
    EXPECT_EQ(reader.ReadUInt8(), 90000 % 251);
    reader.Seek(5, true);
    EXPECT_EQ(reader.GetPosition(), 5u);
    EXPECT_EQ(reader.ReadUInt8(), 5);
    // The byte at 5 has been read, which leaves the position at 6.
    EXPECT_EQ(reader.GetRemaining(), 100000u - 6);
    std::vector<std::uint8_t> rest(100000 - 6);
    reader.ReadExactly(rest.data(), static_cast<std::uint32_t>(rest.size()));
    EXPECT_FALSE(reader.HasFailed());
    EXPECT_EQ(rest.back(), bytes.back());
    // Beyond the end fails.
    reader.Seek(200000, true);
    EXPECT_TRUE(reader.HasFailed());
}

TEST(FileStreamReader, MissingFileGivesNoBytes)
{
    TestSupport::TemporaryFolder folder;
    File file(S(folder / "missing.bin"));
    FileStreamReader reader(&file);
    // To the reader a missing file looks like an empty one: nothing remains, and a typed read
    // gives 0 and sets the failed flag.
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_EQ(reader.ReadUInt32(), 0u);
    EXPECT_TRUE(reader.HasFailed());
}

TEST(FileStreamReader, LinesOfATextFile)
{
    TestSupport::TemporaryFolder folder;
    WriteBytes(folder / "lines.txt", {'o', 'n', 'e', '\r', '\n', 't', 'w', 'o', '\n'});
    File file(S(folder / "lines.txt"));
    FileStreamReader reader(&file);
    EXPECT_EQ(Show(reader.ReadUtf8Line()), "one");
    EXPECT_EQ(Show(reader.ReadUtf8Line()), "two");
    EXPECT_FALSE(reader.HasFailed());
    // The final '\n' ends the second line and does not start an empty third one, so this read
    // finds no data and fails the reader.
    EXPECT_EQ(Show(reader.ReadUtf8Line()), "<null>");
    EXPECT_TRUE(reader.HasFailed());
}
