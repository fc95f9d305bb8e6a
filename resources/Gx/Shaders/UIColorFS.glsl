// In-view primitives of one colour.

#include "Common/UIColorParameters.glsl"

layout(location = 0) out vec4 result;

void main()
{
    result = Color;
}
