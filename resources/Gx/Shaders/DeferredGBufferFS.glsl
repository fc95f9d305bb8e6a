// G-buffer pass: the surface's material into the G-buffer targets (variants: reflection-plane filter).

#include "Common/SurfacePlaceholder.glsl"
