// Transparent bodies lit by sphere lights.

#include "Common/SurfacePlaceholder.glsl"
