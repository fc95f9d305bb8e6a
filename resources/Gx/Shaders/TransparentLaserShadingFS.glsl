// Transparent bodies lit by lasers.

#include "Common/SurfacePlaceholder.glsl"
