/*
 * Finds and opens library files, and looks up catalogue items. OpenItem goes through OpenFile,
 * which tries the disk below the base folder and then the tree searched by FindEntry. Lookups take
 * no lock because the tables are not changed once filled; only the kept item of a TableEntry
 * changes later, under its own mutex. The application archive is a shared pointer value that is
 * not owned here.
 */
#include "Library/Archive.h"

#include "Core/IO/File.h"
#include "Core/IO/StreamReader.h"

#include <atomic>

namespace Library
{

using Core::Types::String;

namespace
{
bool IsSeparator(char16_t unit)
{
    return unit == u'/' || unit == u'\\';
}

std::atomic<const Archive*> applicationArchive{nullptr};

Core::Types::Ref<FileReader> OpenedOrNull(FileReader* reader)
{
    // Takes over the reader, which must not be null; one that did not open is released on return.
    Core::Types::Ref<FileReader> held(reader);
    if (!held->IsOpened())
        return nullptr;
    return held;
}
} // namespace

Core::Types::Ref<FileReader> Archive::OpenFile(const String& filePath) const
{
    if (!baseFolder.IsEmpty() && filePath.StartsWith(baseFolder))
    {
        if (Core::Types::Ref<FileReader> reader =
                OpenedOrNull(new FileReader(filePath, 0, Core::IO::File::GetSize(filePath), false)))
            return reader;
    }
    // Reached also when the file on disk did not open, and then the full path, base folder
    // included, is looked up in the tree.
    if (const Entry* entry = FindEntry(entries, filePath); entry != nullptr && !path.IsEmpty())
        return OpenedOrNull(new FileReader(path, entry->offset, entry->size, true));
    return nullptr;
}

Core::Types::Ref<FileReader> Archive::OpenItem(const TableEntry& item, std::uint32_t& version) const
{
    Core::Types::Ref<FileReader> file = OpenFile(item.path);
    if (!file)
        return nullptr;
    Core::IO::StreamReader& reader = file->GetStream();
    const std::uint32_t totalSize = reader.ReadUInt32();
    version = reader.ReadUInt32();
    // The stated size includes these two fields: 100 bytes of content need a total of 108. The
    // stream is left just after them, and version may have been written even when null is
    // returned.
    if (reader.HasFailed() || totalSize != file->GetSize())
        return nullptr;
    return file;
}

const Archive::Entry* Archive::FindEntry(const Table& table, const String& entryPath)
{
    if (entryPath.IsEmpty())
        return nullptr;
    const int length = entryPath.Length();
    int first = 0;
    while (first < length && IsSeparator(entryPath[first]))
        ++first;
    int end = first;
    while (end < length && !IsSeparator(entryPath[end]))
        ++end;
    int rest = end;
    while (rest < length && IsSeparator(entryPath[rest]))
        ++rest;
    // For "gobos/star.png" first is 0, end 5 and rest 6, so the search goes on for "star.png" in
    // the folder "gobos". Substring is given the index of the last character, hence the - 1. A
    // path with nothing after its separators does not descend.
    if (end > first && rest < length)
    {
        const String component = entryPath.Substring(first, end - 1);
        for (const Entry* entry : table)
        {
            if (!entry->isFile && entry->name == component)
                return FindEntry(entry->children, entryPath.Substring(rest, length - 1));
        }
    }
    for (const Entry* entry : table)
    {
        if (entry->isFile && entry->name == entryPath)
            return entry;
    }
    return nullptr;
}

const TableEntry* Archive::FindItemByIdentifier(const Core::Types::Uuid& identifier) const
{
    const TableEntry* best = nullptr;
    for (const TableEntry* item : catalogue)
    {
        // The strict comparison keeps the earlier item on a tie: revisions 3, 5, 5 give the second
        // item.
        if (item->kind == TableEntry::LibraryObject && item->identifier == identifier &&
            (best == nullptr || item->revision > best->revision))
            best = item;
    }
    return best;
}

const TableEntry* Archive::FindPlotSymbolItem(std::uint32_t wanted) const
{
    for (const TableEntry* item : catalogue)
    {
        if (item->IsPlotSymbol(wanted))
            return item;
    }
    return nullptr;
}

void Archive::SetApplicationArchive(const Archive* archive)
{
    // The release store pairs with the acquire load in GetApplicationArchive: a thread that sees
    // the pointer also sees the tables filled before it was set.
    applicationArchive.store(archive, std::memory_order_release);
}

const Archive* Archive::GetApplicationArchive()
{
    return applicationArchive.load(std::memory_order_acquire);
}

// Written out because a mutex cannot be copied; the new entry gets its own, and the kept item is
// read under the lock of the other entry.
TableEntry::TableEntry(const TableEntry& other)
    : Core::Destructable(), kind(other.kind), identifier(other.identifier), revision(other.revision), name(other.name),
      make(other.make), number(other.number), path(other.path), kept(other.GetKeptItem())
{
}

TableEntry& TableEntry::operator=(const TableEntry& other)
{
    if (this == &other)
        return *this;
    kind = other.kind;
    identifier = other.identifier;
    revision = other.revision;
    name = other.name;
    make = other.make;
    number = other.number;
    path = other.path;
    // The lock of the other entry is released before this one is taken. Holding both could
    // deadlock two threads that assign a pair of entries to each other.
    const Core::Types::Ref<Core::ReferenceCounted> item = other.GetKeptItem();
    std::lock_guard<std::mutex> guard(keptSection);
    kept = item;
    return *this;
}

Core::Types::Ref<Core::ReferenceCounted> TableEntry::GetKeptItem() const
{
    std::lock_guard<std::mutex> guard(keptSection);
    return kept;
}

Core::Types::Ref<Core::ReferenceCounted> TableEntry::KeepItem(
    const Core::Types::Ref<Core::ReferenceCounted>& item) const
{
    // Test and store share one lock, so if two threads bring X and then Y, both get X. Callers
    // must go on with the returned object, not their own.
    std::lock_guard<std::mutex> guard(keptSection);
    if (!kept)
        kept = item;
    return kept;
}

} // namespace Library
