#pragma once

#include <cstdint>

namespace Core::Imaging
{
class Image;
}

namespace Model::Base
{

class Body;
class MaterialProperty;

// An object drawn as a list of bodies of its own, each with a colour or a material of its own (the parts of a
// parametric set piece). The renderer reads the parts in order when it first meets the object and keeps one
// body instance per part; a change of a part's material is notified with PartMaterialChanged.
class BodyPartSource
{
public:
    // The part kind of an LED panel's screen, drawn as a pixel panel.
    static constexpr std::int32_t PanelScreenKind = 0x270001;
    // Flag bits: the part takes the material of its property; the material's mapping box is shown.
    static constexpr std::uint32_t HasMaterialFlag = 4;
    static constexpr std::uint32_t MappingBoxFlag = 8;
    // Notified from a part when its material changed.
    static constexpr std::uint32_t PartMaterialChanged = 0x490002;
    // Notified by an LED panel when its pixel layout or its transparency changed.
    static constexpr std::uint32_t PanelFillChanged = 0x27000F;
    static constexpr std::uint32_t PanelTransparencyChanged = 0x270010;

    struct Part
    {
        std::int32_t kind = 0;
        std::uint32_t flags = 0;
        std::uint8_t color[4] = {200, 200, 200, 255}; // blue, green, red, alpha
        float smoothness = 0.2f;
        float metallic = 0.0f;
        MaterialProperty* material = nullptr;
        Body* body = nullptr;
    };

    // What an LED panel's screen is drawn with: its size, pixel pitch, intensity and luminance, the pixel fill
    // ratio and the pixel mask image (may be null).
    struct PanelScreen
    {
        float width = 0.0f;
        float height = 0.0f;
        float pixelPitch = 0.0f;
        float intensity = 0.0f;
        float luminance = 0.0f;
        float fillRatio = 1.0f;
        const Core::Imaging::Image* pixelMask = nullptr;
    };

    virtual std::uint32_t GetBodyPartCount() const = 0;
    // False past the count.
    virtual bool GetBodyPart(std::uint32_t index, Part& out) const = 0;
    // The image of the light a panel lets through its screen; null when it lets none through.
    virtual const Core::Imaging::Image* GetTransparencyImage() const { return nullptr; }
    // The panel's screen values; false for an object that is no LED panel.
    virtual bool GetPanelScreen(PanelScreen&) const { return false; }

protected:
    ~BodyPartSource() = default;
};

} // namespace Model::Base
