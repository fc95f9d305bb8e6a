// The full-screen triangle of the full-screen passes.

// Vertex 0, 1, 2 of one triangle at (-1, 1), (3, 1), (-1, -3): it covers the whole target, and uv runs from (0, 0)
// at the top left to (1, 1) at the bottom right (clip-space y = 1 is the top row).
vec2 Corner()
{
    return vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? -3.0 : 1.0);
}

layout(location = 0) out vec2 uv;

void main()
{
    vec2 corner = Corner();
    uv = vec2(corner.x * 0.5 + 0.5, 0.5 - corner.y * 0.5);
    gl_Position = vec4(corner, 0.0, 1.0);
}
