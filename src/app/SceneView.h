#pragma once
// Puts the 3D scene under the Qt Quick overlay of one window.
//
// The scene is rendered into a multisampled framebuffer of its own only when a draw has been
// requested (or the window's size changed), and that image is composited under the overlay on
// every window frame, so overlay-only changes never redraw the globe.
//
// The very first draw goes single-sampled straight into the window's framebuffer and the next
// frame draws the scene again multisampled into its own image: a software rasteriser takes several
// times as long for four samples, compiles its resolve on first use and fills every new image with
// zeros, and the first picture should not wait for any of it.
//
// On a software renderer (llvmpipe, softpipe, swrast) a full multisampled frame of a large window
// costs hundreds of milliseconds, so while the view moves (a drag, a flight, the map unrolling)
// the scene is drawn single-sampled at MOTION_SCALE of the surface into an image of its own and
// stretched over the window; MOTION_SETTLE_MS after the last moving tick the full picture is
// drawn again, the same as if nothing had moved. A graphics card always draws the full picture.

#include "gfx/Gfx.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class QQuickWindow;

namespace app {

inline constexpr int SCENE_SAMPLES = 4;
inline constexpr double MAX_PIXEL_RATIO = 2.0;
inline constexpr double MOTION_SCALE = 0.5;
inline constexpr int MOTION_SETTLE_MS = 150;

// Whether an OpenGL renderer string (GL_RENDERER) names a rasteriser that runs on the CPU.
bool isSoftwareRenderer(const QString& glRenderer);

class SceneView : public QObject
{
    Q_OBJECT
  public:
    SceneView(QQuickWindow* window, gfx::Scene* scene, gfx::PerspectiveCamera* camera,
              QObject* parent = nullptr);
    ~SceneView() override;

    // Draws the scene at the window's next frame.
    void requestDraw();
    // The tick's word on whether the view is moving; while it moves a software renderer draws the
    // reduced image, and MOTION_SETTLE_MS after the last moving tick the full one.
    void setMoving(bool moving);
    // Draws the full picture at the window's next frame, moving or not (a screenshot).
    void requestStillDraw();
    // Off: the full picture in motion too, on any renderer (to measure what the reduction saves).
    void setMotionReduction(bool on);
    // A software renderer with the reduction on: what moves is drawn reduced.
    bool reducesMotion() const { return m_softwareRenderer && m_motionReduction; }
    // Runs `draw` inside the window's next frame with its OpenGL context current and the GL state
    // handed over (the headset's eyes); the window's own scene image is kept as it is.
    void requestExternalDraw(std::function<void()> draw);
    // Makes the window's OpenGL context current outside a frame (only when the window goes).
    bool makeContextCurrent();
    // Draws the scene with the window's renderer into a framebuffer of its context; only inside
    // an external draw.
    void renderInto(gfx::PerspectiveCamera& camera, QSize pixelSize, GLuint fbo);
    // Device pixels of the drawing surface: window size × min(device pixel ratio, 2).
    QSize surfacePixelSize() const;
    double pixelRatio() const;
    int sceneDraws() const { return m_sceneDraws; }
    // Samples a pixel of the full scene image asked for at its latest draw (1: not multisampled);
    // the reduced image drawn in motion is single-sampled.
    int sceneSamples() const { return m_targetSamples; }
    // Whether the image shown is the reduced one, and its size in device pixels.
    bool sceneImageReduced() const { return m_imageReduced; }
    QSize sceneImageSize() const { return m_imageSize; }

  signals:
    // The window's OpenGL context is ready; ok is false when it cannot run the scene.
    void graphicsReady(bool ok, const QString& description);

  private:
    void onSceneGraphInitialized();
    void onSceneGraphInvalidated();
    void onBeforeRenderPassRecording();
    void onSettled();

    struct Gl;
    QQuickWindow* m_window;
    gfx::Scene* m_scene;
    gfx::PerspectiveCamera* m_camera;
    std::unique_ptr<Gl> m_gl;
    std::vector<std::function<void()>> m_externalDraws;
    bool m_dirty = true;
    bool m_failed = false;
    int m_sceneDraws = 0;
    int m_targetSamples = 0;
    QSize m_imageSize;
    bool m_softwareRenderer = false;
    bool m_motionReduction = true;
    bool m_moving = false;       // drawing reduced until the settle timer runs out
    bool m_imageReduced = false; // the image composited is the reduced one
    QTimer m_settle;
};

} // namespace app
