// The light-list operations of the renderer on the OpenGL device: making and releasing lists, their light records
// and apertures, and the clustering of their lights with the uploads that follow it.

#include "Core/Concurrency/WorkerThread.h"
#include "Core/SuperFastHash.h"
#include "UI/Gx/D3D11Renderer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace UI::Gx
{

namespace
{

using Platform::Gpu::BufferUsage;

// An entry is two 8-byte halves, so an aperture slot holding 8 entries takes 128 bytes.
constexpr std::uint32_t ApertureEntryBytes = 16;
// The aperture staging buffer holds this many entries (8192 bytes).
constexpr std::uint32_t MaximumAperturesPerCall = 512;

// A null list answers false, so the setters can test kind and pointer in one call.
bool IsBeamList(const LightList* list)
{
    return list && list->kind == LightList::BeamLights;
}

} // namespace

// The CPU arrays are made first and the GPU buffers after them. A failure at either stage returns
// null, and the unique_ptr takes down what was already made. On success the caller gets a bare
// pointer that has to go back through ReleaseLightList.
LightList* D3D11Renderer::CreateLightList(const LightListDescription& description)
{
    const bool beams = description.kind == LightListBeams;
    // The limits are tested before n * m * 16 is formed, because the GPU buffer sizes below
    // compute it in 32 bits.
    if ((!beams && description.kind != LightListSpheres) || description.capacity > MaximumLightListCapacity ||
        (beams && description.apertureEntriesPerLight > MaximumAperturesPerLight))
        return nullptr;
    const std::uint32_t n = description.capacity;
    // Sphere lists get no aperture entries, so their colour array stays empty and no aperture
    // buffers are made.
    const std::uint32_t m = beams ? description.apertureEntriesPerLight : 0;
    std::unique_ptr<LightList> list;
    // The array allocations report failure by throwing; running out of memory becomes the same
    // null result as a refused description.
    try
    {
        list = std::make_unique<LightList>();
        list->kind = description.kind;
        list->capacity = n;
        list->apertureEntriesPerLight = m;
        if (beams)
            list->beams.resize(n);
        else
            list->spheres.resize(n);
        // One slot of m entries per light: 4 lights with 8 entries each need 4 * 8 * 16 = 512
        // bytes.
        list->apertureColors.assign(std::size_t(n) * m * ApertureEntryBytes, 0);
        list->indexCapacity = GetLightIndexCapacity(n);
        list->grid.assign(ClusterGridWords, 0);
        list->indices.assign(list->indexCapacity, 0);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    list->intensityArray = description.intensityArray;
    list->beamImageArray = description.beamImageArray;
    list->shadowMapArray = description.shadowMapArray;
    list->lightSources = MakeBuffer(beams ? LightList::BeamRecordBytes : LightList::SphereRecordBytes,
                                    BufferUsage::Dynamic, nullptr, "LightSources");
    // With no entries to hold, both pointers stay null, which the setter and the upload test
    // before use. The first buffer receives centres and sizes from SetLightApertures, the second
    // the colours from UpdateLightClusters.
    if (beams && n * m > 0)
    {
        list->apertureData[0] = MakeBuffer(n * m * ApertureEntryBytes, BufferUsage::Dynamic, nullptr, "apertureData");
        list->apertureData[1] =
            MakeBuffer(n * m * ApertureEntryBytes, BufferUsage::Dynamic, nullptr, "apertureColorData");
        if (!list->apertureData[0] || !list->apertureData[1])
            return nullptr;
    }
    list->clusterGrid = MakeBuffer(ClusterGridBytes, BufferUsage::Default, nullptr, "clusteredLightingData");
    list->lightIndexList =
        MakeBuffer(list->indexCapacity * 4, BufferUsage::Default, nullptr, "clusteredLightIndexList");
    if (!list->lightSources || !list->clusterGrid || !list->lightIndexList)
        return nullptr;
    return list.release();
}

void D3D11Renderer::ReleaseLightList(LightList* list)
{
    if (!list)
        return;
    // The teardown may have to wait for the context, so the caller must treat the list as gone as
    // soon as it has passed it in.
    WhenCurrent([this, list] {
        for (const Platform::Gpu::Buffer* buffer :
             {list->lightSources.get(), list->clusterGrid.get(), list->lightIndexList.get(),
              list->apertureData[0].get(), list->apertureData[1].get()})
        {
            if (!buffer)
                continue;
            // Bindings are remembered by address. One left behind would compare equal to a later
            // buffer allocated at the same place, so it is cleared before the delete.
            for (const Platform::Gpu::Buffer*& bound : executionCache.lightBuffers)
                if (bound == buffer)
                    bound = nullptr;
            context->ForgetBuffer(buffer);
        }
        if (currentLightList == list)
            currentLightList = nullptr;
        delete list;
    });
}

void D3D11Renderer::SetBeamLight(LightList* list, std::uint32_t index, const BeamLight& light)
{
    if (!IsBeamList(list) || index >= list->capacity)
        return;
    BeamLight& record = list->beams[index];
    // The aperture slot and count belong to SetLightApertures: whatever the caller's light carries
    // in those two fields is dropped and the old values are put back.
    const std::uint32_t apertureListIndex = record.apertureListIndex;
    const std::uint32_t apertureListCount = record.apertureListCount;
    record = light;
    record.apertureListIndex = apertureListIndex;
    record.apertureListCount = apertureListCount;
    // Zero makes the next UpdateLightClusters cluster again and resend the records, even under an
    // unchanged view.
    list->lightsUploaded = 0;
}

void D3D11Renderer::SetSphereLight(LightList* list, std::uint32_t index, const SphereLight& light)
{
    // The kind is tested as well as the index, since a beam list never sizes its sphere array.
    if (!list || list->kind != LightList::SphereLights || index >= list->capacity)
        return;
    list->spheres[index] = light;
    list->lightsUploaded = 0;
}

void D3D11Renderer::SetLightApertures(LightList* list, std::uint32_t index, const LightApertures& apertures)
{
    if (!IsBeamList(list) || index >= list->capacity)
        return;
    // The smallest of three limits wins: 600 apertures offered to a list with 32 entries per light
    // become 32. The 512 limit also keeps the local array and the staging buffer from overflowing.
    std::uint32_t count = std::min({apertures.count, MaximumAperturesPerCall, list->apertureEntriesPerLight});
    if (!apertures.centres || !apertures.sizes)
        count = 0;
    // Marked before the early return below, because a count of zero changes the light's record
    // too.
    list->lightsUploaded = 0;
    BeamLight& record = list->beams[index];
    record.apertureListCount = count;
    // The slot number is the light's own index, so slots of different lights never overlap.
    record.apertureListIndex = index;
    if (count == 0 || !apertureStaging || !list->apertureData[0])
        return;
    // Each entry: the centre's two words, then the size's.
    std::uint32_t entries[MaximumAperturesPerCall][4];
    for (std::uint32_t i = 0; i < count; ++i)
    {
        std::memcpy(&entries[i][0], &apertures.centres[i], 8);
        std::memcpy(&entries[i][2], &apertures.sizes[i], 8);
    }
    const std::uint32_t bytes = count * ApertureEntryBytes;
    // The staging buffer is shared by all lists, so filling it and copying out of it happen under
    // one lock. With 8 entries per light, light 3 is written at byte 8 * 3 * 16 = 384.
    Platform::Gpu::ContextLock lock(GetDevice());
    context->Map(apertureStaging.get(), entries, bytes);
    context->CopyBufferRegion(list->apertureData[0].get(), list->apertureEntriesPerLight * index * ApertureEntryBytes,
                              apertureStaging.get(), 0, bytes);
}

void D3D11Renderer::SetBeamLightApertureData(LightList* list, std::uint32_t index, const void* data)
{
    if (!IsBeamList(list) || index >= list->capacity || !data)
        return;
    // Slot and count come from the record, so SetLightApertures has to run first; data must hold
    // count * 16 bytes.
    const BeamLight& record = list->beams[index];
    const std::size_t offset =
        std::size_t(record.apertureListIndex) * list->apertureEntriesPerLight * ApertureEntryBytes;
    const std::size_t bytes = std::size_t(record.apertureListCount) * ApertureEntryBytes;
    if (offset + bytes > list->apertureColors.size())
        return;
    std::memcpy(list->apertureColors.data() + offset, data, bytes);
    // Only the CPU copy has changed so far; the next UpdateLightClusters sends the whole colour
    // array.
    list->apertureDataUploaded = 0;
}

std::uint32_t D3D11Renderer::GetClusteredLightCount(LightList* list)
{
    if (!list || list->grid.size() < ClusterGridWords)
        return 0;
    // Sums the second word of each cluster's pair from the last clustering, leaving out the first
    // slice. A light that reaches three clusters counts three times.
    std::uint32_t pairs = 0;
    for (std::uint32_t cluster = SliceClusterCount; cluster < ClusterCount; ++cluster)
        pairs += list->grid[2 * cluster + 1];
    return pairs;
}

void D3D11Renderer::ClusterLights(LightList& list, const float* view, const float* projection)
{
    // The frame and the workspace belong to the renderer and are overwritten by each call, so two
    // lists cannot be clustered at the same time.
    ClusterFrame& frame = *clusterFrame;
    frame.SetView(view, projection);
    frame.kind = list.kind;
    std::uint32_t count = 0;
    if (list.kind == LightList::BeamLights)
    {
        // Inactive lights leave no gap in the frame, and active ones past MaximumClusteredLights
        // are dropped. PackLightRecords repeats this filter and must change with it.
        for (const BeamLight& light : list.beams)
            if (light.active && count < MaximumClusteredLights)
                BuildBeamLightVolume(light, frame.beams[count++]);
        frame.count = count;
        // Each job is handed over as a pointer to its row, which a job keeps without allocating.
        std::int32_t pending = 0;
        for (const ClusterJob& job : clusterJobs)
            Core::Concurrency::RunJob(&pending, [row = &job] { row->Run(); });
        // Packing needs every row finished, and pending lives on this stack frame, so the wait
        // cannot be left out.
        Core::Concurrency::WaitForJobs(&pending);
    }
    else
    {
        for (const SphereLight& light : list.spheres)
            if (light.active && count < MaximumClusteredLights)
                frame.spheres[count++] = BuildSphereLightVolume(light);
        frame.count = count;
        // Spheres are culled tile by tile on the calling thread, without jobs.
        for (std::uint32_t row = 0; row < ClusterRows; ++row)
            for (std::uint32_t column = 0; column < ClusterColumns; ++column)
                CullTileSphereLights(frame, column, row, clusterWorkspace->tiles[row][column]);
    }
    PackClusterGrid(*clusterWorkspace, list.indexCapacity, list.grid.data(), list.indices.data(), list.usedIndices);
}

std::uint32_t D3D11Renderer::PackLightRecords(const LightList& list)
{
    // Walks the lights in the same order and with the same limit as ClusterLights, so record i
    // describes the light at position i in the frame. Any difference would make cluster indices
    // name the wrong light.
    std::uint32_t count = 0;
    std::uint8_t* out = lightRecords.data();
    if (list.kind == LightList::BeamLights)
    {
        for (const BeamLight& light : list.beams)
            if (light.active && count < MaximumClusteredLights)
            {
                const LightSource record = PackLightSource(light, list.capacity, list.apertureEntriesPerLight);
                std::memcpy(out + sizeof(LightSource) * count++, &record, sizeof(record));
            }
        return count * std::uint32_t(sizeof(LightSource));
    }
    for (const SphereLight& light : list.spheres)
        if (light.active && count < MaximumClusteredLights)
        {
            const OmniLightSource record = PackOmniLightSource(light);
            std::memcpy(out + sizeof(OmniLightSource) * count++, &record, sizeof(record));
        }
    return count * std::uint32_t(sizeof(OmniLightSource));
}

void D3D11Renderer::UpdateLightClusters(LightList* list, const float* view, const float* projection)
{
    if (!list)
        return;
    // Both matrices, 16 floats each, are chained into one key; a null one adds nothing to it.
    std::uint32_t key = 0x5e81c8ed;
    if (view)
        Core::SuperFastHash(key, view, 64);
    if (projection)
        Core::SuperFastHash(key, projection, 64);
    // Two separate reasons for work: changed lights or a changed view call for clustering, changed
    // aperture colours only for their own upload.
    const bool recluster = !list->lightsUploaded || key != list->viewKey;
    const bool apertureColors = IsBeamList(list) && !list->apertureDataUploaded;
    if (!recluster && !apertureColors)
        return;
    // The clustering needs no device: the lock is taken only for the uploads.
    if (recluster)
    {
        list->viewKey = key;
        ClusterLights(*list, view, projection);
    }
    // A camera move alone leaves lightsUploaded set, so the grid and indices are sent again but
    // the records are not.
    const std::uint32_t recordBytes = list->lightsUploaded ? 0 : PackLightRecords(*list);
    Platform::Gpu::ContextLock lock(GetDevice());
    if (apertureColors)
    {
        if (list->apertureData[1])
            context->Map(list->apertureData[1].get(), list->apertureColors.data(),
                         std::uint32_t(list->apertureColors.size()));
        list->apertureDataUploaded = 1;
    }
    if (recluster)
    {
        // The grid goes up whole, the index list only as far as it is used: 100 indices send 400
        // bytes.
        context->UpdateSubresource(list->clusterGrid.get(), list->grid.data(), ClusterGridBytes);
        if (list->usedIndices > 0)
            context->UpdateSubresource(list->lightIndexList.get(), list->indices.data(), list->usedIndices * 4);
    }
    if (!list->lightsUploaded)
    {
        context->Map(list->lightSources.get(), lightRecords.data(), recordBytes);
        // Set only after clustering and upload have both been done for the current lights; the
        // setters clear it.
        list->lightsUploaded = 1;
    }
}

} // namespace UI::Gx
