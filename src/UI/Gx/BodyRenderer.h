#pragma once

#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Color.h"
#include "Core/Types/Composite/Vector.h"
#include "Model/Base/Geometry/Line.h"
#include "Model/RealTime/WaterSource.h"
#include "UI/Gx/RenderCommandEncoder.h"
#include "UI/Gx/RenderResources.h"
#include "UI/Gx/VertexFormat.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Model::Base
{
class Body;
class BodyModel;
class BodyPartSource;
class FilterSet;
class LightingFixtureBody;
class LightingFixturePart;
class MaterialProperty;
class Object;
} // namespace Model::Base

namespace UI::Gx
{

class BodyRenderInstance;
class MaterialCache;
class Renderer;
class RenderCommandEncoder;
class RenderingContext;
class TextureCache;
struct VertexBuffer;
struct IndexBuffer;

// The body renderer's geometry: the GPU buffers of every body model in use, built once per model and shared by
// all bodies whose stored model has the same content hash (a rig of identical trusses uploads one mesh), and the
// dynamic particle buffers of water instances.
//
// Triangles are welded and reordered by meshoptimizer (UI::External::MeshOptimizerHelper) into a planar "Body"
// buffer (N positions, N normals, N texture coordinates; the body format binds its three streams at 0, 12 N and
// 24 N), an index buffer and a position-only shadow index buffer. Polygon edges and free lines become plain line
// vertices and wide-line vertices (six per segment, the other end in NORMAL).
//
// Failures: a buffer the device refuses, or one whose byte size passes 32 bits, stays null and every draw skips
// it; BuildGeometry reports success all the same. Counts from a model that disagree with its arrays (a corner
// count that is no multiple of 3, an edge index past the corners) give no buffer of that kind, never a read
// past an array.
//
// Threads: used on the rendering thread under the render lock, and from instance removal on the thread that
// changes the document under its write lock (which never overlaps a frame). Releases go to the renderer, whose
// releases never wait for the device lock: it frees the GPU object when the lock's next holder comes.
class BodyRenderer
{
public:
    // One set of buffers (a body model's, or a water instance's own).
    struct Geometry
    {
        int registered = 0; // 1 in the geometry cache, 0 for a water instance's record
        int useCount = 0;
        std::int32_t modelHash = 0;
        bool hasTriangleStreams = false;
        VertexBuffer* vertexBuffer = nullptr; // "Body", or "Dynamic Body" for water
        IndexBuffer* indexBuffer = nullptr;
        IndexBuffer* shadowIndexBuffer = nullptr;
        std::uint32_t vertexCount = 0;
        std::uint32_t indexCount = 0;
        std::uint32_t vertexCapacity = 0;
        VertexBuffer* edgeBuffer = nullptr;
        std::uint32_t edgeVertexCount = 0;
        VertexBuffer* lineBuffer = nullptr;
        std::uint32_t lineVertexCount = 0;
        VertexBuffer* wideEdgeBuffer = nullptr;
        std::uint32_t wideEdgeVertexCount = 0;
        VertexBuffer* wideLineBuffer = nullptr;
        std::uint32_t wideLineVertexCount = 0;
    };

    // What BuildGeometry reads of a body model: the corner arrays (cornerCount entries each), the edge index
    // list and the free lines.
    struct Mesh
    {
        const Core::Types::Composite::Vector3f* positions = nullptr;
        const Core::Types::Composite::Vector3f* normals = nullptr;
        const Core::Types::Composite::Vector2f* textureCoordinates = nullptr;
        std::uint32_t cornerCount = 0;
        const std::uint32_t* edgeIndices = nullptr;
        std::uint32_t edgeIndexCount = 0;
        const Model::Base::Line* lines = nullptr;
        std::uint32_t lineCount = 0;

        // The model's arrays; the corner count is the shortest of the three.
        static Mesh Of(const Model::Base::BodyModel& model);
    };

    // A wide-line vertex: a segment end and the other end.
    struct WideLineVertex
    {
        Core::Types::Composite::Vector3f position;
        Core::Types::Composite::Vector3f otherEnd;
    };
    static_assert(sizeof(WideLineVertex) == 24);

    // A water particle corner: position, facing normal, the particle's value.
    struct ParticleVertex
    {
        Core::Types::Composite::Vector3f position;
        Core::Types::Composite::Vector3f normal;
        float value = 0.0f;
    };
    static_assert(sizeof(ParticleVertex) == 28);

    // What a water instance keeps for its particles: the live records (count of them), its vertex array (its
    // count is the capacity, a power of two) and its own geometry record.
    struct WaterParticles
    {
        static constexpr std::uint32_t MaxParticles = 14000;
        const Model::RealTime::WaterSource::ParticleState* particles = nullptr;
        std::uint32_t count = 0;
        Core::Types::Collections::ValBuffer<ParticleVertex> vertices;
        Geometry* geometry = nullptr;
    };

    BodyRenderer();
    // Releases every record still cached.
    ~BodyRenderer();
    BodyRenderer(const BodyRenderer&) = delete;
    BodyRenderer& operator=(const BodyRenderer&) = delete;

    // Stores the renderer and builds the four vertex formats.
    void Setup(Renderer* renderer);
    // The same, with the project's shared resources and caches.
    void Setup(Renderer* renderer, RenderResources* resources, TextureCache* textureCache,
               MaterialCache* materialCache);

    // Instances (BodyInstances.cpp). Each creator appends its instances to the list, which owns them, and
    // attaches them to the node; a node may carry several. Nothing is made for a node that is not an object.
    using Matrix4f = Core::Types::Composite::Matrix4f;
    using Vector3f = Core::Types::Composite::Vector3f;

    // A body with a colour material of the bytes (blue, green, red, alpha).
    BodyRenderInstance* AddColoredBody(Model::Base::Object& node, Model::Base::Body* body, const std::uint8_t bgra[4],
                                       float smoothness, float metallic);
    // A body with the material of a property, made at its first preparation.
    BodyRenderInstance* AddMaterialBody(Model::Base::Object& node, Model::Base::Body* body,
                                        Model::Base::MaterialProperty* material, bool mappingBox);
    // A truss's body: its material, else a colour material of its colour record (smoothness 0.6, metallic 1),
    // outlined in plot views.
    BodyRenderInstance* AddTrussBody(Model::Base::Object& node, Model::Base::Body* body,
                                     Model::Base::MaterialProperty* material, const std::uint8_t* colorRecord);
    // A water jet's particles, with the water material.
    BodyRenderInstance* AddWaterBody(Model::Base::Object& node);
    // One instance per part of a set piece, in part order.
    void AddWizardBodies(Model::Base::Object& node, const Model::Base::BodyPartSource& parts);

    // What a lighting fixture shows of itself: its parts (each with its housing body), its own housing and the
    // callbacks the instances read the fixture through.
    struct FixtureBodies
    {
        std::vector<Model::Base::LightingFixturePart*> parts;
        Model::Base::LightingFixtureBody* housing = nullptr;
        // The housing's placement in the fixture.
        std::function<Matrix4f()> housingTransform;
        // The plot-body mode of the fixture's plot symbol; empty when the fixture has no plot symbol.
        std::function<std::int32_t()> plotBodyMode;
    };
    void AddFixtureBodies(Model::Base::Object& fixture, const FixtureBodies& bodies);
    // A lighting shape: its first body drawn emissive, its second body's geometry beside it, scaled by half its
    // size; hasPlotSymbol tells whether the shape shows as a plot symbol.
    BodyRenderInstance* AddLightingShapeBodies(Model::Base::Object& shape, Model::Base::Body* first,
                                               Model::Base::Body* second, std::function<float()> size,
                                               std::function<bool()> hasPlotSymbol);

    // The lighting filter set whose layers and universes decide which bodies affect light; null for all.
    void SetLightingFilterSet(const Model::Base::FilterSet* set)
    {
        lightingFilterSet = set;
        InvalidateMembership();
    }
    // The lighting filter set's contents or the project's layers or universes changed: the next update reads
    // every body's light membership again.
    void InvalidateMembership() { membershipChanged.store(true, std::memory_order_release); }
    const Model::Base::FilterSet* GetLightingFilterSet() const { return lightingFilterSet; }

    // The per-frame update: light membership, flags, world transforms and spheres, then the geometry of bodies
    // whose model changed. What a body takes of its node's flags (hidden, affects light, layer, controllers,
    // selected, highlighted) is read again only after a notification of the node or below it other than a
    // motion, or after InvalidateMembership; live motion alone costs the transforms.
    void UpdateInstances();
    // Before an instance is drawn: its particle quads and its material.
    void Prepare(BodyRenderInstance& instance, RenderCommandEncoder& encoder, const RenderingContext& context);
    // The world matrix and scale for the context's pass (plot views place bodies by their plot transformations).
    void GetPassTransform(const BodyRenderInstance& instance, const RenderingContext& context, Matrix4f& matrix,
                          float& scale) const;
    // The pass transform and the bounding sphere it places: centre M c, radius |s| r.
    void GetPassSphere(const BodyRenderInstance& instance, const RenderingContext& context, Matrix4f& matrix,
                       Vector3f& centre, float& radius) const;
    static Matrix4f GetPlotTransform(const Model::Base::Object& node, std::int32_t viewKind, std::int32_t modelSpace,
                                     bool applyPlotTransformation, float lift);
    // Chained hashes of the world matrix and radius of each light-affecting body inside a cone (apex, unit
    // direction, sine and cosine of the half angle) or a sphere, the excluded node's left out; the seed when
    // none qualifies.
    std::uint32_t HashBodiesInCone(const Vector3f& apex, const Vector3f& direction, float sine, float cosine,
                                   const Model::Base::Object* excluded) const;
    std::uint32_t HashBodiesInSphere(const Vector3f& center, float radius, const Model::Base::Object* excluded) const;

    // The three secondary lists, rebuilt when their flag is down.
    void UpdateEmissiveList();
    void UpdateTransparentList();
    void UpdateFocusPlaneList();
    // Far to near by the depth of each body's world centre.
    void SortTransparentList(const RenderingContext& context);
    void InvalidateLists(bool emissive, bool transparent, bool focusPlanes);

    // The passes (BodyPasses.cpp). A program set: the fill, edge and wide-line programs, any of them absent.
    struct ProgramSet
    {
        ProgramPair fill;
        ProgramPair edge;
        ProgramPair wide;
    };
    static constexpr std::uint32_t MaxPickNodes = 65536;
    // Records the bodies of the context's pass (ids 0 to 8, 10 and 14; the others draw nothing). Leaves the
    // depth bias at 0, the winding flag clear and the draw list neither sortable nor instanceable.
    void Draw(RenderCommandEncoder& encoder, const RenderingContext& context);
    void DrawTriangles(RenderCommandEncoder& encoder, const Geometry& geometry, const ProgramSet& set,
                       bool shadowIndices);
    void DrawEdges(RenderCommandEncoder& encoder, const Geometry& geometry, const ProgramSet& set, float width);
    void DrawLines(RenderCommandEncoder& encoder, const Geometry& geometry, const ProgramSet& set, float width);
    // The fill pushed back by a depth bias, then the edges over it.
    void DrawFillAndOutline(RenderCommandEncoder& encoder, const Geometry& geometry, const ProgramSet& set,
                            Core::Types::Color fill, Core::Types::Color edge, float width);
    // Edges of twice the width, then the fill pulled forward by the width over their inner half.
    void DrawOutlinedFill(RenderCommandEncoder& encoder, const Geometry& geometry, const ProgramSet& set,
                          Core::Types::Color fill, Core::Types::Color outline, float width);
    void DrawPanelScreen(RenderCommandEncoder& encoder, BodyRenderInstance& instance);
    void DrawFocusPlaneDepth(RenderCommandEncoder& encoder, const RenderingContext& context, const ProgramSet& set);
    void DrawRectangleSelection(RenderCommandEncoder& encoder, const RenderingContext& context,
                                BodyRenderInstance& instance, const ProgramSet& set);
    void DrawMaterialMappingBox(RenderCommandEncoder& encoder, const RenderingContext& context,
                                const Matrix4f& world, Texture* texture, const Matrix4f& mapping);
    // A panel's mask transform and emissivity: diag(1 / cell width, -1 / cell height) (identity without cells)
    // from Width / trunc(Width / PixelPitch) and likewise for the height, and Intensity x Luminance / fill ratio.
    static void ComputePanelParameters(float width, float height, float pitch, float intensity, float luminance,
                                       float fillRatio, float cell[2], float& emissivity);
    // A lighting shape's emissive colour, the shape's own formula (Model::Base::LightingShape::EmissiveColor).
    static void ComputeLightingShapeColor(const float colour[3], float flux, float radius, float out[4]);

    // Copies a water instance's live particles (on its first use sizes its buffer) and marks them for rebuilding.
    void CopyParticles(BodyRenderInstance& instance, const Model::RealTime::WaterSource& source);

    // An instance's body model changed: the next update walks the list for geometry to rebuild (after the
    // instance cleared its own flag).
    void NoteGeometryChanged() { geometryChanged.store(true, std::memory_order_release); }

    // Called by an instance's OnNodeDetached: releases what it holds, deletes it and marks the lists.
    void RemoveInstance(BodyRenderInstance* instance);

    const std::vector<std::unique_ptr<BodyRenderInstance>>& GetInstances() const { return instances; }
    const std::vector<BodyRenderInstance*>& GetEmissiveList() const { return emissiveList; }
    const std::vector<BodyRenderInstance*>& GetTransparentList() const { return transparentList; }
    const std::vector<BodyRenderInstance*>& GetFocusPlaneList() const { return focusPlaneList; }
    bool IsEmissiveListValid() const { return emissiveValid.load(std::memory_order_acquire); }
    bool IsTransparentListValid() const { return transparentValid.load(std::memory_order_acquire); }
    bool IsFocusPlaneListValid() const { return focusPlaneValid.load(std::memory_order_acquire); }
    MaterialCache* GetMaterialCache() const { return materialCache; }
    bool reflectionFilterVariants = true;

    // The cached record of the body's stored model with one use more, built and registered first when no other
    // body holds it; null when the body holds no stored model.
    Geometry* GetGeometry(const Model::Base::Body& body);
    // One use less; at zero the record leaves the cache and its buffers are released. Null is ignored.
    void ReleaseGeometry(Geometry* geometry);
    // Fills a fresh record from the mesh (use count 1). Always true.
    bool BuildGeometry(Geometry& geometry, const Mesh& mesh);
    // Rebuilds a water instance's particle vertices facing the context's camera and uploads them: a buffer of
    // the next power of two at or above the vertex count, made again only when it grows, else an upload through
    // the encoder.
    void UpdateParticleGeometry(WaterParticles& water, RenderCommandEncoder& encoder, const RenderingContext& context);
    // Fills a fresh unregistered record with a "Dynamic Body" buffer of capacity vertices, initialised from the
    // first capacity vertices of data (none when vertexCount is 0). Always true.
    bool CreateDynamicGeometry(Geometry& geometry, const ParticleVertex* data, std::uint32_t vertexCount,
                               std::uint32_t capacity);
    // Releases the buffers of a water instance's record and frees it.
    void ReleaseParticleGeometry(WaterParticles& water);

    const VertexFormat& GetBodyFormat() const { return bodyFormat; }
    const VertexFormat& GetParticleFormat() const { return particleFormat; }
    const VertexFormat& GetLineFormat() const { return lineFormat; }
    const VertexFormat& GetWideLineFormat() const { return wideLineFormat; }
    std::size_t GetCachedGeometryCount() const { return geometryCache.size(); }
    const Geometry* FindCachedGeometry(std::int32_t hash) const;

    // The smallest power of two at or above n (0 for 0).
    static std::uint32_t NextPowerOfTwo(std::uint32_t n);

private:
    VertexBuffer* MakeVertexBuffer(std::uint64_t size, const VertexFormat& format, std::uint32_t usage,
                                   const char* name, const void* data);
    IndexBuffer* MakeIndexBuffer(std::uint64_t size, const char* name, const void* data);
    void BuildTriangles(Geometry& geometry, const Mesh& mesh);
    void BuildEdges(Geometry& geometry, const Mesh& mesh);
    void BuildLines(Geometry& geometry, const Mesh& mesh);
    void ReleaseBuffers(Geometry& geometry);
    BodyRenderInstance* Append(std::unique_ptr<BodyRenderInstance> instance);

    // Records by pass (BodyPasses.cpp).
    void DrawInstance(RenderCommandEncoder& encoder, const RenderingContext& context, BodyRenderInstance& instance,
                      bool drawSelected, bool highlighted, const Matrix4f& matrix);
    void DrawUnlit(RenderCommandEncoder& encoder, const RenderingContext& context, BodyRenderInstance& instance,
                   bool drawSelected, bool highlighted, const Matrix4f& matrix);
    FragmentShader* GBufferShader(const RenderingContext& context);
    void UseColor(RenderCommandEncoder& encoder, Core::Types::Color colour);
    // The wide-line buffer with the wide program when the set has one, else the plain one as a line list.
    void DrawLineBuffers(RenderCommandEncoder& encoder, const ProgramSet& set, VertexBuffer* wide,
                         std::uint32_t wideCount, VertexBuffer* plain, std::uint32_t plainCount, float width);
    void AppendPickNode(const RenderingContext& context, const Model::Base::Object* node, std::uint32_t& identifier);

    Renderer* renderer = nullptr;
    RenderResources* resources = nullptr;
    // The colour block of the pass being recorded (see UseColor).
    const RenderCommandEncoder* colorBlockEncoder = nullptr;
    std::uint32_t colorBlockKey = 0;
    ParameterBlock colorBlock;
    std::uint32_t lastGBufferHash = 0;
    FragmentShader* lastGBufferShader = nullptr;
    TextureCache* textureCache = nullptr;
    MaterialCache* materialCache = nullptr;
    const Model::Base::FilterSet* lightingFilterSet = nullptr;
    std::vector<std::unique_ptr<BodyRenderInstance>> instances;
    std::vector<BodyRenderInstance*> emissiveList;
    std::vector<BodyRenderInstance*> transparentList;
    std::vector<BodyRenderInstance*> focusPlaneList;
    std::atomic<bool> emissiveValid{false};
    std::atomic<bool> transparentValid{false};
    std::atomic<bool> focusPlaneValid{false};
    std::atomic<bool> geometryChanged{false};
    std::atomic<bool> membershipChanged{true};
    VertexFormat bodyFormat;
    VertexFormat particleFormat;
    VertexFormat lineFormat;
    VertexFormat wideLineFormat;
    // Not owning: a record leaves when its use count reaches zero.
    std::unordered_map<std::int32_t, Geometry*> geometryCache;
};

} // namespace UI::Gx
