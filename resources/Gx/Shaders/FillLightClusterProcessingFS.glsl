// Fill-light clusters: the beams of one cluster.

#include "Common/ScreenPlaceholder.glsl"
