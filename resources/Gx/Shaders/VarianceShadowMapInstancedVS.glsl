// Shadow maps: merged draws, the model matrix per instance.

#include "Common/ShadowDepth.glsl"

layout(location = 4) in mat4 transform; // per instance

void main()
{
    EmitShadowDepth(transform);
}
