/*
 * Checks how UpdateFieldProfiles turns the declared angles, flux and optional photometric tables
 * of a minimum and a maximum field into two field profiles. The tests build optics through the
 * fixture, pass an aperture type and compare the resulting numbers and image keys. Without tables
 * the built-in factors of the aperture type apply; with two tables each end uses its own; with a
 * single table it serves both ends, shared as it is for a fixed beam or stretched for a zooming
 * one. Images come from the project's cache, so optics outside a project fall back to the built-in
 * numbers.
 */
#include "Model/Base/Library/FieldProfile.h"

#include "Model/Base/Library/LightingFixtureOptics.h"
#include "Model/Base/Library/PhotometricDataImage.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/PhotometricTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace
{

using Core::Types::Ref;
using Model::Base::FieldProfile;
using Model::Base::IesData;
using Model::Base::LightingFixtureOptics;
using Model::Base::PhotometricDataImage;
using Model::Base::Project;
using PhotometricTesting::Table;
using TestFiles::IesTableRecord;

// One plane, falling to 10 % between 12 and 13 degrees off the axis and to nothing between 13 and 17: a 10 %
// field angle of 25 degrees and an edge angle (below 0.4 %) of 30.
const IesTableRecord Stretched{1, {0, 12, 13, 17}, {0}, {1, 0.5f, 0.05f, 0}};
// Peak 2. Below 0.4 % of the peak from the third angle on (a field of 5 + 10 = 15 degrees), below 0.1 % only at
// the last (an outer field of 40 + 60 = 100 degrees).
const IesTableRecord LongTail{1, {0, 5, 10, 40, 60}, {0}, {2, 1, 0.006f, 0.005f, 0}};
// Below 10 % at the axis already: its field angles are all 0.
const IesTableRecord Hollow{1, {0, 10}, {0}, {0.05f, 1}};

// One end of the zoom range. An empty table means that the end has only its declared angles and
// flux.
struct End
{
    float horizontal, vertical, lumen;
    std::optional<IesTableRecord> table;
};

class FieldProfileTest : public ::testing::Test
{
protected:
    // Builds optics from two ends. Passing false for inProject leaves them without a project and
    // so without an image cache. A table is set only for an end that has one, which is what
    // selects the path taken in UpdateFieldProfiles.
    std::unique_ptr<LightingFixtureOptics> Optics(const End& minimum, const End& maximum, bool inProject = true)
    {
        auto optics = std::make_unique<LightingFixtureOptics>(inProject ? project.get() : nullptr);
        optics->MinFieldHorizontalAngle = minimum.horizontal;
        optics->MinFieldVerticalAngle = minimum.vertical;
        optics->MinFieldLumen = minimum.lumen;
        optics->MaxFieldHorizontalAngle = maximum.horizontal;
        optics->MaxFieldVerticalAngle = maximum.vertical;
        optics->MaxFieldLumen = maximum.lumen;
        if (minimum.table)
            optics->MinFieldIesData = Table(*minimum.table);
        if (maximum.table)
            optics->MaxFieldIesData = Table(*maximum.table);
        return optics;
    }

    static void ExpectNumbers(const FieldProfile& p, float angle, float lumen, float edge, float outerAngle,
                              float outerEdge)
    {
        EXPECT_FLOAT_EQ(p.Angle, angle);
        EXPECT_FLOAT_EQ(p.Lumen, lumen);
        EXPECT_FLOAT_EQ(p.EdgeLevel, edge);
        EXPECT_FLOAT_EQ(p.OuterAngle, outerAngle);
        EXPECT_FLOAT_EQ(p.OuterEdgeLevel, outerEdge);
    }

    static void ExpectApertureImages(const FieldProfile& p, std::int32_t type, float aspect)
    {
        // A failed ASSERT returns from this helper only; the calling test carries on with its next
        // check.
        ASSERT_TRUE(p.Image);
        ASSERT_TRUE(p.OuterImage);
        EXPECT_TRUE(p.Image->GetKey() == PhotometricDataImage::MakeApertureKey(type, aspect, false));
        EXPECT_TRUE(p.OuterImage->GetKey() == PhotometricDataImage::MakeApertureKey(type, aspect, true));
    }

    // Compares both images with the keys they should have been requested under. The field image is
    // keyed with the field angle twice and the given falloff kind. The outer image is keyed with
    // the field and outer angles and has the same falloff whatever the kind, so the kind expected
    // by a test concerns the field image alone.
    static void ExpectTableImages(const FieldProfile& p, const IesData& table, std::int32_t kind)
    {
        ASSERT_TRUE(p.Image);
        ASSERT_TRUE(p.OuterImage);
        EXPECT_TRUE(p.Image->GetKey() == PhotometricDataImage::MakeIesKey(table, p.Angle, p.Angle, kind));
        EXPECT_TRUE(p.OuterImage->GetKey() ==
                    PhotometricDataImage::MakeIesKey(table, p.Angle, p.OuterAngle, PhotometricDataImage::FieldFalloff));
    }

    // Made anew for each test and destroyed after the test body, so it outlives the optics the
    // body creates and starts with no images from other tests.
    std::unique_ptr<Project> project = Project::Create(nullptr);
};

TEST_F(FieldProfileTest, BuiltInProfilesWidenTheDeclaredAngleByTheApertureType)
{
    struct Case
    {
        std::int32_t type;
        float averageMin, averageMax;
        float angleMin, angleMax;    // the declared averages widened and capped
        float edge, outerFactor, outerEdge;
    };
    // The outer angle is a factor of the widened angle, not of the declared one. For type 2 a
    // declared 10 becomes 11.132076, and the outer angle is 11.132076 x 1.20113, about 13.37. A
    // factor of 1 makes the outer angle equal to the field angle.
    const Case cases[] = {
        {0, 30, 40, 30 * 1.01f, 40 * 1.01f, 0.1f, 1, 0.1f},
        {1, 20, 20, 20, 20, 0.1f, 1, 0.1f},
        {2, 10, 20, 10 * 1.1132076f, 20 * 1.1132076f, 0.02f, 1.20113f, 0.005f},
        {3, 10, 20, 10 * 1.3773584f, 20 * 1.3773584f, 0.02f, 1.7671233f, 0.005f},
        {4, 10, 20, 10 * 1.0769231f, 20 * 1.0769231f, 0.08f, 2.2857144f, 0.02f},
        {5, 10, 20, 10 * 1.1773279f, 20 * 1.1773279f, 0.01f, 1, 0.01f},
        {6, 10, 20, 10 * 1.2455089f, 20 * 1.2455089f, 0.01f, 1, 0.01f},
        {7, 10, 20, 10 * 1.2978723f, 20 * 1.2978723f, 0.025f, 1.3934426f, 0.005f},
        {8, 10, 20, 10 * 1.2978723f, 20 * 1.2978723f, 0.025f, 1.3934426f, 0.005f},
        {9, 10, 20, 10 * 1.2978723f, 20 * 1.2978723f, 0.025f, 1.3934426f, 0.005f},
        {10, 10, 20, 10 * 1.3773584f, 20 * 1.3773584f, 0.02f, 1.7671233f, 0.005f},
        {11, 10, 20, 10 * 1.9473685f, 20 * 1.9473685f, 0.01f, 1.108108f, 0.005f},
        {12, 10, 20, 10 * 1.2978723f, 20 * 1.2978723f, 0.025f, 1.3934426f, 0.005f},
        {21, 10, 20, 10, 20, 0.1f, 1, 0.1f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // Horizontal and vertical angles are equal, so their average is the value itself and no
        // ellipse comes into play.
        auto optics = Optics({c.averageMin, c.averageMin, 500, std::nullopt}, {c.averageMax, c.averageMax, 900, {}});
        FieldProfile minimum, maximum;
        optics->UpdateFieldProfiles(c.type, minimum, maximum);
        ExpectNumbers(minimum, c.angleMin, 500, c.edge, c.angleMin * c.outerFactor, c.outerEdge);
        ExpectNumbers(maximum, c.angleMax, 900, c.edge, c.angleMax * c.outerFactor, c.outerEdge);
        ExpectApertureImages(minimum, c.type, 1.0f);
        // Both ends share the images.
        EXPECT_EQ(minimum.Image, maximum.Image);
        // Sharing works although the angles differ, because an aperture key is made from type,
        // aspect and the outer flag, without the angle.
        EXPECT_EQ(minimum.OuterImage, maximum.OuterImage);
    }
    // A rectangle's field image is lit to its edge.
    auto optics = Optics({20, 20, 500, {}}, {20, 20, 500, {}});
    FieldProfile minimum, maximum;
    optics->UpdateFieldProfiles(1, minimum, maximum);
    ASSERT_TRUE(minimum.Image);
    EXPECT_EQ(minimum.Image->GetPixel(64, 64), 255);
    // A pixel close to the side is as bright as the one at 64, so there is no falloff in between.
    EXPECT_EQ(minimum.Image->GetPixel(1, 64), 255);
}

TEST_F(FieldProfileTest, WideBuiltInAnglesAreCappedAt179Degrees)
{
    // Both ends average 150: (150 + 150) / 2 and (200 + 100) / 2. The second shows that the
    // average is what gets widened and capped, not the larger declared angle.
    auto optics = Optics({150, 150, 100, {}}, {200, 100, 100, {}});
    FieldProfile minimum, maximum;
    optics->UpdateFieldProfiles(3, minimum, maximum);
    // 150 x 1.3773584 and its outer angle are both capped.
    ExpectNumbers(minimum, 179, 100, 0.02f, 179, 0.005f);
    ExpectNumbers(maximum, 179, 100, 0.02f, 179, 0.005f);
    // Type 11 caps the field only: its outer angle is widened from the capped field.
    optics->UpdateFieldProfiles(11, minimum, maximum);
    EXPECT_FLOAT_EQ(minimum.Angle, 179);
    // 150 x 1.9473685 is about 292 and is cut to 179, but the outer angle then becomes about 198,
    // so callers cannot rely on 179 as a limit for it.
    EXPECT_FLOAT_EQ(minimum.OuterAngle, 179 * 1.108108f);
}

TEST_F(FieldProfileTest, ShapedTypesDrawOneEllipseWhenBothEndsAreTheSameBeam)
{
    struct Case
    {
        const char* what;
        std::int32_t type;
        End minimum, maximum;
        bool ellipse;
        float aspect, angleMin, angleMax;
    };
    // An ellipse needs a shaped type, unequal nonzero angles, and two ends equal in both angles
    // and flux. Its aspect is horizontal over vertical, 10 / 20 = 0.5, and its angle is the larger
    // of the two, 20, before widening. When a condition fails the beam is drawn round from the
    // average: 20 by 10 gives 15, and 40 by 20 gives 30.
    const Case cases[] = {
        {"type 4, 20 by 10", 4, {20, 10, 800, {}}, {20, 10, 800, {}}, true, 2, 20 * 1.0769231f, 20 * 1.0769231f},
        {"type 7, 10 by 20", 7, {10, 20, 800, {}}, {10, 20, 800, {}}, true, 0.5f, 20 * 1.2978723f,
         20 * 1.2978723f},
        {"type 8, 30 by 10", 8, {30, 10, 800, {}}, {30, 10, 800, {}}, true, 3, 30 * 1.2978723f, 30 * 1.2978723f},
        {"the flux differs", 4, {20, 10, 800, {}}, {20, 10, 900, {}}, false, 1, 15 * 1.0769231f, 15 * 1.0769231f},
        {"the ends differ", 4, {20, 10, 800, {}}, {40, 20, 800, {}}, false, 1, 15 * 1.0769231f, 30 * 1.0769231f},
        {"round ends", 4, {20, 20, 800, {}}, {20, 20, 800, {}}, false, 1, 20 * 1.0769231f, 20 * 1.0769231f},
        {"not a shaped type", 2, {20, 10, 800, {}}, {20, 10, 800, {}}, false, 1, 15 * 1.1132076f, 15 * 1.1132076f},
        // No vertical angle gives no aspect: drawn round from the average.
        {"no vertical angle", 4, {20, 0, 800, {}}, {20, 0, 800, {}}, false, 1, 10 * 1.0769231f, 10 * 1.0769231f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto optics = Optics(c.minimum, c.maximum);
        FieldProfile minimum, maximum;
        optics->UpdateFieldProfiles(c.type, minimum, maximum);
        // The expected outer values come from the aperture parameters at the expected field angle,
        // so a wrong choice between larger and average angle shows up here too. The factors
        // themselves are pinned by the built-in profile test.
        const auto outer = PhotometricDataImage::GetApertureOuterParameters(c.type, c.angleMin);
        ExpectNumbers(minimum, c.angleMin, 800, outer.EdgeLevel, outer.OuterAngle, outer.OuterEdgeLevel);
        EXPECT_FLOAT_EQ(maximum.Angle, c.angleMax);
        ExpectApertureImages(minimum, c.type, c.aspect);
        ExpectApertureImages(maximum, c.type, c.aspect);
        // Equal flux at both ends is a condition for the ellipse; a round case may have 800 and
        // 900.
        if (c.ellipse)
        {
            EXPECT_FLOAT_EQ(maximum.Lumen, minimum.Lumen);
            EXPECT_FLOAT_EQ(maximum.OuterAngle, minimum.OuterAngle);
        }
    }
}

// With a table at each end, the field angle is the larger of the declared angle and the angle at
// which the table falls to the edge fraction. Each end keeps its own flux and images.
TEST_F(FieldProfileTest, TwoTablesStartFromTheWiderOfTheDeclaredAndTheTablesOwnAngle)
{
    struct Case
    {
        const char* what;
        float declared;
        float angle, outerAngle, outerEdge;
    };
    // Aperture type 1: edge fraction 0.4 %, outer fraction 0.2 %. The outer field of 100 degrees is cut at twice
    // the field, and the edge there is the table's level at half the cut, relative to the peak of 2.
    const Case cases[] = {
        {"the table's own angle is wider", 10, 15, 30, (0.006f - 0.001f * 5 / 30) / 2},
        {"the declared angle is wider", 40, 40, 80, 0.005f / 2},
        {"the outer field fits", 60, 60, 100, 0.002f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto optics = Optics({c.declared, c.declared, 700, LongTail}, {60, 60, 900, LongTail});
        FieldProfile minimum, maximum;
        optics->UpdateFieldProfiles(1, minimum, maximum);
        EXPECT_FLOAT_EQ(minimum.Angle, c.angle);
        EXPECT_FLOAT_EQ(minimum.Lumen, 700);
        EXPECT_FLOAT_EQ(minimum.EdgeLevel, 0.004f);
        EXPECT_FLOAT_EQ(minimum.OuterAngle, c.outerAngle);
        EXPECT_NEAR(minimum.OuterEdgeLevel, c.outerEdge, 1e-7f);
        ExpectTableImages(minimum, *optics->MinFieldIesData, PhotometricDataImage::NoFalloff);
        // The maximum end is the same in every case, so a change at the minimum end must not
        // affect it.
        ExpectNumbers(maximum, 60, 900, 0.004f, 100, 0.002f);
        ExpectTableImages(maximum, *optics->MaxFieldIesData, PhotometricDataImage::NoFalloff);
    }
}

TEST_F(FieldProfileTest, TheApertureTypeChoosesTheFractionsAndFalloffOfTableImages)
{
    struct Case
    {
        std::int32_t type;
        float edge, outer;
        std::int32_t kind;
        float outerAngle; // where the table falls to the outer fraction
    };
    // The outer angles follow from the peak of 2. Fractions of 1 % and 0.5 % mean levels of 0.02
    // and 0.01, which the table crosses between 5 and 10 degrees: 5 + 10 = 15. A fraction of 0.2 %
    // means 0.004, crossed between 40 and 60: 100.
    const Case cases[] = {
        {0, 0.1f, 0.01f, PhotometricDataImage::SoftEdge, 15},
        {11, 0.1f, 0.01f, PhotometricDataImage::SoftEdge, 15},
        {2, 0.02f, 0.005f, PhotometricDataImage::WideSoftEdge, 15},
        {3, 0.02f, 0.005f, PhotometricDataImage::WideSoftEdge, 15},
        {4, 0.02f, 0.005f, PhotometricDataImage::WideSoftEdge, 15},
        {7, 0.02f, 0.005f, PhotometricDataImage::WideSoftEdge, 15},
        {1, 0.004f, 0.002f, PhotometricDataImage::NoFalloff, 100},
        {5, 0.004f, 0.002f, PhotometricDataImage::NoFalloff, 100},
        {21, 0.004f, 0.002f, PhotometricDataImage::NoFalloff, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // The declared 60 and 70 are wider than the table's own field, and twice either exceeds
        // 100, so neither the table's own angle nor the cut hides the fractions under test. The
        // outer angle may come out smaller than the field angle, as 15 does here.
        auto optics = Optics({60, 60, 700, LongTail}, {70, 70, 900, LongTail});
        FieldProfile minimum, maximum;
        optics->UpdateFieldProfiles(c.type, minimum, maximum);
        ExpectNumbers(minimum, 60, 700, c.edge, c.outerAngle, c.outer);
        ExpectTableImages(minimum, *optics->MinFieldIesData, c.kind);
        ExpectNumbers(maximum, 70, 900, c.edge, c.outerAngle, c.outer);
    }
}

// When both ends declare the same angles, a single table gives one profile for both, whichever end
// it was set on.
TEST_F(FieldProfileTest, OneTableServesBothEndsOfAFixedBeam)
{
    for (bool minimumTable : {true, false})
    {
        SCOPED_TRACE(minimumTable);
        // A named empty optional gives the conditional expressions below a common type;
        // std::nullopt and a table record have none.
        std::optional<IesTableRecord> none;
        auto optics = Optics({60, 60, 700, minimumTable ? LongTail : none},
                             {60, 60, 900, minimumTable ? none : LongTail});
        FieldProfile minimum, maximum;
        optics->UpdateFieldProfiles(1, minimum, maximum);
        const IesData& table = minimumTable ? *optics->MinFieldIesData : *optics->MaxFieldIesData;
        // The minimum end's flux for both.
        ExpectNumbers(minimum, 60, 700, 0.004f, 100, 0.002f);
        // The declared 900 of the maximum end is not used, even when the table belongs to that
        // end.
        ExpectNumbers(maximum, 60, 700, 0.004f, 100, 0.002f);
        ExpectTableImages(minimum, table, PhotometricDataImage::NoFalloff);
        EXPECT_EQ(minimum.Image, maximum.Image);
        EXPECT_EQ(minimum.OuterImage, maximum.OuterImage);
    }
}

// When the declared angles differ, a single table is scaled to each of them by the ratio of its
// edge angle to its 10 % angle.
TEST_F(FieldProfileTest, OneTableIsStretchedToEachDeclaredAngle)
{
    // 10 % angle 25, edge angle 30: each declared angle grows by 30 / 25.
    auto optics = Optics({20, 20, 700, Stretched}, {40, 40, 900, std::nullopt});
    FieldProfile minimum, maximum;
    optics->UpdateFieldProfiles(1, minimum, maximum);
    ExpectNumbers(minimum, 24, 700, 0.004f, 30, 0.002f);
    // 40 x 30 / 25 = 48. Only the field angle is scaled: the outer angle is the table's own at
    // both ends, 13 + 17 = 30, where it falls below 0.2 % of its peak.
    ExpectNumbers(maximum, 48, 900, 0.004f, 30, 0.002f);
    ExpectTableImages(minimum, *optics->MinFieldIesData, PhotometricDataImage::NoFalloff);
    // The maximum end has no table, so its images are keyed with the minimum end's table and its
    // own angle of 48.
    ExpectTableImages(maximum, *optics->MinFieldIesData, PhotometricDataImage::NoFalloff);

    // A table without a 10 % angle cannot be stretched: the profiles stay as they were.
    auto hollow = Optics({20, 20, 700, std::nullopt}, {40, 40, 900, Hollow});
    FieldProfile before;
    // Recognisable values that no calculation here would give, so that any write to the profiles
    // is noticed.
    before.Angle = 12;
    before.OuterAngle = 34;
    before.Lumen = 56;
    FieldProfile keptMinimum = before, keptMaximum = before;
    hollow->UpdateFieldProfiles(1, keptMinimum, keptMaximum);
    // The two edge levels were never set above, so the expected zeros are their default values.
    ExpectNumbers(keptMinimum, 12, 56, 0, 34, 0);
    ExpectNumbers(keptMaximum, 12, 56, 0, 34, 0);
    EXPECT_FALSE(keptMinimum.Image);
}

TEST_F(FieldProfileTest, WithoutImagesTablesGiveWayToTheBuiltInProfiles)
{
    // Outside a project there is no cache and no image can be made: every table path falls back, and the
    // built-in profiles are stored with null images.
    const End ends[][2] = {
        {{20, 20, 700, LongTail}, {40, 40, 900, LongTail}},
        {{20, 20, 700, LongTail}, {20, 20, 900, std::nullopt}},
        {{20, 20, 700, Stretched}, {40, 40, 900, std::nullopt}},
    };
    // The pairs cover the three table paths in turn: two tables, one table on a fixed beam, and
    // one table stretched over a zoom.
    for (const auto& end : ends)
    {
        auto optics = Optics(end[0], end[1], false);
        FieldProfile minimum, maximum;
        // Type 0 tells the paths apart: the built-in profile widens 20 to 20.2 and has an equal
        // outer angle, while LongTail would give an outer angle of 15.
        optics->UpdateFieldProfiles(0, minimum, maximum);
        ExpectNumbers(minimum, 20 * 1.01f, 700, 0.1f, 20 * 1.01f, 0.1f);
        EXPECT_FLOAT_EQ(maximum.Angle, end[1].horizontal * 1.01f);
        // Each end keeps its own flux here, also in the second pair, where a shared table profile
        // would have given both ends 700.
        EXPECT_FLOAT_EQ(maximum.Lumen, 900);
        EXPECT_FALSE(minimum.Image);
        EXPECT_FALSE(minimum.OuterImage);
        EXPECT_FALSE(maximum.Image);
    }
}

TEST_F(FieldProfileTest, EqualRequestsShareTheProjectsImages)
{
    auto first = Optics({20, 20, 700, LongTail}, {40, 40, 900, std::nullopt});
    auto second = Optics({20, 20, 700, LongTail}, {40, 40, 900, std::nullopt});
    FieldProfile a[2], b[2];
    first->UpdateFieldProfiles(1, a[0], a[1]);
    // Counted after the first update, so that the second one has to find every image already in
    // the cache.
    const std::uint32_t made = project->GetPhotometricDataImageCache()->GetCount();
    second->UpdateFieldProfiles(1, b[0], b[1]);
    EXPECT_EQ(project->GetPhotometricDataImageCache()->GetCount(), made);
    // Separate optics with separately built tables still get the same image object, so equal
    // requests are matched by table content and not by which optics asked.
    EXPECT_EQ(a[0].Image, b[0].Image);
    EXPECT_EQ(a[1].OuterImage, b[1].OuterImage);
    // A copied profile shares its images, and they outlive the profile it came from.
    FieldProfile copy = a[0];
    EXPECT_EQ(copy.Image, a[0].Image);
    a[0] = FieldProfile();
    ASSERT_TRUE(copy.Image);
    EXPECT_EQ(copy.Image->GetSize(), 128u);
}

} // namespace
