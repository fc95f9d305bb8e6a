// Drives the lighting fixture part readers, and through them the housing readers, with arbitrary bytes: bit 0 of
// the first byte chooses the form (block tree or stream), bit 1 the power-connector location handed down (2 or
// 0); the rest is the stored part. No input may crash, read out of bounds, allocate without bound or leak; a part
// that reads writes and reads back in both forms with the same joint, the same housing key and a mesh of as many
// triangles (how faithfully a mesh itself round-trips is the body-model target's question).

#include "Core/IO/BlockTree.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/StreamingContext.h"
#include "LibraryItemInput.h"
#include "Model/Base/Fixtures/LightingFixturePart.h"
#include "Model/Base/Project/Project.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Model::Base::LightingFixturePart;
using Model::Base::Project;
using Bytes = Core::Types::Collections::ValBuffer<std::uint8_t>;

bool SameJoint(const LightingFixturePart::Joint& a, const LightingFixturePart::Joint& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void CheckSame(const LightingFixturePart& part, const LightingFixturePart* back)
{
    if (back == nullptr || !SameJoint(part.GetJoint(), back->GetJoint()) || !part.Body.Get() || !back->Body.Get())
        std::abort();
    const auto& a = *part.Body.Get();
    const auto& b = *back->Body.Get();
    if (a.GetGeometryKey() != b.GetGeometryKey() || a.HasStoredGeometry() != b.HasStoredGeometry() ||
        !a.BodyModel.Get() || !b.BodyModel.Get() ||
        a.BodyModel.Get()->GetModel()->TriangleCount() != b.BodyModel.Get()->GetModel()->TriangleCount())
        std::abort();
}

void Check(const LightingFixturePart& part, Project* project, std::int32_t connector)
{
    const Bytes bytes = LibraryItemFuzzing::WriteStream(part, 0);
    Core::IO::MemoryStreamReader reader(bytes.Data(), bytes.Count());
    StreamingContext context;
    std::unique_ptr<LightingFixturePart> back(LightingFixturePart::ReadStream(context, reader, project, connector));
    if (context.HasFailed() || reader.GetRemaining() != 0)
        std::abort();
    CheckSame(part, back.get());

    StreamingContext writing;
    std::unique_ptr<BlockTree> root(BlockTree::Create(Core::Types::String(u"FixtureParts"), nullptr));
    BlockTree* element = part.WriteTree(writing, root.get());
    if (element == nullptr || writing.HasFailed())
        std::abort();
    StreamingContext reading;
    std::unique_ptr<LightingFixturePart> fromTree(LightingFixturePart::ReadTree(reading, element, project, connector));
    if (reading.HasFailed())
        std::abort();
    CheckSame(part, fromTree.get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LibraryItemFuzzing::Input input(data, size);
    if (!input.IsUsable())
        return 0;
    const std::int32_t connector = input.IsSecondKind() ? 2 : 0;
    std::unique_ptr<LightingFixturePart> part = input.Read<LightingFixturePart>(
        [connector](auto& context, auto* element, auto* document) {
            return LightingFixturePart::ReadTree(context, element, document, connector);
        },
        [connector](auto& context, auto& reader, auto* document) {
            return LightingFixturePart::ReadStream(context, reader, document, connector);
        });
    if (part)
        Check(*part, input.GetProject(), connector);
    return 0;
}
