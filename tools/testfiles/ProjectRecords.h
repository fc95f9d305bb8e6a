#pragma once

// Records of project nodes in their stored forms, written from the file formats for tests: the project-item head
// with custom properties, DMX universes, UI settings with window placements, rendering settings and patches.

#include "testfiles/BlockTreeWriter.h"
#include "testfiles/Bytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TestFiles
{

struct CustomPropertyRecord
{
    std::string key; // identifier text; empty leaves the "Key" child out (tree form) or writes nil (stream)
    Bytes data;
};

// Stream head: identifier, u16 count, then per property the 16 key bytes, a u32 length and the bytes.
void WriteProjectItemHead(ByteWriter& out, const std::string& identifier,
                          const std::vector<CustomPropertyRecord>& properties);
// Tree keys: "Identifier" and one "CustomProperty" element per property with "Key" and "Data".
void AddProjectItemKeys(TreeNode& element, const std::string& identifier,
                        const std::vector<CustomPropertyRecord>& properties);

struct UniverseRecord
{
    std::string identifier = "00000000-0000-0000-0000-000000000000";
    std::string name;
    std::int32_t patchBase = 0;
    std::int32_t patchStyle = 0;
    bool blockAutoConnection = false;
    bool showLevelsInDmx = false;
    std::optional<std::string> recreationData;
    std::array<std::uint8_t, 512> liveLevels{};
};

// The stream record of a universe; the patch style is present from file version 240000003 on.
Bytes UniverseStream(const UniverseRecord& record, std::uint32_t version);
// Element "DMXUniverse".
TreeNode UniverseTree(const UniverseRecord& record);

struct UiSettingRecord
{
    std::string key;
    Bytes value;
};

// u32 count, then per pair the counted key, a u32 byte count and the bytes.
Bytes UISettingsStream(const std::vector<UiSettingRecord>& pairs);
// An element "UISettings" with one child per pair, named by the key.
TreeNode UISettingsTree(const std::vector<UiSettingRecord>& pairs);

struct WindowPlacementRecord
{
    std::uint32_t format = 2;
    std::uint32_t volumeSerial = 0;
    std::uint8_t recordVersion = 2;
    bool hasBounds = false;
    std::int32_t bounds[4] = {};
    std::uint8_t state = 0;
};
Bytes WindowPlacementBytes(const WindowPlacementRecord& record);

struct RenderingSettingsRecord
{
    float value3 = 0.25f;
    std::uint32_t volumeSerial = 0;
    std::int32_t quality = 2;
    std::uint8_t value2 = 0;
    float value4 = 10.0f;
    float value5 = 3000.0f;
};
// The rendering settings of a project stream of that file version; fields the program skips are written as
// distinct non-zero values, so a reader that takes one of them for a used field is caught.
Bytes RenderingSettingsStream(const RenderingSettingsRecord& record, std::uint32_t version);

struct LayerRecord
{
    std::string identifier = "00000000-0000-0000-0000-000000000000";
    std::string name;
    std::array<std::uint8_t, 4> screenColor{255, 255, 255, 0}; // red, green, blue, alpha
    float paperWeight = 0.25f;
    std::array<std::uint8_t, 4> paperColor{0, 0, 0, 0};
    std::array<std::uint8_t, 4> paperSolidColor{255, 255, 255, 0};
    std::array<std::uint8_t, 4> paperTextColor{0, 0, 0, 0}; // stream form after 2019000012 only
    std::int32_t paperPriority = 0;
    bool locked = false;
    bool unselectable = false; // stream form after 2020000010 only
    bool includeInReports = true;
    bool fixtureInformation = true;
    bool fixtureSimulation = true;
};

// Identifier, counted name, screen colour, paper weight, paper colour, paper solid colour, (paper text colour),
// i32 priority, then the flag bytes locked, (unselectable), include in reports, fixture information and
// simulation. Colours are 4 bytes in the order red, green, blue, alpha.
Bytes LayerStream(const LayerRecord& record, std::uint32_t version);
// Element "Layer" with "Identifier", "Name", the colours, "PaperWeight", "PaperPriority" and the flags as 4-byte
// values.
TreeNode LayerTree(const LayerRecord& record);

// A patch record: u16 channel index, then the universe identifier.
Bytes PatchStream(std::uint16_t channel, const std::string& universeIdentifier);

} // namespace TestFiles
