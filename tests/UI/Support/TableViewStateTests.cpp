/*
 * Pins down how a table's column widths, sort entries and selected identities are stored as bytes
 * and read back. Helpers build stored values by hand, field by field, so reading and writing are
 * checked against bytes that the tested class did not make. A state starts with its owner's
 * defaults and then reads over them; a list that can't be read leaves its default in place. Later
 * tests take a state from a real table window and check that pixel widths become widths at 96 DPI.
 * The byte offsets written as numbers follow from the field order in Blob.
 */
#include "UI/Support/TableViewState.h"

#include "Core/Types/IntProperty.h"
#include "Core/Types/StringProperty.h"
#include "Core/Windows/Controls/PropertyTable.h"
#include "Core/Windows/Window.h"
#include "Core/Windows/WindowFixture.h"
#include "Model/Base/Settings/UISettings.h"
#include "Platform/Windowing/Controls/ListView.h"
#include "Platform/Windowing/Window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using Core::Types::String;
using Core::Types::Uuid;
using Core::Windows::WindowHandle;
using Core::Windows::Controls::PropertyTable;
using Core::Windows::Controls::PropertyTableColumn;
using Core::Windows::Controls::PropertyTableRow;
using UI::Support::TableViewState;
using WindowTests::Pump;
namespace Native = Platform::Windowing;
namespace LVM = Platform::Windowing::Controls::ListViewMessages;

using Bytes = std::vector<std::uint8_t>;

// Appends the lowest byte first, whatever the machine's own order: 0x11223344 becomes 44 33 22 11.
void Put32(Bytes& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// No byte value occurs twice within an identity, so a swapped or shifted field can't compare equal
// by chance.
const Uuid First(0x11223344, 0x5566, 0x7788, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x01);
const Uuid Second(0x01020304, 0x0506, 0x0708, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10);

// The identity in the memory layout of a Windows GUID.
void PutUuid(Bytes& bytes, const Uuid& identifier)
{
    // The three number fields go in low byte first and Data4 as it stands: 4 + 2 + 2 + 8 gives the
    // 16 bytes that Blob counts per identity.
    Put32(bytes, identifier.Data1);
    bytes.push_back(static_cast<std::uint8_t>(identifier.Data2));
    bytes.push_back(static_cast<std::uint8_t>(identifier.Data2 >> 8));
    bytes.push_back(static_cast<std::uint8_t>(identifier.Data3));
    bytes.push_back(static_cast<std::uint8_t>(identifier.Data3 >> 8));
    bytes.insert(bytes.end(), identifier.Data4, identifier.Data4 + 8);
}

// A stored state written field by field.
Bytes Blob(std::uint32_t version, const std::vector<std::uint32_t>& widths, const std::vector<std::int32_t>& sort,
           const std::vector<Uuid>& selection)
{
    Bytes bytes;
    Put32(bytes, version);
    // The column count is stored apart from the byte length that follows, so the two can disagree
    // in a forged value. Five widths give 5 and 20.
    Put32(bytes, static_cast<std::uint32_t>(widths.size()));
    Put32(bytes, static_cast<std::uint32_t>(widths.size() * 4));
    for (std::uint32_t width : widths)
        Put32(bytes, width);
    // Sort and selection have no entry count, just a length in bytes, which is written even for an
    // empty list.
    Put32(bytes, static_cast<std::uint32_t>(sort.size() * 4));
    for (std::int32_t entry : sort)
        Put32(bytes, static_cast<std::uint32_t>(entry));
    Put32(bytes, static_cast<std::uint32_t>(selection.size() * 16));
    for (const Uuid& identifier : selection)
        PutUuid(bytes, identifier);
    return bytes;
}

// An owner's defaults: five columns of 80, sorted by column 0, nothing selected.
TableViewState Defaults(std::uint32_t columns = 5)
{
    // Both defaults differ from the values read over them, so a kept default can be told from a
    // stored one. The column count has to equal the stored one, or Read ignores the value as a
    // whole.
    TableViewState state;
    for (std::uint32_t i = 0; i < columns; ++i)
        state.widths.Add(80);
    state.sortEntries.Add(1);
    return state;
}

// Copies into a vector so that gtest can compare a whole list at once with the expected one.
template <typename T> std::vector<T> Values(const Core::Types::Collections::ValBuffer<T>& buffer)
{
    return std::vector<T>(buffer.begin(), buffer.end());
}

// The test tables fill this by position, so the order of the members matters.
struct Expected
{
    std::vector<std::uint32_t> widths;
    std::vector<std::int32_t> sort;
    std::vector<Uuid> selection;
};

void ExpectState(const TableViewState& state, const Expected& expected)
{
    // EXPECT rather than ASSERT: one wrong list doesn't hide the result of the other two.
    EXPECT_EQ(Values(state.widths), expected.widths);
    EXPECT_EQ(Values(state.sortEntries), expected.sort);
    EXPECT_EQ(Values(state.selection), expected.selection);
}

// Has to match Defaults() with its five columns. StoredWidths has five entries for the same
// reason, as any other count would be refused.
const std::vector<std::uint32_t> DefaultWidths(5, 80);
const std::vector<std::uint32_t> StoredWidths = {10, 20, 30, 40, 50};

TEST(TableViewState, StoredValuesAreReadListByListAndWhatCannotBeReadKeepsTheDefaults)
{
    const Bytes full = Blob(1, StoredWidths, {3}, {First, Second});
    // Byte 0 is the lowest byte of the version, so changing it alone turns 1 into 0 or 2.
    Bytes version0 = full;
    version0[0] = 0;
    Bytes version2 = full;
    version2[0] = 2;
    // Ends inside the second identity.
    const Bytes cutSelection(full.begin(), full.end() - 5);
    struct Case
    {
        const char* label;
        Bytes bytes;
        Expected expected;
    };
    // The cut value keeps 71 of its 76 bytes while its selection length still says 32. Widths and
    // sort are therefore taken, but nothing of the selection, not even the first identity, whose
    // 16 bytes are all there.
    const std::vector<Case> cases = {
        {"all three lists", full, {StoredWidths, {3}, {First, Second}}},
        {"version 0 is read like 1", version0, {StoredWidths, {3}, {First, Second}}},
        {"version 2 is ignored", version2, {DefaultWidths, {1}, {}}},
        {"4 widths for 5 columns: ignored as a whole", Blob(1, {1, 2, 3, 4}, {2}, {First}), {DefaultWidths, {1}, {}}},
        {"no sort entry keeps the default sort", Blob(1, StoredWidths, {}, {First}), {StoredWidths, {1}, {First}}},
        {"an empty selection keeps the owner's", Blob(1, StoredWidths, {-4}, {}), {StoredWidths, {-4}, {}}},
        {"cut inside the selection", cutSelection, {StoredWidths, {3}, {}}},
        {"nothing", {}, {DefaultWidths, {1}, {}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TableViewState state = Defaults();
        state.Read(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()));
        ExpectState(state, c.expected);
    }
}

TEST(TableViewState, WrittenBytesFollowTheStoredLayoutAndReadBack)
{
    TableViewState state;
    state.widths.Add(100);
    state.widths.Add(7);
    state.sortEntries.Add(2);
    state.selection.Add(First);
    const auto written = state.Write();
    const Bytes bytes(written.begin(), written.end());
    // Eight 32-bit numbers (version, column count, widths length, two widths, sort length, one
    // entry, selection length) and one identity make 48 bytes.
    EXPECT_EQ(bytes, Blob(1, {100, 7}, {2}, {First}));
    // Data1 little-endian, unlike the big-endian identifiers of block trees.
    ASSERT_EQ(bytes.size(), 4u * 8 + 16);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. The eight bytes compared are Data1, Data2 and Data3 of First.
    EXPECT_EQ((Bytes(bytes.end() - 16, bytes.end() - 8)), (Bytes{0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0x88, 0x77}));

    Model::Base::UISettings settings;
    const String name = TableViewState::GetSettingsName(String(u"FloatingUniversesToolPane"));
    EXPECT_EQ(name.ToUtf8String(), "FloatingUniversesToolPaneTableState");
    state.Save(settings, name);
    // Two default columns, to agree with the two stored widths; the usual five would make Load
    // keep the defaults.
    TableViewState loaded = Defaults(2);
    loaded.Load(settings, name);
    ExpectState(loaded, {{100, 7}, {2}, {First}});
    // Saving again replaces the value.
    state.widths[0] = 55;
    state.Save(settings, name);
    EXPECT_EQ(settings.GetCount(), 1u);
    TableViewState again = Defaults(2);
    again.Load(settings, name);
    EXPECT_EQ(again.widths[0], 55u);
    // Another name holds nothing.
    TableViewState other = Defaults(2);
    other.Load(settings, String(u"OtherTableState"));
    ExpectState(other, {{80, 80}, {1}, {}});
}

// Cut and forged values: nothing is read past the end, and a list is replaced only from bytes that are all there.
TEST(TableViewState, CutAndForgedValuesAreReadSafely)
{
    const Bytes full = Blob(1, StoredWidths, {3}, {First, Second});
    // Tries each length from 0 to 75. The whole value of 76 bytes is left out, which is why the
    // selection stays empty in every round.
    for (std::size_t length = 0; length < full.size(); ++length)
    {
        SCOPED_TRACE(length);
        // Exactly the bytes given, in a block of their own, so that a read past them is caught.
        std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
        cut.shrink_to_fit();
        TableViewState state = Defaults();
        // Length 0 is passed with a null pointer, so Read must not touch the data before it has
        // looked at the size.
        state.Read(cut.empty() ? nullptr : cut.data(), static_cast<std::uint32_t>(cut.size()));
        // The widths end at byte 32 and the sort entry at byte 40. A cut at 35 thus gives the
        // stored widths but the default sort, since even the sort length is incomplete.
        const std::size_t widthsEnd = 12 + 20, sortEnd = widthsEnd + 8;
        EXPECT_EQ(Values(state.widths), length >= widthsEnd ? StoredWidths : DefaultWidths);
        EXPECT_EQ(Values(state.sortEntries),
                  length >= sortEnd ? std::vector<std::int32_t>{3} : std::vector<std::int32_t>{1});
        EXPECT_TRUE(state.selection.IsEmpty()) << "the selection is whole or not there";
    }

    // Overwrites one number in an otherwise good value of 60 bytes. The memcpy uses the machine's
    // byte order, which agrees with Put32 on a little-endian machine.
    auto forged = [](std::size_t offset, std::uint32_t value) {
        Bytes bytes = Blob(1, StoredWidths, {3}, {First});
        std::memcpy(bytes.data() + offset, &value, 4);
        return bytes;
    };
    struct Case
    {
        const char* label;
        Bytes bytes;
        Expected expected;
    };
    // Offsets 32 and 40. The sort entry itself lies between them, at 36.
    const std::uint32_t sortLength = 12 + 20, selectionLength = sortLength + 8;
    // A bad length costs its own list and those after it, while lists already read stay. A widths
    // length of 16 is refused because five columns need 20, although the bytes exist; a selection
    // length of 32 is refused because 16 bytes are left.
    const std::vector<Case> cases = {
        {"a huge widths length", forged(8, 0xFFFFFFF0u), {DefaultWidths, {1}, {}}},
        {"widths length not 4 N, the bytes there", forged(8, 16), {DefaultWidths, {1}, {}}},
        {"a huge sort length", forged(sortLength, 0x7FFFFFFFu), {StoredWidths, {1}, {}}},
        {"a sort length of 6: one entry, the rest ignored",
         [] {
             Bytes bytes = Blob(1, StoredWidths, {}, {});
             bytes.erase(bytes.end() - 8, bytes.end()); // the empty sort and selection lengths
             // The next list is found by the stated length, not by the entries used: 6 / 4 gives
             // one entry, yet the selection length is read 6 bytes on. Skipping just 4 would take
             // the stray AB CD as part of it.
             Put32(bytes, 6);
             Put32(bytes, 2);
             bytes.push_back(0xAB);
             bytes.push_back(0xCD);
             Put32(bytes, 16);
             PutUuid(bytes, Second);
             return bytes;
         }(),
         {StoredWidths, {2}, {Second}}},
        {"a selection length of 20: one identity",
         [] {
             Bytes bytes = Blob(1, StoredWidths, {3}, {First});
             const std::uint32_t twenty = 20;
             std::memcpy(bytes.data() + 12 + 20 + 8, &twenty, 4);
             // Four more bytes make the stated 20 really present, so the length passes and 20 / 16
             // gives one identity.
             bytes.insert(bytes.end(), {1, 2, 3, 4});
             return bytes;
         }(),
         {StoredWidths, {3}, {First}}},
        {"a selection length beyond the end", forged(selectionLength, 32), {StoredWidths, {3}, {}}},
        {"a column count of 0xFFFFFFFF", forged(4, 0xFFFFFFFFu), {DefaultWidths, {1}, {}}},
        {"version 0xFFFFFFFF", forged(0, 0xFFFFFFFFu), {DefaultWidths, {1}, {}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TableViewState state = Defaults();
        state.Read(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()));
        ExpectState(state, c.expected);
    }
}

// Entries count columns from 1 and may be negative; the sign doesn't change the column, so 3 and
// -3 both give 2. With five columns, 6 would be column 5 and gives -1. INT32_MIN is tried because
// its positive counterpart doesn't fit in 32 bits.
TEST(TableViewState, TheSortColumnIsTheFirstEntryLessOneAndMustNameAColumn)
{
    struct Case
    {
        std::vector<std::int32_t> entries;
        int column;
    };
    for (const Case& c : std::vector<Case>{{{}, -1}, {{3}, 2}, {{-3, 1}, 2}, {{5}, 4}, {{6}, -1}, {{INT32_MIN}, -1}})
    {
        TableViewState state = Defaults();
        // Removes the default entry 1, which would otherwise stay in front and decide every case.
        state.sortEntries.Clear();
        for (std::int32_t entry : c.entries)
            state.sortEntries.Add(entry);
        EXPECT_EQ(state.GetSortColumn(), c.column) << (c.entries.empty() ? 0 : c.entries[0]);
    }
}

// A row of a table with a name and its identity.
class Row : public PropertyTableRow
{
public:
    Row(const char16_t* text, const Uuid& identifier)
        : identifier(identifier), name(String(u"Name"), String(text), this), count(String(u"Count"), 1, 0, 0, this)
    {
    }
    void GetIdentifier(Uuid& out) const override { out = identifier; }
    Core::Types::Property* GetProperty(int column) override
    {
        // The cast gives both branches a common type, as pointers to the two property classes
        // don't convert to each other. Column 2 has no property, so sorting by it leaves the rows
        // level.
        return column == 0 ? static_cast<Core::Types::Property*>(&name) : column == 1 ? &count : nullptr;
    }
    Uuid identifier;
    Core::Types::StringProperty name;
    Core::Types::IntProperty count;
};

// Build is called by the test and not from SetUp, so TearDown has to cope with a host that was
// never made.
class TableViewStateOfATable : public ::testing::Test
{
protected:
    // Returns void because gtest's ASSERT macros need that.
    void Build()
    {
        host = new Core::Windows::Window();
        ASSERT_TRUE(host->Create(WindowHandle(), String(u"Table"), 0, 100, 100, 440, 330));
        table = PropertyTable::Create(*host, nullptr);
        ASSERT_NE(table, nullptr);
        Native::MoveWindow(table->handle, 0, 0, 420, 260, true);
        Core::Types::Collections::PtrArrayList<PropertyTableColumn> columns;
        columns.AddOwned(new PropertyTableColumn(String(u"Name"), 120));
        columns.AddOwned(new PropertyTableColumn(String(u"Count"), 60));
        columns.AddOwned(new PropertyTableColumn(String(u"Mode"), 33));
        table->SetColumns(columns, true);
        table->BeginAddingRows();
        table->AddRow(new Row(u"Wash", First));
        // A default Uuid stands for a row without identity, which can't appear in a stored
        // selection.
        table->AddRow(new Row(u"Beam", Uuid()));
        table->AddRow(new Row(u"Spot", Second));
        table->EndAddingRows();
        Pump();
    }
    void TearDown() override
    {
        if (host != nullptr && Native::IsWindow(host->handle))
            host->Destroy();
        Pump();
    }
    void SelectAll()
    {
        Core::Types::Collections::ValBuffer<Uuid> all;
        // Rows are selected by identity, so Beam is left out.
        all.Add(First);
        all.Add(Second);
        table->SelectRows(all);
        Pump();
    }
    Core::Windows::Window* host = nullptr;
    PropertyTable* table = nullptr;
};

TEST_F(TableViewStateOfATable, TakesWidthsSortAndTheSelectionInRowOrder)
{
    Build();
    {
        TableViewState unsorted(*table);
        // no sort column: no entry; no selection: none
        ExpectState(unsorted, {{120, 60, 33}, {}, {}});
        // Version, count and widths length take 12 bytes, three widths another 12, and the two
        // empty lists 4 each for their lengths.
        EXPECT_EQ(unsorted.Write().Count(), 12u + 12 + 4 + 4);
    }
    // Sorted by the third column (the rows have no mode, so the order stays) and then by the name: Beam, Spot, Wash.
    table->SortByColumn(2);
    SelectAll();
    TableViewState third(*table);
    ExpectState(third, {{120, 60, 33}, {3}, {First, Second}});
    // The selection is not made again. The same two rows stay selected through the new sort, and
    // just their order in the state changes.
    table->SortByColumn(0);
    Pump();
    TableViewState byName(*table);
    // Spot before Wash; Beam has no identity
    ExpectState(byName, {{120, 60, 33}, {1}, {Second, First}});

    // Applying a loaded state: widths, sort, selection.
    Model::Base::UISettings settings;
    byName.Save(settings, String(u"TestTableState"));
    TableViewState loaded;
    // Three widths are needed to match the stored count; 90 occurs nowhere in the table, so a
    // width that wasn't loaded would show.
    for (int i = 0; i < 3; ++i)
        loaded.widths.Add(90);
    loaded.Load(settings, String(u"TestTableState"));
    EXPECT_EQ(loaded.GetSortColumn(), 0);
    ExpectState(loaded, {{120, 60, 33}, {1}, {Second, First}});
}

TEST(TableViewStateDpi, WidthsAreStoredAt96Dpi)
{
    WindowTests::DpiAwareProcess process;
    const std::vector<Native::Monitor> before = Native::GetMonitors();
    // A single monitor at 144 DPI gives a scale of 144 / 96 = 1.5, so the column made with width
    // 20 is 30 pixels wide.
    Native::SetMonitors({Native::Monitor{Native::Rect{0, 0, 1920, 1080}, Native::Rect{0, 0, 1920, 1040}, 144}});
    auto* host = new Core::Windows::Window();
    ASSERT_TRUE(host->Create(WindowHandle(), String(u"Table"), 0, 100, 100, 440, 330));
    PropertyTable* table = PropertyTable::Create(*host, nullptr);
    ASSERT_NE(table, nullptr);
    Core::Types::Collections::PtrArrayList<PropertyTableColumn> columns;
    columns.AddOwned(new PropertyTableColumn(String(u"Name"), 100));
    columns.AddOwned(new PropertyTableColumn(String(u"Count"), 20));
    table->SetColumns(columns, false);
    // The user drags the first column to 100 pixels at 144 DPI.
    Native::SendMessage(table->GetListView()->handle, LVM::SetColumnWidth, 0, 100);
    ASSERT_EQ(table->GetColumnWidth(0), 100);
    TableViewState state(*table);
    // 100 / 1.5 + 0.5, truncated; 30 / 1.5
    ExpectState(state, {{67, 20}, {}, {}});
    // The window goes first, then the monitors found at the start are put back for the tests that
    // follow.
    host->Destroy();
    Pump();
    Native::SetMonitors(before);
}

} // namespace
