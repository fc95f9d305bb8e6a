#pragma once

// Records of the small objects placed around a rig in their stream forms (they have no block-tree form), written
// from the file formats for tests: haze volumes, focus planes and reflection planes.

#include "testfiles/Bytes.h"
#include "testfiles/ObjectRecords.h"

#include <cstdint>
#include <string>

namespace TestFiles
{

struct SmokeRecord
{
    ObjectPartRecord object;
    std::uint8_t autoSize = 0; // any value; readers take every value but 0 as true
    float width = 10.0f;
    float height = 10.0f;
    float depth = 10.0f;
    float density = 0.15f;
    float variation = 0.75f;
    float edgeSoftness = 0.5f; // from 230000022
    std::uint16_t patchChannel = 0;
    std::string patchUniverse = NilGuid;
};
// Selectable kind 0, object kind 8, the object part, the auto-size byte, the five floats, the edge softness from
// version 230000022 on, then the patch.
Bytes SmokeStream(const SmokeRecord& record, std::uint32_t version);

struct PlaneRecord
{
    ObjectPartRecord object;
    float width = 12.0f;
    float depth = 8.0f;
    float gridSpacingX = 1.0f; // focus planes only
    float gridSpacingZ = 1.0f;
};
// Selectable kind 0, object kind 10, the object part, then width, depth and the two grid spacings.
Bytes FocusPlaneStream(const PlaneRecord& record);
// Selectable kind 0, object kind 12, the object part, then width and depth.
Bytes ReflectionPlaneStream(const PlaneRecord& record);

} // namespace TestFiles
