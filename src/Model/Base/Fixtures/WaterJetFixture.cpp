/*
 * Drives a water jet from an axis's pan and tilt and two channels, and keeps a copy of the
 * particles it throws. UpdateMechanics stores a changed state under stateLock and defers;
 * ApplyDeferred then has UpdateWaterSource turn that state and the properties into position,
 * velocity and floor level for the water source. The source hands its particles back through
 * HandleParticles, and CopyParticles gives them to readers under particleLock. The source exists
 * from Attach to Detach, and its updates do nothing without it.
 */
#include "Model/Base/Fixtures/WaterJetFixture.h"

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Document/ProjectServices.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/RealTime/Manager.h"
#include "Model/RealTime/Mechanical.h"
#include "Model/RealTime/MechanicalParameters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::IO::StreamWriter;
using Core::Types::String;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using Model::RealTime::MechanicalCommand;
using Model::RealTime::MechanicalParameters;

namespace
{

constexpr float DegreesToRadians = 3.1415927f / 180.0f;
// Compared with "greater than": a stream of exactly this file version still has no FloorOffset.
constexpr std::uint32_t FloorOffsetAfter = 230000017;

// The values of both stored forms (the stream keeps FloorOffset between Diameter and PanRange).
template <typename Jet> auto TreeValues(Jet& jet)
{
    // Paired by index with TreeKeys. FloorOffset is not among the tree's values, which is why
    // there are two lists.
    return std::array{&jet.VerticalHeight, &jet.Diameter, &jet.PanRange, &jet.TiltRange};
}
const char16_t* const TreeKeys[] = {u"VerticalHeight", u"Diameter", u"PanRange", u"TiltRange"};

// Used by Clone and CopyProperties, which carry FloorOffset too.
template <typename Jet> auto AllValues(Jet& jet)
{
    return std::array{&jet.VerticalHeight, &jet.Diameter, &jet.FloorOffset, &jet.PanRange, &jet.TiltRange};
}

// The exit speed at full flow that reaches the height against gravity; no flow for a height that is negative or
// not a number.
float ExitSpeed(float height)
{
    // An infinite height gives no flow either, so no infinite or undefined speed reaches the
    // source.
    if (!std::isfinite(height) || height < 0.0f)
        return 0.0f;
    // From v * v = 2 * g * h: a jet four times as high needs twice the speed.
    return std::sqrt(WaterJetFixture::TwiceGravity * height);
}

} // namespace

WaterJetFixture::WaterJetFixture(Document* document) : Fixture(WaterJetFixtureKind, false, document, TypeId) {}

WaterJetFixture::~WaterJetFixture()
{
    // The mechanics go first, as they lead to Defer, then the queue. The source holds a pointer to
    // this fixture, so it is destroyed here while the particle buffer and its lock still exist.
    GetMechanicalSimulation().Unregister();
    UnbindDeferralQueue();
    waterSource.reset();
}

void WaterJetFixture::Attach(DocumentNode* parent, bool undoRedo, bool silent)
{
    Fixture::Attach(parent, undoRedo, silent);
    // A silent attach binds no queue but still gets its water source below.
    if (!silent)
    {
        ProjectServices* project = ProjectServices::Of(this);
        BindDeferralQueue(project ? project->GetDeferralQueue() : nullptr);
    }
    if (!waterSource)
    {
        // The update follows at once, so a new source starts with the jet's present values. If the
        // creation failed, the update finds no source and returns.
        CreateWaterSource();
        UpdateWaterSource();
    }
}

void WaterJetFixture::CreateWaterSource()
{
    try
    {
        // The buffer outlives a Detach and is used again at the next Attach. It is made before the
        // source, which fills it through HandleParticles; if either allocation fails, the jet has
        // no source.
        if (!particles)
            particles.reset(new ParticleState[ParticleCapacity]{});
        waterSource = std::make_unique<Model::RealTime::WaterSource>(ProjectServices::RealTimeManagerOf(this), this);
    }
    catch (const std::bad_alloc&)
    {
        waterSource.reset(); // no water; the fixture stays
    }
}

void WaterJetFixture::Detach(bool undoRedo)
{
    // The particle buffer and the last copy's data stay, so CopyParticles can still answer
    // afterwards.
    Fixture::Detach(undoRedo);
    UnbindDeferralQueue();
    // After a particle pass that is stepping it: the source calls this fixture no more.
    waterSource.reset();
}

void WaterJetFixture::Notify(const Change& change)
{
    const bool attached = IsAttached();
    if (attached)
    {
        switch (change.code)
        {
        case PanRangeId:
            // The pan range enters twice: as TurnScale in the mechanics and as the angle in
            // UpdateWaterSource. The tilt range enters just the angle.
            BuildMechanicalParameters();
            UpdateWaterSource();
            break;
        case TransformationId:
        case MotionTransformationId:
        case VerticalHeightId:
        case DiameterId:
        case FloorOffsetId:
        case TiltRangeId:
            UpdateWaterSource();
            break;
        default:
            break;
        }
    }
    // The water source already has the new values when listeners hear of the change.
    Fixture::Notify(change);
    if (attached && (change.code == VerticalHeightId || change.code == FloorOffsetId))
        Notify(change.WithCode(GeometryChanged));
}

Selectable* WaterJetFixture::Clone(Document* target) const
{
    // The values are written past the announcements, and the copy has no water source until it is
    // attached.
    auto copy = std::make_unique<WaterJetFixture>(target);
    copy->CopyObjectProperties(*this);
    const auto from = AllValues(*this);
    const auto to = AllValues(*copy);
    for (std::size_t i = 0; i < from.size(); ++i)
        *to[i]->GetValuePointer() = from[i]->Get();
    return copy.release();
}

bool WaterJetFixture::Accept(ProjectVisitor& visitor)
{
    if (!visitor.PassesFilter(this))
        return false;
    visitor.VisitWaterJetFixture(this);
    return true;
}

void WaterJetFixture::CopyProperties(const Object& other)
{
    // One change, so that one undo takes back the fixture part with the jet's values; only a jet in the document
    // records.
    Document::ChangeScope scope(GetDocument());
    CopyPropertiesWithUndo(other);
    // From another kind of fixture just the general part is taken.
    const auto* source = dynamic_cast<const WaterJetFixture*>(&other);
    if (!source)
        return;
    const bool record = GetDocument() && IsAttached();
    const auto from = AllValues(*source);
    const auto to = AllValues(*this);
    for (std::size_t i = 0; i < from.size(); ++i)
        to[i]->Set(from[i]->Get(), record);
}

Extent WaterJetFixture::GetExtent(std::int32_t view, const Matrix4f& matrix, std::int32_t mode, std::uint32_t options,
                                  const Model::Plots::PlotStyle* plotStyle, const TextMetrics* textMetrics) const
{
    if (mode == ModePlot && PlotSymbol.Get())
        return Fixture::GetExtent(view, matrix, mode, options, plotStyle, textMetrics);
    const Matrix4f& placement = Transformation.Get();
    // The extent is the nozzle as a single point; the height of the jet does not enlarge it.
    Vector3f nozzle(placement[12], placement[13], placement[14]);
    if (mode == 2)
        nozzle = Matrix4f::TransformPoint(MotionTransformation.Get(), nozzle);
    Extent extent;
    extent.Include(Matrix4f::TransformPoint(matrix, nozzle));
    return extent;
}

void WaterJetFixture::BuildMechanicalParameters()
{
    // One axis for the aim and two channels for the flow, both of which UpdateWaterSource needs.
    MechanicalParameters parameters(0, 0, 0, 1, 2);
    MechanicalParameters::AxisParameters& axis = parameters.Axes[0];
    axis.Pan.MinTime = AxisTravelTime;
    axis.Tilt.MinTime = AxisTravelTime;
    axis.Pan.Mode47 = 1;
    const float range = PanRange.Get();
    // A PanRange of 180 gives 2, one of 720 gives 0.5; a range of 0 uses 1 to avoid the division.
    axis.Pan.TurnScale = range != 0.0f ? 360.0f / range : 1.0f;
    GetMechanicalSimulation().SetParameters(parameters);
}

void WaterJetFixture::ResetRealTimeState()
{
    // The base reset runs after this, on mechanics that match the present PanRange.
    BuildMechanicalParameters();
    Fixture::ResetRealTimeState();
}

bool WaterJetFixture::GetControlValue(std::int32_t kind, std::int32_t, float& value) const
{
    // Reads the state last stored by UpdateMechanics, so the lock keeps it from changing midway.
    std::lock_guard<std::mutex> guard(stateLock);
    if (kind == Pan || kind == Tilt)
    {
        // No axis is there until a first state was stored; the caller's value then stays
        // untouched.
        if (appliedState.Axes.empty())
            return false;
        // Given as the plain axis value from -1 to 1, not in degrees.
        value = kind == Pan ? appliedState.Axes.front().Pan : appliedState.Axes.front().Tilt;
        return true;
    }
    if (kind == Pump)
    {
        if (appliedState.Channels.empty())
            return false;
        // The first channel alone, without the reduction by the second that UpdateWaterSource
        // applies.
        value = appliedState.Channels.front();
        return true;
    }
    return false;
}

bool WaterJetFixture::SetControlValue(std::int32_t kind, std::int32_t, float value, std::int32_t,
                                      UniverseFeedbackBuffer* feedback)
{
    // Maps -1..1 to the 0..1 sent for a position: -1 becomes 0, 0 becomes 0.5 and 1 stays 1. The
    // pump's value is passed on as it is.
    if (kind == Pan || kind == Tilt)
        ApplyControl(kind == Pan ? 10 : 11, MechanicalCommand::Position, 1, value * 0.5f + 0.5f, feedback);
    else if (kind == Pump)
        ApplyControl(200, MechanicalCommand::None, 1, value, feedback);
    else
        return false;
    return true;
}

void WaterJetFixture::UpdateMechanics(const Model::RealTime::MechanicalContext&)
{
    // Runs outside the lock; the comparison and the copy below are what readers must not see half
    // done.
    GetMechanicalSimulation().Update(false, currentState);
    bool changed;
    {
        std::lock_guard<std::mutex> guard(stateLock);
        // Both parts count here, since the jet's aim comes from the axis and its flow from the
        // channels.
        changed = currentState.Channels != appliedState.Channels || currentState.Axes != appliedState.Axes;
        if (changed)
            appliedState = currentState;
    }
    if (changed)
        Defer();
}

void WaterJetFixture::ApplyDeferred()
{
    // A jet detached while its update waited has nothing left to update.
    if (!IsAttached())
        return;
    Document::ChangeScope scope(GetDocument());
    UpdateWaterSource();
}

void WaterJetFixture::UpdateWaterSource()
{
    Model::RealTime::WaterSource* source = waterSource.get();
    if (!source)
        return;
    float pan = 0.0f;
    float tilt = 0.0f;
    float flow = 0.0f;
    {
        // Held just long enough to copy three numbers; the source is called without it.
        std::lock_guard<std::mutex> guard(stateLock);
        if (!appliedState.Axes.empty())
        {
            pan = appliedState.Axes.front().Pan;
            tilt = appliedState.Axes.front().Tilt;
        }
        // The second channel throttles the first: 0.8 and 0.25 give 0.75 * 0.8 = 0.6, and a second
        // channel of 1 shuts the jet. With fewer than two channels the flow stays 0.
        if (appliedState.Channels.size() >= 2)
            flow = (1.0f - appliedState.Channels[1]) * appliedState.Channels[0];
    }
    const float speed = ExitSpeed(VerticalHeight.Get());
    // The jet's own placement applies first, then the motion it follows, so a moved jet takes its
    // nozzle and aim along.
    const Matrix4f placed = MotionTransformation.Get() * Transformation.Get();
    const Vector3f nozzle(placed[12], placed[13], placed[14]);
    // Half the range lies on each side of the centre. A pan of 1 with PanRange 540 turns by -270
    // degrees, a tilt of 1 with TiltRange 180 by 90. The tilt applies first, then the pan swings
    // the tilted jet about the vertical.
    const Matrix4f aim = Matrix4f::RotationY(pan * -0.5f * PanRange.Get() * DegreesToRadians) *
                         Matrix4f::RotationX(tilt * 0.5f * TiltRange.Get() * DegreesToRadians);
    // Normalised: a scaled placement turns the jet but does not change how high it reaches.
    const Vector3f direction =
        Matrix4f::TransformDirection(placed, Matrix4f::TransformDirection(aim, Vector3f(0.0f, 1.0f, 0.0f)))
            .GetNormalized();
    // The flow scales the speed, and the height goes with its square: half the flow reaches a
    // quarter of the height.
    const Vector3f velocity = direction * (flow * speed);

    source->SetPosition(nozzle);
    source->SetDiameter(Diameter.Get());
    const Vector3f current = source->GetVelocity();
    // Setting an unchanged velocity would raise the work flag for nothing.
    if (!(current == velocity))
    {
        // A jet switched on emits nothing for the time it was off.
        if (current == Vector3f())
        {
            // A velocity of zero until now means the jet was off. The start time is moved before
            // the velocity is set, and is 0 without a manager.
            const Model::RealTime::Manager* manager = source->GetManager();
            source->SetEmissionStartTime(manager ? manager->GetTime() : 0);
        }
        source->SetVelocity(velocity); // raises the particle work flag
    }
    // FloorOffset is measured down from the nozzle: a nozzle at y = 3 with an offset of 1 puts the
    // floor at 2.
    source->SetFloorLevel(nozzle.y - FloorOffset.Get());
}

void WaterJetFixture::HandleParticles(Model::RealTime::WaterSource& source)
{
    // Filling the buffer and its count, centre and radius under one lock keeps CopyParticles from
    // mixing two passes.
    std::lock_guard<std::mutex> guard(particleLock);
    if (!particles)
        return;
    source.GetParticles(particles.get(), ParticleCapacity, particleCopy.count, particleCopy.centre,
                        particleCopy.radius);
    // Counts up with each stored pass, even an empty one, so a reader can tell whether its copy is
    // out of date.
    ++particleCopy.generation;
}

WaterJetFixture::ParticleCopy WaterJetFixture::CopyParticles(ParticleState* out, std::uint32_t capacity) const
{
    std::lock_guard<std::mutex> guard(particleLock);
    ParticleCopy copy = particleCopy;
    // Cut to the room the caller has; centre and radius still describe the whole set. With a count
    // of 0 nothing is written to out.
    copy.count = particles ? std::min(copy.count, capacity) : 0;
    if (copy.count != 0)
        std::copy_n(particles.get(), copy.count, out);
    return copy;
}

Fixture* WaterJetFixture::ReadTree(StreamingContext& context, const BlockTree* element, Document* document)
{
    // An element of another name gives null and leaves the context as it was.
    if (!element || !(element->GetName() == u"WaterJetFixture"))
        return nullptr;
    auto jet = std::make_unique<WaterJetFixture>(document);
    if (!jet->ReadTreeFields(context, element))
    {
        context.SetFailed();
        return nullptr;
    }
    const auto values = TreeValues(*jet);
    // The four values are read in place; FloorOffset keeps what the constructor gave it.
    for (std::size_t i = 0; i < values.size(); ++i)
        element->GetDword(context, TreeKeys[i], *values[i]->GetValuePointer());
    if (context.HasFailed())
        return nullptr;
    // The built-in pump symbol: the program carries no such model (Resources::PumpSymbol stays null).
    *jet->PlotSymbol.GetValuePointer() = Core::Types::Ref<Model::Plots::PlotSymbol>();
    // PanRange was written without Notify, so the mechanics are built from it here.
    jet->ResetRealTimeState();
    jet->ResetControllerValues();
    return jet.release();
}

bool WaterJetFixture::WriteTreeContent(StreamingContext& context, BlockTree* element) const
{
    // A null element reports the failure, whether the element or its content could not be written.
    return WriteNewElement(context, element, String(u"WaterJetFixture"), [&](BlockTree* own) {
               if (!WriteTreeFields(own, context, true))
                   return false;
               const auto values = TreeValues(*this);
               for (std::size_t i = 0; i < values.size(); ++i)
                   own->AddFloat(context, TreeKeys[i], values[i]->Get());
               return !context.HasFailed();
           }) != nullptr;
}

Fixture* WaterJetFixture::Make(Document* document)
{
    // Gives null when there is no memory for the object, so the caller has to check. The new jet
    // belongs to the caller.
    return new (std::nothrow) WaterJetFixture(document);
}

void WaterJetFixture::Store(Fixture& fixture, const ObjectReaders::WaterJetValues& values)
{
    // The cast is unchecked: the fixture must be a WaterJetFixture, such as one from Make.
    auto& jet = static_cast<WaterJetFixture&>(fixture);
    *jet.VerticalHeight.GetValuePointer() = values.verticalHeight;
    *jet.Diameter.GetValuePointer() = values.diameter;
    // Optional because older records lack it; the jet then keeps its own value.
    if (values.floorOffset)
        *jet.FloorOffset.GetValuePointer() = *values.floorOffset;
    *jet.PanRange.GetValuePointer() = values.panRange;
    *jet.TiltRange.GetValuePointer() = values.tiltRange;
}

bool WaterJetFixture::WriteStream(StreamingContext& context, StreamWriter& writer) const
{
    WriteStreamHeader(writer);
    if (!WriteStreamFields(writer, context, true))
        return false;
    writer.WriteFloat(VerticalHeight.Get());
    writer.WriteFloat(Diameter.Get());
    // Version 230000017 gets four floats, 230000018 five. The order must stay as it is, as the
    // record has no keys to tell the floats apart.
    if (context.GetFileVersion() > FloorOffsetAfter)
        writer.WriteFloat(FloorOffset.Get());
    writer.WriteFloat(PanRange.Get());
    writer.WriteFloat(TiltRange.Get());
    // Carries the writer's failure over to the context, which decides the result.
    if (writer.HasFailed())
        context.SetFailed();
    return !context.HasFailed();
}

void ProjectVisitor::VisitWaterJetFixture(WaterJetFixture* fixture)
{
    // Handled as a general fixture here.
    VisitFixture(fixture);
}

} // namespace Model::Base
