/*
 * Generates a fixed star point cloud on a shell around the origin and wraps it in a renderable
 * points node. applyStarShell then fades and hides that node from the flat-map morph.
 * makeStarField takes every value from one seeded sequence, so the same seed and count always give
 * the same sky.
 */
#include "layers/StarSky.h"

#include "geo/DrawOrder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace layers {

namespace {

// s = (s × 1664525 + 1013904223) mod 2^32; the value is s / 2^32.
struct Lcg
{
    uint32_t state;
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return double(state) / 4294967296.0;
    }
};

} // namespace

StarField makeStarField(int count)
{
    StarField field;
    field.positions.reserve(size_t(count) * 3);
    field.colors.reserve(size_t(count) * 3);
    Lcg rng{STAR_SEED};
    // Each star takes exactly four draws in this order: height, angle, brightness, tint.
    // Reordering them changes every star after the first.
    for (int i = 0; i < count; ++i) {
        const double u = 2.0 * rng.next() - 1.0;
        const double a = 2.0 * std::numbers::pi * rng.next();
        // A uniform height u with a uniform angle spreads stars evenly over the sphere's surface.
        // r is the ring radius at that height, which is 0 at u = -1.
        const double r = std::sqrt(std::max(0.0, 1.0 - u * u));
        field.positions.push_back(float(STAR_SHELL_RADIUS * r * std::cos(a)));
        field.positions.push_back(float(STAR_SHELL_RADIUS * u));
        field.positions.push_back(float(STAR_SHELL_RADIUS * r * std::sin(a)));
        // The power skews most stars dim. A draw of 0.5 gives 0.16 + 0.7 × 0.109 ≈ 0.24, and the
        // full range is 0.16 to 0.86.
        const double b = 0.16 + 0.7 * std::pow(rng.next(), 3.2);
        // t lies in [-0.5, 0.5), so red and blue move by at most ±9 % in opposite directions. For
        // example, t = 0.5 gives red 1.09 b and blue 0.91 b.
        const double t = rng.next() - 0.5;
        field.colors.push_back(float(b * (1.0 + 0.18 * t)));
        field.colors.push_back(float(b));
        field.colors.push_back(float(b * (1.0 - 0.18 * t)));
    }
    return field;
}

gfx::NodePtr makeStarShell()
{
    const StarField field = makeStarField();
    auto geometry = std::make_shared<gfx::Geometry>();
    geometry->setAttribute("position", field.positions, 3);
    geometry->setAttribute("color", field.colors, 3);
    auto material = gfx::makeMaterial(gfx::Material::Points);
    material->name = "stars";
    material->vertexColors = true;
    material->pointSize = 1.6f;
    material->sizeAttenuation = false;
    material->transparent = true;
    material->opacity = float(STAR_OPACITY);
    material->depthWrite = false;
    material->fog = false;
    auto stars = gfx::makePoints(geometry, material);
    stars->name = "stars";
    stars->renderOrder = geo::BAND_STARS.renderOrder;
    stars->frustumCulled = false;
    return stars;
}

void applyStarShell(gfx::Node& stars, double morph, double easedMorph, bool inXr)
{
    stars.visible = !inXr && morph < STAR_HIDE_MORPH;
    // Opacity falls linearly with the eased morph: at 0.5 it is 0.45, and at 1 it is 0.
    stars.material->opacity = float(STAR_OPACITY * (1.0 - easedMorph));
}

} // namespace layers
