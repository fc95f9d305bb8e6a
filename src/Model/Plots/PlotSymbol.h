#pragma once

#include "Core/Destructable.h"
#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamingContext.h"
#include "Core/ReferenceCounted.h"
#include "Core/Types/Collections/PtrArrayList.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Composite/Extent.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"

#include <cstdint>

namespace Core::IO
{
class StreamReader;
class StreamWriter;
} // namespace Core::IO

namespace Library
{
class Archive;
class TableEntry;
} // namespace Library

namespace Model::Plots
{

// The 2D plan symbol of a fixture, a symbol object or a rigging point: filled polygons and polylines in metres
// (y growing downwards as stored), with a type code, a name, an identity and the switches that say which label
// texts a fixture shows around it and where.
//
// A symbol is built once (made, shapes added, Update) and then only read: holders share it through its
// reference count, on any thread. Symbols come from the project file (ReadTree, ReadStream), from the library
// archive (FindByType) and from the built-in models (CreateFromShapes).
class PlotSymbol : public Core::ReferenceCounted
{
public:
    // One drawable part of a symbol.
    class Shape : public Core::Destructable
    {
    public:
        // A filled polygon: its points in order, drawn as a fan from the first; needs more than two points.
        static constexpr std::int32_t Polygon = 0;
        // An open polyline joining consecutive points; needs at least two.
        static constexpr std::int32_t Polyline = 1;

        // Other values are kept and written back, but draw nothing.
        std::int32_t Type = Polygon;
        Core::Types::Collections::ValBuffer<Core::Types::Composite::Vector2f> Vectors;

        // A "Shape" node: "Type" (int32, 0 when missing) and "Vectors" (pairs of floats; the point count is the
        // block size divided by 8, a missing or empty block giving none). Null without touching the context for
        // a node of another name; null with the context failed when "Type" does not fit.
        static Shape* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* node);
        // The "Shape" node added to the parent with exactly those two keys; null (no node left, context failed)
        // when it cannot be made.
        Core::IO::BlockTree* WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent) const;
    };
    using ShapeList = Core::Types::Collections::PtrArrayList<Shape>;

    // An axis-aligned rectangle with a valid flag; the first point included makes it valid.
    struct Rectangle
    {
        float MinX = 0.0f;
        float MinY = 0.0f;
        float MaxX = 0.0f;
        float MaxY = 0.0f;
        bool Valid = false;

        void Include(float x, float y);
    };

    // Type codes: 0 for a symbol that is not a library symbol; rigging points.
    static constexpr std::int32_t NoLibraryType = 0;
    static constexpr std::int32_t RiggingPointType = 22004;
    // Streams below this version still name rigging points instead of typing them.
    static constexpr std::uint32_t VersionRiggingPointType = 240000005;
    // The first value of the content hash.
    static constexpr std::uint32_t HashSeed = 0x5E81C8ED;
    // Where GetLabelAnchor puts the anchor for each tail position, in metres.
    static constexpr float AnchorAbove = 0.09f;
    static constexpr float AnchorBeside = 0.2f;

    // An empty symbol with a new random identity; Bounds invalid and Hash 0 until Update.
    PlotSymbol(std::int32_t type, const Core::Types::String& name);
    ~PlotSymbol() override;
    PlotSymbol(const PlotSymbol&) = delete;
    PlotSymbol& operator=(const PlotSymbol&) = delete;

    // The library code that an old code stands for: 21003 and 22003 are 4500, 22001 is 8003, 22002 is 10004,
    // 23000 is 23002, 25001 is 25000; every other code stands for itself.
    static std::int32_t MapOldType(std::int32_t type);
    // The library's symbol for a type code (old codes mapped first): the first plot-symbol item of that number in
    // the archive, read on first use and kept with the item, so that every lookup gives the same symbol. Null
    // without an archive, without such an item, or when the item cannot be read (the next lookup tries again).
    // The first form asks the application's archive.
    static Core::Types::Ref<PlotSymbol> FindByType(std::int32_t type);
    static Core::Types::Ref<PlotSymbol> FindByType(std::int32_t type, const Library::Archive* archive);
    // The symbol of a plot-symbol item: the one kept with the item, else read from the item's file (u32 total
    // size, which must equal the file's size, u32 format version, then the stream form read under that
    // version) and kept. Null when the file cannot be opened or read.
    static Core::Types::Ref<PlotSymbol> ReadLibraryItem(const Library::Archive& archive,
                                                        const Library::TableEntry& item);

    // A symbol of type 0 with the name, holding copies of the shapes (type and points), updated. Null when memory
    // runs out.
    static Core::Types::Ref<PlotSymbol> CreateFromShapes(const Core::Types::String& name, const ShapeList& shapes);

    // A symbol node named nodeName ("PlotSymbol" when null or empty): null without touching the context for a
    // node of another name; null with the context failed when a key does not fit. Children named "Shape" are the
    // shapes, in order (others are skipped); the one-byte switch keys of old files are read first and overridden
    // by the "_v2" keys. A type-0 symbol named "Rigging Point..." becomes a rigging point.
    static Core::Types::Ref<PlotSymbol> ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* node,
                                                 const Core::Types::String& nodeName = Core::Types::String());
    // One stream record; null with the context failed when it cannot be read. Counts and byte counts are checked
    // against the bytes left before anything is allocated. Below version 240000005 a type-0 symbol named
    // "Rigging Point..." becomes a rigging point.
    static Core::Types::Ref<PlotSymbol> ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader);
    // The symbol node added to the parent under nodeName ("PlotSymbol" when null or empty); null (no node left,
    // context failed) when it cannot be written.
    Core::IO::BlockTree* WriteTreeNamed(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent,
                                        const Core::Types::String& nodeName = Core::Types::String()) const;
    // The stream record; false (context failed) when the writer failed.
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const;

    // Takes the shape over (appended in drawing order); false when the list cannot grow (the shape is then
    // deleted). Builders call Update when all shapes are in.
    bool AddShape(Shape* shape);
    // Recomputes the bounds and the content hash from the shapes.
    void Update();

    const ShapeList& GetShapes() const { return shapes; }
    // The rectangle of every point of every shape taken as (x, -y), that is with y growing upwards; invalid
    // without points.
    const Rectangle& GetShapeBounds() const { return bounds; }
    // The content hash of the shape types and points (names, identities and switches do not count): symbols with
    // equal hashes share their drawing.
    std::uint32_t GetHash() const { return hash; }

    // The box of every point (x, a - y, 0) under the matrix, a being the bounds' minimum y less the offset when
    // the offset is not 0, else 0; invalid without points.
    Core::Types::Composite::Extent GetBounds(float offset, const Core::Types::Composite::Matrix4f& matrix) const;
    // The label anchor in the symbol frame (y upwards) by tail position: 0 above the bounds, 1 right of them,
    // 2 left of them, any other value the origin.
    Core::Types::Composite::Vector3f GetLabelAnchor() const;

    std::int32_t Type;
    Core::Types::String Name;
    // Two symbols with equal identities count as the same symbol.
    Core::Types::Uuid LibraryIdentifier;
    // The aperture width (metres) at which the drawing is at scale 1.
    float FixtureApertureWidth = 0.0f;
    // A fixture shows its optics text at the symbol's bottom edge.
    bool FixtureShowOptics = false;
    // A fixture shows its unit number, at FixtureInstrumentNumberY.
    bool FixtureShowInstrumentNumber = false;
    float FixtureInstrumentNumberY = 0.0f;
    // A fixture shows its wattage, at FixtureWattageY.
    bool FixtureShowWattage = false;
    float FixtureWattageY = 0.0f;
    // Where the label anchor lies: 0 above, 1 right, 2 left, other values at the origin.
    std::int32_t FixtureTailPosition = 0;

private:
    // A type-0 symbol whose name begins with "Rigging Point" (case-sensitive) becomes a rigging point.
    void MigrateRiggingPoint();

    ShapeList shapes;
    Rectangle bounds;
    std::uint32_t hash = 0;
};

// The texts and offsets of one symbol's plot labels, handed by a fixture or a symbol object to the symbol
// drawing and the extent calculations. Made empty: every text null, every number 0, no accessory symbol.
struct PlotSymbolLabels
{
    // Vertical offset of the symbol under a host fixture's symbol (0: none); the offset of GetBounds.
    float Offset = 0.0f;
    // The aperture width to scale to (0: no scaling).
    float ApertureWidth = 0.0f;
    Core::Types::String FocusText;
    Core::Types::String FrameListText;
    Core::Types::String OpticsText;
    // An accessory drawn below the symbol, or null.
    Core::Types::Ref<PlotSymbol> AccessorySymbol;
    // Further height taken by attached symbols.
    float AccessoryHeight = 0.0f;
    Core::Types::String UnitText;
    Core::Types::String WattageText;
    Core::Types::String CircuitText;
    Core::Types::String PatchText;
    Core::Types::String ChannelText;
};

} // namespace Model::Plots
