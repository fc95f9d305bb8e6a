// Vertex 0, 1, 2 of one triangle at (-1, 1), (3, 1), (-1, -3): it covers the whole target, and uv runs from (0, 0)
// at the top left to (1, 1) at the bottom right (clip-space y = 1 is the top row).
vec2 Corner()
{
    return vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? -3.0 : 1.0);
}
