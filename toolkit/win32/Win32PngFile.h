#pragma once

#include "Win32PlotImage.h"

#include <optional>
#include <string>

namespace kelvorin {

// Writes the image as a PNG file (24-bit, no alpha) through the Windows
// Imaging Component; false when the file cannot be written. The path is
// UTF-8.
bool SavePng(const Win32PlotImage& image, const std::string& path);
// The same PNG as bytes in memory; nothing when it cannot be made.
std::optional<std::string> EncodePng(const Win32PlotImage& image);

}  // namespace kelvorin
