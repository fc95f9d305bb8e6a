// Shadow maps: bodies drawn one at a time.

#include "Common/ShadowDepth.glsl"
#include "Common/InstanceData.glsl"

void main()
{
    EmitShadowDepth(model);
}
