/*
 * Builds an offscreen render target in the context that is current when create() runs, and reads
 * it back from there. Without multisampling, one framebuffer holds an RGBA8 texture and a
 * depth-stencil renderbuffer. With multisampling, rendering goes to a second framebuffer made of
 * multisampled renderbuffers, and resolve() blits its colour into the texture's framebuffer.
 * create, resolve and toImage restore the caller's framebuffer bindings when they finish. All GL
 * names live in Impl, so replacing Impl deletes them, or abandons them when the creating context
 * is not current.
 */
#include "gfx/OffscreenTarget.h"

#include "gfx/GlResources.h"

#include <QOpenGLContext>
#include <QPointer>
#include <algorithm>

namespace gfx {
namespace {

// Restores the framebuffer bindings of whoever called us (e.g. Qt Quick's).
struct FramebufferBindingGuard
{
    // Captures the caller's bindings at construction; the destructor puts them back on every
    // return path.
    explicit FramebufferBindingGuard(QOpenGLExtraFunctions* functions) : f(functions)
    {
        f->glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        f->glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    }
    ~FramebufferBindingGuard()
    {
        // Draw and read bindings are restored separately because the caller may have different
        // framebuffers bound to each.
        f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
        f->glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    }
    QOpenGLExtraFunctions* f;
    GLint draw = 0;
    GLint read = 0;
};

} // namespace

struct OffscreenTarget::Impl
{
    // Becomes null if the context is destroyed, which ~Impl uses to choose between deleting and
    // abandoning.
    QPointer<QOpenGLContext> context;
    QOpenGLExtraFunctions* f = nullptr;
    QSize size;
    // 0 means single-sampled; create never leaves it at 1.
    int samples = 0;
    GlFramebuffer resolveFbo;
    GlTexture colorTexture;
    GlRenderbuffer resolveDepth;
    // Multisample objects exist only when samples > 0; the resolve framebuffer and texture exist
    // in both modes.
    GlFramebuffer multisampleFbo;
    GlRenderbuffer multisampleColor;
    GlRenderbuffer multisampleDepth;

    ~Impl()
    {
        // Names are deleted only while their own context is alive and current. Otherwise they are
        // abandoned, because deleting them needs the context that created them.
        if (context && QOpenGLContext::currentContext() == context) return;
        for (auto* name : {&resolveFbo, &multisampleFbo})
            name->abandon();
        for (auto* name : {&resolveDepth, &multisampleColor, &multisampleDepth})
            name->abandon();
        colorTexture.abandon();
    }
};

OffscreenTarget::OffscreenTarget() : m_impl(std::make_unique<Impl>()) {}

OffscreenTarget::~OffscreenTarget() = default;

bool OffscreenTarget::create(QSize size, int samples)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    // Resetting first frees the previous target's names, and leaves an invalid target if any check
    // below fails.
    m_impl = std::make_unique<Impl>();
    if (!context || size.isEmpty()) return false;
    Impl& d = *m_impl;
    d.context = context;
    d.f = context->extraFunctions();
    QOpenGLExtraFunctions* f = d.f;
    GLint maxSize = 0, maxSamples = 0;
    f->glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    f->glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Oversized targets fail before any object is created.
    if (size.width() > maxSize || size.height() > maxSize) return false;
    d.size = size;
    // Example: samples 8 with GL_MAX_SAMPLES 4 gives 4, and samples 0 or 1 gives 0. With a limit
    // of 1, min yields 1, which the next line turns into 0.
    d.samples = samples > 1 ? std::min(samples, int(maxSamples)) : 0;
    if (d.samples == 1) d.samples = 0;

    FramebufferBindingGuard guard(f);
    d.colorTexture = genTexture(f);
    f->glBindTexture(GL_TEXTURE_2D, d.colorTexture.id());
    f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width(), size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                    nullptr);
    // Without mipmaps, the default minification filter would leave the texture incomplete for
    // sampling, so both filters are set to linear.
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    f->glBindTexture(GL_TEXTURE_2D, 0);

    d.resolveFbo = genFramebuffer(f);
    f->glBindFramebuffer(GL_FRAMEBUFFER, d.resolveFbo.id());
    f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, d.colorTexture.id(), 0);
    // Depth-stencil is attached here only when this framebuffer is rendered into directly; when
    // multisampled, depth lives in the multisample framebuffer and only colour is blitted over.
    if (d.samples == 0) {
        d.resolveDepth = genRenderbuffer(f);
        f->glBindRenderbuffer(GL_RENDERBUFFER, d.resolveDepth.id());
        f->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size.width(), size.height());
        f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                     d.resolveDepth.id());
    }
    bool complete = f->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

    if (complete && d.samples > 0) {
        d.multisampleColor = genRenderbuffer(f);
        f->glBindRenderbuffer(GL_RENDERBUFFER, d.multisampleColor.id());
        f->glRenderbufferStorageMultisample(GL_RENDERBUFFER, d.samples, GL_RGBA8, size.width(),
                                            size.height());
        d.multisampleDepth = genRenderbuffer(f);
        f->glBindRenderbuffer(GL_RENDERBUFFER, d.multisampleDepth.id());
        f->glRenderbufferStorageMultisample(GL_RENDERBUFFER, d.samples, GL_DEPTH24_STENCIL8, size.width(),
                                            size.height());
        d.multisampleFbo = genFramebuffer(f);
        f->glBindFramebuffer(GL_FRAMEBUFFER, d.multisampleFbo.id());
        f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                     d.multisampleColor.id());
        f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                     d.multisampleDepth.id());
        complete = f->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    f->glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // Replacing Impl while the context is current deletes the partly built objects, so isValid()
    // reports false.
    if (!complete) {
        m_impl = std::make_unique<Impl>();
        return false;
    }
    return true;
}

bool OffscreenTarget::isValid() const
{
    // The resolve framebuffer exists exactly when create succeeded, in both modes.
    return bool(m_impl->resolveFbo);
}

QSize OffscreenTarget::size() const
{
    return m_impl->size;
}

int OffscreenTarget::samples() const
{
    return m_impl->samples;
}

GLuint OffscreenTarget::fbo() const
{
    // With multisampling, rendering lands in the multisample framebuffer, so texture() shows
    // nothing new until resolve() runs.
    return m_impl->multisampleFbo ? m_impl->multisampleFbo.id() : m_impl->resolveFbo.id();
}

GLuint OffscreenTarget::texture() const
{
    return m_impl->colorTexture.id();
}

void OffscreenTarget::resolve()
{
    Impl& d = *m_impl;
    // Does nothing when not multisampled or when called from another context.
    if (!d.multisampleFbo || QOpenGLContext::currentContext() != d.context) return;
    FramebufferBindingGuard guard(d.f);
    d.f->glBindFramebuffer(GL_READ_FRAMEBUFFER, d.multisampleFbo.id());
    d.f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.resolveFbo.id());
    const int w = d.size.width(), h = d.size.height();
    // Source and destination use the same rectangle, as a multisample resolve requires matching
    // sizes.
    d.f->glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

QImage OffscreenTarget::toImage()
{
    Impl& d = *m_impl;
    // Returns an empty image when the target is invalid or the wrong context is current.
    if (!d.resolveFbo || QOpenGLContext::currentContext() != d.context) return {};
    // Resolving first makes the texture hold the latest frame; resolve sets up and restores its
    // own bindings before this guard takes its snapshot.
    resolve();
    FramebufferBindingGuard guard(d.f);
    QImage image(d.size, QImage::Format_RGBA8888);
    d.f->glBindFramebuffer(GL_READ_FRAMEBUFFER, d.resolveFbo.id());
    // RGBA8888 rows are 4 × width bytes, always a multiple of 4, so these settings match QImage's
    // scanlines and glReadPixels can write straight into bits().
    d.f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    d.f->glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    d.f->glReadPixels(0, 0, d.size.width(), d.size.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
#if QT_VERSION >= QT_VERSION_CHECK(6, 9, 0)
    // GL returns the bottom row first; both branches flip vertically so the image starts at the
    // top row.
    image.flip(Qt::Vertical);
#else
    image = image.mirrored();
#endif
    return image;
}

} // namespace gfx
