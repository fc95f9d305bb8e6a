#pragma once

#include "Core/Concurrency/CriticalSection.h"
#include "Core/ReferenceCounted.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Ref.h"
#include "Core/Types/Uuid.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Communication::Base
{

// One frame of laser output: a path of points drawn in order, shared by reference count between the feed that
// fills it and the beams that show it. The lock guards the points, their count and the rate and scale values;
// readers hold it while they read the points. The version grows by one on every change, so a reader that keeps
// the last version it saw knows when to read again without taking the lock.
class LaserImage : public Core::ReferenceCounted
{
public:
    // A point as the beams read it: position (0 to 1 on both axes), colour, and the brightness at the start and
    // at the end of the segment that leads into the point.
    struct Point
    {
        float x = 0.0f;
        float y = 0.0f;
        std::uint8_t red = 0;
        std::uint8_t green = 0;
        std::uint8_t blue = 0;
        std::uint8_t startIntensity = 0;
        std::uint8_t endIntensity = 0;
        std::uint8_t reserved[3] = {};
    };
    static_assert(sizeof(Point) == 16, "points are 16 bytes");

    // A point as the laser feeds deliver it: position and colour, drawn at full intensity.
    struct RawVertex
    {
        float x = 0.0f;
        float y = 0.0f;
        std::uint8_t red = 0;
        std::uint8_t green = 0;
        std::uint8_t blue = 0;
    };

    static constexpr std::uint32_t DefaultPointRate = 30000;
    static constexpr std::uint8_t ByteFormVersion = 1;
    // Bytes of one vertex in the byte form: x, y, red, green, blue and one unused byte.
    static constexpr std::uint32_t StoredVertexSize = 12;

    // A new image with a new identity and room for count points, all zero and all in use; null when the memory
    // cannot be had.
    static Core::Types::Ref<LaserImage> Create(std::uint32_t count);

    ~LaserImage() override;

    const Core::Types::Uuid& GetIdentifier() const { return identifier; }
    Core::Concurrency::CriticalSection& GetLock() const { return lock; }

    // Copies min(count, capacity) vertices into the image as points of full intensity; they become the points in
    // use. Raises the version.
    void SetVertices(const RawVertex* vertices, std::uint32_t count);

    // The points in use and their number; hold the lock while reading them.
    const Point* GetPoints() const { return points.get(); }
    std::uint32_t GetPointCount() const;
    std::uint32_t GetCapacity() const { return capacity; }

    // Points per second as stored (0 stands for the default rate) and as the beams draw it.
    std::uint32_t GetPointRate() const;
    std::uint32_t GetEffectivePointRate() const;
    void SetPointRate(std::uint32_t rate);
    float GetLineScale() const;
    void SetLineScale(float scale);
    float GetIntensityScale() const;
    void SetIntensityScale(float scale);

    // Grows by one on every change of the points or of the values above.
    std::uint32_t GetVersion() const { return version.load(std::memory_order_acquire); }

    // Appends the byte form: u8 version 1, the identity (16 canonical bytes), u32 point rate, u32 vertex count,
    // then a zlib stream (level 6) of count vertices of 12 bytes (x and y as little-endian floats, red, green,
    // blue, a zero byte). Integers are little-endian. False, with the buffer as it was, when compression or the
    // buffer fails.
    bool WriteBytes(Core::Types::Collections::ValBuffer<std::uint8_t>& buffer) const;

    // An image read from its byte form, with the stored identity, point rate and vertices; null when the version
    // is not 1, the data ends early, or the compressed vertices cannot all be read. A vertex count larger than the
    // compressed data could possibly hold is refused before any memory is taken for it.
    static Core::Types::Ref<LaserImage> ReadBytes(const std::uint8_t* data, std::size_t length);

private:
    LaserImage(const Core::Types::Uuid& identifier, std::unique_ptr<Point[]> points, std::uint32_t capacity);
    void Changed() { version.fetch_add(1, std::memory_order_acq_rel); }

    const Core::Types::Uuid identifier;
    mutable Core::Concurrency::CriticalSection lock;
    std::unique_ptr<Point[]> points;
    const std::uint32_t capacity;
    std::uint32_t pointCount;
    std::uint32_t pointRate = DefaultPointRate;
    float lineScale = 0.0f;
    float intensityScale = 1.0f;
    std::atomic<std::uint32_t> version{0};
};

} // namespace Communication::Base
