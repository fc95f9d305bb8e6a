// blocktree-dump: prints a block tree with the names, sizes and values of its nodes, each value in hexadecimal and
// read as the types it most likely holds (integer, float, vector, matrix, identifier, UTF-16 text). On broken data
// it says at which byte and in which node the tree broke and exits with 1; data that is no tree at all (a zlib
// stream, the stream after a project's root) is told apart from a broken tree. Names are printed with their
// control characters escaped.
//
//   blocktree-dump [--inflate] [--offset N] FILE
//
// Project files start with their own u32 size before the tree; that prefix is recognised and skipped. --offset
// starts reading at byte N; --inflate reads the bytes from there on as a zlib stream first.

#include "Core/IO/BlockTree.h"
#include "Core/IO/Buffer.h"
#include "Core/IO/File.h"
#include "Core/IO/InflateStreamReader.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "support/CommandLine.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Core::IO::BlockTree;
using Core::IO::MemoryStreamReader;
using Core::Types::String;
using ToolSupport::PrintableText;

constexpr char Usage[] =
    "usage: blocktree-dump [--inflate] [--offset N] FILE\n"
    "Prints the block tree in FILE: each node's name, size and value, read as the types it most likely holds.\n"
    "On broken data it says at which byte and in which node the tree broke, and exits with 1. A project file's\n"
    "leading size is skipped.\n"
    "  --offset N   start at byte N of the file\n"
    "  --inflate    read the data from there on as a zlib stream first\n"
    "  -h, --help   print this text\n";

constexpr std::uint32_t HexShown = 32;

// Only the first HexShown bytes are written out; a longer value ends in " ..." so that the cut is
// visible.
std::string Hex(const std::uint8_t* data, std::uint32_t size)
{
    std::string out;
    // Room for the longest piece: a space, two hexadecimal digits and the closing NUL.
    char digits[4];
    std::uint32_t shown = size < HexShown ? size : HexShown;
    for (std::uint32_t i = 0; i < shown; ++i)
    {
        std::snprintf(digits, sizeof digits, i == 0 ? "%02X" : " %02X", data[i]);
        out += digits;
    }
    if (shown < size)
    {
        out += " ...";
    }
    return out;
}

// The index counts floats, not bytes. Copying with memcpy avoids a misaligned read, as a node's
// value may start at any address.
float FloatAt(const std::uint8_t* data, std::uint32_t index)
{
    float value;
    std::memcpy(&value, data + 4 * index, 4);
    return value;
}

// A float that a stored value plausibly is: 0, or a normal number of moderate size.
bool Plausible(float value)
{
    float magnitude = std::fabs(value);
    return value == 0.0f || (std::isnormal(value) && magnitude >= 1e-6f && magnitude <= 1e9f);
}

// Lists count floats separated by commas. With require set, a single implausible value rejects the
// whole list, and the empty result tells the caller that the bytes are probably not floats.
std::string Floats(const std::uint8_t* data, std::uint32_t count, bool require)
{
    std::string out;
    char text[32];
    for (std::uint32_t i = 0; i < count; ++i)
    {
        float value = FloatAt(data, i);
        if (require && !Plausible(value))
        {
            return {};
        }
        std::snprintf(text, sizeof text, i == 0 ? "%g" : ", %g", static_cast<double>(value));
        out += text;
    }
    return out;
}

// UTF-16 text with its 0 unit, when every unit before it is a printable character.
std::string Text(const std::uint8_t* data, std::uint32_t size)
{
    // The size must be whole 16-bit units with a 0 unit last, so the shortest text is two zero
    // bytes. That gives a pair of quotes, not an empty string, and so still counts as text.
    if (size < 2 || size % 2 != 0 || data[size - 1] != 0 || data[size - 2] != 0)
    {
        return {};
    }
    std::uint32_t units = size / 2 - 1;
    for (std::uint32_t i = 0; i < units; ++i)
    {
        unsigned unit = data[2 * i] | data[2 * i + 1] << 8;
        // Refuses control characters, a 0 unit before the end and surrogates, so text with
        // characters beyond U+FFFF is not recognised as text.
        if (unit < 0x20 || (unit >= 0x7F && unit < 0xA0) || (unit >= 0xD800 && unit < 0xE000) || unit == 0xFFFF)
        {
            return {};
        }
    }
    // The extra unit stays 0 and ends the string, since only the units before the terminator are
    // copied in.
    std::vector<char16_t> copy(units + 1, 0);
    std::memcpy(copy.data(), data, units * 2);
    return "\"" + String(copy.data()).ToUtf8String() + "\"";
}

// Collects every reading that fits the size and joins them with " | ". On a little-endian machine
// the bytes 00 00 80 3F give "int 1065353216 | float 1". A size without a case of its own can
// still be text; otherwise the result is empty and Print leaves the reading out.
std::string Likely(const std::uint8_t* data, std::uint32_t size)
{
    std::vector<std::string> guesses;
    if (std::string text = Text(data, size); !text.empty())
    {
        guesses.push_back("text " + text);
    }
    char line[96];
    switch (size)
    {
    case 1:
        std::snprintf(line, sizeof line, "byte %u%s", data[0], data[0] <= 1 ? (data[0] ? " (true)" : " (false)") : "");
        guesses.push_back(line);
        break;
    case 2:
        std::snprintf(line, sizeof line, "u16 %u", static_cast<unsigned>(data[0] | data[1] << 8));
        guesses.push_back(line);
        break;
    case 4: {
        std::int32_t value;
        std::memcpy(&value, data, 4);
        std::snprintf(line, sizeof line, "int %d", value);
        guesses.push_back(line);
        // A zero is already shown as an int. Small integers such as 5 would be denormal floats,
        // which Plausible refuses, so they get no float reading either.
        if (std::string f = Floats(data, 1, true); !f.empty() && value != 0)
        {
            guesses.push_back("float " + f);
        }
        break;
    }
    case 8:
    case 12:
        if (std::string f = Floats(data, size / 4, true); !f.empty())
        {
            guesses.push_back((size == 8 ? "vector2 " : "vector3 ") + f);
        }
        break;
    case 16: {
        // The bytes are printed in stored order, with no swapping in the first groups. Nothing
        // tests whether they look like an identifier, so all 16-byte values get this reading.
        std::snprintf(line, sizeof line, "guid %02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                      data[0], data[1], data[2], data[3], data[4], data[5], data[6], data[7], data[8], data[9],
                      data[10], data[11], data[12], data[13], data[14], data[15]);
        guesses.push_back(line);
        break;
    }
    case 64:
        if (std::string f = Floats(data, 16, true); !f.empty())
        {
            guesses.push_back("matrix " + f);
        }
        break;
    default:
        break;
    }
    std::string out;
    for (const std::string& guess : guesses)
    {
        out += out.empty() ? guess : " | " + guess;
    }
    return out;
}

// Prints the node on one line, then its children by recursion, two spaces further in for each
// level. A node without data shows only its name, size and child count.
void Print(const BlockTree& node, int depth)
{
    std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    std::printf("%s%s  [%u bytes", indent.c_str(), PrintableText(node.GetName().ToUtf8String()).c_str(),
                node.GetSize());
    if (node.GetChildCount() != 0)
    {
        std::printf(", %u %s", node.GetChildCount(), node.GetChildCount() == 1 ? "child" : "children");
    }
    std::printf("]");
    if (node.GetSize() != 0)
    {
        std::printf("  %s", Hex(node.GetData(), node.GetSize()).c_str());
        std::string likely = Likely(node.GetData(), node.GetSize());
        if (!likely.empty())
        {
            std::printf("  = %s", likely.c_str());
        }
    }
    std::printf("\n");
    for (const BlockTree* child : node.GetChildren())
    {
        Print(*child, depth + 1);
    }
}

// Walks the serialised form field by field to find where broken data stops being a tree. The reader itself only
// says that it is broken; this tells where.
struct Locator
{
    MemoryStreamReader& reader;
    // Names from the root down to the node being read. A finished node is taken off again, while a
    // failure leaves the list as it is, so that it names the place of the break.
    std::vector<std::string> path;
    std::string problem;
    // Counted from the start of the reader's data, not from the start of the file.
    std::uint32_t at = 0;

    // Records the break and returns false, so that a caller can report and leave in one statement.
    bool Fail(std::uint32_t offset, const std::string& what)
    {
        at = offset;
        problem = what;
        return false;
    }

    // Reads count sibling nodes, each stored as a name with its NUL, a u32 data size, the data, a
    // u32 child count and then the children. The position is noted before each field, so a failure
    // points at the start of the bad field and not at where reading stopped.
    bool Nodes(std::uint32_t count, std::uint32_t depth)
    {
        for (std::uint32_t i = 0; i < count; ++i)
        {
            if (depth > BlockTree::MaxDepth)
            {
                return Fail(reader.GetPosition(),
                            "nesting deeper than " + std::to_string(BlockTree::MaxDepth) + " levels");
            }
            std::uint32_t start = reader.GetPosition();
            String name = reader.ReadLatin1CString();
            if (reader.HasFailed())
            {
                // The name is not on the path yet, so the path ends at the parent and the message
                // gives the child's number instead.
                return Fail(start, "a node name runs to the end of the data without its NUL byte" +
                                       std::string(i == 0 ? ""
                                                          : " (child " + std::to_string(i + 1) + " of " +
                                                                std::to_string(count) + ")"));
            }
            path.push_back(PrintableText(name.ToUtf8String()));
            std::uint32_t sizeAt = reader.GetPosition();
            std::uint32_t size = reader.ReadUInt32();
            if (reader.HasFailed())
            {
                return Fail(sizeAt, "the data size is cut short");
            }
            // Comparing with the remaining bytes first lets a wrong size be reported as such, at
            // the size field, before the data is passed over.
            if (size > reader.GetRemaining())
            {
                return Fail(sizeAt, "data size " + std::to_string(size) + " but only " +
                                        std::to_string(reader.GetRemaining()) + " bytes are left");
            }
            reader.ReadExactly(nullptr, size);
            std::uint32_t countAt = reader.GetPosition();
            std::uint32_t children = reader.ReadUInt32();
            if (reader.HasFailed())
            {
                return Fail(countAt, "the child count is cut short");
            }
            // A node takes at least 9 bytes: the NUL of an empty name, 4 for the size and 4 for
            // the child count. With 20 bytes left, a count of 3 is refused at once, since 20 / 9
            // is 2.
            if (children > reader.GetRemaining() / 9)
            {
                return Fail(countAt, "child count " + std::to_string(children) + " but the " +
                                         std::to_string(reader.GetRemaining()) +
                                         " bytes left cannot hold that many nodes");
            }
            if (!Nodes(children, depth + 1))
            {
                return false;
            }
            path.pop_back();
        }
        return true;
    }
};

// Fills bytes with the whole file. An empty file counts as read and leaves bytes empty; false
// means that opening, asking the size or reading failed.
bool ReadFile(const char* path, std::vector<std::uint8_t>& bytes)
{
    Core::IO::File file(String::FromUtf8(path));
    std::uint32_t size = 0;
    if (!file.OpenForReading() || !file.GetOpenFileSize(size))
    {
        return false;
    }
    bytes.resize(size);
    bool read = size == 0 || file.Read(bytes.data(), size);
    file.Close();
    return read;
}

// Whether the data is a zlib stream: a zlib header (RFC 1950: deflate, its check bits right) after which the
// data inflates.
bool IsZlib(std::vector<std::uint8_t>& data)
{
    // For the common header 78 9C the low four bits are 8, the high four 7, and 0x789C is 30876 =
    // 31 * 996, so it passes.
    if (data.size() < 2 || (data[0] & 0x0F) != 8 || (data[0] >> 4) > 7 || (data[0] * 256 + data[1]) % 31 != 0)
        return false;
    MemoryStreamReader source(data.data(), static_cast<std::uint32_t>(data.size()));
    Core::IO::InflateStreamReader reader(&source);
    std::uint8_t first[256];
    // Two bytes can match by chance, so some data must really inflate as well; up to 256 bytes are
    // asked for. A stream that inflates to nothing is not recognised.
    return reader.Read(first, sizeof first) != 0 && !reader.HasFailed();
}

} // namespace

int main(int argc, char** argv)
{
    const ToolSupport::CommandLine line(argc, argv, Usage, {{"--inflate"}, {"--offset", true}}, 1, 1);
    if (line.Ends())
        return line.GetExitCode();
    const bool inflate = line.Has("--inflate");
    // -1 means that no offset was given. An explicit --offset 0 therefore differs from the
    // default: it turns off the search for a size prefix.
    long offset = -1;
    if (const std::string* value = line.GetValue("--offset"))
    {
        char* end = nullptr;
        // Base 0 also accepts 0x40 for 64, and reads a leading 0 as octal, so 010 is 8.
        offset = std::strtol(value->c_str(), &end, 0);
        if (value->empty() || *end != 0 || offset < 0)
            return line.Refuse("--offset takes a number of bytes, not " + *value);
    }
    // The escaped path is for messages only; the file is opened with the argument as given.
    const std::string shownPath = PrintableText(line.GetArguments()[0]);
    const char* const path = shownPath.c_str();
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(line.GetArguments()[0].c_str(), bytes))
    {
        std::fprintf(stderr, "blocktree-dump: cannot read %s\n", path);
        // Exit code 2 stands for input that could not be read or an offset past its end, 1 for
        // broken data.
        return 2;
    }
    if (offset < 0)
    {
        // A project file begins with its own size.
        offset = 0;
        // The prefix counts its own four bytes: a file of 300 bytes starts with 2C 01 00 00. The
        // top byte is widened to unsigned before the shift so that a value of 0x80 or more does
        // not run into the sign bit.
        if (bytes.size() >= 4 &&
            (bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24) == bytes.size())
        {
            std::printf("(file size prefix %zu skipped)\n", bytes.size());
            offset = 4;
        }
    }
    if (static_cast<std::size_t>(offset) > bytes.size())
    {
        std::fprintf(stderr, "blocktree-dump: offset %ld is beyond the %zu bytes of %s\n", offset, bytes.size(), path);
        return 2;
    }
    std::vector<std::uint8_t> tree(bytes.begin() + offset, bytes.end());
    if (inflate)
    {
        MemoryStreamReader source(tree.data(), static_cast<std::uint32_t>(tree.size()));
        Core::IO::InflateStreamReader reader(&source);
        Core::IO::Buffer out;
        Core::IO::MemoryStreamWriter writer(&out);
        std::vector<std::uint8_t> piece(1 << 16);
        while (std::uint32_t got = reader.Read(piece.data(), static_cast<std::uint32_t>(piece.size())))
        {
            writer.Write(piece.data(), got);
        }
        // A read of 0 bytes ends the loop whether the stream finished or broke, so only HasEnded
        // tells the two apart.
        if (!reader.HasEnded() || writer.HasFailed())
        {
            std::fprintf(stderr, "blocktree-dump: the zlib stream at byte %ld is broken after %u bytes\n", offset,
                         reader.GetPosition());
            return 1;
        }
        tree.assign(out.GetData(), out.GetData() + out.GetSize());
        std::printf("(%zu bytes inflated)\n", tree.size());
    }

    MemoryStreamReader reader(tree.data(), static_cast<std::uint32_t>(tree.size()));
    std::unique_ptr<BlockTree> root(BlockTree::Read(nullptr, 1, reader));
    if (root == nullptr)
    {
        // The first reader has already moved on, so the search for the break starts over with a
        // fresh one on the same bytes.
        MemoryStreamReader again(tree.data(), static_cast<std::uint32_t>(tree.size()));
        Locator locator{again, {}, {}, 0};
        locator.Nodes(1, 1);
        std::string where;
        for (const std::string& name : locator.path)
        {
            where += where.empty() ? name : "/" + name;
        }
        // A zlib stream, or data broken inside the root's own fields: there is no tree here at all, so say what
        // the data is instead.
        const bool noTree = locator.path.size() <= 1;
        // Asked only once reading a tree has failed, so data that does parse as a tree is never
        // taken for zlib.
        if (!inflate && IsZlib(tree))
        {
            std::fprintf(stderr,
                         "blocktree-dump: the data at byte %ld is a zlib stream, not a block tree: try --inflate (the "
                         "body of a project's stream is read by project-info)\n",
                         offset);
            return 1;
        }
        // The walk may find no fault even though the tree was refused; problem is then empty and
        // the general wording is used.
        std::fprintf(stderr, "blocktree-dump: broken at byte %lu%s%s: %s%s\n",
                     static_cast<unsigned long>(locator.at + offset), where.empty() ? "" : " in ", where.c_str(),
                     locator.problem.empty() ? "not a block tree" : locator.problem.c_str(),
                     noTree ? " (no block tree here; a project's stream after its root is read by project-info)" : "");
        return 1;
    }
    Print(*root, 0);
    // Bytes after the root are reported but are not an error, so the exit code stays 0.
    if (reader.GetRemaining() != 0)
    {
        std::printf("(%u bytes follow the tree%s)\n", reader.GetRemaining(),
                    root->GetName() == String(u"Project") ? ": the project's stream, which project-info reads" : "");
    }
    return 0;
}
