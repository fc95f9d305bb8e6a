// The CAD drawing style: the colour shaded flat by a head light, from a third of it where a face is seen edge on
// to all of it where it faces the eye. The face's normal comes from the screen-space change of the view-space
// position, so every triangle is shaded as one flat face whatever its vertex normals; the light looks along the
// view axis, which serves orthographic and perspective views alike.

#include "Common/ColorParameters.glsl"

layout(location = 0) in vec3 viewPosition;

layout(location = 0) out vec4 result;

void main()
{
    vec3 n = cross(dFdx(viewPosition), dFdy(viewPosition));
    float facing = dot(n, n) > 0.0 ? abs(normalize(n).z) : 1.0;
    result = vec4(color.rgb * (0.35 + 0.65 * facing), color.a);
}
