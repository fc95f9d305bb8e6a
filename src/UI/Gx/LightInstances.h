#pragma once

// The renderer's side of one lighting fixture or lighting shape: a light-source instance (an extension of the
// node, render-instance kind 5) holding a beam instance per light beam with apertures, or one sphere instance.
//
// Each light keeps a copy of the live state the real-time simulation publishes, and a validity flag per product
// derived from it (geometry, colour, images, shadow, the uploaded record). Copying the live state compares the new
// copy with the old one and clears exactly the flags of the products that depend on what changed; the update then
// rebuilds only those. A light whose live state did not change costs one comparison a frame.
//
// Threads: the copies and updates run on the rendering thread under the render lock. A beam's and a sphere's own
// lock is held only while its live state is copied into a temporary; the comparison runs outside it.

#include "Communication/Base/LaserImage.h"
#include "Core/Imaging/Image.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Color.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/Ref.h"
#include "Model/Base/Document/DocumentNode.h"
#include "Model/Base/Fixtures/LightBeam.h"
#include "Model/Base/Fixtures/LightingShape.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Model::Base
{
class LightingFixture;
class Object;
} // namespace Model::Base

namespace UI::Gx
{

class LightCategoryGroup;
class LightSources;

// Products of a beam that a live-state change makes stale.
inline constexpr std::uint32_t LightChangeGeometry = 1;
inline constexpr std::uint32_t LightChangeBeamImage = 2;
inline constexpr std::uint32_t LightChangeColor = 4;
inline constexpr std::uint32_t LightChangeApertureImages = 8;

class LightBeamInstance : public Core::Destructable
{
public:
    using State = Model::Base::LightBeam::State;
    using Vector2f = Core::Types::Composite::Vector2f;
    using Vector3f = Core::Types::Composite::Vector3f;
    using Matrix4f = Core::Types::Composite::Matrix4f;

    // Image and shadow sizes, aperture mode, emitter size, the normalised aperture centres and sizes of the beam;
    // all flags clear, no group.
    LightBeamInstance(Model::Base::LightBeam& beam, Model::Base::LightingFixture* fixture);

    // What changed from before to after, as LightChange bits: which products of a beam with these apertures and
    // this aperture mode the change makes stale. factorInputs (when given) tells whether a slot, a wheel pair,
    // the frost or the focus changed: what the frost amount and spread are made of.
    static std::uint32_t CompareLiveStates(const State& before, const State& after,
                                           const Model::Base::LightBeam::Apertures& apertures,
                                           std::int32_t apertureMode, bool* factorInputs = nullptr);
    // The live state copied under the beam's lock, compared outside it, the stale flags cleared and the copy
    // kept.
    void CopyLiveState();
    // The shadow map size the live state asks for: 256 for kind 2, 512 for kind 4, for a one-aperture kind-1
    // beam by the cone angle in use of the second field profile (512 above 120 degrees, 256 above 60), else 128.
    std::int32_t ChooseShadowMapSize() const;
    // Luminous intensity of the state's flux over the solid angle of the main field angle, scaled by the
    // photometric mean when both ends have an image; a laser spreads the flux of a thin line over the image. 0
    // where the angle gives no solid angle; not finite when the flux or angle is not.
    static float ComputeIntensity(const State& state, std::int32_t beamImageSize);
    // Whether the state's wheels and slot frames in view hold image gobos of both a type at most 1 (images and
    // effect wheels) and a type above 1 (prisms and effects).
    static bool ComputeEffectImage(const Model::Base::LightBeamRealTimeParameters& parameters);
    // Every aperture's cell has the same colour (into colour; black without apertures).
    bool GetUniformColor(const Model::Base::LightBeamRealTimeParameters& parameters,
                         Core::Types::AcesCgColor& colour) const;
    // LightBeam::AnyApertureLit of the live state, kept until a copy changes the colours.
    bool AnyApertureLit() const;
    // The frost amount and spread of the live state, kept until a copy changes what they are made of.
    void GetFrostAndSpread(float& frostAmount, float& spread);
    std::uint32_t GetApertureCount() const { return std::uint32_t(beam.GetApertures().Count()); }

    Model::Base::LightBeam& beam;
    Model::Base::LightingFixture* fixture;
    LightCategoryGroup* group = nullptr;
    std::int32_t beamImageSize = 128;
    std::int32_t shadowMapSize = 128;
    std::int32_t apertureMode = 0;
    std::int32_t indexInGroup = -1;
    std::int32_t gpuSlot = -1;
    Vector3f emitterSize;
    float apertureExtent = 0.01f;
    Core::Types::Collections::ValBuffer<Vector2f> apertureCentres;
    Core::Types::Collections::ValBuffer<Vector2f> apertureSizes;
    // The live state as last copied: two buffers, the copy going into the other one, so that a frame neither
    // builds a state nor copies one twice.
    const State& GetLive() const { return states[current]; }
    State& GetLive() { return states[current]; }
    State states[2]{State(false), State(false)};
    std::uint32_t current = 0;

    mutable bool lit = false;
    mutable bool litKnown = false;
    float frostAmount = 0.0f;
    float spread = 1.0f;
    bool factorsKnown = false;

    // Validity flags.
    bool geometryValid = false;
    bool shadowValid = false;
    bool beamImageValid = false;
    bool colorValid = false;
    bool apertureImagesValid = false;
    bool recordUploaded = false;
    bool apertureColorsUploaded = false;
    // Requests, consumed by the update.
    bool needsShadowMap = false;
    bool needsBeamImage = false;
    bool needsApertureImages = false;
    bool culled = false;

    // Geometry.
    float mainConeAngle = 0.0f;        // degrees
    float alternativeConeAngle = 0.0f; // degrees
    float coneAngle = 0.0f;            // the one in use, degrees
    float beamLength = 500.0f;
    float apexDistance = 0.0f;
    Matrix4f transform;
    Vector3f apex, apertureCentre, end, up;
    Vector3f coneAxis;
    float coneSine = 0.0f, coneCosine = 1.0f;
    Matrix4f lookAt;
    Matrix4f viewProjection;
    Matrix4f imageTextureMatrix;
    Matrix4f shadowTextureMatrix;
    // Every value above is finite: the light can be drawn.
    bool geometryFinite = false;

    std::uint32_t shadowCasterHash = 0; // 0: not worked out for the current geometry
    // The geometry changed: the hash is worked out at the next update that finds it unchanged.
    bool casterHashPending = false;

    // Colour.
    float intensity = 0.0f;
    Core::Types::AcesCgColor lightColor;
    bool uniformColor = false;
    Core::Types::AcesCgColor averageColor;
    bool effectImage = false;
    Core::Types::Collections::ValBuffer<Core::Types::AcesCgColor> apertureColors;
};

class LightSphereInstance : public Core::Destructable
{
public:
    using Vector3f = Core::Types::Composite::Vector3f;

    LightSphereInstance(Model::Base::LightSphere* sphere, Model::Base::Object* shape) : sphere(sphere), shape(shape) {}

    // The enabled flag and parameters copied under the sphere's lock: a new colour clears the uploaded record,
    // a new enabled flag, placement, flux or radius the parameters.
    void CopyLiveState();
    // Shown, enabled, and its luminance-weighted surface illuminance at least 0.5.
    bool IsLit() const;

    Model::Base::LightSphere* sphere;
    Model::Base::Object* shape;
    LightCategoryGroup* group = nullptr;
    std::int32_t indexInGroup = -1;
    std::int32_t gpuSlot = -1;
    bool enabled = false;
    Model::Base::LightSphereRealTimeParameters parameters;

    bool parametersValid = false;
    bool shadowValid = false;
    bool recordUploaded = false;
    bool culled = false;
    bool needsShadowMap = false;

    Vector3f position;
    float radius = 0.0f;
    float illuminance = 0.0f; // flux / (4 pi r^2)
    float range = 0.0f;
    float fadeStart = 0.0f;
    std::uint32_t sampleCount = 0;
    std::uint32_t shadowCasterHash = 0;
    // Position, radius and flux are finite and the radius is above 0.
    bool parametersFinite = false;
};

// Render-instance kind 5 of a lighting fixture or a lighting shape.
class LightSourceInstance : public Model::Base::DocumentNodeExtension
{
public:
    LightSourceInstance(LightSources& owner, Model::Base::Object& node);
    // Leaves the node's extensions.
    ~LightSourceInstance() override;

    // The node goes: the owner removes (and deletes) the instance.
    void OnNodeDetached(Model::Base::DocumentNode* node) override;
    // Its geometry event (0x4F001) and a new motion fixture (0x40002) make the fill lights re-cluster.
    void OnNodeNotified(Model::Base::DocumentNode* node, const Model::Base::Change& change) override;
    void OnChildNotified(Model::Base::DocumentNode*, const Model::Base::Change&) override {}

    Model::Base::Object* node;
    LightSources& owner;
    std::vector<std::unique_ptr<LightBeamInstance>> beams;
    std::vector<std::unique_ptr<LightSphereInstance>> spheres;
};

} // namespace UI::Gx
