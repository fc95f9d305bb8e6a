// The layer check on a copy of the source tree: untouched it passes; every planted upward include fails it with
// the file and line of the include, and an include of a listed exception still passes.

#include "Support/TemporaryFolder.h"
#include "Tools/ToolRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{

namespace fs = std::filesystem;

const std::string Source = SHOWDECK_SOURCE_DIR;

// A checkout of src/ alone, which is all the check reads.
void CopySources(const fs::path& to)
{
    fs::create_directories(to);
    fs::copy(fs::path(Source) / "src", to / "src", fs::copy_options::recursive);
}

ToolTests::ToolRun Check(const fs::path& checkout)
{
    return ToolTests::Run("bash", {Source + "/tools/ci.d/layers", "unused", checkout.string()});
}

// Appends an include as the file's last line and gives that line's number.
int Plant(const fs::path& file, const std::string& include)
{
    std::ifstream in(file);
    int lines = 0;
    for (std::string line; std::getline(in, line);)
        ++lines;
    in.close();
    std::ofstream out(file, std::ios::app);
    out << "\n#include \"" << include << "\"\n";
    return lines + 2;
}

TEST(LayerCheck, TheUntouchedTreePasses)
{
    TestSupport::TemporaryFolder folder;
    CopySources(fs::path(folder.Path()));
    const ToolTests::ToolRun run = Check(fs::path(folder.Path()));
    EXPECT_EQ(run.exitCode, 0) << run.Both();
    EXPECT_NE(run.out.find("every include goes downward"), std::string::npos) << run.Both();
}

TEST(LayerCheck, AnUpwardIncludeFailsWithItsPlace)
{
    struct Case
    {
        const char* file;
        const char* include;
    };
    const Case cases[] = {
        // The document's room reaching the project, the lowest room of the model reaching the highest.
        {"Model/Base/Document/Document.cpp", "Model/Base/Project/Project.h"},
        {"Model/Base/Document/DocumentNode.h", "Model/Base/Selection/Selection.h"},
        // The mechanics reaching the fixtures that drive them.
        {"Model/RealTime/Mechanical.cpp", "Model/Base/Fixtures/LightingFixture.h"},
        // A set piece's asset reaching the set pieces, a sub-room reaching its own folder's room.
        {"Model/Wizards/Assets/BodyResource.cpp", "Model/Wizards/Wizard.h"},
        // Objects reaching fixtures, geometry reaching objects, the library reaching geometry.
        {"Model/Base/Objects/Static.cpp", "Model/Base/Fixtures/Fixture.h"},
        {"Model/Base/Geometry/Body.cpp", "Model/Base/Objects/Object.h"},
        {"Model/Base/Library/Material.cpp", "Model/Base/Geometry/BodyModel.h"},
        // The operations reaching the selection that runs them.
        {"Model/Operations/ExtentOperations.cpp", "Model/Base/Selection/Selection.h"},
        // The renderer reaching the windows and the view support above it.
        {"UI/Gx/ViewportRenderer.cpp", "UI/Windows/SimulatorView.h"},
        {"UI/Gx/BodyPasses.cpp", "UI/Support/Navigator.h"},
        {"UI/Support/Primitives/PrimitiveBuffer.cpp", "UI/Gx/RenderingContext.h"},
        // The model reaching the user interface.
        {"Model/Base/Project/Project.cpp", "UI/Gx/ProjectRenderer.h"},
    };
    for (const Case& c : cases)
    {
        TestSupport::TemporaryFolder folder;
        CopySources(fs::path(folder.Path()));
        const fs::path file = fs::path(folder.Path()) / "src" / c.file;
        ASSERT_TRUE(fs::exists(file)) << c.file;
        ASSERT_TRUE(fs::exists(fs::path(folder.Path()) / "src" / c.include)) << c.include;
        const int line = Plant(file, c.include);
        const ToolTests::ToolRun run = Check(fs::path(folder.Path()));
        EXPECT_EQ(run.exitCode, 1) << c.file << " -> " << c.include << "\n" << run.Both();
        const std::string place = "src/" + std::string(c.file) + ":" + std::to_string(line) + ": includes " + c.include;
        EXPECT_NE(run.out.find(place), std::string::npos) << place << "\n" << run.Both();
        EXPECT_NE(run.out.find("1 include(s) against the layer order"), std::string::npos) << run.Both();
    }
}

TEST(LayerCheck, DownwardIncludesAndListedExceptionsPass)
{
    TestSupport::TemporaryFolder folder;
    CopySources(fs::path(folder.Path()));
    // Downward: the selection reaching the document, the windows reaching the renderer's primitives.
    Plant(fs::path(folder.Path()) / "src/Model/Base/Selection/Selection.cpp", "Model/Base/Document/Document.h");
    Plant(fs::path(folder.Path()) / "src/UI/Windows/SimulatorView.cpp", "UI/Support/Primitives/ObjectSet.h");
    const ToolTests::ToolRun run = Check(fs::path(folder.Path()));
    EXPECT_EQ(run.exitCode, 0) << run.Both();
}

TEST(LayerCheck, AFileInAFolderNoLayerClaimsFails)
{
    TestSupport::TemporaryFolder folder;
    CopySources(fs::path(folder.Path()));
    fs::create_directories(fs::path(folder.Path()) / "src/Model/Stray");
    std::ofstream(fs::path(folder.Path()) / "src/Model/Stray/Stray.h") << "#pragma once\n";
    const ToolTests::ToolRun run = Check(fs::path(folder.Path()));
    EXPECT_EQ(run.exitCode, 1) << run.Both();
    EXPECT_NE(run.out.find("src/Model/Stray/Stray.h:1: no layer owns this folder"), std::string::npos) << run.Both();
}

} // namespace
