/*
 * Draws a project's frames for one viewport, and sets up and tears down what that takes. Render
 * works in a fixed order: under the document's read lock it brings the shared project renderer up
 * to date, copies the live motion state, fills the context with camera, quality and culling, and
 * has RenderSimpleFrame record the passes; the commands are submitted once the lock is gone. The
 * context carries these choices to the draws, so they must be set first. Live frames also rotate
 * through three GPU timers, whose readings go into a short history.
 */
#include "UI/Gx/ViewportRenderer.h"

#include "Core/Concurrency/CriticalSection.h"
#include "Core/Windows/Window.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Objects/Object.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Settings/RenderingSettings.h"
#include "Model/Base/Fixtures/WaterJetFixture.h"
#include "Model/RealTime/Manager.h"
#include "Platform/System/Time.h"
#include "UI/Gx/BodyRenderInstance.h"
#include "UI/Gx/PrimitiveRenderer.h"
#include "UI/Gx/RenderCommandEncoder.h"
#include "UI/Gx/RenderResources.h"
#include "UI/Gx/RenderingContext.h"
#include "UI/Support/Primitives/PrimitiveBuffer.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace UI::Gx
{

using Core::Types::Composite::Matrix4f;

namespace
{

float HazeAnimationSpeed(const Model::Base::Project& project)
{
    // A project without rendering settings animates at 0.25.
    const Model::Base::RenderingSettings* settings = project.Rendering.Get();
    return settings ? settings->Value3.Get() : 0.25f;
}

} // namespace

void ViewportRenderer::ModelLiveStateSynchronizationVisitor::VisitObject(Model::Base::Object* object)
{
    // Copies the current motion transformation into the live one, outside the undo history, since
    // this happens on every live frame and is not an edit.
    if (object)
        object->LiveMotionTransformation.SetWithoutUndo(object->MotionTransformation.Get());
}

void ViewportRenderer::ModelLiveStateSynchronizationVisitor::VisitLightingFixture(
    Model::Base::LightingFixture* fixture)
{
    // A fixture gets the same copy as any object and is also collected, so that Render can prepare
    // it after the mechanical lock has been released.
    VisitObject(fixture);
    fixtures.push_back(fixture);
}

ViewportRenderer* ViewportRenderer::Create(Model::Base::Project& project, Renderer* renderer,
                                           RenderResources* resources)
{
    // The project renderer is obtained for the project, not made for this viewport, so settings
    // changed on it below reach whatever else draws through it.
    ProjectRenderer* shared = ProjectRenderer::Obtain(project);
    auto* made = new ViewportRenderer(&project, renderer, resources, shared);
    made->CreateFixedTargets();
    if (renderer)
    {
        StencilStateDescription write;
        write.front = {1, 1, 3, 2};
        write.back = {1, 1, 1, 1};
        write.readMask = write.writeMask = 255;
        made->writeReferenceStencil = renderer->CreateStencilState(write);
        StencilStateDescription equal;
        equal.front = equal.back = {1, 1, 1, 4};
        equal.readMask = 255;
        // With a write mask of 0 this state only tests the stencil and leaves its contents alone.
        equal.writeMask = 0;
        made->equalReferenceStencil = renderer->CreateStencilState(equal);
        for (GpuTimer*& timer : made->timers)
            timer = renderer->CreateGpuTimer();
        // A feature level without the shader variants turns them off for the bodies (and the lights, with them).
        if (renderer->GetFeatureLevel() == 1)
            shared->GetBodyRenderer().reflectionFilterVariants = false;
    }
    made->primitiveBuffer = new UI::Support::PrimitiveBuffer(true);
    made->primitiveRenderer = new PrimitiveRenderer(renderer, resources, PrimitiveRenderer::ModeModel);
    made->reflectionCopySwitch = resources && resources->programs.DepthBufferDownsamplingCopyFS;
    // The shared renderer is given the address of a member, so the destructor has to unregister it
    // before the object goes away.
    shared->RegisterViewport(&made->viewport);
    return made;
}

ViewportRenderer::ViewportRenderer(Model::Base::Project* project, Renderer* renderer, RenderResources* resources,
                                   ProjectRenderer* projectRenderer)
    : project(project), renderer(renderer), resources(resources), projectRenderer(projectRenderer)
{
    const std::uint32_t now = Platform::System::GetMilliseconds();
    // Whole periods of 300 ms: a reading of 1000 gives 3.
    windowNumber = now / 300;
    frameTime = now;
    const Model::RealTime::Manager* manager = project ? project->GetRealTimeManager() : nullptr;
    clockReading = manager ? manager->GetTime() : now;
}

ViewportRenderer::~ViewportRenderer()
{
    // Undoes the registration made in Create, first of all, while the viewport member is still
    // intact.
    if (projectRenderer)
        projectRenderer->UnregisterViewport(&viewport);
    if (renderer)
    {
        if (writeReferenceStencil)
            renderer->ReleaseStencilState(writeReferenceStencil);
        if (equalReferenceStencil)
            renderer->ReleaseStencilState(equalReferenceStencil);
        for (GpuTimer*& timer : timers)
            if (timer)
                renderer->ReleaseGpuTimer(std::exchange(timer, nullptr));
    }
    ReleaseFixedTargets();
    ReleaseNativeTargets();
    ReleaseLiveTargets();
    primitiveRenderer = nullptr;
    primitiveBuffer = nullptr;
}

void ViewportRenderer::InsertTimestamp(CommandBuffer* commandBuffer, std::int32_t index)
{
    if (InsertTimestampCommand* command = commandBuffer->AddInsertTimestampCommand())
        command->timestampIndex = index;
}

void ViewportRenderer::Render(Texture* output, RenderingContext& context, const CameraView& cameraView,
                              std::int32_t qualityLevel, Overlay overlay)
{
    if (!project || !renderer || !resources || !projectRenderer)
        return;
    // 1. The haze clock.
    const float speed = HazeAnimationSpeed(*project);
    // Level 10 derives the haze from the frame's start time alone, so the same time gives the same
    // haze: at speed 0.25 and 4000 ms the clock is 0.25 * 3 * 4 = 3. Other levels add up the
    // simulation steps instead, which makes their clock depend on the frames drawn before, and
    // start again at 0 past 30000.
    if (qualityLevel == 10)
    {
        renderer->materialFilterMode = 1;
        hazeClock = speed * 3.0f * (float(context.startTime) / 1000.0f);
    }
    else
    {
        renderer->materialFilterMode = 0;
        hazeClock += speed * 3.0f * simulationDelta;
        if (hazeClock > 30000.0f)
            hazeClock = 0.0f;
    }
    // 2.
    context.transparentBodies = 0;
    const bool live = context.modelSpace == ModelSpaceLive;
    CommandBuffer* commandBuffer = nullptr;
    {
        // 3. Held until everything is recorded.
        Model::Base::Document::ReadScope read(project);
        // 4.
        projectRenderer->Synchronize(renderer, resources);
        // 5. One simulation step for every object of the frame.
        if (live)
        {
            ModelLiveStateSynchronizationVisitor visitor;
            if (const Model::RealTime::Manager* manager = project->GetRealTimeManager())
            {
                // Taken inside the read lock, the same order as in the id passes; keep it so, as
                // opposite orders could deadlock. It covers only the visit, and the fixtures are
                // prepared after its release.
                Core::Concurrency::ScopedCriticalSection mechanical(manager->GetMechanicalLock());
                project->Accept(visitor, true);
            }
            else
                project->Accept(visitor, true);
            // Each fixture's emitter media and its parts' and head's published poses.
            for (Model::Base::LightingFixture* fixture : visitor.fixtures)
                fixture->PrepareForDrawing();
        }
        // 6.
        context.SetCamera(cameraView);
        // 7. The timer's start goes to the GPU before the frame.
        GpuTimer* timer = timers[timerIndex];
        // The start is committed in a command buffer of its own, ahead of the one that records the
        // frame; FinishGpuTiming ends the timer after the frame's commit.
        if (live && timer)
        {
            renderer->BeginGpuTimer(timer);
            renderer->AcquireCommandBuffer()->Commit();
        }
        // 8. to 10.
        commandBuffer = renderer->AcquireCommandBuffer();
        BodyRenderer& bodies = projectRenderer->GetBodyRenderer();
        bodies.UpdateInstances();
        context.qualityLevel = qualityLevel;
        context.qualityFactor = qualityFactor;
        // Rounds to steps of 0.05, so that small changes of the factor do not show: 0.37 * 20 =
        // 7.4 becomes 7, which gives 0.35.
        context.roundedQualityFactor = std::round(qualityFactor * 20.0f) / 20.0f;
        // 11.
        if (live)
        {
            // The list is brought up to date before the loop walks it. Of its instances only water
            // jets with a water source have particles to copy, and the copy is made while the read
            // lock still holds the nodes.
            bodies.UpdateTransparentList();
            for (BodyRenderInstance* instance : bodies.GetTransparentList())
                if (instance->bodyKind == BodyKindWaterJet && instance->node)
                    if (const auto* jet = dynamic_cast<const Model::Base::WaterJetFixture*>(instance->node))
                        if (const Model::RealTime::WaterSource* source = jet->GetWaterSource())
                            bodies.CopyParticles(*instance, *source);
            InsertTimestamp(commandBuffer, 1);
            // 12.
            EnsureLiveTargets(context, qualityLevel);
            // 14. (The reflection views of 13 come with the lit path.)
            InsertTimestamp(commandBuffer, 2);
        }
        // 15.
        SetCullingFrustum(context, context.projection * context.view);
        // 16. and 17.
        if (live)
        {
            context.qualityFactor = qualityFactor;
            context.roundedQualityFactor = std::round(qualityFactor * 20.0f) / 20.0f;
        }
        else
        {
            // The cap stays in the member, while the context of this frame gets full quality: a
            // factor of 0.8 becomes 0.25 here, one of 0.1 is kept, and the frame is drawn with 1
            // either way.
            qualityFactor = std::min(qualityFactor, 0.25f);
            context.qualityFactor = context.roundedQualityFactor = 1.0f;
        }
        // 18. The lit path of live views with solid faces joins later; until then they take the simple path too.
        EnsureNativeTargets(context);
        RenderSimpleFrame(commandBuffer, output, context, cameraView, overlay);
        // 19. The read lock goes here.
    }
    // 20.
    if (live)
    {
        if (context.mainView)
            InsertTimestamp(commandBuffer, 6);
        // Has to be marked before the commit below hands the buffer over.
        commandBuffer->timed = true;
    }
    // 21.
    if (output)
        commandBuffer->SetPresentOutput(output);
    commandBuffer->Commit();
    // 22.
    if (live)
    {
        FinishGpuTiming();
        // Moves on only after FinishGpuTiming, which needs the index of the timer begun in this
        // frame.
        timerIndex = (timerIndex + 1) % 3;
        ++frameNumber;
    }
}

void ViewportRenderer::FinishGpuTiming()
{
    renderer->EndGpuTimer(timers[timerIndex]);
    // The next timer in the ring is the oldest: with index 0 just ended, timer 1 was begun two
    // live frames ago, which gives the GPU time to finish it. It is read now because the next live
    // frame begins it again.
    const double* record = renderer->ReadGpuTimer(timers[(timerIndex + 1) % 3]);
    const std::int32_t stalls = Core::Windows::ModalEndCount.load();
    if (stalls != stallCountSeen)
    {
        stallCountSeen = stalls;
        // A modal loop that has ended since the last frame would spoil the timings. The countdown
        // already drops in this same call, so this frame's record and the next eight are left out
        // and the tenth is stored.
        stallCountdown = 10;
    }
    if (stallCountdown > 0)
        --stallCountdown;
    if (record && stallCountdown == 0)
    {
        std::memcpy(timingHistory[historyIndex].values, record, sizeof(timingHistory[historyIndex].values));
        // A ring of eight records: after index 7 the oldest one at 0 is overwritten.
        historyIndex = (historyIndex + 1) % 8;
    }
}

void ViewportRenderer::RenderSimpleFrame(CommandBuffer* commandBuffer, Texture* output, RenderingContext& context,
                                         const CameraView& cameraView, Overlay overlay)
{
    const Overlay widgets = std::move(overlay);
    // This may be the output itself or a separate texture; in the second case the last step
    // resolves it into the output.
    Texture* colour = GetFinalColorTarget(output);
    Texture* depth = GetFinalDepthTarget();
    const std::int32_t* viewport = context.scaledViewport;
    // A view without pixels draws nothing.
    if (!commandBuffer || !colour || viewport[2] <= 0 || viewport[3] <= 0)
        return;
    const bool plot = context.modelSpace == ModelSpacePlot;
    {
        // 1.
        OutputDescription description;
        description.colors[0].texture = colour;
        // Plots start from white paper, other views from black, both with alpha 0.
        const float clear = plot ? 1.0f : 0.0f;
        for (int i = 0; i < 3; ++i)
            description.colors[0].clearColor[i] = clear;
        description.colors[0].clearColor[3] = 0.0f;
        description.depth.texture = depth;
        // The encoder lives in this block, so that it is finished before the widget pass opens
        // another on the same command buffer.
        RenderCommandEncoder encoder(commandBuffer, description);
        encoder.SetViewport(float(viewport[0]), float(viewport[1]), float(viewport[2]), float(viewport[3]));
        // 2. and 3.
        projectRenderer->DrawGrid(encoder, context);
        encoder.SetViewProjection(context.view.m, context.projection.m);
        // 4. The plot-transformation shadow of axis views on paper.
        if (plot && context.viewDirectionKind >= ViewTop && context.viewDirectionKind <= ViewSide)
        {
            context.passId = PassPlotShadow;
            projectRenderer->DrawScene(encoder, context);
        }
        // 5.
        context.passId = PassUnlit;
        projectRenderer->DrawScene(encoder, context);
        // 6. and 7.
        if (context.solidFaces)
        {
            // The entries are written directly, so the hash has to be updated afterwards for the
            // state to be recognised as changed.
            for (BlendEntry& entry : encoder.state.blend)
                entry = {1, 1, 4, 4, 5, 5};
            encoder.UpdateBlendStateHash();
        }
        // Transparent parts come after the opaque ones, as they blend over the colours already
        // there. Without solid faces this pass runs without the blend entries set above.
        context.passId = PassUnlitTransparent;
        projectRenderer->DrawScene(encoder, context);
        encoder.DisableBlending();
        // 8. The project's 2D layer is drawn here by the billboard layer's renderer once it lands.
        // 9.
        if (context.viewDirectionKind == ViewPerspective)
            DrawCameraFrameMask(encoder, context, cameraView);
    }
    {
        // 10.
        OutputDescription description;
        description.colors[0].texture = colour;
        // Loading keeps the scene just drawn; a clear would leave the widgets alone on the target.
        description.colors[0].loadAction = LoadActionLoad;
        description.depth.texture = depth;
        RenderCommandEncoder encoder(commandBuffer, description);
        encoder.SetViewport(float(viewport[0]), float(viewport[1]), float(viewport[2]), float(viewport[3]));
        const Matrix4f identity;
        // With both matrices at identity, positions pass through unchanged, so an overlay works in
        // clip space unless it sets matrices of its own.
        encoder.SetViewProjection(identity.m, identity.m);
        if (widgets)
            widgets(&encoder);
    }
    // 11.
    if (colour != output && output)
    {
        OutputDescription description;
        description.colors[0].texture = colour;
        description.colors[0].loadAction = LoadActionLoad;
        description.colors[0].resolveTexture = output;
        description.colors[0].storeAction = StoreActionResolve;
        // Nothing is drawn here: opening and closing the pass is what carries out the resolve into
        // the output.
        RenderCommandEncoder encoder(commandBuffer, description);
    }
}

void ViewportRenderer::DrawScreenRectangle(RenderCommandEncoder& encoder, RenderResources& resources, float x,
                                           float y, float width, float height)
{
    if (!resources.quadXY)
        return;
    // Scales first, then moves: the quad's point (0, 0) lands on (x, y) and (1, 1) on (x + width,
    // y + height), in the units of the projection the caller has set.
    const Matrix4f model = Matrix4f::Translation(x, y, 0.0f) * Matrix4f::Scale(width, height, 1.0f);
    std::memcpy(encoder.state.model, model.m, sizeof(model.m));
    encoder.state.vertexBuffers[0] = resources.quadXY;
    // Clears what an earlier draw may have left bound, since the quad uses one vertex stream and
    // no indices.
    encoder.state.vertexBuffers[1] = encoder.state.vertexBuffers[2] = nullptr;
    encoder.state.vertexOffsets[0] = encoder.state.vertexOffsets[1] = encoder.state.vertexOffsets[2] = 0;
    encoder.state.indexBuffer = nullptr;
    encoder.state.vertexCount = 4;
    encoder.Draw(PrimitiveTriangleStrip, 4, 0);
}

void ViewportRenderer::DrawCameraFrameMask(RenderCommandEncoder& encoder, const RenderingContext& context,
                                           const CameraView& cameraView)
{
    const float w = float(context.unscaledViewport[2]);
    const float h = float(context.unscaledViewport[3]);
    const float a = cameraView.aspectRatio;
    // The negated comparison also turns away a ratio that is not a number; infinity is caught by
    // the last test. The zero checks protect the divisions by w and h below.
    if (!cameraView.aspectConstrained || context.unscaledViewport[2] == 0 || context.unscaledViewport[3] == 0 ||
        !(a > 0.0f) || !std::isfinite(a))
        return;
    // Maps pixels with the origin at the top left to clip space: (0, 0) goes to (-1, 1) and (w, h)
    // to (1, -1). The last four values are the translation.
    const float rows[16] = {2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, -1.0f, 0, -1.0f, 1.0f, 0, 1};
    Matrix4f projection;
    std::memcpy(projection.m, rows, sizeof(rows));
    const Matrix4f identity;
    encoder.SetViewProjection(identity.m, projection.m);
    encoder.state.vertexProgram = resources->programs.UIColorVS;
    encoder.state.fragmentShader = resources->programs.UIColorFS;
    encoder.SetBlendMode(4, 4, 5, 5);
    encoder.SetColorParameter(0x404040, 235);
    // The bars must cover the scene whatever its depth. This state is not put back, so a draw
    // added after the mask in the same encoder has to set its own.
    encoder.state.depthComparison = DepthAlways;
    encoder.state.depthWrite = 0;
    if (a > w / h)
    {
        // A frame wider than the view gets bars above and below: for 800 x 600 and a ratio of 2
        // the frame is 400 high, which leaves 200, or 100 for each bar. The integer division keeps
        // the bars on whole pixels.
        const float bar = float(std::int32_t(h - w / a) / 2);
        DrawScreenRectangle(encoder, *resources, 0, 0, w, bar);
        DrawScreenRectangle(encoder, *resources, 0, h - bar, w, bar);
    }
    else
    {
        // A narrower frame gets bars left and right: 800 x 600 with a ratio of 1 gives (800 - 600)
        // / 2 = 100. Equal ratios also come here and give bars of width 0.
        const float bar = float(std::int32_t(w - h * a) / 2);
        DrawScreenRectangle(encoder, *resources, 0, 0, bar, h);
        DrawScreenRectangle(encoder, *resources, w - bar, 0, bar, h);
    }
    // Operations and key are reset together, so that the key does not go on standing for the
    // mask's blend mode.
    for (BlendEntry& entry : encoder.state.blend)
        entry.colorOperation = entry.alphaOperation = 0;
    encoder.state.blendKey = 0;
}

} // namespace UI::Gx
