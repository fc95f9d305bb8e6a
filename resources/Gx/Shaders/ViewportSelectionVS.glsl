// Point picking: every pickable primitive drawn with its id.

#include "Common/TransformedPosition.glsl"
