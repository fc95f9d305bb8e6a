#include "Model/Base/Library/PhotometricDataImage.h"

#include "Model/Base/Settings/Layer.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Document/ProjectServices.h"
#include "Model/Base/PhotometricTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace
{

using namespace PhotometricTesting;
using Core::Types::Ref;
using Core::Types::Uuid;
using Model::Base::PhotometricDataImage;
using Model::Base::PhotometricDataImageCache;
using TestFiles::IesTableRecord;
using Image = Ref<PhotometricDataImage>;

constexpr int Side = 128;

std::string KeyText(const Uuid& key)
{
    return key.ToString().ToUtf8String();
}

std::vector<std::uint8_t> Pixels(const PhotometricDataImage& image)
{
    return std::vector<std::uint8_t>(image.GetPixels(), image.GetPixels() + PhotometricDataImage::PixelCount);
}

// The largest difference between the pixel at (i, j) and the one that the mapping gives: 0 for an image with
// that symmetry.
int Asymmetry(const PhotometricDataImage& image, const std::function<std::pair<int, int>(int, int)>& map)
{
    int largest = 0;
    for (int j = 0; j < Side; ++j)
    {
        for (int i = 0; i < Side; ++i)
        {
            const auto [mi, mj] = map(i, j);
            largest = std::max(largest, std::abs(image.GetPixel(i, j) - image.GetPixel(mi, mj)));
        }
    }
    return largest;
}

const auto MirrorLeftRight = [](int i, int j) { return std::make_pair(Side - 1 - i, j); };
const auto MirrorTopBottom = [](int i, int j) { return std::make_pair(i, Side - 1 - j); };
const auto Rotate90 = [](int i, int j) { return std::make_pair(j, Side - 1 - i); };

// A table whose beam narrows from plane to plane: plane h has the Gaussian width 8 + 0.1 h degrees.
IesTableRecord VaryingTable(const std::vector<float>& horizontal)
{
    IesTableRecord r{1, {}, horizontal, {}};
    for (int v = 0; v <= 60; v += 5)
        r.vertical.push_back(static_cast<float>(v));
    for (float h : horizontal)
    {
        const float sigma = 8.0f + 0.1f * h;
        for (float v : r.vertical)
            r.samples.push_back(std::exp(-v * v / (2 * sigma * sigma)));
    }
    return r;
}

// Every plane alike, intensity 1 up to 90 degrees.
const IesTableRecord FlatTable{1, {0, 90}, {0}, {1, 1}};

// The stored square roots hold the intensity to within one step of 255: the mean must lie between the means of
// the squares of the pixel values and of the values one step up.
void ExpectMeanMatchesPixels(const PhotometricDataImage& image)
{
    double low = 0, high = 0;
    for (std::uint8_t p : Pixels(image))
    {
        low += (p / 255.0) * (p / 255.0);
        const double up = std::min(1.0, (p + 1) / 255.0);
        high += up * up;
    }
    low /= PhotometricDataImage::PixelCount;
    high /= PhotometricDataImage::PixelCount;
    EXPECT_GE(image.GetMeanIntensity(), low - 1e-6);
    EXPECT_LE(image.GetMeanIntensity(), high + 1e-6);
}

// Expected keys from PhotometricKeys.py beside this file.
TEST(PhotometricDataImageTest, KeysAreTheNameBasedIdentifiersTheKeyScriptMakes)
{
    struct ApertureCase
    {
        std::int32_t type;
        float aspect;
        bool outer;
        const char* key;
    };
    const ApertureCase apertures[] = {
        {0, 1.0f, false, "78abac1c-102c-5a20-af40-d9ba7868be30"},
        {0, 1.0f, true, "bd93b1db-c388-5248-990e-7e119f112f74"},
        {1, 1.0f, false, "9118b21c-bd09-5c3e-aa2d-cee7a722bcd2"},
        {4, 2.0f, false, "5e1ac7da-08d8-508d-b625-eecf43dc0b3f"},
        {7, 0.5f, true, "d8a94f18-714d-5a5c-85d9-4be4eb2ce107"},
        {13, 1.0f, false, "4472e545-3a17-52db-93fe-3e4d937fbc4a"},
        {-1, 1.0f, false, "b8b30b49-f037-57f2-afef-428a6f9c98bd"},
    };
    for (const ApertureCase& c : apertures)
    {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(KeyText(PhotometricDataImage::MakeApertureKey(c.type, c.aspect, c.outer)), c.key);
        // An image made for the request carries the same key.
        EXPECT_EQ(KeyText(PhotometricDataImage::CreateForAperture(c.type, c.aspect, c.outer)->GetKey()), c.key);
    }

    const IesTableRecord small{1, {0, 10, 20}, {0, 90}, {1, 0.5f, 0, 1, 0.4f, 0}};
    IesTableRecord smallType2 = small;
    smallType2.photometricType = 2;
    struct TableCase
    {
        const IesTableRecord* table;
        float a, b;
        std::int32_t kind;
        const char* key;
    };
    const TableCase tables[] = {
        {&small, 20.0f, 40.0f, 0, "c712805e-43e3-5b50-84e9-99d60bdc445d"},
        {&small, 20.0f, 40.0f, 3, "15f89505-23ba-5939-b96c-a6fbdb9ccab9"},
        // The photometric type enters the hash and so the key.
        {&smallType2, 20.0f, 40.0f, 0, "2154aff1-5647-548d-9306-1e22fb11d866"},
        {&small, 25.5f, 51.0f, 1, "0ce4e15a-59c8-59e4-b806-86e066af000d"},
    };
    for (const TableCase& c : tables)
    {
        SCOPED_TRACE(c.key);
        const Ref<Model::Base::IesData> table = Table(*c.table);
        EXPECT_EQ(KeyText(PhotometricDataImage::MakeIesKey(*table, c.a, c.b, c.kind)), c.key);
        EXPECT_EQ(KeyText(PhotometricDataImage::CreateForIesData(*table, c.a, c.b, c.kind)->GetKey()), c.key);
    }
}

TEST(PhotometricDataImageTest, ProfilesInterpolateLinearlyBetweenTheirEntries)
{
    std::vector<float> profile(PhotometricDataImage::ProfileLength);
    for (std::size_t k = 0; k < profile.size(); ++k)
        profile[k] = static_cast<float>(k % 2 == 0 ? 1.0 : 0.0); // 1, 0, 1, 0 ... 0
    struct Case
    {
        float x;
        float expected;
    };
    const Case cases[] = {
        {0.0f, 1.0f},       {1.0f / 79, 0.0f}, {0.5f / 79, 0.5f}, {0.25f / 79, 0.75f}, {2.0f / 79, 1.0f},
        {78.5f / 79, 0.5f}, {1.0f, 0.0f},      {-0.5f, 1.0f},     {1.5f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(PhotometricDataImage::InterpolateProfile(profile.data(), c.x), c.expected, 2e-5);
    }
}

TEST(PhotometricDataImageTest, TheBuiltInProfilesHaveTheirTellingValues)
{
    struct Case
    {
        std::vector<std::int32_t> types;
        float first, peak;
        std::uint32_t peakAt, firstBelowHalf;
        float belowHalf, p20, p40, p60, p79;
    };
    const Case cases[] = {
        {{0}, 1, 1, 0, 58, 0.499676f, 0.89346f, 0.721697f, 0.469677f, 0.109766f},
        {{2}, 0.629573f, 0.99059f, 37, 47, 0.479317f, 0.681921f, 0.846564f, 0.0731145f, 0.006425f},
        {{3, 10}, 0.994766f, 1, 2, 28, 0.48255f, 0.742128f, 0.237821f, 0.0635337f, 0.0202797f},
        {{4}, 0.997895f, 0.997895f, 0, 29, 0.476389f, 0.703269f, 0.236529f, 0.0661637f, 0.0349263f},
        {{7, 8, 9, 12}, 0.999615f, 0.999996f, 4, 33, 0.495721f, 0.861907f, 0.337848f, 0.0823663f, 0.0241999f},
        {{11}, 1, 1, 0, 13, 0.491181f, 0.378141f, 0.100727f, 0.028369f, 0.008941f},
    };
    const float tolerance = 1e-6f;
    for (const Case& c : cases)
    {
        for (std::int32_t type : c.types)
        {
            SCOPED_TRACE(type);
            const float* p = PhotometricDataImage::GetApertureProfile(type);
            ASSERT_NE(p, nullptr);
            const float* end = p + PhotometricDataImage::ProfileLength;
            EXPECT_NEAR(p[0], c.first, tolerance);
            const float* top = std::max_element(p, end);
            EXPECT_NEAR(*top, c.peak, tolerance);
            EXPECT_EQ(static_cast<std::uint32_t>(top - p), c.peakAt);
            const float* below = std::find_if(p, end, [](float v) { return v < 0.5f; });
            EXPECT_EQ(static_cast<std::uint32_t>(below - p), c.firstBelowHalf);
            EXPECT_NEAR(*below, c.belowHalf, tolerance);
            EXPECT_NEAR(p[20], c.p20, tolerance);
            EXPECT_NEAR(p[40], c.p40, tolerance);
            EXPECT_NEAR(p[60], c.p60, tolerance);
            EXPECT_NEAR(p[79], c.p79, tolerance);
            EXPECT_TRUE(std::all_of(p, end, [](float v) { return v > 0 && v <= 1; }));
        }
    }
    for (std::int32_t type : {1, 5, 6, 13, -1})
        EXPECT_EQ(PhotometricDataImage::GetApertureProfile(type), nullptr) << type;
}

TEST(PhotometricDataImageTest, TheBuiltInFootprintsHaveTheirRangesAndPeaks)
{
    constexpr int n = PhotometricDataImage::FootprintSide;
    struct Case
    {
        std::int32_t type;
        int top, bottom, left, right; // the rows and columns of the values above 0.1
        float peak;
        int peakRow, peakColumn; // of the first peak in row order
    };
    const Case cases[] = {{5, 7, 32, 10, 29, 0.980683f, 19, 18}, {6, 6, 22, 11, 32, 0.973632f, 14, 21}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        const float* f = PhotometricDataImage::GetApertureFootprint(c.type);
        ASSERT_NE(f, nullptr);
        int top = n, bottom = -1, left = n, right = -1;
        for (int r = 0; r < n; ++r)
        {
            for (int col = 0; col < n; ++col)
            {
                if (f[r * n + col] > 0.1f)
                {
                    top = std::min(top, r);
                    bottom = std::max(bottom, r);
                    left = std::min(left, col);
                    right = std::max(right, col);
                }
            }
        }
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(bottom, c.bottom);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
        const float* peak = std::max_element(f, f + n * n);
        EXPECT_NEAR(*peak, c.peak, 1e-6f);
        EXPECT_EQ(peak - f, c.peakRow * n + c.peakColumn);
    }

    // Type 5: symmetric about both centre lines, above 0.5 exactly in the centred square of rows and columns 14
    // to 25, nowhere below 0.00092035.
    const float* f5 = PhotometricDataImage::GetApertureFootprint(5);
    for (int r = 0; r < n; ++r)
    {
        for (int col = 0; col < n; ++col)
        {
            const float v = f5[r * n + col];
            ASSERT_EQ(v, f5[(n - 1 - r) * n + col]) << r << ", " << col;
            ASSERT_EQ(v, f5[r * n + (n - 1 - col)]) << r << ", " << col;
            ASSERT_EQ(v > 0.5f, r >= 14 && r <= 25 && col >= 14 && col <= 25) << r << ", " << col;
        }
    }
    EXPECT_NEAR(*std::min_element(f5, f5 + n * n), 0.00092035f, 1e-9f);

    // Type 6: a weak tail below 0.05 from row 23 down, its smallest values (about 0.001) at the corners.
    const float* f6 = PhotometricDataImage::GetApertureFootprint(6);
    EXPECT_TRUE(std::all_of(f6 + 23 * n, f6 + n * n, [](float v) { return v < 0.05f; }));
    const float* least = std::min_element(f6, f6 + n * n);
    const std::vector<const float*> corners{f6, f6 + n - 1, f6 + (n - 1) * n, f6 + n * n - 1};
    EXPECT_NE(std::find(corners.begin(), corners.end(), least), corners.end());
    for (const float* corner : corners)
        EXPECT_NEAR(*corner, 0.001f, 0.0008f);

    for (std::int32_t type : {0, 1, 4, 7, 13})
        EXPECT_EQ(PhotometricDataImage::GetApertureFootprint(type), nullptr) << type;
}

TEST(PhotometricDataImageTest, TypeOneIsWhiteAndUnknownTypesAreBlack)
{
    struct Case
    {
        std::int32_t type;
        std::uint8_t pixel;
        float mean;
    };
    const Case cases[] = {{1, 255, 1.0f}, {13, 0, 0.0f}, {-1, 0, 0.0f}, {100, 0, 0.0f}};
    for (const Case& c : cases)
    {
        for (bool outer : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "type " << c.type << " outer " << outer);
            const Image image = PhotometricDataImage::CreateForAperture(c.type, 1.0f, outer);
            ASSERT_TRUE(image);
            EXPECT_EQ(image->GetSize(), 128u);
            const std::vector<std::uint8_t> pixels = Pixels(*image);
            EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [&](std::uint8_t p) { return p == c.pixel; }));
            EXPECT_FLOAT_EQ(image->GetMeanIntensity(), c.mean);
        }
    }
}

TEST(PhotometricDataImageTest, ProfileImagesFollowTheirProfileAndFadeAtTheEdge)
{
    // Along the middle row, pixel (i, 63) lies at radius r = 2 √((i/127 - 0.5)² + (63/127 - 0.5)²).
    auto radius = [](int i) {
        const double u = i / 127.0 - 0.5, v = 63 / 127.0 - 0.5;
        return 2 * std::sqrt(u * u + v * v);
    };
    struct Case
    {
        std::int32_t type;
        double r0, k1, k2; // the outer form: profile radius and tail constants
    };
    const Case cases[] = {
        {2, 0.832549393, 0.00642500212, 0.00142500224},  {3, 0.565891445, 0.0202796906, 0.0152796907},
        {9, 0.717647076, 0.0241999291, 0.0191999301},    {10, 0.565891445, 0.0202796906, 0.0152796907},
        {11, 0.902439058, 0.00894100405, 0.00394100416}, {12, 0.717647076, 0.0241999291, 0.0191999301}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        const float* profile = PhotometricDataImage::GetApertureProfile(c.type);
        const Image field = PhotometricDataImage::CreateForAperture(c.type, 1.0f, false);
        const Image outer = PhotometricDataImage::CreateForAperture(c.type, 1.0f, true);
        ASSERT_TRUE(field && outer);
        for (int i = 0; i <= 63; ++i)
        {
            const double r = radius(i);
            if (r < 0.7)
            {
                // Well inside the edge the field form is the profile at r.
                const double f = PhotometricDataImage::InterpolateProfile(profile, static_cast<float>(r));
                EXPECT_NEAR(field->GetPixel(i, 63), 255 * std::sqrt(f), 1.01) << i;
            }
            // The outer form squeezes the profile inside R0 and falls to 0 at the edge along the tail.
            double o = 0;
            if (r < c.r0)
                o = PhotometricDataImage::InterpolateProfile(profile, static_cast<float>(r / c.r0));
            else if (r < 1)
            {
                const double w = (r - c.r0) / (1 - c.r0);
                o = (1 - w) * (1 - w) * (c.k1 - w * c.k2);
            }
            EXPECT_NEAR(outer->GetPixel(i, 63), 255 * std::sqrt(o), 1.01) << i;
        }
        // Both forms are dark at the edge of the inscribed circle and beyond.
        EXPECT_EQ(field->GetPixel(0, 63), 0);
        EXPECT_EQ(outer->GetPixel(0, 63), 0);
        EXPECT_EQ(field->GetPixel(0, 0), 0);
        EXPECT_EQ(outer->GetPixel(127, 127), 0);
        EXPECT_NE(Pixels(*field), Pixels(*outer));
        // The outer tail starts where the profile ends, so it continues the squeezed profile without a step.
        int largestStep = 0;
        for (int i = 1; i < Side; ++i)
            largestStep = std::max(largestStep, std::abs(outer->GetPixel(i, 63) - outer->GetPixel(i - 1, 63)));
        EXPECT_LT(largestStep, 40);
        ExpectMeanMatchesPixels(*field);
        ExpectMeanMatchesPixels(*outer);
    }
}

TEST(PhotometricDataImageTest, TheAspectShapesTypesFourSevenAndEightOnly)
{
    // Width of the lit part (above a quarter of the peak pixel) of the middle row and the middle column.
    auto extent = [](const PhotometricDataImage& image, bool row) {
        int count = 0;
        for (int k = 0; k < Side; ++k)
            count += (row ? image.GetPixel(k, 63) : image.GetPixel(63, k)) > 127 ? 1 : 0;
        return count;
    };
    for (std::int32_t type : {4, 7, 8})
    {
        SCOPED_TRACE(type);
        const Image round = PhotometricDataImage::CreateForAperture(type, 1.0f, false);
        const Image wide = PhotometricDataImage::CreateForAperture(type, 2.0f, false);
        const Image tall = PhotometricDataImage::CreateForAperture(type, 0.5f, true);
        // Aspect 2: the horizontal axis twice the vertical one, the longer spanning the image.
        EXPECT_NEAR(extent(*wide, true), extent(*round, true), 1);
        EXPECT_NEAR(static_cast<double>(extent(*wide, true)) / extent(*wide, false), 2.0, 0.1);
        // The coordinates i / 127 are not exactly mirrored in single precision: a step of one at most.
        EXPECT_LE(Asymmetry(*wide, MirrorLeftRight), 1);
        EXPECT_LE(Asymmetry(*wide, MirrorTopBottom), 1);
        const Image tallField = PhotometricDataImage::CreateForAperture(type, 0.5f, false);
        EXPECT_NEAR(extent(*tallField, false), extent(*round, false), 1);
        EXPECT_NEAR(static_cast<double>(extent(*tallField, false)) / extent(*tallField, true), 2.0, 0.1);
        EXPECT_NE(Pixels(*tall), Pixels(*PhotometricDataImage::CreateForAperture(type, 1.0f, true)));
    }
    for (std::int32_t type : {0, 2, 3, 5, 6, 9, 11, 12})
    {
        SCOPED_TRACE(type);
        const Image plain = PhotometricDataImage::CreateForAperture(type, 1.0f, false);
        const Image stretched = PhotometricDataImage::CreateForAperture(type, 2.0f, false);
        EXPECT_EQ(Pixels(*plain), Pixels(*stretched));
        EXPECT_FALSE(plain->GetKey() == stretched->GetKey());
    }
}

TEST(PhotometricDataImageTest, FootprintImagesSampleTheirFootprintBilinearly)
{
    constexpr int n = PhotometricDataImage::FootprintSide;
    for (std::int32_t type : {5, 6})
    {
        SCOPED_TRACE(type);
        const float* f = PhotometricDataImage::GetApertureFootprint(type);
        const Image image = PhotometricDataImage::CreateForAperture(type, 1.0f, false);
        // Pixels (70, 60) and (30, 45) lie inside both edge masks: the blend of the four footprint values around
        // (39 i / 127, 39 j / 127).
        for (auto [i, j] : {std::pair{70, 60}, std::pair{30, 45}, std::pair{63, 63}})
        {
            const double x = (n - 1) * i / 127.0, y = (n - 1) * j / 127.0;
            const int c0 = static_cast<int>(x), r0 = static_cast<int>(y);
            const double fx = x - c0, fy = y - r0;
            const double value = (f[r0 * n + c0] * (1 - fx) + f[r0 * n + c0 + 1] * fx) * (1 - fy) +
                                 (f[(r0 + 1) * n + c0] * (1 - fx) + f[(r0 + 1) * n + c0 + 1] * fx) * fy;
            EXPECT_NEAR(image->GetPixel(i, j), 255 * std::sqrt(value), 1.01) << i << ", " << j;
        }
        // The top and bottom fifths and the outer twentieths at the sides fade out.
        EXPECT_EQ(image->GetPixel(63, 0), 0);
        EXPECT_EQ(image->GetPixel(0, 63), 0);
        EXPECT_LT(image->GetPixel(63, 5), image->GetPixel(63, 20));
        EXPECT_EQ(Pixels(*image), Pixels(*PhotometricDataImage::CreateForAperture(type, 1.0f, true)));
        ExpectMeanMatchesPixels(*image);
    }
    const Image five = PhotometricDataImage::CreateForAperture(5, 1.0f, false);
    EXPECT_LE(Asymmetry(*five, MirrorLeftRight), 1);
    EXPECT_LE(Asymmetry(*five, MirrorTopBottom), 1);
    // Type 6 throws its light into the upper half.
    const Image six = PhotometricDataImage::CreateForAperture(6, 1.0f, false);
    long upper = 0, lower = 0;
    for (int j = 0; j < Side; ++j)
        for (int i = 0; i < Side; ++i)
            (j < Side / 2 ? upper : lower) += six->GetPixel(i, j);
    EXPECT_GT(upper, 2 * lower);
}

TEST(PhotometricDataImageTest, IntensitiesAreStoredAsSquareRoots)
{
    // A quarter of the peak from 1 degree out: every pixel away from the centre holds 0.25, stored as 127.
    const Ref<Model::Base::IesData> table = Table({1, {0, 1, 89}, {0}, {1, 0.25f, 0.25f}});
    const Image image = PhotometricDataImage::CreateForIesData(*table, 30, 60, 0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetPixel(0, 0), 127);
    EXPECT_EQ(image->GetPixel(10, 100), 127);
    EXPECT_GT(image->GetPixel(63, 63), 127);
    EXPECT_NEAR(image->GetMeanIntensity(), 0.25, 0.002);
    ExpectMeanMatchesPixels(*image);
}

TEST(PhotometricDataImageTest, TableImagesFoldByTheTablesSymmetry)
{
    struct Case
    {
        const char* what;
        std::vector<float> horizontal;
        bool leftRight, topBottom, rotation;
    };
    const Case cases[] = {
        {"0 to 90: four-fold", {0, 30, 60, 90}, true, true, false},
        {"0 to 180: mirrored left to right", {0, 45, 90, 135, 180}, true, false, false},
        {"a single plane 0: round", {0}, true, true, true},
        {"the whole circle: no folding", {0, 90, 180, 270, 360}, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Image image = PhotometricDataImage::CreateForIesData(*Table(VaryingTable(c.horizontal)), 20, 40, 0);
        ASSERT_TRUE(image);
        // The pixel coordinates (i - 63.5) / 63.5 mirror exactly, so folded images are exactly symmetric.
        EXPECT_EQ(Asymmetry(*image, MirrorLeftRight) == 0, c.leftRight);
        EXPECT_EQ(Asymmetry(*image, MirrorTopBottom) == 0, c.topBottom);
        EXPECT_EQ(Asymmetry(*image, Rotate90) == 0, c.rotation);
        EXPECT_GE(image->GetPixel(63, 63), 250); // next to the axis, where every table peaks
        ExpectMeanMatchesPixels(*image);
    }
}

TEST(PhotometricDataImageTest, HorizontalAnglesRunFromTheTopToTheLeft)
{
    // Planes of constant intensity: 0 at the top, 90 to the left, 180 at the bottom, 270 to the right.
    const Ref<Model::Base::IesData> table =
        Table({1, {0, 90}, {0, 90, 180, 270, 360}, {0.09f, 0.09f, 1, 1, 0.36f, 0.36f, 0.64f, 0.64f, 0.09f, 0.09f}});
    const Image image = PhotometricDataImage::CreateForIesData(*table, 30, 60, 0);
    EXPECT_NEAR(image->GetPixel(63, 0), 0.3 * 255, 2);   // top
    EXPECT_NEAR(image->GetPixel(0, 64), 255, 2);         // left
    EXPECT_NEAR(image->GetPixel(64, 127), 0.6 * 255, 2); // bottom
    EXPECT_NEAR(image->GetPixel(127, 63), 0.8 * 255, 2); // right

    // Folding needs a first angle of exactly 0: planes 1 to 90 light only the upper left quarter.
    const Image unfolded =
        PhotometricDataImage::CreateForIesData(*Table({1, {0, 90}, {1, 90}, {1, 1, 1, 1}}), 30, 60, 0);
    EXPECT_EQ(unfolded->GetPixel(20, 20), 255);
    EXPECT_EQ(unfolded->GetPixel(107, 20), 0);
    EXPECT_EQ(unfolded->GetPixel(20, 107), 0);
    // A last angle other than 90 or 180 folds nothing either: planes 0 to 60 leave the bottom half dark.
    const Image partial =
        PhotometricDataImage::CreateForIesData(*Table({1, {0, 90}, {0, 60}, {1, 1, 1, 1}}), 30, 60, 0);
    EXPECT_EQ(partial->GetPixel(50, 10), 255);
    EXPECT_EQ(partial->GetPixel(50, 117), 0);
}

TEST(PhotometricDataImageTest, ATableMeasuredShortOfTheImageAngleLeavesTheRestBlack)
{
    // Measured to 20 degrees, drawn out to 30: the middle row is lit to θ = 20°, i.e. r = tan 20° / tan 30°.
    const Ref<Model::Base::IesData> table = Table({1, {0, 10, 20}, {0}, {1, 1, 1}});
    const Image image = PhotometricDataImage::CreateForIesData(*table, 40, 60, 0);
    const double edge = std::tan(20 * M_PI / 180) / std::tan(30 * M_PI / 180);
    for (int i = 0; i < Side; ++i)
    {
        const double r = std::hypot((i - 63.5) / 63.5, 0.5 / 63.5);
        if (std::fabs(r - edge) < 0.02)
            continue;
        EXPECT_EQ(image->GetPixel(i, 63), r < edge ? 255 : 0) << i;
    }
    EXPECT_EQ(image->GetPixel(0, 0), 0);
}

TEST(PhotometricDataImageTest, FalloffKindsShapeTheEdgeAndKindThreeRisesInTheCorners)
{
    const Ref<Model::Base::IesData> table = Table(FlatTable);
    // Pixel (12, 63) lies at θ = 25.1° for an image angle of 60 degrees; a corner at 39.2°.
    const Image none = PhotometricDataImage::CreateForIesData(*table, 30, 60, 0);
    const Image soft = PhotometricDataImage::CreateForIesData(*table, 30, 60, 1);
    const Image wide = PhotometricDataImage::CreateForIesData(*table, 30, 60, 2);
    const Image field = PhotometricDataImage::CreateForIesData(*table, 30, 60, 3);
    const Image other = PhotometricDataImage::CreateForIesData(*table, 30, 60, 7);
    for (const Image& image : {none, soft, wide, field, other})
    {
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetPixel(63, 63), 255);
        ExpectMeanMatchesPixels(*image);
    }
    EXPECT_EQ(none->GetPixel(0, 0), 255);
    EXPECT_EQ(Pixels(*other), Pixels(*none));
    // Kind 1 fades over the last 2 % of the half angle (from 29.4°), kind 2 over the last 30 % (from 21°).
    EXPECT_EQ(soft->GetPixel(12, 63), 255);
    EXPECT_NEAR(wide->GetPixel(12, 63), 255 * std::sqrt(1 - (25.1 - 21) / 9), 3);
    EXPECT_EQ(soft->GetPixel(0, 0), 0);
    EXPECT_EQ(wide->GetPixel(0, 0), 0);
    // Kind 3 falls as the square from the half field angle (15°) to 0 at the half image angle (30°)...
    EXPECT_NEAR(field->GetPixel(12, 63), 255 * (1 - (25.1 - 15) / 15), 3);
    // ... and, not clamped, rises again beyond it: along the diagonal it reaches 0 near r = 1 and grows to the
    // corner, where (1 - (39.2 - 15) / 15)² = 0.376.
    int least = 255, leastAt = -1;
    for (int k = 0; k < 64; ++k)
    {
        if (field->GetPixel(k, k) < least)
        {
            least = field->GetPixel(k, k);
            leastAt = k;
        }
    }
    EXPECT_LE(least, 12);
    EXPECT_NEAR(leastAt, 63.5 - 63.5 / std::sqrt(2.0), 2);
    EXPECT_NEAR(field->GetPixel(0, 0), 255 * std::sqrt(0.376), 4);
    for (int k = 1; k < leastAt; ++k)
        EXPECT_GE(field->GetPixel(k - 1, k - 1), field->GetPixel(k, k)) << k;
}

TEST(PhotometricDataImageTest, AFalloffRisingAboveOneSaturatesInsteadOfWrapping)
{
    // Field 9, image 10 degrees: in the corners (θ = 7°) the factor is (1 - (7 - 4.5) / 0.5)² = 16.
    const Image image = PhotometricDataImage::CreateForIesData(*Table(FlatTable), 9, 10, 3);
    EXPECT_EQ(image->GetPixel(0, 0), 255);
    EXPECT_EQ(image->GetPixel(127, 0), 255);
    EXPECT_LE(image->GetMeanIntensity(), 1.0f);
    ExpectMeanMatchesPixels(*image);
    // Equal field and image angles divide by zero beyond the image angle; the corners still hold 0 to 255.
    const Image equal = PhotometricDataImage::CreateForIesData(*Table(FlatTable), 20, 20, 3);
    EXPECT_EQ(equal->GetPixel(63, 63), 255);
    ExpectMeanMatchesPixels(*equal);
}

TEST(PhotometricDataImageTest, ATableWithoutPositiveSamplesGivesABlackImage)
{
    for (const IesTableRecord& record : {IesTableRecord{1, {0, 90}, {0}, {0, 0}},
                                         IesTableRecord{1, {0, 90}, {0}, {-1, -2}}, IesTableRecord{1, {}, {}, {}}})
    {
        for (std::int32_t kind : {0, 1, 2, 3})
        {
            const Image image = PhotometricDataImage::CreateForIesData(*Table(record), 20, 40, kind);
            ASSERT_TRUE(image);
            const std::vector<std::uint8_t> pixels = Pixels(*image);
            EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t p) { return p == 0; }));
            EXPECT_EQ(image->GetMeanIntensity(), 0.0f);
        }
    }
}

TEST(PhotometricDataImageCacheTest, EqualRequestsShareOneImage)
{
    Ref<PhotometricDataImageCache> cache(new PhotometricDataImageCache());
    const Image first = cache->GetApertureImage(3, 1.0f, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(cache->GetApertureImage(3, 1.0f, false).Get(), first.Get());
    EXPECT_EQ(cache->GetCount(), 1u);
    // Another aspect is another request, even where the aspect does not shape the image.
    EXPECT_NE(cache->GetApertureImage(3, 2.0f, false).Get(), first.Get());
    EXPECT_EQ(cache->GetCount(), 2u);

    // The outer form is its own image with its own key, even where the pixels are the same.
    for (std::int32_t type : {0, 1, 5, 6})
    {
        SCOPED_TRACE(type);
        const Image field = cache->GetApertureImage(type, 1.0f, false);
        const Image outer = cache->GetApertureImage(type, 1.0f, true);
        ASSERT_TRUE(field && outer);
        EXPECT_NE(field.Get(), outer.Get());
        EXPECT_FALSE(field->GetKey() == outer->GetKey());
        EXPECT_EQ(Pixels(*field), Pixels(*outer));
        EXPECT_EQ(cache->GetApertureImage(type, 1.0f, true).Get(), outer.Get());
    }

    // Tables are told apart by their content: two equal tables share their images.
    const std::uint32_t count = cache->GetCount();
    const IesTableRecord record = VaryingTable({0, 90});
    const Ref<Model::Base::IesData> table = Table(record);
    const Ref<Model::Base::IesData> same = Table(record);
    const Image image = cache->GetIesImage(table.Get(), 20, 40, 3);
    ASSERT_TRUE(image);
    EXPECT_EQ(cache->GetIesImage(same.Get(), 20, 40, 3).Get(), image.Get());
    for (const auto& [a, b, kind] :
         {std::tuple{21.0f, 40.0f, 3}, std::tuple{20.0f, 41.0f, 3}, std::tuple{20.0f, 40.0f, 2}})
        EXPECT_NE(cache->GetIesImage(table.Get(), a, b, kind).Get(), image.Get());
    EXPECT_EQ(cache->GetCount(), count + 4);
}

TEST(PhotometricDataImageCacheTest, AFailedRequestAddsNothingAndImagesOutliveTheCache)
{
    Ref<PhotometricDataImageCache> cache(new PhotometricDataImageCache());
    EXPECT_FALSE(cache->GetIesImage(nullptr, 20, 40, 0));
    EXPECT_EQ(cache->GetCount(), 0u);
    const Image image = cache->GetApertureImage(2, 1.0f, true);
    EXPECT_EQ(image->ReferenceCount(), 2u); // ours and the cache's
    cache.Reset();
    EXPECT_EQ(image->ReferenceCount(), 1u);
    EXPECT_EQ(Pixels(*image), Pixels(*PhotometricDataImage::CreateForAperture(2, 1.0f, true)));
}

TEST(PhotometricDataImageCacheTest, EveryProjectHasACacheOfItsOwnThatItsNodesReach)
{
    std::unique_ptr<Model::Base::Project> project = Model::Base::Project::Create(nullptr);
    std::unique_ptr<Model::Base::Project> other = Model::Base::Project::Create(nullptr);
    ASSERT_TRUE(project && other);
    PhotometricDataImageCache* cache = project->GetPhotometricDataImageCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->GetCount(), 0u);
    EXPECT_NE(other->GetPhotometricDataImageCache(), cache);
    Model::Base::Layer layer(project.get());
    EXPECT_EQ(Model::Base::ProjectServices::Of(&layer)->GetPhotometricDataImageCache(), cache);
    // The project's own reference keeps it while images are asked of it.
    const Image image = cache->GetApertureImage(4, 2.0f, false);
    EXPECT_EQ(cache->ReferenceCount(), 1u);
    EXPECT_EQ(project->GetPhotometricDataImageCache()->GetApertureImage(4, 2.0f, false).Get(), image.Get());
}

} // namespace
