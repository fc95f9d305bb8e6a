#pragma once

// The renderer on a null device, recording the device calls its command execution makes: frames run without
// OpenGL, and what a test sees is the list of calls. Beside it a reading of that list: the draws made, each with
// the model matrix, material, vertex buffer and textures it was drawn with.

#include "Core/Windows/Direct3D11/Adapter.h"
#include "Platform/Gpu/RecordingDeviceContext.h"
#include "UI/Gx/D3D11Renderer.h"
#include "UI/Gx/RenderCommandEncoder.h"
#include "UI/Gx/VertexFormat.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace TestSupport
{

class RecordingRenderer
{
public:
    explicit RecordingRenderer(bool baseDevice = false) : device(Platform::Gpu::Device::CreateNull())
    {
        UI::Gx::D3D11Renderer::Options options;
        options.baseDevice = baseDevice;
        options.recordDeviceCalls = true;
        renderer =
            UI::Gx::D3D11Renderer::Create(std::make_unique<Core::Windows::Direct3D11::Adapter>(*device), options);
        if (renderer)
            renderer->GetRecording()->Clear(); // the set-up's calls
    }
    ~RecordingRenderer() { renderer.reset(); }

    UI::Gx::D3D11Renderer* operator->() const { return renderer.get(); }
    UI::Gx::D3D11Renderer& operator*() const { return *renderer; }
    explicit operator bool() const { return renderer != nullptr; }
    Platform::Gpu::RecordingDeviceContext& Calls() const { return *renderer->GetRecording(); }

    std::unique_ptr<Platform::Gpu::Device> device;
    std::unique_ptr<UI::Gx::D3D11Renderer> renderer;
};

// A format of positions (three floats) in stream 0.
inline UI::Gx::VertexFormat PositionFormat(std::uint32_t stride = 12, std::uint32_t offset = 0)
{
    UI::Gx::VertexFormat format;
    format.attributeCounts[0] = 1;
    format.attributes[0][0] = {0, 3, 0, offset};
    format.strides[0] = stride;
    format.UpdateHash();
    return format;
}

// One draw as the device saw it.
struct DrawRecord
{
    Platform::Gpu::DeviceCall call;
    std::int64_t count = 0; // vertices or indices
    std::int64_t first = 0; // first vertex or index
    bool instanced = false;
    std::array<float, 16> model{};
    const void* vertexShader = nullptr;
    const void* pixelShader = nullptr;
    const void* material = nullptr;                    // the constants at vertex slot 2
    const void* vertexBuffer = nullptr;                // stream 0
    std::array<const void*, 5> textures{};             // slots 5 to 9
    std::array<std::uint8_t, 16> fragmentParameters{}; // the first bytes at pixel slot 3
};

// Reads the draws out of a list of calls: every instance of an instanced draw is a draw of its own, with its
// transform as the model.
inline std::vector<DrawRecord> ReadDraws(const std::vector<Platform::Gpu::RecordedCall>& calls,
                                         const UI::Gx::D3D11Renderer& renderer)
{
    using Platform::Gpu::DeviceCall;
    std::map<const void*, std::vector<std::uint8_t>> contents;
    struct Binding
    {
        const void* buffer = nullptr;
        std::int64_t offset = 0;
    } instance, fragment;
    const void* vertexShader = nullptr;
    const void* pixelShader = nullptr;
    const void* material = nullptr;
    const void* vertexBuffer = nullptr;
    std::array<const void*, 14> textures{};
    std::vector<DrawRecord> draws;
    auto modelAt = [&contents](const void* buffer, std::int64_t offset) {
        std::array<float, 16> model{};
        const auto& bytes = contents[buffer];
        if (offset >= 0 && bytes.size() >= std::size_t(offset) + 64)
            std::memcpy(model.data(), bytes.data() + offset, 64);
        return model;
    };
    for (const auto& call : calls)
    {
        switch (call.call)
        {
        case DeviceCall::Map:
        case DeviceCall::UpdateSubresource:
        case DeviceCall::UpdateSubresource1:
            if (!call.bytes.empty())
                contents[call.objects[0]] = call.bytes;
            break;
        case DeviceCall::SetVertexConstantBuffer:
            if (call.values[0] == 1)
                instance = {call.objects[0], call.values[1]};
            else if (call.values[0] == 2)
                material = call.objects[0];
            break;
        case DeviceCall::SetPixelConstantBuffer:
            if (call.values[0] == 3)
                fragment = {call.objects[0], call.values[1]};
            break;
        case DeviceCall::SetVertexShader:
            vertexShader = call.objects[0];
            break;
        case DeviceCall::SetPixelShader:
            pixelShader = call.objects[0];
            break;
        case DeviceCall::SetVertexBuffer:
            if (call.values[0] == 0)
                vertexBuffer = call.objects[0];
            break;
        case DeviceCall::SetPixelShaderResources:
            for (std::int64_t k = 0; k < call.values[1]; ++k)
                textures[std::size_t(call.values[0] + k)] = call.objects[std::size_t(k)];
            break;
        case DeviceCall::Draw:
        case DeviceCall::DrawIndexed:
        case DeviceCall::DrawInstanced:
        case DeviceCall::DrawIndexedInstanced: {
            const bool instanced =
                call.call == DeviceCall::DrawInstanced || call.call == DeviceCall::DrawIndexedInstanced;
            const std::int64_t instances = instanced ? call.values[1] : 1;
            for (std::int64_t k = 0; k < instances; ++k)
            {
                DrawRecord draw;
                draw.call = call.call;
                draw.count = call.values[0];
                draw.first = instanced ? call.values[2] : call.values[1];
                draw.instanced = instanced;
                draw.model = instanced ? modelAt(renderer.GetInstanceTransforms(), 64 * k)
                                       : modelAt(instance.buffer, instance.offset);
                draw.vertexShader = vertexShader;
                draw.pixelShader = pixelShader;
                draw.material = material;
                draw.vertexBuffer = vertexBuffer;
                std::copy(textures.begin() + 5, textures.begin() + 10, draw.textures.begin());
                const auto& parameters = contents[fragment.buffer];
                if (parameters.size() >= std::size_t(fragment.offset) + 16)
                    std::memcpy(draw.fragmentParameters.data(), parameters.data() + fragment.offset, 16);
                draws.push_back(draw);
            }
            break;
        }
        default:
            break;
        }
    }
    return draws;
}

} // namespace TestSupport
