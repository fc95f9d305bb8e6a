/*
 * Holds a named pixel rectangle within an image of a given resolution, converts it to texture
 * coordinates and stores it as a binary record. Reading keeps the numbers as they come; the range
 * check happens in GetTextureRectangle, whenever coordinates are asked for.
 */
#include "Model/Base/Settings/MappingRegion.h"

#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"

#include <memory>

namespace Model::Base
{

namespace
{

// Whether [offset, offset + size) lies inside [0, resolution) and is not empty.
bool FitsInside(std::int32_t offset, std::int32_t size, std::int32_t resolution)
{
    // Summed in 64 bits because offset and size can be any 32-bit values. With resolution 1920,
    // offset 100 and size 1820 end at 1920 and fit; size 1821 does not.
    const std::int64_t end = static_cast<std::int64_t>(offset) + size;
    return resolution > 0 && size > 0 && offset >= 0 && offset < resolution && end <= resolution;
}

} // namespace

MappingRegion::MappingRegion(Document* document, const Core::Types::Uuid& identifier) : ProjectItem(document, TypeId)
{
    SetIdentifier(identifier);
}

MappingRegion::~MappingRegion() = default;

MappingRegion::TextureRectangle MappingRegion::GetTextureRectangle() const
{
    const std::int32_t x = XOffset.Get(), y = YOffset.Get(), w = Width.Get(), h = Height.Get();
    const std::int32_t rw = ResolutionWidth.Get(), rh = ResolutionHeight.Get();
    // One bad axis rejects the whole rectangle. This also keeps a zero resolution away from the
    // divisions below.
    if (!FitsInside(x, w, rw) || !FitsInside(y, h, rh))
        return TextureRectangle();
    // Inside the image the sums are at most the resolution, so they fit the 32 bits they are taken in here.
    const float width = static_cast<float>(rw), height = static_cast<float>(rh);
    // For x 480, w 960 and resolution width 1920 the horizontal range is 0.25 to 0.75.
    return TextureRectangle{static_cast<float>(x) / width, static_cast<float>(y) / height,
                            static_cast<float>(x + w) / width, static_cast<float>(y + h) / height, true};
}

MappingRegion* MappingRegion::ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                         Document* document)
{
    auto region = std::make_unique<MappingRegion>(document, Core::Types::Uuid());
    region->ProjectItem::ReadStream(context, reader);
    const Core::Types::String name = reader.ReadString();
    *region->Name.GetValuePointer() = name.IsNotNull() ? name : Core::Types::String(u"");
    // The order of this list is the order in the file and must match the one in WriteStream.
    for (DocumentProperty<std::int32_t>* field : {&region->ResolutionWidth, &region->ResolutionHeight, &region->XOffset,
                                                  &region->YOffset, &region->Width, &region->Height})
        *field->GetValuePointer() = reader.ReadInt32();
    return FinishStreamRead(std::move(region), context, reader);
}

bool MappingRegion::WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const
{
    ProjectItem::WriteStream(writer);
    writer.WriteString(Name.Get());
    for (const DocumentProperty<std::int32_t>* field :
         {&ResolutionWidth, &ResolutionHeight, &XOffset, &YOffset, &Width, &Height})
        writer.WriteInt32(field->Get());
    // Only the writer decides the result; a context that failed earlier does not turn it false.
    if (writer.HasFailed())
    {
        context.SetFailed();
        return false;
    }
    return true;
}

} // namespace Model::Base
