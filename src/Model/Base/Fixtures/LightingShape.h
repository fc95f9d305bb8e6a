#pragma once

#include "Core/ReferenceCounted.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Color.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Ref.h"
#include "Model/Base/Geometry/Body.h"
#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Fixtures/Fixture.h"
#include "Model/Base/Fixtures/FixtureAnnotation.h"
#include "Model/RealTime/MechanicalState.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace Model::Base
{

// What the renderer draws of a lighting shape in one frame: where the sphere stands, its light (linear ACEScg,
// the simulation's working space), its luminous flux and its radius in metres. A new sphere holds zeros (the
// zero matrix too) until the first real-time update.
struct LightSphereRealTimeParameters
{
    Core::Types::Composite::Matrix4f worldMatrix = Zero();
    Core::Types::AcesCgColor color;
    float intensity = 0.0f;
    float radius = 0.0f;

    static Core::Types::Composite::Matrix4f Zero()
    {
        Core::Types::Composite::Matrix4f zero;
        for (float& value : zero.m)
            value = 0.0f;
        return zero;
    }
};

// The live light of a lighting shape, shared by the shape and every render instance that draws it (the last
// reference deletes it). The mechanical thread writes it, render threads copy it, each under the sphere's own
// small lock, which is innermost: nothing else is taken while it is held.
class LightSphere : public Core::ReferenceCounted
{
public:
    struct Snapshot
    {
        bool throwsLight = true;
        LightSphereRealTimeParameters parameters;
    };

    explicit LightSphere(bool throwsLight) : throwsLight(throwsLight) {}

    // Both values copied under the lock, so a frame never sees half a matrix. Any thread.
    Snapshot GetRealTimeParameters() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return Snapshot{throwsLight, parameters};
    }
    void SetParameters(const LightSphereRealTimeParameters& values)
    {
        std::lock_guard<std::mutex> guard(lock);
        parameters = values;
    }
    void SetThrowsLight(bool value)
    {
        std::lock_guard<std::mutex> guard(lock);
        throwsLight = value;
    }

private:
    mutable std::mutex lock;
    bool throwsLight;
    LightSphereRealTimeParameters parameters;
};

// A glowing sphere that DMX colours and dims: a practical lamp, a bulb, an LED ball. It has no parts, optics or
// beams: its mechanics run one cell with one emitter whose white is the Planckian colour of ColorTemperature and
// whose primaries and up to five auxiliary colours are the shape's own. Every real-time update turns the
// evaluated state into the light sphere (colour, the placement with its live motion, Lumen and the radius),
// which the renderer draws as an emissive body and, while ThrowsLight is set, as a spherical light.
//
// Its two bodies hold the built-in unit spheres ("Models/Sphere.obj" drawn, "Models/SimpleSphereIco.obj" for
// extents and edges), shared through the project's body-model store under a key of the diameter; the renderer
// scales them by the radius. Without the built-in resources installed the bodies stay empty.
//
// Threads: UpdateMechanics runs on the mechanical thread under the Mechanical's lock; it is the only writer of
// the published state and of the sphere's parameters, and writes nothing of the document. The published state is
// read under the Mechanical's lock. Everything else runs under the document's lock.
//
// Stored forms (LightingShapeFiles.cpp): a "LightingShape" element and a stream record of fixture kind 3. There is
// no tree writer: a lighting shape is kept in streams only.
class LightingShape final : public Fixture
{
public:
    static constexpr std::int32_t TypeId = 0x440000;
    static constexpr std::uint32_t DiameterId = TypeId + 0x1;
    static constexpr std::uint32_t ThrowsLightId = TypeId + 0x2;
    static constexpr std::uint32_t LumenId = TypeId + 0x3;
    static constexpr std::uint32_t ColorTemperatureId = TypeId + 0x4;
    static constexpr std::uint32_t FirstBodyId = TypeId + 0x5;
    static constexpr std::uint32_t SecondBodyId = TypeId + 0x6;
    static constexpr std::uint32_t AnnotationId = TypeId + 0x8;

    // The key of the drawn sphere's model starts from this value; the second body's key goes on from the first.
    static constexpr std::uint32_t BodyKeySeed = 0xBE95102A;
    // What a colour temperature of exactly 0 stands for.
    static constexpr float ZeroTemperatureKelvin = 6600.0f;
    // The largest emissive value of a channel.
    static constexpr float EmissiveCap = 60000.0f;
    // Operations-mask flags of a lighting shape.
    static constexpr int ShapeOperation = 12;
    static constexpr int ShapeLockedOperation = 49;

    explicit LightingShape(Document* document);
    // Unregisters the mechanics before any member goes.
    ~LightingShape() override;

    // A shape with the defaults and a new, empty body in each body property (without undo). Null when memory
    // runs out. Readers and Clone start from it.
    static LightingShape* Create(Document* document);
    // The node when it is an object of the fixture kind with fixture kind 3; null otherwise (a group included).
    static LightingShape* AsLightingShape(Selectable* node);
    static const LightingShape* AsLightingShape(const Selectable* node);

    // The emissive colour of the drawn sphere: colour x intensity / (4 pi r^2) per channel, capped at
    // EmissiveCap; alpha 1. A radius of 0 or a value that is not finite gives no light.
    static std::array<float, 4> EmissiveColor(const Core::Types::AcesCgColor& color, float intensity, float radius);
    static std::array<float, 4> EmissiveColor(const LightSphereRealTimeParameters& parameters)
    {
        return EmissiveColor(parameters.color, parameters.intensity, parameters.radius);
    }

    // The five filters of the shape's cell, in the order of a lighting fixture's flag colours: cyan, magenta and
    // yellow as the ACEScg values of the sRGB colours (0, 1, 1), (1, 0, 1), (1, 1, 0); warm (0, 0.36, 0.69) and
    // cold (0.5, 0.25, 0) as they stand. Made once.
    static const Core::Types::AcesCgColor (&FilterColors())[5];

    // While attached: a new diameter rebuilds the body models; the placement, the motion, the live motion (the
    // copy the view takes for its frame) and Lumen request an update; ThrowsLight goes into the sphere; a colour
    // temperature rebuilds the mechanical parameters. A request sets the changed flag and raises the manager's
    // work flag. After a diameter change the shape announces GeometryChanged and, when shown and affecting light,
    // LightObstructionChanged.
    void Notify(const Change& change) override;

    Selectable* Clone(Document* target) const override;
    // With withAnnotation the label first, then the shape itself.
    void SetSelected(bool selected, bool withAnnotation);
    using Object::SetSelected;
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const override;
    // VisitLightingShape when the filter passes the shape.
    bool Accept(ProjectVisitor& visitor) override;
    // Unless the scope is objects only, the label is walked in full. Returns whether the shape passed.
    bool AcceptChildren(ProjectVisitor& visitor) override;
    // The fixture's copy; from another lighting shape the label's placement and the sphere's ThrowsLight, and
    // from a user-editable one the weight and the photometric values too (all without undo); then the
    // mechanical parameters again.
    void CopyProperties(const Object& other) override;
    using Fixture::CopyProperties;
    // The fixture's flags and ShapeOperation; ShapeLockedOperation on a locked layer; ReplaceByDroppedFixture when
    // the dragged item is a lighting shape or a lighting fixture that is not an accessory.
    void GetOperationsMask(OperationsMask& mask) const override;
    // Dropped on a static, a lighting shape takes its place.
    bool ReplacesStaticWhenDropped() const override { return true; }
    // Mode 1 with a plot symbol: the fixture's. Otherwise the second body scaled by the radius, placed for the
    // view and mode (with the motion in mode 2), under the matrix.
    Core::Types::Composite::Extent GetExtent(std::int32_t view, const Core::Types::Composite::Matrix4f& matrix,
                                             std::int32_t mode, std::uint32_t options,
                                             const Model::Plots::PlotStyle* plotStyle,
                                             const TextMetrics* textMetrics) const override;
    // The second body's edges scaled by the radius.
    void EmitEdges(EdgeSink& sink, const Core::Types::Composite::Matrix4f& matrix) const override;
    // The box of the two corners (r, r, r) and (-r, -r, -r) under the matrix.
    Core::Types::Composite::Extent GetBodyBounds(const Core::Types::Composite::Matrix4f& matrix) const override;
    // The sphere values and the mechanical parameters built again, then the components reset from them.
    void ResetRealTimeState() override;

    // Kinds 7 to 11: the auxiliary colour kind - 7 as sRGB bytes (0xAARRGGBB, alpha 255); false past the
    // colours and for every other kind.
    bool GetControlColor(std::int32_t kind, std::uint32_t& color) const override;
    // Kind 1: the first published cell's strobe value, a cell that does not strobe reading closed when dark;
    // everything else as any fixture.
    bool GetControlValue(std::int32_t kind, std::int32_t index, float& value) const override;
    // Kinds 2 to 11 only, on cell (index + 1) mod 256: 2 the cell intensity (event 110, no mode), 3 the dimmer
    // (event 1) and 4 to 11 the emitters (events 100 to 107), these in mode 80. Offered to the controllers
    // first, else applied to the mechanics. The flag is not used.
    bool SetControlValue(std::int32_t kind, std::int32_t index, float value, std::int32_t flag,
                         UniverseFeedbackBuffer* feedback) override;

    // The real-time update; see the class comment.
    void UpdateMechanics(const Model::RealTime::MechanicalContext& context) override;
    void PrefetchMechanics() const override;

    // One cell, one emitter: the emitter mask of cell 1, the white of ColorTemperature (ZeroTemperatureKelvin for
    // 0), the primaries and the first five auxiliary colours; the cell's mixing mode from the first controller
    // whose active mode gives cell 1 one, else 80.
    void BuildMechanicalParameters();
    // Both bodies' models from the store under the diameter's keys (built from the installed unit spheres when
    // the store lacks them). Nothing outside a project.
    void BuildBodyModels();
    // The keys of the two body models for a diameter.
    static std::int32_t FirstBodyKey(float diameter);
    static std::int32_t SecondBodyKey(float diameter);
    // Makes the light sphere when the shape has none; never replaces one.
    void CreateLightSphere();
    const Core::Types::Ref<LightSphere>& GetLightSphere() const { return lightSphere; }
    // A copy of the state the last update published, under the Mechanical's lock.
    Model::RealTime::MechanicalState GetPublishedState() const;

    // The stored forms. A "LightingShape" element (null, the context untouched, for another name); the record
    // after the fixture kind byte 3. Null with the context failed when the read fails; a read shape has its
    // light sphere and its live state reset.
    static Fixture* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                             Document* document);
    static Fixture* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                               Document* document);
    // The stream versions after which the object text, and the primaries with 12-byte colours, are stored.
    static constexpr std::uint32_t ObjectTextAfter = 2020000001;
    static constexpr std::uint32_t PrimariesAfter = 230000008;

    DocumentProperty<float> Diameter{this, DiameterId, 0.1f};
    DocumentProperty<bool> ThrowsLight{this, ThrowsLightId, true};
    DocumentProperty<float> Lumen{this, LumenId, 500.0f};
    DocumentProperty<float> ColorTemperature{this, ColorTemperatureId, 3200.0f};
    DocumentNodeProperty<Body> FirstBody{this, FirstBodyId};
    DocumentNodeProperty<Body> SecondBody{this, SecondBodyId};
    DocumentNodeProperty<FixtureAnnotation> Annotation{this, AnnotationId};

    // Plain fields: no undo, no notification.
    bool UserEditable = false;
    Core::Types::XyyColor RedColor{0.6400746f, 0.3299705f, 0.2126f};
    Core::Types::XyyColor GreenColor{0.3f, 0.6f, 0.7152f};
    Core::Types::XyyColor BlueColor{0.1500166f, 0.0600066f, 0.0722f};
    Core::Types::Collections::ValBuffer<Core::Types::XyyColor> AuxiliaryLightColors;

private:
    void RequestUpdate();
    // The placement with the live motion, Lumen and the radius into sphereValues.
    void RefreshSphereValues();

    // What an update reads and writes, side by side. The published state is written by the mechanical thread
    // and read by others, all under the Mechanical's lock. The sphere values are what the next update publishes
    // besides its colour, refreshed by Notify when the placement, the live motion, Lumen or the diameter change:
    // under the document's change, or (the live motion) under the manager's mechanical lock, which a pass holds.
    Model::RealTime::MechanicalState publishedState;
    LightSphereRealTimeParameters sphereValues;
    Core::Types::Ref<LightSphere> lightSphere;
};

} // namespace Model::Base
