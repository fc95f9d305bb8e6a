#pragma once

// The records of beam and sphere lights in their groups' light lists, and what they are made from: each update
// recomputes what a light's validity flags mark as stale (geometry and matrices, intensity and colours, the
// shadow, beam-image and aperture-image requests) and sends the records that changed to the renderer.
//
// Bad input (angles, fluxes, colours or placements that are not finite, from files or DMX) writes the light dark
// (active 0): a record never carries a NaN or an infinity.

#include "UI/Gx/LightInstances.h"
#include "UI/Gx/Renderer.h"

#include <cstdint>

namespace UI::Gx
{

class BodyRenderer;

// What the records of one frame depend on besides the lights.
struct LightFrame
{
    Renderer* renderer = nullptr;
    // The shadow casters around a light; without it every light's caster hash is the same.
    const BodyRenderer* bodies = nullptr;
    std::int32_t qualityLevel = 2;
    float qualityFactor = 0.0f;
};

// Volumetric samples and image level of a beam record at a quality level and factor; fullSampling for beams of
// several apertures that do not cover a nearly square extent, and single-aperture beams with an effect image.
void GetVolumetricSampling(std::int32_t qualityLevel, float qualityFactor, bool fullSampling, std::uint32_t& samples,
                           std::uint32_t& level);

// Recomputes the beam's stale products, sets its requests and sends its record and aperture colours when they
// are not uploaded.
void UpdateBeam(const LightFrame& frame, LightBeamInstance& beam, bool culled, bool sceneChanged);
// The same for a sphere.
void UpdateSphere(const LightFrame& frame, LightSphereInstance& sphere, bool culled, bool sceneChanged);

// The record the beam's products give (active 0 when it is dark, culled or not drawable).
BeamLight MakeBeamRecord(const LightFrame& frame, const LightBeamInstance& beam);
SphereLight MakeSphereRecord(const LightSphereInstance& sphere);

} // namespace UI::Gx
