// A body's fragment placeholder: magenta until the pass that draws with it is built.

#include "Common/ViewData.glsl"
#include "Common/Material.glsl"

layout(location = 0) in vec3 worldPosition;
layout(location = 1) in vec3 worldNormal;
layout(location = 2) in vec2 uv;

layout(location = 0) out vec4 result;

void main()
{
    result = vec4(1.0, 0.0, 1.0, 1.0);
}
