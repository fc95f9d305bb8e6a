#include "testfiles/BlockTreeWriter.h"

#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace
{

struct ToolRun
{
    int exitCode = -1;
    std::string output;
};

// Runs the dump tool of this build (tests run in the build folder) with its error output joined to its output.
ToolRun Dump(const std::string& arguments)
{
    ToolRun run;
    std::string command = "tools/blocktree-dump/blocktree-dump " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        return run;
    }
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
    {
        run.output.append(buffer, got);
    }
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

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
    ToolRun run = Dump(folder / "tree.bin");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const char* expected :
         {"Project  [0 bytes, 2 children]", "SoftwareVersion  [4 bytes]  4F 60 84 0C  = int 210001999",
          "Fixture  [0 bytes, 3 children]", "text \"Wash 1\"", "guid 00112233-4455-6677-8899-aabbccddeeff",
          "vector3 1, 2.5, -3"})
    {
        EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
    }
}

TEST(BlockTreeDump, SkipsAProjectFileSizeAndInflates)
{
    TestSupport::TemporaryFolder folder;
    TestFiles::Bytes tree = Sample().Serialise();
    TestFiles::ByteWriter project;
    project.U32(static_cast<std::uint32_t>(tree.size() + 4)).Raw(tree);
    ASSERT_TRUE(TestFiles::WriteFile(folder / "show.k4p", project.Data()));
    ToolRun prefixed = Dump(folder / "show.k4p");
    EXPECT_EQ(prefixed.exitCode, 0) << prefixed.output;
    EXPECT_NE(prefixed.output.find("SoftwareVersion"), std::string::npos) << prefixed.output;

    ASSERT_TRUE(TestFiles::WriteFile(folder / "packed.bin", TestFiles::ZlibCompress(tree, 6)));
    ToolRun packed = Dump("--inflate " + (folder / "packed.bin"));
    EXPECT_EQ(packed.exitCode, 0) << packed.output;
    EXPECT_NE(packed.output.find("Fixture"), std::string::npos) << packed.output;
    ToolRun unpacked = Dump(folder / "packed.bin");
    EXPECT_EQ(unpacked.exitCode, 1);
    EXPECT_NE(unpacked.output.find("try --inflate"), std::string::npos) << unpacked.output;
}

TEST(BlockTreeDump, SaysWhereABrokenTreeBroke)
{
    TestSupport::TemporaryFolder folder;
    TestFiles::Bytes bytes = Sample().Serialise();
    // Cut inside the identifier's data: Project(8+8) SoftwareVersion(16+4+4+4) Fixture(8+8) Name(5+4+14+4) Id\0 size.
    std::size_t idData = 8 + 8 + 16 + 12 + 8 + 8 + 5 + 4 + 14 + 4 + 3 + 4;
    bytes.resize(idData + 5);
    ASSERT_TRUE(TestFiles::WriteFile(folder / "cut.bin", bytes));
    ToolRun run = Dump(folder / "cut.bin");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("broken at byte " + std::to_string(idData - 4) + " in Project/Fixture/Id"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("data size 16 but only 5 bytes are left"), std::string::npos) << run.output;

    ToolRun missing = Dump(folder / "missing.bin");
    EXPECT_EQ(missing.exitCode, 2);
}
