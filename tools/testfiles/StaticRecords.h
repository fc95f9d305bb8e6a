#pragma once

// Records of static drawings (the blocks of imported drawings) in their stored forms, written from the file
// formats for tests and benchmarks: the "Static" element with its old keys ("Transparency", "Polygon" elements)
// and the selectable stream record of any file version.

#include "testfiles/BlockTreeWriter.h"
#include "testfiles/BodyModelRecords.h"
#include "testfiles/Bytes.h"
#include "testfiles/MaterialRecords.h"
#include "testfiles/ObjectRecords.h"
#include "testfiles/ViewRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TestFiles
{

struct StaticRecord
{
    ObjectPartRecord object;
    float drawingUnit = 1.0f;
    // Stream form after 230000006 only; the tree form has no key for it.
    std::optional<std::string> drawingName = std::string();
    std::optional<std::string> drawingBlock = std::string();
    Matrix drawingBlockRotation = IdentityMatrix;
    // The shape: "Body" and "BodyModelHash" in the tree form (each only when given), the reference form in the
    // stream (by key when a hash is given, else the model in full).
    BodyModelReferenceRecord body;
    // Tree form only: "Polygon" children after the other keys, and "Transparency" when given.
    std::vector<PolygonRecord> polygons;
    std::optional<float> transparency;
    // The material assignment: in the tree form a "Material" element holding the material's element,
    // "MappingStyle" and "MappingTransformation" (left out without a material); in the stream the has-material
    // byte, then the material's record, the i32 style and the 16 floats of the mapping.
    std::optional<MaterialRecord> material;
    std::int32_t mappingStyle = 0;
    Matrix mappingTransformation = IdentityMatrix;
    // The label's stream part (from 2020000016 on): the visibility byte after 2020000002, then its three plot
    // adjustments. The tree form has none.
    std::uint8_t labelVisible = 1;
    Matrix labelPlotTop = IdentityMatrix;
    Matrix labelPlotFront = IdentityMatrix;
    Matrix labelPlotSection = IdentityMatrix;
};

// Selectable kind 0, object kind 4, the object part, the drawing unit, the drawing name (after 230000006), the
// block name and rotation, the body reference, the material, the label (from 2020000016 on).
Bytes StaticStream(const StaticRecord& record, std::uint32_t version);
// Element "Static": the object keys, "DrawingUnit", "DrawingBlock", "DrawingBlockRotation", "Material",
// "Transparency", the body reference and the polygons.
TreeNode StaticTree(const StaticRecord& record);

} // namespace TestFiles
