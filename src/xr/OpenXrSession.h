#pragma once
// The headset runtime through the OpenXR loader: instance and system, one session with its floor
// space, a swapchain per eye, the controllers' actions, the hand trackers, the display refresh
// rate and the frame calls. No application knowledge: it hands back poses and input, and takes
// a function that draws one eye into a framebuffer.
//
// Every call runs on the thread that owns the window's OpenGL context, and the session is made
// with that context (GLX) current. Failures come back as a base::Result whose reason names the
// OpenXR result; the runtime being absent is not a failure but "no headset" (no mode).

#include "base/Result.h"
#include "xr/Gestures.h"
#include "xr/SessionRequest.h"

#include <QSize>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <qopengl.h>
#include <vector>

namespace xr {

struct EyeView
{
    Pose pose;                                                       // room metres
    float angleLeft = 0, angleRight = 0, angleUp = 0, angleDown = 0; // radians
};

// What one headset frame reports.
struct HeadsetFrame
{
    bool shouldRender = false;
    double displayTimeS = 0; // the runtime's predicted display time
    Pose head;
    bool headValid = false;
    std::array<EyeView, 2> eyes;
    std::array<SlotInput, 2> inputs; // 0 left, 1 right
};

// What the runtime's events came to; a lost session is the poll's failure.
enum class SessionEvent { Quiet, Ready, Presenting, Hidden, Stopping, Ended };

// Draws one eye: the camera pose and angles, the framebuffer and its size.
using EyeRenderer = std::function<void(const EyeView&, GLuint fbo, QSize size)>;

class OpenXrSession
{
  public:
    OpenXrSession();
    ~OpenXrSession();
    OpenXrSession(const OpenXrSession&) = delete;
    OpenXrSession& operator=(const OpenXrSession&) = delete;

    struct Availability
    {
        std::optional<Mode> mode; // none: no headset (the notice, no error)
        std::vector<int> blendModes;
    };
    // Finds the runtime and its headset (the instance lives until the session ends); a failure
    // when the runtime failed rather than being absent.
    base::Result<Availability> probe();

    // With the window's GLX context current.
    base::Result<void> createSession(Mode mode);
    const Offer& offer() const { return m_offer; }
    int featureSet() const { return m_featureSet; }
    FloorSpace floorSpace() const { return m_floorSpace; }
    // Spaces, actions, hand trackers and the two swapchains (fbScale times the recommended size).
    base::Result<void> prepare(double fbScale);
    QSize eyeSize() const;

    // Polls the runtime's events; begins and ends the session as it asks. A failure: the session
    // is lost (the reason says how).
    base::Result<SessionEvent> pollEvents();
    bool running() const;
    // waitFrame + beginFrame, then the head, eyes, controllers and hands. False when the session
    // cannot take a frame now (not running); a failure when the runtime failed.
    base::Result<bool> beginFrame(HeadsetFrame& frame);
    // Draws both eyes (when the frame should be drawn) and ends the frame.
    base::Result<void> endFrame(const HeadsetFrame& frame, const EyeRenderer& draw);
    void requestExit();
    void destroySession();
    bool hasSession() const;

    void buzz(int slot, float strength, double seconds);
    std::vector<float> refreshRates();
    float refreshRate();
    void requestRefreshRate(float rate);

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    Offer m_offer;
    int m_featureSet = 3;
    FloorSpace m_floorSpace = FloorSpace::LocalWithOffset;
};

} // namespace xr
