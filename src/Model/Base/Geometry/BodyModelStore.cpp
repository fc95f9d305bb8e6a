/*
 * Shares body models within a project: a store keeps one model per 32-bit key with a use count,
 * and each counted handle holds one use that its destructor gives back. The index is an
 * open-addressing hash table whose places hold a key and an entry number plus one, while the
 * entries sit in blocks that do not move, so handles can keep pointers to them. One lock guards
 * index, entries and counts, and models of removed entries are freed after it is left. Readers
 * look a key up or file a new model under its content hash; writers put out a body once per
 * project context and after that just its key.
 */
#include "Model/Base/Geometry/BodyModelStore.h"

#include "Core/IO/BlockTree.h"
#include "Core/IO/ReadBudget.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Document/ProjectServices.h"
#include "Model/Base/Document/ProjectSerializationContext.h"

#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <utility>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::Types::Ref;
using Core::Types::String;

namespace
{

// What one entry costs besides its model: the entry and its places in the index.
constexpr std::uint64_t EntryBytes = sizeof(void*) * 8 + 64;

// How often a thread that finds the store's lock held looks again before it yields.
constexpr std::uint32_t SpinsBeforeYielding = 64;

// The handle blocks a thread keeps for reuse; the rest go back to the allocator. A handle dropped while the
// thread ends, after its blocks went, frees its block at once. Under AddressSanitizer none are kept, so that it
// sees every handle's block come and go.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint32_t MostKeptHandleBlocks = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::uint32_t MostKeptHandleBlocks = 0;
#else
constexpr std::uint32_t MostKeptHandleBlocks = 64;
#endif
#else
constexpr std::uint32_t MostKeptHandleBlocks = 64;
#endif
// Kept outside HandleBlocks because a plain bool has no destructor and can still be read after
// that object of the same thread is gone.
thread_local bool handleBlocksGone = false;
struct HandleBlocks
{
    // The extra element keeps the array from having length 0 when no blocks are kept.
    void* blocks[MostKeptHandleBlocks + 1];
    std::uint32_t count = 0;
    ~HandleBlocks()
    {
        // Set before the blocks go, so that operator new and operator delete stop using the list
        // from here on.
        handleBlocksGone = true;
        while (count != 0)
            ::operator delete(blocks[--count]);
    }
};
// One list per thread needs no lock. A handle may be dropped on another thread than the one that
// made it; its block then joins that thread's list, which works because all blocks come from the
// global allocator.
thread_local HandleBlocks handleBlocks;

ImageStore* ImagesOf(Document* project)
{
    return ProjectServices::ImageStoreOf(project);
}

BodyModelStore* StoreOf(Document* project)
{
    return ProjectServices::BodyModelStoreOf(project);
}

} // namespace

// Store

BodyModelStore::~BodyModelStore()
{
    // Gives back the charge for the entries still in use; RemoveAt has already refunded the
    // removed ones.
    for (std::uint32_t i = 0; i < count; ++i)
        Core::IO::ReadBudget::Refund(EntryBytes);
}

// The multiplication spreads neighbouring keys and the shift keeps the top bits as the place. With
// 16 places the shift is 60, and keys 1, 2 and 3 land on places 9, 3 and 13. The cast to unsigned
// comes first so that a negative key is not sign-extended. Needs a table that Grow has made, since
// Grow sets `shift`.
inline std::uint32_t BodyModelStore::Home(std::int32_t hash) const
{
    return static_cast<std::uint32_t>(
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(hash)) * 0x9E3779B97F4A7C15ull) >> shift);
}

// Gives the place that holds the key or, if the key is absent, the free place where it would go.
// The capacity must be a power of two for the mask to wrap, and at least one place must be free or
// the search for an absent key would not end; AddEntry sees to that.
inline std::uint32_t BodyModelStore::Probe(std::int32_t hash) const
{
    const std::uint32_t mask = capacity - 1;
    std::uint32_t place = Home(hash);
    while (places[place].entry != 0 && places[place].hash != hash)
        place = (place + 1) & mask;
    return place;
}

// The caller holds the lock, except in ReadTree, where no other thread knows the store yet.
inline BodyModelStore::BodyModelReference* BodyModelStore::Find(std::int32_t hash) const
{
    if (capacity == 0)
        return nullptr;
    const std::uint32_t entry = places[Probe(hash)].entry;
    return entry != 0 ? &EntryAt(entry - 1) : nullptr;
}

bool BodyModelStore::Grow()
{
    // Doubling keeps the capacity a power of two. From 2147483648 it would wrap to 0, which the
    // next test refuses.
    const std::uint32_t grown = capacity != 0 ? capacity * 2 : 16;
    if (grown == 0 || grown > Core::Types::Collections::MaximumCapacity)
        return false;
    std::unique_ptr<Place[]> old(new (std::nothrow) Place[grown]);
    if (!old)
        return false;
    // Nothing is changed until the new table exists, so a failed allocation leaves the old one in
    // use.
    std::swap(old, places);
    const std::uint32_t oldCapacity = std::exchange(capacity, grown);
    // Has to be set before the first Probe below, because Home depends on it: 16 places give 60,
    // 32 give 59.
    shift = 64 - static_cast<std::uint32_t>(std::countr_zero(grown));
    for (std::uint32_t i = 0; i < oldCapacity; ++i)
    {
        // Just the places are filed anew. The entries stay where they are, so pointers held by
        // handles outlive the growth.
        if (old[i].entry != 0)
            places[Probe(old[i].hash)] = old[i];
    }
    return true;
}

// The caller holds the lock and has made sure that the key is absent. Null means that the table
// could not grow, the budget refused the charge or memory ran out; no entry has been added then,
// and the model passed in is dropped, so callers that still need it pass a copy of their Ref.
BodyModelStore::BodyModelReference* BodyModelStore::AddEntry(std::int32_t hash, Ref<BodyModel> model,
                                                             std::int32_t useCount)
{
    // Keeps the table at most three quarters full: with 16 places the 12th entry still fits (48 is
    // not above 48), and the 13th makes it 32. An empty table with capacity 0 also grows here.
    if ((static_cast<std::uint64_t>(count) + 1) * 4 > static_cast<std::uint64_t>(capacity) * 3 && !Grow())
        return nullptr;
    if (!Core::IO::ReadBudget::Charge(EntryBytes))
        return nullptr;
    // `firstFree` is an entry number plus one, with 0 for none. In that case this wraps around and
    // the value is replaced below.
    std::uint32_t index = firstFree - 1;
    if (firstFree == 0)
    {
        // Entries that were freed are used up first; a new block is needed when all the entries of
        // the earlier blocks have been handed out once.
        if (entriesMade % EntriesPerBlock == 0)
        {
            std::unique_ptr<BodyModelReference[]> block(new (std::nothrow) BodyModelReference[EntriesPerBlock]);
            bool added = false;
            if (block)
            {
                try
                {
                    // The vector may throw when it has to grow. The exception is caught so that
                    // callers see the same null as for other failures, with the charge refunded.
                    entryBlocks.push_back(std::move(block));
                    added = true;
                }
                catch (const std::bad_alloc&)
                {
                }
            }
            if (!added)
            {
                Core::IO::ReadBudget::Refund(EntryBytes);
                return nullptr;
            }
        }
        index = entriesMade++;
    }
    BodyModelReference& entry = EntryAt(index);
    // In a free entry, Hash holds the link to the next free one, so it must be read before the key
    // overwrites it.
    firstFree = firstFree != 0 ? static_cast<std::uint32_t>(entry.Hash) : 0;
    entry.Hash = hash;
    entry.Model = std::move(model);
    entry.UseCount = useCount;
    // Probed again after a possible Grow, which changes the places. The number is stored plus one
    // because 0 marks a free place.
    places[Probe(hash)] = Place{hash, index + 1};
    ++count;
    return &entry;
}

// Takes the entry out of the index, links it into the free list and closes the gap in the probe
// chain. The caller holds the lock and passes a place in use. The model is handed back so that the
// caller can let go of it after leaving the lock.
Ref<BodyModel> BodyModelStore::RemoveAt(std::uint32_t place)
{
    const std::uint32_t mask = capacity - 1;
    const std::uint32_t index = places[place].entry - 1;
    BodyModelReference& entry = EntryAt(index);
    Ref<BodyModel> model = std::move(entry.Model);
    entry.UseCount = 0;
    entry.Hash = static_cast<std::int32_t>(firstFree);
    firstFree = index + 1;
    Core::IO::ReadBudget::Refund(EntryBytes);
    --count;
    // Every key after the freed place up to the next free one moves back into it unless its home lies between
    // the two, cyclically (it would then be found no more).
    std::uint32_t freed = place;
    for (std::uint32_t next = (place + 1) & mask; places[next].entry != 0; next = (next + 1) & mask)
    {
        const std::uint32_t home = Home(places[next].hash);
        // With 16 places, a gap at 14 and a key at place 1: if its home is 15, it stays, as its
        // search starts behind the gap. If its home is 14, it moves into the gap, or the search
        // would stop there.
        const bool stays = freed <= next ? (freed < home && home <= next) : (freed < home || home <= next);
        if (stays)
            continue;
        places[freed] = places[next];
        freed = next;
    }
    // After the moves, the gap is the last place of the chain, and this is the one that becomes
    // free.
    places[freed] = Place{};
    return model;
}

// The new entry starts with one use that belongs to the caller, who gives it back with Release.
// False comes for a null model, a key already taken and a failed insertion, and no use is held
// then.
bool BodyModelStore::Add(std::int32_t hash, Ref<BodyModel> model)
{
    if (!model)
        return false;
    Guard guard(lock);
    if (Find(hash) != nullptr)
        return false;
    return AddEntry(hash, std::move(model), 1) != nullptr;
}

// The pointer stays valid after the lock is left, because the use counted here keeps the entry
// from being removed until ReleaseUse.
BodyModelStore::BodyModelReference* BodyModelStore::AcquireEntry(std::int32_t hash)
{
    Guard guard(lock);
    BodyModelReference* entry = Find(hash);
    if (entry != nullptr)
        ++entry->UseCount;
    return entry;
}

// The use counted here is separate from the returned Ref: dropping the Ref does not give it back,
// Release does.
Ref<BodyModel> BodyModelStore::Acquire(std::int32_t hash)
{
    Guard guard(lock);
    BodyModelReference* entry = Find(hash);
    if (entry == nullptr)
        return nullptr;
    ++entry->UseCount;
    return entry->Model;
}

void BodyModelStore::Release(std::int32_t hash)
{
    // The model of a removed entry goes after the lock is left (freeing a large mesh takes a while).
    Ref<BodyModel> freed;
    // Declared after `freed`, so it is destroyed first and the lock is open again when the model
    // goes.
    Guard guard(lock);
    // Without a table, Probe would index into nothing. An unknown key is likewise ignored.
    if (capacity == 0)
        return;
    const std::uint32_t place = Probe(hash);
    if (places[place].entry == 0)
        return;
    BodyModelReference* entry = &EntryAt(places[place].entry - 1);
    if (--entry->UseCount > 0)
        return;
    freed = RemoveAt(place);
}

// For holders of an entry from AcquireEntry or AddEntry. Their use keeps the entry alive, so no
// lookup is needed to get at it, and the place is probed just for the removal, as growth and other
// removals may have moved it. After the call the entry may serve another key, so the pointer must
// not be used again.
void BodyModelStore::ReleaseUse(BodyModelReference* entry)
{
    Ref<BodyModel> freed;
    Guard guard(lock);
    if (--entry->UseCount > 0)
        return;
    freed = RemoveAt(Probe(entry->Hash));
}

// Waits until the lock looks free but does not take it; another thread may be quicker, so the
// caller still has to try. The relaxed load is enough because it merely watches the flag and
// guards no data.
void BodyModelStore::Lock::WaitUntilFree() const noexcept
{
    for (std::uint32_t spins = 0; held.load(std::memory_order_relaxed); ++spins)
    {
        // The first 64 looks stay on the processor, which suits short holds; after that the thread
        // gives up its turn so that the holder can run.
        if (spins < SpinsBeforeYielding)
        {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        else
            std::this_thread::yield();
    }
}

std::uint32_t BodyModelStore::GetEntryCount() const
{
    Guard guard(lock);
    return count;
}

// Gives -1 for an unknown key. 0 is a real answer: models from ReadTree have no users until a
// handle looks them up.
std::int32_t BodyModelStore::GetUseCount(std::int32_t hash) const
{
    Guard guard(lock);
    const BodyModelReference* entry = Find(hash);
    return entry != nullptr ? entry->UseCount : -1;
}

// Returns a store that the caller owns. A missing or differently named node gives null without
// failing the context, whereas a failed allocation or a failed model gives null with the context
// marked. The entries are added without the lock, as the store is not shared before it is
// returned.
BodyModelStore* BodyModelStore::ReadTree(StreamingContext& context, const BlockTree* node, ImageStore* images)
{
    if (node == nullptr || !(node->GetName() == String(u"BodyModelStore", String::Constant)))
        return nullptr;
    std::unique_ptr<BodyModelStore> store(new (std::nothrow) BodyModelStore());
    if (!store)
    {
        context.SetFailed();
        return nullptr;
    }
    const String referenceKey(u"BodyModelReference", String::Constant);
    const String hashKey(u"BodyModelHash", String::Constant);
    const String modelKey(u"BodyModel", String::Constant);
    for (const BlockTree* child : node->GetChildren())
    {
        if (!(child->GetName() == referenceKey))
            continue;
        const BlockTree* hashNode = child->FindChild(hashKey);
        const BlockTree* modelNode = child->FindChild(modelKey);
        // A child without a four-byte key or without a model is skipped, and the rest of the store
        // is still read.
        if (hashNode == nullptr || hashNode->GetSize() != 4 || modelNode == nullptr)
            continue;
        std::int32_t hash = 0;
        std::memcpy(&hash, hashNode->GetData(), 4);
        Ref<BodyModel> model = BodyModel::ReadTree(context, modelNode, images);
        if (context.HasFailed())
            break;
        // A key that an earlier child took stays with that child's model: lookups would never reach a second.
        if (!model || store->Find(hash) != nullptr)
            continue;
        // Starts at 0 uses because no handle exists yet. The first Lookup makes it 1, and dropping
        // that handle removes the entry; a model nobody asks for stays until the store goes.
        if (store->AddEntry(hash, std::move(model), 0) == nullptr)
        {
            context.SetFailed();
            break;
        }
    }
    if (context.HasFailed())
        return nullptr;
    return store.release();
}

// Handle

StoredBodyModel::StoredBodyModel(BodyModelStore* store, std::int32_t hash, Ref<BodyModel> model)
    : hash(hash), model(std::move(model)), store(store)
{
}

// Takes over a use that was already counted for it. That use also makes it possible to read the
// key here without the lock, since the entry cannot be removed meanwhile.
StoredBodyModel::StoredBodyModel(BodyModelStore* store, BodyModelStore::BodyModelReference* entry)
    : hash(entry->Hash), store(store), entry(entry)
{
}

void* StoredBodyModel::operator new(std::size_t size)
{
    if (void* block = operator new(size, std::nothrow))
        return block;
    throw std::bad_alloc();
}

void* StoredBodyModel::operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The size is compared because a derived class would need a larger block than those in the
    // list. `handleBlocksGone` is tested before the list, which must not be touched once it has
    // been destroyed.
    if (size == sizeof(StoredBodyModel) && !handleBlocksGone && handleBlocks.count != 0)
        return handleBlocks.blocks[--handleBlocks.count];
    return ::operator new(size, std::nothrow);
}

void StoredBodyModel::operator delete(void* block, std::size_t size) noexcept
{
    // Keeps the block for the next handle on this thread while there is room. With a limit of 0
    // the last test fails each time and every block is freed.
    if (block != nullptr && size == sizeof(StoredBodyModel) && !handleBlocksGone &&
        handleBlocks.count < MostKeptHandleBlocks)
    {
        handleBlocks.blocks[handleBlocks.count++] = block;
        return;
    }
    ::operator delete(block);
}

// Called by the language if a constructor throws after the nothrow form of new. It gets no size,
// so the block goes straight back to the allocator.
void StoredBodyModel::operator delete(void* block, const std::nothrow_t&) noexcept
{
    ::operator delete(block);
}

StoredBodyModel::~StoredBodyModel()
{
    // A handle on an entry gives its use back directly, and one with just a store does so by key.
    // A handle without a store was not counted and has nothing to return.
    if (entry != nullptr)
        store->ReleaseUse(entry);
    else if (store != nullptr)
        store->Release(hash);
}

// Takes over a use the caller has counted, and gives it back if the handle cannot be made, so the
// count does not leak. With a null store it makes an uncounted handle that simply owns its model.
Ref<StoredBodyModel> StoredBodyModel::MakeCounted(BodyModelStore* store, std::int32_t hash, Ref<BodyModel> model)
{
    Ref<StoredBodyModel> handle(new (std::nothrow) StoredBodyModel(store, hash, std::move(model)));
    if (!handle && store != nullptr)
        store->Release(hash);
    return handle;
}

// Must be called without the lock: when the handle cannot be made, ReleaseUse takes the lock
// itself and would wait for its own thread.
inline Ref<StoredBodyModel> StoredBodyModel::MakeOnEntry(BodyModelStore* store,
                                                         BodyModelStore::BodyModelReference* entry)
{
    Ref<StoredBodyModel> handle(new (std::nothrow) StoredBodyModel(store, entry));
    if (!handle)
        store->ReleaseUse(entry);
    return handle;
}

Ref<StoredBodyModel> StoredBodyModel::Lookup(std::int32_t hash, BodyModelStore* store)
{
    if (store == nullptr)
        return nullptr;
    BodyModelStore::BodyModelReference* entry = store->AcquireEntry(hash);
    if (entry == nullptr)
        return nullptr;
    return MakeOnEntry(store, entry);
}

// If the key is taken, there is no store or the entry cannot be added, the result is an uncounted
// handle on the given model. Unlike Obtain, it does not join a model already held under the key,
// even an equal one.
Ref<StoredBodyModel> StoredBodyModel::Insert(std::int32_t hash, Ref<BodyModel> model, BodyModelStore* store)
{
    if (!model)
        return nullptr;
    BodyModelStore::BodyModelReference* entry = nullptr;
    if (store != nullptr)
    {
        // Search and insertion share one guard, so no other thread can take the key between them.
        BodyModelStore::Guard guard(store->lock);
        if (store->Find(hash) == nullptr)
            entry = store->AddEntry(hash, model, 1);
    }
    if (entry != nullptr)
        return MakeOnEntry(store, entry);
    return MakeCounted(nullptr, hash, std::move(model));
}

// Joins the model held under the key if it has the same content, and adds this one if the key is
// free. The content is compared because a 32-bit key can be the same for two different shapes.
Ref<StoredBodyModel> StoredBodyModel::Obtain(std::int32_t hash, const Ref<BodyModel>& model, BodyModelStore* store)
{
    if (!model)
        return nullptr;
    if (store == nullptr)
        return MakeCounted(nullptr, hash, model);
    BodyModelStore::BodyModelReference* entry = nullptr;
    {
        BodyModelStore::Guard guard(store->lock);
        entry = store->Find(hash);
        if (entry == nullptr)
            entry = store->AddEntry(hash, model, 1);
        // Another shape under the same key keeps the key; this model then goes its own way, uncounted.
        else if (entry->Model == model || entry->Model->HasSameContent(*model))
            ++entry->UseCount;
        else
            entry = nullptr;
    }
    if (entry != nullptr)
        return MakeOnEntry(store, entry);
    return MakeCounted(nullptr, hash, model);
}

Ref<StoredBodyModel> StoredBodyModel::CopyToProject(Ref<StoredBodyModel> handle, Document* target)
{
    if (!handle)
        return nullptr;
    BodyModelStore* targetStore = StoreOf(target);
    // Also true when neither side has a store; the handle is then passed on as it is.
    if (handle->store == targetStore)
        return handle;
    // A model that the target already holds under the key is used as it stands, which saves the
    // clone.
    if (Ref<StoredBodyModel> held = Lookup(handle->hash, targetStore))
        return held;
    const Ref<BodyModel>& source = handle->GetModel();
    // Cloned with the image store of the target, so that the copy does not depend on the images of
    // the source project.
    Ref<BodyModel> clone = source ? source->Clone(ImagesOf(target)) : nullptr;
    if (!clone)
        return nullptr;
    // If another thread has filed the key since the lookup, Insert still gives a handle, just an
    // uncounted one.
    return Insert(handle->hash, std::move(clone), targetStore);
}

// Tries the stored key first and reads the body if the store does not hold that key. Null without
// a failed context means that the node is missing or has neither a known key nor a body.
Ref<StoredBodyModel> StoredBodyModel::ReadTree(StreamingContext& context, const BlockTree* node, Document* project,
                                               const String& bodyKey, const String& hashKey)
{
    if (node == nullptr)
        return nullptr;
    if (StoreOf(project) != nullptr)
    {
        const BlockTree* hashNode = node->FindChild(hashKey);
        if (hashNode != nullptr && hashNode->GetSize() == 4)
        {
            std::int32_t key = 0;
            std::memcpy(&key, hashNode->GetData(), 4);
            if (Ref<StoredBodyModel> held = Lookup(key, StoreOf(project)))
                return held;
        }
    }
    const BlockTree* bodyNode = node->FindChild(bodyKey);
    if (bodyNode == nullptr)
        return nullptr;
    Ref<BodyModel> read = BodyModel::ReadTree(context, bodyNode, ImagesOf(project));
    if (!read || context.HasFailed())
        return nullptr;
    // The key is worked out from the model that was read, not taken from the node, so the entry is
    // filed under its real content.
    const auto key = static_cast<std::int32_t>(read->GetContentHash());
    return Obtain(key, std::move(read), StoreOf(project));
}

Ref<StoredBodyModel> StoredBodyModel::ReadStream(StreamingContext& context, Core::IO::StreamReader& reader,
                                                 Document* project)
{
    const std::uint8_t shared = reader.ReadUInt8();
    if (reader.HasFailed())
        return nullptr;
    // Non-zero means that a key follows, whose model must already be in the project's store, from
    // an earlier body or from the store's own data. Otherwise Lookup gives null, without marking
    // the context here.
    if (shared != 0)
    {
        const std::int32_t key = reader.ReadInt32();
        if (reader.HasFailed())
            return nullptr;
        return Lookup(key, StoreOf(project));
    }
    Ref<BodyModel> read = BodyModel::ReadStream(context, reader, ImagesOf(project));
    if (!read || context.HasFailed() || reader.HasFailed())
        return nullptr;
    const auto key = static_cast<std::int32_t>(read->GetContentHash());
    return Obtain(key, std::move(read), StoreOf(project));
}

// Writes the full body the first time and just the key for later handles of the same content. This
// relies on readers meeting the body before the key.
bool StoredBodyModel::WriteTree(StreamingContext& context, BlockTree* node, const String& bodyKey,
                                const String& hashKey) const
{
    const Ref<BodyModel>& shape = GetModel();
    if (node == nullptr || !shape)
    {
        context.SetFailed();
        return false;
    }
    // Other kinds of context keep no record of what was written, so this is null for them and each
    // handle writes its full body.
    auto* written = dynamic_cast<ProjectSerializationContext*>(&context);
    // Taken from the model and not from the handle's own `hash`, because readers file a body under
    // the hash of its content.
    const auto key = static_cast<std::int32_t>(shape->GetCurrentContentHash());
    if (store != nullptr && written != nullptr && written->HasWrittenBodyModel(key))
        return node->AddInt(context, hashKey, key);
    if (!shape->WriteTree(context, node, bodyKey))
    {
        context.SetFailed();
        return false;
    }
    // Noted after the body went out successfully; earlier, a failed write would let later handles
    // refer to a body that is not there.
    if (store != nullptr && written != nullptr)
        written->AddWrittenBodyModel(key);
    return true;
}

void StoredBodyModel::WriteStream(StreamingContext& context, Core::IO::StreamWriter& writer) const
{
    const Ref<BodyModel>& shape = GetModel();
    if (!shape)
    {
        context.SetFailed();
        return;
    }
    auto* written = dynamic_cast<ProjectSerializationContext*>(&context);
    const auto key = static_cast<std::int32_t>(shape->GetCurrentContentHash());
    if (store != nullptr && written != nullptr && written->HasWrittenBodyModel(key))
    {
        // A shared model costs five bytes, the marker and the key, in place of the whole mesh.
        // ReadStream branches on this marker.
        writer.WriteUInt8(1);
        writer.WriteInt32(key);
        return;
    }
    writer.WriteUInt8(0);
    shape->WriteStream(context, writer);
    if (store != nullptr && written != nullptr)
        written->AddWrittenBodyModel(key);
}

} // namespace Model::Base
