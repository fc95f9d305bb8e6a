// Transparent bodies: their depth alone; no colour is written.

#include "Common/SurfaceInputs.glsl"

void main()
{
}
