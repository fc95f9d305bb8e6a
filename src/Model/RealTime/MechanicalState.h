#pragma once

#include "Core/Types/Color.h"

#include <cstdint>
#include <vector>

namespace Model::RealTime
{

// The evaluated output of a Mechanical at one time: what a fixture turns into part poses, beam parameters and
// light. Made empty (no cells, wheels, axes or channels; every value 0) and filled by Mechanical::Update. A plain
// value: copying gives an equal state, and two states are equal when every list and value is.
class MechanicalState
{
public:
    // The strobe value of a cell that does not strobe.
    static constexpr float StrobeOpen = -1.0f;
    static constexpr float StrobeClosed = -2.0f;

    struct CellState
    {
        // The cell's light in linear ACEScg.
        Core::Types::AcesCgColor Output;
        // How far the shutter is closed: 0 open to 1 closed.
        float Closure = 0.0f;
        // The strobe frequency in Hz, or StrobeOpen, or StrobeClosed.
        float Strobe = StrobeOpen;

        friend bool operator==(const CellState&, const CellState&) = default;
    };

    struct WheelState
    {
        // Position in slots from 0; its fraction blends into the next slot.
        float Position = 0.0f;
        float Rotation = 0.0f;
        float EffectOffset = 0.0f;
        float EffectAngle = 0.0f;

        friend bool operator==(const WheelState&, const WheelState&) = default;
    };

    // An axis's pan, tilt and pitch, each from -1 to 1 (0 is the centre of its range).
    struct AxisState
    {
        float Pan = 0.0f;
        float Tilt = 0.0f;
        float Pitch = 0.0f;

        friend bool operator==(const AxisState&, const AxisState&) = default;
    };

    struct BladeState
    {
        float Position = 0.0f;
        float Angle = 0.0f;

        friend bool operator==(const BladeState&, const BladeState&) = default;
    };

    std::vector<CellState> Cells;
    std::vector<WheelState> Wheels;
    // Addressed by a part's 1-based host axis index (entry index + 1).
    std::vector<AxisState> Axes;
    // Generic channel values, channel 1 first.
    std::vector<float> Channels;

    float Blinder = 0.0f;
    float Frost = 0.0f;
    float Focus = 0.0f;
    float Zoom = 0.0f;
    float Iris = 0.0f;
    float FilamentAngle = 0.0f;
    // 1 exactly: the light is out whatever else the state says.
    float Blackout = 0.0f;
    // The share of the light that is held back (0 none, 1 all).
    float Reduction = 0.0f;
    BladeState Blades[4];
    float BladeAssemblyRotation = 0.0f;
    float SegmentOffsetX = 0.0f;
    float SegmentOffsetY = 0.0f;
    float ScaleX = 0.0f;
    float ScaleY = 0.0f;
    float KeystoneX = 0.0f;
    float KeystoneY = 0.0f;
    // Amounts of the five flag filters, in the order the flag colours are given to GetCellColor.
    float Cyan = 0.0f;
    float Magenta = 0.0f;
    float Yellow = 0.0f;
    float Warm = 0.0f;
    float Cold = 0.0f;

    friend bool operator==(const MechanicalState&, const MechanicalState&) = default;

    // Merges the state of an accessory that sits in this fixture's light:
    // - cells of equal index: each output component by the screen blend 1 - (1 - a)(1 - b), with what lies above
    //   full (a mixed cell can be brighter than 1) added up, so that the blend is never darker than either; the
    //   larger closure; the strobe value closed when either is closed, else the higher frequency when either
    //   strobes, else open.
    //   Cells past this state's count are left out: they belong to no beam of this fixture.
    // - amounts that stop or hold back light by the larger of the two: blinder, zoom, focus, iris, blackout,
    //   reduction, and each blade (its position and the angle of the deeper one).
    // - filters that stack by their sum held to 1: frost and the five flags.
    // - this state's own values stay for what the accessory does not move: filament angle, blade assembly
    //   rotation, media segment, scale and keystone, and the wheel, axis and channel lists.
    void Combine(const MechanicalState& other);

    // The light factor of a cell, before its output colour, in three channels. With t = 1 - the cell's closure:
    // (t, t, t) without the first-source flag (a later light source of the fixture, behind no flag filters).
    // With it: black when Blackout is exactly 1; else t × (1 - Reduction) passed through the five flag colours
    // in order (cyan, magenta, yellow, warm, cold), each mixed in by its amount a: a × filtered + (1 - a) ×
    // unfiltered, where filtered is the running colour times the flag colour channel by channel; the inversion
    // flag swaps the two weights. A cell index past the cells gives black.
    Core::Types::AcesCgColor GetCellColor(std::uint32_t cell, bool firstSource,
                                          const Core::Types::AcesCgColor (&flagColors)[5], bool invert) const;
};

} // namespace Model::RealTime
