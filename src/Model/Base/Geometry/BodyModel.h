#pragma once

#include "Core/Comparer.h"
#include "Core/ReferenceCounted.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Color.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Model/Base/Library/ImageStoredImage.h"
#include "Model/Base/Geometry/Line.h"

#include <atomic>
#include <cstdint>
#include <type_traits>

namespace Core::IO
{
class BlockTree;
class StreamingContext;
class StreamReader;
class StreamWriter;
} // namespace Core::IO

namespace Model::Base
{

class BodyModelBuilder;
class ImageStore;

// A triangle mesh: per corner a position, a normal, a texture coordinate and an edge flag; runs of triangles
// grouped into polygon blocks with a colour, an optional image and two shading values; free line segments; and
// derived data (bounding sphere, visible-edge index pairs, content hashes). A model is mutable only while it is
// read, built or copied; once finished it is shared through Core::Types::Ref and never changed again.
//
// The content hashes are worked out when first asked for (on any thread; the value is kept): hashing a large
// mesh takes a while, and models made from parameters are shared under a key of their own and are mostly never
// asked. Finish fixes what the hashes stand for, so the values are the same as if they had been taken then.
//
// Corner k of triangle t is at index 3t + k of the four per-corner buffers. Edge flag 3t + k set means the edge
// from corner k to corner (k + 1) mod 3 of triangle t is visible.
//
// Readers resolve the images of polygon blocks through an image store; the project passes its own.
class BodyModel : public Core::ReferenceCounted
{
public:
    struct PolygonBlock
    {
        Core::Types::Color Color = DefaultColor;
        Core::Types::Ref<ImageStoredImage> Image;
        float Smoothness = 0.2f;
        float Metallic = 0.0f;
        std::uint32_t PolygonCount = 0;
    };

    // A block while blocks are merged: the block and its first and last triangle (inclusive).
    struct PolygonBlockInfo
    {
        const PolygonBlock* Block = nullptr;
        std::uint32_t FirstTriangle = 0;
        std::uint32_t LastTriangle = 0;
    };

    // Orders block infos by their keys (CompareBlocks), then by their first triangle.
    class PolygonBlockInfoSortComparer : public Core::Comparer<PolygonBlockInfo>
    {
    public:
        int Compare(const PolygonBlockInfo& a, const PolygonBlockInfo& b) const override;
    };

    struct AssemblyPoint
    {
        Core::Types::Composite::Vector3f Position;
        Core::Types::Composite::Vector3f Direction;
        friend bool operator==(const AssemblyPoint&, const AssemblyPoint&) = default;
    };

    struct AssemblyLine
    {
        Core::Types::Composite::Vector3f Start;
        Core::Types::Composite::Vector3f End;
        friend bool operator==(const AssemblyLine&, const AssemblyLine&) = default;
    };

    // One triangle as the builder and the "VNTEPolygons" records exchange it (100 bytes as stored). Edge bit k
    // set: the edge from corner k to corner (k + 1) mod 3 is visible; bits 3-7 are zero.
    struct TexturedPolygon
    {
        Core::Types::Composite::Vector3f Positions[3];
        Core::Types::Composite::Vector3f Normals[3];
        Core::Types::Composite::Vector2f TextureCoordinates[3];
        std::uint8_t EdgeBits = 0;
        std::uint8_t Reserved[3] = {0, 0, 0};
    };

    static constexpr Core::Types::Color DefaultColor{200, 200, 200, 255};
    static constexpr std::uint32_t HashSeed = 0xdde5bd23u;

    BodyModel() = default;
    ~BodyModel() override = default;
    BodyModel(const BodyModel&) = delete;
    BodyModel& operator=(const BodyModel&) = delete;

    // The block-tree form: null, with the context's failure flag set, when the node is broken.
    static Core::Types::Ref<BodyModel> ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* node,
                                                ImageStore* images);
    // The stream form: null when the context or the stream fails.
    static Core::Types::Ref<BodyModel> ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                                  ImageStore* images);
    // Writes the block-tree form as a new child `name` of parent; false, and no child left behind, on failure.
    bool WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent,
                   const Core::Types::String& name) const;
    void WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const;

    // A full copy whose block images are registered in the target store; nothing is recomputed.
    Core::Types::Ref<BodyModel> Clone(ImageStore* images) const;
    // A copy of the blocks and triangles with the matrix applied to positions (with translation) and normals
    // (upper 3x3, not renormalised); no lines, anchor or assembly data; hashes and bounds recomputed.
    Core::Types::Ref<BodyModel> CloneTransformed(ImageStore* images, const Core::Types::Composite::Matrix4f& m) const;
    // A finished model of one polygon block's triangles, in a default block; null for an index out of range.
    Core::Types::Ref<BodyModel> ExtractBlock(std::uint32_t blockIndex) const;

    // Adds one triangle: it joins the last block when that block's image matches, else starts a default block.
    // False (and nothing added) when the storage cannot grow.
    bool AppendTriangle(const TexturedPolygon& polygon, const Core::Types::Ref<ImageStoredImage>& image);

    // The hash of the content as it is now: the blocks' keys and counts, then the bytes of the corners' positions,
    // normals, texture coordinates and edge flags and of the lines.
    std::uint32_t ComputeContentHash() const;
    // Whether the other model holds the same content: blocks (colour, image identity, shading values and
    // counts), corners (positions, normals, texture coordinates, edge flags) and lines, compared exactly. Equal
    // content hashes do not tell it: 32 bits collide.
    bool HasSameContent(const BodyModel& other) const;
    // Joins blocks with equal keys (triangles regrouped in key order); the current content hash then stands for
    // the regrouped content, the content hash still for what was there before.
    void MergeBlocks();
    void ComputeBounds();
    void BuildEdgeIndices();
    // Both hashes (of the content as it is, taken when asked for), then MergeBlocks, ComputeBounds and
    // BuildEdgeIndices: what finishes a read or built model.
    void Finish();

    static int CompareBlocks(const PolygonBlockInfo& a, const PolygonBlockInfo& b);
    // The colour as the 32-bit word R << 24 | G << 16 | B << 8 | A used by the hash and the block order.
    static std::uint32_t BlockColorWord(const Core::Types::Color& color);

    std::uint32_t TriangleCount() const { return Positions.Count() / 3; }

    // The content hash when the model was finished (before its blocks were merged); 0 before Finish.
    std::uint32_t GetContentHash() const;
    // The content hash of the model as it is (after the merge); 0 before Finish.
    std::uint32_t GetCurrentContentHash() const;
    const Core::Types::Collections::ValBuffer<PolygonBlock>& GetPolygonBlocks() const { return PolygonBlocks; }
    const Core::Types::Collections::ValBuffer<Core::Types::Composite::Vector3f>& GetPositions() const
    {
        return Positions;
    }
    const Core::Types::Collections::ValBuffer<Core::Types::Composite::Vector3f>& GetNormals() const { return Normals; }
    const Core::Types::Collections::ValBuffer<Core::Types::Composite::Vector2f>& GetTextureCoordinates() const
    {
        return TextureCoordinates;
    }
    const Core::Types::Collections::ValBuffer<bool>& GetEdgeFlags() const { return EdgeFlags; }
    const Core::Types::Collections::ValBuffer<std::uint32_t>& GetEdgeIndices() const { return EdgeIndices; }
    const Core::Types::Collections::ValBuffer<Line>& GetLines() const { return Lines; }
    const Core::Types::Composite::Vector3f& GetCenter() const { return Center; }
    float GetRadius() const { return Radius; }
    const Core::Types::Composite::Vector3f& GetAnchor() const { return Anchor; }
    const Core::Types::Collections::ValBuffer<AssemblyPoint>& GetAssemblyPoints() const { return AssemblyPoints; }
    const Core::Types::Collections::ValBuffer<AssemblyLine>& GetAssemblyLines() const { return AssemblyLines; }

private:
    friend class BodyModelBuilder;

    bool AppendCorners(const TexturedPolygon& polygon);
    bool ReadLegacyTriangles(Core::IO::StreamingContext& context, const Core::IO::BlockTree* node, ImageStore* images);

    // A hash as kept: KnownHash | value once known; 0 while it is still to be computed from the content.
    static constexpr std::uint64_t KnownHash = std::uint64_t(1) << 32;
    // Both hashes stand for the content as it is now and are computed when asked.
    void HashWhenAsked();

    // The content hash; while contentIsCurrent it is the current one.
    std::uint32_t ContentHash = 0;
    bool contentIsCurrent = false;
    mutable std::atomic<std::uint64_t> currentContentHash{KnownHash};
    Core::Types::Collections::ValBuffer<PolygonBlock> PolygonBlocks;
    Core::Types::Collections::ValBuffer<Core::Types::Composite::Vector3f> Positions;
    Core::Types::Collections::ValBuffer<Core::Types::Composite::Vector3f> Normals;
    Core::Types::Collections::ValBuffer<Core::Types::Composite::Vector2f> TextureCoordinates;
    Core::Types::Collections::ValBuffer<bool> EdgeFlags;
    Core::Types::Collections::ValBuffer<std::uint32_t> EdgeIndices;
    Core::Types::Collections::ValBuffer<Line> Lines;
    Core::Types::Composite::Vector3f Center;
    float Radius = 0.0f;
    Core::Types::Composite::Vector3f Anchor;
    Core::Types::Collections::ValBuffer<AssemblyPoint> AssemblyPoints;
    Core::Types::Collections::ValBuffer<AssemblyLine> AssemblyLines;
};

static_assert(sizeof(BodyModel::TexturedPolygon) == 100 && std::is_trivially_copyable_v<BodyModel::TexturedPolygon>,
              "a textured polygon is stored as 100 bytes");

} // namespace Model::Base
