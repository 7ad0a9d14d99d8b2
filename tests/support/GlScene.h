#pragma once
// A real OpenGL context on an offscreen surface with an offscreen target and a renderer,
// shared by the GL tests (run under Xvfb). The image is square; a test picks its size and the
// camera's field of view by deriving with its own constructor.
#include "gfx/Gfx.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <gtest/gtest.h>

struct GlScene : ::testing::Test
{
    explicit GlScene(int size = 64, float fov = 50) : SIZE(size), camera{fov, 1, 0.1f, 100} {}

    const int SIZE;
    QOffscreenSurface surface;
    QOpenGLContext context;
    gfx::OffscreenTarget target;
    gfx::Renderer renderer;
    gfx::Scene scene;
    gfx::PerspectiveCamera camera;

    void SetUp() override
    {
        // Pixel tests rely on a real context; a surface that cannot be made fails the test.
        surface.setFormat(QSurfaceFormat::defaultFormat());
        surface.create();
        context.setFormat(QSurfaceFormat::defaultFormat());
        ASSERT_TRUE(context.create());
        ASSERT_TRUE(context.makeCurrent(&surface));
        ASSERT_TRUE(renderer.initialize()) << renderer.errorString();
        ASSERT_TRUE(target.create(QSize(SIZE, SIZE), 0));
        scene.background = QColor("#05070d");
        camera.position = {0, 0, 5};
        camera.lookAt({0, 0, 0});
    }

    void TearDown() override { context.makeCurrent(&surface); }

    gfx::RenderStats render()
    {
        renderer.render(scene, camera, target.size(), target.fbo());
        return renderer.stats();
    }

    QImage frame()
    {
        render();
        return target.toImage();
    }

    // The image pixel a world point lands on.
    QPoint pixelOf(QVector3D world) const
    {
        const QVector3D ndc = camera.project(world);
        return QPoint(int((ndc.x() + 1) / 2 * SIZE), int((1 - ndc.y()) / 2 * SIZE));
    }
};

inline ::testing::AssertionResult colourNear(QColor actual, QColor expected, int tolerance = 2)
{
    if (std::abs(actual.red() - expected.red()) <= tolerance &&
        std::abs(actual.green() - expected.green()) <= tolerance &&
        std::abs(actual.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual.name(QColor::HexRgb).toStdString()
                                         << ", expected " << expected.name(QColor::HexRgb).toStdString();
}
