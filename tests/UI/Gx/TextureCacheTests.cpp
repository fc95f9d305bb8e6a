/*
 * Drives the texture cache without a real GPU and judges it by what it asks of the renderer: the
 * textures it creates and releases, and the commands it records. Fixture joins a cache, a counting
 * renderer around a recording one, and an encoder whose command buffer the tests read back. Time
 * is a file-level counter that the tests move by hand, so ageing needs no waiting. Making a
 * Fixture sets that counter to 1000, so a test that needs another time sets it afterwards.
 */
#include "UI/Gx/TextureCache.h"

#include "UI/Gx/RenderCommandEncoder.h"

#include "CountingRenderer.h"
#include "RecordingRenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

using namespace UI::Gx;
using Core::Types::Ref;
using Core::Types::Uuid;
using Core::Imaging::Image;

// In milliseconds, and 32 bits wide, so it wraps. It lives outside Fixture because the cache is
// given the address of a plain function, which has no object to read from.
std::uint32_t now = 0;
std::uint32_t Clock()
{
    return now;
}

// A cache on the null device's renderer, counted, with a clock the test moves, and an encoder to record into.
struct Fixture
{
    Fixture() : counting(*inner), buffer(inner->AcquireCommandBuffer()), encoder(buffer)
    {
        now = 1000;
        cache.SetRenderer(&counting);
        cache.SetClock(&Clock);
    }
    ~Fixture()
    {
        // Clear gives up the cache's own hold on its textures while the renderer still exists; the
        // commit then does the same for the recorded commands.
        cache.Clear();
        buffer->Commit(); // what the commands retained is let go by running them

    }

    // Fills pixels to exactly the size of the image, so reading more than that would leave the
    // buffer. Each call refills the same vector, so pixel pointers from an earlier call must not
    // be used again.
    Texture* Still(const Uuid& id, std::uint32_t revision, std::uint32_t width = 4, std::uint32_t height = 4,
                   TextureFormat format = TextureFormat::Bgra8Srgb, bool mipmaps = false)
    {
        pixels.assign(std::size_t(width) * height * GetBytesPerTexel(format), 0x7F);
        return cache.GetTexture(encoder, id, revision, width, height, pixels.data(), format, mipmaps);
    }
    // Counts everything recorded since the fixture was made, so a test that wants the effect of
    // one call takes the number before and after it.
    int Commands(std::int32_t kind) const
    {
        int n = 0;
        for (const CommandBufferCommand* command : buffer->GetCommands())
            n += command->kind == kind;
        return n;
    }

    // The renderers stay declared ahead of what uses them: counting, buffer and encoder are built
    // from inner, and reverse destruction ends the cache and encoder first.
    TestSupport::RecordingRenderer inner;
    TestSupport::CountingRenderer counting;
    CommandBuffer* buffer;
    RenderCommandEncoder encoder;
    TextureCache cache;
    std::vector<std::uint8_t> pixels;
};

const Uuid A(0x01020304, 0x0506, 0x0708, 9, 10, 11, 12, 13, 14, 15, 16);
const Uuid B(0xA0000000, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
const Uuid C(0x0000000C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x99);

// The hash is the XOR of the two halves; for A it comes to 0x1808080808080808.
TEST(GxTextureCacheTests, BucketHashTakesBothHalvesInCanonicalOrder)
{
    // Bytes 01 02 ... 10: the first half read little-endian is 0x0807060504030201, the second 0x100F0E0D0C0B0A09.
    EXPECT_EQ(TextureCache::HashIdentifier(A), 0x0807060504030201ull ^ 0x100F0E0D0C0B0A09ull);
    EXPECT_EQ(TextureCache::HashIdentifier(Uuid()), 0u);
}

TEST(GxTextureCacheTests, SameRevisionOneTextureNewRevisionReplacesInTheSameCall)
{
    Fixture f;
    Texture* first = f.Still(A, 1);
    ASSERT_NE(first, nullptr);
    // Moves time on so that the check of lastUse shows a hit refreshing the entry, not just the
    // time of its creation.
    now += 16;
    EXPECT_EQ(f.Still(A, 1), first);
    EXPECT_EQ(f.counting.textureDescriptions.size(), 1u);
    EXPECT_EQ(f.cache.Find(A)->lastUse, now);
    Texture* second = f.Still(A, 2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(f.counting.liveTextures, 1) << "the old revision's texture is released at once";
    EXPECT_EQ(f.cache.GetEntryCount(), 1u);
    EXPECT_EQ(f.cache.Find(A)->revision, 2u);
}

TEST(GxTextureCacheTests, SizeLimitTable)
{
    struct Case
    {
        std::uint32_t width, height;
        TextureFormat format;
        bool made;
        // A side over 8192 is brought down to 8192 and the other shrinks in proportion, fraction
        // dropped: 16 * 8192 / 8193 gives 15, and 10 * 8192 / 20000 gives 4. The first two rows
        // both hold 67,108,864 texels and pass; 9000 x 9000 holds 81,000,000 and is refused, not
        // shrunk.
        std::uint32_t storedWidth, storedHeight;
    } cases[] = {
        {16384, 4096, TextureFormat::Bgra8Srgb, true, 8192, 2048},
        {8192, 8192, TextureFormat::R8, true, 8192, 8192}, // the limit itself passes
        {9000, 9000, TextureFormat::R8, false, 0, 0},
        {8193, 16, TextureFormat::Bgra8Srgb, true, 8192, 15},
        {10, 20000, TextureFormat::Bgra8Srgb, true, 4, 8192},
    };
    for (const Case& c : cases)
    {
        Fixture f;
        Texture* texture = f.Still(A, 1, c.width, c.height, c.format);
        EXPECT_EQ(texture != nullptr, c.made) << c.width << "x" << c.height;
        if (!c.made)
        {
            EXPECT_EQ(f.cache.GetEntryCount(), 0u) << "a refused size makes no entry";
            EXPECT_TRUE(f.counting.textureDescriptions.empty());
            continue;
        }
        ASSERT_EQ(f.counting.textureDescriptions.size(), 1u);
        EXPECT_EQ(f.counting.textureDescriptions[0].width, c.storedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(f.counting.textureDescriptions[0].height, c.storedHeight) << c.width << "x" << c.height;
    }
}

TEST(GxTextureCacheTests, DescriptionsMipmapsAndNames)
{
    Fixture f;
    f.Still(A, 1, 8, 8, TextureFormat::Bgra8Srgb, true);
    ASSERT_EQ(f.counting.textureDescriptions.size(), 1u);
    const TextureDescription& d = f.counting.textureDescriptions[0];
    EXPECT_EQ(d.flags, TextureShaderReadable | TextureMipMapped);
    EXPECT_EQ(d.mipLevels, 0u);
    EXPECT_EQ(f.counting.textureNames[0], "Texture cache data");
    EXPECT_EQ(f.Commands(CommandGenerateMipmaps), 1);
    // Taken after the texture is made, since making it may start draw lists of its own; the hit
    // that follows must add none.
    const int lists = f.Commands(CommandDrawList);
    f.Still(A, 1, 8, 8, TextureFormat::Bgra8Srgb, true);
    EXPECT_EQ(f.Commands(CommandGenerateMipmaps), 1) << "a hit generates nothing";
    EXPECT_EQ(f.Commands(CommandDrawList), lists);

    f.cache.SetName("Primitive Renderer Texture Cache");
    // Needs an identifier not yet cached: the name is applied when a texture is created, so a hit
    // on A would not show it.
    f.Still(B, 1);
    EXPECT_EQ(f.counting.textureNames.back(), "Primitive Renderer Texture Cache");
    EXPECT_EQ(f.counting.textureDescriptions.back().mipLevels, 1u);
}

TEST(GxTextureCacheTests, StreamingRevisionUploadsIntoTheSameTexture)
{
    Fixture f;
    Ref<Image> frame(Image::Create(A, 32, 16, true));
    Texture* texture = f.cache.GetStreamingTexture(f.encoder, frame.Get());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(f.counting.textureDescriptions[0].flags, TextureShaderReadable | 16u);
    EXPECT_EQ(f.counting.textureNames[0], "Streaming texture cache data");
    EXPECT_EQ(f.cache.GetStreamingTexture(f.encoder, frame.Get()), texture);
    EXPECT_EQ(f.Commands(CommandSetTextureData), 0);

    // Up to here no upload was recorded, as the revision had not changed. From here on the new
    // revision must reuse the texture.
    const int lists = f.Commands(CommandDrawList);
    DrawListCommand* before = f.encoder.GetDrawList();
    frame->IncrementRevision();
    EXPECT_EQ(f.cache.GetStreamingTexture(f.encoder, frame.Get()), texture);
    EXPECT_EQ(f.Commands(CommandSetTextureData), 1);
    EXPECT_EQ(f.Commands(CommandDrawList), lists + 1);
    EXPECT_NE(f.encoder.GetDrawList(), before) << "draws after the upload go to a new list";
    const auto& commands = f.buffer->GetCommands();
    ASSERT_GE(commands.size(), 2u);
    // The order matters: draws already recorded stay in the list before the upload and see the old
    // picture, while later ones go to the list after it.
    EXPECT_EQ(commands[commands.size() - 2]->kind, CommandSetTextureData);
    EXPECT_EQ(commands.back()->kind, CommandDrawList);
    EXPECT_EQ(f.counting.textureDescriptions.size(), 1u);
}

TEST(GxTextureCacheTests, StreamingImageOfAnotherSizeGetsItsOwnTexture)
{
    Fixture f;
    Ref<Image> small(Image::Create(A, 16, 16, true));
    Ref<Image> large(Image::Create(A, 64, 32, true));
    // Both images share identifier A, so this looks like a new revision of the small one.
    // Uploading it into the existing texture would write 64 x 32 texels into 16 x 16; the entry
    // gets a new texture instead.
    large->IncrementRevision();
    ASSERT_NE(f.cache.GetStreamingTexture(f.encoder, small.Get()), nullptr);
    ASSERT_NE(f.cache.GetStreamingTexture(f.encoder, large.Get()), nullptr);
    EXPECT_EQ(f.Commands(CommandSetTextureData), 0) << "never an upload past the texture";
    ASSERT_EQ(f.counting.textureDescriptions.size(), 2u);
    EXPECT_EQ(f.counting.textureDescriptions[1].width, 64u);
    EXPECT_EQ(f.counting.liveTextures, 1);
    // An image that claims a size it does not have is not uploaded either.
    EXPECT_EQ(f.cache.GetStreamingTexture(f.encoder, A, 7, 64, 32, small.Get()), f.cache.Find(A)->texture);
    // The cached 64 x 32 texture is still returned, but filling it from a 16 x 16 image would read
    // beyond that image's pixels.
    EXPECT_EQ(f.Commands(CommandSetTextureData), 0);
}

TEST(GxTextureCacheTests, StaleEntriesLeaveOnePerStep)
{
    Fixture f;
    f.Still(A, 1);
    f.Still(B, 1);
    f.Still(C, 1);
    now += 20000;
    f.cache.EvictStale();
    EXPECT_EQ(f.cache.GetEntryCount(), 3u) << "20 seconds exactly is not stale";
    now += 1;
    // Runs for 2, 1 and 0. Decrementing 0 then wraps left to its largest value, and adding 1 makes
    // it 0, which ends the loop.
    for (std::size_t left = 2; left + 1 > 0; --left)
    {
        f.cache.EvictStale();
        EXPECT_EQ(f.cache.GetEntryCount(), left);
        EXPECT_EQ(f.counting.liveTextures, int(left));
    }
}

TEST(GxTextureCacheTests, StaleTestSurvivesTheClockWrapping)
{
    Fixture f;
    now = 0xFFFFFF00u;
    f.Still(A, 1);
    now = 0x00000100u; // 512 ms later, the counter wrapped
    f.cache.EvictStale();
    EXPECT_EQ(f.cache.GetEntryCount(), 1u);
    // Wraps to 19745, which is smaller than the stored time. Only an unsigned difference gives the
    // true age of 20001, one past the limit.
    now = 0xFFFFFF00u + 20001u;
    f.cache.EvictStale();
    EXPECT_EQ(f.cache.GetEntryCount(), 0u);
}

TEST(GxTextureCacheTests, FailedCreationIsKeptAndNeverReleased)
{
    Fixture f;
    f.counting.refuseTextures = true;
    EXPECT_EQ(f.Still(A, 1), nullptr);
    // The entry is kept with a null texture, so asking for the same revision is a hit and does not
    // reach the renderer again.
    EXPECT_EQ(f.Still(A, 1), nullptr);
    EXPECT_EQ(f.counting.textureDescriptions.size(), 1u) << "no retry every frame";
    f.counting.refuseTextures = false;
    EXPECT_NE(f.Still(A, 2), nullptr) << "a new revision tries again";
    f.counting.refuseTextures = true;
    EXPECT_EQ(f.Still(B, 1), nullptr);
    // A streaming image whose texture could not be made still records its uploads; running them skips them.
    Ref<Image> frame(Image::Create(C, 8, 8, true));
    EXPECT_EQ(f.cache.GetStreamingTexture(f.encoder, frame.Get()), nullptr);
    frame->IncrementRevision();
    EXPECT_EQ(f.cache.GetStreamingTexture(f.encoder, frame.Get()), nullptr);
    EXPECT_EQ(f.Commands(CommandSetTextureData), 1);
    now += 30000;
    // Three entries are stale: A with a texture, B and C without. Two steps remove two of them and
    // Clear takes the third, so null textures pass through the release path whichever goes first.
    f.cache.EvictStale();
    f.cache.EvictStale();
    f.cache.Clear();
    EXPECT_EQ(f.counting.liveTextures, 0);
    EXPECT_EQ(f.cache.GetBucketCount(), 8u);
}

TEST(GxTextureCacheTests, BadImagesGiveNoTexture)
{
    Fixture f;
    EXPECT_EQ(f.cache.GetTexture(f.encoder, A, 1, 0, 16, f.pixels.data(), TextureFormat::Bgra8Srgb, true), nullptr);
    EXPECT_EQ(f.cache.GetTexture(f.encoder, B, 1, 16, 16, nullptr, TextureFormat::Bgra8Srgb, false), nullptr);
    EXPECT_EQ(f.cache.GetTexture(f.encoder, C, 1, 9000, 4, nullptr, TextureFormat::Bgra8Srgb, false), nullptr);
    EXPECT_EQ(f.cache.GetStreamingTexture(f.encoder, nullptr), nullptr);
    Ref<Image> empty(Image::Create(A, 0, 0, true));
    // Creating an image without size may give none at all; either outcome is accepted, and only an
    // existing image is passed on.
    if (empty)
    {
        EXPECT_EQ(f.cache.GetStreamingTexture(f.encoder, empty.Get()), nullptr);
    }
    EXPECT_TRUE(f.counting.textureDescriptions.empty());
    EXPECT_EQ(f.Commands(CommandGenerateMipmaps), 0);
}

TEST(GxTextureCacheTests, ManyEntriesGrowTheMapAndStayFound)
{
    Fixture f;
    std::vector<Uuid> ids;
    std::vector<Texture*> textures;
    for (std::uint32_t i = 0; i < 100; ++i)
    {
        // The number goes into canonical bytes 3 and 15, so for 5 the hash is 0x0500000005000000.
        // The low 24 bits are zero for all hundred identifiers, so the lookup must tell entries
        // apart by more than those bits.
        ids.emplace_back(i, 0, 0, 0, 0, 0, 0, 0, 0, 0, std::uint8_t(i));
        textures.push_back(f.Still(ids.back(), 1));
    }
    EXPECT_EQ(f.cache.GetEntryCount(), 100u);
    EXPECT_GE(f.cache.GetBucketCount(), 100u);
    // A power of two has a single bit set, so ANDing it with itself minus one gives 0. With at
    // least 100 buckets, that means 128 or more.
    EXPECT_EQ(f.cache.GetBucketCount() & (f.cache.GetBucketCount() - 1), 0u);
    // Asks again after the map has grown: the same pointers, and still 100 textures made, show
    // that growing loses no entry.
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(f.Still(ids[i], 1), textures[i]);
    EXPECT_EQ(f.counting.textureDescriptions.size(), 100u);
}

} // namespace
