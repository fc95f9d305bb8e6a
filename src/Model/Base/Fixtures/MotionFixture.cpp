/*
 * Turns channel values, an axis's pan or a construct's transform into one matrix, AppliedMotion,
 * which other objects follow. The mechanical thread and the construct's callbacks store what they
 * heard under motionLock and call Defer; ApplyDeferred later runs RecomputeAppliedMotion, which
 * picks the formula by Type. Property changes reach the same recompute straight from Notify, and a
 * new AppliedMotion comes back through Notify to refresh followerMotion. The readers write past
 * the properties' announcements, so they end with ResetRealTimeState to rebuild the mechanics.
 * StoredValues fixes one order for cloning, copying, reading and writing.
 */
#include "Model/Base/Fixtures/MotionFixture.h"

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Document/ProjectServices.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/RealTime/Mechanical.h"
#include "Model/RealTime/MechanicalParameters.h"

#include <array>
#include <memory>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::IO::StreamWriter;
using Core::Types::String;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using Model::RealTime::MechanicalParameters;
using Model::RealTime::MechanicalState;

namespace
{

constexpr float DegreesToRadians = 3.1415927f / 180.0f;
// The command kinds the controls drive: generic channels, and the pan of an axis positioned.
constexpr std::uint32_t ChannelKind = 200;
constexpr std::uint32_t AxisPanKind = 10;

// The value over its range; 0 over a range of 0.
float Over(float value, float range)
{
    return range != 0.0f ? value / range : 0.0f;
}

// The matrix is stored column by column, four floats each: column 1, the up axis, starts at
// element 4, and the translation is elements 12 to 14.
Vector3f Column(const Matrix4f& m, int column)
{
    return Vector3f(m[column * 4], m[column * 4 + 1], m[column * 4 + 2]);
}

// All eight corners are transformed, since after a rotation a different corner may be the
// outermost on each axis.
Extent BoxOf(const Matrix4f& m, const Vector3f& low, const Vector3f& high)
{
    Extent extent;
    for (int corner = 0; corner < 8; ++corner)
    {
        // The bits of the corner number choose the sides: corner 5 (binary 101) takes high.x,
        // low.y and high.z.
        const Vector3f p((corner & 1) ? high.x : low.x, (corner & 2) ? high.y : low.y, (corner & 4) ? high.z : low.z);
        extent.Include(Matrix4f::TransformPoint(m, p));
    }
    return extent;
}

// The eight values in the order both stored forms keep them.
template <typename Motion> auto StoredValues(Motion& fixture)
{
    // A template so that const and writable fixtures share one list. The stream has no keys, so a
    // changed order here would assign stored floats to the wrong properties.
    return std::array{&fixture.XRange,  &fixture.YRange,  &fixture.ZRange,     &fixture.XOrigin,
                      &fixture.YOrigin, &fixture.ZOrigin, &fixture.AlphaRange, &fixture.AlphaOrigin};
}
// Paired with StoredValues by index; the two lists must be changed together.
const char16_t* const StoredKeys[] = {u"XRange",  u"YRange",  u"ZRange",     u"XOrigin",
                                      u"YOrigin", u"ZOrigin", u"AlphaRange", u"AlphaOrigin"};

MotionConstructBinding BindingOfPath(const String& path)
{
    // A null path is replaced by an empty string, so a binding that was read does not carry a null
    // one.
    MotionConstructBinding binding;
    binding.path = path.IsNotNull() ? path : String(u"");
    return binding;
}

} // namespace

// followerMotion is built from two properties, so AppliedMotion has to stay declared before it in
// the class.
MotionFixture::MotionFixture(Document* document)
    : Fixture(MotionFixtureKind, false, document, TypeId), broker(ProjectServices::CommunicationManagerOf(this), *this),
      followerMotion(MotionTransformation.Get() * AppliedMotion.Get())
{
}

MotionFixture::~MotionFixture()
{
    // Both callers of Defer, the mechanics and the broker, are let go before the queue they post
    // to is unbound.
    GetMechanicalSimulation().Unregister();
    broker.Disconnect();
    UnbindDeferralQueue();
}

void MotionFixture::Attach(DocumentNode* parent, bool undoRedo, bool silent)
{
    Fixture::Attach(parent, undoRedo, silent);
    if (silent || !IsAttached())
        return;
    // The queue is bound before the broker: a transform reported as soon as the binding is set
    // goes to HandleConstructTransform, which defers.
    ProjectServices* project = ProjectServices::Of(this);
    BindDeferralQueue(project ? project->GetDeferralQueue() : nullptr);
    broker.SetBinding(MotionConstruct.Get());
}

void MotionFixture::Detach(bool undoRedo)
{
    // The construct is left while the fixture is still attached, so that followers get the changed
    // motion before the base detaches it. During a document read the recompute is left out.
    broker.SetBinding(MotionConstructBinding{});
    // The loss is applied here: the queue is left below.
    if (const Document* document = GetDocument(); IsAttached() && !(document && document->IsReading()))
        RecomputeAppliedMotion();
    Fixture::Detach(undoRedo);
    UnbindDeferralQueue();
}

void MotionFixture::Notify(const Change& change)
{
    // Before anybody hears of it: the followers take this product as their motion.
    if (change.code == AppliedMotionId || change.code == MotionTransformationId)
        followerMotion = MotionTransformation.Get() * AppliedMotion.Get();
    // Taken once up front, so that the recompute before the base call and the GeometryChanged
    // after it rest on the same answer.
    const bool attached = IsAttached();
    if (attached)
    {
        if (change.code == MotionConstructId)
        {
            broker.SetBinding(MotionConstruct.Get());
        }
        else if (change.code == AlphaRangeId)
        {
            // AlphaRange also sets the pan's TurnScale, so the mechanics need new parameters as
            // well as a new motion.
            BuildMechanicalParameters();
            RecomputeAppliedMotion();
        }
        else if ((change.code >= XRangeId && change.code <= ZOriginId) || change.code == AlphaOriginId ||
                 change.code == TransformationId)
        {
            // The test above covers ids 0x2 to 0x7 as one range, so the ranges and origins must
            // keep consecutive ids. Transformation belongs here because the motion is built from
            // the placement's axes and position.
            RecomputeAppliedMotion();
        }
    }
    Fixture::Notify(change);
    if (attached && change.code >= XRangeId && change.code <= AlphaOriginId)
        Notify(change.WithCode(GeometryChanged));
}

Selectable* MotionFixture::Clone(Document* target) const
{
    // Values go straight into the property storage, so the copy announces nothing while it is
    // filled. The applied mechanical state and the construct's transform are not carried over
    // here.
    auto copy = std::make_unique<MotionFixture>(target);
    copy->CopyObjectProperties(*this);
    copy->Type = Type;
    *copy->MotionConstruct.GetValuePointer() = MotionConstruct.Get();
    const auto from = StoredValues(*this);
    const auto to = StoredValues(*copy);
    for (std::size_t i = 0; i < from.size(); ++i)
        *to[i]->GetValuePointer() = from[i]->Get();
    // Ownership passes to the caller; until here the unique_ptr frees the copy if a step throws.
    return copy.release();
}

bool MotionFixture::Accept(ProjectVisitor& visitor)
{
    if (!visitor.PassesFilter(this))
        return false;
    visitor.VisitMotionFixture(this);
    return true;
}

void MotionFixture::CopyProperties(const Object& other)
{
    Fixture::CopyProperties(other);
    // Another kind of fixture gives just the base part copied above.
    const auto* source = dynamic_cast<const MotionFixture*>(&other);
    if (!source)
        return;
    MotionConstruct.Set(source->MotionConstruct.Get(), false);
    const auto from = StoredValues(*source);
    const auto to = StoredValues(*this);
    for (std::size_t i = 0; i < from.size(); ++i)
        to[i]->Set(from[i]->Get(), false);
}

void MotionFixture::GetOperationsMask(OperationsMask& mask) const
{
    Fixture::GetOperationsMask(mask);
    bool followed = false;
    // The callback ignores which object is linked; a single link is enough to count as followed.
    EnumerateLinks([&](DocumentNode*, std::uint32_t) { followed = true; });
    if (!followed)
        return;
    mask.Set(OperationsMask::SelectMotionControlled);
    // The bit one above an operation forbids it, so these two rule out placing and deleting.
    mask.Set(OperationsMask::PlacementMode + 1);
    mask.Set(OperationsMask::DeleteSelection + 1);
}

Extent MotionFixture::GetExtent(std::int32_t view, const Matrix4f& matrix, std::int32_t mode, std::uint32_t options,
                                const Model::Plots::PlotStyle* plotStyle, const TextMetrics* textMetrics) const
{
    if (mode == ModePlot && PlotSymbol.Get())
        return Fixture::GetExtent(view, matrix, mode, options, plotStyle, textMetrics);
    // Products apply from right to left: the fixture's placement first, then in mode 2 the motion
    // it follows itself, then the caller's matrix.
    Matrix4f m = Transformation.Get();
    if (mode == 2)
        m = MotionTransformation.Get() * m;
    m = matrix * m;
    switch (Type)
    {
    case LinearMotion:
        // The box runs from the fixture's position to the end of travel. A negative range works
        // too, as the extent includes corners in whatever order they come.
        return BoxOf(m, Vector3f(), Vector3f(XRange.Get(), YRange.Get(), ZRange.Get()));
    case RotationMotion: {
        Extent extent;
        extent.Include(Matrix4f::TransformPoint(m, Vector3f(-1.0f, 0.0f, -1.0f)));
        extent.Include(Matrix4f::TransformPoint(m, Vector3f(1.0f, 0.0f, 1.0f)));
        return extent;
    }
    case ConstructMotion:
        return BoxOf(m, Vector3f(-0.5f, -0.5f, -0.5f), Vector3f(0.5f, 0.5f, 0.5f));
    default:
        // An unknown Type has no shape and gives an empty extent.
        return Extent{};
    }
}

void MotionFixture::BuildMechanicalParameters()
{
    // One axis and three channels are set up whatever the Type; the pan is configured just for a
    // rotation.
    MechanicalParameters parameters(0, 0, 0, 1, ChannelCount);
    if (Type == RotationMotion)
    {
        MechanicalParameters::AxisParameters::Block& pan = parameters.Axes[0].Pan;
        pan.MinTime = RotationTravelTime;
        pan.Mode47 = 1;
        const float range = AlphaRange.Get();
        // Relates the range to a full turn: 540 degrees gives 0.667, 720 gives 0.5. A range of 0
        // falls back to 1 instead of dividing by zero.
        pan.TurnScale = range != 0.0f ? 360.0f / range : 1.0f;
    }
    GetMechanicalSimulation().SetParameters(parameters);
}

void MotionFixture::ResetRealTimeState()
{
    // The parameters go in first, so the base reset works on mechanics that already match Type and
    // AlphaRange.
    BuildMechanicalParameters();
    Fixture::ResetRealTimeState();
}

bool MotionFixture::GetControlValue(std::int32_t kind, std::int32_t, float& value) const
{
    // The cast serves to take the lock from a const method. It is held to the end, so the
    // parameter counts and the commanded values belong together.
    auto& mechanical = const_cast<Model::RealTime::Mechanical&>(GetMechanicalSimulation());
    Core::Concurrency::ScopedCriticalSection guard(mechanical.GetLock());
    const auto& components = mechanical.GetComponents();
    float commanded = 0.0f;
    if (kind >= MotionX && kind <= MotionZ)
    {
        // Channels count from 1, the ranges array from 0: MotionX + 1 reads channel 2 and scales
        // it by YRange.
        const auto channel = static_cast<std::uint32_t>(kind - MotionX + 1);
        // On failure the caller's value stays untouched, because the result goes into a local
        // first.
        if (Type != LinearMotion || mechanical.GetParameters().GetChannelCount() < channel ||
            !components.GetCommandedValue(ChannelKind, channel, 0, commanded))
            return false;
        const float ranges[] = {XRange.Get(), YRange.Get(), ZRange.Get()};
        value = commanded * ranges[channel - 1];
        return true;
    }
    if (kind == Rotation)
    {
        if (Type != RotationMotion || mechanical.GetParameters().GetAxisCount() == 0 ||
            !components.GetCommandedValue(AxisPanKind, 1, 0, commanded))
            return false;
        // Maps the pan from -1..1 to 0..AlphaRange: -0.5 with a range of 360 gives 0.25 * 360 = 90
        // degrees. AlphaOrigin is not included.
        value = (commanded * 0.5f + 0.5f) * AlphaRange.Get();
        return true;
    }
    return false;
}

bool MotionFixture::SetControlValue(std::int32_t kind, std::int32_t, float value, std::int32_t,
                                    UniverseFeedbackBuffer* feedback)
{
    using Model::RealTime::MechanicalCommand;
    if (kind >= MotionX && kind <= MotionZ)
    {
        const auto channel = static_cast<std::uint16_t>(kind - MotionX + 1);
        const float ranges[] = {XRange.Get(), YRange.Get(), ZRange.Get()};
        // The inverse of the scaling in GetControlValue: 2 with a range of 4 is sent as 0.5. The
        // value is not clamped here.
        ApplyControl(ChannelKind, MechanicalCommand::None, channel, Over(value, ranges[channel - 1]), feedback);
        return true;
    }
    if (kind == Rotation)
    {
        // Sent as a fraction of the range from 0 to 1, not as -1..1: 90 degrees of 360 is sent as
        // 0.25.
        ApplyControl(AxisPanKind, MechanicalCommand::Position, 1, Over(value, AlphaRange.Get()), feedback);
        return true;
    }
    return false;
}

void MotionFixture::UpdateMechanics(const Model::RealTime::MechanicalContext&)
{
    // Evaluated outside the lock, since currentState belongs to this thread alone.
    GetMechanicalSimulation().Update(false, currentState);
    bool changed = false;
    {
        std::lock_guard<std::mutex> guard(motionLock);
        // Just the part that Type reads is compared, so a moving axis does not queue work for a
        // linear fixture, and a construct motion queues nothing from here.
        if (Type == LinearMotion)
            changed = currentState.Channels != appliedState.Channels;
        else if (Type == RotationMotion)
            changed = currentState.Axes != appliedState.Axes;
        // Stored on a difference only, so a fixture at rest causes no recompute.
        if (changed)
            appliedState = currentState;
    }
    if (changed)
        Defer();
}

void MotionFixture::HandleConstructTransform(MotionConstructBroker&, const Matrix4f& transform, bool absolute)
{
    {
        // The three fields change together under the lock, so a recompute cannot pair a new matrix
        // with an old absolute flag. A later report overwrites one not yet applied.
        std::lock_guard<std::mutex> guard(motionLock);
        constructTransform = transform;
        constructAbsolute = absolute;
        constructConnected = true;
    }
    Defer();
}

void MotionFixture::HandleConstructLost(MotionConstructBroker&)
{
    {
        std::lock_guard<std::mutex> guard(motionLock);
        // The last transform stays stored, but without the connected flag the recompute ignores it
        // and gives the identity.
        constructConnected = false;
    }
    Defer();
}

void MotionFixture::ApplyDeferred()
{
    // The fixture may have been detached between the queueing and this call; the motion is then
    // left as it is.
    if (!IsAttached())
        return;
    Document::ChangeScope scope(GetDocument());
    RecomputeAppliedMotion();
}

void MotionFixture::RecomputeAppliedMotion()
{
    const Matrix4f& placement = Transformation.Get();
    const Vector3f p(placement[12], placement[13], placement[14]);
    Matrix4f motion;
    switch (Type)
    {
    case LinearMotion: {
        // Starts at zero, so channels the mechanics have not delivered add no travel.
        float values[ChannelCount] = {};
        {
            std::lock_guard<std::mutex> guard(motionLock);
            for (std::size_t i = 0; i < ChannelCount && i < appliedState.Channels.size(); ++i)
                values[i] = appliedState.Channels[i];
        }
        // The columns are not normalised, so a scaled placement stretches the travel just as it
        // stretches the box in GetExtent. Channel values 0.5, 0, 0 with XRange 4 move 2 units
        // along an unscaled x axis.
        const Vector3f d = Column(placement, 0) * (values[0] * XRange.Get()) +
                           Column(placement, 1) * (values[1] * YRange.Get()) +
                           Column(placement, 2) * (values[2] * ZRange.Get());
        motion = Matrix4f::Translation(d);
        break;
    }
    case RotationMotion: {
        float w = 0.0f;
        {
            std::lock_guard<std::mutex> guard(motionLock);
            if (!appliedState.Axes.empty())
                w = appliedState.Axes.front().Pan;
        }
        // With AlphaRange 360 and AlphaOrigin 0, a pan of -1 gives 0 degrees, 0 gives 180 and 1
        // gives 360. Without an evaluated axis w stays 0, the middle of the range.
        const float degrees = (w * 0.5f + 0.5f) * AlphaRange.Get() + AlphaOrigin.Get();
        // The up axis normalised: a scaled placement would otherwise shear the followers.
        motion = Matrix4f::Translation(p) *
                 Matrix4f::Rotation(Column(placement, 1).GetNormalized(), degrees * DegreesToRadians) *
                 Matrix4f::Translation(-p);
        break;
    }
    case ConstructMotion: {
        Matrix4f construct;
        bool absolute = false;
        bool connected = false;
        {
            std::lock_guard<std::mutex> guard(motionLock);
            // Copied out so that the matrix products below run without the lock.
            construct = constructTransform;
            absolute = constructAbsolute;
            connected = constructConnected;
        }
        if (!connected)
            break; // the identity
        // Read from the right: the fixture's position goes to zero, the construct is applied, then
        // the origin is subtracted.
        motion = Matrix4f::Translation(-XOrigin.Get(), -YOrigin.Get(), -ZOrigin.Get()) * construct *
                 Matrix4f::Translation(-p);
        // Relative motion adds the position back. With p = (2, 0, 0), a construct shift of (1, 0,
        // 0) and no origin, a point at p ends at (3, 0, 0); placed absolutely it ends at (1, 0,
        // 0).
        if (!absolute)
            motion = Matrix4f::Translation(p) * motion;
        break;
    }
    default:
        // An unknown Type leaves AppliedMotion at its last value.
        return;
    }
    AppliedMotion.SetWithoutUndo(motion);
}

Fixture* MotionFixture::ReadTree(StreamingContext& context, const BlockTree* element, Document* document)
{
    // An element of another name gives null without failing the context, unlike a broken motion
    // fixture.
    if (!element || !(element->GetName() == u"MotionFixture"))
        return nullptr;
    auto fixture = std::make_unique<MotionFixture>(document);
    if (!fixture->ReadTreeFields(context, element))
    {
        context.SetFailed();
        return nullptr;
    }
    element->GetDword(context, u"Type", fixture->Type);
    String path(u"");
    element->GetString(context, u"MotionConstruct", path);
    *fixture->MotionConstruct.GetValuePointer() = BindingOfPath(path);
    const auto values = StoredValues(*fixture);
    // Each value is read in place over its default, past the property's announcement.
    for (std::size_t i = 0; i < values.size(); ++i)
        element->GetDword(context, StoredKeys[i], *values[i]->GetValuePointer());
    if (context.HasFailed())
        return nullptr;
    // Type and AlphaRange were written without Notify, so the mechanics still have to be built
    // from them.
    fixture->ResetRealTimeState();
    return fixture.release();
}

bool MotionFixture::WriteTreeContent(StreamingContext& context, BlockTree* element) const
{
    // The callback's result decides whether the element counts as written; a null element means
    // failure.
    return WriteNewElement(context, element, String(u"MotionFixture"), [&](BlockTree* own) {
               if (!WriteTreeFields(own, context, true))
                   return false;
               own->AddInt(context, u"Type", Type);
               own->AddString(context, u"MotionConstruct", MotionConstruct.Get().path);
               const auto values = StoredValues(*this);
               for (std::size_t i = 0; i < values.size(); ++i)
                   own->AddFloat(context, StoredKeys[i], values[i]->Get());
               return !context.HasFailed();
           }) != nullptr;
}

Fixture* MotionFixture::ReadStream(StreamingContext& context, StreamReader& reader, Document* document)
{
    auto fixture = std::make_unique<MotionFixture>(document);
    // Type comes before the general fixture fields, matching the order in WriteStream.
    fixture->Type = reader.ReadInt32();
    if (reader.HasFailed() || !fixture->ReadStreamFields(context, reader))
    {
        context.SetFailed();
        return nullptr;
    }
    *fixture->MotionConstruct.GetValuePointer() = BindingOfPath(reader.ReadString());
    for (DocumentProperty<float>* value : StoredValues(*fixture))
        *value->GetValuePointer() = reader.ReadFloat();
    // Takes over ownership, and gives null when the record could not be read to its end.
    MotionFixture* read = FinishStreamRead(std::move(fixture), context, reader);
    if (read)
        read->ResetRealTimeState();
    return read;
}

bool MotionFixture::WriteStream(StreamingContext& context, StreamWriter& writer) const
{
    WriteStreamHeader(writer);
    writer.WriteInt32(Type);
    if (!WriteStreamFields(writer, context, true))
        return false;
    writer.WriteString(MotionConstruct.Get().path);
    for (const DocumentProperty<float>* value : StoredValues(*this))
        writer.WriteFloat(value->Get());
    // The result is judged by the context, so a writer's failure has to be passed on to it.
    if (writer.HasFailed())
        context.SetFailed();
    return !context.HasFailed();
}

void ProjectVisitor::VisitMotionFixture(MotionFixture* fixture)
{
    // Treated like any other fixture here.
    VisitFixture(fixture);
}

} // namespace Model::Base
