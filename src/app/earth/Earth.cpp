/*
 * Runs the Earth's start-up and its settings entry points, forwarding each to the layers functions
 * and asking the world for a redraw when something changed. The Earth image decodes on a worker
 * thread. Its result is posted to the UI thread, where it meets the globe by one of two routes:
 * applied at once if build has already run, or parked in m_decodedTexture for build to apply. The
 * shared alive flag, cleared by the destructor, turns a result arriving after the Earth is gone
 * into a no-op.
 */
#include "app/earth/Earth.h"

#include "app/LayerSwitches.h"
#include "app/Progress.h"
#include "app/World.h"
#include "layers/StarSky.h"
#include "ui/Shell.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace app {

namespace {

const QString COASTLINES_STEP = QStringLiteral("coastlines");
const QString PLATES_STEP = QStringLiteral("plate boundaries");

} // namespace

// Only the flag is cleared, with no wait for the worker; the queued UI-thread callback then sees
// false and returns before it touches any member.
Earth::~Earth()
{
    *m_alive = false;
}

void Earth::startImageDecode()
{
    // Makes the call idempotent, so the early start-up call and the call from build start only one
    // decode.
    if (m_decodeStarted) return;
    m_decodeStarted = true;
    // The image's decode and its mipmap chain would hold the first frame back: they run beside
    // the interface's creation, and the UI thread only takes the finished texture (its upload
    // only copies the levels).
    QThreadPool::globalInstance()->start([this, alive = m_alive] {
        gfx::TexturePtr texture = layers::decodeEarthTexture();
        // Posting to qApp with a queued connection makes the globe and the members change only on
        // the UI thread, the same thread as build and the destructor, so the checks below cannot
        // race them.
        QMetaObject::invokeMethod(
            qApp,
            [this, alive, texture = std::move(texture)]() mutable {
                if (!*alive) return;
                // The decode finished before build: the texture is kept, even a null one from a
                // failed decode, for build to apply.
                if (!m_built) {
                    m_decodedTexture = std::move(texture);
                    return;
                }
                // A redraw is asked for only when applyEarthTexture reports that the skin changed.
                if (layers::applyEarthTexture(m_globe, std::move(texture))) m_world.requestRedraw();
            },
            Qt::QueuedConnection);
    });
}

void Earth::build(Progress& progress)
{
    progress.beginLoad();
    startImageDecode();
    m_globe = layers::makeGlobe(m_world.scene.globe, m_world.morphRegistry, layers::GlobeSettings{},
                                m_world.easedMorph());
    // Set before the parked texture is looked at; both happen on the UI thread, so a result posted
    // after this line takes the direct route in the callback instead.
    m_built = true;
    if (m_decodedTexture) {
        layers::applyEarthTexture(m_globe, std::move(*m_decodedTexture));
        m_decodedTexture.reset();
    }
    // Only the coarsest level, index 0, decides whether the coastlines step is reported done or
    // failed, and its ring count goes into the status line.
    const layers::CoastLevelState& coarsest = m_globe.coasts.levels[0];
    if (coarsest.state == layers::CoastLoadState::Ready) {
        const auto rings = qulonglong(coarsest.ringCount);
        progress.status(QStringLiteral("status_coastlines"), {{QStringLiteral("count"), rings}});
        progress.stepDone(COASTLINES_STEP, QStringLiteral("%1 rings").arg(rings));
    } else {
        progress.stepFailed(COASTLINES_STEP);
    }
    // Closes the beginLoad above. Plate boundaries are reported after it and always as done, with
    // their segment count even when that count is zero.
    progress.endLoad();
    const auto segments = qulonglong(m_globe.plates.lineCount);
    progress.status(QStringLiteral("status_plateboundaries"), {{QStringLiteral("count"), segments}});
    progress.stepDone(PLATES_STEP, QStringLiteral("%1 segments").arg(segments));
    updateCoreVisuals();
}

void Earth::setDepthScaleMode(geo::DepthScaleMode mode)
{
    // The hooks let geo::setDepthScaleMode reach the core, the prism, the slabs and the quakes.
    // The two rebuild callbacks are copied as set at this moment, and are empty if none were set.
    geo::DepthScaleHooks hooks;
    hooks.updateCoreVisuals = [this] { updateCoreVisuals(); };
    hooks.scalePrism = [this](double z) { layers::scalePrism(m_globe.nodes, z); };
    hooks.rebuildSlabs = m_rebuildSlabs;
    hooks.rebuildCurrentQuakes = m_rebuildQuakes;
    if (geo::setDepthScaleMode(m_world.depthScale, mode, hooks)) m_world.requestRedraw();
}

void Earth::updateCoreVisuals()
{
    layers::applyCoreVisuals(m_world.scene.core, geo::coreVisuals(m_world.depthScale, m_world.easedMorph()));
}

void Earth::applyMorph(const geo::MorphVisuals& look)
{
    layers::applyMorphResult(m_globe, look);
}

void Earth::updateSky()
{
    layers::applyStarShell(*m_world.scene.stars, m_world.morph.flatMorph, m_world.easedMorph(), m_world.inXr);
}

void Earth::updateCoastlines()
{
    // The camera's distance from the origin picks the coastline level; a redraw follows only when
    // the level changed.
    if (layers::updateCoastlineLOD(m_globe.coasts, m_world.scene.camera.position.length(),
                                   m_world.morph.moving(), m_world.easedMorph(), m_globe.lines,
                                   m_world.morphRegistry))
        m_world.requestRedraw();
}

void Earth::setGlobeOpacity(double opacity)
{
    layers::setGlobeOpacity(m_globe, opacity, m_world.easedMorph());
    m_world.requestRedraw();
}

void Earth::setEarthTexture(double opacity)
{
    layers::setEarthTexture(m_globe, opacity);
    m_world.requestRedraw();
}

void Earth::setBackDarken(double minBrightness)
{
    layers::setLineBackDarken(m_globe, minBrightness);
    m_world.requestRedraw();
}

void wireEarth(ui::Shell& shell, Earth& earth, LayerSwitches& switches)
{
    // Each connection uses the shell as its context object, so it ends with the shell. The lambdas
    // capture earth by reference, so the Earth must outlive the shell's signals.
    const ui::GlobeSettings* settings = shell.globe();
    QObject::connect(settings, &ui::GlobeSettings::globeOpacityChanged, &shell,
                     [&earth, settings] { earth.setGlobeOpacity(settings->globeOpacity()); });
    QObject::connect(settings, &ui::GlobeSettings::earthTexOpacityChanged, &shell,
                     [&earth, settings] { earth.setEarthTexture(settings->earthTexOpacity()); });
    QObject::connect(settings, &ui::GlobeSettings::backDarkenChanged, &shell,
                     [&earth, settings] { earth.setBackDarken(settings->backDarken()); });
    QObject::connect(settings, &ui::GlobeSettings::depthScaleModeChanged, &shell, [&earth, settings] {
        earth.setDepthScaleMode(geo::depthScaleModeFromString(settings->depthScaleMode()));
    });

    // The switch lambdas hold a reference into m_globe, which stays valid as long as the Earth
    // does, because the Earth can't be copied.
    layers::Globe& globe = earth.globe();
    switches.bindSwitch(QStringLiteral("continentsToggle"),
                        [&globe](bool on) { globe.coasts.group->visible = on; });
    switches.bindSwitch(QStringLiteral("graticuleToggle"),
                        [&globe](bool on) { globe.nodes.graticule->visible = on; });
    switches.bindSwitch(QStringLiteral("plateBoundariesToggle"),
                        [&globe](bool on) { globe.plates.group->visible = on; });

    // The current values, stored or default, take effect as the user's changes would.
    earth.setGlobeOpacity(settings->globeOpacity());
    earth.setEarthTexture(settings->earthTexOpacity());
    earth.setBackDarken(settings->backDarken());
    earth.setDepthScaleMode(geo::depthScaleModeFromString(settings->depthScaleMode()));
}

} // namespace app
