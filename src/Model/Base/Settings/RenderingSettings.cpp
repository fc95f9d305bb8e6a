/*
 * Reads and writes the rendering settings as a sequence of binary fields without names, whose
 * length depends on the file version. Both functions walk the same sequence under the same version
 * checks, so a field changed in one has to change in the other too. Values that pass are put
 * straight into the properties, and a failure of the stream is handed to the context at the end.
 */
#include "Model/Base/Settings/RenderingSettings.h"

#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Core/Thread.h"

namespace Model::Base
{

RenderingSettings::RenderingSettings(Document* document) : ProjectItem(document, TypeId) {}

bool RenderingSettings::ReadStream(RenderingSettings& settings, Core::IO::StreamingContext& context,
                                   Core::IO::StreamReader& reader)
{
    const std::uint32_t v = context.GetFileVersion();
    // Fields without a property are still read, because each read moves the reader on; leaving one
    // out would shift every later value.
    reader.ReadUInt32();
    if (v >= VersionExtendedHeader)
    {
        reader.ReadUInt8();
        reader.ReadUInt32();
    }
    // The checks follow the place of a field in the stream, not the age of its version: a file of
    // version 230000019 has flags J and K and value L, but not this one.
    if (v >= VersionValueD)
        reader.ReadUInt32();
    for (int i = 0; i < 3; ++i)
        reader.ReadUInt32();
    reader.ReadUInt8();
    reader.ReadUInt8();
    if (v >= VersionFlagJ)
        reader.ReadUInt8();
    if (v >= VersionFlagK)
        reader.ReadUInt8();
    if (v >= VersionValueL)
        reader.ReadUInt32();
    const float value3 = reader.ReadFloat();
    // After a failed read the property keeps the value it had.
    if (!reader.HasFailed())
        *settings.Value3.GetValuePointer() = value3;
    if (v >= VersionQuality)
    {
        // Both fields are read before the serial is compared, so a dropped quality still leaves
        // the reader at the next field.
        const std::uint32_t serial = reader.ReadUInt32();
        const std::int32_t quality = reader.ReadInt32();
        // A quality stored on another machine (or one whose serial cannot be read here) is dropped.
        if (!reader.HasFailed() && serial == Core::GetSystemVolumeSerialNumber())
            *settings.Quality.GetValuePointer() = static_cast<Qualities>(quality);
    }
    if (v >= VersionSwitch)
    {
        const std::uint8_t value2 = reader.ReadUInt8();
        if (!reader.HasFailed())
            *settings.Value2.GetValuePointer() = value2 != 0;
    }
    if (v >= VersionRanges)
    {
        const float value4 = reader.ReadFloat();
        const float value5 = reader.ReadFloat();
        // The two values are taken as a pair: if the second cannot be read, the first is not
        // stored either.
        if (!reader.HasFailed())
        {
            *settings.Value4.GetValuePointer() = value4;
            *settings.Value5.GetValuePointer() = value5;
        }
    }
    if (reader.HasFailed())
        context.SetFailed();
    return !context.HasFailed();
}

bool RenderingSettings::WriteStream(const RenderingSettings& settings, Core::IO::StreamingContext& context,
                                    Core::IO::StreamWriter& writer)
{
    const std::uint32_t v = context.GetFileVersion();
    // The zeros hold the places of the fields that ReadStream skips, so their widths and order
    // must match it.
    writer.WriteUInt32(0);
    if (v >= VersionExtendedHeader)
    {
        writer.WriteUInt8(0);
        writer.WriteUInt32(0);
    }
    if (v >= VersionValueD)
        writer.WriteUInt32(0);
    for (int i = 0; i < 3; ++i)
        writer.WriteUInt32(0);
    writer.WriteUInt8(0);
    writer.WriteUInt8(0);
    if (v >= VersionFlagJ)
        writer.WriteUInt8(0);
    if (v >= VersionFlagK)
        writer.WriteUInt8(0);
    if (v >= VersionValueL)
        writer.WriteUInt32(0);
    writer.WriteFloat(settings.Value3.Get());
    if (v >= VersionQuality)
    {
        // The quality is stamped with the serial of the machine that saves. A project whose
        // foreign quality was dropped on reading therefore leaves here with its present quality
        // and this machine's serial.
        writer.WriteUInt32(Core::GetSystemVolumeSerialNumber());
        writer.WriteInt32(settings.Quality.Get());
    }
    if (v >= VersionSwitch)
        writer.WriteUInt8(settings.Value2.Get() ? 1 : 0);
    if (v >= VersionRanges)
    {
        writer.WriteFloat(settings.Value4.Get());
        writer.WriteFloat(settings.Value5.Get());
    }
    if (writer.HasFailed())
        context.SetFailed();
    return !context.HasFailed();
}

} // namespace Model::Base
