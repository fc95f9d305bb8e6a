// The pictures checked in under resources/ are what the picture tool draws: a change to a picture's drawing that
// is not written out (or a hand-edited file) fails here.

#include "Core/EmbeddedFiles.h"
#include "Core/Imaging/Image.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"

#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

Core::Imaging::Image* Decode(const Core::EmbeddedFiles::Record* record)
{
    if (record == nullptr)
        return nullptr;
    return Core::Imaging::Image::Decode(static_cast<const std::uint8_t*>(record->data),
                                        static_cast<std::uint32_t>(record->size), true);
}

TEST(Pictures, TheCheckedInPicturesAreTheToolsOutput)
{
    TestSupport::TemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    // Tests run in the build folder.
    ASSERT_EQ(std::system(("tools/pictures/showdeck-pictures " + folder.Path()).c_str()), 0);
    const Core::EmbeddedFiles::Record* table = Core::EmbeddedFiles::GetBuiltInTable();
    for (const char* name : {"Program/Icon101.png", "Images/Quorvex.png", "Images/CrashReporter.png"})
    {
        SCOPED_TRACE(name);
        const Core::EmbeddedFiles::Record* record = nullptr;
        for (const Core::EmbeddedFiles::Record* entry = table; entry->name != nullptr; ++entry)
            if (std::string(entry->name) == name)
                record = entry;
        Core::Types::Ref<Core::Imaging::Image> checkedIn(Decode(record));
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
    Core::Types::Ref<Core::Imaging::Image> icon(Decode([] {
        for (const Core::EmbeddedFiles::Record* entry = Core::EmbeddedFiles::GetBuiltInTable(); entry->name; ++entry)
            if (std::string(entry->name) == "Program/Icon101.png")
                return entry;
        return static_cast<const Core::EmbeddedFiles::Record*>(nullptr);
    }()));
    ASSERT_TRUE(icon);
    ASSERT_EQ(icon->GetWidth(), 64u);
    ASSERT_EQ(icon->GetHeight(), 64u);
    const std::uint32_t* pixels = icon->GetPixels();
    for (std::uint32_t corner : {0u, 63u, 63u * 64u, 64u * 64u - 1u})
        EXPECT_EQ(pixels[corner] >> 24, 0u) << corner;
    EXPECT_EQ(pixels[32 * 64 + 32] >> 24, 255u);
}

} // namespace
