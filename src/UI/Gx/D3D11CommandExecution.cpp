// Command execution: the walk over a committed buffer's commands, outputs and viewports, resource updates and
// copies, and the draw lists with their instanced runs, offset batches and parameter pools. The draw state of one
// item is applied in D3D11DrawState.cpp.

#include "Core/Imaging/Image.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Windows/Direct3D11/Adapter.h"
#include "Core/Windows/GxWindow.h"
#include "Platform/Gpu/SwapChain.h"
#include "UI/Gx/D3D11CommandBuffer.h"
#include "UI/Gx/D3D11Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace UI::Gx
{

namespace
{

using Platform::Gpu::TargetImage;

// Passed to ApplyDrawState to tell which kind of draw follows: instanced runs pass this value,
// batched and pooled draws the one below.
constexpr std::uint32_t DrawInstancedType = 1;
constexpr std::uint32_t DrawSingleType = 2;
constexpr std::int32_t MaxRun = 16384; // 1 MB of 64-byte transforms
// Bytes in one offset batch. DrawWithOffsets flushes as soon as used + 256 reaches this size, so a
// batch ends at 4095 items (4095 * 256 = 1048320).
constexpr std::uint32_t OffsetBufferSize = 1048576;
// Distance between two model matrices in the offset buffer. Each fills the first 64 bytes of its
// slot, and item k is bound at k * 256, so item 3 sits at byte 768.
constexpr std::uint32_t OffsetSlot = 256;

// The layout of the view constants the shaders read.
struct ViewData
{
    float view[16];
    float projection[16];
    float viewProjectionInverse[16];
    float projectionInverse[16];
    float cameraPosition[4];
    float viewportSize[2];
    float viewportScale[2];
};
// Four matrices of 64 bytes, the 16-byte camera position and two 8-byte pairs: 256 + 16 + 8 + 8 =
// 288. A field added or moved has to be matched in the shaders.
static_assert(sizeof(ViewData) == 288);

Core::Types::Composite::Matrix4f MatrixOf(const float values[16])
{
    Core::Types::Composite::Matrix4f matrix;
    // The parameter is a pointer despite its array form, so the size is taken from the matrix; the
    // caller must pass 16 floats.
    std::memcpy(matrix.m, values, sizeof(matrix.m));
    return matrix;
}

// The inverse, or the identity for a matrix that has none.
Core::Types::Composite::Matrix4f InverseOf(const Core::Types::Composite::Matrix4f& matrix)
{
    // Invert changes the object it is called on, so it works on a copy and the caller's matrix
    // stays as it was.
    Core::Types::Composite::Matrix4f inverse = matrix;
    return inverse.Invert() ? inverse : Core::Types::Composite::Matrix4f();
}

// Sorts by key, then class: a radix sort over the bytes of both, least significant first, that leaves out the
// bytes all entries share (the buffers' folds, mostly).
template <typename Entry> void SortByKeyAndClass(std::vector<Entry>& entries, std::vector<Entry>& scratch)
{
    const std::size_t count = entries.size();
    if (count < 2)
        return;
    constexpr int Digits = 12; // 4 bytes of class, then 8 of key
    // Digits 0 to 3 are the class bytes and 4 to 11 the key bytes. The key is sorted last and so
    // decides first; the class only orders entries with equal keys.
    auto digit = [](const Entry& entry, int d) {
        return d < 4 ? std::uint32_t(entry.stateClass >> (8 * d)) & 0xFF
                     : std::uint32_t(entry.key >> (8 * (d - 4))) & 0xFF;
    };
    // All histograms are counted in one walk. They stay valid through the passes, because a pass
    // only reorders the entries and never changes them.
    std::uint32_t counts[Digits][256] = {};
    for (const Entry& entry : entries)
        for (int d = 0; d < Digits; ++d)
            ++counts[d][digit(entry, d)];
    scratch.resize(count);
    for (int d = 0; d < Digits; ++d)
    {
        if (counts[d][digit(entries[0], d)] == count)
            continue; // every entry has this byte
        // First output position for each byte value. If bytes 0, 1 and 2 occur 2, 0 and 3 times,
        // their starts are 0, 2 and 2.
        std::uint32_t starts[256];
        std::uint32_t total = 0;
        for (int b = 0; b < 256; ++b)
        {
            starts[b] = total;
            total += counts[d][b];
        }
        // Walking forward keeps entries with the same byte in their present order, which the
        // earlier passes rely on. Keys 0x0201 and 0x0102 of one class keep this order after the
        // low byte (01, 02), and the next byte (02, 01) then puts 0x0102 first.
        for (const Entry& entry : entries)
            scratch[starts[digit(entry, d)]++] = entry;
        // After each pass the result is back in entries, so it ends up there whatever number of
        // passes was skipped.
        entries.swap(scratch);
    }
}

// Asks for the two lines of an item a run reads (its class, flags and model): sorted items are read in no order
// the memory foresees.
void Prefetch(const DrawItem* item)
{
    const auto* bytes = reinterpret_cast<const char*>(item);
    __builtin_prefetch(bytes);
    __builtin_prefetch(bytes + 64);
}

// Whether the item may be drawn as one instance of a run: it carries no parameters of its own (its class is not 0)
// and its program has an instanced shader.
bool CanInstance(const DrawItem& item)
{
    return item.stateClass != 0 && !item.ownParameters && item.vertexProgram && item.vertexProgram->instanced;
}

// Whether the next list goes on with the first's draws: made because the one before it was full, with the same
// flags, light list and matrices.
bool Continues(const DrawListCommand& first, const DrawListCommand& next)
{
    // Matrices are compared byte for byte, so 0.0 and -0.0 count as different. That only splits a
    // list in two; it never joins lists whose matrices differ.
    return next.continues && next.sorted == first.sorted && next.instancing == first.instancing &&
           next.lightList == first.lightList && std::memcmp(next.view, first.view, sizeof(next.view)) == 0 &&
           std::memcmp(next.projection, first.projection, sizeof(next.projection)) == 0;
}

} // namespace

void D3D11Renderer::ExecuteCommandBuffer(D3D11CommandBuffer& buffer)
{
    // Held for the whole walk, including the completion callback and the present, so the context
    // stays this thread's throughout.
    Platform::Gpu::ContextLock lock(GetDevice());
    ExecuteCommands(buffer);
}

void D3D11Renderer::ExecuteCommands(D3D11CommandBuffer& buffer)
{
    // Without a current context nothing can be drawn: what the draws hold is let go of all the same.
    const bool drawing = GetDevice().IsCurrent() || GetDevice().IsNull();
    // Points into the set-output command itself, which is valid because commands are deleted only
    // after execution.
    const OutputDescription* lastOutput = nullptr;
    bool synchronize = false;
    const std::vector<CommandBufferCommand*>& commands = buffer.GetCommands();
    for (std::size_t index = 0; index < commands.size(); ++index)
    {
        CommandBufferCommand* command = commands[index];
        // Only draw lists and mip generation own references that execution has to release; what
        // the other commands name is held by the buffer. lastOutput stays null on this path, so
        // nothing is resolved, but the callback and the end of the timed use below still take
        // place.
        if (!drawing)
        {
            if (command->kind == CommandDrawList)
                ReleaseDrawList(static_cast<DrawListCommand&>(*command));
            else if (command->kind == CommandGenerateMipmaps)
                ReleaseTexture(static_cast<GenerateMipmapsCommand&>(*command).texture);
            continue;
        }
        switch (command->kind)
        {
        case CommandSetOutput: {
            const auto& set = static_cast<const SetOutputCommand&>(*command);
            // An output is resolved when the next one begins, so every draw made into it is
            // included.
            if (lastOutput)
                ResolveOutput(*lastOutput);
            SetOutput(set.output);
            lastOutput = &set.output;
            break;
        }
        case CommandSetViewport:
            SetViewport(static_cast<const SetViewportCommand&>(*command));
            break;
        case CommandDrawList: {
            listRun.clear();
            auto* first = static_cast<DrawListCommand*>(command);
            listRun.push_back(first);
            // Takes in the directly following lists that continue this one, moving index past
            // them. 1200 draws recorded as lists of 512, 512 and 176 are thus sorted and instanced
            // together. Any other command in between, such as a viewport, ends the group.
            while (index + 1 < commands.size() && commands[index + 1]->kind == CommandDrawList &&
                   Continues(*first, static_cast<const DrawListCommand&>(*commands[index + 1])))
                listRun.push_back(static_cast<DrawListCommand*>(commands[++index]));
            ExecuteDrawLists(listRun.data(), listRun.size());
            break;
        }
        case CommandSetVertexBufferData: {
            const auto& set = static_cast<const SetVertexBufferDataCommand&>(*command);
            // Data larger than the buffer writes nothing.
            if (set.buffer && set.buffer->buffer && set.data && set.size > 0 &&
                std::uint32_t(set.size) <= set.buffer->buffer->GetSize())
                adapter->HandleError(context->Map(set.buffer->buffer.get(), set.data, std::uint32_t(set.size)));
            break;
        }
        case CommandSetTextureData: {
            const auto& set = static_cast<const SetTextureDataCommand&>(*command);
            // The smaller extent counts on each axis: an image of 300 x 100 into a texture of 256
            // x 256 updates 256 x 100. Formats that do not have 4 bytes per texel are left
            // untouched.
            const Texture* texture = set.texture;
            const Core::Imaging::Image* image = set.image.Get();
            // The image's 32-bit pixels into the part of the texture both have.
            if (texture && texture->texture && image && image->GetPixels() && GetBytesPerTexel(texture->format) == 4)
                context->UpdateSubresource(texture->texture.get(), image->GetPixels(), image->GetWidth(),
                                           std::min(texture->width, image->GetWidth()),
                                           std::min(texture->height, image->GetHeight()));
            break;
        }
        case CommandCopyTexture: {
            const auto& copy = static_cast<const CopyTextureCommand&>(*command);
            if (copy.source && copy.destination && copy.source->texture && copy.destination->texture)
                context->CopyResource(copy.destination->texture.get(), copy.source->texture.get());
            break;
        }
        case CommandCopyTextureRegion: {
            // Negative values are turned away before the conversion to unsigned, where -1 would
            // become 4294967295. An empty rectangle copies nothing.
            const auto& copy = static_cast<const CopyTextureRegionCommand&>(*command);
            if (copy.source && copy.destination && copy.source->texture && copy.destination->texture &&
                copy.sourceX >= 0 && copy.sourceY >= 0 && copy.width > 0 && copy.height > 0 && copy.destinationX >= 0 &&
                copy.destinationY >= 0)
                context->CopySubresourceRegion(copy.destination->texture.get(), std::uint32_t(copy.destinationX),
                                               std::uint32_t(copy.destinationY), copy.source->texture.get(),
                                               std::uint32_t(copy.sourceX), std::uint32_t(copy.sourceY),
                                               std::uint32_t(copy.width), std::uint32_t(copy.height));
            break;
        }
        case CommandSynchronizeTexture:
            // Only noted here; the single wait after the loop covers all copies of the buffer.
            synchronize = true;
            break;
        case CommandGenerateMipmaps: {
            // A 2D array regenerates the one layer named, any other kind passes -1. The release
            // afterwards pairs with the reference taken at recording and happens even if there was
            // no texture data to work on.
            const auto& generate = static_cast<const GenerateMipmapsCommand&>(*command);
            if (generate.texture && generate.texture->texture)
                context->GenerateMips(generate.texture->texture.get(),
                                      generate.texture->kind == TextureKind2DArray ? generate.layer : -1);
            ReleaseTexture(generate.texture);
            break;
        }
        case CommandInsertTimestamp:
            InsertTimestamp(static_cast<const InsertTimestampCommand&>(*command).timestampIndex);
            break;
        default:
            break;
        }
    }
    // The last output has no successor to trigger its resolve, so it is done here, before the wait
    // and the present.
    if (lastOutput)
        ResolveOutput(*lastOutput);
    // What is read back after the callback must be there: the callback runs once the device has finished.
    if (drawing && (synchronize || buffer.completionCallback))
        context->WaitForCompletion();
    if (buffer.completionCallback)
        buffer.completionCallback();
    // Presenting needs a target that belongs to a window with a swap chain; an ordinary texture
    // set as present output is passed over.
    if (Texture* target = buffer.GetPresentOutput(); drawing && target && target->targets.window)
        if (Platform::Gpu::SwapChain* chain = target->targets.window->GetSwapChain())
            adapter->HandleError(context->Present(chain));
    // Does not depend on drawing, so the timer's use count is also taken down when nothing could
    // be executed.
    if (buffer.timed)
        EndTimedUse();
    if (buffer.flushAfterExecution && drawing)
        context->Flush();
}

// The image to draw into, with its size and sample count. A window target reports the window's
// present size and one sample. For array kinds a layer beyond the existing targets gives an empty
// image, which the caller then does not clear; width, height and samples are filled in all the
// same.
TargetImage D3D11Renderer::ColorImage(const Texture* texture, std::uint32_t layer, std::uint32_t& width,
                                      std::uint32_t& height, std::uint32_t& samples) const
{
    samples = 1;
    if (Core::Windows::GxWindow* window = texture->targets.window)
    {
        width = window->GetWidth();
        height = window->GetHeight();
        return {window->GetBackBuffer().get(), -1};
    }
    width = texture->width;
    height = texture->height;
    samples = texture->sampleCount;
    if (texture->kind == TextureKind2DArray || texture->kind == TextureKindCubeArray)
        return layer < texture->targets.layerTargets.size() ? texture->targets.layerTargets[layer] : TargetImage{};
    return texture->targets.renderTarget;
}

TargetImage D3D11Renderer::DepthImage(const Texture* texture, std::uint32_t& width, std::uint32_t& height) const
{
    // As for colours, a window target takes both its image and its size from the window, not from
    // the texture's own fields.
    if (Core::Windows::GxWindow* window = texture->targets.window)
    {
        width = window->GetWidth();
        height = window->GetHeight();
        return {window->GetDepthTexture().get(), -1};
    }
    width = texture->width;
    height = texture->height;
    return texture->targets.depthTarget;
}

void D3D11Renderer::SetOutput(const OutputDescription& description)
{
    // Everything known about the previous output goes, so sizes and viewport are worked out anew
    // below.
    output = OutputState{};
    // What is drawn into is unbound where it is bound for sampling, one call per slot.
    auto unbind = [this](const Texture* texture) {
        // All slots are searched because one texture can sit in several. The cache entry is
        // emptied together with the binding so that it keeps matching the context.
        for (std::uint32_t slot = 0; slot < ExecutionCache::PixelShaderTextureSlots; ++slot)
            if (executionCache.pixelShaderTextures[slot] == texture)
            {
                const Platform::Gpu::Texture* none = nullptr;
                context->SetPixelShaderResources(slot, 1, &none);
                executionCache.pixelShaderTextures[slot] = nullptr;
            }
    };
    // Indexed by attachment, not packed: with textures at 0 and 2 the count becomes 3 and entry 1
    // stays an empty image.
    TargetImage colours[OutputDescription::ColorAttachmentCount];
    std::uint32_t colourCount = 0;
    for (int i = 0; i < OutputDescription::ColorAttachmentCount; ++i)
    {
        const ColorAttachment& attachment = description.colors[i];
        if (!attachment.texture)
            continue;
        unbind(attachment.texture);
        output.Attach(attachment.texture);
        std::uint32_t width = 0, height = 0, samples = 1;
        colours[i] = ColorImage(attachment.texture, attachment.layer, width, height, samples);
        // Each colour attachment overwrites the size, so the last one used decides it. Whether the
        // output is multisampled depends on attachment 0 alone.
        output.width = width;
        output.height = height;
        if (i == 0)
            output.multisampled = samples > 1;
        if (attachment.loadAction == LoadActionClear && colours[i].texture)
            context->ClearRenderTargetView(colours[i], attachment.clearColor);
        colourCount = std::uint32_t(i + 1);
    }
    // Depth and stencil share one image and one clear. If both are given, the stencil texture is
    // taken second and its image is the one cleared and bound.
    TargetImage depth;
    std::uint32_t clearFlags = 0;
    auto takeDepth = [&](const Texture* texture) {
        unbind(texture);
        output.Attach(texture);
        std::uint32_t width = 0, height = 0;
        depth = DepthImage(texture, width, height);
        // Depth sets the output's size only when no colour attachment has, as in a depth-only
        // pass.
        if (output.width == 0)
        {
            output.width = width;
            output.height = height;
        }
    };
    if (description.depth.texture)
    {
        takeDepth(description.depth.texture);
        if (description.depth.loadAction == LoadActionClear)
            clearFlags |= Platform::Gpu::ClearDepthFlag;
    }
    if (description.stencil.texture)
    {
        takeDepth(description.stencil.texture);
        if (description.stencil.loadAction == LoadActionClear)
            clearFlags |= Platform::Gpu::ClearStencilFlag;
    }
    // Depth and stencil are cleared in one call, and the flags limit it to the parts whose load
    // action asks for it. The stencil value is cut to its low 8 bits.
    if (clearFlags && depth.texture)
        context->ClearDepthStencilView(depth, clearFlags, description.depth.clearColor[0],
                                       std::uint8_t(description.stencil.clearStencil));
    // A new output always starts with a viewport covering all of it, so a viewport command has to
    // come after the output it is meant for.
    output.viewportWidth = std::int32_t(output.width);
    output.viewportHeight = std::int32_t(output.height);
    context->SetViewport({0.0f, 0.0f, float(output.width), float(output.height), 0.0f, 1.0f});

    const Platform::Gpu::Texture* unorderedAccess[OutputDescription::UnorderedAccessCount] = {};
    std::uint32_t unorderedAccessCount = 0;
    for (int i = 0; i < OutputDescription::UnorderedAccessCount; ++i)
    {
        const UnorderedAccessAttachment& attachment = description.unorderedAccess[i];
        // Unlike a colour attachment, this needs a texture object of its own. These attachments
        // also leave the output's size alone.
        if (!attachment.texture || !attachment.texture->texture)
            continue;
        unbind(attachment.texture);
        output.Attach(attachment.texture);
        unorderedAccess[i] = attachment.texture->texture.get();
        unorderedAccessCount = std::uint32_t(i + 1);
        if (attachment.loadAction != LoadActionClear)
            continue;
        float values[4];
        for (int c = 0; c < 4; ++c)
            values[c] = float(attachment.clearValues[c]);
        // The newer context clears the view directly; without it the texture is cleared through
        // its render target, if it has one.
        if (deviceContext1)
            context->ClearView(unorderedAccess[i], values);
        else if (attachment.texture->targets.renderTarget.texture)
            context->ClearRenderTargetView(attachment.texture->targets.renderTarget, values);
    }
    if (unorderedAccessCount == 0)
        context->SetRenderTargets(colours, colourCount, depth);
    else
        context->SetRenderTargetsAndUnorderedAccessViews(colours, colourCount, depth, colourCount, unorderedAccess,
                                                         unorderedAccessCount);
}

void D3D11Renderer::ResolveOutput(const OutputDescription& description)
{
    for (const ColorAttachment& attachment : description.colors)
    {
        // Attachments that are merely stored need no work here. A resolve needs the source's own
        // texture as well as a resolve target.
        if (attachment.storeAction != StoreActionResolve || !attachment.texture || !attachment.texture->texture ||
            !attachment.resolveTexture)
            continue;
        // For a window the back buffer is fetched at the moment of the resolve, not when the
        // command was recorded.
        const Platform::Gpu::Texture* destination =
            attachment.resolveTexture->targets.window ? attachment.resolveTexture->targets.window->GetBackBuffer().get()
                                                      : attachment.resolveTexture->texture.get();
        if (destination)
            context->ResolveSubresource(destination, attachment.texture->texture.get(), attachment.texture->format);
    }
}

void D3D11Renderer::SetViewport(const SetViewportCommand& command)
{
    context->SetViewport({command.x, command.y, command.width, command.height, 0.0f, 1.0f});
    auto truncated = [](float value) {
        // Converting a float outside the integer's range is undefined in C++, so NaN, infinities
        // and sizes of 2.0e9 or more become 0. 1279.9 becomes 1279.
        return std::isfinite(value) && std::fabs(value) < 2.0e9f ? std::int32_t(value) : 0;
    };
    // These values reach the shaders through the view constants of the next draw list. In an
    // output 1920 wide, a viewport 960 wide gives a scale of 0.5.
    output.viewportWidth = truncated(command.width);
    output.viewportHeight = truncated(command.height);
    // Without an output the scale stays 1.
    output.viewportScaleX = output.width != 0 ? command.width / float(output.width) : 1.0f;
    output.viewportScaleY = output.height != 0 ? command.height / float(output.height) : 1.0f;
}

void D3D11Renderer::ExecuteDrawLists(DrawListCommand* const* lists, std::size_t listCount)
{
    // The first list speaks for the group: Continues has checked that flags, light list and
    // matrices are the same in all of them.
    const DrawListCommand& list = *lists[0];
    listItems.clear();
    for (std::size_t i = 0; i < listCount; ++i)
    {
        // The clamp keeps a wrong count from reading past the block of 512 items.
        const std::int32_t count = std::clamp(lists[i]->itemCount, 0, DrawItemBlockSize);
        for (std::int32_t k = 0; k < count; ++k)
            listItems.push_back(&lists[i]->items[k]);
    }
    // Points into listItems, which therefore must not grow until the draws below are done.
    DrawItem** order = listItems.data();
    const std::size_t count = listItems.size();
    if (list.sorted)
    {
        // The keys the draws made go into an array of their own: sorting it reads no item. Equal keys keep no
        // particular order; those of one class come together, so that they can be drawn as one.
        sortEntries.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            sortEntries[i] = {order[i]->sortKey, order[i]->stateClass, order[i]};
        // Sorting moves only these small entries; afterwards the pointers are written back in the
        // new order and the items themselves stay where they are.
        SortByKeyAndClass(sortEntries, sortScratch);
        for (std::size_t i = 0; i < count; ++i)
            order[i] = sortEntries[i].item;
    }
    // Read by ReleaseDrawReferences, which lets go of the light list's textures once per draw. It
    // has to be set before the first draw and cleared after the last.
    currentLightList = list.lightList;

    if (count > 0)
    {
        ViewData data{};
        std::memcpy(data.view, list.view, sizeof(data.view));
        std::memcpy(data.projection, list.projection, sizeof(data.projection));
        const auto view = MatrixOf(list.view);
        const auto projection = MatrixOf(list.projection);
        // Projection times view, so a point goes through the view first. A matrix without an
        // inverse leaves the identity in the constants.
        const auto viewProjectionInverse = InverseOf(projection * view);
        const auto projectionInverse = InverseOf(projection);
        const auto viewInverse = InverseOf(view);
        std::memcpy(data.viewProjectionInverse, viewProjectionInverse.m, sizeof(data.viewProjectionInverse));
        std::memcpy(data.projectionInverse, projectionInverse.m, sizeof(data.projectionInverse));
        // Elements 12 to 14 hold the translation, and that of the inverse view is the camera's
        // position. An unrotated view with -5 in element 14 gives a camera at z = 5.
        data.cameraPosition[0] = viewInverse.m[12];
        data.cameraPosition[1] = viewInverse.m[13];
        data.cameraPosition[2] = viewInverse.m[14];
        data.cameraPosition[3] = 1.0f;
        data.viewportSize[0] = float(output.viewportWidth);
        data.viewportSize[1] = float(output.viewportHeight);
        data.viewportScale[0] = output.viewportScaleX;
        data.viewportScale[1] = output.viewportScaleY;
        context->Map(viewConstants.get(), &data, sizeof(data));
        // The contents change for every group of lists, but the buffer does not, so binding it
        // once is enough while the cache says so.
        if (!executionCache.viewConstantsBound)
        {
            context->SetVertexConstantBuffer(0, viewConstants.get(), 0, 0);
            context->SetPixelConstantBuffer(0, viewConstants.get(), 0, 0);
            executionCache.viewConstantsBound = true;
        }
        if (list.lightList)
            BindLightList(*list.lightList);
        // Offset drawing needs mode 0 and its buffer. Otherwise each item goes through
        // DrawWithPools with its own upload of the model matrix.
        const bool offsets = constantBufferMode == 0 && offsetConstants;
        if (offsets && list.instancing && instanceTransforms)
        {
            DrawInstancedRuns(order, count);
            // Whatever was not drawn as part of a run is in remaining, still in the order it was
            // passed in.
            DrawWithOffsets(remaining.data(), remaining.size(), list.sorted);
        }
        else if (offsets)
            DrawWithOffsets(order, count, list.sorted);
        else
        {
            // DrawWithPools writes the model matrix into instanceConstants but does not bind it,
            // so slot 1 has to be set before the loop.
            context->SetVertexConstantBuffer(1, instanceConstants.get(), 0, 0);
            for (std::size_t i = 0; i < count; ++i)
                if (!order[i]->done)
                    DrawWithPools(*order[i]);
        }
    }
    currentLightList = nullptr;
    for (std::size_t i = 0; i < listCount; ++i)
    {
        // The pointer is cleared as the block goes back, so the command no longer refers to items
        // the renderer may hand out again.
        ReturnDrawItemBlock(std::exchange(lists[i]->items, nullptr));
        lists[i]->itemCount = 0;
    }
}

void D3D11Renderer::ReleaseDrawList(DrawListCommand& list)
{
    // Does the releasing half of ExecuteDrawLists without drawing. The light list has to be
    // current here too, because each draw holds its textures.
    currentLightList = list.lightList;
    const std::int32_t count = std::clamp(list.itemCount, 0, DrawItemBlockSize);
    for (std::int32_t i = 0; i < count; ++i)
        if (!list.items[i].done)
            ReleaseDrawReferences(list.items[i]);
    currentLightList = nullptr;
    ReturnDrawItemBlock(std::exchange(list.items, nullptr));
    list.itemCount = 0;
}

void D3D11Renderer::BindLightList(const LightList& list)
{
    // The aperture entries and colours are storage blocks, not textures: slots 3 and 4 hold nothing.
    if (list.kind == LightList::BeamLights)
    {
        Texture* const textures[5] = {nullptr, list.beamImageArray, list.intensityArray, nullptr, nullptr};
        BindTextures(0, 5, textures);
    }
    else
    {
        // Any other kind of list empties the first four texture slots, so no beam images stay
        // bound from an earlier list.
        Texture* const none[4] = {};
        BindTextures(0, 4, none);
    }
    using Platform::Gpu::PixelShaderBuffer;
    constexpr std::size_t Slots = ExecutionCache::LightBufferSlots;
    // This array and the one below run in parallel: entry i is bound to the place named by entry i
    // there, so a change to one needs the same change in the other.
    const Platform::Gpu::Buffer* buffers[Slots] = {list.lightSources.get(), list.clusterGrid.get(),
                                                   list.lightIndexList.get(), list.apertureData[0].get(),
                                                   list.apertureData[1].get()};
    const PixelShaderBuffer which[Slots] = {PixelShaderBuffer::LightSources, PixelShaderBuffer::ClusteredLightingData,
                                            PixelShaderBuffer::ClusteredLightIndexList, PixelShaderBuffer::ApertureData,
                                            PixelShaderBuffer::ApertureColorData};
    // Compared with what was bound last, so consecutive lists with the same buffers cost no calls.
    for (std::size_t i = 0; i < Slots; ++i)
        if (executionCache.lightBuffers[i] != buffers[i])
        {
            context->SetPixelShaderBuffer(which[i], buffers[i]);
            executionCache.lightBuffers[i] = buffers[i];
        }
    Texture* const shadows[1] = {list.shadowMapArray};
    BindTextures(13, 1, shadows);
}

void D3D11Renderer::DrawInstancedRuns(DrawItem** items, std::size_t count)
{
    // Holds the result for the caller, which draws these items singly afterwards.
    remaining.clear();
    if (!executionCache.instanceTransformsBound)
    {
        context->SetVertexBuffer(4, instanceTransforms.get(), 64, 0);
        executionCache.instanceTransformsBound = true;
    }
    // Items are requested 8 places before they are read. The loop below fetches the first ones,
    // and from then on each step asks for one more.
    constexpr std::size_t Ahead = 8;
    // The scratch memory has to hold a full run: 16384 * 64 bytes. DrawWithOffsets uses it as
    // well, which works because each use is uploaded before the next begins.
    auto* transforms = reinterpret_cast<float*>(scratch.data());
    for (std::size_t k = 0; k < std::min(count, Ahead); ++k)
        Prefetch(items[k]);
    for (std::size_t i = 0; i < count;)
    {
        DrawItem& first = *items[i];
        std::size_t run = 0;
        if (CanInstance(first))
        {
            run = 1;
            // A run is a stretch of neighbours with the same class as its first item; only the
            // first is tested with CanInstance. Items of one class other than 0 must therefore
            // agree in everything but the model matrix. Of 20000 such items, 16384 make the first
            // run and 3616 the second.
            while (i + run < count && run < std::size_t(MaxRun))
            {
                if (i + run + Ahead < count)
                    Prefetch(items[i + run + Ahead]);
                if (items[i + run]->stateClass != first.stateClass)
                    break;
                ++run;
            }
        }
        else if (i + Ahead < count)
            Prefetch(items[i + Ahead]);
        // A run needs at least two items. Classes 7, 7, 7, 0, 9 give one run of three, and the
        // last two go to remaining.
        if (run < 2)
        {
            remaining.push_back(items[i]); // left for the single draws
            i += 1;
            continue;
        }
        // The first item's state stands for the whole run. If it cannot be applied nothing is
        // drawn, yet the items are still marked done and released.
        const bool drawable = ApplyDrawState(first, DrawInstancedType);
        // Each model matrix as stored: the four attributes at locations 4 to 7 are the columns of the shader's
        // transform, the same matrix the single draws' model is.
        for (std::size_t k = 0; k < run; ++k)
        {
            std::memcpy(transforms + 16 * k, items[i + k]->model, 64);
            items[i + k]->done = 1;
        }
        if (drawable)
        {
            // Each run is written from the start of the buffer, replacing the one before, so its
            // draw uses first instance 0.
            context->UpdateSubresource1(instanceTransforms.get(), transforms, std::uint32_t(64 * run));
            // An index count of 0 means the geometry has no indices and the vertex count applies.
            if (first.indexCount != 0)
                context->DrawIndexedInstanced(std::uint32_t(first.indexCount), std::uint32_t(run),
                                              std::uint32_t(first.firstIndex), first.firstVertex, 0);
            else
                context->DrawInstanced(std::uint32_t(first.vertexCount), std::uint32_t(run),
                                       std::uint32_t(first.firstVertex), 0);
        }
        // The items of a run hold the same resources: the first one's are released once for each.
        ReleaseDrawReferences(first, std::int32_t(run));
        i += run;
    }
}

void D3D11Renderer::DrawWithOffsets(DrawItem** items, std::size_t count, bool sorted)
{
    // Gathers model matrices in scratch memory and draws them in batches, so that one upload
    // serves many draws. Items with parameters of their own cannot join a batch and go through
    // DrawWithPools.
    batch.clear();
    leftovers.clear();
    std::uint32_t used = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        DrawItem& item = *items[i];
        if (!item.ownParameters)
        {
            // Flushed before the copy, so the matrix always fits. The flush empties batch, and
            // used has to return to 0 with it, or slots and entries would no longer match.
            if (used + OffsetSlot >= OffsetBufferSize)
            {
                FlushOffsetBatch(std::int32_t(batch.size()), used);
                used = 0;
            }
            std::memcpy(scratch.data() + used, item.model, 64);
            batch.push_back(&item);
            used += OffsetSlot;
        }
        else if (!sorted)
        {
            // In the recorded order: the batch so far first, then this one.
            FlushOffsetBatch(std::int32_t(batch.size()), used);
            used = 0;
            // The flush leaves slot 1 on the offset buffer, while DrawWithPools expects
            // instanceConstants there. Later batches bind their own slot again for each draw.
            context->SetVertexConstantBuffer(1, instanceConstants.get(), 0, 0);
            DrawWithPools(item);
        }
        else
            leftovers.push_back(&item); // after every batched draw
    }
    // Draws the last, partly filled batch; with nothing gathered the call returns at once.
    FlushOffsetBatch(std::int32_t(batch.size()), used);
    if (leftovers.empty())
        return;
    context->SetVertexConstantBuffer(1, instanceConstants.get(), 0, 0);
    for (DrawItem* item : leftovers)
        DrawWithPools(*item);
}

void D3D11Renderer::FlushOffsetBatch(std::int32_t entries, std::uint32_t used)
{
    if (entries == 0)
        return;
    // One upload for the whole batch, made before its first draw. Entry k of batch must be the
    // item whose matrix was copied to k * 256.
    context->UpdateSubresource1(offsetConstants.get(), scratch.data(), used);
    for (std::int32_t k = 0; k < entries; ++k)
    {
        DrawItem& item = *batch[std::size_t(k)];
        if (ApplyDrawState(item, DrawSingleType))
        {
            context->SetVertexConstantBuffer(1, offsetConstants.get(), std::uint32_t(k) * OffsetSlot, OffsetSlot);
            DrawItemCall(item);
        }
        // Released whether or not the item could be drawn, since its references were taken at
        // recording. Setting done marks it as finished.
        ReleaseDrawReferences(item);
        item.done = 1;
    }
    batch.clear();
}

void D3D11Renderer::DrawWithPools(DrawItem& item)
{
    bool drawable = ApplyDrawState(item, DrawSingleType);
    if (drawable)
    {
        // Each block has its own cache entry, pool and slot, so uploading one does not overwrite
        // another. The first block that does not fit stops the chain and the draw is left out;
        // blocks bound before it stay bound and cached.
        drawable =
            BindParameterBlock(item.vertexParameters[0], executionCache.vertexBlocks[0], vsParameters[0], true, 3) &&
            BindParameterBlock(item.vertexParameters[1], executionCache.vertexBlocks[1], vsParameters[1], true, 4) &&
            BindParameterBlock(item.fragmentParameters[0], executionCache.fragmentBlocks[0], fsParameters[0], false,
                               3) &&
            BindParameterBlock(item.fragmentParameters[1], executionCache.fragmentBlocks[1], fsParameters[1], false,
                               4) &&
            BindParameterBlock(item.fragmentGlobal, executionCache.fragmentGlobal, fsGlobalParameters, false, 5);
    }
    if (drawable)
    {
        // Written only once the state and all blocks are in place, so a draw that is left out
        // costs no upload here.
        context->Map(instanceConstants.get(), item.model, 64);
        DrawItemCall(item);
    }
    ReleaseDrawReferences(item);
    item.done = 1;
}

bool D3D11Renderer::BindParameterBlock(const ParameterBlock& block, ParameterBlock& cached, const ParameterPool& pool,
                                       bool vertexStage, std::uint32_t slot)
{
    // Key, address and size must all be the same for the earlier upload to be used again.
    if (block.contentKey == cached.contentKey && block.data == cached.data && block.size == cached.size)
        return true;
    const Platform::Gpu::Buffer* target = nullptr;
    // A block with key 0 or no data leaves target null, which empties the slot and counts as
    // success.
    if (block.contentKey != 0 && block.data)
    {
        // The first buffer large enough is taken: with sizes 256 and 1024, a block of 300 bytes
        // goes into the second.
        for (std::size_t i = 0; i < pool.sizes.size(); ++i)
            if (pool.sizes[i] >= block.size && pool.buffers[i])
            {
                target = pool.buffers[i].get();
                break;
            }
        if (!target)
        {
            // A block larger than every buffer of its pool: the draw is not made, and nothing is taken as bound.
            cached = {};
            return false;
        }
        context->Map(target, block.data, block.size);
    }
    if (vertexStage)
        context->SetVertexConstantBuffer(slot, target, 0, 0);
    else
        context->SetPixelConstantBuffer(slot, target, 0, 0);
    cached = block;
    return true;
}

void D3D11Renderer::DrawItemCall(const DrawItem& item)
{
    // firstVertex has two uses: with indices it is the offset added to each index, without them
    // the first vertex read.
    if (item.indexCount != 0)
        context->DrawIndexed(std::uint32_t(item.indexCount), std::uint32_t(item.firstIndex), item.firstVertex);
    else
        context->Draw(std::uint32_t(item.vertexCount), std::uint32_t(item.firstVertex));
}

void D3D11Renderer::ReleaseDrawReferences(DrawItem& item, std::int32_t times)
{
    // The times argument is the run length for instanced draws, so one call settles the references
    // of the whole run. The item's resource pointers are not cleared, so a second call for the
    // same draw would release them again.
    if (item.material)
        ReleaseMaterial(item.material, times);
    for (VertexBuffer* buffer : item.vertexBuffers)
        if (buffer)
            ReleaseVertexBuffer(buffer, times);
    if (item.indexBuffer)
        ReleaseIndexBuffer(item.indexBuffer, times);
    for (Texture* texture : item.textures)
        if (texture)
            ReleaseTexture(texture, times);
    // Matches RetainLightList, which takes one reference on each of these three textures.
    if (currentLightList)
        for (Texture* texture :
             {currentLightList->intensityArray, currentLightList->beamImageArray, currentLightList->shadowMapArray})
            if (texture)
                ReleaseTexture(texture, times);
    // Inline data that was never uploaded goes with its draw.
    delete[] std::exchange(item.inlineVertices.data, nullptr);
}

} // namespace UI::Gx
