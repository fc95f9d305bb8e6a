#pragma once

// Records of set pieces (the parametric box, triangle, black box, speaker, proscenium, arch, curtain, cylinder,
// cylinder hull, sphere hull, stage deck and staircase) in their stored forms,
// written from the file formats for tests and the demo: the class element of the tree form and the selectable
// stream record of any file version.

#include "testfiles/BlockTreeWriter.h"
#include "testfiles/Bytes.h"
#include "testfiles/MaterialRecords.h"
#include "testfiles/ObjectRecords.h"
#include "testfiles/ViewRecords.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TestFiles
{

// One part's material assignment: the material (none: the has-material byte 0 and nothing more), its mapping
// style and mapping matrix.
struct SetPieceMaterialRecord
{
    std::optional<MaterialRecord> material;
    std::int32_t mappingStyle = 0;
    Matrix mapping = IdentityMatrix;
};

using Rgba = std::array<std::uint8_t, 4>;

// A value of a kind whose values are not all floats.
struct SetPieceValue
{
    enum class Type
    {
        Float,
        Whole, // int32 in both forms
        Flag,  // int32 in the tree form; in streams one byte from 220000009 on, an int32 before
    };
    std::string key; // the tree key, by which ValueOf finds it
    Type type = Type::Float;
    float number = 0.0f;
    std::int32_t whole = 0; // a whole number, or a flag (not 0: set)
    bool afterMaterials = false;
    bool inTree = true;
    std::uint32_t sinceVersion = 0; // streams older than this leave the value out
};

struct SetPieceRecord
{
    std::int32_t kind = 3;         // the kind code after object kind 7
    std::string className = "Box"; // the class element's name in the tree form
    ObjectPartRecord object;
    // The label: visibility byte (stream after 2020000002) and its three plot adjustments ("UnitAnnotation..."
    // keys in the tree form).
    std::uint8_t labelVisible = 1;
    Matrix labelPlotTop = IdentityMatrix;
    Matrix labelPlotFront = IdentityMatrix;
    Matrix labelPlotSection = IdentityMatrix;
    // The kind's floats in their stored order, with their tree keys.
    std::vector<std::string> keys;
    std::vector<float> values;
    // Kinds with counts, flags or values after the materials give all their values here instead, in stored order.
    std::vector<SetPieceValue> typedValues;

    // Material kinds (box, triangle): the part's assignment, in the tree form a "Material" child holding the
    // material's element, "MappingStyle" and "MappingTransformation" (left out entirely without a material); old
    // trees also "Color" and "Transparency" when given.
    std::vector<SetPieceMaterialRecord> materials;
    std::optional<Rgba> oldColor;
    std::optional<float> oldTransparency;
    std::string materialKey = "Material";
    std::string oldColorKey = "Color";

    // Colour kinds (black box, speaker, proscenium): one colour per part under colourKeys in the tree form (a
    // missing colour leaves its key out) and as a word of the bytes red, green, blue, alpha in streams before
    // 240000018; from that version on the stream writes materials (one record per part) instead.
    bool colourForm = false;
    std::vector<std::string> colourKeys;
    std::vector<std::optional<Rgba>> colours;
    // Parts before this one keep a material assignment in both forms (materials[i], under materialKey in the
    // tree form); the colour parts follow (the stage deck: its deck, then its support's colour).
    std::size_t firstColourPart = 0;
};

// One part's assignment in the stream form (the has-material byte, the material, style and mapping) and as the
// tree's child of that key (left out without a material).
void WriteMaterialAssignment(ByteWriter& out, const SetPieceMaterialRecord& assignment, std::uint32_t version);
void AddMaterialAssignment(TreeNode& element, const std::string& key, const SetPieceMaterialRecord& assignment);

// The records of each kind with its default values: no materials, grey colours.
SetPieceRecord BoxSetPiece(float width = 2.0f, float height = 2.0f, float depth = 2.0f);
SetPieceRecord TriangleSetPiece(float left = 2.0f, float right = 2.0f, float bottom = 2.0f, float extrusion = 1.0f);
SetPieceRecord BlackBoxSetPiece(float width = 15.0f, float height = 7.0f, float depth = 15.0f);
SetPieceRecord SpeakerSetPiece();
SetPieceRecord ProsceniumSetPiece();
SetPieceRecord ArchSetPiece();
SetPieceRecord CurtainSetPiece(float width = 4.0f, float height = 2.5f, float waveLength = 0.3f);
SetPieceRecord CylinderSetPiece(std::int32_t sections = 10);
SetPieceRecord CylinderHullSetPiece(std::int32_t sections = 10);
SetPieceRecord SphereHullSetPiece(std::int32_t rotationSections = 15, std::int32_t heightRotationSections = 15);
// The deck of that size (width, depth, thickness, total height) at the given place.
SetPieceRecord StageDeckSetPiece(float width = 2.0f, float depth = 1.0f, float thickness = 0.1f,
                                 float totalHeight = 1.0f);
SetPieceRecord StaircaseSetPiece(std::int32_t sections = 15, bool sides = true);

// The typed value of that key, for changing a record; null when it has none.
SetPieceValue* ValueOf(SetPieceRecord& record, const std::string& key);

// Selectable kind 0, object kind 7, the kind code, the object part, the label, the floats, then by the form the
// material records or colour words.
Bytes SetPieceStream(const SetPieceRecord& record, std::uint32_t version);
// The class element: the object keys, the three label keys, the floats, then the material or colour keys.
TreeNode SetPieceTree(const SetPieceRecord& record);

} // namespace TestFiles
