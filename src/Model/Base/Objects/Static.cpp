/*
 * Handles a drawn object made of a body, a material and a label that shows its unit text. Changes
 * of the drawing unit, the material or the body's mesh are turned into geometry changes, which
 * tell listeners to update. The material mapping is kept in the object's own space, so the mapping
 * methods convert from world space with the inverse of the placement, and the mapping extent
 * converts back. Create supplies an empty body, whereas Clone takes a copy of the source's body.
 */
#include "Model/Base/Objects/Static.h"

#include "Core/Log.h"
#include "Model/Base/Geometry/EdgeSink.h"
#include "Model/Base/Settings/MappingRegion.h"
#include "Model/Base/Objects/OwnedLabel.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Base/Objects/TextMetrics.h"
#include "Model/Plots/PlotStyle.h"

#include <memory>

namespace Model::Base
{

using Core::Types::String;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

StaticAnnotation::StaticAnnotation(Static* host) : Annotation(host, 0.0f, false), host(host) {}

StaticAnnotation::~StaticAnnotation() = default;

Matrix4f StaticAnnotation::GetLabelTransformation(std::int32_t view) const
{
    // The base's transformation is the fallback: without a mesh there is no centre to move the
    // label to.
    const Matrix4f turn = Annotation::GetLabelTransformation(view);
    const BodyModel* model = host ? host->GetModel() : nullptr;
    if (!model)
        return turn;
    // The mesh's centre is in unscaled units, so the body's scale is applied. The body cannot be
    // null here, because GetModel found the mesh through it.
    const Vector3f centre = model->GetCenter() * host->Body.Get()->Scale.Get();
    // Only the direction part of the placement is used, which makes this an offset from the
    // object's origin. The translation stands on the left, so the label's own turn does not rotate
    // the offset.
    return Matrix4f::Translation(Matrix4f::TransformDirection(host->Transformation.Get(), centre)) * turn;
}

Extent StaticAnnotation::GetLabelExtent(std::int32_t, const Matrix4f&, std::int32_t, std::uint32_t,
                                        const Model::Plots::PlotStyle* plotStyle, const TextMetrics* textMetrics,
                                        const Matrix4f& labelTransformation) const
{
    Extent box;
    // A missing plot style counts as annotations switched on, but without text metrics nothing can
    // be measured.
    if ((plotStyle && !plotStyle->ObjectAnnotations.Get()) || !textMetrics || !host)
        return box;
    const String& text = host->Unit.Get();
    if (!text.IsNotNull() || text.Length() == 0)
        return box;
    const float height = plotStyle ? plotStyle->FixtureTextSize.Get() : Model::Plots::PlotStyle::DefaultTextSize;
    const Vector2f size = MeasureBoxLabel(*textMetrics, text, height);
    // The rectangle is centred on the label's origin: a text of 2 x 0.5 reaches from -1 to 1 and
    // from -0.25 to 0.25.
    const float x = size.x / 2, y = size.y / 2;
    for (const Vector3f& corner : {Vector3f(-x, -y, 0), Vector3f(x, -y, 0), Vector3f(-x, y, 0), Vector3f(x, y, 0)})
        box.Include(Matrix4f::TransformPoint(labelTransformation, corner));
    return box;
}

Static::Static(Document* document)
    : Object(Kind::Static, true, document, TypeId), Material(this, MaterialId, document)
{
    Label.Set(new StaticAnnotation(this), false);
}

// The members go in reverse order: the label, the body, the material, the drawing values, then the object part.
Static::~Static() = default;

Static* Static::Create(Document* document)
{
    auto made = std::make_unique<Static>(document);
    made->Body.Set(new Model::Base::Body(document), false);
    return made.release();
}

// Null when the body, its stored model or the mesh itself is missing. The caller does not own the
// result and must not keep it past a change of the body's model.
const BodyModel* Static::GetModel() const
{
    const Model::Base::Body* body = Body.Get();
    const StoredBodyModel* handle = body ? body->BodyModel.Get().Get() : nullptr;
    return handle ? handle->GetModel().Get() : nullptr;
}

void Static::Notify(const Change& change)
{
    const bool attached = IsAttached();
    if (attached && change.code == DrawingUnitId)
    {
        // The body is rescaled before the change is passed on, so listeners that measure the
        // object get the new size.
        if (Model::Base::Body* body = Body.Get())
            body->Scale.Set(DrawingUnit.Get(), false);
    }
    Object::Notify(change);
    if (!attached)
        return;
    if (change.code == DrawingUnitId)
    {
        // This calls Notify again with another code, which matches neither branch, so the
        // recursion ends after one level.
        Notify(change.WithCode(GeometryChanged));
        // A hidden object, or one that does not affect light, blocks none before or after the
        // rescale.
        if (!Hidden.Get() && AffectsLight.Get())
            Notify(change.WithCode(LightObstructionChanged));
    }
    else if (change.code == MaterialId)
    {
        Notify(change.WithCode(GeometryChanged));
    }
}

void Static::NotifyParent(DocumentNode* child, const Change& change)
{
    Object::NotifyParent(child, change);
    if (!IsAttached())
        return;
    // The null test matters when there is no material: a null child would otherwise equal it.
    // Renaming a material changes nothing visible and is left out.
    if ((child && child == Material.GetMaterial() && change.code != Model::Base::Material::NameId) ||
        change.code == Model::Base::Body::BodyModelId)
        Notify(change.WithCode(GeometryChanged));
}

Selectable* Static::Clone(Document* target) const
{
    // No body is made here, unlike in Create, because CopyObjectProperties replaces it with a
    // clone of the source's.
    auto copy = std::make_unique<Static>(target);
    copy->CopyObjectProperties(*this);
    return copy.release();
}

void Static::AppendDescription(const String& source, std::int32_t depth) const
{
    Object::AppendDescription(source, depth);
    String indent(u"");
    for (std::int32_t i = 0; i < depth; ++i)
        indent += u" ";
    const BodyModel* model = GetModel();
    Core::Log(Core::LogDump, source,
              String(u"{0}  Drawing Unit = {1}").Format(indent).Format(DrawingUnit.Get(), 3));
    Core::Log(Core::LogDump, source, String(u"{0}  Drawing Name = {1}").Format(indent).Format(DrawingName.Get()));
    Core::Log(Core::LogDump, source,
              String(u"{0}  Drawing Block Name = {1}").Format(indent).Format(DrawingBlock.Get()));
    Core::Log(Core::LogDump, source,
              String(u"{0}  # Polygons = {1}").Format(indent).Format(model ? model->TriangleCount() : 0u));
}

void Static::SetSelected(bool selected, bool withAnnotation)
{
    SetSelectedWithLabel(*this, selected, withAnnotation, GetAnnotation());
}

bool Static::Accept(ProjectVisitor& visitor)
{
    if (!visitor.PassesFilter(this))
        return false;
    visitor.VisitStatic(this);
    return true;
}

bool Static::AcceptChildren(ProjectVisitor& visitor)
{
    return AcceptMaterialAndLabel(*this, visitor, Material, GetAnnotation());
}

void Static::CopyObjectProperties(const Object& other)
{
    Object::CopyObjectProperties(other);
    const auto* source = dynamic_cast<const Static*>(&other);
    // The base properties are copied from any object; the rest needs another static. Copying from
    // itself stops here, before its own material and body would be replaced.
    if (!source || other.GetKind() != Kind::Static || source == this)
        return;
    Document* document = GetDocument();
    DrawingUnit.Set(source->DrawingUnit.Get(), false);
    DrawingName.Set(source->DrawingName.Get(), false);
    DrawingBlock.Set(source->DrawingBlock.Get(), false);
    DrawingBlockRotation.Set(source->DrawingBlockRotation.Get(), false);
    // Copies stay in the material's family (they share its identifier), as every copied material does.
    const Model::Base::Material* material = source->Material.GetMaterial();
    // The copy gets its own material, made for this object's document, so later edits do not reach
    // the source.
    Material.SetMaterial(material ? material->Clone(document, false) : nullptr, false);
    Material.MappingStyle.Set(source->Material.MappingStyle.Get(), false);
    Material.MappingTransformation.Set(source->Material.MappingTransformation.Get(), false);
    const Model::Base::Body* body = source->Body.Get();
    // A source without a body leaves this object without one too.
    Body.Set(body ? body->Clone(document) : nullptr, false);
    if (StaticAnnotation* label = GetAnnotation(); label && source->GetAnnotation())
        label->CopyObjectProperties(*source->GetAnnotation());
}

void Static::CopyProperties(const Object& other)
{
    CopyObjectProperties(other);
}

void Static::GetOperationsMask(OperationsMask& mask) const
{
    Object::GetOperationsMask(mask);
    const Model::Base::Layer* layer = Layer.Get();
    const bool locked = layer && layer->Locked.Get();
    mask.Set(OperationsMask::ViewObjectAction);
    // A locked layer sets the entry after the operation's own as well, here and for the dropped
    // fixture below.
    if (locked)
        mask.Set(OperationsMask::ViewObjectAction + 1);
    if (const Selectable* dragged = mask.GetDraggedItem(); dragged && dragged->ReplacesStaticWhenDropped())
        mask.Set(OperationsMask::ReplaceByDroppedFixture);
    if (locked)
        mask.Set(OperationsMask::ReplaceByDroppedFixture + 1);
    if (!DrawingBlock.Get().IsEmpty())
        mask.Set(OperationsMask::SelectByDrawingBlockName);
    mask.Set(OperationsMask::SelectOnlyAnnotations);
    // Mapping needs something to map, so a plain material without image, generator or video stream
    // does not offer it.
    if (const Model::Base::Material* material = Material.GetMaterial();
        material && (material->Image.Get() || material->Generator.Get() || material->VideoStream.Get().IsSet()))
        mask.Set(OperationsMask::MaterialMapping);
    if (const BodyModel* model = GetModel())
    {
        if (model->TriangleCount() > 0)
            mask.Set(OperationsMask::HideDistractingEdges);
        if (model->GetLines().Count() > 0)
            mask.Set(OperationsMask::ConvertLinesToPipes);
    }
    mask.Set(OperationsMask::AcceptsDroppedMaterial);
}

Extent Static::GetExtent(std::int32_t view, const Matrix4f& matrix, std::int32_t mode, std::uint32_t,
                         const Model::Plots::PlotStyle*, const TextMetrics*) const
{
    const Model::Base::Body* body = Body.Get();
    if (!body)
        return Extent();
    Matrix4f placement = GetPlotViewTransformation(view, mode, true);
    // Motion is multiplied on the left, so it moves the object after its placement, and the
    // caller's matrix comes last.
    if (mode == 2)
        placement = MotionTransformation.Get() * placement;
    return body->GetExtent(matrix * placement);
}

// Moves the mapping by a matrix given in world space. With placement P and mapping M the new
// mapping is inverse(P) x matrix x P x M, so that P times it equals matrix x P x M. For an object
// scaled by 2, a world move of 1 becomes a move of 0.5 in its own space.
void Static::TransformMaterialMapping(const Matrix4f& matrix, bool record)
{
    if (!Material.GetMaterial())
        return;
    const Matrix4f& placement = Transformation.Get();
    Matrix4f inverse = placement;
    // A placement with no inverse, such as one with a zero scale, leaves the mapping as it was.
    if (placement.Determinant() == 0.0f || !inverse.Invert())
        return;
    Document::ChangeScope scope(GetDocument());
    Material.MappingTransformation.Set(inverse * matrix * placement * Material.MappingTransformation.Get(), record);
    // Only Default gives way to Explicit; a style chosen earlier is kept.
    if (Material.MappingStyle.Get() == MaterialProperty::Default)
        Material.MappingStyle.Set(MaterialProperty::Explicit, record);
}

void Static::SetMaterialMappingTransformation(const Matrix4f& matrix, bool record)
{
    if (!Material.GetMaterial())
        return;
    Matrix4f inverse = Transformation.Get();
    if (inverse.Determinant() == 0.0f || !inverse.Invert())
        return;
    Document::ChangeScope scope(GetDocument());
    // Here the matrix is the complete world mapping, not a step added to the old one, so the
    // previous mapping drops out.
    Material.MappingTransformation.Set(inverse * matrix, record);
    if (Material.MappingStyle.Get() == MaterialProperty::Default)
        Material.MappingStyle.Set(MaterialProperty::Explicit, record);
}

void Static::ResetMaterialMappingTransformation(bool record)
{
    const Model::Base::Material* material = Material.GetMaterial();
    if (!material)
        return;
    const Model::Base::Body* body = Body.Get();
    const Extent box = body ? body->GetExtent(Matrix4f::Identity) : Extent();
    const Vector3f corner = box.Valid ? box.Min : Vector3f(0.0f, 0.0f, 0.0f);
    // The image's unit square is scaled to the material's width and height and then moved to the
    // lowest corner of the body, or to the origin without one. Both are in the object's own space,
    // so the placement is not involved. The mapping style stays as it is.
    Material.MappingTransformation.Set(
        Matrix4f::Translation(corner) * Matrix4f::Scale(material->Width.Get(), material->Height.Get(), 1.0f), record);
}

Extent Static::GetMaterialMappingExtent(std::int32_t, const Matrix4f&, std::int32_t, std::uint32_t,
                                        const Model::Plots::PlotStyle*, const TextMetrics*) const
{
    return GetMaterialMappingExtent(nullptr);
}

Extent Static::GetMaterialMappingExtent(const MappingRegion* region) const
{
    Extent extent;
    if (!Material.GetMaterial())
        return extent;
    const MappingRegion::TextureRectangle r =
        region ? region->GetTextureRectangle() : MappingRegion::TextureRectangle::WholeImage();
    const Matrix4f m = Transformation.Get() * Material.MappingTransformation.Get();
    // The rectangle's top and bottom count downwards while v counts upwards, hence the 1 minus: a
    // top of 0.25 becomes v = 0.75. All four corners are included because the mapping may be
    // rotated.
    for (const float u : {r.Left, r.Right})
        for (const float v : {1.0f - r.Top, 1.0f - r.Bottom})
            extent.Include(Matrix4f::TransformPoint(m, Vector3f(u, v, 0.0f)));
    return extent;
}

void Static::EmitEdges(EdgeSink& sink, const Matrix4f&) const
{
    // The edges are emitted in the object's own space; neither the matrix argument nor the
    // placement is applied.
    if (const Model::Base::Body* body = Body.Get())
        body->EmitEdges(Matrix4f::Identity, sink);
}

void ProjectVisitor::VisitStatic(Static* drawing)
{
    VisitObject(drawing);
}

} // namespace Model::Base
