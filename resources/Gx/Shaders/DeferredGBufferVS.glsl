// G-buffer pass: bodies drawn one at a time, the model matrix from the instance constants.

#include "Common/Surface.glsl"
#include "Common/InstanceData.glsl"

void main()
{
    EmitSurface(model);
}
