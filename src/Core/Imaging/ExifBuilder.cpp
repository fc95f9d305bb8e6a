#include "Core/Imaging/ExifBuilder.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace Core::Imaging
{

namespace
{

constexpr std::uint16_t ExifPointerTag = 0x8769;
constexpr std::uint16_t ColorSpaceTag = 0xA001;
constexpr std::uint16_t ColorSpaceSrgb = 1;
constexpr std::uint8_t ExifName[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::uint8_t EmptyJpeg[4] = {0xFF, 0xD8, 0xFF, 0xD9};
// A marker's payload: 65,535 minus the two length bytes.
constexpr std::uint64_t MaxPayload = 65533;

using EntryList = Core::Types::Collections::PtrArrayList<ExifBuilder::DirectoryEntry>;

std::uint64_t ExtraSize(const ExifBuilder::DirectoryEntry& entry)
{
    const std::uint64_t size = entry.value.Count();
    return size <= 4 ? 0 : size + (size & 1);
}

// Bytes the directory takes with its extra entries and the values that do not fit a value field.
std::uint64_t DirectorySize(const EntryList& entries, std::uint32_t extraEntries)
{
    std::uint64_t size = 2 + 12 * (std::uint64_t(entries.Count()) + extraEntries) + 4;
    for (std::uint32_t i = 0; i < entries.Count(); ++i)
        size += ExtraSize(*entries[i]);
    return size;
}

class Writer
{
public:
    explicit Writer(std::uint8_t* block) : block(block) {}
    void Bytes(const void* data, std::uint32_t size)
    {
        std::memcpy(block + position, data, size);
        position += size;
    }
    void U16(std::uint16_t value)
    {
        const std::uint8_t bytes[2] = {std::uint8_t(value), std::uint8_t(value >> 8)};
        Bytes(bytes, 2);
    }
    void U32(std::uint32_t value)
    {
        const std::uint8_t bytes[4] = {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                                       std::uint8_t(value >> 24)};
        Bytes(bytes, 4);
    }
    void Entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, const std::uint8_t* value,
               std::uint32_t size, std::uint32_t& extraOffset)
    {
        U16(tag);
        U16(type);
        U32(count);
        if (size > 4)
        {
            U32(extraOffset);
            extraOffset += size + (size & 1);
            return;
        }
        std::uint8_t field[4] = {};
        if (size > 0)
            std::memcpy(field, value, size);
        Bytes(field, 4);
    }
    // A directory at TIFF offset `offset`; its long values go behind its next-directory offset.
    void Directory(const EntryList& entries, std::uint32_t offset, std::uint32_t next, std::uint32_t exifPointer,
                   bool withExifPointer)
    {
        const std::uint32_t n = entries.Count() + (withExifPointer ? 1 : 0);
        std::uint32_t extraOffset = offset + 2 + 12 * n + 4;
        U16(std::uint16_t(n));
        for (std::uint32_t i = 0; i < entries.Count(); ++i)
        {
            const ExifBuilder::DirectoryEntry& entry = *entries[i];
            Entry(entry.tag, entry.type, entry.count, entry.value.Data(), entry.value.Count(), extraOffset);
        }
        if (withExifPointer)
        {
            const std::uint8_t pointer[4] = {std::uint8_t(exifPointer), std::uint8_t(exifPointer >> 8),
                                             std::uint8_t(exifPointer >> 16), std::uint8_t(exifPointer >> 24)};
            Entry(ExifPointerTag, ExifBuilder::Long, 1, pointer, 4, extraOffset);
        }
        U32(next);
        for (std::uint32_t i = 0; i < entries.Count(); ++i)
        {
            const ExifBuilder::DirectoryEntry& entry = *entries[i];
            if (entry.value.Count() <= 4)
                continue;
            Bytes(entry.value.Data(), entry.value.Count());
            if (entry.value.Count() & 1)
            {
                const std::uint8_t pad = 0;
                Bytes(&pad, 1);
            }
        }
    }
    std::uint32_t Position() const { return position; }

private:
    std::uint8_t* block;
    std::uint32_t position = 0;
};

} // namespace

bool ExifBuilder::AddEntry(Directory directory, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                           const void* value, std::uint32_t size)
{
    DirectoryEntry* entry = new (std::nothrow) DirectoryEntry();
    if (!entry)
        return false;
    entry->tag = tag;
    entry->type = type;
    entry->count = count;
    if (size > 0 && entry->value.Append(static_cast<const std::uint8_t*>(value), size) != size)
    {
        delete entry;
        return false;
    }
    EntryList& list = directory == Directory::Ifd0 ? ifd0 : directory == Directory::Exif ? exif : ifd1;
    return list.AddOwned(entry);
}

bool ExifBuilder::AddShort(Directory directory, std::uint16_t tag, std::uint16_t value)
{
    const std::uint8_t bytes[2] = {std::uint8_t(value), std::uint8_t(value >> 8)};
    return AddEntry(directory, tag, Short, 1, bytes, 2);
}

const EntryList& ExifBuilder::Entries(Directory directory) const
{
    switch (directory)
    {
    case Directory::Ifd0:
        return ifd0;
    case Directory::Exif:
        return exif;
    default:
        return ifd1;
    }
}

std::uint8_t* ExifBuilder::Build(std::uint32_t& size) const
{
    size = 0;
    constexpr std::uint64_t TiffHeader = 8;
    const std::uint64_t ifd0Size = DirectorySize(ifd0, 1);
    const std::uint64_t exifSize = DirectorySize(exif, 0);
    const std::uint64_t ifd1Size = DirectorySize(ifd1, 0);
    const std::uint64_t exifOffset = TiffHeader + ifd0Size;
    const std::uint64_t ifd1Offset = exifOffset + exifSize;
    const std::uint64_t total = sizeof(ExifName) + ifd1Offset + ifd1Size + sizeof(EmptyJpeg);
    if (total > MaxPayload || ifd0.Count() >= 0xFFFF || exif.Count() > 0xFFFF || ifd1.Count() > 0xFFFF)
        return nullptr;
    auto* block = static_cast<std::uint8_t*>(std::malloc(total));
    if (!block)
        return nullptr;

    Writer writer(block);
    writer.Bytes(ExifName, sizeof(ExifName));
    Writer tiff(block + sizeof(ExifName));
    tiff.Bytes("II", 2);
    tiff.U16(42);
    tiff.U32(std::uint32_t(TiffHeader));
    tiff.Directory(ifd0, std::uint32_t(TiffHeader), std::uint32_t(ifd1Offset), std::uint32_t(exifOffset), true);
    tiff.Directory(exif, std::uint32_t(exifOffset), 0, 0, false);
    tiff.Directory(ifd1, std::uint32_t(ifd1Offset), 0, 0, false);
    tiff.Bytes(EmptyJpeg, sizeof(EmptyJpeg));
    size = std::uint32_t(sizeof(ExifName) + tiff.Position());
    return block;
}

std::uint8_t* ExifBuilder::BuildSrgbBlock(std::uint32_t& size)
{
    ExifBuilder builder;
    if (!builder.AddShort(Directory::Exif, ColorSpaceTag, ColorSpaceSrgb))
    {
        size = 0;
        return nullptr;
    }
    return builder.Build(size);
}

} // namespace Core::Imaging
