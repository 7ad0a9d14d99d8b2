#include "gfx/DriverWarmUp.h"

#include <QOpenGLContext>

namespace gfx {

DriverWarmUp::DriverWarmUp()
{
    // Asked here, on the UI thread, so the platform's OpenGL support is set up before the worker
    // and the UI thread both reach for it.
    if (!QOpenGLContext::supportsThreadedOpenGL()) return;
    m_worker = std::jthread([] {
        QOpenGLContext context;
        context.create();
    });
}

} // namespace gfx
