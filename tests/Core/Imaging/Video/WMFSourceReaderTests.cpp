#include "Core/Imaging/Video/WMFSourceReader.h"

#include "Core/Imaging/Image.h"
#include "Core/Types/Ref.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

using namespace Core::Imaging::Video;
namespace Media = Platform::Media;

namespace
{

// A source that answers nothing by itself: the test plays the worker thread by calling the reader's callbacks,
// and reads what the reader asked of the source.
class ScriptedSource : public Media::SourceReader
{
public:
    struct Log
    {
        int reads = 0;
        int flushes = 0;
        std::vector<std::int64_t> positions;
        int readResult = Media::Status::Ok;
    };

    ScriptedSource(Log& log, std::vector<Media::MediaType> natives, std::set<std::uint32_t> accepted)
        : log(log), natives(std::move(natives)), accepted(std::move(accepted))
    {
    }

    int GetNativeMediaType(std::uint32_t index, Media::MediaType& type) override
    {
        if (index >= natives.size())
            return Media::Status::NoMoreTypes;
        type = natives[index];
        return Media::Status::Ok;
    }
    int SetCurrentMediaType(const Media::MediaType& type) override
    {
        if (!accepted.count(type.subtype))
            return Media::Status::InvalidMediaType;
        current = type;
        return Media::Status::Ok;
    }
    int GetCurrentMediaType(Media::MediaType& type) override
    {
        type = current;
        return Media::Status::Ok;
    }
    int ReadSample() override
    {
        ++log.reads;
        return log.readResult;
    }
    int Flush() override
    {
        ++log.flushes;
        return Media::Status::Ok;
    }
    int SetCurrentPosition(std::int64_t position) override
    {
        log.positions.push_back(position);
        return Media::Status::Ok;
    }

private:
    Log& log;
    std::vector<Media::MediaType> natives;
    std::set<std::uint32_t> accepted;
    Media::MediaType current;
};

class StepCounter : public WMFSourceReader::Counter
{
public:
    std::uint64_t frequency = 1000;
    std::uint64_t value = 5000;
    std::uint64_t GetFrequency() override { return frequency; }
    std::uint64_t GetValue() override { return value; }
};

Media::MediaType Type(std::uint32_t subtype, std::uint32_t width = 2, std::uint32_t height = 2)
{
    Media::MediaType type;
    type.subtype = subtype;
    type.width = width;
    type.height = height;
    return type;
}

struct ReaderFixture : ::testing::Test
{
    ScriptedSource::Log log;
    StepCounter counter;
    WMFSourceReader* reader = nullptr;
    Core::Types::Ref<Core::Imaging::Image> image;

    void Make(std::vector<Media::MediaType> natives, std::set<std::uint32_t> accepted,
              WMFSourceReader::Mode mode = WMFSourceReader::ModeFile)
    {
        ASSERT_EQ(WMFSourceReader::Create(&reader, &counter), Results::Ok);
        reader->SetSourceReader(std::make_unique<ScriptedSource>(log, std::move(natives), std::move(accepted)), mode);
    }
    // A reader over a 2 x 2 RGB32 source, configured, with a 2 x 2 target, started.
    void MakeStarted(WMFSourceReader::Mode mode = WMFSourceReader::ModeFile)
    {
        Make({Type(Media::Subtypes::Rgb32)}, {Media::Subtypes::Rgb32}, mode);
        ASSERT_EQ(reader->Configure(), Results::Ok);
        image = Core::Imaging::Image::Create(2, 2, false);
        ASSERT_TRUE(image);
        reader->SetTargetImage(image.Get());
        reader->Start();
    }
    void Advance(double seconds) { counter.value += std::uint64_t(seconds * double(counter.frequency)); }
    // Delivers a 2 x 2 frame of one colour at the given time.
    void Deliver(std::int64_t time, std::uint32_t colour)
    {
        const std::uint32_t pixels[4] = {colour, colour, colour, colour};
        Media::Sample sample;
        sample.time = time;
        sample.data = reinterpret_cast<const std::uint8_t*>(pixels);
        sample.size = sizeof pixels;
        reader->OnReadSample(Media::Status::Ok, 0, time, &sample);
    }
    bool Shown(std::uint32_t colour)
    {
        bool updated = false;
        reader->Update(&updated);
        return updated && image->GetPixels()[0] == (colour | 0xFF000000u);
    }
    void TearDown() override
    {
        if (reader)
        {
            reader->Close();
            reader->Release();
        }
    }
};

} // namespace

TEST(WMFSourceReaderCreate, NullOutPointerIsRefused)
{
    EXPECT_EQ(WMFSourceReader::Create(nullptr), Results::InvalidPointer);
    WMFSourceReader* reader = nullptr;
    ASSERT_EQ(WMFSourceReader::Create(&reader), Results::Ok);
    EXPECT_EQ(reader->ReferenceCount(), 1u);
    EXPECT_EQ(reader->Configure(), Results::InvalidRequest) << "no source yet";
    reader->Release();
}

TEST_F(ReaderFixture, TypeChoiceFollowsNativeOrderThenTableOrder)
{
    using namespace Media::Subtypes;
    const struct
    {
        const char* name;
        std::vector<Media::MediaType> natives;
        std::set<std::uint32_t> accepted;
        int result;
        std::uint32_t chosen;
    } cases[] = {
        {"a native table type is taken as it is", {Type(Yuy2), Type(Rgb32)}, {Yuy2, Rgb32}, Results::Ok, Yuy2},
        {"other natives are offered the table in order", {Type(Mjpg)}, {Nv12, Rgb24}, Results::Ok, Rgb24},
        {"a native that takes nothing is passed over", {Type(Mjpg), Type(I420)}, {Nv12}, Results::Ok, Nv12},
        {"nothing fits", {Type(Mjpg), Type(I420)}, {}, Results::NoMoreTypes, 0},
        {"no types at all", {}, {Rgb32}, Results::NoMoreTypes, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        log = {};
        WMFSourceReader* candidate = nullptr;
        ASSERT_EQ(WMFSourceReader::Create(&candidate, &counter), Results::Ok);
        candidate->SetSourceReader(std::make_unique<ScriptedSource>(log, c.natives, c.accepted),
                                   WMFSourceReader::ModeFile);
        EXPECT_EQ(candidate->Configure(), c.result);
        if (c.result == Results::Ok)
        {
            EXPECT_EQ(candidate->GetSubtype(), c.chosen);
        }
        candidate->Close();
        candidate->Release();
    }
}

TEST_F(ReaderFixture, MissingStrideComesFromTheSubtypeAndWidth)
{
    Media::MediaType rgb24 = Type(Media::Subtypes::Rgb24, 5, 2);
    Make({rgb24}, {Media::Subtypes::Rgb24});
    ASSERT_EQ(reader->Configure(), Results::Ok);
    EXPECT_EQ(reader->GetDefaultStride(), 16);
    EXPECT_EQ(reader->GetWidth(), 5u);
    EXPECT_EQ(reader->GetHeight(), 2u);
}

TEST_F(ReaderFixture, TypeWithoutSizeIsRefused)
{
    Make({Type(Media::Subtypes::Rgb32, 0, 0)}, {Media::Subtypes::Rgb32});
    EXPECT_EQ(reader->Configure(), Results::InvalidMediaType);
}

TEST_F(ReaderFixture, BottomUpBlockIsCopiedTopRowFirst)
{
    Media::MediaType type = Type(Media::Subtypes::Rgb32, 1, 3);
    type.hasDefaultStride = true;
    type.defaultStride = -4;
    Make({type}, {Media::Subtypes::Rgb32});
    ASSERT_EQ(reader->Configure(), Results::Ok);
    image = Core::Imaging::Image::Create(1, 3, false);
    reader->SetTargetImage(image.Get());
    reader->Start();
    // In memory: the bottom row first.
    const std::uint32_t stored[3] = {0x333333, 0x222222, 0x111111};
    Media::Sample sample;
    sample.data = reinterpret_cast<const std::uint8_t*>(stored);
    sample.size = sizeof stored;
    reader->OnReadSample(Media::Status::Ok, 0, 0, &sample);
    bool updated = false;
    ASSERT_TRUE(reader->Update(&updated));
    ASSERT_TRUE(updated);
    EXPECT_EQ(image->GetPixels()[0], 0xFF111111u);
    EXPECT_EQ(image->GetPixels()[1], 0xFF222222u);
    EXPECT_EQ(image->GetPixels()[2], 0xFF333333u);
}

TEST_F(ReaderFixture, TwoDimensionalViewWinsOverTheDefaultStride)
{
    MakeStarted();
    // Rows padded to 3 pixels; the view's pitch says so.
    const std::uint32_t stored[6] = {1, 2, 0xDEAD, 3, 4, 0xBEEF};
    Media::Sample sample;
    sample.data = reinterpret_cast<const std::uint8_t*>(stored);
    sample.size = sizeof stored;
    sample.scan0 = sample.data;
    sample.pitch = 12;
    reader->OnReadSample(Media::Status::Ok, 0, 0, &sample);
    bool updated = false;
    reader->Update(&updated);
    ASSERT_TRUE(updated);
    const std::uint32_t* pixels = image->GetPixels();
    EXPECT_EQ(std::vector<std::uint32_t>(pixels, pixels + 4),
              (std::vector<std::uint32_t>{0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u}));
}

TEST_F(ReaderFixture, SamplesSmallerThanTheFrameAreRefused)
{
    MakeStarted();
    const std::uint32_t stored[3] = {1, 2, 3}; // one pixel short of 2 x 2
    Media::Sample sample;
    sample.data = reinterpret_cast<const std::uint8_t*>(stored);
    sample.size = sizeof stored;
    reader->OnReadSample(Media::Status::Ok, 0, 0, &sample);
    EXPECT_EQ(reader->GetLastConversionResult(), Results::InvalidRequest);
    // A view whose rows run past the block is refused as well.
    sample.scan0 = sample.data;
    sample.pitch = 16;
    reader->OnReadSample(Media::Status::Ok, 0, 0, &sample);
    EXPECT_EQ(reader->GetLastConversionResult(), Results::InvalidRequest);
    bool updated = false;
    reader->Update(&updated);
    EXPECT_FALSE(updated);
}

TEST_F(ReaderFixture, ClockFollowsTheCounterWhileRunning)
{
    MakeStarted();
    Advance(1.5);
    reader->Update(nullptr);
    EXPECT_EQ(reader->GetClock(), 15000000);
    reader->Pause();
    Advance(3.0);
    reader->Update(nullptr);
    EXPECT_EQ(reader->GetClock(), 15000000) << "a paused reader's clock stands";
    reader->Start();
    Advance(0.5);
    reader->Update(nullptr);
    EXPECT_EQ(reader->GetClock(), 20000000) << "the pause is not counted";
}

TEST_F(ReaderFixture, LongRunsDoNotOverflowTheClock)
{
    counter.frequency = 1000000000; // nanosecond counter
    MakeStarted();
    Advance(100000.0); // 100,000 seconds: elapsed x 10,000,000 would pass 2^63
    reader->Update(nullptr);
    EXPECT_EQ(reader->GetClock(), std::int64_t(100000) * 10000000);
}

TEST_F(ReaderFixture, FileSamplesBehindTheClockAreDroppedAndTheNextIsAskedFor)
{
    MakeStarted();
    EXPECT_EQ(log.reads, 1) << "Start asks for the first sample";
    Advance(1.0);
    ASSERT_TRUE(reader->Update(nullptr));
    EXPECT_EQ(log.reads, 1) << "behind the clock, but the first request is still on its way";
    Deliver(5000000, 0x00FF00); // half a second: behind the clock
    EXPECT_FALSE(Shown(0x00FF00));
    EXPECT_EQ(log.reads, 2) << "the answer itself asked for the next one, and the tick waits for it";
    EXPECT_TRUE(log.positions.empty()) << "less than 10 seconds behind: no seek";
    Deliver(10000000, 0x0000FF); // at the clock: shown
    EXPECT_TRUE(Shown(0x0000FF));
    EXPECT_EQ(reader->GetLastSampleTime(), 10000000);
    EXPECT_EQ(log.reads, 2) << "caught up: nothing more is asked for";
    Advance(0.04);
    reader->Update(nullptr);
    EXPECT_EQ(log.reads, 3) << "the clock moved past the latest sample";
}

TEST_F(ReaderFixture, FarBehindTheClockTheFileSeeksToIt)
{
    MakeStarted();
    Advance(30.0);
    reader->Update(nullptr);
    const std::int64_t clock = reader->GetClock();
    Deliver(clock - WMFSourceReader::CatchUpSeekDistance, 0x010101); // exactly 10 s behind: no seek
    EXPECT_TRUE(log.positions.empty());
    Deliver(clock - WMFSourceReader::CatchUpSeekDistance - 1, 0x010101);
    EXPECT_EQ(log.positions, std::vector<std::int64_t>{clock});
}

TEST_F(ReaderFixture, DeviceSamplesAreShownWhenEverTheyComeAndAskedForEveryTick)
{
    MakeStarted(WMFSourceReader::ModeDevice);
    Advance(1.0);
    reader->Update(nullptr);
    EXPECT_EQ(log.reads, 1) << "the first request is still on its way";
    Deliver(0, 0x123456); // behind the clock: live frames are shown all the same, and not chased
    EXPECT_EQ(log.reads, 1);
    EXPECT_TRUE(Shown(0x123456));
    EXPECT_EQ(log.reads, 2) << "one request per tick";
    Deliver(20000000, 0x654321);
    EXPECT_TRUE(Shown(0x654321));
    EXPECT_EQ(log.reads, 3) << "a device is asked every tick, ahead of the clock or not";
    EXPECT_TRUE(log.positions.empty());
}

TEST_F(ReaderFixture, UpdateFailsWhenTheRequestFails)
{
    MakeStarted(WMFSourceReader::ModeDevice);
    Deliver(0, 0x111111);
    log.readResult = Media::Status::ReadFailed;
    EXPECT_FALSE(reader->Update(nullptr));
    reader->Pause();
    EXPECT_TRUE(reader->Update(nullptr)) << "a paused reader asks for nothing";
}

TEST_F(ReaderFixture, AnswersWhilePausedAreIgnored)
{
    MakeStarted();
    reader->Pause();
    Deliver(0, 0x444444);
    EXPECT_FALSE(Shown(0x444444));
}

TEST_F(ReaderFixture, EndOfStreamIsReportedUntilRewind)
{
    MakeStarted();
    reader->OnReadSample(Media::Status::Ok, Media::SampleFlags::EndOfStream, 0, nullptr);
    EXPECT_TRUE(reader->IsAtEnd());
    reader->Rewind();
    EXPECT_FALSE(reader->IsAtEnd());
}

TEST_F(ReaderFixture, FailedAnswersChangeNothing)
{
    MakeStarted();
    Advance(1.0);
    reader->Update(nullptr);
    reader->OnReadSample(Media::Status::ReadFailed, Media::SampleFlags::EndOfStream, 99, nullptr);
    EXPECT_FALSE(reader->IsAtEnd());
    EXPECT_EQ(reader->GetLastSampleTime(), 0);
    EXPECT_EQ(log.reads, 1) << "a failed answer asks for nothing by itself";
    EXPECT_TRUE(reader->Update(nullptr));
    EXPECT_EQ(log.reads, 2) << "the next tick asks again";
}

TEST_F(ReaderFixture, RewindFlushesThenStartsOverFromZero)
{
    MakeStarted();
    Advance(2.0);
    reader->Update(nullptr);
    reader->Pause();
    reader->Rewind();
    EXPECT_EQ(log.flushes, 1);
    EXPECT_EQ(reader->GetClock(), 0);
    // Answers that were on their way when the flush began are ignored.
    Deliver(0, 0x0A0A0A);
    EXPECT_FALSE(Shown(0x0A0A0A));
    const int reads = log.reads;
    reader->OnFlush();
    EXPECT_EQ(log.positions, std::vector<std::int64_t>{0});
    EXPECT_EQ(log.reads, reads + 1);
    // The first answer after the rewind is taken although the reader is paused: a rewound, paused player shows
    // its first frame.
    Deliver(0, 0x0B0B0B);
    EXPECT_TRUE(Shown(0x0B0B0B));
    Deliver(400000, 0x0C0C0C);
    EXPECT_FALSE(Shown(0x0C0C0C)) << "only the one";
}

TEST_F(ReaderFixture, CloseDropsTheFrameAndTheSource)
{
    MakeStarted();
    Deliver(0, 0x0D0D0D);
    reader->Close();
    bool updated = false;
    EXPECT_TRUE(reader->Update(&updated));
    EXPECT_FALSE(updated);
    EXPECT_EQ(reader->Configure(), Results::InvalidRequest);
}

TEST_F(ReaderFixture, Nv12FramesBecomeTheSamePixelsAtTheTargetsSizeAndScaled)
{
    // A 4 x 2 NV12 frame at a padded pitch: straight into a 4 x 2 target each pixel is YuvToPixel of its luma
    // and its block's pair; an 8 x 4 target takes the same pixels, each four times.
    Media::MediaType type = Type(Media::Subtypes::Nv12, 4, 2);
    type.hasDefaultStride = true;
    type.defaultStride = 6;
    const std::uint8_t stored[18] = {16,  235, 81,  145, 0, 0, //
                                     50,  100, 150, 200, 0, 0, //
                                     128, 128, 90,  240, 0, 0};
    std::vector<std::uint32_t> expected(8);
    for (std::uint32_t i = 0; i < 8; ++i)
    {
        const std::uint32_t x = i % 4, y = i / 4;
        expected[i] = YuvToPixel(stored[y * 6 + x], stored[12 + (x & ~1u)], stored[12 + (x & ~1u) + 1]);
    }
    for (const auto& [width, height] : {std::pair{4u, 2u}, std::pair{8u, 4u}})
    {
        SCOPED_TRACE(width);
        if (reader)
        {
            reader->Close();
            reader->Release();
            reader = nullptr;
        }
        Make({type}, {Media::Subtypes::Nv12});
        ASSERT_EQ(reader->Configure(), Results::Ok);
        image = Core::Imaging::Image::Create(width, height, false);
        reader->SetTargetImage(image.Get());
        reader->Start();
        Media::Sample sample;
        sample.data = stored;
        sample.size = sizeof stored;
        reader->OnReadSample(Media::Status::Ok, 0, 0, &sample);
        EXPECT_EQ(reader->GetLastConversionResult(), Results::Ok);
        bool updated = false;
        ASSERT_TRUE(reader->Update(&updated));
        ASSERT_TRUE(updated);
        const std::uint32_t scale = width / 4;
        for (std::uint32_t y = 0; y < height; ++y)
        {
            for (std::uint32_t x = 0; x < width; ++x)
                EXPECT_EQ(image->GetPixels()[y * width + x], expected[(y / scale) * 4 + x / scale]) << x << "," << y;
        }
    }
}

TEST_F(ReaderFixture, BlocksMadeForTheSampleChangeHandsOthersAreCopied)
{
    MakeStarted();
    auto block = [](std::uint32_t colour, std::size_t pixels) {
        std::vector<std::uint8_t> bytes(pixels * 4);
        for (std::size_t i = 0; i < pixels; ++i)
            std::memcpy(bytes.data() + i * 4, &colour, 4);
        return bytes;
    };
    auto deliver = [&](std::vector<std::uint8_t>& storage, const std::uint8_t* scan0, std::int32_t pitch) {
        Media::Sample sample;
        sample.data = storage.data();
        sample.size = storage.size();
        sample.scan0 = scan0;
        sample.pitch = pitch;
        sample.storage = &storage;
        reader->OnReadSample(Media::Status::Ok, 0, 0, &sample);
        EXPECT_EQ(reader->GetLastConversionResult(), Results::Ok);
    };

    // Two blocks in the frame's own layout: the second one's vector comes back holding the first block.
    std::vector<std::uint8_t> first = block(0x111111, 4);
    deliver(first, nullptr, 0);
    EXPECT_TRUE(Shown(0x111111));
    std::vector<std::uint8_t> second = block(0x222222, 4);
    deliver(second, nullptr, 0);
    EXPECT_EQ(second, block(0x111111, 4)) << "the reader handed back the block it held";
    EXPECT_TRUE(Shown(0x222222));

    // Rows padded past the frame's width, and a view that starts inside the block, are copied: the vectors stay.
    const struct
    {
        const char* name;
        std::size_t pixels;
        std::size_t firstPixel;
        std::int32_t pitch;
    } copied[] = {{"padded rows", 6, 0, 12}, {"view inside the block", 5, 1, 8}, {"bottom-up view", 4, 2, -8}};
    std::uint32_t colour = 0x333333;
    for (const auto& c : copied)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> storage = block(colour, c.pixels);
        const std::vector<std::uint8_t> before = storage;
        deliver(storage, storage.data() + c.firstPixel * 4, c.pitch);
        EXPECT_EQ(storage, before);
        EXPECT_TRUE(Shown(colour));
        colour += 0x111111;
    }
}
