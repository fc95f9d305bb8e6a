/*
 * Builds a tree of named nodes in memory and flattens it depth first into bytes. The typed methods
 * turn their value into bytes and pass through Data to Child, so a node keeps only a name and raw
 * bytes, and nothing in the output tells which method made it. Child and Adopt step down to the
 * new node, while the typed methods stay on the current one.
 */
#include "testfiles/BlockTreeWriter.h"

#include <utility>

namespace TestFiles
{

TreeNode::TreeNode(std::string name, Bytes data) : name(std::move(name)), data(std::move(data)) {}

TreeNode& TreeNode::Child(std::string childName, Bytes childData)
{
    // Each child has its own allocation, so a reference returned earlier stays valid when more
    // siblings make the vector grow.
    children.push_back(std::make_unique<TreeNode>(std::move(childName), std::move(childData)));
    return *children.back();
}

TreeNode& TreeNode::Adopt(TreeNode child)
{
    children.push_back(std::make_unique<TreeNode>(std::move(child)));
    return *children.back();
}

TreeNode& TreeNode::Data(std::string childName, Bytes childData)
{
    // The reference to the new child is dropped on purpose: returning it would make the next
    // chained call nest one level deeper.
    Child(std::move(childName), std::move(childData));
    return *this;
}

TreeNode& TreeNode::Int(std::string childName, std::int32_t value)
{
    return Data(std::move(childName), ByteWriter().I32(value).Data());
}

TreeNode& TreeNode::Dword(std::string childName, std::uint32_t value)
{
    return Data(std::move(childName), ByteWriter().U32(value).Data());
}

TreeNode& TreeNode::UInt16(std::string childName, std::uint16_t value)
{
    return Data(std::move(childName), ByteWriter().U16(value).Data());
}

TreeNode& TreeNode::Bool(std::string childName, bool value)
{
    return Data(std::move(childName), ByteWriter().U8(value ? 1 : 0).Data());
}

TreeNode& TreeNode::Float(std::string childName, float value)
{
    return Data(std::move(childName), ByteWriter().F32(value).Data());
}

TreeNode& TreeNode::Floats(std::string childName, const std::vector<float>& values)
{
    ByteWriter out;
    for (float value : values)
    {
        out.F32(value);
    }
    return Data(std::move(childName), out.Data());
}

TreeNode& TreeNode::Color(std::string childName, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                          std::uint8_t alpha)
{
    return Data(std::move(childName), Bytes{red, green, blue, alpha});
}

TreeNode& TreeNode::Guid(std::string childName, std::string_view text)
{
    return Data(std::move(childName), GuidBytes(text));
}

TreeNode& TreeNode::String(std::string childName, std::string_view utf8)
{
    return Data(std::move(childName), ByteWriter().WideString(utf8).Data());
}

Bytes TreeNode::Serialise() const
{
    ByteWriter out;
    SerialiseTo(out);
    return out.Data();
}

// Appends to the caller's writer, so the whole subtree shares one buffer. A leaf "P" with 4 data
// bytes takes 2 + 4 + 4 + 4 = 14 bytes, its child count of 0 included.
void TreeNode::SerialiseTo(ByteWriter& out) const
{
    out.CString(name);
    out.U32(static_cast<std::uint32_t>(data.size()));
    out.Raw(data);
    out.U32(static_cast<std::uint32_t>(children.size()));
    for (const auto& child : children)
    {
        child->SerialiseTo(out);
    }
}

} // namespace TestFiles
