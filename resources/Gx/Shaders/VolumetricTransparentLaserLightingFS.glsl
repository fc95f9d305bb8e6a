// Laser sheets in haze, split at the transparent depth.

#include "Common/SurfacePlaceholder.glsl"
