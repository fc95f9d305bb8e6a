#pragma once

#include "Geometry.h"

#include <vector>

namespace Assets
{

// The head surface at an angle around it (degrees from the front, towards +x at 90) and a height parameter s:
// 0 is the jaw line and the nape, 7 the ring below the crown; below 0 the surface runs under the jaw, above 7 to
// the crown (at -1 and 8).
V3 HeadPoint(double thetaDegrees, double s);
V3 HeadNormal(double thetaDegrees, double s);

// The head without ears, nose or neck, as the face parts are placed on it.
Shape HeadBase();

std::vector<Shape> HeadBaseShapes();
std::vector<Shape> EyesShapes();
std::vector<Shape> LipsShapes();
std::vector<Shape> ShortHairShapes();
std::vector<Shape> LongHairShapes();
std::vector<Shape> MoustacheShapes();
std::vector<Shape> BeardShapes();

} // namespace Assets
