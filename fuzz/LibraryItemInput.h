#pragma once

// The input of the fuzz targets for the library items (filters, gobos, frame lists, wheels): the first byte chooses
// the form (bit 0: block tree, else stream), the kind (bit 1: the target's second kind) and the stream's file
// version (bit 2: 2020000021, else 229999999, before filters held their colour as floats); the rest is the stored
// item. Also the stream record an item writes, which must not fail.

#include "Core/IO/BlockTree.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/IO/StreamingContext.h"
#include "Model/Base/Project/Project.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace LibraryItemFuzzing
{

using Bytes = Core::Types::Collections::ValBuffer<std::uint8_t>;

template <typename T> Bytes WriteStream(const T& item, std::uint32_t version)
{
    Bytes bytes;
    Core::IO::MemoryStreamWriter writer(&bytes);
    Core::IO::StreamingContext context(version);
    item.WriteStream(context, writer);
    if (context.HasFailed())
        std::abort();
    return bytes;
}

class Input
{
public:
    Input(const std::uint8_t* data, std::size_t size)
        : reader(size > 0 ? data + 1 : data, size > 0 ? static_cast<std::uint32_t>(size - 1) : 0),
          mode(size > 0 ? data[0] : 0), context(mode & 4 ? 2020000021u : 229999999u)
    {
        if (size < 1 || size > 1u << 20)
            return;
        project = Model::Base::Project::Create(nullptr);
        if (IsTree())
            element.reset(Core::IO::BlockTree::Read(nullptr, 1, reader));
        usable = project && (!IsTree() || element);
    }

    // Empty inputs, those over 1 MiB and trees that do not parse are left alone.
    bool IsUsable() const { return usable; }
    bool IsTree() const { return mode & 1; }
    bool IsSecondKind() const { return mode & 2; }
    std::uint32_t GetVersion() const { return context.GetFileVersion(); }
    Model::Base::Project* GetProject() const { return project.get(); }

    // The item from the tree reader (context, element, project) or the stream reader (context, reader, project);
    // an item that comes with a failed context is a fault.
    template <typename T, typename TreeReader, typename StreamReader>
    std::unique_ptr<T> Read(TreeReader&& readTree, StreamReader&& readStream)
    {
        std::unique_ptr<T> item(IsTree() ? readTree(context, element.get(), project.get())
                                         : readStream(context, reader, project.get()));
        if (item && context.HasFailed())
            std::abort();
        return item;
    }

private:
    Core::IO::MemoryStreamReader reader;
    std::uint8_t mode;
    Core::IO::StreamingContext context;
    std::unique_ptr<Model::Base::Project> project;
    std::unique_ptr<Core::IO::BlockTree> element;
    bool usable = false;
};

} // namespace LibraryItemFuzzing
