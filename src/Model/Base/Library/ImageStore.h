#pragma once

#include "Core/Concurrency/CriticalSection.h"
#include "Core/Destructable.h"
#include "Core/Types/Collections/PtrList.h"
#include "Core/Types/Ref.h"
#include "Core/Types/Uuid.h"

#include <cstdint>

namespace Core::IO
{
class BlockTree;
class StreamingContext;
} // namespace Core::IO

namespace Core::Imaging
{
class Image;
} // namespace Core::Imaging

namespace Model::Base
{

class ImageStoredImage;

// The images of one project, one entry per image identity, each counted by the stored handles
// (ImageStoredImage) that name it. An entry added through a handle operation starts with one use, one read from
// an "ImageStore" node with none; an entry whose count drops to 0 is removed. Every operation holds the store's
// lock, so handles may be released on any thread.
class ImageStore : public Core::Destructable
{
public:
    ImageStore() = default;
    ~ImageStore() override;
    ImageStore(const ImageStore&) = delete;
    ImageStore& operator=(const ImageStore&) = delete;

    // Appends an entry {image, one use}; false for a null image or when the identity is held already.
    bool Add(Core::Types::Ref<Core::Imaging::Image> image);
    // The image of the entry with that identity, counted once more; null when there is none.
    Core::Types::Ref<Core::Imaging::Image> Acquire(const Core::Types::Uuid& identity);

    // An "ImageStore" node: every "Image" child becomes an entry without uses. Null for a node of another name,
    // and null (with the context failed) when an image is damaged.
    static ImageStore* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* node);

    std::uint32_t GetEntryCount() const;
    // The use count of the first entry with that identity, or -1 when there is none.
    std::int32_t GetUseCount(const Core::Types::Uuid& identity) const;

private:
    friend class ImageStoredImage;

    struct ImageReference : public Core::Destructable
    {
        Core::Types::Ref<Core::Imaging::Image> Image;
        std::int32_t UseCount = 0;
        ~ImageReference() override;
    };

    // The first entry with that identity, or null; the caller holds the lock.
    Core::Types::Collections::PtrList<ImageReference>::Node* Find(const Core::Types::Uuid& identity) const;
    bool AddEntry(Core::Types::Ref<Core::Imaging::Image> image, std::int32_t useCount);
    // One use fewer for the entry with that identity; at 0 it is removed.
    void Release(const Core::Types::Uuid& identity);

    mutable Core::Concurrency::CriticalSection lock;
    Core::Types::Collections::PtrList<ImageReference> references;
};

} // namespace Model::Base
