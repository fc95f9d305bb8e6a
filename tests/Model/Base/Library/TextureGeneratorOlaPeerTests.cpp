// A real console stand-in, the Open Lighting Architecture daemon, sends Art-Net; the project's universe follows
// the Art-Net provider's universe, and a 4 x 4 RGB texture generator patched to it repaints its pixels on the
// provider's thread. Needs root and the OLA programs (see OlaPeer.h).

#include "Model/Base/ProjectOlaPeer.h"

#include "Model/Base/Project/Project.h"
#include "Model/Base/Library/TextureGenerator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace
{

using namespace Model::Base;

class TextureGeneratorOlaPeer : public ProjectTesting::ProjectOlaPeer
{
protected:
    // The pixel of cell i, j (0xAARRGGBB); 0 without an image.
    std::uint32_t Cell(const TextureGenerator& generator, std::uint32_t i, std::uint32_t j) const
    {
        const auto image = generator.GetImage();
        return image ? image->GetPixels()[std::size_t(2 * j) * image->GetWidth() + 2 * i] : 0;
    }
};

// The levels of 48 channels as ola_set_dmx takes them, after `lead` channels of 0.
std::string Levels(std::uint32_t lead, std::uint8_t (*level)(std::uint32_t channel))
{
    std::string text;
    for (std::uint32_t channel = 0; channel < lead + 48; ++channel)
    {
        if (!text.empty())
            text += ",";
        text += std::to_string(channel < lead ? 0 : level(channel - lead));
    }
    return text;
}

} // namespace

TEST_F(TextureGeneratorOlaPeer, ArtNetLevelsRepaintAPatchedGenerator)
{
    Universe* universe = MakeFollowingUniverse();
    ASSERT_NE(universe, nullptr);
    // 4 x 4 RGB cells from channel 3 (index 2).
    auto* generator = new TextureGenerator(project.get());
    *generator->MatrixColumns.GetValuePointer() = 4;
    *generator->MatrixRows.GetValuePointer() = 4;
    *generator->Patch.channel.GetValuePointer() = 2;
    generator->Patch.universe.Set(universe, false);
    project->TextureGenerators.AddWithoutUndo(generator);
    ASSERT_TRUE(generator->GetImage());
    const std::uint32_t revision = generator->GetImage()->GetRevision();

    // Cell d is red, green or blue at full level by d modulo 3; the last cell is white.
    ASSERT_EQ(Run({"ola_set_dmx", "-u", "1", "-d", Levels(2, [](std::uint32_t channel) -> std::uint8_t {
                                                   const std::uint32_t cell = channel / 3;
                                                   if (cell == 15)
                                                       return 255;
                                                   return channel % 3 == cell % 3 ? 255 : 0;
                                               })}),
              0);
    EXPECT_TRUE(waiting.WaitFor([&] { return Cell(*generator, 3, 3) == 0xFFFFFFFFu; }, std::chrono::seconds(5)))
        << "Art-Net frames " << artNet->GetFrameCount();
    EXPECT_EQ(Cell(*generator, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(Cell(*generator, 1, 0), 0xFF00FF00u);
    EXPECT_EQ(Cell(*generator, 2, 0), 0xFF0000FFu);
    EXPECT_EQ(Cell(*generator, 3, 2), 0xFF0000FFu); // cell 11
    EXPECT_GT(generator->GetImage()->GetRevision(), revision);

    // The pixels follow the next frame: all cells at level 127, stored as the sRGB byte 187.
    ASSERT_EQ(Run({"ola_set_dmx", "-u", "1", "-d", Levels(2, [](std::uint32_t) -> std::uint8_t { return 127; })}),
              0);
    EXPECT_TRUE(waiting.WaitFor([&] { return Cell(*generator, 0, 0) == 0xFFBBBBBBu; }, std::chrono::seconds(5)));
    EXPECT_TRUE(waiting.WaitFor([&] { return Cell(*generator, 3, 3) == 0xFFBBBBBBu; }, std::chrono::seconds(5)));
}
