#pragma once
// Renderer: draws a Scene into a framebuffer of the current OpenGL 3.3 (core) context.
//
// It owns every GL object it creates (buffers, vertex arrays, textures, programs) and mirrors
// geometries, textures and materials lazily: a buffer is uploaded when it is new or its
// attribute revision moved, a texture when new or flagged needsUpdate, a built-in program once
// per variant and a custom program once per material version. Objects whose geometry, texture
// or material has been destroyed are released at the start of the next render().
// Use it only while its context is current, and destroy it while that context is current.
//
// A program that fails to compile or link is logged once (with the material name) and the
// nodes using it are skipped. render() sets all the GL state it relies on, so it can run
// inside a context shared with Qt Quick; it leaves the target framebuffer bound.
#include "gfx/Camera.h"
#include "gfx/Scene.h"

#include <QSize>
#include <memory>
#include <qopengl.h>
#include <string>

namespace gfx {

// Counts for the latest render() only (reset when it starts).
struct RenderStats
{
    int drawCalls = 0;
    int bufferUploads = 0; // vertex, instance and index buffers
    int textureUploads = 0;
    int programsCompiled = 0;
    long long triangles = 0; // of Mesh and InstancedMesh draws, times instances
};

class Renderer
{
  public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Binds the renderer to QOpenGLContext::currentContext(). False, with errorString(), when
    // there is no current context or it cannot run OpenGL 3.3 core shaders.
    bool initialize();
    bool isInitialized() const;
    const std::string& errorString() const;

    // Updates the camera's projection and the scene's world matrices, clears the target to the
    // background colour (unless autoClear is false) and draws buildRenderList(scene, camera).
    void render(const Scene& scene, PerspectiveCamera& camera, QSize pixelSize, GLuint targetFbo);
    RenderStats stats() const;

    bool autoClear = true;
    // Device pixels per logical pixel: scales point sizes without attenuation.
    float pixelRatio = 1.0f;

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace gfx
