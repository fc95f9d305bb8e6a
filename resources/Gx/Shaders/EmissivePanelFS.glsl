// LED panel screens: the emitted light through the pixel mask.

#include "Common/SurfacePlaceholder.glsl"
