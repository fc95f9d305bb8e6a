// Wide lines: one colour.

#include "Common/ColorParameters.glsl"

layout(location = 0) out vec4 result;

void main()
{
    result = color;
}
