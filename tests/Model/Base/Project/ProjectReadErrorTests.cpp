// What a failed project read tells its caller besides the code: the reason in words, from the reader that found
// the fault, placed where the read stopped, and carried by Load as by ReadFile.

#include "Model/Base/Project/Project.h"

#include "Support/TemporaryFolder.h"
#include "testfiles/BlockTreeWriter.h"
#include "testfiles/ProjectFileWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::Types::String;
using TestFiles::Bytes;
using TestFiles::ProjectFileRecord;

// The file of a tree-form project: its size, then the tree.
Bytes TreeFile(const TestFiles::TreeNode& root)
{
    Bytes bytes = TestFiles::ByteWriter().U32(0).Raw(root.Serialise()).Data();
    const auto size = static_cast<std::uint32_t>(bytes.size());
    std::memcpy(bytes.data(), &size, 4);
    return bytes;
}

struct Outcome
{
    bool read = false;
    Project::ReadError load;
    Project::ReadError file;
    std::int32_t loadCode = -1;
    std::int32_t fileCode = -1;
};

// The file read each way: Load and ReadFile, with the reason and with the code alone.
Outcome ReadEachWay(const std::string& path, std::uint64_t memoryLimit = 0)
{
    Outcome outcome;
    const String file = String::FromUtf8(path);
    auto read = [&](auto call) {
        ProjectDeserializationContext context;
        if (memoryLimit != 0)
            context.SetMemoryLimit(memoryLimit);
        return call(context) != nullptr;
    };
    outcome.read = read([&](auto& c) { return Project::Load(c, file, nullptr, &outcome.load); });
    read([&](auto& c) { return Project::ReadFile(c, file, &outcome.file); });
    read([&](auto& c) { return Project::Load(c, file, nullptr, &outcome.loadCode); });
    read([&](auto& c) { return Project::ReadFile(c, file, &outcome.fileCode); });
    return outcome;
}

TEST(ProjectReadError, LoadAndReadFileGiveTheSameCodeAndReason)
{
    TestSupport::TemporaryFolder folder;
    ProjectFileRecord sized;
    sized.statedSize = 12;
    ProjectFileRecord truss;
    truss.forgedList = TestFiles::ForgedListRecord{TestFiles::BodyList::Objects, TestFiles::ByteWriter().U32(1).Data(),
                                                   TestFiles::ByteWriter().I32(0).I32(99).Data(), 1};
    struct Case
    {
        const char* name;
        Bytes bytes; // none: no file
        std::int32_t code;
        const char* describe; // the start of the description
        const char* reason;   // a part of the reason
    };
    const Case cases[] = {
        {"missing.k4p", {}, Project::FileNotFound, "the file does not exist", ""},
        {"sized.k4p", TestFiles::ProjectFile(sized), Project::WrongFileSize, "wrong size: the file states 12 bytes",
         "states 12 bytes, but it holds "},
        {"kind.k4p", TestFiles::ProjectFile(truss), Project::ReadFailed, "not readable: objects, element 1 of 1",
         "kind 99, which is no kind of object"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (!c.bytes.empty())
        {
            ASSERT_TRUE(TestFiles::WriteFile(folder / c.name, c.bytes));
        }
        const Outcome outcome = ReadEachWay(folder / c.name);
        EXPECT_FALSE(outcome.read);
        EXPECT_EQ(outcome.load.code, c.code);
        EXPECT_EQ(outcome.file.code, c.code);
        EXPECT_EQ(outcome.loadCode, c.code);
        EXPECT_EQ(outcome.fileCode, c.code);
        EXPECT_EQ(outcome.load.reason.ToUtf8String(), outcome.file.reason.ToUtf8String());
        const std::string reason = outcome.load.reason.ToUtf8String();
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_EQ(reason.empty(), *c.reason == 0) << reason;
        EXPECT_EQ(outcome.load.Describe().ToUtf8String().rfind(c.describe, 0), 0u)
            << outcome.load.Describe().ToUtf8String();
    }
}

TEST(ProjectReadError, ATreeFormFailureNamesTheElementAndItsKey)
{
    // The root's third child, a layer, holds its paper weight in two bytes.
    TestFiles::TreeNode root("Project");
    root.Dword("SoftwareVersion", 1090000);
    root.Adopt(TestFiles::LayerTree({}));
    root.Child("Layer").Data("PaperWeight", {1, 2});
    TestSupport::TemporaryFolder folder;
    ASSERT_TRUE(TestFiles::WriteFile(folder / "tree.k4p", TreeFile(root)));
    const Outcome outcome = ReadEachWay(folder / "tree.k4p");
    EXPECT_EQ(outcome.load.code, Project::ReadFailed);
    EXPECT_EQ(outcome.load.reason.ToUtf8String(),
              "element 3 of the root (\"Layer\"): Layer: its \"PaperWeight\" holds 2 bytes instead of 4");
}

TEST(ProjectReadError, AReadBeyondItsMemorySaysSo)
{
    // A compressed body that inflates beyond the budget, and a forged count in one whose elements would take
    // more than it: the reason names the budget, and for the count the list and element it stopped at.
    constexpr std::uint64_t Budget = 2u << 20;
    ProjectFileRecord named;
    named.projectName = std::string(3u << 20, 'x');
    ProjectFileRecord forged;
    const Bytes element = TestFiles::LayerStream({}, 2020000021);
    forged.forgedList =
        TestFiles::ForgedListRecord{TestFiles::BodyList::Layers, TestFiles::ByteWriter().U32(0xFFFFFFFF).Data(),
                                    element, std::size_t(2 * Budget / element.size())};
    struct Case
    {
        const char* name;
        Bytes bytes;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"named.k4p", TestFiles::ProjectFile(named), {"inflates to more than the 2097152 bytes a read may take"}},
        {"forged.k4p",
         TestFiles::ProjectFile(forged),
         {"layers, element ", " of 4294967295", "more memory than the 2097152 bytes it may take"}},
    };
    TestSupport::TemporaryFolder folder;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(TestFiles::WriteFile(folder / c.name, c.bytes));
        const Outcome outcome = ReadEachWay(folder / c.name, Budget);
        EXPECT_EQ(outcome.load.code, Project::ReadFailed);
        const std::string reason = outcome.load.reason.ToUtf8String();
        for (const std::string& words : c.said)
            EXPECT_NE(reason.find(words), std::string::npos) << words << " in " << reason;
    }
}

} // namespace
