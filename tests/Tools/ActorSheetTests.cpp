// The actor sheet: every pose of the actor drawn, front and side, one tile each.

#include "Core/Imaging/Image.h"
#include "Core/Types/Ref.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

TEST(ActorSheet, EveryPoseTileShowsAFigure)
{
    TestSupport::TemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string file = folder / "actors.png";
    // Tests run in the build folder.
    ASSERT_EQ(std::system(("tools/actor-sheet/showdeck-actor-sheet " + file + " 100").c_str()), 0);
    Core::Types::Ref<Core::Imaging::Image> sheet(
        Core::Imaging::Image::Load(Core::Types::String::FromUtf8(file), false, false));
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->GetWidth(), 900u);
    ASSERT_EQ(sheet->GetHeight(), 400u);
    // Rows of nine arm poses (front, side) and six leg poses (front, side): each tile holds drawn lines in its
    // middle column, where the figure stands, below its label.
    const int tiles[4] = {9, 9, 6, 6};
    for (int row = 0; row < 4; ++row)
        for (int tile = 0; tile < tiles[row]; ++tile)
        {
            int dark = 0;
            for (int y = row * 100 + 25; y < row * 100 + 90; ++y)
                for (int x = tile * 100 + 35; x < tile * 100 + 65; ++x)
                {
                    const std::uint32_t p = sheet->GetPixels()[std::uint32_t(y) * 900u + std::uint32_t(x)];
                    const int luminance = int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF);
                    dark += luminance < 600 ? 1 : 0;
                }
            EXPECT_GT(dark, 100) << "row " << row << " tile " << tile;
        }
}

} // namespace
