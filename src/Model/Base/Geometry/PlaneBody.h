#pragma once

#include <cstdint>

namespace Model::Base
{

class Body;
class Document;

// The mesh of a flat rectangle of width x depth in the local x-z plane, centred on the origin: two triangles
// whose shared diagonal is hidden, facing down by the flat-normal rule (planes are drawn from both sides). The
// key is the hash of the width, then the depth, from the class's seed; planes of one class and size share the
// project's stored model. Without undo.
std::int32_t GetPlaneBodyKey(std::uint32_t seed, float width, float depth);
void BuildPlaneBody(Document* document, Body* body, std::uint32_t seed, float width, float depth);

} // namespace Model::Base
