#pragma once
// The geoscience layers: the subducting slabs, the heat-flow and water-storage skins and the
// volcanoes, with their switches and the opacity sliders of every static layer (plates,
// continents, graticule included). Slabs and water-storage frames are read the first time they
// are switched on; the live volcano events are fetched once, in the data phase of start-up.

#include "layers/HeatFlow.h"
#include "layers/LayerOpacity.h"
#include "layers/MassChange.h"
#include "layers/Slabs.h"
#include "layers/Volcanoes.h"
#include "render/Picking.h"
#include "render/Tooltip.h"

#include <QHash>
#include <QString>

#include <functional>

namespace quakes {
struct QuakeData;
}
namespace ui {
class I18n;
class LayersModel;
class Shell;
} // namespace ui

namespace app {

struct World;
class Earth;
class LayerSwitches;
class Progress;
class QuakeLayer;

inline constexpr int STATIC_OPACITY_REFRESH_TICKS = 30;
inline const QString VOLCANO_STEP = QStringLiteral("eonet volcanoes");

class GeoLayers
{
  public:
    GeoLayers(World& world, Earth& earth, quakes::QuakeData& data, const ui::I18n& i18n, Progress& progress);

    // Adds the slab group, the heat-flow and water-storage skins and the volcano group to the globe
    // group (after the Earth is built). Nothing is read but the heat-flow block.
    void build();

    // The live volcano events, then every other catalogue volcano as dormant, whatever the answer.
    void loadVolcanoes();
    // Told once the live volcano events are in place (or failed), before the dormant layer is built.
    void setVolcanoesLoadedHandler(std::function<void()> handler)
    {
        m_onVolcanoesLoaded = std::move(handler);
    }

    // Per tick, after the quake facing pass: the volcano markers follow the marker size and morph.
    void updateVolcanoScale(double visualScale);
    // Per tick: on every 30th call, factors below 1 reach materials created since they were set.
    void refreshStaticLayerOpacities();

    // The depth scale changed: the slab sheets are rebuilt at their new depths.
    void rebuildSlabs();

    void setShowSlab(bool on);
    void setShowHeatFlow(bool on);
    void setShowGrace(bool on);
    void setShowVolcanoes(bool on);
    void setGraceYearIndex(int index);
    // 0..1 for a layer key (plates, continents, graticule, volcanoes, heatFlow, grace, slab).
    void setLayerOpacity(const QString& layerKey, double factor);

    // The scene object a layer key's factor scales; nothing for slab and the quake layers.
    gfx::NodePtr opacityRoot(const QString& layerKey) const;

    render::VolcanoPickSet volcanoPickSet() const;
    QString volcanoTooltip(const render::VolcanoHit& hit) const;
    std::optional<render::VolcanoTooltip> volcanoRecord(const render::VolcanoHit& hit) const;

    // The layers model the switches live in: a layer that fails to load unticks its switch there,
    // and the water-storage years are offered through it.
    void attachLayersModel(ui::LayersModel* model) { m_layersModel = model; }

    layers::SlabLayer& slabs() { return m_slabs; }
    const gfx::NodePtr& heatFlowSkin() const { return m_heatFlowSkin.mesh; }
    layers::GraceLayer& grace() { return m_grace; }
    layers::VolcanoLayer& volcanoes() { return m_volcanoes; }

    // Where the slab and water-storage files come from (the embedded files by default).
    layers::SlabFileReader slabReader;
    layers::GraceFileReader graceReader;

  private:
    void untick(const QString& switchId);
    void updateGraceVisibility();

    World& m_world;
    Earth& m_earth;
    quakes::QuakeData& m_data;
    const ui::I18n& m_i18n;
    Progress& m_progress;
    ui::LayersModel* m_layersModel = nullptr;

    layers::SlabLayer m_slabs;
    layers::GridSkin m_heatFlowSkin;
    layers::GraceLayer m_grace;
    layers::VolcanoLayer m_volcanoes;
    layers::LayerOpacity m_opacity;
    QHash<QString, double> m_factors;
    bool m_showSlab = false;
    bool m_showHeatFlow = false;
    bool m_showGrace = false;
    int m_graceYearIndex = -1; // -1: the last year offered
    int m_refreshCalls = 0;
    bool m_volcanoesRequested = false;
    std::function<void()> m_onVolcanoesLoaded;
};

// What a volcano's tooltip and info box show of its record.
render::VolcanoTooltip volcanoTooltipOf(const layers::VolcanoRecord& volcano);

// The slab, heat-flow, water-storage and volcano switches, the opacity sliders of the static
// layers, the water-storage year, and volcanoes in the quake layer's hover and tooltip.
void wireGeoLayers(ui::Shell& shell, GeoLayers& geo, LayerSwitches& switches, QuakeLayer& quakeLayer);

} // namespace app
