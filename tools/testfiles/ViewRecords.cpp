/*
 * Turns records of cameras, simulator views, layer sets and camera positions into stream bytes or
 * tree elements. The stream writers append values without names, so the order of the calls is the
 * format, and for cameras and views the version decides which fields go in. The tree writers name
 * their values by key and can leave one out. A view embeds its cameras through the camera writers
 * and hands its own version on to the stream.
 */
#include "testfiles/ViewRecords.h"

#include "testfiles/ObjectRecords.h"
#include "testfiles/ProjectRecords.h"

#include <algorithm>

namespace TestFiles
{

// No count goes in front, because a Matrix always holds 16 elements.
void WriteMatrix(ByteWriter& out, const Matrix& m)
{
    for (float value : m)
        out.F32(value);
}

namespace
{

// The object part of a camera.
ObjectPartRecord ObjectPartOf(const CameraRecord& r)
{
    // Both camera forms go through this copy, so they agree on the object fields; a field not
    // copied here would go out with its ObjectPartRecord default.
    ObjectPartRecord part;
    part.identifier = r.identifier;
    part.transformation = r.transformation;
    part.plotTop = r.plotTop;
    part.plotFront = r.plotFront;
    part.plotSection = r.plotSection;
    part.layer = r.layer;
    part.motionFixture = r.motionFixture;
    part.includeInScenes = r.includeInScenes;
    part.hidden = r.hidden;
    part.affectsLight = r.affectsLight;
    part.unit = r.unit;
    part.note = r.note;
    return part;
}

} // namespace

Matrix TranslationMatrix(float x, float y, float z)
{
    // Starting from the identity keeps the ones on the diagonal; (0, 0, 20) changes only element
    // 14, from 0 to 20.
    Matrix m = IdentityMatrix;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

Bytes CameraStream(const CameraRecord& r, std::uint32_t v)
{
    ByteWriter out;
    out.I32(0).I32(0);
    WriteObjectPart(out, ObjectPartOf(r));
    out.F32(r.focalDistance).F32(r.verticalFieldOfView).I32(r.aspectRatio);
    // The version tests are plain integer comparisons and can overlap: from 230000023 to 240000007
    // both the reserved byte and the clamp byte are written.
    if (v < 240000008)
        out.U8(r.reserved);
    if (v > 230000022)
        out.U8(r.clampToSRgb);
    if (v > 2019000008)
        out.F32(r.whiteBalance);
    if (v > 240000015)
        out.F32(r.hueClamp);
    // The amount has a fixed place in the stream, so an empty one goes out as 0.1, whereas
    // CameraTree drops the key.
    out.F32(r.bloomAmount.value_or(0.1f)).U8(r.laserFlickerEffect);
    if (v >= 230000019)
        out.U8(r.fillLighting).F32(r.fillLightingAdjustment);
    out.F32(r.ambientLighting);
    if (v >= 230000020)
        out.Raw(r.ambientColor.data(), 4);
    out.U8(r.automaticExposure).F32(r.exposureAdjustment);
    out.Raw(PatchStream(r.patchChannel, r.patchUniverse));
    out.I32(v < 2020000019 ? std::min(r.patchMode, 1) : r.patchMode);
    out.I32(r.patchPrecision);
    return out.Data();
}

TreeNode CameraTree(const CameraRecord& r)
{
    TreeNode element("Camera");
    AddObjectPartKeys(element, ObjectPartOf(r));
    element.Float("FocalDistance", r.focalDistance).Float("VerticalFieldOfView", r.verticalFieldOfView);
    element.Int("AspectRatio", r.aspectRatio);
    if (r.bloomEffect)
        element.Int("BloomEffect", *r.bloomEffect);
    if (r.bloomAmount)
        element.Float("BloomAmount", *r.bloomAmount);
    element.Int("LaserFlickerEffect", r.laserFlickerEffect).Float("AmbientLighting", r.ambientLighting);
    element.Bool("AutomaticExposure", r.automaticExposure).Float("Exposure_v2", r.exposureAdjustment);
    element.Guid("DMXPatchUniverse", r.patchUniverse).UInt16("DMXPatchChannel", r.patchChannel);
    // No version reaches the tree form, so the cap at 1 always applies: the default mode 2 is
    // written as 1.
    element.Int("PatchMode", std::min(r.patchMode, 1)).Int("PatchPrecision", r.patchPrecision);
    return element;
}

Bytes SimulatorViewStream(const SimulatorViewRecord& r, std::uint32_t v)
{
    ByteWriter out;
    out.I32(r.number);
    // Two filler words stand in for four view values, so the layer set starts 8 bytes earlier in
    // these versions.
    if (v < 220000004)
        out.U32(0x01020304).U32(0x05060708); // skipped by readers
    else
        out.I32(r.type).I32(r.viewValue2).I32(r.viewValue3).I32(r.projection);
    out.Guid(r.layerSet).Guid(r.plotStyle);
    out.U8(r.showCameras).U8(r.hiddenObjects).U8(r.projectInformation).U8(r.fixtureInformation);
    out.U8(r.displaySwitch).U8(r.grid).F32(r.gridWidth).F32(r.gridHeight);
    // Only the first camera is written, even if the record holds two; with none, the record simply
    // ends after the grid height.
    if (!r.cameras.empty())
        out.Raw(CameraStream(r.cameras.front(), v));
    return out.Data();
}

TreeNode SimulatorViewTree(const SimulatorViewRecord& r)
{
    TreeNode element("SimulatorView");
    element.Int("Name", r.number).Int("Type", r.treeType).Int("Mode", r.treeMode);
    element.Guid("LayerSet", r.layerSet).Guid("PlotStyle", r.plotStyle);
    element.Int("Cameras", r.showCameras).Int("HiddenObjects", r.hiddenObjects);
    element.Int("ProjectInformation", r.projectInformation).Int("FixtureInformation", r.fixtureInformation);
    element.Int("Grid", r.grid).Float("GridWidth", r.gridWidth).Float("GridHeight", r.gridHeight);
    for (const CameraRecord& camera : r.cameras)
        element.Adopt(CameraTree(camera));
    return element;
}

Bytes LayerSetStream(const LayerSetRecord& r)
{
    ByteWriter out;
    out.Guid(r.identifier).CountedString(r.name).I32(r.dmxControlSlot);
    // The count is written even for an empty set, as 0; the tree form needs none, since each item
    // is its own child.
    out.U32(static_cast<std::uint32_t>(r.items.size()));
    for (const std::string& item : r.items)
        out.Guid(item);
    return out.Data();
}

TreeNode LayerSetTree(const LayerSetRecord& r)
{
    TreeNode element("LayerSet");
    element.Guid("Identifier", r.identifier).String("Name", r.name).Int("DMXControlSlot", r.dmxControlSlot);
    for (const std::string& item : r.items)
        element.Child("LayerRecord").Guid("Identifier", item);
    return element;
}

Bytes CameraPositionStream(const CameraPositionRecord& r)
{
    ByteWriter out;
    WriteProjectItemHead(out, r.identifier, {});
    WriteMatrix(out, r.transformation);
    out.F32(r.focalDistance);
    return out.Data();
}

} // namespace TestFiles
