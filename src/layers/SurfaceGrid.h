#pragma once
// What the heat-flow and water-storage skins share: the 1° world grid (360 × 180 bytes, row 0
// centred on 89.5° N, column 0 on 179.5° W), colour ramps through fixed stops, and the skin itself,
// a textured sphere just above the ocean that unrolls with the flat map.

#include "geo/FlatMorph.h"
#include "gfx/Node.h"

#include <QImage>

#include <cstdint>
#include <span>

namespace layers {

inline constexpr int GRID_WIDTH = 360;
inline constexpr int GRID_HEIGHT = 180;
inline constexpr int GRID_CELLS = GRID_WIDTH * GRID_HEIGHT;
inline constexpr std::uint8_t GRID_NO_DATA = 255;

struct Rgb8
{
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

struct ColorStop
{
    double value;
    Rgb8 color;
};

// At or below the first stop its colour, above the last the last's, otherwise linear between the
// two stops around the value with each channel rounded.
Rgb8 rampColor(std::span<const ColorStop> stops, double value);

// A fully transparent grid-sized RGBA image.
QImage emptyGridImage();

struct GridSkin
{
    gfx::NodePtr mesh;
    geo::MorphEntryPtr morph; // dormant while the skin is hidden
    explicit operator bool() const { return mesh != nullptr; }
};

// The skin: a 96 × 96 sphere of radius EARTH_RADIUS × radiusFactor showing `image` (top row at the
// north pole, left column at 180° W) at `opacity` times each texel's alpha, registered for the
// sphere-flat morph. Hidden until its layer is switched on.
GridSkin makeGridSkin(const char* name, QImage image, double radiusFactor, double opacity,
                      geo::MorphRegistry& registry, double easedMorph);

// Shows or hides the skin; a hidden skin sits out the morph and catches up when shown again.
void showGridSkin(const GridSkin& skin, bool on, double easedMorph);

} // namespace layers
