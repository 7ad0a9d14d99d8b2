#pragma once
// Reading and writing the float instance buffers of the marker and connector batches.

#include <QVector3D>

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

// A globe point blended towards its map point as the map unrolls by `easedMorph`.
inline QVector3D morphed(const QVector3D& sphere, const QVector3D& flat, float easedMorph)
{
    return sphere + (flat - sphere) * easedMorph;
}

} // namespace render
