#include "UI/Gx/BeamFactors.h"

#include <gtest/gtest.h>

#include <functional>

using namespace UI::Gx;
using Model::Base::LightBeamRealTimeParameters;
using Content = LightBeamRealTimeParameters::SlotContent;

namespace
{

Content Filter(float r, float g, float b, float horizontalFrost = 0.0f, float verticalFrost = 0.0f)
{
    Content c;
    c.Kind = Content::ColorFilter;
    c.Color = {r, g, b};
    c.HorizontalFrost = horizontalFrost;
    c.VerticalFrost = verticalFrost;
    return c;
}

Content Gobo(std::int32_t type)
{
    Content c;
    c.Kind = Content::GoboContent;
    c.GoboType = type;
    return c;
}

} // namespace

// A colour wheel a third of the way (0.3) from a frosted red filter to an open slot: the filter's colour, frost
// and spread fade with the travel.
TEST(BeamFactorsTests, AColourWheelAtTravelThreeTenths)
{
    LightBeamRealTimeParameters p;
    p.WheelCurrent[0] = Filter(1.0f, 0.2f, 0.1f, 0.2f, 0.4f); // f = 0.3
    p.WheelBlend[0] = 0.3f;
    const Core::Types::AcesCgColor colour = GetBeamColorFactor(p);
    EXPECT_NEAR(colour.red, 1.0f, 1e-6f);
    EXPECT_NEAR(colour.green, 0.2f * 0.7f + 0.3f, 1e-6f);
    EXPECT_NEAR(colour.blue, 0.1f * 0.7f + 0.3f, 1e-6f);
    // a = 1 + 0.3 x 0.7 = 1.21.
    EXPECT_NEAR(GetBeamFrostAmount(p), 0.21f, 1e-6f);
    EXPECT_NEAR(GetBeamSpreadFactor(p), 0.21f * 0.45f + 1.0f, 1e-6f);

    // Moving towards a blue filter in the next slot: both slots weigh in.
    p.WheelNext[0] = Filter(0.0f, 0.5f, 1.0f, 1.0f, 1.0f); // f = 1
    const Core::Types::AcesCgColor both = GetBeamColorFactor(p);
    EXPECT_NEAR(both.red, 1.0f * 0.7f, 1e-6f);
    EXPECT_NEAR(both.green, 0.44f * (0.7f + 0.5f * 0.3f), 1e-6f);
    EXPECT_NEAR(both.blue, 0.37f * (0.7f + 0.3f), 1e-6f);
    EXPECT_NEAR(GetBeamFrostAmount(p), 1.21f * 1.3f - 1.0f, 1e-5f);
}

// A prism in a slot frame widens the beam by its scale; only the first prism counts, and a wheel's prism only
// while none has widened the beam.
TEST(BeamFactorsTests, PrismsWidenTheBeamOnce)
{
    struct Case
    {
        const char* what;
        std::function<void(LightBeamRealTimeParameters&)> set;
        float spread;
    };
    const Case cases[] = {
        {"nothing", [](LightBeamRealTimeParameters&) {}, 1.0f},
        {"a static 3-facet prism (scale 1.5)", [](auto& p) { p.SlotFrames[2] = Gobo(13); }, 1.5f},
        {"two static prisms: the first", [](auto& p) { p.SlotFrames[1] = Gobo(12), p.SlotFrames[4] = Gobo(13); }, 1.7f},
        {"an image gobo is no prism", [](auto& p) { p.SlotFrames[0] = Gobo(0); }, 1.0f},
        {"an effect of a type without facets", [](auto& p) { p.SlotFrames[0] = Gobo(5); }, 1.0f},
        {"a wheel's current prism at travel 0.25",
         [](auto& p) { p.WheelCurrent[3] = Gobo(13), p.WheelBlend[3] = 0.25f; }, 0.75f * 0.5f + 1.0f},
        {"a wheel's next prism at travel 0.25", [](auto& p) { p.WheelNext[3] = Gobo(12), p.WheelBlend[3] = 0.25f; },
         0.7f * 0.25f + 1.0f},
        {"a static prism leaves the wheels out",
         [](auto& p) { p.SlotFrames[9] = Gobo(13), p.WheelCurrent[0] = Gobo(12); }, 1.5f},
        {"the first widening wheel leaves the later ones out",
         [](auto& p) { p.WheelCurrent[0] = Gobo(13), p.WheelCurrent[1] = Gobo(12); }, 1.5f},
        {"frost 1 without filters", [](auto& p) { p.Frost = 1.0f; }, 1.45f},
        {"frost 1 and a prism", [](auto& p) { p.Frost = 1.0f, p.SlotFrames[0] = Gobo(13); }, 1.45f * 1.5f},
    };
    for (const Case& test : cases)
    {
        LightBeamRealTimeParameters p;
        test.set(p);
        EXPECT_NEAR(GetBeamSpreadFactor(p), test.spread, 1e-5f) << test.what;
    }
}

TEST(BeamFactorsTests, FrostAmountAddsFocusAndStaysWithinZeroToOne)
{
    struct Case
    {
        const char* what;
        float frost, focus;
        float filterFrost; // a static filter with both frosts at this value, or none below 0
        float amount;
    };
    const Case cases[] = {
        {"sharp and clear", 0.0f, 1.0f, -1.0f, 0.0f},
        {"frost 0.4", 0.4f, 1.0f, -1.0f, 0.4f},
        {"focus 0.5 adds 0.375", 0.0f, 0.5f, -1.0f, 0.375f},
        {"a frosted filter 0.2 with frost 0.5: 1.5 x 1.2 - 1", 0.5f, 1.0f, 0.2f, 0.8f},
        {"frost 1 and focus 0 stay at 1", 1.0f, 0.0f, 0.5f, 1.0f},
        {"a focus past 1 cannot go below 0", 0.0f, 2.0f, -1.0f, 0.0f},
    };
    for (const Case& test : cases)
    {
        LightBeamRealTimeParameters p;
        p.Frost = test.frost;
        p.Focus = test.focus;
        if (test.filterFrost >= 0.0f)
            p.SlotFrames[0] = Filter(1, 1, 1, test.filterFrost, test.filterFrost);
        EXPECT_NEAR(GetBeamFrostAmount(p), test.amount, 1e-6f) << test.what;
    }
    // Static filters multiply; gobos and empty slots leave the colour alone.
    LightBeamRealTimeParameters p;
    p.SlotFrames[0] = Filter(0.5f, 1.0f, 0.8f);
    p.SlotFrames[1] = Filter(0.5f, 0.5f, 1.0f);
    p.SlotFrames[2] = Gobo(0);
    const Core::Types::AcesCgColor colour = GetBeamColorFactor(p);
    EXPECT_FLOAT_EQ(colour.red, 0.25f);
    EXPECT_FLOAT_EQ(colour.green, 0.5f);
    EXPECT_FLOAT_EQ(colour.blue, 0.8f);
}
