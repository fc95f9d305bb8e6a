#pragma once

#include "Core/IO/StreamingContext.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Document/ProjectItem.h"

#include <cstdint>

namespace Core::IO
{
class StreamReader;
class StreamWriter;
} // namespace Core::IO

namespace Model::Base
{

// A named rectangle of a video image, in pixels of an image of a given resolution. A surface whose material is
// mapped to a region shows only that part of the video: its texture coordinates cover the region's rectangle
// instead of the whole image. The project keeps its regions in a list of their own; only the stream form of a
// project stores them. Values are kept as they were read: a region that does not fit its image is stored, and
// GetTextureRectangle reports it invalid.
class MappingRegion : public ProjectItem
{
public:
    static constexpr std::int32_t TypeId = 0x4E0000;
    static constexpr std::uint32_t NameId = TypeId + 1;
    static constexpr std::uint32_t ResolutionWidthId = TypeId + 2;
    static constexpr std::uint32_t ResolutionHeightId = TypeId + 3;
    static constexpr std::uint32_t XOffsetId = TypeId + 4;
    static constexpr std::uint32_t YOffsetId = TypeId + 5;
    static constexpr std::uint32_t WidthId = TypeId + 6;
    static constexpr std::uint32_t HeightId = TypeId + 7;

    // Fractions of the image: left, top, right and bottom edges from 0 to 1, and whether the region is usable.
    struct TextureRectangle
    {
        float Left = 0.0f;
        float Top = 0.0f;
        float Right = 0.0f;
        float Bottom = 0.0f;
        bool Valid = false;

        // The rectangle of a surface mapped without a region: the whole image.
        static constexpr TextureRectangle WholeImage() { return TextureRectangle{0.0f, 0.0f, 1.0f, 1.0f, true}; }
        friend bool operator==(const TextureRectangle&, const TextureRectangle&) = default;
    };

    // A full-HD image covered entirely by the region, with the given identifier.
    MappingRegion(Document* document, const Core::Types::Uuid& identifier);
    ~MappingRegion() override;

    // The region as fractions of its image: valid when 0 <= XOffset < ResolutionWidth, XOffset + Width <=
    // ResolutionWidth, the same for the vertical values, and the sizes and the resolution are above 0. The sums
    // are taken in 64 bits, so values near the 32-bit limits cannot wrap into a valid-looking region. An invalid
    // region gives four zeros.
    TextureRectangle GetTextureRectangle() const;

    // One record of the project stream: the project-item part, the name and the six integers in the order of
    // the properties. Null with the context failed when it cannot be read.
    static MappingRegion* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                     Document* document);
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const;

    DocumentProperty<Core::Types::String> Name{this, NameId, Core::Types::String(u"")};
    DocumentProperty<std::int32_t> ResolutionWidth{this, ResolutionWidthId, 1920};
    DocumentProperty<std::int32_t> ResolutionHeight{this, ResolutionHeightId, 1080};
    DocumentProperty<std::int32_t> XOffset{this, XOffsetId, 0};
    DocumentProperty<std::int32_t> YOffset{this, YOffsetId, 0};
    DocumentProperty<std::int32_t> Width{this, WidthId, 1920};
    DocumentProperty<std::int32_t> Height{this, HeightId, 1080};
};

} // namespace Model::Base
