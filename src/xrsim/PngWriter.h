#pragma once
// Writes an RGBA image (top row first) as an 8-bit RGB PNG file, compressed with zlib.

#include <cstdint>
#include <string>

namespace xrsim {

bool writePng(const std::string& path, const uint8_t* rgba, int width, int height, std::string& error);

} // namespace xrsim
