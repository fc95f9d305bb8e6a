/*
 * Answers geometry questions about a stored model placed in space: its box, its edges and single
 * triangles. The geometry is read through the BodyModel handle, and a caller's matrix is
 * multiplied by the uniform Scale before it is used. Boxes are kept in a small cache keyed by that
 * scaled matrix and guarded by cacheLock. Notify empties the cache when the model property
 * changes, while a changed Scale simply leads to another key.
 */
#include "Model/Base/Body.h"

#include "Model/Base/EdgeSink.h"
#include "Model/Base/Project.h"

#include <cassert>
#include <cstring>
#include <new>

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
    copy->BodyModel.Set(StoredBodyModel::CopyToProject(BodyModel.Get(), dynamic_cast<Project*>(target)), false);
    copy->Scale.Set(Scale.Get(), false);
    return copy;
}

// Scaling stands on the right, so it acts on the model's points first and leaves the matrix's
// translation alone: with scale 2 and a move by (10, 0, 0), point (1, 0, 0) lands at (12, 0, 0),
// not (22, 0, 0).
Matrix4f Body::Scaled(const Matrix4f& matrix) const
{
    const float scale = Scale.Get();
    return matrix * Matrix4f::Scaling(scale, scale, scale);
}

Extent Body::GetExtent(const Matrix4f& matrix) const
{
    const Ref<StoredBodyModel>& handle = BodyModel.Get();
    if (!handle || !handle->GetModel())
        return Extent();
    const Matrix4f key = Scaled(matrix);
    std::lock_guard<std::mutex> guard(cacheLock);
    if (cache)
    {
        for (CacheEntry& entry : cache->entries)
        {
            // Keys match bit for bit, so 0.0 against -0.0 is merely a miss that computes the box
            // again. Valid has to be tested as well, because a cleared entry still holds its old
            // key.
            if (entry.Value.Valid && std::memcmp(&entry.Key, &key, sizeof key) == 0)
            {
                entry.Stamp = useCounter++;
                return entry.Value;
            }
        }
    }

    // Every point is transformed on its own instead of turning the model's finished box, which
    // could give a larger box under a rotation.
    const Model::Base::BodyModel& model = *handle->GetModel();
    Extent extent;
    for (const Vector3f& position : model.GetPositions())
        extent.Include(Matrix4f::TransformPoint(key, position));
    for (const Line& line : model.GetLines())
    {
        extent.Include(Matrix4f::TransformPoint(key, line.Start));
        extent.Include(Matrix4f::TransformPoint(key, line.End));
    }
    // A box that is not valid is not stored, since Valid also marks an entry as in use.
    if (!extent.Valid)
        return extent;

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
        // All entries are taken: the smallest stamp is the one unused for longest, because hits
        // renew the stamp as well.
        target = &cache->entries[0];
        for (CacheEntry& entry : cache->entries)
        {
            if (entry.Stamp < target->Stamp)
                target = &entry;
        }
    }
    target->Key = key;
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
            // Triangle 2 owns corners 6 to 8; flags true, false, true there give bits 1 + 4 = 5.
            // Corners past the end of the flags count as unmarked edges.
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
    std::lock_guard<std::mutex> guard(cacheLock);
    if (!cache)
        return;
    // The memory and the stamps stay; an entry that is not valid is reused before any stamp is
    // compared.
    for (CacheEntry& entry : cache->entries)
        entry.Value = Extent();
}

bool Body::HasCachedExtent(const Matrix4f& matrix) const
{
    const Matrix4f key = Scaled(matrix);
    std::lock_guard<std::mutex> guard(cacheLock);
    if (!cache)
        return false;
    for (const CacheEntry& entry : cache->entries)
    {
        if (entry.Value.Valid && std::memcmp(&entry.Key, &key, sizeof key) == 0)
            return true;
    }
    return false;
}

void Body::Notify(std::uint32_t code, bool recorded, bool undoRedo, bool fireTriggers)
{
    // Cleared before the base class handles the change, so code reached from there is not given a
    // cached box of the old model.
    if (code == BodyModelId)
        ClearExtentCache();
    ProjectItem::Notify(code, recorded, undoRedo, fireTriggers);
}

} // namespace Model::Base
