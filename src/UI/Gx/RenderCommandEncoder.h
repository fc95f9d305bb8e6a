#pragma once

#include "UI/Gx/CommandBuffer.h"
#include "UI/Gx/Renderer.h"

#include <cstdint>
#include <type_traits>
#include <vector>

namespace UI::Gx
{

struct VertexFormat;

// Primitive kinds of a draw.
inline constexpr std::uint32_t PrimitiveTriangleList = 1;
inline constexpr std::uint32_t PrimitiveTriangleStrip = 2;
inline constexpr std::uint32_t PrimitiveLineList = 3;

// Blend operations: 0 blending off, 1 add, 2 subtract, 3 reverse subtract, 4 minimum, 5 maximum. Factors: 0 zero,
// 1 one, 2 source colour, 3 inverse source colour, 4 source alpha, 5 inverse source alpha, 6 destination alpha,
// 7 inverse destination alpha, 8 destination colour, 9 inverse destination colour, 10 source alpha saturated.
struct BlendEntry
{
    std::uint32_t colorOperation = 0;
    std::uint32_t alphaOperation = 0;
    std::uint32_t colorSource = 0;
    std::uint32_t alphaSource = 0;
    std::uint32_t colorDestination = 0;
    std::uint32_t alphaDestination = 0;
    bool operator==(const BlendEntry&) const = default;
};

// Depth comparisons: 0 no depth test (unless depth writing is on), 1 always, 2 not equal, 3 less, 4 less or equal,
// 5 greater, 6 greater or equal.
inline constexpr std::uint32_t DepthNone = 0;
inline constexpr std::uint32_t DepthAlways = 1;
inline constexpr std::uint32_t DepthNotEqual = 2;
inline constexpr std::uint32_t DepthLess = 3;
inline constexpr std::uint32_t DepthLessEqual = 4;
inline constexpr std::uint32_t DepthGreater = 5;
inline constexpr std::uint32_t DepthGreaterEqual = 6;

// Shader parameters of one draw: bytes in a vertex-data block of the command buffer, and a content key that tells
// execution whether they are the ones it uploaded last. Key 0: the slot carries no block.
struct ParameterBlock
{
    const void* data = nullptr;
    std::uint32_t size = 0;
    std::uint32_t contentKey = 0;
};

// Vertices of stream 0 given with the draw instead of a buffer. The data is an array made with new[]; the draw
// owns it and execution frees it once uploaded (or once the draw is done with, when it never is).
struct InlineVertexData
{
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    std::uint32_t contentKey = 0; // not 0: stream 0 takes this data in place of its buffer
    const VertexFormat* format = nullptr;
};

// The next value of the process-wide parameter key counter, for every parameter block and inline vertex data
// made: it starts at 1 and leaves out 0 when it wraps (0 means "no block"), so a show running for days never
// makes a block that reads as absent. Advanced under the render lock.
std::uint32_t NextParameterKey();
// Sets the value the next call returns (0 is taken as 1); for tests that need the counter near its end.
void SetNextParameterKey(std::uint32_t value);

// The draw state, and the element of a draw-item block. Handles may be null. What execution reads of every item
// of a list (done, own parameters, class, sort key, model) comes first, in the item's first two cache lines; the
// rest is read only where a state is bound.
struct alignas(64) DrawItem
{
    std::uint8_t done = 0;          // set by execution once drawn
    std::uint8_t ownParameters = 0; // computed by the draw
    // Items of one class, within one encoder's lists, draw alike but for their model: set by the draw (0: an item
    // that never merges with another, one with parameters of its own or a NaN among its biases).
    std::uint32_t stateClass = 0;
    std::uint64_t sortKey = 0; // set by the draw: material, then the three vertex buffers, each folded to 16 bits
    float model[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // the shaders' InstanceConstantBuffer model
    VertexBuffer* vertexBuffers[3] = {};
    std::uint32_t vertexOffsets[3] = {}; // bytes
    InlineVertexData inlineVertices;
    IndexBuffer* indexBuffer = nullptr;
    std::uint32_t primitive = 0; // PrimitiveTriangleList, ...
    BlendEntry blend[4];
    std::uint32_t blendKey = 0; // 0 when blending is off; see RenderCommandEncoder::UpdateBlendStateHash
    std::uint8_t scissorEnable = 0;
    std::int32_t scissor[4] = {}; // x, y, width, height
    std::uint32_t depthComparison = DepthNone;
    float depthBias = 0.0f; // truncated to an integer by execution
    float slopeScaledDepthBias = 0.0f;
    float depthBiasClamp = 0.0f;
    std::uint8_t depthWrite = 0; // bit 0
    StencilState* stencilState = nullptr;
    std::uint32_t stencilReference = 0;
    std::uint32_t winding = 0; // bit 0: front faces are counter-clockwise
    VertexProgram* vertexProgram = nullptr;
    FragmentShader* fragmentShader = nullptr;
    ParameterBlock vertexParameters[2];   // vertex-shader constant slots 3 and 4
    ParameterBlock fragmentParameters[2]; // pixel-shader slots 3 and 4
    ParameterBlock fragmentGlobal;        // pixel-shader slot 5
    Texture* textures[5] = {};            // pixel-shader texture slots 5 to 9
    MaterialHandle material;
    std::int32_t vertexCount = 0;
    std::int32_t firstVertex = 0; // the base vertex of an indexed draw
    std::int32_t indexCount = 0;  // 0 for a draw without indices
    std::int32_t firstIndex = 0;
};

// The key a sorted list orders its items by: the material handle, then the vertex buffers of streams 0, 1 and 2,
// each folded to 16 bits (the exclusive-or of the four 16-bit parts of its address), most significant first.
std::uint64_t DrawSortKey(const DrawItem& item);
// What two items must share to draw as instances of one draw: every field but the model (the draw range,
// shaders, material, buffers and offsets, topology, blend, scissor while enabled, depth bias, depth and stencil
// states, winding and textures), in a record that compares byte for byte. Biases compare by value (+0 is -0; an
// item with a NaN bias has no summary that matches).
struct DrawStateSummary
{
    explicit DrawStateSummary(const DrawItem& item);
    bool operator==(const DrawStateSummary& other) const;
    std::uint64_t Hash() const;

    const void* objects[13];
    std::int32_t counts[4];
    std::uint32_t offsets[3];
    std::uint32_t primitive, blendKey, depthComparison, stencilReference, flags;
    std::uint32_t biases[3];
    std::int32_t scissor[4];
    BlendEntry blend[4];
    std::uint32_t zero; // no padding: the record compares as bytes
};
static_assert(std::has_unique_object_representations_v<DrawStateSummary> && sizeof(DrawStateSummary) % 8 == 0);

// Records one render pass into a command buffer. It holds a complete current draw state; each draw appends a copy
// of the whole state to the current draw list, so draws never share mutable state and execution may reorder and
// batch the items of a sorted list. Other commands (viewport, vertex-buffer uploads, mip generation) close the
// current draw list and open a new one, so everything executes in the order it was recorded.
class RenderCommandEncoder
{
public:
    // Appends a set-output command with a copy of the output and opens the first draw list.
    RenderCommandEncoder(CommandBuffer* commandBuffer, const OutputDescription& output);
    // The same without a set-output command: draws go into the output set last.
    explicit RenderCommandEncoder(CommandBuffer* commandBuffer);
    ~RenderCommandEncoder();
    RenderCommandEncoder(const RenderCommandEncoder&) = delete;
    RenderCommandEncoder& operator=(const RenderCommandEncoder&) = delete;

    // Every field zero, the model matrix the identity, and the stored scissor when one is enabled.
    void ResetState();
    // All four blend entries {add, add, the factors}, and the blend key.
    void SetBlendMode(std::uint32_t colorSource, std::uint32_t alphaSource, std::uint32_t colorDestination,
                      std::uint32_t alphaDestination);
    // Operations of all four entries 0 and the blend key 0; the factors stay.
    void DisableBlending();
    // Blend key = chain of SuperFastHash over the 24 values of the four entries, four bytes at a time, from
    // 0x5e81c8ed. Whoever changes the entries directly calls it afterwards.
    void UpdateBlendStateHash();
    // The scissor that ResetState puts back (enabled with a rectangle, or disabled).
    void SetStoredScissor(bool enabled, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    bool HasStoredScissor() const { return storedScissorEnable != 0; }

    void SetViewport(float x, float y, float width, float height);
    // On a list that holds draws, a new list first; then the list's matrices.
    void SetViewProjection(const float view[16], const float projection[16]);
    // Copies the data; the buffer is held until the upload has run.
    void SetVertexBufferData(VertexBuffer* buffer, const void* data, std::int32_t size);
    // Nothing for a null texture.
    void GenerateMipmaps(Texture* texture, std::int32_t layer);
    // A new list with the flags, light list and matrices of the current one; returns the previous list.
    DrawListCommand* StartNewDrawList();

    void Draw(std::uint32_t primitive, std::int32_t vertexCount, std::int32_t firstVertex);
    // A triangle list of indexCount indices from index 0, base vertex 0; the vertex count stays the state's.
    void DrawIndexed(std::int32_t indexCount);

    // A zeroed piece of size bytes (rounded up to 16) of the buffer's per-frame data, with a new content key; an
    // empty block (key 0) for a size of 0 or past a vertex-data block.
    ParameterBlock AllocateParameterBlock(std::uint32_t size);
    // Fragment block 1: red, green, blue converted to linear light, then alpha, as four floats (16 bytes).
    void SetColorParameter(std::uint32_t color, std::uint8_t alpha);
    // Vertex block 1: the value in the first four bytes.
    void SetVertexFloatParameter(float value);
    // Vertex block 1 and fragment block 1, one 80-byte block: a 4x4 matrix (the identity when a or b is 0, else
    // diag(1/a, -1/b, 1, 1)), then the value.
    void SetScaleParameters(const float scale[2], float value);
    // Fragment block 1: the identifier in the first word.
    void SetIdParameter(std::uint32_t identifier);
    // Fragment block 1: b mod a, b div a, b div a + a, b (column count a; nothing is drawn from a of 0).
    void SetIdGridParameters(std::uint32_t columns, std::uint32_t identifier);

    CommandBuffer* GetCommandBuffer() const { return commandBuffer; }
    DrawListCommand* GetDrawList() const { return drawList; }

    DrawItem state;
    // Copied into the fragment global block of every draw.
    ParameterBlock passGlobalBlock;

private:
    void Start();
    void RetainDrawResources(DrawItem& item);
    static void UpdateOwnParametersFlag(DrawItem& item);
    DrawItem& AppendItem();
    // The class of an item whose draw fields are all set: that of an earlier item it draws alike with, else a
    // new one.
    std::uint32_t ClassOf(const DrawItem& item);

    struct ClassSlot
    {
        std::uint64_t hash = 0;
        std::uint32_t id = 0; // 0: a free slot
    };

    CommandBuffer* commandBuffer;
    DrawListCommand* drawList = nullptr;
    VertexDataBlock vertexData;
    bool hasVertexData = false;
    std::uint8_t storedScissorEnable = 0;
    std::int32_t storedScissor[4] = {};
    // The classes so far (class i + 1 is classes[i]), found by hash in the slots (open addressing, a power of
    // two in size), and the last draw's.
    std::vector<DrawStateSummary> classes;
    std::vector<ClassSlot> classSlots;
    std::uint32_t lastClass = 0;
};

} // namespace UI::Gx
