// The viewport renderer's render targets: the fixed, native, live and transparency groups, the checks that
// rebuild them and the sizes they are made at.

#include "UI/Gx/RenderResources.h"
#include "UI/Gx/RenderingContext.h"
#include "UI/Gx/ViewportRenderer.h"

#include <cmath>

namespace UI::Gx
{

namespace
{

// The flags state how a target may be used: shader reading lets a later pass sample it, target use
// lets a pass draw into it, and most of the live group needs both.
constexpr std::uint32_t Readable = TextureShaderReadable;
constexpr std::uint32_t Target = TextureTarget;
constexpr std::uint32_t ReadableTarget = TextureShaderReadable | TextureTarget;

// A component times a factor, as a float, truncated.
std::int32_t Scaled(std::int32_t value, float factor)
{
    // Converting to an integer drops the fraction, so an odd size loses its last half pixel: 135
    // at 0.5 gives 67, not 68.
    return std::int32_t(float(value) * factor);
}

// Only for values of zero or more: 1080 stays 1080, 1081 becomes 1088 and 0 stays 0.
std::int32_t RoundUpTo8(std::int32_t value)
{
    return (value + 7) / 8 * 8;
}

} // namespace

// The caller owns the texture returned and gives it back through Release. A null result is a
// normal outcome that callers store as it is.
Texture* ViewportRenderer::MakeTarget(const char* name, TextureFormat format, std::int32_t width, std::int32_t height,
                                      std::uint32_t flags, std::uint32_t samples)
{
    // A size of nothing makes nothing (a view of no pixels); the reference stays empty like any failed one.
    if (!renderer || width <= 0 || height <= 0)
        return nullptr;
    TextureDescription description;
    description.kind = TextureKind2D;
    description.flags = flags;
    description.format = format;
    description.width = std::uint32_t(width);
    description.height = std::uint32_t(height);
    description.sampleCount = samples;
    description.debugName = name;
    return renderer->CreateTexture(description, nullptr);
}

// Takes the field itself by reference so that it is null afterwards, which makes a second release
// of the same field do nothing. Another field naming the same texture is not cleared, so aliases
// have to be reset by the caller.
void ViewportRenderer::Release(Texture*& texture)
{
    if (texture && renderer)
        renderer->ReleaseTexture(texture);
    texture = nullptr;
}

bool ViewportRenderer::WantsMultisampling(const RenderingContext& context)
{
    // A scale of 1.0 or 1.5 multisamples, while 2.0 does not, since its pixels are already dense.
    // Output mode 2 turns multisampling off whatever the scale.
    return context.outputMode != 2 && context.pixelScale < 1.95f;
}

std::int32_t ViewportRenderer::MinimumLiveHeight(std::int32_t qualityLevel)
{
    switch (qualityLevel)
    {
    case 1:
        return 1080;
    case 3:
        return 540;
    case 4:
        return 240;
    // Level 2 and level 10 both end here, as does any unknown level.
    default:
        return 720;
    }
}

// Height is limited first and width follows in proportion, then both are rounded up to 8. A view
// of 3840 x 2400 at level 1 becomes 3456 x 2160; one of 800 x 600 at level 2 becomes 960 x 720. At
// level 3 a height of 540 ends as 544.
void ViewportRenderer::ComputeLiveTargetSize(std::int32_t width, std::int32_t height, std::int32_t qualityLevel,
                                             std::int32_t size[2])
{
    std::int32_t w = width, h = height;
    // A view without height (or width) has no live size: nothing is divided by it.
    if (w <= 0 || h <= 0)
    {
        size[0] = size[1] = 0;
        return;
    }
    if (h > 2160)
    {
        // The width has to be computed before the height is overwritten, because it needs the old
        // ratio. Working in double keeps the product from overflowing an integer.
        w = std::int32_t(2160.0 * double(w) / double(h));
        h = 2160;
    }
    const std::int32_t minimum = MinimumLiveHeight(qualityLevel);
    // Every minimum is below 2160, so a height just capped is never raised again here.
    if (h < minimum)
    {
        w = std::int32_t(double(minimum) * double(w) / double(h));
        h = minimum;
    }
    size[0] = RoundUpTo8(w);
    size[1] = RoundUpTo8(h);
}

// Fills the fields without releasing what they held, so the group must be empty when this runs.
// None of these sizes depends on the view.
void ViewportRenderer::CreateFixedTargets()
{
    // Has room for the 5 x 5 pixel window in which PickAt looks for the nearest node.
    targets.idBufferCpu = MakeTarget("ID Buffer CPU", TextureFormat::R32U, 5, 5, TextureCpuReadable);
    // Without the multi-selection program these textures are not made and their fields stay null.
    if (resources && resources->programs.ViewportMultiSelectionFS)
    {
        targets.activeIdsWidth = 256;
        // 256 x 512 single bytes give 131072 marks, the same layout as the CPU-side copy and
        // activeIdMarks, so the three must change together.
        targets.activeIds = MakeTarget("Active IDs Buffer", TextureFormat::R8U, 256, 512, TextureUnorderedAccess);
        targets.activeIdsCpu = MakeTarget("Active IDs Buffer CPU", TextureFormat::R8U, 256, 512, TextureCpuReadable);
    }
    for (Texture*& texture : targets.luminanceAdaptation)
        texture = MakeTarget("Luminance Adaptation", TextureFormat::R16F, 1, 1, ReadableTarget);
    // The new pair holds no luminance from an earlier frame yet.
    targets.luminanceAdaptationInitialised = false;
}

void ViewportRenderer::ReleaseFixedTargets()
{
    Release(targets.idBufferCpu);
    Release(targets.activeIds);
    Release(targets.activeIdsCpu);
    for (Texture*& texture : targets.luminanceAdaptation)
        Release(texture);
}

// Size and multisampling choice serve as the key of the group: when neither has changed, the call
// costs three comparisons and touches nothing.
void ViewportRenderer::EnsureNativeTargets(const RenderingContext& context)
{
    const bool multisample = WantsMultisampling(context);
    const std::int32_t width = context.scaledViewport[2];
    const std::int32_t height = context.scaledViewport[3];
    if (width == targets.nativeSize[0] && height == targets.nativeSize[1] && multisample == targets.multisampled)
        return;
    ReleaseNativeTargets();
    // This also drops the transparency group and zeroes the live size, which makes the next live
    // check rebuild.
    ReleaseLiveTargets();
    // Stored after the release, which zeroes it, and before the creation, which reads it.
    targets.nativeSize[0] = width;
    targets.nativeSize[1] = height;
    CreateNativeTargets(multisample);
}

void ViewportRenderer::CreateNativeTargets(bool multisample)
{
    const std::int32_t w = targets.nativeSize[0];
    const std::int32_t h = targets.nativeSize[1];
    targets.nativeDepth = MakeTarget("Native Depth Buffer", TextureFormat::Depth32F, w, h, ReadableTarget);
    targets.depthResolve = MakeTarget("Depth Buffer R32 Resolve", TextureFormat::R32F, w, h, Target);
    targets.depthPixelCpu = MakeTarget("Depth Buffer Pixel CPU", TextureFormat::R32F, 1, 1, TextureCpuReadable);
    targets.idBuffer = MakeTarget("ID Buffer", TextureFormat::R32U, w, h, Target);
    // Records the choice asked for, not whether the textures were made, so a failed creation is
    // not retried every frame by EnsureNativeTargets.
    targets.multisampled = multisample;
    if (multisample)
    {
        // Colour and depth carry the same four samples because attachments of one pass must agree
        // in sample count.
        targets.msaaDepth = MakeTarget("MSAA Depth", TextureFormat::Depth32F, w, h, Target, 4);
        targets.msaaColor = MakeTarget("MSAA Color", TextureFormat::Bgra8Srgb, w, h, Target, 4);
    }
}

void ViewportRenderer::ReleaseNativeTargets()
{
    Release(targets.nativeDepth);
    Release(targets.depthResolve);
    Release(targets.depthPixelCpu);
    Release(targets.idBuffer);
    // Tested before the two releases below, which set both pointers to null.
    if (targets.msaaDepth || targets.msaaColor)
        targets.multisampled = false;
    Release(targets.msaaDepth);
    Release(targets.msaaColor);
    targets.nativeSize[0] = targets.nativeSize[1] = 0;
}

// Expects the live group to be released and the live size and reflection flag to be stored
// already; it overwrites the fields without freeing them.
void ViewportRenderer::CreateLiveTargets(TextureFormat colorFormat)
{
    const std::int32_t tw = liveSize[0], th = liveSize[1];
    // Sizes from ComputeLiveTargetSize are multiples of 8, so halves, quarters and eighths come
    // out whole: 1920 gives 960, 480 and 240. A size given through StoreLiveTargetSize may
    // truncate: 100 gives 50, 25 and 12.
    const std::int32_t hw = Scaled(tw, 0.5f), hh = Scaled(th, 0.5f);
    const std::int32_t qw = Scaled(hw, 0.5f), qh = Scaled(hh, 0.5f);
    targets.bloomSize4[0] = Scaled(tw, 0.25f);
    targets.bloomSize4[1] = Scaled(th, 0.25f);
    targets.bloomSize8[0] = Scaled(tw, 0.125f);
    targets.bloomSize8[1] = Scaled(th, 0.125f);
    // Stencil is carried only when there are reflection planes, and the half and quarter depths
    // take the same format as the full one.
    const TextureFormat depth = reflectionsPresent ? TextureFormat::Depth32FStencil8 : TextureFormat::Depth32F;
    targets.separateDepthCopies = reflectionsPresent && reflectionCopySwitch;

    targets.gBuffer0 = MakeTarget("GBuffer0", TextureFormat::Rgba16F, tw, th, ReadableTarget);
    targets.gBuffer1 = MakeTarget("GBuffer1", TextureFormat::Rgba16F, tw, th, ReadableTarget);
    targets.mainLiveOutput = MakeTarget("Main Live Output", colorFormat, tw, th, ReadableTarget);
    targets.reflections = MakeTarget("Reflections", TextureFormat::Rgba16F, tw, th, ReadableTarget);
    targets.liveDepth = MakeTarget("Live Depth/Stencil Buffer", depth, tw, th, ReadableTarget);
    targets.blurredOpaque = MakeTarget("Blurred Opaque", colorFormat, qw, qh, ReadableTarget);
    targets.halfDepth = MakeTarget("Half Resolution Depth", depth, hw, hh, ReadableTarget);
    targets.halfColor = MakeTarget("Half Resolution Color", colorFormat, hw, hh, ReadableTarget);
    targets.halfColor2 = MakeTarget("Half Resolution Color 2", colorFormat, hw, hh, ReadableTarget);
    targets.quarterDepth = MakeTarget("Quarter Resolution Depth", depth, qw, qh, ReadableTarget);
    if (targets.separateDepthCopies)
    {
        targets.liveDepthRead = MakeTarget("Live Depth Buffer Read", TextureFormat::R32F, tw, th, ReadableTarget);
        targets.halfDepthRead = MakeTarget("Half Resolution Depth Read", TextureFormat::R32F, hw, hh, ReadableTarget);
        targets.quarterDepthRead =
            MakeTarget("Quarter Resolution Depth Read", TextureFormat::R32F, qw, qh, ReadableTarget);
    }
    else
    {
        // Here the read names are aliases, not owners. Passes can use them in both cases, but
        // ReleaseLiveTargets must not release them as well.
        targets.liveDepthRead = targets.liveDepth;
        targets.halfDepthRead = targets.halfDepth;
        targets.quarterDepthRead = targets.quarterDepth;
    }
    targets.quarterColor = MakeTarget("Quarter Resolution Color", colorFormat, qw, qh, ReadableTarget);
    targets.quarterColor2 = MakeTarget("Quarter Resolution Color 2", colorFormat, qw, qh, ReadableTarget);
    targets.bloom4 = MakeTarget("Bloom 1/4", colorFormat, targets.bloomSize4[0], targets.bloomSize4[1], ReadableTarget);
    targets.bloom4Processing = MakeTarget("Bloom 1/4 Processing", colorFormat, targets.bloomSize4[0],
                                          targets.bloomSize4[1], ReadableTarget);
    targets.bloom8 = MakeTarget("Bloom 1/8", colorFormat, targets.bloomSize8[0], targets.bloomSize8[1], ReadableTarget);
    targets.bloom8Processing = MakeTarget("Bloom 1/8 Processing", colorFormat, targets.bloomSize8[0],
                                          targets.bloomSize8[1], ReadableTarget);
    targets.fxaa = MakeTarget("FXAA Buffer", TextureFormat::Rgba8, tw, th, ReadableTarget);
    targets.fxaaOutput = MakeTarget("FXAA Output Buffer", TextureFormat::Rgba8Srgb, tw, th, ReadableTarget);
    targets.ssao = MakeTarget("SSAO Buffer", TextureFormat::R8, hw, hh, ReadableTarget);
    targets.ssaoProcessing = MakeTarget("SSAO Processing Buffer", TextureFormat::R8, hw, hh, ReadableTarget);
    targets.halfNormals = MakeTarget("Half Resolution Normals", TextureFormat::Rgba16F, hw, hh, ReadableTarget);
    for (int i = 0; i < 4; ++i)
    {
        // The sides are 1, 4, 16 and 64, each level four times the one before.
        const std::int32_t side = 1 << (2 * i);
        targets.luminance[i] = MakeTarget("Luminance Buffer", TextureFormat::R16F, side, side, ReadableTarget);
    }
    // Judged by the texture itself, so SSAO stays off when its buffer could not be made.
    targets.ssaoTargetsPresent = targets.ssao != nullptr;
    targets.ssaoActive = targets.ssaoTargetsPresent;
}

void ViewportRenderer::ReleaseLiveTargets()
{
    Release(targets.gBuffer0);
    Release(targets.gBuffer1);
    Release(targets.mainLiveOutput);
    Release(targets.reflections);
    Release(targets.liveDepth);
    Release(targets.halfColor);
    Release(targets.halfColor2);
    Release(targets.blurredOpaque);
    Release(targets.halfDepth);
    Release(targets.quarterDepth);
    Release(targets.quarterColor);
    Release(targets.quarterColor2);
    Release(targets.bloom4);
    Release(targets.bloom4Processing);
    Release(targets.bloom8);
    Release(targets.bloom8Processing);
    Release(targets.fxaa);
    Release(targets.fxaaOutput);
    if (targets.ssao)
    {
        Release(targets.ssao);
        Release(targets.ssaoProcessing);
        Release(targets.halfNormals);
        targets.ssaoTargetsPresent = false;
    }
    else
    {
        Release(targets.ssaoProcessing);
        Release(targets.halfNormals);
    }
    for (Texture*& texture : targets.luminance)
        Release(texture);
    // The flag tells whether the read names own textures. Releasing them without it would hand
    // back the depth textures a second time.
    if (targets.separateDepthCopies)
    {
        Release(targets.liveDepthRead);
        Release(targets.halfDepthRead);
        Release(targets.quarterDepthRead);
        targets.separateDepthCopies = false;
    }
    // Without copies these named the depths themselves, released above.
    targets.liveDepthRead = targets.halfDepthRead = targets.quarterDepthRead = nullptr;
    // A zero size no longer matches that of a visible view, so EnsureLiveTargets will build the
    // group again.
    liveSize[0] = liveSize[1] = 0;
    // These targets are sized from the live size and cannot outlast it.
    ReleaseTransparencyTargets();
}

void ViewportRenderer::EnsureLiveTargets(const RenderingContext& context, std::int32_t qualityLevel)
{
    // Comes first because a native rebuild releases the live group and zeroes the live size, which
    // the comparison below must see.
    EnsureNativeTargets(context);
    std::int32_t size[2];
    ComputeLiveTargetSize(context.scaledViewport[2], context.scaledViewport[3], qualityLevel, size);
    const bool present = projectRenderer && !projectRenderer->GetReflectionPlanes().empty();
    const bool copy = present && reflectionCopySwitch;
    if (size[0] == liveSize[0] && size[1] == liveSize[1] && present == reflectionsPresent && copy == reflectionCopy &&
        qualityLevel == liveQualityLevel)
        return;
    // Must precede the assignments, since it clears the live size that CreateLiveTargets reads.
    ReleaseLiveTargets();
    // True only when neither limits nor rounding changed the size: 1920 x 1080 at level 1
    // qualifies, 1366 x 768 does not, as its width becomes 1368.
    liveSizeIsViewport = size[0] == context.scaledViewport[2] && size[1] == context.scaledViewport[3];
    liveSize[0] = size[0];
    liveSize[1] = size[1];
    reflectionsPresent = present;
    reflectionCopy = copy;
    liveQualityLevel = qualityLevel;
    // Level 10 gets 16 bits per channel with alpha; the others use the packed format, which takes
    // half the memory and has no alpha.
    CreateLiveTargets(qualityLevel == 10 ? TextureFormat::Rgba16F : TextureFormat::R11G11B10F);
}

// Call it after EnsureLiveTargets, whose live size it uses. A live rebuild resets the key here, so
// the group follows a new size even though size is not compared.
void ViewportRenderer::EnsureTransparencyTargets(bool transparency, bool fullResolution, std::int32_t quality)
{
    if (quality == targets.transparencyQuality && transparency == targets.transparency &&
        fullResolution == targets.fullResolution)
        return;
    ReleaseTransparencyTargets();
    // Stored after the release, which resets them, and before the early return, so frames without
    // transparent bodies do not come back here each time.
    targets.transparencyQuality = quality;
    targets.transparency = transparency;
    targets.fullResolution = fullResolution;
    if (!transparency)
        return;
    const std::int32_t tw = liveSize[0], th = liveSize[1];
    const std::int32_t hw = Scaled(tw, 0.5f), hh = Scaled(th, 0.5f);
    const std::int32_t qw = Scaled(hw, 0.5f), qh = Scaled(hh, 0.5f);
    if (fullResolution)
    {
        targets.volumetricFullResolution =
            MakeTarget("Volumetric Full Res 2", quality == 10 ? TextureFormat::Rgba16F : TextureFormat::R11G11B10F, tw,
                       th, ReadableTarget);
        targets.transparentDepth1 = MakeTarget("Transparent Depth 1/1", TextureFormat::Depth32F, tw, th, ReadableTarget);
    }
    targets.transparentDepth2 = MakeTarget("Transparent Depth 1/2", TextureFormat::Depth32F, hw, hh, ReadableTarget);
    targets.transparentDepth4 = MakeTarget("Transparent Depth 1/4", TextureFormat::Depth32F, qw, qh, ReadableTarget);
}

void ViewportRenderer::ReleaseTransparencyTargets()
{
    // The value -1 matches no real quality level and so forces the next check to rebuild.
    targets.transparencyQuality = -1;
    targets.transparency = targets.fullResolution = false;
    Release(targets.volumetricFullResolution);
    Release(targets.transparentDepth1);
    Release(targets.transparentDepth2);
    Release(targets.transparentDepth4);
}

Texture* ViewportRenderer::GetFinalColorTarget(Texture* output) const
{
    // Falls back to the caller's output when the multisampled colour texture could not be made.
    return targets.multisampled && targets.msaaColor ? targets.msaaColor : output;
}

Texture* ViewportRenderer::GetFinalDepthTarget() const
{
    // The native depth has one sample per pixel and the MSAA depth four, so the choice follows the
    // multisampling flag.
    return targets.multisampled ? targets.msaaDepth : targets.nativeDepth;
}

} // namespace UI::Gx
