// Emissive pass after lighting: the surface colour times the emissivity.

#include "Common/SurfacePlaceholder.glsl"
