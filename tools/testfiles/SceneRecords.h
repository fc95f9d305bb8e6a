#pragma once

// Scene records in their stored forms, written from the file formats for tests: a named arrangement with its DMX
// control slot and one record per object (identifier, transformation, hidden flag).

#include "testfiles/BlockTreeWriter.h"
#include "testfiles/Bytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TestFiles
{

struct SceneObjectRecord
{
    std::string object;
    std::array<float, 16> transformation{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool hidden = false;
};

struct SceneRecord
{
    std::string identifier = "00000000-0000-0000-0000-000000000000";
    std::optional<std::string> name = std::string(); // no value: a null text (stream) or no "Name" (tree)
    std::int32_t dmxControlSlot = 0;
    std::vector<SceneObjectRecord> records;
    // Stream form only: a record count other than the number of records (a forged count).
    std::optional<std::uint32_t> statedCount;
};

// Identifier, counted name, i32 DMX control slot, u32 record count, then per record the 16 identifier bytes, the
// 16 floats of the transformation and a hidden byte.
Bytes SceneStream(const SceneRecord& record);
// Element "Scene" with "Identifier", "Name", "DMXControlSlot" and one "ObjectRecord" per record holding
// "Identifier", "Transformation" (64 bytes) and "Hidden" (1 byte).
TreeNode SceneTree(const SceneRecord& record);

} // namespace TestFiles
