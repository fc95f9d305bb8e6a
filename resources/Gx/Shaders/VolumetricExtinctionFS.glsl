// Haze extinction.
// Kept minimal: nothing draws with it.

layout(location = 0) out vec4 result;

void main()
{
    result = vec4(1.0, 0.0, 1.0, 1.0);
}
