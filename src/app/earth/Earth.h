#pragma once
// The Earth: the globe with its skin, atmosphere, prism, graticule, coastlines and plate
// boundaries, the core shells, the star sky and the depth-scale switch, with the settings and
// layer switches that act on them.

#include "geo/DepthScale.h"
#include "geo/MorphDriver.h"
#include "layers/Globe.h"

#include <functional>
#include <memory>
#include <optional>

namespace ui {
class Shell;
}

namespace app {

struct World;
class Progress;
class LayerSwitches;

class Earth
{
  public:
    explicit Earth(World& world) : m_world(world) {}
    ~Earth();
    Earth(const Earth&) = delete;
    Earth& operator=(const Earth&) = delete;

    // Starts decoding the Earth image (and building its mipmap chain) on a worker thread. Called
    // first at start-up, so the texture is ready by the first frame; build starts it otherwise.
    void startImageDecode();
    // Fills the globe group and reports the coastlines and plate boundaries that loaded. The Earth
    // texture shows on the skin once both the globe and the texture are there.
    void build(Progress& progress);
    bool earthImageShown() const { return m_globe.nodes.earthTextureLoaded; }

    layers::Globe& globe() { return m_globe; }

    // The depth-scale switch; rebuildQuakes redraws the loaded quakes at their new depths.
    void setDepthScaleMode(geo::DepthScaleMode mode);
    void setRebuildQuakes(std::function<void()> rebuild) { m_rebuildQuakes = std::move(rebuild); }
    // The slab sheets carry their depths in their vertices: rebuilt at every change of scale.
    void setRebuildSlabs(std::function<void()> rebuild) { m_rebuildSlabs = std::move(rebuild); }
    void updateCoreVisuals();
    void setGlobeOpacity(double opacity);
    void setEarthTexture(double opacity);
    // Far-side darkening of the globe's lines.
    void setBackDarken(double minBrightness);
    void applyMorph(const geo::MorphVisuals& look);

    // Per tick, after the morph and the globe flight: the star shell.
    void updateSky();
    // Per tick, after the camera moved: the coastline level for the camera's altitude.
    void updateCoastlines();

  private:
    World& m_world;
    layers::Globe m_globe;
    std::function<void()> m_rebuildQuakes;
    std::function<void()> m_rebuildSlabs;
    bool m_decodeStarted = false;
    bool m_built = false;
    std::optional<gfx::TexturePtr> m_decodedTexture; // arrived before the globe was built (null: failed)
    // Cleared when the Earth goes, so a decode finishing later is dropped.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Globe opacity, skin, far-side darkening, depth scale; the continents, graticule and plate
// boundary switches. Applies their current values.
void wireEarth(ui::Shell& shell, Earth& earth, LayerSwitches& switches);

} // namespace app
