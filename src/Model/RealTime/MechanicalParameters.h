#pragma once

#include "Core/Types/Color.h"

#include <cstdint>
#include <vector>

namespace Model::RealTime
{

// The flat record a fixture builds of itself for its mechanics: how many cells, emitters (light sources), wheels,
// axes and generic channels it has, and what each of them is like. The mechanics know nothing of parts, optics
// or DMX modes; they work from this record alone. A fixture builds a new record whenever its structure changes
// and hands it to Mechanical::SetParameters, which copies it.
class MechanicalParameters
{
public:
    // Each count is held to what a command can address (16-bit element numbers).
    static constexpr std::uint32_t MaximumCount = 65535;
    // Emitters of a light source: its white (the lamp itself, driven by the dimmer), red, green, blue and five
    // auxiliary colours, in this order, which is also the order of the emitter-mask bits.
    static constexpr std::uint32_t EmitterColorCount = 9;
    static constexpr std::uint32_t AuxiliaryCount = 5;

    struct CellParameters
    {
        // Index of the emitter (light source) that lights the cell.
        std::int32_t Emitter = 0;
        // Mixing model of the cell's emitter 0 and emitter 1 (a MechanicalCommand::Mode, additive by default).
        std::int32_t MixingModel[2] = {80, 80};

        friend bool operator==(const CellParameters&, const CellParameters&) = default;
    };

    struct EmitterParameters
    {
        EmitterParameters();

        // The lamp heats up and cools down (filament lamps).
        std::uint8_t Thermal = 0;
        float WattsPerAperture = 0.0f;
        // Which emitters the fixture's commands drive: bit n stands for EmitterChromaticities[n].
        std::uint16_t EmitterMask = 0;
        // CIE x, y, Y of each emitter: white (0.3127, 0.329, 1), the sRGB primaries with their luminance, and five
        // auxiliary colours (white).
        Core::Types::XyyColor EmitterChromaticities[EmitterColorCount];
        float ColorTemperature = 6500.0f;
        // Corners of the gamut the emitters span, in order.
        Core::Types::XyColor GamutRed{0.64f, 0.33f};
        Core::Types::XyColor GamutGreen{0.30f, 0.60f};
        Core::Types::XyColor GamutBlue{0.15f, 0.06f};

        Core::Types::XyyColor& White() { return EmitterChromaticities[0]; }
        Core::Types::XyyColor& Red() { return EmitterChromaticities[1]; }
        Core::Types::XyyColor& Green() { return EmitterChromaticities[2]; }
        Core::Types::XyyColor& Blue() { return EmitterChromaticities[3]; }
        Core::Types::XyyColor& Auxiliary(std::uint32_t index) { return EmitterChromaticities[4 + index % 5]; }
        const Core::Types::XyyColor& White() const { return EmitterChromaticities[0]; }

        friend bool operator==(const EmitterParameters&, const EmitterParameters&) = default;
    };

    struct WheelParameters
    {
        std::uint8_t SlotCount = 0;
        std::uint8_t Slotted = 0;
        std::uint8_t Continuous = 0;
        std::uint8_t AllGobos = 0;
        // Seconds for the fastest and slowest full travel, and for one frame.
        float MinTime = 0.0f;
        float MaxTime = 0.0f;
        float MinFrameTime = 0.0f;
        float MaxFrameTime = 0.0f;

        friend bool operator==(const WheelParameters&, const WheelParameters&) = default;
    };

    struct AxisParameters
    {
        struct Block
        {
            // Seconds for the fastest full travel (the speed is its inverse) and for the slowest one.
            float MinTime = 2.0f;
            float MaxTime = 120.0f;
            // The axis may turn without end (continuous-rotation commands drive it).
            std::uint8_t Mode47 = 0;
            // Turns per full travel: 360 / the axis range in degrees.
            float TurnScale = 1.0f;

            friend bool operator==(const Block&, const Block&) = default;
        };

        Block Pan;
        Block Tilt;
        float PitchMinTime = 2.0f;

        friend bool operator==(const AxisParameters&, const AxisParameters&) = default;
    };

    MechanicalParameters() = default;
    // Counts above MaximumCount are held to it.
    MechanicalParameters(std::uint32_t cells, std::uint32_t emitters, std::uint32_t wheels, std::uint32_t axes,
                         std::uint32_t channels = 0);

    std::uint32_t GetCellCount() const { return static_cast<std::uint32_t>(Cells.size()); }
    std::uint32_t GetEmitterCount() const { return static_cast<std::uint32_t>(Emitters.size()); }
    std::uint32_t GetWheelCount() const { return static_cast<std::uint32_t>(Wheels.size()); }
    std::uint32_t GetAxisCount() const { return static_cast<std::uint32_t>(Axes.size()); }
    std::uint32_t GetChannelCount() const { return ChannelCount; }

    std::vector<CellParameters> Cells;
    std::vector<EmitterParameters> Emitters;
    std::vector<WheelParameters> Wheels;
    std::vector<AxisParameters> Axes;
    std::uint32_t ChannelCount = 0;

    // Strobe frequency range in Hz and strobe duration range.
    float MinStrobeFrequency = 1.0f;
    float MaxStrobeFrequency = 11.0f;
    float MinStrobeDuration = 1.0f;
    float MaxStrobeDuration = 11.0f;
    // The framing blades are driven by position and angle (rather than by their two edges).
    std::uint8_t BladePositionAndAngle = 0;
    // How far a blade (or a blade edge) can go in.
    float MaxBladeInsertion = 2.0f;

    friend bool operator==(const MechanicalParameters&, const MechanicalParameters&) = default;
};

} // namespace Model::RealTime
