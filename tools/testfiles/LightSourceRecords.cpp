/*
 * Writes light sources with their apertures and optics, as a stream that depends on the version
 * and as a tree that does not. The stream fills unset fields with defaults to keep every position
 * occupied, and puts a count before each list. The tree skips unset fields and adds each aperture
 * and each optics entry as a child element. Small helpers carry this difference: the stream helper
 * needs a value, while the tree helpers accept an optional and may write nothing.
 */
#include "testfiles/LightSourceRecords.h"

namespace TestFiles
{

namespace
{

// Chromaticity x and y followed by the luminance Y. The three luminances add up to 1.
constexpr Xyy DefaultRed{0.64007455f, 0.3299705f, 0.2126f};
constexpr Xyy DefaultGreen{0.29999998f, 0.59999996f, 0.7152f};
constexpr Xyy DefaultBlue{0.15001662f, 0.06000665f, 0.0722f};

void Three(ByteWriter& out, const std::array<float, 3>& values)
{
    out.F32(values[0]).F32(values[1]).F32(values[2]);
}

void Three(TreeNode& node, const std::string& key, const std::optional<std::array<float, 3>>& values)
{
    if (values)
        node.Floats(key, {(*values)[0], (*values)[1], (*values)[2]});
}

void Integer(TreeNode& node, const std::string& key, const std::optional<std::int32_t>& value)
{
    if (value)
        node.Int(key, *value);
}

} // namespace

Bytes ApertureStream(const ApertureRecord& r)
{
    ByteWriter out;
    out.U32(r.cell).F32(r.centerX).F32(r.centerY).F32(r.dimA).F32(r.dimB).F32(r.dimC).F32(r.dimD);
    return out.Data();
}

TreeNode ApertureTree(const ApertureRecord& r)
{
    TreeNode node("Aperture");
    node.Dword("Cell", r.cell)
        .Floats("Center", {r.centerX, r.centerY})
        .Float("DimA", r.dimA)
        .Float("DimB", r.dimB)
        .Float("DimC", r.dimC)
        .Float("DimD", r.dimD);
    return node;
}

// Each version gate stands by itself. Version 230000008 writes the colour temperature; 230000009
// writes the colours instead; 230000010 adds RgbModeModel, and 230000015 the video resolution.
Bytes LightSourceStream(const LightSourceRecord& r, std::uint32_t version)
{
    ByteWriter out;
    out.I32(r.apertureType).I32(r.kind).I32(r.hostPartIndex.value_or(0)).I32(r.location.value_or(0));
    Three(out, r.center.value_or(Vector3{0, 0, 0}));
    // A default record has the direction 0, -1, 0. The zero vector is written when a caller clears
    // the field.
    Three(out, r.direction.value_or(Vector3{0, 0, 0}));
    Three(out, r.normal.value_or(Vector3{0, 0, 0}));
    if (version > 230000014)
        out.I32(r.videoWidth.value_or(1920)).I32(r.videoHeight.value_or(1200));
    if (version > 230000008)
    {
        Three(out, r.white.value_or(Xyy{0, 0, 0}));
        Three(out, r.red.value_or(DefaultRed));
        Three(out, r.green.value_or(DefaultGreen));
        Three(out, r.blue.value_or(DefaultBlue));
        const std::vector<Xyy> colors = r.auxiliary.value_or(std::vector<Xyy>{});
        // The count is in bytes, 12 per colour, so two colours state 24. A given
        // auxiliaryByteCount changes this number but not the colours that follow.
        out.U32(r.auxiliaryByteCount.value_or(static_cast<std::uint32_t>(colors.size() * 12)));
        for (const Xyy& color : colors)
            Three(out, color);
    }
    else
        out.F32(r.colorTemperature.value_or(6500.0f));
    if (version > 230000009)
        out.I32(r.rgbModeModel.value_or(0));
    out.I32(r.lampTechnology.value_or(0));
    out.U32(static_cast<std::uint32_t>(r.apertures.size()));
    for (const ApertureRecord& aperture : r.apertures)
        out.Raw(ApertureStream(aperture));
    out.U32(static_cast<std::uint32_t>(r.optics.size()));
    for (const OpticsRecord& optics : r.optics)
        out.Raw(OpticsStream(optics, version));
    // An index into the optics just written, or -1 when none is given.
    out.I32(r.activeOptics.value_or(-1));
    return out.Data();
}

TreeNode LightSourceTree(const LightSourceRecord& r)
{
    TreeNode node("LightSource");
    node.Int("ApertureType", r.apertureType).Int("Kind", r.kind);
    Integer(node, "HostPartIndex", r.hostPartIndex);
    Integer(node, "Location", r.location);
    Three(node, "CustomLocationCenter", r.center);
    Three(node, "CustomLocationDirection", r.direction);
    Three(node, "CustomLocationNormal", r.normal);
    Integer(node, "VideoResolutionWidth", r.videoWidth);
    Integer(node, "VideoResolutionHeight", r.videoHeight);
    if (r.colorTemperature)
        node.Float("ColorTemperature", *r.colorTemperature);
    Three(node, "WhiteColor", r.white);
    Three(node, "RedColor", r.red);
    Three(node, "GreenColor", r.green);
    Three(node, "BlueColor", r.blue);
    // A list that is set but empty still writes its key, with no floats; an unset one leaves the
    // key out.
    if (r.auxiliary)
    {
        std::vector<float> floats;
        // The colours are laid end to end, so two of them become one block of six floats.
        for (const Xyy& color : *r.auxiliary)
            floats.insert(floats.end(), color.begin(), color.end());
        node.Floats("AuxiliaryColors", floats);
    }
    Integer(node, "RgbModeModel", r.rgbModeModel);
    Integer(node, "LampTechnology", r.lampTechnology);
    for (const ApertureRecord& aperture : r.apertures)
        node.Adopt(ApertureTree(aperture));
    for (const OpticsRecord& optics : r.optics)
        node.Adopt(OpticsTree(optics));
    Integer(node, "ActiveOptics", r.activeOptics);
    return node;
}

} // namespace TestFiles
