// Bodies and lines drawn in one colour.

#include "Common/TransformedPosition.glsl"
