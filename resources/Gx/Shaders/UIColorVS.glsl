// In-view primitives of one colour: triangles and plain lines.

#include "Common/TransformedPosition.glsl"
