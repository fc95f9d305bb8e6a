// The full-screen triangle of the volumetric passes, with the world-space point on the far plane behind each
// pixel, from which the fragment shaders take the view ray (camera position to that point).

#include "Common/ViewData.glsl"

#include "Common/FullScreenTriangle.glsl"

layout(location = 0) out vec2 uv;
layout(location = 1) out vec3 farPoint;

void main()
{
    vec2 corner = Corner();
    uv = vec2(corner.x * 0.5 + 0.5, 0.5 - corner.y * 0.5);
    vec4 far = viewProjectionInverse * vec4(corner, 1.0, 1.0);
    farPoint = far.xyz / far.w;
    gl_Position = vec4(corner, 0.0, 1.0);
}
