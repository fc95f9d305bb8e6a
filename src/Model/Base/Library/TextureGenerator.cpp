#include "Model/Base/Library/TextureGenerator.h"

#include "Core/IO/StreamWriter.h"
#include "Core/Log.h"
#include "Core/Types/Colorimetry.h"
#include "Model/Base/Document/ProjectServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace Model::Base
{

using Core::Imaging::Image;
using Core::Types::Ref;
using Core::Types::String;

namespace
{


// The sRGB byte of every level taken as linear light: LinearToSRGB of level / 255, then trunc(v * 255 + 0.5).
struct EncodingTable
{
    EncodingTable()
    {
        for (std::uint32_t level = 0; level < 256; ++level)
        {
            const float encoded = Core::Types::Colorimetry::LinearToSRGB(static_cast<float>(level) / 255.0f);
            bytes[level] = static_cast<std::uint8_t>(std::clamp(std::trunc(encoded * 255.0f + 0.5f), 0.0f, 255.0f));
        }
    }
    std::uint8_t bytes[256];
};

const EncodingTable& Encoding()
{
    static const EncodingTable table;
    return table;
}

// The cell's red, green and blue levels by the mode from its k levels.
void CellColor(std::int32_t mode, const std::uint8_t* l, std::uint32_t rgb[3])
{
    switch (mode)
    {
    case TextureGenerator::Dimmer:
        rgb[0] = rgb[1] = rgb[2] = l[0];
        break;
    case TextureGenerator::RGB:
        rgb[0] = l[0];
        rgb[1] = l[1];
        rgb[2] = l[2];
        break;
    case TextureGenerator::WRGB:
        for (int c = 0; c < 3; ++c)
            rgb[c] = l[0] / 2u + l[1 + c] / 2u;
        break;
    case TextureGenerator::RGBW:
        for (int c = 0; c < 3; ++c)
            rgb[c] = l[3] / 2u + l[c] / 2u;
        break;
    case TextureGenerator::IRGB:
        for (int c = 0; c < 3; ++c)
            rgb[c] = l[1 + c] * std::uint32_t(l[0]) / 256u;
        break;
    case TextureGenerator::IRGBW:
        for (int c = 0; c < 3; ++c)
            rgb[c] = (l[4] / 2u + l[1 + c] / 2u) * std::uint32_t(l[0]) / 256u;
        break;
    default:
        rgb[0] = rgb[1] = rgb[2] = 0;
        break;
    }
}

// The channel names of a cell by mode, in channel order.
const char16_t* const* ChannelNames(std::int32_t mode)
{
    static const char16_t* const dimmer[] = {u"Dimmer {1}"};
    static const char16_t* const rgb[] = {u"Red {1}", u"Green {1}", u"Blue {1}"};
    static const char16_t* const wrgb[] = {u"White {1}", u"Red {1}", u"Green {1}", u"Blue {1}"};
    static const char16_t* const rgbw[] = {u"Red {1}", u"Green {1}", u"Blue {1}", u"White {1}"};
    static const char16_t* const irgb[] = {u"Intensity {1}", u"Red {1}", u"Green {1}", u"Blue {1}"};
    static const char16_t* const irgbw[] = {u"Intensity {1}", u"Red {1}", u"Green {1}", u"Blue {1}", u"White {1}"};
    switch (mode)
    {
    case TextureGenerator::Dimmer:
        return dimmer;
    case TextureGenerator::RGB:
        return rgb;
    case TextureGenerator::WRGB:
        return wrgb;
    case TextureGenerator::RGBW:
        return rgbw;
    case TextureGenerator::IRGB:
        return irgb;
    case TextureGenerator::IRGBW:
        return irgbw;
    default:
        return nullptr;
    }
}

// Cells of the grid, 0 for fewer than one column or row; in 64 bits, so no grid overflows it.
std::uint64_t CellCount(std::int32_t columns, std::int32_t rows)
{
    return columns < 1 || rows < 1 ? 0 : std::uint64_t(columns) * std::uint64_t(rows);
}

std::uint32_t ChannelCount(std::int32_t mode, std::int32_t columns, std::int32_t rows)
{
    const std::uint64_t count = TextureGenerator::GetChannelsPerCell(mode) * CellCount(columns, rows);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, TextureGenerator::MaxChannels));
}

} // namespace

TextureGenerator::TextureGenerator(Document* document)
    : ProjectItem(document, TypeId), Patch(this, PatchId, ProjectServices::UniversesOf(document))
{
}

TextureGenerator::~TextureGenerator() = default;

std::uint32_t TextureGenerator::GetChannelsPerCell(std::int32_t mode)
{
    switch (mode)
    {
    case RGB:
        return 3;
    case WRGB:
    case RGBW:
    case IRGB:
        return 4;
    case IRGBW:
        return 5;
    default:
        return 1;
    }
}

String TextureGenerator::GetMake() const
{
    return String(u"Showdeck");
}

String TextureGenerator::GetModel() const
{
    return String(u"Texture Generator");
}

std::uint32_t TextureGenerator::GetChannelCount() const
{
    return ChannelCount(PatchMode.Get(), MatrixColumns.Get(), MatrixRows.Get());
}

String TextureGenerator::GetChannelName(std::uint32_t index) const
{
    const std::int32_t mode = PatchMode.Get();
    const char16_t* const* names = ChannelNames(mode);
    if (!names)
        return String(u"");
    const std::uint32_t k = GetChannelsPerCell(mode);
    String name(names[index % k]);
    return name.Format(index / k + 1);
}

void TextureGenerator::Attach(DocumentNode* parent, bool undoRedo, bool silent)
{
    ProjectItem::Attach(parent, undoRedo, silent);
    if (silent || !IsAttached())
        return;
    SetUniverse(Patch.universe.Get(), Change::OriginOf(false, undoRedo));
    RefreshTexture();
}

void TextureGenerator::Detach(bool undoRedo)
{
    SetUniverse(nullptr, Change::OriginOf(false, undoRedo));
    ProjectItem::Detach(undoRedo);
}

void TextureGenerator::Notify(const Change& change)
{
    if (IsAttached() && (change.code == MatrixColumnsId || change.code == MatrixRowsId || change.code == PatchModeId ||
                         change.code == PatchId))
    {
        if (change.code != PatchId)
            SetIdentifier(Core::Types::Uuid::Create());
        {
            std::lock_guard<std::mutex> guard(imageLock);
            levels.fill(0);
            repaintAll = true;
        }
        SetUniverse(Patch.universe.Get(), change.origin);
        RefreshTexture();
    }
    ProjectItem::Notify(change);
}

void TextureGenerator::OnNodeNotification(DocumentNode* source, const Change& change)
{
    ProjectItem::OnNodeNotification(source, change);
    if (IsAttached() && source && source == Patch.universe.Get() &&
        (change.code == Universe::OutputUpdatedLocallyCode || change.code == Universe::OutputUpdatedExternallyCode))
        RefreshTexture();
}

void TextureGenerator::RefreshTexture()
{
    // The document's values are read under the read lock of whoever refreshes; only the generator's own state
    // needs its lock.
    const std::int32_t columns = MatrixColumns.Get();
    const std::int32_t rows = MatrixRows.Get();
    const std::int32_t mode = PatchMode.Get();
    Universe* universe = Patch.universe.Get();
    const std::uint32_t start = Patch.channel.Get();

    // What is logged is logged after the lock is left.
    const char16_t* failure = nullptr;
    {
        std::lock_guard<std::mutex> guard(imageLock);
        failure = RefreshLocked(columns, rows, mode, universe, start);
    }
    if (failure)
    {
        String message(failure);
        Core::Log(Core::LogError, String(u"Model::Base::TextureGenerator::RefreshTexture"),
                  message.Format(static_cast<int>(columns))
                      .Format(static_cast<int>(rows))
                      .Format(static_cast<std::uint32_t>(MaxImageSide)));
    }
}

const char16_t* TextureGenerator::RefreshLocked(std::int32_t columns, std::int32_t rows, std::int32_t mode,
                                                Universe* universe, std::uint32_t start)
{
    const std::uint64_t cells = CellCount(columns, rows);
    const std::uint64_t width = 2 * std::uint64_t(columns > 0 ? columns : 0);
    const std::uint64_t height = 2 * std::uint64_t(rows > 0 ? rows : 0);
    if (cells == 0 || width > MaxImageSide || height > MaxImageSide)
    {
        image.Reset();
        const std::uint64_t refused = (width << 32) | height;
        if (cells == 0 || refused == refusedLogged)
            return nullptr;
        refusedLogged = refused;
        return u"a grid of {0} x {1} cells would need an image of more than {2} pixels a side";
    }
    refusedLogged = 0;
    if (!image || image->GetWidth() != width || image->GetHeight() != height)
    {
        Ref<Image> made(Image::Create(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), true));
        image = std::move(made);
        repaintAll = true;
        if (!image)
            return u"no memory for the image of {0} x {1} cells";
    }
    if (!universe)
        return nullptr;

    const std::uint32_t count = ChannelCount(mode, columns, rows);
    std::memset(work.data(), 0, count);
    if (start < MaxChannels)
        universe->GetOutputLevels(start, std::min(count, MaxChannels - start), work.data());
    if (!repaintAll && std::memcmp(work.data(), levels.data(), count) == 0)
        return nullptr;
    std::memcpy(levels.data(), work.data(), count);
    RenderTexture(*image, columns, rows, mode, repaintAll);
    repaintAll = false;
    return nullptr;
}

void TextureGenerator::RenderTexture(Image& target, std::int32_t columns, std::int32_t rows, std::int32_t mode,
                                     bool everyCell) const
{
    const std::uint32_t k = GetChannelsPerCell(mode);
    const std::uint32_t width = target.GetWidth();
    const std::uint32_t height = target.GetHeight();
    std::uint32_t* pixels = target.GetPixels();
    const std::uint8_t* encode = Encoding().bytes;
    // Only the cells whose channels fit into the 512 levels change with them; the others are black, painted when
    // every cell is.
    const std::uint64_t live = MaxChannels / k;
    const std::uint64_t cells = CellCount(columns, rows);
    const std::uint64_t painted = everyCell ? cells : std::min(cells, live);
    const std::uint32_t cols = static_cast<std::uint32_t>(columns);
    for (std::uint64_t d = 0; d < painted; ++d)
    {
        const std::uint32_t i = static_cast<std::uint32_t>(d % cols);
        const std::uint32_t j = static_cast<std::uint32_t>(d / cols);
        std::uint32_t rgb[3] = {0, 0, 0};
        if (d < live)
            CellColor(mode, levels.data() + d * k, rgb);
        const std::uint32_t pixel =
            0xFF000000u | std::uint32_t(encode[rgb[0]]) << 16 | std::uint32_t(encode[rgb[1]]) << 8 | encode[rgb[2]];
        const std::uint32_t x = 2 * i;
        const std::uint32_t y = 2 * j;
        for (std::uint32_t dy = 0; dy < 2 && y + dy < height; ++dy)
        {
            std::uint32_t* row = pixels + std::size_t(y + dy) * width;
            for (std::uint32_t dx = 0; dx < 2 && x + dx < width; ++dx)
                row[x + dx] = pixel;
        }
    }
    target.IncrementRevision();
}

Ref<Image> TextureGenerator::GetImage() const
{
    std::lock_guard<std::mutex> guard(imageLock);
    return image;
}

TextureGenerator* TextureGenerator::Clone(Document* target, bool newIdentity) const
{
    auto copy = std::make_unique<TextureGenerator>(target);
    if (!newIdentity)
        copy->SetIdentifier(GetIdentifier());
    copy->MatrixColumns.Set(MatrixColumns.Get(), false);
    copy->MatrixRows.Set(MatrixRows.Get(), false);
    copy->PatchMode.Set(PatchMode.Get(), false);
    return copy.release();
}

TextureGenerator* TextureGenerator::ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                               Document* document)
{
    auto generator = std::make_unique<TextureGenerator>(document);
    generator->ProjectItem::ReadStream(context, reader);
    *generator->MatrixColumns.GetValuePointer() = reader.ReadInt32();
    *generator->MatrixRows.GetValuePointer() = reader.ReadInt32();
    if (!reader.HasFailed() && !context.HasFailed())
        generator->Patch.ReadStream(context, reader);
    *generator->PatchMode.GetValuePointer() = static_cast<PatchModes>(reader.ReadInt32());
    return FinishStreamRead(std::move(generator), context, reader);
}

void TextureGenerator::WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const
{
    ProjectItem::WriteStream(writer);
    writer.WriteInt32(MatrixColumns.Get());
    writer.WriteInt32(MatrixRows.Get());
    Patch.WriteStream(writer);
    writer.WriteInt32(PatchMode.Get());
    if (writer.HasFailed())
        context.SetFailed();
}

} // namespace Model::Base
