#pragma once

#include <cstdint>

namespace Model::RealTime
{

// What the mechanics know of a command beyond its kind: the mode it carries. For the shutter kind the mode is
// the shutter action, for axes and wheels how the value moves them, and for the cell kinds of colour mixing the
// cell's mixing model. Commands of every other kind carry None.
struct MechanicalCommand
{
    enum Mode : std::uint32_t
    {
        None = 0,
        // Shutter (kind 3): close it, open it, or strobe at the rate the value gives.
        ShutterClose = 30,
        ShutterOpen = 31,
        ShutterStrobe = 32,
        // Axes and wheels: the value is a position (an axis angle, a wheel slot).
        Position = 40,
        // A second positioning mode that some fixture types give their wheels; positioned like Position.
        AlternatePosition = 42,
        // Axes: endless rotation.
        ContinuousRotation = 47,
        // Cell mixing models: additive emitter levels, colour temperature, subtractive filters, hue-saturation.
        EmitterMix = 80,
        ColorTemperature = 81,
        Subtractive = 82,
        HueSaturation = 83,
    };
};

} // namespace Model::RealTime
