#pragma once
// The one door through which headset mode reaches the application: its scene, camera and
// controls, quake picking and selection, texts, the headset notice, the stored keys and the
// settings it changes. The application implements it; the headset unit knows nothing else of it.
// Settings are changed the way the user changes them, through the same controls.

#include "gfx/Gfx.h"
#include "quakes/QuakeRecord.h"
#include "xr/PageSettings.h"

#include <QColor>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>
#include <qopengl.h>

namespace xr {

class AppContext
{
  public:
    virtual ~AppContext() = default;

    virtual QString t(const QString& key) const = 0;
    // The scene and its camera, which the rest of the application reads as the world-space
    // viewer (during a session it follows the headset).
    virtual gfx::Scene& scene() = 0;
    virtual gfx::PerspectiveCamera& camera() = 0;
    virtual gfx::Node& globe() = 0;
    virtual gfx::Node& quakeGroup() = 0;
    virtual bool flatMode() const = 0;
    virtual void setOrbitControlsEnabled(bool on) = 0;
    virtual void setCoastThicken(bool on) = 0;
    // Re-lays out the main view after a size change.
    virtual void onResize() = 0;

    // The nearest quake hit by a world-space ray, markers counting at least minRadius wide.
    virtual std::optional<quakes::QuakeRecord> pickQuakeOnRay(const gfx::Ray& ray, double minRadius) = 0;
    // Selects and focuses a quake as a list click does.
    virtual void focusOnQuake(const quakes::QuakeRecord& quake) = 0;
    virtual QColor depthColor(double depthKm) const = 0;
    // Redraws the markers from the loaded data (so the headset's marker budget applies or lifts).
    virtual void rebuildQuakes() = 0;

    virtual PageSettings pageSettings() const = 0;
    virtual void applyPageSettings(const PageSettings& settings) = 0;

    virtual std::optional<QString> storedValue(const QString& key) const = 0;
    virtual void storeValue(const QString& key, const QString& value) = 0;

    // Opens the headset notice; err empty means no headset, failed that a granted session broke.
    virtual void showXRNotice(const QString& err, bool failed) = 0;
    virtual void setHeadsetButtonActive(bool on) = 0;

    // Runs `work` inside the window's next frame, with its OpenGL context current and the GL state
    // handed over; everything that touches the headset's GL objects runs there.
    virtual void runWithGl(std::function<void()> work) = 0;
    // Inside runWithGl: draws the scene with the application's renderer into a framebuffer.
    virtual void renderScene(gfx::PerspectiveCamera& camera, QSize pixelSize, GLuint fbo) = 0;
    // Makes the context current outside a frame: only when the application goes.
    virtual bool makeGlCurrent() = 0;
};

} // namespace xr
