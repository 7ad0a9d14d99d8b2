#pragma once
// The Earth in the scene: the translucent ocean sphere, the photographic skin, the atmosphere rim
// and halo, the flat-map prism and its outline, the graticule, the coastlines and the plate
// boundaries, all children of the globe group so they turn with it. Built once at start-up and
// afterwards only re-tuned by the settings, the sphere-flat morph and the depth-scale switch.

#include "layers/Coastlines.h"
#include "layers/LineMaterial.h"
#include "layers/PlateBoundaries.h"

#include "geo/FlatMorph.h"
#include "geo/MorphDriver.h"

#include <QImage>

namespace layers {

inline constexpr double DEFAULT_GLOBE_OPACITY = 0.25;
inline constexpr double DEFAULT_EARTH_TEX_OPACITY = 0.2;
inline const QString EARTH_IMAGE_PATH = QStringLiteral("/data/earth.jpg");
inline constexpr float EARTH_TEXTURE_ANISOTROPY = 4;

// The settings the globe is built with (their stored values; the layer switches' states).
struct GlobeSettings
{
    double globeOpacity = DEFAULT_GLOBE_OPACITY;
    double earthTexOpacity = DEFAULT_EARTH_TEX_OPACITY;
    double backDarken = DEFAULT_BACK_DARKEN; // quakeBackMinBrightness
    bool showGraticule = true;
    bool showContinents = true;
    bool showPlateBoundaries = true;
};

struct GlobeNodes
{
    gfx::NodePtr group;      // the globe group; its orientation is the globe's
    gfx::NodePtr globeMesh;  // ocean sphere
    gfx::NodePtr earthSkin;  // photographic skin
    gfx::NodePtr atmosphere; // rim
    gfx::NodePtr halo;
    gfx::NodePtr prismMesh;  // flat-map prism body, front face at z = 0
    gfx::NodePtr prismEdges; // its 12 edges
    gfx::NodePtr graticule;  // group
    bool earthTextureLoaded = false;
};

struct Globe
{
    GlobeNodes nodes;
    FacingShadedMaterials lines; // graticule, coastline and plate-boundary materials
    Coastlines coasts;
    PlateBoundaries plates;
    double globeOpacity = DEFAULT_GLOBE_OPACITY;
    double earthTexOpacity = DEFAULT_EARTH_TEX_OPACITY;
};

// Fills the (empty) globe group: body, skin (from the embedded image), atmosphere, prism,
// graticule, the coarsest coastlines and the plate boundaries, registering every geometry with a
// place on the Earth with the morph registry at the given eased morph value. What loaded is in
// the result: coasts.levels[0] (state, ringCount) and plates.lineCount; failures are logged.
Globe makeGlobe(gfx::NodePtr globeGroup, geo::MorphRegistry& registry, const GlobeSettings& settings,
                double easedMorph = 0);

// Applies what the morph driver decided for one step: atmosphere opacity and visibility, prism
// body and outline, and the morph value of every facing-shaded line material.
void applyMorphResult(Globe& globe, const geo::MorphVisuals& look);

// The shared opacity of the atmosphere rim and halo.
void setAtmosphereOpacity(GlobeNodes& nodes, double opacity);

// The depth-scale switch: the prism body and outline along z (FLAT_DEPTH / FLAT_DEPTH_BASE).
void scalePrism(GlobeNodes& nodes, double z);

// The ocean sphere takes v; the prism body v × 0.55 × m.
void setGlobeOpacity(Globe& globe, double v, double easedMorph);
// The skin takes v once its image is in; 0 hides it.
void setEarthTexture(Globe& globe, double v);

// The Earth texture, decoded from the embedded file and prepared for its upload (its mipmap chain
// built), or null when the file cannot be read. Safe to call on any thread: the decode and the
// preparation take a good part of a second, so they run off the UI thread.
gfx::TexturePtr decodeEarthTexture();
// Puts a decoded texture on the skin, which then shows at the skin's opacity setting; false (and a
// log line) for a null texture, the skin staying hidden.
bool applyEarthTexture(Globe& globe, gfx::TexturePtr texture);
// Far-side darkening of every facing-shaded line.
void setLineBackDarken(Globe& globe, double v);

} // namespace layers
