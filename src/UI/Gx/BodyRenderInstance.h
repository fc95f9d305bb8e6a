#pragma once

#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Vector.h"
#include "Model/Base/Document/DocumentNode.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "UI/Gx/BodyRenderer.h"
#include "UI/Gx/MaterialCache.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace Model::Base
{
class Body;
class BodyPartSource;
class MaterialProperty;
class Object;
} // namespace Model::Base

namespace UI::Gx
{

class RenderingContext;

// What a body instance draws.
enum BodyKind : std::int32_t
{
    BodyKindBody = 0,
    BodyKindLightingShape = 1,
    BodyKindPanelScreen = 2,
    BodyKindWaterJet = 3,
};

// Extension kinds of the renderer's instances on document nodes.
enum RenderInstanceKind : std::int32_t
{
    RenderInstanceProject = 3,
    RenderInstanceBody = 4,
    RenderInstanceLightSource = 5,
    RenderInstancePlotSymbol = 6,
    RenderInstanceAnnotation = 7,
    RenderInstanceBillboard = 8,
    RenderInstanceReflectionPlane = 9,
};

// One drawable body of a node: its geometry, material, world transform and bounding sphere, and the rules of its
// kind. Owned by its body renderer's instance list and attached to the node as an extension; it leaves with the
// node (OnNodeDetached).
//
// Threads: made, notified and removed on the thread that changes the document, read and updated by the frame
// under the read lock. The mechanical thread notifies too (part and motion transforms set without undo under a
// read lock) while a frame runs: the validity flags are atomics, cleared with release and read with acquire,
// and a flag cleared while the update runs is seen by the next frame.
class BodyRenderInstance : public Model::Base::DocumentNodeExtension
{
public:
    using Matrix4f = Core::Types::Composite::Matrix4f;
    using Vector3f = Core::Types::Composite::Vector3f;

    BodyRenderInstance(BodyRenderer& owner, Model::Base::Object& node, BodyKind bodyKind, Model::Base::Body* body);
    ~BodyRenderInstance() override;

    void OnNodeDetached(Model::Base::DocumentNode* node) override;
    void OnNodeNotified(Model::Base::DocumentNode* node, const Model::Base::Change& change) override;
    void OnChildNotified(Model::Base::DocumentNode* child, const Model::Base::Change& change) override;

    // What every frame's update reads of each instance stands together at the front.
    Model::Base::Object* node;
    std::atomic<bool> transformValid{false};
    // The node's flags as last read (membership before the placement test); read again while false.
    std::atomic<bool> flagsValid{false};
    bool nodeAffectsLight = false;
    bool affectsLight = false;
    // The last update found a finite, invertible placement; without one the body is neither drawn nor lit.
    bool placed = false;
    bool selected = false;
    bool highlighted = false;
    BodyKind bodyKind;
    Model::Base::Body* body;
    // The matrices the two transforms return, when they are a property's value as it stands: read directly (and
    // asked for early) in place of the callables.
    const Model::Base::DocumentProperty<Matrix4f>* transformSources[2] = {};
    Matrix4f worldMatrix;
    float scale = 1.0f;
    Vector3f worldCenter;
    float worldRadius = 0.0f;
    // The body model's sphere as last read (the update reads it again after a model change).
    Vector3f localCenter;
    float localRadius = 0.0f;
    bool localSphereKnown = false;
    std::atomic<bool> geometryValid{true};
    std::function<float()> scaleSource;
    std::function<Matrix4f()> firstTransform;
    std::function<Matrix4f()> secondTransform;
    Model::Base::MaterialProperty* materialProperty = nullptr;
    bool mappingBox = false;
    const std::uint8_t* colorSource = nullptr; // four bytes, blue, green, red, alpha
    bool ownColor = false;
    std::uint8_t color[4] = {};
    float colorSmoothness = 0.0f;
    float colorMetallic = 0.0f;
    BodyRenderer::Geometry* geometry = nullptr;
    BodyRenderer::Geometry* secondGeometry = nullptr;
    MaterialCache::Entry* materialEntry = nullptr;
    bool transparent = false;
    bool outlinedInPlot = false;
    std::function<bool(const RenderingContext&)> visibilityRule;
    std::function<float(const RenderingContext&)> plotLift;
    float sortDepth = 0.0f;
    BodyRenderer& owner;
    std::atomic<bool> materialValid{true};
    std::atomic<bool> particlesValid{true};
    // Water: the copied particles and their vertices.
    Core::Types::Collections::ValBuffer<Model::RealTime::WaterSource::ParticleState> particles;
    std::uint32_t particleCount = 0;
    Vector3f particleCenter;
    float particleRadius = 0.0f;
    BodyRenderer::WaterParticles water;
    // A lighting shape's live light: colour (linear ACEScg), luminous output and radius; false without a light.
    std::function<bool(float colour[3], float& flux, float& radius)> lightSphere;
    // A set piece whose parts these are (for the panel's transparency image), or null.
    const Model::Base::BodyPartSource* partSource = nullptr;

    // The centre and radius in the body's own frame: the particles' for water, the body model's sphere
    // otherwise, 0 without one.
    void GetLocalSphere(Vector3f& center, float& radius) const;
};

} // namespace UI::Gx
