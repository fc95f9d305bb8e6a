// Glowing apertures.
// Placeholder: the surface's world position, normal and texture coordinate, for the drawing code to come.

#include "Common/Surface.glsl"
#include "Common/InstanceData.glsl"

void main()
{
    EmitSurface(model);
}
