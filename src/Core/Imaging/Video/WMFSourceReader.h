#pragma once
// One video source (a file or a capture device) read asynchronously: every answer of the source is checked and its
// rows kept on the source's worker thread, and the owner turns the newest into 32-bit pixels of its target image
// once per tick with Update (straight into an image of the frame's size, else through a frame buffer scaled to
// the image). The reader keeps the playback clock that decides which file samples are shown.

#include "Core/Concurrency/CriticalSection.h"
#include "Core/Imaging/Video/VideoFrameConverters.h"
#include "Core/ReferenceCounted.h"
#include "Platform/Media/SourceReader.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Core::Imaging
{
class Image;
}

namespace Core::Imaging::Video
{

// Results of the video operations: 0 success, negative failures (the source readers' statuses and these).
namespace Results
{
constexpr int Ok = Platform::Media::Status::Ok;
constexpr int InvalidMediaType = Platform::Media::Status::InvalidMediaType;
constexpr int NoMoreTypes = Platform::Media::Status::NoMoreTypes;
constexpr int InvalidRequest = Platform::Media::Status::InvalidRequest;
constexpr int OutOfMemory = Platform::Media::Status::OutOfMemory;
constexpr int InvalidPointer = -20;
} // namespace Results

class WMFSourceReader : public Core::ReferenceCounted, public Platform::Media::SourceReaderCallback
{
public:
    enum Mode : std::uint32_t
    {
        ModeNone = 0,
        ModeFile = 1,
        ModeDevice = 2,
    };

    // Time source of the playback clock; the default is the performance counter.
    class Counter
    {
    public:
        virtual ~Counter() = default;
        virtual std::uint64_t GetFrequency() = 0;
        virtual std::uint64_t GetValue() = 0;
    };

    static constexpr std::int64_t UnitsPerSecond = 10000000;
    // How far the clock may run ahead of the latest file sample before the file is moved to the clock.
    static constexpr std::int64_t CatchUpSeekDistance = 100000000;

    // A new reader with one reference, no source, pending position -1; counter null takes the performance counter
    // (a given counter must outlive the reader). InvalidPointer for a null out pointer, OutOfMemory when it
    // cannot be made.
    static int Create(WMFSourceReader** reader, Counter* counter = nullptr);

    // Opens the source through this reader (which becomes its callback) and sets the mode; the reader is not yet
    // configured. The source's failure status when it cannot be opened.
    int OpenFile(const std::string& path);
    int OpenDevice(const std::string& node, const std::string& inputFormat);
    // Takes an already made source whose callback is this reader.
    void SetSourceReader(std::unique_ptr<Platform::Media::SourceReader> source, Mode mode);

    // Chooses the output type of the source and allocates the frame buffer.
    int Configure();
    // Releases the source and the frame buffer.
    void Close();
    // The image that Update fills (not owned); clears frame ready.
    void SetTargetImage(Image* image);
    void Start();
    void Pause();
    // Back to the start: clocks to 0, the source flushed and, once the flush completes, moved to 0.
    void Rewind();
    bool IsAtEnd();
    // Once per tick on the owner's thread: fills the target from a new frame (setting *updated), advances the
    // clock and asks for a sample when one is due. False when asking for a sample failed.
    bool Update(bool* updated);

    // Source answers, on the source's worker thread.
    void OnReadSample(int status, std::uint32_t flags, std::int64_t timestamp,
                      const Platform::Media::Sample* sample) override;
    void OnFlush() override;

    // What Configure chose.
    std::uint32_t GetSubtype();
    std::uint32_t GetWidth();
    std::uint32_t GetHeight();
    std::int32_t GetDefaultStride();
    std::int64_t GetClock();
    std::int64_t GetLastSampleTime();
    // The result of the latest frame conversion (Ok before any).
    int GetLastConversionResult();

    ~WMFSourceReader() override;

private:
    explicit WMFSourceReader(Counter* counter);
    int SetUpFormat(Platform::Media::MediaType type);
    int ConvertFrame(const Platform::Media::Sample& sample);
    int RequestSample();
    std::uint64_t CounterValue();

    std::unique_ptr<Platform::Media::SourceReader> sourceReader;
    FrameConverter converter = nullptr;
    std::uint32_t subtype = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t defaultStride = 0;
    std::uint32_t pixelAspectNumerator = 1;
    std::uint32_t pixelAspectDenominator = 1;
    std::uint32_t interlaceMode = Platform::Media::InterlaceModes::Progressive;
    std::unique_ptr<std::uint32_t[]> frameBuffer;
    // The newest frame's rows in the source's layout, top down and without padding (a block the source made
    // for the sample is taken over rather than copied).
    std::vector<std::uint8_t> sampleRows;
    std::size_t sampleRowBytes = 0;
    std::size_t sampleRowCount = 0;
    bool frameReady = false;
    Image* targetImage = nullptr;
    std::uint32_t mode = ModeNone;
    std::int64_t elapsed = 0;
    std::int64_t clock = 0;
    std::int64_t lastSampleTime = 0;
    std::int64_t pendingPosition = -1;
    std::int64_t unitsPerSecond = UnitsPerSecond;
    std::int64_t frequency = 1;
    std::int64_t lastCounter = 0;
    bool atEnd = false;
    bool running = false;
    bool flushing = false;
    bool takeNext = false;
    bool requestPending = false; // a sample request is on its way
    int lastConversionResult = Results::Ok;
    Counter* counter = nullptr;
    Core::Concurrency::CriticalSection lock;
};

} // namespace Core::Imaging::Video
