/*
 * Keeps a lighting fixture's library data, controllers and patch in step with the mechanics that
 * simulate it. Attaching the fixture or changing its layer leads to UpdateMechanicalRegistration,
 * which hands the mechanics to the real-time manager or takes them out again; detaching and
 * destruction unregister them. DMX values are mapped linearly, or by a curve, and go to the
 * mechanics, while a control value first looks for a patched controller with a matching command
 * and falls back to the mechanics. GetControlValue reads the current values back under the
 * mechanics' lock. For plots, the code builds the label texts, a rotation for each view and the
 * extent of the symbol.
 */
#include "Model/Base/Fixtures/Fixture.h"

#include "Model/Base/Library/FilterSet.h"
#include "Model/Base/Settings/Layer.h"
#include "Model/Base/Document/ProjectServices.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Base/Settings/Universe.h"
#include "Model/Plots/PlotStyle.h"
#include "Model/RealTime/Manager.h"

#include <cmath>
#include <initializer_list>

namespace Model::Base
{

using Core::Types::String;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using Model::RealTime::MechanicalComponents;
using Model::RealTime::MechanicalLockHolder;

namespace
{

constexpr float Pi = 3.1415927f;
constexpr float HalfPi = 1.5707964f;

// A matrix from its four groups of four elements in storage order.
Matrix4f FromGroups(std::initializer_list<float> elements)
{
    // The index is not checked, so the list must not hold more elements than the matrix; the
    // callers here pass sixteen. The translation sits in elements 12 to 14, which is where
    // GetExtent reads it.
    Matrix4f matrix;
    int i = 0;
    for (float element : elements)
        matrix.m[i++] = element;
    return matrix;
}

// The second group is (0, c, s, 0) and the third (0, -s, c, 0), so a quarter turn gives about (0,
// 0, 1, 0) and (0, -1, 0, 0). The sign of s decides the direction, and the rotations in
// GetPlotSymbolTransformation follow the same layout.
Matrix4f StoredRotationX(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return FromGroups({1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1});
}

Matrix4f StoredRotationY(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return FromGroups({c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1});
}

// Does nothing for a node that belongs to no project services.
void StampProject(const DocumentNode& node)
{
    if (ProjectServices* project = ProjectServices::Of(&node))
        project->StampFixtureChange();
}

// The component value a control reads: its command kind and whether the index picks a cell, an axis, a wheel
// or a blade (else the value is fixture-wide).
struct ControlSource
{
    // None marks a control that cannot be read, while Global is readable but has no element
    // number; GetControlValue fails on the first and passes element 0 for the second.
    enum Element : std::uint8_t
    {
        None,
        Global,
        Cell,
        Axis,
        Wheel,
        Blade,
    };
    Element element = None;
    std::uint32_t kind = 0;
};

// The range tests turn an offset within a run of controls into an offset within a run of command
// kinds, so the control constants must stay contiguous and in order. RedEmitter + 2, for instance,
// becomes kind 102, and Pan + 1 becomes kind 11. Controls that fit no run are looked up one by one
// in the switch.
ControlSource SourceOf(std::int32_t control)
{
    using S = ControlSource;
    if (control >= Fixture::RedEmitter && control <= Fixture::AuxiliaryEmitter5)
        return {S::Cell, std::uint32_t(100 + control - Fixture::RedEmitter)};
    if (control >= Fixture::SubtractiveChannel1 && control <= Fixture::SubtractiveChannel3)
        return {S::Cell, std::uint32_t(114 + control - Fixture::SubtractiveChannel1)};
    if (control >= Fixture::Pan && control <= Fixture::Pitch)
        return {S::Axis, std::uint32_t(10 + control - Fixture::Pan)};
    if (control >= Fixture::BladeInsertion && control <= Fixture::BladeEdgeB)
        return {S::Blade, std::uint32_t(50 + control - Fixture::BladeInsertion)};
    if (control >= Fixture::CyanFlag && control <= Fixture::ColdFlag)
        return {S::Global, std::uint32_t(20 + control - Fixture::CyanFlag)};
    switch (control)
    {
    case Fixture::BlinderIntensity:
        return {S::Global, 2};
    case Fixture::CellIntensity:
        return {S::Cell, 110};
    case Fixture::Dimmer:
        return {S::Cell, 1};
    case Fixture::ColorTemperature:
        return {S::Cell, 113};
    case Fixture::HsiChannel1:
        return {S::Cell, 120};
    // Channels 2 and 3 map to kinds 122 and 121, against the numeric order, so the three HSI
    // channels cannot be folded into a range test like those above.
    case Fixture::HsiChannel2:
        return {S::Cell, 122};
    case Fixture::HsiChannel3:
        return {S::Cell, 121};
    case Fixture::Zoom:
        return {S::Global, 5};
    case Fixture::Iris:
        return {S::Global, 4};
    case Fixture::BladeAssemblyRotation:
        return {S::Global, 54};
    case Fixture::Focus:
        return {S::Global, 8};
    case Fixture::Frost:
        return {S::Global, 6};
    case Fixture::WheelRotation:
        return {S::Wheel, 34};
    case Fixture::WheelSlot:
        return {S::Wheel, 31};
    default:
        return {};
    }
}

} // namespace

Fixture::Fixture(std::int32_t fixtureKind, bool lightEmitting, Document* document, std::int32_t typeId)
    : Object(Kind::Fixture, lightEmitting, document, typeId), LibraryIdentifier(Core::Types::Uuid::Create()),
      fixtureKind(fixtureKind), mechanical(this, fixtureKind == MotionFixtureKind, document)
{
}

Fixture::~Fixture()
{
    // The manager was given the address of this member, so it has to let go before the member is
    // destroyed.
    mechanical.Unregister();
}

void Fixture::Attach(DocumentNode* parent, bool undoRedo, bool silent)
{
    Object::Attach(parent, undoRedo, silent);
    // A silent attach stops here: neither the registration with the real-time manager nor the
    // project's fixture stamp follows from it.
    if (silent || !IsAttached())
        return;
    UpdateMechanicalRegistration();
    StampProject(*this);
}

void Fixture::Detach(bool undoRedo)
{
    // Unregisters while the fixture is still attached, before the base takes it out of the tree.
    mechanical.Unregister();
    Object::Detach(undoRedo);
    StampProject(*this);
}

void Fixture::Notify(const Change& change)
{
    // Read before the base handles the change, and used for both the universe notice and the
    // follow-up below.
    const bool attached = IsAttached();
    if (attached && change.code == ChannelId)
    {
        // The patched universes hear of a new channel number before the base passes the change on.
        // A universe that two controllers share is notified twice.
        for (FixtureController* controller : Controllers)
            if (Universe* universe = controller->Patch.universe.Get())
                universe->Notify(Change{Universe::PatchChangedCode, change.origin});
    }
    Object::Notify(change);
    if (!attached)
        return;
    // These changes alter how the fixture is drawn, so they are followed by a second notification
    // from the same fixture. It carries DrawingChanged, which is not among the cases, so the
    // nested call does not recurse again.
    switch (change.code)
    {
    case ChannelId:
    case CircuitId:
    case PlotSymbolId:
    case PlotSymbolScaleId:
        Notify(change.WithCode(DrawingChanged));
        break;
    case LayerId:
        UpdateMechanicalRegistration();
        break;
    default:
        break;
    }
}

// A new patch or active mode of a controller changes the labels or the drawing of the fixture that
// holds it, so the child's change is repeated as the fixture's own DrawingChanged.
void Fixture::NotifyParent(DocumentNode* child, const Change& change)
{
    Object::NotifyParent(child, change);
    if (IsAttached() && (change.code == FixtureController::PatchId || change.code == FixtureController::ActiveModeId))
        Notify(change.WithCode(DrawingChanged));
}

void Fixture::OnNodeNotification(DocumentNode* source, const Change& change)
{
    Object::OnNodeNotification(source, change);
    // Just the fixture's current layer matters from here on; notices from other nodes end with the
    // base.
    if (!IsAttached() || !source || source != Layer.Get())
        return;
    if (change.code == Model::Base::Layer::FixtureInformationId)
        Notify(change.WithCode(GeometryChanged));
    else if (change.code == Model::Base::Layer::FixtureSimulationId)
        UpdateMechanicalRegistration();
}

// Brings the registration in line with the layer's simulation switch; a fixture without a layer
// counts as simulated. It may be called repeatedly: mechanics that are already registered are left
// alone, so their running state is not reset. When simulation is wanted but the mechanics are
// outside the document, or there is no manager, nothing is registered, yet the state and the
// controller values are still reset.
void Fixture::UpdateMechanicalRegistration()
{
    const Model::Base::Layer* layer = Layer.Get();
    const bool shown = !layer || layer->FixtureSimulation.Get();
    const bool inside = !mechanical.IsOutsideDocument();
    if (shown)
    {
        if (inside && mechanical.IsRegistered())
            return;
        if (inside)
        {
            const ProjectServices* services = ProjectServices::Of(this);
            if (Model::RealTime::Manager* manager = services ? services->GetRealTimeManager() : nullptr)
            {
                // Raised before the manager receives the mechanics, so that the flag is already
                // set when the manager first looks at them.
                mechanical.GetChangedFlag().store(1, std::memory_order_release);
                manager->AddMechanical(&mechanical);
            }
        }
        ResetRealTimeState();
        ResetControllerValues();
        return;
    }
    // Simulation is switched off for the layer: the mechanics leave the manager first, and the
    // parameters are published after that, when the manager no longer drives them.
    if (inside && mechanical.IsRegistered())
    {
        mechanical.Unregister();
        PublishRealTimeParameters();
    }
}

// Copies what makes up the fixture's type: library identifiers, names, weight, symbol and
// controllers with their modes. The per-instance values, such as channel and patch, are left to
// CopyFixtureValues. A source that is no fixture gives just the base part.
void Fixture::CopyObjectProperties(const Object& other)
{
    Object::CopyObjectProperties(other);
    const auto* fixture = dynamic_cast<const Fixture*>(&other);
    if (!fixture)
        return;
    LibraryIdentifier = fixture->LibraryIdentifier;
    LibraryRevision = fixture->LibraryRevision;
    LibrarySchemeRevision = fixture->LibrarySchemeRevision;
    LibrarySchemeRevisionRecognizedAtSave = fixture->LibrarySchemeRevisionRecognizedAtSave;
    Make.Set(fixture->Make.Get(), false);
    // Derived from the library revision, not from the source's own Revision property, so the two
    // agree in the copy.
    Revision.Set(static_cast<std::int32_t>(fixture->LibraryRevision), false);
    Name.Set(fixture->Name.Get(), false);
    Weight.Set(fixture->Weight.Get(), false);
    PlotSymbol.Set(fixture->PlotSymbol.Get(), false);
    PlotSymbolScale.Set(fixture->PlotSymbolScale.Get(), false);
    for (const FixtureController* source : fixture->Controllers)
    {
        // Each controller is made anew with clones of the modes, so the copy shares no mode with
        // the source. They are appended: controllers already present stay in front, which matters
        // because CopyFixtureValues pairs controllers by position.
        auto* controller = new FixtureController(this, GetDocument());
        for (const FixtureControllerMode* mode : source->Modes)
            controller->Modes.AddOwned(FixtureControllerMode::Clone(*mode));
        *controller->ActiveMode.GetValuePointer() = source->ActiveMode.Get();
        Controllers.AddWithoutUndo(controller);
    }
}

void Fixture::CopyProperties(const Object& other)
{
    CopyProperties(other, false);
}

// With keepIdentity the fixture also takes over the source's node identifier and plot symbol, and
// the patch copy is told so. Nothing is recorded for undo.
void Fixture::CopyProperties(const Object& other, bool keepIdentity)
{
    CopyFixtureValues(other, keepIdentity, false);
}

// Undo steps are recorded just when the fixture is attached and has a document; otherwise the
// values are written without them.
void Fixture::CopyPropertiesWithUndo(const Object& other)
{
    CopyFixtureValues(other, false, IsAttached() && GetDocument());
}

void Fixture::CopyFixtureValues(const Object& other, bool keepIdentity, bool record)
{
    // The object's own part only: the controllers stay this fixture's type's.
    CopyObjectValues(other, record);
    const auto* fixture = dynamic_cast<const Fixture*>(&other);
    if (!fixture)
        return;
    if (keepIdentity)
        SetIdentifier(fixture->DocumentNode::GetIdentifier());
    // These are instance values, which differ between fixtures of the same type. The plot symbol
    // belongs to the type, so it is copied only along with the identity.
    Channel.Set(fixture->Channel.Get(), record);
    Circuit.Set(fixture->Circuit.Get(), record);
    AuxiliaryText1.Set(fixture->AuxiliaryText1.Get(), record);
    if (keepIdentity)
        PlotSymbol.Set(fixture->PlotSymbol.Get(), record);
    ConsoleIdentifier.Set(fixture->ConsoleIdentifier.Get(), record);
    AuxiliaryText2.Set(fixture->AuxiliaryText2.Get(), record);
    // Controllers are matched by index up to the shorter list. With three here and two in the
    // source, the first two take over the patch and the third keeps its own.
    const std::size_t pairs = std::min(Controllers.GetCount(), fixture->Controllers.GetCount());
    for (std::size_t i = 0; i < pairs; ++i)
        Controllers[i]->CopyPatchFrom(*fixture->Controllers[i], keepIdentity, record);
}

// Two tests must pass: one for the patch and one for the layer. A fixture without controllers
// skips the patch test, and one without a layer passes the layer test.
bool Fixture::IsInFilterSet(const FilterSet& set) const
{
    if (Controllers.GetCount() != 0)
    {
        bool reached = false;
        for (const FixtureController* controller : Controllers)
        {
            // One controller is enough. An unpatched one counts as reached, so a fixture with one
            // controller on an excluded universe and another unpatched still passes.
            const Universe* universe = controller->Patch.universe.Get();
            if (!universe || set.ContainsItem(*universe))
            {
                reached = true;
                break;
            }
        }
        if (!reached)
            return false;
    }
    const Model::Base::Layer* layer = Layer.Get();
    return !layer || set.ContainsItem(*layer);
}

// False means that the filter turned the fixture away and the visitor did not see it.
bool Fixture::Accept(ProjectVisitor& visitor)
{
    if (!visitor.PassesFilter(this))
        return false;
    visitor.VisitFixture(this);
    return true;
}

void Fixture::GetOperationsMask(OperationsMask& mask) const
{
    Object::GetOperationsMask(mask);
    for (int flag : FixtureOperations)
        mask.Set(flag);
    if (const Model::Base::Layer* layer = Layer.Get(); layer && layer->Locked.Get())
        mask.Set(LockedLayerOperation);
    if (Controllers.GetCount() != 0)
        mask.Set(HasControllerOperation);
    // A single patched controller sets the flag, so the search ends at the first one.
    for (const FixtureController* controller : Controllers)
    {
        if (controller->Patch.universe.Get())
        {
            mask.Set(PatchedOperation);
            break;
        }
    }
}

// Patches the first controller alone; without controllers nothing changes. Both sets lie in one
// change scope, and the address goes in before the universe, so that a reaction to the new
// universe already finds the new address.
void Fixture::SetPatch(Universe* universe, std::uint16_t address)
{
    if (FixtureController* controller = GetFirstController())
    {
        Document::ChangeScope scope(GetDocument());
        controller->Patch.channel.Set(address, true);
        controller->Patch.universe.Set(universe, true);
    }
}

void Fixture::SetPatch(std::int32_t channel, Universe* universe, std::uint16_t address, bool record)
{
    Document::ChangeScope scope(GetDocument());
    // The number is narrowed to 16 bits, so 65537 would be stored as 1; callers must stay within 0
    // to 65535. It is set even when there is no controller to patch.
    Channel.Set(static_cast<std::uint16_t>(channel), record);
    if (FixtureController* controller = GetFirstController())
    {
        controller->Patch.channel.Set(address, record);
        controller->Patch.universe.Set(universe, record);
    }
}

// Clears the universe of all controllers but leaves their addresses as they are. Patched state is
// judged by the universe alone throughout this code.
void Fixture::Unpatch()
{
    Document::ChangeScope scope(GetDocument());
    for (FixtureController* controller : Controllers)
        controller->Patch.universe.Set(nullptr, true);
}

// Without a plot symbol the base computes the extent. With one, the extent exists just in plot
// mode and for the views from PlotViewTop to PlotViewSection; other requests get an empty extent.
Extent Fixture::GetExtent(std::int32_t view, const Matrix4f& matrix, std::int32_t mode, std::uint32_t options,
                          const Model::Plots::PlotStyle* plotStyle, const TextMetrics* textMetrics) const
{
    const Core::Types::Ref<Model::Plots::PlotSymbol>& symbol = PlotSymbol.Get();
    if (!symbol)
        return Object::GetExtent(view, matrix, mode, options, plotStyle, textMetrics);
    if (mode != ModePlot || view < PlotViewTop || view > PlotViewSection)
        return Extent{};
    // The scales multiply: a style scale of 1.5 and a symbol scale of 2 give 3. A missing style
    // counts as 1.
    const float k = (plotStyle ? plotStyle->SymbolScale.Get() : 1.0f) * PlotSymbolScale.Get();
    const Matrix4f& placement = Transformation.Get();
    // Just the position is taken from the placement. Its rotation enters through
    // GetPlotSymbolTransformation, which reduces it to one angle about a single axis for the view.
    const Matrix4f translation = Matrix4f::Translation(placement.m[12], placement.m[13], placement.m[14]);
    // The view number is shifted into the plot targets, so views and targets must be numbered in
    // the same order.
    const Matrix4f& adjustment = GetPlotTransformation(view + TargetPlotTop)->Get();
    const Matrix4f base =
        matrix * translation * adjustment * GetPlotSymbolTransformation(view) * Matrix4f::Scaling(k, k, k);
    // The last factor turns the symbol into the plane of the view: a quarter turn about X for the
    // top, a half turn about X for the front, and for the section a further quarter turn about Y.
    Matrix4f placed;
    if (view == PlotViewTop)
        placed = base * StoredRotationX(HalfPi);
    else if (view == PlotViewFront)
        placed = base * StoredRotationX(Pi);
    else
        placed = base * StoredRotationY(HalfPi) * StoredRotationX(Pi);
    Model::Plots::PlotSymbolLabels labels;
    GetPlotLabels(labels, view);
    return symbol->GetBounds(labels.Offset, placed);
}

Extent Fixture::GetBodyBounds(const Matrix4f&) const
{
    return Extent{};
}

void Fixture::ResetRealTimeState()
{
    mechanical.Reset();
}

namespace
{

// The response curves of the curve kinds over a value range of exactly 0..1 or 1..0.
[[gnu::noinline]] float ShapeByCurve(std::uint32_t kind, float from, float to, float v, float slope)
{
    // The comparison is exact on purpose: the curves fit a full 0 to 1 range, and other ranges
    // stay linear. Both ends are kept, as 0 gives 0 and 1 gives 1, while the middle is lifted:
    // with a slope of 5.1, 0.5 becomes 1 - 0.5^3.75, about 0.93, for the dimmer curve, and about
    // 0.98 for the second. A value above 1 must not arrive, since a negative base with a
    // fractional exponent gives NaN.
    const bool unitRange = (from == 0.0f && to == 1.0f) || (from == 1.0f && to == 0.0f);
    if (unitRange && kind == Fixture::DimmerCurveKind)
        v = 1.0f - std::pow(1.0f - v, 6.3f - slope * v);
    else if (unitRange && kind == Fixture::SecondCurveKind)
        v = 1.0f - std::pow(1.0f - v, 10.0f - 7.91f * v);
    return v;
}

// The linear map of MapDmxValue, inline for the DMX road: every command of a frame comes through here. Only the two
// curve kinds look further.
inline float MappedDmxValue(const FixtureControllerCommand& command, std::uint16_t value, float slope)
{
    // Stays 0 for a command whose DMX range is a single value, which avoids a division by zero and
    // yields From. Otherwise, with a range of 0 to 255 mapped onto -270 to 270, the DMX value 128
    // gives t of about 0.502 and a result of about 1.06. Nothing is clamped, so a DMX value
    // outside the range extrapolates; callers pick the command whose range holds the value.
    float t = 0.0f;
    if (command.DmxHigh != command.DmxLow)
        t = (float(value) - float(command.DmxLow)) / (float(command.DmxHigh) - float(command.DmxLow));
    const float from = command.From;
    const float to = command.To;
    const float v = from + (to - from) * t;
    if (command.Kind != Fixture::DimmerCurveKind && command.Kind != Fixture::SecondCurveKind) [[likely]]
        return v;
    return ShapeByCurve(command.Kind, from, to, v, slope);
}

} // namespace

// Live DMX uses the fixed slope 5.1 for the dimmer curve, while MapDmxValue leaves the slope to
// its caller.
int Fixture::ApplyDmxCommand(MechanicalLockHolder& holder, const FixtureControllerCommand& command, std::uint16_t value)
{
    return mechanical.ApplyEventBatched(holder, command, MappedDmxValue(command, value, 5.1f));
}

float Fixture::MapDmxValue(const FixtureControllerCommand& command, std::uint16_t value, float slope)
{
    return MappedDmxValue(command, value, slope);
}

std::int32_t Fixture::GetMaxControlIndex(std::int32_t) const
{
    return 0;
}

bool Fixture::GetControlColor(std::int32_t, std::uint32_t&) const
{
    return false;
}

// Returns false for an unknown control or an index beyond the fixture's elements, before the value
// is touched; after that the result of the components decides.
bool Fixture::GetControlValue(std::int32_t kind, std::int32_t index, float& value) const
{
    const ControlSource source = SourceOf(kind);
    if (source.element == ControlSource::None)
        return false;
    // Reading is logically const but needs the lock, hence the cast. The guard is held until the
    // return, so the element count and the value belong to the same state.
    auto& lock = const_cast<Model::RealTime::Mechanical&>(mechanical).GetLock();
    Core::Concurrency::ScopedCriticalSection guard(lock);
    const Model::RealTime::MechanicalParameters& parameters = mechanical.GetParameters();
    std::uint32_t limit = 1;
    switch (source.element)
    {
    case ControlSource::Cell:
        limit = parameters.GetCellCount();
        break;
    case ControlSource::Axis:
        limit = parameters.GetAxisCount();
        break;
    case ControlSource::Wheel:
        limit = parameters.GetWheelCount();
        break;
    case ControlSource::Blade:
        limit = MechanicalComponents::BladeCount;
        break;
    default:
        break;
    }
    std::uint32_t element = 0;
    if (source.element != ControlSource::Global)
    {
        if (index < 0 || std::uint32_t(index) >= limit)
            return false;
        // Control indices count from 0 and mechanical elements from 1, so index 2 reads element 3
        // and needs a count of at least three. For a fixture-wide control the index is ignored and
        // the element stays 0.
        element = std::uint32_t(index) + 1;
    }
    return mechanical.GetComponents().GetCurrentValue(source.kind, element, 0, value);
}

bool Fixture::SetControlValue(std::int32_t, std::int32_t, float, std::int32_t, UniverseFeedbackBuffer*)
{
    return false;
}

// Does nothing here; UpdateMechanicalRegistration calls it once the mechanics have been
// unregistered.
void Fixture::PublishRealTimeParameters() {}

void Fixture::ResetControllerValues()
{
    for (FixtureController* controller : Controllers)
        controller->ResetParameterValues();
}

void Fixture::ResolveMediaStream() {}

// Overwrites the whole structure first, so labels passed in again carry nothing over, and returns
// the same object. The view does not matter here.
Model::Plots::PlotSymbolLabels& Fixture::GetPlotLabels(Model::Plots::PlotSymbolLabels& labels, std::int32_t) const
{
    labels = Model::Plots::PlotSymbolLabels{};
    labels.UnitText = Unit.Get();
    labels.PatchText = GetPatchText(false, String(u""));
    // Channel 0 means that no number is assigned, so the text keeps its default instead of showing
    // a zero.
    if (const std::int32_t channel = Channel.Get(); channel != 0)
    {
        String text(u"{0}");
        text.Format(static_cast<int>(channel));
        labels.ChannelText = text;
    }
    labels.CircuitText = Circuit.Get();
    return labels;
}

// Gives the symbol's rotation about the one axis that faces the view: Y for the top, Z for the
// front, X for the section. A fixture turned 30 degrees about Z gets 180 - 30 = 150 degrees in the
// front view, and an unturned one gets 0 in the top view. Other views get the identity.
Matrix4f Fixture::GetPlotSymbolTransformation(std::int32_t view) const
{
    const Matrix4f& placement = Transformation.Get();
    float theta = 0.0f;
    switch (view)
    {
    case PlotViewTop:
        theta = -placement.GetRotationY();
        break;
    case PlotViewFront:
        theta = Pi - placement.GetRotationZ();
        break;
    case PlotViewSection:
        theta = Pi - placement.GetRotationX();
        break;
    default:
        return Matrix4f::Identity;
    }
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    if (view == PlotViewTop)
        return FromGroups({c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1});
    if (view == PlotViewFront)
        return FromGroups({c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    return FromGroups({1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1});
}

Vector3f Fixture::GetPlotLabelAnchor() const
{
    if (const Core::Types::Ref<Model::Plots::PlotSymbol>& symbol = PlotSymbol.Get())
        return symbol->GetLabelAnchor();
    return Vector3f(0.0f, Model::Plots::PlotSymbol::AnchorAbove, 0.0f);
}

// Joins the controllers' addresses with commas, in list order. With three controllers of which the
// second is unpatched, the text has two entries, or three when all is set, where the middle one is
// formed with unpatchedText.
String Fixture::GetPatchText(bool all, const String& unpatchedText) const
{
    String text(u"");
    // A flag rather than a test for empty text, because an entry may itself be empty and still
    // needs its separator.
    bool first = true;
    for (const FixtureController* controller : Controllers)
    {
        if (!controller->Patch.universe.Get() && !all)
            continue;
        if (!first)
            text.Append(u", ");
        text.Append(controller->Patch.GetAddressText(unpatchedText));
        first = false;
    }
    return text;
}

String Fixture::GetTypeName() const
{
    String text(u"{0} {1}");
    text.Format(Make.Get()).Format(Name.Get());
    return text;
}

// Looks for the first controller that is patched, has a valid active mode and holds a matching
// command. That controller's answer is final: if it does not take the value, later controllers are
// not asked.
bool Fixture::ApplyCommand(const FixtureControllerCommand& command, float value, UniverseFeedbackBuffer* feedback)
{
    for (FixtureController* controller : Controllers)
    {
        if (!controller->Patch.universe.Get() || !controller->HasValidActiveMode())
            continue;
        if (!controller->HasCommand(command.Kind, command.Mode, command.FirstCell, command.LastCell))
            continue;
        // A matching command does not promise the value: a fixture-wide query (elements 0) matches a command of
        // cell 1 but takes no level from it, and a slot too far from any, or a 16-bit channel without its fine
        // byte, gives none either. Such a value is not taken, so that the caller applies it to the mechanics
        // instead of losing it.
        return controller->ApplyCommand(command, value, feedback);
    }
    return false;
}

// Sends the value down one of two roads: through a controller if one takes it, otherwise straight
// to the mechanics. First and last cell are the same, so a single element is addressed, or the
// whole fixture with element 0.
void Fixture::ApplyControl(std::uint32_t kind, Model::RealTime::MechanicalCommand::Mode mode, std::uint16_t element,
                           float value, UniverseFeedbackBuffer* feedback)
{
    FixtureControllerCommand command;
    command.Kind = kind;
    command.Mode = mode;
    command.FirstCell = element;
    command.LastCell = element;
    if (!ApplyCommand(command, value, feedback))
        mechanical.ApplyEvent(command, value);
}

// Builds the mask from the commands that cover the cell in all modes, not just the active one.
// Kind 1 sets bit 0, and kinds 100 to 107 set bits 1 to 8, so a cell with kinds 100 and 102 gives
// 0x2 | 0x8 = 10.
std::uint16_t Fixture::GetCellEmitterMask(std::uint32_t cell) const
{
    std::uint16_t bits = 0;
    bool intensity = false;
    bool colorMix = false;
    for (const FixtureController* controller : Controllers)
    {
        for (const FixtureControllerMode* mode : controller->Modes)
        {
            for (const FixtureControllerParameter* parameter : mode->Parameters)
            {
                for (const FixtureControllerCommand& command : parameter->Commands)
                {
                    if (cell < command.FirstCell || cell > command.LastCell)
                        continue;
                    const std::uint32_t kind = command.Kind;
                    if (kind == 1)
                        bits |= 0x1;
                    else if (kind >= 100 && kind <= 107)
                        bits |= static_cast<std::uint16_t>(0x2u << (kind - 100));
                    else if (kind == 113)
                        intensity = true;
                    else if (kind == 114 || kind == 115 || kind == 116 || kind == 120 || kind == 122)
                        colorMix = true;
                }
            }
        }
    }
    // Direct emitters take precedence. Without them, colour mixing stands for the bits of kinds
    // 100 to 102 (2 + 4 + 8 = 14), and the intensity flag adds or alone gives bit 0.
    if (bits != 0)
        return bits;
    if (colorMix && intensity)
        return 15;
    if (colorMix)
        return 14;
    return intensity ? 1 : 0;
}

// By default a fixture is visited as a plain object, so a visitor that does not treat fixtures
// specially still receives them.
void ProjectVisitor::VisitFixture(Fixture* fixture)
{
    VisitObject(fixture);
}

} // namespace Model::Base
