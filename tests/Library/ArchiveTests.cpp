/*
 * Tests the archive from two sides: reading entry data out of a real file, and looking things up
 * in tables built in memory. The fixture appends zlib blocks to one byte string, noting each
 * block's offset as it goes, and then builds entries that point at those offsets, so the file and
 * the table agree only when they are made together. OpenFile takes a path through the disk or the
 * entry table to a reader, which the tests drain with ReadAll. The later tests need no file and
 * call the lookups on tables and catalogues directly.
 */
#include "Library/Archive.h"

#include "Core/IO/StreamReader.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using Core::Types::String;
using Library::Archive;
using Library::TableEntry;

// The children are handed over through AddOwned, so nothing here deletes them, and the caller must
// pass the returned entry to an owner in the same way. The entry is left without isFile, which is
// what makes it a folder.
Archive::Entry* Folder(const char16_t* name, std::vector<Archive::Entry*> children)
{
    auto* entry = new Archive::Entry();
    entry->name = String(name);
    for (Archive::Entry* child : children)
        entry->children.AddOwned(child);
    return entry;
}

// The size is that of the inflated text, not of the compressed block: the fixture passes
// goboText.size(). Tests that only look entries up leave both numbers at zero.
Archive::Entry* FileEntry(const char16_t* name, std::uint32_t offset = 0, std::uint32_t size = 0)
{
    auto* entry = new Archive::Entry();
    entry->name = String(name);
    entry->isFile = true;
    entry->offset = offset;
    entry->size = size;
    return entry;
}

std::string Compress(const std::string& text)
{
    // The size goes in as the room available, the worst case for this input, and compress2
    // overwrites it with the bytes really used. The resize then cuts the unused tail, which would
    // otherwise pad the block with zeros.
    uLongf size = compressBound(text.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 6);
    out.resize(size);
    return out;
}

// Asks for the reader's whole size in one go, so it suits a reader from which nothing has been
// taken yet. A failed stream gives a marker text instead of whatever part was read.
std::string ReadAll(Library::FileReader& reader)
{
    std::string text(reader.GetSize(), '\0');
    reader.GetStream().ReadExactly(text.data(), reader.GetSize());
    return reader.GetStream().HasFailed() ? "<failed>" : text;
}

// An archive over a file of its own: some leading bytes, then the zlib data of each file entry.
class ArchiveFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp also keeps the test body from running, so no test works with
        // paths built on an empty folder name.
        ASSERT_FALSE(folder.Path().empty());
        // These 12 bytes put the first block at offset 12, so a reader that ignored the entry's
        // offset would start on bytes that are not zlib data.
        std::string bytes = "ARCHIVE HEAD";
        auto add = [&](const std::string& text) {
            // The offset must be taken before the block is appended; afterwards it would point
            // past the block.
            const std::uint32_t offset = static_cast<std::uint32_t>(bytes.size());
            bytes += Compress(text);
            return offset;
        };
        const std::uint32_t gobo = add(goboText);
        const std::uint32_t symbol = add(symbolText);
        const std::uint32_t broken = static_cast<std::uint32_t>(bytes.size());
        bytes += "this is no zlib stream at all";
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before a test opens it. Binary mode keeps line-end conversion from shifting the
        // offsets.
        std::ofstream(folder / "library.k4z", std::ios::binary) << bytes;

        archive.path = String::FromUtf8(folder / "library.k4z");
        archive.entries.AddOwned(Folder(u"Gobos", {FileEntry(u"Star.png", gobo, goboText.size())}));
        archive.entries.AddOwned(
            Folder(u"Symbols", {Folder(u"Power", {FileEntry(u"Bolt.obj", symbol, symbolText.size())})}));
        // The entry itself is well formed; only its data is bad. The text does not start with a
        // valid zlib header, so inflating fails at once, whatever size is claimed.
        archive.entries.AddOwned(FileEntry(u"Broken.bin", broken, 100));
        // A folder that holds a plain file too: the archive copy is read when the disk has none.
        archive.entries.AddOwned(Folder(u"Disk", {FileEntry(u"Missing.txt", gobo, goboText.size())}));
        std::filesystem::create_directories(folder / "Disk");
        std::ofstream(folder / "Disk/Plain.txt", std::ios::binary) << plainText;
        archive.baseFolder = String::FromUtf8(folder / "Disk");
    }

    TestSupport::TemporaryFolder folder;
    // 3000 equal letters and a 10-character tail make 3010 bytes, so a read that stops early or
    // starts in the wrong place misses the tail.
    const std::string goboText = std::string(3000, 'g') + " star gobo";
    const std::string symbolText = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    const std::string plainText = "plain file on disk";
    Archive archive;
};

TEST_F(ArchiveFiles, EntriesAreReadInflated)
{
    struct Case
    {
        const char16_t* path;
        const std::string* expected; // null: no reader
    };
    // Either slash separates components and repeated ones count as one, while letter case must
    // match. A path that ends on a folder gives no reader.
    const Case cases[] = {
        {u"Gobos/Star.png", &goboText},
        {u"Symbols\\Power\\Bolt.obj", &symbolText},
        {u"Symbols//Power\\\\/Bolt.obj", &symbolText},
        {u"Gobos/star.png", nullptr},
        {u"Gobos/Missing.png", nullptr},
        {u"Gobos", nullptr},
    };
    for (const Case& c : cases)
    {
        Core::Types::Ref<Library::FileReader> reader = archive.OpenFile(String(c.path));
        ASSERT_EQ(reader != nullptr, c.expected != nullptr) << String(c.path).ToUtf8String();
        if (!reader)
            continue;
        // Shows that the data came through the inflating path and not from a plain disk file.
        EXPECT_TRUE(reader->IsInflating());
        EXPECT_EQ(ReadAll(*reader), *c.expected) << String(c.path).ToUtf8String();
    }
}

TEST_F(ArchiveFiles, ReadersAreIndependent)
{
    // Both readers are open over the same archive file and their reads are interleaved: 4 bytes of
    // the first, all of the second, then the remaining 3006 of the first. A shared file position
    // or inflate state would spoil that last read.
    Core::Types::Ref<Library::FileReader> first = archive.OpenFile(String(u"Gobos/Star.png"));
    Core::Types::Ref<Library::FileReader> second = archive.OpenFile(String(u"Symbols/Power/Bolt.obj"));
    ASSERT_TRUE(first && second);
    // The fifth byte stays zero and ends the string for EXPECT_STREQ.
    char head[5] = {};
    first->GetStream().ReadExactly(head, 4);
    EXPECT_EQ(ReadAll(*second), symbolText);
    EXPECT_STREQ(head, "gggg");
    std::string rest(goboText.size() - 4, '\0');
    first->GetStream().ReadExactly(rest.data(), static_cast<std::uint32_t>(rest.size()));
    EXPECT_FALSE(first->GetStream().HasFailed());
    EXPECT_EQ(rest, goboText.substr(4));
}

TEST_F(ArchiveFiles, CorruptDataFailsTheStreamNotTheLookup)
{
    // The lookup checks only the table, so a reader comes back, and the damage shows once bytes
    // are read from its stream.
    Core::Types::Ref<Library::FileReader> reader = archive.OpenFile(String(u"Broken.bin"));
    ASSERT_TRUE(reader);
    EXPECT_EQ(ReadAll(*reader), "<failed>");
}

TEST_F(ArchiveFiles, PlainFilesUnderTheBaseFolderComeFromTheDisk)
{
    const String plain = String::FromUtf8(folder / "Disk/Plain.txt");
    Core::Types::Ref<Library::FileReader> reader = archive.OpenFile(plain);
    ASSERT_TRUE(reader);
    // This is how the tests tell the two sources apart: a disk file is read as it is, an archive
    // entry is inflated.
    EXPECT_FALSE(reader->IsInflating());
    EXPECT_EQ(reader->GetSize(), plainText.size());
    EXPECT_EQ(ReadAll(*reader), plainText);

    // Not on disk: the archive table is asked with the same path, which names no entry.
    EXPECT_FALSE(archive.OpenFile(String::FromUtf8(folder / "Disk/Other.txt")));
    // The prefix is compared with its case.
    std::string upper = folder / "DISK/Plain.txt";
    EXPECT_FALSE(archive.OpenFile(String::FromUtf8(upper)));
    // Relative to a base folder "Disk", a missing plain file falls through to the archive's entry.
    archive.baseFolder = String(u"Disk");
    EXPECT_TRUE(archive.OpenFile(String(u"Disk/Missing.txt")));
    // The working directory belongs to the whole process, so it is put back before the assertions,
    // which could leave the test early. It is changed because the relative base folder "Disk" is
    // resolved against it.
    const std::filesystem::path working = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    Core::Types::Ref<Library::FileReader> relative = archive.OpenFile(String(u"Disk/Plain.txt"));
    std::filesystem::current_path(working);
    ASSERT_TRUE(relative);
    EXPECT_FALSE(relative->IsInflating());
}

TEST_F(ArchiveFiles, NoReaderWithoutAnArchiveFile)
{
    // The entry is still in the table; only the file behind it is gone.
    archive.path = String::FromUtf8(folder / "absent.k4z");
    EXPECT_FALSE(archive.OpenFile(String(u"Gobos/Star.png")));
    Archive empty;
    EXPECT_FALSE(empty.OpenFile(String(u"Gobos/Star.png")));
    EXPECT_FALSE(empty.OpenFile(String()));
}

TEST(ArchiveTable, FindEntryWalksFoldersByComponent)
{
    Archive::Table table;
    // The raw pointers are kept to compare identity with what FindEntry returns; the table owns
    // the entries once they are added.
    Archive::Entry* deep = FileEntry(u"c.txt");
    Archive::Entry* shadowed = FileEntry(u"only-in-second.txt");
    Archive::Entry* flat = FileEntry(u"X/y.txt");
    Archive::Entry* top = FileEntry(u"top.txt");
    table.AddOwned(Folder(u"A", {Folder(u"B", {deep})}));
    table.AddOwned(Folder(u"A", {shadowed}));
    table.AddOwned(flat);
    table.AddOwned(top);
    table.AddOwned(FileEntry(u"A")); // a file named like the folder
    struct Case
    {
        const char16_t* path;
        const Archive::Entry* expected;
    };
    // A leading separator is skipped like a doubled one. The whole-path match compares characters
    // exactly, so the backslash form of "X/y.txt" fails. "A" passes over both folders to the file
    // at index 4, "A/B" ends on a folder, and a file cannot be entered as if it were one.
    const Case cases[] = {
        {u"A\\B\\c.txt", deep},
        {u"A/B/c.txt", deep},
        {u"A//B\\\\c.txt", deep},
        {u"/A/B/c.txt", deep},
        {u"A/only-in-second.txt", nullptr}, // only the first folder "A" is searched
        {u"X/y.txt", flat},                 // no folder "X": the whole path names a file entry
        {u"X\\y.txt", nullptr},
        {u"top.txt", top},
        {u"A", table[4]},
        {u"A/B", nullptr},
        {u"a/b/c.txt", nullptr},
        {u"A/B/c.txt/d", nullptr},
        {u"", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Archive::FindEntry(table, String(c.path)), c.expected) << String(c.path).ToUtf8String();
    EXPECT_EQ(Archive::FindEntry(table, String()), nullptr);
}

TEST(ArchiveCatalogue, FindItemByIdentifierTakesTheHighestRevision)
{
    const Core::Types::Uuid wanted(0x12345678, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
    // Differs from the wanted identifier in the last byte only, so a comparison that stops short
    // would take the item with revision 12.
    const Core::Types::Uuid other(0x12345678, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11);
    Archive archive;
    auto add = [&](std::uint32_t kind, const Core::Types::Uuid& id, std::uint32_t revision, const char16_t* name) {
        auto* item = new TableEntry();
        item->kind = kind;
        item->identifier = id;
        item->revision = revision;
        item->name = String(name);
        archive.catalogue.AddOwned(item);
        return item;
    };
    EXPECT_EQ(archive.FindItemByIdentifier(wanted), nullptr);
    add(TableEntry::LibraryObject, wanted, 3, u"old");
    // Revisions 3, 7 and 7 compete: 7 beats 3, and the second 7 does not replace the first, so
    // only a strictly higher revision wins. The plot symbol with revision 9 is passed over because
    // of its kind.
    const TableEntry* newest = add(TableEntry::LibraryObject, wanted, 7, u"first of 7");
    add(TableEntry::LibraryObject, wanted, 7, u"second of 7");
    add(TableEntry::PlotSymbol, wanted, 9, u"a symbol");
    add(TableEntry::LibraryObject, other, 12, u"other");
    EXPECT_EQ(archive.FindItemByIdentifier(wanted), newest);
    EXPECT_EQ(archive.FindItemByIdentifier(Core::Types::Uuid()), nullptr);
}

TEST(ArchiveCatalogue, Predicates)
{
    TableEntry object;
    object.kind = TableEntry::LibraryObject;
    object.name = String(u"MAC Aura");
    object.make = String(u"Martin");
    // The number is set on a library object too, so IsPlotSymbol(4) can only be refused because of
    // the kind.
    object.number = 4;
    EXPECT_TRUE(object.IsLibraryObject(String(u"MAC Aura"), String(u"Martin")));
    EXPECT_FALSE(object.IsLibraryObject(String(u"MAC aura"), String(u"Martin")));
    // An empty make is compared like any other text and does not stand for every make.
    EXPECT_FALSE(object.IsLibraryObject(String(u"MAC Aura"), String(u"")));
    EXPECT_FALSE(object.IsPlotSymbol(4));
    TableEntry symbol = object;
    symbol.kind = TableEntry::PlotSymbol;
    EXPECT_TRUE(symbol.IsPlotSymbol(4));
    EXPECT_FALSE(symbol.IsPlotSymbol(5));
    EXPECT_FALSE(symbol.IsLibraryObject(String(u"MAC Aura"), String(u"Martin")));
}

// Something an item holds for the lookups, counted.
class Held : public Core::ReferenceCounted
{
};

TEST(ArchiveCatalogue, PlotSymbolItemsByNumberKeepTheFirstItemRead)
{
    Archive archive;
    auto add = [&](std::uint32_t kind, std::uint32_t number) {
        auto* item = new TableEntry();
        item->kind = kind;
        item->number = number;
        archive.catalogue.AddOwned(item);
        return item;
    };
    // Shares the number 4500 and comes first, so the lookup must skip it by kind to reach the
    // first plot symbol.
    add(TableEntry::LibraryObject, 4500);
    const TableEntry* first = add(TableEntry::PlotSymbol, 4500);
    add(TableEntry::PlotSymbol, 4500);
    const TableEntry* other = add(TableEntry::PlotSymbol, 8003);
    EXPECT_EQ(archive.FindPlotSymbolItem(4500), first);
    EXPECT_EQ(archive.FindPlotSymbolItem(8003), other);
    EXPECT_EQ(archive.FindPlotSymbolItem(0), nullptr);

    // The first object kept stays: a later reader gets it back instead of its own.
    const Core::Types::Ref<Core::ReferenceCounted> a(new Held());
    const Core::Types::Ref<Core::ReferenceCounted> b(new Held());
    EXPECT_FALSE(first->GetKeptItem());
    EXPECT_EQ(first->KeepItem(a), a);
    // The item already holds a, so b is not stored and the caller is given a to use instead.
    EXPECT_EQ(first->KeepItem(b), a);
    EXPECT_EQ(first->GetKeptItem(), a);
    EXPECT_FALSE(other->GetKeptItem());
    // A copy of the item shares what it kept.
    const TableEntry copy = *first;
    EXPECT_EQ(copy.GetKeptItem(), a);
    EXPECT_EQ(copy.number, 4500u);
}

} // namespace
