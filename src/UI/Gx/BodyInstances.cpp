// The body renderer's instances: their creation by node kind, the per-frame update of light membership and world
// transforms, preparation before drawing, the pass transforms of plot views, the secondary lists and the light
// hashes.

#include "UI/Gx/BodyRenderer.h"

#include "Core/SuperFastHash.h"
#include "Model/Base/Geometry/Body.h"
#include "Model/Base/Geometry/BodyModel.h"
#include "Model/Base/Geometry/BodyModelStore.h"
#include "Model/Base/Geometry/BodyPartSource.h"
#include "Model/Base/Library/FilterSet.h"
#include "Model/Base/Fixtures/Fixture.h"
#include "Model/Base/Fixtures/FixtureController.h"
#include "Model/Base/Settings/Layer.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Geometry/LightingFixtureBody.h"
#include "Model/Base/Fixtures/LightingFixturePart.h"
#include "Model/Base/Library/Material.h"
#include "Model/Base/Objects/Object.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Objects/Static.h"
#include "Model/Base/Objects/Truss.h"
#include "Model/Base/Settings/Universe.h"
#include "UI/Gx/BodyRenderInstance.h"
#include "UI/Gx/MaterialCache.h"
#include "UI/Gx/RenderingContext.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace UI::Gx
{

namespace
{

using Matrix4f = Core::Types::Composite::Matrix4f;
using Vector3f = Core::Types::Composite::Vector3f;
using Model::Base::Object;

// Both body hashes start from this value and return it unchanged when no body counts, so an empty
// cone and an empty sphere hash alike.
constexpr std::uint32_t HashSeed = 0x5E81C8ED;
// A lighting fixture's head placement as the mechanics move it, and as they publish it for drawing.
constexpr std::uint32_t HeadTransformationCode = Model::Base::LightingFixture::HeadTransformationId;
constexpr std::uint32_t PublishedHeadTransformationCode = Model::Base::LightingFixture::PublishedHeadTransformationId;

bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float Dot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3f Minus(const Vector3f& a, const Vector3f& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float Length(const Vector3f& v)
{
    return std::sqrt(Dot(v, v));
}

// M x diag(s, s, s, 1) without the product: the three axis columns scaled.
void ApplyScale(Matrix4f& m, float s)
{
    for (int i = 0; i < 12; ++i)
        m.m[i] *= s;
}

// A 3 x 3 part that is finite and does not flatten space, and a finite fourth column: an infinity or NaN among
// the nine makes the determinant NaN or infinite, and one in the column their sum. (The translation row is
// checked through the world centre, which adds it in.) Cheaper than Matrix4f::IsValid, for every frame.
bool Placeable(const Matrix4f& m)
{
    const float* a = m.m;
    // Worked example: axis scales 2, 3 and 4 without rotation give 2 * (3 * 4 - 0) = 24. A
    // mirrored placement gives a negative value and still passes.
    const float determinant =
        a[0] * (a[5] * a[10] - a[9] * a[6]) - a[4] * (a[1] * a[10] - a[9] * a[2]) + a[8] * (a[1] * a[6] - a[5] * a[2]);
    // isnormal turns down zero, NaN and infinity, and subnormal values too: a uniform scale of
    // 1e-13 gives about 1e-39, below the smallest normal float, and counts as flattened.
    // Infinities of opposite sign in the fourth column add up to NaN, so they cannot cancel out of
    // the check.
    return std::isnormal(determinant) && std::isfinite(a[3] + a[7] + a[11] + a[15]);
}

// M x second(), then the scale s: the shape's own, else the body's, else 1; a scale matrix only when s is not 1.
float FinishTransform(const BodyRenderInstance& instance, Matrix4f& m)
{
    // The property pointer wins over the callable. AddFixtureBodies sets both for the same
    // property, so a caller that gives them different sources has its callable ignored.
    if (instance.transformSources[1])
        m *= instance.transformSources[1]->Get();
    else if (instance.secondTransform)
        m *= instance.secondTransform();
    // The scale source replaces the body's scale, it does not multiply it: with a source of 1.5
    // and a body scale of 2 the result is 1.5.
    float s = 1.0f;
    if (instance.scaleSource)
        s = instance.scaleSource();
    else if (instance.body)
        s = instance.body->Scale.Get();
    // Scaling comes after the products, so it acts in the body's own space and leaves the
    // translation in m[12] to m[14] alone. The returned scale is what callers need to size the
    // bounding sphere.
    if (s != 1.0f)
        ApplyScale(m, s);
    return s;
}

bool IsFixture(const Object& node)
{
    return node.GetKind() == Object::Kind::Fixture;
}

using NodeList = std::vector<const Model::Base::DocumentNode*>;

bool Holds(const NodeList& list, const Model::Base::DocumentNode* node)
{
    return std::find(list.begin(), list.end(), node) != list.end();
}

// Whether the node takes part in lighting: shown and affecting light, and, under a lighting filter set, on one
// of its layers with an unpatched controller or one patched to one of its universes (when it has controllers).
bool AffectsLight(const Object& node, const Model::Base::FilterSet* set, const NodeList& layers,
                  const NodeList& universes)
{
    // Hidden or non-affecting objects are out before any filter is looked at.
    if (node.Hidden.Get() || !node.AffectsLight.Get())
        return false;
    const Model::Base::Layer* layer = node.Layer.Get();
    // Without a filter set, or for an object on no layer, the answer is yes and the controllers
    // are not asked.
    if (!set || !layer)
        return true;
    if (IsFixture(node))
    {
        // The cast relies on the kind test just above it.
        const auto& controllers = static_cast<const Model::Base::Fixture&>(node).Controllers;
        // One matching controller is enough, and a null controller counts as unpatched. A fixture
        // with one controller on a foreign universe and one unpatched passes; with both on foreign
        // universes it fails. Without controllers only the layer decides.
        if (controllers.GetCount() > 0 &&
            !controllers.Any([&universes](const Model::Base::FixtureController* controller) {
                const Model::Base::Universe* universe = controller ? controller->Patch.universe.Get() : nullptr;
                return !universe || Holds(universes, universe);
            }))
            return false;
    }
    return Holds(layers, layer);
}

} // namespace

// Common end of the Add methods. The list owns the instance before the node learns of it. Because
// the list holds unique_ptrs, its growth moves the pointers and not the instances, so the returned
// raw pointer stays good until the instance is removed.
BodyRenderInstance* BodyRenderer::Append(std::unique_ptr<BodyRenderInstance> instance)
{
    BodyRenderInstance* made = instance.get();
    instances.push_back(std::move(instance));
    made->node->AddExtension(made);
    return made;
}

// Resolves the material at once, since a plain colour needs no encoder, while a material property
// has to wait for Prepare. The colour is copied into the instance, so the caller's array may be a
// local. A null body gives an instance without geometry.
BodyRenderInstance* BodyRenderer::AddColoredBody(Object& node, Model::Base::Body* body, const std::uint8_t bgra[4],
                                                 float smoothness, float metallic)
{
    auto instance = std::make_unique<BodyRenderInstance>(*this, node, BodyKindBody, body);
    instance->geometry = body ? GetGeometry(*body) : nullptr;
    std::copy(bgra, bgra + 4, instance->color);
    instance->ownColor = true;
    instance->colorSmoothness = smoothness;
    instance->colorMetallic = metallic;
    if (materialCache)
        instance->materialEntry = materialCache->GetColorMaterial(bgra, smoothness, metallic);
    // Without a cache or an entry the flag stays false, and Prepare looks the colour up later from
    // the stored copy.
    instance->materialValid.store(instance->materialEntry != nullptr, std::memory_order_release);
    return Append(std::move(instance));
}

// Only records the material property and leaves materialValid false; Prepare acquires the entry
// once an encoder is at hand. The property is kept by pointer and has to outlive the instance. It
// may be null, in which case Prepare falls back to a colour or the default material.
BodyRenderInstance* BodyRenderer::AddMaterialBody(Object& node, Model::Base::Body* body,
                                                  Model::Base::MaterialProperty* material, bool mappingBox)
{
    auto instance = std::make_unique<BodyRenderInstance>(*this, node, BodyKindBody, body);
    instance->geometry = body ? GetGeometry(*body) : nullptr;
    instance->materialProperty = material;
    instance->mappingBox = mappingBox;
    instance->materialValid.store(false, std::memory_order_release);
    return Append(std::move(instance));
}

BodyRenderInstance* BodyRenderer::AddTrussBody(Object& node, Model::Base::Body* body,
                                               Model::Base::MaterialProperty* material, const std::uint8_t* colorRecord)
{
    BodyRenderInstance* instance = AddMaterialBody(node, body, material, false);
    // Kept as a pointer, unlike the copied colour of AddColoredBody: Prepare reads the record
    // again after a change of the truss colour, so the record must live as long as the instance.
    // It is used only when the material property yields no entry.
    instance->colorSource = colorRecord;
    instance->colorSmoothness = 0.6f;
    instance->colorMetallic = 1.0f;
    instance->outlinedInPlot = true;
    return instance;
}

BodyRenderInstance* BodyRenderer::AddWaterBody(Object& node)
{
    auto instance = std::make_unique<BodyRenderInstance>(*this, node, BodyKindWaterJet, nullptr);
    if (materialCache)
    {
        instance->materialEntry = &materialCache->GetWaterMaterial();
        // The water entry comes back as a plain reference, so its use is counted by hand.
        // RemoveInstance later hands it to ReleaseEntry like other entries.
        ++instance->materialEntry->useCount;
    }
    InvalidateLists(false, true, false);
    return Append(std::move(instance));
}

// Makes one instance for each part that the source reports, all on the same node. The source is
// kept by pointer in the instances, so it has to outlive them.
void BodyRenderer::AddWizardBodies(Object& node, const Model::Base::BodyPartSource& parts)
{
    using Source = Model::Base::BodyPartSource;
    const std::uint32_t count = parts.GetBodyPartCount();
    for (std::uint32_t i = 0; i < count; ++i)
    {
        Source::Part part;
        // The first part that cannot be read ends the loop, and the parts after it get no
        // instance.
        if (!parts.GetBodyPart(i, part))
            break;
        BodyRenderInstance* instance = nullptr;
        if (part.kind == Source::PanelScreenKind)
        {
            instance = AddMaterialBody(node, part.body, part.material, true);
            // AddMaterialBody made the instance as a plain body. The kind is changed here because
            // the emissive and transparent lists choose their members by it.
            instance->bodyKind = BodyKindPanelScreen;
            // Fallback for a screen without a material: Prepare then uses this dark grey and not
            // the default material.
            instance->ownColor = true;
            const std::uint8_t panel[4] = {41, 41, 41, 255};
            std::copy(panel, panel + 4, instance->color);
            instance->colorSmoothness = 0.2f;
            instance->colorMetallic = 0.0f;
            // A panel screen belongs in the emissive list by its kind alone, and in the
            // transparent list while its source has a transparency image, so both need a rebuild.
            InvalidateLists(true, true, false);
        }
        else if (part.flags & Source::HasMaterialFlag)
            instance = AddMaterialBody(node, part.body, part.material, (part.flags & Source::MappingBoxFlag) != 0);
        else
            instance = AddColoredBody(node, part.body, part.color, part.smoothness, part.metallic);
        // UpdateTransparentList asks this source for a panel's transparency image.
        instance->partSource = &parts;
    }
}

// Builds one instance per non-null part and one for the housing, all attached to the fixture. The
// housing instance is made even when its body is null; it then has no geometry and a default
// colour.
void BodyRenderer::AddFixtureBodies(Object& fixture, const FixtureBodies& bodies)
{
    // Copied so that the rule below can capture it by value; the rule outlives the bodies
    // argument.
    const auto plotBodyMode = bodies.plotBodyMode;
    // Rule P: no body where the plot shows the fixture as its symbol.
    auto rule = [plotBodyMode](const RenderingContext& context) {
        if (context.modelSpace == ModelSpacePlot)
        {
            if (context.viewDirectionKind == ViewPerspective || context.viewDirectionKind == ViewOtherOrthographic)
                return false;
            if (plotBodyMode)
            {
                // Mode 2 hides the body in the top, front and side plots, mode 1 in the top plot
                // only: with mode 1 the front view still draws the body. Other modes hide nothing
                // here, and the mode is asked again on each call, so a change needs no new
                // instance.
                const std::int32_t mode = plotBodyMode();
                if (mode == 2 || (mode == 1 && context.viewDirectionKind == ViewTop))
                    return false;
            }
        }
        return true;
    };
    // Depends on the view kinds from ViewTop to ViewSide being consecutive. The lift is reported
    // for that whole range, but GetPlotTransform applies it in the top view alone.
    auto lift = [](const RenderingContext& context) {
        return context.modelSpace == ModelSpacePlot && context.viewDirectionKind >= ViewTop &&
                       context.viewDirectionKind <= ViewSide
                   ? 1.5f
                   : 0.0f;
    };
    auto colorOf = [](const Model::Base::LightingFixtureBody* body, std::uint8_t out[4]) {
        // The red and blue channels change places here, because the renderer takes colours as
        // blue, green, red, alpha.
        const Core::Types::Color c = body ? body->GetColor() : Core::Types::Color();
        out[0] = c.blue;
        out[1] = c.green;
        out[2] = c.red;
        out[3] = c.alpha;
    };
    for (Model::Base::LightingFixturePart* part : bodies.parts)
    {
        if (!part)
            continue;
        Model::Base::LightingFixtureBody* body = part->Body.Get();
        std::uint8_t bgra[4];
        colorOf(body, bgra);
        BodyRenderInstance* instance = AddColoredBody(fixture, body, bgra, 0.3f, 0.0f);
        instance->outlinedInPlot = true;
        instance->visibilityRule = rule;
        instance->plotLift = lift;
        // The callables and the two source pointers below refer to the part itself, so the part
        // must outlive this instance. The world matrix becomes live motion x node placement x
        // published part placement x mount x scale.
        instance->firstTransform = [part] { return part->PublishedTransformation.Get(); };
        instance->secondTransform = [part] { return part->MountTransformation.Get(); };
        instance->transformSources[0] = &part->PublishedTransformation;
        instance->transformSources[1] = &part->MountTransformation;
    }
    std::uint8_t bgra[4];
    colorOf(bodies.housing, bgra);
    BodyRenderInstance* housing = AddColoredBody(fixture, bodies.housing, bgra, 0.2f, 0.0f);
    housing->outlinedInPlot = true;
    housing->visibilityRule = rule;
    housing->plotLift = lift;
    // The housing has no property pointer, so this callable is what the update evaluates; an empty
    // one adds no step to the product.
    housing->firstTransform = bodies.housingTransform;
}

// Makes a single instance that carries two geometries. Its bounding sphere and its default scale
// come from the first body; the second contributes geometry only. Either body may be null.
BodyRenderInstance* BodyRenderer::AddLightingShapeBodies(Object& shape, Model::Base::Body* first,
                                                         Model::Base::Body* second, std::function<float()> size,
                                                         std::function<bool()> hasPlotSymbol)
{
    const std::uint8_t bgra[4] = {210, 210, 210, 255};
    BodyRenderInstance* instance = AddColoredBody(shape, first, bgra, 0.3f, 0.0f);
    instance->bodyKind = BodyKindLightingShape;
    instance->secondGeometry = second ? GetGeometry(*second) : nullptr;
    // Outside plots the shape is shown. In plots it is hidden in perspective and in free
    // orthographic views, and elsewhere it gives way to a plot symbol if there is one.
    instance->visibilityRule = [hasPlotSymbol](const RenderingContext& context) {
        if (context.modelSpace != ModelSpacePlot)
            return true;
        if (context.viewDirectionKind == ViewPerspective || context.viewDirectionKind == ViewOtherOrthographic)
            return false;
        return !(hasPlotSymbol && hasPlotSymbol());
    };
    if (size)
        instance->scaleSource = [size] { return size() * 0.5f; };
    InvalidateLists(true, false, false);
    return instance;
}

// Works in three stages: it gathers the filtered layers and universes, brings stale flags and
// placements of the instances up to date, then swaps changed geometry. The light hashes and the
// passes that use the cached matrix read what it leaves behind, so it has to run before them in a
// frame.
void BodyRenderer::UpdateInstances()
{
    // The layers and universes of the project that the lighting filter set holds.
    NodeList layers, universes;
    const Model::Base::FilterSet* set = lightingFilterSet;
    if (set)
    {
        // A filter set that belongs to no project leaves both lists empty. An object on a layer
        // then takes no part in lighting, while one without a layer still does.
        if (const auto* project = dynamic_cast<const Model::Base::Project*>(set->GetDocument()))
        {
            for (std::size_t i = 0; i < project->Layers.GetCount(); ++i)
                if (const Model::Base::Layer* layer = project->Layers[i]; layer && set->ContainsItem(*layer))
                    layers.push_back(layer);
            for (std::size_t i = 0; i < project->Universes.GetCount(); ++i)
                if (const Model::Base::Universe* universe = project->Universes[i];
                    universe && set->ContainsItem(*universe))
                    universes.push_back(universe);
        }
    }
    // Reads and clears the request in one step, so a change that arrives later is kept for the
    // next frame. When set, it refreshes the light flags of all instances, whatever their own
    // flagsValid says.
    const bool refreshFlags = membershipChanged.exchange(false, std::memory_order_acq_rel);

    const std::size_t count = instances.size();
    for (std::size_t index = 0; index < count; ++index)
    {
        // The walk waits on memory, not arithmetic: ask early for the instances eight steps ahead and for the
        // nodes of those four steps ahead (whose instances came in by now).
        if (index + 8 < count)
        {
            // The fields up to the transform callables span four lines.
            const char* further = reinterpret_cast<const char*>(instances[index + 8].get());
            // Four steps of 64 bytes fetch 256 bytes of the instance.
            for (int line = 0; line < 4; ++line)
                __builtin_prefetch(further + 64 * line);
        }
        if (index + 4 < count)
        {
            const BodyRenderInstance& next = *instances[index + 4];
            const Object* ahead = next.node;
            // A relaxed read is enough, because it only steers a prefetch: a stale value costs a
            // little time and not a wrong result.
            if (refreshFlags || !next.flagsValid.load(std::memory_order_relaxed))
            {
                __builtin_prefetch(&ahead->Selected);
                __builtin_prefetch(&ahead->Highlighted);
                __builtin_prefetch(&ahead->Hidden);
                __builtin_prefetch(&ahead->AffectsLight);
                __builtin_prefetch(&ahead->Layer);
            }
            if (!next.transformValid.load(std::memory_order_relaxed))
            {
                __builtin_prefetch(&ahead->Transformation);
                __builtin_prefetch(reinterpret_cast<const char*>(&ahead->Transformation) + 64);
                __builtin_prefetch(&ahead->LiveMotionTransformation);
                __builtin_prefetch(reinterpret_cast<const char*>(&ahead->LiveMotionTransformation) + 64);
                if (next.body)
                    __builtin_prefetch(&next.body->Scale);
                for (const auto* source : next.transformSources)
                    if (source)
                    {
                        __builtin_prefetch(source);
                        __builtin_prefetch(reinterpret_cast<const char*>(source) + 64);
                    }
            }
        }
        BodyRenderInstance& instance = *instances[index];
        const Object& node = *instance.node;
        // The acquire pairs with the release in the notification handlers, so node changes written
        // before the flag was cleared are visible to the reads below.
        if (refreshFlags || !instance.flagsValid.load(std::memory_order_acquire))
        {
            // A notification from now on is seen by the next frame.
            instance.flagsValid.store(true, std::memory_order_relaxed);
            instance.nodeAffectsLight = AffectsLight(node, set, layers, universes);
            instance.selected = node.IsSelected();
            instance.highlighted = node.IsHighlighted();
        }

        if (!instance.transformValid.load(std::memory_order_acquire))
        {
            // Cleared again by a notification from now on is seen by the next frame.
            instance.transformValid.store(true, std::memory_order_relaxed);
            // Live motion stands on the left and so moves the already placed object in world
            // space. The part's own steps are multiplied on the right and act inside the object.
            Matrix4f m = node.LiveMotionTransformation.Get() * node.Transformation.Get();
            if (instance.transformSources[0])
                m *= instance.transformSources[0]->Get();
            else if (instance.firstTransform)
                m *= instance.firstTransform();
            const float s = FinishTransform(instance, m);
            instance.worldMatrix = m;
            instance.scale = s;
            // The model's sphere is read again only when the model changed.
            if (!instance.geometryValid.load(std::memory_order_acquire) || !instance.localSphereKnown)
            {
                // A changed model clears geometryValid and transformValid together, and the
                // geometry stage that sets geometryValid again comes after this loop. Run before
                // it, that stage would hide the change here and leave the old sphere in place.
                instance.GetLocalSphere(instance.localCenter, instance.localRadius);
                // A water jet's sphere comes from its particles, so it is not marked as known.
                instance.localSphereKnown = instance.bodyKind != BodyKindWaterJet;
            }
            const Vector3f center =
                instance.bodyKind == BodyKindWaterJet ? instance.particleCenter : instance.localCenter;
            const float radius = instance.bodyKind == BodyKindWaterJet ? instance.particleRadius : instance.localRadius;
            // A placement that is not finite or flattens the body (a singular matrix, scale 0) places nothing:
            // the body is not drawn, casts nothing and enters no hash or sort with a NaN.
            instance.placed = std::isfinite(s) && s != 0.0f && Placeable(m);
            if (instance.placed)
            {
                instance.worldCenter = Matrix4f::TransformPoint(m, center);
                // The matrix already holds the scale, so the centre needs no further factor but
                // the radius does. The absolute value serves mirrored bodies: scale -2 and radius
                // 3 give 6.
                instance.worldRadius = std::fabs(s) * radius;
                // The second check catches what the matrix test leaves out: a translation that is
                // not finite, or a product that overflows.
                instance.placed = Finite(instance.worldCenter) && std::isfinite(instance.worldRadius);
            }
            if (!instance.placed)
            {
                instance.worldCenter = Vector3f();
                instance.worldRadius = 0.0f;
            }
        }
        // Recomputed outside both branches, because either one may have changed its half of the
        // condition in this frame.
        instance.affectsLight = instance.nodeAffectsLight && instance.placed;
    }

    // The geometry step walks the list only when a body model changed since the last update.
    if (!geometryChanged.exchange(false, std::memory_order_acq_rel))
        return;
    for (const auto& owned : instances)
    {
        BodyRenderInstance& instance = *owned;
        if (instance.geometryValid.load(std::memory_order_acquire))
            continue;
        instance.geometryValid.store(true, std::memory_order_relaxed);
        Geometry* previous = instance.geometry;
        instance.geometry = instance.body ? GetGeometry(*instance.body) : nullptr;
        // The old geometry is let go only after its replacement has been fetched, so it stays held
        // throughout the swap.
        ReleaseGeometry(previous);
    }
}

// Does the work that needs an encoder, which the update cannot do: it passes changed particles on
// and resolves a stale material. It costs two flag reads when nothing changed.
void BodyRenderer::Prepare(BodyRenderInstance& instance, RenderCommandEncoder& encoder, const RenderingContext& context)
{
    if (!instance.particlesValid.load(std::memory_order_acquire))
    {
        // The water record borrows the instance's own particle buffer and makes no copy.
        instance.water.particles = instance.particles.Data();
        instance.water.count = instance.particleCount;
        UpdateParticleGeometry(instance.water, encoder, context);
    }
    // Without a cache the flag is left as it is, so the material is still resolved once there is
    // one.
    if (instance.materialValid.load(std::memory_order_acquire) || !materialCache)
        return;
    instance.materialValid.store(true, std::memory_order_relaxed);
    MaterialCache::Entry* previous = instance.materialEntry;
    MaterialCache::Entry* entry = nullptr;
    // Order of choice: the material property, then the colour record, then the instance's own
    // colour, then the default material. A later source is asked only if the earlier ones gave no
    // entry.
    if (instance.materialProperty && instance.materialProperty->GetMaterial())
    {
        entry = materialCache->AcquireMaterial(encoder, *instance.materialProperty);
        // The new material may differ from the old one in being emissive or transparent, and both
        // lists choose plain bodies by their entry.
        InvalidateLists(true, true, false);
    }
    if (!entry && instance.colorSource)
        entry = materialCache->GetColorMaterial(instance.colorSource, instance.colorSmoothness, instance.colorMetallic);
    else if (!entry && instance.ownColor)
        entry = materialCache->GetColorMaterial(instance.color, instance.colorSmoothness, instance.colorMetallic);
    else if (!entry)
    {
        entry = &materialCache->GetDefaultMaterial();
        // Counted by hand as for water, since the default entry is also handed out as a plain
        // reference.
        ++entry->useCount;
    }
    instance.materialEntry = entry;
    // Released last, so the old entry stays held until the new one has been taken.
    materialCache->ReleaseEntry(previous);
}

// Builds position x lift x plot transformation x the rest of the placement. Splitting off the
// position makes the plot transformation act about the object's origin and not the world's: for an
// object at (5, 0, 2), a plot shift of (1, 0, 0) puts its origin at (6, 0, 2). Outside plots and
// the top, front and side views the placement is returned unchanged.
Matrix4f BodyRenderer::GetPlotTransform(const Object& node, std::int32_t viewKind, std::int32_t modelSpace,
                                        bool applyPlotTransformation, float lift)
{
    const Matrix4f& transformation = node.Transformation.Get();
    if (modelSpace != ModelSpacePlot || viewKind < ViewTop || viewKind > ViewSide)
        return transformation;
    Matrix4f remainder = transformation;
    remainder.m[12] = remainder.m[13] = remainder.m[14] = 0.0f;
    Matrix4f m = Matrix4f::Translation(transformation.m[12], transformation.m[13], transformation.m[14]);
    // With a lift of 1.5, an object at height 2 is drawn at 3.5. The lift stands before the plot
    // transformation, so that one cannot turn or scale it.
    if (viewKind == ViewTop && lift > 0.0f)
        m *= Matrix4f::Translation(0.0f, lift, 0.0f);
    if (applyPlotTransformation)
    {
        if (viewKind == ViewTop)
            m *= node.PlotTopTransformation.Get();
        else if (viewKind == ViewFront)
            m *= node.PlotFrontTransformation.Get();
        else
            m *= node.PlotSectionTransformation.Get();
    }
    return m * remainder;
}

void BodyRenderer::GetPassTransform(const BodyRenderInstance& instance, const RenderingContext& context,
                                    Matrix4f& matrix, float& scale) const
{
    const std::int32_t pass = context.passId;
    if (instance.bodyKind == BodyKindWaterJet)
    {
        // Water is drawn with the particle coordinates as the source supplied them, so it gets an
        // identity matrix in whatever pass.
        matrix = Matrix4f();
        scale = 1.0f;
        return;
    }
    const bool pickPass = pass == PassPointPick || pass == PassRectanglePick;
    const bool plotPass = pass == PassPlotShadow || pass == PassUnlit;
    // Most passes can use the matrix cached by UpdateInstances. One is built here for plot shadow
    // and unlit passes, and for picking outside the live model: a point pick in the live model
    // takes the cached matrix, the same pick in a plot does not.
    if ((!pickPass || context.modelSpace == ModelSpaceLive) && !plotPass)
    {
        matrix = instance.worldMatrix;
        scale = instance.scale;
        return;
    }
    const Object& node = *instance.node;
    Matrix4f m;
    // Layer offset: high-priority paper toward the eye, low-priority away from it.
    if (const Model::Base::Layer* layer = node.Layer.Get();
        layer && context.modelSpace == ModelSpacePlot && context.viewDirectionKind != ViewPerspective)
    {
        const std::int32_t priority = layer->PaperPriority.Get();
        // With a depth range of 30, priority 10 shifts the object by 10 along the view direction,
        // priority 1000 by 10 against it, and other priorities not at all.
        const float f = priority == 10     ? context.depthRange / 3.0f
                        : priority == 1000 ? -context.depthRange / 3.0f
                                           : 0.0f;
        if (f != 0.0f)
            m = Matrix4f::Translation(f * context.viewDirection.x, f * context.viewDirection.y,
                                      f * context.viewDirection.z);
    }
    if (context.modelSpace == ModelSpaceLive)
        m *= node.LiveMotionTransformation.Get();
    const bool drawnSelected = context.outputMode == 0 && node.IsSelected();
    const bool dragged =
        (context.dragSelected && drawnSelected) || (context.dragMarked && context.outputMode == 0 && node.IsMarked());
    // The drag is multiplied in before the placement, so it moves the object in world space. The
    // plot shadow follows a drag only when the context asks for it.
    if ((pass != PassPlotShadow || context.dragInPlotShadow) && dragged)
        m *= context.dragTransform;
    const float lift = instance.plotLift ? instance.plotLift(context) : 0.0f;
    // The plot shadow pass leaves out the plot transformation but keeps the lift.
    m *= GetPlotTransform(node, context.viewDirectionKind, context.modelSpace, pass != PassPlotShadow, lift);
    // Only the second transform and the scale follow. The first transform takes no part in a
    // matrix built here, so a fixture part is placed by its mount and not by its published
    // placement.
    const float s = FinishTransform(instance, m);
    matrix = m;
    scale = s;
}

// Gives the bounding sphere as this pass places the body, so a drag or a plot transformation moves
// it as well. SortTransparentList takes its depths from here.
void BodyRenderer::GetPassSphere(const BodyRenderInstance& instance, const RenderingContext& context, Matrix4f& matrix,
                                 Vector3f& centre, float& radius) const
{
    // The world centre is the pass matrix applied to the local centre: the matrix already holds the scale.
    float scale = 1.0f;
    GetPassTransform(instance, context, matrix, scale);
    Vector3f local;
    instance.GetLocalSphere(local, radius);
    centre = Matrix4f::TransformPoint(matrix, local);
    radius *= std::fabs(scale);
}

// Hashes the placement of the light-affecting bodies whose spheres reach into an endless cone, so
// a caller can tell whether something relevant moved. The direction must have unit length; sine
// and cosine belong to the half angle. The hash is chained, so the order of the instances counts
// too.
std::uint32_t BodyRenderer::HashBodiesInCone(const Vector3f& apex, const Vector3f& direction, float sine, float cosine,
                                             const Object* excluded) const
{
    std::uint32_t h = HashSeed;
    // Written as a negation so that a NaN sine is turned down as well. It also keeps the division
    // by sine below away from zero.
    if (!(sine > 0.0f) || !std::isfinite(cosine) || !Finite(apex) || !Finite(direction))
        return h;
    for (const auto& owned : instances)
    {
        const BodyRenderInstance& instance = *owned;
        if (!instance.affectsLight || instance.node == excluded)
            continue;
        const Vector3f& c = instance.worldCenter;
        const float r = instance.worldRadius;
        // Moving the apex back by r / sine widens the cone by r on its sides, so the sphere test
        // becomes a test of its centre. With sine 0.5 and r = 1 the apex moves back by 2.
        const float back = r / sine;
        const Vector3f widenedApex{apex.x - direction.x * back, apex.y - direction.y * back,
                                   apex.z - direction.z * back};
        const Vector3f toWidened = Minus(c, widenedApex);
        // Compares the angle to the axis without a division: outside when the cosine of that angle
        // is below the cone's.
        if (Dot(direction, toWidened) < Length(toWidened) * cosine)
            continue;
        const Vector3f toApex = Minus(c, apex);
        const float distance = Length(toApex);
        // The widened cone reaches too far behind the true apex, where the apex itself is the
        // nearest point. There the body counts only if its sphere covers the apex. With sine 0.5,
        // r = 1 and a centre 1.5 straight behind, 1.5 >= 0.75 and 1.5 > 1, so it is skipped.
        if (-Dot(direction, toApex) >= sine * distance && distance > r)
            continue;
        Core::SuperFastHash(h, instance.worldMatrix.m, sizeof instance.worldMatrix.m);
        // The radius is hashed as well, because a changed model can alter it while the matrix
        // stays the same.
        Core::SuperFastHash(h, &instance.worldRadius, sizeof instance.worldRadius);
    }
    return h;
}

std::uint32_t BodyRenderer::HashBodiesInSphere(const Vector3f& center, float radius, const Object* excluded) const
{
    std::uint32_t h = HashSeed;
    for (const auto& owned : instances)
    {
        const BodyRenderInstance& instance = *owned;
        if (!instance.affectsLight || instance.node == excluded)
            continue;
        const Vector3f d = Minus(instance.worldCenter, center);
        const float reach = instance.worldRadius + radius;
        // Compares squares and so needs no root. Spheres that merely touch do not count: reach 3
        // and distance 3 give 9 > 9, which is false. The negated form treats a NaN as a miss.
        if (!(reach * reach > Dot(d, d)))
            continue;
        Core::SuperFastHash(h, instance.worldMatrix.m, sizeof instance.worldMatrix.m);
        Core::SuperFastHash(h, &instance.worldRadius, sizeof instance.worldRadius);
    }
    return h;
}

// Only marks lists as stale; the Update methods do the rebuilding. A false argument leaves that
// list's mark as it is and does not declare it valid.
void BodyRenderer::InvalidateLists(bool emissive, bool transparent, bool focusPlanes)
{
    if (emissive)
        emissiveValid.store(false, std::memory_order_release);
    if (transparent)
        transparentValid.store(false, std::memory_order_release);
    if (focusPlanes)
        focusPlaneValid.store(false, std::memory_order_release);
}

void BodyRenderer::UpdateEmissiveList()
{
    // Set before the walk, so an invalidation that arrives during the rebuild is not overwritten.
    emissiveValid.store(true, std::memory_order_relaxed);
    emissiveList.clear();
    for (const auto& owned : instances)
    {
        BodyRenderInstance* instance = owned.get();
        // Plain bodies qualify through their material entry, so the list follows what Prepare last
        // resolved, which is why Prepare invalidates it.
        if (instance->bodyKind == BodyKindLightingShape || instance->bodyKind == BodyKindPanelScreen ||
            (instance->bodyKind == BodyKindBody && instance->materialEntry && instance->materialEntry->emissive))
            emissiveList.push_back(instance);
    }
}

void BodyRenderer::UpdateTransparentList()
{
    transparentValid.store(true, std::memory_order_relaxed);
    transparentList.clear();
    for (const auto& owned : instances)
    {
        BodyRenderInstance* instance = owned.get();
        bool listed = false;
        switch (instance->bodyKind)
        {
        case BodyKindWaterJet:
            listed = true;
            break;
        case BodyKindBody:
            listed = instance->materialEntry && instance->materialEntry->transparent;
            break;
        case BodyKindPanelScreen:
            // A panel screen is judged by its source's transparency image; its material entry is
            // not consulted.
            listed = instance->partSource && instance->partSource->GetTransparencyImage();
            break;
        default:
            break;
        }
        // Written for unlisted instances too, so a body that stopped being transparent loses its
        // mark.
        instance->transparent = listed;
        if (listed)
            transparentList.push_back(instance);
    }
}

void BodyRenderer::UpdateFocusPlaneList()
{
    focusPlaneValid.store(true, std::memory_order_relaxed);
    focusPlaneList.clear();
    // Goes by the kind of the node and not of the body, so a focus plane's instances are listed
    // whatever bodyKind they have.
    for (const auto& owned : instances)
        if (owned->node->GetKind() == Object::Kind::FocusPlane)
            focusPlaneList.push_back(owned.get());
}

// Orders the list from the largest projected depth to the smallest, so farther bodies come first.
// It works on the list as UpdateTransparentList left it and does not rebuild it.
void BodyRenderer::SortTransparentList(const RenderingContext& context)
{
    if (transparentList.empty())
        return;
    const Matrix4f viewProjection = context.projection * context.view;
    for (BodyRenderInstance* instance : transparentList)
    {
        Matrix4f m;
        Vector3f world;
        float radius = 0.0f;
        GetPassSphere(*instance, context, m, world, radius);
        const Vector3f projected = viewProjection.TransformProjective(world);
        // A body without a finite depth sorts as the farthest, so that the comparison stays a strict order.
        instance->sortDepth =
            instance->placed && std::isfinite(projected.z) ? projected.z : std::numeric_limits<float>::max();
    }
    // Bodies of equal depth keep their previous order, so they do not swap places from one sort to
    // the next.
    std::stable_sort(
        transparentList.begin(), transparentList.end(),
        [](const BodyRenderInstance* a, const BodyRenderInstance* b) { return a->sortDepth > b->sortDepth; });
}

// Takes a new particle state from the water simulation into the instance; the geometry itself is
// updated later, in Prepare.
void BodyRenderer::CopyParticles(BodyRenderInstance& instance, const Model::RealTime::WaterSource& source)
{
    using State = Model::RealTime::WaterSource::ParticleState;
    // The buffer grows to its full size once and is then reused. If that fails, the previous
    // particle state stays as it was.
    if (instance.particles.Count() < WaterParticles::MaxParticles &&
        !instance.particles.SetCount(WaterParticles::MaxParticles))
        return;
    std::uint32_t count = 0;
    // Starts from the last centre, so a source that reports none leaves the jet where it was.
    Vector3f center = instance.particleCenter;
    float radius = 0.0f;
    source.GetParticles(static_cast<State*>(instance.particles.Data()), WaterParticles::MaxParticles, count, center,
                        radius);
    // The count is limited to the buffer's capacity, whatever the source reports.
    instance.particleCount = std::min<std::uint32_t>(count, WaterParticles::MaxParticles);
    instance.particleCenter = center;
    instance.particleRadius = radius;
    // Cleared last with release, so that Prepare, reading it with acquire, sees the particles
    // written above.
    instance.particlesValid.store(false, std::memory_order_release);
}

// Releases what the instance holds, takes it out of the secondary lists and the node, and deletes
// it. The pointer is only compared until it is found, so one that is not listed is ignored.
void BodyRenderer::RemoveInstance(BodyRenderInstance* instance)
{
    const auto found = std::find_if(instances.begin(), instances.end(),
                                    [instance](const auto& owned) { return owned.get() == instance; });
    if (found == instances.end())
        return;
    ReleaseGeometry(instance->geometry);
    ReleaseGeometry(instance->secondGeometry);
    instance->geometry = instance->secondGeometry = nullptr;
    if (materialCache)
        materialCache->ReleaseEntry(instance->materialEntry);
    instance->materialEntry = nullptr;
    ReleaseParticleGeometry(instance->water);
    // Marking the lists as stale would not be enough: they hold raw pointers, which would dangle
    // until the next rebuild.
    for (auto* list : {&emissiveList, &transparentList, &focusPlaneList})
        list->erase(std::remove(list->begin(), list->end(), instance), list->end());
    // Taken out of the node's list unless the node is dropping its whole list (OnNodeDetached).
    if (instance->node)
        instance->node->RemoveExtension(instance);
    // Tells the destructor, which runs in the erase below, that the node no longer has to be left.
    // After the erase the instance must not be touched.
    instance->node = nullptr;
    instances.erase(found);
    InvalidateLists(true, true, true);
}

// The instance.

BodyRenderInstance::BodyRenderInstance(BodyRenderer& owner, Model::Base::Object& node, BodyKind bodyKind,
                                       Model::Base::Body* body)
    : DocumentNodeExtension(RenderInstanceBody), node(&node), bodyKind(bodyKind), body(body), owner(owner)
{
}

// After RemoveInstance the node is null and nothing is left to do. The branch serves an instance
// destroyed in another way, such as along with the renderer's list.
BodyRenderInstance::~BodyRenderInstance()
{
    if (node)
        node->RemoveExtension(this);
}

// Gives the unscaled sphere in the body's own space. Without a body or a loaded model it is a zero
// sphere at the origin, and values that are not finite are replaced by the same.
void BodyRenderInstance::GetLocalSphere(Vector3f& center, float& radius) const
{
    center = Vector3f();
    radius = 0.0f;
    if (bodyKind == BodyKindWaterJet)
    {
        center = particleCenter;
        radius = particleRadius;
    }
    else if (body)
    {
        const Core::Types::Ref<Model::Base::StoredBodyModel>& stored = body->BodyModel.Get();
        if (stored && stored->GetModel())
        {
            center = stored->GetModel()->GetCenter();
            radius = stored->GetModel()->GetRadius();
        }
    }
    if (!Finite(center) || !std::isfinite(radius))
    {
        center = Vector3f();
        radius = 0.0f;
    }
}

void BodyRenderInstance::OnNodeDetached(Model::Base::DocumentNode*)
{
    // Cleared first, so that RemoveInstance does not change the node's extension list while the
    // node is dropping it.
    node = nullptr;
    // Deletes this instance, so nothing may follow the call.
    owner.RemoveInstance(this);
}

// Only clears flags; the work is done in the next UpdateInstances or Prepare. GeometryChanged
// makes both the flags and the placement stale, LightObstructionChanged the placement alone. A
// TransformationId change by itself clears neither.
void BodyRenderInstance::OnNodeNotified(Model::Base::DocumentNode*, const Model::Base::Change& change)
{
    // Anything but a move may have changed what the update copies of the node's flags. (A change of Hidden or
    // AffectsLight comes with its own code beside the light event.)
    if (change.code != Object::LiveMotionTransformationId && change.code != Object::MotionTransformationId &&
        change.code != Object::TransformationId && change.code != Object::LightObstructionChanged &&
        change.code != HeadTransformationCode && change.code != PublishedHeadTransformationCode)
        flagsValid.store(false, std::memory_order_release);
    switch (change.code)
    {
    // A lighting fixture's published head placement is a property of the fixture itself: it moves the housing.
    case PublishedHeadTransformationCode:
    case Object::LiveMotionTransformationId:
    case Object::GeometryChanged:
    case Object::LightObstructionChanged:
        transformValid.store(false, std::memory_order_release);
        break;
    case Model::Base::Static::MaterialId:
    case Model::Base::Truss::ColorId:
    case Model::Base::Truss::MaterialId:
        // The material is not looked up here, because acquiring one needs an encoder; Prepare does
        // it.
        materialValid.store(false, std::memory_order_release);
        break;
    case Model::Base::BodyPartSource::PanelFillChanged:
    case Model::Base::BodyPartSource::PanelTransparencyChanged:
        owner.InvalidateLists(false, true, false);
        break;
    default:
        break;
    }
}

// Hears of changes in the node's children, such as bodies, materials, fixture parts and
// controllers, and marks the matching data as stale.
void BodyRenderInstance::OnChildNotified(Model::Base::DocumentNode*, const Model::Base::Change& change)
{
    // A controller's patch, among others, decides the light membership of a fixture; its parts' moves do not.
    if (change.code != PublishedHeadTransformationCode &&
        change.code != Model::Base::LightingFixturePart::PublishedTransformationId &&
        change.code != Model::Base::LightingFixturePart::LiveTransformationId)
        flagsValid.store(false, std::memory_order_release);
    switch (change.code)
    {
    case Model::Base::Material::AppearanceChangedCode:
        // The entry is marked only if the material's key really differs from the one it was made
        // for. The mark is put on the cache entry itself and not on this instance.
        if (materialProperty && materialEntry && materialProperty->GetMaterial() &&
            std::uint64_t(MaterialCache::ComputeMaterialKey(*materialProperty)) != materialEntry->key)
            materialEntry->valid = false;
        break;
    case Model::Base::Body::BodyModelId:
        geometryValid.store(false, std::memory_order_release);
        transformValid.store(false, std::memory_order_release);
        // Called after both flags are cleared, so an update that learns of the change also finds
        // this instance stale. Without the call the geometry stage would skip its walk.
        owner.NoteGeometryChanged();
        break;
    case Model::Base::Body::ScaleId: // a new scale moves the sphere as the model does
    case PublishedHeadTransformationCode: // a fixture's housing placement
    case Model::Base::LightingFixturePart::PublishedTransformationId:
        transformValid.store(false, std::memory_order_release);
        break;
    case Model::Base::BodyPartSource::PartMaterialChanged:
        // Instances without a material property take a plain colour, which a changed part material
        // does not touch.
        if (materialProperty)
            materialValid.store(false, std::memory_order_release);
        break;
    default:
        break;
    }
}

} // namespace UI::Gx
