#pragma once

// Records of placeable objects and their neighbours in their stored forms, written from the file formats for
// tests: the object part that every object class stores after its project-item head, a test object class built
// on it, groups of the venue, the "Polygon" element of old static drawings, mapping regions, material colours and
// library-object files.

#include "testfiles/BlockTreeWriter.h"
#include "testfiles/BodyModelRecords.h"
#include "testfiles/Bytes.h"
#include "testfiles/ProjectRecords.h"
#include "testfiles/ViewRecords.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace TestFiles
{

// The fields every object class stores right after its project-item head.
struct ObjectPartRecord
{
    std::string identifier = NilGuid;
    std::vector<CustomPropertyRecord> customProperties;
    Matrix transformation = IdentityMatrix;
    Matrix plotTop = IdentityMatrix;
    Matrix plotFront = IdentityMatrix;
    Matrix plotSection = IdentityMatrix;
    std::string layer = NilGuid;
    std::string motionFixture = NilGuid;
    // Any byte value (stream) or 4-byte value (tree); readers take every value but 0 as true.
    std::uint32_t includeInScenes = 0;
    std::uint32_t hidden = 0;
    std::uint32_t affectsLight = 0;
    // No value: a null text (count 0) in the stream.
    std::optional<std::string> unit = std::string();
    std::optional<std::string> note = std::string();
    // Tree form: false leaves every object key out (only the project-item keys are written).
    bool treeKeys = true;
};

// A matrix of the stream forms (its 16 floats in element order) and of the tree forms (the same floats).
std::vector<float> MatrixElements(const Matrix& matrix);

// Project-item head, the four matrices (16 little-endian floats each), the layer and motion-fixture identifiers,
// the three flag bytes and the counted unit and note.
void WriteObjectPart(ByteWriter& out, const ObjectPartRecord& record);
// "Identifier" and the custom properties, then "Transformation", "PlotTopTransformation",
// "PlotFrontTransformation", "PlotSectionTransformation", "Layer", "MotionFixture", "IncludeInScenes", "Hidden",
// "AffectsLight" (4 bytes each), "Unit" and "Note".
void AddObjectPartKeys(TreeNode& element, const ObjectPartRecord& record);

// The stream part of a host's label: the visibility byte (after 2020000002), then the three plot adjustments.
void WriteLabelPart(ByteWriter& out, std::uint8_t visible, const Matrix& top, const Matrix& front,
                    const Matrix& section, std::uint32_t version);
// The label's keys in its host's element: "UnitAnnotationPlotTopTransformation" and so on.
void AddLabelKeys(TreeNode& element, const Matrix& top, const Matrix& front, const Matrix& section);

// The object class of the tests: an object of any kind with one u32 field of its own, its marker.
struct TestObjectRecord
{
    std::int32_t kind = 4;
    // The name of the class element in the tree form.
    std::string className = "TestObject";
    ObjectPartRecord object;
    std::uint32_t marker = 0;
    // A shape after the marker (for the test classes with a body): "Body" and "BodyModelHash" in the tree form,
    // the stream reference form in a stream. None by default.
    std::optional<BodyModelReferenceRecord> body = std::nullopt;
    // Tree form: adds further children to the class element after the marker (for test classes with fields of
    // their own).
    std::function<void(TreeNode& element)> extraKeys = {};
};

// Selectable record: selectable kind 0, the object kind, the object part, then the marker (and the shape).
Bytes TestObjectStream(const TestObjectRecord& record);
// Element "Selectable" holding the class element: the object keys, then "Marker" (4 bytes).
TreeNode TestObjectTree(const TestObjectRecord& record);

// A group of the venue: member groups first, then member test objects.
struct GroupRecord
{
    std::vector<GroupRecord> members;
    // Initialised here, so that records made as {members} name every field.
    std::vector<TestObjectRecord> objects = {};
};
// Selectable record of kind 1: u32 member count, then the members.
Bytes GroupStream(const GroupRecord& record);
// Element "Selectable" with one "Selectable" element per member.
TreeNode GroupTree(const GroupRecord& record);

// A triangle of an old static drawing.
struct PolygonRecord
{
    // "E", one byte of edge bits; left out when empty.
    std::optional<std::uint8_t> edgeBits = 7;
    // "V", the three corners as nine floats; left out when empty.
    std::optional<std::array<float, 9>> corners;
    // The bytes of "V" that are written: the 36 of the corners, cut or padded with zeros (damage).
    std::size_t cornerBytes = 36;
};
// Element "Polygon".
TreeNode PolygonTree(const PolygonRecord& record);

struct MappingRegionRecord
{
    std::string identifier = NilGuid;
    std::vector<CustomPropertyRecord> customProperties;
    std::optional<std::string> name = std::string();
    std::int32_t resolutionWidth = 1920;
    std::int32_t resolutionHeight = 1080;
    std::int32_t xOffset = 0;
    std::int32_t yOffset = 0;
    std::int32_t width = 1920;
    std::int32_t height = 1080;
};
// Project-item head, counted name, the six values as int32 in the order of the record.
Bytes MappingRegionStream(const MappingRegionRecord& record);

struct MaterialColorRecord
{
    std::int32_t model = 0;
    std::optional<std::string> name = std::string();
    std::array<std::int32_t, 3> components{};
    // The packed form of the oldest files: red, green, blue and one byte that readers ignore.
    std::array<std::uint8_t, 4> packed{0, 0, 0, 0};
};
// By the file version: up to 2019000003 the four packed bytes; after it the int32 model, from 2019000011 on the
// counted name, then the three int32 components.
Bytes MaterialColorStream(const MaterialColorRecord& record, std::uint32_t version);

// A file of the library: u32 total size (these 8 bytes included), u32 format version, the body. statedSize
// replaces the total size (damage).
Bytes LibraryItemFile(const Bytes& body, std::uint32_t version, std::optional<std::uint32_t> statedSize = std::nullopt);

} // namespace TestFiles
