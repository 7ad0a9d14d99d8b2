// Entry point for tests that need a Qt application object (event loop, windows, OpenGL).
#include "OpenGlDrivers.h"
#include "gfx/SurfaceFormat.h"

#include <QApplication>
#include <QQuickWindow>
#include <QSettings>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QSurfaceFormat::setDefaultFormat(gfx::openGL33CoreFormat());
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    qputenv("QSG_RENDER_LOOP", "basic");
    qputenv("QT_OPENGL_NO_SANITY_CHECK", "1"); // as the application sets it

    // Every test process keeps its settings in a folder of its own, in which the onboarding tour
    // was already seen: a window test that is not about the tour finds the window uncovered.
    // Tour tests remove the mark before they start the application.
    QTemporaryDir config;
    if (config.isValid()) qputenv("XDG_CONFIG_HOME", config.path().toUtf8());

    QApplication app(argc, argv);
    // A named organisation: without one the settings file lands in a folder Qt cannot write to.
    QCoreApplication::setOrganizationName(QStringLiteral("vellora-tests"));
    QSettings(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
              QCoreApplication::applicationName())
        .setValue(QStringLiteral("vellora_onboarding_seen_v1"), QStringLiteral("1"));
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    keepOpenGlDriversLoaded();
    return result;
}
