/*
 * Works out what a measure shows from nothing but placements: the translations of its two handles
 * and, for an angle or to place a distance's label, of the measure itself. No value is stored, so
 * the text and the boxes follow a moved handle at the next call. The measure creates its handles
 * and label in its constructor, passes its layer on to the handles, and copies and visits them as
 * its own parts. Both handles and label keep a plain pointer back to the measure to ask for its
 * type, text and other end.
 */
#include "Model/Base/Objects/Measure.h"

#include "Core/IO/StreamWriter.h"
#include "Core/Types/Expression.h"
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
using Core::Types::Composite::Vector3f;

namespace
{

Vector3f PositionOf(const Object* object)
{
    // A missing object counts as standing at the origin, so callers can pass a handle pointer
    // without testing it.
    if (!object)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const Matrix4f& m = object->Transformation.Get();
    return Vector3f(m[12], m[13], m[14]);
}

// The size of a measure's handles and of its text.
float HandleSize(const Model::Plots::PlotStyle* plotStyle)
{
    return plotStyle ? plotStyle->MeasureTextSize.Get() : Model::Plots::PlotStyle::DefaultTextSize;
}

float TextSize(const Model::Plots::PlotStyle* plotStyle)
{
    return plotStyle ? plotStyle->ObjectTextSize.Get() : Model::Plots::PlotStyle::DefaultTextSize;
}

} // namespace

// Runs while the measure is still being constructed, so it may use no more than the measure's base
// part, which already knows its document.
MeasureHandle::MeasureHandle(Measure* measure)
    : Object(Kind::Registrant, true, measure ? measure->GetDocument() : nullptr, TypeId), measure(measure)
{
}

MeasureHandle::~MeasureHandle() = default;

Vector3f MeasureHandle::GetPosition() const
{
    return PositionOf(this);
}

Selectable* MeasureHandle::Clone(Document*) const
{
    return nullptr;
}

bool MeasureHandle::WriteTreeContent(Core::IO::StreamingContext&, Core::IO::BlockTree*) const
{
    return false;
}

bool MeasureHandle::WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const
{
    // The placement is written even when the context has failed before; a writer failure is passed
    // to the context, where Measure::WriteStream picks it up.
    Object::WriteStreamMatrix(writer, Transformation.Get());
    if (writer.HasFailed())
        context.SetFailed();
    return !context.HasFailed();
}

void MeasureHandle::GetOperationsMask(OperationsMask& mask) const
{
    // Object's answer goes into a copy, so that only the entries named below reach the caller's
    // mask. Object withholds TransformSelection from a Registrant in the 3D view, which is why
    // that view is tested separately here.
    OperationsMask own = mask;
    Object::GetOperationsMask(own);
    if (mask.viewKind == OperationsMask::View3D || own.IsSet(OperationsMask::TransformSelection))
        mask.Set(OperationsMask::TransformSelection);
    if (own.IsSet(OperationsMask::TransformSelection + 1))
        mask.Set(OperationsMask::TransformSelection + 1);
    mask.Set(OperationsMask::AnyObject);
}

Extent MeasureHandle::GetExtent(std::int32_t, const Matrix4f& matrix, std::int32_t, std::uint32_t options,
                                const Model::Plots::PlotStyle* plotStyle, const TextMetrics*) const
{
    Extent extent;
    const std::int32_t type = measure ? measure->GetType() : 0;
    // A handle without a measure has type 0 and leaves here too, so the code below can use the
    // measure untested.
    if (type != Measure::Distance && type != Measure::Angle)
        return extent;
    const Vector3f here = GetPosition();
    if (options == 1)
    {
        extent.Include(Matrix4f::TransformPoint(matrix, here));
        return extent;
    }
    if (options != 0)
        return extent;
    const MeasureHandle* other = measure->GetStartHandle() == this ? measure->GetEndHandle() : measure->GetStartHandle();
    const Vector3f there = PositionOf(other);
    const float c = HandleSize(plotStyle) / 2;
    Vector3f point = here;
    if (type == Measure::Distance)
    {
        // With the ends at (0, 0, 0) and (2, 0, 0) and a size of 0.086, c is 0.043: the first
        // handle's box is centred at x = 0.043 and reaches from 0 to 0.086, so it begins at the
        // end point and lies on the line.
        point += c * (there - here).GetNormalized();
    }
    else
    {
        const Vector3f vertex = PositionOf(measure);
        const Vector3f a = here - vertex;
        // The normal of the plane of both legs, crossed with this leg, points across the leg
        // towards the other one. With the vertex at the origin, this end at (1, 0, 0), the other
        // at (0, 1, 0) and c = 0.043, the centre becomes (0.957, 0.043, 0), inside the angle.
        const Vector3f normal = a.Cross(there - vertex).GetNormalized();
        point += c * (vertex - here).GetNormalized() + c * normal.Cross(a).GetNormalized();
    }
    extent.Include(Matrix4f::TransformPoint(matrix, point));
    // Inflated after the matrix is applied, so the matrix moves the box's centre but does not
    // scale or turn its half-size.
    extent.Inflate(c);
    return extent;
}

MeasureAnnotation::MeasureAnnotation(Measure* measure) : Annotation(measure, 0.0f, false), measure(measure) {}

MeasureAnnotation::~MeasureAnnotation() = default;

Matrix4f MeasureAnnotation::GetLabelTransformation(std::int32_t view) const
{
    const Matrix4f turn = Annotation::GetLabelTransformation(view);
    if (!measure || measure->GetType() != Measure::Distance)
        return turn;
    // The shift is relative to the measure's own position: handles at x = 0 and x = 4 with the
    // measure at x = 1 give 2 - 1 = 1. It stands left of the turn, so the text turns about its own
    // origin first and is then moved.
    const Vector3f middle = (PositionOf(measure->GetStartHandle()) + PositionOf(measure->GetEndHandle())) * 0.5f;
    return Matrix4f::Translation(middle - PositionOf(measure)) * turn;
}

Extent MeasureAnnotation::GetLabelExtent(std::int32_t, const Matrix4f&, std::int32_t, std::uint32_t,
                                         const Model::Plots::PlotStyle* plotStyle, const TextMetrics* textMetrics,
                                         const Matrix4f& labelTransformation) const
{
    Extent box;
    if ((plotStyle && !plotStyle->ObjectLabels.Get()) || !textMetrics || !measure)
        return box;
    const String text = measure->GetText();
    if (text.Length() == 0)
        return box;
    const float h = TextSize(plotStyle);
    // The measured width is for a text height of 1 and is scaled by h: a measured width of 3 at h
    // = 0.086 gives w = 0.258, which for a distance runs from -0.129 to 0.129.
    const float w = textMetrics->MeasureText(text).x * h;
    const float left = measure->GetType() == Measure::Angle ? 0.0f : -w / 2;
    for (const Vector3f& corner :
         {Vector3f(left, 0, 0), Vector3f(left + w, 0, 0), Vector3f(left, h, 0), Vector3f(left + w, h, 0)})
        box.Include(Matrix4f::TransformPoint(labelTransformation, corner));
    return box;
}

Measure::Measure(Document* document, std::int32_t type) : Object(Kind::Measure, true, document, TypeId), type(type)
{
    // Set without undo, because the parts belong to the measure from the start and creating them
    // is no step of its own.
    StartHandle.Set(new MeasureHandle(this), false);
    EndHandle.Set(new MeasureHandle(this), false);
    Label.Set(new MeasureAnnotation(this), false);
}

// The members go in reverse order: the precision, the label, the end handle, the start handle, then the object
// part.
Measure::~Measure() = default;

String Measure::GetText() const
{
    String value;
    if (type == Distance)
    {
        const float distance = (PositionOf(GetEndHandle()) - PositionOf(GetStartHandle())).Length();
        // Only the distance is rounded by Precision; the angle below is formatted as computed,
        // after turning radians into degrees.
        value = Core::Types::Expression::FormatValue(RoundToPrecision(distance, Precision.Get()),
                                                     Core::Types::Expression::Length, false, true);
    }
    else if (type == Angle)
    {
        const Vector3f vertex = PositionOf(this);
        const Vector3f u = PositionOf(GetEndHandle()) - vertex;
        const Vector3f v = PositionOf(GetStartHandle()) - vertex;
        value = Core::Types::Expression::FormatValue(v.AngleTo(u) * 180.0f / 3.1415927f,
                                                     Core::Types::Expression::Angle, false, true);
    }
    // A type without a value gets an empty text rather than a null string, which GetLabelExtent
    // then takes as nothing to show.
    if (!value.IsNotNull())
        return String(u"");
    const String& unit = Unit.Get();
    if (!unit.IsNotNull() || unit.Length() == 0)
        return value;
    // Put together rather than formatted, so that braces in the unit text stay as they are.
    String text(unit);
    text += u" ";
    text += value;
    return text;
}

void Measure::Notify(const Change& change)
{
    const bool attached = IsAttached();
    if (attached && change.code == LayerId)
    {
        // The handles get the layer before Object::Notify announces the geometry change, so
        // listeners find measure and handles on the same layer.
        for (MeasureHandle* handle : {GetStartHandle(), GetEndHandle()})
            if (handle)
                handle->Layer.Set(Layer.Get(), false);
    }
    Object::Notify(change);
    // Calls itself once more with DrawingChanged, which matches neither test here, so the nested
    // call just passes on to Object.
    if (attached && change.code == PrecisionId)
        Notify(change.WithCode(DrawingChanged));
}

Selectable* Measure::Clone(Document* target) const
{
    // The constructor gives the copy handles and a label of its own; the copying below transfers
    // values into them and shares no part with this measure.
    auto copy = std::make_unique<Measure>(target, type);
    copy->CopyObjectProperties(*this);
    return copy.release();
}

void Measure::SetSelected(bool selected, bool withAnnotation)
{
    SetSelectedWithLabel(*this, selected, withAnnotation, GetAnnotation());
}

bool Measure::Accept(ProjectVisitor& visitor)
{
    if (!visitor.PassesFilter(this))
        return false;
    visitor.VisitMeasure(this);
    return true;
}

bool Measure::AcceptChildren(ProjectVisitor& visitor)
{
    const bool passes = visitor.PassesFilter(this);
    if (visitor.scope != ProjectVisitor::ScopeObjects)
    {
        if (MeasureHandle* start = GetStartHandle())
            start->Traverse(visitor);
        if (MeasureHandle* end = GetEndHandle())
            end->Traverse(visitor);
        if (MeasureAnnotation* label = GetAnnotation())
            label->Traverse(visitor);
    }
    return passes;
}

void Measure::CopyObjectProperties(const Object& other)
{
    Object::CopyObjectProperties(other);
    const auto* source = dynamic_cast<const Measure*>(&other);
    // The object part is copied from any kind of object, the rest only from another measure;
    // copying from itself stops here.
    if (!source || other.GetKind() != Kind::Measure || source == this)
        return;
    // The type is overwritten as well: a distance that copies from an angle becomes an angle.
    type = source->type;
    if (MeasureHandle* start = GetStartHandle(); start && source->GetStartHandle())
        start->CopyObjectProperties(*source->GetStartHandle());
    if (MeasureHandle* end = GetEndHandle(); end && source->GetEndHandle())
        end->CopyObjectProperties(*source->GetEndHandle());
    Precision.Set(source->Precision.Get(), false);
    if (MeasureAnnotation* label = GetAnnotation(); label && source->GetAnnotation())
        label->CopyObjectProperties(*source->GetAnnotation());
}

Extent Measure::GetExtent(std::int32_t, const Matrix4f& matrix, std::int32_t, std::uint32_t,
                          const Model::Plots::PlotStyle*, const TextMetrics*) const
{
    Extent extent;
    if (type == Angle)
        extent.Include(Matrix4f::TransformPoint(matrix * Transformation.Get(), Vector3f(0.0f, 0.0f, 0.0f)));
    return extent;
}

void ProjectVisitor::VisitMeasure(Measure* measure)
{
    // Passes a measure on as a plain object, so a visitor that only handles objects still receives
    // it.
    VisitObject(measure);
}

} // namespace Model::Base
