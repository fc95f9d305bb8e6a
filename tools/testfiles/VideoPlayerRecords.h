#pragma once

// Video player elements in the block-tree form, written from the format for tests: the project item keys,
// "Name", the patch keys and one "PlaylistEntry" element per entry ("FileName", "Loop"). Video players have no
// stream record. Video input nodes have only a stream record: three counted strings, the name, the device link
// and the description.

#include "testfiles/BlockTreeWriter.h"
#include "testfiles/Bytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TestFiles
{

struct PlaylistEntryRecord
{
    std::string identifier = "00000000-0000-0000-0000-000000000000";
    std::string fileName;
    bool loop = false;
};

struct VideoPlayerRecord
{
    std::string identifier = "00000000-0000-0000-0000-000000000000";
    std::string name;
    std::string patchUniverse = "00000000-0000-0000-0000-000000000000";
    std::uint16_t patchChannel = 0;
    std::vector<PlaylistEntryRecord> entries;
};

// Element "VideoPlayer".
TreeNode VideoPlayerTree(const VideoPlayerRecord& record);

// A video input node; a string left out is written as none (count 0).
struct VideoCaptureRecord
{
    std::optional<std::string> name;
    std::optional<std::string> deviceLink;
    std::optional<std::string> description;
    // Damage for tests: the name's count as stated, whatever bytes follow.
    std::optional<std::uint32_t> statedNameCount;
};

Bytes VideoCaptureStream(const VideoCaptureRecord& record);

} // namespace TestFiles
