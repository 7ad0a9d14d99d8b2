#pragma once
// Headset mode: the session's lifecycle with the main view saved and given back, the scaled rig,
// the globe placed in front of the viewer, frame rate and resolution, the hands and controllers,
// and the per-frame step the frame tick calls. It reaches the application only through
// AppContext.
//
// Order in the frame tick: update() before the morph and the flights (events, the headset frame,
// the head into the camera, gestures), render() after the tick's last change (both eyes, the
// frame handed back). Errors inside update() are caught: the headset view never freezes on one.

#include "xr/AppContext.h"
#include "xr/FrameRate.h"
#include "xr/Gestures.h"
#include "xr/HeadsetRig.h"
#include "xr/OpenXrSession.h"
#include "xr/PageSettings.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace xr {

inline const QString KEY_HELP_SEEN = QStringLiteral("vlr_vr_help_seen");
inline const QString KEY_FB_SCALE = QStringLiteral("vlr_vr_fb");
inline constexpr int PLACE_AFTER_FRAMES = 4;
inline constexpr double PICK_RADIUS_M = 0.01;

class HandVisuals;

class Headset
{
  public:
    explicit Headset(AppContext& app);
    ~Headset();
    Headset(const Headset&) = delete;
    Headset& operator=(const Headset&) = delete;

    // The headset button: ends the running session, else asks for one.
    void toggle();
    // Ends a session still running when the application goes (its GL context made current).
    void shutdown();
    // True from the moment the session presents until it ends.
    bool active() const { return m_active; }
    // A board slider or bar is held (so the drag's redraws have the frame to themselves).
    bool paused() const { return false; }
    void update(double deltaS);
    void render();

    const RigState& rig() const { return m_rig; }
    RigState& rig() { return m_rig; }
    GestureState& gestures() { return m_gestures; }
    // The last error of a per-frame step, as the settings board shows it.
    const QString& lastError() const { return m_lastError; }
    int errorsShown() const { return m_errorsShown; }
    // A per-frame step of a later piece (boards, labels, placement), run inside the guarded update.
    void addFrameStep(std::function<void(double)> step) { m_steps.push_back(std::move(step)); }
    std::optional<Mode> mode() const { return m_mode; }
    int featureSet() const { return m_runtime.featureSet(); }
    FloorSpace floorSpace() const { return m_runtime.floorSpace(); }
    double fbScale() const { return m_rate.fbScale; }
    float targetRate() const;
    int sessionFrames() const { return m_sessionFrames; }
    bool helpTabOpened() const { return m_openHelp; }
    OpenXrSession& runtime() { return m_runtime; }
    const HandVisuals* hands() const { return m_hands.get(); }

  private:
    enum class Phase { Idle, Requesting, Presenting, Ending };

    void request();
    void createSessionGl();
    void start();
    void end();
    void destroySessionGl();
    void endFrameGl();
    void notice(const QString& log, const QString& error, bool failed);
    void step(double deltaS);
    void applyTurn(double yaw, double pitch);
    std::optional<PointerHit> probe(Target target, const Pose& ray);

    struct Saved
    {
        QColor background;
        gfx::Fog fog;
        gfx::PerspectiveCamera camera;
        QVector3D globePosition;
        PageSettings page;
    };

    AppContext& m_app;
    OpenXrSession m_runtime;
    std::optional<Mode> m_mode;
    RigState m_rig;
    GestureState m_gestures;
    FrameRateState m_rate;
    std::optional<Saved> m_saved;
    HeadsetFrame m_frame;
    Phase m_phase = Phase::Idle;
    bool m_requestAfterEnd = false;
    bool m_frameBegun = false;
    bool m_active = false;
    bool m_placePending = false;
    bool m_openHelp = false;
    int m_sessionFrames = 0;
    QString m_lastError;
    int m_errorsShown = 0;
    std::vector<std::function<void(double)>> m_steps;
    gfx::NodePtr m_rigNode;
    std::unique_ptr<HandVisuals> m_hands;
    gfx::PerspectiveCamera m_eyeCamera;
};

} // namespace xr
