/*
 * Writes colour filters, gobos and their images as byte streams and as element trees. Filters and
 * gobos both start with the shared catalogue head, then add their own fields. Gobo images go
 * through the stored image functions, which pack the pixels into a complete PNG file with zlib, so
 * both forms carry the same PNG bytes for the same image. In the streams the order of the writes
 * is the format itself, while the trees identify values by key.
 */
#include "testfiles/LibraryRecords.h"

#include <zlib.h>

namespace TestFiles
{

namespace
{

// PNG stores its integers with the most significant byte first, so 258 becomes 0, 0, 1, 2.
void BigEndian(Bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The length counts the data alone, but the checksum covers type and data together, which is why
// both are first joined in one buffer. The type must have at least four characters.
void PngChunk(Bytes& out, const char* type, const Bytes& data)
{
    BigEndian(out, static_cast<std::uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    BigEndian(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

void HeadTree(TreeNode& node, const CatalogueHeadRecord& head)
{
    for (const auto& [name, data] : head.rawChildren)
        node.Data(name, data);
    node.Guid("Identifier", head.identifier);
    node.Guid("LibraryIdentifier", head.libraryIdentifier);
    node.Dword("LibraryRevision", head.libraryRevision);
    node.Dword("LibrarySchemeRevision", head.schemeRevision);
    node.Dword("LibrarySchemeRevisionRecognizedAtSave", head.recognizedAtSave);
    // The table holds pointers to the optionals, so an empty text still gets a key and an absent
    // one gets none.
    const std::pair<const char*, const std::optional<std::string>*> texts[] = {{"Make", &head.make},
                                                                               {"Code", &head.code},
                                                                               {"Name", &head.name},
                                                                               {"PartNo", &head.partNo},
                                                                               {"Origin", &head.origin}};
    for (const auto& [key, text] : texts)
    {
        if (*text)
            node.String(key, **text);
    }
}

void HeadStream(ByteWriter& out, const CatalogueHeadRecord& head)
{
    out.Guid(head.identifier);
    out.Guid(head.libraryIdentifier);
    out.U32(head.libraryRevision).U32(head.schemeRevision).U32(head.recognizedAtSave);
    // All five texts are written even when absent, since a reader tells them apart by their
    // position alone.
    for (const std::optional<std::string>* text : {&head.make, &head.code, &head.name, &head.partNo, &head.origin})
        out.CountedString(*text);
}

} // namespace

Bytes PngBytes(const ImageRecord& image)
{
    Bytes png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes header;
    BigEndian(header, image.width);
    BigEndian(header, image.height);
    // Bit depth 8, colour type 6 (RGBA), then compression, filter method and interlacing, all 0.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    PngChunk(png, "IHDR", header);
    Bytes rows;
    for (std::uint32_t y = 0; y < image.height; ++y)
    {
        // Each row starts with its filter byte, so a row takes 1 + 4 * width bytes; a 2 by 2 image
        // gives 18 bytes before packing.
        rows.push_back(0);
        for (std::uint32_t x = 0; x < image.width; ++x)
        {
            // Widening y first keeps the product from wrapping at 32 bits. Pixels missing from a
            // short list become opaque black, so the row data fits the stated width and height
            // whatever the list holds.
            const std::size_t index = std::size_t(y) * image.width + x;
            const std::array<std::uint8_t, 4> pixel =
                index < image.pixels.size() ? image.pixels[index] : std::array<std::uint8_t, 4>{0, 0, 0, 255};
            rows.insert(rows.end(), pixel.begin(), pixel.end());
        }
    }
    // compressBound gives the largest size the packed data can need. compress then replaces size
    // with the length it used, and the buffer is cut to that before it becomes a chunk.
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    Bytes packed(size);
    compress(packed.data(), &size, rows.data(), static_cast<uLong>(rows.size()));
    packed.resize(size);
    PngChunk(png, "IDAT", packed);
    PngChunk(png, "IEND", {});
    return png;
}

TreeNode StoredImageTree(const std::string& name, const ImageRecord& image)
{
    TreeNode node(name);
    node.Guid("I", image.identity);
    // A reference stops here: its pixels and dimensions are not written even when the record has
    // them.
    if (image.referenceOnly)
        return node;
    node.Dword("W", image.width);
    node.Dword("H", image.height);
    node.Bool("A", image.alpha);
    node.Data("SD", PngBytes(image));
    return node;
}

Bytes StoredImageStream(const ImageRecord& image)
{
    ByteWriter out;
    if (image.referenceOnly)
    {
        out.U8(1).Guid(image.identity);
        return out.Data();
    }
    // The PNG is built before anything is written because its size comes ahead of its bytes.
    const Bytes png = PngBytes(image);
    out.U8(0).U32(1).Guid(image.identity).U8(image.alpha ? 1 : 0).U32(static_cast<std::uint32_t>(png.size()));
    out.Raw(png);
    return out.Data();
}

TreeNode ImageStoreTree(const std::vector<ImageRecord>& images)
{
    TreeNode store("ImageStore");
    for (const ImageRecord& image : images)
        store.Adopt(StoredImageTree("Image", image));
    return store;
}

Bytes FilterStream(const FilterRecord& record, std::uint32_t version)
{
    ByteWriter out;
    HeadStream(out, record.head);
    // The version picks one colour field and ignores the other. A record with rgba alone therefore
    // writes the default white from 230000006 on.
    if (version < 230000006)
    {
        const std::array<std::uint8_t, 4> rgba = record.rgba.value_or(std::array<std::uint8_t, 4>{255, 255, 255, 255});
        // Each byte is widened before its shift, so alpha does not reach the sign bit of an int.
        // Red 255, green 128, blue 0, alpha 255 packs to 0xFF0080FF.
        out.U32(std::uint32_t(rgba[0]) | std::uint32_t(rgba[1]) << 8 | std::uint32_t(rgba[2]) << 16 |
                std::uint32_t(rgba[3]) << 24);
    }
    else
    {
        const std::array<float, 3> xyy = record.xyy.value_or(std::array<float, 3>{0.31272662f, 0.32902312f, 1.0f});
        // The temperature falls back separately from the colour, so a given colour may be paired
        // with the default 6504 K.
        out.F32(xyy[0]).F32(xyy[1]).F32(xyy[2]).F32(record.referenceTemperature.value_or(6504.0f));
    }
    out.F32(record.horizontalFrost.value_or(0.0f)).F32(record.verticalFrost.value_or(0.0f));
    return out.Data();
}

// The tree takes no version: when both colour forms are set, both are written side by side.
TreeNode FilterTree(const FilterRecord& record)
{
    TreeNode node("Filter");
    HeadTree(node, record.head);
    if (record.rgba)
        node.Color("Color", (*record.rgba)[0], (*record.rgba)[1], (*record.rgba)[2], (*record.rgba)[3]);
    if (record.xyy)
        node.Floats("XyyColor", {(*record.xyy)[0], (*record.xyy)[1], (*record.xyy)[2]});
    if (record.referenceTemperature)
        node.Float("XyyColorRefTemp", *record.referenceTemperature);
    if (record.horizontalFrost)
        node.Float("HorizontalFrost", *record.horizontalFrost);
    if (record.verticalFrost)
        node.Float("VerticalFrost", *record.verticalFrost);
    return node;
}

Bytes GoboStream(const GoboRecord& record)
{
    ByteWriter out;
    HeadStream(out, record.head);
    out.I32(record.type);
    // This byte tells a reader whether an image record comes before the tags.
    out.U8(record.image ? 1 : 0);
    if (record.image)
        out.Raw(StoredImageStream(*record.image));
    out.CountedString(record.tags);
    return out.Data();
}

TreeNode GoboTree(const GoboRecord& record)
{
    TreeNode node("Gobo");
    HeadTree(node, record.head);
    node.Int("Type", record.type);
    if (record.image)
        node.Adopt(StoredImageTree("Image", *record.image));
    if (record.tags)
        node.String("Tags", *record.tags);
    return node;
}

} // namespace TestFiles
