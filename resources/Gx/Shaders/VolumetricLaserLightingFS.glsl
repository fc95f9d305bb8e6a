// Laser sheets in haze.

#include "Common/SurfacePlaceholder.glsl"
