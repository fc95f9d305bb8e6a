/*
 * Captures a property table's column widths, sort column and selected rows, and turns them into
 * bytes kept under a name in the UI settings and back. The constructor takes the state from a live
 * table, Save stores what Write produces, and Load passes the stored bytes to Read. Read checks
 * the stored column count against the widths already held, so the state must have one width per
 * column before Load is called. Write and Read have to agree on the order: version, column count,
 * then widths, sort entries and selection, each list led by its length in bytes.
 */
#include "UI/Support/TableViewState.h"

#include "Core/Windows/Controls/PropertyTable.h"
#include "Model/Base/Settings/UISettings.h"

#include <algorithm>
#include <vector>

namespace UI::Support
{

using Core::Types::String;
using Core::Types::Uuid;

namespace
{

// Little-endian fields read from a byte range that is never left.
class Cursor
{
public:
    // Null data counts as no bytes at all, whatever size says, so the first read fails without
    // touching the pointer.
    Cursor(const std::uint8_t* data, std::uint32_t size) : data(data), left(data != nullptr ? size : 0) {}

    bool ReadU32(std::uint32_t& value)
    {
        if (left < 4)
            return false;
        value = Get32(data);
        Skip(4);
        return true;
    }
    // The next count bytes, when they are all there.
    const std::uint8_t* Take(std::uint32_t count)
    {
        // Comparing the count with what is left, instead of adding it to the pointer, means a huge
        // stored length cannot overflow the check.
        if (count > left)
            return nullptr;
        const std::uint8_t* start = data;
        Skip(count);
        return start;
    }

    static std::uint32_t Get32(const std::uint8_t* bytes)
    {
        // Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more does
        // not run into the sign bit of an int.
        return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
               std::uint32_t(bytes[3]) << 24;
    }
    static std::uint16_t Get16(const std::uint8_t* bytes)
    {
        return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
    }

private:
    void Skip(std::uint32_t count)
    {
        data += count;
        left -= count;
    }

    const std::uint8_t* data;
    std::uint32_t left;
};

void Put32(Core::Types::Collections::ValBuffer<std::uint8_t>& out, std::uint32_t value)
{
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    out.Append(bytes, 4);
}

void Put16(Core::Types::Collections::ValBuffer<std::uint8_t>& out, std::uint16_t value)
{
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    out.Append(bytes, 2);
}

// The first three fields are numbers and go through the little-endian readers; the last eight
// bytes are copied in order. Needs 16 readable bytes, which ReadList ensures through its element
// size.
Uuid GetUuid(const std::uint8_t* bytes)
{
    Uuid identifier;
    identifier.Data1 = Cursor::Get32(bytes);
    identifier.Data2 = Cursor::Get16(bytes + 4);
    identifier.Data3 = Cursor::Get16(bytes + 6);
    std::copy(bytes + 8, bytes + 16, identifier.Data4);
    return identifier;
}

// Reads one list: its byte length, then as many whole elements as it holds. False when the length or the bytes
// are not all there; the list is replaced only when the length is not 0.
// A list that must hold an exact number of elements keeps its own when it holds another number.
template <typename T, typename Decode>
bool ReadList(Cursor& cursor, Core::Types::Collections::ValBuffer<T>& list, std::uint32_t elementSize, Decode decode,
              std::int64_t requiredCount = -1)
{
    std::uint32_t length = 0;
    if (!cursor.ReadU32(length))
        return false;
    const std::uint8_t* bytes = cursor.Take(length);
    if (bytes == nullptr)
        return false;
    // With three columns, a width list of 8 bytes holds two elements and is passed over. The
    // cursor has already moved past it, so the next list still starts at the right place.
    if (length == 0 || (requiredCount >= 0 && length / elementSize != requiredCount))
        return true;
    // Elements are collected aside and moved in at the end, so a failure halfway leaves the
    // caller's list as it was. A length of 10 with 4-byte elements gives two of them, and the last
    // two bytes are ignored.
    Core::Types::Collections::ValBuffer<T> read;
    for (std::uint32_t offset = 0; offset + elementSize <= length; offset += elementSize)
        if (!read.Add(decode(bytes + offset)))
            return false;
    list = std::move(read);
    return true;
}

} // namespace

TableViewState::TableViewState(const Core::Windows::Controls::PropertyTable& table)
{
    // Widths are stored for 96 DPI, so they fit a table shown at another scale: 150 pixels at 144
    // DPI become 100. Adding 0.5 rounds to the nearest whole number.
    const double scale = table.GetDpi() / 96.0;
    for (unsigned column = 0; column < table.GetColumnCount(); ++column)
    {
        const int width = std::max(0, table.GetColumnWidth(static_cast<int>(column)));
        widths.Add(static_cast<std::uint32_t>(width / scale + 0.5));
    }
    // Entries are column numbers plus one, which leaves the sign free to carry meaning even for
    // column 0; GetSortColumn undoes this.
    if (table.GetSortColumn() != -1)
        sortEntries.Add(table.GetSortColumn() + 1);
    std::vector<Core::Windows::Controls::PropertyTableRow*> rows;
    for (Core::Windows::Controls::PropertyTableRow* row : table.GetRows())
        rows.push_back(row);
    // Sorted by row index, so the stored selection does not depend on the order in which GetRows
    // delivers the rows.
    std::sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) { return a->index < b->index; });
    for (Core::Windows::Controls::PropertyTableRow* row : rows)
    {
        if (!table.IsRowSelected(row))
            continue;
        Uuid identifier;
        row->GetIdentifier(identifier);
        // A row without an identifier could not be found again later, so it is left out of the
        // selection.
        if (!identifier.IsNil())
            selection.Add(identifier);
    }
}

void TableViewState::Read(const std::uint8_t* data, std::uint32_t size)
{
    Cursor cursor(data, size);
    std::uint32_t version = 0, columns = 0;
    // Data of a higher version or with another column count is ignored as a whole, and the state
    // stays as it was. After this point the lists are taken one by one, so a failure in a later
    // list leaves the earlier ones replaced.
    if (!cursor.ReadU32(version) || version > Version || !cursor.ReadU32(columns) || columns != widths.Count())
        return;
    // The owner builds one column per width: a list of another length than the column count is not taken.
    if (!ReadList(
            cursor, widths, 4, [](const std::uint8_t* bytes) { return Cursor::Get32(bytes); }, columns))
        return;
    if (!ReadList(cursor, sortEntries, 4,
                  [](const std::uint8_t* bytes) { return static_cast<std::int32_t>(Cursor::Get32(bytes)); }))
        return;
    ReadList(cursor, selection, 16, GetUuid);
}

Core::Types::Collections::ValBuffer<std::uint8_t> TableViewState::Write() const
{
    Core::Types::Collections::ValBuffer<std::uint8_t> out;
    Put32(out, Version);
    Put32(out, widths.Count());
    // The count of widths appears twice, first as the number of columns and then as a byte length:
    // three columns write 3 and 12. With one sort entry and one selected row the whole comes to 52
    // bytes.
    Put32(out, widths.Count() * 4);
    for (std::uint32_t width : widths)
        Put32(out, width);
    Put32(out, sortEntries.Count() * 4);
    for (std::int32_t entry : sortEntries)
        Put32(out, static_cast<std::uint32_t>(entry));
    Put32(out, selection.Count() * 16);
    for (const Uuid& identifier : selection)
    {
        Put32(out, identifier.Data1);
        Put16(out, identifier.Data2);
        Put16(out, identifier.Data3);
        out.Append(identifier.Data4, 8);
    }
    return out;
}

void TableViewState::Load(const Model::Base::UISettings& settings, const String& name)
{
    Model::Base::UISettings::ByteBuffer bytes;
    // With nothing stored under the name, the state keeps what it already holds.
    if (!settings.GetValue(name, bytes))
        return;
    Read(bytes.Data(), bytes.Count());
}

void TableViewState::Save(Model::Base::UISettings& settings, const String& name) const
{
    const Core::Types::Collections::ValBuffer<std::uint8_t> bytes = Write();
    settings.SetValue(name, bytes.Data(), bytes.Count());
}

String TableViewState::GetSettingsName(const String& ownerName)
{
    return String(u"{0}TableState").Format(ownerName);
}

int TableViewState::GetSortColumn() const
{
    if (sortEntries.IsEmpty())
        return -1;
    // Widened to 64 bits so that even the lowest 32-bit value can be negated. An entry of 3 or -3
    // means column 2, while 0 comes out as -1, the same answer as for no sorting.
    const std::int64_t entry = sortEntries[0];
    const std::int64_t column = (entry < 0 ? -entry : entry) - 1;
    // A stored entry may name a column the table does not have, which also counts as unsorted. The
    // width count is cast to a signed type so that a column of -1 compares as negative.
    return column < std::int64_t(widths.Count()) ? static_cast<int>(column) : -1;
}

} // namespace UI::Support
