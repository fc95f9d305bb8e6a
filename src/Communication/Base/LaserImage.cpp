#include "Communication/Base/LaserImage.h"

#include "Core/IO/ZlibSupport.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace Communication::Base
{

namespace
{
using Core::Concurrency::ScopedCriticalSection;

constexpr std::size_t HeaderSize = 1 + 16 + 4 + 4;
// zlib cannot expand its input by more than about 1032 to 1; a vertex count that would need more than this from
// the bytes that are there cannot be real.
constexpr std::uint64_t MostExpansion = 1040;
constexpr std::uint8_t FullIntensity = 255;

void PutU32(std::uint8_t* out, std::uint32_t value)
{
    for (int index = 0; index < 4; ++index)
        out[index] = static_cast<std::uint8_t>(value >> (8 * index));
}

std::uint32_t GetU32(const std::uint8_t* in)
{
    return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
           static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

void PutFloat(std::uint8_t* out, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(out, bits);
}

float GetFloat(const std::uint8_t* in)
{
    const std::uint32_t bits = GetU32(in);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::unique_ptr<LaserImage::Point[]> AllocatePoints(std::uint32_t count)
{
    // Value-initialised: every point starts at zero.
    return std::unique_ptr<LaserImage::Point[]>(new (std::nothrow) LaserImage::Point[count == 0 ? 1 : count]());
}

// Inflates exactly size bytes from a zlib stream; false when the stream is damaged or ends first.
bool InflateExactly(const std::uint8_t* input, std::size_t inputLength, std::uint8_t* output, std::size_t size)
{
    z_stream stream{};
    stream.zalloc = Core::IO::ZlibAllocate;
    stream.zfree = Core::IO::ZlibFree;
    if (inflateInit(&stream) != Z_OK)
        return false;
    std::size_t produced = 0;
    std::size_t consumed = 0;
    bool ok = true;
    while (produced < size)
    {
        const std::size_t inChunk = std::min<std::size_t>(inputLength - consumed, std::numeric_limits<uInt>::max());
        const std::size_t outChunk = std::min<std::size_t>(size - produced, std::numeric_limits<uInt>::max());
        stream.next_in = const_cast<Bytef*>(input + consumed);
        stream.avail_in = static_cast<uInt>(inChunk);
        stream.next_out = output + produced;
        stream.avail_out = static_cast<uInt>(outChunk);
        const int result = inflate(&stream, Z_NO_FLUSH);
        consumed += inChunk - stream.avail_in;
        produced += outChunk - stream.avail_out;
        if (result == Z_STREAM_END)
            break;
        if (result != Z_OK || (stream.avail_in == 0 && consumed == inputLength && stream.avail_out != 0))
        {
            ok = false;
            break;
        }
    }
    inflateEnd(&stream);
    return ok && produced == size;
}
} // namespace

LaserImage::LaserImage(const Core::Types::Uuid& identifier, std::unique_ptr<Point[]> points, std::uint32_t capacity)
    : identifier(identifier), points(std::move(points)), capacity(capacity), pointCount(capacity)
{
}

LaserImage::~LaserImage() = default;

Core::Types::Ref<LaserImage> LaserImage::Create(std::uint32_t count)
{
    std::unique_ptr<Point[]> points = AllocatePoints(count);
    if (!points)
        return nullptr;
    return Core::Types::Ref<LaserImage>(new (std::nothrow)
                                            LaserImage(Core::Types::Uuid::Create(), std::move(points), count));
}

void LaserImage::SetVertices(const RawVertex* vertices, std::uint32_t count)
{
    ScopedCriticalSection guard(lock);
    const std::uint32_t used = vertices != nullptr ? std::min(count, capacity) : 0;
    for (std::uint32_t index = 0; index < used; ++index)
    {
        Point& point = points[index];
        point.x = vertices[index].x;
        point.y = vertices[index].y;
        point.red = vertices[index].red;
        point.green = vertices[index].green;
        point.blue = vertices[index].blue;
        point.startIntensity = FullIntensity;
        point.endIntensity = FullIntensity;
    }
    pointCount = used;
    Changed();
}

std::uint32_t LaserImage::GetPointCount() const
{
    ScopedCriticalSection guard(lock);
    return pointCount;
}

std::uint32_t LaserImage::GetPointRate() const
{
    ScopedCriticalSection guard(lock);
    return pointRate;
}

std::uint32_t LaserImage::GetEffectivePointRate() const
{
    const std::uint32_t rate = GetPointRate();
    return rate != 0 ? rate : DefaultPointRate;
}

void LaserImage::SetPointRate(std::uint32_t rate)
{
    ScopedCriticalSection guard(lock);
    pointRate = rate;
    Changed();
}

float LaserImage::GetLineScale() const
{
    ScopedCriticalSection guard(lock);
    return lineScale;
}

void LaserImage::SetLineScale(float scale)
{
    ScopedCriticalSection guard(lock);
    lineScale = scale;
    Changed();
}

float LaserImage::GetIntensityScale() const
{
    ScopedCriticalSection guard(lock);
    return intensityScale;
}

void LaserImage::SetIntensityScale(float scale)
{
    ScopedCriticalSection guard(lock);
    intensityScale = scale;
    Changed();
}

bool LaserImage::WriteBytes(Core::Types::Collections::ValBuffer<std::uint8_t>& buffer) const
{
    ScopedCriticalSection guard(lock);
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(pointCount) * StoredVertexSize, 0);
    for (std::uint32_t index = 0; index < pointCount; ++index)
    {
        std::uint8_t* out = raw.data() + static_cast<std::size_t>(index) * StoredVertexSize;
        PutFloat(out, points[index].x);
        PutFloat(out + 4, points[index].y);
        out[8] = points[index].red;
        out[9] = points[index].green;
        out[10] = points[index].blue;
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(HeaderSize + packedSize);
    if (compress2(packed.data() + HeaderSize, &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
        return false;
    packed[0] = ByteFormVersion;
    const Core::Types::Uuid::Bytes identity = identifier.ToBytes();
    std::copy(identity.begin(), identity.end(), packed.begin() + 1);
    PutU32(packed.data() + 17, pointRate);
    PutU32(packed.data() + 21, pointCount);
    const std::size_t total = HeaderSize + packedSize;
    if (total > std::numeric_limits<std::uint32_t>::max() ||
        std::uint64_t(buffer.Count()) + total > std::numeric_limits<std::uint32_t>::max())
        return false;
    return buffer.Append(packed.data(), static_cast<std::uint32_t>(total)) == total;
}

Core::Types::Ref<LaserImage> LaserImage::ReadBytes(const std::uint8_t* data, std::size_t length)
{
    if (data == nullptr || length < HeaderSize || data[0] != ByteFormVersion)
        return nullptr;
    const Core::Types::Uuid identity = Core::Types::Uuid::FromBytes(data + 1);
    const std::uint32_t rate = GetU32(data + 17);
    const std::uint32_t count = GetU32(data + 21);
    const std::uint8_t* packed = data + HeaderSize;
    const std::size_t packedLength = length - HeaderSize;
    const std::uint64_t rawSize = std::uint64_t(count) * StoredVertexSize;
    if (rawSize > std::uint64_t(packedLength) * MostExpansion)
        return nullptr;

    std::vector<std::uint8_t> raw;
    if (count != 0)
    {
        try
        {
            raw.resize(static_cast<std::size_t>(rawSize));
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
        if (!InflateExactly(packed, packedLength, raw.data(), raw.size()))
            return nullptr;
    }

    std::unique_ptr<Point[]> points = AllocatePoints(count);
    if (!points)
        return nullptr;
    for (std::uint32_t index = 0; index < count; ++index)
    {
        const std::uint8_t* in = raw.data() + static_cast<std::size_t>(index) * StoredVertexSize;
        Point& point = points[index];
        point.x = GetFloat(in);
        point.y = GetFloat(in + 4);
        point.red = in[8];
        point.green = in[9];
        point.blue = in[10];
        point.startIntensity = FullIntensity;
        point.endIntensity = FullIntensity;
    }
    Core::Types::Ref<LaserImage> image(new (std::nothrow) LaserImage(identity, std::move(points), count));
    if (image)
        image->pointRate = rate;
    return image;
}

} // namespace Communication::Base
