#pragma once

// Builds block trees for test files and writes them in their serialised form: per node the 8-bit name with a NUL,
// a u32 data size, the data, a u32 child count and the children, all integers little-endian.

#include "testfiles/Bytes.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace TestFiles
{

class TreeNode
{
public:
    explicit TreeNode(std::string name, Bytes data = {});

    // Appends a child and returns it, for building deeper levels.
    TreeNode& Child(std::string name, Bytes data = {});
    // Appends a whole element built elsewhere and returns it.
    TreeNode& Adopt(TreeNode child);

    // Typed value children; each appends one child and returns this node, so calls chain.
    TreeNode& Data(std::string name, Bytes data);
    TreeNode& Int(std::string name, std::int32_t value);
    TreeNode& Dword(std::string name, std::uint32_t value);
    TreeNode& UInt16(std::string name, std::uint16_t value);
    TreeNode& Bool(std::string name, bool value);
    TreeNode& Float(std::string name, float value);
    TreeNode& Floats(std::string name, const std::vector<float>& values);
    // Stored red, green, blue, alpha.
    TreeNode& Color(std::string name, std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha);
    // The identifier text in canonical byte order.
    TreeNode& Guid(std::string name, std::string_view text);
    // UTF-16LE units of the UTF-8 text and a 0 unit.
    TreeNode& String(std::string name, std::string_view utf8);

    const std::string& Name() const { return name; }
    const Bytes& Value() const { return data; }
    std::size_t ChildCount() const { return children.size(); }

    // The node and its subtree in serialised form.
    Bytes Serialise() const;
    void SerialiseTo(ByteWriter& out) const;

private:
    std::string name;
    Bytes data;
    std::vector<std::unique_ptr<TreeNode>> children;
};

} // namespace TestFiles
