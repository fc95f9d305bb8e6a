// Mapping regions: their rectangles as fractions of the image, their stream records and the project's list of
// them in the stream form from version 2020000014 on.

#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Model/Base/Settings/MappingRegion.h"
#include "Model/Base/Project/Project.h"
#include "Support/EveryCut.h"
#include "Support/TemporaryFolder.h"
#include "testfiles/ProjectFileWriter.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

namespace
{

using namespace Model::Base;
using Core::IO::MemoryStreamReader;
using Core::IO::StreamingContext;
using Core::Types::String;
using Rectangle = MappingRegion::TextureRectangle;

// Each row fills a region, asks for its rectangle and compares the flag and all four edges. Right
// and Bottom are edges, not sizes: in "a quarter inside" Left is 250 / 1000 = 0.25 and Right is
// (250 + 500) / 1000 = 0.75.
TEST(MappingRegionTest, TheRectangleOfTheRegionInItsImage)
{
    struct Case
    {
        const char* name;
        std::int32_t resolutionWidth, resolutionHeight, x, y, width, height;
        Rectangle expected;
    };
    // The refused rows are compared with a default rectangle in every field, so a region that does
    // not fit must also give back the default edges, not just a cleared flag.
    constexpr Rectangle Invalid{};
    // The refusals sit one step past the limit: 1000 + 921 = 1921 against a width of 1920, and 80
    // + 1001 = 1081 against a height of 1080. In the wrapping row INT_MAX - 1 + INT_MAX would
    // become -3 in 32 bits and pass a plain "not larger than the width" check, so the sum needs a
    // wider type or a subtraction.
    const Case cases[] = {
        {"the default region", 1920, 1080, 0, 0, 1920, 1080, {0, 0, 1, 1, true}},
        {"the right half of a 4K-wide image", 3840, 1080, 1920, 0, 1920, 1080, {0.5f, 0, 1, 1, true}},
        {"a quarter inside", 1000, 800, 250, 200, 500, 400, {0.25f, 0.25f, 0.75f, 0.75f, true}},
        {"one pixel in the corner", 4, 2, 3, 1, 1, 1, {0.75f, 0.5f, 1, 1, true}},
        {"left edge at the width", 1920, 1080, 1920, 0, 1, 1080, Invalid},
        {"no width", 1920, 1080, 0, 0, 0, 1080, Invalid},
        {"no height", 1920, 1080, 0, 0, 1920, 0, Invalid},
        {"past the right edge", 1920, 1080, 1000, 0, 921, 1080, Invalid},
        {"past the bottom edge", 1920, 1080, 0, 80, 1920, 1001, Invalid},
        {"left of the image", 1920, 1080, -1, 0, 100, 100, Invalid},
        {"above the image", 1920, 1080, 0, -1, 100, 100, Invalid},
        {"negative width", 1920, 1080, 100, 0, -50, 100, Invalid},
        {"no image", 0, 0, 0, 0, 0, 0, Invalid},
        {"negative resolution", -1920, 1080, 0, 0, 1920, 1080, Invalid},
        // Sums that would wrap in 32 bits into a region that seems to fit.
        {"width wrapping past the limit", INT_MAX, 1080, INT_MAX - 1, 0, INT_MAX, 1080, Invalid},
        {"height wrapping past the limit", 1920, INT_MAX, 0, 2, 1920, INT_MAX, Invalid},
        {"the largest image, whole", INT_MAX, INT_MAX, 0, 0, INT_MAX, INT_MAX, {0, 0, 1, 1, true}},
    };
    for (const Case& c : cases)
    {
        // A new region for each row, so that no value is carried over from the row before.
        MappingRegion region(nullptr, Core::Types::Uuid());
        region.ResolutionWidth.Set(c.resolutionWidth, false);
        region.ResolutionHeight.Set(c.resolutionHeight, false);
        region.XOffset.Set(c.x, false);
        region.YOffset.Set(c.y, false);
        region.Width.Set(c.width, false);
        region.Height.Set(c.height, false);
        const Rectangle rectangle = region.GetTextureRectangle();
        // These checks do not stop the loop, so one run reports all failing rows, each by its
        // name.
        EXPECT_EQ(rectangle.Valid, c.expected.Valid) << c.name;
        EXPECT_FLOAT_EQ(rectangle.Left, c.expected.Left) << c.name;
        EXPECT_FLOAT_EQ(rectangle.Top, c.expected.Top) << c.name;
        EXPECT_FLOAT_EQ(rectangle.Right, c.expected.Right) << c.name;
        EXPECT_FLOAT_EQ(rectangle.Bottom, c.expected.Bottom) << c.name;
    }
    // This goes through the rectangle's own equality operator, while the rows above compare edge
    // by edge with a small float tolerance.
    EXPECT_EQ(Rectangle::WholeImage(), (Rectangle{0, 0, 1, 1, true}));
}

// One record goes through the whole cycle: bytes made by the test writer, a region read from them,
// the same bytes written again, and then shortened copies that must not read.
TEST(MappingRegionTest, RecordsReadBackAndBrokenOnesFail)
{
    TestFiles::MappingRegionRecord record;
    // Given in upper case but expected in lower case below, because the text is made anew from the
    // parsed identifier.
    record.identifier = "4E4E4E4E-0000-4000-8000-000000000001";
    record.customProperties = {{"4E4E4E4E-0000-4000-8000-000000000002", {5, 6}}};
    record.name = "Screen left";
    // All six numbers differ, so two fields read in the wrong order would show up in the checks
    // below.
    record.resolutionWidth = 3840;
    record.resolutionHeight = 2160;
    record.xOffset = 10;
    record.yOffset = 20;
    record.width = -30; // kept as it is: only the rectangle says it is unusable
    record.height = 40;
    const TestFiles::Bytes bytes = TestFiles::MappingRegionStream(record);
    StreamingContext context;
    MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // The reader hands over a raw pointer, and the unique_ptr takes ownership of it at once.
    std::unique_ptr<MappingRegion> region(MappingRegion::ReadStream(context, reader, nullptr));
    ASSERT_NE(region, nullptr);
    // The record has to be used up exactly. In a list, a byte left over here would shift every
    // record after it.
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_EQ(region->GetIdentifier().ToString().ToUtf8String(), "4e4e4e4e-0000-4000-8000-000000000001");
    EXPECT_EQ(region->GetCustomProperties().Count(), 1u);
    EXPECT_EQ(region->Name.Get().ToUtf8String(), "Screen left");
    EXPECT_EQ(region->ResolutionWidth.Get(), 3840);
    EXPECT_EQ(region->ResolutionHeight.Get(), 2160);
    EXPECT_EQ(region->XOffset.Get(), 10);
    EXPECT_EQ(region->YOffset.Get(), 20);
    EXPECT_EQ(region->Width.Get(), -30);
    EXPECT_EQ(region->Height.Get(), 40);
    EXPECT_FALSE(region->GetTextureRectangle().Valid);

    // The writer gives the same bytes back.
    Core::Types::Collections::ValBuffer<std::uint8_t> out;
    // The writer fills the buffer through this pointer, so the buffer has to outlive it.
    Core::IO::MemoryStreamWriter writer(&out);
    EXPECT_TRUE(region->WriteStream(context, writer));
    EXPECT_EQ(TestFiles::Bytes(out.Data(), out.Data() + out.Count()), bytes);

    // The lambda makes the same call as the full read above, but with the context and the
    // shortened reader that the helper passes in.
    TestSupport::ExpectEveryCutFails<StreamingContext>(
        bytes, 0, [&](StreamingContext& cut, Core::IO::MemoryStreamReader& short_) {
            return MappingRegion::ReadStream(cut, short_, nullptr);
        });
}

// Writes the record to a real file and loads it through the project's own file reader. The folder
// and the context are locals, gone before the caller looks at the project. A failed read gives a
// null pointer and leaves its reason in error.
std::unique_ptr<Project> ReadProject(const TestFiles::ProjectFileRecord& record, std::int32_t& error)
{
    TestSupport::TemporaryFolder folder;
    const std::string path = folder / "regions.k4p";
    // Has to be an EXPECT: the ASSERT macros return without a value, which does not compile in a
    // function that returns one.
    EXPECT_TRUE(TestFiles::WriteFile(path, TestFiles::ProjectFile(record)));
    ProjectDeserializationContext context;
    return Project::ReadFile(context, String::FromUtf8(path), &error);
}

TEST(MappingRegionTest, TheProjectStreamHoldsItsRegionsFromVersion2020000014On)
{
    TestFiles::MappingRegionRecord left;
    left.name = "Left";
    left.width = 960;
    // Copied after the width is set, so both regions are 960 wide. The right one then spans 960 /
    // 1920 = 0.5 to (960 + 960) / 1920 = 1.
    TestFiles::MappingRegionRecord right = left;
    right.name = "Right";
    right.xOffset = 960;
    // The version just below the gate, the gate itself and a later one.
    for (const std::uint32_t version : {2020000013u, 2020000014u, 2020000021u})
    {
        TestFiles::ProjectFileRecord record;
        record.version = version;
        record.mappingRegions = {left, right};
        std::int32_t error = 0;
        std::unique_ptr<Project> project = ReadProject(record, error);
        // Stops the test on a failed read, since the lines below dereference the project.
        ASSERT_TRUE(project) << version << " error " << error;
        if (version < 2020000014)
        {
            // No section: the writer leaves the regions out, and the reader reads none.
            EXPECT_EQ(project->MappingRegions.GetCount(), 0u) << version;
            continue;
        }
        ASSERT_EQ(project->MappingRegions.GetCount(), 2u) << version;
        EXPECT_EQ(project->MappingRegions[0]->Name.Get().ToUtf8String(), "Left");
        EXPECT_EQ(project->MappingRegions[1]->GetTextureRectangle(), (Rectangle{0.5f, 0, 1, 1, true}));
        EXPECT_TRUE(project->MappingRegions[1]->IsAttached());
        // Filling the list while reading must not leave a step that the user could undo.
        EXPECT_EQ(project->GetUndo().GetUndoGroupCount(), 0u);
    }

    // A count one larger than the regions there are fails the read (the list is the fifth damageable one).
    TestFiles::ProjectFileRecord filled;
    filled.mappingRegions = {left};
    // The index counts from zero, so 4 picks the fifth list.
    filled.filledListIndex = 4;
    std::int32_t error = 0;
    EXPECT_FALSE(ReadProject(filled, error));
    EXPECT_EQ(error, Project::ReadFailed);
}

} // namespace
