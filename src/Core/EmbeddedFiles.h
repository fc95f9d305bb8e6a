#pragma once
// The program's own files (images, models, shaders, texts), carried inside the program in a table of records
// that the build generates from the resource folder. Records are found by exact, case-sensitive name: a relative
// path with '/' separators such as "Texts/English.k4l".

#include "Core/Types/String.h"

#include <cstdint>

namespace Core
{

class EmbeddedFiles
{
public:
    // One file: its name (NUL-terminated 8-bit text), byte count and bytes. A table is an array of records that
    // ends with a record whose name is null; names are unique.
    struct Record
    {
        const char* name;
        std::uint64_t size;
        const void* data;
    };

    // The table built into the program from the resource folder.
    static const Record* GetBuiltInTable() noexcept;

    // Makes table the one that Find searches (null: none). The application sets the built-in table at start;
    // tests may set tables of their own. Set it before other threads search.
    static void SetTable(const Record* table) noexcept;
    static const Record* GetTable() noexcept;

    // The first record whose name equals name byte for byte; null for a null name, without a table or when no
    // record has the name.
    static const Record* Find(const char* name) noexcept;
    // The same after turning the name into 7-bit text (every unit from 128 up becomes a blank).
    static const Record* Find(const Types::String& name);
};

} // namespace Core
