// The viewport renderer's picking and depth read-back: the id pass, in which every pickable node is drawn with its
// own id (or, for the depth read-back, the bodies only into the depth buffer), and the read-backs of just the
// pixels each question needs.
//
// Point picks read the 5 x 5 ids around the point; rectangle picks read the marks the multi-selection program
// stores per id, one byte each: the inside mark of id k at index k, its outside mark at 65536 + k, in a 256 x 512
// texture (W x 2W for a mark width W). The document's read lock and the real-time manager's mechanical lock are held while the pass is
// recorded, in that order, and released before the read-back, which holds only the caller's render lock.

#include "UI/Gx/ViewportRenderer.h"

#include "Core/Concurrency/CriticalSection.h"
#include "Core/Types/Composite/Frustum.h"
#include "Model/Base/Project/Project.h"
#include "Model/RealTime/Manager.h"
#include "UI/Gx/RenderCommandEncoder.h"
#include "UI/Gx/RenderResources.h"
#include "UI/Gx/RenderingContext.h"
#include "UI/Support/Primitives/ObjectSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_set>

namespace UI::Gx
{

using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

namespace
{

constexpr std::int32_t PickWindow = 5;
constexpr std::uint32_t MarkRows = 512;

// The locks of an id pass: the document's read lock for the whole scope, and the mechanical lock from
// LockMechanics on, released first.
class IdPassLocks
{
public:
    explicit IdPassLocks(Model::Base::Project& project) : project(project), read(&project) {}
    IdPassLocks(const IdPassLocks&) = delete;
    IdPassLocks& operator=(const IdPassLocks&) = delete;

    void LockMechanics()
    {
        if (const Model::RealTime::Manager* manager = project.GetRealTimeManager())
            mechanical.emplace(manager->GetMechanicalLock());
    }

private:
    Model::Base::Project& project;
    Model::Base::Document::ReadScope read;
    std::optional<Core::Concurrency::ScopedCriticalSection> mechanical; // after read: released before it
};

// The pick list of the context for the scope of a pass, taken away again at its end, so that the context never
// keeps pointers into a result.
class PickListScope
{
public:
    PickListScope(RenderingContext& context, ViewportRenderer::PickResult& result) : context(context)
    {
        context.pickList = &result.objects;
        context.pickNodes = &result.nodes;
    }
    ~PickListScope()
    {
        context.pickList = nullptr;
        context.pickNodes = nullptr;
    }
    PickListScope(const PickListScope&) = delete;
    PickListScope& operator=(const PickListScope&) = delete;

private:
    RenderingContext& context;
};

// Every hit's node into the object set once.
void InsertHits(ViewportRenderer::PickResult& result)
{
    for (const std::uint32_t hit : result.hits)
        if (hit != 0xFFFFFFFFu && hit < result.nodes.size())
            result.objects.Insert(const_cast<Model::Base::DocumentNode*>(result.nodes[hit]));
}

bool IsFinite(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

} // namespace

void ViewportRenderer::PickResult::Clear()
{
    nodes.clear();
    hits.clear();
    objects.Count = 0;
}

void ViewportRenderer::SetCullingFrustum(RenderingContext& context, const Matrix4f& matrix)
{
    const Core::Types::Composite::Frustum frustum = Core::Types::Composite::Frustum::FromMatrix(matrix);
    for (int i = 0; i < 6; ++i)
    {
        const auto& plane = frustum.Planes[i];
        context.frustumPlanes[i][0] = plane.a;
        context.frustumPlanes[i][1] = plane.b;
        context.frustumPlanes[i][2] = plane.c;
        context.frustumPlanes[i][3] = plane.d;
    }
}

Matrix4f ViewportRenderer::ComputePickMatrix(float xmin, float ymin, float xmax, float ymax,
                                             const std::int32_t viewport[4])
{
    const float w = xmax - xmin + 1.0f, h = ymax - ymin + 1.0f;
    const float vx = float(viewport[0]), vy = float(viewport[1]);
    const float W = float(viewport[2]), H = float(viewport[3]);
    Matrix4f pick;
    pick.m[0] = W / w;
    pick.m[5] = H / h;
    pick.m[12] = ((vx - (xmin + xmax) * 0.5f) * 2.0f + W) / w;
    pick.m[13] = ((vy - (vy + H - 1.0f - (ymin + ymax) * 0.5f)) * 2.0f + H) / h;
    return pick;
}

void ViewportRenderer::RecordIdPass(CommandBuffer* commandBuffer, RenderingContext& context, Texture* activeIds,
                                    const float rectangle[4])
{
    OutputDescription description;
    description.colors[0].texture = targets.idBuffer;
    for (float& value : description.colors[0].clearColor)
        value = 0.0f;
    description.depth.texture = targets.nativeDepth;
    if (activeIds)
        description.unorderedAccess[0].texture = activeIds;
    RenderCommandEncoder encoder(commandBuffer, description);
    if (DrawListCommand* list = encoder.GetDrawList(); list && list->itemCount > 0)
        encoder.StartNewDrawList();
    if (activeIds)
        if (DrawListCommand* list = encoder.GetDrawList())
            list->sorted = true;
    encoder.SetViewProjection(context.view.m, context.projection.m);
    if (rectangle)
    {
        const ParameterBlock block = encoder.AllocateParameterBlock(16);
        if (block.data)
        {
            std::memcpy(const_cast<void*>(block.data), rectangle, 4 * sizeof(float));
            encoder.passGlobalBlock = block;
        }
    }
    projectRenderer->DrawScene(encoder, context);
    // The project's 2D layer joins the pick passes (not the depth read-back) with the billboard layer's renderer.
}

void ViewportRenderer::PrepareIdPass(RenderingContext& context, const CameraView& cameraView)
{
    projectRenderer->Synchronize(renderer, resources);
    // The instances as a frame would draw them, so that a pick before the next frame sees the current places.
    projectRenderer->GetBodyRenderer().UpdateInstances();
    context.SetCamera(cameraView);
    EnsureNativeTargets(context);
}

void ViewportRenderer::RenderIdBuffer(RenderingContext& context, const CameraView& cameraView)
{
    RenderIdBuffer(context, cameraView, nullptr);
}

void ViewportRenderer::RenderIdBuffer(RenderingContext& context, const CameraView& cameraView,
                                      const float* cullingRectangle)
{
    if (!project || !renderer || !resources || !projectRenderer)
        return;
    CommandBuffer* commandBuffer = nullptr;
    {
        IdPassLocks locks(*project);
        PrepareIdPass(context, cameraView);
        locks.LockMechanics();
        commandBuffer = renderer->AcquireCommandBuffer();
        if (!commandBuffer)
            return;
        const Matrix4f viewProjection = context.projection * context.view;
        if (cullingRectangle)
            SetCullingFrustum(context, ComputePickMatrix(cullingRectangle[0], cullingRectangle[1], cullingRectangle[2],
                                                         cullingRectangle[3], context.scaledViewport) *
                                           viewProjection);
        else
            SetCullingFrustum(context, viewProjection);
        RecordIdPass(commandBuffer, context, nullptr, nullptr);
    }
    commandBuffer->Commit();
}

void ViewportRenderer::PickAt(RenderingContext& context, const CameraView& cameraView, const float point[2],
                              std::uint8_t pickFlag, PickResult& result)
{
    if (context.unscaledViewport[2] < PickWindow && context.unscaledViewport[3] < PickWindow)
        return;
    context.pickLocked = pickFlag;
    result.Clear();
    const std::int32_t width = context.scaledViewport[2], height = context.scaledViewport[3];
    // A point off the view (or not a number) has nothing under it: the window is never moved onto the view.
    if (!IsFinite(point, 2) || !(point[0] >= 0.0f) || !(point[1] >= 0.0f) || !(point[0] < float(width)) ||
        !(point[1] < float(height)))
        return;
    const std::int32_t px = std::int32_t(point[0]), py = std::int32_t(point[1]);
    const std::int32_t x0 = std::max(std::min(px - 2, width - PickWindow), 0);
    const std::int32_t y0 = std::max(std::min(py - 2, height - PickWindow), 0);
    {
        PickListScope scope(context, result);
        context.passId = PassPointPick;
        // Only what may reach the window is drawn: its pixels, with two more on every side, bound the culling
        // (the window's ids are those of the whole view; the rest of the id buffer is not read).
        const float window[4] = {float(x0 - 2), float(y0 - 2), float(x0 + PickWindow + 1),
                                 float(y0 + PickWindow + 1)};
        RenderIdBuffer(context, cameraView, window);
    }
    Texture* ids = targets.idBuffer;
    Texture* copy = targets.idBufferCpu;
    if (!ids || !copy || !renderer)
        return;
    // A view narrower (or lower) than the window: the copy stays inside the id buffer, the rest counts as id 0.
    const std::int32_t columns = std::min(PickWindow, targets.nativeSize[0] - x0);
    const std::int32_t rows = std::min(PickWindow, targets.nativeSize[1] - y0);
    if (columns <= 0 || rows <= 0)
        return;
    CommandBuffer* commandBuffer = renderer->AcquireCommandBuffer();
    if (!commandBuffer)
        return;
    commandBuffer->AddCopyTextureRegion(ids, copy, x0, y0, columns, rows, 0, 0);
    commandBuffer->AddSynchronizeTexture(copy);
    CommitAndWait(commandBuffer);
    std::uint32_t window[PickWindow * PickWindow] = {};
    if (!renderer->ReadTexture(copy, window, 0, 0, PickWindow, PickWindow))
        return;
    // The nearest id to the window's centre; ties keep the earlier one in row-major order.
    float best = 5.0f;
    std::uint32_t found = 0;
    for (std::int32_t row = 0; row < PickWindow; ++row)
        for (std::int32_t column = 0; column < PickWindow; ++column)
        {
            const std::uint32_t id = row < rows && column < columns ? window[row * PickWindow + column] : 0;
            if (id == 0)
                continue;
            const float dx = float(column - 2), dy = float(row - 2);
            const float distance = std::sqrt(dx * dx + dy * dy);
            if (distance < best)
            {
                best = distance;
                found = id;
            }
        }
    // An id the pass never gave (past the node list) names nothing.
    if (found != 0 && found <= result.nodes.size() && result.hits.size() < MaxPickHits)
        result.hits.push_back(found - 1);
    InsertHits(result);
}

void ViewportRenderer::PickInRectangle(RenderingContext& context, const CameraView& cameraView, const float corners[4],
                                       std::uint8_t pickFlag, PickResult& result)
{
    if (!resources || !resources->programs.ViewportMultiSelectionFS ||
        (context.scaledViewport[2] < PickWindow && context.scaledViewport[3] < PickWindow))
        return;
    if (!project || !renderer || !projectRenderer || !targets.activeIds || !targets.activeIdsCpu ||
        targets.activeIdsWidth == 0)
        return;
    const std::uint32_t markWidth = targets.activeIdsWidth;
    CommandBuffer* commandBuffer = nullptr;
    {
        IdPassLocks locks(*project);
        PrepareIdPass(context, cameraView);
        context.pickLocked = pickFlag;
        result.Clear();
        // Corners that are not numbers make no rectangle.
        if (!IsFinite(corners, 4))
            return;
        locks.LockMechanics();
        commandBuffer = renderer->AcquireCommandBuffer();
        if (!commandBuffer)
            return;
        const float xmin = std::min(corners[0], corners[2]), xmax = std::max(corners[0], corners[2]);
        const float ymin = std::min(corners[1], corners[3]), ymax = std::max(corners[1], corners[3]);
        const Matrix4f pick = ComputePickMatrix(xmin, ymin, xmax, ymax, context.scaledViewport);
        SetCullingFrustum(context, pick * context.projection * context.view);
        const float rectangle[4] = {xmin, ymin, xmax, ymax};
        PickListScope scope(context, result);
        context.passId = PassRectanglePick;
        context.multiSelectionWidth = markWidth;
        RecordIdPass(commandBuffer, context, targets.activeIds, rectangle);
    }
    commandBuffer->AddCopyTexture(targets.activeIds, targets.activeIdsCpu);
    commandBuffer->AddSynchronizeTexture(targets.activeIdsCpu);
    CommitAndWait(commandBuffer);
    const std::size_t markCount = std::size_t(markWidth) * MarkRows;
    const std::size_t outsideMarks = std::size_t(markWidth) * markWidth;
    activeIdMarks.resize(markCount);
    if (!renderer->ReadTexture(targets.activeIdsCpu, activeIdMarks.data(), 0, 0, markWidth, MarkRows))
        return;
    // A mark past the texture was never stored: an outside mark that has no place counts as set, so that window
    // selection takes only what it saw wholly inside.
    auto mark = [&](std::size_t index, bool absent) { return index < markCount ? activeIdMarks[index] != 0 : absent; };
    const bool crossing = corners[0] >= corners[2];
    const std::size_t count = std::min<std::size_t>(result.nodes.size(), BodyRenderer::MaxPickNodes);
    // Window selection wants a node wholly inside: none of its ids (a node drawn in several runs has several) may
    // have a pixel outside.
    std::unordered_set<const Model::Base::DocumentNode*> touchingOutside;
    if (!crossing)
        for (std::size_t i = 0; i < count; ++i)
            if (mark(outsideMarks + i + 1, true))
                touchingOutside.insert(result.nodes[i]);
    for (std::size_t i = 0; i < count && result.hits.size() < MaxPickHits; ++i)
        if (mark(i + 1, false) && (crossing || !touchingOutside.contains(result.nodes[i])))
            result.hits.push_back(std::uint32_t(i));
    InsertHits(result);
}

bool ViewportRenderer::ReadDepthAt(RenderingContext& context, const CameraView& cameraView,
                                   const std::int32_t pixel[2], float point[3])
{
    if (!project || !renderer || !resources || !projectRenderer)
        return false;
    const std::int32_t px = ToPixel(float(pixel[0]) * context.pixelScale);
    const std::int32_t py = ToPixel(float(pixel[1]) * context.pixelScale);
    context.passId = PassDepthReadBack;
    RenderIdBuffer(context, cameraView);
    const std::int32_t width = targets.nativeSize[0], height = targets.nativeSize[1];
    if (!targets.nativeDepth || !targets.depthResolve || !targets.depthPixelCpu || px < 0 || py < 0 ||
        px >= width || py >= height)
        return false;
    if (CommandBuffer* commandBuffer = renderer->AcquireCommandBuffer())
    {
        commandBuffer->AddCopyTexture(targets.nativeDepth, targets.depthResolve);
        commandBuffer->Commit();
    }
    if (CommandBuffer* commandBuffer = renderer->AcquireCommandBuffer())
    {
        commandBuffer->AddCopyTextureRegion(targets.depthResolve, targets.depthPixelCpu, px, py, 1, 1, 0, 0);
        commandBuffer->AddSynchronizeTexture(targets.depthPixelCpu);
        commandBuffer->Commit();
    }
    CommitAndWait(renderer->AcquireCommandBuffer());
    float depth = 1.0f;
    if (!renderer->ReadTexture(targets.depthPixelCpu, &depth, 0, 0, 1, 1))
        return false;
    // The cleared far value: nothing drawn there.
    if (depth == 1.0f || !std::isfinite(depth))
        return false;
    Matrix4f inverse = context.projection * context.view;
    if (!inverse.Invert())
        return false;
    const float nx = float(px) / float(width) * 2.0f - 1.0f;
    const float ny = -(float(py) / float(height) * 2.0f - 1.0f);
    const Vector3f world = inverse.TransformProjective(Vector3f(nx, ny, depth));
    if (!std::isfinite(world.x) || !std::isfinite(world.y) || !std::isfinite(world.z))
        return false;
    point[0] = world.x;
    point[1] = world.y;
    point[2] = world.z;
    return true;
}

} // namespace UI::Gx
