#pragma once

// Records of the small objects placed around a rig in their stream forms (they have no block-tree form), written
// from the file formats for tests: haze volumes, focus planes, reflection planes, snappers and report items.

#include "testfiles/Bytes.h"
#include "testfiles/ObjectRecords.h"

#include <cstdint>
#include <optional>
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

struct SnapperRecord
{
    ObjectPartRecord object;
    std::int32_t type = 0; // 0 point, 1 directional
    std::optional<std::string> match = std::string(); // no value: a null text
};
// Selectable kind 0, object kind 11, the object part, the type, then after version 2020000011 the match text.
Bytes SnapperStream(const SnapperRecord& record, std::uint32_t version);

struct ReportItemRecord
{
    ObjectPartRecord object;
    std::int32_t sections = 1;
    std::optional<std::string> firstText = std::string(); // no value: a null text
    std::optional<std::string> secondText = std::string();
    std::optional<std::string> auxiliaryText = std::string(); // after 2019000015
    std::int32_t integerValue = 1;                           // after 240000014
    float firstValue = 0.0f;
    float secondValue = 0.0f;
};
// Selectable kind 0, object kind 9, the object part, the section, the two texts, the object's auxiliary text after
// version 2019000015, the integer after 240000014, then the two numbers.
Bytes ReportItemStream(const ReportItemRecord& record, std::uint32_t version);

} // namespace TestFiles
