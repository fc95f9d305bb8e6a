/*
 * Turns images into BMP, JPEG and PNG bytes and decodes JPEG and PNG bytes back into images. Each
 * library-based entry point creates a session on its own stack, lets a Run function do the work
 * that may be cut short by an error, then releases whatever the session holds, on success and
 * failure alike. Encoders feed a caller's byte buffer through library hooks and restore its old
 * length on failure. Decoders read from one complete block, compare the claimed size with the
 * bytes at hand before allocating pixels, and hand the image out only after the library has
 * finished the stream.
 */
#include "Core/Imaging/ImageCodecs.h"

#include "Core/IO/Buffer.h"
#include "Core/Imaging/ExifBuilder.h"
#include "Core/Imaging/Image.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

// The JPEG and PNG libraries report fatal errors by calling a hook that must not return; ours jump back into the
// codec with longjmp, which then destroys the library objects. Everything a codec must clean up after such a jump
// lives in a session structure in memory (not in locals changed after setjmp), and no object with a destructor
// is alive in the frames the jump leaves.

namespace Core::Imaging
{

namespace
{

// Stores the low byte first on any machine, as BMP fields need: 0x1234 becomes the bytes 34 12.
inline void PutU16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = std::uint8_t(value);
    at[1] = std::uint8_t(value >> 8);
}
// Low half first, so the whole value is little-endian: 54 becomes 36 00 00 00 in hexadecimal.
inline void PutU32(std::uint8_t* at, std::uint32_t value)
{
    PutU16(at, std::uint16_t(value));
    PutU16(at + 2, std::uint16_t(value >> 16));
}

// Red, green, blue (and alpha) bytes of one row of pixels.
void PixelsToRgb(const std::uint32_t* pixels, std::uint32_t width, std::uint8_t* row)
{
    // Reads the pixel through its bytes in memory order, blue first: 0xFF102030 lies there as 30
    // 20 10 FF and gives the row bytes 10 20 30. The alpha byte is dropped without blending.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels);
    for (std::uint32_t x = 0; x < width; ++x, bytes += 4, row += 3)
    {
        row[0] = bytes[2];
        row[1] = bytes[1];
        row[2] = bytes[0];
    }
}
void PixelsToRgba(const std::uint32_t* pixels, std::uint32_t width, std::uint8_t* row)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels);
    for (std::uint32_t x = 0; x < width; ++x, bytes += 4, row += 4)
    {
        row[0] = bytes[2];
        row[1] = bytes[1];
        row[2] = bytes[0];
        row[3] = bytes[3];
    }
}

// ---- JPEG ----

constexpr std::uint32_t JpegBlockSize = 2048;
constexpr int JpegQuality = 80;

// The manager must stay the first member: the library knows only a pointer to it, and
// JpegErrorExit casts that pointer back to the whole structure to reach the jump target.
struct JpegError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Lands at the setjmp of the running encode or decode, which then returns failure. That function
// must still be active, so no library call that can fail may come before its setjmp.
[[noreturn]] void JpegErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Warnings go on without being shown.
void JpegSilentMessage(j_common_ptr) {}

// The manager comes first so that info->dest can be cast back to this structure. Output gathers in
// the block and moves to out one full block at a time.
struct JpegDestination
{
    jpeg_destination_mgr manager;
    ByteBuffer* out;
    std::uint8_t block[JpegBlockSize];
};

// Nothing to do here, because RunJpegEncode has already pointed the manager at the empty block;
// the library still calls the hook.
void JpegInitDestination(j_compress_ptr) {}

// Called when the block is full. The whole block is appended without looking at free_in_buffer,
// which the library does not keep current at this point; pointer and count are then reset so that
// writing starts over at the block's beginning.
boolean JpegEmptyOutput(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<JpegDestination*>(info->dest);
    if (destination->out->Append(destination->block, JpegBlockSize) != JpegBlockSize)
        ERREXIT(info, JERR_OUT_OF_MEMORY);
    destination->manager.next_output_byte = destination->block;
    destination->manager.free_in_buffer = JpegBlockSize;
    return TRUE;
}

// Appends the part of the last block that is in use. For 5000 bytes of output, two full blocks
// (4096 bytes) have gone out before, free_in_buffer is 1144 and the remaining 904 bytes are
// written here.
void JpegTermDestination(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<JpegDestination*>(info->dest);
    const auto used = std::uint32_t(JpegBlockSize - destination->manager.free_in_buffer);
    if (used > 0 && destination->out->Append(destination->block, used) != used)
        ERREXIT(info, JERR_OUT_OF_MEMORY);
}

// Everything one encode owns. It must start zeroed, since FreeEncodeSession also runs when the
// encode stopped before some of these members were set.
struct JpegEncodeSession
{
    jpeg_compress_struct info;
    JpegError error;
    JpegDestination destination;
    std::uint8_t* row = nullptr;
    std::uint8_t* exif = nullptr;
    std::uint8_t* icc = nullptr;
};

// Works at whatever point the encode stopped: free accepts null, and the library skips an object
// whose memory manager was never made. The three blocks must come from malloc, as they are
// released with free.
void FreeEncodeSession(JpegEncodeSession& session)
{
    jpeg_destroy_compress(&session.info);
    std::free(session.row);
    std::free(session.exif);
    std::free(session.icc);
}

bool RunJpegEncode(const Image& image, JpegEncodeSession& session)
{
    jpeg_compress_struct& info = session.info;
    // The error manager is set before jpeg_create_compress because creating can itself fail. That
    // call clears the rest of the structure, so the destination and the image fields can only be
    // filled in after it.
    info.err = jpeg_std_error(&session.error.manager);
    session.error.manager.error_exit = JpegErrorExit;
    session.error.manager.output_message = JpegSilentMessage;
    if (setjmp(session.error.jump))
        return false;
    jpeg_create_compress(&info);

    session.destination.manager.init_destination = JpegInitDestination;
    session.destination.manager.empty_output_buffer = JpegEmptyOutput;
    session.destination.manager.term_destination = JpegTermDestination;
    session.destination.manager.next_output_byte = session.destination.block;
    session.destination.manager.free_in_buffer = JpegBlockSize;
    info.dest = &session.destination.manager;

    const std::uint32_t width = image.GetWidth();
    info.image_width = width;
    info.image_height = image.GetHeight();
#ifdef JCS_EXTENSIONS
    // libjpeg-turbo reads the pixels' blue, green and red bytes in place (skipping alpha): the same samples, and
    // the same JPEG, as rows of red, green and blue, without copying each row.
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;
#else
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The extra byte keeps a width of 0 from asking malloc for 0 bytes, for which null would be a
    // permitted answer.
    session.row = static_cast<std::uint8_t*>(std::malloc(std::size_t(width) * 3 + 1));
    if (!session.row)
        return false;
#endif
    // Picks its defaults from in_color_space, so the colour space has to be set first; the quality
    // is applied on top of these defaults.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, JpegQuality, TRUE);

    jpeg_start_compress(&info, TRUE);
    // Markers of this kind are accepted only between jpeg_start_compress and the first scanline.
    // Either block may be null, and the picture is then written without it. The session takes the
    // pointers at once, so an error while writing a marker still frees them.
    std::uint32_t exifSize = 0, iccSize = 0;
    session.exif = ExifBuilder::BuildSrgbBlock(exifSize);
    if (session.exif)
        jpeg_write_marker(&info, JPEG_APP0 + 1, session.exif, exifSize);
    session.icc = GetIccProfileMarker(iccSize);
    if (session.icc)
        jpeg_write_marker(&info, JPEG_APP0 + 2, session.icc, iccSize);

    const std::uint32_t* pixels = image.GetPixels();
    for (std::uint32_t y = 0; y < info.image_height; ++y)
    {
        const std::uint32_t* source = pixels + std::size_t(y) * width;
#ifdef JCS_EXTENSIONS
        // The library's row type is not const, but compression only reads the samples, so the
        // const image stays unchanged.
        JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(const_cast<std::uint32_t*>(source))};
#else
        PixelsToRgb(source, width, session.row);
        JSAMPROW rows[1] = {session.row};
#endif
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Writes the remaining coded data and calls JpegTermDestination; until then the last partial
    // block is missing from the output.
    jpeg_finish_compress(&info);
    return true;
}

struct JpegSource
{
    jpeg_source_mgr manager;
};

// Nothing to prepare: RunJpegDecode sets the read position and byte count to the whole data before
// the header is read.
void JpegInitSource(j_decompress_ptr) {}

// The whole block was handed over at once: asking for more means the data ran out.
boolean JpegFillInput(j_decompress_ptr info)
{
    ERREXIT(info, JERR_INPUT_EMPTY);
    return FALSE;
}

// Skipping exactly to the end is allowed, and only a later read then fails. With 10 bytes left, a
// skip of 10 leaves 0, while a skip of 12 ends the decode. Counts of 0 or less do nothing.
void JpegSkipInput(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = info->src;
    if (std::size_t(count) > source->bytes_in_buffer)
        ERREXIT(info, JERR_INPUT_EMPTY);
    source->next_input_byte += count;
    source->bytes_in_buffer -= std::size_t(count);
}

void JpegTermSource(j_decompress_ptr) {}

// Everything one decode owns. The image stays here while it is being filled, so that DecodeJpeg
// can delete it after an error jump; it becomes null once ownership passes to the caller.
struct JpegDecodeSession
{
    jpeg_decompress_struct info;
    JpegError error;
    JpegSource source;
    std::uint8_t* row = nullptr;
    Image* image = nullptr;
};

// Every Huffman-coded data unit takes at least one bit in the scan that codes its DC coefficient, so a header
// whose size needs more bits than the data holds cannot be decoded; it is refused before anything is allocated.
bool JpegSizeFitsData(const jpeg_decompress_struct& info, std::uint32_t size)
{
    if (std::uint64_t(info.image_width) * info.image_height > Image::MaxDecodedPixels)
        return false;
    // Arithmetic coding can spend less than one bit on a data unit, so the bound below does not
    // hold for it and only the pixel limit applies.
    if (info.arith_code)
        return true;
    // Takes the component with the most 8 x 8 blocks rather than the sum, since one scan can serve
    // several components. A full-size component of 8192 x 8192 has 1024 x 1024 = 1048576 blocks
    // and so needs at least 131072 bytes of data.
    std::uint64_t units = 0;
    for (int c = 0; c < info.num_components; ++c)
    {
        const jpeg_component_info& component = info.comp_info[c];
        const std::uint64_t n = std::uint64_t(component.width_in_blocks) * component.height_in_blocks;
        units = n > units ? n : units;
    }
    return units <= std::uint64_t(size) * 8;
}

Image* RunJpegDecode(const Core::Types::Uuid& identity, const std::uint8_t* data, std::uint32_t size,
                     JpegDecodeSession& session)
{
    jpeg_decompress_struct& info = session.info;
    info.err = jpeg_std_error(&session.error.manager);
    session.error.manager.error_exit = JpegErrorExit;
    session.error.manager.output_message = JpegSilentMessage;
    if (setjmp(session.error.jump))
        return nullptr;
    jpeg_create_decompress(&info);

    jpeg_source_mgr& source = session.source.manager;
    source.init_source = JpegInitSource;
    source.fill_input_buffer = JpegFillInput;
    source.skip_input_data = JpegSkipInput;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = JpegTermSource;
    source.next_input_byte = data;
    source.bytes_in_buffer = size;
    info.src = &source;

    // With TRUE, a stream that holds only tables and no picture counts as an error. After this
    // call the size and the component block counts are known, which JpegSizeFitsData relies on.
    jpeg_read_header(&info, TRUE);
    if (!JpegSizeFitsData(info, size))
        return nullptr;
    // Every row is written below before the image is handed out; a decode that fails deletes it.
    session.image = Image::CreateToFill(identity, info.image_width, info.image_height, false);
    if (!session.image)
        return nullptr;
    const std::uint32_t width = info.image_width;
    std::uint32_t* pixels = session.image->GetPixels();
#ifdef JCS_EXTENSIONS
    // The library writes blue, green, red and an opaque alpha, the image's own byte order, straight into its rows.
    info.out_color_space = JCS_EXT_BGRA;
    // The output colour space has to be set between jpeg_read_header, which chooses a default for
    // it, and this call, which fixes the conversion.
    jpeg_start_decompress(&info);
    // The library writes straight into the image with a step of width pixels. Any other sample
    // count or a scaled output would put rows in the wrong place or past the block, so it is
    // refused before the first row.
    if (info.output_components != 4 || info.output_width != info.image_width || info.output_height != info.image_height)
        return nullptr;
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(pixels + std::size_t(info.output_scanline) * width)};
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            return nullptr;
    }
#else
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3 || info.output_width != info.image_width || info.output_height != info.image_height)
        return nullptr;
    // Allocated after jpeg_start_decompress has confirmed three samples a pixel at the full width,
    // which is what the size of this row assumes.
    session.row = static_cast<std::uint8_t*>(std::malloc(std::size_t(width) * 3));
    if (!session.row)
        return nullptr;
    JSAMPROW rows[1] = {session.row};
    while (info.output_scanline < info.output_height)
    {
        std::uint32_t* target = pixels + std::size_t(info.output_scanline) * width;
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            return nullptr;
        const std::uint8_t* rgb = session.row;
        // Row bytes 10 20 30 (red, green, blue) become 0xFF102030; alpha is always opaque, as JPEG
        // has none.
        for (std::uint32_t x = 0; x < width; ++x, rgb += 3)
            target[x] = 0xFF000000u | (std::uint32_t(rgb[0]) << 16) | (std::uint32_t(rgb[1]) << 8) | rgb[2];
    }
#endif
    // Reads on to the end marker, so data cut off after the last row still fails. The session
    // gives up the image only afterwards: a jump out of this call must still find it there to be
    // deleted.
    jpeg_finish_decompress(&info);
    Image* image = session.image;
    session.image = nullptr;
    return image;
}

// ---- PNG ----

[[noreturn]] void PngErrorHook(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Warnings go on without being shown.
void PngWarningHook(png_structp, png_const_charp) {}

// The length is checked against 32 bits before the cast, which would otherwise shorten it and let
// a partial write look complete. A short append becomes a library error and so ends the encode.
void PngWriteHook(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<ByteBuffer*>(png_get_io_ptr(png));
    if (length > 0xFFFFFFFFu || out->Append(data, std::uint32_t(length)) != length)
        png_error(png, "out of memory");
}

// Output goes straight into a memory buffer, so nothing is waiting to be flushed.
void PngFlushHook(png_structp) {}

struct PngEncodeSession
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::uint8_t* row = nullptr;
};

bool RunPngEncode(const Image& image, ByteBuffer& out, PngEncodeSession& session)
{
    session.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngErrorHook, PngWarningHook);
    if (!session.png)
        return false;
    session.info = png_create_info_struct(session.png);
    if (!session.info)
        return false;
    // The jump target lives inside the library's own structure and can be set only once that
    // exists. Failures before this line are reported by a null result instead of a jump.
    if (setjmp(png_jmpbuf(session.png)))
        return false;
    png_set_write_fn(session.png, &out, PngWriteHook, PngFlushHook);
    const bool alpha = image.HasAlpha();
    const std::uint32_t width = image.GetWidth();
    // Without the alpha flag the file gets three channels and the pixels' alpha bytes are left
    // out, whatever they hold. The row size below follows the same choice.
    png_set_IHDR(session.png, session.info, width, image.GetHeight(), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    session.row = static_cast<std::uint8_t*>(std::malloc(std::size_t(width) * (alpha ? 4 : 3) + 1));
    if (!session.row)
        return false;
    png_write_info(session.png, session.info);
    const std::uint32_t* pixels = image.GetPixels();
    for (std::uint32_t y = 0; y < image.GetHeight(); ++y)
    {
        const std::uint32_t* source = pixels + std::size_t(y) * width;
        if (alpha)
            PixelsToRgba(source, width, session.row);
        else
            PixelsToRgb(source, width, session.row);
        png_write_row(session.png, session.row);
    }
    png_write_end(session.png, nullptr);
    return true;
}

// One block of encoded bytes with a read position; position never exceeds size, which keeps the
// subtractions that compute the bytes left from wrapping.
struct PngSource
{
    const std::uint8_t* data;
    std::uint32_t size;
    std::uint32_t position;
};

// A request past the end of the block is an error: the data is cut short.
void PngReadHook(png_structp png, png_bytep target, png_size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->position)
        png_error(png, "unexpected end of data");
    std::memcpy(target, source->data + source->position, length);
    source->position += std::uint32_t(length);
}

// Deflate turns at most 258 bytes into one length and one distance code of a bit each, so no stream inflates by
// more than 1032 times; a header whose rows need more than that of the bytes left cannot be decoded.
constexpr std::uint64_t MaxInflateRatio = 1032;

bool PngSizeFitsData(png_structp png, png_infop info, const PngSource& source)
{
    const std::uint64_t width = png_get_image_width(png, info);
    const std::uint64_t height = png_get_image_height(png, info);
    if (width * height > Image::MaxDecodedPixels)
        return false;
    // Uses the channels and depth as stored in the file, because no transform has been set yet: a
    // 100 x 100 palette image of 4 bits a pixel counts 40000 bits, or 5000 bytes. The filter byte
    // in front of each row is not counted, so the test errs towards accepting.
    const std::uint64_t bits = width * height * png_get_channels(png, info) * png_get_bit_depth(png, info);
    // png_read_info stops at the start of the image data, so the position excludes the chunks
    // before it. For 1000 x 1000 pixels of 4 bytes, 4000000 bytes are needed and at least 3875
    // must be left: (3875 + 1) x 1032 = 4000032.
    const std::uint64_t left = source.size - source.position;
    return bits / 8 <= (left + 1) * MaxInflateRatio;
}

// Colours of a palette image's indexes: the entries with the transparency chunk's alpha (or composited over
// white when the image has no alpha), and how many indexes are valid.
struct PngPalette
{
    std::uint32_t colors[256];
    std::uint32_t count;
};

// Blends one sample over white in integers; adding 127 before the division rounds to the nearest
// value. Value 100 with alpha 128 gives (12800 + 32385 + 127) / 255 = 177. Alpha 255 returns the
// value itself, and alpha 0 gives 255.
std::uint8_t OverWhite(std::uint8_t value, std::uint8_t alpha)
{
    return std::uint8_t((std::uint32_t(value) * alpha + 255u * (255u - alpha) + 127u) / 255u);
}

// Builds the lookup table RowToPixels uses for palette images. The count must be from 1 to 256,
// which RunPngDecode checks before calling.
void MakePalette(png_structp png, png_infop info, bool alpha, const png_colorp entries, int count, PngPalette& palette)
{
    png_bytep transparency = nullptr;
    int transparent = 0;
    if (!png_get_tRNS(png, info, &transparency, &transparent, nullptr))
        transparent = 0;
    palette.count = std::uint32_t(count);
    for (int i = 0; i < count; ++i)
    {
        // The transparency chunk may list fewer entries than the palette has; the entries after
        // its end are opaque.
        const std::uint8_t a = i < transparent ? transparency[i] : 255;
        std::uint8_t r = entries[i].red, g = entries[i].green, b = entries[i].blue;
        if (!alpha)
            r = OverWhite(r, a), g = OverWhite(g, a), b = OverWhite(b, a);
        palette.colors[i] =
            (alpha ? std::uint32_t(a) << 24 : 0xFF000000u) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
    }
}

// One decoded row (8-bit samples of the given colour type, or one index a byte) into pixels; false for an index
// past the palette.
bool RowToPixels(const std::uint8_t* row, int colorType, bool alpha, const PngPalette& palette, std::uint32_t width,
                 std::uint32_t* target)
{
    // The colour type is the one after the library's transforms, not necessarily the file's. A row
    // must hold at least width samples of that type, which RunPngDecode checks once for all rows.
    switch (colorType)
    {
    case PNG_COLOR_TYPE_PALETTE:
        for (std::uint32_t x = 0; x < width; ++x)
        {
            if (row[x] >= palette.count)
                return false;
            target[x] = palette.colors[row[x]];
        }
        break;
    case PNG_COLOR_TYPE_GRAY:
        // The multiplication copies the grey value into all three colour bytes: 0x80 x 0x010101 =
        // 0x808080.
        for (std::uint32_t x = 0; x < width; ++x)
            target[x] = 0xFF000000u | (std::uint32_t(row[x]) * 0x010101u);
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        for (std::uint32_t x = 0; x < width; ++x, row += 2)
            target[x] = (alpha ? std::uint32_t(row[1]) << 24 : 0xFF000000u) | (std::uint32_t(row[0]) * 0x010101u);
        break;
    case PNG_COLOR_TYPE_RGB:
        for (std::uint32_t x = 0; x < width; ++x, row += 3)
            target[x] = 0xFF000000u | (std::uint32_t(row[0]) << 16) | (std::uint32_t(row[1]) << 8) | row[2];
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        for (std::uint32_t x = 0; x < width; ++x, row += 4)
            target[x] = (alpha ? std::uint32_t(row[3]) << 24 : 0xFF000000u) | (std::uint32_t(row[0]) << 16) |
                        (std::uint32_t(row[1]) << 8) | row[2];
        break;
    default:
        return false;
    }
    return true;
}

// Everything one decode owns, freed by DecodePng however the decode ended.
struct PngDecodeSession
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngSource source{};
    std::uint8_t* rows = nullptr;
    png_bytep* rowPointers = nullptr;
    Image* image = nullptr;
    // Left unset for images without a palette; RowToPixels reads it only for the palette colour
    // type, which is reached only after MakePalette has filled it.
    PngPalette palette;
};

Image* RunPngDecode(const Core::Types::Uuid& identity, const std::uint8_t* data, std::uint32_t size, bool alpha,
                    PngDecodeSession& session)
{
    session.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngErrorHook, PngWarningHook);
    if (!session.png)
        return nullptr;
    session.info = png_create_info_struct(session.png);
    if (!session.info)
        return nullptr;
    if (setjmp(png_jmpbuf(session.png)))
        return nullptr;
    png_structp png = session.png;
    png_infop info = session.info;
    // The source lives in the session because the library keeps a pointer to it and advances its
    // position on every read.
    session.source = PngSource{data, size, 0};
    png_set_read_fn(png, &session.source, PngReadHook);
    png_read_info(png, info);
    if (!PngSizeFitsData(png, info, session.source))
        return nullptr;
    // Palette images are read as one index a byte and looked up here, where an index past the palette can be
    // told (the library would give it a colour of its own); the other kinds go through the library's transforms.
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE)
    {
        png_colorp entries = nullptr;
        int count = 0;
        // The upper bound keeps MakePalette within its 256 colours.
        if (!png_get_PLTE(png, info, &entries, &count) || count <= 0 || count > 256)
            return nullptr;
        MakePalette(png, info, alpha, entries, count, session.palette);
        // Spreads indexes of 1, 2 or 4 bits to one byte each without changing their values, so
        // they can be compared with the palette count.
        png_set_packing(png);
    }
    else
    {
        if (!alpha)
        {
            // An image without alpha gets its transparent parts blended over white, the
            // counterpart of OverWhite for palettes. The 255 is given in 8-bit terms, matching the
            // samples after expansion.
            png_color_16 white{};
            white.red = white.green = white.blue = white.gray = 255;
            png_set_background(png, &white, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
        }
        // Brings 16-bit samples down to 8 bits; the expansion after it raises grey samples of
        // fewer bits to 8 and turns a transparency chunk into an alpha channel. Together they
        // leave only the layouts RowToPixels knows.
        png_set_scale_16(png);
        png_set_expand(png);
    }
    // Gives 7 for an interlaced image and 1 otherwise. It has to be called before
    // png_read_update_info, like the transforms above.
    const int passes = png_set_interlace_handling(png);
    // From here on the getters describe the transformed rows, so colour type, depth and row size
    // are asked for again below.
    png_read_update_info(png, info);

    const std::uint32_t width = png_get_image_width(png, info);
    const std::uint32_t height = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    // RowToPixels reads width times channels bytes from each row, one byte a sample; this test
    // makes sure the row buffers, sized by rowBytes, are long enough.
    if (png_get_bit_depth(png, info) != 8 || rowBytes < std::size_t(width) * png_get_channels(png, info))
        return nullptr;
    session.image = Image::Create(identity, width, height, alpha);
    if (!session.image)
        return nullptr;
    std::uint32_t* pixels = session.image->GetPixels();
    if (passes > 1)
    {
        // Interlaced rows come back in several passes: the whole image is read first.
        session.rows = static_cast<std::uint8_t*>(std::malloc(rowBytes * height));
        session.rowPointers = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
        if (!session.rows || !session.rowPointers)
            return nullptr;
        for (std::uint32_t y = 0; y < height; ++y)
            session.rowPointers[y] = session.rows + rowBytes * y;
        // Runs all the passes and leaves complete rows, so each row is converted just once
        // afterwards.
        png_read_image(png, session.rowPointers);
        for (std::uint32_t y = 0; y < height; ++y)
        {
            if (!RowToPixels(session.rowPointers[y], colorType, alpha, session.palette, width,
                             pixels + std::size_t(y) * width))
                return nullptr;
        }
    }
    else
    {
        // Without interlacing each row is complete when it arrives, and one row buffer is reused
        // for the whole image.
        session.rows = static_cast<std::uint8_t*>(std::malloc(rowBytes));
        if (!session.rows)
            return nullptr;
        for (std::uint32_t y = 0; y < height; ++y)
        {
            png_read_row(png, session.rows, nullptr);
            if (!RowToPixels(session.rows, colorType, alpha, session.palette, width, pixels + std::size_t(y) * width))
                return nullptr;
        }
    }
    // Reads the chunks after the image data up to the end, so a file cut short there fails too.
    // The session keeps the image until this has succeeded, so that an error jump still leads to
    // its deletion.
    png_read_end(png, nullptr);
    Image* image = session.image;
    session.image = nullptr;
    return image;
}

} // namespace

// Writes an uncompressed 24-bit BMP and returns it in a block from malloc, which the caller owns
// and must release with free. On failure the result is null and size is 0. Alpha is dropped.
std::uint8_t* EncodeBmp(const Image& image, std::uint32_t& size)
{
    size = 0;
    const std::uint32_t width = image.GetWidth();
    const std::uint32_t height = image.GetHeight();
    // BMP rows are padded to a multiple of 4 bytes, and width % 4 is exactly the padding for 3
    // bytes a pixel: a width of 5 takes 15 + 1 = 16 bytes, a width of 3 takes 9 + 3 = 12.
    const std::uint64_t rowSize = std::uint64_t(width) * 3 + width % 4;
    const std::uint64_t dataSize = rowSize * height;
    // The file size field has 32 bits and the size fields are signed, hence the limits. With both
    // sides within 0x7FFFFFFF the product above fits 64 bits; larger sides are refused whatever it
    // came to.
    if (54 + dataSize > 0xFFFFFFFFu || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
        return nullptr;
    const auto fileSize = std::uint32_t(54 + dataSize);

    Core::IO::Buffer buffer;
    // A 14-byte file header followed by a 40-byte info header, which makes 54 the offset of the
    // pixels. Fields not set below stay 0, which for the compression field means none. The
    // positive height declares the bottom-up row order used below.
    std::uint8_t header[54] = {'B', 'M'};
    PutU32(header + 2, fileSize);
    PutU32(header + 10, 54);
    PutU32(header + 14, 40);
    PutU32(header + 18, width);
    PutU32(header + 22, height);
    PutU16(header + 26, 1);
    PutU16(header + 28, 24);
    if (!buffer.Append(header, sizeof(header)) || !buffer.Append(nullptr, std::uint32_t(dataSize)))
        return nullptr;
    std::uint8_t* rows = buffer.GetData() + 54;
    const auto* pixels = reinterpret_cast<const std::uint8_t*>(image.GetPixels());
    for (std::uint32_t y = 0; y < height; ++y)
    {
        // Bottom-up: the last image row comes first.
        const std::uint8_t* source = pixels + std::size_t(height - 1 - y) * width * 4;
        std::uint8_t* target = rows + std::size_t(y) * rowSize;
        for (std::uint32_t x = 0; x < width; ++x, source += 4, target += 3)
        {
            target[0] = source[0];
            target[1] = source[1];
            target[2] = source[2];
        }
        // The inner loop has left target just behind the last pixel, where the padding bytes
        // begin.
        std::memset(target, 0, width % 4);
    }
    auto* block = static_cast<std::uint8_t*>(std::malloc(fileSize));
    if (!block)
        return nullptr;
    std::memcpy(block, buffer.GetData(), fileSize);
    size = fileSize;
    return block;
}

// Appends the JPEG after whatever out already holds. When encoding fails, blocks already appended
// are cut off again: a buffer that held 21 bytes is back at 21.
bool EncodeJpeg(const Image& image, ByteBuffer& out)
{
    const std::uint32_t kept = out.Count();
    JpegEncodeSession session{};
    session.destination.out = &out;
    const bool encoded = RunJpegEncode(image, session);
    FreeEncodeSession(session);
    if (!encoded)
        out.SetCount(kept);
    return encoded;
}

// Returns an image the caller owns, or null. The single cleanup path serves both outcomes: after
// success session.image is null and the delete does nothing, after failure it removes the
// half-filled image.
Image* DecodeJpeg(const Core::Types::Uuid& identity, const std::uint8_t* data, std::uint32_t size)
{
    if (!data || size == 0)
        return nullptr;
    // The braces zero the library structure too, so destroying it works even if creating it failed
    // early.
    JpegDecodeSession session{};
    Image* image = RunJpegDecode(identity, data, size, session);
    jpeg_destroy_decompress(&session.info);
    std::free(session.row);
    delete session.image;
    return image;
}

// Appends the PNG to out under the same rule as EncodeJpeg: a failed encode leaves the earlier
// content and length as they were.
bool EncodePng(const Image& image, ByteBuffer& out)
{
    const std::uint32_t kept = out.Count();
    PngEncodeSession session;
    const bool encoded = RunPngEncode(image, out, session);
    // The library structure may be missing, or exist without its info part, depending on where the
    // encode stopped.
    if (session.png)
        png_destroy_write_struct(&session.png, session.info ? &session.info : nullptr);
    std::free(session.row);
    if (!encoded)
        out.SetCount(kept);
    return encoded;
}

// Works like DecodeJpeg, with one more choice: with alpha the transparency is kept in the pixels,
// without it the picture is blended over white and made opaque.
Image* DecodePng(const Core::Types::Uuid& identity, const std::uint8_t* data, std::uint32_t size, bool alpha)
{
    if (!data || size == 0)
        return nullptr;
    PngDecodeSession session;
    Image* image = RunPngDecode(identity, data, size, alpha, session);
    if (session.png)
        png_destroy_read_struct(&session.png, session.info ? &session.info : nullptr, nullptr);
    std::free(session.rows);
    std::free(session.rowPointers);
    delete session.image;
    return image;
}

} // namespace Core::Imaging
