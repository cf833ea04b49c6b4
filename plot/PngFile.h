#pragma once

#include "PlotRaster.h"

#include <optional>
#include <string>

namespace kelvorin {

// The raster as a PNG file's bytes: 8-bit RGB, no alpha, the raster's pixels
// exactly. Written with libpng on Linux and with the Windows Imaging
// Component on Windows (the CMake picks the source); the two compress
// differently, so only the pixels, not the bytes, are the same on both.
// Nothing for an empty raster or when encoding fails.
std::optional<std::string> EncodePng(const PlotRaster& raster);

}  // namespace kelvorin
