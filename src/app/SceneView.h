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

#include "gfx/Gfx.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QQuickWindow;

namespace app {

inline constexpr int SCENE_SAMPLES = 4;
inline constexpr double MAX_PIXEL_RATIO = 2.0;

class SceneView : public QObject
{
    Q_OBJECT
  public:
    SceneView(QQuickWindow* window, gfx::Scene* scene, gfx::PerspectiveCamera* camera,
              QObject* parent = nullptr);
    ~SceneView() override;

    // Draws the scene at the window's next frame.
    void requestDraw();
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
    // Samples a pixel of the scene image asked for at its latest draw (1: not multisampled).
    int sceneSamples() const { return m_targetSamples; }

  signals:
    // The window's OpenGL context is ready; ok is false when it cannot run the scene.
    void graphicsReady(bool ok, const QString& description);

  private:
    void onSceneGraphInitialized();
    void onSceneGraphInvalidated();
    void onBeforeRenderPassRecording();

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
};

} // namespace app
