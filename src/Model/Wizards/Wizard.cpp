// The set-piece base: parts, label, body hash and sharing, the rebuild rule, visiting, copying, extents and the
// material-mapping operations. The stored forms are in WizardFiles.cpp.
#include "Model/Wizards/Wizard.h"

#include "Core/SuperFastHash.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Settings/MappingRegion.h"
#include "Model/Base/Document/ProjectServices.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Base/Objects/TextMetrics.h"
#include "Model/Plots/PlotStyle.h"

#include <bit>
#include <cmath>
#include <memory>

namespace Model::Wizards
{

using Core::Types::Color;
using Core::Types::String;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;
using Model::Base::BodyModelBuilder;
using Model::Base::Document;
using Model::Base::Material;
using Model::Base::MaterialProperty;
using Model::Base::ProjectServices;
using Model::Base::ProjectVisitor;
using Model::Base::StoredBodyModel;

namespace
{

// One infinite or undefined component is enough to fail; an empty buffer passes. ObtainBody uses
// this to refuse meshes whose arithmetic overflowed.
bool AllFinite(const Core::Types::Collections::ValBuffer<Vector3f>& values)
{
    for (const Vector3f& v : values)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return false;
    return true;
}

bool AllFinite(const Core::Types::Collections::ValBuffer<Vector2f>& values)
{
    for (const Vector2f& v : values)
        if (!std::isfinite(v.x) || !std::isfinite(v.y))
            return false;
    return true;
}

// Whether a material shows a picture: an image, a generator's or a named video stream's.
bool HasTextureSource(const Material& material)
{
    return material.Image.Get() || material.Generator.Get() || material.VideoStream.Get().IsSet();
}

} // namespace

WizardPart::WizardPart(Document* document, std::int32_t partIdentifier, std::int32_t flags)
    : WizardPart(document, partIdentifier, flags, DefaultFixedColor, 0.2f, 0.0f)
{
}

WizardPart::WizardPart(Document* document, std::int32_t partIdentifier, std::int32_t flags, Color fixedColor,
                       float fixedSmoothness, float fixedMetallic)
    : ProjectItem(document, TypeId), Material(this, MaterialId, document), partIdentifier(partIdentifier), flags(flags),
      fixedColor(fixedColor), fixedSmoothness(fixedSmoothness), fixedMetallic(fixedMetallic)
{
    // The part gets its Body at once and keeps it; later rebuilds exchange only the model inside,
    // through SetModel.
    Body.Set(new Model::Base::Body(document), false);
}

WizardPart::~WizardPart() = default;

// The test for a material matters to callers: ResetMaterialMappingTransformation dereferences the
// material of each part that passes here.
bool WizardPart::IsMappingPart() const
{
    return IsMaterialAssignable() && IsMappingAdjustable() && GetMaterial();
}

// The body, its handle and the handle's model are checked in turn, so a part that has not been
// built yields null.
const Model::Base::BodyModel* WizardPart::GetModel() const
{
    const Model::Base::Body* body = Body.Get();
    const auto* handle = body ? body->BodyModel.Get().Get() : nullptr;
    return handle ? handle->GetModel().Get() : nullptr;
}

// Without a material the answer is the common default colour, not the part's own fixed colour.
Color WizardPart::GetStoredColor() const
{
    const Model::Base::Material* material = GetMaterial();
    return material ? material->BaseColor.Get().ToRgba8() : DefaultFixedColor;
}

void WizardPart::SetModel(Core::Types::Ref<StoredBodyModel> handle)
{
    Model::Base::Body* body = Body.Get();
    if (!body)
        return;
    // Setting the same handle again must do nothing; otherwise previousModel would be overwritten
    // with the current model.
    if (body->BodyModel.Get() == handle)
        return;
    // Has to be read before Set replaces the handle.
    previousModel = body->BodyModel.Get();
    body->BodyModel.Set(std::move(handle), false);
}

WizardAnnotation::WizardAnnotation(Wizard* wizard) : Annotation(wizard, 0.0f, false) {}

WizardAnnotation::~WizardAnnotation() = default;

Extent WizardAnnotation::GetLabelExtent(std::int32_t, const Matrix4f&, std::int32_t, std::uint32_t,
                                        const Model::Plots::PlotStyle* plotStyle,
                                        const Model::Base::TextMetrics* textMetrics,
                                        const Matrix4f& labelTransformation) const
{
    Extent box;
    const Model::Base::Object* host = GetHostObject();
    // A missing plot style does not suppress the label, it only selects the default text size
    // below; a missing measurer or host leaves the box empty.
    if ((plotStyle && !plotStyle->ObjectAnnotations.Get()) || !textMetrics || !host)
        return box;
    const String& unit = host->Unit.Get();
    if (unit.Length() == 0)
        return box;
    const float height = plotStyle ? plotStyle->FixtureTextSize.Get() : Model::Plots::PlotStyle::DefaultTextSize;
    const Vector2f size = MeasureBoxLabel(*textMetrics, unit, height);
    // The label is centred on its own origin. Its four corners are transformed one by one, so a
    // rotated label still gets an enclosing box: a size of 2 by 1 gives corners at 1 and 0.5 to
    // either side.
    for (const float x : {-size.x / 2, size.x / 2})
        for (const float y : {-size.y / 2, size.y / 2})
            box.Include(Matrix4f::TransformPoint(labelTransformation, Vector3f(x, y, 0.0f)));
    return box;
}

Wizard::Wizard(Document* document, std::int32_t typeId, std::int32_t wizardKind)
    : Object(Kind::Wizard, true, document, typeId), wizardKind(wizardKind)
{
    Annotation.Set(new WizardAnnotation(this), false);
    *AffectsLight.GetValuePointer() = true;
}

// The kind's part properties went before this (each detaching and deleting its part); the list only points.
Wizard::~Wizard() = default;

// Null is dropped here, which is why the loops over the parts dereference without a check. The
// order of adding is the index used by GetBodyPart and the pairing used by CopyObjectProperties.
void Wizard::AddPart(WizardPart* part)
{
    if (part)
        parts.push_back(part);
}

void Wizard::AddPart(Model::Base::DocumentNodeProperty<WizardPart>& property, std::int32_t partIdentifier,
                     std::int32_t flags)
{
    // The property owns the part and the list only borrows it, so the property must be set before
    // its pointer is added.
    property.Set(new WizardPart(GetDocument(), partIdentifier, flags), false);
    AddPart(property.Get());
}

// GetBodyPart passes the part flags on unchanged, so the bits have to mean the same on both sides.
static_assert(WizardPart::MaterialAssignable == Model::Base::BodyPartSource::HasMaterialFlag &&
              WizardPart::MappingAdjustable == Model::Base::BodyPartSource::MappingBoxFlag &&
              WizardPart::MaterialId == Model::Base::BodyPartSource::PartMaterialChanged);

void Wizard::AddParameter(const char16_t* key, Model::Base::DocumentProperty<float>& property)
{
    // Only a pointer to the property is kept, so it has to be a member that lives as long as the
    // wizard. The order of these calls is the order CopyParameters pairs by.
    parameters.push_back(FloatParameter{key, &property});
}

bool Wizard::IsParameter(std::uint32_t code) const
{
    for (const FloatParameter& parameter : parameters)
        if (parameter.property->GetPropertyId() == code)
            return true;
    return false;
}

void Wizard::Notify(const Model::Base::Change& change)
{
    // A change of attachment builds if the kind asks for it; any other change builds only for a
    // registered parameter of an attached wizard. Build comes before the base class passes the
    // change on, so those it reaches find the new body.
    if (change.code == Model::Base::NotifyCode::AttachedOrDetached ? BuildsWhenAttached()
                                                                   : IsAttached() && IsParameter(change.code))
        Build();
    Object::Notify(change);
}

void Wizard::NotifyParent(Model::Base::DocumentNode* child, const Model::Base::Change& change)
{
    Object::NotifyParent(child, change);
    if (!IsAttached() || !child)
        return;
    // A material's name does not alter what is drawn, so renaming is left out. Other material
    // changes, and a part getting a different material, are reported as a geometry change.
    if ((child->GetTypeId() == Material::TypeId && change.code != Material::NameId) ||
        change.code == WizardPart::MaterialId)
        Notify(change.WithCode(GeometryChanged));
    else if (change.code == Model::Base::Body::BodyModelId)
    {
        // Reached when SetModel exchanges a part's model. The light obstruction is reported as
        // well, but only for a wizard that is visible and affects light.
        Notify(change.WithCode(GeometryChanged));
        if (!Hidden.Get() && AffectsLight.Get())
            Notify(change.WithCode(LightObstructionChanged));
    }
}

Model::Base::Selectable* Wizard::Clone(Document* target) const
{
    // MakeEmpty supplies an object of the concrete kind with its parts already added, so the
    // copying below can pair parts and parameters by position. The smart pointer frees the copy if
    // a later step throws; on success the caller takes ownership.
    std::unique_ptr<Wizard> copy(MakeEmpty(target));
    if (!copy)
        return nullptr;
    copy->CopyObjectProperties(*this);
    copy->CopyParameters(*this);
    // The parameters were set without a build, since Notify builds only for attached wizards. A
    // kind that builds on attaching waits for that; the others need it here, after the values are
    // in.
    if (!copy->BuildsWhenAttached())
        copy->Build();
    return copy.release();
}

void Wizard::CopyParameters(const Wizard& other)
{
    const std::vector<FloatParameter>& from = other.parameters;
    // Pairs by position, which fits because both sides are of one kind; the shorter list ends the
    // loop.
    for (std::size_t i = 0; i < parameters.size() && i < from.size(); ++i)
        parameters[i].property->Set(from[i].property->Get(), false);
}

void Wizard::AppendDescription(const String& source, std::int32_t depth) const
{
    Object::AppendDescription(source, depth);
    if (const WizardAnnotation* label = GetAnnotation())
        label->AppendDescription(source, depth + 2);
}

void Wizard::SetSelected(bool selected, bool withAnnotation)
{
    // Without withAnnotation the label keeps whatever selection state it had.
    if (withAnnotation)
    {
        if (WizardAnnotation* label = GetAnnotation())
            label->SetSelected(selected);
    }
    Object::SetSelected(selected);
}

bool Wizard::Accept(ProjectVisitor& visitor)
{
    return AcceptAs(visitor, &ProjectVisitor::VisitWizard);
}

bool Wizard::AcceptChildren(ProjectVisitor& visitor)
{
    // The filter decides about the part materials and the result, but not about the label, which
    // is traversed even when the wizard itself does not pass.
    const bool passes = visitor.PassesFilter(this);
    if (passes && visitor.scope == ProjectVisitor::ScopeProject)
        for (const WizardPart* part : parts)
            part->Material.Accept(visitor);
    if (visitor.scope == ProjectVisitor::ScopeProject || visitor.scope == ProjectVisitor::ScopeObjectsAndViews)
    {
        if (WizardAnnotation* label = GetAnnotation())
            label->Traverse(visitor);
    }
    return passes;
}

void Wizard::CopyObjectProperties(const Model::Base::Object& other)
{
    Object::CopyObjectProperties(other);
    // A source that is no wizard contributes only the base object properties copied above.
    const auto* source = other.GetKind() == Kind::Wizard ? dynamic_cast<const Wizard*>(&other) : nullptr;
    if (!source)
        return;
    Document* document = GetDocument();
    for (std::size_t i = 0; i < parts.size() && i < source->parts.size(); ++i)
    {
        WizardPart& part = *parts[i];
        const WizardPart& from = *source->parts[i];
        // A part with a fixed look keeps its own material settings.
        if (!part.IsMaterialAssignable())
            continue;
        const Material* material = from.GetMaterial();
        // The material is cloned into this wizard's document, as the source may belong to another
        // one. A source part without a material clears this one.
        part.Material.SetMaterial(material ? material->Clone(document, true) : nullptr, false);
        part.Material.MappingStyle.Set(from.Material.MappingStyle.Get(), false);
        part.Material.MappingTransformation.Set(from.Material.MappingTransformation.Get(), false);
    }
    if (WizardAnnotation* label = GetAnnotation(); label && source->GetAnnotation())
        label->CopyObjectProperties(*source->GetAnnotation());
}

void Wizard::GetOperationsMask(Model::Base::OperationsMask& mask) const
{
    Object::GetOperationsMask(mask);
    mask.Set(Model::Base::OperationsMask::SelectOnlyAnnotations);
    for (const WizardPart* part : parts)
    {
        if (!part->IsMaterialAssignable())
            continue;
        mask.Set(Model::Base::OperationsMask::AcceptsDroppedMaterial);
        // Mapping is offered as soon as one adjustable part shows a picture; a plain colour has
        // nothing to move or scale.
        if (const Material* material = part->GetMaterial();
            part->IsMappingAdjustable() && material && HasTextureSource(*material))
            mask.Set(Model::Base::OperationsMask::MaterialMapping);
    }
}

Extent Wizard::GetExtent(std::int32_t view, const Matrix4f& matrix, std::int32_t mode, std::uint32_t,
                         const Model::Plots::PlotStyle*, const Model::Base::TextMetrics*) const
{
    Matrix4f m = GetPlotViewTransformation(view, mode, true);
    // The rightmost matrix acts first: the motion follows the plot view transformation, and the
    // caller's matrix comes last.
    if (mode == 2)
        m = MotionTransformation.Get() * m;
    m = matrix * m;
    Extent extent;
    for (const WizardPart* part : parts)
        if (const Model::Base::Body* body = part->GetBody())
            extent.Include(body->GetExtent(m));
    return extent;
}

void Wizard::ChangeMappings(const std::function<Matrix4f(const WizardPart&)>& mapping, bool makeExplicit, bool record)
{
    Document::ChangeScope scope(GetDocument());
    for (WizardPart* part : parts)
    {
        if (!part->IsMappingPart())
            continue;
        part->Material.MappingTransformation.Set(mapping(*part), record);
        // Moving or setting a mapping turns the default style into an explicit one; a reset passes
        // makeExplicit as false and leaves the style alone.
        if (makeExplicit && part->Material.MappingStyle.Get() == MaterialProperty::Default)
            part->Material.MappingStyle.Set(MaterialProperty::Explicit, record);
    }
}

void Wizard::TransformMaterialMapping(const Matrix4f& matrix, bool record)
{
    const Matrix4f& world = Transformation.Get();
    Matrix4f inverse = world;
    // A transformation that cannot be inverted, such as a scale of 0, leaves the mappings as they
    // were.
    if (!inverse.Invert())
        return;
    // The matrix is meant in world space while mappings are stored in the object's space, so it is
    // wrapped in the transformation and its inverse. With an object scaled by 2, a world move of 4
    // becomes a stored move of 2.
    ChangeMappings(
        [&](const WizardPart& part) { return inverse * matrix * world * part.Material.MappingTransformation.Get(); },
        true, record);
}

void Wizard::SetMaterialMappingTransformation(const Matrix4f& matrix, bool record)
{
    Matrix4f inverse = Transformation.Get();
    if (!inverse.Invert())
        return;
    // Replaces the old mapping instead of adding to it: the object's transformation times the
    // stored value gives the requested matrix again.
    ChangeMappings([&](const WizardPart&) { return inverse * matrix; }, true, record);
}

void Wizard::ResetMaterialMappingTransformation(bool record)
{
    ChangeMappings([&](const WizardPart& part) { return GetDefaultMaterialMapping(*part.GetMaterial()); }, false,
                   record);
}

Extent Wizard::GetMaterialMappingExtent(std::int32_t, const Matrix4f&, std::int32_t, std::uint32_t,
                                        const Model::Plots::PlotStyle*, const Model::Base::TextMetrics*) const
{
    return GetMaterialMappingExtent(nullptr);
}

Extent Wizard::GetMaterialMappingExtent(const Model::Base::MappingRegion* region) const
{
    // No region means the whole image.
    const Model::Base::MappingRegion::TextureRectangle r =
        region ? region->GetTextureRectangle() : Model::Base::MappingRegion::TextureRectangle::WholeImage();
    const Matrix4f& world = Transformation.Get();
    Extent extent;
    for (const WizardPart* part : parts)
    {
        if (!part->IsMappingPart())
            continue;
        const Matrix4f m = world * part->Material.MappingTransformation.Get();
        // Rectangles count down from the top and the mapping counts v upwards, so a Top of 0 and a
        // Bottom of 0.25 become 1 and 0.75.
        for (const float u : {r.Left, r.Right})
            for (const float v : {1.0f - r.Top, 1.0f - r.Bottom})
                extent.Include(Matrix4f::TransformPoint(m, Vector3f(u, v, 0.0f)));
    }
    return extent;
}

bool Wizard::GetBodyPart(std::uint32_t index, Model::Base::BodyPartSource::Part& out) const
{
    // An index past the end returns false and leaves the output untouched, so callers can count up
    // until that happens.
    if (index >= parts.size())
        return false;
    const WizardPart& part = *parts[index];
    out.kind = part.GetPartIdentifier();
    out.flags = std::uint32_t(part.GetFlags());
    const Color colour = part.GetFixedColor();
    // The channels go out as blue, green, red, alpha.
    out.color[0] = colour.blue;
    out.color[1] = colour.green;
    out.color[2] = colour.red;
    out.color[3] = colour.alpha;
    out.smoothness = part.GetFixedSmoothness();
    out.metallic = part.GetFixedMetallic();
    // Points into the part, so it is valid only as long as the wizard keeps that part.
    out.material = &parts[index]->Material;
    out.body = part.GetBody();
    return true;
}

void Wizard::EmitEdges(Model::Base::EdgeSink& sink, const Matrix4f&) const
{
    // The given matrix is not used: edges come out in the wizard's own coordinates.
    for (const WizardPart* part : parts)
        if (const Model::Base::Body* body = part->GetBody())
            body->EmitEdges(Matrix4f::Identity, sink);
}

Matrix4f Wizard::GetDefaultMaterialMapping(const Material& material) const
{
    // The mapping stretches the unit square, so a material 2 wide and 0.5 high covers 2 by 0.5 in
    // the object's space.
    return Matrix4f::Scale(material.Width.Get(), material.Height.Get(), 1.0f);
}

void Wizard::AddQuad(BodyModelBuilder& builder, const Vector3f (&c)[4], CornerCoordinate coordinate)
{
    // Texture coordinates are worked out from the corner positions by the given function; 15 marks
    // all four edges.
    builder.AddQuad(c[0], c[1], c[2], c[3], coordinate(c[0]), coordinate(c[1]), coordinate(c[2]), coordinate(c[3]), 15);
}

// Finds or makes the body for a key and gives it to the part. Bodies with equal keys are shared,
// so the hash has to include every value the geometry callback depends on; one left out would let
// a part pick up a body of the wrong shape.
void Wizard::ObtainBody(WizardPart& part, const BodyHash& hash, bool refine, Geometry geometry) const
{
    Document* project = GetDocument();
    // Without a store the shortcut below is not taken.
    Model::Base::BodyModelStore* store = ProjectServices::BodyModelStoreOf(project);
    // A part that holds the body of this key already keeps it (a rebuild on attaching, an unchanged value).
    if (const Model::Base::Body* body = part.GetBody())
        if (const StoredBodyModel* current = body->BodyModel.Get().Get();
            current && current->GetHash() == hash.Get() && current->GetStore() == store && store)
            return;
    Core::Types::Ref<StoredBodyModel> handle = StoredBodyModel::Lookup(hash.Get(), store);
    if (!handle)
    {
        Model::Base::ImageStore* images = ProjectServices::ImageStoreOf(project);
        Core::Types::Ref<Model::Base::BodyModel> model;
        // The callback does not run at all for infinite or undefined parameters.
        if (hash.IsFinite())
        {
            BodyModelBuilder builder(images);
            geometry(builder);
            // Parameters near the float limits can still overflow on the way; such a mesh is not kept, so it is
            // not refined either (the refinement of corners that are no numbers could only take the slow way).
            const Model::Base::BodyModel* made = builder.GetModel().Get();
            if (made && AllFinite(made->GetPositions()) && AllFinite(made->GetNormals()) &&
                AllFinite(made->GetTextureCoordinates()))
            {
                if (refine)
                    BodyModelBuilder::RefineEdges(builder.GetModel(), 0.1f, false);
                model = builder.Build();
            }
        }
        // Refused input still gets an empty body under its key, so the next lookup finds that
        // instead of working through the geometry again.
        if (!model)
            model = BodyModelBuilder(images).Build();
        handle = StoredBodyModel::Insert(hash.Get(), model, store);
    }
    // SetModel ignores an unchanged handle; a new one reaches NotifyParent as a body model change.
    part.SetModel(handle);
}

} // namespace Model::Wizards

void Model::Base::ProjectVisitor::VisitWizard(Model::Wizards::Wizard* wizard)
{
    // The default for wizards is to be treated as plain objects; the visits of the concrete kinds
    // lead here.
    VisitObject(wizard);
}
