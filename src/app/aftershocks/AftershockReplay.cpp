/*
 * Runs the aftershock replay of one chosen mainshock. start saves the status text and view once,
 * then fetches asynchronously. onLoaded builds the markers when MarkerOwner lets the replay draw,
 * lends the pivot drag mode, flies to the zone and starts playing. update advances a time cursor
 * from the world clock on each call, fading markers in and rewriting the bar. exit ends the
 * replay, redraws the previous markers, and restores the saved status and view. m_request numbers
 * each fetch, so answers that arrive after a newer start or an end are dropped.
 */
#include "app/aftershocks/AftershockReplay.h"

#include "app/MarkerOwner.h"
#include "app/Progress.h"
#include "app/World.h"
#include "app/quakelayer/QuakeLayer.h"
#include "app/selection/Selection.h"
#include "app/view/SceneInput.h"
#include "app/view/ViewControl.h"
#include "geo/FlatMorph.h"
#include "interact/ZoomRails.h"
#include "ui/I18n.h"
#include "ui/Shell.h"
#include "ui/StatusLine.h"

#include <QDebug>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace app {

using namespace aftershocks;

AftershockReplay::AftershockReplay(World& world, quakes::QuakeData& data, QuakeLayer& layer,
                                   MarkerOwner& markers, ViewControl& view, const ui::I18n& i18n,
                                   Progress& progress, const ui::StatusLine& status)
    : m_world(world), m_data(data), m_layer(layer), m_markers(markers), m_view(view), m_i18n(i18n),
      m_progress(progress), m_status(status)
{
    // While the replay is on screen it holds the markers: a feed loaded underneath redraws it, any
    // other view (a day, playback, a range, the historical catalogue) ends it where the camera is.
    m_markers.setDrawReplay([this] { rebuildLayer(); });
    // end rather than exit: another view taking the markers neither flies back nor restores the
    // status line.
    m_markers.setEndReplay([this] { end(); });
}

// Eligibility depends on the feed's current time as well as on the quake.
bool AftershockReplay::eligible(const quakes::QuakeRecord& quake) const
{
    return aftershockEligible(quake, m_data.nowMs());
}

void AftershockReplay::showBar(const QString& key, const QVariantMap& vars)
{
    // A hidden bar counts as a change, so showing it again always re-sends the status line.
    const bool changed = key != m_barKey || vars != m_barVars || !m_bar.shown();
    m_barKey = key;
    m_barVars = vars;
    m_bar.show(m_i18n.t(key, vars), m_running.has_value());
    // The bar's text is always the status line's too.
    if (changed) m_progress.status(key, vars);
}

void AftershockReplay::refreshText()
{
    // Re-translates the stored key and values after a language change; a hidden bar stays hidden.
    if (m_bar.shown()) m_bar.show(m_i18n.t(m_barKey, m_barVars), m_running.has_value());
}

void AftershockReplay::start(const quakes::QuakeRecord& mainshock)
{
    m_markers.tell(MarkerEvent::ReplayRequested);
    if (m_running) {
        // A second start pauses the running replay, so exit still returns to the view from before
        // the first start.
        m_running->playing = false; // its saved view, status text and drag mode stay
    } else {
        // Only the first start saves the status; end clears it for the next replay.
        if (!m_savedStatus) m_savedStatus = std::make_pair(m_status.key(), m_status.vars());
        if (!m_savedView) {
            m_savedView = SavedView{m_world.scene.camera.position, m_view.camera().controls.target,
                                    m_world.scene.globe->quaternion};
        }
    }
    const AftershockWindow window = aftershockWindow(mainshock, m_data.nowMs());
    showBar(QStringLiteral("aftershock_loading"));
    m_progress.beginLoad();
    // Each start numbers its own fetch; end also bumps the counter.
    const quint64 request = ++m_request;
    fetchAftershocks(m_data, mainshock, window,
                     [this, request, mainshock, window](const quakes::FetchResult& result) {
                         // endLoad runs for stale answers too, so every beginLoad is matched.
                         m_progress.endLoad();
                         // A newer start, or Back to live, made this answer moot.
                         if (request != m_request) return;
                         onLoaded(mainshock, window, result);
                     });
}

void AftershockReplay::onLoaded(const quakes::QuakeRecord& mainshock, const AftershockWindow& window,
                                const quakes::FetchResult& result)
{
    // On failure m_running is untouched: a replay paused by this start stays loaded but paused.
    if (!result.ok()) {
        qWarning().noquote() << "Aftershock query failed:" << result.error;
        showBar(QStringLiteral("aftershock_error"));
        return;
    }
    Running running;
    running.mainshock = mainshock;
    running.features = result.features;
    running.window = window;
    m_running = std::move(running);
    // The markers are rebuilt only when MarkerOwner hands the drawing to the replay.
    if (m_markers.tell(MarkerEvent::ReplayShown) == MarkerDraw::Replay) rebuildLayer();
    lendCameraTool();
    flyToZone(mainshock, window.radiusKm);
    play();
}

void AftershockReplay::rebuildLayer()
{
    if (!m_running) return;
    render::QuakeBuildContext ctx = m_layer.buildContext();
    ctx.aftershockReplay = true;
    render::buildQuakes(m_layer.visuals(), ctx, m_running->features);
    // The opacities the build gave each marker, which the cursor fades from.
    m_running->built = rememberBuiltOpacities(m_layer.visuals().markers);
    // A finished replay shows everything up to the window's end; otherwise the cursor starts at
    // the mainshock.
    applyCursor(m_running->done ? m_running->window.endMs : m_running->window.mainMs);
    m_layer.showSelectionPulse(&m_running->mainshock);
    m_world.requestRedraw();
}

int AftershockReplay::applyCursor(qint64 cursorMs)
{
    if (!m_running) return 0;
    // Returns how many markers the cursor shows, which the bar reports.
    return applyAftershockCursor(m_layer.visuals().markers, m_running->built, m_running->window.mainMs,
                                 cursorMs, m_running->done);
}

void AftershockReplay::play()
{
    if (!m_running) return;
    m_running->done = false;
    m_running->playing = true;
    // The world clock at play time; update measures elapsed time from it.
    m_running->startedAt = m_world.nowMs();
    update(m_running->startedAt);
}

void AftershockReplay::replay()
{
    if (!m_running) return;
    m_running->playing = false;
    m_running->done = false;
    applyCursor(m_running->window.mainMs);
    play();
}

void AftershockReplay::update(qint64 nowMs)
{
    if (!m_running || !m_running->playing) return;
    Running& run = *m_running;
    // Elapsed milliseconds since play are mapped onto the mainshock-to-end window.
    const ReplayStep step = replayStep(run.window.mainMs, run.window.endMs, nowMs - run.startedAt);
    if (step.finished) {
        run.done = true;
        run.playing = false;
        // The last frame shows every marker up to the window's end.
        const int shown = applyCursor(run.window.endMs);
        showBar(QStringLiteral("aftershock_done"), {{QStringLiteral("days"), step.days},
                                                    {QStringLiteral("n"), shown},
                                                    {QStringLiteral("min"), QStringLiteral("2.5")},
                                                    {QStringLiteral("r"), run.window.radiusKm}});
        return;
    }
    const int shown = applyCursor(step.cursorMs);
    showBar(QStringLiteral("aftershock_status"), {{QStringLiteral("day"), step.day},
                                                  {QStringLiteral("days"), step.days},
                                                  {QStringLiteral("n"), shown}});
}

void AftershockReplay::addMotion(FrameMotion& motion) const
{
    // ORed in, so another feature's playing flag is never cleared.
    motion.playing = motion.playing || playing();
}

void AftershockReplay::end()
{
    // Discards any fetch still under way.
    ++m_request;
    m_running.reset();
    m_bar.hide();
    m_barKey.clear();
    returnCameraTool();
    m_savedView.reset();
    m_savedStatus.reset();
}

void AftershockReplay::exit()
{
    // Copies are taken because end() clears both.
    const std::optional<SavedView> saved = m_savedView;
    const auto status = m_savedStatus;
    end();
    m_markers.tell(MarkerEvent::ReplayLeft);
    // A day trail, when there is one, is drawn again; otherwise the whole feed.
    if (!m_layer.trail().dayHistory.empty())
        m_layer.drawTrail();
    else
        m_layer.drawSet(m_data.allFeatures);
    if (status) m_progress.status(status->first, status->second);
    if (saved) flyBack(*saved);
}

void AftershockReplay::lendCameraTool()
{
    interact::DragState& drag = m_view.camera().dragState;
    // Only the first lend records the mode, so a second start never saves Pivot as the one to
    // return to.
    if (!m_prevDragMode) m_prevDragMode = drag.dragMode;
    if (m_setDragMode) m_setDragMode(interact::DragMode::Pivot);
    // The replay has its own way back.
    drag.cameraToolSavedPos.reset();
    drag.cameraToolSavedTarget.reset();
    if (m_keepDistance) m_keepDistance(true);
}

void AftershockReplay::returnCameraTool()
{
    if (!m_prevDragMode) return;
    // The mode is cleared as it is read, so a second return does nothing.
    const interact::DragMode previous = *std::exchange(m_prevDragMode, std::nullopt);
    interact::DragState& drag = m_view.camera().dragState;
    drag.cameraToolSavedPos.reset();
    drag.cameraToolSavedTarget.reset();
    if (m_keepDistance) m_keepDistance(false);
    // Pivot needs no switch back: it is already the mode in use.
    if (previous != interact::DragMode::Pivot && m_setDragMode) m_setDragMode(previous);
}

void AftershockReplay::flyToZone(const quakes::QuakeRecord& mainshock, int radiusKm)
{
    gfx::PerspectiveCamera& camera = m_world.scene.camera;
    ViewControl::Camera& c = m_view.camera();
    const double m = m_world.easedMorph();
    // With fov 50° and radius 100 km: 160 / tan 25° ≈ 160 / 0.466 ≈ 343 km.
    const double altitudeKm = radiusKm * 1.6 / std::tan(qDegreesToRadians(camera.fov) / 2);
    const double minD = interact::baseZoomRailMin(m);
    const double maxD = interact::computeMaxZoomOutDistance(camera, m);
    const double lat = mainshock.lat;
    const double lon = mainshock.lon;
    gfx::Node* group = m_world.scene.quakeGroup.get();
    // The morph's target, not its eased value, decides, so a flight during a morph aims at where
    // the view is heading.
    if (m_world.morph.flatMorphTarget < 0.5) {
        // Here 6371 km equals 5 units: 343 km gives 5 × 1.054 ≈ 5.27, before clamping to the zoom
        // rails.
        const double distance = std::clamp(5 * (1 + altitudeKm / 6371), minD, maxD);
        m_view.startFocusFlight(lat, lon);
        const QVector3D local = geo::surfacePoint(lat, lon);
        const QVector3D cameraUp = camera.quaternion.rotatedVector(QVector3D(0, 1, 0));
        // The camera comes in at 45°, so a slant of this length puts it distance − EARTH_RADIUS
        // above the epicentre along the local up.
        const double slant = (distance - geo::EARTH_RADIUS) / std::sin(M_PI / 4);
        interact::beginCameraFlight(
            c.cameraFlight, c.controls, camera,
            // The epicentre as the turning globe carries it: read afresh every tick.
            [group, local] {
                group->updateWorldMatrix();
                return group->worldMatrix.map(local);
            },
            [cameraUp, slant](const QVector3D& target) {
                const QVector3D up = target.normalized();
                // The camera's up, projected onto the plane tangent at the epicentre; when the two
                // are parallel the projection vanishes and +X is used instead.
                QVector3D side = cameraUp - up * QVector3D::dotProduct(cameraUp, up);
                side = side.lengthSquared() < 1e-8f ? QVector3D(1, 0, 0) : side.normalized();
                // The camera sits halfway between the local up and the side opposite the camera's
                // up, slant away from the epicentre.
                return target + (up - side).normalized() * float(slant);
            },
            m_world.reducedMotion);
    } else {
        group->updateWorldMatrix();
        const QVector3D p = group->worldMatrix.map(geo::flatPoint(m_world.depthScale, lat, lon, 0, 1));
        // 40075 km over FLAT_W gives kilometres per flat-map unit.
        const double distance = std::clamp(altitudeKm / (40075 / geo::FLAT_W), minD, maxD);
        QVector3D offset = camera.position - c.controls.target;
        // Keeps the current viewing direction; a camera sitting on its target falls back to +Z.
        offset = offset.length() < 1e-6f ? QVector3D(0, 0, 1) : offset.normalized();
        interact::beginCameraFlight(
            c.cameraFlight, c.controls, camera, [p] { return p; },
            [offset, distance](const QVector3D& to) { return to + offset * float(distance); },
            m_world.reducedMotion);
    }
    m_world.requestRedraw();
}

void AftershockReplay::flyBack(const SavedView& saved)
{
    ViewControl::Camera& c = m_view.camera();
    // The globe's orientation is flown back along with the camera, since the saved view holds
    // both.
    interact::startGlobeFlight(c.globeFlight, m_world.scene.globe->quaternion, saved.globe,
                               m_world.reducedMotion);
    const QVector3D target = saved.target;
    const QVector3D position = saved.position;
    // Fixed target and position: the flight ends exactly at the saved view.
    interact::beginCameraFlight(
        c.cameraFlight, c.controls, m_world.scene.camera, [target] { return target; },
        [position](const QVector3D&) { return position; }, m_world.reducedMotion);
    m_world.requestRedraw();
}

void wireAftershocks(ui::Shell& shell, AftershockReplay& replay, Selection& selection, SceneInput& input)
{
    // Whether the info box offers a replay is decided by eligible.
    selection.setAftershockOffer(
        [&replay](const quakes::QuakeRecord& quake) { return replay.eligible(quake); });
    QObject::connect(&selection.infoBox(), &ui::InfoBoxModel::aftershocksRequested, &shell,
                     [&replay, &selection] {
                         // A copy: the replay's markers replace the selected one.
                         if (const quakes::QuakeRecord* chosen = selection.selected()) replay.start(*chosen);
                     });
    QObject::connect(&replay.bar(), &ui::AftershockBarModel::replayRequested, &shell,
                     [&replay] { replay.replay(); });
    QObject::connect(&replay.bar(), &ui::AftershockBarModel::exitRequested, &shell,
                     [&replay] { replay.exit(); });
    QObject::connect(shell.language(), &ui::LanguageModel::languageApplied, &shell,
                     [&replay] { replay.refreshText(); });
    replay.setDragModeSwitch([&input](interact::DragMode mode) { input.setDragMode(mode); });
    replay.setPivotClickKeepsDistance([&input](bool keep) { input.setPivotClickKeepsDistance(keep); });
}

} // namespace app
