/*
 * Reduces a beam's static slots and wheels to three results: a colour multiplier, a frost amount
 * and a spread factor. Colour filters feed the colour and, through FrostProduct, both frost and
 * spread; effect gobos feed the spread alone. Wheel slots are faded by the wheel's blend, so a
 * turning wheel changes the results gradually. Each factor starts at 1, which means no effect.
 */
#include "UI/Gx/BeamFactors.h"

#include "Model/Base/Library/Gobo.h"

#include <algorithm>

namespace UI::Gx
{

using Model::Base::LightBeamRealTimeParameters;
using Content = LightBeamRealTimeParameters::SlotContent;

namespace
{

bool IsFilter(const Content& content)
{
    return content.Kind == Content::ColorFilter;
}

float FilterFrost(const Content& content)
{
    return (content.HorizontalFrost + content.VerticalFrost) * 0.5f;
}

// The product a of the filters' frosts, shared by the frost amount and the spread.
float FrostProduct(const LightBeamRealTimeParameters& parameters)
{
    float a = 1.0f;
    for (const Content& slot : parameters.SlotFrames)
        if (IsFilter(slot))
            a *= 1.0f + FilterFrost(slot);
    for (std::uint32_t i = 0; i < LightBeamRealTimeParameters::WheelCount; ++i)
    {
        // At blend 0.25, a current frost of 0.4 gives 1 + 0.4 * 0.75 = 1.3 and a next frost of 0.8
        // gives 1 + 0.8 * 0.25 = 1.2, together 1.56.
        const float t = parameters.WheelBlend[i];
        if (IsFilter(parameters.WheelCurrent[i]))
            a *= 1.0f + FilterFrost(parameters.WheelCurrent[i]) * (1.0f - t);
        if (IsFilter(parameters.WheelNext[i]))
            a *= 1.0f + FilterFrost(parameters.WheelNext[i]) * t;
    }
    return a;
}

float PrismScale(const Content& content)
{
    float scale = 1.0f;
    std::uint32_t count = 0;
    // Only the scale is used; the facet count is just the call's other output.
    if (!Model::Base::Gobo::GetPrismFacets(content.GoboType, scale, count))
        return 1.0f;
    return scale;
}

float Lerp(float a, float b, float t)
{
    // t is not clamped, so a blend outside 0 to 1 would extrapolate.
    return a + (b - a) * t;
}

} // namespace

Core::Types::AcesCgColor GetBeamColorFactor(const LightBeamRealTimeParameters& parameters)
{
    float r = 1.0f, g = 1.0f, b = 1.0f;
    for (const Content& slot : parameters.SlotFrames)
        if (IsFilter(slot))
        {
            r *= slot.Color.red;
            g *= slot.Color.green;
            b *= slot.Color.blue;
        }
    for (std::uint32_t i = 0; i < LightBeamRealTimeParameters::WheelCount; ++i)
    {
        // A slot that is no filter counts as white. With a current red of 0.2 and a next red of
        // 0.6 at blend 0.5, the factors are 0.6 and 0.8, so red is multiplied by 0.48.
        const float t = parameters.WheelBlend[i];
        if (const Content& current = parameters.WheelCurrent[i]; IsFilter(current))
        {
            r *= Lerp(current.Color.red, 1.0f, t);
            g *= Lerp(current.Color.green, 1.0f, t);
            b *= Lerp(current.Color.blue, 1.0f, t);
        }
        if (const Content& next = parameters.WheelNext[i]; IsFilter(next))
        {
            r *= Lerp(1.0f, next.Color.red, t);
            g *= Lerp(1.0f, next.Color.green, t);
            b *= Lerp(1.0f, next.Color.blue, t);
        }
    }
    return Core::Types::AcesCgColor{r, g, b};
}

namespace
{

float FrostAmountOf(const LightBeamRealTimeParameters& parameters, float a)
{
    // Frost is limited to 1 on its own before focus adds to it. Frost 0.2 with a = 1.5 gives 1.2 *
    // 1.5 - 1 = 0.8, and focus 0.8 adds 0.15, making 0.95.
    const float r = std::clamp((1.0f + parameters.Frost) * a - 1.0f, 0.0f, 1.0f);
    return std::clamp(r + (1.0f - parameters.Focus) * 0.75f, 0.0f, 1.0f);
}

float SpreadOf(const LightBeamRealTimeParameters& parameters, float b)
{
    float p = 1.0f;
    // A static prism of scale 1 leaves p at 1, so the search goes on to the next slot.
    for (const Content& slot : parameters.SlotFrames)
        if (p == 1.0f && slot.IsEffectGobo())
            p *= PrismScale(slot);
    for (std::uint32_t i = 0; i < LightBeamRealTimeParameters::WheelCount; ++i)
    {
        // Tested once per wheel, so both slots of one wheel can still multiply: scales 1.4 and 1.2
        // at blend 0.5 give 1.2 * 1.1 = 1.32.
        if (p != 1.0f)
            break;
        const float t = parameters.WheelBlend[i];
        if (parameters.WheelCurrent[i].IsEffectGobo())
            p *= (1.0f - t) * (PrismScale(parameters.WheelCurrent[i]) - 1.0f) + 1.0f;
        if (parameters.WheelNext[i].IsEffectGobo())
            p *= (PrismScale(parameters.WheelNext[i]) - 1.0f) * t + 1.0f;
    }
    // Unlike the frost amount, this is not clamped and ignores focus. Frost 0.2 with b = 1.5 gives
    // 0.8 * 0.45 + 1 = 1.36, times p.
    return (((1.0f + parameters.Frost) * b - 1.0f) * 0.45f + 1.0f) * p;
}

} // namespace

float GetBeamFrostAmount(const LightBeamRealTimeParameters& parameters)
{
    return FrostAmountOf(parameters, FrostProduct(parameters));
}

float GetBeamSpreadFactor(const LightBeamRealTimeParameters& parameters)
{
    return SpreadOf(parameters, FrostProduct(parameters));
}

void GetBeamFrostAndSpread(const LightBeamRealTimeParameters& parameters, float& frostAmount, float& spread)
{
    // The product depends only on the block, so both results equal those of the separate
    // functions.
    const float a = FrostProduct(parameters);
    frostAmount = FrostAmountOf(parameters, a);
    spread = SpreadOf(parameters, a);
}

} // namespace UI::Gx
