// The stored forms of images: block-tree nodes (with the older raw and compressed pixel forms, read only) and
// binary streams.

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Core/Imaging/Image.h"
#include "Core/Imaging/ImageCodecs.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

namespace Core::Imaging
{

namespace
{

using Core::Types::String;

// These names are part of the stored format: a changed one leaves nodes already written
// unreadable. WriteToBlockTree writes I, W, H, A and SD; the other three are only looked up, for
// the older forms.
const String IdentityKey(u"I", String::Constant);
const String WidthKey(u"W", String::Constant);
const String HeightKey(u"H", String::Constant);
const String AlphaKey(u"A", String::Constant);
const String EncodedKey(u"SD", String::Constant);
const String RawKey(u"RGBA", String::Constant);
const String CompressedKey(u"CD", String::Constant);
const String CompressionKindKey(u"CT", String::Constant);

// Leads each stream record; ReadFromStream refuses any other value, so a change of the layout
// needs a new number here.
constexpr std::uint32_t StreamVersion = 1;
constexpr std::uint32_t PaletteKind = 1;
constexpr std::uint32_t RunKind = 100;
// Encodings of a stream whose length cannot be told are read in pieces of this size, so that the memory held
// grows with the bytes that really arrive.
constexpr std::uint32_t StreamPiece = 1u << 16;

// Packs 0xAARRGGBB with full alpha: red 1, green 2, blue 3 give 0xFF010203.
constexpr std::uint32_t Opaque(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return 0xFF000000u | (std::uint32_t(red) << 16) | (std::uint32_t(green) << 8) | blue;
}

// Kind 1: byte 0 the palette length n (0: 256), n entries red, green, blue, alpha (alpha taken as 255), then one
// index of bit_width(n) bits per pixel, most significant bit first; each pixel is entry (index mod n). A block
// that ends before the last pixel leaves the pixels it does not reach 0.
bool DecodePalette(const std::uint8_t* data, std::uint32_t size, std::uint32_t* pixels, std::uint64_t count)
{
    // Reads the first byte unchecked, so the block must not be empty; ReadFromBlockTree refuses
    // empty ones beforehand.
    const std::uint32_t n = data[0] == 0 ? 256 : data[0];
    // A palette cut short fails the decode, unlike a short index stream. With n = 256 at least
    // 1,025 bytes are needed. The test also keeps the subtraction for streamBits from wrapping.
    if (std::uint64_t(size) < 1 + 4 * std::uint64_t(n))
        return false;
    std::uint32_t palette[256];
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const std::uint8_t* entry = data + 1 + 4 * i;
        palette[i] = Opaque(entry[0], entry[1], entry[2]);
    }
    // bit_width(n) is one bit wider than the indexes need when n is a power of two: 3 bits for 4
    // entries, 9 for 256. An index can therefore exceed the palette, and the modulo below brings
    // it back: with n = 4, index 6 is entry 2.
    const unsigned bits = unsigned(std::bit_width(n));
    const std::uint8_t* stream = data + 1 + 4 * n;
    const std::uint64_t streamBits = std::uint64_t(size - 1 - 4 * n) * 8;
    // Counts whole indexes only, which keeps the bit loop inside the block. With 3-bit indexes,
    // two bytes reach 5 pixels and the last bit is ignored.
    const std::uint64_t reachable = std::min<std::uint64_t>(count, streamBits / bits);
    std::uint64_t position = 0;
    for (std::uint64_t p = 0; p < reachable; ++p)
    {
        // position runs on across pixels, as indexes are not aligned to bytes. With n = 2 (2 bits
        // each) the byte 0x60 gives indexes 1, 2, 0, 0, hence entries 1, 0, 0, 0.
        std::uint32_t index = 0;
        for (unsigned b = 0; b < bits; ++b, ++position)
            index = (index << 1) | ((stream[position >> 3] >> (7 - (position & 7))) & 1u);
        pixels[p] = palette[index % n];
    }
    return true;
}

// Kind 100: runs of a current colour (starting opaque black). 00 c (c > 0) writes it c times; 00 00 escapes a
// colour; any other byte starts a colour of three bytes red, green, blue, which becomes current and is written
// once. Decoding ends when fewer than two bytes remain, a colour is cut short or the image is full.
void DecodeRuns(const std::uint8_t* data, std::uint32_t size, std::uint32_t* pixels, std::uint64_t count)
{
    std::uint32_t current = Opaque(0, 0, 0);
    std::uint32_t at = 0;
    std::uint64_t written = 0;
    // at never passes size, because each step forward is preceded by a test of the bytes left;
    // size - at cannot wrap.
    while (size - at >= 2 && written < count)
    {
        if (data[at] == 0)
        {
            // A pair 00 00 falls through to the colour code below; without this escape a colour
            // with red 0 would be taken for a run. The bytes 10 20 30 00 02 (hex) write 0xFF102030
            // three times, and 00 00 00 05 06 writes 0xFF000506 once.
            const std::uint8_t run = data[at + 1];
            at += 2;
            if (run > 0)
            {
                // A run longer than the space left is cut, so it cannot write past the pixels.
                const std::uint64_t n = std::min<std::uint64_t>(run, count - written);
                std::fill(pixels + written, pixels + written + n, current);
                written += n;
                continue;
            }
        }
        if (size - at < 3)
            break;
        current = Opaque(data[at], data[at + 1], data[at + 2]);
        at += 3;
        pixels[written++] = current;
    }
}

// The image must already have its final size, since both decoders fill its pixels in place. An
// unknown kind gives false; runs that end early still count as success.
bool DecodeCompressed(std::uint32_t kind, const std::uint8_t* data, std::uint32_t size, Image& image)
{
    if (kind == PaletteKind)
        return DecodePalette(data, size, image.GetPixels(), image.GetPixelCount());
    if (kind == RunKind)
    {
        DecodeRuns(data, size, image.GetPixels(), image.GetPixelCount());
        return true;
    }
    return false;
}

} // namespace

// Gives the finished node, or null with the context failed. The context is asked once, after all
// children are added, and a half-filled node is deleted.
Core::IO::BlockTree* Image::WriteToBlockTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent,
                                             const Core::Types::String& name) const
{
    Core::IO::BlockTree* node = Core::IO::BlockTree::Create(name, parent);
    if (!node)
    {
        context.SetFailed();
        return nullptr;
    }
    node->AddGuid(context, IdentityKey, identity);
    node->AddInt(context, WidthKey, std::int32_t(width));
    node->AddInt(context, HeightKey, std::int32_t(height));
    node->AddBool(context, AlphaKey, alpha);
    // An encoding the image still holds goes out byte for byte; only an image without one is
    // encoded as PNG here.
    if (encoding)
        node->AddData(context, EncodedKey, encoding.get(), encodingSize);
    else
    {
        ByteBuffer png;
        if (EncodePng(*this, png))
            node->AddData(context, EncodedKey, png.Data(), png.Count());
        else
            context.SetFailed();
    }
    if (context.HasFailed())
    {
        delete node;
        return nullptr;
    }
    return node;
}

// Looks for raw pixels, then compressed ones, then an encoding. The first form present with width
// and height decides: if it is damaged, the context fails and no later form is tried.
Image* Image::ReadFromBlockTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* node,
                                const Core::Types::String& name)
{
    if (!node || !(node->GetName() == name))
        return nullptr;
    Core::Types::Uuid identity;
    std::uint32_t width = 0, height = 0;
    bool alpha = false;
    // The identity may be missing for the two older forms, which then derive one from their stored
    // bytes; the encoded form requires it.
    const bool hasIdentity = node->GetGuid(context, IdentityKey, identity);
    const bool hasWidth = node->GetDword(context, WidthKey, width);
    const bool hasHeight = node->GetDword(context, HeightKey, height);
    node->GetBool(context, AlphaKey, alpha);
    const Core::IO::BlockTree* raw = node->FindChild(RawKey);
    const Core::IO::BlockTree* compressed = node->FindChild(CompressedKey);
    const Core::IO::BlockTree* encoded = node->FindChild(EncodedKey);
    // Multiplied in 64 bits: 65536 x 65536 would be 0 in 32 bits and would match an empty raw
    // block.
    const std::uint64_t pixelCount = std::uint64_t(width) * height;

    if (hasWidth && hasHeight && raw)
    {
        // The exact size is required before anything is allocated, as the copy loop below relies
        // on four bytes for every pixel.
        if (raw->GetSize() != pixelCount * 4 || pixelCount > MaxDecodedPixels)
        {
            context.SetFailed();
            return nullptr;
        }
        if (!hasIdentity)
            identity = GetContentIdentity(raw->GetData(), raw->GetSize(), alpha);
        Image* image = Create(identity, width, height, false);
        if (!image)
        {
            context.SetFailed();
            return nullptr;
        }
        const std::uint8_t* stored = raw->GetData();
        std::uint32_t* pixels = image->GetPixels();
        // Stored order is red, green, blue, alpha; shifting makes the result independent of the
        // machine's byte order. The bytes 10 20 30 80 (hex) become 0x80102030.
        for (std::uint64_t i = 0; i < pixelCount; ++i, stored += 4)
            pixels[i] = (std::uint32_t(stored[3]) << 24) | (std::uint32_t(stored[0]) << 16) |
                        (std::uint32_t(stored[1]) << 8) | stored[2];
        return image;
    }
    if (hasWidth && hasHeight && compressed)
    {
        std::uint32_t kind = 0;
        // The pixel limit matters more here than for raw data: short blocks are accepted, so the
        // block's size says nothing about how many pixels width and height ask for.
        if (!node->GetDword(context, CompressionKindKey, kind) || compressed->GetSize() == 0 ||
            pixelCount > MaxDecodedPixels)
        {
            context.SetFailed();
            return nullptr;
        }
        if (!hasIdentity)
            identity = GetContentIdentity(compressed->GetData(), compressed->GetSize(), alpha);
        Image* image = Create(identity, width, height, false);
        // One exit serves both failures, since deleting a null image does nothing.
        if (!image || !DecodeCompressed(kind, compressed->GetData(), compressed->GetSize(), *image))
        {
            delete image;
            context.SetFailed();
            return nullptr;
        }
        return image;
    }
    // Width and height must be present but are not handed to the decoder, which works from the
    // encoding alone.
    if (hasIdentity && hasWidth && hasHeight && encoded)
    {
        Image* image = DecodeWithIdentity(identity, encoded->GetData(), encoded->GetSize(), alpha, true);
        if (!image)
            context.SetFailed();
        return image;
    }
    return nullptr;
}

// Record order: version, identity, one alpha byte, encoding length, encoding. ReadFromStream reads
// the same sequence, so the two must change together.
bool Image::WriteToStream(Core::IO::StreamWriter& writer) const
{
    writer.WriteUInt32(StreamVersion);
    writer.WriteGuid(identity);
    writer.WriteUInt8(alpha ? 1 : 0);
    if (encoding)
    {
        writer.WriteUInt32(encodingSize);
        writer.Write(encoding.get(), encodingSize);
    }
    else
    {
        ByteBuffer png;
        // By now the version, identity and alpha byte are already written, so a false result can
        // leave part of a record in the stream.
        if (!EncodePng(*this, png))
            return false;
        writer.WriteUInt32(png.Count());
        writer.Write(png.Data(), png.Count());
    }
    return !writer.HasFailed();
}

// A wrong version, lack of memory or an undecodable encoding fails the context. A reader failure
// noticed after the header or during the encoding gives null and is left to the reader's own
// state.
Image* Image::ReadFromStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader)
{
    if (reader.ReadUInt32() != StreamVersion)
    {
        context.SetFailed();
        return nullptr;
    }
    const Core::Types::Uuid identity = reader.ReadGuid();
    const bool alpha = reader.ReadUInt8() != 0;
    const std::uint32_t size = reader.ReadUInt32();
    // Checked before size is used, so that a length from a failed read does not steer the
    // allocation.
    if (reader.HasFailed())
        return nullptr;

    ByteBuffer bytes;
    const std::uint32_t remaining = reader.GetRemaining();
    if (remaining != Core::IO::StreamReader::UnknownRemaining)
    {
        // A size beyond what the stream holds would fail while the encoding is read.
        if (size > remaining)
            return nullptr;
        // size is at most remaining here, so one allocation is bounded by the bytes the stream
        // holds.
        if (!bytes.SetCount(size))
        {
            context.SetFailed();
            return nullptr;
        }
        reader.ReadExactly(bytes.Data(), size);
    }
    else
    {
        // Stops at the first failed read, so a false length costs at most one piece beyond the
        // data that arrived. A size of 150,000 is read as 65,536, 65,536 and 18,928 bytes.
        while (bytes.Count() < size && !reader.HasFailed())
        {
            const std::uint32_t at = bytes.Count();
            const std::uint32_t piece = std::min(StreamPiece, size - at);
            if (!bytes.SetCount(at + piece))
            {
                context.SetFailed();
                return nullptr;
            }
            reader.ReadExactly(bytes.Data() + at, piece);
        }
    }
    // Covers both ways of reading: a partly filled buffer never reaches the decoder.
    if (reader.HasFailed())
        return nullptr;
    Image* image = DecodeWithIdentity(identity, bytes.Data(), size, alpha, true);
    if (!image)
        context.SetFailed();
    return image;
}

} // namespace Core::Imaging
