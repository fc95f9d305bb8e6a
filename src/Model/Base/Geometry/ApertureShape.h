#pragma once

#include "Core/Types/Composite/Vector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Model::Base::ApertureShape
{

// The geometry of one exit shape of a light source, by its aperture type, shared by the light source's apertures
// and the beams built from them. What the four dimensions a to d mean depends on the type: circles (0, 2, 3, 4,
// 7, 11) a is the diameter; rectangles (1, 5, 6, 8, 12) a the width and b the height; ring sectors (9, 10) a and
// b the inner and outer diameter, c and d the start and end angle in degrees; lines (21) a the length. Any other
// type has no shape.
enum class Family
{
    None,
    Circle,
    Rectangle,
    RingSector,
    Line,
};

constexpr Family FamilyOf(std::int32_t apertureType)
{
    switch (apertureType)
    {
    case 0:
    case 2:
    case 3:
    case 4:
    case 7:
    case 11:
        return Family::Circle;
    case 1:
    case 5:
    case 6:
    case 8:
    case 12:
        return Family::Rectangle;
    case 9:
    case 10:
        return Family::RingSector;
    case 21:
        return Family::Line;
    default:
        return Family::None;
    }
}

// Half width and half height of the shape (a line counts as 1 high; 0 by 0 for a type without shape).
inline Core::Types::Composite::Vector2f HalfSize(std::int32_t apertureType, float a, float b)
{
    switch (FamilyOf(apertureType))
    {
    case Family::Circle:
        return {a / 2, a / 2};
    case Family::Rectangle:
        return {a / 2, b / 2};
    case Family::RingSector:
        return {b / 2, b / 2};
    case Family::Line:
        return {a / 2, 0.5f};
    case Family::None:
        break;
    }
    return {};
}

// What the shape covers around the exit point: 2 (|x| + half width) by 2 (|y| + half height) for its centre
// (x, y); 0 by 0 for a type without shape.
inline Core::Types::Composite::Vector2f Extent(std::int32_t apertureType, Core::Types::Composite::Vector2f center,
                                               float a, float b)
{
    if (FamilyOf(apertureType) == Family::None)
        return {};
    const Core::Types::Composite::Vector2f half = HalfSize(apertureType, a, b);
    return {2 * (std::abs(center.x) + half.x), 2 * (std::abs(center.y) + half.y)};
}

// The shape's area: a ring sector sweeps at most 360 degrees, a line counts as 1 high.
inline float Area(std::int32_t apertureType, float a, float b, float c, float d)
{
    constexpr float Pi = 3.14159265358979f;
    switch (FamilyOf(apertureType))
    {
    case Family::Circle:
        return Pi * (a / 2) * (a / 2);
    case Family::Rectangle:
        return a * b;
    case Family::RingSector:
        return std::min(d - c, 360.0f) / 360 * Pi * ((b / 2) * (b / 2) - (a / 2) * (a / 2));
    case Family::Line:
        return a;
    case Family::None:
        break;
    }
    return 0.0f;
}

} // namespace Model::Base::ApertureShape
