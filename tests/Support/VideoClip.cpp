/*
 * Encodes generated frames and muxes them into a file through FFmpeg. WriteClip sets up the muxer,
 * encoder and output file, then has the caller fill one reused frame for each index, sends it to
 * the encoder and lets Drain move the finished packets to the file. Resources owns the FFmpeg
 * objects, so an early return frees whatever exists by then.
 */
#include "VideoClip.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixfmt.h>
}

namespace TestSupport
{

namespace
{
struct Resources
{
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    bool opened = false;
    // The FFmpeg free calls accept null pointers, so this works after a failure at any step. The
    // file is closed before the context that holds pb goes.
    ~Resources()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format)
        {
            if (opened)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

// Writes the packets the encoder has ready. EAGAIN (it wants another frame) and EOF (it is fully
// flushed) both end the loop as success.
bool Drain(Resources& r, AVStream* stream)
{
    for (;;)
    {
        const int result = avcodec_receive_packet(r.codec, r.packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0)
            return false;
        // The muxer may change the stream's time base in avformat_write_header: at 25 frames a
        // second, pts 2 becomes 80 if the stream counts milliseconds.
        av_packet_rescale_ts(r.packet, r.codec->time_base, stream->time_base);
        r.packet->stream_index = stream->index;
        if (av_interleaved_write_frame(r.format, r.packet) < 0)
            return false;
    }
}
} // namespace

bool WriteClip(const ClipSpec& recipe, const std::function<void(int index, AVFrame* frame)>& fill)
{
    Resources r;
    if (avformat_alloc_output_context2(&r.format, nullptr, recipe.container.c_str(), recipe.path.c_str()) < 0)
        return false;
    const AVCodec* encoder = avcodec_find_encoder_by_name(recipe.codec.c_str());
    if (!encoder)
        return false;
    AVStream* stream = avformat_new_stream(r.format, nullptr);
    r.codec = avcodec_alloc_context3(encoder);
    r.frame = av_frame_alloc();
    r.packet = av_packet_alloc();
    if (!stream || !r.codec || !r.frame || !r.packet)
        return false;
    r.codec->width = recipe.width;
    r.codec->height = recipe.height;
    r.codec->pix_fmt = AVPixelFormat(recipe.pixelFormat);
    r.codec->time_base = AVRational{1, recipe.framesPerSecond};
    r.codec->framerate = AVRational{recipe.framesPerSecond, 1};
    r.codec->gop_size = 12;
    // Such containers keep the codec's headers in the file header; the encoder must know before
    // avcodec_open2.
    if (r.format->oformat->flags & AVFMT_GLOBALHEADER)
        r.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(r.codec, encoder, nullptr) < 0 || avcodec_parameters_from_context(stream->codecpar, r.codec) < 0)
        return false;
    stream->time_base = r.codec->time_base;
    if (avio_open(&r.format->pb, recipe.path.c_str(), AVIO_FLAG_WRITE) < 0)
        return false;
    r.opened = true;
    if (avformat_write_header(r.format, nullptr) < 0)
        return false;
    r.frame->format = recipe.pixelFormat;
    r.frame->width = recipe.width;
    r.frame->height = recipe.height;
    if (av_frame_get_buffer(r.frame, 0) < 0)
        return false;
    for (int index = 0; index < recipe.frames; ++index)
    {
        // The encoder may still hold the previous frame's buffer; the frame then gets its own copy
        // before fill overwrites it.
        if (av_frame_make_writable(r.frame) < 0)
            return false;
        fill(index, r.frame);
        r.frame->pts = index;
        if (avcodec_send_frame(r.codec, r.frame) < 0 || !Drain(r, stream))
            return false;
    }
    // A null frame makes the encoder give out the packets it still holds back.
    if (avcodec_send_frame(r.codec, nullptr) < 0 || !Drain(r, stream))
        return false;
    return av_write_trailer(r.format) == 0;
}

bool WriteColourClip(const std::string& path, std::uint32_t colour, int frames)
{
    ClipSpec recipe;
    recipe.path = path;
    recipe.pixelFormat = AV_PIX_FMT_BGR0;
    recipe.width = 8;
    recipe.height = 4;
    recipe.frames = frames;
    return WriteClip(recipe, [colour](int, AVFrame* frame) {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
            {
                // Rows are linesize bytes apart, which padding can make more than 8 * 4 = 32.
                // Colour 0x00112233 is stored as bytes 33 22 11 00.
                std::uint8_t* pixel = frame->data[0] + std::ptrdiff_t(frame->linesize[0]) * y + x * 4;
                pixel[0] = std::uint8_t(colour);
                pixel[1] = std::uint8_t(colour >> 8);
                pixel[2] = std::uint8_t(colour >> 16);
                pixel[3] = 0;
            }
    });
}

} // namespace TestSupport
