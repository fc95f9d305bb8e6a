/*
 * Ties a project to the objects that draw it. Obtain attaches one ProjectRenderer to the project
 * as an extension; from then on changes in the project arrive in OnChildNotified, which only sets
 * flags, invalidates membership or chooses the lighting filter set again. Synchronize later does
 * the heavy part: it sets up the GPU side on its first call and, when the flag asks for it, walks
 * the project with a visitor that gives nodes their missing instances. DrawScene and DrawGrid then
 * record into an encoder, and need Synchronize to have run before them to have anything set up to
 * draw with.
 */
#include "UI/Gx/ProjectRenderer.h"

#include "Model/Base/Geometry/BodyPartSource.h"
#include "Model/Base/Objects/Camera.h"
#include "Model/Base/Library/FilterSet.h"
#include "Model/Base/Objects/FocusPlane.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Fixtures/LightingShape.h"
#include "Model/Base/Objects/Measure.h"
#include "Model/Base/Fixtures/MotionFixture.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Base/Objects/ReflectionPlane.h"
#include "Model/Base/Objects/ReportItem.h"
#include "Model/Base/Project/SimulatorView.h"
#include "Model/Base/Objects/Smoke.h"
#include "Model/Base/Objects/Snapper.h"
#include "Model/Base/Objects/Static.h"
#include "Model/Base/Objects/Symbol.h"
#include "Model/Base/Objects/Truss.h"
#include "Model/Base/Fixtures/WaterJetFixture.h"
#include "Model/Wizards/Wizard.h"
#include "UI/Gx/BodyRenderInstance.h"
#include "UI/Gx/PrimitiveRenderer.h"
#include "UI/Gx/RenderCommandEncoder.h"
#include "UI/Gx/RenderingContext.h"
#include "UI/Support/Primitives/PrimitiveBuffer.h"

#include <algorithm>
#include <cmath>

namespace UI::Gx
{

using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

// The walk that gives every drawable node its instances. Each row makes an instance only when the node has none
// of that kind yet, so a second walk over an unchanged project adds nothing. A node class brings its row with it.
class ProjectRenderer::SynchronizationVisitor : public Model::Base::ProjectVisitor
{
public:
    explicit SynchronizationVisitor(ProjectRenderer& owner)
        : ProjectVisitor(FilterAll, ScopeObjectsAndViews), owner(owner)
    {
    }

    void VisitCamera(Model::Base::Camera* camera) override { Billboard(*camera, BillboardCamera); }
    void VisitSmoke(Model::Base::Smoke* smoke) override { Billboard(*smoke, BillboardSmoke); }
    void VisitMotionFixture(Model::Base::MotionFixture* fixture) override
    {
        Billboard(*fixture, BillboardMotionFixture);
    }
    void VisitReportItem(Model::Base::ReportItem* item) override { Billboard(*item, BillboardReportItem); }
    void VisitSnapper(Model::Base::Snapper* snapper) override { Billboard(*snapper, BillboardSnapper); }

    // The jet's particles are its body (the viewport copies them in each live frame); its symbol comes after.
    void VisitWaterJetFixture(Model::Base::WaterJetFixture* fixture) override
    {
        // The body and the billboard are tested separately, so a node that has one of them still
        // gets the other.
        if (Missing(*fixture, RenderInstanceBody))
            owner.bodyRenderer->AddWaterBody(*fixture);
        Billboard(*fixture, BillboardWaterJetFixture);
    }

    void VisitMeasure(Model::Base::Measure* measure) override { Billboard(*measure, BillboardMeasure); }

    // A static drawing is its body under its own material, whose mapping box shows while it is selected.
    void VisitStatic(Model::Base::Static* drawing) override
    {
        if (Missing(*drawing, RenderInstanceBody))
            owner.bodyRenderer->AddMaterialBody(*drawing, drawing->Body.Get(), &drawing->Material, true);
    }

    // A symbol shows as a plot symbol with its label, drawn by their renderers: no billboard and no body.
    void VisitSymbol(Model::Base::Symbol*) override {}

    void VisitWizard(Model::Wizards::Wizard* wizard) override
    {
        // The wizard is passed twice because it plays two roles: the node that carries the bodies
        // and the source of their parts.
        if (Missing(*wizard, RenderInstanceBody))
            owner.bodyRenderer->AddWizardBodies(*wizard, *wizard);
    }

    void VisitFocusPlane(Model::Base::FocusPlane* plane) override
    {
        Billboard(*plane, BillboardFocusPlane);
        if (Missing(*plane, RenderInstanceBody))
        {
            const std::uint8_t grey[4] = {210, 210, 210, 255};
            // The colour is a local array, so it is only there for the duration of this call.
            BodyRenderInstance* body = owner.bodyRenderer->AddColoredBody(*plane, plane->Body.Get(), grey, 0.0f, 0.0f);
            // Rule F: shown with focus planes, all of them or the selected one.
            body->visibilityRule = [plane](const RenderingContext& context) {
                return context.colorMode == 2 && (context.allFocusPlanes || plane->IsSelected());
            };
            // The rule is assigned after the body has already been added, so the lists are
            // invalidated once it is in place.
            owner.bodyRenderer->InvalidateLists(false, true, true);
        }
    }

    void VisitReflectionPlane(Model::Base::ReflectionPlane* plane) override
    {
        Billboard(*plane, BillboardReflectionPlane);
        if (Missing(*plane, RenderInstanceReflectionPlane))
        {
            // The vector owns the instance and the node gets a plain pointer to it. That pointer
            // survives growth of the vector, since only the owning pointers move and not the
            // instances.
            owner.reflectionPlanes.push_back(std::make_unique<ReflectionPlaneInstance>(owner, *plane));
            plane->AddExtension(owner.reflectionPlanes.back().get());
        }
    }

    void VisitTruss(Model::Base::Truss* truss) override
    {
        if (Missing(*truss, RenderInstanceBody))
            owner.bodyRenderer->AddTrussBody(*truss, truss->Body.Get(), &truss->Material,
                                             reinterpret_cast<const std::uint8_t*>(&truss->Color.Get()));
    }

    void VisitLightingFixture(Model::Base::LightingFixture* fixture) override
    {
        // The light source and the billboard come before the early return below, so they are also
        // checked for a fixture that already has its body.
        if (Missing(*fixture, RenderInstanceLightSource))
            owner.lightSources->AddLightingFixture(*fixture);
        // Its live information is drawn on the 2D layer.
        Billboard(*fixture, BillboardLightingFixture);
        if (!Missing(*fixture, RenderInstanceBody))
            return;
        BodyRenderer::FixtureBodies bodies;
        // The parts are collected once, during this walk. The housing transform and the plot mode
        // are passed as functions instead and read the fixture's current values at each call.
        for (std::size_t i = 0; i < fixture->Parts.GetCount(); ++i)
            bodies.parts.push_back(fixture->Parts[i]);
        bodies.housingTransform = [fixture] { return fixture->PublishedHeadTransformation.Get(); };
        // Where the plots show the fixture's symbol they show no body; without a symbol the body stays.
        bodies.plotBodyMode = [fixture] {
            return fixture->PlotSymbol.Get() ? std::int32_t(fixture->PlotSymbolUse.Get()) : std::int32_t(0);
        };
        owner.bodyRenderer->AddFixtureBodies(*fixture, bodies);
    }

    // The shape's drawn sphere in its own light, with the second sphere beside it, both scaled by the radius. The
    // instance holds the light sphere for as long as it lives and copies its parameters each frame.
    void VisitLightingShape(Model::Base::LightingShape* shape) override
    {
        if (Missing(*shape, RenderInstanceLightSource))
            owner.lightSources->AddLightingShape(*shape);
        if (!Missing(*shape, RenderInstanceBody))
            return;
        BodyRenderInstance* body = owner.bodyRenderer->AddLightingShapeBodies(
            *shape, shape->FirstBody.Get(), shape->SecondBody.Get(), [shape] { return shape->Diameter.Get(); },
            [shape] { return shape->PlotSymbol.Get() != nullptr; });
        // The sphere is captured by value, so the function does not go back to the shape for it.
        // Without a sphere it returns false and leaves the three outputs untouched.
        body->lightSphere = [sphere = shape->GetLightSphere()](float colour[3], float& flux, float& radius) {
            if (!sphere)
                return false;
            // One snapshot supplies colour, flux and radius, so the three belong to the same
            // moment even if the parameters change meanwhile.
            const Model::Base::LightSphere::Snapshot live = sphere->GetRealTimeParameters();
            colour[0] = live.parameters.color.red;
            colour[1] = live.parameters.color.green;
            colour[2] = live.parameters.color.blue;
            flux = live.parameters.intensity;
            radius = live.parameters.radius;
            return true;
        };
    }

    // Objects of classes without an operation of their own that show parts of their own.
    void VisitObject(Model::Base::Object* object) override
    {
        // The cast finds out at run time whether the object offers parts; for one that does not it
        // yields null, and the object gets nothing here.
        if (const auto* parts = dynamic_cast<const Model::Base::BodyPartSource*>(object);
            parts && Missing(*object, RenderInstanceBody))
            owner.bodyRenderer->AddWizardBodies(*object, *parts);
    }

    // Labels are drawn through their hosts.
    void VisitAnnotation(Model::Base::Annotation*) override {}

private:
    // The node's own extensions are the record of what exists, so no separate table has to be kept
    // in step when nodes come and go.
    static bool Missing(const Model::Base::DocumentNode& node, std::int32_t kind)
    {
        return node.FindExtension(kind) == nullptr;
    }
    void Billboard(Model::Base::Object& node, BillboardKind kind)
    {
        if (Missing(node, RenderInstanceBillboard))
            owner.billboardRenderer->Add(node, kind);
    }

    ProjectRenderer& owner;
};

// Only remembers the plane; attaching to it is left to the creator, which first puts the instance
// under its owner.
ProjectRenderer::ReflectionPlaneInstance::ReflectionPlaneInstance(ProjectRenderer& owner,
                                                                  Model::Base::ReflectionPlane& plane)
    : DocumentNodeExtension(RenderInstanceReflectionPlane), plane(&plane), owner(owner)
{
}

ProjectRenderer::ReflectionPlaneInstance::~ReflectionPlaneInstance()
{
    // The plane is null when the node has already let go of this instance, and then there is
    // nothing to remove.
    if (plane)
        plane->RemoveExtension(this);
}

void ProjectRenderer::ReflectionPlaneInstance::OnNodeDetached(Model::Base::DocumentNode*)
{
    // Cleared first, so that neither the removal nor the destructor calls back into a node that is
    // busy detaching this extension. The removal destroys this instance, so nothing may touch its
    // members afterwards.
    plane = nullptr;
    owner.RemoveReflectionPlane(this);
}

// Takes an instance out by address and destroys it; one that is not in the list is ignored. If it
// is still attached it is taken off its plane first, and the pointer is cleared so that its
// destructor does not do so again.
void ProjectRenderer::RemoveReflectionPlane(ReflectionPlaneInstance* instance)
{
    const auto found = std::find_if(reflectionPlanes.begin(), reflectionPlanes.end(),
                                    [instance](const auto& owned) { return owned.get() == instance; });
    if (found == reflectionPlanes.end())
        return;
    if (instance->plane)
        instance->plane->RemoveExtension(instance);
    instance->plane = nullptr;
    reflectionPlanes.erase(found);
}

// Maps a pass to a set of step bits that DrawScene tests one by one. Several passes share a row
// because they need the same steps, and a pass not named here gets 0, so no step runs for it.
std::uint32_t ProjectRenderer::GetPassSteps(std::int32_t passId)
{
    switch (passId)
    {
    case PassGBuffer:
    case PassShadowMap:
    case PassDepthReadBack:
    case PassUnlitTransparent:
    case PassSelectionOutline:
    case PassTransparentDepth:
        return StepBodies;
    case PassPointPick:
    case PassRectanglePick:
    case PassPlotShadow:
    case PassUnlit:
        return StepBodies | StepPlotSymbols | StepAnnotations;
    case PassEmissive:
        return StepBodies | StepApertureGlow;
    default:
        return 0;
    }
}

// Creates the renderers without any GPU setup; they receive their renderer and resources in the
// first Synchronize.
ProjectRenderer::ProjectRenderer(Model::Base::Project& project)
    : DocumentNodeExtension(RenderInstanceProject), lightSources(new LightSources()),
      billboardRenderer(new BillboardRenderer()),
      bodyRenderer(std::make_unique<BodyRenderer>()), project(project)
{
}

ProjectRenderer::~ProjectRenderer()
{
    if (gpuSideCreated)
    {
        gridRenderer = nullptr;
        // The material cache was set up with a pointer to the texture cache, so it lets go of its
        // contents before the textures are cleared.
        materialCache.ReleaseAll();
        textureCache.Clear();
    }
    textureCache.Clear();
    gridBuffer = nullptr;
    // Destroying these instances takes them off planes that are still attached, so it happens
    // while the rest of this object is still whole.
    reflectionPlanes.clear();
    {
        std::lock_guard<std::mutex> lock(viewportLock);
        viewports.clear();
    }
    bodyRenderer.reset();
    billboardRenderer = nullptr;
    lightSources = nullptr;
}

// Returns the project's renderer, making it on first use, so repeated calls give the same object.
// The project's extension list keeps it alive: the caller gets a plain pointer and must not delete
// it.
ProjectRenderer* ProjectRenderer::Obtain(Model::Base::Project& project)
{
    if (auto* found = dynamic_cast<ProjectRenderer*>(project.FindExtension(RenderInstanceProject)))
        return found;
    auto* made = new ProjectRenderer(project);
    project.AddExtension(made);
    // Chooses the filter set at once, because the views may already be there and would send no
    // notification of their own.
    made->UpdateLightingFilterSet();
    return made;
}

void ProjectRenderer::OnNodeDetached(Model::Base::DocumentNode*)
{
    // The object ends with its attachment to the project, so it has to come from new, as in
    // Obtain. Pointers handed out by Obtain are invalid from here on.
    delete this;
}

void ProjectRenderer::OnChildNotified(Model::Base::DocumentNode* child, const Model::Base::Change& change)
{
    switch (change.code)
    {
    case Model::Base::NotifyCode::AttachedOrDetached:
        // Only a flag is set here; the walk waits for the next Synchronize, so many changes in a
        // row cost a single walk.
        needsSynchronization.store(true, std::memory_order_release);
        // A layer or universe may have come or gone.
        bodyRenderer->InvalidateMembership();
        break;
    case Model::Base::SimulatorView::TypeIdProperty:
    case Model::Base::SimulatorView::ViewValue2Id:
    case Model::Base::SimulatorView::ViewValue3Id:
    case Model::Base::SimulatorView::ProjectionId:
    case Model::Base::SimulatorView::LayerSetId:
        UpdateLightingFilterSet();
        break;
    case Model::Base::FilterSet::ItemsId:
        // Edits to other filter sets do not affect the lighting and are ignored.
        if (child && child == lightingFilterSet)
        {
            sceneChanged.store(true, std::memory_order_release);
            bodyRenderer->InvalidateMembership();
        }
        break;
    case Model::Base::Object::LightObstructionChanged:
        sceneChanged.store(true, std::memory_order_release);
        break;
    default:
        break;
    }
}

// Takes the layer set of the first simulator view that qualifies; later views are not looked at.
// If none does, the result is null, which is passed on like any other choice.
void ProjectRenderer::UpdateLightingFilterSet()
{
    const Model::Base::FilterSet* candidate = nullptr;
    for (std::size_t i = 0; i < project.SimulatorViews.GetCount() && !candidate; ++i)
    {
        const Model::Base::SimulatorView* view = project.SimulatorViews[i];
        // A view without a layer set is skipped even if its type fits, so a later view can still
        // supply one.
        if (!view || !view->LayerSet.Get())
            continue;
        const std::int32_t type = view->Type.Get();
        // Type 2 qualifies by itself, type 3 only with both further values. With a type 3 view of
        // projection 1 followed by a type 2 view, the second one decides.
        if (type == 2 || (type == 3 && view->ViewValue3.Get() == 1 && view->Projection.Get() == 2))
            candidate = view->LayerSet.Get();
    }
    // An unchanged choice stops here, so edits to unrelated views do not mark the scene as
    // changed.
    if (candidate == lightingFilterSet)
        return;
    lightingFilterSet = candidate;
    bodyRenderer->SetLightingFilterSet(candidate);
    sceneChanged.store(true, std::memory_order_release);
}

// The list holds plain pointers and does not own the viewports. CountActiveViewportRenderers reads
// through them, so a viewport has to be unregistered before it is destroyed.
void ProjectRenderer::RegisterViewport(Viewport* viewport)
{
    std::lock_guard<std::mutex> lock(viewportLock);
    viewports.push_back(viewport);
}

void ProjectRenderer::UnregisterViewport(Viewport* viewport)
{
    std::lock_guard<std::mutex> lock(viewportLock);
    // Removes all entries of this viewport, so registering it twice still needs only one call
    // here; an unknown viewport changes nothing.
    viewports.erase(std::remove(viewports.begin(), viewports.end(), viewport), viewports.end());
}

std::uint32_t ProjectRenderer::CountActiveViewportRenderers() const
{
    std::lock_guard<std::mutex> lock(viewportLock);
    // The lock protects the list, not the viewports' state, which is why the active flag is read
    // atomically. Null entries are not counted.
    return std::uint32_t(std::count_if(viewports.begin(), viewports.end(), [](const Viewport* viewport) {
        return viewport && viewport->active.load(std::memory_order_acquire);
    }));
}

// Has to run before the draw methods. The renderer and resources of the first call are kept; later
// calls ignore both arguments.
void ProjectRenderer::Synchronize(Renderer* value, RenderResources* resources)
{
    if (!gpuSideCreated)
    {
        renderer = value;
        gridBuffer = new UI::Support::PrimitiveBuffer(true);
        gridRenderer = new PrimitiveRenderer(renderer, resources, PrimitiveRenderer::ModeModel);
        // The texture cache is given its renderer before its address goes to the material cache
        // and the body renderer.
        textureCache.SetRenderer(renderer);
        textureCache.SetName("Shared Texture Cache");
        materialCache.Setup(renderer, &textureCache);
        billboardRenderer->Setup(renderer, resources);
        bodyRenderer->Setup(renderer, resources, &textureCache, &materialCache);
        lightSources->Setup(renderer, resources, this);
        gpuSideCreated = true;
    }
    // The flag is cleared before the walk, not after it: a change reported while the walk runs
    // sets it again and the next call walks once more. Clearing it afterwards would lose that
    // change.
    if (needsSynchronization.exchange(false, std::memory_order_acq_rel))
    {
        SynchronizationVisitor visitor(*this);
        project.Accept(visitor, false);
    }
}

void ProjectRenderer::DrawScene(RenderCommandEncoder& encoder, const RenderingContext& context)
{
    textureCache.EvictStale();
    const std::uint32_t steps = GetPassSteps(context.passId);
    if (steps & StepBodies)
        bodyRenderer->Draw(encoder, context);
    // Plot symbols, annotations and aperture glow record here as their renderers join.
}

// Fills the buffer with grid lines in view space and returns true, or returns false without having
// added anything. All checks come before the first line is added.
bool ProjectRenderer::BuildGrid(UI::Support::PrimitiveBuffer& buffer, const RenderingContext& context,
                                const RenderingConfiguration& configuration)
{
    const std::int32_t kind = context.viewDirectionKind;
    if (!context.gridSwitch ||
        !(kind == ViewTop || kind == ViewFront || kind == ViewSide || kind == ViewOtherOrthographic))
        return false;
    const float gw = context.gridWidth;
    const float gh = context.gridHeight;
    const float W = context.orthographicWidth;
    const float H = context.orthographicHeight;
    // A cell of no size, or sizes that are not finite, would ask for endless lines.
    if (!(std::fabs(gw) > 0.0f) || !(std::fabs(gh) > 0.0f) || !std::isfinite(gw) || !std::isfinite(gh) ||
        !std::isfinite(W) || !std::isfinite(H) || W < 0.0f || H < 0.0f)
        return false;
    // The ratios are taken in double and limited before the counts are cut to integers below, so
    // these stay within 32 bits and the loops stay bounded. A height of 10 with cells of 0.001
    // gives 10000 and passes; cells of 0.00001 would give 1000000 and are refused.
    constexpr double MaxLines = 100000.0;
    if (double(H) / double(std::fabs(gh)) > MaxLines || double(W) / double(std::fabs(gw)) > MaxLines)
        return false;

    const bool paper = context.modelSpace == ModelSpacePlot;
    UI::Support::PrimitiveBuffer::State state;
    state.ViewTransform = Matrix4f();
    // The x and y translation of the view matrix, which is where the project's origin lies in view
    // space.
    const float tx = context.view.m[12];
    const float ty = context.view.m[13];
    // The pattern repeats with each cell, so only the remainder of the shift matters: with tx =
    // 7.3 and a cell width of 2 the lines move by 1.3. Their number thus depends on the view's
    // size and not on how far it has been moved.
    state.ModelTransform = Matrix4f::Translation(std::fmod(tx, std::fabs(gw)), std::fmod(ty, std::fabs(gh)), 0.0f);
    state.DepthWrite = 0;
    state.DepthTest = 0;
    state.LineWidth = context.lineFactor;
    state.Color = paper ? configuration.gridPaperColor : configuration.gridColor;

    // The three extra lines make up for the truncation and for the shift of up to one cell either
    // way. A height of 10 with cells of 2 gives 5 + 3 = 8 rows, at y from -8 to 6 around a view
    // that reaches from -5 to 5.
    const std::int32_t rows = std::int32_t(std::trunc(H / gh)) + 3;
    for (std::int32_t i = 0; i < rows; ++i)
    {
        const float y = float(i - rows / 2) * gh;
        // The lines reach one cell past both edges, so the shift does not pull an end into view.
        buffer.AddLine(state, Vector3f(-(W / 2 + gw), y, 0.0f), Vector3f(W / 2 + gw, y, 0.0f));
    }
    const std::int32_t columns = std::int32_t(std::trunc(W / gw)) + 3;
    for (std::int32_t i = 0; i < columns; ++i)
    {
        const float x = float(i - columns / 2) * gw;
        buffer.AddLine(state, Vector3f(x, -(H / 2 + gh), 0.0f), Vector3f(x, H / 2 + gh, 0.0f));
    }
    if (context.axisSwitch)
    {
        state.Color = paper ? configuration.gridPaperHighlightColor : configuration.gridHighlightColor;
        // The axes mark the origin itself, so they use the full tx and ty without the remainder
        // shift of the grid lines.
        state.ModelTransform = Matrix4f();
        // One layer higher, so the axes are drawn after the grid lines; with depth testing off,
        // that order is what puts them on top.
        state.Layer += 1;
        buffer.AddLine(state, Vector3f(-W / 2, ty, 0.0f), Vector3f(W / 2, ty, 0.0f));
        buffer.AddLine(state, Vector3f(tx, -H / 2, 0.0f), Vector3f(tx, H / 2, 0.0f));
    }
    return true;
}

// The order of the tests matters: the buffer and the renderer are checked for null before the
// buffer is used. When no grid is built, the encoder's view and projection stay as they were.
void ProjectRenderer::DrawGrid(RenderCommandEncoder& encoder, const RenderingContext& context)
{
    if (!gridBuffer || !gridRenderer || !BuildGrid(*gridBuffer, context, RenderingConfiguration::Get()))
        return;
    // The grid stands in view space: the projection alone places it.
    encoder.SetViewProjection(Matrix4f().m, context.projection.m);
    // This empties the buffer, so the next BuildGrid starts without the lines of this one.
    gridRenderer->Draw(encoder, *gridBuffer);
    // Puts the context's view back, since draws recorded after the grid expect it.
    encoder.SetViewProjection(context.view.m, context.projection.m);
}

} // namespace UI::Gx
