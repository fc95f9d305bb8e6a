/*
 * Builds, measures, stores and reloads 2D symbols made of point lists. A symbol is filled shape by
 * shape, from copied shapes, a tree node or a stream record, and Update then derives its bounds
 * and content hash, which the label anchor, box calculation and hash getter rely on. The tree form
 * finds values by key, while the stream form is positional, so ReadStream and WriteStream must
 * change together. Failures are recorded on the streaming context, and the readers then return
 * null instead of a partly filled symbol.
 */
#include "Model/Plots/PlotSymbol.h"

#include "Core/IO/BoundedRead.h"
#include "Core/IO/ReadBudget.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Core/SuperFastHash.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace Model::Plots
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::Types::Ref;
using Core::Types::String;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

// Points are copied, hashed and written as raw bytes, so this layout is also the file layout and
// the hash input.
static_assert(sizeof(Vector2f) == 8, "points are stored as two consecutive 32-bit floats");

namespace
{

constexpr std::uint32_t PointBytes = sizeof(Vector2f);
// Type and byte count: the least a stream shape takes.
constexpr std::uint32_t ShapeHeadBytes = 8;

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const String& DefaultNodeName()
{
    static const String name(u"PlotSymbol");
    return name;
}

// The result may refer to the argument itself, so it must not outlive the string passed in.
const String& NodeNameOr(const String& nodeName)
{
    return nodeName.IsEmpty() ? DefaultNodeName() : nodeName;
}

// The points of a block of stored floats: its whole points, a trailing part of a point left out.
bool CopyPoints(const std::uint8_t* data, std::uint32_t size, Core::Types::Collections::ValBuffer<Vector2f>& out)
{
    // 20 bytes give 20 / 8 = 2 points, and the last 4 bytes are ignored.
    const std::uint32_t count = size / PointBytes;
    // An empty block succeeds and leaves the buffer as it was, without looking at the data
    // pointer.
    if (count == 0)
        return true;
    if (!out.SetCount(count))
        return false;
    std::memcpy(out.Data(), data, static_cast<std::size_t>(count) * PointBytes);
    return true;
}

// A shape's points from a stream: byteCount bytes, of which the whole points are kept and a trailing part of a
// point is consumed. The count comes from the file, so it is checked against what the source holds first.
bool ReadStreamPoints(Core::IO::StreamReader& reader, std::uint32_t byteCount,
                      Core::Types::Collections::ValBuffer<Vector2f>& out)
{
    // A source that cannot tell how much it has left skips this check and relies on the bounded
    // read below.
    const std::uint32_t remaining = reader.GetRemaining();
    if (remaining != Core::IO::StreamReader::UnknownRemaining && byteCount > remaining)
    {
        reader.ReadExactly(nullptr, byteCount);
        return false;
    }
    // With byteCount 20 the tail is 4: 16 bytes become two points, then 4 are skipped so that the
    // reader stands at the next shape's type.
    const std::uint32_t tail = byteCount % PointBytes;
    if (!Core::IO::ReadBoundedValues(reader, byteCount - tail, out))
        return false;
    if (tail != 0)
        reader.ReadExactly(nullptr, tail);
    return !reader.HasFailed();
}

} // namespace

void PlotSymbol::Rectangle::Include(float x, float y)
{
    // Without this branch the zero-initialised corners would pull the origin into the box. Points
    // (2, 3) and (5, 1) give 2..5 by 1..3.
    if (!Valid)
    {
        MinX = MaxX = x;
        MinY = MaxY = y;
        Valid = true;
        return;
    }
    MinX = std::min(MinX, x);
    MinY = std::min(MinY, y);
    MaxX = std::max(MaxX, x);
    MaxY = std::max(MaxY, y);
}

PlotSymbol::PlotSymbol(std::int32_t type, const String& name)
    : Type(type), Name(name), LibraryIdentifier(Core::Types::Uuid::Create())
{
}

PlotSymbol::~PlotSymbol() = default;

// One step is enough: no code returned by a changed case is itself an old code, so mapping twice
// gives the same result as mapping once.
std::int32_t PlotSymbol::MapOldType(std::int32_t type)
{
    switch (type)
    {
    case 21003:
    case 22003:
        return 4500;
    case 22001:
        return 8003;
    case 22002:
        return 10004;
    case 23000:
        return 23002;
    case 25001:
        return 25000;
    default:
        return type;
    }
}

// The copies share nothing with the source list, which keeps its own shapes. The name is not
// checked for a rigging point here, so the type stays 0 whatever the name says.
Ref<PlotSymbol> PlotSymbol::CreateFromShapes(const String& name, const ShapeList& source)
{
    Ref<PlotSymbol> symbol(new (std::nothrow) PlotSymbol(NoLibraryType, name));
    if (!symbol)
        return nullptr;
    for (const Shape* shape : source)
    {
        std::unique_ptr<Shape> copy(new (std::nothrow) Shape());
        if (!copy)
            return nullptr;
        copy->Type = shape->Type;
        // Ownership passes to the symbol only after the points are copied. If the copy fails, the
        // unique_ptr still deletes the shape.
        if (!copy->Vectors.Assign(shape->Vectors.Data(), shape->Vectors.Count()) || !symbol->AddShape(copy.release()))
            return nullptr;
    }
    symbol->Update();
    return symbol;
}

// Bounds and hash are not touched, so they stay out of date until Update runs.
bool PlotSymbol::AddShape(Shape* shape)
{
    return shapes.AddOwned(shape);
}

// Needs Type and Name already set. A second call changes nothing, because the type is then no
// longer 0.
void PlotSymbol::MigrateRiggingPoint()
{
    if (Type == NoLibraryType && Name.StartsWith(String(u"Rigging Point")))
        Type = RiggingPointType;
}

// Starts from scratch each time, so it can be repeated. Without shapes the bounds stay invalid and
// the hash becomes HashSeed, not 0. Each step takes the previous value as its seed, so the order
// of the shapes matters too.
void PlotSymbol::Update()
{
    bounds = Rectangle();
    std::uint32_t value = HashSeed;
    for (const Shape* shape : shapes)
    {
        // Stored y grows downwards and the bounds upwards: stored points (1, 2) and (3, -4) give
        // MinY -2 and MaxY 4.
        for (const Vector2f& point : shape->Vectors)
            bounds.Include(point.x, -point.y);
        // One 4-byte step over the type (with its final mixing), then the points' bytes from there on.
        const std::uint32_t type = static_cast<std::uint32_t>(shape->Type);
        value = Core::SuperFastHash(&type, sizeof type, value);
        value = Core::SuperFastHash(shape->Vectors.Data(),
                                    static_cast<std::ptrdiff_t>(shape->Vectors.Count()) * PointBytes, value);
    }
    hash = value;
}

// Transforms each point rather than the corners of the stored rectangle, so the box stays tight
// under a rotation. A non-zero offset uses the bounds, so Update must have run.
Extent PlotSymbol::GetBounds(float offset, const Matrix4f& matrix) const
{
    Extent box;
    // With MinY -0.2 and offset 0.1 the shift is -0.3, and a point stored at y 0.2 lands at -0.5.
    // An offset of exactly 0 drops the MinY term as well.
    const float shift = offset != 0.0f ? bounds.MinY - offset : 0.0f;
    for (const Shape* shape : shapes)
    {
        for (const Vector2f& point : shape->Vectors)
            box.Include(Matrix4f::TransformPoint(matrix, Vector3f(point.x, shift - point.y, 0.0f)));
    }
    return box;
}

// Reads the bounds from the last Update. With MaxY 0.4, position 0 gives y 0.49; with invalid
// bounds the sides count as 0 and it gives 0.09.
Vector3f PlotSymbol::GetLabelAnchor() const
{
    switch (FixtureTailPosition)
    {
    case 0:
        return Vector3f(0.0f, bounds.MaxY + AnchorAbove, 0.0f);
    case 1:
        return Vector3f(bounds.MaxX + AnchorBeside, 0.0f, 0.0f);
    case 2:
        return Vector3f(bounds.MinX - AnchorBeside, 0.0f, 0.0f);
    default:
        return Vector3f(0.0f, 0.0f, 0.0f);
    }
}

PlotSymbol::Shape* PlotSymbol::Shape::ReadTree(StreamingContext& context, const BlockTree* node)
{
    if (!node || !(node->GetName() == u"Shape"))
        return nullptr;
    auto shape = std::make_unique<Shape>();
    node->GetDword(context, u"Type", shape->Type);
    if (const BlockTree* vectors = node->FindChild(u"Vectors"))
    {
        if (!CopyPoints(vectors->GetData(), vectors->GetSize(), shape->Vectors))
            context.SetFailed();
    }
    // Also catches a failure recorded before this call; the unique_ptr then frees the shape.
    if (context.HasFailed())
        return nullptr;
    return shape.release();
}

BlockTree* PlotSymbol::Shape::WriteTree(StreamingContext& context, BlockTree* parent) const
{
    BlockTree* node = BlockTree::Create(u"Shape", parent);
    if (!node)
    {
        context.SetFailed();
        return nullptr;
    }
    // Computed in 64 bits because 536870912 points take 2^32 bytes, which would wrap to 0 in 32
    // bits.
    const std::uint64_t size = static_cast<std::uint64_t>(Vectors.Count()) * PointBytes;
    // The size test comes first, so the cast to 32 bits is not reached with a value it would cut
    // off.
    const bool written = size <= 0xFFFFFFFFu && node->AddInt(context, u"Type", Type) &&
                         node->AddData(context, u"Vectors", Vectors.Data(), static_cast<std::uint32_t>(size));
    if (!written || context.HasFailed())
    {
        context.SetFailed();
        delete node;
        return nullptr;
    }
    return node;
}

Ref<PlotSymbol> PlotSymbol::ReadTree(StreamingContext& context, const BlockTree* node, const String& nodeName)
{
    if (!node || !(node->GetName() == NodeNameOr(nodeName)))
        return nullptr;
    std::int32_t type = NoLibraryType;
    node->GetDword(context, u"Type", type);
    String name(u"");
    node->GetString(context, u"Name", name);
    Ref<PlotSymbol> symbol(new PlotSymbol(type, name));
    // Applied to tree nodes of any file version, unlike the stream form, which checks the version
    // first.
    symbol->MigrateRiggingPoint();
    node->GetGuid(context, u"LibraryIdentifier", symbol->LibraryIdentifier);
    for (const BlockTree* child : node->GetChildren())
    {
        if (context.HasFailed())
            break;
        // Null means either a child of another name, which is skipped, or a failed shape, which
        // the test at the loop head or after the loop picks up.
        if (Shape* shape = Shape::ReadTree(context, child))
        {
            if (!symbol->AddShape(shape))
                context.SetFailed();
        }
    }
    // The one-byte keys of old files first; the 4-byte "_v2" keys override them.
    node->GetBool(context, u"FixtureShowInstrumentNumber", symbol->FixtureShowInstrumentNumber);
    node->GetBool(context, u"FixtureShowWattage", symbol->FixtureShowWattage);
    // GetDword fills both integer and float fields here, each four bytes wide.
    node->GetDword(context, u"FixtureApertureWidth", symbol->FixtureApertureWidth);
    node->GetBoolFromDword(context, u"FixtureShowOptics", symbol->FixtureShowOptics);
    node->GetBoolFromDword(context, u"FixtureShowInstrumentNumber_v2", symbol->FixtureShowInstrumentNumber);
    node->GetDword(context, u"FixtureInstrumentNumberY", symbol->FixtureInstrumentNumberY);
    node->GetBoolFromDword(context, u"FixtureShowWattage_v2", symbol->FixtureShowWattage);
    node->GetDword(context, u"FixtureWattageY", symbol->FixtureWattageY);
    node->GetDword(context, u"FixtureTailPosition", symbol->FixtureTailPosition);
    if (context.HasFailed())
        return nullptr;
    symbol->Update();
    return symbol;
}

BlockTree* PlotSymbol::WriteTreeNamed(StreamingContext& context, BlockTree* parent, const String& nodeName) const
{
    BlockTree* node = BlockTree::Create(NodeNameOr(nodeName), parent);
    if (!node)
    {
        context.SetFailed();
        return nullptr;
    }
    // A null name writes no "Name" key. The chain stops at the first key that cannot be added.
    bool written = node->AddInt(context, u"Type", Type) &&
                   (!Name.IsNotNull() || node->AddString(context, u"Name", Name)) &&
                   node->AddGuid(context, u"LibraryIdentifier", LibraryIdentifier);
    for (const Shape* shape : shapes)
        written = written && shape->WriteTree(context, node) != nullptr;
    // Only the "_v2" forms of the two older switches are written; their one-byte keys are just
    // read.
    written = written && node->AddFloat(context, u"FixtureApertureWidth", FixtureApertureWidth) &&
              node->AddInt(context, u"FixtureShowOptics", FixtureShowOptics ? 1 : 0) &&
              node->AddInt(context, u"FixtureShowInstrumentNumber_v2", FixtureShowInstrumentNumber ? 1 : 0) &&
              node->AddFloat(context, u"FixtureInstrumentNumberY", FixtureInstrumentNumberY) &&
              node->AddInt(context, u"FixtureShowWattage_v2", FixtureShowWattage ? 1 : 0) &&
              node->AddFloat(context, u"FixtureWattageY", FixtureWattageY) &&
              node->AddInt(context, u"FixtureTailPosition", FixtureTailPosition);
    if (!written || context.HasFailed())
    {
        context.SetFailed();
        // The node was attached to the parent when created, so it has to be removed for the parent
        // not to keep half a symbol.
        delete node;
        return nullptr;
    }
    return node;
}

Ref<PlotSymbol> PlotSymbol::ReadStream(StreamingContext& context, Core::IO::StreamReader& reader)
{
    const std::int32_t type = reader.ReadInt32();
    const String name = reader.ReadString();
    // The symbol and its shapes are charged to the read's budget: a compressed stream says nothing of what is
    // left, so a forged shape count is bounded by the budget alone.
    if (!Core::IO::ReadBudget::Charge(sizeof(PlotSymbol)))
    {
        context.SetFailed();
        return nullptr;
    }
    Ref<PlotSymbol> symbol(new PlotSymbol(type, name));
    symbol->LibraryIdentifier = reader.ReadGuid();
    const std::uint32_t count = reader.ReadUInt32();
    // With 40 bytes left at most 5 shapes can follow, so a count of 6 fails before the loop
    // starts.
    const std::uint32_t remaining = reader.GetRemaining();
    // Every shape takes at least its type and byte count: a count beyond what is left cannot be right.
    if (!reader.HasFailed() && remaining != Core::IO::StreamReader::UnknownRemaining &&
        count > remaining / ShapeHeadBytes)
        context.SetFailed();
    for (std::uint32_t i = 0; i < count && !context.HasFailed() && !reader.HasFailed(); ++i)
    {
        // The charge covers the shape object and its pointer in the list; the points are read
        // separately through the bounded read.
        if (!Core::IO::ReadBudget::Charge(sizeof(Shape) + sizeof(Shape*)))
        {
            context.SetFailed();
            break;
        }
        auto shape = std::make_unique<Shape>();
        shape->Type = reader.ReadInt32();
        const std::uint32_t byteCount = reader.ReadUInt32();
        // The shape is released to the symbol only when its points were read; otherwise the
        // unique_ptr deletes it.
        if (reader.HasFailed() || !ReadStreamPoints(reader, byteCount, shape->Vectors) ||
            !symbol->AddShape(shape.release()))
            context.SetFailed();
    }
    // The closing fields are read even after a failure; the check below then discards the whole
    // symbol. They take 19 bytes, one per switch and four per other value, in the order
    // WriteStream uses.
    symbol->FixtureApertureWidth = reader.ReadFloat();
    symbol->FixtureShowOptics = reader.ReadUInt8() != 0;
    symbol->FixtureShowInstrumentNumber = reader.ReadUInt8() != 0;
    symbol->FixtureInstrumentNumberY = reader.ReadFloat();
    symbol->FixtureShowWattage = reader.ReadUInt8() != 0;
    symbol->FixtureWattageY = reader.ReadFloat();
    symbol->FixtureTailPosition = reader.ReadInt32();
    if (reader.HasFailed() || context.HasFailed())
    {
        context.SetFailed();
        return nullptr;
    }
    if (context.GetFileVersion() < VersionRiggingPointType)
        symbol->MigrateRiggingPoint();
    symbol->Update();
    return symbol;
}

bool PlotSymbol::WriteStream(StreamingContext& context, Core::IO::StreamWriter& writer) const
{
    writer.WriteInt32(Type);
    writer.WriteString(Name);
    writer.WriteGuid(LibraryIdentifier);
    writer.WriteUInt32(shapes.Count());
    for (const Shape* shape : shapes)
    {
        const std::uint64_t size = static_cast<std::uint64_t>(shape->Vectors.Count()) * PointBytes;
        // The head of the record is already written at this point, so false can leave a partial
        // record in the stream.
        if (size > 0xFFFFFFFFu)
        {
            context.SetFailed();
            return false;
        }
        writer.WriteInt32(shape->Type);
        writer.WriteUInt32(static_cast<std::uint32_t>(size));
        // A shape without points is just its 8-byte head; one with three points takes 8 + 24 = 32
        // bytes.
        if (size != 0)
            writer.Write(shape->Vectors.Data(), static_cast<std::uint32_t>(size));
    }
    writer.WriteFloat(FixtureApertureWidth);
    writer.WriteUInt8(FixtureShowOptics ? 1 : 0);
    writer.WriteUInt8(FixtureShowInstrumentNumber ? 1 : 0);
    writer.WriteFloat(FixtureInstrumentNumberY);
    writer.WriteUInt8(FixtureShowWattage ? 1 : 0);
    writer.WriteFloat(FixtureWattageY);
    writer.WriteInt32(FixtureTailPosition);
    // Writer errors are collected here once instead of after each write. A context that had
    // already failed also makes the result false.
    if (writer.HasFailed())
        context.SetFailed();
    return !context.HasFailed();
}

} // namespace Model::Plots
