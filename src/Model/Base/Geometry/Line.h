#pragma once

#include "Core/Types/Color.h"
#include "Core/Types/Composite/Vector.h"

#include <type_traits>

namespace Model::Base
{

// A free line segment of a body model. It lies in memory exactly as stored (28 bytes): start, end, then the
// colour bytes blue, green, red, alpha.
struct Line
{
    Core::Types::Composite::Vector3f Start;
    Core::Types::Composite::Vector3f End;
    Core::Types::Color Color;

    friend bool operator==(const Line&, const Line&) = default;
};

static_assert(sizeof(Line) == 28 && std::is_trivially_copyable_v<Line>, "a line is stored as 28 bytes");

} // namespace Model::Base
