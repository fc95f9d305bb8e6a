#pragma once

#include "Picture.h"

namespace Assets
{

// The review sheet of the assets, drawn in software: every actor part seen from the front, from the figure's
// right and from above (shaded, its visible edges drawn, faces seen from behind in magenta), the parts put
// together as the actor fits them (head with hair and face on the neck, hands on the forearm, shoes on the leg),
// and the video test card. tile is the size of one view in pixels.
Picture ContactSheet(int tile = 210);

} // namespace Assets
