// Builders for the few shapes the application needs.
#include "gfx/Geometry.h"

#include <algorithm>
#include <numbers>

namespace gfx {

namespace {

// A triangle mesh with positions, normals and texture coordinates.
GeometryPtr meshGeometry(std::vector<float> positions, std::vector<float> normals, std::vector<float> uvs,
                         std::vector<std::uint32_t> index)
{
    auto geometry = std::make_shared<Geometry>();
    geometry->setAttribute("position", std::move(positions), 3);
    geometry->setAttribute("normal", std::move(normals), 3);
    geometry->setAttribute("uv", std::move(uvs), 2);
    geometry->setIndex(std::move(index));
    return geometry;
}

} // namespace

GeometryPtr makeSphereGeometry(float radius, int widthSegments, int heightSegments)
{
    widthSegments = std::clamp(widthSegments, 3, 4096);
    heightSegments = std::clamp(heightSegments, 2, 4096);
    const std::size_t rowLength = std::size_t(widthSegments) + 1;
    const std::size_t vertices = rowLength * (std::size_t(heightSegments) + 1);
    std::vector<float> positions, normals, uvs;
    positions.reserve(vertices * 3);
    normals.reserve(vertices * 3);
    uvs.reserve(vertices * 2);
    constexpr float pi = std::numbers::pi_v<float>;
    // Row 0 is the north pole; columns run from -X through +Z, +X and -Z.
    for (int iy = 0; iy <= heightSegments; ++iy) {
        const float v = float(iy) / float(heightSegments);
        for (int ix = 0; ix <= widthSegments; ++ix) {
            const float u = float(ix) / float(widthSegments);
            const QVector3D n(-std::cos(u * 2 * pi) * std::sin(v * pi), std::cos(v * pi),
                              std::sin(u * 2 * pi) * std::sin(v * pi));
            positions.insert(positions.end(), {n.x() * radius, n.y() * radius, n.z() * radius});
            normals.insert(normals.end(), {n.x(), n.y(), n.z()});
            uvs.insert(uvs.end(), {u, 1.0f - v});
        }
    }
    std::vector<std::uint32_t> index;
    index.reserve(std::size_t(widthSegments) * std::size_t(heightSegments) * 6);
    for (int iy = 0; iy < heightSegments; ++iy) {
        for (int ix = 0; ix < widthSegments; ++ix) {
            const auto a = std::uint32_t(std::size_t(iy) * rowLength + std::size_t(ix) + 1);
            const auto b = std::uint32_t(std::size_t(iy) * rowLength + std::size_t(ix));
            const auto c = std::uint32_t(std::size_t(iy + 1) * rowLength + std::size_t(ix));
            const auto d = std::uint32_t(std::size_t(iy + 1) * rowLength + std::size_t(ix) + 1);
            // On the sphere one triangle of each pole-row quad has no area, but a sphere that is
            // unrolled onto the flat map spreads its pole rows out, and needs both to leave no gaps.
            index.insert(index.end(), {a, b, d, b, c, d});
        }
    }
    return meshGeometry(std::move(positions), std::move(normals), std::move(uvs), std::move(index));
}

GeometryPtr makePlaneGeometry(float width, float height)
{
    const float w = width / 2, h = height / 2;
    return meshGeometry({-w, -h, 0, w, -h, 0, w, h, 0, -w, h, 0}, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1},
                        {0, 0, 1, 0, 1, 1, 0, 1}, {0, 1, 2, 0, 2, 3});
}

GeometryPtr makeCircleRingGeometry(float innerRadius, float outerRadius, int segments)
{
    segments = std::clamp(segments, 3, 65536);
    std::vector<float> positions, normals, uvs;
    constexpr float pi = std::numbers::pi_v<float>;
    const float uvScale = outerRadius != 0.0f ? 1.0f / outerRadius : 0.0f;
    // Vertices alternate inner/outer at each angle; the seam repeats the first angle.
    for (int i = 0; i <= segments; ++i) {
        const float angle = 2 * pi * float(i) / float(segments);
        for (float r : {innerRadius, outerRadius}) {
            const float x = r * std::cos(angle), y = r * std::sin(angle);
            positions.insert(positions.end(), {x, y, 0});
            normals.insert(normals.end(), {0, 0, 1});
            uvs.insert(uvs.end(), {(x * uvScale + 1) / 2, (y * uvScale + 1) / 2});
        }
    }
    std::vector<std::uint32_t> index;
    for (int i = 0; i < segments; ++i) {
        const auto inner = std::uint32_t(2 * i), outer = inner + 1, nextInner = inner + 2,
                   nextOuter = inner + 3;
        index.insert(index.end(), {inner, outer, nextOuter, inner, nextOuter, nextInner});
    }
    return meshGeometry(std::move(positions), std::move(normals), std::move(uvs), std::move(index));
}

} // namespace gfx
