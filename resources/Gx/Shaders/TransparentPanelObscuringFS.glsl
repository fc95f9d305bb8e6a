// Transparent LED panels: the filter over the scene behind them.

#include "Common/SurfacePlaceholder.glsl"
