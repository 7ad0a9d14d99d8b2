/*
 * Runs the quake layer between the shared World, the loaded QuakeData and the MarkerOwner arbiter.
 * drawSet, the feed's draw callback, rebuild and drawTrail first tell MarkerOwner what happened
 * and follow its MarkerDraw answer: draw live data, redraw the held historical set or the replay,
 * or only count. update, run each tick, recomputes the marker scale into m_visualScale, which
 * pickAt, pickOnRay and volcanoAt then reuse, and drives hover, facing, pulses and quake labels.
 * Pointer, tap and click handlers share m_hover and m_tooltip and publish the tooltip model after
 * each change. wireQuakeLayer connects the shell's settings and switches, then applies their
 * current values.
 */
#include "app/quakelayer/QuakeLayer.h"

#include "app/LayerSwitches.h"
#include "app/MarkerOwner.h"
#include "app/World.h"
#include "app/view/SceneInput.h"
#include "interact/OrbitControls.h"
#include "interact/ZoomRails.h"
#include "render/Facing.h"
#include "render/Pulses.h"
#include "ui/I18n.h"
#include "ui/Shell.h"

#include <QQuickWindow>
#include <QVector2D>

namespace app {

QuakeLayer::QuakeLayer(World& world, quakes::QuakeData& data, MarkerOwner& markers, const ui::I18n& i18n,
                       Progress& progress)
    : m_world(world), m_data(data), m_markers(markers), m_i18n(i18n), m_progress(progress)
{
    // Render code closes a pin through this hook, so clearing the markers takes the same path as
    // the close button, including m_onDismiss.
    m_visuals.hooks.dismissPinnedQuake = [this] { dismissPinnedQuake(); };
}

void QuakeLayer::dismissPinnedQuake()
{
    // The tooltip is hidden only when something was pinned, but the dismiss handler and the redraw
    // run every time.
    if (render::dismissPinnedQuake(m_hover, m_visuals.pulses)) {
        m_tooltip.setShown(false);
        m_tooltipModel.publish(m_tooltip);
    }
    if (m_onDismiss) m_onDismiss();
    m_world.requestRedraw();
}

QRectF QuakeLayer::viewRect() const
{
    const QQuickWindow* window = m_world.window;
    // An empty rect without a window; pickAt and volcanoAt then pick nothing.
    return window ? QRectF(0, 0, window->width(), window->height()) : QRectF();
}

double QuakeLayer::minRadiusPerDepth() const
{
    const QQuickWindow* window = m_world.window;
    // Zero without a window or in a headset session, where there is no screen-space minimum.
    if (!window || m_world.inXr) return 0;
    // Physical pixels are used: a 1000-px-tall window at device pixel ratio 2 counts as 2000.
    return render::markerMinRadiusPerDepth(m_world.scene.camera.fov,
                                           window->height() * window->effectiveDevicePixelRatio());
}

render::QuakePickFrame QuakeLayer::pickFrame()
{
    // The matrix is refreshed first so picks use the group's current transform, while
    // m_visualScale is the last tick's value, matching what was last drawn.
    m_world.scene.quakeGroup->updateWorldMatrix();
    return {m_world.scene.quakeGroup->worldMatrix, m_visualScale, m_world.morph.flatMorph,
            minRadiusPerDepth()};
}

int QuakeLayer::pickAt(QPointF point)
{
    const QRectF rect = viewRect();
    if (rect.isEmpty() || m_visuals.markers.quakeRecords.empty()) return -1;
    // Window point to normalised device coordinates with y flipped: in an 800×600 view, (200, 150)
    // becomes (-0.5, 0.5).
    const QVector2D ndc(float(point.x() / rect.width() * 2 - 1), float(1 - point.y() / rect.height() * 2));
    return render::pickQuakeAtNdc(m_visuals.markers, pickFrame(), m_world.scene.camera, ndc);
}

std::optional<quakes::QuakeRecord> QuakeLayer::pickOnRay(const gfx::Ray& ray, double minR)
{
    if (m_visuals.markers.quakeRecords.empty()) return std::nullopt;
    const int record = render::pickQuakeOnRay(m_visuals.markers, pickFrame(), ray, minR);
    if (record < 0) return std::nullopt;
    const quakes::QuakeRecord* quake = m_visuals.markers.quakeRecords[std::size_t(record)].quake;
    // A record without a quake pointer yields no result even though the ray hit it.
    return quake ? std::optional<quakes::QuakeRecord>(*quake) : std::nullopt;
}

render::VolcanoHit QuakeLayer::volcanoAt(QPointF point, bool nearest)
{
    const QRectF rect = viewRect();
    // No volcano source, an empty view or a disabled pick set each yield an empty hit.
    if (!m_volcanoPickSet || rect.isEmpty()) return {};
    const render::VolcanoPickSet set = m_volcanoPickSet();
    if (!set.enabled) return {};
    const QVector2D ndc(float(point.x() / rect.width() * 2 - 1), float(1 - point.y() / rect.height() * 2));
    const render::VolcanoHit hit = render::pickVolcanoAtNdc(set, m_world.scene.camera, ndc, m_visualScale);
    // The screen-distance fallback runs only when nearest is asked for (taps) and the ray pick
    // missed.
    if (hit.found() || !nearest) return hit;
    return render::volcanoNearestToScreenPoint(set, m_world.scene.camera, rect, point);
}

bool QuakeLayer::tapAt(QPointF point)
{
    int record = pickAt(point);
    // A ray miss falls back to the marker nearest the tap on screen.
    if (record < 0)
        record = render::quakeNearestToScreenPoint(m_visuals.markers, pickFrame().groupWorld,
                                                   m_world.scene.camera, viewRect(), point);
    const render::MarkerRecord* hit =
        record >= 0 ? &m_visuals.markers.quakeRecords[std::size_t(record)] : nullptr;
    // Volcanoes are looked up only when no quake was found, and one counts only if the tooltip
    // callback gives it non-empty text.
    const render::VolcanoHit volcano = hit && hit->quake ? render::VolcanoHit{} : volcanoAt(point, true);
    const QString volcanoText = volcano.found() && m_volcanoTooltip ? m_volcanoTooltip(volcano) : QString();
    // Nothing pickable: the tap dismisses any pin and reports false.
    if ((!hit || !hit->quake) && volcanoText.isEmpty()) {
        dismissPinnedQuake();
        return false;
    }
    // Pinned beside the finger; hover stays inert on touch screens until the pin is dismissed.
    m_hover.pinnedRecord = volcanoText.isEmpty() ? record : -1;
    // Exactly one pin is set: the quake record when there is no volcano text, otherwise the
    // volcano with the record pin at -1.
    m_hover.pinnedVolcano = volcanoText.isEmpty() ? render::VolcanoHit{} : volcano;
    m_hover.hoverLastRecord = -1;
    m_hover.hoverLastVolcano = {};
    m_tooltip.setHtml(volcanoText.isEmpty() ? tooltipHtmlFor(*hit->quake) : volcanoText);
    m_tooltip.setShown(true);
    // Placed beside the tap point and kept within the view, using the size the tooltip model has
    // measured.
    m_tooltip.setPosition(
        render::positionTooltipWithin(point, m_tooltipModel.measuredSize(), viewRect().size()));
    m_tooltipModel.publish(m_tooltip);
    m_world.requestRedraw();
    return true;
}

void QuakeLayer::setClickSelected(int record)
{
    // A negative record only clears the click selection; a valid one also hides the tooltip, since
    // the info box shows that quake.
    m_hover.clickSelectedRecord = record;
    if (record >= 0) {
        m_tooltip.setShown(false);
        m_tooltipModel.publish(m_tooltip);
    }
}

void QuakeLayer::showSelectionPulse(const quakes::QuakeRecord* event)
{
    // nullptr clears the pulse without requesting a redraw; a new pulse requests one.
    if (!event) {
        render::clearSelectionPulse(m_visuals.pulses);
        return;
    }
    render::showSelectionPulse(m_visuals.pulses, m_world.depthScale, event->lat, event->lon,
                               quakes::magOrZero(*event), quakes::depthOrZero(*event),
                               double(m_world.nowMs()));
    m_world.requestRedraw();
}

QString QuakeLayer::tooltipHtmlFor(const quakes::QuakeRecord& event) const
{
    return render::tooltipHtmlFor(
        event, [this](const QString& key) { return m_i18n.t(key); }, m_i18n.currentLocale());
}

void QuakeLayer::init()
{
    render::initQuakeVisuals(m_visuals, m_world.scene.quakeGroup, m_world.scene.pulseGroup,
                             m_world.reducedMotion);
}

void QuakeLayer::setDrawnHandler(std::function<void(const quakes::FeatureList&)> handler)
{
    m_visuals.hooks.updateStats = std::move(handler);
}

render::QuakeBuildContext QuakeLayer::buildContext() const
{
    render::QuakeBuildContext ctx;
    // The context points at the world's depth scale, so it must not outlive World.
    ctx.depthScale = &m_world.depthScale;
    ctx.easedMorph = m_world.easedMorph();
    ctx.inXr = m_world.inXr;
    ctx.magnitudeFilter = m_magnitudeFilter;
    // Wall time comes from the data's clock, not from the frame clock update receives.
    ctx.wallNowMs = m_data.nowMs();
    return ctx;
}

int QuakeLayer::draw(const quakes::FeatureList& features)
{
    const quakes::FeatureList drawn = render::buildQuakes(m_visuals, buildContext(), features);
    m_world.requestRedraw();
    // A null list from buildQuakes counts as zero drawn.
    return drawn ? int(drawn->size()) : 0;
}

int QuakeLayer::drawSet(const quakes::FeatureList& features)
{
    // The arbiter is told before drawing, so loaded data takes the markers back from a replay.
    m_markers.tell(MarkerEvent::LoadedSetDrawn);
    return draw(features);
}

void QuakeLayer::loadFeed(const QString& key)
{
    loadLiveFeed(
        m_data, key, m_progress,
        [this](const quakes::FeatureList& features) {
            // The arbiter decides per finished load: Loaded draws it and returns the drawn count;
            // Replay redraws the replay; in every other case nothing is drawn and the load's
            // filtered count is returned, so the status still reports the load.
            const MarkerDraw drawer = m_markers.tell(MarkerEvent::FeedLoaded);
            if (drawer == MarkerDraw::Loaded) return draw(features);
            if (drawer == MarkerDraw::Replay) m_markers.drawReplay();
            return int(quakes::countWithinMagnitudeFilter(*features, m_magnitudeFilter));
        },
        [this] { return m_magnitudeFilter; });
}

void QuakeLayer::rebuild()
{
    // Historical redraws the held set if there is one, Replay redraws the replay, and any other
    // answer rebuilds the live view from data.allFeatures.
    switch (m_markers.tell(MarkerEvent::Redraw)) {
    case MarkerDraw::Historical:
        if (m_ownSet) draw(*m_ownSet);
        return;
    case MarkerDraw::Replay:
        m_markers.drawReplay();
        return;
    default:
        break;
    }
    render::rebuildCurrentQuakes(m_visuals, buildContext(), render::QuakeView::Live, m_data.allFeatures);
    m_world.requestRedraw();
}

void QuakeLayer::showOwnSet(quakes::FeatureList features)
{
    m_ownSet = std::move(features);
    draw(*m_ownSet);
}

void QuakeLayer::resetTrail()
{
    render::resetDayTrail(m_visuals.trail);
}

void QuakeLayer::pushTrailDay(const QString& dayKey, quakes::FeatureList features)
{
    render::pushDayToTrail(m_visuals.trail, dayKey, std::move(features));
}

int QuakeLayer::drawTrail()
{
    // On CountOnly the trail's days are concatenated and counted through the filter but not drawn.
    if (m_markers.tell(MarkerEvent::TrailDrawn) == MarkerDraw::CountOnly)
        return int(quakes::countWithinMagnitudeFilter(*render::concatenateTrail(m_visuals.trail),
                                                      m_magnitudeFilter));
    const quakes::FeatureList drawn = render::renderDayTrail(m_visuals, buildContext());
    m_world.requestRedraw();
    return drawn ? int(drawn->size()) : 0;
}

void QuakeLayer::setTrailLength(int days)
{
    render::setDayTrailLength(m_visuals.trail, days);
    // Only a trail holding days is redrawn; an empty one just takes the new length.
    if (!m_visuals.trail.dayHistory.empty()) drawTrail();
}

void QuakeLayer::setMagnitudeFilter(quakes::MagnitudeFilter filter)
{
    // Stored first because rebuild reads it through buildContext.
    m_magnitudeFilter = filter;
    rebuild();
}

void QuakeLayer::setSizeNotch(int notch)
{
    render::setQuakeSizeNotch(m_size, notch);
    m_world.requestRedraw();
}

void QuakeLayer::setSizeAuto(bool on)
{
    render::setQuakeSizeAuto(m_size, on);
    m_world.requestRedraw();
}

void QuakeLayer::applyMorph(double m)
{
    render::applyMarkerMorph(m_visuals.markers, m);
}

void QuakeLayer::pointerMoved(QPointF pointer)
{
    const QQuickWindow* window = m_world.window;
    if (!window) return;
    // The window's logical size matches the pointer's logical pixels.
    render::onMouseMove(m_hover, pointer, QRectF(0, 0, window->width(), window->height()), &m_tooltip);
    m_tooltipModel.publish(m_tooltip);
}

void QuakeLayer::pointerLeft()
{
    render::onMouseLeave(m_hover, &m_tooltip);
    m_tooltipModel.publish(m_tooltip);
}

void QuakeLayer::update(qint64 nowMs)
{
    const double m = m_world.easedMorph();
    const bool inXr = m_world.inXr;
    gfx::PerspectiveCamera& camera = m_world.scene.camera;
    m_world.scene.quakeGroup->updateWorldMatrix();
    const QMatrix4x4 groupWorld = m_world.scene.quakeGroup->worldMatrix;

    render::VisualScaleParams scaleParams;
    scaleParams.size = m_size;
    scaleParams.inXr = inXr;
    scaleParams.hasCamera = true;
    scaleParams.cameraDistance = camera.position.length();
    // The canonical rails, not the camera tool's relaxed ones: markers must not grow without limit
    // while the camera tool dollies out.
    scaleParams.minDistance = interact::baseZoomRailMin(m);
    // The upper rail comes from the camera and morph, so the scale follows the current zoom-out
    // limit.
    scaleParams.maxDistance = interact::computeMaxZoomOutDistance(camera, m);
    scaleParams.baseMinDistance = interact::BASE_MIN_DISTANCE;
    const double visualScale = render::computeQuakeVisualScale(scaleParams);
    // Stored before hover, facing and later picks use it, so all of them agree within and after
    // this tick.
    m_visualScale = visualScale;

    // Hover picking and the tooltip run only outside a headset session.
    if (!inXr) {
        render::HoverFrame hoverFrame;
        hoverFrame.camera = &camera;
        hoverFrame.pick = {groupWorld, visualScale, m_world.morph.flatMorph, minRadiusPerDepth()};
        hoverFrame.text = [this](const QString& key) { return m_i18n.t(key); };
        hoverFrame.locale = m_i18n.currentLocale();
        // Volcanoes join hover only once the volcano layer has set its callbacks.
        if (m_volcanoPickSet) {
            hoverFrame.volcanoes = m_volcanoPickSet();
            hoverFrame.volcanoTooltip = m_volcanoTooltip;
        }
        render::checkHover(m_hover, m_visuals.markers, hoverFrame, &m_tooltip);
        m_tooltipModel.publish(m_tooltip);
    }

    render::FacingInput facing;
    facing.camPos = camera.position;
    facing.morph = m_world.morph.flatMorph;
    facing.easedMorph = m;
    facing.backMin = geo::effectiveBackMinBrightness(backDarken, m);
    facing.visualScale = visualScale;
    facing.minRadiusPerDepth = minRadiusPerDepth();
    facing.quakesOpacity = quakesOpacity;
    facing.depthLinesOpacity = depthLinesOpacity;
    facing.clockMs = double(nowMs);
    // Only a full facing pass asks for another redraw.
    if (render::updateQuakeFacing(m_visuals, facing).fullPass) m_world.requestRedraw();

    render::PulseFrame pulses;
    pulses.easedMorph = m;
    pulses.clockMs = double(nowMs);
    pulses.pulsesOpacity = pulsesOpacity;
    pulses.xrPaused = m_world.xrPaused;
    pulses.depthScale = &m_world.depthScale;
    // Pulse rings update in every mode, headset sessions included, with xrPaused passed through.
    render::updatePulseRings(m_visuals.pulses, *m_world.scene.pulseGroup, *m_world.scene.quakeGroup, pulses);

    // Quake labels are laid out only with a window and outside a headset, but the model is
    // published every tick; Places::updatePlaceLabels reads these boxes afterwards.
    if (!inXr && m_world.window) {
        render::LabelFrame labels;
        labels.camera = &camera;
        labels.groupWorld = groupWorld;
        labels.easedMorph = m;
        labels.windowWidth = m_world.window->width();
        labels.windowHeight = m_world.window->height();
        labels.language = m_i18n.currentLang();
        labels.unknownPlace = m_i18n.t(QStringLiteral("tooltip_unknown_place"));
        render::updateQuakeLabels(m_visuals.labels, m_visuals.markers.quakeRecords, labels);
    }
    m_labelModel.publish(m_visuals.labels.pool);
}

void QuakeLayer::setVolcanoHover(
    std::function<render::VolcanoPickSet()> pickSet,
    std::function<QString(const render::VolcanoHit&)> tooltip,
    std::function<std::optional<render::VolcanoTooltip>(const render::VolcanoHit&)> record)
{
    m_volcanoPickSet = std::move(pickSet);
    m_volcanoTooltip = std::move(tooltip);
    m_volcanoRecord = std::move(record);
}

std::optional<render::VolcanoTooltip> QuakeLayer::volcanoRecordAt(QPointF point)
{
    const render::VolcanoHit hit = volcanoAt(point, false);
    if (!hit.found() || !m_volcanoRecord) return std::nullopt;
    return m_volcanoRecord(hit);
}

void QuakeLayer::addMotion(FrameMotion& motion) const
{
    // The frame tick keeps drawing while any fresh record flashes or pulse rings exist in a
    // visible pulse group.
    motion.freshQuakesFlashing = !m_visuals.markers.freshRecords.empty();
    motion.pulsesShowing = !m_visuals.pulses.pulseRings.empty() && m_world.scene.pulseGroup->visible;
}

void wireQuakeLayer(ui::Shell& shell, QuakeLayer& layer, LayerSwitches& switches, SceneInput& input)
{
    // Each connection below uses the shell as context, so it ends with the shell; layer, input and
    // the settings objects must outlive it.
    const ui::QuakeDisplaySettings* settings = shell.quakeDisplay();
    const ui::GlobeSettings* globe = shell.globe();
    const ui::TimeSettings* time = shell.time();
    // Every drawn set reaches the shell's statistics through the visuals' updateStats hook.
    layer.setDrawnHandler([&shell](const quakes::FeatureList& drawn) { shell.updateStats(drawn); });

    QObject::connect(settings, &ui::QuakeDisplaySettings::magnitudeRangeChanged, &shell, [&layer, settings] {
        layer.setMagnitudeFilter({settings->minMagnitude(), settings->maxMagnitude()});
    });
    QObject::connect(settings, &ui::QuakeDisplaySettings::quakeSizeChanged, &shell,
                     [&layer, settings] { layer.setSizeNotch(settings->quakeSizeNotch()); });
    QObject::connect(settings, &ui::QuakeDisplaySettings::quakeSizeAutoZoomChanged, &shell,
                     [&layer, settings] { layer.setSizeAuto(settings->quakeSizeAutoZoom()); });
    QObject::connect(globe, &ui::GlobeSettings::backDarkenChanged, &shell,
                     [&layer, globe] { layer.backDarken = globe->backDarken(); });
    QObject::connect(shell.feedChoice(), &ui::ChoiceList::chosen, &shell,
                     [&layer](const QString& key) { layer.loadFeed(key); });
    QObject::connect(time, &ui::TimeSettings::dayTrailLengthChanged, &shell,
                     [&layer, time] { layer.setTrailLength(time->dayTrailLength()); });
    QObject::connect(&input, &SceneInput::pointerMoved, &shell,
                     [&layer](double x, double y) { layer.pointerMoved(QPointF(x, y)); });
    QObject::connect(&input, &SceneInput::pointerLeft, &shell, [&layer] { layer.pointerLeft(); });

    render::QuakeVisuals& visuals = layer.visuals();
    // The switch callbacks capture the visuals by reference; they live inside layer.
    switches.bindSwitch(QStringLiteral("quakesToggle"),
                        [&visuals](bool on) { render::setShowQuakes(visuals, on); });
    switches.bindSwitch(QStringLiteral("pulsesToggle"), [&visuals](bool on) {
        render::setPulsesEnabled(visuals.pulses, *visuals.pulseGroup, on);
    });
    switches.bindSwitch(QStringLiteral("depthLinesToggle"),
                        [&visuals](bool on) { render::setShowDepthLines(visuals.markers, on); });
    switches.bindSwitch(QStringLiteral("quakeLabelsToggle"),
                        [&visuals](bool on) { visuals.labels.enabled = on; });
    switches.bindOpacity(QStringLiteral("quakes"), [&layer](double factor) { layer.quakesOpacity = factor; });
    switches.bindOpacity(QStringLiteral("depthLines"),
                         [&layer](double factor) { layer.depthLinesOpacity = factor; });
    switches.bindOpacity(QStringLiteral("pulses"), [&layer](double factor) { layer.pulsesOpacity = factor; });

    // The current values, stored or default, take effect as the user's changes would.
    layer.setMagnitudeFilter({settings->minMagnitude(), settings->maxMagnitude()});
    // After the magnitude filter triggered a rebuild, size and darkening take effect on the next
    // tick, and setTrailLength redraws only a trail that already holds days.
    layer.setSizeNotch(settings->quakeSizeNotch());
    layer.setSizeAuto(settings->quakeSizeAutoZoom());
    layer.backDarken = globe->backDarken();
    layer.setTrailLength(time->dayTrailLength());
}

} // namespace app
