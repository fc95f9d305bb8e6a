#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Composite/Extent.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/String.h"
#include "Model/Base/Objects/Annotation.h"
#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Objects/Object.h"

#include <cstdint>

namespace Core::IO
{
class StreamWriter;
}

namespace Model::Base
{

class Measure;

// One end of a measure: a small object of its own (kind Registrant) whose placement's translation is the end
// point. It is moved like any object but offers nothing else, and it is stored, copied and deleted with its
// measure, never alone. It takes its measure's layer.
class MeasureHandle : public Object
{
public:
    static constexpr std::int32_t TypeId = 0x3A0000;

    explicit MeasureHandle(Measure* measure);
    ~MeasureHandle() override;

    Measure* GetMeasure() const { return measure; }
    // The end point: the translation of the placement.
    Core::Types::Composite::Vector3f GetPosition() const;

    // A handle is never copied alone: null.
    Selectable* Clone(Document* target) const override;
    // Written by its measure: nothing (false).
    bool WriteTreeContent(Core::IO::StreamingContext& context, Core::IO::BlockTree* element) const override;
    // Its placement, 16 floats.
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const override;
    // Only moving (54 in the 3D view or where an object may be moved, with its lock) and entry 14.
    void GetOperationsMask(OperationsMask& mask) const override;
    // With s the plot style's measure text size (0.086 without a style) and c = s / 2: options 1 the end point;
    // options 0 a box of half-size c around the end point moved c towards the other end (a distance) or c
    // towards the vertex and c across the angle's leg (an angle); the matrix applied to the point. Empty for a
    // measure of another type and other options.
    Core::Types::Composite::Extent GetExtent(std::int32_t view, const Core::Types::Composite::Matrix4f& matrix,
                                             std::int32_t mode, std::uint32_t options,
                                             const Model::Plots::PlotStyle* plotStyle,
                                             const TextMetrics* textMetrics) const override;

private:
    Measure* const measure;
};

// The label of a measure: its text (Measure::GetText) at the handles' midpoint (a distance) or at the vertex (an
// angle).
class MeasureAnnotation : public Annotation
{
public:
    explicit MeasureAnnotation(Measure* measure);
    ~MeasureAnnotation() override;

    Measure* GetMeasure() const { return measure; }

    // The annotation's turn for the view; for a distance then moved from the measure's origin to the handles'
    // midpoint.
    Core::Types::Composite::Matrix4f GetLabelTransformation(std::int32_t view) const override;
    // The text's box, h the plot style's object text size (0.086 without a style) high and its measured width
    // times h wide: from 0 to w for an angle, centred for a distance; from 0 to h upwards. Empty when the style
    // switches object labels off, the text is empty or there are no text metrics.
    Core::Types::Composite::Extent GetLabelExtent(std::int32_t view, const Core::Types::Composite::Matrix4f& matrix,
                                                  std::int32_t mode, std::uint32_t options,
                                                  const Model::Plots::PlotStyle* plotStyle,
                                                  const TextMetrics* textMetrics,
                                                  const Core::Types::Composite::Matrix4f& labelTransformation) const override;

private:
    Measure* const measure;
};

// A dimension in the venue: the distance between its two handles, or the angle they make at the measure's own
// position. It owns its two handles and its label from construction to destruction; the value is worked out
// whenever it is shown. A change of the layer passes to both handles (without undo); a change of the precision
// announces DrawingChanged.
class Measure : public Object
{
public:
    static constexpr std::int32_t TypeId = 0x390000;
    static constexpr std::uint32_t StartHandleId = TypeId + 1;
    static constexpr std::uint32_t EndHandleId = TypeId + 2;
    static constexpr std::uint32_t PrecisionId = TypeId + 3;
    static constexpr std::uint32_t LabelId = TypeId + 4;

    // Streams after this version hold the precision.
    static constexpr std::uint32_t VersionPrecisionAfter = 230000012;

    static constexpr std::int32_t Distance = 10;
    static constexpr std::int32_t Angle = 30;

    // A measure of the type (any other value than Distance and Angle shows nothing) with its handles at the
    // origin and its label.
    Measure(Document* document, std::int32_t type);
    ~Measure() override;

    std::int32_t GetType() const { return type; }
    // The value with its unit, rounded by Precision for a distance ("{unit} {value}" when the unit text is not
    // empty); empty for a type other than Distance and Angle.
    Core::Types::String GetText() const;

    void Notify(const Change& change) override;
    // A new measure of the same type in the target document with this one's properties.
    Selectable* Clone(Document* target) const override;
    using Object::SetSelected;
    // With withAnnotation the label is selected or deselected first; then the measure.
    void SetSelected(bool selected, bool withAnnotation);
    // The "Measure" element.
    bool WriteTreeContent(Core::IO::StreamingContext& context, Core::IO::BlockTree* element) const override;
    // The stream record of the context's file version.
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const override;
    // VisitMeasure when the filter passes the measure.
    bool Accept(ProjectVisitor& visitor) override;
    // Unless only objects are in scope: the start handle, the end handle and the label, whatever the filter
    // says; the filter's verdict on the measure.
    bool AcceptChildren(ProjectVisitor& visitor) override;
    // Object's; from another measure also the type, the handles' and the label's properties and the precision,
    // without undo.
    void CopyObjectProperties(const Object& other) override;
    // An angle: the vertex under matrix x placement; a distance (whose handles stand for it) and other types:
    // empty.
    Core::Types::Composite::Extent GetExtent(std::int32_t view, const Core::Types::Composite::Matrix4f& matrix,
                                             std::int32_t mode, std::uint32_t options,
                                             const Model::Plots::PlotStyle* plotStyle,
                                             const TextMetrics* textMetrics) const override;

    MeasureHandle* GetStartHandle() const { return StartHandle.Get(); }
    MeasureHandle* GetEndHandle() const { return EndHandle.Get(); }
    MeasureAnnotation* GetAnnotation() const { return Label.Get(); }

    // A "Measure" element (null without touching the context for another name; null with the context failed for
    // a broken one). The precision is not part of the tree form.
    static Measure* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                             Document* document);
    // The record after its object kind: the type, the object part, the handles, the precision (after 230000012)
    // and the label. Null with the context failed when it cannot be read.
    static Measure* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                               Document* document);

    DocumentNodeProperty<MeasureHandle> StartHandle{this, StartHandleId};
    DocumentNodeProperty<MeasureHandle> EndHandle{this, EndHandleId};
    DocumentNodeProperty<MeasureAnnotation> Label{this, LabelId};
    DocumentProperty<Precisions> Precision{this, PrecisionId, CentimeterOrInch};

private:
    std::int32_t type;
};

} // namespace Model::Base
