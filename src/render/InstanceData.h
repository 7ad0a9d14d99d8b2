#pragma once
// Reading and writing the instance buffers of the marker and connector batches: points as three
// floats, colours with an opacity as four bytes read 0..1.

#include <QVector3D>
#include <QVector4D>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace render {

// The three components of `v` at out[0..2].
inline void put3(float* out, const QVector3D& v)
{
    out[0] = v.x();
    out[1] = v.y();
    out[2] = v.z();
}

// The point that a buffer of 3 floats an instance holds for instance `slot`.
inline QVector3D get3(const float* points, std::size_t slot)
{
    const float* p = points + slot * 3;
    return QVector3D(p[0], p[1], p[2]);
}

// A value 0..1 as the byte that reads back nearest to it.
inline std::uint8_t unitByte(float v)
{
    return std::uint8_t(std::lround(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255.0f));
}

// A colour's bytes and an opacity byte as the four bytes at out[0..3].
inline void putRgba8(std::uint8_t* out, const std::array<std::uint8_t, 3>& rgb, std::uint8_t alpha)
{
    out[0] = rgb[0];
    out[1] = rgb[1];
    out[2] = rgb[2];
    out[3] = alpha;
}

// The colour and opacity that a buffer of 4 bytes an instance holds for instance `slot`, 0..1.
inline QVector4D getRgba8(const std::uint8_t* bytes, std::size_t slot)
{
    const std::uint8_t* p = bytes + slot * 4;
    return QVector4D(p[0], p[1], p[2], p[3]) / 255.0f;
}

// A globe point blended towards its map point as the map unrolls by `easedMorph`.
inline QVector3D morphed(const QVector3D& sphere, const QVector3D& flat, float easedMorph)
{
    return sphere + (flat - sphere) * easedMorph;
}

} // namespace render
