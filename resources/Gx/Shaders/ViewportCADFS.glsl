// The CAD drawing style.

#include "Common/SurfacePlaceholder.glsl"
