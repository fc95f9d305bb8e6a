// G-buffer pass: merged draws, the model matrix per instance.

#include "Common/Surface.glsl"

layout(location = 4) in mat4 transform; // per instance

void main()
{
    EmitSurface(transform);
}
