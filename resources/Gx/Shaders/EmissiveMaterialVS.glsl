// Emissive pass after lighting: emissive materials.

#include "Common/Surface.glsl"
#include "Common/InstanceData.glsl"

void main()
{
    EmitSurface(model);
}
