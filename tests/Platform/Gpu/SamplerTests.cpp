/*
 * Draws with sampler objects and checks what the shader really read, then asks OpenGL for the
 * parameters a sampler was given. The first test renders three samples of a two-texel texture into
 * a 3 x 1 target and compares the pixels read back with colours worked out by hand. The second
 * needs no drawing: it compares the sampler's filter and anisotropy with the device's
 * capabilities. Raw OpenGL calls are made under a ContextLock.
 */
#include "Platform/Gpu/Framebuffer.h"
#include "Platform/Gpu/Sampler.h"

#include "Support/GlProgram.h"
#include "Support/GpuTestDevice.h"

#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Platform::Gpu;

// A 2 x 1 texture, red then blue, read a quarter texel outside each edge and between the texels: the address mode
// decides what lies outside, the filters what lies between.
TEST(GpuSamplerTests, AddressModesAndFiltersDecideWhatASampleReads)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    // Red is the lowest byte, so 0xFF0000FF is opaque red and 0xFFFF0000 opaque blue.
    const std::uint32_t texels[2] = {0xFF0000FFu, 0xFFFF0000u};
    TextureDescription description;
    description.width = 2;
    description.height = 1;
    auto texture = Texture::Create(*device, description, texels);
    auto output = Texture::Create2D(*device, TextureFormat::Rgba8, 3, 1);
    ASSERT_TRUE(texture && output);
    struct Case
    {
        const char* what;
        SamplerDescription sampler;
        std::uint32_t left, middle, right; // at u = -0.125, 0.5 and 1.125
    };
    // Border alpha stays 1, so blending with the border changes the colour channels only and the
    // expected alpha is 0xFF throughout.
    auto make = [](SamplerFilter filter, SamplerAddress address, float border) {
        SamplerDescription d;
        d.minFilter = d.magFilter = d.mipFilter = filter;
        d.address = address;
        d.borderColor[0] = d.borderColor[1] = d.borderColor[2] = border;
        d.borderColor[3] = 1.0f;
        return d;
    };
    const std::uint32_t purple = 0xFF800080u;
    // Texel centres lie at u = 0.25 and 0.75. At u = -0.125 a linear sample weighs the texel
    // outside by 0.75 and red by 0.25: a black border gives 0.25 * 255 = 63 (0x3F) red, a white
    // one 0.75 * 255 = 191 (0xBF) green and blue. At u = 0.5 the point filter lands on texel 1,
    // blue.
    const Case cases[] = {
        {"point clamp", make(SamplerFilter::Point, SamplerAddress::Clamp, 1.0f), texels[0], texels[1], texels[1]},
        {"linear clamp", make(SamplerFilter::Linear, SamplerAddress::Clamp, 1.0f), texels[0], purple, texels[1]},
        // a quarter texel past the left edge wraps to the far right: mostly blue, a quarter red
        {"point wrap", make(SamplerFilter::Point, SamplerAddress::Wrap, 1.0f), texels[1], texels[1], texels[0]},
        {"linear border black", make(SamplerFilter::Linear, SamplerAddress::Border, 0.0f), 0xFF00003Fu, purple,
         0xFF3F0000u},
        {"linear border white", make(SamplerFilter::Linear, SamplerAddress::Border, 1.0f), 0xFFBFBFFFu, purple,
         0xFFFFBFBFu},
    };
    ContextLock lock(*device);
    FramebufferCache framebuffers(*device);
    const GLuint program =
        TestSupport::CompileProgram(TestSupport::FullScreenVertexShader,
                                    "#version 450\n"
                                    "layout(binding = 0) uniform sampler2D picture;\n"
                                    "layout(location = 0) out vec4 result;\n"
                                    "const float us[3] = float[3](-0.125, 0.5, 1.125);\n"
                                    "void main() { result = texture(picture, vec2(us[int(gl_FragCoord.x)], 0.5)); }\n");
    const TargetImage image{output.get(), -1};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        auto sampler = Sampler::Create(*device, test.sampler);
        ASSERT_TRUE(sampler);
        BindTexture(0, texture.get());
        // A sampler object bound to the unit overrides the texture's own filter and address
        // parameters.
        glBindSampler(0, sampler->GetName());
        TestSupport::DrawFullScreen(program, framebuffers.Get(&image, 1, {}), 3, 1);
        glBindSampler(0, 0);
        std::uint32_t read[3] = {};
        ASSERT_EQ(ReadTexture(*output, 0, 0, 3, 1, read), Success);
        const std::uint32_t expected[3] = {test.left, test.middle, test.right};
        // Channels are compared one by one within 2, which leaves room for the limited precision
        // of filter weights and for rounding: half of 255 may come out as 127 or 128.
        for (int i = 0; i < 3; ++i)
            for (int shift : {0, 8, 16, 24})
                EXPECT_LE(std::abs(int((read[i] >> shift) & 0xFF) - int((expected[i] >> shift) & 0xFF)), 2)
                    << "sample " << i << ": " << std::hex << read[i] << " for " << expected[i];
    }
    BindTexture(0, nullptr);
    glDeleteProgram(program);
    EXPECT_EQ(device->TakeError(), Success);
}

TEST(GpuSamplerTests, AnAnisotropicSamplerFiltersAnisotropicallyWhereTheDeviceCan)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    SamplerDescription description;
    description.anisotropic = true;
    description.maxAnisotropy = 16.0f;
    auto sampler = Sampler::Create(*device, description);
    ASSERT_TRUE(sampler);
    const Capabilities& capabilities = device->GetCapabilities();
    EXPECT_EQ(sampler->IsAnisotropic(), capabilities.anisotropicFiltering);
    ContextLock lock(*device);
    // Neither starting value satisfies the checks below, so a query that writes nothing is
    // noticed.
    GLint minification = 0;
    GLfloat anisotropy = 0.0f;
    glGetSamplerParameteriv(sampler->GetName(), GL_TEXTURE_MIN_FILTER, &minification);
    glGetSamplerParameterfv(sampler->GetName(), GL_TEXTURE_MAX_ANISOTROPY, &anisotropy);
    EXPECT_EQ(minification, GL_LINEAR_MIPMAP_LINEAR) << "trilinear with or without anisotropy";
    // The request is capped by the device: 16 on a device that allows 8 gives 8. Without the
    // capability the value must be 1, meaning no anisotropy.
    EXPECT_EQ(anisotropy, capabilities.anisotropicFiltering ? std::min(16.0f, capabilities.maxAnisotropy) : 1.0f);
}
