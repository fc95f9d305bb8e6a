/*
 * Decodes video from files and capture devices with FFmpeg and delivers it one sample per request,
 * through a callback on a worker thread. Opening fills the list of native types and starts the
 * worker; the caller then chooses a type, and each ReadSample adds a request that the worker
 * answers with a sample, the end of the stream or an error, unless a flush drops it. The mutex
 * guards the requests and flags only. The decoding state has no lock: it belongs to the worker
 * while a request is served and to SetCurrentMediaType while it configures.
 */
#include "Platform/Media/SourceReader.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace Platform::Media
{

namespace
{

// The unit of sample times, durations and seek positions: one second is 10,000,000.
constexpr AVRational HundredNanoseconds{1, 10000000};

void InitializeFfmpeg()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Broken input is reported through results; FFmpeg's own messages would only clutter the output.
        av_log_set_level(AV_LOG_QUIET);
        // Without this av_find_input_format does not find device inputs such as "v4l2".
        avdevice_register_all();
    });
}

// The subtype a decoded pixel format is delivered as, 0 when it has none of its own.
std::uint32_t SubtypeOfPixelFormat(int format)
{
    // The J variant of YUV420P differs in its value range, not its layout, so both are I420.
    switch (format)
    {
    case AV_PIX_FMT_BGR0:
    case AV_PIX_FMT_BGRA:
        return Subtypes::Rgb32;
    case AV_PIX_FMT_BGR24:
        return Subtypes::Rgb24;
    case AV_PIX_FMT_YUYV422:
        return Subtypes::Yuy2;
    case AV_PIX_FMT_NV12:
        return Subtypes::Nv12;
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
        return Subtypes::I420;
    default:
        return 0;
    }
}

// The formats a caller can choose. I420 and MJPG may be listed as native types but give none here,
// so SetCurrentMediaType refuses them; such a source is read as NV12 instead.
AVPixelFormat PixelFormatOfSubtype(std::uint32_t subtype)
{
    switch (subtype)
    {
    case Subtypes::Rgb32:
        return AV_PIX_FMT_BGR0;
    case Subtypes::Rgb24:
        return AV_PIX_FMT_BGR24;
    case Subtypes::Yuy2:
        return AV_PIX_FMT_YUYV422;
    case Subtypes::Nv12:
        return AV_PIX_FMT_NV12;
    default:
        return AV_PIX_FMT_NONE;
    }
}

// V4L2 pixel formats as subtypes, with the name of FFmpeg's input format that selects each.
struct DeviceFormat
{
    std::uint32_t subtype;
    std::uint32_t fourcc;
    const char* inputFormat;
};

// An unknown fourcc is its own subtype, with a null input format. The type is still listed, and
// Choose then leaves the "input_format" option out.
std::uint32_t SubtypeOfFourcc(std::uint32_t fourcc, const char** inputFormat)
{
    static const DeviceFormat formats[] = {
        {Subtypes::Rgb32, V4L2_PIX_FMT_XBGR32, "bgr0"},   {Subtypes::Rgb32, V4L2_PIX_FMT_ABGR32, "bgra"},
        {Subtypes::Rgb32, V4L2_PIX_FMT_BGR32, "bgr0"},    {Subtypes::Rgb24, V4L2_PIX_FMT_BGR24, "bgr24"},
        {Subtypes::Yuy2, V4L2_PIX_FMT_YUYV, "yuyv422"},   {Subtypes::Nv12, V4L2_PIX_FMT_NV12, "nv12"},
        {Subtypes::I420, V4L2_PIX_FMT_YUV420, "yuv420p"}, {Subtypes::Mjpg, V4L2_PIX_FMT_MJPEG, "mjpeg"},
    };
    for (const DeviceFormat& format : formats)
        if (format.fourcc == fourcc)
        {
            *inputFormat = format.inputFormat;
            return format.subtype;
        }
    *inputFormat = nullptr;
    return fourcc;
}

// Repeats a call that a signal interrupted, so a negative result is a real failure.
int Ioctl(int descriptor, unsigned long request, void* argument)
{
    int result;
    do
        result = ::ioctl(descriptor, request, argument);
    while (result < 0 && errno == EINTR);
    return result;
}

// The steady clock does not jump when the system time is set. Its start is arbitrary: only
// differences between two readings mean anything.
std::int64_t MonotonicHundredNanoseconds()
{
    using namespace std::chrono;
    return duration_cast<duration<std::int64_t, std::ratio<1, 10000000>>>(steady_clock::now().time_since_epoch())
        .count();
}

class FfmpegSourceReader final : public SourceReader
{
public:
    FfmpegSourceReader(SourceReaderCallback& callback, bool device) : callback(callback), device(device) {}

    // Waits for the worker, which may be inside a callback, so the callback object must outlive
    // the reader and the reader must not be destroyed from a callback.
    ~FfmpegSourceReader() override
    {
        {
            // The flag is atomic, yet it is set under the mutex: otherwise the worker could test
            // it, miss the notification and then sleep for good.
            std::lock_guard lock(mutex);
            stop = true;
        }
        wake.notify_all();
        // There is no thread to join when opening failed before StartWorker.
        if (worker.joinable())
            worker.join();
        CloseStream();
    }

    // Serves files and also devices read through an input other than "v4l2". A null format name
    // lets FFmpeg detect the format.
    int OpenFile(const std::string& url, const char* formatName, bool probeTypes)
    {
        int status = OpenStream(url, formatName, nullptr);
        if (status != Status::Ok)
            return status;
        if (probeTypes)
        {
            // The decoder's own format becomes the single native type. Its subtype may be 0, as
            // for a 10-bit video; NV12 can still be chosen, by conversion.
            MediaType type = TypeFromDecoder();
            if (type.width == 0 || type.height == 0)
                return Status::OpenFailed;
            nativeTypes.push_back(type);
            // Keeps this list in step with nativeTypes: one entry each, at the same index.
            nativeInputFormats.emplace_back();
        }
        // Comes last, since the steps before it touch the decoding state without a lock.
        return StartWorker();
    }

    // Lists the device's formats at its current size; the stream is opened when a format is chosen.
    int OpenV4l2Device(const std::string& node)
    {
        address = node;
        inputFormatName = "v4l2";
        const int descriptor = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
            return errno == ENOENT ? Status::NotFound : Status::OpenFailed;
        v4l2_capability capability{};
        v4l2_format current{};
        current.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // The steps run in order and stop at the first that fails. The current format is needed
        // for the size that the types below are given.
        bool ok =
            Ioctl(descriptor, VIDIOC_QUERYCAP, &capability) == 0 &&
            ((capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities) &
                V4L2_CAP_VIDEO_CAPTURE &&
            Ioctl(descriptor, VIDIOC_G_FMT, &current) == 0;
        // The driver ends the list by refusing an index past its last format; the limit of 64 ends
        // it for one that never does.
        for (std::uint32_t index = 0; ok && index < 64; ++index)
        {
            v4l2_fmtdesc description{};
            description.index = index;
            description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            if (Ioctl(descriptor, VIDIOC_ENUM_FMT, &description) != 0)
                break;
            const char* inputFormat = nullptr;
            MediaType type;
            type.subtype = SubtypeOfFourcc(description.pixelformat, &inputFormat);
            // Each format gets the device's current size: at 640x480 with YUYV and MJPEG, two
            // types of 640x480 are listed.
            type.width = current.fmt.pix.width;
            type.height = current.fmt.pix.height;
            type.hasInterlaceMode = true;
            type.interlaceMode = InterlaceModes::Progressive;
            nativeTypes.push_back(type);
            nativeInputFormats.emplace_back(inputFormat ? inputFormat : "");
        }
        ::close(descriptor);
        if (!ok || nativeTypes.empty())
            return Status::OpenFailed;
        return StartWorker();
    }

    int GetNativeMediaType(std::uint32_t index, MediaType& type) override
    {
        std::lock_guard lock(mutex);
        if (index >= nativeTypes.size())
            return Status::NoMoreTypes;
        type = nativeTypes[index];
        return Status::Ok;
    }

    // Of the given type only the subtype counts; the size comes from the opened stream. The type
    // in force is read back with GetCurrentMediaType.
    int SetCurrentMediaType(const MediaType& type) override
    {
        const AVPixelFormat output = PixelFormatOfSubtype(type.subtype);
        if (output == AV_PIX_FMT_NONE)
            return Status::InvalidMediaType;
        {
            std::lock_guard lock(mutex);
            // Choose works on the decoding state without the lock, so it may not run beside a
            // request. Serving lasts until the worker has finished reading ahead, so a call from
            // inside OnReadSample is refused too.
            if (serving || pendingReads > 0)
                return Status::InvalidRequest;
            // Holds back a read requested while Choose runs. The mutex itself is released
            // meanwhile, as opening a device can take long.
            configuring = true;
        }
        const int status = Choose(type.subtype, output);
        {
            std::lock_guard lock(mutex);
            configuring = false;
        }
        // A read queued during configuring woke the worker in vain; without this second wake it
        // would sleep on.
        wake.notify_all();
        return status;
    }

    int GetCurrentMediaType(MediaType& type) override
    {
        std::lock_guard lock(mutex);
        if (!configured)
            return Status::InvalidRequest;
        type = currentType;
        return Status::Ok;
    }

    // Returns at once; the answer comes through the callback. Calls add up: three in a row give
    // three answers, in order, unless a flush or a failure comes between.
    int ReadSample() override
    {
        {
            std::lock_guard lock(mutex);
            // Nothing clears this flag: after a device has failed, a new reader is needed.
            if (failed)
                return Status::ReadFailed;
            if (!configured)
                return Status::InvalidRequest;
            // A device's time zero is the first accepted request, not the opening. Later requests
            // keep it.
            if (deviceEpoch < 0)
                deviceEpoch = MonotonicHundredNanoseconds();
            ++pendingReads;
        }
        wake.notify_all();
        return Status::Ok;
    }

    // Drops the requests not yet begun; the one in progress is given up where DecodeNext next
    // checks. The worker then calls OnFlush, once even for several flushes made before it gets
    // there.
    int Flush() override
    {
        {
            std::lock_guard lock(mutex);
            pendingReads = 0;
            flushRequested = true;
        }
        wake.notify_all();
        return Status::Ok;
    }

    // Takes effect with the next request the worker serves; a second call before that replaces the
    // position. Devices are live and cannot seek.
    int SetCurrentPosition(std::int64_t position) override
    {
        if (position < 0)
            return Status::InvalidArgument;
        std::lock_guard lock(mutex);
        if (device)
            return Status::InvalidRequest;
        if (!configured)
            return Status::InvalidRequest;
        pendingPosition = position;
        return Status::Ok;
    }

private:
    // On failure what was already made is left in the members, for CloseStream to free. FFmpeg
    // takes the options it knows out of the dictionary; the rest stays the caller's to free.
    int OpenStream(const std::string& url, const char* formatName, AVDictionary** options)
    {
        address = url;
        if (formatName)
            inputFormatName = formatName;
        const AVInputFormat* input = nullptr;
        if (formatName && *formatName)
        {
            input = av_find_input_format(formatName);
            if (!input)
                return Status::OpenFailed;
        }
        // Allocated here rather than by the open, so that the interrupt callback is in place while
        // the open itself may block.
        format = avformat_alloc_context();
        if (!format)
            return Status::OutOfMemory;
        format->interrupt_callback.callback = &FfmpegSourceReader::Interrupted;
        format->interrupt_callback.opaque = this;
        // Makes av_read_frame return EAGAIN when a device has no frame yet, which DecodeNext's
        // waiting loop relies on.
        if (device)
            format->flags |= AVFMT_FLAG_NONBLOCK;
        int result = avformat_open_input(&format, url.c_str(), input, options);
        if (result < 0)
        {
            format = nullptr; // freed by the failed open
            return result == AVERROR(ENOENT) ? Status::NotFound : Status::OpenFailed;
        }
        if (avformat_find_stream_info(format, nullptr) < 0)
            return Status::OpenFailed;
        // The first video stream wins: with audio, video, video it is index 1.
        for (unsigned index = 0; index < format->nb_streams; ++index)
            if (format->streams[index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            {
                streamIndex = int(index);
                break;
            }
        if (streamIndex < 0)
            return Status::NotFound;
        AVStream* stream = format->streams[streamIndex];
        const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!decoder)
            return Status::OpenFailed;
        codec = avcodec_alloc_context3(decoder);
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        converted = av_frame_alloc();
        if (!codec || !packet || !frame || !converted)
            return Status::OutOfMemory;
        if (avcodec_parameters_to_context(codec, stream->codecpar) < 0)
            return Status::OpenFailed;
        // Zero lets FFmpeg choose the number of decoding threads.
        codec->thread_count = 0;
        if (avcodec_open2(codec, decoder, nullptr) < 0)
            return Status::OpenFailed;
        timeBase = stream->time_base;
        // Subtracted from each stamp so that times begin at 0: a stream starting at stamp 90000 in
        // units of 1/90000 s would otherwise begin at one second.
        startTime = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        // The average rate's inverse in 100 ns units: 30000/1001 frames a second give 333667. It
        // stands in where a frame has no duration or stamp of its own.
        if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0)
            frameDuration = av_rescale_q(1, av_inv_q(stream->avg_frame_rate), HundredNanoseconds);
        atEnd = false;
        draining = false;
        return Status::Ok;
    }

    // Works on a stream opened halfway and on one already closed, as the FFmpeg calls accept null
    // and clear the pointers. Only the scaler has to be cleared by hand. The worker must not be
    // serving.
    void CloseStream()
    {
        sws_freeContext(scaler);
        scaler = nullptr;
        av_frame_free(&converted);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        if (format)
            avformat_close_input(&format);
        streamIndex = -1;
    }

    // Reads the stream's parameters as found while probing, before a frame is decoded.
    MediaType TypeFromDecoder() const
    {
        const AVCodecParameters* parameters = format->streams[streamIndex]->codecpar;
        MediaType type;
        type.subtype = SubtypeOfPixelFormat(parameters->format);
        type.width = std::uint32_t(std::max(parameters->width, 0));
        type.height = std::uint32_t(std::max(parameters->height, 0));
        if (type.subtype != 0 && type.subtype != Subtypes::I420)
        {
            type.hasDefaultStride = true;
            type.defaultStride = GetDefaultStride(type.subtype, type.width);
        }
        // FFmpeg gives 0 for an unknown aspect; the type then carries none.
        const AVRational aspect = parameters->sample_aspect_ratio;
        if (aspect.num > 0 && aspect.den > 0)
        {
            type.hasPixelAspect = true;
            type.pixelAspectNumerator = std::uint32_t(aspect.num);
            type.pixelAspectDenominator = std::uint32_t(aspect.den);
        }
        switch (parameters->field_order)
        {
        case AV_FIELD_PROGRESSIVE:
            type.hasInterlaceMode = true;
            type.interlaceMode = InterlaceModes::Progressive;
            break;
        case AV_FIELD_TT:
        case AV_FIELD_TB:
            type.hasInterlaceMode = true;
            type.interlaceMode = InterlaceModes::TopFieldFirst;
            break;
        case AV_FIELD_BB:
        case AV_FIELD_BT:
            type.hasInterlaceMode = true;
            type.interlaceMode = InterlaceModes::BottomFieldFirst;
            break;
        default:
            break;
        }
        return type;
    }

    // Picks the output: a native format as it is, or NV12 made from a decoder's output of another kind.
    int Choose(std::uint32_t subtype, AVPixelFormat output)
    {
        // A match equal to the list's size means the subtype is not native. An H.264 file whose
        // one type is I420, asked for NV12, gives match 1 and a conversion; asked for YUY2 it is
        // refused.
        std::size_t match = nativeTypes.size();
        for (std::size_t index = 0; index < nativeTypes.size(); ++index)
            if (nativeTypes[index].subtype == subtype)
            {
                match = index;
                break;
            }
        const bool decoderConversion = match == nativeTypes.size() && subtype == Subtypes::Nv12;
        if (match == nativeTypes.size() && !decoderConversion)
            return Status::InvalidMediaType;
        if (inputFormatName == "v4l2")
        {
            // The device delivers the chosen format; open (or reopen) its stream with it.
            CloseStream();
            AVDictionary* options = nullptr;
            // For a conversion the device runs in its first listed format, which is then turned
            // into NV12.
            const MediaType& native = nativeTypes[match == nativeTypes.size() ? 0 : match];
            const std::string& inputFormat = nativeInputFormats[match == nativeTypes.size() ? 0 : match];
            if (!inputFormat.empty())
                av_dict_set(&options, "input_format", inputFormat.c_str(), 0);
            const std::string size = std::to_string(native.width) + "x" + std::to_string(native.height);
            // Asks the device for the size its type was listed with.
            av_dict_set(&options, "video_size", size.c_str(), 0);
            const int status = OpenStream(address, "v4l2", &options);
            av_dict_free(&options);
            if (status != Status::Ok)
            {
                CloseStream();
                return status;
            }
        }
        if (!codec)
            return Status::InvalidRequest;
        // Both are listed as Rgb32 and have the same layout. Taking the decoder's own format lets
        // Prepare pass the frame on without scaling.
        if (output == AV_PIX_FMT_BGR0 && codec->pix_fmt == AV_PIX_FMT_BGRA)
            output = AV_PIX_FMT_BGRA;
        // Starts from the native type to keep its aspect and interlacing. The size is the
        // decoder's, which may differ from the one asked for.
        MediaType type = match < nativeTypes.size() ? nativeTypes[match] : nativeTypes.front();
        type.subtype = subtype;
        type.width = std::uint32_t(std::max(codec->width, 0));
        type.height = std::uint32_t(std::max(codec->height, 0));
        if (type.width == 0 || type.height == 0)
            return Status::InvalidMediaType;
        type.hasDefaultStride = true;
        type.defaultStride = GetDefaultStride(subtype, type.width);
        // Needed from here on because GetCurrentMediaType and ReadSample may read these fields on
        // other threads.
        std::lock_guard lock(mutex);
        outputFormat = output;
        currentType = type;
        configured = true;
        // A sample made ahead in the format before is made again when asked for.
        aheadPrepared = false;
        return Status::Ok;
    }

    int StartWorker()
    {
        try
        {
            worker = std::thread([this] { Serve(); });
        }
        catch (...)
        {
            return Status::OutOfMemory;
        }
        return Status::Ok;
    }

    // FFmpeg calls this during blocking operations, and a nonzero result aborts them. It takes no
    // lock, which is why the flag is atomic. A flush does not interrupt here.
    static int Interrupted(void* opaque)
    {
        auto* self = static_cast<FfmpegSourceReader*>(opaque);
        return self->stop.load(std::memory_order_relaxed) ? 1 : 0;
    }

    // True when a flush or stop should abandon the read in progress.
    bool Abandoned()
    {
        std::lock_guard lock(mutex);
        return stop || flushRequested;
    }

    // The worker's loop. The lock is held for the flags alone and released for decoding and
    // callbacks, so a callback may call ReadSample or Flush without a deadlock.
    void Serve()
    {
        std::unique_lock lock(mutex);
        for (;;)
        {
            // A stop goes before a flush, and a flush before any read. Reads wait while a type is
            // being chosen.
            wake.wait(lock, [this] { return stop || flushRequested || (pendingReads > 0 && !configuring); });
            if (stop)
                return;
            if (flushRequested)
            {
                // Cleared before the callback, so a Flush called from inside OnFlush is not lost.
                flushRequested = false;
                lock.unlock();
                callback.OnFlush();
                lock.lock();
                continue;
            }
            // The count drops and serving is set under one lock, so SetCurrentMediaType never sees
            // a moment with neither.
            --pendingReads;
            serving = true;
            // Taken and cleared together: a position is used for one seek, and one set while this
            // request is served waits for the next.
            const std::int64_t position = pendingPosition;
            pendingPosition = -1;
            lock.unlock();
            if (position >= 0)
                Seek(position);
            ServeOne();
            lock.lock();
            serving = false;
        }
    }

    // Runs on the worker, just before the request that follows SetCurrentPosition is served.
    void Seek(std::int64_t position)
    {
        DropAhead();
        // Two seconds (20,000,000) in a time base of 1/90000 with a start of 90000 give 180000 +
        // 90000 = 270000.
        const std::int64_t target = av_rescale_q(position, HundredNanoseconds, timeBase) + startTime;
        // When no key frame can be found, the second try accepts any frame.
        if (av_seek_frame(format, streamIndex, target, AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(format, streamIndex, target, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
        // The decoder still holds frames from the old position, which would come out first.
        avcodec_flush_buffers(codec);
        // Reading can go on after the end was reached.
        atEnd = false;
        draining = false;
        lastTime = -1;
        // Seeking lands on a key frame at or before the position: the frames up to it are decoded and skipped.
        skipUntil = position;
    }

    // Decodes the next frame into `frame`: 1 with a frame, 0 at the end of the stream, 2 when abandoned, a
    // negative status when a device stopped delivering.
    int DecodeNext()
    {
        for (;;)
        {
            // The decoder is asked before a packet is read, because one packet may give several
            // frames. EAGAIN means that it needs another packet.
            int result = avcodec_receive_frame(codec, frame);
            if (result == 0)
                return 1;
            if (result == AVERROR_EOF || draining)
                return 0;
            // A decoder error ends a file as if it were over, but counts as a failure for a
            // device.
            if (result != AVERROR(EAGAIN))
                return device ? Status::ReadFailed : 0;
            result = av_read_frame(format, packet);
            if (result == AVERROR(EAGAIN))
            {
                // A device without a frame ready yet: wait a little, staying responsive to flush and stop.
                if (Abandoned())
                    return 2;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            if (result < 0)
            {
                // A stop makes a blocked read fail as well, so this is checked before the error is
                // taken for the end.
                if (Abandoned())
                    return 2;
                // A device does not end: when it stops delivering it has gone away.
                if (device)
                    return Status::ReadFailed;
                // End of the file (or a file cut short): let the decoder give out what it still holds.
                draining = true;
                // A null packet tells the decoder that no more will come; it then gives out its
                // delayed frames and reports the end.
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == streamIndex)
                avcodec_send_packet(codec, packet); // a packet the decoder refuses is skipped
            // Each packet read holds a reference, also those of other streams, such as audio, that
            // are passed over.
            av_packet_unref(packet);
        }
    }

    // The next frame the caller sees: DecodeNext's result after the frames a seek lands before are skipped.
    int DecodeShown()
    {
        // After a seek to 2 s in a 25 frames a second file whose key frame is at 0, frames 0 to 49
        // are dropped and frame 50 is shown. A frame without a stamp cannot be compared and ends
        // the skipping.
        int decoded = DecodeNext();
        while (decoded == 1 && skipUntil > 0 && frame->best_effort_timestamp != AV_NOPTS_VALUE &&
               av_rescale_q(frame->best_effort_timestamp - startTime, timeBase, HundredNanoseconds) < skipUntil)
        {
            av_frame_unref(frame);
            decoded = DecodeNext();
        }
        skipUntil = -1;
        return decoded;
    }

    // A file's next frame is decoded and made into its sample as soon as the previous answer is given, so that
    // the next request finds it ready while the caller is still busy with the previous one. A device's frames are
    // live and are taken only when asked for.
    void ReadAhead()
    {
        if (device || atEnd)
            return;
        aheadDecoded = DecodeShown();
        if (aheadDecoded == 1)
        {
            // A failure here is kept and reported when the frame is asked for.
            aheadStatus = Prepare(aheadSample);
            aheadPrepared = true;
        }
        else if (aheadDecoded != 0)
        {
            // The read was abandoned by a flush or stop, so the next request decodes afresh. An
            // end (0) is kept instead and answers the next request.
            aheadDecoded = -1;
        }
    }

    // Forgets the frame read ahead (a seek makes it the wrong one).
    void DropAhead()
    {
        // The frame read ahead still holds its reference.
        if (aheadDecoded == 1)
            av_frame_unref(frame);
        aheadDecoded = -1;
        aheadPrepared = false;
    }

    void ServeOne()
    {
        // Once at the end, each request is answered with the end again, at the last sample's time,
        // until a seek.
        if (atEnd)
        {
            callback.OnReadSample(Status::Ok, SampleFlags::EndOfStream, lastTime < 0 ? 0 : lastTime, nullptr);
            return;
        }
        // Uses what was read ahead, a frame or the end, and decodes now only when there is
        // neither.
        const int decoded = aheadDecoded >= 0 ? aheadDecoded : DecodeShown();
        // False for a frame decoded ahead whose format has since been changed: the frame is kept
        // and its sample made anew below.
        const bool prepared = aheadDecoded == 1 && aheadPrepared;
        aheadDecoded = -1;
        aheadPrepared = false;
        // An abandoned request gets no sample callback; after a flush, OnFlush follows from Serve.
        if (decoded == 2)
            return;
        if (decoded < 0)
        {
            {
                // Set before the callback, so that a ReadSample made from inside it is already
                // refused.
                std::lock_guard lock(mutex);
                failed = true;
            }
            callback.OnReadSample(decoded, 0, 0, nullptr);
            return;
        }
        if (decoded == 0)
        {
            atEnd = true;
            callback.OnReadSample(Status::Ok, SampleFlags::EndOfStream, lastTime < 0 ? 0 : lastTime, nullptr);
            return;
        }
        Sample sample;
        const int status = prepared ? aheadStatus : Prepare(sample);
        if (prepared)
            sample = aheadSample;
        if (status != Status::Ok)
        {
            // A frame that cannot be converted costs only its own request; the stream goes on with
            // the next.
            av_frame_unref(frame);
            callback.OnReadSample(status, 0, 0, nullptr);
            ReadAhead();
            return;
        }
        lastTime = sample.time;
        callback.OnReadSample(Status::Ok, 0, sample.time, &sample);
        av_frame_unref(frame); // the sample may point into the decoded frame
        // Overwrites the buffers the sample pointed into, so its data may be used only during the
        // callback.
        ReadAhead();
    }

    std::int64_t TimeOfFrame()
    {
        if (device)
        {
            // Devices stamp frames on a clock of their own: time them by their arrival, from the first request.
            return MonotonicHundredNanoseconds() - deviceEpoch.load();
        }
        const std::int64_t stamp = frame->best_effort_timestamp;
        // A frame without a stamp follows the last one delivered by one frame duration.
        if (stamp == AV_NOPTS_VALUE)
            return lastTime < 0 ? 0 : lastTime + frameDuration;
        // Frames stamped before the stream's start are given time 0 rather than a negative one.
        return std::max<std::int64_t>(0, av_rescale_q(stamp - startTime, timeBase, HundredNanoseconds));
    }

    // The scaler from the decoded frame to the chosen format at the chosen size; null when there is none.
    SwsContext* Scaler(int width, int height)
    {
        // Returns the same scaler while sizes and formats stay the same and replaces it when they
        // change, as when a stream changes its resolution midway.
        scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format), width, height,
                                      outputFormat, SWS_BILINEAR, nullptr, nullptr, nullptr);
        return scaler;
    }

    // Scales the decoded frame into `converted`, in the chosen format at the chosen size.
    int ScaleIntoConverted(int width, int height)
    {
        if (!Scaler(width, height))
            return Status::InvalidMediaType;
        // The buffer is allocated again only when the chosen format or size has changed.
        if (converted->width != width || converted->height != height || converted->format != outputFormat)
        {
            // Unref resets the frame's fields too, so the shape is set after it.
            av_frame_unref(converted);
            converted->width = width;
            converted->height = height;
            converted->format = outputFormat;
            if (av_frame_get_buffer(converted, 0) < 0)
                return Status::OutOfMemory;
        }
        if (av_frame_make_writable(converted) < 0)
            return Status::OutOfMemory;
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, converted->data, converted->linesize);
        return Status::Ok;
    }

    // Makes the sample of the decoded frame in the chosen format at the chosen size.
    int Prepare(Sample& sample)
    {
        sample.time = TimeOfFrame();
        sample.duration =
            frame->pkt_duration > 0 ? av_rescale_q(frame->pkt_duration, timeBase, HundredNanoseconds) : frameDuration;
        const int width = int(currentType.width);
        const int height = int(currentType.height);
        // A frame of this shape needs no scaler. Sizes differ when a stream changes resolution;
        // samples keep the chosen one.
        const bool sameShape = frame->format == outputFormat && frame->width == width && frame->height == height;
        if (outputFormat == AV_PIX_FMT_NV12)
        {
            // One block: the luma rows, then the U, V rows, all at one pitch.
            const std::size_t pitch = std::size_t(GetDefaultStride(Subtypes::Nv12, std::uint32_t(width)));
            // Odd heights round up: a 5x5 frame has a pitch of 6, 5 luma and 3 chroma rows, so 48
            // bytes with the chroma at 30.
            const std::size_t chromaRows = std::size_t(height + 1) / 2;
            packed.resize(pitch * (std::size_t(height) + chromaRows));
            std::uint8_t* chroma = packed.data() + pitch * height;
            if (!sameShape && frame->width == width && frame->height == height && width % 16 == 0)
            {
                // Another layout of the same size is rearranged straight into the block. Only rows a whole number
                // of 16 bytes wide go there, the widths at which the scaler's vector steps end with the row;
                // others go through a padded frame.
                if (!Scaler(width, height))
                    return Status::InvalidMediaType;
                std::uint8_t* planes[4] = {packed.data(), chroma, nullptr, nullptr};
                const int pitches[4] = {int(pitch), int(pitch), 0, 0};
                sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, pitches);
            }
            else
            {
                const AVFrame* source = frame;
                if (!sameShape)
                {
                    const int status = ScaleIntoConverted(width, height);
                    if (status != Status::Ok)
                        return status;
                    source = converted;
                }
                // Copied row by row because FFmpeg usually pads its rows beyond the width. A
                // chroma row takes the whole pitch, as an odd width of 5 still has 3 U, V pairs, 6
                // bytes.
                for (int row = 0; row < height; ++row)
                    std::memcpy(packed.data() + pitch * row,
                                source->data[0] + std::ptrdiff_t(source->linesize[0]) * row, std::size_t(width));
                for (std::size_t row = 0; row < chromaRows; ++row)
                    std::memcpy(chroma + pitch * row, source->data[1] + std::ptrdiff_t(source->linesize[1]) * row,
                                pitch);
            }
            sample.data = packed.data();
            sample.size = packed.size();
            sample.storage = &packed;
            return Status::Ok;
        }
        // The formats left here, RGB and YUY2, have a single plane, so data[0] is the whole
        // picture and is handed out without a copy.
        AVFrame* source = frame;
        if (!sameShape)
        {
            const int status = ScaleIntoConverted(width, height);
            if (status != Status::Ok)
                return status;
            source = converted;
        }
        const std::int32_t pitch = source->linesize[0];
        const std::size_t rowBytes = std::size_t(std::abs(pitch));
        sample.scan0 = source->data[0];
        sample.pitch = pitch;
        // A negative pitch means the rows lie bottom-up in memory: scan0 is the top row, data the
        // lowest address. With 4 rows at -16, data is scan0 - 48 and the size 64.
        sample.data = pitch < 0 ? source->data[0] + std::ptrdiff_t(pitch) * (height - 1) : source->data[0];
        sample.size = rowBytes * std::size_t(height);
        return Status::Ok;
    }

    SourceReaderCallback& callback;
    const bool device;

    std::string address;
    std::string inputFormatName;
    std::vector<MediaType> nativeTypes;
    // FFmpeg's name for each native type's format, at the same index; empty when there is none.
    std::vector<std::string> nativeInputFormats;

    // Decoding state: touched by the worker while it serves a request, and by SetCurrentMediaType only while
    // no request is being served.
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* converted = nullptr;
    SwsContext* scaler = nullptr;
    // The NV12 block that samples point into, reused from frame to frame.
    std::vector<std::uint8_t> packed;
    int streamIndex = -1;
    AVRational timeBase{1, 1};
    std::int64_t startTime = 0;
    std::int64_t frameDuration = 0;
    // Time of the last sample delivered, -1 when there is none since the last seek.
    std::int64_t lastTime = -1;
    std::int64_t skipUntil = -1;
    // Written by ReadSample on the caller's thread and read by the worker without the lock, hence
    // atomic.
    std::atomic<std::int64_t> deviceEpoch{-1};
    bool atEnd = false;
    bool draining = false;
    AVPixelFormat outputFormat = AV_PIX_FMT_NONE;
    // The frame read ahead: -1 none, 1 a frame in `frame` (with its sample when prepared), 0 the end.
    int aheadDecoded = -1;
    bool aheadPrepared = false;
    int aheadStatus = Status::Ok;
    Sample aheadSample;

    std::mutex mutex;
    std::condition_variable wake;
    std::thread worker;
    std::atomic<bool> stop{false};
    bool configuring = false;
    bool configured = false;
    bool serving = false;
    bool flushRequested = false;
    bool failed = false;
    std::uint32_t pendingReads = 0;
    // The position to seek to before the next read, -1 for none.
    std::int64_t pendingPosition = -1;
    MediaType currentType;
};

} // namespace

// Bytes from one row to the next; for the planar formats, of the luma plane. 0 means a subtype
// without a fixed row size, such as a compressed one.
std::int32_t GetDefaultStride(std::uint32_t subtype, std::uint32_t width)
{
    switch (subtype)
    {
    case Subtypes::Rgb32:
        return std::int32_t(width * 4);
    case Subtypes::Rgb24:
        // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15, rounded up to 16.
        return std::int32_t((width * 3 + 3) & ~3u);
    case Subtypes::Yuy2:
        // Two pixels share 4 bytes, so an odd width counts as the next even one: 5 gives 12.
        return std::int32_t(((width + 1) & ~1u) * 2);
    case Subtypes::Nv12:
        return std::int32_t((width + 1) & ~1u);
    case Subtypes::I420:
        return std::int32_t(width);
    default:
        return 0;
    }
}

// Null unless the status is Ok. The status is set either way, and a reader that failed to open
// frees what it had made.
std::unique_ptr<SourceReader> CreateSourceReaderFromUrl(const std::string& url, SourceReaderCallback& callback,
                                                        int& status)
{
    InitializeFfmpeg();
    auto reader = std::make_unique<FfmpegSourceReader>(callback, false);
    status = reader->OpenFile(url, nullptr, true);
    if (status != Status::Ok)
        return nullptr;
    return reader;
}

std::unique_ptr<SourceReader> CreateSourceReaderFromDevice(const std::string& node, const std::string& inputFormat,
                                                           SourceReaderCallback& callback, int& status)
{
    InitializeFfmpeg();
    auto reader = std::make_unique<FfmpegSourceReader>(callback, true);
    // A V4L2 device only has its formats listed now, and its stream opens when one is chosen.
    // Other inputs are opened at once, to learn their type from the stream.
    if (inputFormat == "v4l2")
        status = reader->OpenV4l2Device(node);
    else
        status = reader->OpenFile(node, inputFormat.c_str(), true);
    if (status != Status::Ok)
        return nullptr;
    return reader;
}

} // namespace Platform::Media
