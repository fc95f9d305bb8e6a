/*
 * Grows a box to cover points and other boxes. The first point or valid box sets both corners
 * outright, so the meaningless corners of an empty extent stay out of the min and max.
 */
#include "Core/Types/Composite/Extent.h"

#include <algorithm>

namespace Core::Types::Composite
{

void Extent::Include(const Extent& other)
{
    if (!other.Valid)
    {
        return;
    }
    if (!Valid)
    {
        *this = other;
        return;
    }
    // Two opposite corners suffice, because they hold every extreme of the box.
    Include(other.Min);
    Include(other.Max);
}

void Extent::Include(const Vector3f& point)
{
    if (!Valid)
    {
        Min = point;
        Max = point;
        Valid = true;
        return;
    }
    Min = {std::min(Min.x, point.x), std::min(Min.y, point.y), std::min(Min.z, point.z)};
    Max = {std::max(Max.x, point.x), std::max(Max.y, point.y), std::max(Max.z, point.z)};
}

void Extent::Inflate(float margin)
{
    if (!Valid)
    {
        return;
    }
    const Vector3f step(margin, margin, margin);
    Min -= step;
    Max += step;
}

} // namespace Core::Types::Composite
