/*
 * Stores triangle geometry in parallel per-corner buffers, three entries a triangle, and divides
 * it into polygon blocks by run length: a block's triangles start where those of the block before
 * it end. Triangles come in through AppendTriangle, and Finish then hashes the content, regroups
 * equal blocks and derives bounds and edge indices, in that order. Cloning and block extraction
 * build new models from the same buffers. Since a block's position exists only as a sum of counts,
 * counts and corner buffers have to change together.
 */
#include "Model/Base/BodyModel.h"

#include "Core/SuperFastHash.h"
#include "Core/Types/Composite/Extent.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Model/Base/ImageStoredImage.h"

#include <cmath>
#include <cstring>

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
    if (a == nullptr || b == nullptr)
        return a == b;
    if (a->GetStore() == nullptr || b->GetStore() == nullptr)
        return true;
    return a->GetIdentity() == b->GetIdentity();
}

// The bytes go in low byte first whatever the machine's own order: 0x01020304 is hashed as 04 03
// 02 01.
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

std::uint32_t BodyModel::BlockColorWord(const Core::Types::Color& color)
{
    return std::uint32_t(color.red) << 24 | std::uint32_t(color.green) << 16 | std::uint32_t(color.blue) << 8 |
           std::uint32_t(color.alpha);
}

bool BodyModel::AppendCorners(const TexturedPolygon& polygon)
{
    // One count serves to roll back all four buffers, which works only while they have the same
    // length on entry.
    const std::uint32_t before = Positions.Count();
    bool added = Positions.Append(polygon.Positions, 3) == 3 && Normals.Append(polygon.Normals, 3) == 3 &&
                 TextureCoordinates.Append(polygon.TextureCoordinates, 3) == 3;
    // Bit k becomes the flag of corner k, for the edge from that corner to the next: EdgeBits 5
    // adds true, false, true.
    for (std::uint32_t k = 0; added && k < 3; ++k)
        added = EdgeFlags.Add(((polygon.EdgeBits >> k) & 1) != 0);
    if (!added)
    {
        Positions.SetCount(before);
        Normals.SetCount(before);
        TextureCoordinates.SetCount(before);
        EdgeFlags.SetCount(before);
    }
    return added;
}

bool BodyModel::AppendTriangle(const TexturedPolygon& polygon, const Ref<ImageStoredImage>& image)
{
    // Only the last block can grow, because a triangle appended to an earlier one would shift the
    // start of all later blocks. Stored images A, B, A therefore give three blocks, which
    // MergeBlocks can join later.
    PolygonBlock* last = PolygonBlocks.IsEmpty() ? nullptr : &PolygonBlocks[PolygonBlocks.Count() - 1];
    if (last != nullptr && ImagesMatch(last->Image.Get(), image.Get()))
    {
        if (!AppendCorners(polygon))
            return false;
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
        // The block was added first and must go again, or it would claim a triangle without
        // corners.
        PolygonBlocks.SetCount(PolygonBlocks.Count() - 1);
        return false;
    }
    return true;
}

// Blocks and corners are hashed in their present order, so regrouping changes the value.
// Smoothness and Metallic do not take part: models that differ only there share a hash, and
// HasSameContent tells them apart.
std::uint32_t BodyModel::ComputeContentHash() const
{
    std::uint32_t state = HashSeed;
    for (const PolygonBlock& block : PolygonBlocks)
    {
        HashWord(state, BlockColorWord(block.Color));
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

// Orders by image, then colour word, smoothness and metallic; blocks without an image come first.
// MergeBlocks reads zero as permission to join two blocks, so a new block property that must
// survive merging needs a comparison here.
int BodyModel::CompareBlocks(const PolygonBlockInfo& a, const PolygonBlockInfo& b)
{
    const PolygonBlock& x = *a.Block;
    const PolygonBlock& y = *b.Block;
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

int BodyModel::PolygonBlockInfoSortComparer::Compare(const PolygonBlockInfo& a, const PolygonBlockInfo& b) const
{
    if (const int keys = CompareBlocks(a, b); keys != 0)
        return keys;
    // Equal blocks keep their original order whether or not the sort is stable, so their triangles
    // stay in sequence.
    if (a.FirstTriangle != b.FirstTriangle)
        return a.FirstTriangle < b.FirstTriangle ? -1 : 1;
    return 0;
}

// Sorts the blocks, joins equal neighbours and moves the corners along. Blocks A with 2 triangles,
// B with 1 and A with 3 start at triangles 0, 2 and 3; if A sorts first, they become A with 5
// (triangles 0, 1, 3, 4, 5) and B with 1 (triangle 2). Each early return comes before the members
// are replaced and leaves the model as it was.
void BodyModel::MergeBlocks()
{
    const std::uint32_t blockCount = PolygonBlocks.Count();
    if (blockCount < 2)
        return;
    Core::Types::Collections::ValBuffer<PolygonBlockInfo> infos;
    if (!infos.Reserve(blockCount))
        return;
    // Summed in 64 bits, so counts that overflow 32 bits cannot wrap round to the right total.
    std::uint64_t first = 0;
    for (const PolygonBlock& block : PolygonBlocks)
    {
        PolygonBlockInfo info;
        info.Block = &block;
        info.FirstTriangle = std::uint32_t(first);
        info.LastTriangle = std::uint32_t(first + block.PolygonCount - 1);
        infos.Add(info);
        first += block.PolygonCount;
    }
    // Blocks that claim triangles the model does not hold cannot be regrouped.
    if (first != TriangleCount())
        return;
    infos.Sort(PolygonBlockInfoSortComparer());

    bool anyEqual = false;
    // After sorting, equal blocks stand side by side, so comparing neighbours is enough. Without
    // such a pair the blocks keep the order in which they were appended.
    for (std::uint32_t i = 1; i < blockCount && !anyEqual; ++i)
        anyEqual = CompareBlocks(infos[i - 1], infos[i]) == 0;
    if (!anyEqual)
        return;

    Core::Types::Collections::ValBuffer<PolygonBlock> blocks;
    Core::Types::Collections::ValBuffer<Vector3f> positions;
    Core::Types::Collections::ValBuffer<Vector3f> normals;
    Core::Types::Collections::ValBuffer<Core::Types::Composite::Vector2f> coordinates;
    Core::Types::Collections::ValBuffer<bool> flags;
    const std::uint32_t corners = Positions.Count();
    if (!positions.Reserve(corners) || !normals.Reserve(corners) || !coordinates.Reserve(corners) ||
        !flags.Reserve(corners))
        return;
    for (std::uint32_t i = 0; i < blockCount; ++i)
    {
        const PolygonBlockInfo& info = infos[i];
        if (i == 0 || CompareBlocks(infos[i - 1], info) != 0)
        {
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
        const std::uint32_t start = info.FirstTriangle * 3;
        positions.Append(Positions.Data() + start, count * 3);
        normals.Append(Normals.Data() + start, count * 3);
        // Optional data goes over only when it has one entry per corner; otherwise the corner
        // offsets would not fit it.
        if (TextureCoordinates.Count() == corners)
            coordinates.Append(TextureCoordinates.Data() + start, count * 3);
        if (EdgeFlags.Count() == corners)
            flags.Append(EdgeFlags.Data() + start, count * 3);
    }
    // The infos point into the old blocks: they are replaced only now.
    PolygonBlocks = std::move(blocks);
    Positions = std::move(positions);
    Normals = std::move(normals);
    TextureCoordinates = std::move(coordinates);
    EdgeFlags = std::move(flags);
    // ContentHash is left alone here: it keeps the value from before the regrouping.
    CurrentContentHash = ComputeContentHash();
}

void BodyModel::ComputeBounds()
{
    Core::Types::Composite::Extent box;
    for (const Vector3f& p : Positions)
        box.Include(p);
    for (const Line& line : Lines)
    {
        box.Include(line.Start);
        box.Include(line.End);
    }
    if (!box.Valid)
    {
        Center = Vector3f();
        Radius = 0.0f;
        return;
    }
    Center = (box.Min + box.Max) * 0.5f;
    // Half the box diagonal reaches every corner of the box but need not be the tightest radius: a
    // box from (0, 0, 0) to (2, 4, 4) has centre (1, 2, 2) and radius 6 / 2 = 3.
    Radius = (box.Max - box.Min).Length() * 0.5f;
}

void BodyModel::BuildEdgeIndices()
{
    const std::uint32_t corners = Positions.Count();
    if (EdgeFlags.Count() != corners)
        return;
    EdgeIndices.RemoveAll();
    for (std::uint32_t t = 0; t + 3 <= corners; t += 3)
    {
        for (std::uint32_t k = 0; k < 3; ++k)
        {
            if (EdgeFlags[t + k])
            {
                // Stores the edge as a pair of corner indices, wrapping at the third corner: with
                // t = 3, a flag at k = 2 gives 5 and 3.
                EdgeIndices.Add(t + k);
                EdgeIndices.Add(t + (k + 1) % 3);
            }
        }
    }
}

// ContentHash is taken before the merge and so describes the triangles as they were appended. Edge
// indices have to come after it, because they name corner positions that the merge moves.
void BodyModel::Finish()
{
    ContentHash = CurrentContentHash = ComputeContentHash();
    MergeBlocks();
    ComputeBounds();
    BuildEdgeIndices();
}

namespace
{

template <typename T>
bool SameBytes(const Core::Types::Collections::ValBuffer<T>& a, const Core::Types::Collections::ValBuffer<T>& b)
{
    return a.Count() == b.Count() && (a.Count() == 0 || std::memcmp(a.Data(), b.Data(), sizeof(T) * a.Count()) == 0);
}

} // namespace

// Compares in stored order, so the same triangles grouped otherwise count as different. Edge
// indices, bounds, anchor and assembly data are not compared.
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

Ref<BodyModel> BodyModel::Clone(ImageStore* images) const
{
    Ref<BodyModel> copy(new BodyModel());
    // Both hashes are carried over: once a merge has moved the corners, ContentHash can no longer
    // be computed from the buffers.
    copy->ContentHash = ContentHash;
    copy->CurrentContentHash = CurrentContentHash;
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

// Takes over only the blocks and the triangle data; lines, anchor and assembly data stay behind.
// Edge indices can be copied because the corner order does not change, while hashes and bounds
// depend on the positions and are computed anew.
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
    copy->ContentHash = copy->CurrentContentHash = copy->ComputeContentHash();
    copy->ComputeBounds();
    return copy;
}

Ref<BodyModel> BodyModel::ExtractBlock(std::uint32_t blockIndex) const
{
    if (blockIndex >= PolygonBlocks.Count())
        return nullptr;
    std::uint64_t first = 0;
    for (std::uint32_t i = 0; i < blockIndex; ++i)
        first += PolygonBlocks[i].PolygonCount;
    const std::uint32_t count = PolygonBlocks[blockIndex].PolygonCount;
    const std::uint32_t corners = Positions.Count();
    // first is 64 bits wide, so the product cannot wrap and pass the test. With counts 2, 1, 3 and
    // block 2, first is 3: nine corners from corner 9 on, which needs a buffer of at least 18.
    if ((first + count) * 3 > corners)
        return nullptr;
    const std::uint32_t start = std::uint32_t(first * 3);

    Ref<BodyModel> part(new BodyModel());
    // Only the count is set: the part keeps the shape and not the source block's colour or image.
    PolygonBlock block;
    block.PolygonCount = count;
    part->PolygonBlocks.Add(block);
    part->Positions.Append(Positions.Data() + start, count * 3);
    part->Normals.Append(Normals.Data() + start, count * 3);
    if (TextureCoordinates.Count() == corners)
        part->TextureCoordinates.Append(TextureCoordinates.Data() + start, count * 3);
    if (EdgeFlags.Count() == corners)
        part->EdgeFlags.Append(EdgeFlags.Data() + start, count * 3);
    part->ContentHash = part->CurrentContentHash = part->ComputeContentHash();
    part->ComputeBounds();
    // Rebuilt instead of copied, because the part's corners are numbered from 0.
    part->BuildEdgeIndices();
    return part;
}

} // namespace Model::Base
