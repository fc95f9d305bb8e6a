#pragma once

#include "Core/ReferenceCounted.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Composite/Polygon3f.h"

namespace Core::Types::Composite
{

// A triangle soup shared through Core::Types::Ref; the last release deletes it with its triangles.
class Mesh : public Core::ReferenceCounted
{
public:
    Core::Types::Collections::ValBuffer<Polygon3f> Polygons;
};

} // namespace Core::Types::Composite
