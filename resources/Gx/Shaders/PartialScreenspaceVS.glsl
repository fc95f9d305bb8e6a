// A triangle over part of the screen.
// Kept minimal: nothing draws with it.

void main()
{
    gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
}
