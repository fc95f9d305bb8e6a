/*
 * Shares body models under 32-bit keys, so that equal shapes can use one mesh, and reads and
 * writes them as tree nodes or as a stream. The index maps a key to a slot in the entry list,
 * where the model stands with its use count. A counted handle owns one use and gives it back in
 * its destructor, so the store must outlive such handles. A handle with a null store keeps its
 * model to itself. One mutex guards index, list and counts.
 */
#include "Model/Base/BodyModelStore.h"

#include "Core/IO/BlockTree.h"
#include "Core/IO/ReadBudget.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Project.h"
#include "Model/Base/ProjectSerializationContext.h"

#include <cstring>
#include <memory>
#include <new>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::Types::Ref;
using Core::Types::String;

namespace
{

// What one entry costs besides its model: the entry and its place in the index.
constexpr std::uint64_t EntryBytes = sizeof(void*) * 8 + 64;

ImageStore* ImagesOf(Project* project)
{
    return project ? &project->GetImageStore() : nullptr;
}

// No project means no store, which the handle functions take as nothing to share: lookups then
// find nothing and new handles are uncounted.
BodyModelStore* StoreOf(Project* project)
{
    return project ? &project->GetBodyModelStore() : nullptr;
}

} // namespace

// Store

BodyModelStore::BodyModelReference::~BodyModelReference() = default;

// Each entry was charged to the read budget when it was added. Release refunds those it removes,
// so what is still indexed is refunded here.
BodyModelStore::~BodyModelStore()
{
    for (std::uint32_t i = 0; i < index.size(); ++i)
        Core::IO::ReadBudget::Refund(EntryBytes);
}

// Takes no lock itself. Callers hold it, apart from ReadTree, whose new store is not yet visible
// to another thread. Locking here would deadlock those callers, because std::mutex is not
// recursive.
BodyModelStore::BodyModelReference* BodyModelStore::Find(std::int32_t hash) const
{
    const auto found = index.find(hash);
    return found != index.end() ? references.Get(found->second) : nullptr;
}

// Adds an entry with the given starting count. The lock rule of Find applies, and the caller must
// have checked that the key is free, since emplace would keep the old slot and leave the new entry
// unreachable. False means that the entry was not added and its charge was returned.
bool BodyModelStore::AddEntry(std::int32_t hash, Ref<BodyModel> model, std::int32_t useCount)
{
    // The charge comes before the allocation, so an exhausted budget stops a file with very many
    // entries early. With 8-byte pointers one entry costs 8 * 8 + 64 = 128 bytes.
    if (!Core::IO::ReadBudget::Charge(EntryBytes))
        return false;
    auto* entry = new (std::nothrow) BodyModelReference();
    if (entry == nullptr)
    {
        Core::IO::ReadBudget::Refund(EntryBytes);
        return false;
    }
    entry->Hash = hash;
    entry->Model = std::move(model);
    entry->UseCount = useCount;
    const std::uint32_t slot = references.Add(entry, entry);
    if (slot == Core::Types::Collections::NoIndex)
    {
        Core::IO::ReadBudget::Refund(EntryBytes);
        return false;
    }
    try
    {
        index.emplace(hash, slot);
    }
    catch (const std::bad_alloc&)
    {
        // A slot that the index does not name could be neither found nor released, so it is taken
        // back together with the charge.
        references.RemoveSlot(slot);
        Core::IO::ReadBudget::Refund(EntryBytes);
        return false;
    }
    return true;
}

// The entry starts at one use, which belongs to the handle that Insert makes next. A null model or
// a taken key changes nothing and gives false.
bool BodyModelStore::Add(std::int32_t hash, Ref<BodyModel> model)
{
    if (!model)
        return false;
    std::lock_guard<std::mutex> guard(lock);
    if (Find(hash) != nullptr)
        return false;
    return AddEntry(hash, std::move(model), 1);
}

// The count rises under the same lock as the search, so a Release on another thread cannot remove
// the entry in between. Each successful call must be matched by one Release.
Ref<BodyModel> BodyModelStore::Acquire(std::int32_t hash)
{
    std::lock_guard<std::mutex> guard(lock);
    BodyModelReference* entry = Find(hash);
    if (entry == nullptr)
        return nullptr;
    ++entry->UseCount;
    return entry->Model;
}

// Gives back one use and removes the entry with the last one. With two handles the count goes from
// 2 to 1 and the entry stays; the second call brings it to 0 and erases it. An unknown key is
// ignored.
void BodyModelStore::Release(std::int32_t hash)
{
    // The model of a removed entry goes after the lock is left (freeing a large mesh takes a while).
    Ref<BodyModel> freed;
    std::lock_guard<std::mutex> guard(lock);
    const auto found = index.find(hash);
    if (found == index.end())
        return;
    BodyModelReference* entry = references.Get(found->second);
    if (--entry->UseCount > 0)
        return;
    // The slot is copied out first, because erasing the index entry invalidates the iterator it is
    // read from.
    const std::uint32_t slot = found->second;
    freed = std::move(entry->Model);
    index.erase(found);
    references.RemoveSlot(slot);
    Core::IO::ReadBudget::Refund(EntryBytes);
}

std::uint32_t BodyModelStore::GetEntryCount() const
{
    std::lock_guard<std::mutex> guard(lock);
    return references.Count();
}

// An unknown key gives -1, as 0 is a real count: entries from ReadTree have it until a handle
// acquires them.
std::int32_t BodyModelStore::GetUseCount(std::int32_t hash) const
{
    std::lock_guard<std::mutex> guard(lock);
    const BodyModelReference* entry = Find(hash);
    return entry != nullptr ? entry->UseCount : -1;
}

// Builds a store from the node's reference children. A child without a model or a 4-byte hash is
// skipped, while a failed context drops the whole store, whose destructor refunds the entries made
// so far.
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
        // Entries start at 0 because no handle exists yet. The first Lookup makes it 1, and the
        // release of that handle removes the entry again unless others have joined.
        if (!store->AddEntry(hash, std::move(model), 0))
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

StoredBodyModel::~StoredBodyModel()
{
    if (store != nullptr)
        store->Release(hash);
}

// Wraps a use that the caller has already taken, so it does not raise the count. If the handle
// cannot be allocated, no destructor will ever give that use back, so it is released here.
Ref<StoredBodyModel> StoredBodyModel::MakeCounted(BodyModelStore* store, std::int32_t hash, Ref<BodyModel> model)
{
    Ref<StoredBodyModel> handle(new (std::nothrow) StoredBodyModel(store, hash, std::move(model)));
    if (!handle && store != nullptr)
        store->Release(hash);
    return handle;
}

Ref<StoredBodyModel> StoredBodyModel::Lookup(std::int32_t hash, BodyModelStore* store)
{
    if (store == nullptr)
        return nullptr;
    Ref<BodyModel> held = store->Acquire(hash);
    if (!held)
        return nullptr;
    return MakeCounted(store, hash, std::move(held));
}

Ref<StoredBodyModel> StoredBodyModel::Insert(std::int32_t hash, Ref<BodyModel> model, BodyModelStore* store)
{
    if (!model)
        return nullptr;
    // Add receives a copy of the reference, so the model is still at hand when the key is taken
    // and the handle has to go uncounted.
    if (store != nullptr && store->Add(hash, model))
        return MakeCounted(store, hash, std::move(model));
    return MakeCounted(nullptr, hash, std::move(model));
}

// Joins the stored model when the content matches, adds it when the key is free, and otherwise
// returns an uncounted handle. Search and insertion share one lock, so two threads with the same
// new shape end up on one entry.
Ref<StoredBodyModel> StoredBodyModel::Obtain(std::int32_t hash, Ref<BodyModel> model, BodyModelStore* store)
{
    if (!model)
        return nullptr;
    if (store == nullptr)
        return MakeCounted(nullptr, hash, std::move(model));
    Ref<BodyModel> shared;
    bool added = false;
    {
        std::lock_guard<std::mutex> guard(store->lock);
        if (BodyModelStore::BodyModelReference* entry = store->Find(hash))
        {
            // Another shape under the same key keeps the key; this model then goes its own way, uncounted.
            if (entry->Model == model || entry->Model->HasSameContent(*model))
            {
                // The caller's own model is dropped in favour of the stored one, which is how
                // equal shapes come to share a mesh.
                ++entry->UseCount;
                shared = entry->Model;
            }
        }
        else
        {
            added = store->AddEntry(hash, model, 1);
        }
    }
    // Handles are made after the lock is left, because a failed allocation in MakeCounted calls
    // Release, which takes the same mutex.
    if (shared)
        return MakeCounted(store, hash, std::move(shared));
    return MakeCounted(added ? store : nullptr, hash, std::move(model));
}

// A handle already in the target's store is returned as it is. Otherwise the key is tried there
// first, which spares the clone, and only a miss copies the model with the target's images.
Ref<StoredBodyModel> StoredBodyModel::CopyToProject(Ref<StoredBodyModel> handle, Project* target)
{
    if (!handle)
        return nullptr;
    BodyModelStore* targetStore = StoreOf(target);
    if (handle->store == targetStore)
        return handle;
    if (Ref<StoredBodyModel> held = Lookup(handle->hash, targetStore))
        return held;
    Ref<BodyModel> clone = handle->model ? handle->model->Clone(ImagesOf(target)) : nullptr;
    if (!clone)
        return nullptr;
    return Insert(handle->hash, std::move(clone), targetStore);
}

// A known key is enough to find the model. With no usable key, or one the store lacks, the body
// itself is read and filed under the hash of its content, not under the key in the node.
Ref<StoredBodyModel> StoredBodyModel::ReadTree(StreamingContext& context, const BlockTree* node, Project* project,
                                               const String& bodyKey, const String& hashKey)
{
    if (node == nullptr)
        return nullptr;
    if (project != nullptr)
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
    const auto key = static_cast<std::int32_t>(read->GetContentHash());
    return Obtain(key, std::move(read), StoreOf(project));
}

Ref<StoredBodyModel> StoredBodyModel::ReadStream(StreamingContext& context, Core::IO::StreamReader& reader,
                                                 Project* project)
{
    // A non-zero byte announces a 4-byte key, zero a whole model, as WriteStream lays them out. A
    // key that the store does not hold gives null without failing the context.
    const std::uint8_t shared = reader.ReadUInt8();
    if (reader.HasFailed())
        return nullptr;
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

// Writes the body the first time a key occurs in a project context and only the key afterwards.
// Uncounted handles write the body each time, since their key may stand for another shape in the
// store.
bool StoredBodyModel::WriteTree(StreamingContext& context, BlockTree* node, const String& bodyKey,
                                const String& hashKey) const
{
    if (node == nullptr || !model)
    {
        context.SetFailed();
        return false;
    }
    auto* written = dynamic_cast<ProjectSerializationContext*>(&context);
    const auto key = static_cast<std::int32_t>(model->GetCurrentContentHash());
    if (store != nullptr && written != nullptr && written->HasWrittenBodyModel(key))
        return node->AddInt(context, hashKey, key);
    if (!model->WriteTree(context, node, bodyKey))
    {
        context.SetFailed();
        return false;
    }
    // Noted only after the body was written, so that no later node refers to a body that failed.
    if (store != nullptr && written != nullptr)
        written->AddWrittenBodyModel(key);
    return true;
}

// Follows the rule of WriteTree: the first use writes 0 and the model, a repeat writes 1 and the
// key, five bytes in all.
void StoredBodyModel::WriteStream(StreamingContext& context, Core::IO::StreamWriter& writer) const
{
    if (!model)
    {
        context.SetFailed();
        return;
    }
    auto* written = dynamic_cast<ProjectSerializationContext*>(&context);
    const auto key = static_cast<std::int32_t>(model->GetCurrentContentHash());
    if (store != nullptr && written != nullptr && written->HasWrittenBodyModel(key))
    {
        writer.WriteUInt8(1);
        writer.WriteInt32(key);
        return;
    }
    writer.WriteUInt8(0);
    model->WriteStream(context, writer);
    if (store != nullptr && written != nullptr)
        written->AddWrittenBodyModel(key);
}

} // namespace Model::Base
