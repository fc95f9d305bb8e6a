#pragma once
// Builds the payload of a JPEG Exif (APP1) marker: "Exif", two zero bytes, then a little-endian TIFF structure
// with three directories in order (IFD0, the Exif IFD and IFD1) and an empty JPEG stream (FF D8 FF D9) at the end.
//
// Layout: the 8-byte TIFF header (49 49 2A 00, IFD0 at offset 8), then the directories one behind the other. A
// directory is its u16 entry count, 12 bytes per entry (u16 tag, u16 type, u32 count, a 4-byte value field) and
// the u32 offset of the next directory (IFD0 points to IFD1, the others to nothing). Values of up to 4 bytes sit
// left-aligned and zero-padded in the value field; longer ones follow the directory's next offset (padded to an
// even length) and the field holds their offset. IFD0 carries the Exif IFD pointer (tag 0x8769, LONG) after its
// own entries. Offsets count from the TIFF header.

#include "Core/Destructable.h"
#include "Core/Types/Collections/PtrArrayList.h"
#include "Core/Types/Collections/ValBuffer.h"

#include <cstdint>

namespace Core::Imaging
{

class ExifBuilder
{
public:
    // TIFF field types.
    enum Type : std::uint16_t
    {
        Byte = 1,
        Ascii = 2,
        Short = 3,
        Long = 4,
        Rational = 5,
        Undefined = 7,
    };

    enum class Directory
    {
        Ifd0,
        Exif,
        Ifd1,
    };

    class DirectoryEntry : public Core::Destructable
    {
    public:
        std::uint16_t tag = 0;
        std::uint16_t type = 0;
        std::uint32_t count = 0;
        // The value's bytes, little-endian.
        Core::Types::Collections::ValBuffer<std::uint8_t> value;
    };

    ExifBuilder() = default;
    ExifBuilder(const ExifBuilder&) = delete;
    ExifBuilder& operator=(const ExifBuilder&) = delete;

    // Appends an entry to a directory; false when it cannot be allocated.
    bool AddEntry(Directory directory, std::uint16_t tag, std::uint16_t type, std::uint32_t count, const void* value,
                  std::uint32_t size);
    // One SHORT value.
    bool AddShort(Directory directory, std::uint16_t tag, std::uint16_t value);

    // The payload in a block made with std::malloc that the caller frees with std::free; null when it cannot be
    // allocated or would not fit the 65,533 bytes of a marker.
    std::uint8_t* Build(std::uint32_t& size) const;

    // The payload every saved JPEG carries: the ColorSpace entry (tag 0xA001, SHORT, 1 = sRGB) in the Exif IFD.
    static std::uint8_t* BuildSrgbBlock(std::uint32_t& size);

private:
    const Core::Types::Collections::PtrArrayList<DirectoryEntry>& Entries(Directory directory) const;

    Core::Types::Collections::PtrArrayList<DirectoryEntry> ifd0;
    Core::Types::Collections::PtrArrayList<DirectoryEntry> exif;
    Core::Types::Collections::PtrArrayList<DirectoryEntry> ifd1;
};

} // namespace Core::Imaging
