/*
 * Keeps a truss and its generated mesh in step, and handles its copying, visiting, extent and
 * dimension text. A change to an attached truss arrives in Notify, which calls BuildGeometry when
 * the mesh depends on it. BuildGeometry hashes the parameters, takes the model from the project's
 * store or builds it, and sets it on the body. That set comes back through NotifyParent, which
 * announces the new geometry. Copies are filled while detached, so their setters build nothing.
 */
#include "Model/Base/Objects/Truss.h"

#include "Core/Log.h"
#include "Core/Types/Expression.h"
#include "Model/Base/Document/ProjectServices.h"
#include "Model/Base/Objects/OwnedLabel.h"
#include "Model/Base/Document/ProjectVisitor.h"

#include <memory>

namespace Model::Base
{

using Core::Types::String;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;

Truss::Truss(Document* document)
    : Object(Kind::Truss, true, document, TypeId), Material(this, MaterialId, document)
{
    // A new truss is outside the tree: nobody hears its first values.
    *AffectsLight.GetValuePointer() = true;
    // The label keeps a constant pointer back to its truss, so each truss needs one of its own:
    // Clone and CopyProperties copy the label's settings and never hand the label over.
    UnitAnnotation.Set(new TrussAnnotation(this), false);
}

// The members go in reverse order: the label settings and text, the label, the material, the body and the
// parameters, then the object part.
Truss::~Truss() = default;

Truss* Truss::Create(Document* document)
{
    auto truss = std::make_unique<Truss>(document);
    truss->Body.Set(new Model::Base::Body(document), false);
    return truss.release();
}

// The hash and the generator see nothing but these values. A new property that shapes the mesh
// must be added here, or trusses that differ in it would share one mesh.
TrussGeometry::Parameters Truss::GetParameters() const
{
    TrussGeometry::Parameters p;
    p.type = Type.Get();
    p.endings = Endings.Get();
    p.verticalBracings = VerticalBracings.Get();
    p.topBracings = TopBracings.Get();
    p.bottomBracings = BottomBracings.Get();
    p.color = Color.Get();
    p.tubeDiameter = TubeDiameter.Get();
    p.braceDiameter = BraceDiameter.Get();
    p.sectionWidth = SectionWidth.Get();
    p.sectionHeight = SectionHeight.Get();
    p.sectionLength = SectionLength.Get();
    p.circleAngle = CircleAngle.Get();
    p.circleDiameter = CircleDiameter.Get();
    p.corners[TrussGeometry::North] = CornerNorthLength.Get();
    p.corners[TrussGeometry::East] = CornerEastLength.Get();
    p.corners[TrussGeometry::South] = CornerSouthLength.Get();
    p.corners[TrussGeometry::West] = CornerWestLength.Get();
    p.corners[TrussGeometry::Down] = CornerDownLength.Get();
    p.corners[TrussGeometry::Up] = CornerUpLength.Get();
    return p;
}

float Truss::GetCircleDiameterCorrection() const
{
    return TrussGeometry::GetCircleDiameterCorrection(Type.Get(), CircleAngle.Get(), TubeDiameter.Get(),
                                                      SectionWidth.Get());
}

void Truss::BuildGeometry()
{
    Model::Base::Body* body = Body.Get();
    if (!body)
        return;
    const TrussGeometry::Parameters parameters = GetParameters();
    // The store's key is signed. The cast keeps the bits, so different hashes stay different keys:
    // 0xFFFFFFFF becomes -1.
    const auto hash = static_cast<std::int32_t>(TrussGeometry::ComputeHash(parameters));
    Document* project = GetDocument();
    BodyModelStore* store = ProjectServices::BodyModelStoreOf(project);
    Core::Types::Ref<StoredBodyModel> handle = StoredBodyModel::Lookup(hash, store);
    if (!handle)
    {
        // There is no return after the log line: the model built next still replaces the mesh of
        // the former parameters, and it is stored under the hash like any other.
        if (TrussGeometry::CountTubes(parameters) > TrussGeometry::MaxTubes)
            Core::Log(Core::LogError, String(u"Model::Base::Truss::BuildGeometry"),
                      String(u"truss {0} of type {1} would need more than {2} tubes; it is left without a shape")
                          .Format(GetIdentifier().ToString())
                          .Format(parameters.type)
                          .Format(TrussGeometry::MaxTubes));
        handle = StoredBodyModel::Insert(
            hash, TrussGeometry::Build(parameters, ProjectServices::ImageStoreOf(project)), store);
    }
    body->BodyModel.Set(handle, false);
}

// Attaching and detaching send the same notification code. The flag tells Notify which one it is,
// so it has to be set before Object::Detach sends it.
void Truss::Detach(bool undoRedo)
{
    detaching = true;
    Object::Detach(undoRedo);
    detaching = false;
}

void Truss::Notify(const Change& change)
{
    const bool attached = IsAttached();
    // The range runs from TypeId + 0x06 to TypeId + 0x18, and WeightId (0x0A) is taken out, which
    // leaves 18 codes; Type (0x05) lies just below. Ids inserted or moved here change what
    // triggers a build. The build comes before Object::Notify, so whatever reacts there finds the
    // new mesh.
    if (attached && ((change.code == NotifyCode::AttachedOrDetached && !detaching) ||
                     (change.code >= EndingsId && change.code <= CornerUpLengthId && change.code != WeightId)))
        BuildGeometry();
    Object::Notify(change);
    if (!attached)
        return;
    // Each call enters Notify again with the derived code. The derived codes must lie outside the
    // ranges tested here, or the recursion would not end.
    if (change.code == MaterialId)
        Notify(change.WithCode(GeometryChanged));
    else if (change.code >= AnnotationId && change.code <= TrimHeightPrecisionId)
        Notify(change.WithCode(DrawingChanged));
}

void Truss::NotifyParent(DocumentNode* child, const Change& change)
{
    Object::NotifyParent(child, change);
    if (!IsAttached())
        return;
    // Without the test for null, a change that comes with no child would count as a material
    // change on a truss that has no material.
    if (child && child == Material.GetMaterial())
    {
        if (change.code != Model::Base::Material::NameId)
            Notify(change.WithCode(GeometryChanged));
    }
    else if (change.code == Model::Base::Body::BodyModelId)
    {
        Notify(change.WithCode(GeometryChanged));
        if (!Hidden.Get() && AffectsLight.Get())
            Notify(change.WithCode(LightObstructionChanged));
    }
}

namespace
{

// The material with its mapping from another truss, for a truss of the target document.
void CopyMaterial(const MaterialProperty& from, MaterialProperty& to, Document* target)
{
    // The clone belongs to the target document, so two trusses never share a material node. A
    // source without a material clears the one in the target.
    const Material* material = from.GetMaterial();
    to.SetMaterial(material ? material->Clone(target, false) : nullptr, false);
    to.MappingStyle.Set(from.MappingStyle.Get(), false);
    to.MappingTransformation.Set(from.MappingTransformation.Get(), false);
}

} // namespace

Selectable* Truss::Clone(Document* target) const
{
    // Built by the constructor and not by Create, since the body is cloned below; a truss without
    // a body gives a copy without one.
    auto copy = std::make_unique<Truss>(target);
    copy->CopyObjectProperties(*this);
    copy->Editable = Editable;
    copy->LibraryIdentifier = LibraryIdentifier;
    copy->LibraryRevision = LibraryRevision;
    copy->LibrarySchemeRevision = LibrarySchemeRevision;
    copy->LibrarySchemeRevisionRecognizedAtSave = LibrarySchemeRevisionRecognizedAtSave;
    copy->Make.Set(Make.Get(), false);
    copy->Name.Set(Name.Get(), false);
    copy->Part.Set(Part.Get(), false);
    copy->ShortName.Set(ShortName.Get(), false);
    copy->Type.Set(Type.Get(), false);
    copy->Endings.Set(Endings.Get(), false);
    copy->VerticalBracings.Set(VerticalBracings.Get(), false);
    copy->TopBracings.Set(TopBracings.Get(), false);
    copy->BottomBracings.Set(BottomBracings.Get(), false);
    copy->Weight.Set(Weight.Get(), false);
    copy->Color.Set(Color.Get(), false);
    // The float parameters are copied through one table of member pointers; a new one has to be
    // listed here, or copies keep its default.
    DocumentProperty<float> Truss::* const lengths[] = {
        &Truss::TubeDiameter,      &Truss::BraceDiameter,     &Truss::SectionWidth,     &Truss::SectionHeight,
        &Truss::SectionLength,     &Truss::CircleAngle,       &Truss::CircleDiameter,   &Truss::CornerNorthLength,
        &Truss::CornerEastLength,  &Truss::CornerSouthLength, &Truss::CornerWestLength, &Truss::CornerDownLength,
        &Truss::CornerUpLength,
    };
    for (DocumentProperty<float> Truss::* length : lengths)
        ((*copy).*length).Set((this->*length).Get(), false);
    if (const Model::Base::Body* body = Body.Get())
        copy->Body.Set(body->Clone(target), false);
    CopyMaterial(Material, copy->Material, target);
    copy->Annotation.Set(Annotation.Get(), false);
    copy->ShowType.Set(ShowType.Get(), false);
    copy->ShowDimensions.Set(ShowDimensions.Get(), false);
    copy->ShowTrimHeight.Set(ShowTrimHeight.Get(), false);
    copy->TrimHeightPrecision.Set(TrimHeightPrecision.Get(), false);
    if (TrussAnnotation* label = copy->GetAnnotation(); label && GetAnnotation())
        label->CopyObjectProperties(*GetAnnotation());
    return copy.release();
}

void Truss::CopyProperties(const Object& other)
{
    CopyObjectProperties(other);
    // Any other object gives only its common properties. From a truss, the type, dimensions and
    // names are left alone, so this one keeps its own shape and identity.
    const auto* truss = dynamic_cast<const Truss*>(&other);
    if (!truss || other.GetKind() != Kind::Truss)
        return;
    CopyMaterial(truss->Material, Material, GetDocument());
    Annotation.Set(truss->Annotation.Get(), false);
    ShowType.Set(truss->ShowType.Get(), false);
    ShowDimensions.Set(truss->ShowDimensions.Get(), false);
    ShowTrimHeight.Set(truss->ShowTrimHeight.Get(), false);
    TrimHeightPrecision.Set(truss->TrimHeightPrecision.Get(), false);
    if (TrussAnnotation* label = GetAnnotation(); label && truss->GetAnnotation())
        label->CopyObjectProperties(*truss->GetAnnotation());
}

void Truss::SetSelected(bool selected, bool withAnnotation)
{
    SetSelectedWithLabel(*this, selected, withAnnotation, GetAnnotation());
}

bool Truss::Accept(ProjectVisitor& visitor)
{
    if (!visitor.PassesFilter(this))
        return false;
    visitor.VisitTruss(this);
    return true;
}

bool Truss::AcceptChildren(ProjectVisitor& visitor)
{
    return AcceptMaterialAndLabel(*this, visitor, Material, GetAnnotation());
}

void Truss::GetOperationsMask(OperationsMask& mask) const
{
    Object::GetOperationsMask(mask);
    if (const Model::Base::Layer* layer = Layer.Get(); layer && layer->Locked.Get())
        mask.Set(OperationsMask::ViewObjectAction + 1);
    mask.Set(OperationsMask::SelectAdjacentTruss);
    mask.Set(OperationsMask::SelectByTruss);
    mask.Set(OperationsMask::SelectOnlyAnnotations);
    mask.Set(OperationsMask::AcceptsDroppedMaterial);
    mask.Set(OperationsMask::ViewObjectAction);
}

Extent Truss::GetExtent(std::int32_t view, const Matrix4f& matrix, std::int32_t mode, std::uint32_t,
                        const Model::Plots::PlotStyle*, const TextMetrics*) const
{
    const Model::Base::Body* body = Body.Get();
    if (!body)
        return Extent();
    Matrix4f placement = GetPlotViewTransformation(view, mode, true);
    // Matrix products depend on order: the motion goes to the left of the placement, which gives
    // matrix * motion * placement in mode 2.
    if (mode == 2)
        placement = MotionTransformation.Get() * placement;
    return body->GetExtent(matrix * placement);
}

void Truss::EmitEdges(EdgeSink& sink, const Matrix4f&) const
{
    if (const Model::Base::Body* body = Body.Get())
        body->EmitEdges(Matrix4f::Identity, sink);
}

namespace
{

String FormatLength(float value)
{
    return Core::Types::Expression::FormatValue(value, Core::Types::Expression::Length, true, true);
}

String FormatAngle(float value)
{
    return Core::Types::Expression::FormatValue(value, Core::Types::Expression::Angle, true, true);
}

} // namespace

String Truss::GetDimensionText() const
{
    switch (Type.Get())
    {
    case TypeBarSection:
    case TypeLadderSection:
    case TypeTriangularSection:
    case TypeRectangularSection:
        // An angle of exactly 0 marks a straight length. With the defaults (angle 0, length 2) the
        // text is the length alone; with angle 90 and diameter 6 it is both of those, and the
        // length is not shown.
        if (CircleAngle.Get() != 0.0f)
            return String(u"{0} / {1}").Format(FormatAngle(CircleAngle.Get())).Format(FormatLength(CircleDiameter.Get()));
        return FormatLength(SectionLength.Get());
    case TypeFoldingSection:
        return FormatLength(SectionLength.Get());
    case TypeTriangularAngle:
    case TypeRectangularAngle:
        return FormatAngle(CircleAngle.Get());
    default:
        return String(u"");
    }
}

// Passes the truss on as a plain object, so handling in VisitObject covers trusses too.
void ProjectVisitor::VisitTruss(Truss* truss)
{
    VisitObject(truss);
}

} // namespace Model::Base
