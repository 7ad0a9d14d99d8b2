#pragma once
// Writing into the float instance buffers of the marker and connector batches.

#include <QVector3D>

namespace render {

// The three components of `v` at out[0..2].
inline void put3(float* out, const QVector3D& v)
{
    out[0] = v.x();
    out[1] = v.y();
    out[2] = v.z();
}

} // namespace render
