// Feeds arbitrary bytes to the block-tree parser, plain and through the zlib reader, and walks what it accepts
// with every typed getter. Broken input must give null or a failed context, never a crash or a leak.

#include "Core/IO/BlockTree.h"
#include "Core/IO/Buffer.h"
#include "Core/IO/InflateStreamReader.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::Types::String;

void Walk(const BlockTree& node, StreamingContext& context, int depth)
{
    const String& name = node.GetName();
    std::uint32_t dword = 0;
    bool flag = false;
    std::uint16_t shortValue = 0;
    float floats[16];
    String text;
    Core::Types::Uuid id;
    Core::Types::Color colour;
    Core::IO::Buffer buffer;
    if (const BlockTree* parent = node.GetParent())
    {
        parent->GetDword(context, name, dword);
        parent->GetBoolFromDword(context, name, flag);
        parent->GetBool(context, name, flag);
        parent->GetUInt16(context, name, shortValue);
        parent->GetVector2f(context, name, floats);
        parent->GetVector3f(context, name, floats);
        parent->GetMatrix4f(context, name, floats);
        parent->GetString(context, name, text);
        parent->GetGuid(context, name, id);
        parent->GetColor(context, name, colour);
        parent->GetObject(context, name, buffer);
    }
    for (const BlockTree* child : node.GetChildren())
    {
        Walk(*child, context, depth + 1);
    }
}

void ParseAndWalk(Core::IO::StreamReader& reader)
{
    std::unique_ptr<BlockTree> root(BlockTree::Read(nullptr, 1, reader));
    if (root == nullptr)
    {
        return;
    }
    StreamingContext context;
    Walk(*root, context, 1);
    // What was accepted can be written again.
    Core::IO::Buffer out;
    Core::IO::MemoryStreamWriter writer(&out);
    root->Write(writer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1u << 20)
    {
        return 0;
    }
    Core::IO::MemoryStreamReader plain(data, static_cast<std::uint32_t>(size));
    ParseAndWalk(plain);
    Core::IO::MemoryStreamReader source(data, static_cast<std::uint32_t>(size));
    Core::IO::InflateStreamReader inflated(&source);
    ParseAndWalk(inflated);
    return 0;
}
