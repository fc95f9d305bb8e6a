// Positions only, for depth and stencil passes without a fragment shader.

#include "Common/TransformedPosition.glsl"
