#pragma once

// What the light-source tests build on: a renderer on the null device that keeps every light list it made and the
// last record written to each slot, a recorder of the shadow and image renders the light update asks for, and
// model beams of given kinds and apertures.

#include "BufferCapture.h"

#include "Model/Base/Fixtures/LightBeam.h"
#include "UI/Gx/LightSources.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace TestSupport
{

using Model::Base::LightBeam;

class LightCapture : public NullDeviceRenderer, public CountingRenderer
{
public:
    struct List
    {
        UI::Gx::LightListDescription description;
        bool live = true;
        std::map<std::uint32_t, UI::Gx::BeamLight> beams;
        std::map<std::uint32_t, UI::Gx::SphereLight> spheres;
        std::map<std::uint32_t, std::uint32_t> apertureCounts; // SetLightApertures, by index
        std::map<std::uint32_t, std::vector<float>> apertureColors;
    };

    LightCapture() : CountingRenderer(*nullDevice) {}

    UI::Gx::LightList* CreateLightList(const UI::Gx::LightListDescription& description) override
    {
        UI::Gx::LightList* list = CountingRenderer::CreateLightList(description);
        if (list)
        {
            List entry;
            entry.description = description;
            lists[list] = entry;
            made.push_back(list);
        }
        return list;
    }
    void ReleaseLightList(UI::Gx::LightList* list) override
    {
        if (lists.count(list))
            lists[list].live = false;
        CountingRenderer::ReleaseLightList(list);
    }
    void SetLightApertures(UI::Gx::LightList* list, std::uint32_t index, const UI::Gx::LightApertures& a) override
    {
        lists[list].apertureCounts[index] = std::min(a.count, lists[list].description.apertureEntriesPerLight);
        CountingRenderer::SetLightApertures(list, index, a);
    }
    void SetBeamLight(UI::Gx::LightList* list, std::uint32_t index, const UI::Gx::BeamLight& light) override
    {
        lists[list].beams[index] = light;
        ++beamRecords;
        CountingRenderer::SetBeamLight(list, index, light);
    }
    void SetBeamLightApertureData(UI::Gx::LightList* list, std::uint32_t index, const void* data) override
    {
        const std::uint32_t count = lists[list].apertureCounts[index];
        const auto* values = static_cast<const float*>(data);
        lists[list].apertureColors[index].assign(values, values + 4 * count);
        ++apertureDataCalls;
        CountingRenderer::SetBeamLightApertureData(list, index, data);
    }
    void SetSphereLight(UI::Gx::LightList* list, std::uint32_t index, const UI::Gx::SphereLight& light) override
    {
        lists[list].spheres[index] = light;
        ++sphereRecords;
        CountingRenderer::SetSphereLight(list, index, light);
    }
    std::uint32_t LiveLists() const
    {
        std::uint32_t live = 0;
        for (const auto& [list, entry] : lists)
            live += entry.live;
        return live;
    }

    std::map<const UI::Gx::LightList*, List> lists;
    std::vector<UI::Gx::LightList*> made;
    int beamRecords = 0;
    int sphereRecords = 0;
    int apertureDataCalls = 0;
};

// Every render the update asks for, with the command buffer it went into.
class RenderLog : public UI::Gx::LightRenders
{
public:
    enum What
    {
        Shadow,
        Intensity,
        Apertures,
        SphereShadow
    };
    // batch: which command buffer of the run the render went into, counted from 1 (a buffer without commands
    // starts a new one; each render records one timestamp into its buffer).
    struct Entry
    {
        What what;
        const void* light;
        int batch;
    };
    void RenderShadowMap(UI::Gx::CommandBuffer& c, UI::Gx::LightBeamInstance& b) override { Add(Shadow, &b, c); }
    void RenderIntensityImage(UI::Gx::CommandBuffer& c, UI::Gx::LightBeamInstance& b) override
    {
        Add(Intensity, &b, c);
    }
    void RenderApertureImages(UI::Gx::CommandBuffer& c, UI::Gx::LightBeamInstance& b) override
    {
        Add(Apertures, &b, c);
    }
    void RenderSphereShadowMap(UI::Gx::CommandBuffer& c, UI::Gx::LightSphereInstance& s) override
    {
        Add(SphereShadow, &s, c);
    }
    std::size_t Count(What what, const void* light = nullptr) const
    {
        std::size_t n = 0;
        for (const Entry& entry : entries)
            n += entry.what == what && (!light || entry.light == light);
        return n;
    }
    std::vector<Entry> entries;
    int Batches() const { return batches; }

private:
    void Add(What what, const void* light, UI::Gx::CommandBuffer& commands)
    {
        if (commands.GetCommands().empty())
            ++batches;
        commands.AddInsertTimestampCommand()->timestampIndex = 7;
        entries.push_back({what, light, batches});
    }
    int batches = 0;
};

// One aperture: centre, width and height, cell.
inline LightBeam::ApertureConfiguration Aperture(float x, float y, float width, float height, std::uint16_t cell = 1)
{
    LightBeam::ApertureConfiguration a;
    a.Center = Core::Types::Composite::Vector2f(x, y);
    a.DimA = width;
    a.DimB = height;
    a.Cell = cell;
    return a;
}

// A beam of the kind whose apertures are those given (type 1 rectangles unless said otherwise).
inline std::unique_ptr<LightBeam> MakeModelBeam(std::int32_t kind,
                                                const std::vector<LightBeam::ApertureConfiguration>& apertures,
                                                std::int32_t type = 1, bool throwsLight = true)
{
    return std::make_unique<LightBeam>(type, apertures.data(), std::uint32_t(apertures.size()),
                                       Core::Types::Composite::Vector3f(), kind, 1.0f, throwsLight);
}

// n apertures 0.1 wide in a row, cells 1 to n.
inline std::vector<LightBeam::ApertureConfiguration> Row(std::uint32_t n, float size = 0.1f)
{
    std::vector<LightBeam::ApertureConfiguration> row;
    for (std::uint32_t i = 0; i < n; ++i)
        row.push_back(Aperture(float(i) * size, 0.0f, size, size, std::uint16_t(i + 1)));
    return row;
}

// Gives the beam a lit, finite live state: the field angles, flux and cell colour, placed at the origin pointing
// down.
inline void Light(LightBeam& beam, float angle = 30.0f, float lumen = 10000.0f,
                  Core::Types::AcesCgColor colour = {1.0f, 1.0f, 1.0f})
{
    LightBeam::ScopedLock lock(beam.GetLock());
    beam.GetState().ThrowsLight = true;
    auto& p = beam.GetState().RealTimeParameters;
    for (auto* profile : {&p.MinFieldProfile, &p.MaxFieldProfile})
    {
        profile->Angle = angle;
        profile->OuterAngle = angle;
        profile->Lumen = lumen;
    }
    p.CellColorCount = 1;
    for (auto& cell : p.CellColors)
        cell = colour;
}

template <typename Change> void Edit(LightBeam& beam, Change change)
{
    LightBeam::ScopedLock lock(beam.GetLock());
    change(beam.GetState());
}

inline bool AllFinite(const UI::Gx::BeamLight& r)
{
    std::vector<float> values = {r.color.x,          r.color.y,          r.color.z,           r.intensity,
                                 r.position.x,       r.position.y,       r.position.z,        r.apertureCenter.x,
                                 r.apertureCenter.y, r.apertureCenter.z, r.direction.x,       r.direction.y,
                                 r.direction.z,      r.fieldAngle,       r.apertureModelSize, r.coneHeight,
                                 r.averageColor.x,   r.averageColor.y,   r.averageColor.z};
    for (const auto* m : {&r.viewProjection, &r.imageTextureMatrix, &r.shadowTextureMatrix})
        values.insert(values.end(), std::begin(m->m), std::end(m->m));
    for (const auto& plane : r.frustumPlanes)
        values.insert(values.end(), {plane.a, plane.b, plane.c, plane.d});
    for (float value : values)
        if (!std::isfinite(value))
            return false;
    return true;
}

} // namespace TestSupport
