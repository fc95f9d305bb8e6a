#include "Core/Imaging/Video/WMFVideoReader.h"

#include "Core/Imaging/Image.h"
#include "Core/Imaging/Video/WMFSourceReader.h"
#include "Core/Types/Ref.h"

#include "Support/TemporaryFolder.h"
#include "Support/VideoClip.h"

extern "C"
{
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace Core::Imaging::Video;

namespace
{

constexpr int Width = 4;
constexpr int Height = 2;
constexpr int Frames = 3;

// Colours of the clips: the left half of every frame is red, the right half a grey that brightens frame by
// frame. In YUV: red is Y 81, U 90, V 240; the greys have U = V = 128 and Y 16, 56, 96 (black, 47, 93).
constexpr std::uint8_t GreyLuma[Frames] = {16, 56, 96};
constexpr std::uint32_t GreyPixel[Frames] = {0xFF000000u, 0xFF2F2F2Fu, 0xFF5D5D5Du};
constexpr std::uint32_t Red = 0xFFFF0000u;

void FillRgb(AVFrame* frame, int index, int bytesPerPixel)
{
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
        {
            std::uint8_t* pixel = frame->data[0] + std::ptrdiff_t(frame->linesize[0]) * y + x * bytesPerPixel;
            const std::uint32_t colour = x < Width / 2 ? Red : GreyPixel[index];
            pixel[0] = std::uint8_t(colour);
            pixel[1] = std::uint8_t(colour >> 8);
            pixel[2] = std::uint8_t(colour >> 16);
            if (bytesPerPixel == 4)
                pixel[3] = 0xFF;
        }
}

void FillYuv(AVFrame* frame, int index)
{
    const int format = frame->format;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
        {
            const bool left = x < Width / 2;
            const std::uint8_t luma = left ? 81 : GreyLuma[index];
            const std::uint8_t u = left ? 90 : 128;
            const std::uint8_t v = left ? 240 : 128;
            if (format == AV_PIX_FMT_YUYV422)
            {
                std::uint8_t* pair = frame->data[0] + std::ptrdiff_t(frame->linesize[0]) * y + (x / 2) * 4;
                pair[(x % 2) * 2] = luma;
                pair[1] = u;
                pair[3] = v;
                continue;
            }
            frame->data[0][std::ptrdiff_t(frame->linesize[0]) * y + x] = luma;
            if (y % 2 || x % 2)
                continue;
            if (format == AV_PIX_FMT_NV12)
            {
                std::uint8_t* pair = frame->data[1] + std::ptrdiff_t(frame->linesize[1]) * (y / 2) + x;
                pair[0] = u;
                pair[1] = v;
            }
            else
            {
                frame->data[1][std::ptrdiff_t(frame->linesize[1]) * (y / 2) + x / 2] = u;
                frame->data[2][std::ptrdiff_t(frame->linesize[2]) * (y / 2) + x / 2] = v;
            }
        }
}

struct ClipCase
{
    const char* name;
    AVPixelFormat format;
    std::uint32_t subtype; // what the reader converts from
};

const ClipCase ClipCases[] = {
    {"Rgb32", AV_PIX_FMT_BGRA, Platform::Media::Subtypes::Rgb32},
    {"Rgb24", AV_PIX_FMT_BGR24, Platform::Media::Subtypes::Rgb24},
    {"Yuy2", AV_PIX_FMT_YUYV422, Platform::Media::Subtypes::Yuy2},
    {"Nv12", AV_PIX_FMT_NV12, Platform::Media::Subtypes::Nv12},
    {"I420", AV_PIX_FMT_YUV420P, Platform::Media::Subtypes::Nv12},
};

std::string WriteClip(const TestSupport::TemporaryFolder& folder, const ClipCase& clip)
{
    TestSupport::ClipSpec recipe;
    recipe.path = folder / (std::string(clip.name) + ".nut");
    recipe.pixelFormat = clip.format;
    recipe.width = Width;
    recipe.height = Height;
    recipe.frames = Frames;
    const bool written = TestSupport::WriteClip(recipe, [&](int index, AVFrame* frame) {
        if (clip.format == AV_PIX_FMT_BGRA || clip.format == AV_PIX_FMT_BGR24)
            FillRgb(frame, index, clip.format == AV_PIX_FMT_BGRA ? 4 : 3);
        else
            FillYuv(frame, index);
    });
    EXPECT_TRUE(written);
    return recipe.path;
}

// A counter the test moves by whole frames (25 per second).
struct FrameCounter : WMFSourceReader::Counter
{
    std::uint64_t value = 0;
    std::uint64_t GetFrequency() override { return 25; }
    std::uint64_t GetValue() override { return value; }
};

// Ticks until a new frame is in the image; false when none came within the limit.
bool TickUntilUpdated(WMFSourceReader& reader)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < limit)
    {
        bool updated = false;
        if (!reader.Update(&updated))
            return false;
        if (updated)
            return true;
        std::this_thread::yield();
    }
    return false;
}

bool TickUntilAtEnd(WMFSourceReader& reader)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < limit)
    {
        if (reader.IsAtEnd())
            return true;
        reader.Update(nullptr);
        std::this_thread::yield();
    }
    return false;
}

void PrintTo(const ClipCase& clip, std::ostream* out)
{
    *out << clip.name;
}

class VideoClips : public ::testing::TestWithParam<ClipCase>
{
};

} // namespace

TEST_P(VideoClips, EveryFrameReachesTheImageInOrderThenTheEnd)
{
    const ClipCase& clip = GetParam();
    TestSupport::TemporaryFolder folder;
    const std::string path = WriteClip(folder, clip);

    // The same steps as WMFVideoReader::Open, with a counter the test moves.
    FrameCounter counter;
    WMFSourceReader* reader = nullptr;
    ASSERT_EQ(WMFSourceReader::Create(&reader, &counter), Results::Ok);
    ASSERT_EQ(reader->OpenFile(path), Results::Ok);
    ASSERT_EQ(reader->Configure(), Results::Ok);
    EXPECT_EQ(reader->GetSubtype(), clip.subtype);
    Core::Types::Ref<Core::Imaging::Image> image(Core::Imaging::Image::Create(Width, Height, false));
    reader->SetTargetImage(image.Get());
    reader->Start();
    for (int index = 0; index < Frames; ++index)
    {
        SCOPED_TRACE(index);
        ASSERT_TRUE(TickUntilUpdated(*reader));
        const std::uint32_t* pixels = image->GetPixels();
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                EXPECT_EQ(pixels[y * Width + x], x < Width / 2 ? Red : GreyPixel[index]) << x << "," << y;
        counter.value += 1; // one frame later
    }
    EXPECT_TRUE(TickUntilAtEnd(*reader));

    // Rewind brings the first frame back.
    reader->Rewind();
    EXPECT_FALSE(reader->IsAtEnd());
    ASSERT_TRUE(TickUntilUpdated(*reader));
    EXPECT_EQ(image->GetPixels()[Width - 1], GreyPixel[0]);
    reader->Close();
    reader->Release();
}

INSTANTIATE_TEST_SUITE_P(PixelFormats, VideoClips, ::testing::ValuesIn(ClipCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WMFVideoReader, OpensVideoFilesAndRefusesTheRest)
{
    TestSupport::TemporaryFolder folder;
    const std::string clip = WriteClip(folder, ClipCases[2]);
    const std::string text = folder / "readme.txt";
    std::ofstream(text) << "not a video";
    const std::string truncatedHeader = folder / "cut.nut";
    std::filesystem::copy_file(clip, truncatedHeader);
    std::filesystem::resize_file(truncatedHeader, 12);

    WMFVideoReader* video = WMFVideoReader::Open(Core::Types::String::FromUtf8(clip));
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->GetReader()->GetWidth(), std::uint32_t(Width));
    EXPECT_EQ(video->GetReader()->GetHeight(), std::uint32_t(Height));
    delete video;

    for (const std::string& bad : {text, truncatedHeader, folder / "missing.nut"})
        EXPECT_EQ(WMFVideoReader::Open(Core::Types::String::FromUtf8(bad)), nullptr) << bad;
}

TEST(WMFVideoReader, DestroyedWhilePlayingWithoutWaitingForTheClip)
{
    TestSupport::TemporaryFolder folder;
    const std::string clip = WriteClip(folder, ClipCases[0]);
    WMFVideoReader* video = WMFVideoReader::Open(Core::Types::String::FromUtf8(clip));
    ASSERT_NE(video, nullptr);
    Core::Types::Ref<Core::Imaging::Image> image(Core::Imaging::Image::Create(2, 2, false));
    video->GetReader()->SetTargetImage(image.Get());
    video->GetReader()->Start();
    video->GetReader()->Update(nullptr);
    delete video; // the worker may be in the middle of an answer
}
