/*
 * Draws the scene offscreen from inside Qt Quick's render pass and composites it under the
 * overlay. onSceneGraphInitialized checks the context and builds the Gl bundle.
 * onBeforeRenderPassRecording runs each frame on the render thread. It first runs the queued
 * external draws. Then it chooses a direct, reduced or full target and renders only when m_dirty
 * is set. Last, it stretches the chosen image over the window with one triangle. m_dirty, m_moving
 * and the settle timer link the GUI-side requests to that per-frame choice.
 */
#include "app/SceneView.h"

#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>
#include <utility>

Q_LOGGING_CATEGORY(lcSceneView, "vellora.sceneview")

namespace app {

namespace {

// One triangle that covers the viewport; the scene image is copied as it is.
const char* COMPOSITE_VERTEX = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
})";

// Alpha is forced to 1, so the scene image is opaque under the overlay whatever alpha the render
// left.
const char* COMPOSITE_FRAGMENT = R"(#version 330 core
in vec2 vUv;
uniform sampler2D sceneImage;
out vec4 fragColor;
void main() {
    fragColor = vec4(texture(sceneImage, vUv).rgb, 1.0);
})";

// For example "OpenGL 3.3 core".
QString describe(const QSurfaceFormat& format)
{
    return QStringLiteral("OpenGL %1.%2 %3")
        .arg(format.majorVersion())
        .arg(format.minorVersion())
        .arg(format.profile() == QSurfaceFormat::CoreProfile ? QStringLiteral("core")
                                                             : QStringLiteral("compatibility"));
}

// At MOTION_SCALE 0.5 a 1920×1080 surface gives 960×540; a tiny surface still gets at least 1×1,
// never an empty target.
QSize motionSize(QSize surface)
{
    return QSize(std::max(1, int(std::lround(surface.width() * MOTION_SCALE))),
                 std::max(1, int(std::lround(surface.height() * MOTION_SCALE))));
}

} // namespace

// The match is a case-insensitive substring test, so any renderer string containing one of the
// names counts.
bool isSoftwareRenderer(const QString& glRenderer)
{
    // Mesa's llvmpipe, softpipe and swrast ("Software Rasterizer"), and Windows' own GDI renderer.
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "gdi generic"})
        if (glRenderer.contains(QLatin1String(name), Qt::CaseInsensitive)) return true;
    return false;
}

// Every GL-owned object in one bundle, created together once the context is up and dropped
// together when the scene graph is invalidated.
struct SceneView::Gl
{
    gfx::Renderer renderer;
    // The full-size image; its sample count is chosen again at each draw.
    gfx::OffscreenTarget target;
    gfx::OffscreenTarget motionTarget; // the reduced image, single-sampled
    QOpenGLShaderProgram composite;
    // Holds no attributes; a core profile still needs a vertex array bound for the attribute-less
    // composite draw.
    QOpenGLVertexArrayObject emptyVao;
};

SceneView::SceneView(QQuickWindow* window, gfx::Scene* scene, gfx::PerspectiveCamera* camera, QObject* parent)
    : QObject(parent), m_window(window), m_scene(scene), m_camera(camera)
{
    // Direct connections run these slots on the render thread, where the window's context is
    // current.
    connect(window, &QQuickWindow::sceneGraphInitialized, this, &SceneView::onSceneGraphInitialized,
            Qt::DirectConnection);
    connect(window, &QQuickWindow::sceneGraphInvalidated, this, &SceneView::onSceneGraphInvalidated,
            Qt::DirectConnection);
    connect(window, &QQuickWindow::beforeRenderPassRecording, this, &SceneView::onBeforeRenderPassRecording,
            Qt::DirectConnection);
    // Single-shot and restarted on each moving tick, so it fires MOTION_SETTLE_MS after the last
    // one.
    m_settle.setSingleShot(true);
    m_settle.setInterval(MOTION_SETTLE_MS);
    connect(&m_settle, &QTimer::timeout, this, &SceneView::onSettled);
}

SceneView::~SceneView()
{
    // GL objects can only be released with their context current; without it they are left to
    // the context's own destruction.
    if (m_gl && QOpenGLContext::currentContext() == nullptr) (void)m_gl.release();
}

void SceneView::requestDraw()
{
    m_dirty = true;
    // Only schedules a frame; the scene is drawn in onBeforeRenderPassRecording.
    m_window->update();
}

void SceneView::setMoving(bool moving)
{
    // Motion ends only through the settle timer, never through a false from the tick; without the
    // reduction nothing is recorded at all.
    if (!moving || !reducesMotion()) return;
    m_moving = true;
    m_settle.start();
}

void SceneView::onSettled()
{
    m_moving = false;
    // A full image already on screen is kept; only a reduced one is replaced.
    if (m_imageReduced) requestDraw();
}

void SceneView::requestStillDraw()
{
    // Stopping the timer keeps a pending settle from asking for a second, needless draw.
    m_settle.stop();
    m_moving = false;
    requestDraw();
}

void SceneView::setMotionReduction(bool on)
{
    m_motionReduction = on;
    // Turning it on changes nothing until the next moving tick.
    if (!on) requestStillDraw();
}

void SceneView::requestExternalDraw(std::function<void()> draw)
{
    m_externalDraws.push_back(std::move(draw));
    // The scene is not marked dirty, so its image is composited again unchanged.
    m_window->update();
}

bool SceneView::makeContextCurrent()
{
    auto* context = static_cast<QOpenGLContext*>(
        m_window->rendererInterface()->getResource(m_window, QSGRendererInterface::OpenGLContextResource));
    // False when the scene graph does not expose an OpenGL context.
    return context && context->makeCurrent(m_window);
}

void SceneView::renderInto(gfx::PerspectiveCamera& camera, QSize pixelSize, GLuint fbo)
{
    if (!m_gl) return;
    // External framebuffers are drawn at ratio 1, unlike the window's own image.
    m_gl->renderer.pixelRatio = 1.0f;
    m_gl->renderer.render(*m_scene, camera, pixelSize, fbo);
}

double SceneView::pixelRatio() const
{
    // A ratio of 3 is capped to 2; 1.5 stays 1.5.
    return std::min(m_window->effectiveDevicePixelRatio(), MAX_PIXEL_RATIO);
}

QSize SceneView::surfacePixelSize() const
{
    const double ratio = pixelRatio();
    // A 1280×720 window at ratio 1.5 gives 1920×1080.
    return QSize(int(std::lround(m_window->width() * ratio)), int(std::lround(m_window->height() * ratio)));
}

void SceneView::onSceneGraphInitialized()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context) {
        m_failed = true;
        emit graphicsReady(false, QStringLiteral("no OpenGL context"));
        return;
    }
    const QSurfaceFormat format = context->format();
    const QString description = describe(format);
    // The composite shaders are #version 330 core, so OpenGL ES and anything below 3.3 are turned
    // away.
    if (context->isOpenGLES() || format.version() < qMakePair(3, 3)) {
        m_failed = true;
        emit graphicsReady(false, description);
        return;
    }
    const auto* renderer = reinterpret_cast<const char*>(context->functions()->glGetString(GL_RENDERER));
    m_softwareRenderer = renderer && isSoftwareRenderer(QString::fromLatin1(renderer));
    if (m_softwareRenderer)
        qCInfo(lcSceneView, "software renderer (%s): the view is drawn at %g of its size while it moves",
               renderer, MOTION_SCALE);
    m_gl = std::make_unique<Gl>();
    // Each step runs only if every earlier one succeeded.
    bool ok = m_gl->renderer.initialize();
    ok = ok && m_gl->composite.addShaderFromSourceCode(QOpenGLShader::Vertex, COMPOSITE_VERTEX);
    ok = ok && m_gl->composite.addShaderFromSourceCode(QOpenGLShader::Fragment, COMPOSITE_FRAGMENT);
    ok = ok && m_gl->composite.link();
    ok = ok && m_gl->emptyVao.create();
    if (!ok) {
        m_failed = true;
        // The message is read before the bundle is reset.
        const QString reason = QString::fromStdString(m_gl->renderer.errorString()) + m_gl->composite.log();
        m_gl.reset();
        emit graphicsReady(false, description + QStringLiteral(": ") + reason);
        return;
    }
    emit graphicsReady(true, description);
}

void SceneView::onSceneGraphInvalidated()
{
    // A later sceneGraphInitialized creates the bundle anew.
    m_gl.reset();
}

void SceneView::onBeforeRenderPassRecording()
{
    // After a failed initialization no frame draws or composites the scene.
    if (!m_gl || m_failed) return;
    m_window->beginExternalCommands();
    QOpenGLExtraFunctions* f = QOpenGLContext::currentContext()->extraFunctions();
    GLint boundFbo = 0;
    // Qt Quick's framebuffer for this pass; the offscreen draws bind others, so it is bound again
    // before compositing.
    f->glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &boundFbo);

    const QSize size = surfacePixelSize();
    // What a draw asks for while it runs waits for the next frame.
    const auto draws = std::exchange(m_externalDraws, {});
    for (const auto& draw : draws)
        draw();

    // The first picture goes straight into the window's own framebuffer, single-sampled, when it
    // is the scene's size: no image of its own to allocate and composite. The multisampled image
    // follows at the next frame.
    const bool first = m_sceneDraws == 0;
    // Only when the ratio is not capped does the scene's size equal the window framebuffer's; at
    // ratio 3, capped to 2, the first picture goes through a target instead.
    const bool direct = first && m_dirty && pixelRatio() == m_window->effectiveDevicePixelRatio();
    // In motion on a software renderer, from the third draw on (the second is the first full one).
    const bool reduced = m_sceneDraws >= 2 && m_moving && reducesMotion();
    if (reduced) {
        const QSize small = motionSize(size);
        if (!m_gl->motionTarget.isValid() || m_gl->motionTarget.size() != small) {
            m_gl->motionTarget.create(small, 1);
            // A fresh target holds no picture, so the scene must be drawn into it.
            m_dirty = true;
        }
    } else if (!direct) {
        // A first draw that could not go direct is still single-sampled.
        const int samples = first ? 1 : SCENE_SAMPLES;
        if (!m_gl->target.isValid() || m_gl->target.size() != size || m_targetSamples != samples) {
            m_gl->target.create(size, samples);
            m_targetSamples = samples;
            m_dirty = true;
        }
    }
    gfx::OffscreenTarget& target = reduced ? m_gl->motionTarget : m_gl->target;
    // Without a dirty flag the previous image is composited again; a target that creation left
    // invalid is skipped.
    if (m_dirty && (direct || target.isValid())) {
        const QSize drawn = reduced ? target.size() : size;
        // Pixel-ratio-dependent sizes keep their look in the reduced image: ratio 2 × 0.5 gives 1.
        m_gl->renderer.pixelRatio = float(pixelRatio() * (reduced ? MOTION_SCALE : 1.0));
        m_gl->renderer.render(*m_scene, *m_camera, drawn, direct ? GLuint(boundFbo) : target.fbo());
        if (direct) {
            // The overlay is drawn over it with the depth and stencil its pass began with.
            f->glDepthMask(GL_TRUE);
            f->glStencilMask(0xff);
            f->glClearDepthf(1.0f);
            f->glClearStencil(0);
            // Clears the depth and stencil the scene wrote into the window's framebuffer.
            f->glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            // sceneSamples reports the single-sampled direct picture.
            m_targetSamples = 1;
        } else {
            target.resolve();
        }
        // Records what now holds the picture, for the composite below and the getters.
        m_imageReduced = reduced;
        m_imageSize = drawn;
        m_dirty = false;
        // Only the first draw triggers this.
        if (++m_sceneDraws == 1) {
            // The multisampled picture follows at the next frame.
            m_dirty = true;
            m_window->update();
        }
    }

    // Restores the pass's framebuffer and the state the composite needs; depth writes off, so the
    // triangle leaves the depth buffer untouched.
    f->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(boundFbo));
    f->glViewport(0, 0, size.width(), size.height());
    f->glDisable(GL_DEPTH_TEST);
    f->glDisable(GL_BLEND);
    f->glDisable(GL_CULL_FACE);
    f->glDisable(GL_SCISSOR_TEST);
    f->glDepthMask(GL_FALSE);
    f->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The reduced image is stretched over the surface (its texture filters linearly).
    const gfx::OffscreenTarget& shown = m_imageReduced ? m_gl->motionTarget : m_gl->target;
    // A direct picture is already in the framebuffer, so there is nothing to composite.
    if (!direct && shown.isValid()) {
        m_gl->composite.bind();
        m_gl->emptyVao.bind();
        f->glActiveTexture(GL_TEXTURE0);
        f->glBindTexture(GL_TEXTURE_2D, shown.texture());
        m_gl->composite.setUniformValue("sceneImage", 0);
        // The vertex shader builds (0,0), (2,0) and (0,2) from gl_VertexID 0 to 2; mapped to clip
        // space, this triangle is larger than the viewport and clips to cover all of it.
        f->glDrawArrays(GL_TRIANGLES, 0, 3);
        m_gl->emptyVao.release();
        m_gl->composite.release();
        f->glBindTexture(GL_TEXTURE_2D, 0);
    }
    // Depth writes come back on for the overlay's own drawing.
    f->glDepthMask(GL_TRUE);
    m_window->endExternalCommands();
}

} // namespace app
