// Transparent bodies lit by beams.

#include "Common/SurfacePlaceholder.glsl"
