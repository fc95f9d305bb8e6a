#include "Model/Base/Geometry/Body.h"

#include "Model/Base/Geometry/EdgeSink.h"
#include "Model/Base/Document/ProjectServices.h"

#include <cassert>
#include <cstring>
#include <new>
#include <thread>

namespace Model::Base
{

using Core::Types::Ref;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Polygon3f;
using Core::Types::Composite::Vector3f;

Body::Body(Document* document) : ProjectItem(document, TypeId) {}

Body::~Body() = default;

Body* Body::Clone(Document* target) const
{
    auto* copy = new Body(target);
    copy->BodyModel.Set(StoredBodyModel::CopyToProject(BodyModel.Get(), target), false);
    copy->Scale.Set(Scale.Get(), false);
    return copy;
}

Matrix4f Body::Scaled(const Matrix4f& matrix) const
{
    const float scale = Scale.Get();
    return matrix * Matrix4f::Scaling(scale, scale, scale);
}

void Body::CacheLock::lock() noexcept
{
    while (flag.test_and_set(std::memory_order_acquire))
    {
        for (int spins = 0; flag.test(std::memory_order_relaxed); ++spins)
        {
            if (spins >= 64)
                std::this_thread::yield();
        }
    }
}

Body::CacheEntry* Body::FindCached(const Matrix4f& matrix, float scale) const
{
    if (!cache)
        return nullptr;
    for (CacheEntry& entry : cache->entries)
    {
        // The scale by its bytes as well: a NaN scale still finds its own entry, and -0 is not 0.
        if (entry.Value.Valid && std::memcmp(&entry.KeyScale, &scale, sizeof scale) == 0 &&
            std::memcmp(&entry.Key, &matrix, sizeof matrix) == 0)
            return &entry;
    }
    return nullptr;
}

Extent Body::GetExtent(const Matrix4f& matrix) const
{
    const Ref<StoredBodyModel>& handle = BodyModel.Get();
    if (!handle || !handle->GetModel())
        return Extent();
    // A hit is the common answer (a venue asks the same boxes again on every redraw and refit): it is found by the
    // matrix and the scale as given, and M x S is formed only for a box that is worked out.
    const float scale = Scale.Get();
    {
        std::lock_guard<CacheLock> guard(cacheLock);
        if (CacheEntry* entry = FindCached(matrix, scale))
        {
            entry->Stamp = useCounter++;
            return entry->Value;
        }
    }

    const Matrix4f key = Scaled(matrix);
    const Model::Base::BodyModel& model = *handle->GetModel();
    Extent extent;
    for (const Vector3f& position : model.GetPositions())
        extent.Include(Matrix4f::TransformPoint(key, position));
    for (const Line& line : model.GetLines())
    {
        extent.Include(Matrix4f::TransformPoint(key, line.Start));
        extent.Include(Matrix4f::TransformPoint(key, line.End));
    }
    if (!extent.Valid)
        return extent;

    std::lock_guard<CacheLock> guard(cacheLock);
    // Another thread may have kept the same box meanwhile: it is not kept twice.
    if (CacheEntry* entry = FindCached(matrix, scale))
    {
        entry->Stamp = useCounter++;
        return extent;
    }
    if (!cache)
    {
        cache.reset(new (std::nothrow) Cache());
        // Without memory for the entries the box is still right, only not kept.
        if (!cache)
            return extent;
    }
    CacheEntry* target = nullptr;
    for (CacheEntry& entry : cache->entries)
    {
        if (!entry.Value.Valid)
        {
            target = &entry;
            break;
        }
    }
    if (target == nullptr)
    {
        target = &cache->entries[0];
        for (CacheEntry& entry : cache->entries)
        {
            if (entry.Stamp < target->Stamp)
                target = &entry;
        }
    }
    target->Key = matrix;
    target->KeyScale = scale;
    target->Value = extent;
    target->Stamp = useCounter++;
    return extent;
}

void Body::EmitEdges(const Matrix4f& matrix, EdgeSink& sink) const
{
    const Ref<StoredBodyModel>& handle = BodyModel.Get();
    if (!handle || !handle->GetModel())
        return;
    const Model::Base::BodyModel& model = *handle->GetModel();
    const Matrix4f transform = Scaled(matrix);
    for (const Line& line : model.GetLines())
        sink.AddLine(Matrix4f::TransformPoint(transform, line.Start), Matrix4f::TransformPoint(transform, line.End));
    const auto& flags = model.GetEdgeFlags();
    const std::uint32_t triangles = model.TriangleCount();
    for (std::uint32_t t = 0; t < triangles; ++t)
    {
        Polygon3f triangle = GetTriangle(t);
        triangle.Transform(transform, true);
        std::uint8_t bits = 0;
        for (std::uint32_t k = 0; k < 3; ++k)
        {
            const std::uint32_t corner = 3 * t + k;
            if (corner < flags.Count() && flags[corner])
                bits = static_cast<std::uint8_t>(bits | (1u << k));
        }
        sink.AddTriangle(triangle, bits);
    }
}

Polygon3f Body::GetTriangle(std::uint32_t triangle) const
{
    Polygon3f result{};
    const Ref<StoredBodyModel>& handle = BodyModel.Get();
    if (!handle || !handle->GetModel())
        return result;
    const Model::Base::BodyModel& model = *handle->GetModel();
    assert(triangle < model.TriangleCount() && "a triangle past the model's count");
    if (triangle >= model.TriangleCount())
        return result;
    const auto& positions = model.GetPositions();
    const auto& normals = model.GetNormals();
    for (std::uint32_t k = 0; k < 3; ++k)
    {
        const std::uint32_t corner = 3 * triangle + k;
        result.Vertices[k] = positions[corner];
        if (corner < normals.Count())
            result.Normals[k] = normals[corner];
    }
    return result;
}

void Body::ClearExtentCache()
{
    std::lock_guard<CacheLock> guard(cacheLock);
    if (!cache)
        return;
    for (CacheEntry& entry : cache->entries)
        entry.Value = Extent();
}

bool Body::HasCachedExtent(const Matrix4f& matrix) const
{
    const float scale = Scale.Get();
    std::lock_guard<CacheLock> guard(cacheLock);
    return FindCached(matrix, scale) != nullptr;
}

void Body::Notify(const Change& change)
{
    if (change.code == BodyModelId)
        ClearExtentCache();
    ProjectItem::Notify(change);
}

} // namespace Model::Base
