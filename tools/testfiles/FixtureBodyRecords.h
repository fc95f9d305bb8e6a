#pragma once

// The stored forms of lighting fixture housings and parts, written from their formats: the housing's element
// (shape, colour, sizes, an optional mesh reference) and stream record, and the part's "FixturePart" element and
// stream record around its housing.

#include "testfiles/BlockTreeWriter.h"
#include "testfiles/BodyModelRecords.h"
#include "testfiles/Bytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace TestFiles
{

struct RgbaRecord
{
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
};

// A housing; an empty value is left out of the element (the stream writes 0 for it).
struct FixtureBodyRecord
{
    std::optional<std::int32_t> shape;
    std::optional<RgbaRecord> color;
    std::optional<float> width;
    std::optional<float> height;
    std::optional<float> length;
    std::optional<float> apertureWidth;
    // The mesh from the project: "BodyGeometryHash" and/or "BodyGeometry" in the element; in the stream the
    // flag 1 and the reference's stream form (flag 0 and nothing without one).
    std::optional<BodyModelReferenceRecord> geometry;
    // Damage: the colour child with this many bytes instead of 4.
    std::optional<std::uint32_t> colorSize;
};

// Element `name`: "BodyModel", "BodyColor" (red, green, blue, alpha), "BodyWidth", "BodyHeight", "BodyLength",
// "BodyApertureWidth", then the geometry reference under "BodyGeometry"/"BodyGeometryHash".
TreeNode FixtureBodyTree(const FixtureBodyRecord& record, const std::string& name = "Body");
// i32 shape, the colour as bytes blue, green, red, alpha, four floats, the geometry flag and reference.
Bytes FixtureBodyStream(const FixtureBodyRecord& record);

struct FixturePartRecord
{
    std::optional<std::int32_t> hostPartIndex;
    std::optional<std::int32_t> hostAxis;
    std::optional<std::int32_t> hostAxisIndex;
    std::optional<Point3> hostAxisOrigin;
    std::optional<Point3> hostAxisDirection;
    std::optional<float> hostAxisRange;
    std::optional<float> hostAxisMinTime;
    // No housing: the element has no "Body" child (the stream record always carries one).
    std::optional<FixtureBodyRecord> body = FixtureBodyRecord{};
    std::string name = "FixturePart";
};

// Element "FixturePart": the housing as "Body", then the joint keys that are set.
TreeNode FixturePartTree(const FixturePartRecord& record);
// The three integers (-1, 0, 0 when empty), the two vectors, the two floats, then the housing's record.
Bytes FixturePartStream(const FixturePartRecord& record);

} // namespace TestFiles
