// Shadow maps: depth moments.

#include "Common/SurfacePlaceholder.glsl"
