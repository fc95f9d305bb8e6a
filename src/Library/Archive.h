#pragma once
// A library of files: entries inside one archive file on disk, found by path through a tree of folder and file
// entries, with the files below a base folder read from the disk instead. The archive also carries the catalogue
// of the library's items. Its tables are filled once and read-only afterwards, so lookups may run on any thread.

#include "Core/Destructable.h"
#include "Core/Types/Collections/PtrArrayList.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"
#include "Library/FileReader.h"

#include <cstdint>
#include <mutex>

namespace Library
{

// One item of the library's catalogue.
class TableEntry : public Core::Destructable
{
public:
    static constexpr std::uint32_t LibraryObject = 2;
    static constexpr std::uint32_t PlotSymbol = 7;

    TableEntry() = default;
    // A copy describes the same item and shares what was kept of it.
    TableEntry(const TableEntry& other);
    TableEntry& operator=(const TableEntry& other);

    // A library object whose name and make equal the given texts exactly.
    bool IsLibraryObject(const Core::Types::String& wantedName, const Core::Types::String& wantedMake) const
    {
        return kind == LibraryObject && name == wantedName && make == wantedMake;
    }
    // A plot symbol with the given number.
    bool IsPlotSymbol(std::uint32_t wantedNumber) const { return kind == PlotSymbol && number == wantedNumber; }

    // What was read from the item's file, kept so that every later lookup shares it (the plot symbol of a
    // plot-symbol item); null until it has been read. Lookups on several threads may read the item at the same
    // time: the first object kept stays, and KeepItem hands it to every later caller.
    Core::Types::Ref<Core::ReferenceCounted> GetKeptItem() const;
    Core::Types::Ref<Core::ReferenceCounted> KeepItem(const Core::Types::Ref<Core::ReferenceCounted>& item) const;

    std::uint32_t kind = 0;
    Core::Types::Uuid identifier;
    std::uint32_t revision = 0;
    Core::Types::String name;
    Core::Types::String make;
    std::uint32_t number = 0;
    // The library file that holds the item, opened through the archive (OpenFile).
    Core::Types::String path;

private:
    mutable std::mutex keptSection;
    mutable Core::Types::Ref<Core::ReferenceCounted> kept;
};

class Archive : public Core::Destructable
{
public:
    // A folder entry (with a table of its own) or a file entry (with the place of its compressed data).
    class Entry : public Core::Destructable
    {
    public:
        Core::Types::String name;
        bool isFile = false;
        std::uint32_t offset = 0; // of the file's zlib data from the start of the archive file
        std::uint32_t size = 0;   // bytes of the file as the caller reads them
        Core::Types::Collections::PtrArrayList<Entry> children; // owned; a folder's table
    };
    using Table = Core::Types::Collections::PtrArrayList<Entry>;

    // A reader for a library file: a plain file when the path begins with the base folder (case-sensitive) and
    // that file opens, else the archive entry of that path; null when neither can be opened.
    Core::Types::Ref<FileReader> OpenFile(const Core::Types::String& path) const;
    // The file of a catalogue item opened at its content: the file begins with a u32 total size, which must equal
    // the file's size, and the u32 format version of what follows, given back in version. Null when the file
    // cannot be opened, is shorter than that or states another size.
    Core::Types::Ref<FileReader> OpenItem(const TableEntry& item, std::uint32_t& version) const;

    // The entry of path in table. Components are separated by '/' or '\', a run of separators counting as one.
    // The first component walks into the first folder entry of that name (and only that one); when no folder
    // has the name, the table's first file entry named exactly path is the answer. Null when there is none.
    static const Entry* FindEntry(const Table& table, const Core::Types::String& path);

    // Among the catalogue's library objects with this identifier, the one with the highest revision (the earlier
    // on equal revisions); null when there is none.
    const TableEntry* FindItemByIdentifier(const Core::Types::Uuid& identifier) const;
    // The first plot-symbol item of the catalogue with this number, in catalogue order; null when there is none.
    const TableEntry* FindPlotSymbolItem(std::uint32_t number) const;

    // The fixture-library archive of the application, which the lookups of built-in library content use (the
    // plot symbols by type code); null while the application has none. The application sets it when it has opened
    // its archive and clears it before it destroys the archive, at a time when no lookup runs.
    static void SetApplicationArchive(const Archive* archive);
    static const Archive* GetApplicationArchive();

    Core::Types::String path;                                     // the archive file
    Table entries;                                                // owned root table
    Core::Types::String baseFolder;                               // plain files below it come from the disk
    Core::Types::Collections::PtrArrayList<TableEntry> catalogue; // owned
};

} // namespace Library
