/*
 * Turns plain record structs into stored bytes or block-tree elements, so one universe, layer or
 * UI settings record can be written in both forms. In the stream form a field is known by its
 * position, so the order of the writer calls is the format and the version checks decide which
 * fields exist. The tree functions store values under keys and take no version. Universes start
 * with the shared item head, while layers write their identifier directly, with no property count
 * after it.
 */
#include "testfiles/ProjectRecords.h"

namespace TestFiles
{

namespace
{
constexpr const char* NilIdentifier = "00000000-0000-0000-0000-000000000000";
}

// Appends to the caller's writer, so it has to run before the item's own fields. One property with
// an empty key and 3 data bytes gives 16 + 2 + 16 + 4 + 3 = 41 bytes.
void WriteProjectItemHead(ByteWriter& out, const std::string& identifier,
                          const std::vector<CustomPropertyRecord>& properties)
{
    out.Guid(identifier);
    out.U16(static_cast<std::uint16_t>(properties.size()));
    for (const CustomPropertyRecord& property : properties)
    {
        // The key has no presence flag, so 16 bytes must be written even when it is empty; leaving
        // them out would shift the length and data that follow.
        out.Guid(property.key.empty() ? NilIdentifier : property.key);
        out.U32(static_cast<std::uint32_t>(property.data.size()));
        out.Raw(property.data);
    }
}

void AddProjectItemKeys(TreeNode& element, const std::string& identifier,
                        const std::vector<CustomPropertyRecord>& properties)
{
    element.Guid("Identifier", identifier);
    for (const CustomPropertyRecord& property : properties)
    {
        TreeNode& custom = element.Child("CustomProperty");
        if (!property.key.empty())
            custom.Guid("Key", property.key);
        custom.Data("Data", property.data);
    }
}

Bytes UniverseStream(const UniverseRecord& record, std::uint32_t version)
{
    ByteWriter out;
    // The empty list still writes a zero u16 count, which keeps the name at its expected offset.
    WriteProjectItemHead(out, record.identifier, {});
    out.CountedString(record.name);
    out.I32(record.patchBase);
    // Version 240000002 goes straight from the patch base to the flag bytes; 240000003 puts four
    // more bytes between them.
    if (version >= 240000003)
        out.I32(record.patchStyle);
    out.U8(record.blockAutoConnection ? 1 : 0);
    out.U8(record.showLevelsInDmx ? 1 : 0);
    // Absent and empty recreation data look the same here, whereas the tree form leaves the key
    // out when there is none.
    out.CountedString(record.recreationData.value_or(""));
    // No length goes before the levels because the array is fixed at 512 bytes.
    out.Raw(record.liveLevels.data(), record.liveLevels.size());
    return out.Data();
}

TreeNode UniverseTree(const UniverseRecord& record)
{
    TreeNode element("DMXUniverse");
    AddProjectItemKeys(element, record.identifier, {});
    element.String("Name", record.name);
    element.Int("PatchBase", record.patchBase);
    element.Bool("BlockAutoConnection", record.blockAutoConnection);
    element.Bool("ShowLevelsInDMX", record.showLevelsInDmx);
    if (record.recreationData)
        element.String("EDCUniverseRecreationData", *record.recreationData);
    element.Data("LiveLevels", Bytes(record.liveLevels.begin(), record.liveLevels.end()));
    return element;
}

Bytes UISettingsStream(const std::vector<UiSettingRecord>& pairs)
{
    ByteWriter out;
    out.U32(static_cast<std::uint32_t>(pairs.size()));
    for (const UiSettingRecord& pair : pairs)
    {
        out.CountedString(pair.key);
        out.U32(static_cast<std::uint32_t>(pair.value.size()));
        out.Raw(pair.value);
    }
    return out.Data();
}

TreeNode UISettingsTree(const std::vector<UiSettingRecord>& pairs)
{
    TreeNode element("UISettings");
    for (const UiSettingRecord& pair : pairs)
        element.Data(pair.key, pair.value);
    return element;
}

Bytes WindowPlacementBytes(const WindowPlacementRecord& record)
{
    ByteWriter out;
    out.U32(record.format);
    out.U32(record.volumeSerial);
    out.U8(record.recordVersion);
    out.U8(record.hasBounds ? 1 : 0);
    // The flag byte before this tells whether four bounds follow: the record is 11 bytes without
    // them and 27 with them.
    if (record.hasBounds)
    {
        for (std::int32_t bound : record.bounds)
            out.I32(bound);
    }
    out.U8(record.state);
    return out.Data();
}

// The checks follow stream position, not ascending version, so a new field belongs where it sits
// in the record. For version 2020000021 every check passes and the result is 54 bytes.
Bytes RenderingSettingsStream(const RenderingSettingsRecord& record, std::uint32_t version)
{
    ByteWriter out;
    out.U32(0xA1); // a
    if (version >= 220000004)
    {
        out.U8(0xB2);  // b
        out.U32(0xC3); // c
    }
    if (version >= 240000017)
        out.U32(0xD4);                 // d
    out.U32(0xE5).U32(0xF6).U32(0x17); // e, f, g
    out.U8(0x28).U8(0x39);             // h, i
    if (version >= 230000002)
        out.U8(0x4A); // j
    if (version >= 230000011)
        out.U8(0x5B); // k
    if (version >= 230000019)
        out.U32(0x6C); // l
    out.F32(record.value3);
    if (version >= 2020000007)
    {
        out.U32(record.volumeSerial);
        out.I32(record.quality);
    }
    if (version >= 2020000021)
        out.U8(record.value2);
    if (version >= 2020000009)
    {
        out.F32(record.value4);
        out.F32(record.value5);
    }
    return out.Data();
}

Bytes LayerStream(const LayerRecord& record, std::uint32_t version)
{
    ByteWriter out;
    auto colour = [&out](const std::array<std::uint8_t, 4>& c) { out.U8(c[0]).U8(c[1]).U8(c[2]).U8(c[3]); };
    out.Guid(record.identifier);
    out.CountedString(record.name);
    colour(record.screenColor);
    out.F32(record.paperWeight);
    colour(record.paperColor);
    colour(record.paperSolidColor);
    // The comparison is strict: 2019000012 itself has no text colour, 2019000013 does.
    if (version > 2019000012)
        colour(record.paperTextColor);
    out.I32(record.paperPriority);
    out.U8(record.locked ? 1 : 0);
    // Also strict, so the extra byte between the locked and report flags first appears at
    // 2020000011.
    if (version > 2020000010)
        out.U8(record.unselectable ? 1 : 0);
    out.U8(record.includeInReports ? 1 : 0);
    out.U8(record.fixtureInformation ? 1 : 0);
    out.U8(record.fixtureSimulation ? 1 : 0);
    return out.Data();
}

TreeNode LayerTree(const LayerRecord& record)
{
    TreeNode element("Layer");
    auto colour = [&element](const char* key, const std::array<std::uint8_t, 4>& c) {
        element.Color(key, c[0], c[1], c[2], c[3]);
    };
    element.Guid("Identifier", record.identifier);
    element.String("Name", record.name);
    colour("ScreenColor", record.screenColor);
    element.Float("PaperWeight", record.paperWeight);
    colour("PaperColor", record.paperColor);
    colour("PaperSolidColor", record.paperSolidColor);
    element.Int("PaperPriority", record.paperPriority);
    // The flags go in as Dword values here, unlike the Bool values of the universe element.
    element.Dword("Locked", record.locked ? 1 : 0);
    element.Dword("IncludeInReports", record.includeInReports ? 1 : 0);
    element.Dword("FixtureInformation", record.fixtureInformation ? 1 : 0);
    element.Dword("FixtureSimulation", record.fixtureSimulation ? 1 : 0);
    return element;
}

Bytes PatchStream(std::uint16_t channel, const std::string& universeIdentifier)
{
    ByteWriter out;
    out.U16(channel);
    out.Guid(universeIdentifier);
    return out.Data();
}

} // namespace TestFiles
