/*
 * Reference counting and commit for the D3D11 renderer's buffers. The Retain methods raise plain
 * counters that the renderer's Release methods take down again, and Commit runs the whole cycle:
 * execute, release, return to the pool.
 */
#include "UI/Gx/D3D11CommandBuffer.h"

#include "UI/Gx/D3D11Renderer.h"

#include <utility>

namespace UI::Gx
{

D3D11CommandBuffer::D3D11CommandBuffer(D3D11Renderer* renderer) : CommandBuffer(renderer), d3d11Renderer(renderer) {}

D3D11CommandBuffer::~D3D11CommandBuffer()
{
    DropPresentOutput();
}

void D3D11CommandBuffer::DropPresentOutput()
{
    if (presentOutput)
        d3d11Renderer->ReleaseTexture(std::exchange(presentOutput, nullptr));
}

void D3D11CommandBuffer::Reset()
{
    CommandBuffer::Reset();
    DropPresentOutput();
}

void D3D11CommandBuffer::RetainVertexBuffer(VertexBuffer* buffer)
{
    if (buffer)
        ++buffer->references;
}

void D3D11CommandBuffer::RetainIndexBuffer(IndexBuffer* buffer)
{
    if (buffer)
        ++buffer->references;
}

void D3D11CommandBuffer::RetainTexture(Texture* texture)
{
    if (texture)
        ++texture->references;
}

void D3D11CommandBuffer::RetainLightList(LightList* list)
{
    if (!list)
        return;
    for (Texture* texture : {list->intensityArray, list->beamImageArray, list->shadowMapArray})
        RetainTexture(texture);
}

void D3D11CommandBuffer::SetPresentOutput(Texture* windowTarget)
{
    // Retained before the old target is dropped, so setting the same target again cannot take its
    // last reference.
    RetainTexture(windowTarget);
    DropPresentOutput();
    presentOutput = windowTarget;
}

void D3D11CommandBuffer::Commit()
{
    d3d11Renderer->ExecuteCommandBuffer(*this);
    // Commands are released only after execution, which reads them in place. Returning the buffer
    // comes last, since it may be reused from then on.
    ReleaseCommands();
    DropPresentOutput();
    d3d11Renderer->ReturnCommandBuffer(this);
}

} // namespace UI::Gx
