/*
 * Encodes a picture through libpng into a file that it opens and closes itself, handing over the
 * pixel rows from top to bottom.
 */
#include "Png.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace Assets
{

bool WritePng(const Picture& picture, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back to this setjmp, so a failure in a later write call
    // also ends in this cleanup. Testing info first keeps a null png out of png_jmpbuf.
    if (info == nullptr || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, png_uint_32(picture.Width()), png_uint_32(picture.Height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::vector<std::uint8_t>& pixels = picture.Pixels();
    for (int y = 0; y < picture.Height(); ++y)
        png_write_row(png, const_cast<png_bytep>(pixels.data() + std::size_t(y) * picture.Width() * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the buffered bytes, so a full disk may show only here.
    return std::fclose(file) == 0;
}

} // namespace Assets
