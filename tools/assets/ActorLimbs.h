#pragma once

#include "Geometry.h"

#include <vector>

namespace Assets
{

// Hands: metres, the wrist at the origin, fingers down (-y), thumb forwards (+z).
std::vector<Shape> OpenRightHandShapes();  // palm towards +x
std::vector<Shape> ClosedLeftHandShapes(); // a fist, palm towards -x

// Shoes and feet: units of the figure's height, the ankle at the origin, toes towards +z, inner side +x.
std::vector<Shape> PlainShoeShapes();     // upper and sole; the floor at y = -0.077
std::vector<Shape> PlainShoeFootShapes(); // the end of the leg, from the trouser hem into the shoe
std::vector<Shape> PlainShoeHeelShapes(); // the heel block under the back of the shoe
std::vector<Shape> HighHeelShoeShapes();  // pump with stiletto; the floor at y = -0.101
std::vector<Shape> HighHeelFootShapes();  // ankle and instep showing above the pump

} // namespace Assets
