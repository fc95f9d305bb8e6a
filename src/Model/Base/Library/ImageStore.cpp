/*
 * Keeps a project's images in a list with a use count for each entry, and drops an entry when its
 * last use is released. Lookups walk the list and take the first entry with the identity. Find and
 * AddEntry take no lock themselves, so the locking methods can combine them into one step.
 */
#include "Model/Base/Library/ImageStore.h"

#include "Core/IO/BlockTree.h"
#include "Core/Imaging/Image.h"

#include <memory>
#include <new>

namespace Model::Base
{

using Core::Imaging::Image;
using Core::Types::Ref;
using Core::Types::Uuid;

ImageStore::ImageReference::~ImageReference() = default;

ImageStore::~ImageStore()
{
    references.RemoveAll();
}

Core::Types::Collections::PtrList<ImageStore::ImageReference>::Node* ImageStore::Find(const Uuid& identity) const
{
    for (auto* node = references.Head(); node != nullptr; node = node->Next())
    {
        if (node->Item()->Image->GetIdentity() == identity)
            return node;
    }
    return nullptr;
}

// Does not look for an entry with the same identity; Add does that first. ReadTree calls it
// without the lock, as no one else can reach the new store yet.
bool ImageStore::AddEntry(Ref<Image> image, std::int32_t useCount)
{
    auto* entry = new (std::nothrow) ImageReference();
    if (entry == nullptr)
        return false;
    entry->Image = std::move(image);
    entry->UseCount = useCount;
    return references.AppendOwned(entry) != nullptr;
}

bool ImageStore::Add(Ref<Image> image)
{
    if (!image)
        return false;
    // One hold of the lock covers the lookup and the append, so two threads cannot both add the
    // same identity.
    Core::Concurrency::ScopedCriticalSection scope(lock);
    if (Find(image->GetIdentity()) != nullptr)
        return false;
    return AddEntry(std::move(image), 1);
}

Ref<Image> ImageStore::Acquire(const Uuid& identity)
{
    Core::Concurrency::ScopedCriticalSection scope(lock);
    auto* node = Find(identity);
    if (node == nullptr)
        return nullptr;
    ++node->Item()->UseCount;
    return node->Item()->Image;
}

void ImageStore::Release(const Uuid& identity)
{
    Core::Concurrency::ScopedCriticalSection scope(lock);
    auto* node = Find(identity);
    // An entry read with count 0 goes to 1 on Acquire and is removed by the matching Release.
    // Images still referenced elsewhere outlive their entry.
    if (node != nullptr && --node->Item()->UseCount <= 0)
        references.RemoveNode(node);
}

std::uint32_t ImageStore::GetEntryCount() const
{
    Core::Concurrency::ScopedCriticalSection scope(lock);
    return references.Count();
}

std::int32_t ImageStore::GetUseCount(const Uuid& identity) const
{
    Core::Concurrency::ScopedCriticalSection scope(lock);
    auto* node = Find(identity);
    return node != nullptr ? node->Item()->UseCount : -1;
}

ImageStore* ImageStore::ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* node)
{
    if (node == nullptr || !(node->GetName() == Core::Types::String(u"ImageStore", Core::Types::String::Constant)))
        return nullptr;
    std::unique_ptr<ImageStore> store(new (std::nothrow) ImageStore());
    if (!store)
    {
        context.SetFailed();
        return nullptr;
    }
    const Core::Types::String imageKey(u"Image", Core::Types::String::Constant);
    for (const Core::IO::BlockTree* child : node->GetChildren())
    {
        // Entries from the store node are counted by nobody yet; identities are not checked for repeats.
        Ref<Image> image(Image::ReadFromBlockTree(context, child, imageKey));
        // A child that gives no image but leaves the context intact is skipped. On failure the
        // unique_ptr frees the store with the entries read so far.
        if (image && !store->AddEntry(std::move(image), 0))
            context.SetFailed();
        if (context.HasFailed())
            break;
    }
    if (context.HasFailed())
        return nullptr;
    return store.release();
}

} // namespace Model::Base
