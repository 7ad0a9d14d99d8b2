/*
 * Writes an RGBA image as an 8-bit RGB PNG file, dropping alpha. writePng builds the whole file in
 * memory: the signature, then IHDR, a single IDAT with the zlib-compressed rows, and IEND, each
 * framed by chunk with big-endian lengths from put32. The result is then written to the file in
 * one call.
 */
#include "PngWriter.h"

#include <zlib.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace xrsim {

namespace {

// Big-endian, as PNG requires; 320 becomes 00 00 01 40.
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// The CRC covers the type and the data but not the length, so it starts at `start`, just after the
// length bytes.
void chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data)
{
    put32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    put32(out, static_cast<uint32_t>(crc));
}

} // namespace

bool writePng(const std::string& path, const uint8_t* rgba, int width, int height, std::string& error)
{
    if (width <= 0 || height <= 0) {
        error = "empty image";
        return false;
    }
    // Each row: filter type 0, then RGB.
    std::vector<uint8_t> raw;
    // Each row is one filter byte plus 3 bytes per pixel, so a 2x1 image gives 7 bytes.
    raw.reserve(static_cast<size_t>(height) * (1 + 3 * static_cast<size_t>(width)));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        // Input rows are 4 bytes per pixel, top row first; only the first three bytes of each
        // pixel are copied.
        const uint8_t* row = rgba + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x)
            raw.insert(raw.end(), row + x * 4, row + x * 4 + 3);
    }
    // compressBound gives the worst-case output size, so compress2 cannot run out of room;
    // packedSize then shrinks to the real length.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) {
        error = "compression failed";
        return false;
    }
    packed.resize(packedSize);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    put32(header, static_cast<uint32_t>(width));
    put32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, deflate, no filter choice, no interlace
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});

    // The unique_ptr closes the file on every return path.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) {
        error = "cannot open the file";
        return false;
    }
    if (std::fwrite(png.data(), 1, png.size(), file.get()) != png.size()) {
        error = "write failed";
        return false;
    }
    return true;
}

} // namespace xrsim
