// Shadow maps: the two moments of the distance from the light, d = |p| (not the depth along the axis) and
// d^2 + 0.25 (ddx^2 + ddy^2) with the coarse screen-space derivatives of d.

layout(location = 0) in vec3 viewPosition;

layout(location = 0) out vec2 moments;

void main()
{
    float d = length(viewPosition);
    float dx = dFdxCoarse(d);
    float dy = dFdyCoarse(d);
    moments = vec2(d, d * d + 0.25 * (dx * dx + dy * dy));
}
