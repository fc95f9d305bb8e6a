#include "Core/IO/StreamWriter.h"

#include "Platform/System/Utf8.h"

#include <cstring>

namespace Core::IO
{

namespace
{

// Texts are encoded in pieces through a small block on the stack, so writing a text never allocates and so
// cannot fail half-way for want of memory.
constexpr int PieceSize = 1024;

std::uint32_t Utf8Length(const char16_t* units, int length)
{
    std::uint32_t bytes = 0;
    for (int i = 0; i < length; ++i)
    {
        bytes += static_cast<std::uint32_t>(Platform::System::Utf8Length(units[i]));
    }
    return bytes;
}

// UTF-8 with every unit encoded by itself: below 0x80 one byte, below 0x800 two, else three (a surrogate unit
// too), as the text conversion of the strings does.
void WriteUtf8(StreamWriter& writer, const char16_t* units, int length)
{
    char piece[PieceSize + 3];
    int used = 0;
    for (int i = 0; i < length; ++i)
    {
        used += Platform::System::EncodeUtf8(units[i], piece + used);
        if (used >= PieceSize)
        {
            writer.Write(piece, static_cast<std::uint32_t>(used));
            used = 0;
        }
    }
    if (used != 0)
    {
        writer.Write(piece, static_cast<std::uint32_t>(used));
    }
}

} // namespace

void StreamWriter::WriteString(const Core::Types::String& text)
{
    if (!text.IsNotNull())
    {
        WriteUInt32(0);
        return;
    }
    WriteUInt32(Utf8Length(text.Text(), text.Length()) + 1);
    WriteUtf8(*this, text.Text(), text.Length());
}

void StreamWriter::WriteUtf8CString(const Core::Types::String& text, bool terminated)
{
    if (!text.IsNotNull())
    {
        return;
    }
    WriteUtf8(*this, text.Text(), text.Length());
    if (terminated)
    {
        WriteUInt8(0);
    }
}

void StreamWriter::WriteLatin1CString(const Core::Types::String& text, bool terminated)
{
    if (!text.IsNotNull())
    {
        return;
    }
    const char16_t* units = text.Text();
    int length = text.Length();
    std::uint8_t piece[PieceSize];
    int used = 0;
    for (int i = 0; i < length; ++i)
    {
        piece[used++] = units[i] < 0x100 ? static_cast<std::uint8_t>(units[i]) : ' ';
        if (used == PieceSize)
        {
            Write(piece, PieceSize);
            used = 0;
        }
    }
    if (used != 0)
    {
        Write(piece, static_cast<std::uint32_t>(used));
    }
    if (terminated)
    {
        WriteUInt8(0);
    }
}

void StreamWriter::WriteWideCString(const Core::Types::String& text)
{
    if (!text.IsNotNull())
    {
        return;
    }
    // The units with their terminating 0 unit, little-endian as held in memory.
    Write(text.Text(), static_cast<std::uint32_t>(text.Length() + 1) * 2);
}

void StreamWriter::WriteVector3f(const float* xyz)
{
    WriteFloat(xyz[0]);
    WriteFloat(xyz[1]);
    WriteFloat(xyz[2]);
}

void StreamWriter::WriteGuid(const Core::Types::Uuid& identifier)
{
    Core::Types::Uuid::Bytes bytes = identifier.ToBytes();
    Write(bytes.data(), 16);
}

void StreamWriter::WriteVector3f(const Core::Types::Composite::Vector3f& vector)
{
    WriteFloat(vector.x);
    WriteFloat(vector.y);
    WriteFloat(vector.z);
}

void StreamWriter::WriteUInt32(std::uint32_t value)
{
    std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                             static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    Write(bytes, 4);
}

void StreamWriter::WriteInt32(std::int32_t value)
{
    WriteUInt32(static_cast<std::uint32_t>(value));
}

void StreamWriter::WriteUInt16(std::uint16_t value)
{
    std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    Write(bytes, 2);
}

void StreamWriter::WriteUInt8(std::uint8_t value)
{
    Write(&value, 1);
}

void StreamWriter::WriteFloat(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    WriteUInt32(bits);
}

} // namespace Core::IO
