/*
 * Keeps a triangle mesh as parallel per-corner buffers plus a list of blocks, where each block
 * owns the run of triangles that follows the runs of the blocks before it. Triangles enter through
 * AppendTriangle. Finish then marks the hashes for computing, merges blocks with equal keys, and
 * derives the bounding sphere and the edge index pairs. That order matters: merging moves corners,
 * and the edge pairs are corner indices. The copying methods build new models and leave the source
 * as it is. Both hash getters share one atomic cache, which holds the hash of the present content
 * once it has been asked for.
 */
#include "Model/Base/Geometry/BodyModel.h"

#include "Core/SuperFastHash.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Model/Base/Library/ImageStoredImage.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Model::Base
{

using Core::Types::Ref;
using Core::Types::Uuid;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

namespace
{

// Two block images match when both are absent, or both present and either is unstored or both name the same
// store entry (the same identity).
bool ImagesMatch(const ImageStoredImage* a, const ImageStoredImage* b)
{
    // With at least one pointer null, comparing the pointers is true just when both are null.
    if (a == nullptr || b == nullptr)
        return a == b;
    if (a->GetStore() == nullptr || b->GetStore() == nullptr)
        return true;
    return a->GetIdentity() == b->GetIdentity();
}

// The bytes are laid out lowest first by shifting, so the hash does not depend on the processor's
// byte order: 0x01020304 is hashed as 04 03 02 01.
void HashWord(std::uint32_t& state, std::uint32_t value)
{
    const std::uint8_t bytes[4] = {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                                   std::uint8_t(value >> 24)};
    Core::SuperFastHash(state, bytes, 4);
}

// Negative, zero or positive; NaN compares as neither, so the comparison goes on.
int CompareFloats(float a, float b)
{
    if (a < b)
        return -1;
    if (a > b)
        return 1;
    return 0;
}

} // namespace

// Red ends up in the highest byte, so an unsigned comparison of two words orders by red, then
// green, blue and alpha. The default colour 200, 200, 200, 255 gives 0xC8C8C8FF. Each channel is
// widened before its shift, since a byte promoted to int and shifted by 24 could reach the sign
// bit.
std::uint32_t BodyModel::BlockColorWord(const Core::Types::Color& color)
{
    return std::uint32_t(color.red) << 24 | std::uint32_t(color.green) << 16 | std::uint32_t(color.blue) << 8 |
           std::uint32_t(color.alpha);
}

// Adds three entries to each of the four corner buffers, or leaves them as they were. One count
// serves to roll back all four, so they must have equal lengths on entry.
bool BodyModel::AppendCorners(const TexturedPolygon& polygon)
{
    const std::uint32_t before = Positions.Count();
    bool added = Positions.Append(polygon.Positions, 3) == 3 && Normals.Append(polygon.Normals, 3) == 3 &&
                 TextureCoordinates.Append(polygon.TextureCoordinates, 3) == 3;
    for (std::uint32_t k = 0; added && k < 3; ++k)
        added = EdgeFlags.Add(((polygon.EdgeBits >> k) & 1) != 0);
    if (!added)
    {
        // A failure midway leaves the earlier buffers longer than the later ones; cutting all of
        // them back to the old count puts them in step again.
        Positions.SetCount(before);
        Normals.SetCount(before);
        TextureCoordinates.SetCount(before);
        EdgeFlags.SetCount(before);
    }
    return added;
}

// Looks at the last block alone, because a block stands for one unbroken run of triangles. Images
// A, B, A in turn therefore give three blocks, and joining the two A blocks is left to
// MergeBlocks.
bool BodyModel::AppendTriangle(const TexturedPolygon& polygon, const Ref<ImageStoredImage>& image)
{
    PolygonBlock* last = PolygonBlocks.IsEmpty() ? nullptr : &PolygonBlocks[PolygonBlocks.Count() - 1];
    if (last != nullptr && ImagesMatch(last->Image.Get(), image.Get()))
    {
        if (!AppendCorners(polygon))
            return false;
        // Counted only once the corners are stored, so the blocks' counts keep adding up to the
        // triangles held.
        ++last->PolygonCount;
        return true;
    }
    PolygonBlock block;
    block.Image = image;
    block.PolygonCount = 1;
    if (!PolygonBlocks.Add(block))
        return false;
    if (!AppendCorners(polygon))
    {
        // The new block already claims one triangle; without its corners it has to go again, or
        // the counts would exceed the buffers.
        PolygonBlocks.SetCount(PolygonBlocks.Count() - 1);
        return false;
    }
    return true;
}

// The order of the calls is part of the result: changing it, or adding a field, changes the hash
// of every model. Smoothness and Metallic are not fed in, so models that differ just there hash
// alike and are told apart by HasSameContent.
std::uint32_t BodyModel::ComputeContentHash() const
{
    std::uint32_t state = HashSeed;
    for (const PolygonBlock& block : PolygonBlocks)
    {
        HashWord(state, BlockColorWord(block.Color));
        // A block without an image still contributes a nil identity, so each block feeds the same
        // sequence of fields.
        Core::SuperFastHash(state, block.Image ? block.Image->GetIdentity() : Uuid::Nil());
        HashWord(state, block.PolygonCount);
    }
    Core::SuperFastHash(state, Positions.Data(), std::ptrdiff_t(Positions.ByteCount()));
    Core::SuperFastHash(state, Normals.Data(), std::ptrdiff_t(Normals.ByteCount()));
    Core::SuperFastHash(state, TextureCoordinates.Data(), std::ptrdiff_t(TextureCoordinates.ByteCount()));
    Core::SuperFastHash(state, EdgeFlags.Data(), std::ptrdiff_t(EdgeFlags.ByteCount()));
    Core::SuperFastHash(state, Lines.Data(), std::ptrdiff_t(Lines.ByteCount()));
    return state;
}

// The order is: blocks without an image first, then image identity, colour word, smoothness and
// metallic. A result of 0 is what MergeBlocks takes as leave to join two blocks, so a new block
// property that must keep blocks apart has to be compared here.
int BodyModel::CompareBlocks(const PolygonBlockInfo& a, const PolygonBlockInfo& b)
{
    const PolygonBlock& x = *a.Block;
    const PolygonBlock& y = *b.Block;
    // True when exactly one of the two has an image; the one without sorts first.
    if (!x.Image != !y.Image)
        return x.Image ? 1 : -1;
    if (x.Image && y.Image)
    {
        // Blocks sort by the identity of their image's store entry: the same entry is equal, and the order of
        // different images is the same in every run.
        const int images = Uuid::Compare(x.Image->GetIdentity(), y.Image->GetIdentity());
        if (images != 0)
            return images < 0 ? -1 : 1;
    }
    const std::uint32_t cx = BlockColorWord(x.Color);
    const std::uint32_t cy = BlockColorWord(y.Color);
    if (cx != cy)
        return cx < cy ? -1 : 1;
    if (const int s = CompareFloats(x.Smoothness, y.Smoothness); s != 0)
        return s;
    return CompareFloats(x.Metallic, y.Metallic);
}

// Blocks with equal keys fall back to their place in the model, so merged triangles keep their
// relative order whatever sorting method is used.
int BodyModel::PolygonBlockInfoSortComparer::Compare(const PolygonBlockInfo& a, const PolygonBlockInfo& b) const
{
    if (const int keys = CompareBlocks(a, b); keys != 0)
        return keys;
    if (a.FirstTriangle != b.FirstTriangle)
        return a.FirstTriangle < b.FirstTriangle ? -1 : 1;
    return 0;
}

// Builds the regrouped buffers beside the old ones and swaps them in at the end, so every early
// return leaves the model untouched. Example: blocks A with 2 triangles, B with 1 and A with 3,
// where A sorts before B, become A with 5 and B with 1, and the old triangles then stand in the
// order 0, 1, 3, 4, 5, 2.
void BodyModel::MergeBlocks()
{
    const std::uint32_t blockCount = PolygonBlocks.Count();
    if (blockCount < 2)
        return;
    Core::Types::Collections::ValBuffer<PolygonBlockInfo> infos;
    if (!infos.Reserve(blockCount))
        return;
    // Summed in 64 bits, so that large claimed counts cannot wrap round to a number that happens
    // to equal the triangle count.
    std::uint64_t first = 0;
    for (const PolygonBlock& block : PolygonBlocks)
    {
        PolygonBlockInfo info;
        info.Block = &block;
        info.FirstTriangle = std::uint32_t(first);
        // For an empty block this lies one below the first triangle, and wraps to the largest
        // value at triangle 0. The steps below work from FirstTriangle and the block's own count
        // instead.
        info.LastTriangle = std::uint32_t(first + block.PolygonCount - 1);
        infos.Add(info);
        first += block.PolygonCount;
    }
    // Blocks that claim triangles the model does not hold cannot be regrouped.
    if (first != TriangleCount())
        return;
    // Sorting brings equal keys next to each other, so comparing neighbours is enough from here
    // on.
    infos.Sort(PolygonBlockInfoSortComparer());

    bool anyEqual = false;
    for (std::uint32_t i = 1; i < blockCount && !anyEqual; ++i)
        anyEqual = CompareBlocks(infos[i - 1], infos[i]) == 0;
    // With nothing to join, the blocks keep their original order; the sorted list is simply
    // dropped.
    if (!anyEqual)
        return;

    Core::Types::Collections::ValBuffer<PolygonBlock> blocks;
    Core::Types::Collections::ValBuffer<Vector3f> positions;
    Core::Types::Collections::ValBuffer<Vector3f> normals;
    Core::Types::Collections::ValBuffer<Core::Types::Composite::Vector2f> coordinates;
    Core::Types::Collections::ValBuffer<bool> flags;
    const std::uint32_t corners = Positions.Count();
    // The whole room is taken beforehand, and the copied runs add up to no more than this, which
    // is why the appends below do not check their results.
    if (!positions.Reserve(corners) || !normals.Reserve(corners) || !coordinates.Reserve(corners) ||
        !flags.Reserve(corners))
        return;
    for (std::uint32_t i = 0; i < blockCount; ++i)
    {
        const PolygonBlockInfo& info = infos[i];
        if (i == 0 || CompareBlocks(infos[i - 1], info) != 0)
        {
            // A new group takes its key from its first member. PolygonCount starts at 0, and each
            // member, this one included, adds its own count below.
            PolygonBlock block;
            block.Color = info.Block->Color;
            block.Image = info.Block->Image;
            block.Smoothness = info.Block->Smoothness;
            block.Metallic = info.Block->Metallic;
            if (!blocks.Add(block))
                return;
        }
        const std::uint32_t count = info.Block->PolygonCount;
        blocks[blocks.Count() - 1].PolygonCount += count;
        if (count == 0)
            continue;
        // From triangles to corners: a block whose first triangle is 2 starts at corner 6.
        const std::uint32_t start = info.FirstTriangle * 3;
        positions.Append(Positions.Data() + start, count * 3);
        normals.Append(Normals.Data() + start, count * 3);
        // A buffer that does not run parallel to the positions cannot be cut by corner index; it
        // is skipped and comes out empty.
        if (TextureCoordinates.Count() == corners)
            coordinates.Append(TextureCoordinates.Data() + start, count * 3);
        if (EdgeFlags.Count() == corners)
            flags.Append(EdgeFlags.Data() + start, count * 3);
    }
    // The content hash keeps what the content was: it is taken now if it was not yet.
    if (contentIsCurrent)
        ContentHash = GetCurrentContentHash();
    // From here the two hashes part: ContentHash holds the value from before the merge, and the
    // cache is cleared below so that it is computed from the regrouped buffers. A second merge
    // finds the flag false and leaves ContentHash alone.
    contentIsCurrent = false;
    // The infos point into the old blocks: they are replaced only now.
    PolygonBlocks = std::move(blocks);
    Positions = std::move(positions);
    Normals = std::move(normals);
    TextureCoordinates = std::move(coordinates);
    EdgeFlags = std::move(flags);
    currentContentHash.store(0, std::memory_order_relaxed);
}

namespace
{

// The corners' box as Extent::Include makes it point by point: a coordinate takes the point's value only where
// the comparison holds (std::min and std::max), so a NaN coordinate after the first point changes nothing and a NaN
// in the first point stays. Four points at a time go through twelve running values, one per float of the four
// points (each of them belongs to one axis), which start from the first point; they are folded per axis at the
// end. That is the same box: the fold of every running value and the fold in point order keep the same values.
struct Bounds
{
    float min[3] = {};
    float max[3] = {};
    bool valid = false;

    // Can be called repeatedly; each call widens the box reached so far. An empty run changes
    // nothing and does not make the box valid.
    void Include(const Vector3f* points, std::uint32_t count)
    {
        if (count == 0)
            return;
        if (!valid)
        {
            min[0] = max[0] = points->x;
            min[1] = max[1] = points->y;
            min[2] = max[2] = points->z;
            valid = true;
        }
        static_assert(sizeof(Vector3f) == 3 * sizeof(float), "points are three packed floats");
        // Reads the points as one flat run x, y, z, x, y, z and so on, which the assertion on the
        // size of Vector3f allows.
        const float* values = &points->x;
        constexpr std::uint32_t Lanes = 12;
        float low[Lanes], high[Lanes];
        for (std::uint32_t j = 0; j < Lanes; ++j)
        {
            // Running value j belongs to axis j % 3, so 0, 3, 6 and 9 hold x.
            low[j] = min[j % 3];
            high[j] = max[j % 3];
        }
        const std::uint64_t floats = std::uint64_t(count) * 3;
        std::uint64_t i = 0;
#if defined(__SSE2__)
        // minps(v, m) is v < m ? v : m and maxps(v, m) is m < v ? v : m, as below.
        __m128 low0 = _mm_loadu_ps(low), low1 = _mm_loadu_ps(low + 4), low2 = _mm_loadu_ps(low + 8);
        __m128 high0 = _mm_loadu_ps(high), high1 = _mm_loadu_ps(high + 4), high2 = _mm_loadu_ps(high + 8);
        for (; i + Lanes <= floats; i += Lanes)
        {
            const __m128 v0 = _mm_loadu_ps(values + i), v1 = _mm_loadu_ps(values + i + 4),
                         v2 = _mm_loadu_ps(values + i + 8);
            low0 = _mm_min_ps(v0, low0), low1 = _mm_min_ps(v1, low1), low2 = _mm_min_ps(v2, low2);
            high0 = _mm_max_ps(v0, high0), high1 = _mm_max_ps(v1, high1), high2 = _mm_max_ps(v2, high2);
        }
        _mm_storeu_ps(low, low0), _mm_storeu_ps(low + 4, low1), _mm_storeu_ps(low + 8, low2);
        _mm_storeu_ps(high, high0), _mm_storeu_ps(high + 4, high1), _mm_storeu_ps(high + 8, high2);
#endif
        // After the SSE2 loop no whole group of twelve is left and this loop does nothing; without
        // SSE2 it does all the groups.
        for (; i + Lanes <= floats; i += Lanes)
        {
            for (std::uint32_t j = 0; j < Lanes; ++j)
            {
                const float v = values[i + j];
                low[j] = v < low[j] ? v : low[j];
                high[j] = high[j] < v ? v : high[j];
            }
        }
        // At most three points remain. The index i is a multiple of 12 here, so starting j at 0
        // keeps each float on its own axis. With 5 points, 12 of the 15 floats went through the
        // groups and the last 3 go to running values 0 to 2.
        for (std::uint32_t j = 0; i < floats; ++i, ++j)
        {
            const float v = values[i];
            low[j] = v < low[j] ? v : low[j];
            high[j] = high[j] < v ? v : high[j];
        }
        for (std::uint32_t j = 0; j < Lanes; ++j)
        {
            float& a = min[j % 3];
            float& b = max[j % 3];
            a = low[j] < a ? low[j] : a;
            b = b < high[j] ? high[j] : b;
        }
    }
};

} // namespace

// The sphere is drawn around the box of all corners and line ends: its centre is the middle of the
// box and its radius half the diagonal. It encloses the mesh but need not be the smallest such
// sphere. A box from (0, 0, 0) to (2, 4, 4) has the diagonal 6, which gives centre (1, 2, 2) and
// radius 3.
void BodyModel::ComputeBounds()
{
    Bounds box;
    box.Include(Positions.Data(), Positions.Count());
    for (const Line& line : Lines)
    {
        box.Include(&line.Start, 1);
        box.Include(&line.End, 1);
    }
    if (!box.valid)
    {
        // A model with neither corners nor lines gets a zero sphere instead of keeping values from
        // an earlier call.
        Center = Vector3f();
        Radius = 0.0f;
        return;
    }
    const Vector3f min(box.min[0], box.min[1], box.min[2]);
    const Vector3f max(box.max[0], box.max[1], box.max[2]);
    Center = (min + max) * 0.5f;
    Radius = (max - min).Length() * 0.5f;
}

// Looks up each triangle's three flags in a table of ready corner pairs. For the triangle at
// corner 3 with flags 1, 0, 1 the table index is 1 + 4 = 5, whose entry holds two pairs, 0-1 and
// 2-0, and so gives the indices 3, 4, 5, 3.
void BodyModel::BuildEdgeIndices()
{
    const std::uint32_t corners = Positions.Count();
    if (EdgeFlags.Count() != corners)
        return;
    EdgeIndices.RemoveAll();
    // Corners beyond the last whole triangle have no edges and are left out.
    const std::uint32_t whole = corners - corners % 3;
    const bool* flags = EdgeFlags.Data();
    // A flag is one byte of 0 or 1: the bytes add up to the visible edges.
    const auto* bytes = reinterpret_cast<const unsigned char*>(flags);
    std::uint32_t visible = 0;
    for (std::uint32_t i = 0; i < whole; ++i)
        visible += bytes[i];
    // The product is widened before it is compared, so it cannot wrap. Past this test, 2 * visible
    // + 6 also fits the 32-bit arithmetic below.
    if (visible == 0 || std::uint64_t(visible) * 2 + 6 > Core::Types::Collections::MaximumCapacity)
        return;
    // Every triangle writes three pairs, and only its visible edges' pairs stay, in corner order: the room holds
    // three pairs more, which are cleared again after.
    static constexpr struct
    {
        std::uint8_t count;
        std::uint8_t corners[6];
    } Pairs[8] = {
        {0, {0, 0, 0, 0, 0, 0}}, {1, {0, 1, 0, 0, 0, 0}}, {1, {1, 2, 0, 0, 0, 0}}, {2, {0, 1, 1, 2, 0, 0}},
        {1, {2, 0, 0, 0, 0, 0}}, {2, {0, 1, 2, 0, 0, 0}}, {2, {1, 2, 2, 0, 0, 0}}, {3, {0, 1, 1, 2, 2, 0}},
    };
    if (!EdgeIndices.Reserve(2 * visible + 6))
        return;
    // The count covers the real pairs alone; the six extra entries are reserved room behind it,
    // which the last writes may run into.
    std::uint32_t* pairs = EdgeIndices.Extend(2 * visible);
    std::uint32_t* const spare = pairs + 2 * visible;
    for (std::uint32_t t = 0; t < whole; t += 3)
    {
        const auto& entry = Pairs[(flags[t] ? 1 : 0) | (flags[t + 1] ? 2 : 0) | (flags[t + 2] ? 4 : 0)];
        for (std::uint32_t j = 0; j < 6; ++j)
            pairs[j] = t + entry.corners[j];
        // Advances past the visible pairs only, so the next triangle overwrites the unused rest of
        // this entry.
        pairs += 2 * entry.count;
    }
    for (std::uint32_t j = 0; j < 6; ++j)
        spare[j] = 0;
}

// Has to run while the content is still what GetContentHash should stand for, which means before
// MergeBlocks.
void BodyModel::HashWhenAsked()
{
    contentIsCurrent = true;
    currentContentHash.store(0, std::memory_order_relaxed);
}

// Bit 32 tells a known hash from a missing one, so even a hash of 0 is kept and not computed
// again. The cast on return drops that bit. Relaxed ordering is enough, because the cached word is
// complete in itself and no other data is published through it.
std::uint32_t BodyModel::GetCurrentContentHash() const
{
    // Threads that ask at once may each compute it; they store the same value.
    std::uint64_t kept = currentContentHash.load(std::memory_order_relaxed);
    if (kept == 0)
    {
        kept = KnownHash | ComputeContentHash();
        currentContentHash.store(kept, std::memory_order_relaxed);
    }
    return static_cast<std::uint32_t>(kept);
}

std::uint32_t BodyModel::GetContentHash() const
{
    return contentIsCurrent ? GetCurrentContentHash() : ContentHash;
}

// The hashes are marked first so that MergeBlocks can still take the value from before regrouping,
// and the edge indices come last because they refer to the final corner order. If no blocks are
// joined, both hashes stay the same value.
void BodyModel::Finish()
{
    HashWhenAsked();
    MergeBlocks();
    ComputeBounds();
    BuildEdgeIndices();
}

namespace
{

// Compares bit patterns, not numbers: equal NaN patterns match, while 0.0 and -0.0 differ. Empty
// buffers match without their data pointers being touched.
template <typename T>
bool SameBytes(const Core::Types::Collections::ValBuffer<T>& a, const Core::Types::Collections::ValBuffer<T>& b)
{
    return a.Count() == b.Count() && (a.Count() == 0 || std::memcmp(a.Data(), b.Data(), sizeof(T) * a.Count()) == 0);
}

} // namespace

// The order of blocks and corners counts, so the same triangles grouped differently are not the
// same content. Anchor, assembly data, bounds and the kept hashes are left out of the comparison.
bool BodyModel::HasSameContent(const BodyModel& other) const
{
    if (PolygonBlocks.Count() != other.PolygonBlocks.Count())
        return false;
    for (std::uint32_t i = 0; i < PolygonBlocks.Count(); ++i)
    {
        const PolygonBlock& a = PolygonBlocks[i];
        const PolygonBlock& b = other.PolygonBlocks[i];
        const Core::Types::Uuid imageA = a.Image ? a.Image->GetIdentity() : Core::Types::Uuid::Nil();
        const Core::Types::Uuid imageB = b.Image ? b.Image->GetIdentity() : Core::Types::Uuid::Nil();
        if (!(a.Color == b.Color) || !(imageA == imageB) || std::memcmp(&a.Smoothness, &b.Smoothness, 4) != 0 ||
            std::memcmp(&a.Metallic, &b.Metallic, 4) != 0 || a.PolygonCount != b.PolygonCount)
            return false;
    }
    return SameBytes(Positions, other.Positions) && SameBytes(Normals, other.Normals) &&
           SameBytes(TextureCoordinates, other.TextureCoordinates) && SameBytes(EdgeFlags, other.EdgeFlags) &&
           SameBytes(Lines, other.Lines);
}

// The hash state is taken over together with the flag that says how to read it, so the copy
// answers GetContentHash with the source's value even if that dates from before a merge.
Ref<BodyModel> BodyModel::Clone(ImageStore* images) const
{
    Ref<BodyModel> copy(new BodyModel());
    copy->ContentHash = ContentHash;
    copy->contentIsCurrent = contentIsCurrent;
    copy->currentContentHash.store(currentContentHash.load(std::memory_order_relaxed), std::memory_order_relaxed);
    for (const PolygonBlock& block : PolygonBlocks)
    {
        PolygonBlock copied;
        copied.Color = block.Color;
        copied.PolygonCount = block.PolygonCount;
        copied.Image = ImageStoredImage::CopyToStore(block.Image, images);
        copy->PolygonBlocks.Add(copied);
    }
    copy->Positions = Positions;
    copy->Normals = Normals;
    copy->TextureCoordinates = TextureCoordinates;
    copy->EdgeFlags = EdgeFlags;
    copy->EdgeIndices = EdgeIndices;
    copy->Lines = Lines;
    copy->Center = Center;
    copy->Radius = Radius;
    copy->Anchor = Anchor;
    copy->AssemblyPoints = AssemblyPoints;
    copy->AssemblyLines = AssemblyLines;
    return copy;
}

// Corner order and blocks stay as they are, so flags and edge indices can be copied unchanged.
// Moved positions make the source's hashes and sphere invalid, hence the two calls at the end; the
// sphere is taken without the source's lines, which are not copied.
Ref<BodyModel> BodyModel::CloneTransformed(ImageStore* images, const Matrix4f& m) const
{
    Ref<BodyModel> copy(new BodyModel());
    for (const PolygonBlock& block : PolygonBlocks)
    {
        PolygonBlock copied;
        copied.Color = block.Color;
        copied.PolygonCount = block.PolygonCount;
        copied.Image = ImageStoredImage::CopyToStore(block.Image, images);
        copy->PolygonBlocks.Add(copied);
    }
    if (copy->Positions.Reserve(Positions.Count()))
    {
        for (const Vector3f& p : Positions)
            copy->Positions.Add(Matrix4f::TransformPoint(m, p));
    }
    if (copy->Normals.Reserve(Normals.Count()))
    {
        for (const Vector3f& n : Normals)
            copy->Normals.Add(Matrix4f::TransformDirection(m, n));
    }
    copy->TextureCoordinates = TextureCoordinates;
    copy->EdgeFlags = EdgeFlags;
    copy->EdgeIndices = EdgeIndices;
    copy->HashWhenAsked();
    copy->ComputeBounds();
    return copy;
}

// Finds the block's run by adding up the counts before it. With counts 2, 4, 1 and index 1, the
// run starts at triangle 2, which is corner 6, and takes 12 corners.
Ref<BodyModel> BodyModel::ExtractBlock(std::uint32_t blockIndex) const
{
    if (blockIndex >= PolygonBlocks.Count())
        return nullptr;
    std::uint64_t first = 0;
    for (std::uint32_t i = 0; i < blockIndex; ++i)
        first += PolygonBlocks[i].PolygonCount;
    const std::uint32_t count = PolygonBlocks[blockIndex].PolygonCount;
    const std::uint32_t corners = Positions.Count();
    // A block that claims more corners than the model holds also gives null, so the copies below
    // stay inside the buffers. The sum is 64-bit, because first is.
    if ((first + count) * 3 > corners)
        return nullptr;
    const std::uint32_t start = std::uint32_t(first * 3);

    Ref<BodyModel> part(new BodyModel());
    PolygonBlock block;
    block.PolygonCount = count;
    part->PolygonBlocks.Add(block);
    part->Positions.Append(Positions.Data() + start, count * 3);
    part->Normals.Append(Normals.Data() + start, count * 3);
    if (TextureCoordinates.Count() == corners)
        part->TextureCoordinates.Append(TextureCoordinates.Data() + start, count * 3);
    if (EdgeFlags.Count() == corners)
        part->EdgeFlags.Append(EdgeFlags.Data() + start, count * 3);
    // These are the steps of Finish without the merge, which has nothing to join in a single
    // block.
    part->HashWhenAsked();
    part->ComputeBounds();
    part->BuildEdgeIndices();
    return part;
}

} // namespace Model::Base
