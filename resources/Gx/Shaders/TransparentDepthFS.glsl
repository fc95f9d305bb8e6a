// Transparent bodies: their depth.

#include "Common/SurfacePlaceholder.glsl"
