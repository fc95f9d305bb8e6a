/*
 * Converts a printer's two blocks to and from one byte buffer, and saves that buffer in a block
 * tree beside the bytes of another platform. Save packs the blocks before writing, and Load reads
 * the bytes before unpacking them. The blocks count as a pair: if one is missing, neither is
 * stored or restored.
 */
#include "Core/Windows/Printer/PageSettings.h"

#include "Core/IO/MemoryStreamReader.h"

namespace Core::Windows::Printer
{

void PageSettings::StorePrinterHandles()
{
    printerData.Free();
    if (!deviceMode || !deviceNames)
        return;
    // A block is written as a four-byte size, lowest byte first, and then its bytes: 300 bytes
    // start with 2C 01 00 00. CreatePrinterHandles reads the same layout.
    auto appendBlock = [this](const Block& block) {
        std::uint8_t size[4];
        auto count = static_cast<std::uint32_t>(block.size());
        for (int i = 0; i < 4; ++i)
            size[i] = static_cast<std::uint8_t>(count >> (8 * i));
        printerData.Append(size, 4);
        printerData.Append(block.data(), count);
    };
    appendBlock(*deviceMode);
    appendBlock(*deviceNames);
}

void PageSettings::CreatePrinterHandles()
{
    deviceMode.reset();
    deviceNames.reset();
    IO::MemoryStreamReader reader(printerData.GetData(), printerData.GetSize());
    auto readBlock = [&reader]() -> std::unique_ptr<Block> {
        if (reader.GetRemaining() < 4)
            return nullptr;
        std::uint32_t size = reader.ReadUInt32();
        // The size comes from loaded data, so it is compared with the bytes left before memory is
        // allocated for it.
        if (reader.HasFailed() || size > reader.GetRemaining())
            return nullptr;
        auto block = std::make_unique<Block>(size);
        // A size of 0 gives an empty block, which is not null and so still counts as present.
        if (size > 0 && reader.Read(block->data(), size) != size)
            return nullptr;
        return block;
    };
    auto mode = readBlock();
    auto names = mode ? readBlock() : nullptr;
    if (mode && names)
    {
        deviceMode = std::move(mode);
        deviceNames = std::move(names);
    }
}

bool PageSettings::Save(IO::StreamingContext& context, IO::BlockTree* node)
{
    // Packing comes first because the blocks may have been replaced since the buffer was last
    // filled. It happens even without a node.
    StorePrinterHandles();
    if (node == nullptr)
        return true;
    if (printerData.GetSize() > 0)
        node->AddData(context, Types::String(u"Win32Data"), printerData.GetData(), printerData.GetSize());
    if (otherPlatformData.GetSize() > 0)
        node->AddData(context, Types::String(u"MacOSXData"), otherPlatformData.GetData(), otherPlatformData.GetSize());
    return true;
}

bool PageSettings::Load(IO::StreamingContext&, IO::BlockTree* node)
{
    if (node != nullptr)
    {
        if (IO::BlockTree* child = node->FindChild(Types::String(u"Win32Data")); child && child->GetData())
            printerData.Append(child->GetData(), child->GetSize());
        if (IO::BlockTree* child = node->FindChild(Types::String(u"MacOSXData")); child && child->GetData())
            otherPlatformData.Append(child->GetData(), child->GetSize());
    }
    CreatePrinterHandles();
    return true;
}

} // namespace Core::Windows::Printer
