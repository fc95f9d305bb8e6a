/*
 * Runs the block tree dump tool as a separate process on files written to a temporary folder, then
 * checks its exit code and pieces of its two output streams. Four of the five tests start from the
 * small tree of Sample() and wrap, compress or cut its bytes before the tool sees them. The exit
 * codes expected are 0 for a tree that was printed, 1 for data that is broken or no tree, and 2
 * for a path that does not exist.
 */
#include "testfiles/BlockTreeWriter.h"

#include "Support/TemporaryFolder.h"
#include "Tools/ToolRun.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using ToolTests::ToolRun;

// The dump tool of this build (tests run in the build folder).
ToolRun Dump(const std::vector<std::string>& words)
{
    return ToolTests::Run("tools/blocktree-dump/blocktree-dump", words);
}

// The order and the lengths of the names and values matter beyond this function:
// SaysWhereABrokenTreeBroke adds up the bytes in front of Id by hand, so a change here must be
// carried into that sum.
TestFiles::TreeNode Sample()
{
    TestFiles::TreeNode root("Project");
    root.Dword("SoftwareVersion", 210001999);
    TestFiles::TreeNode& fixture = root.Child("Fixture");
    fixture.String("Name", "Wash 1").Guid("Id", "00112233-4455-6677-8899-AABBCCDDEEFF");
    fixture.Floats("Position", {1.0f, 2.5f, -3.0f});
    return root;
}

} // namespace

TEST(BlockTreeDump, PrintsNamesSizesAndLikelyValues)
{
    TestSupport::TemporaryFolder folder;
    ASSERT_TRUE(TestFiles::WriteFile(folder / "tree.bin", Sample().Serialise()));
    ToolRun run = Dump({folder / "tree.bin"});
    EXPECT_EQ(run.exitCode, 0) << run.Both();
    // 4F 60 84 0C is 0x0C84604F with the lowest byte first, which is 210001999. The identifier was
    // given in capitals and is expected back in lower case.
    for (const char* expected :
         {"Project  [0 bytes, 2 children]", "SoftwareVersion  [4 bytes]  4F 60 84 0C  = int 210001999",
          "Fixture  [0 bytes, 3 children]", "text \"Wash 1\"", "guid 00112233-4455-6677-8899-aabbccddeeff",
          "vector3 1, 2.5, -3"})
    {
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
    }
}

TEST(BlockTreeDump, SkipsAProjectFileSizeAndInflates)
{
    TestSupport::TemporaryFolder folder;
    TestFiles::Bytes tree = Sample().Serialise();
    TestFiles::ByteWriter project;
    // The leading size counts its own four bytes, hence the + 4.
    project.U32(static_cast<std::uint32_t>(tree.size() + 4)).Raw(tree);
    ASSERT_TRUE(TestFiles::WriteFile(folder / "show.k4p", project.Data()));
    ToolRun prefixed = Dump({folder / "show.k4p"});
    EXPECT_EQ(prefixed.exitCode, 0) << prefixed.Both();
    EXPECT_NE(prefixed.out.find("SoftwareVersion"), std::string::npos) << prefixed.out;

    ASSERT_TRUE(TestFiles::WriteFile(folder / "packed.bin", TestFiles::ZlibCompress(tree, 6)));
    ToolRun packed = Dump({"--inflate", folder / "packed.bin"});
    EXPECT_EQ(packed.exitCode, 0) << packed.Both();
    EXPECT_NE(packed.out.find("Fixture"), std::string::npos) << packed.out;
    // The same packed file without the option must fail and name the option, so the tool does not
    // inflate silently.
    ToolRun unpacked = Dump({folder / "packed.bin"});
    EXPECT_EQ(unpacked.exitCode, 1);
    EXPECT_NE(unpacked.err.find("try --inflate"), std::string::npos) << unpacked.err;
}

TEST(BlockTreeDump, SaysWhereABrokenTreeBroke)
{
    TestSupport::TemporaryFolder folder;
    TestFiles::Bytes bytes = Sample().Serialise();
    // Cut inside the identifier's data: Project(8+8) SoftwareVersion(16+4+4+4) Fixture(8+8) Name(5+4+14+4) Id\0 size.
    std::size_t idData = 8 + 8 + 16 + 12 + 8 + 8 + 5 + 4 + 14 + 4 + 3 + 4;
    // The sum is 94, where the 16 bytes of Id's data begin. Keeping 99 bytes leaves 5 of them. The
    // tool reports byte 90, where the four-byte size in front of the data starts, hence idData - 4
    // below.
    bytes.resize(idData + 5);
    ASSERT_TRUE(TestFiles::WriteFile(folder / "cut.bin", bytes));
    ToolRun run = Dump({folder / "cut.bin"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("broken at byte " + std::to_string(idData - 4) + " in Project/Fixture/Id"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("data size 16 but only 5 bytes are left"), std::string::npos) << run.err;

    ToolRun missing = Dump({folder / "missing.bin"});
    EXPECT_EQ(missing.exitCode, 2);
}

TEST(BlockTreeDump, TellsDataThatIsNoTreeFromABrokenTree)
{
    TestSupport::TemporaryFolder folder;
    TestFiles::Bytes tree = Sample().Serialise();
    // A project file of the stream form: a root and the stream after it.
    TestFiles::Bytes project = TestFiles::ByteWriter().U32(0).Raw(tree).Raw(TestFiles::Bytes(40, 0x11)).Data();
    // The size is known only once the parts are joined, so a zero holds its place in front and is
    // overwritten here. The total includes those four bytes.
    const auto size = static_cast<std::uint32_t>(project.size());
    std::memcpy(project.data(), &size, 4);
    struct Case
    {
        const char* name;
        TestFiles::Bytes bytes;
        int exitCode;
        std::string out;
        std::vector<std::string> err;
    };
    // The first two inputs are no tree and must be refused with a hint at another way to read
    // them. The third has a whole tree with 40 bytes behind it, which is a success with a note.
    const Case cases[] = {
        {"packed.bin",
         TestFiles::ZlibCompress(tree, 6),
         1,
         "",
         {"is a zlib stream, not a block tree", "try --inflate", "project-info"}},
        {"text.txt",
         TestFiles::ByteWriter().CString("plain words and no tree at all", false).Data(),
         1,
         "",
         {"no block tree here", "project-info"}},
        {"show.k4p", project, 0, "(40 bytes follow the tree: the project's stream, which project-info reads)\n", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(TestFiles::WriteFile(folder / c.name, c.bytes));
        const ToolRun run = Dump({folder / c.name});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.Both();
        EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
        for (const std::string& words : c.err)
            EXPECT_NE(run.err.find(words), std::string::npos) << words << " in " << run.err;
    }
    // A tree broken deep inside is a broken tree: no word of other tools.
    tree.resize(tree.size() - 3);
    ASSERT_TRUE(TestFiles::WriteFile(folder / "cut.bin", tree));
    const ToolRun cut = Dump({folder / "cut.bin"});
    EXPECT_EQ(cut.exitCode, 1);
    // Position is the last node written, so three bytes off the end break the tree below Fixture,
    // after the outer names were read.
    EXPECT_NE(cut.err.find("in Project/Fixture/"), std::string::npos) << cut.err;
    EXPECT_EQ(cut.err.find("project-info"), std::string::npos) << cut.err;
    EXPECT_EQ(cut.err.find("zlib"), std::string::npos) << cut.err;
}

TEST(BlockTreeDump, NamesAndPathsComeOutEscaped)
{
    TestSupport::TemporaryFolder folder;
    // ESC ] 0 ; text BEL is the terminal sequence that sets a window title, so this name printed
    // raw would act on the terminal.
    TestFiles::TreeNode root("Pro\x1b]0;owned\aject");
    root.Dword("Size\r\n", 4);
    TestFiles::Bytes bytes = root.Serialise();
    ASSERT_TRUE(TestFiles::WriteFile(folder / "named.bin", bytes));
    const ToolRun run = Dump({folder / "named.bin"});
    EXPECT_EQ(run.exitCode, 0) << run.Both();
    EXPECT_NE(run.out.find("Pro\\x1B]0;owned\\x07ject  [0 bytes, 1 child]"), std::string::npos) << run.out;
    // Carriage return and line feed come out as \r and \n, while the escape and bell characters
    // above come out as \x and two capital hex digits.
    EXPECT_NE(run.out.find("  Size\\r\\n  [4 bytes]"), std::string::npos) << run.out;

    // Where a broken tree broke, and a file that cannot be read, are named escaped too.
    bytes.resize(bytes.size() - 2);
    ASSERT_TRUE(TestFiles::WriteFile(folder / "cut\x1b.bin", bytes));
    const ToolRun cut = Dump({folder / "cut\x1b.bin"});
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_NE(cut.err.find("in Pro\\x1B]0;owned\\x07ject/Size\\r\\n"), std::string::npos) << cut.err;
    const ToolRun missing = Dump({folder / "missing\x1b[2J.bin"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("missing\\x1B[2J.bin"), std::string::npos) << missing.err;
    for (const ToolRun* each : {&run, &cut, &missing})
    {
        // The cast matters where char is signed: a byte from 0x80 up would be negative there and
        // fail the comparison.
        for (char c : each->Both())
            EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);
    }
}
