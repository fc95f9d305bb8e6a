// Playing a 1080p clip into an image: the video reader (decode on its worker, NV12 from the decoder, the integer
// BT.601 converter into its frame buffer, the tick's copy into a 1920 x 1080 image) beside FFmpeg's own decode
// and sws_scale to BGRA of the same clip with the same decoder settings. Both go through every frame of the clip
// once per iteration; the ratio at the end is ours over FFmpeg's, from rounds that take both in turn.
#include "Core/Imaging/Image.h"
#include "Core/Imaging/Video/WMFSourceReader.h"
#include "Core/Types/Ref.h"

// FFmpeg's headers declare plain C functions without setting the linkage themselves; without this
// block the linker would look for C++ names.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr int Width = 1920;
constexpr int Height = 1080;
// Both passes count up to this number and report failure when they end with another.
constexpr int Frames = 24;

// Writes an MPEG-4 part 2 clip of moving gradients once, into the temporary folder.
const std::string& ClipPath()
{
    // The lambda runs on the first call only; later calls return the stored path without writing
    // the clip again.
    static const std::string path = [] {
        const std::string file = (std::filesystem::temp_directory_path() / "showdeck-bench-1080p.nut").string();
        AVFormatContext* format = nullptr;
        avformat_alloc_output_context2(&format, nullptr, "nut", file.c_str());
        const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        AVStream* stream = avformat_new_stream(format, nullptr);
        AVCodecContext* codec = avcodec_alloc_context3(encoder);
        codec->width = Width;
        codec->height = Height;
        // This format halves the two colour planes in both directions, which is why the loops that
        // fill them below run to half the width and height.
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        codec->time_base = AVRational{1, 25};
        codec->framerate = AVRational{25, 1};
        codec->gop_size = 12;
        codec->bit_rate = 8000000;
        avcodec_open2(codec, encoder, nullptr);
        // Copied after the encoder is opened, so that the stream describes the encoder as it was
        // really set up.
        avcodec_parameters_from_context(stream->codecpar, codec);
        stream->time_base = codec->time_base;
        avio_open(&format->pb, file.c_str(), AVIO_FLAG_WRITE);
        if (avformat_write_header(format, nullptr) < 0)
            std::fprintf(stderr, "the benchmark clip could not be written\n");
        AVFrame* frame = av_frame_alloc();
        frame->format = codec->pix_fmt;
        frame->width = Width;
        frame->height = Height;
        av_frame_get_buffer(frame, 0);
        AVPacket* packet = av_packet_alloc();
        // Takes packets until the encoder has none ready. One frame in does not mean one packet
        // out, so this loops rather than reading once.
        auto drain = [&] {
            while (avcodec_receive_packet(codec, packet) == 0)
            {
                // Writing the header may have changed the stream's time base, so the times are
                // converted from the encoder's units to the stream's.
                av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
                packet->stream_index = stream->index;
                // This call takes over the packet's data and leaves the packet blank, so it can be
                // filled again without an unref.
                av_interleaved_write_frame(format, packet);
            }
        };
        for (int index = 0; index < Frames; ++index)
        {
            // The encoder may still hold the buffer of the frame sent before; in that case this
            // gives the frame a buffer of its own, so the new picture does not overwrite the old
            // one.
            av_frame_make_writable(frame);
            for (int y = 0; y < Height; ++y)
                for (int x = 0; x < Width; ++x)
                    frame->data[0][y * frame->linesize[0] + x] = std::uint8_t(x / 8 + y / 8 + index * 4);
            for (int y = 0; y < Height / 2; ++y)
                for (int x = 0; x < Width / 2; ++x)
                {
                    frame->data[1][y * frame->linesize[1] + x] = std::uint8_t(x / 4 + index * 3);
                    frame->data[2][y * frame->linesize[2] + x] = std::uint8_t(y / 4 + 64);
                }
            // In units of 1/25 second, so frame 5 is shown at 0.2 s.
            frame->pts = index;
            avcodec_send_frame(codec, frame);
            drain();
        }
        // A null frame tells the encoder that the input has ended; the drain after it collects the
        // packets still held back, which must be in the file before the trailer.
        avcodec_send_frame(codec, nullptr);
        drain();
        av_write_trailer(format);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        // The file is closed while the format context that holds its handle still exists.
        avio_closep(&format->pb);
        avformat_free_context(format);
        return file;
    }();
    return path;
}

// One pass of FFmpeg through the clip: seconds, or a negative number when not every frame came.
double FfmpegPass(std::vector<std::uint8_t>& pixels)
{
    // Fetched before the clock starts, so writing the clip on a first call is not counted.
    const std::string& path = ClipPath();
    const auto start = std::chrono::steady_clock::now();
    AVFormatContext* format = nullptr;
    avformat_open_input(&format, path.c_str(), nullptr, nullptr);
    avformat_find_stream_info(format, nullptr);
    // The clip has a single stream, so the packets below need no check of their stream index.
    AVStream* stream = format->streams[0];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, stream->codecpar);
    // Zero lets FFmpeg choose the number of threads.
    codec->thread_count = 0;
    avcodec_open2(codec, decoder, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    int frames = 0;
    auto receive = [&] {
        while (avcodec_receive_frame(codec, frame) == 0)
        {
            // The first frame creates the scaler; the following ones get the same one back as long
            // as size and format stay the same.
            scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format), Width,
                                          Height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            std::uint8_t* planes[1] = {pixels.data()};
            const int pitches[1] = {Width * 4};
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, pitches);
            benchmark::DoNotOptimize(pixels.data());
            ++frames;
        }
    };
    while (av_read_frame(format, packet) >= 0)
    {
        avcodec_send_packet(codec, packet);
        // The decoder keeps its own hold on the data it needs, so the packet is released at once
        // for the next read.
        av_packet_unref(packet);
        receive();
    }
    // A null packet ends the input. Without it, frames still inside the decoder would never come
    // out and the count would fall short of 24.
    avcodec_send_packet(codec, nullptr);
    receive();
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return frames == Frames ? seconds : -1;
}

void FfmpegDecodeAndScale(benchmark::State& state)
{
    std::vector<std::uint8_t> pixels(std::size_t(Width) * Height * 4);
    for (auto _ : state)
    {
        if (FfmpegPass(pixels) < 0)
            state.SkipWithError("FFmpeg did not decode every frame");
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * Frames);
}

// Moves the reader's clock by one frame each time the benchmark asks.
struct FrameCounter : Core::Imaging::Video::WMFSourceReader::Counter
{
    std::uint64_t value = 0;
    std::uint64_t GetFrequency() override { return 25; }
    std::uint64_t GetValue() override { return value; }
};

// One pass of the video reader through the clip into the image: seconds, or a negative number when it stopped.
double ReaderPass(Core::Imaging::Image& image)
{
    using namespace Core::Imaging::Video;
    const auto start = std::chrono::steady_clock::now();
    // Declared ahead of the reader, which is given its address, and alive until after the reader's
    // release on both ways out.
    FrameCounter counter;
    WMFSourceReader* reader = nullptr;
    WMFSourceReader::Create(&reader, &counter);
    // Configure runs only when the file could be opened; a failure of either releases the reader
    // and ends the pass.
    if (reader->OpenFile(ClipPath()) != Results::Ok || reader->Configure() != Results::Ok)
    {
        reader->Release();
        return -1;
    }
    reader->SetTargetImage(&image);
    reader->Start();
    int frames = 0;
    // Bounds the loop below, which would otherwise spin forever if Update kept succeeding without
    // delivering a picture.
    const auto limit = start + std::chrono::seconds(30);
    while (frames < Frames)
    {
        bool updated = false;
        if (!reader->Update(&updated) || std::chrono::steady_clock::now() > limit)
            break;
        if (updated)
        {
            ++frames;
            // The clock moves only after a picture has arrived: after the third update it stands
            // at 3, or 0.12 s.
            counter.value += 1;
            benchmark::DoNotOptimize(image.GetPixels());
        }
        else
        {
            // Nothing new yet, so the processor is offered to other threads, such as the one that
            // decodes.
            std::this_thread::yield();
        }
    }
    reader->Close();
    reader->Release();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return frames == Frames ? seconds : -1;
}

void VideoReaderIntoImage(benchmark::State& state)
{
    Core::Types::Ref<Core::Imaging::Image> image(Core::Imaging::Image::Create(Width, Height, false));
    for (auto _ : state)
    {
        if (ReaderPass(*image) < 0)
        {
            state.SkipWithError("the reader stopped before the end of the clip");
            break;
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * Frames);
}

// Both in turn, so that they see the same load of the machine: the median of each and of the ratios.
void PrintAlternatingRounds()
{
    constexpr int Rounds = 9;
    std::vector<std::uint8_t> pixels(std::size_t(Width) * Height * 4);
    Core::Types::Ref<Core::Imaging::Image> image(Core::Imaging::Image::Create(Width, Height, false));
    std::vector<double> ours, theirs, ratios;
    for (int round = 0; round < Rounds; ++round)
    {
        const double ffmpeg = FfmpegPass(pixels);
        const double reader = ReaderPass(*image);
        // Catches the -1 of a failed pass and also keeps a zero out of the division below.
        if (ffmpeg <= 0 || reader <= 0)
        {
            std::printf("a pass failed; no ratio\n");
            return;
        }
        theirs.push_back(ffmpeg);
        ours.push_back(reader);
        // The ratio is taken within each round, so the printed one need not equal the quotient of
        // the printed medians. With readers of 2, 3 and 10 beside FFmpeg at 1, 3 and 4, the
        // medians are 3 and 3, but the ratios 2, 1 and 2.5 have the median 2.
        ratios.push_back(reader / ffmpeg);
    }
    // Works on a copy, so the sort leaves the caller's rounds in order. Nine values put the median
    // at index 4; an empty list is not allowed.
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::printf("1080p clip of %d frames, %d alternating rounds: video reader %.1f ms, FFmpeg decode + sws_scale "
                "%.1f ms (medians), ratio %.2f (median of the rounds; target 2.0 or less)\n",
                Frames, Rounds, median(ours) * 1000, median(theirs) * 1000, median(ratios));
}

} // namespace

BENCHMARK(FfmpegDecodeAndScale)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(VideoReaderIntoImage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintAlternatingRounds();
    // Comes after the last pass, because ClipPath would hand out the path again without writing
    // the file anew.
    std::filesystem::remove(ClipPath());
    return 0;
}
