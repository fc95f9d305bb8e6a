// Shadow maps: merged draws, the model matrix per instance.
// Placeholder: the surface's world position, normal and texture coordinate, for the drawing code to come.

#include "Common/Surface.glsl"

layout(location = 4) in mat4 transform; // per instance

void main()
{
    EmitSurface(transform);
}
