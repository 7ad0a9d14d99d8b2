/*
 * Runs the headset session's lifecycle and per-frame work. toggle() moves Phase from Idle:
 * request() probes the runtime, createSessionGl() creates and prepares the session on the GL
 * context, and a deferred start() saves the main view, switches it to headset settings and enters
 * Presenting. end() restores the saved view and schedules destroySessionGl(), which returns to
 * Idle and can replay a queued toggle. Each tick, update() closes a frame left undrawn, polls
 * events, begins a frame and runs step() inside a catch; render() then draws both eyes in
 * endFrameGl() and hands the frame back.
 */
#include "xr/Headset.h"

#include "host/EmbeddedFiles.h"
#include "xr/HandVisuals.h"

#include <QDebug>
#include <QTimer>
#include <cmath>
#include <exception>
#include <utility>

namespace xr {

namespace {

// Eye clip planes are in room metres. endFrameGl multiplies them by the rig scale, so they stay 5
// cm and 100 m in the room at any scale.
constexpr float EYE_NEAR_M = 0.05f;
constexpr float EYE_FAR_M = 100.0f;

QString modeName(Mode mode)
{
    return mode == Mode::Ar ? QStringLiteral("immersive-ar") : QStringLiteral("immersive-vr");
}

} // namespace

Headset::Headset(AppContext& app) : m_app(app) {}

Headset::~Headset() = default;

// Destroys the session only if the GL context can be made current. The phase and active flag reset
// either way, and the saved view is not restored.
void Headset::shutdown()
{
    if (m_runtime.hasSession() && m_app.makeGlCurrent()) m_runtime.destroySession();
    m_active = false;
    m_phase = Phase::Idle;
}

// Returns 0 while no rate has been chosen, since start() resets rateIndex to -1.
float Headset::targetRate() const
{
    return m_rate.rateIndex >= 0 ? m_rate.rates[std::size_t(m_rate.rateIndex)] : 0.0f;
}

void Headset::toggle()
{
    switch (m_phase) {
    case Phase::Idle:
        request();
        return;
    case Phase::Presenting:
        // The runtime answers with the session's end; a session that never began ends here.
        if (m_runtime.running())
            m_runtime.requestExit();
        else
            end();
        return;
    case Phase::Ending:
        // The last session is still being taken down: the new one follows it.
        m_requestAfterEnd = true;
        return;
    // A press while the session is being created is dropped.
    case Phase::Requesting:
        return;
    }
}

void Headset::notice(const QString& log, const QString& error, bool failed)
{
    if (!log.isEmpty()) qWarning().noquote() << log << error;
    // Never from inside a frame: the notice changes the overlay.
    AppContext* app = &m_app;
    // The lambda copies the error text and the AppContext pointer, so it needs nothing from this
    // call's frame.
    QTimer::singleShot(0, [app, error, failed] { app->showXRNotice(error, failed); });
}

void Headset::request()
{
    const base::Result<OpenXrSession::Availability> available = m_runtime.probe();
    // m_mode stays empty both when the probe fails and when it finds no usable mode. Only a
    // failure logs.
    m_mode = available ? available->mode : std::nullopt;
    if (!m_mode) {
        m_runtime.destroySession(); // no session yet: only the instance goes
        // No runtime or no headset: the notice, with the runtime's complaint when it had one.
        notice(available ? QString() : QStringLiteral("XR session failed:"), available.error(), false);
        return;
    }
    // Requesting is set before the GL work so toggle() ignores presses until createSessionGl()
    // settles the phase.
    m_phase = Phase::Requesting;
    m_app.runWithGl([this] { createSessionGl(); });
}

void Headset::createSessionGl()
{
    // Runs with the GL context current. Each failure destroys the session and instance and returns
    // to Idle, so toggle() can ask again.
    if (const base::Result<void> created = m_runtime.createSession(*m_mode); !created) {
        m_runtime.destroySession(); // the instance goes too
        m_phase = Phase::Idle;
        notice(QStringLiteral("XR session failed:"), created.error(), false);
        return;
    }
    qInfo().noquote() << "XR session:" << modeName(*m_mode) << "with feature set"
                      << m_runtime.featureSet() + 1;
    // Handing the session to the renderer: spaces, controllers, hands and the eyes' swapchains.
    m_rate.fbScale = fbScaleFromStore(m_app.storedValue(KEY_FB_SCALE));
    if (const base::Result<void> prepared = m_runtime.prepare(m_rate.fbScale); !prepared) {
        m_runtime.destroySession();
        m_phase = Phase::Idle;
        notice(QStringLiteral("XR start failed:"), prepared.error(), true);
        return;
    }
    // start() runs on a later event-loop turn, outside the GL callback. If it throws, the partly
    // started session is ended and the notice is shown directly, since this is already on the
    // event loop.
    QTimer::singleShot(0, [this] {
        try {
            start();
        } catch (const std::exception& e) {
            const QString message = QString::fromUtf8(e.what());
            qWarning().noquote() << "XR start failed:" << message;
            end();
            m_app.showXRNotice(message, true);
        }
    });
}

void Headset::start()
{
    gfx::Scene& scene = m_app.scene();
    // Everything end() restores is captured before any of it changes.
    m_saved =
        Saved{scene.background, scene.fog, m_app.camera(), m_app.globe().position, m_app.pageSettings()};
    m_phase = Phase::Presenting;
    // The rig node and hand visuals are built on the first start only and reused by later
    // sessions.
    if (!m_rigNode) {
        m_rigNode = gfx::makeGroup("headset rig");
        m_hands = std::make_unique<HandVisuals>(
            *m_rigNode,
            host::readEmbeddedFile(QStringLiteral("/vendor/hands/left.glb")).value_or(QByteArray()),
            host::readEmbeddedFile(QStringLiteral("/vendor/hands/right.glb")).value_or(QByteArray()));
    }
    scene.root->add(m_rigNode);
    m_rigNode->visible = true;
    qInfo().noquote() << "XR space:"
                      << (m_runtime.floorSpace() == FloorSpace::Stage ? "bounded-floor" : "local-floor");

    // The globe moves to the scene origin because placeRig moves the rig node instead. In AR the
    // background is cleared fully transparent and fog is off.
    m_app.globe().position = QVector3D();
    if (*m_mode == Mode::Ar) {
        scene.background = QColor(0, 0, 0, 0);
        scene.fog.enabled = false;
    }
    m_app.setOrbitControlsEnabled(false);
    m_app.setCoastThicken(false);
    m_app.applyPageSettings(applyHeadsetDefaults(m_saved->page));

    // Placement is queued only if the rig was never placed, so later sessions keep the earlier
    // placement. Help opens only while its key is absent, and the key is written at once. The rate
    // reset keeps only fbScale.
    m_placePending = !m_rig.placed;
    m_sessionFrames = 0;
    m_openHelp = !m_app.storedValue(KEY_HELP_SEEN).has_value();
    m_app.storeValue(KEY_HELP_SEEN, QStringLiteral("1"));
    releaseAll(m_gestures);
    m_rate = FrameRateState{{}, -1, -1, 0, 0, m_rate.fbScale};
    m_active = true;
    m_app.rebuildQuakes();
    m_app.setHeadsetButtonActive(true);
}

void Headset::end()
{
    // Cleared first, so a pending render() or update() doesn't touch the frame.
    m_active = false;
    m_frameBegun = false;
    if (m_runtime.hasSession()) {
        m_phase = Phase::Ending;
        m_app.runWithGl([this] { destroySessionGl(); });
    } else {
        m_phase = Phase::Idle;
    }
    // Nothing was switched if start() never ran, so there is nothing to restore.
    if (!m_saved) return;
    const Saved saved = *m_saved;
    m_saved.reset();
    m_app.rebuildQuakes();
    m_app.camera() = saved.camera;
    m_app.globe().position = saved.globePosition;
    gfx::Scene& scene = m_app.scene();
    scene.background = saved.background;
    scene.fog = saved.fog;
    m_app.setOrbitControlsEnabled(true);
    m_app.setCoastThicken(true);
    m_app.applyPageSettings(restorePageSettings(saved.page, m_app.pageSettings()));
    releaseAll(m_gestures);
    if (m_rigNode) m_rigNode->visible = false;
    m_app.setHeadsetButtonActive(false);
    AppContext* app = &m_app;
    QTimer::singleShot(0, [app] { app->onResize(); });
}

void Headset::destroySessionGl()
{
    m_runtime.destroySession();
    m_phase = Phase::Idle;
    // std::exchange clears the flag, so a queued request is replayed once, on the next turn, from
    // Idle.
    if (std::exchange(m_requestAfterEnd, false)) QTimer::singleShot(0, [this] { toggle(); });
}

void Headset::update(double deltaS)
{
    if (m_phase != Phase::Presenting || !m_runtime.hasSession()) return;
    if (m_frameBegun) {
        // The window drew nothing since the last frame began (hidden): hand it back empty. A
        // runtime that failed there says so at the next poll or frame.
        m_frameBegun = false;
        static_cast<void>(m_runtime.endFrame(m_frame, nullptr));
    }
    const base::Result<SessionEvent> event = m_runtime.pollEvents();
    if (!event) {
        notice(QStringLiteral("XR session lost:"), event.error(), false);
        end();
        return;
    }
    switch (*event) {
    case SessionEvent::Ended:
        end();
        return;
    case SessionEvent::Hidden:
        releaseAll(m_gestures);
        break;
    default:
        break;
    }
    // Events are still polled while inactive, but frames begin only while active with the runtime
    // running.
    if (!m_active || !m_runtime.running()) return;
    m_frame = {};
    const base::Result<bool> begun = m_runtime.beginFrame(m_frame);
    // A failed or declined begin leaves m_frameBegun false, so render() draws nothing.
    m_frameBegun = begun.valueOr(false);
    if (!begun) {
        notice(QStringLiteral("XR session lost:"), begun.error(), false);
        end();
        return;
    }
    if (!m_frameBegun) return;
    // Counts only begun frames, so step() first sees 1, the value that starts frame-rate
    // selection.
    ++m_sessionFrames;
    // safeUpdate: one failing piece must not freeze the headset view.
    try {
        step(deltaS);
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        // Errors are logged and counted only when the text changes, so an error repeated every
        // frame is reported once.
        if (message != m_lastError) {
            m_lastError = message;
            ++m_errorsShown;
            qWarning().noquote() << "XR update" << message;
        }
    }
}

void Headset::step(double deltaS)
{
    const double nowMs = m_frame.displayTimeS * 1000.0;
    // The first frame chooses a start rate from the runtime's list and current rate. Later frames
    // tick against the chosen target.
    const FrameRateAction rate = m_sessionFrames == 1 ? startFrameRate(m_rate, m_runtime.refreshRates(),
                                                                       nowMs, m_runtime.refreshRate())
                                                      : frameRateTick(m_rate, nowMs, targetRate());
    if (rate.requestRate) m_runtime.requestRefreshRate(*rate.requestRate);
    if (rate.storeFbScaleOne) m_app.storeValue(KEY_FB_SCALE, QStringLiteral("1"));

    // Placement waits at least PLACE_AFTER_FRAMES begun frames and a valid head pose on a frame
    // that should render. The turn with zero yaw and pitch faces the globe toward the new facing.
    if (m_placePending && m_sessionFrames >= PLACE_AFTER_FRAMES && m_frame.headValid &&
        m_frame.shouldRender) {
        putInFront(m_rig, m_frame.head.position, m_frame.head.forward());
        m_app.globe().quaternion = turnGlobe(m_app.globe().quaternion, m_rig.facing, 0, 0);
        m_app.quakeGroup().quaternion = m_app.globe().quaternion;
        m_placePending = false;
    }
    // The node sits at -globeAt × scale, so the room point globeAt lands on the globe at the scene
    // origin. Example: globeAt (0, 1.2, -1) at scale 2 gives node position (0, -2.4, 2).
    const RigLayout layout = placeRig(m_rig);
    m_rigNode->position = layout.rigPosition;
    m_rigNode->scale = QVector3D(1, 1, 1) * float(layout.rigScale);

    // The proxy: every reader of the application's camera sees the head.
    if (m_frame.headValid) {
        gfx::PerspectiveCamera& camera = m_app.camera();
        camera.position = roomToScene(m_rig, m_frame.head.position);
        camera.quaternion = m_frame.head.orientation;
        camera.zoom = 1;
        camera.viewOffsetY = 0;
    }

    GestureFrame frame{m_rig, deltaS, nowMs, m_frame.head.position,
                       [this](Target t, const Pose& ray) { return probe(t, ray); }};
    // Gestures get the room-space rig, the head position and probe() for hit tests. Their buzz,
    // turn and selection results are applied here, in slot order.
    const GestureResult result = stepGestures(m_gestures, m_frame.inputs, frame);
    for (int i = 0; i < 2; ++i)
        if (result.buzz[std::size_t(i)]) m_runtime.buzz(i, 0.5f, 0.02);
    if (result.yaw != 0 || result.pitch != 0) applyTurn(result.yaw, result.pitch);
    if (result.selected) m_app.focusOnQuake(*result.selected);
    try {
        m_hands->update(m_frame.inputs, m_gestures);
    } catch (const std::exception& e) {
        // Hands stop for the rest of the run; the rest of the headset goes on.
        m_hands->disable();
        m_lastError = QStringLiteral("hands: ") + QString::fromUtf8(e.what());
        ++m_errorsShown;
        qWarning().noquote() << "XR hands" << e.what();
    }

    // Added frame steps run last, after gestures and hands, in the order they were added.
    for (const auto& s : m_steps)
        s(deltaS);
}

void Headset::applyTurn(double yaw, double pitch)
{
    // The quake group gets the same rotation as the globe so the quakes stay on it.
    const QQuaternion q = turnGlobe(m_app.globe().quaternion, m_rig.facing, yaw, pitch);
    m_app.globe().quaternion = q;
    m_app.quakeGroup().quaternion = q;
}

std::optional<PointerHit> Headset::probe(Target target, const Pose& ray)
{
    // Other targets return nothing here.
    if (target != Target::Quake) return std::nullopt; // the boards and bars come with their own pieces
    const gfx::Ray world{roomToScene(m_rig, ray.position), ray.forward().normalized()};
    // The 1 cm room pick radius is converted to scene units. Example: at scale 2 it becomes 0.02.
    auto quake = m_app.pickQuakeOnRay(world, PICK_RADIUS_M * m_rig.scale);
    if (!quake) return std::nullopt;
    return PointerHit{Target::Quake, 0, std::move(quake)};
}

void Headset::render()
{
    if (!m_frameBegun) return;
    m_app.runWithGl([this] { endFrameGl(); });
}

void Headset::endFrameGl()
{
    // Checked again because end() may clear the flag before the GL callback runs.
    if (!m_frameBegun) return;
    m_frameBegun = false;
    // Turns the eye's asymmetric field-of-view angles into a vertical fov, an aspect and a
    // vertical offset. Example: angles up 50° and down -40° give tangents 1.192 and -0.839, a span
    // of 2.031, a fov of 2·atan(1.0155) ≈ 91° and an offset of -0.353/2.031 ≈ -0.174.
    const auto draw = [this](const EyeView& eye, GLuint fbo, QSize size) {
        gfx::PerspectiveCamera& c = m_eyeCamera;
        const double up = std::tan(eye.angleUp), down = std::tan(eye.angleDown);
        const double left = std::tan(eye.angleLeft), right = std::tan(eye.angleRight);
        c.fov = float(2 * std::atan((up - down) / 2) * 180 / M_PI);
        c.aspect = float((right - left) / (up - down));
        c.viewOffsetY = float(-(up + down) / (up - down));
        c.zoom = 1;
        c.near = EYE_NEAR_M * float(m_rig.scale);
        c.far = EYE_FAR_M * float(m_rig.scale);
        c.position = roomToScene(m_rig, eye.pose.position);
        c.quaternion = eye.pose.orientation;
        c.updateProjection();
        m_app.renderScene(c, size, fbo);
    };
    // On failure, Ending and inactive are set at once so update() and toggle() hold off. end()
    // itself runs on the next turn, outside the GL callback.
    if (const base::Result<void> ended = m_runtime.endFrame(m_frame, draw); !ended) {
        notice(QStringLiteral("XR session lost:"), ended.error(), false);
        m_phase = Phase::Ending;
        m_active = false;
        QTimer::singleShot(0, [this] { end(); });
    }
}

} // namespace xr
