#pragma once
// The OpenGL context every window and offscreen surface of the application asks for.
#include <QSurfaceFormat>

namespace gfx {

// OpenGL 3.3 core with a 24-bit depth and 8-bit stencil buffer. Multisampling is done in the
// scene's own framebuffer, not in the window's.
inline QSurfaceFormat openGL33CoreFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setVersion(3, 3);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    return format;
}

} // namespace gfx
