#pragma once

#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"

#include <cstdint>

namespace Core::Windows::Controls
{
class PropertyTable;
}
namespace Model::Base
{
class UISettings;
}

namespace UI::Support
{

// What a property table looked like when its owner closed: column widths (at 96 DPI), the sort column and the
// identities of the selected rows. It is kept in the project's UI settings as a value of its own, so that the table
// comes back as the user left it.
//
// The owner makes the record with its defaults (one width per column, and a sort entry when it sorts by default),
// loads it, builds its columns from the widths, sorts by the first sort entry (or switches sorting off without
// one), fills its rows and selects the listed identities; when it closes it takes the record from its table and
// saves it.
//
// Stored form, little-endian: u32 version (1; 0 is read alike), u32 column count N, then three lists, each a u32
// byte length followed by its bytes: N u32 widths, at most one i32 sort entry (sort column + 1), and the selected
// identities, 16 bytes each in the memory layout of a Windows GUID (Data1 and Data2, Data3 little-endian, then
// Data4), which is not the big-endian order of block trees.
class TableViewState
{
public:
    static constexpr std::uint32_t Version = 1;

    TableViewState() = default;
    // The state of a live table: each column's width divided by the table's DPI scale and rounded, its sort column
    // + 1 unless it is unsorted, and the (not nil) identities of its selected rows in row order.
    explicit TableViewState(const Core::Windows::Controls::PropertyTable& table);

    // Replaces lists by those stored under the name when the value is usable; what cannot be read keeps the
    // record's own lists (the owner's defaults) and is not reported. A value of a later version, or one taken from
    // a table with another number of columns than the record holds widths, is ignored as a whole. A list of byte
    // length 0 keeps the default; a list whose bytes are not all there keeps it and every list after it. Widths are
    // taken only as many as there are columns.
    void Load(const Model::Base::UISettings& settings, const Core::Types::String& name);
    // Stores the record under the name, replacing what was there; a failure is not reported.
    void Save(Model::Base::UISettings& settings, const Core::Types::String& name) const;

    // The same on bare bytes.
    void Read(const std::uint8_t* data, std::uint32_t size);
    Core::Types::Collections::ValBuffer<std::uint8_t> Write() const;

    // The name of an owner's state: "{0}TableState" with the owner's settings name.
    static Core::Types::String GetSettingsName(const Core::Types::String& ownerName);
    // The column the first sort entry names (|entry| - 1); -1 without an entry or when it names no column of the
    // widths.
    int GetSortColumn() const;

    Core::Types::Collections::ValBuffer<std::uint32_t> widths;
    Core::Types::Collections::ValBuffer<std::int32_t> sortEntries;
    Core::Types::Collections::ValBuffer<Core::Types::Uuid> selection;
};

} // namespace UI::Support
