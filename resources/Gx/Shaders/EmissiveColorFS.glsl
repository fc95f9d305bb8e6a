// Emissive pass: the colour of the parameters (a lighting shape's light, capped by the renderer).

#include "Common/SurfaceInputs.glsl"

layout(std140, binding = 5) uniform ColorFSParameters
{
    vec4 Color;
};

layout(location = 0) out vec4 result;

void main()
{
    result = Color;
}
