#pragma once

#include "Core/IO/StreamingContext.h"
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

// The project's settings of the live rendering: the quality level and four further values that the
// rendering-settings window edits and the renderer reads. Only the stream form of a project carries them. The
// quality level is tied to the machine: the file stores it with the system-volume serial number of the machine
// that wrote it, and it is taken over only on that machine.
class RenderingSettings : public ProjectItem
{
public:
    static constexpr std::int32_t TypeId = 0x3E0000;
    static constexpr std::uint32_t QualityId = TypeId + 1;
    static constexpr std::uint32_t Value2Id = TypeId + 2;
    static constexpr std::uint32_t Value3Id = TypeId + 3;
    static constexpr std::uint32_t Value4Id = TypeId + 4;
    static constexpr std::uint32_t Value5Id = TypeId + 5;

    enum Qualities : std::int32_t
    {
        DefaultQuality = 2,
    };

    // File versions from which fields of the stream form are present.
    static constexpr std::uint32_t VersionExtendedHeader = 220000004;
    static constexpr std::uint32_t VersionFlagJ = 230000002;
    static constexpr std::uint32_t VersionFlagK = 230000011;
    static constexpr std::uint32_t VersionValueL = 230000019;
    static constexpr std::uint32_t VersionValueD = 240000017;
    static constexpr std::uint32_t VersionQuality = 2020000007;
    static constexpr std::uint32_t VersionRanges = 2020000009;
    static constexpr std::uint32_t VersionSwitch = 2020000021;

    explicit RenderingSettings(Document* document);

    DocumentProperty<Qualities> Quality{this, QualityId, DefaultQuality};
    DocumentProperty<bool> Value2{this, Value2Id, false};
    DocumentProperty<float> Value3{this, Value3Id, 0.25f};
    DocumentProperty<float> Value4{this, Value4Id, 10.0f};
    DocumentProperty<float> Value5{this, Value5Id, 3000.0f};

    // The stream form of the context's file version, stored directly (no change, undo or notification: the
    // project is still being read). The quality is taken only when the stored volume serial is this machine's.
    static bool ReadStream(RenderingSettings& settings, Core::IO::StreamingContext& context,
                           Core::IO::StreamReader& reader);
    // The reverse form for the context's file version; fields this program does not use are written as 0.
    static bool WriteStream(const RenderingSettings& settings, Core::IO::StreamingContext& context,
                            Core::IO::StreamWriter& writer);
};

} // namespace Model::Base
