#pragma once

// An embedded file table made for one test: empty or a copy of the program's own, with files removed, replaced
// or added. While it lives it is the table that Core::EmbeddedFiles searches; the table searched before comes
// back when it goes.

#include "Core/EmbeddedFiles.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace TestSupport
{

class EmbeddedTable
{
public:
    // withBuiltIn: start from the program's own files.
    explicit EmbeddedTable(bool withBuiltIn) : previous(Core::EmbeddedFiles::GetTable())
    {
        if (withBuiltIn)
            for (const Core::EmbeddedFiles::Record* r = Core::EmbeddedFiles::GetBuiltInTable(); r->name; ++r)
            {
                const auto* bytes = static_cast<const std::uint8_t*>(r->data);
                Put(r->name, std::vector<std::uint8_t>(bytes, bytes + r->size));
            }
        Install();
    }
    ~EmbeddedTable() { Core::EmbeddedFiles::SetTable(previous); }
    EmbeddedTable(const EmbeddedTable&) = delete;
    EmbeddedTable& operator=(const EmbeddedTable&) = delete;

    // Adds the file, or replaces the bytes of the file of that name.
    EmbeddedTable& Put(const std::string& name, std::vector<std::uint8_t> bytes)
    {
        files[name] = std::move(bytes);
        Install();
        return *this;
    }
    EmbeddedTable& Remove(const std::string& name)
    {
        files.erase(name);
        Install();
        return *this;
    }
    // The bytes of a file in the table (empty when there is none).
    std::vector<std::uint8_t> Bytes(const std::string& name) const
    {
        const auto found = files.find(name);
        return found == files.end() ? std::vector<std::uint8_t>() : found->second;
    }

private:
    void Install()
    {
        records.clear();
        for (const auto& [name, bytes] : files)
            records.push_back({name.c_str(), bytes.size(), bytes.data()});
        records.push_back({nullptr, 0, nullptr});
        Core::EmbeddedFiles::SetTable(records.data());
    }

    const Core::EmbeddedFiles::Record* previous;
    std::map<std::string, std::vector<std::uint8_t>> files;
    std::vector<Core::EmbeddedFiles::Record> records;
};

} // namespace TestSupport
