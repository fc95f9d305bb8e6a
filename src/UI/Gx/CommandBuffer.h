#pragma once

// Command buffers: all GPU work is recorded as an ordered list of commands and handed to the renderer in one step,
// Commit, which executes them at once on the committing thread. Callers take a buffer with
// Renderer::AcquireCommandBuffer, record into it (mostly through a RenderCommandEncoder) and commit it.

#include "Core/Types/Ref.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Core::Imaging
{
class Image;
}

namespace UI::Gx
{

class Renderer;
struct DrawItem;
struct LightList;
struct Texture;
struct VertexBuffer;
struct IndexBuffer;

// 16,384 bytes of per-frame data (shader parameter blocks), carved by the encoder in 16-byte-aligned pieces.
struct VertexDataBlock
{
    static constexpr std::uint32_t Size = 16384;
    std::uint8_t* data = nullptr;
    std::uint32_t used = 0;
};

// Room for 512 draw items: one block per draw list.
inline constexpr std::int32_t DrawItemBlockSize = 512;

// Load actions: 0 don't care, 1 keep the contents, 2 clear. Store actions: 1 store, 2 resolve into the
// attachment's resolve texture when the output ends.
inline constexpr std::uint32_t LoadActionDontCare = 0;
inline constexpr std::uint32_t LoadActionLoad = 1;
inline constexpr std::uint32_t LoadActionClear = 2;
inline constexpr std::uint32_t StoreActionStore = 1;
inline constexpr std::uint32_t StoreActionResolve = 2;

struct ColorAttachment
{
    Texture* texture = nullptr;        // may be a window target
    Texture* resolveTexture = nullptr; // target of a multisample resolve; may be a window target
    std::uint32_t layer = 0;           // of a 2D-array texture
    std::uint32_t loadAction = LoadActionClear;
    std::uint32_t storeAction = StoreActionStore;
    float clearColor[4] = {0.0f, 0.0f, 0.0f, 1.0f}; // red, green, blue, alpha; the depth attachment's clear depth first
};

struct StencilAttachment
{
    Texture* texture = nullptr;
    std::uint32_t layer = 0;
    std::uint32_t loadAction = LoadActionClear;
    std::uint32_t storeAction = StoreActionStore;
    std::uint32_t clearStencil = 0;
};

struct UnorderedAccessAttachment
{
    Texture* texture = nullptr;
    std::uint32_t loadAction = LoadActionClear;
    std::uint32_t clearValues[4] = {};
};

// The render targets of a pass, filled by the caller and copied into a set-output command.
struct OutputDescription
{
    static constexpr int ColorAttachmentCount = 4;
    static constexpr int UnorderedAccessCount = 2;

    ColorAttachment colors[ColorAttachmentCount];
    ColorAttachment depth; // its resolve texture is ignored; clearColor[0] is the clear depth
    StencilAttachment stencil;
    UnorderedAccessAttachment unorderedAccess[UnorderedAccessCount];

    // Textures null, layers 0, loads clear, stores store, clear colours (0, 0, 0, 1), clear depth 1.0, clear
    // stencil 0, unordered-access clear values 0.
    OutputDescription();
};

inline constexpr std::int32_t CommandSetOutput = 0;
inline constexpr std::int32_t CommandSetViewport = 1;
inline constexpr std::int32_t CommandDrawList = 2;
inline constexpr std::int32_t CommandSetVertexBufferData = 3;
inline constexpr std::int32_t CommandSetTextureData = 4;
inline constexpr std::int32_t CommandCopyTexture = 5;
inline constexpr std::int32_t CommandCopyTextureRegion = 6;
inline constexpr std::int32_t CommandSynchronizeTexture = 7;
inline constexpr std::int32_t CommandGenerateMipmaps = 8;
inline constexpr std::int32_t CommandInsertTimestamp = 9;

// The base of every command: made with new while recording, deleted by the command buffer after execution.
class CommandBufferCommand
{
public:
    explicit CommandBufferCommand(std::int32_t kind) : kind(kind) {}
    virtual ~CommandBufferCommand() = default;
    CommandBufferCommand(const CommandBufferCommand&) = delete;
    CommandBufferCommand& operator=(const CommandBufferCommand&) = delete;

    const std::int32_t kind;
};

class SetOutputCommand : public CommandBufferCommand
{
public:
    explicit SetOutputCommand(const OutputDescription& output) : CommandBufferCommand(CommandSetOutput), output(output)
    {
    }
    OutputDescription output;
};

class SetViewportCommand : public CommandBufferCommand
{
public:
    SetViewportCommand(float x, float y, float width, float height)
        : CommandBufferCommand(CommandSetViewport), x(x), y(y), width(width), height(height)
    {
    }
    float x, y, width, height; // pixels
};

class DrawListCommand : public CommandBufferCommand
{
public:
    DrawListCommand() : CommandBufferCommand(CommandDrawList) {}

    LightList* lightList = nullptr;
    DrawItem* items = nullptr; // a block of DrawItemBlockSize items; execution returns it to the renderer
    std::int32_t itemCount = 0;
    bool sorted = false;
    bool instancing = false;
    // Made because the list before it was full: it goes on with that list's draws, and executes with them as one
    // list while its flags, light list and matrices are theirs.
    bool continues = false;
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

class SetVertexBufferDataCommand : public CommandBufferCommand
{
public:
    // Copies the data.
    SetVertexBufferDataCommand(VertexBuffer* buffer, const void* data, std::int32_t size);
    ~SetVertexBufferDataCommand() override;

    VertexBuffer* buffer;
    std::uint8_t* data = nullptr; // owned
    std::int32_t size = 0;        // bytes
};

class SetTextureDataCommand : public CommandBufferCommand
{
public:
    SetTextureDataCommand(Texture* texture, Core::Imaging::Image* image);
    ~SetTextureDataCommand() override;

    Texture* texture;
    Core::Types::Ref<Core::Imaging::Image> image;
};

class CopyTextureCommand : public CommandBufferCommand
{
public:
    CopyTextureCommand(Texture* source, Texture* destination)
        : CommandBufferCommand(CommandCopyTexture), source(source), destination(destination)
    {
    }
    Texture* source;
    Texture* destination;
};

class CopyTextureRegionCommand : public CommandBufferCommand
{
public:
    CopyTextureRegionCommand(Texture* source, Texture* destination, std::int32_t sourceX, std::int32_t sourceY,
                             std::int32_t width, std::int32_t height, std::int32_t destinationX,
                             std::int32_t destinationY)
        : CommandBufferCommand(CommandCopyTextureRegion), source(source), destination(destination), sourceX(sourceX),
          sourceY(sourceY), width(width), height(height), destinationX(destinationX), destinationY(destinationY)
    {
    }
    Texture* source;
    Texture* destination;
    std::int32_t sourceX, sourceY, width, height, destinationX, destinationY; // pixels
};

class SynchronizeTextureCommand : public CommandBufferCommand
{
public:
    explicit SynchronizeTextureCommand(Texture* texture)
        : CommandBufferCommand(CommandSynchronizeTexture), texture(texture)
    {
    }
    Texture* texture; // the destination that will be read back
    std::uint64_t reserved = 0;
};

class GenerateMipmapsCommand : public CommandBufferCommand
{
public:
    GenerateMipmapsCommand(Texture* texture, std::int32_t layer)
        : CommandBufferCommand(CommandGenerateMipmaps), texture(texture), layer(layer)
    {
    }
    Texture* texture;
    std::int32_t layer; // of a 2D-array texture
};

class InsertTimestampCommand : public CommandBufferCommand
{
public:
    InsertTimestampCommand() : CommandBufferCommand(CommandInsertTimestamp) {}
    std::int32_t timestampIndex = 0; // 0 to 7
};

// A command buffer records commands in order and is executed, synchronously, when it is committed; it then frees
// its commands and goes back to its renderer's pool. Resources a recorded command uses stay alive until it has
// executed: recording retains them and execution releases each retained use once.
//
// Beside the draws and the mip generation, which retain what they use for execution to release, the buffer holds
// every texture and vertex buffer its other commands name (outputs, uploads, copies, the present output) when they
// are added through it, and lets go of them when its commands are released, so that whatever the caller releases
// after recording stays until the command has run.
class CommandBuffer
{
public:
    explicit CommandBuffer(Renderer* renderer) : renderer(renderer) {}
    // Deletes every command and gives the vertex-data blocks back to the renderer.
    virtual ~CommandBuffer();
    CommandBuffer(const CommandBuffer&) = delete;
    CommandBuffer& operator=(const CommandBuffer&) = delete;

    // Empties the completion callback and clears the timed and flush flags.
    virtual void Reset();
    // Deletes every command in recording order and gives the vertex-data blocks back (used count 0).
    virtual void ReleaseCommands();
    virtual void RetainVertexBuffer(VertexBuffer* buffer) = 0;
    virtual void RetainIndexBuffer(IndexBuffer* buffer) = 0;
    virtual void RetainTexture(Texture* texture) = 0;
    virtual void RetainLightList(LightList* list) = 0;
    virtual void SetPresentOutput(Texture* windowTarget) = 0;
    // Executes the commands, releases them and returns the buffer to the renderer's pool: the caller no longer
    // owns it afterwards.
    virtual void Commit() = 0;

    // A new draw list (identity matrices, no light list, no items, flags clear) with an item block of the
    // renderer's, appended to the commands.
    DrawListCommand* AddDrawListCommand();
    // A vertex-data block of the renderer's, recorded in this buffer's block list.
    VertexDataBlock AllocateVertexDataBlock();
    // A timestamp command appended to the commands; the caller sets its index.
    InsertTimestampCommand* AddInsertTimestampCommand();
    // Appends a command the caller made with new; the buffer owns it from now on.
    void AddCommand(CommandBufferCommand* command);

    // Commands that name textures or vertex buffers, which the buffer holds until its commands are released.
    SetOutputCommand* AddSetOutput(const OutputDescription& output);
    void AddSetVertexBufferData(VertexBuffer* buffer, const void* data, std::int32_t size);
    void AddSetTextureData(Texture* texture, Core::Imaging::Image* image);
    void AddCopyTexture(Texture* source, Texture* destination);
    void AddCopyTextureRegion(Texture* source, Texture* destination, std::int32_t sourceX, std::int32_t sourceY,
                              std::int32_t width, std::int32_t height, std::int32_t destinationX,
                              std::int32_t destinationY);
    void AddSynchronizeTexture(Texture* texture);

    Renderer* GetRenderer() const { return renderer; }
    const std::vector<CommandBufferCommand*>& GetCommands() const { return commands; }
    const std::vector<VertexDataBlock>& GetVertexDataBlocks() const { return vertexDataBlocks; }

    std::function<void()> completionCallback; // called after all commands ran
    bool timed = false;                       // executing ends one use of the renderer's current GPU timer
    bool flushAfterExecution = false;

protected:
    // Retains the resource for as long as the commands are not released.
    void HoldTexture(Texture* texture);
    void HoldVertexBuffer(VertexBuffer* buffer);
    // Deletes the commands, gives the blocks back and lets go of what was held.
    void Empty();

    std::vector<CommandBufferCommand*> commands;
    Renderer* renderer;
    std::vector<VertexDataBlock> vertexDataBlocks;
    std::vector<Texture*> heldTextures;
    std::vector<VertexBuffer*> heldVertexBuffers;
};

// Commits the buffer with a completion callback that sets a flag and waits for the flag, 5 ms between checks.
// Execution is synchronous, so the first check finds it set; the wait keeps this right for a renderer that runs
// later. The buffer's own callback is replaced.
void CommitAndWait(CommandBuffer* buffer);
// Copies the source texture into the destination and waits until the copy has run; the caller then reads the
// destination with ReadTexture. Nothing once the renderer's adapter has reported a failure.
void CopyTextureAndWait(Renderer* renderer, Texture* source, Texture* destination);
// The same for the rectangle (0, 0, width, height), whatever the adapter reported.
void CopyTextureRegionAndWait(Renderer* renderer, Texture* source, Texture* destination, std::int32_t width,
                              std::int32_t height);

} // namespace UI::Gx
