#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Composite/Extent.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/String.h"
#include "Model/Base/Document/DocumentNodeReferenceProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Objects/Object.h"

#include <cstdint>

namespace Model::Plots
{
class PlotStyle;
}

namespace Model::Base
{

class TextMetrics;

// The text label of one host object (a fixture, static drawing, symbol, measure, truss or set piece). It is an
// object of its own (kind Registrant) so that plot views can select, visit and turn it, but it has no placement of
// its own: it takes its host's layer and Transformation when it is attached and whenever the host changes them,
// all without undo steps. What it keeps are its three plot adjustments and whether it is shown.
//
// The host owns its label as an owned child node and writes it: in a block tree three keys inside the host's own
// element under a prefix the host chooses (prefix + "PlotTopTransformation" and so on); in a stream the label's
// WriteStream inside the host's record (a visibility byte in files after 2020000002, then the three adjustments).
//
// Plot views and the label renderer ask it for the label's turn in a view (GetLabelTransformation), its offset
// from the host, its placement and its box. Each host class's label subclass composes its text and sizes it
// (GetLabelExtent), using the label measures below.
class Annotation : public Object
{
public:
    static constexpr std::int32_t TypeId = 0x3B0000;
    static constexpr std::uint32_t HostId = TypeId + 1;
    static constexpr std::uint32_t VisibleId = TypeId + 2;
    // Files after this version store the visibility byte.
    static constexpr std::uint32_t LastVersionWithoutVisible = 2020000002;
    // The margins around a label's text, in units of the text height.
    static constexpr float HorizontalMargin = 0.23f;
    static constexpr float VerticalMargin = 0.11f;

    // The label of a host (which must not be null), in the host's document; how far the renderer sets it off its
    // anchor and how it places it are fixed by the host class.
    Annotation(Object* host, float labelDistance, bool placementFlag, std::int32_t typeId = TypeId);
    ~Annotation() override;

    // Joins the parent and points Host at the host; unless silent it then takes the host's layer and
    // Transformation, without undo.
    void Attach(DocumentNode* parent, bool undoRedo, bool silent) override;
    // Object's, then DrawingChanged when Visible changed on an attached label.
    void Notify(const Change& change) override;
    // The host's layer and Transformation changes are copied first, without undo.
    void OnNodeNotification(DocumentNode* source, const Change& change) override;

    // The host copies and writes its label: as a selectable of its own a label has no copy (null) and no element
    // (false), the base's answers.
    // The stream form (without any kind code).
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const override;
    // VisitAnnotation when the filter passes the label.
    bool Accept(ProjectVisitor& visitor) override;
    // Object's, then Visible from the other label, without undo.
    void CopyObjectProperties(const Object& other) override;
    // The same copy, each value recorded as an undo step when record is set (the host's copy as an edit).
    void CopyLabelValues(const Object& other, bool record);
    // Only the transform entries: of what Object offers, bytes 54 to 59; byte 14; and in a plot view whose
    // adjustment differs from the host's, byte 58 (reset).
    void GetOperationsMask(OperationsMask& mask) const override;
    // Plot targets only (2, 3, 4). Modes 1 and 2 as Object does; mode 0 applies the matrix after the label's
    // placement in the view: P becomes L^-1 x Tr(-o) x M x Tr(o) x L x P, L the label's turn in the view and o the
    // label's origin; nothing when L cannot be inverted.
    void Transform(std::int32_t target, const Core::Types::Composite::Matrix4f& matrix, std::int32_t mode,
                   bool record) override;
    // Plot targets: the adjustment becomes the host's adjustment of that view without its rotation (the
    // translation kept).
    void ResetTransformation(std::int32_t target, bool record) override;
    // The label's box in plot view 0, 1 or 2 (mode 1 only; a hidden label has none): GetLabelExtent with the label
    // laid out in its own x-y plane and carried into the view by
    // W = M x Tr(o) x L x P x R x Tr(t), o the host's origin, L = GetLabelTransformation, P the label's
    // adjustment, t = GetLabelOffset and R the view's turn of the label plane (x by 90 degrees for the top view,
    // by 180 degrees for the front view, by 180 degrees and then y by 90 degrees for the section).
    Core::Types::Composite::Extent GetExtent(std::int32_t view, const Core::Types::Composite::Matrix4f& matrix,
                                             std::int32_t mode, std::uint32_t options,
                                             const Model::Plots::PlotStyle* plotStyle,
                                             const TextMetrics* textMetrics) const override;

    // Where the label sits relative to its host's origin; base: nowhere else.
    virtual Core::Types::Composite::Vector3f GetLabelOffset(const Model::Plots::PlotStyle* plotStyle) const;
    // The turn that keeps the label with its host in plot view 0 (top: about y, following the host's x axis),
    // 1 (front: about z, following the host's y axis) or 2 (section: about x, following the host's y axis); the
    // identity for other views and when the component that gives the turn is exactly 0.
    virtual Core::Types::Composite::Matrix4f GetLabelTransformation(std::int32_t view) const;
    // Base: GetLabelTransformation.
    virtual Core::Types::Composite::Matrix4f GetLabelPlacement(std::int32_t view) const;
    // The box of the label laid out by the label transformation; each label class sizes its own text.
    virtual Core::Types::Composite::Extent GetLabelExtent(
        std::int32_t view, const Core::Types::Composite::Matrix4f& matrix, std::int32_t mode, std::uint32_t options,
        const Model::Plots::PlotStyle* plotStyle, const TextMetrics* textMetrics,
        const Core::Types::Composite::Matrix4f& labelTransformation) const = 0;

    // Label sizes (width, height) for a text at text height h, w being the text's measured width at height 1: a
    // box (the margins on all sides), a rounded box (0.6 of its height beside the text, at least 0.8 of its
    // height wide) and a square (the margins around the larger of h and the text's width).
    Core::Types::Composite::Vector2f MeasureBoxLabel(const TextMetrics& metrics, const Core::Types::String& text,
                                                     float height) const;
    Core::Types::Composite::Vector2f MeasureRoundedLabel(const TextMetrics& metrics, const Core::Types::String& text,
                                                         float height) const;
    Core::Types::Composite::Vector2f MeasureSquareLabel(const TextMetrics& metrics, const Core::Types::String& text,
                                                        float height) const;

    // The three adjustment keys under the host's prefix, in the host's element.
    bool WritePlotTransformationsTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* hostElement,
                                      const Core::Types::String& prefix) const;
    // Each key found is stored as it is; a missing key gives the host's adjustment of that view. Without undo.
    void ReadPlotTransformationsTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* hostElement,
                                     const Core::Types::String& prefix);
    // The stream form, stored directly; failures show in the reader's flag.
    static void ReadStreamFields(Annotation& annotation, Core::IO::StreamingContext& context,
                                 Core::IO::StreamReader& reader);

    // The object the label was made for.
    Object* GetHostObject() const { return host; }
    float GetLabelDistance() const { return labelDistance; }
    bool GetPlacementFlag() const { return placementFlag; }
    float GetHorizontalMargin() const { return horizontalMargin; }
    float GetVerticalMargin() const { return verticalMargin; }

    // The reference to the host, which hands on only the host's notifications the label acts on: its layer and
    // placement (OnNodeNotification), any that fires triggers, and every one of a motion fixture or a layer (what
    // each object acts on, Object::OnNodeNotification). A host that follows a motion fixture announces its new
    // motion on every change of the fixture; its label has nothing to do with that.
    class HostReference : public DocumentNodeReferenceProperty<Object>
    {
    public:
        using DocumentNodeReferenceProperty<Object>::DocumentNodeReferenceProperty;
        void OnNodeNotified(DocumentNode* source, const Change& change) override;
    };

    HostReference Host{this, HostId};
    DocumentProperty<bool> Visible{this, VisibleId, true};

private:
    Object* const host;
    const float horizontalMargin = HorizontalMargin;
    const float verticalMargin = VerticalMargin;
    const float labelDistance;
    const bool placementFlag;
};

} // namespace Model::Base
