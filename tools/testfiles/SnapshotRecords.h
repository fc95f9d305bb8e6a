#pragma once

// Snapshot records in their stored forms, written from the file formats for tests: timed frames with camera,
// DMX level and media stream records.

#include "testfiles/BlockTreeWriter.h"
#include "testfiles/Bytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TestFiles
{

struct SnapshotCameraRecord
{
    std::string camera;
    std::array<float, 16> transformation{};
};

struct SnapshotLevelsRecord
{
    std::string fixture;
    std::string activeMode;
    Bytes levels;
};

struct SnapshotMediaRecord
{
    std::string name;
    Bytes video;
    Bytes laser;
};

struct SnapshotFrameRecord
{
    std::uint32_t timeOffset = 0;
    std::vector<SnapshotCameraRecord> cameras;
    std::vector<SnapshotLevelsRecord> levels;
    std::vector<SnapshotMediaRecord> media;
};

struct SnapshotRecord
{
    std::string name;
    std::vector<SnapshotFrameRecord> frames;
    std::optional<std::uint32_t> duration; // absent leaves "Duration" out of the tree form (stream: 0)
};

// Stream form: name, has-thumbnail byte 0, u32 frame count, the frames, u32 duration.
Bytes SnapshotStream(const SnapshotRecord& record);
// Element "Snapshot" with "Name", one "Frame" per frame and "Duration".
TreeNode SnapshotTree(const SnapshotRecord& record);

} // namespace TestFiles
