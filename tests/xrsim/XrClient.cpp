/*
 * A test-side OpenXR client for a simulated runtime, drawing through an offscreen GLX context.
 * prepareEnvironment must run before createInstance: it clears inherited VELLORA_XRSIM_ variables,
 * writes a per-process config, and points the loader at the runtime manifest and the core
 * validation layer, whose log validationErrors filters. GlContext::create must succeed before
 * createSession, because binding() hands its display, config, pbuffer and context to the session.
 * begin drains events and starts the session once it is READY. Each frame clears both eyes'
 * swapchain images and submits one projection layer. control and query call exported functions of
 * the already-loaded runtime library.
 */
#include "XrClient.h"

#include <dlfcn.h>

#include <cstring>

namespace xrtest {

namespace {

using CreateContextAttribs = GLXContext (*)(Display*, GLXFBConfig, GLXContext, int, const int*);
using GenFramebuffers = void (*)(GLsizei, GLuint*);
using DeleteFramebuffers = void (*)(GLsizei, const GLuint*);
using BindFramebuffer = void (*)(GLenum, GLuint);
using FramebufferTexture2D = void (*)(GLenum, GLenum, GLenum, GLuint, GLint);

constexpr int GLX_CONTEXT_MAJOR = 0x2091;
constexpr int GLX_CONTEXT_MINOR = 0x2092;
constexpr int GLX_CONTEXT_PROFILE = 0x9126;
constexpr int GLX_CORE_PROFILE = 0x1;
constexpr GLenum FRAMEBUFFER = 0x8D40;
constexpr GLenum COLOR_ATTACHMENT0 = 0x8CE0;
constexpr GLenum SRGB8_ALPHA8 = 0x8C43;

// This resolves a GL or GLX entry point by name and casts it to T. T must match the real signature
// of the named function.
template <typename T> T glProc(const char* name)
{
    return reinterpret_cast<T>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

// The library the loader opened (null when it is not loaded); close with dlclose.
void* runtimeLibrary()
{
    // RTLD_NOLOAD never loads the library; it only returns a handle to one already opened, such as
    // the runtime the OpenXR loader opened for xrCreateInstance. That handle takes a reference,
    // hence the matching dlclose.
    return dlopen(VELLORA_XRSIM_LIBRARY, RTLD_NOLOAD | RTLD_NOW);
}

} // namespace

bool GlContext::create()
{
    // A null name opens the display named by the DISPLAY environment variable. If any later step
    // fails, the display stays open and destroy() still closes it.
    display = XOpenDisplay(nullptr);
    if (!display) return false;
    // The list asks for 8-bit RGBA configs usable with a pbuffer, and a zero ends it.
    const int attributes[] = {GLX_DRAWABLE_TYPE,
                              GLX_PBUFFER_BIT,
                              GLX_RENDER_TYPE,
                              GLX_RGBA_BIT,
                              GLX_RED_SIZE,
                              8,
                              GLX_GREEN_SIZE,
                              8,
                              GLX_BLUE_SIZE,
                              8,
                              GLX_ALPHA_SIZE,
                              8,
                              0};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
    if (!configs || count == 0) return false;
    // Only the returned array is freed. The chosen config is kept for the context, the pbuffer and
    // binding().
    config = configs[0];
    XFree(configs);
    // The visual id is recorded only when the config has a visual, and binding() passes it to the
    // runtime.
    if (XVisualInfo* info = glXGetVisualFromFBConfig(display, config)) {
        visual = info->visualid;
        XFree(info);
    }
    auto createContext = glProc<CreateContextAttribs>("glXCreateContextAttribsARB");
    // These attributes request a 3.3 core-profile context with no shared context, and True asks
    // for direct rendering.
    const int contextAttributes[] = {GLX_CONTEXT_MAJOR, 3, GLX_CONTEXT_MINOR, 3, GLX_CONTEXT_PROFILE,
                                     GLX_CORE_PROFILE,  0};
    context = createContext(display, config, nullptr, True, contextAttributes);
    // The 16×16 pbuffer only gives the context a drawable to be current on. Frames are drawn into
    // swapchain textures through framebuffers.
    const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, 16, GLX_PBUFFER_HEIGHT, 16, 0};
    pbuffer = glXCreatePbuffer(display, config, pbufferAttributes);
    // The context is made current only when both the context and the pbuffer exist, and the result
    // of that call is what create returns.
    return context && pbuffer && glXMakeContextCurrent(display, pbuffer, pbuffer, context);
}

void GlContext::destroy()
{
    if (!display) return;
    // The context is released before the pbuffer and context are destroyed and the display closed.
    // Clearing display makes a second destroy a no-op.
    glXMakeContextCurrent(display, 0, 0, nullptr);
    if (pbuffer) glXDestroyPbuffer(display, pbuffer);
    if (context) glXDestroyContext(display, context);
    XCloseDisplay(display);
    display = nullptr;
}

void prepareEnvironment(const std::string& config, const std::string& validationLog)
{
    // unsetenv may rearrange environ, so the scan restarts from the beginning after each removal.
    // The 14 bytes compared are exactly the length of VELLORA_XRSIM_.
    for (char** e = environ; *e;) {
        if (std::strncmp(*e, "VELLORA_XRSIM_", 14) == 0) {
            // The name is the text before '=', the form unsetenv needs.
            const std::string name(*e, std::strchr(*e, '=') - *e);
            unsetenv(name.c_str());
            e = environ;
            continue;
        }
        ++e;
    }
    // The directory is keyed by the process id, so test processes running at the same time each
    // write their own config.
    const auto dir =
        std::filesystem::temp_directory_path() / ("vellora-xrsim-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto configPath = dir / "xrsim.conf";
    // mirror=0 is always written first, with the caller's lines after it. The temporary stream is
    // flushed and closed at the end of this statement, before the path is published.
    std::ofstream(configPath) << "mirror=0\n" << config;
    setenv("VELLORA_XRSIM_CONFIG", configPath.c_str(), 1);
    // The loader reads these variables: XR_RUNTIME_JSON selects the runtime manifest, and the core
    // validation layer writes text output to the given file.
    setenv("XR_RUNTIME_JSON", VELLORA_XRSIM_MANIFEST, 1);
    setenv("XR_ENABLE_API_LAYERS", "XR_APILAYER_LUNARG_core_validation", 1);
    setenv("XR_CORE_VALIDATION_EXPORT_TYPE", "text", 1);
    setenv("XR_CORE_VALIDATION_FILE_NAME", validationLog.c_str(), 1);
    // Removing the old log means validationErrors reads only what this run writes.
    std::filesystem::remove(validationLog);
}

std::string validationErrors(const std::string& validationLog)
{
    std::ifstream file(validationLog);
    std::string line;
    std::string errors;
    // Every line containing VUID, ERROR or Error is kept, one per line. A missing or clean log
    // gives an empty string.
    while (std::getline(file, line))
        if (line.find("VUID") != std::string::npos || line.find("ERROR") != std::string::npos ||
            line.find("Error") != std::string::npos)
            errors += line + "\n";
    return errors;
}

XrResult Client::createInstance(const std::vector<const char*>& extensions)
{
    XrInstanceCreateInfo info{XR_TYPE_INSTANCE_CREATE_INFO};
    std::strcpy(info.applicationInfo.applicationName, "xrsim test");
    info.applicationInfo.apiVersion = XR_MAKE_VERSION(1, 0, 0);
    // The extension names are only borrowed; the vector must outlive the call.
    info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
    info.enabledExtensionNames = extensions.data();
    return xrCreateInstance(&info, &instance);
}

XrGraphicsBindingOpenGLXlibKHR Client::binding() const
{
    XrGraphicsBindingOpenGLXlibKHR b{XR_TYPE_GRAPHICS_BINDING_OPENGL_XLIB_KHR};
    b.xDisplay = gl->display;
    b.visualid = static_cast<uint32_t>(gl->visual);
    b.glxFBConfig = gl->config;
    b.glxDrawable = gl->pbuffer;
    b.glxContext = gl->context;
    return b;
}

XrResult Client::createSession()
{
    XrSystemGetInfo systemInfo{XR_TYPE_SYSTEM_GET_INFO};
    systemInfo.formFactor = XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY;
    // Each step returns the first failing result. Handles already created stay in the members for
    // destroySession to release.
    if (XrResult r = xrGetSystem(instance, &systemInfo, &system); XR_FAILED(r)) return r;
    XrGraphicsRequirementsOpenGLKHR requirements{XR_TYPE_GRAPHICS_REQUIREMENTS_OPENGL_KHR};
    // OpenXR requires the OpenGL graphics requirements to be queried before a session is created
    // with an OpenGL binding. The values returned are not otherwise used.
    auto getRequirements = proc<PFN_xrGetOpenGLGraphicsRequirementsKHR>("xrGetOpenGLGraphicsRequirementsKHR");
    if (XrResult r = getRequirements(instance, system, &requirements); XR_FAILED(r)) return r;
    const XrGraphicsBindingOpenGLXlibKHR glBinding = binding();
    XrSessionCreateInfo info{XR_TYPE_SESSION_CREATE_INFO};
    // The binding is chained through next and is a local, so it only has to live through
    // xrCreateSession.
    info.next = &glBinding;
    info.systemId = system;
    if (XrResult r = xrCreateSession(instance, &info, &session); XR_FAILED(r)) return r;
    XrReferenceSpaceCreateInfo spaceInfo{XR_TYPE_REFERENCE_SPACE_CREATE_INFO};
    spaceInfo.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_LOCAL;
    // Only w is set, so with the other fields zero the reference pose is the identity.
    spaceInfo.poseInReferenceSpace.orientation.w = 1;
    if (XrResult r = xrCreateReferenceSpace(session, &spaceInfo, &local); XR_FAILED(r)) return r;
    // frame() both locates the views and submits its layer in layerSpace, so changing layerSpace
    // moves both together.
    layerSpace = local;
    return createSwapchains();
}

XrResult Client::createSwapchains()
{
    uint32_t count = 0;
    XrViewConfigurationView views[2] = {{XR_TYPE_VIEW_CONFIGURATION_VIEW}, {XR_TYPE_VIEW_CONFIGURATION_VIEW}};
    // There is room for the two stereo views. eyeWidth and eyeHeight come from view 0 and serve as
    // the viewport and image rect for both eyes, while each swapchain is sized from its own view.
    if (XrResult r = xrEnumerateViewConfigurationViews(
            instance, system, XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO, 2, &count, views);
        XR_FAILED(r))
        return r;
    eyeWidth = static_cast<int>(views[0].recommendedImageRectWidth);
    eyeHeight = static_cast<int>(views[0].recommendedImageRectHeight);
    for (int eye = 0; eye < 2; ++eye) {
        XrSwapchainCreateInfo info{XR_TYPE_SWAPCHAIN_CREATE_INFO};
        info.usageFlags = XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT | XR_SWAPCHAIN_USAGE_SAMPLED_BIT;
        // The format is the GL internal format value, as the OpenGL binding expects.
        info.format = SRGB8_ALPHA8;
        info.sampleCount = 1;
        info.width = views[eye].recommendedImageRectWidth;
        info.height = views[eye].recommendedImageRectHeight;
        info.faceCount = 1;
        info.arraySize = 1;
        info.mipCount = 1;
        if (XrResult r = xrCreateSwapchain(session, &info, &swapchains[eye]); XR_FAILED(r)) return r;
        uint32_t n = 0;
        // This is the two-call idiom: the first call only reports the count, then the second fills
        // a list whose elements each carry their structure type.
        xrEnumerateSwapchainImages(swapchains[eye], 0, &n, nullptr);
        std::vector<XrSwapchainImageOpenGLKHR> list(n, {XR_TYPE_SWAPCHAIN_IMAGE_OPENGL_KHR});
        if (XrResult r = xrEnumerateSwapchainImages(
                swapchains[eye], n, &n, reinterpret_cast<XrSwapchainImageBaseHeader*>(list.data()));
            XR_FAILED(r))
            return r;
        // The list is cleared first, so calling createSwapchains again replaces the image names
        // instead of appending to them.
        images[eye].clear();
        for (const auto& image : list)
            images[eye].push_back(image.image);
    }
    return XR_SUCCESS;
}

void Client::pollEvents()
{
    // The loop drains the queue until xrPollEvent returns anything but XR_SUCCESS. State changes
    // keep only the new state in order, and every other event is copied whole.
    for (;;) {
        XrEventDataBuffer event{XR_TYPE_EVENT_DATA_BUFFER};
        const XrResult r = xrPollEvent(instance, &event);
        if (r != XR_SUCCESS) return;
        if (event.type == XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED)
            states.push_back(reinterpret_cast<XrEventDataSessionStateChanged*>(&event)->state);
        else
            otherEvents.push_back(event);
    }
}

void Client::begin()
{
    pollEvents();
    // ASSERT_EQ returns only from begin on failure, so callers keep running unless they check for
    // a fatal failure themselves.
    ASSERT_EQ(state(), XR_SESSION_STATE_READY);
    XrSessionBeginInfo info{XR_TYPE_SESSION_BEGIN_INFO};
    info.primaryViewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
    ASSERT_EQ(xrBeginSession(session, &info), XR_SUCCESS);
}

XrResult Client::frame(float red, float green, float blue)
{
    XrFrameWaitInfo waitInfo{XR_TYPE_FRAME_WAIT_INFO};
    // lastFrame is reset on every call, so shouldRender and the display time never come from an
    // earlier frame.
    lastFrame = {XR_TYPE_FRAME_STATE};
    if (XrResult r = xrWaitFrame(session, &waitInfo, &lastFrame); XR_FAILED(r)) return r;
    XrFrameBeginInfo beginInfo{XR_TYPE_FRAME_BEGIN_INFO};
    if (XrResult r = xrBeginFrame(session, &beginInfo); XR_FAILED(r)) return r;
    XrViewLocateInfo locateInfo{XR_TYPE_VIEW_LOCATE_INFO};
    locateInfo.viewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
    locateInfo.displayTime = lastFrame.predictedDisplayTime;
    locateInfo.space = layerSpace;
    XrViewState viewState{XR_TYPE_VIEW_STATE};
    XrView views[2] = {{XR_TYPE_VIEW}, {XR_TYPE_VIEW}};
    uint32_t viewCount = 0;
    if (XrResult r = xrLocateViews(session, &locateInfo, &viewState, 2, &viewCount, views); XR_FAILED(r))
        return r;
    XrCompositionLayerProjectionView projectionViews[2];
    for (int eye = 0; eye < 2; ++eye) {
        uint32_t index = 0;
        XrSwapchainImageAcquireInfo acquire{XR_TYPE_SWAPCHAIN_IMAGE_ACQUIRE_INFO};
        if (XrResult r = xrAcquireSwapchainImage(swapchains[eye], &acquire, &index); XR_FAILED(r)) return r;
        XrSwapchainImageWaitInfo wait{XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO};
        wait.timeout = XR_INFINITE_DURATION;
        if (XrResult r = xrWaitSwapchainImage(swapchains[eye], &wait); XR_FAILED(r)) return r;
        // The pointers are resolved once, on the first call, and need the GL context to be current
        // then.
        static GenFramebuffers genFramebuffers = glProc<GenFramebuffers>("glGenFramebuffers");
        static DeleteFramebuffers deleteFramebuffers = glProc<DeleteFramebuffers>("glDeleteFramebuffers");
        static BindFramebuffer bindFramebuffer = glProc<BindFramebuffer>("glBindFramebuffer");
        static FramebufferTexture2D framebufferTexture =
            glProc<FramebufferTexture2D>("glFramebufferTexture2D");
        // A throwaway framebuffer wraps the acquired image for this eye, so glClear writes
        // straight into the swapchain texture.
        GLuint fbo = 0;
        genFramebuffers(1, &fbo);
        bindFramebuffer(FRAMEBUFFER, fbo);
        framebufferTexture(FRAMEBUFFER, COLOR_ATTACHMENT0, GL_TEXTURE_2D, images[eye][index], 0);
        glViewport(0, 0, eyeWidth, eyeHeight);
        // The right eye gets the inverse blue so the two eyes differ. For example, blue 0.25
        // clears the left eye to 0.25 and the right eye to 0.75.
        glClearColor(red, green, eye == 0 ? blue : 1.0f - blue, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // The framebuffer is unbound and deleted before the image is released back to the runtime.
        bindFramebuffer(FRAMEBUFFER, 0);
        deleteFramebuffers(1, &fbo);
        XrSwapchainImageReleaseInfo release{XR_TYPE_SWAPCHAIN_IMAGE_RELEASE_INFO};
        if (XrResult r = xrReleaseSwapchainImage(swapchains[eye], &release); XR_FAILED(r)) return r;
        projectionViews[eye] = {XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW};
        projectionViews[eye].pose = views[eye].pose;
        projectionViews[eye].fov = views[eye].fov;
        projectionViews[eye].subImage.swapchain = swapchains[eye];
        projectionViews[eye].subImage.imageRect = {{0, 0}, {eyeWidth, eyeHeight}};
    }
    XrCompositionLayerProjection layer{XR_TYPE_COMPOSITION_LAYER_PROJECTION};
    layer.space = layerSpace;
    layer.viewCount = 2;
    layer.views = projectionViews;
    // The layer array points at stack locals, which stay valid through xrEndFrame.
    const XrCompositionLayerBaseHeader* layers[] = {reinterpret_cast<XrCompositionLayerBaseHeader*>(&layer)};
    XrFrameEndInfo endInfo{XR_TYPE_FRAME_END_INFO};
    endInfo.displayTime = lastFrame.predictedDisplayTime;
    endInfo.environmentBlendMode = blendMode;
    // When the runtime says not to render, the frame still ends, but with no layers. The images
    // were drawn and released regardless.
    endInfo.layerCount = lastFrame.shouldRender ? 1 : 0;
    endInfo.layers = layers;
    return xrEndFrame(session, &endInfo);
}

void Client::destroySession()
{
    // Children are released before the session, and each handle is reset to null so repeated calls
    // skip it. The recorded events are cleared so the next session starts with an empty history.
    for (XrSwapchain& s : swapchains)
        if (s != XR_NULL_HANDLE) {
            xrDestroySwapchain(s);
            s = XR_NULL_HANDLE;
        }
    if (local != XR_NULL_HANDLE) {
        xrDestroySpace(local);
        local = XR_NULL_HANDLE;
    }
    if (session != XR_NULL_HANDLE) {
        xrDestroySession(session);
        session = XR_NULL_HANDLE;
    }
    states.clear();
    otherEvents.clear();
}

void Client::destroy()
{
    // The session and its children go first, then the instance.
    destroySession();
    if (instance != XR_NULL_HANDLE) {
        xrDestroyInstance(instance);
        instance = XR_NULL_HANDLE;
    }
}

int control(const std::string& line)
{
    using Control = int (*)(const char*);
    void* library = runtimeLibrary();
    // -100 means the runtime library is not loaded and -101 means the symbol is missing. Any other
    // value is the runtime's own result.
    if (!library) return -100;
    auto f = reinterpret_cast<Control>(dlsym(library, "vellora_xrsim_control"));
    const int result = f ? f(line.c_str()) : -101;
    // This drops only the reference taken by the RTLD_NOLOAD open, not the loader's.
    dlclose(library);
    return result;
}

std::string query(const std::string& key)
{
    using Query = int (*)(const char*, char*, int);
    void* library = runtimeLibrary();
    if (!library) return "<runtime not loaded>";
    auto f = reinterpret_cast<Query>(dlsym(library, "vellora_xrsim_query"));
    // The query succeeds only when the function returns 0, and out is then read as a
    // null-terminated string of at most 256 bytes.
    char out[256];
    const std::string result =
        f && f(key.c_str(), out, sizeof out) == 0 ? std::string(out) : "<query failed>";
    dlclose(library);
    return result;
}

} // namespace xrtest
