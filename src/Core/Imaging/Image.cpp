/*
 * Owns 32-bit pixel buffers and moves them between memory, encoded bytes and files. Files are read
 * whole, given an identity hashed from their bytes, recognised as JPEG or PNG by content and
 * passed to the codecs; saving picks the codec from the path's ending instead. Pixel memory is
 * charged to a read budget when allocated and refunded by the destructor, so a failure between
 * those two points has to refund by hand. Scaling either averages areas in linear light or picks
 * single source pixels, depending on the entry point and the sizes.
 */
#include "Core/Imaging/Image.h"

#include "Core/IO/File.h"
#include "Core/IO/ReadBudget.h"
#include "Core/Imaging/ImageCodecs.h"
#include "Core/SuperFastHash.h"
#include "Core/Types/Colorimetry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace Core::Imaging
{

namespace
{

// Starts the content hash; a different value would give the same bytes a different identity.
constexpr std::uint32_t ContentHashSeed = 0x5E81C8ED;
// Namespace of the name-based identities of encoded images.
constexpr Core::Types::Uuid ContentNamespace(0x07c94369, 0x22b2, 0x449f, 0xaa, 0x4f, 0x97, 0xad, 0x56, 0xae, 0xd7,
                                             0x1b);

constexpr std::uint8_t PngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// The markers FF D8 and FF D9 must sit exactly at the two ends of the data, so a stream with extra
// bytes after its end marker is not recognised. The minimum of four keeps the two pairs from
// overlapping.
bool IsJpeg(const std::uint8_t* data, std::uint32_t size)
{
    return size >= 4 && data[0] == 0xFF && data[1] == 0xD8 && data[size - 2] == 0xFF && data[size - 1] == 0xD9;
}

// With fewer than 8 bytes, the bytes present are compared.
bool IsPng(const std::uint8_t* data, std::uint32_t size)
{
    // Zero bytes are refused first, because a comparison of length 0 would count as equal.
    return size > 0 && std::memcmp(data, PngSignature, std::min<std::uint32_t>(size, sizeof(PngSignature))) == 0;
}

std::uint64_t PixelBytes(std::uint32_t width, std::uint32_t height)
{
    // Widening before the first multiplication matters: 65536 x 65536 pixels take 17,179,869,184
    // bytes, beyond 32 bits.
    return std::uint64_t(width) * height * sizeof(std::uint32_t);
}

// Pixels are charged to the read budget of the calling thread (an image decoded while a file is read). Cleared
// pixels are 0; others are left as the allocator gives them.
std::unique_ptr<std::uint32_t[]> AllocatePixels(std::uint32_t width, std::uint32_t height, bool cleared)
{
    const std::uint64_t count = std::uint64_t(width) * height;
    // The size test comes first so that PixelBytes is not reached with a product that would wrap.
    // Charging before allocating means that memory the budget refuses is never requested.
    if (count > SIZE_MAX / sizeof(std::uint32_t) || !Core::IO::ReadBudget::Charge(PixelBytes(width, height)))
        return nullptr;
    std::unique_ptr<std::uint32_t[]> pixels(cleared ? new (std::nothrow) std::uint32_t[std::size_t(count)]()
                                                    : new (std::nothrow) std::uint32_t[std::size_t(count)]);
    // The charge has already been made, and a null result leaves no Image whose destructor would
    // return it.
    if (!pixels)
        Core::IO::ReadBudget::Refund(PixelBytes(width, height));
    return pixels;
}

// The sRGB curve of every byte value, as linear light.
const float* LinearOfByte()
{
    // Built once, on the first call; the language makes the initialisation of a static local safe
    // between threads.
    static const auto table = [] {
        struct Table
        {
            float values[256];
        } t{};
        for (int i = 0; i < 256; ++i)
            t.values[i] = Core::Types::Colorimetry::SRGBToLinear(float(i) / 255.0f);
        return t;
    }();
    return table.values;
}

std::uint8_t RoundByte(double value)
{
    // Limits are applied before the cast, since converting a double beyond a byte's range is
    // undefined. Truncation then rounds to nearest: 127.4 becomes 127.9 and gives 127, while 127.5
    // becomes 128.
    const double rounded = value + 0.5;
    return rounded <= 0.0 ? 0 : rounded >= 255.0 ? 255 : std::uint8_t(rounded);
}

// The share of source cell k (covering [k, k + 1)) that lies inside [begin, end).
double Coverage(std::uint32_t k, double begin, double end)
{
    // Only one cut edge is considered per cell, which is right as long as the interval is at least
    // one cell wide; AreaAverage must therefore not be used to enlarge. Shrinking 5 cells to 2
    // gives intervals of 2.5: for [0, 2.5) cell 2 counts 2.5 - 2 = 0.5, and for [2.5, 5) it counts
    // 1 - 0.5 = 0.5.
    if (double(k) < begin)
        return 1.0 - (begin - double(k));
    if (end < double(k) + 1.0)
        return end - double(k);
    return 1.0;
}

// Gives each destination pixel the weighted mean of the source cells under it. The first three
// bytes are averaged as linear light and encoded again, so an even mix of 0 and 255 comes out near
// 188 rather than 128; the fourth is averaged as stored. The source rows are tightly packed, 4
// bytes per pixel.
void AreaAverage(const std::uint8_t* source, std::uint32_t sw, std::uint32_t sh, std::uint32_t* destination,
                 std::uint32_t dw, std::uint32_t dh)
{
    const float* linear = LinearOfByte();
    const double stepX = double(sw) / dw;
    const double stepY = double(sh) / dh;
    for (std::uint32_t y = 0; y < dh; ++y)
    {
        const double top = y * stepY, bottom = (y + 1) * stepY;
        const auto firstRow = std::uint32_t(std::floor(top));
        // Rounding in the step can lift the last bottom edge slightly above sh, and the ceiling
        // would then name a row past the source.
        const auto endRow = std::min<std::uint32_t>(std::uint32_t(std::ceil(bottom)), sh);
        for (std::uint32_t x = 0; x < dw; ++x)
        {
            const double left = x * stepX, right = (x + 1) * stepX;
            const auto firstColumn = std::uint32_t(std::floor(left));
            const auto endColumn = std::min<std::uint32_t>(std::uint32_t(std::ceil(right)), sw);
            double sums[4] = {0, 0, 0, 0};
            double weights = 0;
            for (std::uint32_t l = firstRow; l < endRow; ++l)
            {
                const double rowWeight = Coverage(l, top, bottom);
                const std::uint8_t* pixel = source + (std::size_t(l) * sw + firstColumn) * 4;
                for (std::uint32_t k = firstColumn; k < endColumn; ++k, pixel += 4)
                {
                    const double weight = rowWeight * Coverage(k, left, right);
                    sums[0] += weight * linear[pixel[0]];
                    sums[1] += weight * linear[pixel[1]];
                    sums[2] += weight * linear[pixel[2]];
                    sums[3] += weight * pixel[3];
                    weights += weight;
                }
            }
            std::uint8_t bytes[4] = {0, 0, 0, 0};
            if (weights > 0)
            {
                for (int c = 0; c < 3; ++c)
                    bytes[c] =
                        RoundByte(double(Core::Types::Colorimetry::LinearToSRGB(float(sums[c] / weights))) * 255.0);
                bytes[3] = RoundByte(sums[3] / weights);
            }
            // Copying bytes keeps the channel order of the source in memory, whatever the
            // machine's byte order.
            std::memcpy(destination + std::size_t(y) * dw + x, bytes, 4);
        }
    }
}

} // namespace

Image::Image(const Core::Types::Uuid& identity, std::uint32_t width, std::uint32_t height, bool alpha,
             std::unique_ptr<std::uint32_t[]> pixels)
    : identity(identity), width(width), height(height), alpha(alpha), pixels(std::move(pixels))
{
}

Image::~Image()
{
    // Returns the amount AllocatePixels charged, computed from the same width and height.
    if (pixels)
        Core::IO::ReadBudget::Refund(PixelBytes(width, height));
}

Image* Image::Create(std::uint32_t width, std::uint32_t height, bool alpha)
{
    return Create(Core::Types::Uuid::Create(), width, height, alpha);
}

Image* Image::Create(const Core::Types::Uuid& identity, std::uint32_t width, std::uint32_t height, bool alpha)
{
    return Make(identity, width, height, alpha, true);
}

// The pixels start with indeterminate contents, so the caller has to write them all before reading
// any.
Image* Image::CreateToFill(const Core::Types::Uuid& identity, std::uint32_t width, std::uint32_t height, bool alpha)
{
    return Make(identity, width, height, alpha, false);
}

Image* Image::Make(const Core::Types::Uuid& identity, std::uint32_t width, std::uint32_t height, bool alpha,
                   bool cleared)
{
    std::unique_ptr<std::uint32_t[]> pixels = AllocatePixels(width, height, cleared);
    if (!pixels)
        return nullptr;
    Image* image = new (std::nothrow) Image(identity, width, height, alpha, std::move(pixels));
    // The unique_ptr frees the pixels when no Image takes them over, but it knows nothing of the
    // budget.
    if (!image)
        Core::IO::ReadBudget::Refund(PixelBytes(width, height));
    return image;
}

// The hash runs on from the data into the alpha flag, so the same bytes normally get separate
// identities with and without alpha. The name is that 32-bit hash alone: equal hashes give equal
// identities.
Core::Types::Uuid Image::GetContentIdentity(const std::uint8_t* data, std::uint32_t size, bool alpha)
{
    std::uint32_t h = ContentHashSeed;
    Core::SuperFastHash(h, data, std::ptrdiff_t(size));
    const std::uint8_t flag = alpha ? 1 : 0;
    Core::SuperFastHash(h, &flag, 1);
    return Core::Types::Uuid::FromName(ContentNamespace, h);
}

Image* Image::Decode(const std::uint8_t* data, std::uint32_t size, bool alpha)
{
    // Checked here as well as in the callee, because the identity is hashed from the data before
    // that call begins.
    if (!data || size == 0)
        return nullptr;
    return DecodeWithIdentity(GetContentIdentity(data, size, alpha), data, size, alpha, false);
}

Image* Image::DecodeWithIdentity(const Core::Types::Uuid& identity, const std::uint8_t* data, std::uint32_t size,
                                 bool alpha, bool keepEncoding)
{
    if (!data || size == 0)
        return nullptr;
    Image* image = nullptr;
    // The alpha request reaches only the PNG decoder. Data matching neither format leaves the
    // result null.
    if (IsJpeg(data, size))
        image = DecodeJpeg(identity, data, size);
    else if (IsPng(data, size))
        image = DecodePng(identity, data, size, alpha);
    // The result of the copy is not examined: an image that decoded is returned even if its
    // encoding could not be kept.
    if (image && keepEncoding)
        image->SetEncoding(data, size);
    return image;
}

Image* Image::Load(const Core::Types::String& path, bool alpha, bool keepEncoding)
{
    Core::IO::File file(path);
    std::uint32_t size = 0;
    if (!file.OpenForReading() || !file.GetOpenFileSize(size) || size == 0)
        return nullptr;
    std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[size]);
    if (!bytes || !file.Read(bytes.get(), size))
        return nullptr;
    file.Close();
    // Passes false for keepEncoding so that the bytes are not copied; the buffer already read is
    // moved into the image below.
    Image* image = DecodeWithIdentity(GetContentIdentity(bytes.get(), size, alpha), bytes.get(), size, alpha, false);
    if (image && keepEncoding)
    {
        image->encoding = std::move(bytes);
        image->encodingSize = size;
    }
    return image;
}

bool Image::Save(const Core::Types::String& path) const
{
    // The last four characters, ASCII letters lowercased, others as a byte that matches no ending.
    const int length = path.Length();
    std::string end;
    for (int i = std::max(0, length - 4); i < length; ++i)
    {
        const char16_t unit = path[i];
        end += unit >= u'A' && unit <= u'Z' ? char(unit - u'A' + 'a') : unit < 0x80 ? char(unit) : '\x7F';
    }
    // Four characters are enough for the longest suffix, "jpeg". A path ending in "Photo.JPG"
    // yields ".jpg", which matches "jpg".
    auto endsWith = [&end](std::string_view suffix) {
        return end.size() >= suffix.size() && end.compare(end.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    Core::IO::File file(path);
    if (endsWith("bmp"))
    {
        std::uint32_t size = 0;
        std::uint8_t* block = EncodeBmp(*this, size);
        if (!block)
            return false;
        const bool written = file.WriteAll(block, size);
        // Unlike the other two encoders, which fill a buffer object, this one hands over a raw
        // block, freed whether or not the write succeeded.
        std::free(block);
        return written;
    }
    ByteBuffer encoded;
    bool ok = false;
    if (endsWith("jpg") || endsWith("jpeg"))
        ok = EncodeJpeg(*this, encoded);
    else if (endsWith("png"))
        ok = EncodePng(*this, encoded);
    else
        return false;
    // A failed encoding stops here, before anything is written to the path.
    return ok && file.WriteAll(encoded.Data(), encoded.Count());
}

bool Image::CopyPixelsTo(Image& target) const
{
    if (target.width != width || target.height != height)
        return false;
    // Copying an image onto itself skips memcpy, which does not allow overlapping ranges, yet
    // still counts as a new revision.
    if (&target != this && GetPixelCount() > 0)
        std::memcpy(target.pixels.get(), pixels.get(), std::size_t(GetPixelCount()) * sizeof(std::uint32_t));
    target.IncrementRevision();
    return true;
}

// Takes the nearest pixel at or before each step and sets the top byte to 0xFF, making the result
// opaque. The stride is the distance between source rows in bytes, not pixels. Widening 2 columns
// to 3 steps by about 0.667, so the positions 0, 0.667 and 1.333 read columns 0, 0 and 1.
void Image::ScaleFrom(const std::uint32_t* source, std::uint32_t sourceWidth, std::uint32_t sourceHeight,
                      std::uint32_t stride)
{
    if (!source || sourceWidth == 0 || sourceHeight == 0 || width == 0 || height == 0)
        return;
    if (sourceWidth == width && sourceHeight == height)
    {
        // At the image's own size every pixel is taken as it is (the sizes in locals, which no store can change,
        // so that the rows are copied a vector at a time).
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(source);
        const std::uint32_t columns = width;
        const std::uint32_t rows = height;
        std::uint32_t* const first = pixels.get();
        for (std::uint32_t i = 0; i < rows; ++i)
        {
            const auto* sourceRow = reinterpret_cast<const std::uint32_t*>(bytes + std::size_t(i) * stride);
            std::uint32_t* target = first + std::size_t(i) * columns;
            for (std::uint32_t j = 0; j < columns; ++j)
                target[j] = sourceRow[j] | 0xFF000000u;
        }
        return;
    }
    // Steps accumulate in single precision, row by row and column by column.
    const float stepY = float(sourceHeight) / float(height);
    const float stepX = float(sourceWidth) / float(width);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(source);
    float sy = 0.0f;
    for (std::uint32_t i = 0; i < height; ++i, sy += stepY)
    {
        // Accumulated rounding error could carry the position to the source height, hence the
        // clamp; the columns get the same.
        const std::uint32_t row = std::min(std::uint32_t(sy), sourceHeight - 1);
        const auto* sourceRow = reinterpret_cast<const std::uint32_t*>(bytes + std::size_t(row) * stride);
        std::uint32_t* target = pixels.get() + std::size_t(i) * width;
        float sx = 0.0f;
        for (std::uint32_t j = 0; j < width; ++j, sx += stepX)
        {
            const std::uint32_t column = std::min(std::uint32_t(sx), sourceWidth - 1);
            target[j] = sourceRow[column] | 0xFF000000u;
        }
    }
}

void Image::Resample(const std::uint8_t* source, std::uint32_t sw, std::uint32_t sh, std::uint32_t* destination,
                     std::uint32_t dw, std::uint32_t dh)
{
    if (!source || !destination || sw == 0 || sh == 0)
        return;
    // Averaging needs both axes to shrink or stay equal. If either grows, as from 100 x 10 to 50 x
    // 20, single pixels are picked on both axes.
    if (sw >= dw && sh >= dh)
    {
        AreaAverage(source, sw, sh, destination, dw, dh);
        return;
    }
    for (std::uint32_t y = 0; y < dh; ++y)
    {
        // Exact integer arithmetic keeps the index below sh without a clamp, since y is below dh;
        // the 64-bit product cannot wrap. Stretching 2 rows to 5 reads rows 0, 0, 0, 1, 1.
        const auto sy = std::uint32_t(std::uint64_t(y) * sh / dh);
        for (std::uint32_t x = 0; x < dw; ++x)
        {
            const auto sx = std::uint32_t(std::uint64_t(x) * sw / dw);
            std::memcpy(destination + std::size_t(y) * dw + x, source + (std::size_t(sy) * sw + sx) * 4, 4);
        }
    }
}

void DownscaleImage(const std::uint8_t* source, std::uint32_t sw, std::uint32_t sh, std::uint32_t* destination,
                    std::uint32_t dw, std::uint32_t dh)
{
    // Enlarging on either axis is refused and leaves the destination untouched, because Coverage
    // relies on steps of at least one cell.
    if (!source || !destination || sw == 0 || sh == 0 || dw > sw || dh > sh)
        return;
    AreaAverage(source, sw, sh, destination, dw, dh);
}

bool Image::SetEncoding(const std::uint8_t* data, std::uint32_t size)
{
    if (!data || size == 0)
    {
        encoding.reset();
        encodingSize = 0;
        return true;
    }
    // The new copy is complete before the old encoding is released, so a failed allocation keeps
    // the old one, and data may even point into it.
    std::unique_ptr<std::uint8_t[]> copy(new (std::nothrow) std::uint8_t[size]);
    if (!copy)
        return false;
    std::memcpy(copy.get(), data, size);
    encoding = std::move(copy);
    encodingSize = size;
    return true;
}

} // namespace Core::Imaging
