#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Color.h"
#include "Core/Types/Composite/Extent.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"
#include "Model/Base/Objects/Annotation.h"
#include "Model/Base/Geometry/Body.h"
#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Library/Material.h"
#include "Model/Base/Objects/Object.h"
#include "Model/Base/Geometry/TrussGeometry.h"

#include <cstdint>

namespace Core::IO
{
class StreamWriter;
}

namespace Model::Base
{

class Truss;

// The label of a truss: the unit, the free text, the short name and part, the dimensions and the trim height,
// as the truss's switches ask. It sits at the anchor of the truss's mesh (the middle of a curved length).
class TrussAnnotation : public Annotation
{
public:
    explicit TrussAnnotation(Truss* truss);
    ~TrussAnnotation() override;

    Truss* GetTruss() const { return truss; }

    // The parts that are not empty, joined by ", ": the unit, the annotation text, "{short name} {part}" when
    // ShowType is set and the dimension text when ShowDimensions is set; then, when ShowTrimHeight is set and the
    // truss's mesh under its placement has an extent, after a blank "@" and the lowest height of that extent,
    // rounded by TrimHeightPrecision and written as a length.
    Core::Types::String GetText() const;

    // The anchor of the truss's body model; the origin without one.
    Core::Types::Composite::Vector3f GetLabelOffset(const Model::Plots::PlotStyle* plotStyle) const override;
    // A box label centred on the label's origin, at the plot style's fixture text size (0.086 without a style).
    // Invalid when the style switches truss labels off, when the text is empty and without text metrics.
    Core::Types::Composite::Extent GetLabelExtent(std::int32_t view, const Core::Types::Composite::Matrix4f& matrix,
                                                  std::int32_t mode, std::uint32_t options,
                                                  const Model::Plots::PlotStyle* plotStyle,
                                                  const TextMetrics* textMetrics,
                                                  const Core::Types::Composite::Matrix4f& labelTransformation) const override;

private:
    Truss* const truss;
};

// One piece of rigging truss from the library: a straight or curved length, a junction piece or an angle piece.
// Its shape is not stored but generated from its parameters (TrussGeometry) into its body, through the project's
// body-model store, so that equal trusses share one mesh: the parameters are hashed, the store is asked first
// and only a miss builds.
//
// The mesh follows the parameters: attaching the truss, and setting any of Endings to CornerUpLength except
// Weight on an attached truss, builds it again (a change of Type alone does not: type changes come with the
// dimensions they need). A detached truss (a new one, a copy) builds nothing until it is attached.
//
// Junction pieces were stored in older files as a length and an asymmetric flag instead of the six arm lengths;
// ComputeLegacyLayout and DeriveCornerLengths convert between the two forms. The tree form and streams before
// 220000020 store a curved truss's centre-line diameter; the property holds the outer diameter.
class Truss : public Object
{
public:
    static constexpr std::int32_t TypeId = 0xA0000;
    static constexpr std::uint32_t MakeId = TypeId + 0x01;
    static constexpr std::uint32_t NameId = TypeId + 0x02;
    static constexpr std::uint32_t PartId = TypeId + 0x03;
    static constexpr std::uint32_t ShortNameId = TypeId + 0x04;
    static constexpr std::uint32_t TypeOfModelId = TypeId + 0x05;
    static constexpr std::uint32_t EndingsId = TypeId + 0x06;
    static constexpr std::uint32_t VerticalBracingsId = TypeId + 0x07;
    static constexpr std::uint32_t TopBracingsId = TypeId + 0x08;
    static constexpr std::uint32_t BottomBracingsId = TypeId + 0x09;
    static constexpr std::uint32_t WeightId = TypeId + 0x0A;
    static constexpr std::uint32_t ColorId = TypeId + 0x0B;
    static constexpr std::uint32_t TubeDiameterId = TypeId + 0x0C;
    static constexpr std::uint32_t BraceDiameterId = TypeId + 0x0D;
    static constexpr std::uint32_t SectionWidthId = TypeId + 0x0E;
    static constexpr std::uint32_t SectionHeightId = TypeId + 0x0F;
    static constexpr std::uint32_t SectionLengthId = TypeId + 0x10;
    static constexpr std::uint32_t CircleAngleId = TypeId + 0x11;
    static constexpr std::uint32_t CircleDiameterId = TypeId + 0x12;
    static constexpr std::uint32_t CornerNorthLengthId = TypeId + 0x13;
    static constexpr std::uint32_t CornerEastLengthId = TypeId + 0x14;
    static constexpr std::uint32_t CornerSouthLengthId = TypeId + 0x15;
    static constexpr std::uint32_t CornerWestLengthId = TypeId + 0x16;
    static constexpr std::uint32_t CornerDownLengthId = TypeId + 0x17;
    static constexpr std::uint32_t CornerUpLengthId = TypeId + 0x18;
    static constexpr std::uint32_t BodyId = TypeId + 0x19;
    static constexpr std::uint32_t MaterialId = TypeId + 0x1A;
    static constexpr std::uint32_t AnnotationId = TypeId + 0x1B;
    static constexpr std::uint32_t ShowTypeId = TypeId + 0x1C;
    static constexpr std::uint32_t ShowDimensionsId = TypeId + 0x1D;
    static constexpr std::uint32_t ShowTrimHeightId = TypeId + 0x1E;
    static constexpr std::uint32_t TrimHeightPrecisionId = TypeId + 0x1F;
    static constexpr std::uint32_t UnitAnnotationId = TypeId + 0x20;

    // Stream fields by file version.
    static constexpr std::uint32_t VersionCentreLineDiameterBelow = 220000020;
    static constexpr std::uint32_t VersionShowType = 230000016;
    static constexpr std::uint32_t VersionEditableAndBracings = 240000011;
    static constexpr std::uint32_t VersionMaterialAfter = 240000018;
    static constexpr std::uint32_t VersionShowTrimHeightAfter = 2019000006;
    static constexpr std::uint32_t VersionCornerLengths = 2019000010;
    static constexpr std::uint32_t VersionTrimHeightPrecision = 2019001001;
    // The library scheme revision the writers store.
    static constexpr std::uint32_t RecognizedSchemeRevision = 3;

    static constexpr float LabelDistance = 1.5f;

    enum ModelTypes : std::int32_t
    {
        TypeBarSection = 100,
        TypeLadderSection = 200,
        TypeTriangularSection = 300,
        TypeTriangular2Way = 301,
        TypeTriangular3Way = 302,
        TypeTriangular4Way = 303,
        TypeTriangular2WayDown = 304,
        TypeTriangular3WayDown = 305,
        TypeTriangular3WayBox = 306,
        TypeTriangular3WayBoxDown = 307,
        TypeTriangular4WayBox = 308,
        TypeTriangularAngle = 309,
        TypeFoldingSection = 350,
        TypeFolding2Way = 351,
        TypeFolding3Way = 352,
        TypeFolding4Way = 353,
        TypeRectangularSection = 400,
        TypeRectangular2Way = 401,
        TypeRectangular3Way = 402,
        TypeRectangular4Way = 403,
        TypeRectangular3WayBox = 404,
        TypeRectangular4WayBox = 405,
        TypeRectangular5WayBox = 406,
        TypeRectangular6WayBox = 407,
        TypeRectangularAngle = 408,
        TypeTowerSleeve = 501,
        TypeTriangular2WayUp = 502,
        TypeTriangular3WayUp = 503,
        TypeTriangular3WayUpBox = 504,
        TypeTriangular3WayUpBoxDown = 505,
        TypeLadder2Way = 506,
        TypeLadder2WayDown = 507,
        TypeLadder3Way = 508,
        TypeLadder3WayDown = 509,
        TypeLadder4Way = 510,
        TypeLadder4WayDown = 511,
        TypeTriangularSectionIn = 512,
        TypeTriangularSectionOut = 513,
    };

    // A truss with the default parameters, its label and no body; not in any list. Readers and copies use Create.
    explicit Truss(Document* document);
    ~Truss() override;

    // A new truss with a new body of the same document.
    static Truss* Create(Document* document);

    // The legacy form of the arm lengths: the length and the asymmetric flag that stand for them.
    struct LegacyLayout
    {
        float length = 0.0f;
        bool asymmetric = false;
    };
    LegacyLayout ComputeLegacyLayout() const;
    // Sets the arm lengths of a junction piece from SectionLength (and the asymmetric flag), then SectionLength to
    // 0; without undo. Other types keep their values.
    void DeriveCornerLengths(bool asymmetric);
    // What the outer CircleDiameter adds to the centre line's diameter (TrussGeometry::GetCircleDiameterCorrection).
    float GetCircleDiameterCorrection() const;
    // "{angle} / {diameter}" for a curved length of type 100, 200, 300 or 400; the length of a straight one and of
    // type 350; the angle of an angle piece; empty for every other type.
    Core::Types::String GetDimensionText() const;

    TrussGeometry::Parameters GetParameters() const;
    std::uint32_t ComputeGeometryHash() const { return TrussGeometry::ComputeHash(GetParameters()); }
    // The mesh from the parameters into the body: the project's stored model of the hash when there is one,
    // else a new one inserted under it (an unstored one without a project). A truss the generator refuses (too
    // many tubes) gets an empty model and a log line.
    void BuildGeometry();

    // A detached truss has no use for a mesh: code 1 of the detach builds nothing.
    void Detach(bool undoRedo) override;
    void Notify(const Change& change) override;
    // Material changes (but its name) and a new body model announce GeometryChanged; a new body model of a
    // visible, light-obstructing truss also LightObstructionChanged.
    void NotifyParent(DocumentNode* child, const Change& change) override;
    // A detached copy in the target document: the parameters, the body (its model copied into the target's
    // store), the material and the label settings, all without undo.
    Selectable* Clone(Document* target) const override;
    using Object::SetSelected;
    // With withAnnotation the label is selected or deselected first; then the truss.
    void SetSelected(bool selected, bool withAnnotation);
    // The "Truss" element; keys as ReadTree reads them.
    bool WriteTreeContent(Core::IO::StreamingContext& context, Core::IO::BlockTree* element) const override;
    // The stream record of the context's file version.
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const override;
    bool Accept(ProjectVisitor& visitor) override;
    // The material (scope 0, when the filter passes the truss) and the label (scopes 0 and 1); the filter's
    // verdict on the truss.
    bool AcceptChildren(ProjectVisitor& visitor) override;
    // Object's, then from another truss the material with its mapping and the label settings.
    void CopyProperties(const Object& other) override;
    void GetOperationsMask(OperationsMask& mask) const override;
    // The body's box under matrix x (motion, in mode 2) x the plot-view placement.
    Core::Types::Composite::Extent GetExtent(std::int32_t view, const Core::Types::Composite::Matrix4f& matrix,
                                             std::int32_t mode, std::uint32_t options,
                                             const Model::Plots::PlotStyle* plotStyle,
                                             const TextMetrics* textMetrics) const override;
    // The body's edges in the truss's own frame.
    void EmitEdges(EdgeSink& sink, const Core::Types::Composite::Matrix4f& matrix) const override;

    TrussAnnotation* GetAnnotation() const { return UnitAnnotation.Get(); }

    // A "Truss" element (null without touching the context for another name; null with the context failed for
    // a broken one). Missing keys keep their defaults; junction pieces are in the legacy form and the stored
    // diameter is the centre line's (in files of a non-zero version).
    static Truss* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                           Document* document);
    // The record after its object kind, by the context's file version. Null with the context failed when it
    // cannot be read.
    static Truss* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                             Document* document);

    DocumentProperty<Core::Types::String> Make{this, MakeId, Core::Types::String(u"")};
    DocumentProperty<Core::Types::String> Name{this, NameId, Core::Types::String(u"")};
    DocumentProperty<Core::Types::String> Part{this, PartId, Core::Types::String(u"")};
    DocumentProperty<Core::Types::String> ShortName{this, ShortNameId, Core::Types::String(u"")};
    DocumentProperty<ModelTypes> Type{this, TypeOfModelId, static_cast<ModelTypes>(0)};
    // Stored, copied and hashed; nothing reads it.
    DocumentProperty<std::int32_t> Endings{this, EndingsId, 0};
    // Bracing patterns: 0 zigzag (and any unknown value), 1 rungs, 2 and 3 cycles of diagonals and rungs.
    DocumentProperty<std::int32_t> VerticalBracings{this, VerticalBracingsId, 0};
    DocumentProperty<std::int32_t> TopBracings{this, TopBracingsId, 0};
    DocumentProperty<std::int32_t> BottomBracings{this, BottomBracingsId, 0};
    // Kilograms; no effect on the mesh.
    DocumentProperty<float> Weight{this, WeightId, 0.0f};
    // Stored, copied and hashed; the mesh does not depend on it.
    DocumentProperty<Core::Types::Color> Color{this, ColorId, Core::Types::Color(200, 200, 220, 0)};
    DocumentProperty<float> TubeDiameter{this, TubeDiameterId, 0.05f};
    DocumentProperty<float> BraceDiameter{this, BraceDiameterId, 0.02f};
    DocumentProperty<float> SectionWidth{this, SectionWidthId, 0.34f};
    DocumentProperty<float> SectionHeight{this, SectionHeightId, 0.34f};
    DocumentProperty<float> SectionLength{this, SectionLengthId, 2.0f};
    // Degrees: the arc of a curved length, the joint of an angle piece; 0 straight.
    DocumentProperty<float> CircleAngle{this, CircleAngleId, 0.0f};
    // The outer diameter of a curved length.
    DocumentProperty<float> CircleDiameter{this, CircleDiameterId, 6.0f};
    DocumentProperty<float> CornerNorthLength{this, CornerNorthLengthId, 0.0f};
    DocumentProperty<float> CornerEastLength{this, CornerEastLengthId, 0.0f};
    DocumentProperty<float> CornerSouthLength{this, CornerSouthLengthId, 0.0f};
    DocumentProperty<float> CornerWestLength{this, CornerWestLengthId, 0.0f};
    DocumentProperty<float> CornerDownLength{this, CornerDownLengthId, 0.0f};
    DocumentProperty<float> CornerUpLength{this, CornerUpLengthId, 0.0f};
    // The generated mesh; owned.
    DocumentNodeProperty<Model::Base::Body> Body{this, BodyId};
    MaterialProperty Material;
    // The label, owned: attached, detached and deleted with the truss.
    DocumentNodeProperty<TrussAnnotation> UnitAnnotation{this, UnitAnnotationId};
    DocumentProperty<Core::Types::String> Annotation{this, AnnotationId, Core::Types::String(u"")};
    DocumentProperty<bool> ShowType{this, ShowTypeId, false};
    DocumentProperty<bool> ShowDimensions{this, ShowDimensionsId, false};
    DocumentProperty<bool> ShowTrimHeight{this, ShowTrimHeightId, false};
    DocumentProperty<Precisions> TrimHeightPrecision{this, TrimHeightPrecisionId, CentimeterOrInch};

    // Library identity: plain fields.
    bool Editable = false;
    Core::Types::Uuid LibraryIdentifier;
    std::uint32_t LibraryRevision = 0;
    std::uint32_t LibrarySchemeRevision = 0;
    std::uint32_t LibrarySchemeRevisionRecognizedAtSave = 0;

private:
    bool detaching = false;
};

} // namespace Model::Base
