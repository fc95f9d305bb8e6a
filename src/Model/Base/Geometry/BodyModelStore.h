#pragma once

#include "Core/Destructable.h"
#include "Core/ReferenceCounted.h"
#include "Core/Types/Collections/PtrLinkedArrayList.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Model/Base/Geometry/BodyModel.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace Core::IO
{
class BlockTree;
class StreamingContext;
class StreamReader;
class StreamWriter;
} // namespace Core::IO

namespace Model::Base
{

class Document;
class ImageStore;

// The shared meshes of one project: one entry per 32-bit key, each holding an immutable body model and counting
// the stored handles (StoredBodyModel) that name it. Objects of equal shape hold handles on one entry instead of
// copies of the mesh.
//
// Keys are compared, never computed here: readers key a model by its content hash, generators by a constant or a
// hash of their parameters. An entry added through a handle operation starts with one use, one read from a
// "BodyModelStore" node with none (it stays until a handle made on it goes, or the store goes); an entry whose
// count drops to 0 is removed, and with it possibly its model.
//
// Every operation holds the store's lock for its whole work, so handles may be released on any thread. Nothing
// is called under it that could come back to the store, so it need not be recursive; a model that a removed
// entry held is freed after the lock is left. Lookups go through an index by key (there is never more than one
// entry per key); a handle made by the store names its entry, so giving its use back looks nothing up. Handles
// keep a plain pointer to their store: they must be gone before it is deleted.
class BodyModelStore : public Core::Destructable
{
public:
    BodyModelStore() = default;
    ~BodyModelStore() override;
    BodyModelStore(const BodyModelStore&) = delete;
    BodyModelStore& operator=(const BodyModelStore&) = delete;

    // Appends an entry {hash, model, one use}; false for a null model or when the key is held already (the
    // existing entry is not counted).
    bool Add(std::int32_t hash, Core::Types::Ref<BodyModel> model);
    // The model of the entry with that key, counted once more; null when there is none.
    Core::Types::Ref<BodyModel> Acquire(std::int32_t hash);
    // One use fewer for the entry with that key; at 0 the entry is removed. Nothing for an unknown key.
    void Release(std::int32_t hash);

    // A "BodyModelStore" node: every "BodyModelReference" child with a "BodyModelHash" (4 bytes) and a readable
    // "BodyModel" child becomes an entry without uses, keyed by the stored hash; other children are ignored, and
    // so is an entry whose key an earlier child took. The models' images go to the image store given (may be
    // null). Null for a node of another name; null with the context failed when a model is damaged.
    static BodyModelStore* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* node,
                                    ImageStore* images);

    std::uint32_t GetEntryCount() const;
    // The use count of the entry with that key, or -1 when there is none.
    std::int32_t GetUseCount(std::int32_t hash) const;

private:
    // Obtain looks up and inserts under one hold of the lock.
    friend class StoredBodyModel;

    // Entries lie in blocks that never move, so that handles can name them; a removed entry's room is reused.
    struct BodyModelReference
    {
        std::int32_t Hash = 0;
        std::int32_t UseCount = 0;
        Core::Types::Ref<BodyModel> Model;
    };
    static constexpr std::uint32_t EntriesPerBlock = 256;
    // The store's lock. A hold is one lookup and count, an insertion or a removal, which is far shorter than
    // putting a thread to sleep and waking it: a thread that finds it held spins a little, then yields until it is
    // free. Leaving it is a plain store.
    class Lock
    {
    public:
        void lock() noexcept
        {
            while (held.exchange(true, std::memory_order_acquire))
                WaitUntilFree();
        }
        void unlock() noexcept { held.store(false, std::memory_order_release); }

    private:
        void WaitUntilFree() const noexcept;
        std::atomic<bool> held{false};
    };
    using Guard = std::lock_guard<Lock>;
    // A place of the index, which probes linearly from a key's home place in a power-of-two table kept at most
    // three quarters full; a place without an entry is free. Removing a key moves the keys after it back, so a
    // probe always ends at the first free place. Places are small so that the index of a large store stays in
    // the cache.
    struct Place
    {
        std::int32_t hash = 0;
        // The entry's index + 1; 0 for a free place.
        std::uint32_t entry = 0;
    };

    // Appends an entry and gives it; null when memory (or the read budget) runs out. The caller holds the lock
    // and has checked that the key is free.
    BodyModelReference* AddEntry(std::int32_t hash, Core::Types::Ref<BodyModel> model, std::int32_t useCount);
    BodyModelReference* Find(std::int32_t hash) const;
    // The place of the key, or the free place that ends its probe (the table is never full).
    std::uint32_t Probe(std::int32_t hash) const;
    std::uint32_t Home(std::int32_t hash) const;
    bool Grow();
    BodyModelReference& EntryAt(std::uint32_t index) const
    {
        return entryBlocks[index / EntriesPerBlock][index % EntriesPerBlock];
    }
    // Takes the entry of the place out of the index and frees its room; its model is given to the caller, which
    // lets it go after the lock.
    Core::Types::Ref<BodyModel> RemoveAt(std::uint32_t place);
    // The entry of that key counted once more, or null (takes the lock).
    BodyModelReference* AcquireEntry(std::int32_t hash);
    // What a handle's destructor gives back: a use of an entry it counted.
    void ReleaseUse(BodyModelReference* entry);

    mutable Lock lock;
    std::unique_ptr<Place[]> places;
    std::uint32_t capacity = 0;
    // 64 less the bits of the capacity: a key's home is the top bits of its multiplicative hash.
    std::uint32_t shift = 64;
    std::uint32_t count = 0;
    std::vector<std::unique_ptr<BodyModelReference[]>> entryBlocks;
    // Entries made in the blocks so far, and the first removed one (index + 1; 0 none), whose Hash holds the
    // next removed one.
    std::uint32_t entriesMade = 0;
    std::uint32_t firstFree = 0;
};

// A counted handle on a body model: the key it was made with, the model, and the store whose entry it counts
// (null for an unstored handle, which holds its model alone and which nothing can find by its key). Handles are
// made only by the operations below, which count the store entry first; the destructor gives the use back.
//
// Reference forms. In a block tree an object stores a handle under two keys of its choosing: the hash key (4
// bytes, the key as a little-endian int32) when the model was already written into the file, else the body key (a
// body-model node). In a stream: a flag byte, then the int32 key (flag 1) or the body model's stream form (flag
// 0). A stored handle is written in full the first time its model's key is written into a file (the writing
// context remembers it, ProjectSerializationContext) and by key afterwards; an unstored handle always in full.
class StoredBodyModel : public Core::ReferenceCounted
{
public:
    // Counts nothing by itself.
    StoredBodyModel(BodyModelStore* store, std::int32_t hash, Core::Types::Ref<BodyModel> model);
    ~StoredBodyModel() override;
    StoredBodyModel(const StoredBodyModel&) = delete;
    StoredBodyModel& operator=(const StoredBodyModel&) = delete;

    // A stored handle on the entry of that key (counted once more); null without a store or an entry.
    static Core::Types::Ref<StoredBodyModel> Lookup(std::int32_t hash, BodyModelStore* store);
    // A stored handle on a new entry for the model; an unstored handle when there is no store or the key is
    // held already (nothing is shared then). Null for a null model.
    static Core::Types::Ref<StoredBodyModel> Insert(std::int32_t hash, Core::Types::Ref<BodyModel> model,
                                                    BodyModelStore* store);
    // What readers and importers use: the store's model for the key when its content equals the given model's,
    // else a new entry for the model. A key held by a model of other content (a collision of content hashes)
    // gives an unstored handle of the given model, so no object ever takes another's geometry. Without a store an
    // unstored handle; null for a null model. The store's lock is held throughout, so two threads obtaining one
    // key share one entry.
    static Core::Types::Ref<StoredBodyModel> Obtain(std::int32_t hash, const Core::Types::Ref<BodyModel>& model,
                                                    BodyModelStore* store);
    // The handle for the project of a target document (null, or a document that is no project: none): the same handle when its store is the target's store (or
    // both have none); a handle on the target store's model of the key when it has one; otherwise a clone of the
    // model (its images registered in the target's image store), stored under the key when the target store
    // takes it, else unstored. The key is always the source handle's. Null for a null handle or a failed clone.
    static Core::Types::Ref<StoredBodyModel> CopyToProject(Core::Types::Ref<StoredBodyModel> handle, Document* target);

    // The block-tree reference form inside an object's node: the hash key child when the project's store knows
    // it, else the model of the body key child obtained under its content hash, else null (a key the store does
    // not know and no body child; the owner decides what that means). A damaged model fails the context.
    static Core::Types::Ref<StoredBodyModel> ReadTree(Core::IO::StreamingContext& context,
                                                      const Core::IO::BlockTree* node, Document* project,
                                                      const Core::Types::String& bodyKey,
                                                      const Core::Types::String& hashKey);
    // The stream reference form: null for a key the project's store does not know (or without a project), for
    // a model that cannot be read, and when the reader fails.
    static Core::Types::Ref<StoredBodyModel> ReadStream(Core::IO::StreamingContext& context,
                                                        Core::IO::StreamReader& reader, Document* project);
    // Adds the reference form to node; false (context failed) when writing fails.
    bool WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* node, const Core::Types::String& bodyKey,
                   const Core::Types::String& hashKey) const;
    void WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const;

    // The blocks of handles are kept for reuse by the thread that drops them, a few at a time: objects take and
    // drop handles for every piece they attach, and a handle on a stored model then costs no allocation.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* block, std::size_t size) noexcept;
    static void operator delete(void* block, const std::nothrow_t&) noexcept;

    std::int32_t GetHash() const { return hash; }
    const Core::Types::Ref<BodyModel>& GetModel() const { return entry != nullptr ? entry->Model : model; }
    BodyModelStore* GetStore() const { return store; }

private:
    // A handle on an entry whose use the caller counted; it reads the entry's model.
    StoredBodyModel(BodyModelStore* store, BodyModelStore::BodyModelReference* entry);

    // A handle on a model the store counted already; the count goes back when the handle cannot be made.
    static Core::Types::Ref<StoredBodyModel> MakeCounted(BodyModelStore* store, std::int32_t hash,
                                                         Core::Types::Ref<BodyModel> model);
    // A handle on a counted entry; the use goes back when the handle cannot be made.
    static Core::Types::Ref<StoredBodyModel> MakeOnEntry(BodyModelStore* store,
                                                         BodyModelStore::BodyModelReference* entry);

    const std::int32_t hash;
    // Null for a handle on an entry: the entry holds the model as long as the handle holds its use.
    const Core::Types::Ref<BodyModel> model;
    BodyModelStore* const store;
    BodyModelStore::BodyModelReference* const entry = nullptr;
};

} // namespace Model::Base
