/*
 * Turns an embedded file into a mesh that set pieces can share: Load finds the bytes, parses one
 * block tree and passes its root to ReadTree, which checks the node names and reads the model. A
 * failure at either stage comes back as null, so callers have one thing to test.
 */
#include "Model/Wizards/Assets/BodyResource.h"

#include "Core/EmbeddedFiles.h"
#include "Core/IO/BlockTree.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/StreamingContext.h"

#include <cstdint>
#include <memory>
#include <new>

namespace Model::Wizards
{

using Core::Types::Ref;
using Core::Types::String;

Ref<BodyResource> BodyResource::Load(const String& fileName)
{
    const Core::EmbeddedFiles::Record* file = Core::EmbeddedFiles::Find(fileName);
    // The reader is given a 32-bit size, so a larger file is refused before the cast below could
    // cut it.
    if (file == nullptr || file->size > UINT32_MAX)
        return nullptr;
    Core::IO::MemoryStreamReader reader(file->data, std::uint32_t(file->size));
    // Only the first top-level node is read: whatever follows it is no part of the resource.
    const std::unique_ptr<Core::IO::BlockTree> root(Core::IO::BlockTree::Read(nullptr, 1, reader));
    if (!root)
        return nullptr;
    Core::IO::StreamingContext context;
    return ReadTree(context, root.get());
}

Ref<BodyResource> BodyResource::ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* node)
{
    if (node == nullptr || !(node->GetName() == String(u"BodyResource", String::Constant)))
        return nullptr;
    const Core::IO::BlockTree* child = node->FindChild(String(u"BodyModel", String::Constant));
    if (child == nullptr)
        return nullptr;
    Ref<Model::Base::BodyModel> model = Model::Base::BodyModel::ReadTree(context, child, nullptr);
    // A model that came back while the context is marked as failed is dropped too.
    if (!model || context.HasFailed())
        return nullptr;
    return Ref<BodyResource>(new (std::nothrow) BodyResource(std::move(model)));
}

} // namespace Model::Wizards
