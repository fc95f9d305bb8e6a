#pragma once
// Source readers for video files and capture devices: the first video stream of a source is decoded one sample
// per request on a worker thread of the reader, and each answer reaches the reader's callback on that thread. A
// file's next frame is decoded as soon as an answer is given, so that the next request finds it ready.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform::Media
{

// Results of the reader's operations (0 = success, negative = failure).
namespace Status
{
constexpr int Ok = 0;
constexpr int InvalidMediaType = -1; // the type cannot be produced by this source
constexpr int NoMoreTypes = -2;      // a native type index past the last one
constexpr int InvalidRequest = -3;   // no output type chosen yet, or an operation that does not fit the state
constexpr int NotFound = -4;         // no such file or device, or no video stream in it
constexpr int OpenFailed = -5;       // the source exists but cannot be opened or decoded
constexpr int ReadFailed = -6;       // the source stopped delivering (a device that went away)
constexpr int OutOfMemory = -7;
constexpr int InvalidArgument = -8;
} // namespace Status

// Flags of a sample answer.
namespace SampleFlags
{
constexpr std::uint32_t EndOfStream = 0x02; // no sample: the stream has ended
} // namespace SampleFlags

// Pixel layouts, by their well-known 32-bit codes.
namespace Subtypes
{
constexpr std::uint32_t Rgb32 = 0x00000016; // 4 bytes per pixel: blue, green, red, unused
constexpr std::uint32_t Rgb24 = 0x00000014; // 3 bytes per pixel: blue, green, red
constexpr std::uint32_t Yuy2 = 0x32595559;  // 4 bytes per 2 pixels: Y0, U, Y1, V
constexpr std::uint32_t Nv12 = 0x3231564E;  // luma plane, then one interleaved U, V plane at half size
constexpr std::uint32_t I420 = 0x30323449;  // luma plane, then a U and a V plane at half size
constexpr std::uint32_t Mjpg = 0x47504A4D;  // motion JPEG
} // namespace Subtypes

// How the lines of a frame belong to fields.
namespace InterlaceModes
{
constexpr std::uint32_t Unknown = 0;
constexpr std::uint32_t Progressive = 2;
constexpr std::uint32_t TopFieldFirst = 3;
constexpr std::uint32_t BottomFieldFirst = 4;
} // namespace InterlaceModes

// A video format. Optional attributes carry a flag that says whether the source gave them.
struct MediaType
{
    std::uint32_t subtype = 0; // one of Subtypes, or another code the source uses (0 = unnamed)
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool hasDefaultStride = false;
    std::int32_t defaultStride = 0; // bytes from one row to the next in the sample buffer; negative = bottom-up
    bool hasPixelAspect = false;
    std::uint32_t pixelAspectNumerator = 1;
    std::uint32_t pixelAspectDenominator = 1;
    bool hasInterlaceMode = false;
    std::uint32_t interlaceMode = InterlaceModes::Unknown;
};

// Bytes per row of a top-down frame of the subtype (rows of RGB24 padded to 4 bytes, NV12 and I420 the luma
// row); 0 for a subtype without a fixed row layout.
std::int32_t GetDefaultStride(std::uint32_t subtype, std::uint32_t width);

// One decoded frame, valid only during the callback that receives it.
struct Sample
{
    std::int64_t time = 0;     // presentation time in 100-nanosecond units from the start of the stream
    std::int64_t duration = 0; // 100-nanosecond units, 0 when unknown
    // The frame as one block of bytes: rows in memory order at the type's default stride (planes one after the
    // other for NV12).
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    // The frame as rows: first scan line and the step to the next one (negative for frames stored bottom-up);
    // null when the sample offers no such view.
    const std::uint8_t* scan0 = nullptr;
    std::int32_t pitch = 0;
    // The vector that holds data when the reader made the block for this sample alone (null otherwise): the
    // callback may exchange it for a vector of its own instead of copying the block. The reader then owns that
    // vector and writes its next block into it, at whatever size it had.
    std::vector<std::uint8_t>* storage = nullptr;
};

// Receives the answers of a reader on the reader's worker thread. The callback may call ReadSample,
// SetCurrentPosition and Flush of the reader from inside; the reader holds none of its own locks meanwhile.
class SourceReaderCallback
{
public:
    virtual ~SourceReaderCallback() = default;
    // The answer to one ReadSample: a failed status (no sample), or success with a sample, or success with
    // EndOfStream in flags and no sample.
    virtual void OnReadSample(int status, std::uint32_t flags, std::int64_t timestamp, const Sample* sample) = 0;
    // A Flush has completed: every request made before it was dropped.
    virtual void OnFlush() = 0;
};

class SourceReader
{
public:
    virtual ~SourceReader() = default;

    // The index-th format the source delivers without conversion; NoMoreTypes past the last one.
    virtual int GetNativeMediaType(std::uint32_t index, MediaType& type) = 0;
    // Chooses the output format by its subtype (the other fields are ignored); InvalidMediaType when the source
    // cannot deliver it. Until one is chosen, ReadSample fails with InvalidRequest.
    virtual int SetCurrentMediaType(const MediaType& type) = 0;
    // The chosen output format with its size and stride; InvalidRequest before one is chosen.
    virtual int GetCurrentMediaType(MediaType& type) = 0;
    // Asks for the next sample; the answer reaches the callback. Requests are served one at a time in order.
    virtual int ReadSample() = 0;
    // Drops every request not yet served, then calls OnFlush.
    virtual int Flush() = 0;
    // Moves the stream to the given time (100-ns units) before the next sample is read. Devices cannot seek.
    virtual int SetCurrentPosition(std::int64_t position) = 0;
};

// Opens a video file (or any address FFmpeg reads) for reading through callback, which must outlive the reader.
// Null with the reason in status when it has no video stream that can be decoded.
std::unique_ptr<SourceReader> CreateSourceReaderFromUrl(const std::string& url, SourceReaderCallback& callback,
                                                        int& status);

// Opens a capture device (a V4L2 device node, or a stable link to one). inputFormat names FFmpeg's input for it
// ("v4l2"); an empty name lets FFmpeg probe, which lets a file stand in for a device.
std::unique_ptr<SourceReader> CreateSourceReaderFromDevice(const std::string& node, const std::string& inputFormat,
                                                           SourceReaderCallback& callback, int& status);

} // namespace Platform::Media
