// Entry point for tests that need a Qt application object (event loop, windows, OpenGL).
#include "gfx/SurfaceFormat.h"

#include <QApplication>
#include <QQuickWindow>
#include <QSurfaceFormat>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QSurfaceFormat::setDefaultFormat(gfx::openGL33CoreFormat());
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    qputenv("QSG_RENDER_LOOP", "basic");

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
