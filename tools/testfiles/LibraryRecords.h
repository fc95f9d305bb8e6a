#pragma once

// Colour filters, gobos and their stored images in their stored forms, written from the file formats for tests.
//
// Both kinds begin with the same head: tree keys "Identifier", "LibraryIdentifier", "LibraryRevision",
// "LibrarySchemeRevision", "LibrarySchemeRevisionRecognizedAtSave", "Make", "Code", "Name", "PartNo", "Origin";
// in the stream the identifier, the library identifier, three u32 revisions and five counted texts.

#include "testfiles/BlockTreeWriter.h"
#include "testfiles/Bytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace TestFiles
{

// An image: 8-bit red, green, blue, alpha per pixel, rows top to bottom, stored as PNG.
struct ImageRecord
{
    std::string identity = NilGuid;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool alpha = false;
    std::vector<std::array<std::uint8_t, 4>> pixels;
    // Only the identity of an image the file holds already (in the image store of a tree, or earlier in a
    // stream).
    bool referenceOnly = false;
};

// A PNG file of the pixels: 8-bit RGBA (colour type 6), one IDAT chunk, filter 0 on every row.
Bytes PngBytes(const ImageRecord& image);
// The stored image as element `name`: "I" (identity), "W", "H" (4 bytes each), "A" (1 byte) and "SD" (the PNG);
// a reference holds only "I".
TreeNode StoredImageTree(const std::string& name, const ImageRecord& image);
// The stream form: a byte 1 and the identity for a reference; else a byte 0, u32 version 1, the identity, an
// alpha byte, u32 PNG size and the PNG.
Bytes StoredImageStream(const ImageRecord& image);
// Element "ImageStore" with one "Image" element per image.
TreeNode ImageStoreTree(const std::vector<ImageRecord>& images);

struct CatalogueHeadRecord
{
    std::string identifier = NilGuid;
    std::string libraryIdentifier = NilGuid;
    std::uint32_t libraryRevision = 0;
    std::uint32_t schemeRevision = 0;
    std::uint32_t recognizedAtSave = 0;
    // A text without value: no key in the tree, a null text (count 0) in the stream.
    std::optional<std::string> make = std::string();
    std::optional<std::string> code = std::string();
    std::optional<std::string> name = std::string();
    std::optional<std::string> partNo = std::string();
    std::optional<std::string> origin = std::string();
    // Tree form only: children written first, before every typed key (so they are the ones a reader finds), for
    // blocks of a wrong size and other damage.
    std::vector<std::pair<std::string, Bytes>> rawChildren;
};

struct FilterRecord
{
    CatalogueHeadRecord head;
    // Tree: "Color" (red, green, blue, alpha) when given. Stream before 230000006: packed red | green << 8 |
    // blue << 16 | alpha << 24, white when not given.
    std::optional<std::array<std::uint8_t, 4>> rgba;
    // Tree: "XyyColor" (three floats) and "XyyColorRefTemp" when given. Stream from 230000006: x, y, Y and the
    // temperature, the D65 white at 6504 K when not given.
    std::optional<std::array<float, 3>> xyy;
    std::optional<float> referenceTemperature;
    // Tree: "HorizontalFrost", "VerticalFrost" when given; stream: 0 when not given.
    std::optional<float> horizontalFrost;
    std::optional<float> verticalFrost;
};

// Head, colour (packed u32 before 230000006, else four f32), two f32 frost values.
Bytes FilterStream(const FilterRecord& record, std::uint32_t version);
// Element "Filter".
TreeNode FilterTree(const FilterRecord& record);

struct GoboRecord
{
    CatalogueHeadRecord head;
    std::int32_t type = 0;
    std::optional<ImageRecord> image;
    std::optional<std::string> tags = std::string();
};

// Head, u32 type, has-image byte, the stored image when present, counted tags (no version gate).
Bytes GoboStream(const GoboRecord& record);
// Element "Gobo": the head, "Type", "Image" when the gobo has one, "Tags".
TreeNode GoboTree(const GoboRecord& record);

} // namespace TestFiles
