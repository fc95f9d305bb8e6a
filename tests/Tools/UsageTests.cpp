// Every tool as a new user meets it: asked for help it answers with its usage on standard output; given an option
// it does not know, or the wrong number of arguments, it refuses on standard error with exit code 2, and it never
// takes an option for a file name.

#include "Support/TemporaryFolder.h"
#include "Tools/ToolRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

using ToolTests::ToolRun;

struct Tool
{
    std::string program;
    std::vector<std::string> leading; // words before the user's (the script an interpreter runs)
    // Whether it needs an argument; tools that do not would start their work when given none.
    bool needsArguments;
};

std::vector<Tool> Tools()
{
    const std::string source = SHOWDECK_SOURCE_DIR;
    std::vector<Tool> tools = {
        {"tools/project-info/project-info", {}, true},
        {"tools/blocktree-dump/blocktree-dump", {}, true},
        {"tools/demo/showdeck-demo", {}, true},
        {"tools/objgen/showdeck-objgen", {}, true},
        {"tools/pictures/showdeck-pictures", {}, true},
        {"tools/embed/showdeck_embed", {}, true},
        {"tools/assets/showdeck-assets", {}, true},
        {"tools/actor-sheet/showdeck-actor-sheet", {}, true},
        {"tools/shader-variants/shader-variants", {}, true},
        {"bash", {source + "/tools/run-tests"}, false},
        {"python3", {source + "/tools/tables/blowfish-pi-digits.py"}, false},
        {"python3", {source + "/tools/tables/photometric-profiles.py"}, false},
    };
    for (const char* step :
         {"fuzz", "layers", "tsan-communication", "tsan-document", "tsan-realtime", "tsan-universe", "tsan-ui", "tsan-body",
          "tsan-brokers", "tsan-beams", "tsan-motion", "tsan-shapes", "shader-variants"})
        tools.push_back({"bash", {source + "/tools/ci.d/" + step}, false});
    return tools;
}

ToolRun RunTool(const Tool& tool, const std::vector<std::string>& words)
{
    std::vector<std::string> all = tool.leading;
    all.insert(all.end(), words.begin(), words.end());
    return ToolTests::Run(tool.program, all);
}

} // namespace

TEST(ToolUsage, EveryToolAnswersHelpAndRefusesWhatItDoesNotKnow)
{
    struct Case
    {
        std::vector<std::string> words;
        int exitCode;
        bool onStandardOutput; // the usage: else on standard error, with nothing on standard output
        bool withoutArguments; // only for the tools that need arguments
    };
    const Case cases[] = {
        {{"--help"}, 0, true, false},
        {{"-h"}, 0, true, false},
        {{"--no-such-option"}, 2, false, false},
        {{}, 2, false, true},
    };
    for (const Tool& tool : Tools())
    {
        for (const Case& c : cases)
        {
            if (c.withoutArguments && !tool.needsArguments)
                continue;
            const std::string what = tool.program + " " + (tool.leading.empty() ? "" : tool.leading[0] + " ") +
                                     (c.words.empty() ? "(nothing)" : c.words[0]);
            SCOPED_TRACE(what);
            const ToolRun run = RunTool(tool, c.words);
            EXPECT_EQ(run.exitCode, c.exitCode) << run.Both();
            const std::string& usage = c.onStandardOutput ? run.out : run.err;
            const std::string& other = c.onStandardOutput ? run.err : run.out;
            EXPECT_NE(usage.find("usage: "), std::string::npos) << run.Both();
            EXPECT_EQ(other, "");
        }
    }
}

TEST(ToolUsage, AWordIsAFileNameOnlyAfterTheOptionsEnd)
{
    TestSupport::TemporaryFolder folder;
    const std::string info = "tools/project-info/project-info";
    // Refused as an option, and read as a file after "--" (there is none of that name).
    const ToolRun option = ToolTests::Run(info, {"-missing.k4p"});
    EXPECT_EQ(option.exitCode, 2);
    EXPECT_NE(option.err.find("unknown option -missing.k4p"), std::string::npos) << option.err;
    const ToolRun file = ToolTests::Run(info, {"--", "-missing.k4p"});
    EXPECT_EQ(file.exitCode, 1);
    EXPECT_EQ(file.out, "error: 1 - the file does not exist\n");
    // One file only, and an option's value must be there.
    EXPECT_EQ(ToolTests::Run(info, {folder / "a.k4p", folder / "b.k4p"}).exitCode, 2);
    const ToolRun valueless = ToolTests::Run("tools/blocktree-dump/blocktree-dump", {folder / "a.bin", "--offset"});
    EXPECT_EQ(valueless.exitCode, 2);
    EXPECT_NE(valueless.err.find("--offset needs a value"), std::string::npos) << valueless.err;
    // A refused word is shown escaped.
    const ToolRun control = ToolTests::Run(info, {"-\x1b[2J"});
    EXPECT_EQ(control.exitCode, 2);
    EXPECT_NE(control.err.find("unknown option -\\x1B[2J"), std::string::npos) << control.err;
}

TEST(ToolUsage, TheGeneratorsCheckTheirValues)
{
    const std::string objgen = "tools/objgen/showdeck-objgen";
    const std::vector<std::vector<std::string>> refused = {
        {"uv", "1", "8"}, {"uv", "8"}, {"ico", "7"}, {"ico", "two"}, {"grid", "3"}, {"cube"}, {"lasercard", "1"},
    };
    for (const auto& words : refused)
    {
        const ToolRun run = ToolTests::Run(objgen, words);
        EXPECT_EQ(run.exitCode, 2) << words[0];
        EXPECT_EQ(run.out, "") << words[0];
        EXPECT_NE(run.err.find("usage: "), std::string::npos) << words[0];
    }
    const ToolRun grid = ToolTests::Run(objgen, {"grid", "2"});
    EXPECT_EQ(grid.exitCode, 0);
    EXPECT_NE(grid.out.find("f "), std::string::npos);

    TestSupport::TemporaryFolder folder;
    const std::string sheet = folder / "sheet.png";
    const std::vector<std::vector<std::string>> refusedAssets = {
        {"contact-sheet", sheet, "63"},  {"contact-sheet", sheet, "2001"}, {"contact-sheet", sheet, "80px"},
        {"resources"},                   {"resources", folder / "r", "1"}, {"fonts", folder / "f"},
        {"contact-sheet", sheet, "", ""},
    };
    for (const auto& words : refusedAssets)
    {
        const ToolRun run = ToolTests::Run("tools/assets/showdeck-assets", words);
        EXPECT_EQ(run.exitCode, 2) << words[0] << " " << words.back();
        EXPECT_EQ(run.out, "") << words[0];
        EXPECT_NE(run.err.find("usage: "), std::string::npos) << words[0];
    }
    EXPECT_FALSE(std::filesystem::exists(sheet));
}
