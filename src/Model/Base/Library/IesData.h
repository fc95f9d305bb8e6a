#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamingContext.h"
#include "Core/ReferenceCounted.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"

#include <cstdint>

namespace Core::IO
{
class StreamReader;
class StreamWriter;
} // namespace Core::IO

namespace Model::Base
{

// A measured photometric table, in the manner of an IES file: luminous intensities on a grid of vertical angles
// (degrees from the beam axis, ascending) and horizontal angles (degrees around the axis, ascending). The sample
// of horizontal index h and vertical index v is element h × (number of vertical angles) + v. The units of the
// samples do not matter: every use divides by a maximum.
//
// A table is made whole by its constructor and never changes, so it is shared by counted references (a cloned
// optics holds the same tables as its source) and read on any thread without a lock. Its content hash, part of
// the keys of the beam images made from it, is worked out once by the constructor.
//
// A table read from a file need not hold (horizontal × vertical) samples: a sample the array does not hold
// counts as 0 everywhere, so nothing is read outside the arrays.
class IesData : public Core::ReferenceCounted
{
public:
    using Floats = Core::Types::Collections::ValBuffer<float>;

    // Starting state of the content hash.
    static constexpr std::uint32_t HashSeed = 0x5E81C8ED;

    // Takes the three arrays and computes the hash: the seed, then one SuperFastHash step each over the four
    // little-endian bytes of the type, the horizontal angles, the vertical angles and the samples (an empty array
    // is no step).
    IesData(std::int32_t photometricType, Floats verticalAngles, Floats horizontalAngles, Floats samples);
    ~IesData() override;

    // Read, written and hashed; nothing is computed from it.
    std::int32_t GetPhotometricType() const { return photometricType; }
    const Floats& GetVerticalAngles() const { return verticalAngles; }
    const Floats& GetHorizontalAngles() const { return horizontalAngles; }
    const Floats& GetSamples() const { return samples; }
    std::uint32_t GetHash() const { return hash; }

    // The sample at horizontal index h and vertical index v; 0 for a sample the array does not hold.
    float GetSample(std::uint32_t h, std::uint32_t v) const;

    // The largest sample, starting from 0: a table without a positive sample gives 0.
    float GetMaxSample() const;

    // The intensity in the direction of horizontal angle h and vertical angle v (degrees), blended bilinearly
    // from the four samples around it: a direction on a grid angle takes that angle's samples alone. 0 for a
    // direction outside the grid in either angle and for an empty table. Worked in double precision.
    float Sample(double h, double v) const;

    // The full field angle (degrees) at which the intensity falls to fraction × the maximum of its plane. Per
    // plane (horizontal angle) the first vertical index k whose sample lies below fraction × the plane's maximum
    // gives V[k - 1] + V[k] (2 V[0] when k is 0); the result is the average over the planes that drop. When no
    // plane drops it is the last vertical angle, or 0 for a table without vertical angles.
    float GetFieldAngle(float fraction) const;

    // The table's own element (found by the caller under its key): "PhotometricType" (4 bytes), then the raw
    // float arrays "VerticalAngles", "HorizontalAngles" and "Samples" (a remainder of fewer than 4 bytes is
    // dropped). A missing or wrongly sized type, or a missing array, fails the context and gives null.
    static Core::Types::Ref<IesData> ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* node);
    // i32 type, then for the vertical angles, the horizontal angles and the samples a u32 byte count and the
    // floats. Byte counts are checked against what the stream holds before anything is allocated; a remainder
    // of fewer than 4 bytes is skipped. Null, with the context failed, when the stream or the context fails.
    static Core::Types::Ref<IesData> ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader);
    // The element named key under parent with the four children; null (and no element left) when the context has
    // failed.
    Core::IO::BlockTree* WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent,
                                   const Core::Types::String& key) const;
    // The stream record; false (the context failed) when the writer failed.
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const;

private:
    // Index of the bracket of value among angles: lo == hi on a grid angle, else lo + 1 == hi with the value
    // strictly between them. False when the value lies outside.
    static bool FindBracket(const Floats& angles, bool ascending, double value, std::uint32_t& lo, std::uint32_t& hi);

    std::int32_t photometricType;
    Floats verticalAngles;
    Floats horizontalAngles;
    Floats samples;
    std::uint32_t hash;
    // Whether the arrays are in ascending order (no NaN), so that a bracket can be found by bisection; a table
    // out of order is walked from the first angle, which finds the same bracket on an ordered one.
    bool verticalAscending;
    bool horizontalAscending;
};

} // namespace Model::Base
