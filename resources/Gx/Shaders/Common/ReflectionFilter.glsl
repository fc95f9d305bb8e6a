// The reflection-plane clip record of the lit path (fragment slot 5) and its test: a fragment is filtered when its
// signed distance to the plane lies below -0.001 or in [0, 0.01). A zero plane filters nothing.

layout(std140, binding = 7) uniform ReflectionParameterBuffer
{
    vec4 plane;
    uint enabled;
};

bool IsFilteredByReflectionPlane(vec3 p)
{
    float norm = length(plane.xyz);
    if (!(norm > 0.0))
        return false;
    float d = (dot(plane.xyz, p) + plane.w) / norm;
    return d < -0.001 || (d >= 0.0 && d < 0.01);
}
