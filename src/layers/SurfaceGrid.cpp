/*
 * Provides the shared parts of the grid skins: colour lookup through a ramp of stops, a blank grid
 * image, and a textured sphere mesh tied into the sphere–flat morph. makeGridSkin creates the skin
 * hidden with its morph dormant. showGridSkin wakes both together and re-applies the current
 * morph, so a skin shown mid-transition matches the globe.
 */
#include "layers/SurfaceGrid.h"

#include "geo/DrawOrder.h"

#include <cmath>

namespace layers {

Rgb8 rampColor(std::span<const ColorStop> stops, double value)
{
    if (stops.empty()) return {};
    if (!(value > stops.front().value)) return stops.front().color; // NaN too
    // The first stop at or above the value closes the bracket. lo is then strictly below the
    // value, so the divisor is never zero. With stops 0 → black and 10 → white, a value of 2.5
    // gives t = 0.25 and channels of 64.
    for (std::size_t k = 1; k < stops.size(); ++k) {
        const ColorStop& hi = stops[k];
        if (hi.value < value) continue;
        const ColorStop& lo = stops[k - 1];
        const double t = (value - lo.value) / (hi.value - lo.value);
        const auto mix = [t](std::uint8_t a, std::uint8_t b) {
            return std::uint8_t(std::lround(a + (double(b) - double(a)) * t));
        };
        return {mix(lo.color.r, hi.color.r), mix(lo.color.g, hi.color.g), mix(lo.color.b, hi.color.b)};
    }
    return stops.back().color;
}

QImage emptyGridImage()
{
    QImage image(GRID_WIDTH, GRID_HEIGHT, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    return image;
}

GridSkin makeGridSkin(const char* name, QImage image, double radiusFactor, double opacity,
                      geo::MorphRegistry& registry, double easedMorph)
{
    auto texture = gfx::makeTexture(std::move(image));
    // Only linear sampling is set, with no mipmaps, so the texture is read straight from the
    // grid-sized image.
    texture->generateMipmaps = false;
    texture->minFilter = gfx::Texture::Linear;
    texture->magFilter = gfx::Texture::Linear;
    auto material = gfx::makeMaterial(gfx::Material::Basic);
    material->name = name;
    material->map = std::move(texture);
    material->transparent = true;
    material->opacity = float(opacity);
    material->depthWrite = false;
    material->side = gfx::Material::Double;
    auto skin =
        gfx::makeMesh(gfx::makeSphereGeometry(float(geo::EARTH_RADIUS * radiusFactor), 96, 96), material);
    skin->name = name;
    skin->renderOrder = geo::BAND_SURFACE_GRIDS.renderOrder;
    skin->visible = false;
    GridSkin result{skin,
                    geo::registerSphereSurfaceMorph(registry, geo::DepthScale{}, skin->geometry, easedMorph)};
    // The morph is registered at the current eased morph, then set dormant because the skin starts
    // hidden.
    if (result.morph) result.morph->dormant = true;
    return result;
}

void showGridSkin(const GridSkin& skin, bool on, double easedMorph)
{
    if (!skin.mesh) return;
    skin.mesh->visible = on;
    if (!skin.morph) return;
    skin.morph->dormant = !on;
    // The skin may have sat out morph changes while dormant, so it is brought to the current value
    // at once.
    if (on) geo::applyMorphTo(*skin.morph, easedMorph);
}

} // namespace layers
