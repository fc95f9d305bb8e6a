#pragma once
// Records of light sources and their apertures in their stored forms, written from the file formats for tests.
#include "testfiles/BlockTreeWriter.h"
#include "testfiles/Bytes.h"
#include "testfiles/PhotometricRecords.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace TestFiles
{

using Xyy = std::array<float, 3>;
using Vector3 = std::array<float, 3>;

struct ApertureRecord
{
    std::uint32_t cell = 0;
    float centerX = 0.0f;
    float centerY = 0.0f;
    float dimA = 0.0f;
    float dimB = 0.0f;
    float dimC = 0.0f;
    float dimD = 0.0f;
    friend bool operator==(const ApertureRecord&, const ApertureRecord&) = default;
};

// Every field a light source stores in either form. The tree form writes only the fields that are set (the
// integers ApertureType and Kind always); the stream form writes every field its version carries.
struct LightSourceRecord
{
    std::int32_t apertureType = 0;
    std::int32_t kind = 0;
    std::optional<std::int32_t> hostPartIndex = 0;
    std::optional<std::int32_t> location = 0;
    std::optional<Vector3> center = Vector3{0, 0, 0};
    std::optional<Vector3> direction = Vector3{0, -1, 0};
    std::optional<Vector3> normal = Vector3{0, 0, 1};
    std::optional<std::int32_t> videoWidth;
    std::optional<std::int32_t> videoHeight;
    // The tree's "ColorTemperature"; the stream of versions up to 230000008 stores it in place of the colours.
    std::optional<float> colorTemperature;
    std::optional<Xyy> white, red, green, blue;
    // The auxiliary colours; byteCount, when set, is the byte count the stream states in their place.
    std::optional<std::vector<Xyy>> auxiliary;
    std::optional<std::uint32_t> auxiliaryByteCount;
    std::optional<std::int32_t> rgbModeModel;
    std::optional<std::int32_t> lampTechnology = 0;
    std::vector<ApertureRecord> apertures;
    std::vector<OpticsRecord> optics;
    std::optional<std::int32_t> activeOptics = -1;
};

// Cell (u32), centre (2 floats), DimA to DimD: 28 bytes.
Bytes ApertureStream(const ApertureRecord& record);
// Element "Aperture": "Cell", "Center", "DimA" to "DimD".
TreeNode ApertureTree(const ApertureRecord& record);

// Type, kind, host part, location, the three vectors; after 230000014 the video resolution (1920 by 1200 unless
// set); after 230000008 the four colours (white 0, 0, 0 and the default primaries unless set) and the auxiliary colours (a byte count and
// the colours), up to it the colour temperature (6500 unless set); after 230000009 RgbModeModel; the lamp
// technology; the counted apertures; the counted optics; the active index. Unset optional integers write 0.
Bytes LightSourceStream(const LightSourceRecord& record, std::uint32_t version);
// Element "LightSource" with the keys of the fields that are set, in the order of the format's table, then the
// apertures, the optics and "ActiveOptics".
TreeNode LightSourceTree(const LightSourceRecord& record);

} // namespace TestFiles
