/*
 * Implements a light fixture in the form of a glowing sphere, with its bodies, its document
 * behaviour and its real-time colour. Property changes reach Notify, which refreshes the sphere's
 * values or the mechanical parameters and then requests an update. The mechanical pass evaluates
 * the emitters into the published state, multiplies output and filter colour, and hands the result
 * to the light sphere together with placement, intensity and radius. The published state is shared
 * with the control readers and guarded by the Mechanical's lock. A shape has to come from Create,
 * which adds the bodies the constructor leaves out, and its light sphere has to exist before a
 * pass can have a visible effect.
 */
#include "Model/Base/Fixtures/LightingShape.h"

#include "Core/Types/Colorimetry.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Geometry/EdgeSink.h"
#include "Model/Base/Geometry/FixtureBodyShapes.h"
#include "Model/Base/Settings/Layer.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Document/OperationsMask.h"
#include "Model/Base/Document/ProjectServices.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Base/Resources/Resources.h"
#include "Model/RealTime/Manager.h"
#include "Model/RealTime/Mechanical.h"
#include "Model/RealTime/MechanicalParameters.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace Model::Base
{

using Core::Types::AcesCgColor;
using Core::Types::Colorimetry;
using Core::Types::XyyColor;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using Model::RealTime::MechanicalCommand;
using Model::RealTime::MechanicalParameters;
using Model::RealTime::MechanicalState;

namespace
{

constexpr float Pi = 3.14159265358979f;

// A channel 0 to 1 as a byte, rounded half up; below 0 and not a number give 0.
std::uint8_t ColorByte(float channel)
{
    // For example, 0.5 gives 127.5 + 0.5 = 128. The limits are tested before the cast, because
    // converting an out-of-range float to a byte is undefined.
    const float scaled = std::trunc(channel * 255.0f + 0.5f);
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255 : static_cast<std::uint8_t>(scaled);
}

// The bodies are modelled at radius 1, so callers pass half the diameter.
Matrix4f RadiusScale(float radius)
{
    return Matrix4f::Scaling(radius, radius, radius);
}

} // namespace

LightingShape::LightingShape(Document* document) : Fixture(LightingShapeKind, true, document, TypeId)
{
    Annotation.Set(new FixtureAnnotation(this), false);
    RefreshSphereValues();
}

// The destructor body runs before the members are destroyed, so the shape leaves the simulation
// while its published state and sphere still exist.
LightingShape::~LightingShape()
{
    GetMechanicalSimulation().Unregister();
}

// Builds a shape with both bodies, or returns null if the shape or a body cannot be allocated; the
// unique_ptr then frees what was already made. The caller owns the result.
LightingShape* LightingShape::Create(Document* document)
{
    std::unique_ptr<LightingShape> shape(new (std::nothrow) LightingShape(document));
    if (!shape)
        return nullptr;
    for (DocumentNodeProperty<Body>* property : {&shape->FirstBody, &shape->SecondBody})
    {
        auto* body = new (std::nothrow) Body(document);
        if (!body)
            return nullptr;
        property->Set(body, false);
    }
    return shape.release();
}

// Checks the kinds before the casts, so null, a selectable that is not an object or a fixture of
// another kind gives null.
const LightingShape* LightingShape::AsLightingShape(const Selectable* node)
{
    if (!node || node->GetSelectableKind() != Selectable::ObjectKind)
        return nullptr;
    const auto* fixture = dynamic_cast<const Fixture*>(node);
    if (!fixture || fixture->GetKind() != Object::Kind::Fixture || fixture->GetFixtureKind() != LightingShapeKind)
        return nullptr;
    return dynamic_cast<const LightingShape*>(fixture);
}

LightingShape* LightingShape::AsLightingShape(Selectable* node)
{
    // Casting the const away is sound here, because the node came in as non-const.
    return const_cast<LightingShape*>(AsLightingShape(static_cast<const Selectable*>(node)));
}

std::array<float, 4> LightingShape::EmissiveColor(const AcesCgColor& color, float intensity, float radius)
{
    const float k = intensity / (4.0f * Pi * radius * radius);
    std::array<float, 4> out{};
    const float channels[3] = {color.red, color.green, color.blue};
    for (int i = 0; i < 3; ++i)
    {
        const float value = k * channels[i];
        // A radius of 0 or a value that is not finite gives no light rather than infinities in the target.
        out[static_cast<std::size_t>(i)] = std::isfinite(value) ? std::min(value, EmissiveCap) : 0.0f;
    }
    out[3] = 1.0f;
    return out;
}

// Built on the first call and shared by all shapes afterwards; the language makes this
// initialisation safe between threads. The order is what GetCellColor receives as its filters: the
// first three are sRGB cyan, magenta and yellow converted to ACEScg, the last two are given in
// ACEScg directly.
const AcesCgColor (&LightingShape::FilterColors())[5]
{
    static const AcesCgColor colors[5] = {
        Colorimetry::XYZToAcesCg(Colorimetry::SRGBToXYZ(Vector3f(0.0f, 1.0f, 1.0f))),
        Colorimetry::XYZToAcesCg(Colorimetry::SRGBToXYZ(Vector3f(1.0f, 0.0f, 1.0f))),
        Colorimetry::XYZToAcesCg(Colorimetry::SRGBToXYZ(Vector3f(1.0f, 1.0f, 0.0f))),
        AcesCgColor{0.0f, 0.36f, 0.69f},
        AcesCgColor{0.5f, 0.25f, 0.0f},
    };
    return colors;
}

// Collects placement, intensity and radius for the next pass. The colour is left alone, since
// UpdateMechanics fills it in. The placement follows the live motion, not MotionTransformation.
void LightingShape::RefreshSphereValues()
{
    // Most shapes follow no motion: their placement is their world matrix.
    const Matrix4f& motion = LiveMotionTransformation.Get();
    sphereValues.worldMatrix = motion.IsIdentity() ? Transformation.Get() : motion * Transformation.Get();
    sphereValues.intensity = Lumen.Get();
    sphereValues.radius = Diameter.Get() / 2.0f;
}

void LightingShape::RequestUpdate()
{
    GetMechanicalSimulation().MarkChanged();
}

// The shape's own values are brought up to date before the base class passes the change on. A
// detached shape skips that work and catches up in full on the attach notification.
void LightingShape::Notify(const Change& change)
{
    const bool attached = IsAttached();
    if (attached)
    {
        switch (change.code)
        {
        // The switch runs for an attached shape only, so this case covers attaching, not
        // detaching. The sphere comes first because UpdateMechanics hands nothing over without
        // one.
        case NotifyCode::AttachedOrDetached:
            // A shape put in place by any road has its sphere (readers and copies made it already).
            CreateLightSphere();
            BuildBodyModels();
            RefreshSphereValues();
            RequestUpdate();
            break;
        case DiameterId:
            BuildBodyModels();
            RefreshSphereValues();
            RequestUpdate();
            break;
        case TransformationId:
        case LiveMotionTransformationId:
        case LumenId:
            RefreshSphereValues();
            RequestUpdate();
            break;
        // The sphere values depend on the live motion instead, so there is nothing to refresh
        // here.
        case MotionTransformationId:
            RequestUpdate();
            break;
        case ThrowsLightId:
            // The sphere keeps its own copy of this flag, taken when it was created, so a later
            // change has to be passed on.
            if (lightSphere)
                lightSphere->SetThrowsLight(ThrowsLight.Get());
            RequestUpdate();
            break;
        case ColorTemperatureId:
            // The temperature sets the white emitter's chromaticity, so the parameters have to be
            // rebuilt before the update is requested.
            BuildMechanicalParameters();
            RequestUpdate();
            break;
        default:
            break;
        }
    }
    Fixture::Notify(change);
    // Sent after the diameter change itself has gone through the base class, when the bodies
    // already have their new models. The nested calls match no case above and go straight to the
    // base. Obstruction is reported only for a visible shape that affects light.
    if (attached && change.code == DiameterId)
    {
        Notify(change.WithCode(GeometryChanged));
        if (!Hidden.Get() && AffectsLight.Get())
            Notify(change.WithCode(LightObstructionChanged));
    }
}

// Returns a new shape owned by the caller, or null when an allocation or the copy of the auxiliary
// colours fails.
Selectable* LightingShape::Clone(Document* target) const
{
    std::unique_ptr<LightingShape> copy(Create(target));
    if (!copy)
        return nullptr;
    copy->CopyObjectProperties(*this);
    copy->UserEditable = UserEditable;
    copy->RedColor = RedColor;
    copy->GreenColor = GreenColor;
    copy->BlueColor = BlueColor;
    if (!copy->AuxiliaryLightColors.Assign(AuxiliaryLightColors.Data(), AuxiliaryLightColors.Count()))
        return nullptr;
    copy->Diameter.Set(Diameter.Get(), false);
    copy->ThrowsLight.Set(ThrowsLight.Get(), false);
    copy->Lumen.Set(Lumen.Get(), false);
    copy->ColorTemperature.Set(ColorTemperature.Get(), false);
    if (FixtureAnnotation* label = copy->Annotation.Get(); label && Annotation.Get())
        label->CopyObjectProperties(*Annotation.Get());
    // Notify does this work only for attached shapes, so a copy gets its sphere, parameters and
    // real-time state explicitly. The properties must be set before this, since each step reads
    // them.
    copy->CreateLightSphere();
    copy->BuildMechanicalParameters();
    copy->ResetRealTimeState();
    return copy.release();
}

void LightingShape::SetSelected(bool selected, bool withAnnotation)
{
    if (withAnnotation)
    {
        if (FixtureAnnotation* label = Annotation.Get())
            label->SetSelected(selected);
    }
    Object::SetSelected(selected);
}

bool LightingShape::Accept(ProjectVisitor& visitor)
{
    if (!visitor.PassesFilter(this))
        return false;
    visitor.VisitLightingShape(this);
    return true;
}

// The annotation is traversed even when the filter rejects the shape, because it may pass on its
// own. The result reports the shape's verdict alone.
bool LightingShape::AcceptChildren(ProjectVisitor& visitor)
{
    const bool passes = visitor.PassesFilter(this);
    if (visitor.scope != ProjectVisitor::ScopeObjects)
    {
        if (FixtureAnnotation* label = Annotation.Get())
            label->Traverse(visitor);
    }
    return passes;
}

// Takes over values from another object as far as they apply: a source that is not a lighting
// shape contributes the base properties alone, and one that is not user editable adds just its
// annotation.
void LightingShape::CopyProperties(const Object& other)
{
    Fixture::CopyProperties(other);
    const LightingShape* source = AsLightingShape(static_cast<const Selectable*>(&other));
    if (!source)
        return;
    if (source->UserEditable)
    {
        Weight.Set(source->Weight.Get(), false);
        Diameter.Set(source->Diameter.Get(), false);
        ThrowsLight.Set(source->ThrowsLight.Get(), false);
        Lumen.Set(source->Lumen.Get(), false);
        ColorTemperature.Set(source->ColorTemperature.Get(), false);
    }
    if (FixtureAnnotation* label = Annotation.Get(); label && source->Annotation.Get())
        label->CopyObjectProperties(*source->Annotation.Get());
    // The values were set directly, so the sphere's flag and the mechanical parameters are brought
    // into line here, after the last property is written.
    if (lightSphere)
        lightSphere->SetThrowsLight(ThrowsLight.Get());
    BuildMechanicalParameters();
}

void LightingShape::GetOperationsMask(OperationsMask& mask) const
{
    Fixture::GetOperationsMask(mask);
    mask.Set(ShapeOperation);
    if (const Model::Base::Layer* layer = Layer.Get(); layer && layer->Locked.Get())
        mask.Set(ShapeLockedOperation);
    // With nothing dragged, or something that is not a fixture, both tests below fail and the
    // replace operation stays unset. Front mount and yoke accessories are excluded because they
    // attach to a host instead of replacing a fixture.
    const Selectable* dragged = mask.GetDraggedItem();
    if (AsLightingShape(dragged))
    {
        mask.Set(OperationsMask::ReplaceByDroppedFixture);
        return;
    }
    // GetDraggedItem hands out a const item; the lighting fixture's test only reads it.
    if (const LightingFixture* lighting = LightingFixture::AsLightingFixture(const_cast<Selectable*>(dragged));
        lighting && lighting->Type != LightingFixture::FrontMountAccessory &&
        lighting->Type != LightingFixture::YokeAccessory)
        mask.Set(OperationsMask::ReplaceByDroppedFixture);
}

// A plot with a symbol uses the base class's extent, and the other cases measure the second body.
// Without that body the extent is empty.
Extent LightingShape::GetExtent(std::int32_t view, const Matrix4f& matrix, std::int32_t mode, std::uint32_t options,
                                const Model::Plots::PlotStyle* plotStyle, const TextMetrics* textMetrics) const
{
    if (mode == ModePlot && PlotSymbol.Get())
        return Fixture::GetExtent(view, matrix, mode, options, plotStyle, textMetrics);
    const Body* body = SecondBody.Get();
    if (!body)
        return Extent();
    Matrix4f placement = GetPlotViewTransformation(view, mode, true);
    if (mode == 2)
        placement = MotionTransformation.Get() * placement;
    // The radius scale is applied to the body first, then the placement, then the caller's matrix.
    // In another order the scale would stretch the position as well.
    return body->GetExtent(matrix * placement * RadiusScale(Diameter.Get() / 2.0f));
}

// The matrix argument is ignored: the edges go out in the shape's own coordinates, scaled to its
// radius.
void LightingShape::EmitEdges(EdgeSink& sink, const Matrix4f&) const
{
    if (const Body* body = SecondBody.Get())
        body->EmitEdges(RadiusScale(Diameter.Get() / 2.0f), sink);
}

Extent LightingShape::GetBodyBounds(const Matrix4f& matrix) const
{
    const float r = Diameter.Get() / 2.0f;
    const Vector3f a = Matrix4f::TransformPoint(matrix, Vector3f(r, r, r));
    const Vector3f b = Matrix4f::TransformPoint(matrix, Vector3f(-r, -r, -r));
    Extent extent;
    extent.Min = Vector3f(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
    extent.Max = Vector3f(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
    extent.Valid = true;
    return extent;
}

// Describes the shape to the simulation as one cell with one emitter and replaces the previous
// parameters as a whole. It has to run again after a change of colour temperature, emitter colours
// or controllers, since the values are read here and not looked up during the pass.
void LightingShape::BuildMechanicalParameters()
{
    MechanicalParameters parameters(1, 1, 0, 0);
    MechanicalParameters::EmitterParameters& emitter = parameters.Emitters[0];
    emitter.EmitterMask = GetCellEmitterMask(1);
    // A stored temperature of 0 stands for no setting and is replaced, so the conversion never
    // receives 0.
    const float kelvin = ColorTemperature.Get() == 0.0f ? ZeroTemperatureKelvin : ColorTemperature.Get();
    const XyyColor white = Colorimetry::ColorTemperatureToChromaticity(kelvin);
    // Only the chromaticity is taken from the temperature; the luminance is fixed at 1, so
    // changing the temperature does not alter the white level here.
    emitter.White() = XyyColor{white.x, white.y, 1.0f};
    emitter.Red() = RedColor;
    emitter.Green() = GreenColor;
    emitter.Blue() = BlueColor;
    // Colours beyond the emitter's auxiliary capacity are dropped, which keeps the index below in
    // range.
    const std::uint32_t auxiliary = std::min(AuxiliaryLightColors.Count(), MechanicalParameters::AuxiliaryCount);
    for (std::uint32_t i = 0; i < auxiliary; ++i)
        emitter.Auxiliary(i) = AuxiliaryLightColors[i];
    // The first controller whose active mode gives a mixing mode for the cell decides, and later
    // ones are not asked. If none does, the cell keeps its default mixing model.
    for (const FixtureController* controller : Controllers)
    {
        const FixtureControllerMode* mode = controller->GetActiveMode();
        if (!mode)
            continue;
        if (const MechanicalCommand::Mode found = mode->GetCellMode(0, 1); found != MechanicalCommand::None)
        {
            parameters.Cells[0].MixingModel[0] = static_cast<std::int32_t>(found);
            break;
        }
    }
    GetMechanicalSimulation().SetParameters(parameters);
}

// The shape's values and parameters are rebuilt before the base class resets its state, so that
// the reset starts from the current properties.
void LightingShape::ResetRealTimeState()
{
    // Readers fill the values in place, without notifications.
    RefreshSphereValues();
    BuildMechanicalParameters();
    Fixture::ResetRealTimeState();
}

std::int32_t LightingShape::FirstBodyKey(float diameter)
{
    std::uint32_t key = BodyKeySeed;
    FixtureBodyShapes::FoldKey(key, diameter);
    return static_cast<std::int32_t>(key);
}

// Continues the first body's key with one more number, so that the two bodies, which use different
// meshes, do not share a key at the same diameter.
std::int32_t LightingShape::SecondBodyKey(float diameter)
{
    auto key = static_cast<std::uint32_t>(FirstBodyKey(diameter));
    FixtureBodyShapes::FoldKey(key, std::uint32_t{2});
    return static_cast<std::int32_t>(key);
}

void LightingShape::BuildBodyModels()
{
    // A shape outside a project gets no models yet; Notify calls this again once it is attached.
    if (!ProjectServices::Of(this))
        return;
    const Resources* resources = Resources::GetInstalled();
    const float diameter = Diameter.Get();
    struct Target
    {
        Body* body;
        std::int32_t key;
        Core::Types::Ref<Core::Types::Composite::Mesh> mesh;
    };
    const Target targets[] = {
        {FirstBody.Get(), FirstBodyKey(diameter), resources ? resources->Sphere : nullptr},
        {SecondBody.Get(), SecondBodyKey(diameter), resources ? resources->SimpleSphereIco : nullptr},
    };
    for (const Target& target : targets)
    {
        // Without the installed meshes the bodies stay empty.
        if (target.body && target.mesh)
            FixtureBodyShapes::AssignKeyedModel(*target.body, target.key,
                             [&target](BodyModelBuilder& builder) { builder.AddMesh(target.mesh); });
    }
}

void LightingShape::CreateLightSphere()
{
    // Calling this again keeps the existing sphere, so Clone and the attach notification can both
    // ask for it.
    if (lightSphere)
        return;
    lightSphere = Core::Types::Ref<LightSphere>(new LightSphere(ThrowsLight.Get()));
}

// Returns a copy taken under the lock, so the caller can read it afterwards while passes go on.
// The const is cast away because taking the lock needs a non-const Mechanical.
MechanicalState LightingShape::GetPublishedState() const
{
    auto& lock = const_cast<Model::RealTime::Mechanical&>(GetMechanicalSimulation()).GetLock();
    Core::Concurrency::ScopedCriticalSection guard(lock);
    return publishedState;
}

void LightingShape::UpdateMechanics(const Model::RealTime::MechanicalContext& context)
{
    // The pass holds the Mechanical's lock, which guards the published state: evaluate straight into it.
    context.mechanical.UpdateHeld(false, publishedState);
    AcesCgColor color;
    if (!publishedState.Cells.empty())
    {
        // Output and filter factor are multiplied per channel: 0.6 red with a factor of 0.5 gives
        // 0.3. Without cells the colour stays at its default.
        const AcesCgColor factor = publishedState.GetCellColor(0, true, FilterColors(), false);
        const AcesCgColor& output = publishedState.Cells[0].Output;
        color = AcesCgColor{factor.red * output.red, factor.green * output.green, factor.blue * output.blue};
    }
    if (lightSphere)
    {
        sphereValues.color = color;
        lightSphere->SetParameters(sphereValues);
    }
}

void LightingShape::PrefetchMechanics() const
{
    // The published state, the sphere's values and the reference to the sphere, each member first to last byte.
    auto fetch = [](const void* begin, std::size_t bytes) {
        const char* at = static_cast<const char*>(begin);
        for (std::size_t offset = 0; offset < bytes; offset += 64)
            __builtin_prefetch(at + offset);
        // Steps of 64 bytes can miss the last cache line when a member does not start on a line
        // boundary. For 100 bytes starting 60 bytes into a line, the loop touches 60 and 124, and
        // this touch at 159 fetches the third line.
        __builtin_prefetch(at + bytes - 1);
    };
    fetch(&publishedState, sizeof(publishedState));
    fetch(&sphereValues, sizeof(sphereValues));
    fetch(&lightSphere, sizeof(lightSphere));
}

// Reports the display colour of an auxiliary emitter, and returns false without touching color for
// other kinds or an emitter the shape does not have.
bool LightingShape::GetControlColor(std::int32_t kind, std::uint32_t& color) const
{
    if (kind < AuxiliaryEmitter1 || kind > AuxiliaryEmitter5)
        return false;
    const auto index = static_cast<std::uint32_t>(kind - AuxiliaryEmitter1);
    if (index >= AuxiliaryLightColors.Count())
        return false;
    const XyyColor& auxiliary = AuxiliaryLightColors[index];
    const Vector3f rgb = Colorimetry::LinearToSRGB(Colorimetry::ChromaticityToRGB(auxiliary.x, auxiliary.y));
    // Packed as opaque alpha, red, green and blue from the top byte down: 1, 0.5, 0 becomes
    // 0xFFFF8000.
    color = 0xFF000000u | std::uint32_t(ColorByte(rgb.x)) << 16 | std::uint32_t(ColorByte(rgb.y)) << 8 |
            std::uint32_t(ColorByte(rgb.z));
    return true;
}

bool LightingShape::GetControlValue(std::int32_t kind, std::int32_t index, float& value) const
{
    if (kind == Shutter)
    {
        auto& lock = const_cast<Model::RealTime::Mechanical&>(GetMechanicalSimulation()).GetLock();
        Core::Concurrency::ScopedCriticalSection guard(lock);
        if (!publishedState.Cells.empty())
        {
            const MechanicalState::CellState& cell = publishedState.Cells[0];
            const bool dark = cell.Output.red == 0.0f && cell.Output.green == 0.0f && cell.Output.blue == 0.0f;
            // An open strobe with all three outputs at 0 is reported as closed, since no light
            // leaves the shape. Other strobe values are passed on unchanged, even when the cell is
            // dark.
            value = cell.Strobe == MechanicalState::StrobeOpen && dark ? MechanicalState::StrobeClosed : cell.Strobe;
            return true;
        }
    }
    // Also reached for the shutter when no cell has been evaluated yet. The lock has been released
    // by then.
    return Fixture::GetControlValue(kind, index, value);
}

// Translates a control kind into an event number and a mixing mode for ApplyControl, and returns
// false for kinds outside the range. Emitters are numbered from 100 in the order of their kinds,
// starting at RedEmitter, so inserting a kind between them would shift the events.
bool LightingShape::SetControlValue(std::int32_t kind, std::int32_t index, float value, std::int32_t,
                                    UniverseFeedbackBuffer* feedback)
{
    if (kind < CellIntensity || kind > AuxiliaryEmitter5)
        return false;
    std::uint32_t event = 0;
    MechanicalCommand::Mode mode = MechanicalCommand::EmitterMix;
    if (kind == CellIntensity)
    {
        event = 110;
        mode = MechanicalCommand::None;
    }
    else if (kind == Dimmer)
        event = 1;
    else
        event = 100 + static_cast<std::uint32_t>(kind - RedEmitter);
    // The index counts from 0 and the cell from 1, so index 0 addresses cell 1 and index -1 gives
    // cell 0. The remainder keeps the result within 0 to 255.
    const auto cell = static_cast<std::uint16_t>(static_cast<std::uint32_t>(index + 1) % 256);
    ApplyControl(event, mode, cell, value, feedback);
    return true;
}

void ProjectVisitor::VisitLightingShape(LightingShape* shape)
{
    VisitFixture(shape);
}

} // namespace Model::Base
