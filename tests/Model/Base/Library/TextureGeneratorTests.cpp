/*
 * Checks how a generator turns the channel levels of a universe into an image of 2 x 2 pixel
 * cells, and how its names, identifier, stream record and clones behave. Most tests build a Rig,
 * which attaches a patched generator to a project; levels then go into the universe, the generator
 * repaints within that call, and the pixels are read back from its current image. Expected colours
 * are given as linear levels and pass through the Encoded table in Opaque, so the mode arithmetic
 * and the sRGB encoding can be judged apart. Channel counts and names depend on the grid and mode
 * alone and are tested without a project.
 */
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/StreamingContext.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Library/TextureGenerator.h"
#include "Model/Base/LibraryTesting.h"
#include "Support/EveryCut.h"
#include "Support/LogRecorder.h"
#include "testfiles/MaterialRecords.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::Types::String;

// The sRGB byte of each level taken as linear light, from colorspacious (TextureGeneratorEncoding.py).
constexpr std::uint8_t Encoded[256] = {
      0,  13,  22,  28,  34,  38,  42,  46,  50,  53,  56,  59,  61,  64,  66,  69,  71,  73,  75,  77,  79,  81,
     83,  85,  86,  88,  90,  92,  93,  95,  96,  98,  99, 101, 102, 104, 105, 106, 108, 109, 110, 112, 113, 114,
    115, 117, 118, 119, 120, 121, 122, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138,
    139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 148, 149, 150, 151, 152, 153, 154, 155, 155, 156, 157, 158,
    159, 159, 160, 161, 162, 163, 163, 164, 165, 166, 167, 167, 168, 169, 170, 170, 171, 172, 173, 173, 174, 175,
    175, 176, 177, 178, 178, 179, 180, 180, 181, 182, 182, 183, 184, 185, 185, 186, 187, 187, 188, 189, 189, 190,
    190, 191, 192, 192, 193, 194, 194, 195, 196, 196, 197, 197, 198, 199, 199, 200, 200, 201, 202, 202, 203, 203,
    204, 205, 205, 206, 206, 207, 208, 208, 209, 209, 210, 210, 211, 212, 212, 213, 213, 214, 214, 215, 215, 216,
    216, 217, 218, 218, 219, 219, 220, 220, 221, 221, 222, 222, 223, 223, 224, 224, 225, 226, 226, 227, 227, 228,
    228, 229, 229, 230, 230, 231, 231, 232, 232, 233, 233, 234, 234, 235, 235, 236, 236, 237, 237, 238, 238, 238,
    239, 239, 240, 240, 241, 241, 242, 242, 243, 243, 244, 244, 245, 245, 246, 246, 246, 247, 247, 248, 248, 249,
    249, 250, 250, 251, 251, 251, 252, 252, 253, 253, 254, 254, 255, 255,
};

// A project with one universe and one generator patched to it, attached.
struct Rig
{
    // `start` is a zero-based channel index. The grid, mode and patch are put in place before the
    // generator joins the project, because joining is what brings its first image; later changes
    // in the tests go through Set instead.
    Rig(std::int32_t columns, std::int32_t rows, TextureGenerator::PatchModes mode, std::uint16_t start = 0)
    {
        project = Project::Create(nullptr);
        universe = new Universe(project.get());
        universe->SetIdentifier(Core::Types::Uuid::Create());
        project->Universes.AddWithoutUndo(universe);
        // Rig keeps plain pointers to the universe and the generator and deletes neither; both are
        // handed to the project's collections and are used only while `project` lives.
        generator = new TextureGenerator(project.get());
        *generator->MatrixColumns.GetValuePointer() = columns;
        *generator->MatrixRows.GetValuePointer() = rows;
        *generator->PatchMode.GetValuePointer() = mode;
        *generator->Patch.channel.GetValuePointer() = start;
        generator->Patch.universe.Set(universe, false);
        project->TextureGenerators.AddWithoutUndo(generator);
    }

    // `first` counts from the start of the universe, not from the generator's start channel: a rig
    // patched at 505 is driven with Levels(505, ...). The pixels can be read as soon as this
    // returns on the calling thread.
    void Levels(std::uint16_t first, const std::vector<std::uint8_t>& levels)
    {
        universe->SetLiveLevels(first, static_cast<std::uint16_t>(levels.size()), levels.data());
    }

    // The pixel (0xAARRGGBB) at x, y of the current image.
    std::uint32_t Pixel(std::uint32_t x, std::uint32_t y) const
    {
        // The image is dereferenced unchecked, so a test must know that the grid yields one. It is
        // fetched anew on each call because a size change replaces the image object.
        const auto image = generator->GetImage();
        return image->GetPixels()[std::size_t(y) * image->GetWidth() + x];
    }
    // The pixel of a cell, after checking that its four pixels agree.
    std::uint32_t Cell(std::uint32_t i, std::uint32_t j) const
    {
        // Cell i, j covers the pixels 2i to 2i + 1 across and 2j to 2j + 1 down. Cell 19, 9 of a
        // 20 x 10 grid is therefore x 38 to 39, y 18 to 19 of a 40 x 20 image.
        const std::uint32_t pixel = Pixel(2 * i, 2 * j);
        EXPECT_EQ(Pixel(2 * i + 1, 2 * j), pixel);
        EXPECT_EQ(Pixel(2 * i, 2 * j + 1), pixel);
        EXPECT_EQ(Pixel(2 * i + 1, 2 * j + 1), pixel);
        return pixel;
    }

    std::unique_ptr<Project> project;
    Universe* universe = nullptr;
    TextureGenerator* generator = nullptr;
};

// The opaque pixel of the levels red, green and blue before encoding.
std::uint32_t Opaque(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    // Each level is encoded on its own and alpha stays full. Opaque(127, 0, 0) looks up
    // Encoded[127] = 187 = 0xBB and gives 0xFFBB0000.
    return 0xFF000000u | std::uint32_t(Encoded[red]) << 16 | std::uint32_t(Encoded[green]) << 8 | Encoded[blue];
}

} // namespace

// The count is the channels per cell times the cells, held at 512. A name comes from dividing the
// index by the channels per cell: for IRGBW, index 511 is 102 remainder 1, so the second channel
// of cell 103, "Red 103". For RGB, index 510 is 170 remainder 0, hence "Red 171".
TEST(TextureGenerator, ChannelCountsAndNamesFollowTheModeAndGrid)
{
    struct Case
    {
        // A plain integer rather than the enum, so that the table can hold the unknown mode 9; it
        // is cast when the generator is set up.
        std::int32_t mode;
        std::int32_t columns;
        std::int32_t rows;
        std::uint32_t count;
        std::uint32_t index;
        const char* name;
    };
    const Case cases[] = {
        {TextureGenerator::RGB, 1, 1, 3, 0, "Red 1"},
        {TextureGenerator::RGB, 1, 1, 3, 1, "Green 1"},
        {TextureGenerator::RGB, 1, 1, 3, 2, "Blue 1"},
        {TextureGenerator::IRGBW, 2, 1, 10, 5, "Intensity 2"},
        {TextureGenerator::IRGBW, 2, 1, 10, 9, "White 2"},
        {TextureGenerator::RGB, 20, 10, 512, 510, "Red 171"},
        {TextureGenerator::Dimmer, 3, 4, 12, 11, "Dimmer 12"},
        {TextureGenerator::WRGB, 2, 2, 16, 4, "White 2"},
        {TextureGenerator::RGBW, 2, 2, 16, 7, "White 2"},
        {TextureGenerator::IRGB, 1, 1, 4, 0, "Intensity 1"},
        // Unknown modes keep one channel a cell without a name.
        {9, 5, 2, 10, 3, ""},
        // Grids without cells have no channels; vast ones stop at 512 without overflowing.
        {TextureGenerator::RGB, 0, 10, 0, 0, "Red 1"},
        {TextureGenerator::RGB, 10, -3, 0, 0, "Red 1"},
        {TextureGenerator::IRGBW, 2147483647, 2147483647, 512, 511, "Red 103"},
    };
    for (const Case& c : cases)
    {
        // No document is needed here. The name does not depend on the grid either: a grid without
        // cells still answers "Red 1" for index 0.
        TextureGenerator generator(nullptr);
        *generator.MatrixColumns.GetValuePointer() = c.columns;
        *generator.MatrixRows.GetValuePointer() = c.rows;
        *generator.PatchMode.GetValuePointer() = static_cast<TextureGenerator::PatchModes>(c.mode);
        EXPECT_EQ(generator.GetChannelCount(), c.count) << c.mode << " " << c.columns << " x " << c.rows;
        EXPECT_EQ(generator.GetChannelName(c.index).ToUtf8String(), c.name) << c.mode << " " << c.index;
    }
    TextureGenerator generator(nullptr);
    EXPECT_EQ(generator.GetMake().ToUtf8String(), "Showdeck");
    EXPECT_EQ(generator.GetModel().ToUtf8String(), "Texture Generator");
}

// With both intensity and white, the white is mixed in first and the intensity scales the sum. For
// IRGBW {200, 255, 10, 0, 255} the mix is 127 + 127 = 254, 5 + 127 = 132 and 0 + 127 = 127; times
// 200 / 256, truncated, this gives 198, 103 and 99. Scaling before halving would give 102 for
// green. An unknown mode paints opaque black.
TEST(TextureGenerator, CellColoursFollowTheModeArithmetic)
{
    struct Case
    {
        TextureGenerator::PatchModes mode;
        std::vector<std::uint8_t> levels;
        std::uint8_t red, green, blue;
    };
    const Case cases[] = {
        {TextureGenerator::Dimmer, {77}, 77, 77, 77},
        {TextureGenerator::RGB, {255, 1, 128}, 255, 1, 128},
        // Halves are truncated before they are added: 127 + 127.
        {TextureGenerator::WRGB, {255, 255, 0, 0}, 254, 127, 127},
        {TextureGenerator::WRGB, {3, 3, 1, 200}, 2, 1, 101},
        {TextureGenerator::RGBW, {255, 0, 9, 255}, 254, 127, 131},
        // Products are truncated after the division by 256: 255 x 128 / 256 = 127.5.
        {TextureGenerator::IRGB, {128, 255, 0, 1}, 127, 0, 0},
        {TextureGenerator::IRGB, {255, 255, 255, 255}, 254, 254, 254},
        {TextureGenerator::IRGBW, {200, 255, 10, 0, 255}, 198, 103, 99},
        {TextureGenerator::IRGBW, {0, 255, 255, 255, 255}, 0, 0, 0},
        {static_cast<TextureGenerator::PatchModes>(7), {255}, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // A new rig for each case, so that no level of the case before remains in the universe.
        Rig rig(1, 1, c.mode);
        rig.Levels(0, c.levels);
        EXPECT_EQ(rig.Cell(0, 0), Opaque(c.red, c.green, c.blue)) << c.mode;
    }
    // The intensity case of IRGB as a stored byte.
    Rig rig(1, 1, TextureGenerator::IRGB);
    // 128 x 255 / 256 truncates to 127, which is stored as 187 = 0xBB. The expected pixel is
    // written out, so this check does not lean on the Encoded table.
    rig.Levels(0, {128, 255, 0, 0});
    EXPECT_EQ(rig.Cell(0, 0), 0xFFBB0000u);
}

TEST(TextureGenerator, EveryLevelIsStoredAsItsSrgbByte)
{
    // 256 dimmer cells, one per level.
    Rig rig(256, 1, TextureGenerator::Dimmer);
    // One channel per cell puts level n in cell n, and 256 channels stay below the limit of 512,
    // so the whole table is covered by one image.
    std::vector<std::uint8_t> levels(256);
    for (std::uint32_t i = 0; i < 256; ++i)
        levels[i] = static_cast<std::uint8_t>(i);
    rig.Levels(0, levels);
    for (std::uint32_t level = 0; level < 256; ++level)
    {
        const std::uint32_t pixel = rig.Cell(level, 0);
        EXPECT_EQ(pixel & 0xFF, Encoded[level]) << level;
        // Multiplying by 0x010101 copies the byte into red, green and blue: 0xBB becomes 0xBBBBBB.
        // This also proves the alpha, which the check above masks off.
        EXPECT_EQ(pixel, 0xFF000000u | Encoded[level] * 0x010101u) << level;
    }
}

// 200 cells would need 600 channels. 512 / 3 is 170 remainder 2, so cell 170 has only its red and
// green channels within the count.
TEST(TextureGenerator, CellsPastTheLastChannelStayBlack)
{
    // 20 x 10 RGB cells: 512 channels, cells 0 to 169 driven, 170 and later black.
    Rig rig(20, 10, TextureGenerator::RGB);
    EXPECT_EQ(rig.generator->GetChannelCount(), 512u);
    rig.Levels(0, std::vector<std::uint8_t>(512, 255));
    const auto image = rig.generator->GetImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 40u);
    EXPECT_EQ(image->GetHeight(), 20u);
    EXPECT_EQ(rig.Cell(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(rig.Cell(169 % 20, 169 / 20), 0xFFFFFFFFu);
    // Cell 170 lies at column 10, row 8. Channels 510 and 511 are at full level, yet it is black:
    // a cell that the channel limit cuts short is not painted in part.
    EXPECT_EQ(rig.Cell(170 % 20, 170 / 20), 0xFF000000u);
    EXPECT_EQ(rig.Cell(19, 9), 0xFF000000u);
}

// Here the generator's own 12 channels are all counted, but the universe ends at index 511. The
// third cell starts there, so its red reads 70 while its green and blue read 0; unlike a cell cut
// by the 512 limit, it is still painted.
TEST(TextureGenerator, LevelsPastTheUniverseEndReadZero)
{
    // 2 x 2 RGB from channel 505: 12 channels, of which 7 exist.
    Rig rig(2, 2, TextureGenerator::RGB, 505);
    rig.Levels(505, {10, 20, 30, 40, 50, 60, 70});
    EXPECT_EQ(rig.Cell(0, 0), Opaque(10, 20, 30));
    EXPECT_EQ(rig.Cell(1, 0), Opaque(40, 50, 60));
    EXPECT_EQ(rig.Cell(0, 1), Opaque(70, 0, 0));
    EXPECT_EQ(rig.Cell(1, 1), Opaque(0, 0, 0));
    // A start past the universe takes nothing.
    Rig beyond(1, 1, TextureGenerator::RGB, 600);
    beyond.Levels(0, std::vector<std::uint8_t>(512, 200));
    EXPECT_EQ(beyond.Cell(0, 0), Opaque(0, 0, 0));
}

// The two RGB cells occupy channels 10 to 15. One call that changes three levels counts as one
// repaint, so the revision rises by 1 and not by 3.
TEST(TextureGenerator, RepaintsOnlyWhenItsLevelsChange)
{
    Rig rig(2, 1, TextureGenerator::RGB, 10);
    const auto image = rig.generator->GetImage();
    ASSERT_TRUE(image);
    const std::uint32_t first = image->GetRevision();
    rig.Levels(10, {1, 2, 3});
    EXPECT_EQ(image->GetRevision(), first + 1);
    // Levels outside the generator's channels, and the same levels again, repaint nothing.
    rig.Levels(100, {9, 9, 9});
    rig.Levels(10, {1, 2, 3});
    EXPECT_EQ(image->GetRevision(), first + 1);
    // Channel 15 is the last one the generator reads, the blue of the second cell; it proves the
    // upper edge of the range that triggers a repaint.
    rig.Levels(15, {4});
    EXPECT_EQ(image->GetRevision(), first + 2);
    EXPECT_EQ(rig.Cell(1, 0), Opaque(0, 0, 4));
    // The image stays the same object while the size stays.
    EXPECT_EQ(rig.generator->GetImage().Get(), image.Get());
}

TEST(TextureGenerator, SizeAndModeChangesRenewTheIdentifierAndRepaintFromZero)
{
    struct Case
    {
        const char* what;
        std::uint32_t property;
        bool newImage;
    };
    const Case cases[] = {
        {"columns", TextureGenerator::MatrixColumnsId, true},
        {"rows", TextureGenerator::MatrixRowsId, true},
        {"mode", TextureGenerator::PatchModeId, false},
    };
    for (const Case& c : cases)
    {
        Rig rig(1, 1, TextureGenerator::RGB);
        // Six levels cover both cells of the grid after it grows to two. In Dimmer mode the first
        // channel alone sets the cell, so the same levels turn it from red to white.
        rig.Levels(0, {255, 0, 0, 0, 0, 0});
        const Core::Types::Uuid before = rig.generator->GetIdentifier();
        const auto image = rig.generator->GetImage();
        // Read before the change: a mode change repaints this very object, so a later reading
        // would already include the new revision.
        const std::uint32_t revision = image->GetRevision();
        if (c.property == TextureGenerator::MatrixColumnsId)
            rig.generator->MatrixColumns.Set(2, true);
        else if (c.property == TextureGenerator::MatrixRowsId)
            rig.generator->MatrixRows.Set(2, true);
        else
            rig.generator->PatchMode.Set(TextureGenerator::Dimmer, true);
        EXPECT_FALSE(rig.generator->GetIdentifier() == before) << c.what;
        const auto after = rig.generator->GetImage();
        ASSERT_TRUE(after) << c.what;
        // A new column or row alters the pixel size and needs another image, with another
        // identity. A mode change leaves the size alone and keeps the object.
        EXPECT_EQ(after.Get() != image.Get(), c.newImage) << c.what;
        if (c.newImage)
        {
            EXPECT_FALSE(after->GetIdentity() == image->GetIdentity()) << c.what;
        }
        else
        {
            // The same levels, now read by the new mode, are painted although they did not change.
            EXPECT_EQ(after->GetRevision(), revision + 1) << c.what;
        }
        EXPECT_EQ(rig.Cell(0, 0), c.property == TextureGenerator::PatchModeId ? Opaque(255, 255, 255)
                                                                              : Opaque(255, 0, 0))
            << c.what;
    }
}

TEST(TextureGenerator, APatchChangeKeepsTheIdentifierAndTakesTheNewChannels)
{
    Rig rig(1, 1, TextureGenerator::RGB);
    rig.Levels(0, {255, 255, 255});
    const Core::Types::Uuid before = rig.generator->GetIdentifier();
    // Moved onto channels that hold zeros: the cell goes black at once.
    rig.generator->Patch.channel.Set(100, true);
    // No levels are sent between the move and these checks, so the black cell shows that changing
    // the channel repaints by itself.
    EXPECT_TRUE(rig.generator->GetIdentifier() == before);
    EXPECT_EQ(rig.Cell(0, 0), Opaque(0, 0, 0));
    // Unpatched: the image stays as it was and follows nothing.
    rig.generator->Patch.universe.Set(nullptr, true);
    // These are the channels the cell was last patched to; were it still following the universe,
    // it would now show 9, 9, 9.
    rig.Levels(100, {9, 9, 9});
    EXPECT_EQ(rig.Cell(0, 0), Opaque(0, 0, 0));
}

// Joining the project creates the image even without a universe. Its pixels are 0, fully
// transparent, whereas a patched cell at level 0 is opaque black, 0xFF000000. The height of 2
// comes from the default of one row.
TEST(TextureGenerator, AnUnpatchedGeneratorHasABlankImageOfItsSize)
{
    auto project = Project::Create(nullptr);
    auto* generator = new TextureGenerator(project.get());
    *generator->MatrixColumns.GetValuePointer() = 3;
    EXPECT_FALSE(generator->GetImage());
    project->TextureGenerators.AddWithoutUndo(generator);
    const auto image = generator->GetImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 6u);
    EXPECT_EQ(image->GetHeight(), 2u);
    for (std::uint64_t i = 0; i < image->GetPixelCount(); ++i)
        EXPECT_EQ(image->GetPixels()[i], 0u);
}

// A side of zero or less gives no image and no message; a side above 4096 cells gives no image and
// exactly one error, which is not repeated when levels arrive.
TEST(TextureGenerator, GridsWithoutCellsOrTooLargeHaveNoImage)
{
    struct Case
    {
        std::int32_t columns;
        std::int32_t rows;
        bool logged;
    };
    const Case cases[] = {
        {0, 4, false}, {4, 0, false}, {-1, 4, false}, {4, -2147483647 - 1, false},
        {4097, 1, true}, {1, 4097, true}, {2147483647, 2147483647, true},
    };
    for (const Case& c : cases)
    {
        // The recorder has to exist before the rig, since the generator already meets its grid
        // while the rig is being built.
        TestSupport::LogRecorder log;
        Rig rig(c.columns, c.rows, TextureGenerator::RGB);
        rig.Levels(0, {1, 2, 3});
        EXPECT_FALSE(rig.generator->GetImage()) << c.columns << " x " << c.rows;
        EXPECT_EQ(log.Messages(Core::LogError).size(), c.logged ? 1u : 0u) << c.columns << " x " << c.rows;
        // Back to a usable size, the image comes.
        rig.generator->MatrixColumns.Set(1, false);
        // After the columns alone are repaired, the rows may still be unusable, so the image is
        // asked for only after both. It shows 1, 2, 3 although those levels came while there was
        // no image, because the universe kept them.
        rig.generator->MatrixRows.Set(1, false);
        ASSERT_TRUE(rig.generator->GetImage());
        EXPECT_EQ(rig.Cell(0, 0), Opaque(1, 2, 3));
    }
    // The largest side that is allowed.
    Rig largest(4096, 1, TextureGenerator::Dimmer);
    ASSERT_TRUE(largest.generator->GetImage());
    EXPECT_EQ(largest.generator->GetImage()->GetWidth(), 8192u);
}

// Three threads share the rig: one writes levels, one reads pixels and this one refreshes. The
// loop of 2000 refreshes sets how long the others run.
TEST(TextureGenerator, RefreshesOnOtherThreadsNeverTearTheImage)
{
    // The provider thread refreshes through the universe's announcement while the render side takes the image
    // and another refresh runs on the document's thread.
    Rig rig(8, 8, TextureGenerator::RGB);
    std::atomic<bool> stop{false};
    std::thread provider([&] {
        std::uint8_t level = 0;
        while (!stop.load())
        {
            // 192 levels are the 8 x 8 x 3 channels of the grid, all equal within a frame. The
            // level wraps from 255 to 0, so each frame differs from the one before.
            std::vector<std::uint8_t> levels(192, ++level);
            rig.Levels(0, levels);
        }
    });
    std::thread renderer([&] {
        while (!stop.load())
        {
            // The reader holds the image for the whole pass over its pixels. A failing ASSERT
            // leaves only this lambda, not the test.
            const auto image = rig.generator->GetImage();
            ASSERT_TRUE(image);
            ASSERT_EQ(image->GetWidth(), 16u);
            // The volatile sum keeps the compiler from dropping the pixel reads as unused.
            volatile std::uint32_t sum = 0;
            for (std::uint64_t i = 0; i < image->GetPixelCount(); ++i)
                sum = sum + image->GetPixels()[i];
        }
    });
    for (int i = 0; i < 2000; ++i)
        rig.generator->RefreshTexture();
    // Both threads must be joined before the rig goes out of scope, as they use it by reference
    // and destroying a joinable std::thread ends the program.
    stop.store(true);
    provider.join();
    renderer.join();
    // The last levels are the ones shown.
    rig.generator->RefreshTexture();
    // How many frames were sent depends on timing, so the expected level is taken from the
    // universe once nothing writes to it any more.
    const std::uint8_t last = rig.universe->GetOutputLevel(0);
    EXPECT_EQ(rig.Cell(7, 7), Opaque(last, last, last));
}

TEST(TextureGenerator, StreamRecordsReadAndWriteTheSameFields)
{
    auto project = Project::Create(nullptr);
    auto* universe = new Universe(project.get());
    // The record names its universe by this identifier; reading turns it into a pointer, which
    // works only with this universe already in the project.
    universe->SetIdentifier(Core::Types::Uuid::FromString(String(u"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0")));
    project->Universes.AddWithoutUndo(universe);
    TestFiles::TextureGeneratorRecord record;
    record.identifier = "12345678-9ABC-4EF0-8234-56789ABCDEF0";
    record.customProperties = {{"00000000-0000-0000-0000-000000000001", {7, 8}}};
    record.columns = 16;
    // A negative row count and the unknown mode 42 must come through reading unchanged; the stream
    // neither clamps nor rejects them.
    record.rows = -2;
    record.startChannel = 300;
    record.universe = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    record.patchMode = 42;
    const TestFiles::Bytes bytes = TestFiles::TextureGeneratorStream(record);
    Core::IO::StreamingContext context(2020000021);
    Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    std::unique_ptr<TextureGenerator> read(TextureGenerator::ReadStream(context, reader, project.get()));
    ASSERT_TRUE(read);
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_TRUE(read->GetIdentifier() == Core::Types::Uuid::FromString(String::FromUtf8(record.identifier)));
    EXPECT_EQ(read->MatrixColumns.Get(), 16);
    EXPECT_EQ(read->MatrixRows.Get(), -2);
    EXPECT_EQ(read->Patch.channel.Get(), 300);
    EXPECT_EQ(read->Patch.universe.Get(), universe);
    EXPECT_EQ(read->PatchMode.Get(), 42);
    // Written back, the same bytes.
    EXPECT_EQ(LibraryTesting::StreamBytes(*read), bytes);
    // Every cut of the record fails the context and leaves nothing.
    TestSupport::ExpectEveryCutFails<Core::IO::StreamingContext>(
        bytes, 2020000021, [&](Core::IO::StreamingContext& cut, Core::IO::MemoryStreamReader& short_) {
            return TextureGenerator::ReadStream(cut, short_, project.get());
        });
}

// The source is patched at channel 17, so the null universe and channel 0 of the copy show that
// the patch is left out and not merely equal by chance. The grid and mode differ from a one-cell
// RGB rig for the same reason.
TEST(TextureGenerator, ClonesKeepTheGridAndModeButNotThePatch)
{
    Rig rig(5, 3, TextureGenerator::IRGBW, 17);
    auto other = Project::Create(nullptr);
    for (bool newIdentity : {false, true})
    {
        std::unique_ptr<TextureGenerator> copy(rig.generator->Clone(other.get(), newIdentity));
        EXPECT_EQ(copy->GetDocument(), other.get());
        // One comparison serves both passes: the identifiers must match when newIdentity is false
        // and differ when it is true.
        EXPECT_EQ(copy->GetIdentifier() == rig.generator->GetIdentifier(), !newIdentity);
        EXPECT_EQ(copy->MatrixColumns.Get(), 5);
        EXPECT_EQ(copy->MatrixRows.Get(), 3);
        EXPECT_EQ(copy->PatchMode.Get(), TextureGenerator::IRGBW);
        EXPECT_EQ(copy->Patch.universe.Get(), nullptr);
        EXPECT_EQ(copy->Patch.channel.Get(), 0);
    }
}
