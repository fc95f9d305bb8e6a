/*
 * Checks lookup by name in a table of embedded files that ends with a record whose name is null.
 * The table being searched is set through a static call, so the tests share it and run on a
 * fixture that puts the previous one back. The first tests search a small hand-made table. The
 * last one compares the built-in table with the resource folder on disk, inflating shader sources
 * first.
 */
#include "Core/EmbeddedFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <zlib.h>

namespace
{
using Core::EmbeddedFiles;
using Core::Types::String;

// Restores the table that was searched before the test.
class EmbeddedTable : public testing::Test
{
protected:
    void TearDown() override { EmbeddedFiles::SetTable(previous); }
    // Read while the fixture is constructed, before a test body can call SetTable.
    const EmbeddedFiles::Record* previous = EmbeddedFiles::GetTable();
};

// Lookups are checked by the addresses of these arrays, not by their text.
const char first[] = "first";
const char second[] = "second";
const char blank[] = "blank";
// The sizes leave out the terminating zero, as 5 for "first".
const EmbeddedFiles::Record small[] = {
    {"Texts/English.k4l", 5, first}, {"Images/Quorvex.png", 6, second},
    {"Images/A B.png", 5, blank},    {"Texts/English.k4l", 6, second},     // a later duplicate is never found
    {nullptr, 0, nullptr},           {"Models/AfterTheEnd.obj", 5, first}, // beyond the end marker
};

TEST_F(EmbeddedTable, FindsExactNamesOnly)
{
    EmbeddedFiles::SetTable(small);
    struct Case
    {
        const char* name;
        const void* expected;
    };
    const Case cases[] = {
        {"Texts/English.k4l", first},        {"Images/Quorvex.png", second},
        {"Images/A B.png", blank},           {"texts/english.k4l", nullptr},
        {"TEXTS/ENGLISH.K4L", nullptr},      {"Texts/English", nullptr},
        {"Texts/English.k4l ", nullptr},     {"/Texts/English.k4l", nullptr},
        {"Texts\\English.k4l", nullptr},     {"", nullptr},
        {"Models/AfterTheEnd.obj", nullptr},
    };
    for (const Case& c : cases)
    {
        const EmbeddedFiles::Record* record = EmbeddedFiles::Find(c.name);
        EXPECT_EQ(record != nullptr ? record->data : nullptr, c.expected) << c.name;
        // Both overloads must return the very same record, or both null.
        EXPECT_EQ(EmbeddedFiles::Find(String::FromUtf8(c.name)), record) << c.name;
    }
    EXPECT_EQ(EmbeddedFiles::Find(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(EmbeddedFiles::Find(String()), nullptr);
}

TEST_F(EmbeddedTable, NonAsciiCharactersCompareAsBlanks)
{
    EmbeddedFiles::SetTable(small);
    const EmbeddedFiles::Record* record = EmbeddedFiles::Find(String(u"Images/A\u00e9B.png"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->data, blank);
    // Here the blank falls where the table has an 'i', so the names differ.
    EXPECT_EQ(EmbeddedFiles::Find(String(u"Texts/Engl\u00efsh.k4l")), nullptr);
}

TEST_F(EmbeddedTable, NothingIsFoundWithoutATable)
{
    EmbeddedFiles::SetTable(nullptr);
    EXPECT_EQ(EmbeddedFiles::Find("Texts/English.k4l"), nullptr);
    EXPECT_EQ(EmbeddedFiles::Find(String(u"Texts/English.k4l")), nullptr);
    const EmbeddedFiles::Record empty[] = {{nullptr, 0, nullptr}};
    EmbeddedFiles::SetTable(empty);
    EXPECT_EQ(EmbeddedFiles::Find("Texts/English.k4l"), nullptr);
}

// A shader source as the table carries it: one zlib stream of the source's byte count (32-bit little-endian) and
// the source. Inflated here with zlib itself.
std::string UnpackedShader(const EmbeddedFiles::Record& record)
{
    // Room for 1 MiB; a larger source makes uncompress fail.
    std::string out(1u << 20, '\0');
    // Holds the capacity going in and the number of bytes produced coming out.
    uLongf size = uLongf(out.size());
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, static_cast<const Bytef*>(record.data),
                   uLong(record.size)) != Z_OK ||
        size < 4)
        return "(not a packed shader)";
    out.resize(size);
    const auto* bytes = reinterpret_cast<const unsigned char*>(out.data());
    // The top byte is widened first, because shifting an int left by 24 could reach the sign bit.
    const std::uint32_t length = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t(bytes[3]) << 24;
    if (length != size - 4)
        return "(wrong byte count)";
    return out.substr(4);
}

bool IsShaderSource(const std::string& name)
{
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The size check keeps size() - 5 from wrapping.
    return name.rfind("Gx/Shaders/", 0) == 0 && name.size() > 5 && name.compare(name.size() - 5, 5, ".glsl") == 0;
}

// The built-in table holds every file of the resource folder, named by its relative path with '/', with the
// same bytes (shader sources packed), and nothing else.
TEST_F(EmbeddedTable, BuiltInTableIsTheResourceFolder)
{
    const std::filesystem::path folder = std::filesystem::path(SHOWDECK_SOURCE_DIR) / "resources";
    std::map<std::string, std::string> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder))
    {
        if (!item.is_regular_file())
            continue;
        std::ifstream in(item.path(), std::ios::binary);
        // The generic form uses '/' on every platform, as the table's names do.
        files[item.path().lexically_relative(folder).generic_string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_TRUE(files.count("Texts/English.k4l"));

    EmbeddedFiles::SetTable(EmbeddedFiles::GetBuiltInTable());
    std::size_t count = 0, shaders = 0;
    for (const EmbeddedFiles::Record* record = EmbeddedFiles::GetBuiltInTable(); record->name != nullptr; ++record)
    {
        ++count;
        auto file = files.find(record->name);
        ASSERT_NE(file, files.end()) << record->name;
        if (IsShaderSource(record->name))
        {
            ++shaders;
            EXPECT_EQ(UnpackedShader(*record), file->second) << record->name;
            EXPECT_EQ(EmbeddedFiles::Find(record->name), record);
            continue;
        }
        // Must stop the test on a mismatch, since memcmp below reads the file's byte count from
        // the record.
        ASSERT_EQ(record->size, file->second.size()) << record->name;
        EXPECT_EQ(std::memcmp(record->data, file->second.data(), file->second.size()), 0) << record->name;
        EXPECT_EQ(EmbeddedFiles::Find(record->name), record);
    }
    // Each record matched a file, and Find returned that same record, which a repeated name would
    // not. Equal counts therefore mean that no file is absent from the table.
    EXPECT_EQ(count, files.size());
    // Without a shader the unpacking branch would never have run.
    EXPECT_GT(shaders, 0u);
    EXPECT_EQ(EmbeddedFiles::Find("texts/English.k4l"), nullptr);
}

} // namespace
