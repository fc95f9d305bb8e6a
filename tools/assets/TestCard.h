#pragma once

#include "Picture.h"

namespace Assets
{

// The video test card, 1280 x 720: a square grid of 80-pixel cells (the cells stay square only at the right
// aspect), 75 % colour bars, a grey ramp and an eleven-step wedge, a centre circle with a cross, an edge frame with
// ticks every 40 pixels (cropping shows), an arrow to the top, the letters L and R, and a coloured square in each
// corner (red top left, green top right, blue bottom left, yellow bottom right), so that a mapped surface shows
// orientation, mirroring and aspect at a glance.
Picture VideoTestCard();

} // namespace Assets
