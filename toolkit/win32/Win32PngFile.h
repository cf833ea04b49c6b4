#pragma once

#include "plot/PlotRaster.h"

#include <optional>
#include <string>

namespace kelvorin {

// The raster as a PNG file's bytes (24-bit, no alpha), made by the Windows
// Imaging Component; nothing when it cannot be made.
std::optional<std::string> EncodePng(const PlotRaster& raster);

}  // namespace kelvorin
