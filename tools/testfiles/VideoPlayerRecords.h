#pragma once

// Video player elements in the block-tree form, written from the format for tests: the project item keys,
// "Name", the patch keys and one "PlaylistEntry" element per entry ("FileName", "Loop"). Video players have no
// stream record.

#include "testfiles/BlockTreeWriter.h"

#include <cstdint>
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

} // namespace TestFiles
