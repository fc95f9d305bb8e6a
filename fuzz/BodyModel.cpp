// Drives the body-model readers with arbitrary bytes: the first byte chooses the form (block tree or stream) and
// the stream's file version, the rest is the stored model. A store holding one image lets image references
// resolve. No input may crash, read out of bounds or leak; a model that reads must write and read back to the
// same content hash.

#include "Model/Base/Geometry/BodyModel.h"
#include "Core/IO/BlockTree.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Imaging/Image.h"
#include "Model/Base/Library/ImageStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{

using Core::Types::Ref;
using Model::Base::BodyModel;

// The identity of the image in the store: 00112233-4455-6677-8899-AABBCCDDEEFF.
const std::uint8_t StoredIdentity[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                         0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

void CheckRoundTrip(const BodyModel& model, Model::Base::ImageStore& store)
{
    const std::uint32_t corners = model.GetPositions().Count();
    // Old streams may leave out texture coordinates and edge flags; the stream form then cannot say the same.
    if (model.GetTextureCoordinates().Count() != corners || model.GetEdgeFlags().Count() != corners)
        return;
    Core::Types::Collections::ValBuffer<std::uint8_t> bytes;
    Core::IO::MemoryStreamWriter writer(&bytes);
    Core::IO::StreamingContext writing;
    model.WriteStream(writing, writer);
    if (writing.HasFailed() || writer.HasFailed())
        std::abort();
    Core::IO::MemoryStreamReader reader(bytes.Data(), bytes.Count());
    Core::IO::StreamingContext reading(2021000000u);
    Ref<BodyModel> back = BodyModel::ReadStream(reading, reader, &store);
    if (!back || back->GetContentHash() != model.GetCurrentContentHash())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 1u << 20)
        return 0;
    Model::Base::ImageStore store;
    Ref<Core::Imaging::Image> image(
        Core::Imaging::Image::Create(Core::Types::Uuid::FromBytes(StoredIdentity), 2, 2, false));
    store.Add(image);

    const std::uint8_t mode = data[0];
    Core::IO::MemoryStreamReader reader(data + 1, static_cast<std::uint32_t>(size - 1));
    Ref<BodyModel> model;
    if (mode & 1)
    {
        std::unique_ptr<Core::IO::BlockTree> tree(Core::IO::BlockTree::Read(nullptr, 1, reader));
        if (!tree)
            return 0;
        Core::IO::StreamingContext context;
        model = BodyModel::ReadTree(context, tree.get(), &store);
        if (model && context.HasFailed())
            std::abort();
    }
    else
    {
        Core::IO::StreamingContext context((mode & 2) ? 2021000000u : 2020000012u);
        model = BodyModel::ReadStream(context, reader, &store);
        if (model && (context.HasFailed() || reader.HasFailed()))
            std::abort();
    }
    if (model)
        CheckRoundTrip(*model, store);
    return 0;
}
