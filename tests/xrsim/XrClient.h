#pragma once
// A small OpenXR application for the simulated headset's tests: a GLX context on the X display
// (Xvfb under ctest), an instance made through the system's OpenXR loader with the Khronos core
// validation layer, a session with two eye swapchains, and a frame loop that submits one
// projection layer per frame. Everything goes through the loader, as a real application does.

#define XR_USE_PLATFORM_XLIB
#define XR_USE_GRAPHICS_API_OPENGL
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>

#undef None
#undef Bool
#undef Status
#undef Always

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace xrtest {

// A GL 3.3 core context current on a small pbuffer.
struct GlContext
{
    Display* display = nullptr;
    GLXFBConfig config = nullptr;
    GLXContext context = nullptr;
    GLXPbuffer pbuffer = 0;
    VisualID visual = 0;

    bool create();
    void destroy();
};

// Runs the loader with the simulated headset and the validation layer writing to `validationLog`.
// Every VELLORA_XRSIM_* variable is cleared first, then `config` (key=value lines) is written to a
// file that VELLORA_XRSIM_CONFIG names.
void prepareEnvironment(const std::string& config, const std::string& validationLog);
// The validation layer's complaints in its log (empty when there are none).
std::string validationErrors(const std::string& validationLog);

struct Client
{
    GlContext* gl = nullptr;
    XrInstance instance = XR_NULL_HANDLE;
    XrSystemId system = XR_NULL_SYSTEM_ID;
    XrSession session = XR_NULL_HANDLE;
    XrSpace local = XR_NULL_HANDLE;
    XrSwapchain swapchains[2] = {XR_NULL_HANDLE, XR_NULL_HANDLE};
    std::vector<uint32_t> images[2];
    int eyeWidth = 0;
    int eyeHeight = 0;
    XrEnvironmentBlendMode blendMode = XR_ENVIRONMENT_BLEND_MODE_OPAQUE;
    XrSpace layerSpace = XR_NULL_HANDLE; // LOCAL unless set
    std::vector<XrSessionState> states;  // every state change seen, in order
    std::vector<XrEventDataBuffer> otherEvents;
    XrFrameState lastFrame{XR_TYPE_FRAME_STATE};

    ~Client() { destroy(); }

    XrResult createInstance(const std::vector<const char*>& extensions);
    // The OpenGL binding of the test's context, for xrCreateSession.
    XrGraphicsBindingOpenGLXlibKHR binding() const;
    // System, graphics requirements, session, LOCAL space and swapchains.
    XrResult createSession();
    XrResult createSwapchains();
    void pollEvents();
    XrSessionState state() const { return states.empty() ? XR_SESSION_STATE_UNKNOWN : states.back(); }
    // Begins the session once it is READY.
    void begin();
    // One full frame: wait, begin, render both eyes (clear to a colour), end. Returns the first
    // failure, else the result of xrEndFrame.
    XrResult frame(float red = 0.2f, float green = 0.4f, float blue = 0.8f);
    // Destroys the swapchains, the space and the session (the instance stays).
    void destroySession();
    void destroy();

    template <typename T> T proc(const char* name)
    {
        PFN_xrVoidFunction f = nullptr;
        EXPECT_EQ(xrGetInstanceProcAddr(instance, name, &f), XR_SUCCESS) << name;
        return reinterpret_cast<T>(f);
    }
    XrPath path(const char* s)
    {
        XrPath p = XR_NULL_PATH;
        EXPECT_EQ(xrStringToPath(instance, s, &p), XR_SUCCESS) << s;
        return p;
    }
};

// The simulated headset's test hooks, found in the library the loader opened.
int control(const std::string& line);
std::string query(const std::string& key);

} // namespace xrtest
