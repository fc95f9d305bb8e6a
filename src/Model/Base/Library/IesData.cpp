/*
 * Builds an immutable photometric table from a tree node or a stream and answers intensity and
 * field-angle queries from it. The readers gather all the arrays before they call the constructor,
 * which moves them in, hashes them and notes whether each angle array is ordered. Sample uses
 * those notes to choose how FindBracket searches, then blends what GetSample returns;
 * GetFieldAngle works on grid indices alone. Failures while reading or writing are recorded in the
 * context.
 */
#include "Model/Base/Library/IesData.h"

#include "Core/IO/BoundedRead.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Core/SuperFastHash.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace Model::Base
{

namespace
{

using Floats = IesData::Floats;

void HashFloats(std::uint32_t& state, const Floats& values)
{
    Core::SuperFastHash(state, values.Data(), static_cast<std::ptrdiff_t>(values.ByteCount()));
}

// True when no angle is below the one before it and none is NaN.
bool IsAscending(const Floats& angles)
{
    // Equal neighbours pass. NaN needs its own test because comparisons with it are false, so the
    // order test alone would let it through to the bisection.
    for (std::uint32_t i = 0; i < angles.Count(); ++i)
    {
        if (std::isnan(angles[i]) || (i > 0 && angles[i] < angles[i - 1]))
            return false;
    }
    return true;
}

// The element's floats; a remainder of fewer than 4 bytes is dropped. False when the storage cannot be had.
bool LoadFloats(const Core::IO::BlockTree* element, Floats& out)
{
    return out.LoadBytes(element->GetData(), element->GetSize());
}

// A u32 byte count and that many bytes of floats. The count is checked against what the stream holds before
// anything is allocated; a remainder of fewer than 4 bytes is skipped. Nothing is read after a failure.
void ReadFloats(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader, Floats& out)
{
    const std::uint32_t byteCount = reader.ReadUInt32();
    if (byteCount == 0 || context.HasFailed() || reader.HasFailed())
        return;
    // Rounds down to whole floats: a count of 10 gives 8 bytes to read and 2 to skip, which leaves
    // the reader at the start of the next field.
    const std::uint32_t whole = byteCount & ~3u;
    if (whole != 0 && !Core::IO::ReadBoundedValues(reader, whole, out))
    {
        context.SetFailed();
        return;
    }
    if (byteCount != whole)
        reader.ReadExactly(nullptr, byteCount - whole);
}

// False when the array is too large for the u32 count, before anything is written. A failed write
// still gives true and has to be asked of the writer.
bool WriteFloats(Core::IO::StreamWriter& writer, const Floats& values)
{
    const std::size_t bytes = values.ByteCount();
    if (bytes > 0xFFFFFFFFu)
        return false;
    writer.WriteUInt32(static_cast<std::uint32_t>(bytes));
    if (bytes != 0)
        writer.Write(values.Data(), static_cast<std::uint32_t>(bytes));
    return true;
}

bool AddFloats(Core::IO::StreamingContext& context, Core::IO::BlockTree* element, const char16_t* key,
               const Floats& values)
{
    const std::size_t bytes = values.ByteCount();
    if (bytes > 0xFFFFFFFFu)
    {
        context.SetFailed();
        return false;
    }
    return element->AddData(context, Core::Types::String(key, Core::Types::String::Constant), values.Data(),
                            static_cast<std::uint32_t>(bytes));
}

} // namespace

// The parameters share the members' names and are moved from, so the order checks and the hash
// must go through this-> to see the stored arrays. The flags are declared after the arrays and are
// therefore initialised after them.
IesData::IesData(std::int32_t photometricType, Floats verticalAngles, Floats horizontalAngles, Floats samples)
    : photometricType(photometricType), verticalAngles(std::move(verticalAngles)),
      horizontalAngles(std::move(horizontalAngles)), samples(std::move(samples)), hash(HashSeed),
      verticalAscending(IsAscending(this->verticalAngles)), horizontalAscending(IsAscending(this->horizontalAngles))
{
    const std::uint8_t type[4] = {std::uint8_t(photometricType), std::uint8_t(photometricType >> 8),
                                  std::uint8_t(photometricType >> 16), std::uint8_t(photometricType >> 24)};
    Core::SuperFastHash(hash, type, sizeof(type));
    HashFloats(hash, this->horizontalAngles);
    HashFloats(hash, this->verticalAngles);
    HashFloats(hash, this->samples);
}

IesData::~IesData() = default;

float IesData::GetSample(std::uint32_t h, std::uint32_t v) const
{
    // The 64-bit product keeps large indices from wrapping round to a valid one. v is not checked
    // against the number of vertical angles: with 3 of them, h 0 and v 3 would read the sample of
    // h 1 and v 0, so callers keep v in range.
    const std::uint64_t index = std::uint64_t(h) * verticalAngles.Count() + v;
    return index < samples.Count() ? samples[static_cast<std::uint32_t>(index)] : 0.0f;
}

float IesData::GetMaxSample() const
{
    float peak = 0.0f;
    // std::max keeps its first argument unless the second is greater, so a NaN sample is passed
    // over.
    for (float sample : samples)
        peak = std::max(peak, sample);
    return peak;
}

bool IesData::FindBracket(const Floats& angles, bool ascending, double value, std::uint32_t& lo, std::uint32_t& hi)
{
    const std::uint32_t n = angles.Count();
    if (ascending)
    {
        // On ordered angles the first angle not below the value decides, as the walk below would.
        const float* first = angles.begin();
        // For angles 0, 10, 20 the value 15 finds index 2 and gives the bracket 1 and 2, while 10
        // finds index 1 and is an exact hit. Without a hit, index 0 or n lacks a neighbour on one
        // side, so there is no bracket.
        const float* found =
            std::lower_bound(first, angles.end(), value, [](float angle, double v) { return double(angle) < v; });
        const auto at = static_cast<std::uint32_t>(found - first);
        if (at < n && double(angles[at]) == value)
        {
            lo = hi = at;
            return true;
        }
        if (at > 0 && at < n)
        {
            lo = at - 1;
            hi = at;
            return true;
        }
        return false;
    }
    // The first equal angle or rising pair wins: for 0, 40, 20 the value 30 lies between indices 0
    // and 1. A falling pair never brackets a value.
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const double angle = angles[i];
        if (angle == value)
        {
            lo = hi = i;
            return true;
        }
        if (i + 1 < n && angle < value && value < double(angles[i + 1]))
        {
            lo = i;
            hi = i + 1;
            return true;
        }
    }
    return false;
}

// Angles are neither wrapped nor mirrored: with horizontal angles from 0 to 90, h = 270 gives 0,
// so the caller brings the direction into the table's range.
float IesData::Sample(double h, double v) const
{
    std::uint32_t h0 = 0, h1 = 0, v0 = 0, v1 = 0;
    if (!FindBracket(horizontalAngles, horizontalAscending, h, h0, h1) ||
        !FindBracket(verticalAngles, verticalAscending, v, v0, v1))
        return 0.0f;
    // An exact hit has equal indices and a span of 0; its weight becomes 0 instead of a division
    // by zero. Between horizontal angles 0 and 90, h = 22.5 gives m = 0.25, so the samples at 0
    // weigh 0.75 and those at 90 weigh 0.25.
    const double hSpan = double(horizontalAngles[h1]) - double(horizontalAngles[h0]);
    const double vSpan = double(verticalAngles[v1]) - double(verticalAngles[v0]);
    const double m = hSpan != 0 ? (h - double(horizontalAngles[h0])) / hSpan : 0.0;
    const double t = vSpan != 0 ? (v - double(verticalAngles[v0])) / vSpan : 0.0;
    const double result = double(GetSample(h0, v0)) * (1 - m) * (1 - t) + double(GetSample(h1, v0)) * m * (1 - t) +
                          double(GetSample(h0, v1)) * (1 - m) * t + double(GetSample(h1, v1)) * m * t;
    return static_cast<float>(result);
}

float IesData::GetFieldAngle(float fraction) const
{
    const std::uint32_t nv = verticalAngles.Count();
    double sum = 0;
    std::uint32_t planes = 0;
    for (std::uint32_t plane = 0; plane < horizontalAngles.Count(); ++plane)
    {
        float maximum = 0.0f;
        for (std::uint32_t v = 0; v < nv; ++v)
            maximum = std::max(maximum, GetSample(plane, v));
        // With vertical angles 0, 10, 20, samples 100, 60, 40 and fraction 0.5 the threshold is
        // 50. The sample 40 is the first below it, so the plane adds 10 + 20 = 30, twice the
        // midpoint. A plane of zeros has threshold 0, never drops below it and stays out of the
        // average.
        const float threshold = fraction * maximum;
        for (std::uint32_t v = 0; v < nv; ++v)
        {
            if (GetSample(plane, v) < threshold)
            {
                sum += v == 0 ? 2.0 * verticalAngles[0] : double(verticalAngles[v - 1]) + double(verticalAngles[v]);
                ++planes;
                break;
            }
        }
    }
    if (planes != 0)
        return static_cast<float>(sum / planes);
    return nv != 0 ? verticalAngles[nv - 1] : 0.0f;
}

Core::Types::Ref<IesData> IesData::ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* node)
{
    using Core::Types::String;
    std::int32_t type = 0;
    if (!node || !node->GetDword(context, String(u"PhotometricType", String::Constant), type))
    {
        context.SetFailed();
        return nullptr;
    }
    Floats arrays[3];
    // The keys follow the order of the constructor's array parameters, because the arrays are
    // passed on by position.
    const char16_t* keys[3] = {u"VerticalAngles", u"HorizontalAngles", u"Samples"};
    for (int i = 0; i < 3; ++i)
    {
        const Core::IO::BlockTree* element = node->FindChild(String(keys[i], String::Constant));
        if (!element || !LoadFloats(element, arrays[i]))
        {
            context.SetFailed();
            return nullptr;
        }
    }
    if (context.HasFailed())
        return nullptr;
    Core::Types::Ref<IesData> table(
        new (std::nothrow) IesData(type, std::move(arrays[0]), std::move(arrays[1]), std::move(arrays[2])));
    if (!table)
        context.SetFailed();
    return table;
}

Core::Types::Ref<IesData> IesData::ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader)
{
    // The fields must be read in the order WriteStream puts them out, vertical angles first,
    // although the hash takes the horizontal ones first.
    const std::int32_t type = reader.ReadInt32();
    Floats vertical, horizontal, samples;
    ReadFloats(context, reader, vertical);
    ReadFloats(context, reader, horizontal);
    ReadFloats(context, reader, samples);
    if (reader.HasFailed() || context.HasFailed())
    {
        context.SetFailed();
        return nullptr;
    }
    Core::Types::Ref<IesData> table(new (std::nothrow)
                                        IesData(type, std::move(vertical), std::move(horizontal), std::move(samples)));
    if (!table)
        context.SetFailed();
    return table;
}

Core::IO::BlockTree* IesData::WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent,
                                        const Core::Types::String& key) const
{
    Core::IO::BlockTree* element = Core::IO::BlockTree::Create(key, parent);
    if (!element)
    {
        context.SetFailed();
        return nullptr;
    }
    element->AddInt(context, Core::Types::String(u"PhotometricType", Core::Types::String::Constant), photometricType);
    AddFloats(context, element, u"VerticalAngles", verticalAngles);
    AddFloats(context, element, u"HorizontalAngles", horizontalAngles);
    AddFloats(context, element, u"Samples", samples);
    // The context is asked once for all four additions; a partly filled element is deleted rather
    // than left for a reader to find.
    if (context.HasFailed())
    {
        delete element;
        return nullptr;
    }
    return element;
}

bool IesData::WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const
{
    writer.WriteInt32(photometricType);
    // The chain stops at the first array too large for its count, so no later array follows it.
    // Bytes already written stay in the stream.
    const bool written =
        WriteFloats(writer, verticalAngles) && WriteFloats(writer, horizontalAngles) && WriteFloats(writer, samples);
    if (!written || writer.HasFailed())
    {
        context.SetFailed();
        return false;
    }
    return true;
}

} // namespace Model::Base
