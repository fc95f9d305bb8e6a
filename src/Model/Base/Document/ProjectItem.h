#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Collections/ValPtrMap.h"
#include "Core/Types/Uuid.h"
#include "Model/Base/Document/DocumentNode.h"

#include <cstdint>
#include <memory>

namespace Core::IO
{
class StreamWriter;
} // namespace Core::IO

namespace Model::Base
{

// Base of every node that belongs to a project and is stored in a project file. Beside the document node it
// carries custom properties: opaque byte blocks keyed by an identifier that a file carries through unchanged,
// so data this program does not interpret survives a round trip through the node model. Adding a property
// appends a pair even when its key is already there.
//
// Its stored forms are the first fields of every derived class's element or record:
// - block tree: "Identifier" (identifier block) and one child "CustomProperty" per pair with "Key" and "Data";
// - stream: identifier, u16 count, then per pair the key (16 bytes, canonical order), a u32 length and the bytes.
class ProjectItem : public DocumentNode
{
public:
    using CustomProperties =
        Core::Types::Collections::ValPtrMap<Core::Types::Uuid, Core::Types::Collections::ValBuffer<std::uint8_t>>;

    ProjectItem(Document* document, std::int32_t typeId);
    ~ProjectItem() override;

    const CustomProperties& GetCustomProperties() const { return customProperties; }
    // Appends a copy of the bytes under the key; false when memory runs out.
    bool AddCustomProperty(const Core::Types::Uuid& key, const void* data, std::uint32_t size);

    // Identifier and custom properties from an element (a missing identifier leaves the node's as it is).
    bool ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element);
    // Identifier and custom properties from a stream; failures show in the reader's and the context's flags.
    bool ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader);
    bool WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* element) const;
    bool WriteStream(Core::IO::StreamWriter& writer) const;

protected:
    // A new element of that name below parent filled by fields (element) -> bool. Null, with no element left and
    // the context failed, when the element cannot be made, fields fails or the context has failed.
    template <typename Fields>
    static Core::IO::BlockTree* WriteNewElement(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent,
                                                const Core::Types::String& name, Fields&& fields)
    {
        Core::IO::BlockTree* element = Core::IO::BlockTree::Create(name, parent);
        if (element && fields(element) && !context.HasFailed())
            return element;
        context.SetFailed();
        delete element;
        return nullptr;
    }

    // The end of a stream read: the node, or null with the context failed when the reader or the context failed.
    template <typename T>
    static T* FinishStreamRead(std::unique_ptr<T> node, Core::IO::StreamingContext& context,
                               Core::IO::StreamReader& reader)
    {
        if (reader.HasFailed() || context.HasFailed())
        {
            context.SetFailed();
            return nullptr;
        }
        return node.release();
    }

private:
    CustomProperties customProperties;
};

} // namespace Model::Base
