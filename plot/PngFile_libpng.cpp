// PNG through libpng, with no gamma or other ancillary chunks: the file holds
// the pixels and nothing that a viewer could change them by.
#include "PngFile.h"

#include <png.h>

#include <cstdint>
#include <vector>

namespace kelvorin {

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    // An exception must not cross libpng's C frames: failure goes back
    // through its own error path instead.
    try {
        static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
    } catch (...) {
        png_error(png, "out of memory");
    }
}

void FlushNothing(png_structp) {}

// One raster row (0xFFRRGGBB words) as PNG's red, green, blue bytes.
void PackRow(const std::uint32_t* words, int width, std::vector<png_byte>& row)
{
    for (int x = 0; x < width; ++x) {
        row[3 * static_cast<std::size_t>(x)] = static_cast<png_byte>(words[x] >> 16);
        row[3 * static_cast<std::size_t>(x) + 1] = static_cast<png_byte>(words[x] >> 8);
        row[3 * static_cast<std::size_t>(x) + 2] = static_cast<png_byte>(words[x]);
    }
}

// libpng reports failure by longjmp to the setjmp here; nothing with a
// destructor lives between the two but the output string and the row
// buffer, which are made before it.
bool WriteImage(png_structp png, png_infop info, const PlotRaster& raster, std::vector<png_byte>& row)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(raster.Width()), static_cast<png_uint_32>(raster.Height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < raster.Height(); ++y) {
        PackRow(raster.Pixels() + static_cast<std::size_t>(y) * static_cast<std::size_t>(raster.Width()),
                raster.Width(), row);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

std::optional<std::string> EncodePng(const PlotRaster& raster)
{
    if (raster.Pixels() == nullptr)
        return std::nullopt;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return std::nullopt;
    }
    std::string out;
    std::vector<png_byte> row(static_cast<std::size_t>(raster.Width()) * 3);
    png_set_write_fn(png, &out, AppendBytes, FlushNothing);
    const bool written = WriteImage(png, info, raster, row);
    png_destroy_write_struct(&png, &info);
    if (!written)
        return std::nullopt;
    return out;
}

}  // namespace kelvorin
