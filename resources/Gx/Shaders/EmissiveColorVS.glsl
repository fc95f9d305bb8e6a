// Emissive pass: surfaces of one colour.

#include "Common/Surface.glsl"
#include "Common/InstanceData.glsl"

void main()
{
    EmitSurface(model);
}
