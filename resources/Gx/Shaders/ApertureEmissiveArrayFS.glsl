// Glowing apertures (variants: reflection-plane filter).

#include "Common/SurfacePlaceholder.glsl"
