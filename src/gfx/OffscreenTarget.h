#pragma once
// OffscreenTarget: a framebuffer of its own (RGBA8 colour + 24-bit depth / 8-bit stencil) in the
// current context, optionally multisampled and then resolved into a single-sample texture.
// Render into fbo(), call resolve(), then composite texture() or read it back with toImage().
// Like the Renderer, create and destroy it while its context is current.
#include <QImage>
#include <QSize>
#include <memory>
#include <qopengl.h>

namespace gfx {

struct OffscreenTarget
{
    OffscreenTarget();
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    // (Re)creates the framebuffers; samples <= 1 means no multisampling (clamped to the GL
    // limit). False when there is no current context or the framebuffer is incomplete.
    bool create(QSize size, int samples = 0);
    bool isValid() const;
    QSize size() const;
    int samples() const;

    GLuint fbo() const;     // the framebuffer to render into
    void resolve();         // multisampled -> texture(); nothing to do without multisampling
    GLuint texture() const; // resolved colour texture
    // Resolves and reads the colour back, top row first.
    QImage toImage();

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace gfx
