// Transparent bodies: the base pass.

#include "Common/SurfacePlaceholder.glsl"
