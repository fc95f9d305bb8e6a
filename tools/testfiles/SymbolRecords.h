#pragma once

// Records of symbols (plan signs with a plot symbol and a label) in their stored forms, written from the file
// formats for tests: the "Symbol" element and the selectable stream record of any file version.

#include "testfiles/BlockTreeWriter.h"
#include "testfiles/Bytes.h"
#include "testfiles/ObjectRecords.h"
#include "testfiles/PlotRecords.h"
#include "testfiles/ViewRecords.h"

#include <cstdint>
#include <optional>
#include <string>

namespace TestFiles
{

struct SymbolRecord
{
    ObjectPartRecord object;
    // The label: its visibility byte (stream after 2020000002) and its three plot adjustments (in the tree form
    // the keys "UnitAnnotationPlotTopTransformation" and so on, left out without labelKeys).
    std::uint8_t labelVisible = 1;
    Matrix labelPlotTop = IdentityMatrix;
    Matrix labelPlotFront = IdentityMatrix;
    Matrix labelPlotSection = IdentityMatrix;
    bool labelKeys = true;

    // How the tree form holds the plot symbol: a "PlotSymbol" child, an old "Symbol" child whose first child is
    // the symbol (named oldNodeName), an old "Symbol" child without children (damage), or nothing. The stream
    // always writes the plot symbol; without one it writes nothing in its place (damage).
    enum class TreeSymbol
    {
        Child,
        OldChild,
        EmptyOldChild,
        None,
    };
    std::optional<PlotSymbolRecord> plotSymbol = PlotSymbolRecord{};
    TreeSymbol treeSymbol = TreeSymbol::Child;
    std::string oldNodeName = "PlotSymbol";

    float scale = 1.0f;                                   // stream after 240000008
    std::optional<std::string> annotation = std::string(); // none: no "Annotation" key, a null text
    bool showCoordinate = false;                          // stream after 2019000006
    std::int32_t coordinatePrecision = 1;                 // stream after 2019001000
    std::int32_t coordinateStyle = 1;                     // stream after 2020000014
    std::optional<std::string> extraText = std::string(); // stream after 240000004
    std::optional<std::string> auxiliaryText = std::string(); // stream after 2019000015
    float extraValue1 = 0.0f;                             // stream after 240000004
    float extraValue2 = 0.0f;                             // stream after 240000004
};

// Selectable kind 0, object kind 5, the object part, the label (visibility byte after 2020000002, three
// matrices), the plot symbol's stream record, then by the version: scale, the counted annotation, the coordinate
// switch, precision and style, extra text, auxiliary text and the two extra values.
Bytes SymbolStream(const SymbolRecord& record, std::uint32_t version);
// Element "Symbol": the object keys, the three label keys, the plot symbol as the record says and "Annotation".
TreeNode SymbolTree(const SymbolRecord& record);

} // namespace TestFiles
