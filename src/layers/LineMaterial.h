#pragma once
// The facing-shaded line material shared by the graticule, the coastlines and the plate
// boundaries: lines on the far side of the globe fade towards a dark colour by `backDarken`, and
// a line can be shifted on screen by whole pixels (the coastlines' thickening copies).
//
// Uniforms: frontColor, backColor (vec3), backDarken, opacity, flatMorph (float), pixelOffset
// (vec2, drawing-buffer pixels). The viewport size comes from the renderer each draw.

#include "gfx/Material.h"

#include <QColor>
#include <QVector2D>
#include <array>
#include <vector>

namespace layers {

inline constexpr double DEFAULT_BACK_DARKEN = 0.10;

// Every material made by makeFacingShadedLineMaterial, so the morph value and the far-side
// darkening can be pushed to all of them. Materials are never removed.
struct FacingShadedMaterials
{
    std::vector<gfx::MaterialPtr> facingShadedMaterials;
    double backDarken = DEFAULT_BACK_DARKEN; // given to every new material
    double flatMorph = 0;                    // eased morph value, given to every new material
};

gfx::MaterialPtr makeFacingShadedLineMaterial(FacingShadedMaterials& materials, QColor frontColor,
                                              QColor backColor, double opacity, QVector2D pixelOffset = {});

// Writes the far-side darkening (0 = back colour, 1 = no darkening) into every material.
void setBackDarken(FacingShadedMaterials& materials, double backDarken);
// Writes the eased morph value into every material.
void setLineFlatMorph(FacingShadedMaterials& materials, double easedMorph);

// The coastlines are drawn three times: as they are and shifted one pixel right and one down.
inline const std::array<QVector2D, 2> COAST_THICKEN_OFFSETS{QVector2D(1, 0), QVector2D(0, 1)};

gfx::MaterialPtr makeCoastlineMaterial(FacingShadedMaterials& materials, QVector2D pixelOffset = {});
gfx::MaterialPtr makeGraticuleMaterial(FacingShadedMaterials& materials);
gfx::MaterialPtr makePlateBoundaryMaterial(FacingShadedMaterials& materials);

} // namespace layers
