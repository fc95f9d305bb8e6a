// The block-tree and stream forms of body models.
#include "Core/IO/BlockTree.h"
#include "Core/IO/BoundedRead.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Geometry/BodyModel.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Library/ImageStoredImage.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::IO::StreamWriter;
using Core::Types::Ref;
using Core::Types::String;
using Core::Types::Uuid;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

namespace
{

String Key(const char16_t* text)
{
    return String(text, String::Constant);
}

// Streams with file versions above this carry texture coordinates and edge flags, or get them made on reading.
constexpr std::uint32_t LastVersionWithoutCornerData = 2020000012u;
// Used for VNC records, which hold normals but no edge bits that are read here, so their edges
// have to be worked out from the shape after reading.
constexpr float VncCreaseDegrees = 2.5f;
// Used for streams that arrive without edge flags in a version that expects them.
constexpr float StreamCreaseDegrees = 20.0f;

// Three positions fill bytes 0 to 35 and the edge bits sit in byte 40; bytes 36 to 39 are skipped
// by the reader.
constexpr std::uint32_t LegacyRecordSize = 44;
// Positions take bytes 0 to 35 and normals bytes 36 to 71; the last four bytes are not read.
constexpr std::uint32_t VncRecordSize = 76;
// Positions, normals and texture coordinates fill bytes 0 to 95, the image identity bytes 100 to
// 115, and the edge bits sit in byte 120.
constexpr std::uint32_t VntmcRecordSize = 124;
// This is the one record kind that is copied whole to and from a TexturedPolygon, so the layout of
// that struct is part of the file format: moving, adding or resizing a member changes what old
// files mean.
constexpr std::uint32_t VnteRecordSize = 100;
// Lines are copied raw between the file and the Lines array, so this must stay the size of one
// element of that array.
constexpr std::uint32_t LineRecordSize = 28;

// Copies the bytes instead of casting the pointer, because a record can start at an address that
// is not aligned for a float.
float FloatAt(const std::uint8_t* p)
{
    float value;
    std::memcpy(&value, p, 4);
    return value;
}

Vector3f VectorAt(const std::uint8_t* p)
{
    return Vector3f(FloatAt(p), FloatAt(p + 4), FloatAt(p + 8));
}

// The winding decides the direction: corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1), and swapping
// the last two gives (0,0,-1).
Vector3f FlatNormal(const Vector3f (&p)[3])
{
    return (p[1] - p[0]).Cross(p[2] - p[0]).GetNormalized();
}

// The data child of a counted pair when the count child says there is data: null when there is no count child, the
// count is 0 or the data child is missing. `sizeMatches` tells whether the data holds exactly count records.
const BlockTree* FindRecords(StreamingContext& context, const BlockTree* node, const char16_t* countKey,
                             const char16_t* dataKey, std::uint32_t recordSize, std::uint32_t& count, bool& sizeMatches)
{
    // Both results are reset first because callers reuse one count variable for several pairs, and
    // a value left from the previous pair must not survive a missing count child.
    count = 0;
    sizeMatches = false;
    if (!node->GetDword(context, Key(countKey), count) || count == 0)
        return nullptr;
    const BlockTree* data = node->FindChild(Key(dataKey));
    if (data == nullptr)
        return nullptr;
    // The product is taken in 64 bits. In 32 bits a count of 97612894 with 44-byte records would
    // wrap to 40 and match a data child of 40 bytes, and the loop would then run far past its end.
    sizeMatches = std::uint64_t(count) * recordSize == data->GetSize();
    return data;
}

// The same for the pairs whose data must fit: a data child of another size fails the context.
const BlockTree* FindExactRecords(StreamingContext& context, const BlockTree* node, const char16_t* countKey,
                                  const char16_t* dataKey, std::uint32_t recordSize, std::uint32_t& count)
{
    // A missing data child stays a plain null here, so null alone does not tell the caller whether
    // the context has failed.
    bool sizeMatches = false;
    const BlockTree* data = FindRecords(context, node, countKey, dataKey, recordSize, count, sizeMatches);
    if (data != nullptr && !sizeMatches)
    {
        context.SetFailed();
        return nullptr;
    }
    return data;
}

// Goes through a byte buffer because a bool may hold just 0 or 1, while a stream can hold any
// byte; every non-zero byte becomes true. The flags are added to what `out` already holds.
bool ReadFlags(StreamReader& reader, std::uint32_t count, Core::Types::Collections::ValBuffer<bool>& out)
{
    Core::Types::Collections::ValBuffer<std::uint8_t> bytes;
    if (!Core::IO::ReadBoundedValues(reader, count, bytes) || !out.Reserve(bytes.Count()))
        return false;
    for (std::uint8_t b : bytes)
        out.Add(b != 0);
    return true;
}

void WriteWord(StreamWriter& writer, std::uint32_t value)
{
    writer.WriteUInt32(value);
}

// The byte length of count elements of size bytes, or false when it does not fit in 32 bits.
bool ByteLength(std::uint32_t count, std::uint32_t size, std::uint32_t& length)
{
    // With 100-byte records, 42949672 elements give 4294967200 and fit, while one more gives
    // 4294967300 and is refused. `length` is left untouched in that case.
    const std::uint64_t bytes = std::uint64_t(count) * size;
    if (bytes > 0xFFFFFFFFu)
        return false;
    length = std::uint32_t(bytes);
    return true;
}

} // namespace

// Appends the triangles of each record kind in a fixed order, then the lines. The order matters
// because polygon blocks claim triangles by position: the first block owns the first PolygonCount
// triangles, the next block those after it. False means that storage could not be had or a
// triangle was not taken; a data child of the wrong size instead marks the context and reading
// goes on with the next pair, so the caller has to check both.
bool BodyModel::ReadLegacyTriangles(StreamingContext& context, const BlockTree* node, ImageStore* images)
{
    std::uint32_t count = 0;

    if (const BlockTree* data = FindExactRecords(context, node, u"PolygonCount", u"Polygons", LegacyRecordSize, count))
    {
        for (std::uint32_t t = 0; t < count; ++t)
        {
            const std::uint8_t* record = data->GetData() + std::size_t(t) * LegacyRecordSize;
            TexturedPolygon polygon;
            for (int k = 0; k < 3; ++k)
                polygon.Positions[k] = VectorAt(record + 12 * k);
            // These records carry no normals, so all three corners get the normal of the
            // triangle's plane and the surface is shaded flat.
            const Vector3f normal = FlatNormal(polygon.Positions);
            for (Vector3f& n : polygon.Normals)
                n = normal;
            // Bit k belongs to corner k, as in WriteTree: a value of 5 flags corners 0 and 2. The
            // mask drops the other bits of the byte.
            polygon.EdgeBits = record[40] & 7;
            if (!AppendTriangle(polygon, nullptr))
                return false;
        }
    }

    if (const BlockTree* data =
            FindExactRecords(context, node, u"VNCPolygonCount", u"VNCPolygons", VncRecordSize, count))
    {
        for (std::uint32_t t = 0; t < count; ++t)
        {
            const std::uint8_t* record = data->GetData() + std::size_t(t) * VncRecordSize;
            TexturedPolygon polygon;
            for (int k = 0; k < 3; ++k)
            {
                polygon.Positions[k] = VectorAt(record + 12 * k);
                polygon.Normals[k] = VectorAt(record + 36 + 12 * k);
            }
            // Start with all three edges marked; the RefineEdges call after the loop then decides
            // with the crease angle.
            polygon.EdgeBits = 7;
            if (!AppendTriangle(polygon, nullptr))
                return false;
        }
        // Runs before the later pairs are read, so the triangles of those keep the edge bits from
        // their own records. ReadTree already holds a Ref to this object, so the temporary one
        // made here is not the last to go.
        BodyModelBuilder::RefineEdges(Ref<BodyModel>(this), VncCreaseDegrees, false);
    }

    if (const BlockTree* data =
            FindExactRecords(context, node, u"VNTMCPolygonCount", u"VNTMCPolygons", VntmcRecordSize, count))
    {
        // Consecutive triangles of one image share one handle.
        Uuid lastIdentity;
        Ref<ImageStoredImage> lastImage;
        for (std::uint32_t t = 0; t < count; ++t)
        {
            const std::uint8_t* record = data->GetData() + std::size_t(t) * VntmcRecordSize;
            TexturedPolygon polygon;
            for (int k = 0; k < 3; ++k)
            {
                polygon.Positions[k] = VectorAt(record + 12 * k);
                polygon.Normals[k] = VectorAt(record + 36 + 12 * k);
                // Each corner has two floats from byte 72 on: corner 2 is read from bytes 88 and
                // 92.
                polygon.TextureCoordinates[k] = Vector2f(FloatAt(record + 72 + 8 * k), FloatAt(record + 76 + 8 * k));
            }
            polygon.EdgeBits = record[120] & 7;
            const Uuid identity = Uuid::FromBytes(record + 100);
            if (identity != lastIdentity)
            {
                lastIdentity = identity;
                // Without an image store, or with a nil identity, the triangle is kept and just
                // has no image. A lookup that gave null is remembered too, so the following
                // triangles of that identity do not repeat it.
                lastImage =
                    images != nullptr && !identity.IsNil() ? ImageStoredImage::FromStore(images, identity) : nullptr;
            }
            if (!AppendTriangle(polygon, lastImage))
                return false;
        }
    }

    // Data of the wrong size is passed over here without failing the context. If polygon blocks
    // claim the triangles that were left out, the count check in ReadTree rejects the model.
    bool sizeMatches = false;
    if (const BlockTree* data =
            FindRecords(context, node, u"VNTEPolygonCount", u"VNTEPolygons", VnteRecordSize, count, sizeMatches);
        data != nullptr && sizeMatches)
    {
        // Reserving for all the corners at once keeps the four arrays from growing step by step:
        // 1000 records on an empty model need room for 3000 corners.
        const std::uint32_t corners = Positions.Count() + 3 * count;
        if (!Positions.Reserve(corners) || !Normals.Reserve(corners) || !TextureCoordinates.Reserve(corners) ||
            !EdgeFlags.Reserve(corners))
            return false;
        for (std::uint32_t t = 0; t < count; ++t)
        {
            TexturedPolygon polygon;
            // The reverse of the copy in WriteTree. AppendCorners gets no image, because the
            // blocks that own these triangles come from the PB children that ReadTree has read
            // before.
            std::memcpy(&polygon, data->GetData() + std::size_t(t) * VnteRecordSize, VnteRecordSize);
            if (!AppendCorners(polygon))
                return false;
        }
    }

    if (const BlockTree* data = FindExactRecords(context, node, u"LineCount", u"Lines", LineRecordSize, count))
    {
        // New lines go behind those already in the model; `count` is not 0 here, since the search
        // gives null for an empty pair.
        const std::uint32_t first = Lines.Count();
        if (!Lines.SetCount(first + count))
            return false;
        std::memcpy(static_cast<void*>(Lines.Data() + first), data->GetData(), std::size_t(count) * LineRecordSize);
    }
    return true;
}

// Builds a model in three steps: the polygon blocks from the PB children, then the triangles and
// lines, then a check that the blocks claim exactly the triangles that were read. Any failure
// marks the context and gives null, so a half-read model does not reach the caller.
Ref<BodyModel> BodyModel::ReadTree(StreamingContext& context, const BlockTree* node, ImageStore* images)
{
    if (node == nullptr)
    {
        context.SetFailed();
        return nullptr;
    }
    Ref<BodyModel> model(new (std::nothrow) BodyModel());
    if (!model)
    {
        context.SetFailed();
        return nullptr;
    }
    const String pbKey = Key(u"PB");
    const String colorKey = Key(u"C");
    const String countKey = Key(u"P");
    const String imageKey = Key(u"T");
    for (const BlockTree* child : node->GetChildren())
    {
        if (!(child->GetName() == pbKey))
            continue;
        // A block without colour or count is skipped, not treated as an error. Should it have
        // owned triangles, the sum below comes out too small and the model is refused.
        if (child->FindChild(colorKey) == nullptr || child->FindChild(countKey) == nullptr)
            continue;
        PolygonBlock block;
        child->GetColor(context, colorKey, block.Color);
        child->GetDword(context, countKey, block.PolygonCount);
        if (const BlockTree* image = child->FindChild(imageKey))
            block.Image = ImageStoredImage::ReadTree(images, context, image);
        if (!model->PolygonBlocks.Add(block))
            context.SetFailed();
        if (context.HasFailed())
            return nullptr;
    }
    if (!model->ReadLegacyTriangles(context, node, images))
        context.SetFailed();

    // Summed in 64 bits: two blocks of 2147483648 polygons each would add up to 0 in 32 bits and
    // pass for an empty model.
    std::uint64_t claimed = 0;
    for (const PolygonBlock& block : model->PolygonBlocks)
        claimed += block.PolygonCount;
    if (claimed != model->TriangleCount())
        context.SetFailed();
    if (context.HasFailed())
        return nullptr;
    model->Finish();
    return model;
}

// Writes one PB child per block, then all the triangles as VNTE records, whatever kind they were
// read from, then the lines. Smoothness and Metallic are not part of this form; they are kept by
// WriteStream alone, so a model read back from a tree has the defaults of PolygonBlock for them.
bool BodyModel::WriteTree(StreamingContext& context, BlockTree* parent, const String& name) const
{
    BlockTree* node = BlockTree::Create(name, parent);
    if (node == nullptr)
    {
        context.SetFailed();
        return false;
    }
    const std::uint32_t triangles = TriangleCount();
    std::uint32_t polygonBytes = 0;
    std::uint32_t lineBytes = 0;
    // Checked before any child is made. On overflow the loop below stops at its first step and
    // control falls through to the cleanup at the end.
    if (!ByteLength(triangles, VnteRecordSize, polygonBytes) || !ByteLength(Lines.Count(), LineRecordSize, lineBytes))
        context.SetFailed();

    for (const PolygonBlock& block : PolygonBlocks)
    {
        if (context.HasFailed())
            break;
        BlockTree* pb = BlockTree::Create(Key(u"PB"), node);
        if (pb == nullptr)
        {
            context.SetFailed();
            break;
        }
        pb->AddColor(context, Key(u"C"), block.Color);
        if (block.Image && block.Image->WriteTree(context, pb, Key(u"T")) == nullptr)
            context.SetFailed();
        pb->AddDword(context, Key(u"P"), block.PolygonCount);
    }

    if (!context.HasFailed())
    {
        node->AddDword(context, Key(u"VNTEPolygonCount"), triangles);
        // The buffer is zero-filled, so bytes that no record is copied over have a defined value
        // in the file. A model without triangles allocates nothing and writes a count of 0, which
        // readers take as no data.
        std::unique_ptr<std::uint8_t[]> records(polygonBytes ? new (std::nothrow) std::uint8_t[polygonBytes]()
                                                             : nullptr);
        if (polygonBytes != 0 && !records)
            context.SetFailed();
        else
        {
            // Texture coordinates and edge flags may be missing from a model. They are used when
            // they have one entry per corner; otherwise the record keeps the defaults of
            // TexturedPolygon.
            const bool haveCoordinates = TextureCoordinates.Count() == Positions.Count();
            const bool haveFlags = EdgeFlags.Count() == Positions.Count();
            std::uint32_t t = 0;
            for (const PolygonBlock& block : PolygonBlocks)
            {
                // `t` runs on across the blocks, while `i` counts within one. The test against
                // `triangles` keeps blocks that claim too much from writing past the buffer.
                for (std::uint32_t i = 0; i < block.PolygonCount && t < triangles; ++i, ++t)
                {
                    TexturedPolygon polygon;
                    for (std::uint32_t k = 0; k < 3; ++k)
                    {
                        // Corners lie in triangle order: corner 2 of triangle 4 is entry 14 in
                        // each per-corner array.
                        const std::uint32_t corner = 3 * t + k;
                        polygon.Positions[k] = Positions[corner];
                        polygon.Normals[k] = Normals[corner];
                        if (haveCoordinates)
                            polygon.TextureCoordinates[k] = TextureCoordinates[corner];
                        // Flags on corners 0 and 2 give 1 | 4 = 5, which readers unpack by the
                        // same bit positions.
                        if (haveFlags && EdgeFlags[corner])
                            polygon.EdgeBits |= std::uint8_t(1u << k);
                    }
                    std::memcpy(records.get() + std::size_t(t) * VnteRecordSize, &polygon, VnteRecordSize);
                }
            }
            node->AddData(context, Key(u"VNTEPolygons"), records.get(), polygonBytes);
        }
        node->AddDword(context, Key(u"LineCount"), Lines.Count());
        if (!Lines.IsEmpty())
            node->AddData(context, Key(u"Lines"), Lines.Data(), lineBytes);
    }

    if (context.HasFailed())
    {
        // On failure the node made above is taken away again, so the caller has nothing to clean
        // up.
        delete node;
        return false;
    }
    return true;
}

// Reads the fields in exactly the order WriteStream puts them: blocks, positions, normals, texture
// coordinates, edge flags, lines. The stream has no field names, so a change on one side needs the
// same change on the other. Null is returned when the context or the reader has failed.
Ref<BodyModel> BodyModel::ReadStream(StreamingContext& context, StreamReader& reader, ImageStore* images)
{
    Ref<BodyModel> model(new (std::nothrow) BodyModel());
    if (!model)
    {
        context.SetFailed();
        return nullptr;
    }
    const auto failed = [&] { return context.HasFailed() || reader.HasFailed(); };

    const std::uint32_t blockCount = reader.ReadUInt32();
    // The count comes from the stream and nothing is reserved for it; a count larger than the data
    // ends the loop at the first failed read.
    for (std::uint32_t i = 0; i < blockCount && !failed(); ++i)
    {
        PolygonBlock block;
        const std::uint32_t color = reader.ReadUInt32();
        block.Color = Core::Types::Color(std::uint8_t(color), std::uint8_t(color >> 8), std::uint8_t(color >> 16),
                                         std::uint8_t(color >> 24));
        const std::uint8_t hasImage = reader.ReadUInt8();
        if (hasImage > 1)
            context.SetFailed();
        else if (hasImage == 1 && !reader.HasFailed())
            block.Image = ImageStoredImage::ReadStream(images, context, reader);
        // These reads also run after a failure; their values then go nowhere, because the block is
        // not added.
        block.Smoothness = reader.ReadFloat();
        block.Metallic = reader.ReadFloat();
        block.PolygonCount = reader.ReadUInt32();
        if (!failed() && !model->PolygonBlocks.Add(block))
            context.SetFailed();
    }

    // The length in front of an array is in bytes, not elements: three positions are stored as 36.
    // A length of 0 leaves the buffer empty and is no error by itself.
    const auto readArray = [&](auto& buffer) {
        const std::uint32_t length = reader.ReadUInt32();
        if (length != 0 && !failed() && !Core::IO::ReadBoundedValues(reader, length, buffer))
            context.SetFailed();
    };
    readArray(model->Positions);
    readArray(model->Normals);
    readArray(model->TextureCoordinates);
    const std::uint32_t flagCount = reader.ReadUInt32();
    if (flagCount != 0 && !failed() && !ReadFlags(reader, flagCount, model->EdgeFlags))
        context.SetFailed();

    const std::uint32_t corners = model->Positions.Count();
    if (!failed() && context.GetFileVersion() > LastVersionWithoutCornerData)
    {
        if (model->TextureCoordinates.IsEmpty() && !model->TextureCoordinates.SetCount(corners))
            context.SetFailed();
        // Flags found in the stream are kept; the angle decides just where there were none. A
        // corner count that is not a multiple of 3 skips this step, as there are no whole
        // triangles to work on, and is rejected further down.
        if (model->EdgeFlags.IsEmpty() && corners != 0)
        {
            if (!model->EdgeFlags.SetCount(corners))
                context.SetFailed();
            else if (corners % 3 == 0)
                BodyModelBuilder::RefineEdges(model, StreamCreaseDegrees, false);
        }
    }
    // Lines come last in the stream, and filling in the corner data above reads nothing from it,
    // so the reader still stands at the right place.
    readArray(model->Lines);

    // Every per-corner array has one entry per corner of whole triangles (older streams may leave out texture
    // coordinates and edge flags); anything else would send later readers past the end of an array.
    const auto fits = [corners](std::uint32_t count) { return count == corners || count == 0; };
    if (corners % 3 != 0 || model->Normals.Count() != corners || !fits(model->TextureCoordinates.Count()) ||
        !fits(model->EdgeFlags.Count()))
        context.SetFailed();

    // As in ReadTree, the blocks together must own each triangle exactly once, with the sum in 64
    // bits so that it cannot wrap to a matching value.
    std::uint64_t claimed = 0;
    for (const PolygonBlock& block : model->PolygonBlocks)
        claimed += block.PolygonCount;
    if (claimed != model->TriangleCount())
        context.SetFailed();
    if (failed())
        return nullptr;
    model->Finish();
    return model;
}

// Lengths are worked out before the first byte goes out, so a model that is too large marks the
// context and leaves the stream as it was. There is no return value; callers have to look at the
// context and the writer.
void BodyModel::WriteStream(StreamingContext& context, StreamWriter& writer) const
{
    std::uint32_t positionBytes = 0, normalBytes = 0, coordinateBytes = 0, lineBytes = 0;
    if (!ByteLength(Positions.Count(), 12, positionBytes) || !ByteLength(Normals.Count(), 12, normalBytes) ||
        !ByteLength(TextureCoordinates.Count(), 8, coordinateBytes) ||
        !ByteLength(Lines.Count(), LineRecordSize, lineBytes))
    {
        context.SetFailed();
        return;
    }
    WriteWord(writer, PolygonBlocks.Count());
    for (const PolygonBlock& block : PolygonBlocks)
    {
        const Core::Types::Color& c = block.Color;
        // Red goes into the lowest byte: red 0x11, green 0x22, blue 0x33 and alpha 0x44 give
        // 0x44332211, which ReadStream takes apart in the same order.
        WriteWord(writer, std::uint32_t(c.alpha) << 24 | std::uint32_t(c.blue) << 16 | std::uint32_t(c.green) << 8 |
                              std::uint32_t(c.red));
        // This byte tells the reader whether an image follows; ReadStream accepts 0 and 1 and
        // fails on other values.
        writer.WriteUInt8(block.Image ? 1 : 0);
        if (block.Image)
            block.Image->WriteStream(context, writer);
        writer.WriteFloat(block.Smoothness);
        writer.WriteFloat(block.Metallic);
        WriteWord(writer, block.PolygonCount);
    }
    WriteWord(writer, positionBytes);
    writer.Write(Positions.Data(), positionBytes);
    WriteWord(writer, normalBytes);
    writer.Write(Normals.Data(), normalBytes);
    WriteWord(writer, coordinateBytes);
    writer.Write(TextureCoordinates.Data(), coordinateBytes);
    // Flags take one byte each, so here the count is also the byte length.
    WriteWord(writer, EdgeFlags.Count());
    writer.Write(EdgeFlags.Data(), EdgeFlags.Count());
    WriteWord(writer, lineBytes);
    writer.Write(Lines.Data(), lineBytes);
}

} // namespace Model::Base
