// The mask images of LED panels: the lit rectangle of the pixel mask, the gap bands, the name-based identities and
// the project's cache that shares them.

#include "Model/Base/Project/Project.h"
#include "Model/Wizards/Assets/PanelMaskTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

using Core::Imaging::Image;
using Core::Types::Ref;
using Model::Wizards::PanelMaskTexture;
using Model::Wizards::PanelMaskTextureCache;

constexpr int N = PanelMaskTexture::Size;

bool IsLit(const Image& image, int x, int y)
{
    return image.GetPixels()[y * N + x] == PanelMaskTexture::Lit;
}

// Every pixel 0 or all ones.
bool OnlyDarkOrLit(const Image& image)
{
    for (int i = 0; i < N * N; ++i)
        if (image.GetPixels()[i] != 0 && image.GetPixels()[i] != PanelMaskTexture::Lit)
            return false;
    return true;
}

TEST(PanelMaskTextureTest, ThePixelMaskLightsTheRectangleAroundTheMiddle)
{
    struct Row
    {
        float x, y;
        bool lit;
        int left, right, top, bottom;
    };
    const Row rows[] = {
        {0.45f, 0.225f, true, 34, 93, 49, 78},    // the panel's defaults
        {0.0f, 0.0f, true, 63, 64, 63, 64},       // a pixel of no size still covers the two middle texels
        {0.9921875f, 0.5f, true, 0, 127, 31, 96}, // r = 63.5: the whole width
        {1.0f, 0.5f, false, 0, 0, 0, 0},          // x0 = -1
        {0.5f, 1.5f, false, 0, 0, 0, 0},          {-0.1f, 0.5f, false, 0, 0, 0, 0}, // the start lies beyond the end
        {NAN, 0.5f, false, 0, 0, 0, 0},           {0.5f, INFINITY, false, 0, 0, 0, 0},
    };
    for (const Row& row : rows)
    {
        const std::string what = std::to_string(row.x) + " " + std::to_string(row.y);
        const Ref<Image> image = PanelMaskTexture::CreateImage(PanelMaskTexture::PixelMask, row.x, row.y);
        ASSERT_TRUE(image) << what;
        ASSERT_EQ(image->GetWidth(), 128u);
        ASSERT_EQ(image->GetHeight(), 128u);
        EXPECT_TRUE(OnlyDarkOrLit(*image)) << what;
        int lit = 0;
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x)
            {
                const bool inside = row.lit && x >= row.left && x <= row.right && y >= row.top && y <= row.bottom;
                lit += IsLit(*image, x, y) ? 1 : 0;
                if (IsLit(*image, x, y) != inside)
                {
                    ADD_FAILURE() << what << " at " << x << ", " << y;
                    return;
                }
            }
        EXPECT_EQ(lit, row.lit ? (row.right - row.left + 1) * (row.bottom - row.top + 1) : 0) << what;
    }
}

TEST(PanelMaskTextureTest, TheGapMaskIsDarkWhereTheBandsCross)
{
    // Which columns and rows lie in their band; dark exactly where both do.
    struct Row
    {
        float x, y;
        bool (*column)(int);
        bool (*row)(int);
    };
    const auto all = [](int) { return true; };
    const Row rows[] = {
        {0.25f, 0.0f, [](int x) { return x <= 15 || x >= 113; }, all},
        {0.0f, 0.25f, all, [](int y) { return y <= 15 || y >= 113; }},
        {0.25f, 0.125f, [](int x) { return x <= 15 || x >= 113; }, [](int y) { return y <= 7 || y >= 121; }},
        {0.0f, 0.0f, all, all},
        {-1.0f, 0.0f, all, all},
        {NAN, 0.0f, [](int) { return false; }, all}, // no band: every pixel lit
    };
    for (const Row& row : rows)
    {
        const std::string what = std::to_string(row.x) + " " + std::to_string(row.y);
        const Ref<Image> image = PanelMaskTexture::CreateImage(PanelMaskTexture::GapMask, row.x, row.y);
        ASSERT_TRUE(image) << what;
        EXPECT_TRUE(OnlyDarkOrLit(*image)) << what;
        int wrong = 0;
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x)
                wrong += IsLit(*image, x, y) == (row.column(x) && row.row(y)) ? 1 : 0;
        EXPECT_EQ(wrong, 0) << what;
    }
    // Any other kind stays dark.
    const Ref<Image> other = PanelMaskTexture::CreateImage(2, 0.5f, 0.5f);
    ASSERT_TRUE(other);
    for (int i = 0; i < N * N; ++i)
        ASSERT_EQ(other->GetPixels()[i], 0u);
}

// Hashes and identifiers from PanelMaskIdentities.py (Python's uuid.uuid5 over the same namespace and name bytes).
TEST(PanelMaskTextureTest, IdentitiesAreNameBasedOnTheHashOfTheRequest)
{
    struct Row
    {
        std::int32_t kind;
        float x, y;
        std::uint32_t hash;
        const char16_t* identity;
    };
    const Row rows[] = {
        {0, 0.45f, 0.225f, 0x9FEE2C4Bu, u"ef0ca13f-7b05-5063-9202-d1534d16afe7"},
        {1, 0.25f, 0.0f, 0xCDFDE7FCu, u"2a2f1dc5-91c8-5ad4-b6f8-c4ebe697f663"},
        {0, 1.0f, 0.5f, 0x1B140BCDu, u"344e11c8-4fc2-5704-987f-1f8f9850864b"},
        {1, 0.0f, 0.125f, 0x463A3951u, u"4d90e001-c7bd-5ca3-9d15-30f0e085d484"},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(PanelMaskTexture::IdentityHash(row.kind, row.x, row.y), row.hash) << row.kind << " " << row.x;
        const Ref<Image> image = PanelMaskTexture::CreateImage(row.kind, row.x, row.y);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetIdentity().ToString(), Core::Types::String(row.identity)) << row.kind << " " << row.x;
        // The same request made again is the same identity.
        EXPECT_EQ(PanelMaskTexture::CreateImage(row.kind, row.x, row.y)->GetIdentity(), image->GetIdentity());
    }
}

TEST(PanelMaskTextureTest, TheCacheMakesEachMaskOnceAndKeepsIt)
{
    PanelMaskTextureCache cache;
    const Ref<Image> first = cache.Get(PanelMaskTexture::PixelMask, 0.45f, 0.225f);
    ASSERT_TRUE(first);
    EXPECT_EQ(cache.Get(PanelMaskTexture::PixelMask, 0.45f, 0.225f), first);
    EXPECT_EQ(cache.GetCount(), 1u);
    // Another kind, another fraction: entries of their own, appended.
    const Ref<Image> gaps = cache.Get(PanelMaskTexture::GapMask, 0.45f, 0.225f);
    const Ref<Image> wider = cache.Get(PanelMaskTexture::PixelMask, 0.5f, 0.225f);
    EXPECT_NE(gaps, first);
    EXPECT_NE(wider, first);
    EXPECT_NE(wider->GetIdentity(), first->GetIdentity());
    ASSERT_EQ(cache.GetCount(), 3u);
    const auto* head = cache.GetEntries().Head();
    EXPECT_EQ(head->Item()->GetImage(), first);
    EXPECT_EQ(head->Next()->Item()->GetKind(), PanelMaskTexture::GapMask);
    EXPECT_EQ(cache.GetEntries().Tail()->Item()->GetImage(), wider);
    // A fraction that is no number never matches: each request makes a new entry.
    const Ref<Image> a = cache.Get(PanelMaskTexture::PixelMask, NAN, 0.5f);
    const Ref<Image> b = cache.Get(PanelMaskTexture::PixelMask, NAN, 0.5f);
    EXPECT_NE(a, b);
    EXPECT_EQ(cache.GetCount(), 5u);
    // -0 and 0 compare equal as floats.
    const Ref<Image> zero = cache.Get(PanelMaskTexture::GapMask, 0.0f, 0.25f);
    EXPECT_EQ(cache.Get(PanelMaskTexture::GapMask, -0.0f, 0.25f), zero);
}

TEST(PanelMaskTextureTest, EveryProjectOwnsAnEmptyCache)
{
    auto one = Model::Base::Project::Create(nullptr);
    auto two = Model::Base::Project::Create(nullptr);
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->GetPanelMaskTextureCache().GetCount(), 0u);
    EXPECT_NE(&one->GetPanelMaskTextureCache(), &two->GetPanelMaskTextureCache());
    // An image handed out outlives the project that made it.
    Ref<Image> kept = one->GetPanelMaskTextureCache().Get(PanelMaskTexture::PixelMask, 0.45f, 0.225f);
    one.reset();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->ReferenceCount(), 1u);
    EXPECT_TRUE(IsLit(*kept, 64, 64));
}

} // namespace
