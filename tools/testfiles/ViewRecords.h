#pragma once
// Records of cameras, simulator views, layer sets and camera positions in their stored forms, written from the
// file formats for tests.
#include "testfiles/BlockTreeWriter.h"
#include "testfiles/Bytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TestFiles
{

using Matrix = std::array<float, 16>;
inline constexpr Matrix IdentityMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// The translation by (x, y, z), elements 12 to 14.
Matrix TranslationMatrix(float x, float y, float z);
// The 16 elements as little-endian floats, in element order.
void WriteMatrix(ByteWriter& out, const Matrix& m);

struct CameraRecord
{
    std::string identifier = NilGuid;
    Matrix transformation = TranslationMatrix(0, 0, 20);
    Matrix plotTop = IdentityMatrix;
    Matrix plotFront = IdentityMatrix;
    Matrix plotSection = IdentityMatrix;
    std::string layer = NilGuid;
    std::string motionFixture = NilGuid;
    bool includeInScenes = false;
    bool hidden = false;
    bool affectsLight = false;
    std::string unit;
    std::string note;
    float focalDistance = 20.0f;
    float verticalFieldOfView = 45.0f;
    std::int32_t aspectRatio = 0;
    std::uint8_t reserved = 0xA5;            // stream below 240000008, ignored by readers
    bool clampToSRgb = false;                // stream after 230000022
    float whiteBalance = 6500.0f;            // stream after 2019000008
    float hueClamp = 0.25f;                  // stream after 240000015
    std::optional<std::int32_t> bloomEffect; // tree only, old key
    std::optional<float> bloomAmount = 0.1f; // the tree leaves the key out when empty
    bool laserFlickerEffect = true;
    bool fillLighting = true;            // stream from 230000019
    float fillLightingAdjustment = 1.0f; // stream from 230000019
    float ambientLighting = 0.0f;
    std::array<std::uint8_t, 4> ambientColor{255, 255, 255, 255}; // red, green, blue, alpha; stream from 230000020
    bool automaticExposure = true;
    float exposureAdjustment = 0.0f;
    std::uint16_t patchChannel = 0;
    std::string patchUniverse = NilGuid;
    std::int32_t patchMode = 2;
    std::int32_t patchPrecision = 0;
};
// A selectable record: selectable kind 0, object kind 0, the object part and the camera fields of the version.
Bytes CameraStream(const CameraRecord& record, std::uint32_t version);
// Element "Camera" with the object keys and the camera keys.
TreeNode CameraTree(const CameraRecord& record);

struct SimulatorViewRecord
{
    std::int32_t number = 1;
    std::int32_t type = 0; // stream from 220000004; the tree form writes treeType and treeMode instead
    std::int32_t viewValue2 = 1;
    std::int32_t viewValue3 = 1;
    std::int32_t projection = 0;
    std::int32_t treeType = 0;
    std::int32_t treeMode = 0;
    std::string layerSet = NilGuid;
    std::string plotStyle = NilGuid;
    bool showCameras = true;
    bool hiddenObjects = false;
    bool projectInformation = true;
    bool fixtureInformation = false;
    bool displaySwitch = true; // stored in every stream, taken after 2020000007
    bool grid = true;
    float gridWidth = 1.0f;
    float gridHeight = 1.0f;
    // The view's cameras: one normally; none or two for damaged records.
    std::vector<CameraRecord> cameras{CameraRecord{}};
};
Bytes SimulatorViewStream(const SimulatorViewRecord& record, std::uint32_t version);
// Element "SimulatorView" with its keys and one "Camera" element per camera.
TreeNode SimulatorViewTree(const SimulatorViewRecord& record);

struct LayerSetRecord
{
    std::string identifier = NilGuid;
    std::string name;
    std::int32_t dmxControlSlot = 0;
    std::vector<std::string> items;
};
// Identifier, counted name, slot, u32 count and the identifiers.
Bytes LayerSetStream(const LayerSetRecord& record);
// Element "LayerSet" with "Identifier", "Name", "DMXControlSlot" and one "LayerRecord" per item.
TreeNode LayerSetTree(const LayerSetRecord& record);

struct CameraPositionRecord
{
    std::string identifier = NilGuid;
    Matrix transformation = TranslationMatrix(0, 0, 20);
    float focalDistance = 20.0f;
};
// The project-item head, 16 floats and the focal distance.
Bytes CameraPositionStream(const CameraPositionRecord& record);

} // namespace TestFiles
