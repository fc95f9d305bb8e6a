/*
 * Keeps a text label in step with its host object and works out its turn, edits and box in the
 * three plot views. Layer and placement are copied from the host on attaching, and later when a
 * host change passes HostReference::OnNodeNotified and reaches OnNodeNotification. The label's own
 * state is its visibility and three plot adjustments, which the stream and tree methods store.
 * GetExtent chains host origin, turn, adjustment and offset into one matrix for GetLabelExtent,
 * and Transform solves the same chain for a new adjustment.
 */
#include "Model/Base/Objects/Annotation.h"

#include "Core/IO/StreamWriter.h"
#include "Model/Base/Settings/Layer.h"
#include "Model/Base/Objects/MotionSource.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Base/Objects/TextMetrics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Model::Base
{

using Core::Types::String;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

namespace
{

constexpr float FullTurn = 6.2831855f;
constexpr float QuarterTurn = 1.5707964f;
constexpr float HalfTurn = 3.1415927f;

// The plot targets follow the order of the views, so target - TargetPlotTop is the view: 3 - 2 =
// 1, the front view. Methods here convert in both directions by this rule.
bool IsPlotTarget(std::int32_t target)
{
    return target == Object::TargetPlotTop || target == Object::TargetPlotFront || target == Object::TargetPlotSection;
}

Vector3f OriginOf(const Matrix4f& m)
{
    return Vector3f(m[12], m[13], m[14]);
}

// The angle of atan2(d, e) (less the shift) brought into [0, 2pi).
float TurnAngle(float d, float e, float shift)
{
    float angle = std::atan2(d, e) - shift;
    // One added turn is enough: atan2 gives at least -pi and the largest shift used is a quarter
    // turn, so the angle is never below -3/2 pi. For d = -1, e = 0 and no shift, -pi/2 becomes 3/2
    // pi.
    if (angle < 0.0f)
        angle += FullTurn;
    return angle;
}

// Indexed by view, so the order must stay that of the plot targets.
const char16_t* const PlotKeys[] = {u"PlotTopTransformation", u"PlotFrontTransformation", u"PlotSectionTransformation"};

// A null prefix counts as empty. The prefix "Label" with the first plot key gives
// "LabelPlotTopTransformation".
String PrefixedKey(const String& prefix, const char16_t* key)
{
    String joined = prefix.IsNotNull() ? prefix : String(u"");
    joined += key;
    return joined;
}

} // namespace

// Only the plain pointer is set here; the Host reference, through which host changes arrive, is
// first pointed at the host in Attach.
Annotation::Annotation(Object* host, float labelDistance, bool placementFlag, std::int32_t typeId)
    : Object(Kind::Registrant, true, host ? host->GetDocument() : nullptr, typeId), host(host),
      labelDistance(labelDistance), placementFlag(placementFlag)
{
}

// The Host reference lets go of the host when it goes (before the Object part).
Annotation::~Annotation() = default;

void Annotation::Attach(DocumentNode* parent, bool undoRedo, bool silent)
{
    // The label takes its host's layer and placement before it joins the tree, so that whoever hears it arrive
    // (code 1 and its GeometryChanged) finds it in place already, and the three settings cost no walks of their
    // own up the tree. A label that stays attached (silent) is only pointed at its host again.
    if (!silent && !IsAttached() && host)
    {
        // Nobody hears a label outside the tree, so the two references are set without announcing them.
        Host.SetWhileDetached(host);
        Layer.SetWhileDetached(host->Layer.Get());
        Transformation.SetWithoutUndo(host->Transformation.Get());
        Object::Attach(parent, undoRedo, silent);
        return;
    }
    // Left for this path are a silent attach, a label already attached and a label without a host.
    Object::Attach(parent, undoRedo, silent);
    Host.Set(host, false);
    // A silent attach keeps the layer and placement the label already has.
    if (silent || !host)
        return;
    Layer.Set(host->Layer.Get(), false);
    Transformation.SetWithoutUndo(host->Transformation.Get());
}

void Annotation::Notify(const Change& change)
{
    Object::Notify(change);
    // The repeated call carries another code, so it does not come back into this branch.
    if (change.code == VisibleId && IsAttached())
        Notify(change.WithCode(DrawingChanged));
}

void Annotation::HostReference::OnNodeNotified(DocumentNode* source, const Change& change)
{
    const std::int32_t type = source ? source->GetTypeId() : 0;
    // What is not let through here never reaches OnNodeNotification by way of Host. A label that
    // is to follow a further host property needs its code added in both places.
    if (change.FiresTriggers() || change.code == LayerId || change.code == TransformationId ||
        type == MotionSource::MotionFixtureTypeId || type == Model::Base::Layer::TypeId)
        DocumentNodeReferenceProperty<Object>::OnNodeNotified(source, change);
}

void Annotation::OnNodeNotification(DocumentNode* source, const Change& change)
{
    if (source != nullptr && source == Host.Get())
    {
        if (change.code == LayerId)
            Layer.Set(Host.Get()->Layer.Get(), false);
        else if (change.code == TransformationId)
            Transformation.SetWithoutUndo(Host.Get()->Transformation.Get());
    }
    // The base runs for every source, and after the copy, so it already sees the host's new layer
    // or placement.
    Object::OnNodeNotification(source, change);
}

// The layout must match ReadStreamFields read for read. Layer and Transformation are left out
// because the host supplies them again on attaching.
bool Annotation::WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const
{
    // A file of version 2020000002 gets no visibility byte, one of version 2020000003 does.
    if (context.GetFileVersion() > LastVersionWithoutVisible)
        writer.WriteUInt8(Visible.Get() ? 1 : 0);
    WriteStreamMatrix(writer, PlotTopTransformation.Get());
    WriteStreamMatrix(writer, PlotFrontTransformation.Get());
    WriteStreamMatrix(writer, PlotSectionTransformation.Get());
    return !writer.HasFailed();
}

void Annotation::ReadStreamFields(Annotation& annotation, Core::IO::StreamingContext& context,
                                  Core::IO::StreamReader& reader)
{
    if (context.GetFileVersion() > LastVersionWithoutVisible)
    {
        const std::uint8_t visible = reader.ReadUInt8();
        if (!reader.HasFailed())
            *annotation.Visible.GetValuePointer() = visible != 0;
    }
    // All three are read before the first is stored, so a stream that ends early leaves the
    // adjustments untouched, though Visible may have been set by then.
    const Matrix4f top = ReadStreamMatrix(reader);
    const Matrix4f front = ReadStreamMatrix(reader);
    const Matrix4f section = ReadStreamMatrix(reader);
    if (reader.HasFailed())
        return;
    *annotation.PlotTopTransformation.GetValuePointer() = top;
    *annotation.PlotFrontTransformation.GetValuePointer() = front;
    *annotation.PlotSectionTransformation.GetValuePointer() = section;
}

bool Annotation::WritePlotTransformationsTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* hostElement,
                                              const String& prefix) const
{
    if (!hostElement)
        return false;
    // Stops at the first key that cannot be added; keys added before it stay in the element.
    for (std::int32_t view = 0; view < 3; ++view)
    {
        if (!hostElement->AddMatrix4f(context, PrefixedKey(prefix, PlotKeys[view]),
                                      GetPlotTransformation(TargetPlotTop + view)->Get()))
            return false;
    }
    return true;
}

void Annotation::ReadPlotTransformationsTree(Core::IO::StreamingContext& context,
                                             const Core::IO::BlockTree* hostElement, const String& prefix)
{
    for (std::int32_t view = 0; view < 3; ++view)
    {
        const std::int32_t target = TargetPlotTop + view;
        // Each view ends with a value from the file, from the host or, without a host, the
        // identity. The host's own adjustments must therefore be read first, or a missing key
        // would copy outdated ones.
        Matrix4f* stored = GetPlotTransformation(target)->GetValuePointer();
        if (hostElement && hostElement->GetMatrix4f(context, PrefixedKey(prefix, PlotKeys[view]), *stored))
            continue;
        *stored = host ? host->GetPlotTransformation(target)->Get() : Matrix4f::Identity;
    }
}

bool Annotation::Accept(ProjectVisitor& visitor)
{
    if (!visitor.PassesFilter(this))
        return false;
    visitor.VisitAnnotation(this);
    return true;
}

void Annotation::CopyObjectProperties(const Object& other)
{
    CopyLabelValues(other, false);
}

void Annotation::CopyLabelValues(const Object& other, bool record)
{
    CopyObjectValues(other, record);
    // Any object may be passed in; one that is not a label has no visibility to give, and just the
    // object values are copied.
    if (const auto* label = dynamic_cast<const Annotation*>(&other))
        Visible.Set(label->Visible.Get(), record);
}

void Annotation::GetOperationsMask(OperationsMask& mask) const
{
    // Object fills a copy, so that operations it offers outside the range below do not reach the
    // caller's mask.
    OperationsMask offered = mask;
    Object::GetOperationsMask(offered);
    for (int byte = OperationsMask::TransformSelection; byte <= OperationsMask::ResetPlotTransformation + 1; ++byte)
    {
        if (offered.IsSet(byte))
            mask.Set(byte);
    }
    mask.Set(OperationsMask::AnyObject);
    const std::int32_t view = mask.viewKind;
    // A comparison of raw bytes, without tolerance: even 0.0 against -0.0 counts as a difference.
    if (host && IsPlotTarget(view) &&
        std::memcmp(&GetPlotTransformation(view)->Get(), &host->GetPlotTransformation(view)->Get(), sizeof(Matrix4f)) !=
            0)
        mask.Set(OperationsMask::ResetPlotTransformation);
}

// The new adjustment P' is chosen so that Tr(o) x L x P' equals M x Tr(o) x L x P, which makes the
// matrix act on the label where it stands, not about its own origin. With L and P the identity, o
// = (5, 0, 0) and M a quarter turn from x to y, the label's origin moves by (-5, 5, 0) to (0, 5,
// 0), just where M takes o.
void Annotation::Transform(std::int32_t target, const Matrix4f& matrix, std::int32_t mode, bool record)
{
    if (!IsPlotTarget(target))
        return;
    if (mode != ModeApply)
    {
        Object::Transform(target, matrix, mode, record);
        return;
    }
    Matrix4f inverse = GetLabelTransformation(target - TargetPlotTop);
    // Copied before Invert overwrites the matrix in place; both forms are needed in the product.
    const Matrix4f turn = inverse;
    if (inverse.Determinant() == 0.0f || !inverse.Invert())
        return;
    const Vector3f origin = OriginOf(Transformation.Get());
    DocumentProperty<Matrix4f>* plot = GetPlotTransformation(target);
    const Matrix4f result =
        inverse * Matrix4f::Translation(-origin) * matrix * Matrix4f::Translation(origin) * turn * plot->Get();
    plot->Set(result, record);
}

void Annotation::ResetTransformation(std::int32_t target, bool record)
{
    if (!IsPlotTarget(target))
        return;
    // Without a host there is no adjustment to return to, so Object's own reset applies.
    if (!host)
    {
        Object::ResetTransformation(target, record);
        return;
    }
    GetPlotTransformation(target)->Set(Matrix4f::ClearRotation(host->GetPlotTransformation(target)->Get()), record);
}

Vector3f Annotation::GetLabelOffset(const Model::Plots::PlotStyle*) const
{
    return Vector3f(0.0f, 0.0f, 0.0f);
}

Matrix4f Annotation::GetLabelTransformation(std::int32_t view) const
{
    // Read from the host itself, so the turn does not depend on the label's copy being up to date.
    const Matrix4f& h = host ? host->Transformation.Get() : Transformation.Get();
    switch (view)
    {
    case PlotViewTop:
        return h[2] == 0.0f ? Matrix4f::Identity : Matrix4f::RotationY(-TurnAngle(h[2], h[0], 0.0f));
    case PlotViewFront:
        return h[4] == 0.0f ? Matrix4f::Identity : Matrix4f::RotationZ(-TurnAngle(h[4], h[5], 0.0f));
    case PlotViewSection:
        // The quarter turn is taken off because an unturned host has h[5] = 1 and h[6] = 0, for
        // which atan2 gives pi/2; less the shift that is 0, and the label is not turned.
        return h[5] == 0.0f ? Matrix4f::Identity : Matrix4f::RotationX(-TurnAngle(h[5], h[6], QuarterTurn));
    default:
        return Matrix4f::Identity;
    }
}

Matrix4f Annotation::GetLabelPlacement(std::int32_t view) const
{
    return GetLabelTransformation(view);
}

Extent Annotation::GetExtent(std::int32_t view, const Matrix4f& matrix, std::int32_t mode, std::uint32_t options,
                             const Model::Plots::PlotStyle* plotStyle, const TextMetrics* textMetrics) const
{
    // The range check also protects the index into planes below.
    if (!Visible.Get() || mode != ModePlot || view < PlotViewTop || view > PlotViewSection)
        return Extent();
    // Built once, on the first call that gets this far, and indexed by view.
    static const Matrix4f planes[] = {Matrix4f::RotationX(QuarterTurn), Matrix4f::RotationX(HalfTurn),
                                      Matrix4f::RotationX(HalfTurn) * Matrix4f::RotationY(QuarterTurn)};
    // Translations are worked into the columns, and turns that are the identity (most labels') left out.
    Matrix4f label = Matrix4f::Translated(matrix, OriginOf(host ? host->Transformation.Get() : Transformation.Get()));
    if (const Matrix4f turn = GetLabelTransformation(view); !turn.IsIdentity())
        label = label * turn;
    if (const Matrix4f& adjustment = GetPlotTransformation(TargetPlotTop + view)->Get();
        !adjustment.IsIdentity())
        label = label * adjustment;
    // The offset is multiplied in last and so is measured along the label's own axes, after the
    // plane has been turned into the view.
    label = Matrix4f::Translated(label * planes[view], GetLabelOffset(plotStyle));
    // The label matrix already contains matrix, which is passed beside it.
    return GetLabelExtent(view, matrix, ModePlot, options, plotStyle, textMetrics, label);
}

Vector2f Annotation::MeasureBoxLabel(const TextMetrics& metrics, const String& text, float height) const
{
    const float width = metrics.MeasureText(text).x;
    return Vector2f(2.0f * horizontalMargin * height + width * height, 2.0f * verticalMargin * height + height);
}

Vector2f Annotation::MeasureRoundedLabel(const TextMetrics& metrics, const String& text, float height) const
{
    const float width = metrics.MeasureText(text).x;
    const float boxHeight = 2.0f * verticalMargin * height + height;
    // The minimum keeps a very short text from giving a box much narrower than high. At height 2
    // the box is 2.44 high; a text of width 0.1 needs 1.464 + 0.2 = 1.664, so 0.8 x 2.44 = 1.952
    // is used.
    return Vector2f(std::max(0.6f * boxHeight + width * height, 0.8f * boxHeight), boxHeight);
}

Vector2f Annotation::MeasureSquareLabel(const TextMetrics& metrics, const String& text, float height) const
{
    const float width = metrics.MeasureText(text).x;
    // The horizontal margin serves both directions. At height 2 a text of width 0.5 is narrower
    // than it is high, so the side is 0.92 + 2 = 2.92.
    const float side = 2.0f * horizontalMargin * height + std::max(height, width * height);
    return Vector2f(side, side);
}

// Treats a label like any other object by passing it on to VisitObject.
void ProjectVisitor::VisitAnnotation(Annotation* annotation)
{
    VisitObject(annotation);
}

} // namespace Model::Base
