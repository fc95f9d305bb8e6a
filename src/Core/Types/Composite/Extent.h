#pragma once

#include "Core/Types/Composite/Vector.h"

namespace Core::Types::Composite
{

// Axis-aligned box. An extent whose Valid flag is clear is empty and its corners mean nothing; the all-zero
// value is empty.
struct Extent
{
    Vector3f Min;
    Vector3f Max;
    bool Valid = false;

    // Grows to contain the other box; an empty other changes nothing, an empty self takes the other whole.
    void Include(const Extent& other);
    // Grows to contain the point; an empty extent becomes that single point.
    void Include(const Vector3f& point);
    // Lowers each minimum and raises each maximum by the margin; an empty extent stays empty.
    void Inflate(float margin);
};

} // namespace Core::Types::Composite
