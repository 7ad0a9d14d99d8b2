// The driver warm-up runs beside the UI thread's own first context: whichever gets to the driver
// first, the window's context is a working OpenGL 3.3 core context.
#include "gfx/DriverWarmUp.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Makes a context on the UI thread, clears a pixel and reads it back.
void expectWorkingContext()
{
    QOffscreenSurface surface;
    surface.setFormat(QSurfaceFormat::defaultFormat());
    surface.create();
    QOpenGLContext context;
    ASSERT_TRUE(context.create());
    ASSERT_TRUE(context.makeCurrent(&surface));
    EXPECT_GE(context.format().version(), qMakePair(3, 3));
    EXPECT_EQ(context.format().profile(), QSurfaceFormat::CoreProfile);

    QOpenGLExtraFunctions* f = context.extraFunctions();
    GLuint framebuffer = 0, colour = 0;
    f->glGenFramebuffers(1, &framebuffer);
    f->glGenRenderbuffers(1, &colour);
    f->glBindRenderbuffer(GL_RENDERBUFFER, colour);
    f->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
    f->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    ASSERT_EQ(f->glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    f->glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    f->glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    f->glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_EQ(pixel[2], 0);
    f->glDeleteFramebuffers(1, &framebuffer);
    f->glDeleteRenderbuffers(1, &colour);
    context.doneCurrent();
}

TEST(DriverWarmUp, TheUiThreadsContextWorksWhetherOrNotTheWarmUpHasFinished)
{
    // The first case runs while the driver is not loaded yet: both threads race for it.
    for (const bool waitFirst : {false, true}) {
        SCOPED_TRACE(waitFirst ? "after the warm-up" : "beside the warm-up");
        std::optional<gfx::DriverWarmUp> warmUp;
        warmUp.emplace();
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            EXPECT_TRUE(warmUp->started()) << "X11 makes contexts on other threads";
        }
        if (waitFirst) warmUp.reset();
        expectWorkingContext();
    }
}

} // namespace
