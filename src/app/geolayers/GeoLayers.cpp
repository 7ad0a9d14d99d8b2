/*
 * Builds and drives the geoscience layers under the globe node, and keeps a per-key opacity factor
 * table that is applied to scene nodes through m_opacity. Slab meshes and water-storage frames
 * load on the first switch-on. A failed load clears the show flag, hides the layer and unticks its
 * switch in the layers model, so a later switch-on tries again. The volcano fetch runs once: its
 * callback places the active events, tells the handler, adds the dormant catalogue and reapplies
 * the volcano factor to the new markers. wireGeoLayers connects the switches, sliders,
 * water-storage year and volcano hover, then replays the sliders' starting values.
 */
#include "app/geolayers/GeoLayers.h"

#include "app/LayerSwitches.h"
#include "app/Progress.h"
#include "app/World.h"
#include "app/earth/Earth.h"
#include "app/quakelayer/QuakeLayer.h"
#include "geo/LayerNames.h"
#include "host/EmbeddedFiles.h"
#include "quakes/QuakeData.h"
#include "render/QuakeStyle.h"
#include "ui/I18n.h"
#include "ui/LayersModel.h"
#include "ui/Shell.h"

#include <QDebug>

namespace app {

namespace {

const QString SLAB_TOGGLE = QStringLiteral("slabToggle");
const QString GRACE_TOGGLE = QStringLiteral("graceToggle");
const QString SLAB_KEY = QStringLiteral("slab");
// The six keys whose factor reaches the scene through opacityRoot and m_opacity; the slab key goes
// through setSlabOpacity instead.
const std::array<QString, 6> STATIC_LAYER_KEYS{
    QStringLiteral("plates"),    QStringLiteral("continents"),      QStringLiteral("graticule"),
    QStringLiteral("volcanoes"), QLatin1String(geo::HEAT_FLOW_KEY), QStringLiteral("grace")};

// The colour function handed to the slab mesh builders, so the sheets use the same depth colouring
// as render::depthColor.
QVector3D slabColor(double km)
{
    return render::depthColor(km);
}

} // namespace

GeoLayers::GeoLayers(World& world, Earth& earth, quakes::QuakeData& data, const ui::I18n& i18n,
                     Progress& progress)
    : slabReader(host::readEmbeddedFile), graceReader(host::readEmbeddedFile), m_world(world), m_earth(earth),
      m_data(data), m_i18n(i18n), m_progress(progress)
{
}

void GeoLayers::build()
{
    gfx::Node& globe = *m_world.scene.globe;
    const double m = m_world.easedMorph();
    // Only the heat-flow skin reads data here. The water-storage, slab and volcano layers start
    // without content and are filled later.
    m_heatFlowSkin = layers::buildHeatFlowLayer(globe, m_world.morphRegistry, m, host::readEmbeddedFile);
    m_grace = layers::buildGraceLayer(globe, m_world.morphRegistry, m);
    m_slabs = layers::makeSlabLayer();
    globe.add(m_slabs.group);
    m_volcanoes = layers::makeVolcanoLayer(true);
    globe.add(m_volcanoes.group);
}

void GeoLayers::loadVolcanoes()
{
    // A second call returns at once, so there is one fetch and one beginLoad/endLoad pair.
    if (m_volcanoesRequested) return;
    m_volcanoesRequested = true;
    m_progress.beginLoad();
    m_progress.stepStarted(VOLCANO_STEP);
    layers::fetchVolcanoEvents(
        m_data.http, m_data.endpoints.eonet, [this](const layers::VolcanoEventsResult& result) {
            if (result.ok()) {
                layers::setActiveVolcanoes(m_volcanoes, result->events);
                const auto count = qulonglong(m_volcanoes.volcanoRecords.size());
                if (count == 0)
                    m_progress.status(QStringLiteral("status_volcanoes_empty"));
                else
                    m_progress.status(QStringLiteral("status_volcanoes"), {{QStringLiteral("count"), count}});
                m_progress.stepDone(VOLCANO_STEP, QStringLiteral("%1 active").arg(count));
            } else {
                qWarning().noquote()
                    << QStringLiteral("Volcano load failed, layer stays empty: %1").arg(result.error());
                m_progress.stepFailed(VOLCANO_STEP);
            }
            // Called on both the success and the failure path, before the dormant volcanoes are
            // built.
            if (m_onVolcanoesLoaded) m_onVolcanoesLoaded();
            layers::buildDormantVolcanoes(m_volcanoes, layers::volcanoCatalogue());
            // The markers placed just now did not exist when the factor was set, so a factor below
            // 1 is applied again. A missing key counts as 1 and is skipped.
            if (const double f = m_factors.value(QStringLiteral("volcanoes"), 1.0); f < 1)
                m_opacity.apply(*m_volcanoes.group, f);
            m_world.requestRedraw();
            m_progress.endLoad();
        });
}

void GeoLayers::updateVolcanoScale(double visualScale)
{
    m_world.scene.globe->updateWorldMatrix();
    if (layers::updateVolcanoScale(m_volcanoes, visualScale, m_world.easedMorph(), m_world.inXr))
        m_world.requestRedraw();
}

void GeoLayers::refreshStaticLayerOpacities()
{
    // Counts every call: with 30, the loop runs on calls 30, 60, 90 and so on, and the 29 calls in
    // between return early.
    if (++m_refreshCalls % STATIC_OPACITY_REFRESH_TICKS != 0) return;
    for (const QString& key : STATIC_LAYER_KEYS) {
        const double f = m_factors.value(key, 1.0);
        // Only factors below 1 are pushed again, to materials created since the last pass.
        if (f >= 1) continue;
        if (const gfx::NodePtr root = opacityRoot(key)) m_opacity.apply(*root, f);
    }
}

void GeoLayers::rebuildSlabs()
{
    layers::rebuildSlabMeshes(m_slabs, m_world.depthScale, m_world.morphRegistry, m_world.easedMorph(),
                              slabColor);
    m_world.requestRedraw();
}

void GeoLayers::untick(const QString& switchId)
{
    if (m_layersModel) m_layersModel->setOn(switchId, false);
}

void GeoLayers::setShowSlab(bool on)
{
    m_showSlab = on;
    // An empty m_slabs.bytes means nothing is loaded yet, so the file is read on the first
    // switch-on only.
    if (on && !m_slabs.bytes) {
        const base::Result<void> loaded = layers::loadSlabLayer(
            m_slabs, slabReader, m_world.depthScale, m_world.morphRegistry, m_world.easedMorph(), slabColor);
        if (!loaded) {
            qWarning().noquote() << QStringLiteral("Slab2 data failed to load: %1").arg(loaded.error());
            m_showSlab = false;
            layers::showSlabs(m_slabs, false, m_world.easedMorph());
            untick(SLAB_TOGGLE);
            return;
        }
        // A slider value set before the data loaded was kept in m_factors; without one, the slab
        // default opacity is used.
        layers::setSlabOpacity(m_slabs, m_factors.value(SLAB_KEY, layers::SLAB_DEFAULT_OPACITY));
    }
    layers::showSlabs(m_slabs, m_showSlab, m_world.easedMorph());
    m_world.requestRedraw();
}

void GeoLayers::setShowHeatFlow(bool on)
{
    m_showHeatFlow = on;
    layers::showGridSkin(m_heatFlowSkin, on, m_world.easedMorph());
    m_world.requestRedraw();
}

void GeoLayers::updateGraceVisibility()
{
    // The skin is shown only while the switch is on and frames have loaded.
    layers::showGridSkin({m_grace.mesh, m_grace.morph}, m_showGrace && m_grace.frames.has_value(),
                         m_world.easedMorph());
    m_world.requestRedraw();
}

void GeoLayers::setShowGrace(bool on)
{
    m_showGrace = on;
    if (on && !m_grace.frames) {
        const base::Result<void> loaded = layers::loadGraceFrames(m_grace, graceReader);
        if (!loaded) {
            qWarning().noquote() << QStringLiteral("GRACE data failed to load: %1").arg(loaded.error());
            m_showGrace = false;
            updateGraceVisibility();
            untick(GRACE_TOGGLE);
            return;
        }
        const std::vector<int>& years = m_grace.frames->years;
        // Starts on the last year: with 5 years the index is 4. With no years it is -1, and
        // setGraceYearIndex then rejects it.
        m_graceYearIndex = int(years.size()) - 1;
        // Offering the years moves the model's choice to the last one, which draws it.
        if (m_layersModel) m_layersModel->setGraceYears(years);
        // setGraceYears may already have drawn the last year through the graceYearChanged
        // connection; this draws it only when nothing has been drawn yet.
        if (m_grace.drawnIndex < 0) setGraceYearIndex(m_graceYearIndex);
    }
    updateGraceVisibility();
}

void GeoLayers::setGraceYearIndex(int index)
{
    if (!m_grace.frames) return;
    const int count = int(m_grace.frames->years.size());
    // An out-of-range index, including any index before the frames load, leaves the choice
    // unchanged.
    if (index < 0 || index >= count) return;
    m_graceYearIndex = index;
    // The index is stored first even when that year is already drawn; only the redraw and the
    // model update are skipped.
    if (index == m_grace.drawnIndex) return;
    layers::drawGraceYear(m_grace, index);
    if (m_layersModel) m_layersModel->setGraceYearDrawn(m_grace.frames->years[std::size_t(index)]);
    m_world.requestRedraw();
}

void GeoLayers::setShowVolcanoes(bool on)
{
    m_volcanoes.group->visible = on;
    // Invalidated so the next updateVolcanoScale recomputes the marker sizes instead of keeping
    // the cached result.
    layers::invalidateVolcanoScale(m_volcanoes);
    m_world.requestRedraw();
}

gfx::NodePtr GeoLayers::opacityRoot(const QString& layerKey) const
{
    const layers::Globe& globe = m_earth.globe();
    if (layerKey == u"plates") return globe.plates.group;
    if (layerKey == u"continents") return globe.coasts.group;
    if (layerKey == u"graticule") return globe.nodes.graticule;
    if (layerKey == u"volcanoes") return m_volcanoes.group;
    if (layerKey == QLatin1String(geo::HEAT_FLOW_KEY)) return m_heatFlowSkin.mesh;
    if (layerKey == u"grace") return m_grace.mesh;
    return nullptr;
}

void GeoLayers::setLayerOpacity(const QString& layerKey, double factor)
{
    // Stored before it is applied, so later loads and the periodic refresh reuse the same factor.
    m_factors.insert(layerKey, factor);
    if (layerKey == SLAB_KEY)
        layers::setSlabOpacity(m_slabs, factor);
    else if (const gfx::NodePtr root = opacityRoot(layerKey))
        m_opacity.apply(*root, factor);
    m_world.requestRedraw();
}

render::VolcanoPickSet GeoLayers::volcanoPickSet() const
{
    render::VolcanoPickSet set;
    // Before build there is no group, so an empty set is returned.
    if (!m_volcanoes.group) return set;
    set.active = m_volcanoes.activePositions;
    set.dormant = m_volcanoes.dormantPositions;
    set.groupWorld = m_volcanoes.group->worldMatrix;
    set.enabled = m_volcanoes.group->visible;
    return set;
}

std::optional<render::VolcanoTooltip> GeoLayers::volcanoRecord(const render::VolcanoHit& hit) const
{
    const auto& list = hit.dormant ? m_volcanoes.dormantRecords : m_volcanoes.volcanoRecords;
    // The dormant flag picks the list; a negative index or one past its end gives no record.
    if (hit.index < 0 || std::size_t(hit.index) >= list.size()) return std::nullopt;
    return volcanoTooltipOf(list[std::size_t(hit.index)]);
}

QString GeoLayers::volcanoTooltip(const render::VolcanoHit& hit) const
{
    const auto record = volcanoRecord(hit);
    if (!record) return {};
    return render::tooltipHtmlForVolcano(
        *record, [this](const QString& key) { return m_i18n.t(key); }, m_i18n.currentLocale());
}

render::VolcanoTooltip volcanoTooltipOf(const layers::VolcanoRecord& v)
{
    render::VolcanoTooltip tip;
    tip.active = v.active;
    tip.name = v.name;
    tip.lat = v.lat;
    tip.lon = v.lon;
    tip.dateMs = v.dateMs;
    tip.link = v.link;
    tip.country = v.country;
    tip.type = v.type;
    tip.lastEruption = v.lastEruption;
    return tip;
}

void wireGeoLayers(ui::Shell& shell, GeoLayers& geo, LayerSwitches& switches, QuakeLayer& quakeLayer)
{
    ui::LayersModel* model = shell.layers();
    // Attached first, so that a layer failing to load on a switch below can untick itself in this
    // model.
    geo.attachLayersModel(model);
    switches.bindSwitch(QStringLiteral("slabToggle"), [&geo](bool on) { geo.setShowSlab(on); });
    switches.bindSwitch(QStringLiteral("heatFlowToggle"), [&geo](bool on) { geo.setShowHeatFlow(on); });
    switches.bindSwitch(QStringLiteral("graceToggle"), [&geo](bool on) { geo.setShowGrace(on); });
    switches.bindSwitch(QStringLiteral("volcanoesToggle"), [&geo](bool on) { geo.setShowVolcanoes(on); });
    for (const QString& key : STATIC_LAYER_KEYS)
        switches.bindOpacity(key, [&geo, key](double factor) { geo.setLayerOpacity(key, factor); });
    switches.bindOpacity(SLAB_KEY, [&geo](double factor) { geo.setLayerOpacity(SLAB_KEY, factor); });
    QObject::connect(model, &ui::LayersModel::graceYearChanged, &shell,
                     [&geo, model] { geo.setGraceYearIndex(model->graceYearIndex()); });
    quakeLayer.setVolcanoHover([&geo] { return geo.volcanoPickSet(); },
                               [&geo](const render::VolcanoHit& hit) { return geo.volcanoTooltip(hit); },
                               [&geo](const render::VolcanoHit& hit) { return geo.volcanoRecord(hit); });

    // Sliders that start below 100 (the slabs' 45) take effect as the user's moves would.
    for (const QVariant& row : model->rows()) {
        // A row whose key is the slab key or a static key gets its percent as a factor: the slab's
        // 45 becomes 0.45 through setSlabOpacity. Rows with any other key are skipped.
        const QString key = row.toMap().value(QStringLiteral("layerKey")).toString();
        if (key == SLAB_KEY ||
            STATIC_LAYER_KEYS.end() != std::find(STATIC_LAYER_KEYS.begin(), STATIC_LAYER_KEYS.end(), key))
            geo.setLayerOpacity(key, model->opacityPercent(key) / 100.0);
    }
}

} // namespace app
