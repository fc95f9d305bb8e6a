/*
 * Asks a FramebufferCache for framebuffers by their colour and depth images and checks when it
 * shares one, makes one, drops one or refuses. In each test the context lock is taken before the
 * cache is built, so the cache is destroyed first, while the context is still current. Names are
 * compared to see sharing, the count shows what the cache still keeps, and OpenGL is asked
 * directly what is attached.
 */
#include "Platform/Gpu/Framebuffer.h"

#include "Support/GpuTestDevice.h"

#include <epoxy/gl.h>

#include <gtest/gtest.h>

using namespace Platform::Gpu;

TEST(GpuFramebufferTests, TheSameImagesShareAFramebufferUntilOneOfTheirTexturesIsForgotten)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    auto colour = Texture::Create2D(*device, TextureFormat::Rgba8, 4, 4);
    auto other = Texture::Create2D(*device, TextureFormat::Rgba16F, 4, 4);
    auto depth = Texture::Create2D(*device, TextureFormat::Depth32FStencil8, 4, 4);
    ASSERT_TRUE(colour && other && depth);
    ContextLock lock(*device);
    FramebufferCache cache(*device);
    // The calls below use this array in three ways: both images with a depth image, the first
    // alone, and from two + 1 the second alone. That makes three different sets of images.
    const TargetImage two[2] = {{colour.get(), -1}, {other.get(), -1}};
    const GLuint both = cache.Get(two, 2, {depth.get(), -1});
    const GLuint alone = cache.Get(two, 1, {});
    const GLuint second = cache.Get(two + 1, 1, {});
    ASSERT_TRUE(both && alone && second);
    EXPECT_EQ(cache.Get(two, 2, {depth.get(), -1}), both);
    EXPECT_EQ(cache.Get(two, 1, {}), alone);
    EXPECT_NE(both, alone);
    // The two repeated requests above were answered from the cache and added nothing.
    EXPECT_EQ(cache.GetCount(), 3u);

    // The second colour image and the stencil with the depth.
    GLint secondName = 0, stencilName = 0;
    // Reading the attachments back shows that the images went to their own places, which comparing
    // framebuffer names alone cannot tell.
    glGetNamedFramebufferAttachmentParameteriv(both, GL_COLOR_ATTACHMENT1, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                               &secondName);
    glGetNamedFramebufferAttachmentParameteriv(both, GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                               &stencilName);
    EXPECT_EQ(GLuint(secondName), other->GetName());
    EXPECT_EQ(GLuint(stencilName), depth->GetName());

    // A texture that goes takes every framebuffer it is in along, and only those.
    cache.Forget(colour.get());
    // The forgotten texture was in two of the three framebuffers, with the depth image and alone,
    // which leaves one.
    EXPECT_EQ(cache.GetCount(), 1u);
    EXPECT_FALSE(glIsFramebuffer(both));
    EXPECT_FALSE(glIsFramebuffer(alone));
    EXPECT_TRUE(glIsFramebuffer(second));
    EXPECT_EQ(cache.Get(two + 1, 1, {}), second);
    EXPECT_EQ(device->TakeError(), Success);
}

TEST(GpuFramebufferTests, ImagesATextureCannotGiveAreRefused)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    auto colour = Texture::Create2D(*device, TextureFormat::Rgba8, 4, 4);
    auto depth = Texture::Create2D(*device, TextureFormat::Depth32F, 4, 4);
    TextureDescription arrayDescription;
    arrayDescription.kind = TextureKind::Array2D;
    arrayDescription.width = arrayDescription.height = 4;
    // Layers 0 and 1 exist, so layer 2 in the cases below is the first one out of range.
    arrayDescription.layers = 2;
    auto array = Texture::Create(*device, arrayDescription, nullptr);
    ASSERT_TRUE(colour && depth && array);
    ContextLock lock(*device);
    FramebufferCache cache(*device);
    struct Case
    {
        const char* what;
        TargetImage colour;
        TargetImage depth;
    };
    // Each case has one thing wrong. The colour texture given as depth comes with a usable colour
    // image, so only the depth image can be the reason for refusal.
    const Case cases[] = {
        {"no texture", {nullptr, -1}, {}},
        {"a depth texture as colour", {depth.get(), -1}, {}},
        {"a colour texture as depth", {colour.get(), -1}, {colour.get(), -1}},
        {"a layer past the array", {array.get(), 2}, {}},
        {"a layer of a 2D texture", {colour.get(), 1}, {}},
    };
    for (const Case& test : cases)
    {
        ErrorCode error = Success;
        EXPECT_EQ(cache.Get(&test.colour, 1, test.depth, &error), 0u) << test.what;
        EXPECT_EQ(error, ErrorCode(GL_INVALID_VALUE)) << test.what;
    }
    // All nine images are usable by themselves, so it is their number that gets refused.
    TargetImage nine[9];
    for (auto& image : nine)
        image = {colour.get(), -1};
    ErrorCode error = Success;
    EXPECT_EQ(cache.Get(nine, 9, {}, &error), 0u);
    EXPECT_EQ(error, ErrorCode(GL_INVALID_VALUE));
    // Refused requests leave no entry behind, and the check after this one shows that they leave
    // no OpenGL error either.
    EXPECT_EQ(cache.GetCount(), 0u);
    EXPECT_EQ(device->TakeError(), Success);
}

// A colour image without a texture is a draw buffer that takes nothing; the images after it draw as ever.
TEST(GpuFramebufferTests, AColourImageWithoutTextureTakesNothing)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    auto colour = Texture::Create2D(*device, TextureFormat::Rgba8, 4, 4);
    ASSERT_TRUE(colour);
    ContextLock lock(*device);
    FramebufferCache cache(*device);
    const TargetImage images[2] = {{nullptr, 3}, {colour.get(), -1}};
    const GLuint framebuffer = cache.Get(images, 2, {});
    ASSERT_NE(framebuffer, 0u);
    // GL_NONE is 0, so starting at -1 makes sure that the value found came from the query.
    GLint first = -1, second = -1;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    // The draw buffer queries answer for the framebuffer bound for drawing, hence the binding
    // around them.
    glGetIntegerv(GL_DRAW_BUFFER0, &first);
    glGetIntegerv(GL_DRAW_BUFFER1, &second);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    EXPECT_EQ(first, GL_NONE);
    EXPECT_EQ(second, GL_COLOR_ATTACHMENT1);
    const TargetImage sameButLayer[2] = {{nullptr, -1}, {colour.get(), -1}};
    EXPECT_EQ(cache.Get(sameButLayer, 2, {}), framebuffer) << "the layer of no texture is no part of the key";
    EXPECT_EQ(device->TakeError(), Success);
}

// The cache keeps no texture alive, and a framebuffer whose texture went unforgotten is made anew rather than
// handed out; the next miss drops every such one.
TEST(GpuFramebufferTests, TheCacheHoldsTexturesWeakly)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    ContextLock lock(*device);
    FramebufferCache cache(*device);
    auto colour = Texture::Create2D(*device, TextureFormat::Rgba8, 4, 4);
    ASSERT_TRUE(colour);
    // The weak pointer tells whether the texture is really gone without keeping it alive itself.
    std::weak_ptr<Texture> watched = colour;
    const TargetImage image{colour.get(), -1};
    ASSERT_NE(cache.Get(&image, 1, {}), 0u);
    EXPECT_EQ(colour.use_count(), 1) << "the cache holds no reference";
    // The texture goes without a call to Forget, so the cache still counts its framebuffer until a
    // later request misses.
    colour.reset();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(cache.GetCount(), 1u);

    auto other = Texture::Create2D(*device, TextureFormat::Rgba8, 8, 8);
    ASSERT_TRUE(other);
    const TargetImage otherImage{other.get(), -1};
    // This request misses: the stale entry goes and the new one comes, so the count is 1 again and
    // not 2.
    const GLuint made = cache.Get(&otherImage, 1, {});
    ASSERT_NE(made, 0u);
    EXPECT_EQ(cache.GetCount(), 1u) << "the stale framebuffer went";
    // A new texture may reuse the address or name of the old one, so the attachment itself is
    // checked.
    GLint attached = 0;
    glGetNamedFramebufferAttachmentParameteriv(made, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                               &attached);
    EXPECT_EQ(GLuint(attached), other->GetName());
    EXPECT_EQ(device->TakeError(), Success);
}
