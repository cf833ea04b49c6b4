// PNG through libpng, with no gamma or other ancillary chunks: the file holds
// the pixels and nothing that a viewer could change them by.
#include "PngFile.h"

#include "platform/SharedLibrary.h"

#include <png.h>

#include <cstdint>
#include <vector>

namespace kelvorin {

namespace {

// libpng's calls, loaded the first time a picture is written: a header
// check never draws one.
struct PngCalls {
    decltype(&png_create_write_struct) createWriteStruct;
    decltype(&png_create_info_struct) createInfoStruct;
    decltype(&png_destroy_write_struct) destroyWriteStruct;
    decltype(&png_set_write_fn) setWriteFn;
    decltype(&png_get_io_ptr) getIoPtr;
    decltype(&png_error) error;
    decltype(&png_set_longjmp_fn) setLongjmpFn;
    decltype(&png_set_IHDR) setIhdr;
    decltype(&png_write_info) writeInfo;
    decltype(&png_write_row) writeRow;
    decltype(&png_write_end) writeEnd;
};

// The soname the package depends on.
constexpr const char* kPngLibraryName = "libpng16.so.16";

const PngCalls* OpenPngLibrary()
{
    void* library = OpenSharedLibrary(kPngLibraryName);
    if (library == nullptr)
        return nullptr;
    static PngCalls calls{};
    const bool found = FindCall(library, "png_create_write_struct", &calls.createWriteStruct) &&
                       FindCall(library, "png_create_info_struct", &calls.createInfoStruct) &&
                       FindCall(library, "png_destroy_write_struct", &calls.destroyWriteStruct) &&
                       FindCall(library, "png_set_write_fn", &calls.setWriteFn) &&
                       FindCall(library, "png_get_io_ptr", &calls.getIoPtr) &&
                       FindCall(library, "png_error", &calls.error) &&
                       FindCall(library, "png_set_longjmp_fn", &calls.setLongjmpFn) &&
                       FindCall(library, "png_set_IHDR", &calls.setIhdr) &&
                       FindCall(library, "png_write_info", &calls.writeInfo) &&
                       FindCall(library, "png_write_row", &calls.writeRow) &&
                       FindCall(library, "png_write_end", &calls.writeEnd);
    return found ? &calls : nullptr;
}

const PngCalls* LoadPngLibrary()
{
    static const PngCalls* const calls = OpenPngLibrary();
    return calls;
}

// Only called while a picture is being written, so the library is loaded.
const PngCalls& Png() { return *LoadPngLibrary(); }

void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    // An exception must not cross libpng's C frames: failure goes back
    // through its own error path instead.
    try {
        static_cast<std::string*>(Png().getIoPtr(png))->append(reinterpret_cast<const char*>(data), length);
    } catch (...) {
        Png().error(png, "out of memory");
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
    const PngCalls& calls = Png();
    if (setjmp(*calls.setLongjmpFn(png, longjmp, sizeof(jmp_buf))))
        return false;
    calls.setIhdr(png, info, static_cast<png_uint_32>(raster.Width()), static_cast<png_uint_32>(raster.Height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    calls.writeInfo(png, info);
    for (int y = 0; y < raster.Height(); ++y) {
        PackRow(raster.Pixels() + static_cast<std::size_t>(y) * static_cast<std::size_t>(raster.Width()),
                raster.Width(), row);
        calls.writeRow(png, row.data());
    }
    calls.writeEnd(png, nullptr);
    return true;
}

}  // namespace

std::optional<std::string> EncodePng(const PlotRaster& raster)
{
    const PngCalls* calls = LoadPngLibrary();
    if (raster.Pixels() == nullptr || calls == nullptr)
        return std::nullopt;
    png_structp png = calls->createWriteStruct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? calls->createInfoStruct(png) : nullptr;
    if (info == nullptr) {
        calls->destroyWriteStruct(&png, nullptr);
        return std::nullopt;
    }
    std::string out;
    std::vector<png_byte> row(static_cast<std::size_t>(raster.Width()) * 3);
    calls->setWriteFn(png, &out, AppendBytes, FlushNothing);
    const bool written = WriteImage(png, info, raster, row);
    calls->destroyWriteStruct(&png, &info);
    if (!written)
        return std::nullopt;
    return out;
}

}  // namespace kelvorin
