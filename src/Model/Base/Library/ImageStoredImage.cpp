/*
 * Ties image handles to the use counts of an ImageStore and reads and writes the images behind
 * them. A handle with a store stands for one counted use, taken through Acquire or Add before the
 * handle is made and given back by its destructor. FromStore, Register and CopyToStore keep that
 * balance even when a handle cannot be allocated. The writers put an image out in full once per
 * ProjectSerializationContext and later as its identity alone, which the readers look up in the
 * target store.
 */
#include "Model/Base/Library/ImageStoredImage.h"

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Core/Imaging/Image.h"
#include "Model/Base/Library/ImageStore.h"
#include "Model/Base/Document/ProjectSerializationContext.h"

#include <new>

namespace Model::Base
{

using Core::Imaging::Image;
using Core::Types::Ref;
using Core::Types::String;
using Core::Types::Uuid;

namespace
{

// Counts nothing: with a store given, the caller must already hold a use for the handle to take
// over. Null when the allocation fails, and then the caller gives that use back.
Ref<ImageStoredImage> MakeHandle(ImageStore* store, Ref<Image> image)
{
    return Ref<ImageStoredImage>(new (std::nothrow) ImageStoredImage(store, std::move(image)));
}

} // namespace

ImageStoredImage::ImageStoredImage(ImageStore* store, Ref<Image> image) : image(std::move(image)), store(store) {}

ImageStoredImage::~ImageStoredImage()
{
    // The store is a plain pointer, so it must outlive the handles that name it.
    if (store != nullptr && image)
        store->Release(image->GetIdentity());
}

const Ref<Image>& ImageStoredImage::GetImage() const
{
    return image;
}

Uuid ImageStoredImage::GetIdentity() const
{
    return image ? image->GetIdentity() : Uuid::Nil();
}

Ref<ImageStoredImage> ImageStoredImage::FromStore(ImageStore* target, const Uuid& identity)
{
    if (target == nullptr)
        return nullptr;
    Ref<Image> held = target->Acquire(identity);
    if (!held)
        return nullptr;
    Ref<ImageStoredImage> handle = MakeHandle(target, held);
    if (!handle)
        target->Release(identity);
    return handle;
}

Ref<ImageStoredImage> ImageStoredImage::Register(ImageStore* target, Ref<Image> read)
{
    if (!read)
        return nullptr;
    if (target == nullptr)
        return MakeHandle(nullptr, std::move(read));
    // When the identity is already stored, the image just read is dropped and the handle shares
    // the stored one.
    if (Ref<ImageStoredImage> held = FromStore(target, read->GetIdentity()))
        return held;
    if (target->Add(read))
    {
        // The identity is taken before the move, because read no longer holds the image when a
        // failed allocation needs it for Release.
        const Uuid identity = read->GetIdentity();
        Ref<ImageStoredImage> handle = MakeHandle(target, std::move(read));
        if (!handle)
            target->Release(identity);
        return handle;
    }
    // Reached when Add refuses, for instance because another thread stored the identity after the
    // lookup. The image is kept, but in a handle that counts no use.
    return MakeHandle(nullptr, std::move(read));
}

Ref<ImageStoredImage> ImageStoredImage::CopyToStore(Ref<ImageStoredImage> handle, ImageStore* target)
{
    if (!handle)
        return nullptr;
    // Within one store the same handle is shared, so no further use is counted. This also covers
    // an unstored handle with a null target.
    if (handle->store == target)
        return handle;
    if (target == nullptr || !handle->image)
        return MakeHandle(nullptr, handle->image);
    if (Ref<ImageStoredImage> held = FromStore(target, handle->image->GetIdentity()))
        return held;
    if (target->Add(handle->image))
    {
        Ref<ImageStoredImage> copy = MakeHandle(target, handle->image);
        if (!copy)
            target->Release(handle->image->GetIdentity());
        return copy;
    }
    return MakeHandle(nullptr, handle->image);
}

Ref<ImageStoredImage> ImageStoredImage::ReadTree(ImageStore* target, Core::IO::StreamingContext& context,
                                                 const Core::IO::BlockTree* node)
{
    if (node == nullptr)
        return nullptr;
    Ref<Image> read(Image::ReadFromBlockTree(context, node, node->GetName()));
    if (context.HasFailed())
        return nullptr;
    if (read)
        return Register(target, std::move(read));
    // A reference to an image written earlier in the same file: only its identity.
    Uuid identity;
    // The lookup succeeds only while the store still has the entry, so the full image must be read
    // before its references. An unknown identity gives null without failing the context here.
    if (target != nullptr && node->GetGuid(context, String(u"I", String::Constant), identity))
        return FromStore(target, identity);
    return nullptr;
}

Ref<ImageStoredImage> ImageStoredImage::ReadStream(ImageStore* target, Core::IO::StreamingContext& context,
                                                   Core::IO::StreamReader& reader)
{
    // Any value but 0 announces an identity alone; 0 is followed by the whole image.
    const std::uint8_t referenceOnly = reader.ReadUInt8();
    if (reader.HasFailed())
        return nullptr;
    if (referenceOnly != 0)
    {
        const Uuid identity = reader.ReadGuid();
        if (reader.HasFailed())
            return nullptr;
        return FromStore(target, identity);
    }
    Ref<Image> read(Image::ReadFromStream(context, reader));
    if (!read || context.HasFailed())
        return nullptr;
    return Register(target, std::move(read));
}

Core::IO::BlockTree* ImageStoredImage::WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent,
                                                 const String& name) const
{
    if (!image)
        return nullptr;
    auto* written = dynamic_cast<ProjectSerializationContext*>(&context);
    const Uuid identity = image->GetIdentity();
    // With a context of another type the cast gives null, and the image is written in full each
    // time. Unstored handles are written in full too.
    if (store != nullptr && written != nullptr && written->HasWrittenImage(identity))
    {
        Core::IO::BlockTree* node = Core::IO::BlockTree::Create(name, parent);
        if (node == nullptr)
            return nullptr;
        if (!node->AddGuid(context, String(u"I", String::Constant), identity))
        {
            delete node;
            return nullptr;
        }
        return node;
    }
    Core::IO::BlockTree* node = image->WriteToBlockTree(context, parent, name);
    // The identity is noted only after the full image has a node; otherwise later references would
    // point to an image the file does not hold.
    if (node != nullptr && store != nullptr && written != nullptr)
        written->AddWrittenImage(identity);
    return node;
}

void ImageStoredImage::WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const
{
    // The record has no form for a missing image, so an empty handle fails the context. A caller
    // with an optional image marks its absence itself, as the gobo's has-image byte does.
    if (!image)
    {
        context.SetFailed();
        return;
    }
    auto* written = dynamic_cast<ProjectSerializationContext*>(&context);
    const Uuid identity = image->GetIdentity();
    if (store != nullptr && written != nullptr && written->HasWrittenImage(identity))
    {
        writer.WriteUInt8(1);
        writer.WriteGuid(identity);
        return;
    }
    writer.WriteUInt8(0);
    if (!image->WriteToStream(writer))
        context.SetFailed();
    if (written != nullptr)
        written->AddWrittenImage(identity);
}

} // namespace Model::Base
