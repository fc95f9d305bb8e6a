// A full-screen pass's placeholder: magenta until the pass that draws with it is built.

#include "Common/ViewData.glsl"

layout(location = 0) in vec2 uv;

layout(location = 0) out vec4 result;

void main()
{
    result = vec4(1.0, 0.0, 1.0, 1.0);
}
