#pragma once

// Records of measures (the dimension labels of a venue) in their stored forms, written from the file formats for
// tests: the "Measure" element and the selectable stream record of any file version.

#include "testfiles/BlockTreeWriter.h"
#include "testfiles/Bytes.h"
#include "testfiles/ObjectRecords.h"
#include "testfiles/ViewRecords.h"

#include <cstdint>

namespace TestFiles
{

struct MeasureRecord
{
    ObjectPartRecord object;
    // 10 a distance, 30 an angle; any other value is stored as it is.
    std::int32_t type = 10;
    Matrix startHandle = IdentityMatrix;
    Matrix endHandle = IdentityMatrix;
    // Tree form: false leaves "EndHandleTransformation" out.
    bool endHandleKey = true;
    // Stream form after 230000012 only.
    std::int32_t precision = 1;
    // The label: its visibility byte (stream after 2020000002) and its three plot adjustments (tree keys
    // "UnitAnnotationPlotTopTransformation" and so on).
    std::uint8_t labelVisible = 1;
    Matrix labelPlotTop = IdentityMatrix;
    Matrix labelPlotFront = IdentityMatrix;
    Matrix labelPlotSection = IdentityMatrix;
};

// Selectable kind 0, object kind 2, the type, the object part, the two handle placements, the precision (after
// 230000012) and the label.
Bytes MeasureStream(const MeasureRecord& record, std::uint32_t version);
// Element "Measure": the object keys, "Type", "StartHandleTransformation", "EndHandleTransformation" and the
// label keys.
TreeNode MeasureTree(const MeasureRecord& record);

} // namespace TestFiles
