#pragma once

#include "Core/Types/Composite/Extent.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Polygon3f.h"
#include "Core/Types/Ref.h"
#include "Model/Base/Geometry/BodyModelStore.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Document/ProjectItem.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace Model::Base
{

class EdgeSink;

// The shape of an object: a stored body model (a handle on the project's shared mesh) and a uniform scale. It
// answers what views, plots, selection boxes and the replace operations ask of a shape without their touching the
// mesh: the bounding box under a matrix, the edges for line drawings and single triangles. Every query applies
// the scale first: a model point p becomes M x S applied to (p, 1), S = diag(Scale, Scale, Scale, 1).
//
// Bounding boxes are cached, ten entries keyed by the bytes of the matrix asked with and of the scale: a query whose
// matrix and scale equal an entry's key answers from it, without forming M x S; a miss fills the first empty entry,
// else the one used longest ago (the smallest stamp of a counter that every use advances; the lower index on ties).
// An empty model's box (invalid) is never cached. Changing BodyModel clears the cache; a change of Scale changes
// the key instead. The entries are made
// with the first box that is cached: most bodies of a large venue are never asked for one.
//
// Owners hold their body as an owned child node and write its model themselves, under keys of their own, through
// the reference forms of StoredBodyModel; the body has no file form of its own.
//
// Threads: queries run under the document's read lock, which admits several readers at once; each body guards
// its cache with a lock of its own, so concurrent queries of one body are safe. A box is worked out outside that
// lock: two threads that miss at once both work it out, and both keep it.
class Body : public ProjectItem
{
public:
    static constexpr std::int32_t TypeId = 0x400000;
    static constexpr std::uint32_t BodyModelId = TypeId + 1;
    static constexpr std::uint32_t ScaleId = TypeId + 2;
    static constexpr std::uint32_t CacheSize = 10;

    // A detached body without a model, scale 1.
    explicit Body(Document* document);
    ~Body() override;

    // A new detached body in the target document: the handle copied into the target's project
    // (StoredBodyModel::CopyToProject: the same handle in the same project, the target's shared model when its
    // store holds the key, else a clone) and the scale, both without undo. A model that cannot be copied leaves
    // the copy without one. The owner attaches it.
    Body* Clone(Document* target) const;

    // The box of the model under M x S; invalid without a model or for a model without corners and lines.
    Core::Types::Composite::Extent GetExtent(const Core::Types::Composite::Matrix4f& matrix) const;
    // The lines, then the triangles, of the model under M x S: each triangle with the flat normal of its
    // transformed corners and its edge bits (bit k: the flag of corner k is set). Nothing without a model.
    void EmitEdges(const Core::Types::Composite::Matrix4f& matrix, EdgeSink& sink) const;
    // Corners 3t to 3t + 2 (positions and normals), untransformed. Callers stay below the triangle count; past it
    // (or without a model) the triangle is all zero.
    Core::Types::Composite::Polygon3f GetTriangle(std::uint32_t triangle) const;
    // Empties every cache entry; the use counter keeps its value.
    void ClearExtentCache();
    // Whether a box for the matrix (with the scale applied) is held in the cache.
    bool HasCachedExtent(const Core::Types::Composite::Matrix4f& matrix) const;

    // A change of BodyModel clears the cache before it is announced.
    void Notify(const Change& change) override;

    // The shape; null without one.
    DocumentProperty<Core::Types::Ref<StoredBodyModel>> BodyModel{this, BodyModelId};
    DocumentProperty<float> Scale{this, ScaleId, 1.0f};

private:
    struct CacheEntry
    {
        Core::Types::Composite::Matrix4f Key;
        float KeyScale = 0.0f;
        Core::Types::Composite::Extent Value;
        std::uint32_t Stamp = 0;
    };

    Core::Types::Composite::Matrix4f Scaled(const Core::Types::Composite::Matrix4f& matrix) const;
    // The entry keyed by the matrix and the scale, or null (the cache lock held).
    CacheEntry* FindCached(const Core::Types::Composite::Matrix4f& matrix, float scale) const;

    struct Cache
    {
        CacheEntry entries[CacheSize];
    };

    // Held for a lookup or for keeping a box worked out outside it, a few dozen instructions: a thread that finds
    // it taken spins (yielding after a while) instead of paying a mutex's calls and its two locked operations on
    // every query, which in a large venue is most of what a cached box costs.
    class CacheLock
    {
    public:
        void lock() noexcept;
        void unlock() noexcept { flag.clear(std::memory_order_release); }

    private:
        std::atomic_flag flag;
    };

    mutable CacheLock cacheLock;
    // Null until a box is cached.
    mutable std::unique_ptr<Cache> cache;
    mutable std::uint32_t useCounter = 0;
};

} // namespace Model::Base
