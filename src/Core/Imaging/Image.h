#pragma once
// The in-memory picture of the program: a fixed-size block of 32-bit pixels with a stable identity, used for
// textures, gobo and filter pictures, video frames, icons and saved renderings.
//
// Pixels are width x height 32-bit values, rows top to bottom without padding; each pixel holds the bytes blue,
// green, red, alpha in memory order (the value 0xAARRGGBB), the order of Core::Types::Color.

#include "Core/ReferenceCounted.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace Core::IO
{
class BlockTree;
class StreamingContext;
class StreamReader;
class StreamWriter;
} // namespace Core::IO

namespace Core::Imaging
{

class Image : public Core::ReferenceCounted
{
public:
    // The most pixels a decoder or a stored form makes an image of (8192 x 8192 worth, 256 MiB of pixels). Sizes
    // read from data are checked against it before anything is allocated, so a header that claims an absurd size
    // gives a failure instead of a huge allocation.
    static constexpr std::uint64_t MaxDecodedPixels = std::uint64_t(1) << 26;

    // A new image with a new random identity and all pixels 0 (transparent black); null when the pixel block
    // cannot be allocated.
    static Image* Create(std::uint32_t width, std::uint32_t height, bool alpha);
    // The same with the given identity.
    static Image* Create(const Core::Types::Uuid& identity, std::uint32_t width, std::uint32_t height, bool alpha);
    // The same without clearing the pixels, for a decoder that writes every one of them before the image is used
    // (and deletes it when it cannot): a large image is not written twice.
    static Image* CreateToFill(const Core::Types::Uuid& identity, std::uint32_t width, std::uint32_t height,
                               bool alpha);

    // Reads the whole file and decodes it (JPEG or PNG) with the content identity of its bytes; with
    // keepEncoding the image keeps the file's bytes. Null when the file cannot be read, is empty or is not a
    // decodable image.
    static Image* Load(const Core::Types::String& path, bool alpha, bool keepEncoding);
    // Decodes JPEG or PNG bytes with their content identity; the encoding is not kept.
    static Image* Decode(const std::uint8_t* data, std::uint32_t size, bool alpha = false);
    // Decodes by signature: JPEG (starts FF D8, ends FF D9, at least 4 bytes; alpha flag always false) or PNG
    // (alpha flag as given). Other data gives null. With keepEncoding the image keeps a copy of the bytes (if
    // that copy cannot be allocated, the image is returned without it).
    static Image* DecodeWithIdentity(const Core::Types::Uuid& identity, const std::uint8_t* data, std::uint32_t size,
                                     bool alpha, bool keepEncoding);

    // The name-based identity of encoded bytes: SuperFastHash of the bytes from 0x5E81C8ED, chained with one
    // byte (the alpha flag), as the number of a version-5 identifier in the image namespace.
    static Core::Types::Uuid GetContentIdentity(const std::uint8_t* data, std::uint32_t size, bool alpha);

    // Encodes by the path's end, compared without regard to ASCII case: "bmp" BMP, "jpg" or "jpeg" JPEG, "png"
    // PNG (the last three or four characters, not the text after a dot). False for any other ending, when
    // encoding fails (no file is written then) or when the file cannot be written.
    bool Save(const Core::Types::String& path) const;

    // Copies all pixels into an image of the same size and raises its revision; false (nothing changes) when
    // the sizes differ.
    bool CopyPixelsTo(Image& target) const;

    // Fills this image from a 32-bit frame of another size (stride in bytes) by nearest-pixel sampling; the
    // pixels get the source's blue, green and red with alpha 255. Null or empty frames change nothing.
    void ScaleFrom(const std::uint32_t* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t stride);

    // Resizes 4-byte pixels into destination (dw per row). Shrinking both ways averages the source area under each
    // destination pixel, weighted by coverage, the colour bytes in linear light and alpha as it is; enlarging in
    // either direction takes the nearest source pixel. An empty source changes nothing.
    static void Resample(const std::uint8_t* source, std::uint32_t sourceWidth, std::uint32_t sourceHeight,
                         std::uint32_t* destination, std::uint32_t destinationWidth, std::uint32_t destinationHeight);

    // Stored block-tree form: a node named name below parent with the children "I" (identity), "W", "H" (size),
    // "A" (alpha flag) and "SD" (the kept encoding, else the pixels as PNG). Null, and no node left behind, when
    // the context has failed by the end of the call.
    Core::IO::BlockTree* WriteToBlockTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent,
                                          const Core::Types::String& name) const;
    // Reads that form and the older raw ("RGBA") and compressed ("CD" with "CT") pixel forms. Null without
    // touching the context when the node's name differs or it holds no pixel data; null with the context failed
    // when the data is broken.
    static Image* ReadFromBlockTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* node,
                                    const Core::Types::String& name);

    // Stored stream form: u32 version 1, identity (16 canonical bytes), alpha byte, u32 size, then the encoding
    // (the kept one, else the pixels as PNG). False when encoding or writing fails.
    bool WriteToStream(Core::IO::StreamWriter& writer) const;
    // Reads that form. A version other than 1 fails the context; a stream that runs out within the encoding gives
    // null without failing it; undecodable bytes or an encoding buffer that cannot be had fail it.
    static Image* ReadFromStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader);

    const Core::Types::Uuid& GetIdentity() const { return identity; }
    // Gives a new image, before anyone else holds it, the identity and revision of the frames it follows (a
    // stream whose frames are decoded one by one keeps one identity while its size stays).
    void SetIdentity(const Core::Types::Uuid& newIdentity, std::uint32_t newRevision)
    {
        identity = newIdentity;
        revision.store(newRevision, std::memory_order_release);
    }
    std::uint32_t GetWidth() const { return width; }
    std::uint32_t GetHeight() const { return height; }
    bool HasAlpha() const { return alpha; }
    std::uint32_t* GetPixels() { return pixels.get(); }
    const std::uint32_t* GetPixels() const { return pixels.get(); }
    std::uint64_t GetPixelCount() const { return std::uint64_t(width) * height; }

    // Grows by one whenever the pixels are replaced, so that renderers can tell a texture must be refreshed.
    // Code that changes the pixels in place raises it with IncrementRevision.
    std::uint32_t GetRevision() const { return revision.load(std::memory_order_acquire); }
    void IncrementRevision() { revision.fetch_add(1, std::memory_order_acq_rel); }

    // The encoded bytes the image was decoded from when it keeps them (null otherwise); stored and written in
    // place of a new encoding of the pixels.
    const std::uint8_t* GetEncoding() const { return encoding.get(); }
    std::uint32_t GetEncodingSize() const { return encodingSize; }
    // Keeps a copy of size bytes as the encoding (null or 0 drops it); false when the copy cannot be allocated.
    bool SetEncoding(const std::uint8_t* data, std::uint32_t size);

    ~Image() override;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

private:
    Image(const Core::Types::Uuid& identity, std::uint32_t width, std::uint32_t height, bool alpha,
          std::unique_ptr<std::uint32_t[]> pixels);
    static Image* Make(const Core::Types::Uuid& identity, std::uint32_t width, std::uint32_t height, bool alpha,
                       bool cleared);

    Core::Types::Uuid identity;
    std::uint32_t width;
    std::uint32_t height;
    bool alpha;
    std::unique_ptr<std::uint32_t[]> pixels;
    std::atomic<std::uint32_t> revision{0};
    std::unique_ptr<std::uint8_t[]> encoding;
    std::uint32_t encodingSize = 0;
};

// Area-averaging reduction of 4-byte pixels (the shrinking form of Image::Resample); does nothing when the
// destination is larger than the source in either direction.
void DownscaleImage(const std::uint8_t* source, std::uint32_t sourceWidth, std::uint32_t sourceHeight,
                    std::uint32_t* destination, std::uint32_t destinationWidth, std::uint32_t destinationHeight);

} // namespace Core::Imaging
