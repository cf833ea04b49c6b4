#pragma once

#include "plot/PlotRaster.h"

#include <optional>
#include <string>

namespace kelvorin {

// The raster as a PNG file's bytes: 8-bit RGB, no alpha, no gamma or other
// ancillary chunks, so the file holds the pixels and nothing that a viewer
// could change them by. Nothing for an empty raster or when encoding fails.
std::optional<std::string> EncodePng(const PlotRaster& raster);

}  // namespace kelvorin
