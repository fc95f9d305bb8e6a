#pragma once

#include "Core/Destructable.h"
#include "Core/IO/BlockTree.h"
#include "Core/IO/Buffer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Core::Windows::Printer
{

// A printer's page set-up kept as the printer's own two blocks (device mode and device names) and carried through
// block trees unchanged, with an opaque block from another platform's build. Nothing here talks to a printer.
class PageSettings : public Destructable, public IO::BlockTree::Streamable
{
public:
    using Block = std::vector<std::uint8_t>;

    PageSettings() = default;
    ~PageSettings() override = default;

    // Writes "Win32Data" (when there is printer data) and "MacOSXData" (when there are other-platform bytes);
    // always true.
    bool Save(IO::StreamingContext& context, IO::BlockTree* node) override;
    // Appends the children's data and rebuilds the two blocks; always true.
    bool Load(IO::StreamingContext& context, IO::BlockTree* node) override;

    // The two blocks from the printer data: both or none (a size beyond the bytes left makes a block missing).
    void CreatePrinterHandles();
    // The printer data from the two blocks: empty unless both exist.
    void StorePrinterHandles();

    const Block* GetDeviceMode() const { return deviceMode.get(); }
    const Block* GetDeviceNames() const { return deviceNames.get(); }
    // Replaces a block (null removes it), as a page set-up dialog would.
    void SetDeviceMode(const Block* block) { deviceMode = block ? std::make_unique<Block>(*block) : nullptr; }
    void SetDeviceNames(const Block* block) { deviceNames = block ? std::make_unique<Block>(*block) : nullptr; }
    const IO::Buffer& GetPrinterData() const { return printerData; }
    const IO::Buffer& GetOtherPlatformData() const { return otherPlatformData; }

private:
    IO::Buffer printerData;
    IO::Buffer otherPlatformData;
    std::unique_ptr<Block> deviceMode;
    std::unique_ptr<Block> deviceNames;
};

} // namespace Core::Windows::Printer
