// The body renderer's passes: which bodies a pass draws, with which programs, draw state and parameters, and
// which of their buffers.

#include "UI/Gx/BodyRenderer.h"

#include "Core/SuperFastHash.h"
#include "Core/Types/Composite/Frustum.h"
#include "Model/Base/Library/Material.h"
#include "Model/Base/Objects/Object.h"
#include "Model/Base/Geometry/BodyPartSource.h"
#include "Model/Base/Fixtures/LightingShape.h"
#include "UI/Gx/BodyRenderInstance.h"
#include "UI/Gx/MaterialCache.h"
#include "UI/Gx/RenderCommandEncoder.h"
#include "UI/Gx/RenderingContext.h"
#include "UI/Gx/TextureCache.h"
#include "UI/Support/Primitives/ObjectSet.h"
#include "UI/Support/Primitives/PrimitiveFontTextMetrics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace UI::Gx
{

namespace
{

using Core::Types::Color;
using Core::Types::Composite::Frustum;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

// Starting value for the hash that GBufferShader keeps in lastGBufferHash. It has to stay the same
// from call to call, or the comparison with the kept hash would never match.
constexpr std::uint32_t HashSeed = 0x5E81C8ED;
// GBufferShader passes exactly one of these two defines to the shader cache, so each choice names
// its own variant of the same shader.
constexpr const char* ReflectionFilterDefine = "USE_REFLECTION_PLANE_FILTER";
constexpr const char* NoReflectionFilterDefine = "DONT_USE_REFLECTION_PLANE_FILTER";

// Copies the six planes component by component. A point lies on the inner side of a plane when
// x*p0 + y*p1 + z*p2 + p3 is positive, which is also how DrawRectangleSelection reads them.
Frustum FrustumOf(const RenderingContext& context)
{
    Frustum frustum;
    for (int i = 0; i < 6; ++i)
        frustum.Planes[i] = {context.frustumPlanes[i][0], context.frustumPlanes[i][1], context.frustumPlanes[i][2],
                             context.frustumPlanes[i][3]};
    return frustum;
}

// Without a single plane set (no camera yet), nothing is culled.
bool IsOutside(const Frustum& frustum, const RenderingContext& context, const Vector3f& centre, float radius)
{
    // One non-zero component in any plane is enough to turn culling on.
    bool any = false;
    for (const auto& plane : context.frustumPlanes)
        any = any || plane[0] != 0.0f || plane[1] != 0.0f || plane[2] != 0.0f || plane[3] != 0.0f;
    // Only a sphere classified as Outside is dropped; one that crosses a plane is still drawn.
    return any && frustum.ClassifySphere(centre, radius) == Frustum::Outside;
}

// The bias stays in the encoder's state for every later draw, so whoever sets one has to put it
// back to zero or leave that to the end of Draw.
void SetBias(RenderCommandEncoder& encoder, float bias, float slope, float clamp)
{
    encoder.state.depthBias = bias;
    encoder.state.slopeScaledDepthBias = slope;
    encoder.state.depthBiasClamp = clamp;
}

// Sets the comparison and the write flag together. Both persist from one body to the next, which
// is why the draw helpers below return to DepthLess when they have changed it.
void SetDepth(RenderCommandEncoder& encoder, std::uint32_t comparison, bool write)
{
    encoder.state.depthComparison = comparison;
    encoder.state.depthWrite = write ? 1 : 0;
}

void SetProgram(RenderCommandEncoder& encoder, const ProgramPair& pair)
{
    encoder.state.vertexProgram = pair.vertexProgram;
    encoder.state.fragmentShader = pair.fragmentShader;
}

ProgramPair PairOf(VertexProgram* vertex, FragmentShader* fragment)
{
    return {vertex, fragment};
}

// Drops both vertex and both fragment blocks, so that the next body's draws don't carry this one's
// values. The block kept by UseColor is not touched; it is bound again on the next call.
void ClearParameters(RenderCommandEncoder& encoder)
{
    encoder.state.vertexParameters[0] = encoder.state.vertexParameters[1] = {};
    encoder.state.fragmentParameters[0] = encoder.state.fragmentParameters[1] = {};
}

// Binds a plain vertex buffer as stream 0 alone and draws all its vertices.
void DrawBuffer(RenderCommandEncoder& encoder, VertexBuffer* buffer, std::uint32_t count, std::uint32_t primitive)
{
    // Streams 1 and 2 and the index buffer may still be those of an earlier DrawTriangles, so each
    // is reset here and not merely left alone.
    encoder.state.vertexBuffers[0] = buffer;
    encoder.state.vertexBuffers[1] = encoder.state.vertexBuffers[2] = nullptr;
    encoder.state.vertexOffsets[0] = encoder.state.vertexOffsets[1] = encoder.state.vertexOffsets[2] = 0;
    encoder.state.indexBuffer = nullptr;
    encoder.state.vertexCount = std::int32_t(count);
    encoder.Draw(primitive, std::int32_t(count), 0);
}

} // namespace

// Binds the colour as fragment parameter block 0, reusing the last block where it can. It must be
// called again after ClearParameters or after anything else that replaces that slot.
void BodyRenderer::UseColor(RenderCommandEncoder& encoder, Color colour)
{
    // Bodies of one layer share a colour: its parameter block is made once per pass and recorded again, so that
    // execution uploads it once. A block belongs to its encoder's command buffer, hence the encoder in the key.
    const std::uint32_t key = colour.ToArgb();
    // Encoder and colour must both match. A contentKey of 0 counts as having no block, so the
    // colour is then set afresh.
    if (colorBlockEncoder == &encoder && colorBlockKey == key && colorBlock.contentKey != 0)
    {
        encoder.state.fragmentParameters[0] = colorBlock;
        return;
    }
    // The alpha is masked out of the key and goes in as its own argument. The call leaves the new
    // block in slot 0, from where the next line takes its copy.
    encoder.SetColorParameter(key & 0xFFFFFF, colour.alpha);
    colorBlock = encoder.state.fragmentParameters[0];
    colorBlockEncoder = &encoder;
    colorBlockKey = key;
}

// Fits a whole number of cells into each side by stretching the pitch. A width of 1.0 with a pitch
// of 0.3 gives trunc(3.33) = 3 cells of 0.333 each. A side shorter than the pitch has no whole
// cell and gets size 0.
void BodyRenderer::ComputePanelParameters(float width, float height, float pitch, float intensity, float luminance,
                                          float fillRatio, float cell[2], float& emissivity)
{
    // A pitch of 0 (or one that is not a number) has no cells: each count below is then 0 or not finite.
    auto cellSize = [pitch](float extent) {
        const float count = std::trunc(extent / pitch);
        return std::isfinite(count) && count >= 1.0f ? extent / count : 0.0f;
    };
    cell[0] = cellSize(width);
    cell[1] = cellSize(height);
    // The smaller the lit share of a cell, the brighter that share must be: intensity 2, luminance
    // 100 and a fill ratio of 0.5 give 400. A ratio of zero or below gives 0 instead of a division
    // by zero.
    emissivity = fillRatio > 0.0f ? intensity * luminance / fillRatio : 0.0f;
}

// Takes the three colour values as ACEScg and leaves the conversion to LightingShape. All four
// resulting floats are written, so out needs room for four.
void BodyRenderer::ComputeLightingShapeColor(const float colour[3], float flux, float radius, float out[4])
{
    const std::array<float, 4> value = Model::Base::LightingShape::EmissiveColor(
        Core::Types::AcesCgColor{colour[0], colour[1], colour[2]}, flux, radius);
    std::copy(value.begin(), value.end(), out);
}

// Draws the body's faces with the set's fill program, and nothing at all if the set has no fill or
// the geometry no vertex buffer. Colour, material and depth state must already be in the encoder,
// as this sets just programs, streams and indices.
void BodyRenderer::DrawTriangles(RenderCommandEncoder& encoder, const Geometry& geometry, const ProgramSet& set,
                                 bool shadowIndices)
{
    if (!geometry.vertexBuffer || !set.fill.vertexProgram)
        return;
    SetProgram(encoder, set.fill);
    const std::uint32_t n = geometry.vertexCount;
    DrawItem& state = encoder.state;
    state.vertexBuffers[0] = geometry.vertexBuffer;
    state.vertexOffsets[0] = 0;
    if (geometry.hasTriangleStreams)
    {
        // The three streams lie one after another in a single buffer, each taking 12 bytes a
        // vertex. With 100 vertices they begin at bytes 0, 1200 and 2400.
        state.vertexBuffers[1] = state.vertexBuffers[2] = geometry.vertexBuffer;
        state.vertexOffsets[1] = 12 * n;
        state.vertexOffsets[2] = 24 * n;
    }
    else
    {
        state.vertexBuffers[1] = state.vertexBuffers[2] = nullptr;
        state.vertexOffsets[1] = state.vertexOffsets[2] = 0;
    }
    // A mesh whose shadow indices could not be made casts through its normal ones, never as loose vertices.
    IndexBuffer* indices = shadowIndices && geometry.shadowIndexBuffer ? geometry.shadowIndexBuffer
                                                                       : geometry.indexBuffer;
    state.vertexCount = std::int32_t(n);
    // Without indices the vertices are drawn as they come, three to a triangle.
    if (!indices)
    {
        state.indexBuffer = nullptr;
        encoder.Draw(PrimitiveTriangleList, std::int32_t(n), 0);
        return;
    }
    state.indexBuffer = indices;
    // The same indexCount serves the normal and the shadow index buffer, so both have to hold the
    // same number of indices.
    encoder.DrawIndexed(std::int32_t(geometry.indexCount));
}

// Edges are the outlines of the faces' geometry and come from their own pair of buffers, apart
// from the loose lines that DrawLines draws.
void BodyRenderer::DrawEdges(RenderCommandEncoder& encoder, const Geometry& geometry, const ProgramSet& set,
                             float width)
{
    DrawLineBuffers(encoder, set, geometry.wideEdgeBuffer, geometry.wideEdgeVertexCount, geometry.edgeBuffer,
                    geometry.edgeVertexCount, width);
}

void BodyRenderer::DrawLines(RenderCommandEncoder& encoder, const Geometry& geometry, const ProgramSet& set,
                             float width)
{
    DrawLineBuffers(encoder, set, geometry.wideLineBuffer, geometry.wideLineVertexCount, geometry.lineBuffer,
                    geometry.lineVertexCount, width);
}

// The program set decides how lines look. With a wide program and a wide buffer they are drawn as
// triangles of the given width; failing that, with an edge program and a plain buffer, as a line
// list that ignores the width. If neither pair is complete, nothing is drawn.
void BodyRenderer::DrawLineBuffers(RenderCommandEncoder& encoder, const ProgramSet& set, VertexBuffer* wide,
                                   std::uint32_t wideCount, VertexBuffer* plain, std::uint32_t plainCount,
                                   float width)
{
    if (set.wide.vertexProgram && wide)
    {
        SetProgram(encoder, set.wide);
        // The width goes in as a vertex parameter and is cleared again after the draw, so that it
        // isn't recorded with later draws that have no use for it.
        encoder.SetVertexFloatParameter(width);
        DrawBuffer(encoder, wide, wideCount, PrimitiveTriangleList);
        encoder.state.vertexParameters[0] = {};
    }
    else if (set.edge.vertexProgram && plain)
    {
        SetProgram(encoder, set.edge);
        DrawBuffer(encoder, plain, plainCount, PrimitiveLineList);
    }
}

// Draws faces first and edges on top of them, then any loose lines in the edge colour. Expects
// DepthLess and no bias on entry and leaves both that way.
void BodyRenderer::DrawFillAndOutline(RenderCommandEncoder& encoder, const Geometry& geometry, const ProgramSet& set,
                                      Color fill, Color edge, float width)
{
    if (geometry.vertexBuffer)
    {
        UseColor(encoder, fill);
        // Faces and their edges lie at the same depth. Pushing the faces back a little lets the
        // edges, drawn without bias, win over them instead of flickering through.
        SetBias(encoder, 1.0f, 1.0f, 0.0f);
        DrawTriangles(encoder, geometry, set, false);
        SetBias(encoder, 0.0f, 0.0f, 0.0f);
        UseColor(encoder, edge);
        // Less-or-equal lets edges that share a depth with something already drawn still show.
        SetDepth(encoder, DepthLessEqual, true);
        DrawEdges(encoder, geometry, set, width);
        SetDepth(encoder, DepthLess, true);
    }
    if (geometry.lineBuffer)
    {
        UseColor(encoder, edge);
        DrawLines(encoder, geometry, set, width);
    }
}

// Works the other way round from DrawFillAndOutline: the outline comes first at double width and
// the fill is laid over it, so that the outline remains visible around the shape. For a width of
// 1.5 the edges are drawn 3 wide, and the fill hides the part that falls inside.
void BodyRenderer::DrawOutlinedFill(RenderCommandEncoder& encoder, const Geometry& geometry, const ProgramSet& set,
                                    Color fill, Color outline, float width)
{
    if (geometry.vertexBuffer)
    {
        UseColor(encoder, outline);
        DrawEdges(encoder, geometry, set, 2.0f * width);
        UseColor(encoder, fill);
        SetDepth(encoder, DepthLessEqual, true);
        // The negative bias brings the fill in front of the outline just drawn. It grows with the
        // width, since wider edges reach farther over the faces.
        SetBias(encoder, -width, -width, 0.0f);
        DrawTriangles(encoder, geometry, set, false);
        encoder.state.depthWrite = 1;
        SetBias(encoder, 0.0f, 0.0f, 0.0f);
        encoder.state.depthComparison = DepthLess;
    }
    if (geometry.lineBuffer)
    {
        UseColor(encoder, outline);
        DrawLines(encoder, geometry, set, width);
    }
}

// Picks the fragment shader for the G-buffer pass. Without reflection variants it is the fixed
// one; otherwise it depends on whether mainView is 0, and the last variant is remembered so that a
// run of bodies in one view asks the shader cache once.
FragmentShader* BodyRenderer::GBufferShader(const RenderingContext& context)
{
    if (!resources)
        return nullptr;
    if (!reflectionFilterVariants)
        return resources->programs.DeferredGBufferFS;
    const char* define = context.mainView == 0 ? ReflectionFilterDefine : NoReflectionFilterDefine;
    std::uint32_t hash = HashSeed;
    Core::SuperFastHash(hash, define, std::ptrdiff_t(std::strlen(define)));
    // A null shader is not accepted as a remembered result, so the cache is asked again for the
    // next body.
    if (hash == lastGBufferHash && lastGBufferShader)
        return lastGBufferShader;
    const char* const defines[1] = {define};
    lastGBufferHash = hash;
    lastGBufferShader = resources->shaderCache.GetFragmentShader("DeferredGBufferFS", defines, 1);
    return lastGBufferShader;
}

// Gives the node an identifier that is its place in the pick list counted from 1, so the first
// node gets 1 and 0 is left free. Successive bodies of one node share an entry; a node that
// returns after another one gets a second entry. The list must exist and be below MaxPickNodes,
// which both callers check beforehand.
void BodyRenderer::AppendPickNode(const RenderingContext& context, const Model::Base::Object* node,
                                  std::uint32_t& identifier)
{
    std::vector<const Model::Base::DocumentNode*>& list = *context.pickNodes;
    if (list.empty() || list.back() != node)
        list.push_back(node);
    identifier = std::uint32_t(list.size());
}

// Runs one pass over the bodies. It sets the common state, chooses the list to walk, and for each
// body prepares it, filters it by visibility, finds its matrix, culls it and hands it to
// DrawInstance. The shared encoder state is put back at the end, so an early return belongs before
// any state is touched.
void BodyRenderer::Draw(RenderCommandEncoder& encoder, const RenderingContext& context)
{
    const std::int32_t pass = context.passId;
    const bool supported = (pass >= PassGBuffer && pass <= PassSelectionOutline) || pass == PassEmissive ||
                           pass == PassTransparentDepth;
    if (!supported || !resources)
        return;
    // The kept colour block belongs to an earlier pass's command buffer. The same encoder may come
    // back with another buffer, so its address alone would not show that the block is out of date.
    colorBlockEncoder = nullptr;
    DrawListCommand* list = encoder.GetDrawList();
    // 1. The G-buffer and shadow passes sort and merge their draws.
    if ((pass == PassGBuffer || pass == PassShadowMap) && list)
        list->sorted = list->instancing = true;
    // 2.
    SetDepth(encoder, DepthLess, true);
    // The winding is changed for this view alone and goes back to 0 at the end of the pass.
    if (context.mainView == 0)
        encoder.state.winding = 1;

    // 3.
    std::vector<BodyRenderInstance*> all;
    const std::vector<BodyRenderInstance*>* order = nullptr;
    if (pass == PassUnlitTransparent || pass == PassTransparentDepth)
    {
        // The list is brought up to date before it is sorted, and sorted again on each pass
        // because the order depends on the context.
        UpdateTransparentList();
        SortTransparentList(context);
        order = &transparentList;
    }
    else if (pass == PassEmissive)
    {
        if (!IsEmissiveListValid())
            UpdateEmissiveList();
        order = &emissiveList;
    }
    else
    {
        // These are borrowed pointers; the instances stay owned by the renderer's own list.
        all.reserve(instances.size());
        for (const auto& owned : instances)
            all.push_back(owned.get());
        order = &all;
    }

    const Frustum frustum = FrustumOf(context);
    // A copy: preparation may rebuild the lists (a material that turned emissive or transparent).
    const std::vector<BodyRenderInstance*> walk = *order;
    for (BodyRenderInstance* instance : walk)
    {
        if (!instance->node)
            continue;
        // The shadow pass takes each body's geometry as it stands. A body that has none yet is
        // skipped there.
        if (pass != PassShadowMap)
            Prepare(*instance, encoder, context);
        // Read after Prepare, which may have changed the instance. A water jet can fall back on
        // the geometry of its water, and DrawInstance relies on one of the two being set.
        Geometry* geometry = instance->geometry;
        if (!geometry && instance->bodyKind == BodyKindWaterJet)
            geometry = instance->water.geometry;
        if (!geometry)
            continue;
        // Selection and highlighting count in output mode 0 alone. In other modes each body is
        // drawn as unselected, so the selection outline pass draws nothing.
        bool drawSelected = false, highlighted = false;
        if (pass != PassShadowMap)
        {
            if (context.outputMode == 0)
            {
                drawSelected = instance->selected;
                highlighted = instance->highlighted;
            }
            if (!IsNodeVisible(*instance->node, context, drawSelected))
                continue;
            // Node visibility and this rule don't apply to shadows: there affectsLight decides,
            // and panel screens cast none.
            if (instance->visibilityRule && !instance->visibilityRule(context))
                continue;
        }
        else if (!instance->affectsLight || instance->bodyKind == BodyKindPanelScreen)
            continue;
        // Applies to the shadow pass as well, so a body left out casts no shadow either.
        if (context.nodeToLeaveOut && context.nodeToLeaveOut == instance->node)
            continue;
        if ((pass == PassGBuffer || pass == PassUnlit) && instance->materialEntry && instance->materialProperty &&
            materialCache)
        {
            // If the entry can't be refreshed in place, it is given back and a new one acquired.
            // The new entry may differ in being transparent or emissive, hence the lists are
            // marked for rebuilding; the walk itself goes on over its copy.
            if (!materialCache->RefreshTexture(encoder, *instance->materialEntry, *instance->materialProperty))
            {
                materialCache->ReleaseEntry(instance->materialEntry);
                instance->materialEntry = materialCache->AcquireMaterial(encoder, *instance->materialProperty);
                InvalidateLists(true, true, false);
            }
        }
        Matrix4f matrix;
        Vector3f centre = instance->worldCenter;
        float radius = instance->worldRadius;
        // In these passes the matrix and the bounding sphere depend on the context, so both are
        // worked out here. The other passes use the stored world sphere and skip bodies that have
        // not been placed.
        if (pass == PassPointPick || pass == PassRectanglePick || pass == PassPlotShadow || pass == PassUnlit)
            GetPassSphere(*instance, context, matrix, centre, radius);
        else if (!instance->placed)
            continue;
        else
        {
            // GetPassTransform also returns a scale, which this loop has no use for.
            float scale = 1.0f;
            GetPassTransform(*instance, context, matrix, scale);
        }
        if (IsOutside(frustum, context, centre, radius))
            continue;
        // The matrix must be in the state before DrawInstance, because the draws there take it
        // from the encoder.
        std::memcpy(encoder.state.model, matrix.m, sizeof(matrix.m));
        DrawInstance(encoder, context, *instance, drawSelected, highlighted, matrix);
    }

    // 5. The nearest focus plane's depth over whatever the bodies wrote.
    if (pass == PassDepthReadBack)
    {
        if (!IsFocusPlaneListValid())
            UpdateFocusPlaneList();
        // The two rounds below give the right depth only in the order they are issued, so sorting
        // is turned off.
        if ((list = encoder.GetDrawList()))
            list->sorted = false;
        ProgramSet set;
        set.fill = PairOf(resources->programs.ViewportSelectionVS, resources->programs.ViewportSelectionFS);
        // The first round overwrites the bodies' depth, but where planes overlap the last one
        // wins. The second, with less-or-equal, brings the nearest back: planes at 0.3 and then
        // 0.6 leave 0.6 after the first round and 0.3 after the second.
        SetDepth(encoder, DepthAlways, true);
        DrawFocusPlaneDepth(encoder, context, set);
        SetDepth(encoder, DepthLessEqual, true);
        DrawFocusPlaneDepth(encoder, context, set);
    }
    // 6.
    if ((list = encoder.GetDrawList()))
        list->sorted = list->instancing = false;
    // The emissive pass leaves its bias set after each body, so it is taken back here for all of
    // them at once.
    SetBias(encoder, 0.0f, 0.0f, 0.0f);
    encoder.state.winding = 0;
}

// Draws one body as the pass demands. Most cases return when done; the selection outline breaks
// out of the switch instead, to reach the mapping box at the end. Expects the body's matrix in the
// encoder and geometry in either the instance or its water.
void BodyRenderer::DrawInstance(RenderCommandEncoder& encoder, const RenderingContext& context,
                                BodyRenderInstance& instance, bool drawSelected, bool highlighted,
                                const Matrix4f& matrix)
{
    const RenderResources::Programs& p = resources->programs;
    Geometry& first = *(instance.geometry ? instance.geometry : instance.water.geometry);
    // The picking passes may have geometry of their own; without it they use the ordinary one.
    Geometry& second = instance.secondGeometry ? *instance.secondGeometry : first;
    MaterialCache::Entry* entry = instance.materialEntry;
    switch (context.passId)
    {
    case PassGBuffer: {
        // Transparent bodies and those without a material stay out of the G-buffer. An emissive
        // panel screen is left to the emissive pass, which draws it with its own shaders.
        if (!entry || instance.transparent || !entry->material ||
            (instance.bodyKind == BodyKindPanelScreen && entry->emissive))
            return;
        encoder.state.material = entry->material;
        ProgramSet set;
        set.fill = PairOf(p.DeferredGBufferVS, GBufferShader(context));
        DrawTriangles(encoder, first, set, false);
        return;
    }
    case PassShadowMap: {
        ProgramSet set;
        set.fill = PairOf(p.VarianceShadowMapVS, p.VarianceShadowMapFS);
        DrawTriangles(encoder, first, set, true);
        return;
    }
    case PassPointPick: {
        // Once the list is full, further bodies are not drawn and so cannot be picked.
        if (!context.pickNodes || context.pickNodes->size() >= MaxPickNodes)
            return;
        std::uint32_t identifier = 0;
        AppendPickNode(context, instance.node, identifier);
        encoder.SetIdParameter(identifier);
        ProgramSet set;
        // Faces and lines write the same identifier. The wide program is left unset, so lines are
        // drawn as plain ones and the width of 1 passed below has no effect.
        set.fill = set.edge = PairOf(p.ViewportSelectionVS, p.ViewportSelectionFS);
        if (context.solidFaces == 1)
            DrawTriangles(encoder, second, set, false);
        else
            DrawEdges(encoder, second, set, 1.0f);
        DrawLines(encoder, second, set, 1.0f);
        return;
    }
    case PassRectanglePick: {
        ProgramSet set;
        set.fill = set.edge = PairOf(p.ViewportMultiSelectionVS, p.ViewportMultiSelectionFS);
        SetDepth(encoder, DepthNone, true);
        DrawRectangleSelection(encoder, context, instance, set);
        SetDepth(encoder, DepthLessEqual, true);
        return;
    }
    case PassDepthReadBack: {
        ProgramSet set;
        set.fill = PairOf(p.ViewportSelectionVS, p.ViewportSelectionFS);
        // Node identifiers start at 1, so 0 stands for no node; what matters in this pass is the
        // depth.
        encoder.SetIdParameter(0);
        DrawTriangles(encoder, first, set, false);
        return;
    }
    case PassPlotShadow:
    case PassUnlit:
    case PassUnlitTransparent:
        DrawUnlit(encoder, context, instance, drawSelected, highlighted, matrix);
        return;
    case PassSelectionOutline: {
        if (!drawSelected)
            return;
        DrawingStyle style;
        GetDrawingStyle(style, *instance.node, context, drawSelected, highlighted);
        ProgramSet set;
        // With both an edge and a wide program, wide lines are preferred and plain ones serve
        // bodies that have no wide buffers.
        set.fill = resources->colorProgram;
        set.edge = resources->colorProgram;
        set.wide = resources->colorLineProgram;
        UseColor(encoder, style.highlight ? style.highlightColor : style.lineColor);
        const float width = style.lineWidth * context.lineScaleFactor;
        DrawEdges(encoder, first, set, width);
        DrawLines(encoder, first, set, width);
        break;
    }
    case PassEmissive: {
        if (instance.transparent)
            return;
        // Less-or-equal and a slight pull towards the viewer let an emissive surface pass over a
        // surface already drawn at the same depth.
        SetDepth(encoder, DepthLessEqual, true);
        SetBias(encoder, -1.0f, -1.0f, 0.0f);
        ProgramSet set;
        if (instance.bodyKind == BodyKindBody)
        {
            if (!entry || !entry->material)
                return;
            encoder.state.material = entry->material;
            set.fill = PairOf(p.EmissiveMaterialVS, p.EmissiveMaterialFS);
            DrawTriangles(encoder, first, set, false);
            ClearParameters(encoder);
        }
        else if (instance.bodyKind == BodyKindLightingShape)
        {
            encoder.SetBlendMode(4, 4, 1, 1);
            set.fill = PairOf(p.EmissiveColorVS, p.EmissiveColorFS);
            float colour[3] = {}, flux = 0.0f, radius = 0.0f;
            // The shape supplies its colour, flux and radius itself. If it can't, or the parameter
            // block below has no memory, it is not drawn in this pass.
            if (instance.lightSphere && instance.lightSphere(colour, flux, radius))
            {
                // Sixteen bytes hold the four floats that ComputeLightingShapeColor writes. The
                // block is filled before it is bound and drawn with.
                const ParameterBlock block = encoder.AllocateParameterBlock(16);
                if (block.data)
                {
                    float values[4];
                    ComputeLightingShapeColor(colour, flux, radius, values);
                    std::memcpy(const_cast<void*>(block.data), values, sizeof(values));
                    encoder.state.fragmentParameters[0] = block;
                    DrawTriangles(encoder, first, set, false);
                }
            }
            ClearParameters(encoder);
        }
        else if (instance.bodyKind == BodyKindPanelScreen && entry)
            DrawPanelScreen(encoder, instance);
        return;
    }
    case PassTransparentDepth: {
        // Emissive materials are kept out even when the body is transparent, so they leave no
        // depth here.
        if (!instance.transparent || !entry || entry->emissive || !entry->material)
            return;
        encoder.state.material = entry->material;
        ProgramSet set;
        set.fill = PairOf(instance.bodyKind == BodyKindWaterJet ? p.TransparentAlphaShadingVS : p.TransparentShadingVS,
                          p.TransparentDepthFS);
        DrawTriangles(encoder, first, set, false);
        return;
    }
    default:
        return;
    }
    // The material mapping box of a selected body (passes 5 to 8).
    if (context.mappingBox && instance.materialProperty && instance.mappingBox && entry && entry->texture &&
        drawSelected)
        DrawMaterialMappingBox(encoder, context, matrix, entry->texture,
                               instance.materialProperty->MappingTransformation.Get());
}

// Draws a body in plain colours, choosing between edges alone, shaded faces and outlined faces by
// whether faces are solid and whether the space is a plot. A water jet is never drawn here, and a
// body with a transparent material waits for the transparent pass.
void BodyRenderer::DrawUnlit(RenderCommandEncoder& encoder, const RenderingContext& context,
                             BodyRenderInstance& instance, bool drawSelected, bool highlighted, const Matrix4f& matrix)
{
    const std::int32_t pass = context.passId;
    MaterialCache::Entry* entry = instance.materialEntry;
    if (instance.bodyKind == BodyKindWaterJet || (pass != PassUnlitTransparent && entry && entry->transparent))
        return;
    DrawingStyle style;
    GetDrawingStyle(style, *instance.node, context, drawSelected, highlighted);
    std::uint8_t alpha = style.fillColor.alpha;
    if (pass == PassUnlitTransparent)
    {
        const float transparency = entry ? entry->transparency : 0.0f;
        // The opacity is cut to a whole byte: a transparency of 0.25 gives 0.75 * 255 = 191.25,
        // hence 191. The clamp keeps a transparency outside 0 to 1 from wrapping round in the
        // conversion. Without a material entry the body is opaque.
        alpha = std::uint8_t(std::clamp(std::trunc((1.0f - transparency) * 255.0f), 0.0f, 255.0f));
        style.lineColor.alpha = style.fillColor.alpha = alpha;
    }
    // A highlight colour keeps its own alpha, even in the transparent pass where fill and line
    // colours take the material's.
    const Color outline = style.highlight ? style.highlightColor : style.lineColor;
    Color fill = style.fillColor;
    fill.alpha = alpha;
    const float width = style.lineWidth * context.lineScaleFactor;
    Geometry& geometry = *(instance.secondGeometry   ? instance.secondGeometry
                           : instance.geometry       ? instance.geometry
                                                     : instance.water.geometry);
    const bool plot = context.modelSpace == ModelSpacePlot;
    const bool solid = context.solidFaces != 0;
    ProgramSet set;
    // The programs set here steer the line helpers. A plot has just the wide one, so its lines
    // take the style's width; the other modes have just the edge one, so their lines ignore it.
    if (plot)
    {
        set.fill = resources->colorProgram;
        set.wide = resources->colorLineProgram;
    }
    else if (solid)
    {
        set.fill = resources->cadProgram;
        set.edge = resources->colorProgram;
    }
    else
        set.edge = resources->colorProgram;

    if (!solid)
    {
        // Only a plot has a fill program when faces aren't solid, so a body outlined there still
        // hides what lies behind it.
        if (instance.outlinedInPlot && plot)
            DrawOutlinedFill(encoder, geometry, set, fill, outline, width);
        else
        {
            UseColor(encoder, outline);
            DrawEdges(encoder, geometry, set, width);
            DrawLines(encoder, geometry, set, width);
        }
    }
    else if (!plot)
    {
        // Outside plots, edges are drawn over solid faces for highlighted bodies alone. Otherwise
        // the faces stand by themselves and any loose lines take the fill colour.
        if (style.highlight)
            DrawFillAndOutline(encoder, geometry, set, fill, style.highlightColor, width);
        else
        {
            UseColor(encoder, fill);
            if (geometry.vertexBuffer)
                DrawTriangles(encoder, geometry, set, false);
            if (geometry.lineBuffer)
                DrawLines(encoder, geometry, set, width);
        }
    }
    else if (instance.outlinedInPlot)
        DrawOutlinedFill(encoder, geometry, set, fill, outline, width);
    else
        DrawFillAndOutline(encoder, geometry, set, fill, outline, width);

    // Comes after the body's own draws because the box replaces the model matrix in the encoder;
    // Draw sets it again for the next body.
    if (context.mappingBox && instance.materialProperty && instance.mappingBox && entry && entry->texture &&
        drawSelected)
        DrawMaterialMappingBox(encoder, context, matrix, entry->texture,
                               instance.materialProperty->MappingTransformation.Get());
}

// Draws the screen as emissive cells, if its source can describe it as a panel. The pixel mask is
// optional, while the material entry and the geometry are not.
void BodyRenderer::DrawPanelScreen(RenderCommandEncoder& encoder, BodyRenderInstance& instance)
{
    Model::Base::BodyPartSource::PanelScreen panel;
    if (!instance.materialEntry || !instance.partSource || !instance.partSource->GetPanelScreen(panel) ||
        !instance.geometry)
        return;
    encoder.state.material = instance.materialEntry->material;
    // An image without size or pixels counts as no mask, and slot 0 then stays empty.
    Texture* mask = nullptr;
    if (const Core::Imaging::Image* image = panel.pixelMask;
        image && textureCache && image->GetWidth() && image->GetHeight() && image->GetPixels())
        mask = textureCache->GetTexture(encoder, image->GetIdentity(), image->GetRevision(), image->GetWidth(),
                                        image->GetHeight(), image->GetPixels(), TextureFormat::Bgra8Srgb, false);
    float cell[2], emissivity = 0.0f;
    ComputePanelParameters(panel.width, panel.height, panel.pixelPitch, panel.intensity, panel.luminance,
                           panel.fillRatio, cell, emissivity);
    encoder.SetScaleParameters(cell, emissivity);
    encoder.state.textures[0] = mask;
    ProgramSet set;
    set.fill = PairOf(resources->programs.PanelVS, resources->programs.EmissivePanelFS);
    DrawTriangles(encoder, *instance.geometry, set, false);
    // Parameters and the mask are released after the draw, so that the next body doesn't inherit
    // them.
    ClearParameters(encoder);
    encoder.state.textures[0] = nullptr;
}

// Draws every focus plane in view with the caller's depth comparison. Draw calls it twice in a row
// with different comparisons, so it must not change the depth state itself.
void BodyRenderer::DrawFocusPlaneDepth(RenderCommandEncoder& encoder, const RenderingContext& context,
                                       const ProgramSet& set)
{
    const Frustum frustum = FrustumOf(context);
    for (BodyRenderInstance* instance : focusPlaneList)
    {
        if (!instance->node || !instance->geometry)
            continue;
        Prepare(*instance, encoder, context);
        Matrix4f matrix;
        Vector3f centre;
        float radius = 0.0f;
        GetPassSphere(*instance, context, matrix, centre, radius);
        if (IsOutside(frustum, context, centre, radius))
            continue;
        std::memcpy(encoder.state.model, matrix.m, sizeof(matrix.m));
        encoder.DisableBlending();
        DrawTriangles(encoder, *instance->geometry, set, false);
    }
}

// Sorts a body into one of three cases by its bounding box. Wholly outside a plane, it is dropped;
// wholly inside all of them, it goes straight into the pick list; in between, it is drawn with its
// identifier, since the box alone can't tell whether the shape itself is touched.
void BodyRenderer::DrawRectangleSelection(RenderCommandEncoder& encoder, const RenderingContext& context,
                                          BodyRenderInstance& instance, const ProgramSet& set)
{
    if (!context.pickNodes || !instance.node)
        return;
    // The metrics let the extent take account of text. Without a label font, a null pointer is
    // passed instead.
    Core::Types::Ref<Model::Base::PrimitiveFontTextMetrics> metrics;
    if (resources && resources->labelFont)
        metrics = new Model::Base::PrimitiveFontTextMetrics(resources->labelFont, 1.0f / 128.0f);
    const Core::Types::Composite::Extent box =
        instance.node->GetExtent(context.viewDirectionKind, Matrix4f(), context.modelSpace, 0, context.plotStyle,
                                 metrics.Get());
    // A body without a valid extent can't be selected by rectangle.
    if (!box.Valid)
        return;
    bool inside = true;
    for (const auto& plane : context.frustumPlanes)
    {
        // The corner farthest along the plane's normal, and the nearest.
        const Vector3f far{plane[0] >= 0 ? box.Max.x : box.Min.x, plane[1] >= 0 ? box.Max.y : box.Min.y,
                           plane[2] >= 0 ? box.Max.z : box.Min.z};
        const Vector3f near{plane[0] >= 0 ? box.Min.x : box.Max.x, plane[1] >= 0 ? box.Min.y : box.Max.y,
                            plane[2] >= 0 ? box.Min.z : box.Max.z};
        // If even the farthest corner is behind a plane, the whole box is. For the plane (1, 0, 0,
        // -5) and a box from x = 2 to 8, the far corner gives 3 and the box stays in; the near one
        // gives -3, so the box crosses the plane.
        if (plane[0] * far.x + plane[1] * far.y + plane[2] * far.z + plane[3] < 0.0f)
            return;
        // Written as a negated test so that a corner exactly on the plane, or a value that isn't a
        // number, counts as not inside. Planes that are all zero therefore lead to drawing, not to
        // a direct selection.
        if (!(plane[0] * near.x + plane[1] * near.y + plane[2] * near.z + plane[3] > 0.0f))
            inside = false;
    }
    if (inside)
    {
        if (context.pickList)
            context.pickList->Insert(instance.node);
        return;
    }
    // The limit concerns just the bodies that need an identifier; those wholly inside have already
    // been taken.
    if (context.pickNodes->size() >= MaxPickNodes)
        return;
    std::uint32_t identifier = 0;
    AppendPickNode(context, instance.node, identifier);
    encoder.SetIdGridParameters(context.multiSelectionWidth, identifier);
    Geometry* geometry = instance.geometry;
    if (!geometry)
        return;
    if (context.solidFaces == 1)
        DrawTriangles(encoder, *geometry, set, false);
    else
        DrawEdges(encoder, *geometry, set, 1.0f);
}

// Shows how the texture lies on a body: the image itself as a translucent quad when faces aren't
// solid, then a stippled box around the mapped area. It overwrites the model matrix, programs and
// colour, so it has to follow the body's own draws.
void BodyRenderer::DrawMaterialMappingBox(RenderCommandEncoder& encoder, const RenderingContext& context,
                                          const Matrix4f& world, Texture* texture, const Matrix4f& mapping)
{
    if (!resources)
        return;
    // The mapping applies first and the body's placement second, which puts the texture's own
    // square into world space.
    Matrix4f model = world * mapping;
    if (context.solidFaces == 0 && resources->quadXY)
    {
        SetProgram(encoder, PairOf(resources->programs.UITextureVS, resources->programs.UITextureFS));
        encoder.SetBlendMode(4, 4, 5, 5);
        encoder.state.textures[0] = texture;
        UseColor(encoder, Color(255, 255, 255, 128));
        std::memcpy(encoder.state.model, model.m, sizeof(model.m));
        DrawBuffer(encoder, resources->quadXY, 4, PrimitiveTriangleStrip);
        encoder.DisableBlending();
        encoder.state.textures[0] = nullptr;
    }
    // The rectangle narrows the box but not the quad, which is already drawn. Its y values run
    // downwards, hence the 1 - r[1] and the negative scale: for (0.25, 0.1, 0.75, 0.6), x from 0
    // to 1 lands on 0.25 to 0.75 and y from 0 to 1 on 0.9 to 0.4.
    if (context.mappingRectangleValid)
    {
        const float* r = context.mappingRectangle;
        model *= Matrix4f::Translation(r[0], 1.0f - r[1], 0.0f);
        model *= Matrix4f::Scale(r[2] - r[0], -(r[3] - r[1]), 1.0f);
    }
    if (!resources->mappingBox)
        return;
    SetProgram(encoder, resources->lineStipplingProgram);
    UseColor(encoder, Color(255, 255, 255, 255));
    std::memcpy(encoder.state.model, model.m, sizeof(model.m));
    // The box can coincide with the body's faces, and less-or-equal keeps its lines visible there.
    // DepthLess is restored afterwards for the bodies that follow.
    SetDepth(encoder, DepthLessEqual, true);
    DrawBuffer(encoder, resources->mappingBox, RenderResources::MappingBoxVertexCount, PrimitiveLineList);
    encoder.state.depthComparison = DepthLess;
}

} // namespace UI::Gx
