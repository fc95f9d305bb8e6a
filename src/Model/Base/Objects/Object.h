#pragma once

#include "Core/IO/StreamReader.h"
#include "Core/Types/Composite/Extent.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"
#include "Model/Base/Geometry/BodyModel.h"
#include "Model/Base/Document/DocumentNodeReferenceProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Settings/Layer.h"
#include "Model/Base/Document/OperationsMask.h"
#include "Model/Base/Objects/Selectable.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Model::Plots
{
class PlotStyle;
}

namespace Model::Base
{

class EdgeSink;
class FilterSet;
class MotionSource;
class TextMetrics;
class Universe;

// The base of every thing that stands somewhere in the venue: cameras, fixtures, measures and their handles,
// annotations, static drawings, symbols, trusses, set pieces, smoke machines, report items, focus planes,
// snappers and reflection planes. It owns what every placed thing has: its world placement, the motion it
// inherits, one extra adjustment per 2D plot view, a drawing layer, three flags and three texts and a fixed kind,
// and the operations that document operations, renderers, plots and windows call on any object.
//
// In the 3D scene an object stands at MotionTransformation x Transformation: first its placement, then the
// motion; the renderer draws with LiveMotionTransformation, the copy of the motion taken for the frame. The
// motion is derived from the chain of motion fixtures the object follows (MotionSource): the fixture F it
// follows gives F.MotionTransformation x F's live transformation, so chains compose with the innermost motion
// applied first; no fixture, or a chain that loops anywhere, gives the identity. It is stored without undo and
// announced only when it changes, and derived again whenever the reference or the fixture's motion changes.
//
// Events, sent through Notify so subclasses see them: GeometryChanged when the placement, plot adjustments,
// layer, visibility or attachment change (and when the layer's screen colour does); LightObstructionChanged
// when a visible light-obstructing object moves, appears or goes; DrawingChanged when the unit text or the
// layer's paper style changes. A change of the motion alone does not announce GeometryChanged.
class Object : public Selectable
{
public:
    // Property and event ids (the class number of objects; every object class has its own type id).
    static constexpr std::int32_t ObjectTypeId = 0x40000;
    static constexpr std::uint32_t LayerId = ObjectTypeId + 1;
    static constexpr std::uint32_t MotionFixtureId = ObjectTypeId + 2;
    static constexpr std::uint32_t IncludeInScenesId = ObjectTypeId + 3;
    static constexpr std::uint32_t HiddenId = ObjectTypeId + 4;
    static constexpr std::uint32_t AffectsLightId = ObjectTypeId + 5;
    static constexpr std::uint32_t UnitId = ObjectTypeId + 6;
    static constexpr std::uint32_t NoteId = ObjectTypeId + 7;
    static constexpr std::uint32_t AuxiliaryTextId = ObjectTypeId + 8;
    static constexpr std::uint32_t TransformationId = ObjectTypeId + 9;
    static constexpr std::uint32_t MotionTransformationId = ObjectTypeId + 10;
    static constexpr std::uint32_t LiveMotionTransformationId = ObjectTypeId + 11;
    static constexpr std::uint32_t PlotTopTransformationId = ObjectTypeId + 12;
    static constexpr std::uint32_t PlotFrontTransformationId = ObjectTypeId + 13;
    static constexpr std::uint32_t PlotSectionTransformationId = ObjectTypeId + 14;

    static constexpr std::uint32_t GeometryChanged = 0x4F001;
    static constexpr std::uint32_t LightObstructionChanged = 0x4F002;
    static constexpr std::uint32_t DrawingChanged = 0x4F003;

    // What an object is; fixed at construction. Also the object kind code of the stream form: one per stored
    // object class (StoredClasses.inc), and the code of the objects that live inside a host object.
    enum class Kind : std::int32_t
    {
        // Objects that belong to a host object: annotations and measure handles.
        Registrant = 3,
#define SHOWDECK_STORED_OBJECT(Namespace, Name, Code, Words, Title, Forms) Name = Code,
#include "Model/Base/Document/StoredClasses.inc"
    };

    // Rounding of lengths in labels.
    enum Precisions : std::int32_t
    {
        Full = 0,
        CentimeterOrInch = 1,
        DecimeterOrFoot = 2,
    };

    // How labels write a position: axis numbers, or stage directions as seen from the stage or from the house.
    // Any other stored value writes like XYZ.
    enum CoordinateStyles : std::int32_t
    {
        XYZ = 0,
        XZ = 1,
        Stage = 2,
        House = 3,
    };

    // What Transform and ResetTransformation change: the world placement or the adjustment of a plot view.
    static constexpr std::int32_t TargetWorld = 0;
    static constexpr std::int32_t TargetPlotTop = 2;
    static constexpr std::int32_t TargetPlotFront = 3;
    static constexpr std::int32_t TargetPlotSection = 4;

    // How Transform applies its matrix: as it is, about the object's own origin, or only as the displacement it
    // gives the origin (the orientation kept).
    static constexpr std::int32_t ModeApply = 0;
    static constexpr std::int32_t ModeAboutOrigin = 1;
    static constexpr std::int32_t ModeDisplaceOrigin = 2;

    // The plot views of GetPlotViewTransformation, and the mode that applies their adjustment.
    static constexpr std::int32_t PlotViewTop = 0;
    static constexpr std::int32_t PlotViewFront = 1;
    static constexpr std::int32_t PlotViewSection = 2;
    static constexpr std::int32_t ModePlot = 1;

    // An object of a kind, with the class's type id; the undo target of every property is the document's undo
    // store (none without a document).
    Object(Kind kind, bool plotEditable, Document* document, std::int32_t typeId);
    ~Object() override;

    Kind GetKind() const { return kind; }
    // Whether the object is of a kind that does not make up the venue (cameras, haze volumes, report items, focus
    // and reflection planes): selections that do not ask for every kind and the venue's extent leave it out.
    bool IsSpecialKind() const
    {
        switch (kind)
        {
        case Kind::Camera:
        case Kind::Smoke:
        case Kind::ReportItem:
        case Kind::FocusPlane:
        case Kind::ReflectionPlane:
            return true;
        default:
            return false;
        }
    }
    bool IsPlotEditable() const { return plotEditable; }
    // The kind's debug text ("+ Camera", ...); null for a value outside the kinds.
    static const char16_t* GetKindText(Kind kind);

    // Follow-up events: see the class comment. The follow-ups carry the caller's three flags. A change of the
    // motion-fixture reference derives the motion.
    void Notify(const Change& change) override;
    // Relays the layer's changes: its screen colour as GeometryChanged, its paper style as DrawingChanged. A
    // change of the followed motion fixture's motion or live transformation derives the motion again (a chain
    // that loops leaves it as it is).
    void OnNodeNotification(DocumentNode* source, const Change& change) override;

    // Base: no copy (null). Each concrete class builds a new object of its class in the target, applies
    // CopyObjectProperties and copies its own properties.
    Selectable* Clone(Document* target) const override;
    // One debug line at log level 1: depth blanks and the kind's debug text.
    void AppendDescription(const Core::Types::String& source, std::int32_t depth) const override;
    // Base: every version can hold an object.
    bool IsSupportedByVersion(const Core::IO::StreamingContext& context) const override;
    // VisitObject when the filter passes the object; each class calls its own visit operation instead.
    bool Accept(ProjectVisitor& visitor) override;

    // Copies the base's properties from the other object, all without undo (see the source for the order).
    // Within one project the layer, the motion fixture and the motion are copied; into another project the layer
    // of this project with the other layer's identifier is taken, else this project's current drawing layer, and
    // the motion fixture stays behind.
    virtual void CopyObjectProperties(const Object& other);
    // The same copy of the base's properties, each recorded as an undo step when record is set: a copy onto an
    // object of the document, inside the caller's change, which one undo takes back whole.
    void CopyObjectValues(const Object& other, bool record);
    // Class-specific copy (replace operations use it); base: CopyObjectProperties.
    virtual void CopyProperties(const Object& other);
    // Whether a layer set shows the object, given the set's membership test of a layer: an object without a
    // layer is in every set.
    virtual bool IsInFilterSet(const std::function<bool(const Model::Base::Layer&)>& containsLayer) const;
    // Whether a layer set shows the object; base: the set's membership of the layer, as above. Patched classes
    // ask the set about their universes too.
    virtual bool IsInFilterSet(const FilterSet& set) const;
    // Adds the entries the object supports to the mask.
    virtual void GetOperationsMask(OperationsMask& mask) const;
    // Patchable classes set or clear their DMX patch; base: nothing.
    virtual void SetPatch(Universe* universe, std::uint16_t channel);
    virtual void Unpatch();
    // Applies the matrix to the world placement (target 0) or to a plot adjustment (targets 2, 3, 4) by the
    // mode; other targets and modes do nothing. The new value is stored with an undo step when record is set.
    virtual void Transform(std::int32_t target, const Core::Types::Composite::Matrix4f& matrix, std::int32_t mode,
                           bool record);
    // Targets 2, 3 and 4: the plot adjustment becomes the identity; other targets: nothing.
    virtual void ResetTransformation(std::int32_t target, bool record);
    // The material-mapping operations; base: nothing (statics and set pieces map materials).
    virtual void TransformMaterialMapping(const Core::Types::Composite::Matrix4f& matrix, bool record);
    virtual void SetMaterialMappingTransformation(const Core::Types::Composite::Matrix4f& matrix, bool record);
    virtual void ResetMaterialMappingTransformation(bool record);
    // The object's bounding box in a view. mode 1: a plot view (view 0, 1 or 2) with its plot adjustment, mode 2:
    // the 3D scene with the motion; the matrix is applied last. Labels are measured with the text metrics and
    // sized by the plot style (null: the defaults). Base: the empty extent.
    virtual Core::Types::Composite::Extent GetExtent(std::int32_t view, const Core::Types::Composite::Matrix4f& matrix,
                                                     std::int32_t mode, std::uint32_t options,
                                                     const Model::Plots::PlotStyle* plotStyle,
                                                     const TextMetrics* textMetrics) const;
    // The box that material mapping covers, asked as GetExtent; base: the empty extent.
    virtual Core::Types::Composite::Extent GetMaterialMappingExtent(std::int32_t view,
                                                                    const Core::Types::Composite::Matrix4f& matrix,
                                                                    std::int32_t mode, std::uint32_t options,
                                                                    const Model::Plots::PlotStyle* plotStyle,
                                                                    const TextMetrics* textMetrics) const;
    // Feeds the object's line segments and triangles, under the matrix, to a line drawing; base: nothing.
    virtual void EmitEdges(EdgeSink& sink, const Core::Types::Composite::Matrix4f& matrix) const;
    // Binds the motion fixture whose identifier a file stored: the project's selectable of that identifier when it
    // is a motion fixture. The identifier is cleared either way; false when it named no motion fixture.
    virtual bool ResolveMotionFixtureReference();
    // The load conversions of a class, run by the object readers once a record is read: what stands in the
    // project for the object the file described. Base: the object itself. A class may give a selectable that
    // replaces it (the readers then delete the object read), or null with the context failed.
    virtual Selectable* FinishLoad(Core::IO::StreamingContext& context);

    // The motion fixture the object follows: the MotionFixture reference when it names a motion source; null
    // otherwise.
    const MotionSource* GetMotionSource() const;
    // This object as a motion source, or null. Base: a dynamic_cast to the interface; an implementer overrides it
    // with itself, since followers ask it on every change of the motion and the cross-cast is slow.
    virtual const MotionSource* AsMotionSource() const;

    // The object's placement in a plot view: with mode 1 and apply set, views 0, 1, 2 (top, front, section)
    // give Tr(o) x P x R (the view's adjustment P about the object's origin o, in world axes, after the object's
    // own rotation R); anything else gives Transformation.
    Core::Types::Composite::Matrix4f GetPlotViewTransformation(std::int32_t view, std::int32_t mode,
                                                               bool applyPlot) const;

    // The value rounded to the nearest step of the precision (halves away from zero): 0.1 m or 0.01 m, in the
    // imperial system a foot or an inch. Full precision, and a value too large for a whole number of steps,
    // come back unchanged.
    static float RoundToPrecision(float value, Precisions precision);

    // The identifier of the motion fixture a file named, until ResolveMotionFixtureReference binds it.
    const Core::Types::Uuid& GetPendingMotionFixtureIdentifier() const { return pendingMotionFixtureIdentifier; }
    void SetPendingMotionFixtureIdentifier(const Core::Types::Uuid& identifier)
    {
        pendingMotionFixtureIdentifier = identifier;
    }

    // The fields every object class stores right after its project-item part, in the element of its class or in
    // its stream record; stored straight into the values, without undo or notification. A placement that is not
    // valid or stands more than 100000 from the origin becomes the identity and sets *reset when it is given. A
    // layer identifier that no layer of the project has leaves the object without a layer; the motion fixture's
    // identifier waits for ResolveMotionFixtureReference.
    static bool ReadTreeFields(Object& object, Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                               bool* reset);
    static bool ReadStreamFields(Object& object, Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                 bool* reset);
    // One object record after its selectable kind: the int32 object kind, then the record of that kind read by
    // the kind's class reader (ObjectReaders) and finished by FinishLoad. Null with the context failed when the record cannot be read, and
    // for a kind with no reader (a record's length is not stored, so it cannot be skipped).
    static Selectable* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                  Document* document);

    // The writers of the same fields, mirroring the readers: the project-item part, then the object part (keys in
    // the tree form: "Transformation", the three plot transformations, "Layer" and "MotionFixture" as identifiers,
    // nil for none, the three flags as 4-byte 0 or 1, "Unit" and "Note"). The motion fixture is the referenced
    // one, else the identifier still waiting to be resolved. False (context failed) when writing failed.
    static bool WriteTreeFields(const Object& object, Core::IO::StreamingContext& context,
                                Core::IO::BlockTree* element);
    static bool WriteStreamFields(const Object& object, Core::IO::StreamingContext& context,
                                  Core::IO::StreamWriter& writer);
    // The two int32 values that head an object's stream record: the selectable kind 0 and the object kind.
    static void WriteStreamHeader(const Object& object, Core::IO::StreamWriter& writer);
    // A class's whole stream record: nothing when the context's version does not hold the class, else the two
    // kinds, the object part and what classFields writes. False (context failed) when writing failed.
    bool WriteStreamRecord(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer,
                           const std::function<void()>& classFields) const;
    // A class's stream record after its two kinds into the new object: the object part, then what
    // classFields (object) reads straight into the values. The object, or null with the context failed (the
    // object deleted) when the reader or the context failed.
    template <typename T, typename ClassFields>
    static T* ReadStreamRecord(std::unique_ptr<T> object, Core::IO::StreamingContext& context,
                               Core::IO::StreamReader& reader, ClassFields&& classFields)
    {
        if (!ReadStreamFields(*object, context, reader, nullptr))
        {
            context.SetFailed();
            return nullptr;
        }
        classFields(*object);
        return FinishStreamRead(std::move(object), context, reader);
    }

    // A "Polygon" element of an old static drawing: the edge bits ("E", 1 byte) and the three corners ("V", 36
    // bytes; missing children leave zeros), with the flat face normal on every corner and texture coordinates
    // (0, 0). Null for an element of another name, and when the context has failed (a block of another size
    // fails it).
    static std::unique_ptr<BodyModel::TexturedPolygon> ReadPolygonTree(Core::IO::StreamingContext& context,
                                                                       const Core::IO::BlockTree* element);

    // Helpers of the class readers and writers.
    // A matrix of the stream forms: its 16 elements as little-endian floats, in element order.
    static Core::Types::Composite::Matrix4f ReadStreamMatrix(Core::IO::StreamReader& reader);
    static void WriteStreamMatrix(Core::IO::StreamWriter& writer, const Core::Types::Composite::Matrix4f& m);
    // The end of a class's stream reader: the object, or null with the context failed (the object deleted) when
    // the reader or the context failed.
    using ProjectItem::FinishStreamRead;
    // The class element of a WriteTreeContent: a child of that name below the "Selectable" element holding the
    // object fields and then what classFields (element) -> bool adds. False, with no element left and the context
    // failed, when anything fails.
    template <typename ClassFields>
    bool WriteClassElement(Core::IO::StreamingContext& context, Core::IO::BlockTree* selectable,
                           const Core::Types::String& name, ClassFields&& classFields) const
    {
        return WriteNewElement(context, selectable, name, [&](Core::IO::BlockTree* element) {
                   return WriteTreeFields(*this, context, element) && classFields(element);
               }) != nullptr;
    }

    // The object's plot adjustment for a target (2, 3, 4), or null.
    DocumentProperty<Core::Types::Composite::Matrix4f>* GetPlotTransformation(std::int32_t target);
    const DocumentProperty<Core::Types::Composite::Matrix4f>* GetPlotTransformation(std::int32_t target) const;

    // The drawing layer; may be empty.
    DocumentNodeReferenceProperty<Model::Base::Layer> Layer{this, LayerId};
    // The motion fixture that moves the object (a MotionSource); may be empty.
    DocumentNodeReferenceProperty<Object> MotionFixture{this, MotionFixtureId};
    // Scenes record and restore this object's Transformation and Hidden.
    DocumentProperty<bool> IncludeInScenes{this, IncludeInScenesId, false};
    DocumentProperty<bool> Hidden{this, HiddenId, false};
    // The object obstructs light (casts shadows).
    DocumentProperty<bool> AffectsLight{this, AffectsLightId, false};
    DocumentProperty<Core::Types::String> Unit{this, UnitId, Core::Types::String(u"")};
    DocumentProperty<Core::Types::String> Note{this, NoteId, Core::Types::String(u"")};
    // Copied with the object; some classes store it, nothing here shows it.
    DocumentProperty<Core::Types::String> AuxiliaryText{this, AuxiliaryTextId, Core::Types::String(u"")};
    // The placement in the frame that the motion moves (the world when there is no motion).
    DocumentProperty<Core::Types::Composite::Matrix4f> Transformation{this, TransformationId};
    // The motion inherited from the motion-fixture chain; derived, never edited directly.
    DocumentProperty<Core::Types::Composite::Matrix4f> MotionTransformation{this, MotionTransformationId};
    // The copy of MotionTransformation that the view's live-state synchronisation takes before drawing.
    DocumentProperty<Core::Types::Composite::Matrix4f> LiveMotionTransformation{this, LiveMotionTransformationId};
    DocumentProperty<Core::Types::Composite::Matrix4f> PlotTopTransformation{this, PlotTopTransformationId};
    DocumentProperty<Core::Types::Composite::Matrix4f> PlotFrontTransformation{this, PlotFrontTransformationId};
    DocumentProperty<Core::Types::Composite::Matrix4f> PlotSectionTransformation{this, PlotSectionTransformationId};

private:
    // Derives MotionTransformation from the followed motion fixture; with keepOnLoop a chain that loops leaves
    // it as it is instead of making it the identity.
    void DeriveMotionTransformation(bool keepOnLoop);

    const Kind kind;
    const bool plotEditable;
    Core::Types::Uuid pendingMotionFixtureIdentifier;
};

} // namespace Model::Base
