// The pictures checked in under resources/ are what the picture tool draws: a change to a picture's drawing that
// is not written out (or a hand-edited file) fails here.

#include "Core/EmbeddedFiles.h"
#include "Core/Imaging/Image.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"

#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace
{

Core::Imaging::Image* Decode(const Core::EmbeddedFiles::Record* record)
{
    if (record == nullptr)
        return nullptr;
    return Core::Imaging::Image::Decode(static_cast<const std::uint8_t*>(record->data),
                                        static_cast<std::uint32_t>(record->size), true);
}

// The pictures of the 3D view's round buttons and key hints.
const char* const ButtonPictureNames[] = {
    "Images/RoundPlate.png",
    "Images/SemiRoundLeftPlate.png",
    "Images/SemiRoundRightPlate.png",
    "Images/Key.png",
    "Images/PaperOn.png",
    "Images/PaperOff.png",
    "Images/FocusPlaneOff.png",
    "Images/FocusPlaneGrid.png",
    "Images/FocusPlaneSolid.png",
    "Images/FocusPlaneHeatmap.png",
    "Images/SelectionInformation.png",
    "Images/SelectionDrag.png",
    "Images/SelectionControl.png",
    "Images/NavigationZoom.png",
    "Images/NavigationOrtho.png",
    "Images/NavigationPan.png",
    "Images/SelectionChange.png",
    "Images/ViewOptions.png",
};

const Core::EmbeddedFiles::Record* Embedded(const std::string& name)
{
    for (const Core::EmbeddedFiles::Record* entry = Core::EmbeddedFiles::GetBuiltInTable(); entry->name; ++entry)
        if (name == entry->name)
            return entry;
    return nullptr;
}

TEST(Pictures, TheCheckedInPicturesAreTheToolsOutput)
{
    TestSupport::TemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    // Tests run in the build folder.
    ASSERT_EQ(std::system(("tools/pictures/showdeck-pictures " + folder.Path()).c_str()), 0);
    std::vector<std::string> names = {"Program/Icon101.png", "Images/Quorvex.png", "Images/CrashReporter.png",
                                      "Images/Network.png"};
    names.insert(names.end(), std::begin(ButtonPictureNames), std::end(ButtonPictureNames));
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        Core::Types::Ref<Core::Imaging::Image> checkedIn(Decode(Embedded(name)));
        ASSERT_TRUE(checkedIn) << "not in the embedded table";
        Core::Types::Ref<Core::Imaging::Image> drawn(
            Core::Imaging::Image::Load(Core::Types::String::FromUtf8(folder / name), true, false));
        ASSERT_TRUE(drawn) << "the tool wrote nothing";
        ASSERT_EQ(drawn->GetWidth(), checkedIn->GetWidth());
        ASSERT_EQ(drawn->GetHeight(), checkedIn->GetHeight());
        int differing = 0;
        for (std::uint32_t i = 0; i < drawn->GetWidth() * drawn->GetHeight(); ++i)
            differing += drawn->GetPixels()[i] != checkedIn->GetPixels()[i] ? 1 : 0;
        EXPECT_EQ(differing, 0);
    }
}

// The desktop shows the icon on its own background: its rounded corners are see-through, its middle is not.
TEST(Pictures, TheIconIsARoundedTile)
{
    Core::Types::Ref<Core::Imaging::Image> icon(Decode(Embedded("Program/Icon101.png")));
    ASSERT_TRUE(icon);
    ASSERT_EQ(icon->GetWidth(), 64u);
    ASSERT_EQ(icon->GetHeight(), 64u);
    const std::uint32_t* pixels = icon->GetPixels();
    for (std::uint32_t corner : {0u, 63u, 63u * 64u, 64u * 64u - 1u})
        EXPECT_EQ(pixels[corner] >> 24, 0u) << corner;
    EXPECT_EQ(pixels[32 * 64 + 32] >> 24, 255u);
}

// The view tints the button pictures as it draws them: every pixel that shows is white, the ground is clear, and
// each picture has a shape on it. The plates are round: clear in their corners, solid in their middle.
TEST(Pictures, ButtonPicturesAreWhiteOnTransparent)
{
    for (const char* name : ButtonPictureNames)
    {
        SCOPED_TRACE(name);
        Core::Types::Ref<Core::Imaging::Image> picture(Decode(Embedded(name)));
        ASSERT_TRUE(picture);
        const std::uint32_t count = picture->GetWidth() * picture->GetHeight();
        std::uint32_t shown = 0, clear = 0, coloured = 0;
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const std::uint32_t pixel = picture->GetPixels()[i];
            if (pixel >> 24 == 0)
                ++clear;
            else
            {
                ++shown;
                coloured += (pixel & 0xFFFFFFu) != 0xFFFFFFu ? 1 : 0;
            }
        }
        EXPECT_EQ(coloured, 0u);
        EXPECT_GT(shown, count / 20);
        EXPECT_GT(clear, count / 20);
    }
    for (const char* plate : {"Images/RoundPlate.png", "Images/SemiRoundLeftPlate.png"})
    {
        SCOPED_TRACE(plate);
        Core::Types::Ref<Core::Imaging::Image> picture(Decode(Embedded(plate)));
        ASSERT_TRUE(picture);
        const std::uint32_t w = picture->GetWidth(), h = picture->GetHeight();
        EXPECT_EQ(picture->GetPixels()[0] >> 24, 0u) << "the top-left corner";
        EXPECT_EQ(picture->GetPixels()[(h / 2) * w + w / 2] >> 24, 255u) << "the middle";
    }
    Core::Types::Ref<Core::Imaging::Image> key(Decode(Embedded("Images/Key.png")));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->GetWidth(), 50u) << "drawn at its own size";
    EXPECT_EQ(key->GetHeight(), 24u);
}

} // namespace
