/*
 * Supplies the behaviour objects share: announcing changes, copying, transforming and following a
 * motion fixture. A changed property arrives in Notify, which announces the wider effects such as
 * changed geometry or light obstruction; a change in a followed fixture or in the layer arrives in
 * OnNodeNotification. Both lead to DeriveMotionTransformation when motion is concerned. After
 * loading, ResolveMotionFixtureReference turns the stored identifier into a reference, and setting
 * that reference starts the same path. The placement and the three plot adjustments stay separate
 * properties and are combined only in GetPlotViewTransformation, whose order of factors Transform
 * depends on.
 */
#include "Model/Base/Objects/Object.h"

#include "Core/Log.h"
#include "Core/Types/Expression.h"
#include "Model/Base/Library/FilterSet.h"
#include "Model/Base/Objects/MotionSource.h"
#include "Model/Base/Document/ProjectServices.h"
#include "Model/Base/Document/ProjectVisitor.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace Model::Base
{

using Core::Types::String;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

namespace
{

// Matrices here act on column points: the translation sits in elements 12 to 14, and in a product
// the right factor is applied first.
Vector3f OriginOf(const Matrix4f& m)
{
    return Vector3f(m[12], m[13], m[14]);
}

Matrix4f WithoutTranslation(const Matrix4f& m)
{
    Matrix4f result = m;
    result[12] = 0.0f;
    result[13] = 0.0f;
    result[14] = 0.0f;
    return result;
}

bool IsPlotTarget(std::int32_t target)
{
    // These are exactly the targets for which GetPlotTransformation returns a property, which lets
    // ResetTransformation use its result untested.
    return target == Object::TargetPlotTop || target == Object::TargetPlotFront || target == Object::TargetPlotSection;
}

// The next link of a motion chain: the motion fixture the object follows, when it is one.
const Object* FollowedMotionFixture(const Object* object)
{
    const Object* fixture = object->MotionFixture.Get();
    return fixture && fixture->AsMotionSource() ? fixture : nullptr;
}

// Whether the chain that starts at the fixture never ends: it comes back to the fixture or to any link after it
// (a fixture that follows itself included). Two walkers, one twice as fast: they meet exactly when the chain
// loops, without any memory of the links passed.
bool ChainLoops(const Object* fixture)
{
    const Object* slow = fixture;
    const Object* fast = fixture;
    for (;;)
    {
        fast = FollowedMotionFixture(fast);
        if (!fast)
            return false;
        fast = FollowedMotionFixture(fast);
        if (!fast)
            return false;
        slow = FollowedMotionFixture(slow);
        // Compared only after both have moved, since they start on the same link. For A following
        // B and B following A, the first round leaves fast on A and slow on B, the second brings
        // both to A. The slow walker needs no null test, as it only treads links the fast one has
        // passed.
        if (slow == fast)
            return true;
    }
}

} // namespace

Object::Object(Kind kind, bool plotEditable, Document* document, std::int32_t typeId)
    : Selectable(ObjectKind, document, typeId), kind(kind), plotEditable(plotEditable)
{
}

Object::~Object() = default;

const char16_t* Object::GetKindText(Kind kind)
{
    switch (kind)
    {
    case Kind::Registrant:
        // Registrant is spelled out by hand; each entry of the included list expands to one more
        // case, its title joined to the prefix as a string literal. A kind in neither gives null.
        return u"+ Registrant";
#define SHOWDECK_STORED_OBJECT(Namespace, Name, Code, Words, Title, Forms)                                        \
    case Kind::Name:                                                                                              \
        return u"+ " Title;
#include "Model/Base/Document/StoredClasses.inc"
    }
    return nullptr;
}

void Object::Notify(const Change& change)
{
    // Announced without asking whether the object is attached, because leaving the document
    // changes the drawing and the light as much as entering it.
    if (change.code == NotifyCode::AttachedOrDetached)
    {
        Notify(change.WithCode(GeometryChanged));
        if (AffectsLight.Get() && !Hidden.Get())
            Notify(change.WithCode(LightObstructionChanged));
    }
    // The motion is derived before the change of fixture is passed on, so listeners told of the
    // new fixture already find the matching motion.
    if (change.code == MotionFixtureId && IsAttached())
        DeriveMotionTransformation(false);
    Selectable::Notify(change);
    if (!IsAttached())
        return;
    const bool visibleObstruction = AffectsLight.Get() && !Hidden.Get();
    // The codes announced below have no case of their own here, so the nested calls to Notify end
    // after one level.
    switch (change.code)
    {
    case LayerId:
    case PlotTopTransformationId:
    case PlotFrontTransformationId:
    case PlotSectionTransformationId:
        Notify(change.WithCode(GeometryChanged));
        break;
    case HiddenId:
        Notify(change.WithCode(GeometryChanged));
        // Hidden is not consulted: hiding and showing both change what blocks the light. In the
        // next case a hidden object blocks nothing either way, so there Hidden decides.
        if (AffectsLight.Get())
            Notify(change.WithCode(LightObstructionChanged));
        break;
    case AffectsLightId:
        if (!Hidden.Get())
            Notify(change.WithCode(LightObstructionChanged));
        break;
    case TransformationId:
        Notify(change.WithCode(GeometryChanged));
        if (visibleObstruction)
            Notify(change.WithCode(LightObstructionChanged));
        break;
    case MotionTransformationId:
        if (visibleObstruction)
            Notify(change.WithCode(LightObstructionChanged));
        break;
    case UnitId:
        Notify(change.WithCode(DrawingChanged));
        break;
    default:
        break;
    }
}

void Object::OnNodeNotification(DocumentNode* source, const Change& change)
{
    Selectable::OnNodeNotification(source, change);
    if (!IsAttached() || !source)
        return;
    if (source->GetTypeId() == MotionSource::MotionFixtureTypeId)
    {
        // A follower's motion depends on the fixture's inherited motion and on its live one, so
        // either change derives it again; the fixture's other changes are of no concern.
        if (change.code == MotionTransformationId || change.code == MotionSource::LiveTransformationChangedCode)
            DeriveMotionTransformation(true);
        return;
    }
    if (source->GetTypeId() != Model::Base::Layer::TypeId)
        return;
    if (change.code == Model::Base::Layer::ScreenColorId)
        Notify(change.WithCode(GeometryChanged));
    else if (change.code >= Model::Base::Layer::PaperWeightId && change.code <= Model::Base::Layer::PaperPriorityId)
        Notify(change.WithCode(DrawingChanged));
}

Selectable* Object::Clone(Document*) const
{
    return nullptr;
}

void Object::AppendDescription(const String& source, std::int32_t depth) const
{
    String line(u"");
    for (std::int32_t i = 0; i < depth; ++i)
        line += u" ";
    line += GetKindText(kind);
    Core::Log(Core::LogDump, source, line);
}

bool Object::IsSupportedByVersion(const Core::IO::StreamingContext&) const
{
    return true;
}

bool Object::Accept(ProjectVisitor& visitor)
{
    if (!visitor.PassesFilter(this))
        return false;
    visitor.VisitObject(this);
    return true;
}

void Object::CopyObjectProperties(const Object& other)
{
    CopyObjectValues(other, false);
}

void Object::CopyObjectValues(const Object& other, bool record)
{
    // With record the values can be undone, without it they are set silently in that respect; the
    // choice applies to every property below.
    AuxiliaryText.Set(other.AuxiliaryText.Get(), record);
    Transformation.Set(other.Transformation.Get(), record);
    PlotTopTransformation.Set(other.PlotTopTransformation.Get(), record);
    PlotSectionTransformation.Set(other.PlotSectionTransformation.Get(), record);
    PlotFrontTransformation.Set(other.PlotFrontTransformation.Get(), record);
    ProjectServices* project = ProjectServices::Of(this);
    // When either object is outside a project, layer and motion are left as they are and only the
    // plain values are copied.
    if (project && ProjectServices::Of(&other))
    {
        if (GetDocument() == other.GetDocument())
        {
            Layer.Set(other.Layer.Get(), record);
            MotionFixture.Set(other.MotionFixture.Get(), record);
            // Notify derives the motion only for an attached object, so the current values are
            // copied as well; an object not yet attached would otherwise keep its old motion.
            MotionTransformation.Set(other.MotionTransformation.Get(), record);
            LiveMotionTransformation.Set(other.LiveMotionTransformation.Get(), record);
        }
        else
        {
            // The motion does not cross projects; the layer goes by identifier.
            const Model::Base::Layer* source = other.Layer.Get();
            Model::Base::Layer* layer = source ? project->FindLayer(source->GetIdentifier()) : nullptr;
            // When the source has no layer, or the target project has none with that identifier,
            // the object goes to the layer currently drawn on.
            Layer.Set(layer ? layer : project->GetCurrentDrawingLayer(), record);
        }
    }
    IncludeInScenes.Set(other.IncludeInScenes.Get(), record);
    Hidden.Set(other.Hidden.Get(), record);
    AffectsLight.Set(other.AffectsLight.Get(), record);
    Unit.Set(other.Unit.Get(), record);
    Note.Set(other.Note.Get(), record);
}

void Object::CopyProperties(const Object& other)
{
    CopyObjectProperties(other);
}

bool Object::IsInFilterSet(const std::function<bool(const Model::Base::Layer&)>& containsLayer) const
{
    const Model::Base::Layer* layer = Layer.Get();
    // An object without a layer, or an empty function, passes the filter.
    return !layer || !containsLayer || containsLayer(*layer);
}

bool Object::IsInFilterSet(const FilterSet& set) const
{
    return IsInFilterSet([&set](const Model::Base::Layer& layer) { return set.ContainsItem(layer); });
}

void Object::GetOperationsMask(OperationsMask& mask) const
{
    const std::int32_t view = mask.viewKind;
    const bool plotView =
        view == OperationsMask::ViewTop || view == OperationsMask::ViewFront || view == OperationsMask::ViewSection;
    // Entries are only ever set, never cleared, so one mask can be handed from object to object
    // and gathers what holds for any of them.
    for (int byte : {14, 26, 28})
        mask.Set(byte);
    if (const Model::Base::Layer* layer = Layer.Get())
    {
        mask.Set(0);
        if (layer->Locked.Get())
        {
            for (int byte : {17, 19, 27, 29, 55, 57, 59, 75, 77})
                mask.Set(byte);
        }
    }
    // A Registrant in the 3D view gets neither entry here; MeasureHandle::GetOperationsMask adds
    // the first of them itself.
    if (!(kind == Kind::Registrant && view == OperationsMask::View3D))
    {
        mask.Set(54);
        mask.Set(56);
    }
    if (!plotEditable && plotView)
    {
        for (int byte : {55, 57, 59})
            mask.Set(byte);
    }
    // The view kind is passed as a plot target, and GetPlotTransformation returns null for a value
    // it does not know. The three plot view kinds therefore have to equal the three plot targets.
    if (plotView && !(GetPlotTransformation(view)->Get() == Matrix4f::Identity))
        mask.Set(58);
    for (int byte : {66, 72, 74, 76})
        mask.Set(byte);
    // These kinds leave before the comparison, so their rotation neither sets the recorded
    // orientation nor conflicts with it.
    switch (kind)
    {
    case Kind::Camera:
    case Kind::Registrant:
    case Kind::Symbol:
    case Kind::Smoke:
    case Kind::ReportItem:
    case Kind::FocusPlane:
    case Kind::ReflectionPlane:
        return;
    default:
        break;
    }
    const Matrix4f rotation = WithoutTranslation(Transformation.Get());
    // The first object records its rotation; a later one that differs sets the next entry, after
    // which no more are compared. The comparison is by bytes, so even 0.0 and -0.0 count as
    // different. The translation was removed so that position plays no part.
    if (!mask.IsSet(OperationsMask::OrientationRecorded))
    {
        mask.orientation = rotation;
        mask.Set(OperationsMask::OrientationRecorded);
    }
    else if (!mask.IsSet(OperationsMask::OrientationRecorded + 1) &&
             std::memcmp(&rotation, &mask.orientation, sizeof rotation) != 0)
    {
        mask.Set(OperationsMask::OrientationRecorded + 1);
    }
}

void Object::SetPatch(Universe*, std::uint16_t) {}

void Object::Unpatch() {}

DocumentProperty<Matrix4f>* Object::GetPlotTransformation(std::int32_t target)
{
    switch (target)
    {
    case TargetPlotTop:
        return &PlotTopTransformation;
    case TargetPlotFront:
        return &PlotFrontTransformation;
    case TargetPlotSection:
        return &PlotSectionTransformation;
    default:
        return nullptr;
    }
}

const DocumentProperty<Matrix4f>* Object::GetPlotTransformation(std::int32_t target) const
{
    // Lets the const form share the switch above; nothing is written, and the result is const
    // again.
    return const_cast<Object*>(this)->GetPlotTransformation(target);
}

void Object::Transform(std::int32_t target, const Matrix4f& matrix, std::int32_t mode, bool record)
{
    if (mode < ModeApply || mode > ModeDisplaceOrigin)
        return;
    const Matrix4f placement = Transformation.Get();
    const Vector3f origin = OriginOf(placement);
    if (target == TargetWorld)
    {
        // Take a quarter turn about the z axis and an object at (1, 0, 0). ModeApply carries it to
        // (0, 1, 0) and turns it; ModeAboutOrigin turns it where it stands; ModeDisplaceOrigin
        // moves it by (-1, 1, 0) to (0, 1, 0) and keeps its orientation.
        Matrix4f result;
        if (mode == ModeApply)
            result = matrix * placement;
        else if (mode == ModeAboutOrigin)
            result = Matrix4f::Translation(origin) * matrix * Matrix4f::Translation(-origin) * placement;
        else
            result = Matrix4f::Translation(Matrix4f::TransformPoint(matrix, origin) - origin) * placement;
        Transformation.Set(result, record);
        return;
    }
    DocumentProperty<Matrix4f>* plot = GetPlotTransformation(target);
    if (!plot)
        return;
    const Matrix4f adjustment = plot->Get();
    Matrix4f result;
    if (mode == ModeApply)
    {
        // The drawn placement is T(origin) * adjustment * rotation. To put the matrix in front of
        // all that while changing only the adjustment, it is wrapped in the move back from the
        // origin and the move to it, which cancels the outer T(origin).
        result = Matrix4f::Translation(-origin) * matrix * Matrix4f::Translation(origin) * adjustment;
    }
    else if (mode == ModeAboutOrigin)
    {
        // On the right of the adjustment the matrix acts first, about the object's own origin, so
        // a turn leaves the drawn position where the adjustment put it.
        result = adjustment * matrix;
    }
    else
    {
        // The point displaced is the drawn origin, not the placed one. With origin and adjustment
        // both at (1, 0, 0) it is (2, 0, 0); a quarter turn about z takes it to (0, 2, 0), so the
        // adjustment moves by (-2, 2, 0) to (-1, 2, 0).
        const Vector3f moved = origin + OriginOf(adjustment);
        result = Matrix4f::Translation(Matrix4f::TransformPoint(matrix, moved) - moved) * adjustment;
    }
    plot->Set(result, record);
}

void Object::ResetTransformation(std::int32_t target, bool record)
{
    // Only plot adjustments can be reset; for the world target, or an unknown one, nothing happens
    // and the placement stays.
    if (IsPlotTarget(target))
        GetPlotTransformation(target)->Set(Matrix4f::Identity, record);
}

void Object::TransformMaterialMapping(const Matrix4f&, bool) {}

void Object::SetMaterialMappingTransformation(const Matrix4f&, bool) {}

void Object::ResetMaterialMappingTransformation(bool) {}

Core::Types::Composite::Extent Object::GetExtent(std::int32_t, const Matrix4f&, std::int32_t, std::uint32_t,
                                                 const Model::Plots::PlotStyle*, const TextMetrics*) const
{
    return Core::Types::Composite::Extent();
}

Core::Types::Composite::Extent Object::GetMaterialMappingExtent(std::int32_t, const Matrix4f&, std::int32_t,
                                                                std::uint32_t, const Model::Plots::PlotStyle*,
                                                                const TextMetrics*) const
{
    return Core::Types::Composite::Extent();
}

void Object::EmitEdges(EdgeSink&, const Matrix4f&) const {}

Selectable* Object::FinishLoad(Core::IO::StreamingContext&)
{
    return this;
}

bool Object::ResolveMotionFixtureReference()
{
    if (pendingMotionFixtureIdentifier.IsNil())
        return true;
    const Core::Types::Uuid identifier = pendingMotionFixtureIdentifier;
    // Cleared before the lookup, so each identifier is tried once: after a false result a second
    // call finds nothing pending and returns true.
    pendingMotionFixtureIdentifier = Core::Types::Uuid::Nil();
    const ProjectServices* project = ProjectServices::Of(this);
    auto* fixture = dynamic_cast<Object*>(project ? project->FindSelectable(identifier) : nullptr);
    if (!fixture || !fixture->AsMotionSource())
        return false;
    // Setting the reference reaches Notify, which derives the motion if the object is attached.
    MotionFixture.Set(fixture, false);
    return true;
}

const MotionSource* Object::GetMotionSource() const
{
    const Object* fixture = MotionFixture.Get();
    return fixture ? fixture->AsMotionSource() : nullptr;
}

const MotionSource* Object::AsMotionSource() const
{
    // MotionSource is no base of Object, so this casts across to it and succeeds only when the
    // object's full class implements both.
    return dynamic_cast<const MotionSource*>(this);
}

void Object::DeriveMotionTransformation(bool keepOnLoop)
{
    const Object* fixture = FollowedMotionFixture(this);
    if (!fixture)
    {
        MotionTransformation.SetWithoutUndo(Matrix4f::Identity);
        return;
    }
    // In a loop no product would ever settle, since each new motion would be announced to the next
    // follower and come back. When the reference itself changed, the motion falls back to the
    // identity; the followers told of that arrive with keepOnLoop set and leave their motion
    // alone, which ends the round.
    if (ChainLoops(fixture))
    {
        if (!keepOnLoop)
            MotionTransformation.SetWithoutUndo(Matrix4f::Identity);
        return;
    }
    // Stored straight from the fixture's ready product when it keeps one: one fixture change reaches every
    // follower, and this runs once a follower.
    const MotionSource* source = fixture->AsMotionSource();
    if (const Matrix4f* ready = source->GetFollowerMotion())
        MotionTransformation.SetWithoutUndo(*ready);
    else
        MotionTransformation.SetWithoutUndo(fixture->MotionTransformation.Get() * source->GetLiveTransformation());
}

Matrix4f Object::GetPlotViewTransformation(std::int32_t view, std::int32_t mode, bool applyPlot) const
{
    const Matrix4f& placement = Transformation.Get();
    if (mode != ModePlot || !applyPlot)
        return placement;
    const DocumentProperty<Matrix4f>* plot = nullptr;
    if (view == PlotViewTop)
        plot = &PlotTopTransformation;
    else if (view == PlotViewFront)
        plot = &PlotFrontTransformation;
    else if (view == PlotViewSection)
        plot = &PlotSectionTransformation;
    if (!plot)
        return placement;
    // The adjustment sits between the object's rotation and its position, so it acts about the
    // object's origin: an object at (3, 0, 0) with an adjustment of (1, 0, 0) is drawn at (4, 0,
    // 0), however it is turned. An identity adjustment gives the placement back.
    return Matrix4f::Translation(OriginOf(placement)) * plot->Get() * WithoutTranslation(placement);
}

float Object::RoundToPrecision(float value, Precisions precision)
{
    const bool imperial = Core::Types::Expression::IsImperial();
    double step;
    if (precision == DecimeterOrFoot)
        step = imperial ? 0.3048 : 0.1;
    else if (precision == CentimeterOrInch)
        step = imperial ? 0.0254 : 0.01;
    else
        return value;
    // The cast below cuts towards zero, so half a step is added away from zero, by the sign of the
    // value. At a step of 0.01, -0.256 becomes -26.1 steps, is cut to -26 and yields -0.26; at a
    // step of 0.3048, 1.0 becomes 3.78, is cut to 3 and yields 0.9144.
    const double half = value < 0.0f ? -0.5 : 0.5;
    const double quotient = (static_cast<double>(value) + half * step) / step;
    // The quotient becomes a 32-bit whole number; a value beyond that range (or not a number) is left as it is.
    if (!(std::fabs(quotient) < 2147483648.0))
        return value;
    const auto steps = static_cast<std::int32_t>(quotient);
    return static_cast<float>(steps * step);
}

} // namespace Model::Base
