/*
 * Implements an object drawn as a plot symbol with a text label that it owns. Bounds and edges
 * both come from the referenced plot symbol: GetExtent turns its plane to suit the view, while
 * EmitEdges gives its polylines in the object's own frame. Without a plot symbol both give
 * nothing. Property changes pass through Notify, which adds a geometry or drawing event once the
 * symbol is attached. The label is made in the constructor, and cloning, selection and traversal
 * reach it through GetAnnotation.
 */
#include "Model/Base/Objects/Symbol.h"

#include "Model/Base/Geometry/EdgeSink.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Plots/PlotStyle.h"

#include <cmath>

namespace Model::Base
{

using Core::Types::String;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

namespace
{

constexpr float QuarterTurn = 1.5707964f;
constexpr float HalfTurn = 3.1415927f;

// How each view lays the symbol's plane (x right, y up) into the world: top x by 90 degrees, front x by 180
// degrees, section x by 180 and then y by 90 degrees.
const Matrix4f& ViewTurn(std::int32_t view)
{
    // The three turns are built once and handed out by reference, so callers must copy one before
    // changing it, as GetExtent does for its scale.
    static const Matrix4f top = Matrix4f::RotationX(QuarterTurn);
    static const Matrix4f front = Matrix4f::RotationX(HalfTurn);
    static const Matrix4f section = Matrix4f::RotationY(QuarterTurn) * Matrix4f::RotationX(HalfTurn);
    switch (view)
    {
    case Object::PlotViewFront:
        return front;
    case Object::PlotViewSection:
        return section;
    // Views other than front and section share the top turn; GetExtent relies on this for views
    // that are not plot views.
    default:
        return top;
    }
}

} // namespace

Symbol::Symbol(Document* document) : Object(Kind::Symbol, true, document, TypeId)
{
    UnitAnnotation.Set(new SymbolAnnotation(this), false);
}

// The members go in reverse order: the label (detached first when attached), the extra text, the label's texts
// and the plot symbol reference, then the object part.
Symbol::~Symbol() = default;

// The object part sees the original change first, and a detached symbol stops there. The derived
// event then goes through this same method again. The second test is a range, so any id placed
// between AnnotationId and CoordinateStyleId would also announce DrawingChanged.
void Symbol::Notify(const Change& change)
{
    Object::Notify(change);
    if (!IsAttached())
        return;
    if (change.code == ScaleId)
        Notify(change.WithCode(GeometryChanged));
    else if (change.code >= AnnotationId && change.code <= CoordinateStyleId)
        Notify(change.WithCode(DrawingChanged));
}

Selectable* Symbol::Clone(Document* target) const
{
    // The constructor has already given the copy a label bound to it, so only the label's
    // properties are copied below, not the label itself. The copy refers to the same plot symbol.
    auto* copy = new Symbol(target);
    copy->CopyObjectProperties(*this);
    copy->PlotSymbol.Set(PlotSymbol.Get(), false);
    copy->Scale.Set(Scale.Get(), false);
    copy->ExtraText.Set(ExtraText.Get(), false);
    copy->ExtraValue1.Set(ExtraValue1.Get(), false);
    copy->ExtraValue2.Set(ExtraValue2.Get(), false);
    copy->Annotation.Set(Annotation.Get(), false);
    copy->ShowCoordinate.Set(ShowCoordinate.Get(), false);
    copy->CoordinatePrecision.Set(CoordinatePrecision.Get(), false);
    copy->CoordinateStyle.Set(CoordinateStyle.Get(), false);
    if (SymbolAnnotation* label = copy->GetAnnotation(); label && GetAnnotation())
        label->CopyObjectProperties(*GetAnnotation());
    return copy;
}

// Without withAnnotation the label keeps whatever selection it had.
void Symbol::SetSelected(bool selected, bool withAnnotation)
{
    if (withAnnotation)
    {
        if (SymbolAnnotation* label = GetAnnotation())
            label->SetSelected(selected);
    }
    Object::SetSelected(selected);
}

bool Symbol::Accept(ProjectVisitor& visitor)
{
    if (!visitor.PassesFilter(this))
        return false;
    visitor.VisitSymbol(this);
    return true;
}

bool Symbol::AcceptChildren(ProjectVisitor& visitor)
{
    // The verdict is only returned; it does not hold back the label, which is visited even when
    // the filter rejects the symbol.
    const bool passes = visitor.PassesFilter(this);
    if (visitor.scope == ProjectVisitor::ScopeProject || visitor.scope == ProjectVisitor::ScopeObjectsAndViews)
    {
        if (SymbolAnnotation* label = GetAnnotation())
            label->Traverse(visitor);
    }
    return passes;
}

void Symbol::GetOperationsMask(OperationsMask& mask) const
{
    Object::GetOperationsMask(mask);
    mask.Set(OperationsMask::SelectOnlyAnnotations);
}

Extent Symbol::GetExtent(std::int32_t view, const Matrix4f& matrix, std::int32_t mode, std::uint32_t,
                         const Model::Plots::PlotStyle* plotStyle, const TextMetrics*) const
{
    const Core::Types::Ref<Model::Plots::PlotSymbol>& symbol = PlotSymbol.Get();
    if (!symbol)
        return Extent();
    const Matrix4f& placement = Transformation.Get();
    // Only the position of the placement, elements 12 to 14, enters the box; its rotation has no
    // part in it.
    Matrix4f m = Matrix4f::Translated(matrix, Vector3f(placement[12], placement[13], placement[14]));
    // Outside the plot views neither Scale, the style's symbol scale nor a plot adjustment is
    // applied.
    if (view != PlotViewTop && view != PlotViewFront && view != PlotViewSection)
        return symbol->GetBounds(0.0f, m * ViewTurn(view));
    const bool plot = mode == ModePlot;
    if (plot)
    {
        // The target is found by adding the view number, so the plot targets must stay in the same
        // order as the plot views.
        if (const Matrix4f& adjustment = GetPlotTransformation(TargetPlotTop + view)->Get();
            !adjustment.IsIdentity())
            m = m * adjustment;
    }
    // The uniform scale folded into the turn's axes.
    const float size = Scale.Get() * (plot && plotStyle ? plotStyle->SymbolScale.Get() : 1.0f);
    // With Scale 2 and a style scale of 1.5, size is 3 in plot mode and 2 in any other mode or
    // without a style. Elements 0 to 11 hold the three axes; scaling only these leaves the
    // translation and the last element as they are.
    Matrix4f scaledTurn = ViewTurn(view);
    for (int i = 0; i < 12; ++i)
        scaledTurn[i] *= size;
    // A symbol carries no offset under a host's symbol: the label record's offset is 0.
    return symbol->GetBounds(0.0f, m * scaledTurn);
}

void Symbol::EmitEdges(EdgeSink& sink, const Matrix4f&) const
{
    const Core::Types::Ref<Model::Plots::PlotSymbol>& symbol = PlotSymbol.Get();
    if (!symbol)
        return;
    const float scale = Scale.Get();
    // The symbol's y axis runs along negative z here: at scale 2 the point (1, 3) becomes (2, 0,
    // -6).
    const auto local = [scale](const Vector2f& point) {
        return Vector3f(scale * point.x, 0.0f, -scale * point.y);
    };
    for (const Model::Plots::PlotSymbol::Shape* shape : symbol->GetShapes())
    {
        const auto& points = shape->Vectors;
        // Other shape types give no edges. A polyline of n points gives n - 1 lines, with no line
        // added from the last point back to the first.
        if (shape->Type != Model::Plots::PlotSymbol::Shape::Polyline || points.Count() < 2)
            continue;
        for (std::uint32_t i = 1; i < points.Count(); ++i)
            sink.AddLine(local(points[i - 1]), local(points[i]));
    }
}

Model::Plots::PlotSymbolLabels Symbol::GetPlotLabels() const
{
    Model::Plots::PlotSymbolLabels labels;
    const Core::Types::Ref<Model::Plots::PlotSymbol>& symbol = PlotSymbol.Get();
    // The unit text is filled in only when the plot symbol asks for it; otherwise the labels go
    // back as constructed.
    if (symbol && symbol->FixtureShowInstrumentNumber)
        labels.UnitText = Unit.Get();
    return labels;
}

void ProjectVisitor::VisitSymbol(Symbol* symbol)
{
    VisitObject(symbol);
}

} // namespace Model::Base
