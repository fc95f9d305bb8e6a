#pragma once

// Records of trusses (library rigging pieces stored as parameters) in their stored forms, written from the file
// formats for tests: the "Truss" element and the selectable stream record of any file version.

#include "testfiles/BlockTreeWriter.h"
#include "testfiles/Bytes.h"
#include "testfiles/MaterialRecords.h"
#include "testfiles/ObjectRecords.h"
#include "testfiles/ViewRecords.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace TestFiles
{

struct TrussRecord
{
    ObjectPartRecord object;
    std::uint8_t editable = 0;                 // stream from 240000011 on; tree key "Editable" only when given
    std::optional<bool> editableKey;
    std::string libraryIdentifier = NilGuid;
    std::uint32_t libraryRevision = 0;
    std::uint32_t schemeRevision = 0;
    std::uint32_t recognizedAtSave = 3;
    std::optional<std::string> make = std::string();
    std::optional<std::string> name = std::string();
    std::optional<std::string> part = std::string();
    std::optional<std::string> shortName = std::string();
    std::int32_t type = 400;
    // The legacy flag: a byte in streams before 2019000010; the tree key "Asymmetric" only when given.
    std::uint8_t asymmetric = 0;
    std::optional<std::int32_t> asymmetricKey;
    // Stream from 240000011 on; in the tree form only with bracingKeys.
    std::int32_t endings = 0;
    std::int32_t verticalBracings = 0;
    std::int32_t topBracings = 0;
    std::int32_t bottomBracings = 0;
    bool bracingKeys = false;
    float weight = 0.0f;
    // Stored red, green, blue, alpha.
    std::array<std::uint8_t, 4> rgba{200, 200, 220, 0};
    float tubeDiameter = 0.05f;
    float braceDiameter = 0.02f;
    float sectionWidth = 0.34f;
    float sectionHeight = 0.34f;
    // What the file stores: the legacy length of a junction piece, the centre line's diameter where the format
    // holds that.
    float sectionLength = 2.0f;
    float circleAngle = 0.0f;
    float circleDiameter = 6.0f;
    // North, east, south, west, down, up: streams from 2019000010 on.
    std::array<float, 6> corners{};
    // The material assignment (streams after 240000018): the has-material byte, then the material's record, the
    // i32 mapping style and the 16 floats of the mapping transformation.
    std::optional<MaterialRecord> material;
    std::int32_t mappingStyle = 0;
    Matrix mappingTransformation = IdentityMatrix;
    std::optional<std::string> annotation = std::string();
    std::uint8_t showType = 0;       // stream from 230000016 on
    std::uint8_t showDimensions = 0; // tree: 4 bytes
    std::uint8_t showTrimHeight = 0; // stream after 2019000006
    std::int32_t trimHeightPrecision = 1; // stream from 2019001001 on
    // The label: its visibility byte (stream after 2020000002) and its three plot adjustments (tree keys
    // "UnitAnnotationPlotTopTransformation" and so on).
    std::uint8_t labelVisible = 1;
    Matrix labelPlotTop = IdentityMatrix;
    Matrix labelPlotFront = IdentityMatrix;
    Matrix labelPlotSection = IdentityMatrix;
};

// Selectable kind 0, object kind 6, the object part and the truss fields of the version, the label last.
Bytes TrussStream(const TrussRecord& record, std::uint32_t version);
// Element "Truss": the object keys, the library keys, the texts, "Editable" when given, "Type", "Asymmetric" when
// given, the bracing keys when asked, "Weight", "Color", the dimensions, "Annotation", "ShowDimensions" and the
// label keys.
TreeNode TrussTree(const TrussRecord& record);

} // namespace TestFiles
