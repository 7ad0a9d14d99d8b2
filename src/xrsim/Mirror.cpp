/*
 * Shows the application's submitted frames in an X11 window and saves a one-off screenshot, and
 * turns that window's keyboard and mouse events into the simulated device's head, controller and
 * hand state. presentFrame runs at each xrEndFrame. It opens the Mirror lazily, lets it read
 * pending events, then copies the last released swapchain image of each eye back through the
 * application's current OpenGL context. readEyesScaled has the GPU shrink both eyes into one
 * renderbuffer, while readEyes copies full-size texels and serves as the fallback and as the
 * screenshot source. Each read-back puts back the GL bindings and pixel-pack settings it changes,
 * and the window lives in runtime().mirror until closeMirror deletes it.
 */
#include "Mirror.h"

#include "PngWriter.h"
#include "Runtime.h"
#include "SimMath.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

namespace xrsim {

namespace {

// Both eyes side by side, top row first, RGBA.
struct EyeImages
{
    // Width of one eye; each row of `rgba` is twice this, the left eye's pixels followed by the
    // right eye's.
    int eyeWidth = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // 2 * eyeWidth * height * 4
};

using BindBufferFn = void (*)(GLenum, GLuint);

// Reads the released images of the layer's two views back in the current (application's) context,
// leaving its texture and pixel-pack state as it was.
bool readEyes(const XrCompositionLayerProjection& layer, EyeImages& out)
{
    // Looked up once per process through GLX, because glBindBuffer is not an OpenGL 1.x entry
    // point; a null result makes every call return false.
    static auto bindBuffer = reinterpret_cast<BindBufferFn>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glBindBuffer")));
    // glGetString returns null when no context is current, so nothing is read unless the
    // application's context is bound.
    if (!bindBuffer || !glGetString(GL_VERSION)) return false;
    // Both eyes are sized from view 0's rectangle, and eye 1 is clipped to it; the zero fill
    // leaves any part not covered by a smaller eye 1 black.
    const XrRect2Di& r0 = layer.views[0].subImage.imageRect;
    out.eyeWidth = r0.extent.width;
    out.height = r0.extent.height;
    out.rgba.assign(static_cast<size_t>(out.eyeWidth) * 2 * out.height * 4, 0);
    GLint previousTexture = 0;
    GLint previousArray = 0;
    GLint previousPack = 0;
    GLint previousAlignment = 4;
    // Both texture targets are saved because the swapchain may be 2D or 2D-array, and they are
    // rebound at the end.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGetIntegerv(GL_TEXTURE_BINDING_2D_ARRAY, &previousArray);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &previousPack);
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousAlignment);
    // With a pack buffer bound, glGetTexImage would treat the pointer as a buffer offset;
    // alignment 4 fits RGBA rows of any width, so rows come back without padding.
    bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    std::vector<uint8_t> texels;
    for (int eye = 0; eye < 2; ++eye) {
        const XrSwapchainSubImage& sub = layer.views[eye].subImage;
        auto* swapchain = runtime().swapchains.find(sub.swapchain);
        const int w = static_cast<int>(swapchain->info.width);
        const int h = static_cast<int>(swapchain->info.height);
        const int layers = static_cast<int>(swapchain->info.arraySize);
        // glGetTexImage returns every layer of level 0, so the buffer holds them all; for example,
        // 1440x1600 with 2 layers needs 18,432,000 bytes.
        texels.resize(static_cast<size_t>(w) * h * 4 * layers);
        // Reads the image at the index recorded as last released for this swapchain.
        const GLuint texture = swapchain->textures[static_cast<size_t>(swapchain->lastReleased)];
        glBindTexture(swapchain->target, texture);
        glGetTexImage(swapchain->target, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        // Layers are stored one after another, so layer n starts n whole images into the buffer.
        const uint8_t* base = texels.data() + static_cast<size_t>(w) * h * 4 * sub.imageArrayIndex;
        const XrRect2Di& rect = sub.imageRect;
        // Clamped to view 0's size, so a larger eye 1 rectangle is cut at the right and at the
        // bottom.
        const int copyW = std::min(rect.extent.width, out.eyeWidth);
        const int copyH = std::min(rect.extent.height, out.height);
        for (int y = 0; y < copyH; ++y) {
            // OpenGL rows run bottom to top.
            const int sourceRow = rect.offset.y + rect.extent.height - 1 - y;
            // Starts at row sourceRow of the layer, offset.x texels in; with offset.y 0 and height
            // 1600, output row 0 reads GL row 1599.
            const uint8_t* from = base + (static_cast<size_t>(sourceRow) * w + rect.offset.x) * 4;
            // Eye n's pixels start n * eyeWidth pixels into each double-width output row.
            uint8_t* to =
                out.rgba.data() + (static_cast<size_t>(y) * out.eyeWidth * 2 + eye * out.eyeWidth) * 4;
            std::memcpy(to, from, static_cast<size_t>(copyW) * 4);
        }
    }
    // Rebinding the saved names restores the textures the application had bound on both targets.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    glBindTexture(GL_TEXTURE_2D_ARRAY, static_cast<GLuint>(previousArray));
    bindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(previousPack));
    glPixelStorei(GL_PACK_ALIGNMENT, previousAlignment);
    // Drains the error flags so errors raised by the read-back are not seen by the application's
    // next glGetError.
    while (glGetError() != GL_NO_ERROR) {
    }
    return true;
}

// The GL 3 functions the mirror's scaled read-back needs, looked up once.
struct BlitFunctions
{
    void (*genFramebuffers)(GLsizei, GLuint*) = nullptr;
    void (*bindFramebuffer)(GLenum, GLuint) = nullptr;
    void (*framebufferTexture2D)(GLenum, GLenum, GLenum, GLuint, GLint) = nullptr;
    void (*framebufferTextureLayer)(GLenum, GLenum, GLuint, GLint, GLint) = nullptr;
    void (*blitFramebuffer)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield,
                            GLenum) = nullptr;
    void (*genRenderbuffers)(GLsizei, GLuint*) = nullptr;
    void (*bindRenderbuffer)(GLenum, GLuint) = nullptr;
    void (*renderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei) = nullptr;
    void (*framebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint) = nullptr;
    void (*deleteRenderbuffers)(GLsizei, const GLuint*) = nullptr;
    void (*bindBuffer)(GLenum, GLuint) = nullptr;

    // Looks up one entry point by name through GLX and casts it to the member's pointer type.
    template <typename T> static void load(T& f, const char* name)
    {
        f = reinterpret_cast<T>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
    }
    // True only when every entry point was found; otherwise readEyesScaled always returns false
    // and the caller uses readEyes.
    bool load()
    {
        load(genFramebuffers, "glGenFramebuffers");
        load(bindFramebuffer, "glBindFramebuffer");
        load(framebufferTexture2D, "glFramebufferTexture2D");
        load(framebufferTextureLayer, "glFramebufferTextureLayer");
        load(blitFramebuffer, "glBlitFramebuffer");
        load(genRenderbuffers, "glGenRenderbuffers");
        load(bindRenderbuffer, "glBindRenderbuffer");
        load(renderbufferStorage, "glRenderbufferStorage");
        load(framebufferRenderbuffer, "glFramebufferRenderbuffer");
        load(deleteRenderbuffers, "glDeleteRenderbuffers");
        load(bindBuffer, "glBindBuffer");
        return genFramebuffers && bindFramebuffer && framebufferTexture2D && framebufferTextureLayer &&
               blitFramebuffer && genRenderbuffers && bindRenderbuffer && renderbufferStorage &&
               framebufferRenderbuffer && deleteRenderbuffers && bindBuffer;
    }
};

// Framebuffers of the mirror's read-back, made in the application's context (they belong to it).
struct BlitTarget
{
    // Set once the two framebuffers exist for `context`.
    bool made = false;
    // The context the framebuffers and renderbuffer were made in; when a different context is
    // current, they are created afresh.
    GLXContext context = nullptr;
    GLuint readFbo = 0;
    GLuint drawFbo = 0;
    GLuint renderbuffer = 0;
    // Renderbuffer size holding both eyes side by side, so the width is twice the eye width; 0
    // until one is allocated.
    int width = 0;
    int height = 0;
    // Internal format of the renderbuffer, taken from the first eye's swapchain format.
    GLenum format = 0;
};

// Reads both eyes back scaled down to `eyeWidth` x `height` each: the GPU scales them with a
// framebuffer blit into a small renderbuffer, so only the mirror's pixels cross to the CPU. The
// application's framebuffer, scissor, sRGB and pixel-pack state are left as they were.
bool readEyesScaled(const XrCompositionLayerProjection& layer, int eyeWidth, int height, EyeImages& out)
{
    // The function pointers, the load result and the target are static: they are looked up once,
    // and the framebuffers are reused every frame while the context stays the same.
    static BlitFunctions gl;
    static const bool loaded = gl.load();
    static BlitTarget target;
    if (!loaded || !glGetString(GL_VERSION)) return false;
    auto* first = runtime().swapchains.find(layer.views[0].subImage.swapchain);
    // OpenGL swapchain formats are GL internal formats, so this value can size the renderbuffer
    // directly; only the first eye's format is used.
    const GLenum format = static_cast<GLenum>(first->info.format);
    GLint readFbo = 0, drawFbo = 0, renderbuffer = 0, pack = 0, alignment = 4;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack);
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // The scissor test clips glBlitFramebuffer's destination, and GL_FRAMEBUFFER_SRGB makes it
    // convert colours, so both are switched off for the copy and restored afterwards.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    const GLboolean srgb = glIsEnabled(GL_FRAMEBUFFER_SRGB);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_FRAMEBUFFER_SRGB);

    if (!target.made || target.context != glXGetCurrentContext()) {
        target = BlitTarget{}; // another context: its objects are not ours to touch here
        target.made = true;
        target.context = glXGetCurrentContext();
        gl.genFramebuffers(1, &target.readFbo);
        gl.genFramebuffers(1, &target.drawFbo);
    }
    // Reallocated only when the mirror size or the eye format changes; for example, a 480-pixel
    // eye gives a 960-wide target.
    if (target.width != 2 * eyeWidth || target.height != height || target.format != format) {
        if (target.renderbuffer) gl.deleteRenderbuffers(1, &target.renderbuffer);
        gl.genRenderbuffers(1, &target.renderbuffer);
        gl.bindRenderbuffer(GL_RENDERBUFFER, target.renderbuffer);
        // The same format as the eyes, so the copy changes no colour encoding.
        gl.renderbufferStorage(GL_RENDERBUFFER, format, 2 * eyeWidth, height);
        gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, target.drawFbo);
        gl.framebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                   target.renderbuffer);
        target.width = 2 * eyeWidth;
        target.height = height;
        target.format = format;
    }
    // The read framebuffer takes each eye's texture in turn, and the draw framebuffer holds the
    // shared renderbuffer.
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, target.readFbo);
    gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, target.drawFbo);
    for (int eye = 0; eye < 2; ++eye) {
        const XrSwapchainSubImage& sub = layer.views[eye].subImage;
        auto* swapchain = runtime().swapchains.find(sub.swapchain);
        const GLuint texture = swapchain->textures[static_cast<size_t>(swapchain->lastReleased)];
        // Array swapchains attach the view's layer; others attach level 0 of the 2D texture.
        if (swapchain->target == GL_TEXTURE_2D_ARRAY)
            gl.framebufferTextureLayer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture, 0,
                                       static_cast<GLint>(sub.imageArrayIndex));
        else
            gl.framebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        const XrRect2Di& r = sub.imageRect;
        // Source and destination are both in GL's bottom-up coordinates; GL_LINEAR filters while
        // shrinking, and eye n lands in columns n*eyeWidth to (n+1)*eyeWidth.
        gl.blitFramebuffer(r.offset.x, r.offset.y, r.offset.x + r.extent.width, r.offset.y + r.extent.height,
                           eye * eyeWidth, 0, (eye + 1) * eyeWidth, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
    // Detaches the swapchain texture so the framebuffer keeps no reference to it between frames.
    gl.framebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    // The combined image is read back from the framebuffer that holds the renderbuffer.
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, target.drawFbo);
    gl.bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    std::vector<uint8_t> bottomUp(static_cast<size_t>(target.width) * height * 4);
    // Rows arrive bottom row first and are flipped when they are copied into `out`.
    glReadPixels(0, 0, target.width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());

    // Restores the application's saved bindings before the error check, so they are back even when
    // the call fails.
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFbo));
    gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFbo));
    gl.bindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
    gl.bindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(pack));
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    if (srgb) glEnable(GL_FRAMEBUFFER_SRGB);
    // Keeps the first error to decide the result, then drains the rest; on error `out` is left
    // untouched and the caller falls back to readEyes.
    const GLenum error = glGetError();
    while (glGetError() != GL_NO_ERROR) {
    }
    if (error != GL_NO_ERROR) return false;

    out.eyeWidth = eyeWidth;
    out.height = height;
    out.rgba.resize(bottomUp.size());
    // Output row y copies stored row height-1-y; with height 533, row 0 takes row 532.
    const size_t row = static_cast<size_t>(target.width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(out.rgba.data() + y * row, bottomUp.data() + static_cast<size_t>(height - 1 - y) * row,
                    row);
    return true;
}

// Window title listing the bindings handled by key(), drag() and handleInput(); keep it in line
// with them.
const char* const TITLE =
    "Vellora simulated headset - WASD/QE move, right drag look, left drag right controller (Shift: left), "
    "wheel push/pull, Space/T trigger R/L, G/F grip R/L, arrows/IJKL sticks L/R, C/V stick clicks, O/P = "
    "A/B, "
    "X/Y, M menu, 1-4 hand open/fist/pinch/point (Shift: left), H hands only, Esc exit";

} // namespace

// The mirror window: an Xlib window on its own display connection, fed at every xrEndFrame.
// Keys and mouse drive the simulated person directly (SimDevice); events are read at each frame.
class Mirror
{
  public:
    // Returns false only when no X display can be opened; on success the window is mapped, and the
    // pixel buffer and image that show() fills exist.
    bool open(int eyeWidth, int eyeHeight)
    {
        // A display connection of its own, so the mirror's events and requests do not pass through
        // any connection the application uses.
        m_display = XOpenDisplay(nullptr);
        if (!m_display) {
            std::fprintf(stderr, "xrsim: no X display for the mirror window\n");
            return false;
        }
        // Scale is eyeWidth / 480 rounded up, keeping each eye at most 480 wide; eyeWidth 1440
        // gives scale 3, a 960-wide window and height eyeHeight/3, and eyeWidth 300 gives scale 1.
        m_scale = std::max(1, (eyeWidth + 479) / 480);
        m_width = 2 * (eyeWidth / m_scale);
        m_height = eyeHeight / m_scale;
        const int screen = DefaultScreen(m_display);
        m_window = XCreateSimpleWindow(m_display, RootWindow(m_display, screen), 0, 0,
                                       static_cast<unsigned>(m_width), static_cast<unsigned>(m_height), 0,
                                       BlackPixel(m_display, screen), BlackPixel(m_display, screen));
        XStoreName(m_display, m_window, TITLE);
        XSelectInput(m_display, m_window,
                     ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                         PointerMotionMask | StructureNotifyMask);
        // Registering WM_DELETE_WINDOW makes the window manager's close button arrive as a
        // ClientMessage instead of ending the connection.
        m_deleteAtom = XInternAtom(m_display, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(m_display, m_window, &m_deleteAtom, 1);
        // Detectable auto-repeat stops a held key from sending KeyRelease events while it repeats,
        // so m_held keeps it for as long as it is down.
        XkbSetDetectableAutoRepeat(m_display, True, nullptr);
        m_gc = XCreateGC(m_display, m_window, 0, nullptr);
        m_pixels.assign(static_cast<size_t>(m_width) * m_height, 0);
        // The image borrows m_pixels: depth 24 in 32-bit units with bytes per line computed by
        // Xlib, one word per pixel as show() packs it.
        m_image = XCreateImage(m_display, DefaultVisual(m_display, screen), 24, ZPixmap, 0,
                               reinterpret_cast<char*>(m_pixels.data()), static_cast<unsigned>(m_width),
                               static_cast<unsigned>(m_height), 32, 0);
        XMapWindow(m_display, m_window);
        XFlush(m_display);
        std::fprintf(stderr, "xrsim: mirror window open (%dx%d)\n", m_width, m_height);
        return true;
    }

    ~Mirror()
    {
        if (!m_display) return;
        if (m_image) {
            // XDestroyImage frees the data pointer, so it is cleared first to leave m_pixels'
            // memory to the vector.
            m_image->data = nullptr; // the pixels are ours
            XDestroyImage(m_image);
        }
        XFreeGC(m_display, m_gc);
        XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display);
    }

    bool closed() const { return m_closed; }
    // X window ids are unsigned long, so the Window is returned as it is.
    unsigned long window() const { return m_window; }

    int eyeWidth() const { return m_width / 2; }
    int height() const { return m_height; }

    // Nearest-neighbour resampling from `eyes` to the window, each half from its own eye; it
    // serves both the small blitted image and the full-size fallback.
    void show(const EyeImages& eyes)
    {
        const int eyeOut = m_width / 2;
        for (int y = 0; y < m_height; ++y) {
            // Source row by integer scaling: with eyes.height 1600, m_height 533 and y 532, this
            // gives 1597; the min guards the last row.
            const int sy = std::min(eyes.height - 1, y * eyes.height / m_height);
            for (int x = 0; x < m_width; ++x) {
                const int eye = x / eyeOut;
                const int sx = std::min(eyes.eyeWidth - 1, (x % eyeOut) * eyes.eyeWidth / eyeOut);
                const uint8_t* p =
                    eyes.rgba.data() +
                    (static_cast<size_t>(sy) * eyes.eyeWidth * 2 + eye * eyes.eyeWidth + sx) * 4;
                // Drops alpha and packs R, G and B into one word for the XImage.
                m_pixels[static_cast<size_t>(y) * m_width + x] =
                    (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
            }
        }
        XPutImage(m_display, m_window, m_gc, m_image, 0, 0, 0, 0, static_cast<unsigned>(m_width),
                  static_cast<unsigned>(m_height));
        XFlush(m_display);
    }

    // Reads the window's events and moves the simulated person; `dt` is the frame's period.
    void handleInput(Session& session, float dt)
    {
        SimDevice& device = runtime().device;
        // Drains every queued event without blocking, so a frame never waits on the window.
        while (XPending(m_display)) {
            XEvent e;
            XNextEvent(m_display, &e);
            switch (e.type) {
            case KeyPress:
            case KeyRelease:
                // Index 0 gives the unshifted keysym, so Shift+1 still arrives as XK_1 and letters
                // arrive in lower case; Shift is passed separately.
                key(session, device, XLookupKeysym(&e.xkey, 0), e.type == KeyPress,
                    (e.xkey.state & ShiftMask) != 0);
                break;
            case ButtonPress:
                // Wheel up moves the right hand (the left with Shift) 3 cm forward along the
                // facing direction; wheel down moves it 3 cm back.
                if (e.xbutton.button == Button4 || e.xbutton.button == Button5) {
                    HandInput& hand = device.hands[(e.xbutton.state & ShiftMask) ? 0 : 1];
                    const float step = e.xbutton.button == Button4 ? -0.03f : 0.03f;
                    hand.grip.position = hand.grip.position + rotate(yawOnly(), {0, 0, step});
                } else {
                    // Other buttons start a drag, and the press position is the reference for the
                    // first motion event.
                    m_dragButton = e.xbutton.button;
                    m_dragLeftHand = (e.xbutton.state & ShiftMask) != 0;
                    m_lastX = e.xbutton.x;
                    m_lastY = e.xbutton.y;
                }
                break;
            case ButtonRelease:
                // Ends the drag only for the button that began it.
                if (e.xbutton.button == m_dragButton) m_dragButton = 0;
                break;
            case MotionNotify:
                drag(device, e.xmotion.x, e.xmotion.y);
                break;
            case ClientMessage:
                // The window manager's close request ends the session and marks the mirror closed,
                // and presentFrame stops using it from then on.
                if (static_cast<Atom>(e.xclient.data.l[0]) == m_deleteAtom) {
                    requestExit(session);
                    m_closed = true;
                }
                break;
            default:
                break;
            }
        }
        // Held movement keys walk the head in the direction it faces.
        XrVector3f move{0, 0, 0};
        // Opposite keys cancel each other: W and S held together give z 0.
        auto held = [&](KeySym k) { return m_held.count(k) > 0; };
        if (held(XK_w)) move.z -= 1;
        if (held(XK_s)) move.z += 1;
        if (held(XK_a)) move.x -= 1;
        if (held(XK_d)) move.x += 1;
        if (held(XK_e)) move.y += 1;
        if (held(XK_q)) move.y -= 1;
        if (move.x != 0 || move.y != 0 || move.z != 0) {
            // Speed is 1 m/s along the yaw-rotated direction, so pitch never tilts walking; E and
            // Q move straight up and down.
            const XrVector3f step = rotate(yawOnly(), move) * (1.0f * dt);
            device.head.position = device.head.position + step;
        }
        // Rebuilt from yaw and then pitch on every call, so the head's orientation always follows
        // the mouse look.
        device.head.orientation = normalized(yawOnly() * axisAngle({1, 0, 0}, m_pitch));
    }

  private:
    // Rotation about +Y by m_yaw, so walking and hand pushes follow the horizontal facing
    // direction.
    XrQuaternionf yawOnly() const { return axisAngle({0, 1, 0}, m_yaw); }

    void drag(SimDevice& device, int x, int y)
    {
        // Deltas from the previous position; motion with no button held still updates that
        // position.
        const float dx = static_cast<float>(x - m_lastX);
        const float dy = static_cast<float>(y - m_lastY);
        m_lastX = x;
        m_lastY = y;
        if (m_dragButton == Button3) {
            // Right drag turns 0.005 radians per pixel; pitch is clamped to ±1.5 rad, so the view
            // never passes straight up or down.
            m_yaw -= dx * 0.005f;
            m_pitch = std::clamp(m_pitch - dy * 0.005f, -1.5f, 1.5f);
        } else if (m_dragButton == Button1) {
            HandInput& hand = device.hands[m_dragLeftHand ? 0 : 1];
            // Left drag moves 2 mm per pixel; X's y grows downward, hence -dy for up.
            hand.grip.position = hand.grip.position + rotate(yawOnly(), {dx * 0.002f, -dy * 0.002f, 0});
        }
    }

    void sticks(SimDevice& device)
    {
        // Gives +1, -1 or 0 per axis; holding both keys cancels out.
        auto axis = [&](KeySym minus, KeySym plus) {
            return (m_held.count(plus) ? 1.0f : 0.0f) - (m_held.count(minus) ? 1.0f : 0.0f);
        };
        // Both sticks are recomputed from m_held, so releasing one key leaves the other key's
        // value correct.
        device.hands[0].stick = {axis(XK_Left, XK_Right), axis(XK_Down, XK_Up)};
        device.hands[1].stick = {axis(XK_j, XK_l), axis(XK_k, XK_i)};
    }

    void key(Session& session, SimDevice& device, KeySym k, bool down, bool shift)
    {
        // m_held is updated first, so sticks() and the movement in handleInput() see this key's
        // new state.
        if (down)
            m_held.insert(k);
        else
            m_held.erase(k);
        HandInput& left = device.hands[0];
        HandInput& right = device.hands[1];
        // Trigger and grip are analogue values, set fully on or fully off.
        const float v = down ? 1.0f : 0.0f;
        switch (k) {
        case XK_space:
            right.trigger = v;
            break;
        case XK_t:
            left.trigger = v;
            break;
        case XK_g:
            right.squeeze = v;
            break;
        case XK_f:
            left.squeeze = v;
            break;
        case XK_Left:
        case XK_Right:
        case XK_Up:
        case XK_Down:
        case XK_i:
        case XK_j:
        case XK_k:
        case XK_l:
            sticks(device);
            break;
        case XK_c:
            left.stickClick = down;
            break;
        case XK_v:
            right.stickClick = down;
            break;
        case XK_o:
            right.buttonLower = down;
            break;
        case XK_p:
            right.buttonUpper = down;
            break;
        case XK_x:
            left.buttonLower = down;
            break;
        case XK_y:
            left.buttonUpper = down;
            break;
        case XK_m:
            left.menu = down;
            break;
        case XK_1:
        case XK_2:
        case XK_3:
        case XK_4:
            if (down) {
                const HandShape shapes[] = {HandShape::Open, HandShape::Fist, HandShape::Pinch,
                                            HandShape::Point};
                // XK_1 to XK_4 are consecutive keysyms, so k - XK_1 indexes the table; Shift
                // selects the left hand.
                device.hands[shift ? 0 : 1].shape = shapes[k - XK_1];
            }
            break;
        case XK_h:
            if (down) {
                // Only the press toggles, so holding H switches just once.
                device.controllers = !device.controllers;
                std::fprintf(stderr, "xrsim: %s\n", device.controllers ? "controllers" : "hands only");
            }
            break;
        case XK_Escape:
            if (down) requestExit(session);
            break;
        default:
            break;
        }
    }

    Display* m_display = nullptr;
    Window m_window = 0;
    GC m_gc = nullptr;
    XImage* m_image = nullptr;
    Atom m_deleteAtom = 0;
    std::vector<uint32_t> m_pixels;
    int m_width = 0;
    int m_height = 0;
    // Divisor from eye size to window size, set in open().
    int m_scale = 1;
    // Keys currently down, stored by unshifted keysym.
    std::set<KeySym> m_held;
    // Button that began the current drag, or 0 when there is none.
    unsigned m_dragButton = 0;
    bool m_dragLeftHand = false;
    int m_lastX = 0;
    int m_lastY = 0;
    // Look angles in radians, built up from right drags; pitch stays within [-1.5, 1.5].
    float m_yaw = 0;
    float m_pitch = 0;
    // Set when the window manager closes the window; the object lives on until closeMirror.
    bool m_closed = false;
};

void presentFrame(Session& session, const XrCompositionLayerProjection* layer)
{
    Runtime& rt = runtime();
    const SimConfig& config = session.instance->config;
    // Due once, from frame screenshotFrame on; screenshotTaken stays false until a read-back
    // succeeds, so a failed read is retried next frame.
    const bool screenshotDue = !config.screenshotPath.empty() && !session.screenshotTaken &&
                               session.frames >= config.screenshotFrame;
    // A mirror the user closed is not reopened, and it stays in runtime() until closeMirror.
    const bool mirror = config.mirror && !(rt.mirror && rt.mirror->closed());
    if (!mirror && !screenshotDue) return;
    if (mirror && !rt.mirror) {
        auto* window = new Mirror;
        if (!window->open(config.eyeWidth, config.eyeHeight)) {
            delete window;
            // Turning the option off stops a window that cannot open from being retried every
            // frame.
            session.instance->config.mirror = false;
        } else {
            rt.mirror = window;
        }
    }
    // Input is read even when there is no layer, with dt set to the display period; at 90 Hz that
    // is about 11 ms.
    if (rt.mirror && !rt.mirror->closed()) rt.mirror->handleInput(session, 1.0f / rt.refreshRate);
    if (!layer) return;
    if (rt.mirror && !rt.mirror->closed()) {
        EyeImages small;
        // Tries the GPU-scaled read first; if it fails, a full-size read follows, which show()
        // shrinks on the CPU.
        if (readEyesScaled(*layer, rt.mirror->eyeWidth(), rt.mirror->height(), small) ||
            readEyes(*layer, small))
            rt.mirror->show(small);
    }
    if (screenshotDue) {
        EyeImages eyes;
        // The screenshot is always taken at full resolution, both eyes side by side and top row
        // first, as writePng expects.
        if (!readEyes(*layer, eyes)) return;
        session.screenshotTaken = true;
        std::string error;
        if (writePng(config.screenshotPath, eyes.rgba.data(), eyes.eyeWidth * 2, eyes.height, error))
            std::fprintf(stderr, "xrsim: screenshot of both eyes written to %s\n",
                         config.screenshotPath.c_str());
        else
            std::fprintf(stderr, "xrsim: cannot write the screenshot %s: %s\n", config.screenshotPath.c_str(),
                         error.c_str());
        // The session is asked to end once the screenshot has been attempted, whether or not it
        // was written.
        requestExit(session);
    }
}

unsigned long mirrorWindow()
{
    Mirror* mirror = runtime().mirror;
    // Also returns 0 after the user has closed the window but before closeMirror runs.
    return mirror && !mirror->closed() ? mirror->window() : 0;
}

void closeMirror()
{
    Runtime& rt = runtime();
    // Deleting null is allowed, so this also works when no window was opened; the destructor
    // closes the display connection.
    delete rt.mirror;
    rt.mirror = nullptr;
}

} // namespace xrsim
