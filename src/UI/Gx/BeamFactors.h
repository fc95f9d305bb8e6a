#pragma once

// What a beam's filters, frosts and prisms do to its light, worked out from its live parameter block alone: the
// colour the filters leave, how much the frosts and focus soften the beam, and how far frost and prisms widen it.
// Pure functions of the block; any thread.
//
// For a colour filter f = (horizontal frost + vertical frost) / 2; a wheel contributes its current slot weighted
// by 1 - blend and its next slot weighted by blend.

#include "Core/Imaging/Image.h"
#include "Core/Types/Color.h"
#include "Model/Base/Fixtures/LightBeamRealTimeParameters.h"

namespace UI::Gx
{

// (1, 1, 1) times the colour of every static colour filter, times lerp(current colour, white, blend) for a wheel
// whose current slot is a filter and lerp(white, next colour, blend) for a wheel whose next slot is one.
Core::Types::AcesCgColor GetBeamColorFactor(const Model::Base::LightBeamRealTimeParameters& parameters);

// a = the product of (1 + f) over the static filters, (1 + f (1 - blend)) over the wheels' current filters and
// (1 + f blend) over their next filters; clamp(clamp((1 + frost) a - 1, 0, 1) + (1 - focus) 0.75, 0, 1).
float GetBeamFrostAmount(const Model::Base::LightBeamRealTimeParameters& parameters);

// (((1 + frost) a - 1) 0.45 + 1) p, a as above and p the prism widening: the first static prism's scale, else
// for each wheel while no prism has widened the beam yet, its current prism by (1 - blend) (scale - 1) + 1 and its
// next prism by (scale - 1) blend + 1 (a gobo of a type without a facet table has scale 1).
float GetBeamSpreadFactor(const Model::Base::LightBeamRealTimeParameters& parameters);
// Both of the last two with one walk over the slots.
void GetBeamFrostAndSpread(const Model::Base::LightBeamRealTimeParameters& parameters, float& frostAmount,
                           float& spread);

} // namespace UI::Gx
