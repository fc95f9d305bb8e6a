/*
 * Turns body models and water particles into GPU buffers and decides when those buffers are freed.
 * A static model goes through Mesh::Of, which borrows its arrays, to BuildGeometry, and the
 * finished record is cached under the model's hash and counted by GetGeometry and ReleaseGeometry.
 * Water bypasses the cache: UpdateParticleGeometry rewrites the quads on the CPU, then uploads
 * them into a record that belongs to that instance alone. Both paths create buffers through the
 * two Make functions and free them through ReleaseBuffers, all of which need the renderer, so
 * Setup has to come before any geometry is requested.
 */
#include "UI/Gx/BodyRenderer.h"

#include "Model/Base/Geometry/Body.h"
#include "Model/Base/Geometry/BodyModel.h"
#include "Model/Base/Geometry/BodyModelStore.h"
#include "UI/External/MeshOptimizerHelper.h"
#include "UI/Gx/BodyRenderInstance.h"
#include "UI/Gx/RenderCommandEncoder.h"
#include "UI/Gx/Renderer.h"
#include "UI/Gx/RenderingContext.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace UI::Gx
{

using Core::Types::Composite::Vector3f;

namespace
{

// These values fill the VertexFormat attributes below. Float is the component type and the other
// four are semantics, so Float and Position can both be 0 without clashing.
constexpr std::uint32_t Float = 0;
constexpr std::uint32_t Position = 0;
constexpr std::uint32_t Normal = 1;
constexpr std::uint32_t TextureCoordinate = 2;
constexpr std::uint32_t Colour = 3;

// The six vertices of a wide segment from p to q, in the order the vertex program extrudes them.
void WriteWideSegment(BodyRenderer::WideLineVertex* out, const Vector3f& p, const Vector3f& q)
{
    // Two triangles, p q q and q p p, that have no area until the vertex program moves their
    // corners apart. Each vertex carries its own end first and the opposite end second, which
    // gives the program the segment's direction at either end.
    out[0] = {p, q};
    out[1] = {q, p};
    out[2] = {q, p};
    out[3] = {q, p};
    out[4] = {p, q};
    out[5] = {p, q};
}

} // namespace

BodyRenderer::Mesh BodyRenderer::Mesh::Of(const Model::Base::BodyModel& model)
{
    // The mesh only points into the model's arrays, so the model must stay alive and unchanged
    // while the mesh is in use.
    Mesh mesh;
    mesh.positions = model.GetPositions().Data();
    mesh.normals = model.GetNormals().Data();
    mesh.textureCoordinates = model.GetTextureCoordinates().Data();
    // Taking the shortest array keeps each corner index valid in all three: 36 positions, 36
    // normals and 30 texture coordinates give 30 corners.
    mesh.cornerCount = std::min({model.GetPositions().Count(), model.GetNormals().Count(),
                                 model.GetTextureCoordinates().Count()});
    mesh.edgeIndices = model.GetEdgeIndices().Data();
    mesh.edgeIndexCount = model.GetEdgeIndices().Count();
    mesh.lines = model.GetLines().Data();
    mesh.lineCount = model.GetLines().Count();
    return mesh;
}

BodyRenderer::BodyRenderer() = default;

BodyRenderer::~BodyRenderer()
{
    // Instances normally leave with their nodes before the renderer goes; one still here leaves its node's list
    // and drops its water buffers. Its material entry went with the material cache, which is released first.
    for (auto& instance : instances)
    {
        // The use counts are not lowered here, because the loop over the cache below frees each
        // shared record regardless of its count.
        instance->materialEntry = nullptr;
        instance->geometry = instance->secondGeometry = nullptr;
        ReleaseParticleGeometry(instance->water);
    }
    // These lists hold plain pointers to the instances, so they are emptied before the instances
    // are destroyed.
    emissiveList.clear();
    transparentList.clear();
    focusPlaneList.clear();
    instances.clear();
    // Every record still cached goes, whatever its use count.
    for (auto& [hash, geometry] : geometryCache)
    {
        ReleaseBuffers(*geometry);
        delete geometry;
    }
    geometryCache.clear();
}

void BodyRenderer::Setup(Renderer* value, RenderResources* sharedResources, TextureCache* textures,
                         MaterialCache* materials)
{
    resources = sharedResources;
    textureCache = textures;
    materialCache = materials;
    Setup(value);
}

void BodyRenderer::Setup(Renderer* value)
{
    renderer = value;

    bodyFormat = VertexFormat();
    // Three separate streams with one attribute each. The strides 12, 12 and 8 add up to the 32
    // bytes per vertex that BuildTriangles allocates.
    bodyFormat.attributeCounts[0] = bodyFormat.attributeCounts[1] = bodyFormat.attributeCounts[2] = 1;
    bodyFormat.attributes[0][0] = {Float, 3, Position, 0};
    bodyFormat.attributes[1][0] = {Float, 3, Normal, 0};
    bodyFormat.attributes[2][0] = {Float, 2, TextureCoordinate, 0};
    bodyFormat.strides[0] = 12;
    bodyFormat.strides[1] = 12;
    bodyFormat.strides[2] = 8;
    bodyFormat.UpdateHash();

    particleFormat = VertexFormat();
    // One interleaved stream that must match ParticleVertex: position at 0, normal at 12 and the
    // single value at 24, passed under the colour semantic, 28 bytes in all.
    particleFormat.attributeCounts[0] = 3;
    particleFormat.attributes[0][0] = {Float, 3, Position, 0};
    particleFormat.attributes[0][1] = {Float, 3, Normal, 12};
    particleFormat.attributes[0][2] = {Float, 1, Colour, 24};
    particleFormat.strides[0] = 28;
    particleFormat.UpdateHash();

    lineFormat = VertexFormat();
    lineFormat.attributeCounts[0] = 1;
    lineFormat.attributes[0][0] = {Float, 3, Position, 0};
    lineFormat.strides[0] = 12;
    lineFormat.UpdateHash();

    wideLineFormat = VertexFormat();
    // Matches WideLineVertex: the other end of the segment sits at byte 12 and travels under the
    // normal semantic.
    wideLineFormat.attributeCounts[0] = 2;
    wideLineFormat.attributes[0][0] = {Float, 3, Position, 0};
    wideLineFormat.attributes[0][1] = {Float, 3, Normal, 12};
    wideLineFormat.strides[0] = 24;
    wideLineFormat.UpdateHash();
}

// Looks only and takes no use, so the pointer is good only until the last holder releases the
// record.
const BodyRenderer::Geometry* BodyRenderer::FindCachedGeometry(std::int32_t hash) const
{
    const auto found = geometryCache.find(hash);
    return found == geometryCache.end() ? nullptr : found->second;
}

BodyRenderer::Geometry* BodyRenderer::GetGeometry(const Model::Base::Body& body)
{
    const Core::Types::Ref<Model::Base::StoredBodyModel>& stored = body.BodyModel.Get();
    if (!stored)
        return nullptr;
    // The hash alone identifies a record; the contents are not compared. Each successful call must
    // be paired with one ReleaseGeometry.
    const std::int32_t key = stored->GetHash();
    if (const auto found = geometryCache.find(key); found != geometryCache.end())
    {
        ++found->second->useCount;
        return found->second;
    }
    auto geometry = std::make_unique<Geometry>();
    // A stored body without a loaded model still gets a record, with no buffers. It is cached and
    // counted like the others, so later calls with this hash return the same empty record.
    if (const Core::Types::Ref<Model::Base::BodyModel>& model = stored->GetModel())
        BuildGeometry(*geometry, Mesh::Of(*model));
    else
        BuildGeometry(*geometry, Mesh());
    // Set after BuildGeometry, which resets the whole record and would wipe both fields.
    geometry->registered = 1;
    geometry->modelHash = key;
    Geometry* record = geometry.release();
    geometryCache.emplace(key, record);
    return record;
}

void BodyRenderer::ReleaseGeometry(Geometry* geometry)
{
    // The count drops inside the condition: from 2 it becomes 1 and the record stays, from 1 it
    // becomes 0 and the record is freed below.
    if (!geometry || --geometry->useCount > 0)
        return;
    if (geometry->registered)
    {
        // The entry is erased only if it points to this very record, so a different record under
        // the same hash is left in place.
        const auto found = geometryCache.find(geometry->modelHash);
        if (found != geometryCache.end() && found->second == geometry)
            geometryCache.erase(found);
    }
    ReleaseBuffers(*geometry);
    delete geometry;
}

void BodyRenderer::ReleaseBuffers(Geometry& geometry)
{
    if (!renderer)
        return;
    for (VertexBuffer* buffer : {geometry.vertexBuffer, geometry.edgeBuffer, geometry.lineBuffer,
                                 geometry.wideEdgeBuffer, geometry.wideLineBuffer})
    {
        if (buffer)
            renderer->ReleaseVertexBuffer(buffer);
    }
    for (IndexBuffer* buffer : {geometry.indexBuffer, geometry.shadowIndexBuffer})
    {
        if (buffer)
            renderer->ReleaseIndexBuffer(buffer);
    }
    // Clearing the pointers makes a second release harmless. The counts and the capacity are left
    // as they were.
    geometry.vertexBuffer = geometry.edgeBuffer = geometry.lineBuffer = nullptr;
    geometry.wideEdgeBuffer = geometry.wideLineBuffer = nullptr;
    geometry.indexBuffer = geometry.shadowIndexBuffer = nullptr;
}

VertexBuffer* BodyRenderer::MakeVertexBuffer(std::uint64_t size, const VertexFormat& format, std::uint32_t usage,
                                             const char* name, const void* data)
{
    // The size arrives in 64 bits so that the caller's product is tested before it is narrowed:
    // 200,000,000 vertices of 32 bytes are 6,400,000,000 bytes and give null instead of a wrapped,
    // too small buffer.
    if (!renderer || size == 0 || size > std::numeric_limits<std::uint32_t>::max())
        return nullptr;
    VertexBufferDescription description;
    description.size = std::uint32_t(size);
    description.vertexFormat = &format;
    description.usage = usage;
    description.debugName = name;
    return renderer->CreateVertexBuffer(description, data);
}

IndexBuffer* BodyRenderer::MakeIndexBuffer(std::uint64_t size, const char* name, const void* data)
{
    if (!renderer || size == 0 || size > std::numeric_limits<std::uint32_t>::max())
        return nullptr;
    IndexBufferDescription description;
    description.size = std::uint32_t(size);
    description.indexKind = IndexKind32;
    description.usage = UsageStatic;
    description.debugName = name;
    return renderer->CreateIndexBuffer(description, data);
}

bool BodyRenderer::BuildGeometry(Geometry& geometry, const Mesh& mesh)
{
    // Overwrites the record without releasing anything, so buffers it already holds must be
    // released first.
    geometry = Geometry();
    geometry.useCount = 1;
    BuildTriangles(geometry, mesh);
    BuildEdges(geometry, mesh);
    BuildLines(geometry, mesh);
    return true;
}

void BodyRenderer::BuildTriangles(Geometry& geometry, const Mesh& mesh)
{
    // Whole triangles only, and none when the buffers could not be addressed in 32 bits.
    const std::uint32_t corners = mesh.cornerCount - mesh.cornerCount % 3;
    // With 100 corners, 99 are used and the last is dropped. Leaving here keeps the reset record's
    // zero counts, while edges and lines are still built.
    if (corners == 0 || !mesh.positions || !mesh.normals || !mesh.textureCoordinates ||
        std::uint64_t(corners) * sizeof(External::MeshOptimizerHelper::Vertex) >
            std::numeric_limits<std::uint32_t>::max())
        return;
    External::MeshOptimizerHelper helper;
    if (!helper.Weld(mesh.positions, mesh.normals, mesh.textureCoordinates, corners))
        return;
    // The order matters: the first two passes reorder triangles, and the fetch pass then renumbers
    // vertices to follow the final index order. All three must finish before the vertices and
    // indices are read below.
    helper.OptimizeVertexCache();
    helper.OptimizeOverdraw();
    helper.OptimizeVertexFetch();

    const std::uint32_t n = helper.GetVertices().Count();
    std::vector<float> planar(std::size_t(n) * 8);
    helper.WritePlanar(planar.data());
    geometry.vertexBuffer = MakeVertexBuffer(std::uint64_t(n) * 32, bodyFormat, UsageStatic, "Body", planar.data());
    // Welding reduces vertices, not indices. A cube's 36 corners that weld to 24 vertices take 768
    // bytes of vertices and 144 bytes of indices.
    geometry.indexBuffer =
        MakeIndexBuffer(std::uint64_t(corners) * 4, "Body indices", helper.GetIndices().Data());
    Core::Types::Collections::ValBuffer<std::uint32_t> shadow;
    // The record keeps a single index count for both index buffers, so a shadow list of another
    // length is not used.
    if (helper.BuildShadowIndices(shadow) && shadow.Count() == corners)
        geometry.shadowIndexBuffer = MakeIndexBuffer(std::uint64_t(corners) * 4, "Body Shadow Indices", shadow.Data());
    geometry.hasTriangleStreams = true;
    geometry.vertexCount = n;
    geometry.indexCount = corners;
    geometry.vertexCapacity = n;
}

void BodyRenderer::BuildEdges(Geometry& geometry, const Mesh& mesh)
{
    const std::uint32_t e = mesh.edgeIndexCount;
    if (e == 0 || !mesh.edgeIndices || !mesh.positions)
        return;
    if (std::uint64_t(e) * 12 > std::numeric_limits<std::uint32_t>::max())
        return;
    // An edge that names a corner the model lacks leaves the model without edges.
    for (std::uint32_t k = 0; k < e; ++k)
    {
        // Checked for the whole list before any position is read, against the full corner count
        // and not the one rounded down to whole triangles.
        if (mesh.edgeIndices[k] >= mesh.cornerCount)
            return;
    }
    std::vector<Vector3f> edge(e);
    for (std::uint32_t k = 0; k < e; ++k)
        edge[k] = mesh.positions[mesh.edgeIndices[k]];
    geometry.edgeBuffer = MakeVertexBuffer(std::uint64_t(e) * 12, lineFormat, UsageStatic, "Body Edge", edge.data());
    geometry.edgeVertexCount = e;

    // Wide segments need both ends, so an odd last index is left out: 25 indices give 12 pairs, 72
    // vertices and 1,728 bytes. A wide buffer takes six times the bytes of the plain one, so it
    // can pass the size limit alone; the plain edges then remain.
    const std::uint32_t pairs = e / 2;
    if (pairs == 0 || std::uint64_t(pairs) * 6 * sizeof(WideLineVertex) > std::numeric_limits<std::uint32_t>::max())
        return;
    std::vector<WideLineVertex> wide(std::size_t(pairs) * 6);
    for (std::uint32_t k = 0; k < pairs; ++k)
        WriteWideSegment(&wide[std::size_t(k) * 6], edge[2 * std::size_t(k)], edge[2 * std::size_t(k) + 1]);
    geometry.wideEdgeBuffer = MakeVertexBuffer(std::uint64_t(pairs) * 144, wideLineFormat, UsageStatic,
                                               "Body Polygon Line Width", wide.data());
    geometry.wideEdgeVertexCount = pairs * 6;
}

void BodyRenderer::BuildLines(Geometry& geometry, const Mesh& mesh)
{
    const std::uint32_t l = mesh.lineCount;
    // A line takes 144 bytes in the wide buffer and 24 in the plain one, so testing the larger
    // size covers both.
    if (l == 0 || !mesh.lines || std::uint64_t(l) * 144 > std::numeric_limits<std::uint32_t>::max())
        return;
    std::vector<Vector3f> ends(std::size_t(l) * 2);
    std::vector<WideLineVertex> wide(std::size_t(l) * 6);
    for (std::uint32_t k = 0; k < l; ++k)
    {
        ends[2 * std::size_t(k)] = mesh.lines[k].Start;
        ends[2 * std::size_t(k) + 1] = mesh.lines[k].End;
        WriteWideSegment(&wide[std::size_t(k) * 6], mesh.lines[k].Start, mesh.lines[k].End);
    }
    geometry.lineBuffer = MakeVertexBuffer(std::uint64_t(l) * 24, lineFormat, UsageStatic, "Body Lines", ends.data());
    geometry.lineVertexCount = l * 2;
    geometry.wideLineBuffer = MakeVertexBuffer(std::uint64_t(l) * 144, wideLineFormat, UsageStatic,
                                               "Body Line Width Line", wide.data());
    geometry.wideLineVertexCount = l * 6;
}

std::uint32_t BodyRenderer::NextPowerOfTwo(std::uint32_t n)
{
    if (n == 0)
        return 0;
    std::uint32_t c = 1;
    // The second test stops the shift at the top bit; one step further would wrap to 0 and never
    // end. Inputs above 2^31 therefore return 2^31.
    while (c < n && c < (1u << 31))
        c <<= 1;
    return c;
}

bool BodyRenderer::CreateDynamicGeometry(Geometry& geometry, const ParticleVertex* data, std::uint32_t vertexCount,
                                         std::uint32_t capacity)
{
    geometry = Geometry();
    geometry.useCount = 1;
    geometry.vertexCapacity = capacity;
    if (vertexCount == 0)
        return true;
    // The upload covers the full capacity, so data must hold that many vertices even when fewer
    // are in use.
    geometry.vertexBuffer = MakeVertexBuffer(std::uint64_t(capacity) * sizeof(ParticleVertex), particleFormat,
                                             UsageDynamic, "Dynamic Body", data);
    geometry.hasTriangleStreams = false;
    geometry.vertexCount = vertexCount;
    return true;
}

void BodyRenderer::UpdateParticleGeometry(WaterParticles& water, RenderCommandEncoder& encoder,
                                          const RenderingContext& context)
{
    const std::uint32_t n = water.particles ? std::min(water.count, WaterParticles::MaxParticles) : 0;
    const Vector3f& d = context.viewDirection;
    const Vector3f& u = context.upVector;
    // When the view direction is parallel to the up vector the cross product is zero. It is then
    // left unnormalized, which avoids a division by zero, and the quads have no width.
    Vector3f side = d.Cross(u);
    if (side.Length() != 0.0f)
        side.Normalize();
    // For perpendicular unit vectors this gives back the view direction: d = (0, 0, 1) and u = (0,
    // 1, 0) give side (-1, 0, 0) and facing (0, 0, 1).
    const Vector3f facing = u.Cross(side);

    const std::uint32_t t = 6 * n;
    const std::uint32_t c = NextPowerOfTwo(t);
    // The array never shrinks and its count is a power of two, so whenever it holds t vertices it
    // also holds the c that a new GPU buffer reads. Old contents are not copied, since each vertex
    // in use is rewritten below. If the allocation fails, the previous geometry stays as it was.
    if (water.vertices.Count() < t)
    {
        Core::Types::Collections::ValBuffer<ParticleVertex> grown;
        if (!grown.SetCount(c))
            return;
        water.vertices = std::move(grown);
    }
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const Model::RealTime::WaterSource::ParticleState& particle = water.particles[i];
        const Vector3f p{particle.x, particle.y, particle.z};
        const float h = particle.size * 0.5f;
        // Two triangles that share the diagonal from u - side to side - u. With h as half the
        // particle's size, the quad is one full size wide and high.
        const Vector3f corners[6] = {p + h * (u - side),  p + h * (u + side),  p + h * (side - u),
                                     p + h * (side - u),  p + h * (-u - side), p + h * (u - side)};
        ParticleVertex* out = &water.vertices[6 * i];
        for (int k = 0; k < 6; ++k)
            out[k] = {corners[k], facing, particle.density};
    }

    if (Geometry* geometry = water.geometry)
    {
        // Ten particles need 60 vertices and get room for 64; an eleventh needs 66 and brings a
        // new buffer of 128. Going back to ten keeps the 128 and uploads only 60. The old buffers
        // are released first because CreateDynamicGeometry resets the record.
        if (geometry->vertexCapacity < c)
        {
            ReleaseBuffers(*geometry);
            CreateDynamicGeometry(*geometry, water.vertices.Data(), t, c);
        }
        else if (t > 0 && geometry->vertexBuffer)
        {
            // The byte count fits a signed 32-bit value: at most 14,000 particles make 84,000
            // vertices of 28 bytes, or 2,352,000 bytes.
            encoder.SetVertexBufferData(geometry->vertexBuffer, water.vertices.Data(),
                                        std::int32_t(std::size_t(t) * sizeof(ParticleVertex)));
        }
        // Also set when no particles are left, so the record reports zero vertices while its
        // buffer waits for reuse.
        geometry->vertexCount = t;
        return;
    }
    if (n > 0)
    {
        auto geometry = std::make_unique<Geometry>();
        CreateDynamicGeometry(*geometry, water.vertices.Data(), t, c);
        geometry->registered = 0;
        water.geometry = geometry.release();
    }
}

void BodyRenderer::ReleaseParticleGeometry(WaterParticles& water)
{
    if (Geometry* geometry = water.geometry)
    {
        // Detached before it is freed, so a repeated call does nothing and a later update starts a
        // new record. The use count plays no part, as the record has one owner.
        water.geometry = nullptr;
        ReleaseBuffers(*geometry);
        delete geometry;
    }
}

} // namespace UI::Gx
