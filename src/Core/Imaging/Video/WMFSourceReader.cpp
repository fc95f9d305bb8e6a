#include "Core/Imaging/Video/WMFSourceReader.h"

#include "Core/Imaging/Image.h"
#include "Platform/System/Time.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace Core::Imaging::Video
{

using Core::Concurrency::ScopedCriticalSection;
namespace Media = Platform::Media;

namespace
{

// Bytes of one row of the subtype that a converter reads; for NV12 also the chroma row.
std::size_t RowBytes(std::uint32_t subtype, std::uint32_t width)
{
    switch (subtype)
    {
    case Media::Subtypes::Rgb32:
        return std::size_t(width) * 4;
    case Media::Subtypes::Rgb24:
        return std::size_t(width) * 3;
    case Media::Subtypes::Yuy2:
        return std::size_t((width + 1) / 2) * 4;
    case Media::Subtypes::Nv12:
        return std::size_t((width + 1) & ~1u);
    default:
        return 0;
    }
}

// True when rows rows of rowBytes each, the first at scan0 and the next ones pitch apart, lie inside the block.
bool RowsInside(const std::uint8_t* block, std::size_t size, const std::uint8_t* scan0, std::int32_t pitch,
                std::size_t rows, std::size_t rowBytes)
{
    if (!block || !scan0 || rows == 0)
        return false;
    const std::size_t step = std::size_t(std::abs(std::int64_t(pitch)));
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(scan0);
    if (step < rowBytes || first < begin || first - begin > size)
        return false;
    const std::size_t offset = first - begin;
    if (rows - 1 > size / (step ? step : 1))
        return false;
    const std::size_t span = step * (rows - 1);
    if (pitch >= 0)
        return span <= size - offset && rowBytes <= size - offset - span;
    return offset >= span && rowBytes <= size - offset;
}

} // namespace

WMFSourceReader::WMFSourceReader(Counter* counter) : counter(counter)
{
    frequency =
        counter ? std::int64_t(counter->GetFrequency()) : std::int64_t(Platform::System::GetPerformanceFrequency());
    if (frequency <= 0)
        frequency = 1;
}

WMFSourceReader::~WMFSourceReader()
{
    Close();
}

int WMFSourceReader::Create(WMFSourceReader** reader, Counter* counter)
{
    if (!reader)
        return Results::InvalidPointer;
    *reader = new (std::nothrow) WMFSourceReader(counter);
    if (!*reader)
        return Results::OutOfMemory;
    (*reader)->AddReference();
    return Results::Ok;
}

std::uint64_t WMFSourceReader::CounterValue()
{
    return counter ? counter->GetValue() : Platform::System::GetPerformanceCounter();
}

int WMFSourceReader::OpenFile(const std::string& path)
{
    int status = Results::Ok;
    auto source = Media::CreateSourceReaderFromUrl(path, *this, status);
    if (!source)
        return status;
    SetSourceReader(std::move(source), ModeFile);
    return Results::Ok;
}

int WMFSourceReader::OpenDevice(const std::string& node, const std::string& inputFormat)
{
    int status = Results::Ok;
    auto source = Media::CreateSourceReaderFromDevice(node, inputFormat, *this, status);
    if (!source)
        return status;
    SetSourceReader(std::move(source), ModeDevice);
    return Results::Ok;
}

void WMFSourceReader::SetSourceReader(std::unique_ptr<Media::SourceReader> source, Mode newMode)
{
    std::unique_ptr<Media::SourceReader> previous;
    {
        ScopedCriticalSection guard(lock);
        previous = std::move(sourceReader);
        sourceReader = std::move(source);
        mode = newMode;
    }
}

int WMFSourceReader::SetUpFormat(Media::MediaType type)
{
    FrameConverter found = FindFrameConverter(type.subtype);
    if (!found)
        return Results::InvalidMediaType;
    if (type.width == 0 || type.height == 0 ||
        std::uint64_t(type.width) * type.height > Core::Imaging::Image::MaxDecodedPixels)
        return Results::InvalidMediaType;
    if (!type.hasDefaultStride)
    {
        type.defaultStride = Media::GetDefaultStride(type.subtype, type.width);
        type.hasDefaultStride = true;
    }
    converter = found;
    subtype = type.subtype;
    width = type.width;
    height = type.height;
    defaultStride = type.defaultStride;
    interlaceMode = type.hasInterlaceMode ? type.interlaceMode : Media::InterlaceModes::Progressive;
    pixelAspectNumerator = type.hasPixelAspect ? type.pixelAspectNumerator : 1;
    pixelAspectDenominator = type.hasPixelAspect ? type.pixelAspectDenominator : 1;
    return Results::Ok;
}

int WMFSourceReader::Configure()
{
    ScopedCriticalSection guard(lock);
    if (!sourceReader)
        return Results::InvalidRequest;
    atEnd = running = flushing = takeNext = false;
    clock = 0;
    lastSampleTime = 0;
    int result = Results::NoMoreTypes;
    bool accepted = false;
    for (std::uint32_t index = 0; !accepted; ++index)
    {
        Media::MediaType type;
        result = sourceReader->GetNativeMediaType(index, type);
        if (result != Results::Ok)
            break;
        if (FindFrameConverter(type.subtype))
        {
            result = sourceReader->SetCurrentMediaType(type);
            accepted = result == Results::Ok;
        }
        else
        {
            for (const FrameConverterEntry& entry : FrameConverters)
            {
                type.subtype = entry.subtype;
                if (sourceReader->SetCurrentMediaType(type) == Results::Ok)
                {
                    accepted = true;
                    break;
                }
            }
        }
        if (accepted)
        {
            // The source's own account of the chosen type carries its real size and stride.
            Media::MediaType current;
            result = sourceReader->GetCurrentMediaType(current);
            if (result == Results::Ok)
                result = SetUpFormat(current);
            if (result != Results::Ok)
                return result;
        }
    }
    if (!accepted)
        return result;
    frameBuffer.reset(new (std::nothrow) std::uint32_t[std::size_t(width) * height]);
    sampleRowBytes = RowBytes(subtype, width);
    sampleRowCount = subtype == Media::Subtypes::Nv12 ? std::size_t(height) + (height + 1) / 2 : height;
    // The rows are held once a frame comes: most sources hand over a block of their own.
    sampleRows.clear();
    if (!frameBuffer)
        return Results::OutOfMemory;
    frameReady = false;
    return Results::Ok;
}

void WMFSourceReader::Close()
{
    std::unique_ptr<Media::SourceReader> source;
    {
        ScopedCriticalSection guard(lock);
        source = std::move(sourceReader);
        frameBuffer.reset();
        sampleRows = {};
        frameReady = false;
        requestPending = false;
    }
    // Ending the source waits for its worker, which may be waiting for the lock: only after leaving it.
    source.reset();
}

void WMFSourceReader::SetTargetImage(Image* image)
{
    ScopedCriticalSection guard(lock);
    targetImage = image;
    frameReady = false;
}

int WMFSourceReader::RequestSample()
{
    if (!sourceReader)
        return Results::InvalidRequest;
    // One request at a time: while one is on its way, the next is asked for by its answer or the next tick.
    if (requestPending)
        return Results::Ok;
    const int result = sourceReader->ReadSample();
    requestPending = result == Results::Ok;
    return result;
}

void WMFSourceReader::Start()
{
    ScopedCriticalSection guard(lock);
    lastCounter = std::int64_t(CounterValue());
    atEnd = false;
    running = true;
    RequestSample();
}

void WMFSourceReader::Pause()
{
    ScopedCriticalSection guard(lock);
    running = false;
}

void WMFSourceReader::Rewind()
{
    ScopedCriticalSection guard(lock);
    elapsed = clock = lastSampleTime = pendingPosition = 0;
    flushing = takeNext = true;
    atEnd = false;
    if (!sourceReader || sourceReader->Flush() != Results::Ok)
    {
        flushing = false;
        requestPending = false;
        RequestSample();
    }
}

bool WMFSourceReader::IsAtEnd()
{
    ScopedCriticalSection guard(lock);
    return atEnd;
}

bool WMFSourceReader::Update(bool* updated)
{
    ScopedCriticalSection guard(lock);
    if (frameReady && targetImage && frameBuffer)
    {
        // The frame's rows become pixels once: straight into a target of the frame's size, else into the frame
        // buffer and from there scaled to the target. Pixels copied as they are must still be made opaque.
        const std::int32_t rowPitch = std::int32_t(sampleRowBytes);
        if (targetImage->GetWidth() == width && targetImage->GetHeight() == height && subtype != Media::Subtypes::Rgb32)
        {
            converter(reinterpret_cast<std::uint8_t*>(targetImage->GetPixels()), std::int32_t(width * 4),
                      sampleRows.data(), rowPitch, width, height);
        }
        else
        {
            converter(reinterpret_cast<std::uint8_t*>(frameBuffer.get()), std::int32_t(width * 4), sampleRows.data(),
                      rowPitch, width, height);
            targetImage->ScaleFrom(frameBuffer.get(), width, height, width * 4);
        }
        frameReady = false;
        if (updated)
            *updated = true;
    }
    if (running)
    {
        const std::int64_t now = std::int64_t(CounterValue());
        elapsed += now - lastCounter;
        lastCounter = now;
        // Whole seconds and the rest apart, so that long runs do not overflow the product.
        clock = elapsed / frequency * unitsPerSecond + elapsed % frequency * unitsPerSecond / frequency;
        if (mode == ModeDevice || lastSampleTime < clock)
            return RequestSample() == Results::Ok;
    }
    return true;
}

void WMFSourceReader::OnReadSample(int status, std::uint32_t flags, std::int64_t timestamp, const Media::Sample* sample)
{
    ScopedCriticalSection guard(lock);
    requestPending = false;
    if (flushing)
        return;
    if (takeNext)
        takeNext = false;
    else if (!running)
        return;
    if (status != Results::Ok)
        return;
    lastSampleTime = timestamp;
    if (sample)
    {
        // A late file sample is skipped; a device's frame is live whenever it comes, so it is always shown (its
        // time stamp is taken before the answer waits for the lock, so a tick in between would drop it).
        if (timestamp >= clock || mode == ModeDevice)
            lastConversionResult = ConvertFrame(*sample);
    }
    else if (flags & Media::SampleFlags::EndOfStream)
    {
        atEnd = true;
    }
    if (mode == ModeFile && !atEnd && lastSampleTime < clock && sourceReader)
    {
        if (clock - lastSampleTime > CatchUpSeekDistance)
            sourceReader->SetCurrentPosition(clock);
        RequestSample();
    }
}

void WMFSourceReader::OnFlush()
{
    ScopedCriticalSection guard(lock);
    // The flush dropped every request still waiting.
    requestPending = false;
    flushing = false;
    if (pendingPosition >= 0 && sourceReader)
    {
        sourceReader->SetCurrentPosition(pendingPosition);
        pendingPosition = -1;
        RequestSample();
    }
}

int WMFSourceReader::ConvertFrame(const Media::Sample& sample)
{
    if (!converter || !frameBuffer)
        return Results::InvalidRequest;
    const std::size_t rowBytes = RowBytes(subtype, width);
    const std::size_t rows = subtype == Media::Subtypes::Nv12 ? std::size_t(height) + (height + 1) / 2 : height;
    const std::uint8_t* scan0;
    std::int32_t pitch;
    if (sample.scan0)
    {
        scan0 = sample.scan0;
        pitch = sample.pitch;
    }
    else
    {
        pitch = defaultStride;
        scan0 = sample.data;
        if (pitch < 0 && sample.data)
            scan0 = sample.data + std::size_t(-std::int64_t(pitch)) * (height - 1);
    }
    // The two planes of NV12 follow each other downwards: they cannot be walked bottom-up.
    if ((subtype == Media::Subtypes::Nv12 && pitch <= 0) ||
        !RowsInside(sample.data, sample.size, scan0, pitch, rows, rowBytes) || rowBytes != sampleRowBytes ||
        rows != sampleRowCount)
        return Results::InvalidRequest;
    // The rows are kept, top down, until the next tick makes them pixels: the source's worker goes back to
    // decoding at once. A block the source made for this sample alone, already in that layout, changes hands;
    // any other is copied.
    const std::size_t bytes = rows * rowBytes;
    if (sample.storage && sample.storage->data() == scan0 && pitch == std::int32_t(rowBytes) &&
        sample.storage->size() >= bytes)
    {
        std::swap(*sample.storage, sampleRows);
        frameReady = true;
        return Results::Ok;
    }
    try
    {
        sampleRows.resize(bytes);
    }
    catch (const std::bad_alloc&)
    {
        return Results::OutOfMemory;
    }
    for (std::size_t row = 0; row < rows; ++row)
        std::memcpy(sampleRows.data() + row * rowBytes, scan0 + std::ptrdiff_t(pitch) * std::ptrdiff_t(row), rowBytes);
    frameReady = true;
    return Results::Ok;
}

std::uint32_t WMFSourceReader::GetSubtype()
{
    ScopedCriticalSection guard(lock);
    return subtype;
}
std::uint32_t WMFSourceReader::GetWidth()
{
    ScopedCriticalSection guard(lock);
    return width;
}
std::uint32_t WMFSourceReader::GetHeight()
{
    ScopedCriticalSection guard(lock);
    return height;
}
std::int32_t WMFSourceReader::GetDefaultStride()
{
    ScopedCriticalSection guard(lock);
    return defaultStride;
}
std::int64_t WMFSourceReader::GetClock()
{
    ScopedCriticalSection guard(lock);
    return clock;
}
std::int64_t WMFSourceReader::GetLastSampleTime()
{
    ScopedCriticalSection guard(lock);
    return lastSampleTime;
}
int WMFSourceReader::GetLastConversionResult()
{
    ScopedCriticalSection guard(lock);
    return lastConversionResult;
}

} // namespace Core::Imaging::Video
