/*
 * Checks the initial values of the rendering settings and how their stream form grows with the
 * version number. Records with known values are turned into bytes for a given version, read into
 * fresh settings, written again and read once more. Fields that a version lacks must keep their
 * initial values. The quality also depends on the volume serial number, which ties it to the
 * machine that stored it.
 */
#include "Model/Base/ProjectTesting.h"

#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/Thread.h"
#include "Model/Base/Settings/RenderingSettings.h"
#include "testfiles/ProjectRecords.h"

#include <gtest/gtest.h>

using namespace Model::Base;
using namespace ProjectTesting;

namespace
{

// The version table in the next test relies on these values: a field that is missing or dropped
// there shows up as 2, false, 10 or 3000.
TEST(RenderingSettingsTest, InitialValues)
{
    UniverseDocument document;
    RenderingSettings settings(&document);
    EXPECT_EQ(settings.Quality.Get(), 2);
    EXPECT_FALSE(settings.Value2.Get());
    EXPECT_FLOAT_EQ(settings.Value3.Get(), 0.25f);
    EXPECT_FLOAT_EQ(settings.Value4.Get(), 10.0f);
    EXPECT_FLOAT_EQ(settings.Value5.Get(), 3000.0f);
}

TEST(RenderingSettingsTest, StreamFormsOfEachVersionGate)
{
    // Asked for at run time, since the serial differs between machines and a fixed number would
    // make the quality rows fail elsewhere.
    const std::uint32_t here = Core::GetSystemVolumeSerialNumber();
    struct Case
    {
        std::uint32_t version;
        std::uint32_t serial;
        std::int32_t quality;
        bool value2;
        float value4;
        float value5;
    };
    // The record below always holds quality 4, value 2 set, 1.5 and 99. A row that expects an
    // initial value instead says that this version does not carry the field or that the reader
    // drops it.
    const Case cases[] = {
        {200000000, here, 2, false, 10.0f, 3000.0f}, // the oldest form: only value 3
        {230000019, here, 2, false, 10.0f, 3000.0f},      {240000017, here, 2, false, 10.0f, 3000.0f},
        {2020000006, here, 2, false, 10.0f, 3000.0f},     // no volume serial, no quality
        {2020000008, here, 4, false, 10.0f, 3000.0f},     // this machine: quality taken
        {2020000008, here + 1, 2, false, 10.0f, 3000.0f}, // another machine: quality dropped
        {2020000009, here, 4, false, 1.5f, 99.0f},        {2020000020, here, 4, false, 1.5f, 99.0f}, // no field n
        {2020000021, here, 4, true, 1.5f, 99.0f},
    };
    for (const Case& c : cases)
    {
        // Adds the version and the serial to each failure message inside this pass of the loop.
        SCOPED_TRACE(::testing::Message() << c.version << " serial " << c.serial);
        TestFiles::RenderingSettingsRecord record;
        record.value3 = 0.75f;
        record.volumeSerial = c.serial;
        record.quality = 4;
        record.value2 = 1;
        record.value4 = 1.5f;
        record.value5 = 99.0f;
        // The bytes and the reading context must get the same version, because it alone decides
        // which fields are expected.
        const TestFiles::Bytes bytes = TestFiles::RenderingSettingsStream(record, c.version);
        UniverseDocument document;
        RenderingSettings settings(&document);
        Core::IO::StreamingContext context(c.version);
        Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        ASSERT_TRUE(RenderingSettings::ReadStream(settings, context, reader));
        // Holds for the other machine's row too: a quality that is dropped still has to be read
        // past.
        EXPECT_EQ(reader.GetRemaining(), 0u);
        EXPECT_EQ(settings.Quality.Get(), c.quality);
        EXPECT_EQ(settings.Value2.Get(), c.value2);
        EXPECT_FLOAT_EQ(settings.Value3.Get(), 0.75f);
        EXPECT_FLOAT_EQ(settings.Value4.Get(), c.value4);
        EXPECT_FLOAT_EQ(settings.Value5.Get(), c.value5);

        // Written for the same version and read again: the same values, the same length.
        Core::Types::Collections::ValBuffer<std::uint8_t> written;
        Core::IO::MemoryStreamWriter writer(&written);
        Core::IO::StreamingContext writeContext(c.version);
        ASSERT_TRUE(RenderingSettings::WriteStream(settings, writeContext, writer));
        // Only the length is compared. In the other machine's row the settings hold quality 2
        // while the original bytes carry 4, so the contents may differ.
        EXPECT_EQ(written.Count(), bytes.size());
        // Starts from the initial values, so a field lost in writing is noticed wherever the row
        // expects something else.
        RenderingSettings again(&document);
        Core::IO::StreamingContext againContext(c.version);
        Core::IO::MemoryStreamReader againReader(written.Data(), written.Count());
        ASSERT_TRUE(RenderingSettings::ReadStream(again, againContext, againReader));
        EXPECT_EQ(again.Quality.Get(), settings.Quality.Get());
        EXPECT_EQ(again.Value2.Get(), settings.Value2.Get());
        EXPECT_FLOAT_EQ(again.Value5.Get(), settings.Value5.Get());
    }
}

TEST(RenderingSettingsTest, ATruncatedStreamFails)
{
    TestFiles::RenderingSettingsRecord record;
    record.volumeSerial = Core::GetSystemVolumeSerialNumber();
    const TestFiles::Bytes bytes = TestFiles::RenderingSettingsStream(record, 2020000021);
    UniverseDocument document;
    RenderingSettings settings(&document);
    Core::IO::StreamingContext context(2020000021);
    // The reader is told of two bytes fewer than the record has, so it runs out before the end.
    Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size() - 2));
    EXPECT_FALSE(RenderingSettings::ReadStream(settings, context, reader));
    // The failure must show in the context as well as in the return value.
    EXPECT_TRUE(context.HasFailed());
    EXPECT_FLOAT_EQ(settings.Value5.Get(), 3000.0f);
}

} // namespace
