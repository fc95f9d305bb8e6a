#pragma once

// A renderer of its own for each test, on the device the test program shares (Mesa's start is slow; a renderer's
// set-up is not), taken as the program's start takes it.

#include "Core/Windows/Direct3D11/Adapter.h"
#include "UI/Gx/D3D11Renderer.h"

#include "Support/GpuTestDevice.h"

#include <gtest/gtest.h>

#include <memory>

namespace TestSupport
{

inline std::unique_ptr<UI::Gx::D3D11Renderer> CreateTestRenderer(const UI::Gx::D3D11Renderer::Options& options = {})
{
    Platform::Gpu::Device* device = GetGpuTestDevice();
    if (!device)
        return nullptr;
    return UI::Gx::D3D11Renderer::Create(std::make_unique<Core::Windows::Direct3D11::Adapter>(*device), options);
}

} // namespace TestSupport

// A renderer for the test; a skip (a failure under CI) without a context, a failure when set-up fails.
#define GPU_TEST_RENDERER_OR_SKIP(name, ...)                                                                           \
    if (!TestSupport::GetGpuTestDevice())                                                                              \
        GPU_TEST_SKIP_WITHOUT_CONTEXT();                                                                               \
    auto name = TestSupport::CreateTestRenderer(__VA_ARGS__);                                                          \
    ASSERT_TRUE(name) << "the renderer's set-up failed"
