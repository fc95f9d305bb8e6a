// Built-in plot symbols found by type code in a library archive made for the test: plot-symbol items whose files
// lie in the archive file (compressed) or as plain files below its base folder.

#include "Library/Archive.h"
#include "Model/Plots/PlotSymbol.h"
#include "Support/TemporaryFolder.h"
#include "testfiles/PlotRecords.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Core::Types::Ref;
using Core::Types::String;
using Library::Archive;
using Library::TableEntry;
using Model::Plots::PlotSymbol;
using TestFiles::Bytes;
using TestFiles::PlotSymbolRecord;

PlotSymbolRecord Named(const char* name, std::int32_t type = 0)
{
    PlotSymbolRecord record;
    record.type = type;
    record.name = name;
    record.shapes = {{1, {{0, 0}, {1, 0}}, {}}};
    return record;
}

class PlotSymbolLibrary : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder.Path().empty());
        archive.path = String::FromUtf8(folder / "library.k4z");
        archive.baseFolder = String::FromUtf8(folder / "disk");
        std::filesystem::create_directory(folder / "disk");
    }
    void TearDown() override { Archive::SetApplicationArchive(nullptr); }

    // An item whose file is an entry of the archive file (compressed).
    TableEntry* AddArchived(std::uint32_t number, const Bytes& file)
    {
        const std::uint32_t offset = static_cast<std::uint32_t>(archiveBytes.size());
        const Bytes packed = TestFiles::ZlibCompress(file);
        archiveBytes.insert(archiveBytes.end(), packed.begin(), packed.end());
        EXPECT_TRUE(TestFiles::WriteFile(folder / "library.k4z", archiveBytes));
        auto* entry = new Archive::Entry();
        entry->name = String::FromUtf8("symbol-" + std::to_string(archive.entries.Count()) + ".k4s");
        entry->isFile = true;
        entry->offset = offset;
        entry->size = static_cast<std::uint32_t>(file.size());
        archive.entries.AddOwned(entry);
        return AddItem(number, entry->name);
    }
    // An item whose file lies on the disk below the base folder.
    TableEntry* AddPlain(std::uint32_t number, const Bytes& file)
    {
        const std::string path = folder / ("disk/plain-" + std::to_string(archive.catalogue.Count()) + ".k4s");
        EXPECT_TRUE(TestFiles::WriteFile(path, file));
        return AddItem(number, String::FromUtf8(path));
    }
    TableEntry* AddItem(std::uint32_t number, const String& path, std::uint32_t kind = TableEntry::PlotSymbol)
    {
        auto* item = new TableEntry();
        item->kind = kind;
        item->number = number;
        item->path = path;
        archive.catalogue.AddOwned(item);
        return item;
    }

    TestSupport::TemporaryFolder folder;
    Bytes archiveBytes{'H', 'E', 'A', 'D'};
    Archive archive;
};

TEST(PlotSymbolTypes, OldCodesMapToTheirLibraryCodes)
{
    const std::pair<std::int32_t, std::int32_t> codes[] = {
        {21003, 4500}, {22003, 4500}, {22001, 8003},  {22002, 10004}, {23000, 23002}, {25001, 25000},
        {4500, 4500},  {0, 0},        {22004, 22004}, {23002, 23002}, {21004, 21004}, {-1, -1},
    };
    for (const auto& [old, mapped] : codes)
        EXPECT_EQ(PlotSymbol::MapOldType(old), mapped) << old;
}

TEST_F(PlotSymbolLibrary, OldAndNewCodesGiveTheOneSymbolKeptWithItsItem)
{
    const TableEntry* par = AddArchived(4500, TestFiles::PlotSymbolLibraryItem(Named("Par 64", 4500), 2020000021));
    AddPlain(8003, TestFiles::PlotSymbolLibraryItem(Named("Fresnel", 8003), 2020000021));
    // A later item of the same number is never the answer.
    AddArchived(4500, TestFiles::PlotSymbolLibraryItem(Named("Second Par"), 2020000021));

    EXPECT_FALSE(par->GetKeptItem());
    const Ref<PlotSymbol> first = PlotSymbol::FindByType(22003, &archive);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Name.ToUtf8String(), "Par 64");
    EXPECT_EQ(first->Type, 4500);
    EXPECT_EQ(par->GetKeptItem().Get(), first.Get());
    EXPECT_EQ(PlotSymbol::FindByType(4500, &archive), first);
    EXPECT_EQ(PlotSymbol::FindByType(21003, &archive), first);

    const Ref<PlotSymbol> fresnel = PlotSymbol::FindByType(22001, &archive);
    ASSERT_TRUE(fresnel);
    EXPECT_EQ(fresnel->Name.ToUtf8String(), "Fresnel");
    EXPECT_EQ(PlotSymbol::FindByType(8003, &archive), fresnel);

    // The kept symbol outlives the lookups' references: it belongs to the item.
    const PlotSymbol* kept = first.Get();
    EXPECT_EQ(kept->ReferenceCount(), 2u);
}

TEST_F(PlotSymbolLibrary, NoArchiveNoItemOrAnItemOfAnotherKindGiveNothing)
{
    EXPECT_FALSE(PlotSymbol::FindByType(4500, nullptr));
    EXPECT_FALSE(PlotSymbol::FindByType(4500)); // the application has no archive
    AddItem(0, String(u"nowhere.k4s"), TableEntry::LibraryObject);
    AddArchived(4500, TestFiles::PlotSymbolLibraryItem(Named("Par 64"), 2020000021));
    EXPECT_FALSE(PlotSymbol::FindByType(0, &archive));
    EXPECT_FALSE(PlotSymbol::FindByType(22004, &archive));

    // Type 0 is a type like any other once the library has a symbol of it.
    AddPlain(0, TestFiles::PlotSymbolLibraryItem(Named("Generic"), 2020000021));
    const Ref<PlotSymbol> generic = PlotSymbol::FindByType(0, &archive);
    ASSERT_TRUE(generic);
    EXPECT_EQ(generic->Name.ToUtf8String(), "Generic");

    // The application's archive is the one the plain lookup asks.
    Archive::SetApplicationArchive(&archive);
    EXPECT_EQ(PlotSymbol::FindByType(22003), PlotSymbol::FindByType(4500, &archive));
}

TEST_F(PlotSymbolLibrary, UnreadableItemsGiveNothingAndKeepNothing)
{
    const Bytes good = TestFiles::PlotSymbolLibraryItem(Named("Par 64"), 2020000021);
    // A record cut short whose stated size is that of the cut file, so that the stream reader meets the cut.
    Bytes cut(good.begin(), good.end() - 3);
    const std::uint32_t cutSize = static_cast<std::uint32_t>(cut.size());
    std::memcpy(cut.data(), &cutSize, 4);
    const struct
    {
        const char* label;
        Bytes file;
    } cases[] = {
        {"size one more than the file",
         TestFiles::PlotSymbolLibraryItem(Named("A"), 2020000021, static_cast<std::uint32_t>(good.size() + 1))},
        {"size short of the file",
         TestFiles::PlotSymbolLibraryItem(Named("A"), 2020000021, static_cast<std::uint32_t>(good.size() - 4))},
        {"record cut short", cut},
        {"no bytes", Bytes{}},
    };
    std::uint32_t number = 100;
    for (const auto& c : cases)
    {
        for (bool plain : {false, true})
        {
            const TableEntry* item = plain ? AddPlain(number, c.file) : AddArchived(number, c.file);
            EXPECT_FALSE(PlotSymbol::FindByType(static_cast<std::int32_t>(number), &archive)) << c.label << plain;
            EXPECT_FALSE(item->GetKeptItem()) << c.label << plain;
            ++number;
        }
    }
    // A path that names no file.
    const TableEntry* missing = AddItem(number, String(u"Symbols/none.k4s"));
    EXPECT_FALSE(PlotSymbol::FindByType(static_cast<std::int32_t>(number), &archive));
    EXPECT_FALSE(missing->GetKeptItem());
}

TEST_F(PlotSymbolLibrary, ItemsReadUnderTheirOwnFormatVersion)
{
    // Rigging points were named, not typed, before 240000005: the item's version decides, not the caller's.
    AddPlain(1, TestFiles::PlotSymbolLibraryItem(Named("Rigging Point 1"), 240000004));
    AddPlain(2, TestFiles::PlotSymbolLibraryItem(Named("Rigging Point 2"), 240000005));
    const Ref<PlotSymbol> old = PlotSymbol::FindByType(1, &archive);
    const Ref<PlotSymbol> current = PlotSymbol::FindByType(2, &archive);
    ASSERT_TRUE(old && current);
    EXPECT_EQ(old->Type, PlotSymbol::RiggingPointType);
    EXPECT_EQ(current->Type, 0);
}

TEST_F(PlotSymbolLibrary, LookupsOnManyThreadsShareTheFirstSymbolKept)
{
    AddArchived(4500, TestFiles::PlotSymbolLibraryItem(Named("Par 64"), 2020000021));
    constexpr int Threads = 8;
    std::vector<Ref<PlotSymbol>> found(Threads);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < Threads; ++i)
    {
        threads.emplace_back([&, i] {
            ++ready;
            while (ready.load() < Threads)
                std::this_thread::yield();
            found[static_cast<std::size_t>(i)] = PlotSymbol::FindByType(22003, &archive);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_TRUE(found[0]);
    for (const Ref<PlotSymbol>& symbol : found)
        EXPECT_EQ(symbol, found[0]);
}

} // namespace
