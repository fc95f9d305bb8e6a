// Wide lines: each segment comes as six vertices (two triangles), each with its own point and the segment's other
// point. A vertex moves perpendicular to the segment's direction on the screen by half the line width in pixels,
// to one side for the vertices 2 and 5 of the six and to the other for the rest; since the direction points from
// each vertex's own end to the other, the two ends' sides mirror and the six vertices cover a band lineWidth
// pixels wide.

#include "Common/ViewData.glsl"
#include "Common/InstanceData.glsl"
layout(std140, binding = 3) uniform LineVSParameters
{
    float lineWidth;
};

layout(location = 0) in vec3 position;
layout(location = 1) in vec3 otherPosition;

void main()
{
    mat4 transform = projection * view * model;
    vec4 own = transform * vec4(position, 1.0);
    vec4 other = transform * vec4(otherPosition, 1.0);
    vec2 pixels = (other.xy / other.w - own.xy / own.w) * viewportSize;
    vec2 direction = dot(pixels, pixels) > 0.0 ? normalize(pixels) : vec2(1.0, 0.0);
    int corner = gl_VertexID % 6;
    float side = corner == 2 || corner == 5 ? 1.0 : -1.0;
    vec2 offset = vec2(-direction.y, direction.x) * side * lineWidth / viewportSize;
    gl_Position = vec4(own.xy + offset * own.w, own.zw);
}
