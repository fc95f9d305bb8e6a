// Emissive pass: the colour of the parameters.

#include "Common/SurfacePlaceholder.glsl"
