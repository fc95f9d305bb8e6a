#pragma once
// Records of photometric tables and optics in their stored forms, written from the file formats for tests.
#include "testfiles/BlockTreeWriter.h"
#include "testfiles/Bytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TestFiles
{

// A measured table: samples of horizontal index h and vertical index v at h × vertical.size() + v.
struct IesTableRecord
{
    std::int32_t photometricType = 1;
    std::vector<float> vertical;
    std::vector<float> horizontal;
    std::vector<float> samples;
};
// i32 type, then per array (vertical angles, horizontal angles, samples) a u32 byte count and the floats.
Bytes IesTableStream(const IesTableRecord& record);
// Element named key with "PhotometricType", "VerticalAngles", "HorizontalAngles" and "Samples".
TreeNode IesTableTree(const std::string& key, const IesTableRecord& record);

struct OpticsEndRecord
{
    float horizontal = 0.0f;
    float vertical = 0.0f;
    float lumen = 0.0f;
    std::optional<IesTableRecord> table;
};

struct OpticsRecord
{
    std::string libraryIdentifier = "00000000-0000-0000-0000-000000000000";
    std::optional<std::string> name;
    float rating = 0.0f;
    OpticsEndRecord minimum;
    OpticsEndRecord maximum;
};
// Identifier, name, rating, then per end: after version 230000020 the horizontal and the vertical angle, else their
// average; the flux; a table flag byte and the table.
Bytes OpticsStream(const OpticsRecord& record, std::uint32_t version);
// Element "Optics": "LibraryIdentifier", "Name" (when there is one), "Rating", then per end "MinFieldAngle" holding
// the horizontal angle, "MinFieldVerticalAngle" when the vertical angle differs, "MinFieldLumen" and
// "MinFieldIesData" when there is a table (the "Max" keys likewise).
TreeNode OpticsTree(const OpticsRecord& record);

} // namespace TestFiles
