#pragma once

#include "UI/Gx/CommandBuffer.h"

namespace UI::Gx
{

class D3D11Renderer;

// The command buffer of the renderer on the OpenGL device: committing executes its commands at once on the
// committing thread, then releases them and puts the buffer back in the renderer's pool.
class D3D11CommandBuffer : public CommandBuffer
{
public:
    explicit D3D11CommandBuffer(D3D11Renderer* renderer);
    ~D3D11CommandBuffer() override;

    // Also clears the present output (and lets go of it).
    void Reset() override;
    void RetainVertexBuffer(VertexBuffer* buffer) override;
    void RetainIndexBuffer(IndexBuffer* buffer) override;
    void RetainTexture(Texture* texture) override;
    void RetainLightList(LightList* list) override;
    // The window target presented after execution; held until then.
    void SetPresentOutput(Texture* windowTarget) override;
    void Commit() override;

    Texture* GetPresentOutput() const { return presentOutput; }

private:
    void DropPresentOutput();

    Texture* presentOutput = nullptr;
    D3D11Renderer* d3d11Renderer;
};

} // namespace UI::Gx
