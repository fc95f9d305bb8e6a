#pragma once

// Frame lists and wheels in their stored forms, written from the file formats for tests.
//
// A frame list: tree element "FrameList" with "Identifier", "OriginalIdentifier", "OriginalFrameCount", "Make",
// "Name" and one child per frame ("Filter", "Gobo" or an empty "OpenFrame"); stream: two identifiers, u32
// original frame count, two counted texts, u32 frame count and per frame a kind byte (0 filter, 1 gobo, 2 open)
// with the filter's or gobo's record after kinds 0 and 1. A wheel: tree element "FixtureWheel" with "Type",
// "MinTime", "MaxTime", "MinFrameTime", "MaxFrameTime" and its frame list's element; stream: i32 type, four f32
// and a byte 1 followed by the frame list's record, or a byte 0.

#include "testfiles/BlockTreeWriter.h"
#include "testfiles/Bytes.h"
#include "testfiles/LibraryRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace TestFiles
{

// A frame holds the filter when given, else the gobo when given, else nothing (an open frame).
struct FrameRecord
{
    std::optional<FilterRecord> filter;
    std::optional<GoboRecord> gobo;
    // Stream form only: the kind byte written in place of the frame's own (its content follows as usual).
    std::optional<std::uint8_t> streamKind;
};

struct FrameListRecord
{
    std::string identifier = NilGuid;
    // Tree form: no key when not given; stream form: the identifier when not given.
    std::optional<std::string> originalIdentifier;
    // Tree form: no key when not given; stream form: 0 when not given.
    std::optional<std::uint32_t> originalFrameCount;
    std::optional<std::string> make = std::string();
    std::optional<std::string> name = std::string();
    std::vector<FrameRecord> frames;
    // Tree form only: children written before the keys, for blocks of a wrong size and foreign elements.
    std::vector<std::pair<std::string, Bytes>> rawChildren;
    // Stream form only: the frame count written in place of the number of frames.
    std::optional<std::uint32_t> statedFrameCount;
};

Bytes FrameListStream(const FrameListRecord& record, std::uint32_t version);
TreeNode FrameListTree(const FrameListRecord& record);

struct WheelRecord
{
    // Tree form: no key when not given; stream form: the initial values 0, 0.2, 360, 120, 1800 when not given.
    std::optional<std::int32_t> type;
    std::optional<float> minTime;
    std::optional<float> maxTime;
    std::optional<float> minFrameTime;
    std::optional<float> maxFrameTime;
    // The tree writes every list in order; the stream writes the first one (or the byte 0 when there is none).
    std::vector<FrameListRecord> frameLists;
};

Bytes WheelStream(const WheelRecord& record, std::uint32_t version);
TreeNode WheelTree(const WheelRecord& record);

} // namespace TestFiles
