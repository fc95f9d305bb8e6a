/*
 * Keeps one colour that can be stored, drawn as a swatch and edited through a dialog. Settings and
 * block-tree nodes both hold it as four bytes: red, green, blue, alpha. Of the paths that change
 * it after construction, only the dialog calls NotifyChanged; ReadSetting and Load replace it
 * silently.
 */
#include "Core/Types/ColorProperty.h"

#include "Core/RegistryKey.h"
#include "Core/Types/Composite/Rectangle.h"
#include "Core/Windows/Dialogs/ChooseColor.h"
#include "Core/Windows/PaintContext.h"

namespace Core::Types
{

ColorProperty::ColorProperty(const String& name, const Color& colour) : Property(name, nullptr, false), colour(colour)
{
}

Color ColorProperty::GetValue() const
{
    return colour;
}

bool ColorProperty::WriteSetting(const RegistryKey& key, const String& valueName) const
{
    // Listed byte by byte because Color starts with blue in memory; copying the struct would swap
    // red and blue in stored settings.
    const std::uint8_t bytes[4] = {colour.red, colour.green, colour.blue, colour.alpha};
    return key.WriteBinary(valueName, bytes, 4);
}

bool ColorProperty::ReadSetting(const RegistryKey& key, const String& valueName)
{
    // Stored bytes 10 20 30 FF arrive as 0xFF302010, so red is the low byte.
    std::uint32_t stored = 0;
    if (!key.ReadInteger(valueName, stored))
        return false;
    // ReadInteger gives the first byte as the least significant one.
    colour = Color(static_cast<std::uint8_t>(stored), static_cast<std::uint8_t>(stored >> 8),
                   static_cast<std::uint8_t>(stored >> 16), static_cast<std::uint8_t>(stored >> 24));
    return true;
}

bool ColorProperty::Save(IO::StreamingContext&, IO::BlockTree* node)
{
    const std::uint8_t bytes[4] = {colour.red, colour.green, colour.blue, colour.alpha};
    return node != nullptr && node->SetData(bytes, 4);
}

bool ColorProperty::Load(IO::StreamingContext&, IO::BlockTree* node)
{
    // The size is checked before any byte is read, so data of another length leaves the colour as
    // it was.
    if (node == nullptr || node->GetSize() != 4)
        return false;
    const std::uint8_t* bytes = node->GetData();
    colour = Color(bytes[0], bytes[1], bytes[2], bytes[3]);
    return true;
}

int ColorProperty::MeasureValue(const Windows::PaintContext&, int)
{
    // Matches the swatch width in DrawValue, (Left + 51) - (Left + 1); change both together.
    return 50;
}

void ColorProperty::DrawValue(const Windows::PaintContext& context, const Composite::Rectangle& cell, int, bool, bool,
                              bool)
{
    if (context.deviceContext == nullptr || !cell.Valid)
        return;
    // Inclusive left + 1 .. left + 50 and top + 1 .. bottom, as a native rectangle.
    Platform::Paint::Rect swatch{cell.Left + 1, cell.Top + 1, cell.Left + 51, cell.Bottom + 1};
    if (swatch.IsEmpty())
        return;
    // Packed as 0xRRGGBB; alpha is left out.
    Platform::Paint::Rgb rgb = (static_cast<Platform::Paint::Rgb>(colour.red) << 16) |
                               (static_cast<Platform::Paint::Rgb>(colour.green) << 8) | colour.blue;
    context.deviceContext->FillRect(swatch, rgb);
    context.deviceContext->FrameRect(swatch, 0x000000);
}

bool ColorProperty::BeginInlineEdit(InlineEditingHost& host, const Composite::Rectangle&)
{
    // The chooser works on blue, green, red, alpha and puts its result in the same array, hence
    // the reversed indexes below.
    std::uint8_t bytes[4] = {colour.blue, colour.green, colour.red, colour.alpha};
    if (Windows::Dialogs::ChooseColor(host.GetInlineEditingWindow(), bytes))
    {
        colour = Color(bytes[2], bytes[1], bytes[0], bytes[3]);
        NotifyChanged();
    }
    return false;
}

} // namespace Core::Types
