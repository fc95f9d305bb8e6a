// The full-screen triangle of the anti-aliasing pass.

#include "Common/FullScreenTriangle.glsl"

layout(location = 0) out vec2 uv;

void main()
{
    vec2 corner = Corner();
    uv = vec2(corner.x * 0.5 + 0.5, 0.5 - corner.y * 0.5);
    gl_Position = vec4(corner, 0.0, 1.0);
}
