// The interface's settings and switches acting on the scene.

#include "app/App.h"

#include "layers/Coastlines.h"
#include "layers/PlateBoundaries.h"
#include "render/Markers.h"
#include "render/Pulses.h"
#include "ui/LayersModel.h"
#include "ui/SettingsModel.h"

#include <QQuickWindow>

namespace app {

// Each handler changes one scene setting. Most set needFrame so the redraw rule draws once more; a
// rotation-speed change or a modal change only stores the value.
void App::wireUI()
{
    ui::Shell& shell = *m_shell;
    ui::SettingsModel& settings = *shell.settings();

    m_quakeVisuals.hooks.updateStats = [this](const quakes::FeatureList& drawn) { m_shell->updateStats(drawn); };

    // A magnitude filter change rebuilds the quakes, while size changes only need a new frame.
    connect(&shell, &ui::Shell::magnitudeFilterChanged, this, [this](double minMagnitude, double maxMagnitude) {
        m_magnitudeFilter = {minMagnitude, maxMagnitude};
        rebuildCurrentQuakes();
    });
    // The notch is read back from the settings model rather than from the signal's argument.
    connect(&shell, &ui::Shell::quakeSizeScaleChanged, this, [this, &settings](double) {
        render::setQuakeSizeNotch(m_quakeSize, settings.quakeSizeNotch());
        m_frame.needFrame = true;
    });
    connect(&shell, &ui::Shell::quakeSizeAutoZoomChanged, this, [this](bool on) {
        render::setQuakeSizeAuto(m_quakeSize, on);
        m_frame.needFrame = true;
    });
    connect(&shell, &ui::Shell::rotationSpeedChanged, this,
            [this](double speed) { m_camera.userRotationSpeed = speed; });
    connect(&shell, &ui::Shell::globeOpacityChanged, this, [this](double opacity) {
        // Globe opacity is applied together with the current eased morph, so it fits the globe or
        // the flat map.
        layers::setGlobeOpacity(m_globe, opacity, geo::easedMorph(m_morph));
        m_frame.needFrame = true;
    });
    connect(&shell, &ui::Shell::earthTextureChanged, this, [this](double opacity) {
        layers::setEarthTexture(m_globe, opacity);
        m_frame.needFrame = true;
    });
    connect(&shell, &ui::Shell::backDarkenChanged, this, [this](double minBrightness) {
        m_backDarken = minBrightness;
        layers::setLineBackDarken(m_globe, minBrightness);
        m_frame.needFrame = true;
    });
    connect(&shell, &ui::Shell::depthScaleModeChanged, this,
            [this](const QString& mode) { setDepthScaleMode(geo::depthScaleModeFromString(mode)); });
    connect(&shell, &ui::Shell::layerSwitched, this, &App::onLayerSwitched);
    connect(&shell, &ui::Shell::layerOpacityChanged, this, &App::onLayerOpacity);
    connect(&shell, &ui::Shell::feedChosen, this, &App::loadFeed);
    connect(&shell, &ui::Shell::modalOpenChanged, this, [this](bool open) { m_modalOpen = open; });
    connect(&shell, &ui::Shell::languageApplied, this, [this] {
        // After a language change the title and the status line are translated again.
        m_window->setTitle(m_i18n.t(QStringLiteral("title")));
        m_status.setStatus(QStringLiteral("status_default"));
    });

    // The current values, stored or default, take effect as the user's changes would.
    m_magnitudeFilter = {settings.minMagnitude(), settings.maxMagnitude()};
    render::setQuakeSizeNotch(m_quakeSize, settings.quakeSizeNotch());
    render::setQuakeSizeAuto(m_quakeSize, settings.quakeSizeAutoZoom());
    m_camera.userRotationSpeed = settings.rotationSpeed();
    m_backDarken = settings.backDarken();
    layers::setGlobeOpacity(m_globe, settings.globeOpacity(), geo::easedMorph(m_morph));
    layers::setEarthTexture(m_globe, settings.earthTexOpacity());
    layers::setLineBackDarken(m_globe, settings.backDarken());
    setDepthScaleMode(geo::depthScaleModeFromString(settings.depthScaleMode()));
    const ui::LayersModel& switches = *shell.layers();
    // The seven listed switches are replayed through onLayerSwitched with their stored states; any
    // switch not listed keeps whatever the scene was built with.
    for (const char* id : {"quakesToggle", "pulsesToggle", "continentsToggle", "graticuleToggle",
                           "plateBoundariesToggle", "depthLinesToggle", "quakeLabelsToggle"}) {
        const QString switchId = QString::fromLatin1(id);
        onLayerSwitched(switchId, switches.isOn(switchId));
    }
    bootOk(QStringLiteral("ui wiring"));
}

void App::onLayerSwitched(const QString& switchId, bool on)
{
    // An unknown id changes nothing but still requests a frame.
    if (switchId == u"quakesToggle")
        render::setShowQuakes(m_quakeVisuals, on);
    else if (switchId == u"pulsesToggle")
        render::setPulsesEnabled(m_quakeVisuals.pulses, *m_scene.pulseGroup, on);
    else if (switchId == u"continentsToggle")
        m_globe.coasts.group->visible = on;
    else if (switchId == u"graticuleToggle")
        m_globe.nodes.graticule->visible = on;
    else if (switchId == u"plateBoundariesToggle")
        m_globe.plates.group->visible = on;
    else if (switchId == u"depthLinesToggle")
        render::setShowDepthLines(m_quakeVisuals.markers, on);
    else if (switchId == u"quakeLabelsToggle")
        m_quakeVisuals.labels.enabled = on;
    m_frame.needFrame = true;
}

void App::onLayerOpacity(const QString& layerKey, double factor)
{
    // The factors are only stored here; an unknown key is ignored, and a frame is requested either
    // way.
    if (layerKey == u"quakes")
        m_quakesOpacity = factor;
    else if (layerKey == u"depthLines")
        m_depthLinesOpacity = factor;
    else if (layerKey == u"pulses")
        m_pulsesOpacity = factor;
    m_frame.needFrame = true;
}

} // namespace app
