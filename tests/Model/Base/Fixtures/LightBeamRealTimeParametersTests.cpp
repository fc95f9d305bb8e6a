/*
 * Pins down how a block of beam parameters starts out, is copied, is compared and is asked about,
 * so that a renderer can keep a copy while the original changes. Small builders make recognisable
 * colours and slot contents, and tables of cases feed them through assignment, comparison, colour
 * lookup and the search for an effect gobo. Images are shared through counted references, so
 * several checks compare exact reference counts and depend on which local references are still
 * alive. The last test joins the parts: a project's gobo becomes a slot content, the block is
 * copied, the gobo is removed, and the copy must still show the picture.
 */
#include "Model/Base/Fixtures/LightBeamRealTimeParameters.h"

#include "Core/Imaging/Image.h"
#include "Model/Base/Library/FrameList.h"
#include "Model/Base/Library/ImageStoredImage.h"
#include "Model/Base/Fixtures/LightBeam.h"
#include "Model/Base/Library/PhotometricDataImage.h"
#include "Model/Base/Project/Project.h"

#include "Model/Base/FrameListTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

namespace
{

using Core::Imaging::Image;
using Core::Types::AcesCgColor;
using Core::Types::Ref;
using Core::Types::Uuid;
using Model::Base::Filter;
using Model::Base::FrameList;
using Model::Base::Gobo;
using Model::Base::ImageStoredImage;
using Model::Base::LightBeam;
using Model::Base::LightBeamRealTimeParameters;
using Model::Base::PhotometricDataImage;
using Model::Base::Project;
using SlotContent = LightBeamRealTimeParameters::SlotContent;
using Parameters = LightBeamRealTimeParameters;

// Compares unequal to everything, itself included, which is what the comparison cases on frost and
// colour rely on.
const float NaN = std::numeric_limits<float>::quiet_NaN();

// The three channels differ, so a swapped or dropped channel shows: Grey(2) is 2, 1, 0.5. Halving
// is exact in binary floating point for the values used here, so the results can be compared with
// plain equality.
AcesCgColor Grey(float v)
{
    return {v, v / 2, v / 4};
}

// Only red and the two frosts vary; green and blue stay at 0.5 and 0.25. A case that needs another
// green has to change it on the returned content.
SlotContent FilterContent(float red, float horizontal = 0, float vertical = 0)
{
    SlotContent content;
    content.Kind = SlotContent::ColorFilter;
    content.Color = {red, 0.5f, 0.25f};
    content.HorizontalFrost = horizontal;
    content.VerticalFrost = vertical;
    return content;
}

// Shares its name with the enumerator, which is why the kind is always written with its
// SlotContent qualifier. The content holds its own reference to the image, so each one stored in a
// block raises the image's count. A null image is allowed and still gives a content of the gobo
// kind.
SlotContent GoboContent(const Ref<Image>& image, std::int32_t type = 0)
{
    SlotContent content;
    content.Kind = SlotContent::GoboContent;
    content.GoboType = type;
    content.GoboImage = image;
    return content;
}

// The defaults are not all zero: intensity scale, focus, the cell colours, two of the shaping
// values and the wheels' effect offsets start at 1.
TEST(LightBeamRealTimeParametersTest, NewBlockHoldsTheDefaults)
{
    const Parameters p;
    EXPECT_EQ(p.Transformation, Core::Types::Composite::Matrix4f());
    EXPECT_FALSE(p.MinFieldProfile.Image);
    EXPECT_FALSE(p.MaxFieldProfile.OuterImage);
    EXPECT_EQ(p.IntensityScale, 1.0f);
    // Stops at the first wrong entry instead of reporting a failure for every cell of the table.
    for (const AcesCgColor& colour : p.CellColors)
        ASSERT_EQ(colour, (AcesCgColor{1, 1, 1}));
    // The colours are preset to white, yet none counts as used until a count is set.
    EXPECT_EQ(p.CellColorCount, 0u);
    EXPECT_EQ(p.Zoom, 0.0f);
    EXPECT_EQ(p.Iris, 0.0f);
    EXPECT_EQ(p.Focus, 1.0f);
    EXPECT_EQ(p.Frost, 0.0f);
    for (const SlotContent& content : p.SlotFrames)
        EXPECT_EQ(content.Kind, SlotContent::Empty);
    // Holds one expected value per shaping entry. The loop runs to ImageShapingCount, so this
    // array must grow with that constant or the loop reads past its end.
    const float shaping[] = {0, 0, 1, 1, 0, 0};
    for (std::uint32_t i = 0; i < Parameters::ImageShapingCount; ++i)
        EXPECT_EQ(p.ImageShaping[i], shaping[i]) << i;
    for (std::uint32_t i = 0; i < Parameters::WheelCount; ++i)
    {
        EXPECT_EQ(p.WheelCurrent[i].Kind, SlotContent::Empty);
        EXPECT_EQ(p.WheelNext[i].Kind, SlotContent::Empty);
        EXPECT_EQ(p.WheelBlend[i], 0.0f);
        EXPECT_EQ(p.WheelEffectOffset[i], 1.0f) << i;
        EXPECT_EQ(p.WheelEffectAngle[i], 0.0f);
    }
    EXPECT_EQ(p.ShutterDepths[3], 0.0f);
    EXPECT_EQ(p.ShutterRotation, 0.0f);
}

// One assignment: how many colours the source and the target claim to use before it, and how many
// the target must claim after it.
struct CountCase
{
    std::uint32_t sourceCount;
    std::uint32_t targetCount;
    std::uint32_t expectedCount;
};

// Colours past the source's count are left as they were in the target, so whoever reads an
// assigned block must not take entries beyond CellColorCount for the source's.
TEST(LightBeamRealTimeParametersTest, AssignmentCopiesOnlyTheUsedColours)
{
    const CountCase cases[] = {
        {0, 10, 0},
        {3, 10, 3},
        {10, 3, 10},
        {512, 0, 512},
        // A count past the table is cut to it.
        {513, 4, 512},
        {0xFFFFFFFFu, 4, 512},
    };
    for (const CountCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sourceCount << " over " << c.targetCount);
        Parameters source, target;
        for (std::uint32_t i = 0; i < Parameters::MaxCells; ++i)
        {
            // Source entries are positive and target entries negative, so each entry tells
            // afterwards which block it came from and which index it belongs to.
            source.CellColors[i] = Grey(float(i + 1));
            target.CellColors[i] = Grey(-float(i + 1));
        }
        source.CellColorCount = c.sourceCount;
        target.CellColorCount = c.targetCount;
        target = source;
        EXPECT_EQ(target.CellColorCount, c.expectedCount);
        for (std::uint32_t i = 0; i < Parameters::MaxCells; ++i)
        {
            // For a count of 3 over 10, entries 0 to 2 become Grey(1) to Grey(3), while entry 3
            // keeps Grey(-4) although the target had used it before. For 513 the whole table of
            // 512 is copied and the count is stored as 512, not 513.
            const AcesCgColor expected = i < c.expectedCount ? Grey(float(i + 1)) : Grey(-float(i + 1));
            ASSERT_EQ(target.CellColors[i], expected) << "entry " << i;
        }
    }
}

// Gives the fields values that mostly differ from the defaults, so that a field forgotten in the
// assignment shows up. A new field in the block needs a line in the setup and one in the checks,
// since nothing here finds it by itself.
TEST(LightBeamRealTimeParametersTest, AssignmentCopiesEveryOtherField)
{
    // These local references live to the end of the test and account for one count each in the
    // totals checked last.
    const Ref<PhotometricDataImage> narrow = PhotometricDataImage::CreateForAperture(0, 1, false);
    const Ref<PhotometricDataImage> wide = PhotometricDataImage::CreateForAperture(0, 1, true);
    const Ref<Image> picture(Image::Create(2, 2, false));
    ASSERT_TRUE(narrow && wide && picture);

    Parameters source;
    source.Transformation = Core::Types::Composite::Matrix4f::Translation(1, 2, 3);
    // The values go in the order angle, lumen, edge level, image, then outer angle, outer edge
    // level, outer image. The two profiles use the images crosswise, so mixing up the profiles or
    // their inner and outer parts changes a pointer that is checked below.
    source.MinFieldProfile = {10, 900, 0.5f, narrow, 14, 0.1f, wide};
    source.MaxFieldProfile = {40, 1200, 0.4f, wide, 50, 0.05f, nullptr};
    source.IntensityScale = 0.75f;
    source.Zoom = 0.1f;
    source.Iris = 0.2f;
    source.Focus = 0.3f;
    source.Frost = 0.4f;
    source.SlotFrames[9] = FilterContent(0.9f, 0.1f, 0.2f);
    source.SlotFramesAngle = 45;
    source.BeamRotation = 90;
    // Gives 0.5, 1.5, 2.5 and so on, none of which equals a default of 0 or 1.
    for (std::uint32_t i = 0; i < Parameters::ImageShapingCount; ++i)
        source.ImageShaping[i] = float(i) + 0.5f;
    for (std::uint32_t i = 0; i < Parameters::WheelCount; ++i)
    {
        // Values are derived from the wheel's index, so a copy that shifts or repeats wheels is
        // noticed. Wheel 0 gets zeros for its blend and angles, the same as the defaults for the
        // blend and the effect angle; the later wheels are the ones that prove those fields are
        // copied.
        source.WheelCurrent[i] = GoboContent(picture, std::int32_t(i));
        source.WheelNext[i] = FilterContent(float(i));
        source.WheelBlend[i] = float(i) / 20;
        source.WheelRotation[i] = float(i) * 2;
        source.WheelEffectOffset[i] = float(i) * 3;
        source.WheelEffectAngle[i] = float(i) * 4;
    }
    for (std::uint32_t i = 0; i < Parameters::ShutterCount; ++i)
    {
        source.ShutterDepths[i] = float(i) / 8;
        source.ShutterAngles[i] = float(i) * 5;
    }
    source.ShutterRotation = 12;

    // Assigned over a block that names other images, and again over itself and its copy: counts stay exact.
    Parameters target;
    // The target starts with references that the source does not have in these places. The
    // assignment must give them back, or the counts at the end come out too high.
    target.MaxFieldProfile.OuterImage = narrow;
    target.SlotFrames[0] = GoboContent(picture);
    target = source;
    // Self-assignment must neither lose an image nor count it twice.
    target = target;
    // The temporary takes its own references and gives them back at the end of this statement, so
    // only source and target are left to be counted.
    target = Parameters(source);

    EXPECT_EQ(target.Transformation, source.Transformation);
    EXPECT_EQ(target.MinFieldProfile.Angle, 10);
    EXPECT_EQ(target.MinFieldProfile.Lumen, 900);
    EXPECT_EQ(target.MinFieldProfile.EdgeLevel, 0.5f);
    EXPECT_EQ(target.MinFieldProfile.Image.Get(), narrow.Get());
    EXPECT_EQ(target.MinFieldProfile.OuterAngle, 14);
    EXPECT_EQ(target.MinFieldProfile.OuterEdgeLevel, 0.1f);
    EXPECT_EQ(target.MinFieldProfile.OuterImage.Get(), wide.Get());
    EXPECT_EQ(target.MaxFieldProfile.Image.Get(), wide.Get());
    EXPECT_FALSE(target.MaxFieldProfile.OuterImage);
    EXPECT_EQ(target.IntensityScale, 0.75f);
    EXPECT_EQ(target.Zoom, 0.1f);
    EXPECT_EQ(target.Iris, 0.2f);
    EXPECT_EQ(target.Focus, 0.3f);
    EXPECT_EQ(target.Frost, 0.4f);
    EXPECT_EQ(target.SlotFrames[0].Kind, SlotContent::Empty);
    EXPECT_FALSE(target.SlotFrames[0].GoboImage) << "the old gobo image was released";
    // Comparing contents suffices for a filter, as equality looks at its colour and both frosts.
    // Gobos need the separate checks of type and image pointer below, because equality ignores the
    // type and accepts a different image object of the same identity and revision.
    EXPECT_EQ(target.SlotFrames[9], source.SlotFrames[9]);
    EXPECT_EQ(target.SlotFramesAngle, 45);
    EXPECT_EQ(target.BeamRotation, 90);
    for (std::uint32_t i = 0; i < Parameters::ImageShapingCount; ++i)
        EXPECT_EQ(target.ImageShaping[i], source.ImageShaping[i]);
    for (std::uint32_t i = 0; i < Parameters::WheelCount; ++i)
    {
        EXPECT_EQ(target.WheelCurrent[i].GoboType, std::int32_t(i)) << "gobo types are copied, if not compared";
        EXPECT_EQ(target.WheelCurrent[i].GoboImage.Get(), picture.Get());
        EXPECT_EQ(target.WheelNext[i], source.WheelNext[i]);
        EXPECT_EQ(target.WheelBlend[i], source.WheelBlend[i]);
        EXPECT_EQ(target.WheelRotation[i], source.WheelRotation[i]);
        EXPECT_EQ(target.WheelEffectOffset[i], source.WheelEffectOffset[i]);
        EXPECT_EQ(target.WheelEffectAngle[i], source.WheelEffectAngle[i]);
    }
    for (std::uint32_t i = 0; i < Parameters::ShutterCount; ++i)
    {
        EXPECT_EQ(target.ShutterDepths[i], source.ShutterDepths[i]);
        EXPECT_EQ(target.ShutterAngles[i], source.ShutterAngles[i]);
    }
    EXPECT_EQ(target.ShutterRotation, 12);

    // Each block and each of its slots holds its own count of the shared images.
    EXPECT_EQ(narrow->ReferenceCount(), 3u);                               // ours, source, target
    EXPECT_EQ(wide->ReferenceCount(), 5u);                                 // ours, two in each block
    // WheelNext holds filters and slot frame 0 was emptied by the assignment, so neither adds to
    // the count. With 20 wheels the total is 41.
    EXPECT_EQ(picture->ReferenceCount(), 1u + 2 * Parameters::WheelCount); // ours, a wheel slot of each block
}

// Two contents to compare and whether they must differ. They are given as functions, so each row
// builds its contents afresh; those that capture an image do so by reference and must run while
// the test's images exist.
struct InequalityCase
{
    const char* what;
    std::function<SlotContent()> a;
    std::function<SlotContent()> b;
    bool differ;
};

// Equality depends on the kind first and then only on the fields that kind uses: nothing more for
// an empty content, identity and revision of the image for a gobo, colour and frosts for a filter.
TEST(LightBeamRealTimeParametersTest, SlotContentsCompareByKindAndWhatTheKindCarries)
{
    const Ref<Image> picture(Image::Create(2, 2, false));
    const Ref<Image> other(Image::Create(2, 2, false));
    // A second image with the picture's identity, and one of the same identity at a later revision.
    const Ref<Image> sameIdentity(Image::Create(picture->GetIdentity(), 4, 4, true));
    // Has the same identity and size as the first picture, so the revision raised next is what
    // must set the two apart. Without that step they would compare equal, as sameIdentity does in
    // spite of its different size.
    const Ref<Image> laterRevision(Image::Create(picture->GetIdentity(), 2, 2, false));
    laterRevision->IncrementRevision();

    const InequalityCase cases[] = {
        {"two empty contents", [] { return SlotContent(); }, [] { return SlotContent(); }, false},
        {"empty contents whose other fields differ", [] { return SlotContent(); },
         [] {
             SlotContent content = FilterContent(0.3f);
             // The filter's colour stays in the content, but once the kind is Empty it must no
             // longer count.
             content.Kind = SlotContent::Empty;
             return content;
         },
         false},
        {"an empty content and a filter", [] { return SlotContent(); }, [] { return FilterContent(0); }, true},
        {"a gobo and a filter", [&] { return GoboContent(nullptr); }, [] { return FilterContent(0); }, true},
        {"gobos of one image, different types", [&] { return GoboContent(picture, 0); },
         [&] { return GoboContent(picture, 12); }, false},
        {"gobos without image", [] { return GoboContent(nullptr, 1); }, [] { return GoboContent(nullptr, 2); }, false},
        {"only one gobo with an image", [&] { return GoboContent(picture); }, [] { return GoboContent(nullptr); },
         true},
        {"gobo images of other identities", [&] { return GoboContent(picture); }, [&] { return GoboContent(other); },
         true},
        {"two images of one identity and revision", [&] { return GoboContent(picture); },
         [&] { return GoboContent(sameIdentity); }, false},
        {"one identity at another revision", [&] { return GoboContent(picture); },
         [&] { return GoboContent(laterRevision); }, true},
        {"equal filters", [] { return FilterContent(0.5f, 0.1f, 0.2f); },
         [] { return FilterContent(0.5f, 0.1f, 0.2f); }, false},
        {"filters of another colour", [] { return FilterContent(0.5f); }, [] { return FilterContent(0.6f); }, true},
        {"filters of another green", [] { return FilterContent(0.5f); },
         [] {
             SlotContent content = FilterContent(0.5f);
             content.Color.green = 0;
             return content;
         },
         true},
        {"filters of another horizontal frost", [] { return FilterContent(0.5f, 0.1f); },
         [] { return FilterContent(0.5f, 0.2f); }, true},
        {"filters of another vertical frost", [] { return FilterContent(0.5f, 0, 0.1f); },
         [] { return FilterContent(0.5f, 0, 0.2f); }, true},
        {"filters whose frost is NaN", [] { return FilterContent(0.5f, NaN); }, [] { return FilterContent(0.5f, NaN); },
         true},
        {"filters whose colour is NaN", [] { return FilterContent(NaN); }, [] { return FilterContent(NaN); }, true},
        {"filters with -0 and +0", [] { return FilterContent(-0.0f); }, [] { return FilterContent(0.0f); }, false},
        {"two contents of an unknown kind",
         [] {
             SlotContent content = FilterContent(1);
             // A kind that the comparison has no fields for: two such contents are equal although
             // their reds are 1 and 2.
             content.Kind = 7;
             return content;
         },
         [] {
             SlotContent content = FilterContent(2);
             content.Kind = 7;
             return content;
         },
         false},
    };
    for (const InequalityCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const SlotContent a = c.a();
        const SlotContent b = c.b();
        // Checked in both directions and through both operators, so that == stays the exact
        // opposite of !=, for NaN as well.
        EXPECT_EQ(a != b, c.differ);
        EXPECT_EQ(b != a, c.differ);
        EXPECT_EQ(a == b, !c.differ);
    }
    // NaN never makes a content equal even to itself.
    const SlotContent foggy = FilterContent(0.5f, 0, NaN);
    // Code that uses != to detect a change therefore sees one every time for such a content.
    EXPECT_TRUE(foggy != foggy);
}

// Turns the filter and gobo of a wheel frame into a slot content: neither gives Empty, a filter
// alone gives its colour and frosts, and a gobo gives its type and image.
TEST(LightBeamRealTimeParametersTest, ContentOfAFrame)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    Filter* filter = FrameListTesting::MakeFilter(project.get(), "R1", 0.6f);
    filter->HorizontalFrost.Set(0.25f, false);
    filter->VerticalFrost.Set(0.5f, false);
    Gobo* gobo = FrameListTesting::MakeGobo(project.get(), "Dots", Gobo::Types(13));
    const Ref<Image> picture(Image::Create(2, 2, false));
    // The store keeps this very image object rather than a copy of its pixels, which is why the
    // pointer comparison further down can hold.
    gobo->Image.Set(ImageStoredImage::CopyToStore(Ref<ImageStoredImage>(new ImageStoredImage(nullptr, picture)),
                                                  &project->GetImageStore()),
                    false);
    // The filter and gobo are not added to any list of the project, so the test owns them. Locals
    // are destroyed in reverse order, so these owners, declared after the project, release both
    // before the project goes.
    std::unique_ptr<Filter> filterOwner(filter);
    std::unique_ptr<Gobo> goboOwner(gobo);

    const SlotContent open = SlotContent::OfFrame(nullptr, nullptr);
    EXPECT_EQ(open.Kind, SlotContent::Empty);

    const SlotContent colour = SlotContent::OfFrame(filter, nullptr);
    EXPECT_EQ(colour.Kind, SlotContent::ColorFilter);
    EXPECT_EQ(colour.Color, filter->GetAcesColor(6003.0f));
    EXPECT_NE(colour.Color, filter->GetAcesColor(3200.0f)) << "the lamp matters, so the check above has teeth";
    EXPECT_EQ(colour.HorizontalFrost, 0.25f);
    EXPECT_EQ(colour.VerticalFrost, 0.5f);

    // The gobo wins when a frame holds both.
    for (const Filter* with : {static_cast<const Filter*>(nullptr), static_cast<const Filter*>(filter)})
    {
        const SlotContent pattern = SlotContent::OfFrame(with, gobo);
        EXPECT_EQ(pattern.Kind, SlotContent::GoboContent);
        EXPECT_EQ(pattern.GoboType, 13);
        EXPECT_EQ(pattern.GoboImage.Get(), picture.Get());
    }

    // A gobo without a picture still makes a gobo content, not an empty one, so a reader of the
    // content has to check the image before using it.
    Gobo bare(project.get());
    const SlotContent plain = SlotContent::OfFrame(nullptr, &bare);
    EXPECT_EQ(plain.Kind, SlotContent::GoboContent);
    EXPECT_FALSE(plain.GoboImage);
}

// Cells are numbered from 1, so cell 300 reads entry 299, which holds Grey(300). Cell 0 falls back
// to the first entry, and numbers past 512 give black. CellColorCount is still 0 here, so the
// lookup is bounded by the size of the table and not by the colours in use.
TEST(LightBeamRealTimeParametersTest, CellColourLookup)
{
    Parameters p;
    for (std::uint32_t i = 0; i < Parameters::MaxCells; ++i)
        p.CellColors[i] = Grey(float(i + 1));
    const struct
    {
        std::uint32_t cell;
        AcesCgColor colour;
    } cases[] = {
        {0, Grey(1)},     {1, Grey(1)},     {2, Grey(2)},       {300, Grey(300)},
        {512, Grey(512)}, {513, {0, 0, 0}}, {65535, {0, 0, 0}}, {0xFFFFFFFFu, {0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p.GetCellColor(c.cell), c.colour) << "cell " << c.cell;
}

// One way to fill a fresh block, handed the block and a shared picture, and whether the block must
// then report an effect gobo.
struct EffectCase
{
    const char* what;
    std::function<void(Parameters&, const Ref<Image>&)> set;
    bool effect;
};

// Slot frames count directly, but each wheel is judged by one item: the current one while its
// blend is below 0.5, the next one from 0.5 on. The gobo's type decides, as an ordinary image or
// an effect wheel gobo does not count.
TEST(LightBeamRealTimeParametersTest, EffectGoboOfTheSlotsAndTheDominantWheelItems)
{
    const EffectCase cases[] = {
        {"nothing", [](Parameters&, const Ref<Image>&) {}, false},
        {"a prism in a slot frame", [](Parameters& p, const Ref<Image>& i) { p.SlotFrames[4] = GoboContent(i, 12); },
         true},
        {"an effect wheel gobo in a slot frame",
         [](Parameters& p, const Ref<Image>& i) { p.SlotFrames[0] = GoboContent(i, 1); }, false},
        {"an image gobo in a slot frame", [](Parameters& p, const Ref<Image>& i) { p.SlotFrames[0] = GoboContent(i); },
         false},
        {"a filter whose gobo type field is set",
         [](Parameters& p, const Ref<Image>&) {
             p.SlotFrames[0] = FilterContent(1);
             // The type is looked at only when the kind is a gobo; left over in a filter it must
             // have no effect.
             p.SlotFrames[0].GoboType = 12;
         },
         false},
        {"a prism current at blend 0.4",
         [](Parameters& p, const Ref<Image>& i) {
             p.WheelCurrent[2] = GoboContent(i, 12);
             p.WheelBlend[2] = 0.4f;
         },
         true},
        {"a prism current at blend 0.6, the next empty",
         [](Parameters& p, const Ref<Image>& i) {
             // At 0.6 the next item rules, and it is empty, so the prism that is still turning
             // away no longer counts.
             p.WheelCurrent[2] = GoboContent(i, 12);
             p.WheelBlend[2] = 0.6f;
         },
         false},
        {"a prism next at blend 0.6",
         [](Parameters& p, const Ref<Image>& i) {
             p.WheelNext[2] = GoboContent(i, 23);
             p.WheelBlend[2] = 0.6f;
         },
         true},
        {"a prism next at blend exactly 0.5",
         [](Parameters& p, const Ref<Image>& i) {
             // The boundary belongs to the next item. 0.5 is exact in binary, so this row hits the
             // boundary itself, and the 0.49 row below shows the other side.
             p.WheelNext[0] = GoboContent(i, 12);
             p.WheelBlend[0] = 0.5f;
         },
         true},
        {"a prism next at blend 0.49",
         [](Parameters& p, const Ref<Image>& i) {
             p.WheelNext[0] = GoboContent(i, 12);
             p.WheelBlend[0] = 0.49f;
         },
         false},
        {"a prism on the front-mount accessory's last wheel",
         [](Parameters& p, const Ref<Image>& i) { p.WheelCurrent[19] = GoboContent(i, 14); }, true},
    };
    const Ref<Image> picture(Image::Create(2, 2, false));
    for (const EffectCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new beam for each row keeps a gobo set by one row from answering for the next.
        const auto beam = std::make_unique<LightBeam>(0, nullptr, 0, Core::Types::Composite::Vector3f(),
                                                      LightBeam::LightKind, 1.0f, true);
        // GetState gives access to the beam's own state, so what is written here is seen by both
        // queries below.
        c.set(beam->GetState().RealTimeParameters, picture);
        EXPECT_EQ(beam->GetState().RealTimeParameters.HasEffectGobo(), c.effect);
        EXPECT_EQ(beam->GetState().HasEffectGobo(), c.effect);
    }
}

// The renderer keeps copies of blocks for as long as it likes; a gobo that an undo or a synchronisation of the
// frame lists deletes meanwhile must not take the picture the copy shows with it.
TEST(LightBeamRealTimeParametersTest, ACopiedBlockKeepsTheImageOfADeletedGobo)
{
    // Each case is a different way for the gobo to vanish from both the wheel and its library copy
    // after the block was copied.
    const struct
    {
        const char* what;
        std::function<void(Project&, FrameList&, FrameList&)> removeGobo;
    } cases[] = {
        {"an undo, then a new change",
         [](Project& project, FrameList& wheel, FrameList&) {
             // Takes back the recorded change that put the gobo on the wheel. The redo step still
             // holds the gobo, so another recorded change has to follow before it is really gone.
             // A failed assertion leaves only this lambda, not the whole test.
             project.GetUndo().Undo();
             ASSERT_FALSE(wheel.Frames[0]->FrameGobo.Get());
             wheel.Name.Set(u"Renamed", true); // drops the redo step that held the gobo
         }},
        {"the library copy changes, carried to the wheel without undo",
         [](Project& project, FrameList&, FrameList& library) {
             // Replacing the gobo in the library list also replaces it in the wheel, so neither
             // list keeps the old one.
             library.Frames[0]->FrameGobo.Set(FrameListTesting::MakeGobo(&project, "Other"), false);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Project> project = Project::Create(nullptr);
        auto* wheel = new FrameList(project.get(), false);
        // The frame has to exist before the list is cloned, as the copy must have a frame 0 of its
        // own for the gobo change to reach.
        wheel->Frames.AddWithoutUndo(FrameListTesting::OpenFrame(project.get()));
        FrameList* library = wheel->Clone(project.get(), true, true);
        project->FrameLists.AddWithoutUndo(wheel);
        project->FrameLists.AddWithoutUndo(library);

        // The picture lives only in the project's image store and the gobo.
        Gobo* gobo = FrameListTesting::MakeGobo(project.get(), "Breakup", Gobo::Types(12));
        // Kept as a plain value so that the store can be asked about the picture later without a
        // reference that would keep it alive.
        Uuid identity;
        {
            // This reference ends with the inner scope; if it lived on, the count checked at the
            // end would be 3 instead of 2. Pixel 63 is the last of the 8 by 8 picture and serves
            // as its mark.
            Ref<Image> picture(Image::Create(8, 8, false));
            picture->GetPixels()[63] = 0xFF123456u;
            identity = picture->GetIdentity();
            gobo->Image.Set(ImageStoredImage::CopyToStore(Ref<ImageStoredImage>(new ImageStoredImage(nullptr, picture)),
                                                          &project->GetImageStore()),
                            false);
        }
        // Recorded for undo, which the first case needs in order to take it back, and passed on to
        // the library copy, which the second case changes.
        wheel->Frames[0]->FrameGobo.Set(gobo, true);
        ASSERT_EQ(library->Frames[0]->FrameGobo.Get() != nullptr, true) << "the change reached the copy";

        Parameters published;
        published.SlotFrames[0] = SlotContent::OfFrame(nullptr, wheel->Frames[0]->FrameGobo.Get());
        // Puts the same image in a second place, so the block holds two references to it.
        published.WheelCurrent[3] = published.SlotFrames[0];
        Parameters rendered;
        rendered = published;
        // Emptying the source block drops its two references, leaving the copy's slots as the
        // block references that remain before the gobo is removed.
        published = Parameters();

        c.removeGobo(*project, *wheel, *library);
        EXPECT_EQ(project->GetImageStore().GetUseCount(identity), -1)
            << "no gobo holds the picture any more: the store let it go";

        // Bound by reference on purpose: a copied Ref would add a count of its own and spoil the
        // exact check below.
        const Ref<Image>& held = rendered.SlotFrames[0].GoboImage;
        ASSERT_TRUE(held);
        EXPECT_EQ(held->GetPixels()[63], 0xFF123456u);
        EXPECT_EQ(held->ReferenceCount(), 2u) << "only the copy's two slots hold it now";
        EXPECT_TRUE(rendered.SlotFrames[0] == rendered.WheelCurrent[3]);
    }
}

} // namespace
