#pragma once

// Texture generators and materials in their stored forms, written from the file formats for tests and the demo.
// Generators exist only in streams; materials in both forms.

#include "testfiles/BlockTreeWriter.h"
#include "testfiles/Bytes.h"
#include "testfiles/LibraryRecords.h"
#include "testfiles/ObjectRecords.h"
#include "testfiles/ProjectRecords.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TestFiles
{

struct TextureGeneratorRecord
{
    std::string identifier = NilGuid;
    std::vector<CustomPropertyRecord> customProperties;
    std::int32_t columns = 1;
    std::int32_t rows = 1;
    std::uint16_t startChannel = 0;
    std::string universe = NilGuid;
    std::int32_t patchMode = 1;
};
// Project-item head, i32 columns, i32 rows, u16 start channel, the universe identifier, i32 patch mode.
Bytes TextureGeneratorStream(const TextureGeneratorRecord& record);

struct MaterialRecord
{
    std::string identifier = NilGuid;
    std::vector<CustomPropertyRecord> customProperties;
    std::string libraryIdentifier = NilGuid;
    std::uint32_t libraryRevision = 0;
    std::uint32_t schemeRevision = 0;
    std::uint32_t recognizedAtSave = 1;
    std::optional<std::string> name = std::string();
    // The stream's colour by the version; the tree's "BaseColor" is the packed bytes (red, green, blue, alpha).
    MaterialColorRecord colour{0, std::string(), {200000, 200000, 200000}, {200, 200, 200, 255}};
    std::optional<ImageRecord> image;
    std::string textureGenerator = NilGuid; // stream from 230000014 on
    std::optional<std::string> videoStream = std::string();
    // Width, height, smoothness, metallic, luminance, transparency, auxiliary shading 1 and 2.
    std::array<float, 8> values{1.0f, 1.0f, 0.2f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    // Tree form: "SelfIlluminated" when given; "Luminance" left out when luminanceKey is false; "Smoothness" and
    // "Metallic" only when shadingKeys is set.
    std::optional<std::uint32_t> selfIlluminated;
    bool luminanceKey = true;
    bool shadingKeys = true;
};
// By the version: the head, above 220000020 the library identifier and three u32 revisions, the counted name,
// the colour, the has-image byte and the stored image, above 230000013 the generator identifier, the counted
// video stream, the eight floats.
Bytes MaterialStream(const MaterialRecord& record, std::uint32_t version);
// Element "Material": "Identifier" and custom properties, the library keys, "SelfIlluminated", "Name",
// "BaseColor", "Image", "VideoStream", "Width", "Height", "Smoothness", "Metallic", "Luminance", "Transparency".
TreeNode MaterialTree(const MaterialRecord& record);

} // namespace TestFiles
