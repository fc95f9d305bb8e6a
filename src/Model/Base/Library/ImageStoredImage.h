#pragma once

#include "Core/ReferenceCounted.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"

namespace Core::IO
{
class BlockTree;
class StreamingContext;
class StreamReader;
class StreamWriter;
} // namespace Core::IO

namespace Core::Imaging
{
class Image;
} // namespace Core::Imaging

namespace Model::Base
{

class ImageStore;

// A counted handle on an image of a project's image store. A stored handle (one with a store) counts one use of
// the store entry that holds its image and gives it back when it is destroyed; an unstored handle only holds the
// image. Handles must be gone before their store is deleted.
class ImageStoredImage : public Core::ReferenceCounted
{
public:
    // Counts nothing by itself: the operations that make stored handles count the entry first.
    ImageStoredImage(ImageStore* store, Core::Types::Ref<Core::Imaging::Image> image);
    ~ImageStoredImage() override;
    ImageStoredImage(const ImageStoredImage&) = delete;
    ImageStoredImage& operator=(const ImageStoredImage&) = delete;

    // The handle for the target store: the same handle when it already belongs there, else a handle on the entry
    // the target holds for the identity, or on the same image newly registered there (unstored when it cannot be
    // registered). Null for a null handle.
    static Core::Types::Ref<ImageStoredImage> CopyToStore(Core::Types::Ref<ImageStoredImage> handle,
                                                          ImageStore* target);

    // A stored handle on the image the target store holds for the identity (counted once more), or null.
    static Core::Types::Ref<ImageStoredImage> FromStore(ImageStore* target, const Core::Types::Uuid& identity);

    // A stored-image reference node: the full image form, or only "I" naming an image the store already holds.
    // Null for a reference the store cannot resolve; null with the context failed for a damaged image.
    static Core::Types::Ref<ImageStoredImage> ReadTree(ImageStore* target, Core::IO::StreamingContext& context,
                                                       const Core::IO::BlockTree* node);
    // The stream form: a flag byte, then an identity (flag 1) or a full image (flag 0).
    static Core::Types::Ref<ImageStoredImage> ReadStream(ImageStore* target, Core::IO::StreamingContext& context,
                                                         Core::IO::StreamReader& reader);

    // Writes the reference as a child `name` of parent: only "I" when a stored image was already written into the
    // file (the context's list of written identities), else the full image. The node written, or null.
    Core::IO::BlockTree* WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent,
                                   const Core::Types::String& name) const;
    void WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const;

    const Core::Types::Ref<Core::Imaging::Image>& GetImage() const;
    ImageStore* GetStore() const { return store; }
    // The image's identity (the key of its store entry); nil without an image.
    Core::Types::Uuid GetIdentity() const;

private:
    // Registers an image that was just read: the store's own image when it holds the identity, else the image
    // added as a new entry, else an unstored handle.
    static Core::Types::Ref<ImageStoredImage> Register(ImageStore* target,
                                                       Core::Types::Ref<Core::Imaging::Image> image);

    Core::Types::Ref<Core::Imaging::Image> image;
    ImageStore* store;
};

} // namespace Model::Base
