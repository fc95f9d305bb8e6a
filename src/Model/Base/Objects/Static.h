#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Composite/Extent.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/String.h"
#include "Model/Base/Objects/Annotation.h"
#include "Model/Base/Geometry/Body.h"
#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Library/Material.h"
#include "Model/Base/Objects/Object.h"

#include <cstdint>

namespace Core::IO
{
class StreamWriter;
}

namespace Model::Base
{

class Group;
class MappingRegion;
class Static;

// The label of a static drawing: the static's unit text in a box, over the middle of the drawing's geometry.
class StaticAnnotation : public Annotation
{
public:
    explicit StaticAnnotation(Static* host);
    ~StaticAnnotation() override;

    // The annotation's turn for the view, then a move by the centre of the body model's bounding sphere, scaled
    // by the body's scale and turned (not moved) by the static's placement.
    Core::Types::Composite::Matrix4f GetLabelTransformation(std::int32_t view) const override;
    // A box of the unit text centred on the label's origin, at the plot style's fixture text size (0.086
    // without a style). Empty when the style switches object labels off, when the unit text is empty and
    // without text metrics.
    Core::Types::Composite::Extent GetLabelExtent(std::int32_t view, const Core::Types::Composite::Matrix4f& matrix,
                                                  std::int32_t mode, std::uint32_t options,
                                                  const Model::Plots::PlotStyle* plotStyle,
                                                  const TextMetrics* textMetrics,
                                                  const Core::Types::Composite::Matrix4f& labelTransformation) const override;

private:
    Static* const host;
};

// One block of an imported drawing: fixed geometry (its body, whose mesh is shared through the project's store)
// in the drawing's unit, with the names of the drawing and the block, the block's rotation as imported, a
// material with its texture mapping, and a label that shows the unit text in plot views.
//
// Statics are made by the project readers and by copying. The readers convert what old files stored (see
// StaticFiles.cpp): the mesh is scaled by the drawing unit, polygon elements of the oldest files become a mesh,
// an old transparency and the colour of a one-block mesh become materials, and a mesh of several polygon blocks
// becomes a group of one static per block.
//
// Events: a change of DrawingUnit rescales the body (without undo) and announces GeometryChanged, and
// LightObstructionChanged when the static is shown and obstructs light; a change of the material assignment,
// of any property of the material but its name, and of the body's model announce GeometryChanged. A detached
// static announces nothing.
class Static : public Object
{
public:
    static constexpr std::int32_t TypeId = 0x80000;
    static constexpr std::uint32_t DrawingUnitId = TypeId + 0x02;
    static constexpr std::uint32_t DrawingNameId = TypeId + 0x03;
    static constexpr std::uint32_t DrawingBlockId = TypeId + 0x04;
    static constexpr std::uint32_t DrawingBlockRotationId = TypeId + 0x05;
    static constexpr std::uint32_t MaterialId = TypeId + 0x06;
    static constexpr std::uint32_t BodyId = TypeId + 0x07;
    static constexpr std::uint32_t LabelId = TypeId + 0x08;

    // Stream fields by file version: DrawingName after the first, the label from the second on. The tree form
    // holds "Transparency" only below the third.
    static constexpr std::uint32_t VersionDrawingNameAfter = 230000006;
    static constexpr std::uint32_t VersionLabel = 2020000016;
    static constexpr std::uint32_t VersionTransparencyBelow = 200000000;

    // A detached static with the defaults, its label and no body.
    explicit Static(Document* document);
    ~Static() override;

    // A new static with a new body.
    static Static* Create(Document* document);

    void Notify(const Change& change) override;
    // Material changes other than its name, and a new body model, announce GeometryChanged.
    void NotifyParent(DocumentNode* child, const Change& change) override;
    // A detached copy in the target document (CopyObjectProperties from this static).
    Selectable* Clone(Document* target) const override;
    // The Object line, then the drawing unit, drawing name, block name and triangle count.
    void AppendDescription(const Core::Types::String& source, std::int32_t depth) const override;
    using Object::SetSelected;
    // With withAnnotation the label is selected or deselected first; then the static.
    void SetSelected(bool selected, bool withAnnotation);
    // The "Static" element; null (false) with the context failed for a static without a body model, which
    // neither form can hold.
    bool WriteTreeContent(Core::IO::StreamingContext& context, Core::IO::BlockTree* element) const override;
    // The stream record of the context's file version; fails the context as above.
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const override;
    // VisitStatic when the filter passes the static.
    bool Accept(ProjectVisitor& visitor) override;
    // The material (scope 0, when the filter passes the static) and the label (scopes 0 and 1, whatever the
    // filter says); the filter's verdict on the static.
    bool AcceptChildren(ProjectVisitor& visitor) override;
    // Object's; then from another static, without undo: the drawing values, a copy of its material (or none)
    // with the mapping, its body cloned into this static's project, and the label's properties.
    void CopyObjectProperties(const Object& other) override;
    void CopyProperties(const Object& other) override;
    void GetOperationsMask(OperationsMask& mask) const override;
    // The body's box under matrix x (motion, in mode 2) x the plot-view placement.
    Core::Types::Composite::Extent GetExtent(std::int32_t view, const Core::Types::Composite::Matrix4f& matrix,
                                             std::int32_t mode, std::uint32_t options,
                                             const Model::Plots::PlotStyle* plotStyle,
                                             const TextMetrics* textMetrics) const override;
    // The mapping operations, with T the static's placement (each does nothing without a material; the first two
    // nothing when T cannot be inverted): the mapping becomes T^-1 x M x T x mapping, or T^-1 x W; a default
    // mapping style becomes explicit.
    void TransformMaterialMapping(const Core::Types::Composite::Matrix4f& matrix, bool record) override;
    void SetMaterialMappingTransformation(const Core::Types::Composite::Matrix4f& matrix, bool record) override;
    // The mapping becomes Translation(box minimum) x Scale(material width, material height, 1), the box being the
    // body's under the identity (zeros without a model); the style stays.
    void ResetMaterialMappingTransformation(bool record) override;
    // The box around the corners of the unit texture square (or of the region's rectangle), v flipped, taken
    // through the mapping and the placement; empty without a material. The arguments of the query are not used.
    Core::Types::Composite::Extent GetMaterialMappingExtent(std::int32_t view,
                                                            const Core::Types::Composite::Matrix4f& matrix,
                                                            std::int32_t mode, std::uint32_t options,
                                                            const Model::Plots::PlotStyle* plotStyle,
                                                            const TextMetrics* textMetrics) const override;
    Core::Types::Composite::Extent GetMaterialMappingExtent(const MappingRegion* region) const;
    // The body's edges in the static's own frame, scaled by the drawing unit.
    void EmitEdges(EdgeSink& sink, const Core::Types::Composite::Matrix4f& matrix) const override;

    StaticAnnotation* GetAnnotation() const { return Label.Get(); }
    // The body's model; null without one.
    const BodyModel* GetModel() const;

    // The stored forms (StaticFiles.cpp), read into a static before the load conversions (the object dispatch
    // finishes the read through FinishLoad): null with the context failed when the static cannot be read; the
    // tree reader gives null without touching the context for an element of another name.
    static Static* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                            Document* document);
    static Static* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                              Document* document);
    // The conversions of a static just read: the body scaled by DrawingUnit; a mesh of one polygon block gives
    // a material from the block when the static has none (this static stands); a mesh of several gives the group
    // of SplitByPolygonBlock, which replaces this static. Null with the context failed when memory runs out.
    Selectable* FinishLoad(Core::IO::StreamingContext& context) override;
    // A material from the one polygon block's image, colour, smoothness and metallic, through the reading
    // context's conversions, with mapping style 0 and the identity mapping; only for a static without a
    // material whose mesh has exactly one block. Without undo.
    void ConvertSingleBlockMaterial(Core::IO::StreamingContext& context);
    // A new group of one new static per polygon block: each with this static's object part, drawing values and
    // the scale of its body, the block's triangles as its mesh (in the project's store) and a copy of this
    // static's material (or one converted from the block). The reading context keeps this static's mesh until
    // the load ends. Null with the context failed when memory runs out.
    Group* SplitByPolygonBlock(Core::IO::StreamingContext& context);

    // Metres per drawing unit; the body's Scale follows it.
    DocumentProperty<float> DrawingUnit{this, DrawingUnitId, 1.0f};
    DocumentProperty<Core::Types::String> DrawingName{this, DrawingNameId, Core::Types::String(u"")};
    DocumentProperty<Core::Types::String> DrawingBlock{this, DrawingBlockId, Core::Types::String(u"")};
    // The block's rotation as imported (the replace operations turn what replaces the static by it).
    DocumentProperty<Core::Types::Composite::Matrix4f> DrawingBlockRotation{this, DrawingBlockRotationId};
    MaterialProperty Material;
    // The mesh; owned.
    DocumentNodeProperty<Model::Base::Body> Body{this, BodyId};
    // The label, owned: attached, detached and deleted with the static.
    DocumentNodeProperty<StaticAnnotation> Label{this, LabelId};
};

} // namespace Model::Base
