/*
 * Vector, quaternion and pose helpers over the OpenXR structs, all inline and without state. Poses
 * compose by rotating the second pose's position with the first's orientation and adding the
 * first's position; SimDevice derives the controller aim from the grip this way. rotate, inverse
 * and transformPoint assume unit quaternions. The normalizing helpers return a fixed fallback, -Z
 * for vectors and identity for quaternions, when the length is too small to divide by.
 */
#pragma once
// Small pose arithmetic on the OpenXR types: a pose maps points of its own frame into the frame
// it is given in (p_parent = q * p_local + position).

#include <openxr/openxr.h>

#include <cmath>

namespace xrsim {

inline XrVector3f operator+(XrVector3f a, XrVector3f b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline XrVector3f operator-(XrVector3f a, XrVector3f b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline XrVector3f operator*(XrVector3f a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline float dot(XrVector3f a, XrVector3f b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float length(XrVector3f a)
{
    return std::sqrt(dot(a, a));
}
inline XrVector3f cross(XrVector3f a, XrVector3f b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline XrVector3f normalized(XrVector3f a)
{
    const float l = length(a);
    // A zero vector has no direction, so -Z, the viewer's forward, comes back instead.
    return l > 1e-9f ? a * (1.0f / l) : XrVector3f{0, 0, -1};
}

inline XrQuaternionf identityQuat()
{
    return {0, 0, 0, 1};
}
inline XrPosef identityPose()
{
    return {{0, 0, 0, 1}, {0, 0, 0}};
}

// Hamilton product: as a rotation, a * b applies b first, then a.
inline XrQuaternionf operator*(XrQuaternionf a, XrQuaternionf b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline XrQuaternionf conjugate(XrQuaternionf q)
{
    return {-q.x, -q.y, -q.z, q.w};
}
inline XrQuaternionf normalized(XrQuaternionf q)
{
    const float l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // The negated test also sends a NaN length to identity, since any comparison with NaN is
    // false.
    if (!(l > 1e-9f)) return identityQuat();
    return {q.x / l, q.y / l, q.z / l, q.w / l};
}
inline XrQuaternionf axisAngle(XrVector3f axis, float radians)
{
    const XrVector3f a = normalized(axis);
    const float s = std::sin(radians / 2);
    return {a.x * s, a.y * s, a.z * s, std::cos(radians / 2)};
}
// Uses v + 2w(u×v) + 2u×(u×(v)), which equals q v q* only when q has unit length.
inline XrVector3f rotate(XrQuaternionf q, XrVector3f v)
{
    const XrVector3f u{q.x, q.y, q.z};
    const XrVector3f t = cross(u, v) * 2.0f;
    return v + t * q.w + cross(u, t);
}
// The rotation that turns -Z onto the direction d, keeping +Y as close to `up` as it can.
inline XrQuaternionf lookRotation(XrVector3f d, XrVector3f up)
{
    // Local -Z must point along d, so local +Z is -d.
    const XrVector3f z = normalized(d * -1.0f);
    XrVector3f x = cross(up, z);
    // When d is parallel to up the cross product vanishes; world +Z is crossed instead, so the
    // roll is arbitrary but defined.
    if (length(x) < 1e-6f) x = cross(XrVector3f{0, 0, 1}, z);
    x = normalized(x);
    const XrVector3f y = cross(z, x);
    // Rotation matrix columns x, y, z to quaternion.
    const float trace = x.x + y.y + z.z;
    XrQuaternionf q;
    // Takes the branch with the largest diagonal term so the square root's argument stays well
    // away from zero.
    if (trace > 0) {
        const float s = std::sqrt(trace + 1.0f) * 2;
        q = {(y.z - z.y) / s, (z.x - x.z) / s, (x.y - y.x) / s, 0.25f * s};
    } else if (x.x > y.y && x.x > z.z) {
        const float s = std::sqrt(1.0f + x.x - y.y - z.z) * 2;
        q = {0.25f * s, (y.x + x.y) / s, (z.x + x.z) / s, (y.z - z.y) / s};
    } else if (y.y > z.z) {
        const float s = std::sqrt(1.0f + y.y - x.x - z.z) * 2;
        q = {(y.x + x.y) / s, 0.25f * s, (z.y + y.z) / s, (z.x - x.z) / s};
    } else {
        const float s = std::sqrt(1.0f + z.z - x.x - y.y) * 2;
        q = {(z.x + x.z) / s, (z.y + y.z) / s, 0.25f * s, (x.y - y.x) / s};
    }
    return normalized(q);
}

inline XrPosef operator*(const XrPosef& a, const XrPosef& b)
{
    // The orientation is renormalized so repeated composition does not drift off unit length.
    return {normalized(a.orientation * b.orientation), a.position + rotate(a.orientation, b.position)};
}
inline XrPosef inverse(const XrPosef& p)
{
    const XrQuaternionf c = conjugate(p.orientation);
    // p * inverse(p) gives identity: an unrotated pose at (0, 1.6, 0) inverts to (0, -1.6, 0).
    return {c, rotate(c, p.position) * -1.0f};
}
inline XrVector3f transformPoint(const XrPosef& p, XrVector3f v)
{
    return rotate(p.orientation, v) + p.position;
}

inline bool isUnitQuat(const XrQuaternionf& q)
{
    const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Tests the squared norm: length 1.004 (squared 1.008) passes, length 1.01 (squared about
    // 1.0201) fails.
    return std::fabs(n - 1.0f) < 0.01f;
}

} // namespace xrsim
