#pragma once

#include "Core/Types/Color.h"
#include "Core/Types/String.h"

#include <cstdint>

namespace Core::IO
{
class StreamingContext;
class StreamReader;
class StreamWriter;
} // namespace Core::IO

namespace Model::Base
{

// The colour of a surface material or a set piece, kept in the form it was chosen in: an sRGB colour or a CIE
// L*a*b* colour relative to the D65 white, with an optional name, at a resolution finer than one 8-bit step. The
// renderer asks for linear ACEScg, mesh builders and writers for a 4-byte colour. A plain value: copies share the
// name's text.
struct MaterialColor
{
    // Model values; models 1 and 2 are both L*a*b* and convert alike, any other value is no colour (black).
    static constexpr std::int32_t SRgb = 0;
    static constexpr std::int32_t Lab = 1;
    static constexpr std::int32_t LabAlternative = 2;

    // Stream versions: up to the first, a packed 8-bit colour; from the second on, the name.
    static constexpr std::uint32_t VersionPackedUpTo = 2019000003;
    static constexpr std::uint32_t VersionName = 2019000011;

    // Model 0: red, green, blue in thousandths of an 8-bit step (0 to 255000); models 1 and 2: L*, a*, b* in
    // thousandths.
    std::int32_t Model = SRgb;
    Core::Types::String Name = Core::Types::String(u"");
    std::int32_t Components[3] = {0, 0, 0};

    // An sRGB colour of 8-bit channels.
    static MaterialColor FromRgb8(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

    // Linear RGB with ACEScg (AP1) primaries. Model 0: the channels decoded by the sRGB transfer function, to XYZ
    // by the sRGB matrix, then to AP1, with no white-point adaptation in between (white is D65 in AP1, not 1, 1,
    // 1). Models 1 and 2: L*a*b* to XYZ, then to AP1. Other models: 0, 0, 0.
    Core::Types::AcesCgColor ToLinearAcesCg() const;
    // The 4-byte display colour, alpha 255. Model 0: each component in thousandths rounded to the nearest whole
    // step; models 1 and 2: L*a*b* to gamma-encoded sRGB (clamped to 0-1) rounded to 8 bits; other models:
    // black. Every channel is limited to 0-255, so components outside their range saturate instead of wrapping.
    Core::Types::Color ToRgba8() const;

    // The stored forms by the context's version V: up to 2019000003 four bytes (red, green, blue, one unused
    // byte) read as model 0; after it the int32 model, from 2019000011 on the name, then the three int32
    // components. Failures show in the reader's and the context's flags (the result is then the default).
    static MaterialColor ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader);
    // The same fields; up to 2019000003 the ToRgba8 colour (red, green, blue, alpha). Between the two gates the
    // model is written as it is, so that reading gives it back.
    void WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const;

    friend bool operator==(const MaterialColor& a, const MaterialColor& b);
};

} // namespace Model::Base
