#pragma once

#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Imaging/Image.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Document/ProjectItem.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Base/Settings/UniversePatchProperty.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace Core::IO
{
class StreamWriter;
} // namespace Core::IO

namespace Model::Base
{

// Turns a block of DMX channels into a small picture, so that a console can paint a surface like a pixel-mapped
// LED wall: a grid of MatrixColumns x MatrixRows cells, each driven by one to five channels by its PatchMode,
// patched like any DMX device. Whenever the patched universe's output changes, the cells whose levels changed are
// repainted into the image, two by two pixels per cell (0xAARRGGBB, sRGB-encoded); the image's revision grows once
// per repaint so that the renderer uploads it again. Materials that reference the generator show the image.
//
// Cells count from 1 in channel names. Dimmer (D, D, D); RGB; WRGB and RGBW (W/2 + R/2, ...), halves truncated
// before they are added; IRGB (R * I / 256, ...) and IRGBW ((W/2 + R/2) * I / 256, ...), products truncated after
// the division. Any other mode value is kept as read: one channel per cell, an empty channel name and black cells.
// At most 512 channels are patched; cells whose channels lie past channel 511 stay black.
//
// A size or mode change gives the generator a new identifier (the materials that show it renew theirs), and like
// a patch change clears the levels it holds and repaints the whole image from the universe's levels. A grid of
// fewer than one column or row has no cells, no channels and no image; an image wider or higher than 8192 pixels
// is refused (logged) and the generator shows none.
//
// Threads: RefreshTexture runs on the document's thread (attach and the changes above) and on the provider thread
// that announces a universe's output, under the document's read lock. The image, the levels and the work area are
// guarded by the generator's own lock, taken for the whole refresh and for handing the image out (GetImage), so
// a refresh on one thread never replaces the image while another paints or hands it out. A renderer may take a
// frame that mixes two repaints; the next revision brings the whole one.
class TextureGenerator : public ProjectItem, public UniversePatchable
{
public:
    static constexpr std::int32_t TypeId = 0x470000;
    static constexpr std::uint32_t MatrixColumnsId = TypeId + 1;
    static constexpr std::uint32_t MatrixRowsId = TypeId + 2;
    static constexpr std::uint32_t PatchId = TypeId + 3;
    static constexpr std::uint32_t PatchModeId = TypeId + 4;

    // The widest and highest image a generator makes.
    static constexpr std::uint32_t MaxImageSide = 8192;
    static constexpr std::uint32_t MaxChannels = 512;

    enum PatchModes : std::int32_t
    {
        Dimmer = 0,
        RGB = 1,
        WRGB = 2,
        RGBW = 3,
        IRGB = 4,
        IRGBW = 5,
    };

    // 1 x 1 cell of RGB, unpatched, without an image, detached.
    explicit TextureGenerator(Document* document);
    ~TextureGenerator() override;

    DocumentProperty<std::int32_t> MatrixColumns{this, MatrixColumnsId, 1};
    DocumentProperty<std::int32_t> MatrixRows{this, MatrixRowsId, 1};
    UniversePatchProperty Patch;
    DocumentProperty<PatchModes> PatchMode{this, PatchModeId, RGB};

    // Unless silent: announces the patch to its universe, then refreshes.
    void Attach(DocumentNode* parent, bool undoRedo, bool silent) override;
    // Leaves the universe first; the image stays.
    void Detach(bool undoRedo) override;
    // While attached: a size or mode change gives a new identifier; it and a patch change clear the levels,
    // announce the patch and refresh.
    void Notify(const Change& change) override;
    // While attached: the patched universe's output codes refresh.
    void OnNodeNotification(DocumentNode* source, const Change& change) override;

    // The patchable interface.
    const Core::Types::Uuid& GetIdentifier() const override { return DocumentNode::GetIdentifier(); }
    UniversePatchProperty& GetPatch() override { return Patch; }
    // "Showdeck" and "Texture Generator".
    Core::Types::String GetMake() const override;
    Core::Types::String GetModel() const override;
    // Channels per cell x columns x rows, at most 512; 0 without cells.
    std::uint32_t GetChannelCount() const override;
    // "Red {1}" and the like with the cell number (index / channels per cell + 1).
    Core::Types::String GetChannelName(std::uint32_t index) const override;

    // 1 for Dimmer and unknown modes, 3 for RGB, 4 for WRGB, RGBW and IRGB, 5 for IRGBW.
    static std::uint32_t GetChannelsPerCell(std::int32_t mode);

    // Makes the image of the grid's size when there is none of it, then (when patched) takes the universe's
    // levels from the start channel and repaints when they differ from the levels last taken.
    void RefreshTexture();
    // The current image, a counted reference taken under the generator's lock; null before the first refresh and
    // for a grid that has no image.
    Core::Types::Ref<Core::Imaging::Image> GetImage() const;

    // A new generator in the target document with the same grid and mode (set without undo) and, unless
    // newIdentity, the same identifier. The patch is not copied. Not in any list: the caller appends it.
    TextureGenerator* Clone(Document* target, bool newIdentity) const;

    // Project-item head, i32 columns, i32 rows, the patch (u16 start channel, universe identifier, resolved
    // among the project's universes), i32 mode. Null with the context failed when it cannot be read.
    static TextureGenerator* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                        Document* document);
    // The same fields; the mode is written as it is for every version.
    void WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const;

    void Accept(ProjectVisitor& visitor) { visitor.VisitTextureGenerator(this); }

private:
    // Under the lock: the image of the grid's size, the levels and the repaint; what went wrong, to be logged
    // ("{0} x {1}" cells, {2} the largest side), or null.
    const char16_t* RefreshLocked(std::int32_t columns, std::int32_t rows, std::int32_t mode, Universe* universe,
                                  std::uint32_t start);
    // Under the lock: each live cell (or, after a change, every cell) from the levels into the image.
    void RenderTexture(Core::Imaging::Image& target, std::int32_t columns, std::int32_t rows, std::int32_t mode,
                       bool everyCell) const;

    mutable std::mutex imageLock;
    // Under imageLock.
    Core::Types::Ref<Core::Imaging::Image> image;
    std::array<std::uint8_t, MaxChannels> levels{};
    std::array<std::uint8_t, MaxChannels> work{};
    // Set when the levels were cleared or the image is new: the next refresh paints every cell.
    bool repaintAll = true;
    // The refused size last logged, so that a refused grid is logged once and not on every frame.
    std::uint64_t refusedLogged = 0;
};

} // namespace Model::Base
