// The files a save writes, drawn by the viewport renderer from the test venue on llvmpipe and read back by tools
// that are not ours: the EXR by exrheader (three half channels, ZIP, the AP1 chromaticities, no alpha), the
// JPEG's Exif and ICC profile by exiftool, the PNG by ImageMagick's identify, and names with letters beyond ASCII
// written exactly where asked.

#include "UI/Dialogs/SaveImageDialog.h"

#include "Core/EmbeddedFiles.h"
#include "Core/Imaging/Image.h"
#include "UI/Gx/RenderResources.h"
#include "UI/Support/ViewDrawing.h"

#include "Core/Imaging/ImagingTestSupport.h"
#include "Support/TemporaryFolder.h"
#include "UI/Gx/RendererTest.h"
#include "UI/Gx/TestVenue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace
{

using Core::Types::String;
using ImagingTest::Quote;
using ImagingTest::RunTool;
using UI::Dialogs::SaveImageDialog;
using UI::Support::RenderProducer;

class GxSaveImageFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!TestSupport::GetGpuTestDevice())
            GPU_TEST_SKIP_WITHOUT_CONTEXT();
        // The renderer's shaders come from the built-in files.
        Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
        renderer = TestSupport::CreateTestRenderer();
        ASSERT_TRUE(renderer);
        resources = UI::Gx::RenderResources::Create(renderer.get());
        ASSERT_TRUE(resources);
        venue = std::make_unique<TestVenue::Venue>();
        venue->view->Type.Set(Model::Base::SimulatorView::Types(2), false);
        drawing = UI::Support::ViewDrawing::CreateViewport(*venue->project, renderer.get(), resources.get());
        ASSERT_TRUE(drawing);
    }
    void TearDown() override
    {
        if (resources)
        {
            UI::Gx::RenderLock lock(*resources);
            drawing.reset();
            venue.reset();
        }
        resources.reset();
        renderer.reset();
    }
    // A still of "1280 x 720" (preset 2) into the folder under the name.
    std::string Save(const std::string& name)
    {
        RenderProducer::Sources sources;
        sources.drawing = drawing.get();
        sources.renderer = renderer.get();
        sources.resources = resources.get();
        sources.project = venue->project.get();
        sources.node = venue->view;
        const std::string path = folder / name;
        EXPECT_TRUE(SaveImageDialog::SaveStill(sources, 2, String::FromUtf8(path))) << name;
        return path;
    }

    std::unique_ptr<UI::Gx::D3D11Renderer> renderer;
    std::unique_ptr<UI::Gx::RenderResources> resources;
    std::unique_ptr<TestVenue::Venue> venue;
    std::unique_ptr<UI::Support::ViewDrawing> drawing;
    TestSupport::TemporaryFolder folder;
};

TEST_F(GxSaveImageFiles, ExrheaderReadsThreeHalfChannelsZipAndTheAp1Chromaticities)
{
    REQUIRE_TOOL("exrheader", "openexr");
    const std::string path = Save("still.exr");
    const std::string header = RunTool("exrheader " + Quote(path));
    for (const char* line :
         {"B, 16-bit floating-point, sampling 1 1", "G, 16-bit floating-point, sampling 1 1",
          "R, 16-bit floating-point, sampling 1 1", "red   (0.713 0.293)", "green (0.165 0.83)", "blue  (0.128 0.044)",
          "white (0.32168 0.33767)", "compression (type compression): zip",
          "dataWindow (type box2i): (0 0) - (1279 719)"})
        EXPECT_NE(header.find(line), std::string::npos) << line << " in\n" << header;
    EXPECT_EQ(header.find("A, "), std::string::npos) << "no alpha channel:\n" << header;
}

TEST_F(GxSaveImageFiles, ExiftoolFindsTheJpegsExifAndIccProfile)
{
    REQUIRE_TOOL("exiftool", "libimage-exiftool-perl");
    const std::string path = Save("still.jpg");
    const std::string output =
        RunTool("exiftool -S -n -ColorSpace -ProfileDescription -ImageWidth -ImageHeight " + Quote(path));
    for (const char* line : {"ColorSpace: 1", "ProfileDescription: sRGB", "ImageWidth: 1280", "ImageHeight: 720"})
        EXPECT_NE(output.find(line), std::string::npos) << line << " in\n" << output;
}

TEST_F(GxSaveImageFiles, IdentifyReadsAnOpaquePngWithTheBoxInIt)
{
    REQUIRE_TOOL("identify", "imagemagick");
    const std::string path = Save("still.png");
    EXPECT_EQ(RunTool("identify -format '%m %w %h %[channels]' " + Quote(path)), "PNG 1280 720 srgb");
    // The red box of the venue, left of the middle above the floor's edge, and the blue wall over it.
    Core::Types::Ref<Core::Imaging::Image> image(Core::Imaging::Image::Load(String::FromUtf8(path), false, false));
    ASSERT_TRUE(image);
    const auto pixel = [&](int x, int y) { return image->GetPixels()[y * 1280 + x]; };
    const std::uint32_t box = pixel(457, 450), wall = pixel(457, 300);
    EXPECT_GT((box >> 16) & 0xFF, 180u) << std::hex << box;
    EXPECT_LT((box >> 8) & 0xFF, 80u) << std::hex << box;
    EXPECT_GT(wall & 0xFF, 180u) << std::hex << wall;
    EXPECT_LT((wall >> 16) & 0xFF, 80u) << std::hex << wall;
}

TEST_F(GxSaveImageFiles, NamesBeyondAsciiAreWrittenAsGiven)
{
    for (const char* name : {"B\u00fchne \u2013 Still.png", "\u00c9t\u00e9 \u65e5\u672c.exr"})
    {
        const std::string path = Save(name);
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::u8path(path))) << name;
    }
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    {
        ++files;
        const std::string written = entry.path().filename().string();
        EXPECT_TRUE(written == "B\u00fchne \u2013 Still.png" || written == "\u00c9t\u00e9 \u65e5\u672c.exr")
            << written;
    }
    EXPECT_EQ(files, 2u) << "nothing under another name";
}

} // namespace
