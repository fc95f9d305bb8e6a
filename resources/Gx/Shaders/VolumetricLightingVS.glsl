// The full-screen triangle of the volumetric passes, with the world-space point on the far plane behind each
// pixel, from which the fragment shaders take the view ray (camera position to that point).

layout(std140, binding = 0) uniform ViewDataConstantBuffer
{
    mat4 view;
    mat4 projection;
    mat4 viewProjectionInverse;
    mat4 projectionInverse;
    vec4 cameraPosition;
    vec2 viewportSize;
    vec2 viewportScale;
};

// Vertex 0, 1, 2 of one triangle at (-1, 1), (3, 1), (-1, -3): it covers the whole target, and uv runs from (0, 0)
// at the top left to (1, 1) at the bottom right (clip-space y = 1 is the top row).
vec2 Corner()
{
    return vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? -3.0 : 1.0);
}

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
