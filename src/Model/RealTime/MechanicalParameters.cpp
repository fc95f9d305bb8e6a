/*
 * Sets the starting values of a record: each light source gets a white, three primaries and white
 * auxiliaries, and each list is sized once from a count held to MaximumCount.
 */
#include "Model/RealTime/MechanicalParameters.h"

#include <algorithm>

namespace Model::RealTime
{

MechanicalParameters::EmitterParameters::EmitterParameters()
{
    const Core::Types::XyyColor white{0.3127f, 0.329f, 1.0f};
    EmitterChromaticities[0] = white;
    EmitterChromaticities[1] = {0.64f, 0.33f, 0.2126f};
    EmitterChromaticities[2] = {0.30f, 0.60f, 0.7152f};
    EmitterChromaticities[3] = {0.15f, 0.06f, 0.0722f};
    // Fills entries 4 to 8, so EmitterColorCount has to stay 4 + AuxiliaryCount.
    for (std::uint32_t index = 0; index < AuxiliaryCount; ++index)
        EmitterChromaticities[4 + index] = white;
}

MechanicalParameters::MechanicalParameters(std::uint32_t cells, std::uint32_t emitters, std::uint32_t wheels,
                                           std::uint32_t axes, std::uint32_t channels)
    : Cells(std::min(cells, MaximumCount)), Emitters(std::min(emitters, MaximumCount)),
      Wheels(std::min(wheels, MaximumCount)), Axes(std::min(axes, MaximumCount)),
      ChannelCount(std::min(channels, MaximumCount))
{
}

} // namespace Model::RealTime
