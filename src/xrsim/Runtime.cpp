// The OpenXR 1.0 core entry points of the simulated headset (instance, system, session, spaces,
// swapchains, frame loop, views) and its two extensions for display: XR_KHR_opengl_enable and
// XR_FB_display_refresh_rate. Actions and hand tracking are in Actions.cpp.

#include "Runtime.h"
#include "Entry.h"
#include "HandJoints.h"
#include "Mirror.h"
#include "SimMath.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <openxr/openxr_platform.h>
#include <openxr/openxr_reflection.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace xrsim {

// Returns the one Runtime shared by every entry point in the process, created on the first call;
// all instance, session, space and swapchain registries, the simulated device and the clock live
// in it.
Runtime& runtime()
{
    static Runtime* instance = new Runtime; // never destroyed: the loader may call in during exit
    return *instance;
}

namespace {

// Formats offered to the application, in the order enumerateSwapchainFormats reports them: two
// color formats first, then four depth formats. createSwapchain accepts only a value from this
// list, and isDepthFormat must name exactly its depth entries.
const int64_t SWAPCHAIN_FORMATS[] = {GL_SRGB8_ALPHA8,      GL_RGBA8,
                                     GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT32F,
                                     GL_DEPTH24_STENCIL8,  GL_DEPTH_COMPONENT16};

const XrPosef LOCAL_ORIGIN{{0, 0, 0, 1}, {0, 1.6f, 0}};

// Wall-clock moment at which xrBeginSession last ran; waitFrame measures elapsed real time from
// here when pacing is on.
std::chrono::steady_clock::time_point g_realStart;
// Simulated clock value captured together with g_realStart, so that a clock value maps to a wall
// time as g_realStart + (clock - g_realStartClock).
XrTime g_realStartClock = 0;
// GLX context of the most recently created session; destroySwapchain deletes textures only while
// this context is current.
GLXContext g_sessionContext = nullptr;

// True for the four depth formats in SWAPCHAIN_FORMATS; createSwapchain uses it to pick the pixel
// format and type for texture allocation.
bool isDepthFormat(int64_t f)
{
    return f == GL_DEPTH_COMPONENT24 || f == GL_DEPTH_COMPONENT32F || f == GL_DEPTH24_STENCIL8 ||
           f == GL_DEPTH_COMPONENT16;
}

// One advertised extension: its registered name and the spec version reported for it.
struct Extension
{
    const char* name;
    uint32_t version;
};

// Every extension this runtime can offer. enumerateInstanceExtensionProperties lists these minus
// the ones the config refuses, and createInstance rejects any requested name outside this list.
const Extension EXTENSIONS[] = {
    {XR_KHR_OPENGL_ENABLE_EXTENSION_NAME, XR_KHR_opengl_enable_SPEC_VERSION},
    {XR_EXT_HAND_TRACKING_EXTENSION_NAME, XR_EXT_hand_tracking_SPEC_VERSION},
    {XR_FB_DISPLAY_REFRESH_RATE_EXTENSION_NAME, XR_FB_display_refresh_rate_SPEC_VERSION},
};

// Display period in nanoseconds from the current refresh rate, rounded to the nearest integer: 72
// Hz gives 13888889, 90 Hz gives 11111111.
XrTime periodNs()
{
    return static_cast<XrTime>(std::llround(1e9 / runtime().refreshRate));
}

// Stage space is available only when the instance's config enables it.
bool stageOffered(const Session& s)
{
    return s.instance->config.stage;
}

// View and local spaces are available to every session; stage only when stageOffered says so. Used
// by both createReferenceSpace and getReferenceSpaceBoundsRect, so the two agree.
bool referenceTypeOffered(const Session& s, XrReferenceSpaceType type)
{
    return type == XR_REFERENCE_SPACE_TYPE_VIEW || type == XR_REFERENCE_SPACE_TYPE_LOCAL ||
           (type == XR_REFERENCE_SPACE_TYPE_STAGE && stageOffered(s));
}

} // namespace

// Computes a space's pose in world coordinates into out, returning false when it cannot be
// located. The offset is composed on the right, so it is expressed in the frame of the space's
// anchor (the head, the local origin, or the tracked device).
bool spaceWorldPose(const Space& space, XrPosef& out)
{
    Runtime& rt = runtime();
    // Reference spaces can always be located. Anything other than view or local, in practice
    // stage, is the world frame itself, so its pose is just its offset.
    if (!space.isAction) {
        switch (space.referenceType) {
        case XR_REFERENCE_SPACE_TYPE_VIEW:
            out = rt.device.head * space.offset;
            return true;
        case XR_REFERENCE_SPACE_TYPE_LOCAL:
            out = LOCAL_ORIGIN * space.offset;
            return true;
        default:
            out = space.offset;
            return true;
        }
    }
    // Filled by poseActive with the hand and the device component the action is bound to for this
    // subaction path.
    int hand = 0;
    std::string component;
    // An action space with no action, or whose pose action is not currently active, is reported as
    // unlocatable; locateSpace then returns zero flags and an identity pose.
    if (!space.action || !poseActive(*space.action, space.subactionPath, *space.session, hand, component))
        return false;
    // The bound device pose, with the application's offset applied in the device's own frame.
    out = devicePose(hand, component) * space.offset;
    return true;
}

namespace {

// The session an event is about, if any.
XrSession eventSession(const XrEventDataBuffer& e)
{
    // Only these two event types carry a session handle. Every other queued event maps to the null
    // handle, so destroySession keeps it.
    if (e.type == XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED)
        return reinterpret_cast<const XrEventDataSessionStateChanged*>(&e)->session;
    if (e.type == XR_TYPE_EVENT_DATA_INTERACTION_PROFILE_CHANGED)
        return reinterpret_cast<const XrEventDataInteractionProfileChanged*>(&e)->session;
    return XR_NULL_HANDLE;
}

void destroySwapchain(Swapchain* swapchain)
{
    // The textures belong to the application's context: delete them only while it is current.
    if (!swapchain->textures.empty() && g_sessionContext && glXGetCurrentContext() == g_sessionContext)
        glDeleteTextures(static_cast<GLsizei>(swapchain->textures.size()), swapchain->textures.data());
    // The swapchain leaves the registry and is freed even when its textures could not be deleted
    // above.
    runtime().swapchains.erase(swapchain);
    delete swapchain;
}

// Tears down a session and everything it owns: its swapchains first (their textures while the
// context may still be current), then its spaces and hand trackers, then its unread events, and
// finally the session itself.
void destroySession(Session* session)
{
    Runtime& rt = runtime();
    rt.swapchains.forEach([&](Swapchain* s) {
        if (s->session == session) destroySwapchain(s);
    });
    // Action spaces and reference spaces alike are matched by their owning session.
    rt.spaces.forEach([&](Space* s) {
        if (s->session != session) return;
        rt.spaces.erase(s);
        delete s;
    });
    rt.handTrackers.forEach([&](HandTracker* h) {
        if (h->session != session) return;
        rt.handTrackers.erase(h);
        delete h;
    });
    // Events about the session that the application has not read yet go with it.
    auto& events = session->instance->events;
    // Handle value the session was published under, compared with the session field of each queued
    // event.
    const auto self = toHandle<XrSession>(session->handle);
    events.erase(std::remove_if(events.begin(), events.end(),
                                [&](const XrEventDataBuffer& e) { return eventSession(e) == self; }),
                 events.end());
    // Clears the runtime's pointer to the current session so that nothing reaches the freed object
    // through it.
    if (rt.currentSession == session) rt.currentSession = nullptr;
    rt.sessions.erase(session);
    delete session;
}

// Runs, in timeline order, every scripted command whose due time is at or before now. The index
// nextCommand persists, so each command runs exactly once per session.
void applyDueCommands(Session& session, XrTime now)
{
    Runtime& rt = runtime();
    while (session.nextCommand < session.timeline.size()) {
        const SimCommand& c = session.timeline[session.nextCommand];
        // A command's due time is beginTime plus its t seconds in nanoseconds: t = 1.5 is due
        // 1500000000 ns after xrBeginSession. Since the timeline is sorted, the first command not
        // yet due ends the pass.
        if (session.beginTime + static_cast<XrTime>(c.t * 1e9) > now) break;
        ++session.nextCommand;
        const SessionRequest request = applyCommand(rt.device, c);
        applySessionRequest(session, request);
        // Once a command has lost the session, later commands stay queued, even those already due.
        if (session.lost) break;
    }
}

// Reads and parses a command script from path. An empty path, an unreadable file or an all-bad
// script each yields an empty list; unparseable commands are reported on stderr and skipped, and
// the rest are kept.
std::vector<SimCommand> loadScript(const std::string& path)
{
    // An empty path means no script is configured, so nothing is printed.
    if (path.empty()) return {};
    std::ifstream file(path);
    if (!file) {
        std::fprintf(stderr, "xrsim: cannot read the script %s\n", path.c_str());
        return {};
    }
    std::stringstream text;
    text << file.rdbuf();
    std::vector<std::string> errors;
    // parseScript returns the commands it understood and appends one message per rejected part to
    // errors.
    auto commands = parseScript(text.str(), errors);
    for (const std::string& e : errors)
        std::fprintf(stderr, "xrsim: %s: %s (skipped)\n", path.c_str(), e.c_str());
    return commands;
}

// Walks an input or output next chain and returns the first structure of the given type, or
// nullptr. const is cast away so that callers can fill output structures such as XrSpaceVelocity
// found in the chain.
template <typename T> T* findNext(const void* next, XrStructureType type)
{
    // A chain is followed until a null next, so a nullptr next argument gives nullptr at once.
    for (auto* h = static_cast<const XrBaseInStructure*>(next); h; h = h->next)
        if (h->type == type) return reinterpret_cast<T*>(const_cast<XrBaseInStructure*>(h));
    return nullptr;
}

// ---- Instance ---------------------------------------------------------------------------------

XRAPI_ATTR XrResult XRAPI_CALL enumerateApiLayerProperties(uint32_t capacity, uint32_t* count,
                                                           XrApiLayerProperties* /*props*/)
{
    // Reports zero API layers; capacity and the output array are never touched, so a two-call
    // idiom ends after the first call.
    if (!count) return XR_ERROR_VALIDATION_FAILURE;
    (void)capacity;
    *count = 0;
    return XR_SUCCESS;
}

// Lists the offered extensions with the two-call idiom. The config is reloaded here, as no
// instance exists yet to hold one.
XRAPI_ATTR XrResult XRAPI_CALL enumerateInstanceExtensionProperties(const char* layerName, uint32_t capacity,
                                                                    uint32_t* count,
                                                                    XrExtensionProperties* props)
{
    // Only the runtime itself provides extensions: any non-empty layer name is rejected, while a
    // null or empty name means the runtime.
    if (layerName && *layerName) return XR_ERROR_API_LAYER_NOT_PRESENT;
    const SimConfig config = loadConfig(false);
    std::vector<Extension> offered;
    for (const Extension& e : EXTENSIONS)
        if (!config.refuses(e.name)) offered.push_back(e);
    // Writes each offered extension into the caller's array; an element whose type field is not
    // XR_TYPE_EXTENSION_PROPERTIES makes the callback return false instead of filling it.
    return fillArray(capacity, count, props, offered.size(), [&](XrExtensionProperties& p, size_t i) {
        if (p.type != XR_TYPE_EXTENSION_PROPERTIES) return false;
        std::snprintf(p.extensionName, sizeof p.extensionName, "%s", offered[i].name);
        p.extensionVersion = offered[i].version;
        return true;
    });
}

// Creates an instance and resets the runtime-wide simulation state: the device, the loaded script,
// pending commands, the refresh rate and the last reported blend mode and reference space. A
// second instance therefore restarts the simulation for every instance.
XRAPI_ATTR XrResult XRAPI_CALL createInstance(const XrInstanceCreateInfo* info, XrInstance* out)
{
    LOCK_RUNTIME;
    if (!info || !out || info->type != XR_TYPE_INSTANCE_CREATE_INFO) return XR_ERROR_VALIDATION_FAILURE;
    // The config is loaded once here and stored in the instance; later calls read instance->config
    // rather than reloading.
    SimConfig config = loadConfig(true);
    if (config.failCreateInstance) {
        std::fprintf(stderr, "xrsim: refusing to create an instance (fail_create_instance)\n");
        return XR_ERROR_RUNTIME_FAILURE;
    }
    // Any 1.x API version is accepted; the minor and patch parts are not checked.
    if (XR_VERSION_MAJOR(info->applicationInfo.apiVersion) != 1) return XR_ERROR_API_VERSION_UNSUPPORTED;
    if (info->applicationInfo.applicationName[0] == '\0') return XR_ERROR_NAME_INVALID;
    auto* instance = new Instance;
    instance->config = config;
    instance->applicationName = info->applicationInfo.applicationName;
    for (uint32_t i = 0; i < info->enabledExtensionCount; ++i) {
        // A null enabledExtensionNames with a non-zero count yields a null name, which fails as
        // not present.
        const char* name = info->enabledExtensionNames ? info->enabledExtensionNames[i] : nullptr;
        const bool offered = name && !config.refuses(name) &&
                             std::any_of(std::begin(EXTENSIONS), std::end(EXTENSIONS),
                                         [&](const Extension& e) { return std::strcmp(e.name, name) == 0; });
        if (!offered) {
            delete instance;
            return XR_ERROR_EXTENSION_NOT_PRESENT;
        }
        const std::string n = name;
        // Flags are OR-ed so that a name listed twice leaves them set; later calls gate on them,
        // for example createSession on openglEnabled.
        instance->openglEnabled |= n == XR_KHR_OPENGL_ENABLE_EXTENSION_NAME;
        instance->handTrackingEnabled |= n == XR_EXT_HAND_TRACKING_EXTENSION_NAME;
        instance->refreshRateEnabled |= n == XR_FB_DISPLAY_REFRESH_RATE_EXTENSION_NAME;
    }
    // Everything that can fail has been checked before this point, so no runtime state changes on
    // a failed call.
    Runtime& rt = runtime();
    const XrInstance handle = rt.instances.insert<XrInstance>(instance);
    rt.currentInstance = instance;
    // A fresh device, so poses and inputs left by a previous instance do not carry over.
    rt.device = SimDevice();
    rt.script = loadScript(config.script);
    rt.pendingCommands.clear();
    // The first configured refresh rate is the default; requestDisplayRefreshRate falls back to it
    // for a request of 0.
    rt.refreshRate = config.refreshRates.front();
    rt.lastBlendMode = "none";
    rt.lastReferenceSpace = "none";
    *out = handle;
    return XR_SUCCESS;
}

// Destroys an instance after its sessions (with their swapchains, spaces and hand trackers) and
// its action sets. The mirror is closed only when no instance remains.
XRAPI_ATTR XrResult XRAPI_CALL destroyInstance(XrInstance handle)
{
    LOCK_RUNTIME;
    GET_INSTANCE(instance, handle);
    Runtime& rt = runtime();
    rt.sessions.forEach([&](Session* s) {
        if (s->instance == instance) destroySession(s);
    });
    // The loop expects each destroyActionSet call to remove the set from actionSets; it always
    // destroys the newest remaining set.
    while (!instance->actionSets.empty())
        destroyActionSet(instance->actionSets.back());
    if (rt.currentInstance == instance) rt.currentInstance = nullptr;
    rt.instances.erase(instance);
    delete instance;
    // Closing the mirror is left until the last instance is gone, since every instance presents
    // through the same mirror.
    if (rt.instances.empty()) closeMirror();
    return XR_SUCCESS;
}

// Reports a fixed runtime name and version 1.1.0; the instance itself is only validated.
XRAPI_ATTR XrResult XRAPI_CALL getInstanceProperties(XrInstance handle, XrInstanceProperties* props)
{
    LOCK_RUNTIME;
    GET_INSTANCE(instance, handle);
    (void)instance;
    if (!props || props->type != XR_TYPE_INSTANCE_PROPERTIES) return XR_ERROR_VALIDATION_FAILURE;
    // Independent of the API version requested in createInstance.
    props->runtimeVersion = XR_MAKE_VERSION(1, 1, 0);
    std::snprintf(props->runtimeName, sizeof props->runtimeName, "Vellora simulated headset");
    return XR_SUCCESS;
}

// Hands out queued events oldest first, one per call, removing each from the queue.
XRAPI_ATTR XrResult XRAPI_CALL pollEvent(XrInstance handle, XrEventDataBuffer* event)
{
    LOCK_RUNTIME;
    GET_INSTANCE(instance, handle);
    if (!event) return XR_ERROR_VALIDATION_FAILURE;
    // XR_EVENT_UNAVAILABLE is a success code, so an empty queue is not an error.
    if (instance->events.empty()) return XR_EVENT_UNAVAILABLE;
    *event = instance->events.front();
    instance->events.pop_front();
    return XR_SUCCESS;
}

// Writes the enumerator name of value into buffer. Values not in the headers become a generic name
// carrying the number, for example -9999 becomes XR_UNKNOWN_FAILURE_-9999 and 9999 becomes
// XR_UNKNOWN_SUCCESS_9999.
XRAPI_ATTR XrResult XRAPI_CALL resultToString(XrInstance handle, XrResult value,
                                              char buffer[XR_MAX_RESULT_STRING_SIZE])
{
    LOCK_RUNTIME;
    GET_INSTANCE(instance, handle);
    (void)instance;
    const char* name = nullptr;
// The reflection header's X-macro expands this into one case per XrResult enumerator, each setting
// name to the enumerator's spelling.
#define XRSIM_RESULT_CASE(n, v)                                                                              \
    case n:                                                                                                  \
        name = #n;                                                                                           \
        break;
    switch (value) {
        XR_LIST_ENUM_XrResult(XRSIM_RESULT_CASE) default : break;
    }
#undef XRSIM_RESULT_CASE
    // Negative values are failures and non-negative values successes, as XrResult defines them.
    if (name)
        std::snprintf(buffer, XR_MAX_RESULT_STRING_SIZE, "%s", name);
    else
        std::snprintf(buffer, XR_MAX_RESULT_STRING_SIZE, "XR_%s_%d",
                      value < 0 ? "UNKNOWN_FAILURE" : "UNKNOWN_SUCCESS", static_cast<int>(value));
    return XR_SUCCESS;
}

// Writes the enumerator name of a structure type into buffer, or a generic name with the number
// for values the headers do not define.
XRAPI_ATTR XrResult XRAPI_CALL structureTypeToString(XrInstance handle, XrStructureType value,
                                                     char buffer[XR_MAX_STRUCTURE_NAME_SIZE])
{
    LOCK_RUNTIME;
    GET_INSTANCE(instance, handle);
    (void)instance;
    const char* name = nullptr;
#define XRSIM_TYPE_CASE(n, v)                                                                                \
    case n:                                                                                                  \
        name = #n;                                                                                           \
        break;
    switch (value) {
        XR_LIST_ENUM_XrStructureType(XRSIM_TYPE_CASE) default : break;
    }
#undef XRSIM_TYPE_CASE
    // Unlike resultToString, an unknown structure type gets a single prefix whatever its sign.
    if (name)
        std::snprintf(buffer, XR_MAX_STRUCTURE_NAME_SIZE, "%s", name);
    else
        std::snprintf(buffer, XR_MAX_STRUCTURE_NAME_SIZE, "XR_UNKNOWN_STRUCTURE_TYPE_%d",
                      static_cast<int>(value));
    return XR_SUCCESS;
}

// ---- System -----------------------------------------------------------------------------------

XRAPI_ATTR XrResult XRAPI_CALL getSystem(XrInstance handle, const XrSystemGetInfo* info, XrSystemId* systemId)
{
    // Head-mounted display is the only form factor with a system: handheld is reported as
    // unsupported, and any other value as invalid input.
    LOCK_RUNTIME;
    GET_INSTANCE(instance, handle);
    (void)instance;
    if (!info || !systemId || info->type != XR_TYPE_SYSTEM_GET_INFO) return XR_ERROR_VALIDATION_FAILURE;
    if (info->formFactor == XR_FORM_FACTOR_HANDHELD_DISPLAY) return XR_ERROR_FORM_FACTOR_UNSUPPORTED;
    if (info->formFactor != XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY) return XR_ERROR_VALIDATION_FAILURE;
    *systemId = SYSTEM_ID;
    return XR_SUCCESS;
}

// Describes the single simulated system. The 4096 size limit matches what createSwapchain and
// enumerateViewConfigurationViews allow.
XRAPI_ATTR XrResult XRAPI_CALL getSystemProperties(XrInstance handle, XrSystemId systemId,
                                                   XrSystemProperties* props)
{
    LOCK_RUNTIME;
    GET_INSTANCE(instance, handle);
    if (systemId != SYSTEM_ID) return XR_ERROR_SYSTEM_INVALID;
    if (!props || props->type != XR_TYPE_SYSTEM_PROPERTIES) return XR_ERROR_VALIDATION_FAILURE;
    props->systemId = SYSTEM_ID;
    props->vendorId = 0x5645; // "VE"
    std::snprintf(props->systemName, sizeof props->systemName, "Vellora simulated headset");
    props->graphicsProperties.maxSwapchainImageWidth = 4096;
    props->graphicsProperties.maxSwapchainImageHeight = 4096;
    props->graphicsProperties.maxLayerCount = MAX_LAYERS;
    props->trackingProperties.orientationTracking = XR_TRUE;
    props->trackingProperties.positionTracking = XR_TRUE;
    // Hand tracking support is reported only when the chain asks for it, and is true only if the
    // instance enabled the hand tracking extension.
    if (auto* hand = findNext<XrSystemHandTrackingPropertiesEXT>(props->next,
                                                                 XR_TYPE_SYSTEM_HAND_TRACKING_PROPERTIES_EXT))
        hand->supportsHandTracking = instance->handTrackingEnabled ? XR_TRUE : XR_FALSE;
    return XR_SUCCESS;
}

// Lists the blend modes from the config, in its order; endFrame accepts only these same values.
XRAPI_ATTR XrResult XRAPI_CALL enumerateEnvironmentBlendModes(XrInstance handle, XrSystemId systemId,
                                                              XrViewConfigurationType viewType,
                                                              uint32_t capacity, uint32_t* count,
                                                              XrEnvironmentBlendMode* modes)
{
    LOCK_RUNTIME;
    GET_INSTANCE(instance, handle);
    if (systemId != SYSTEM_ID) return XR_ERROR_SYSTEM_INVALID;
    if (viewType != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
        return XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED;
    // The config stores the modes as plain integers, cast back to the enum here.
    const auto& list = instance->config.blendModes;
    return fillArray(capacity, count, modes, list.size(), [&](XrEnvironmentBlendMode& m, size_t i) {
        m = static_cast<XrEnvironmentBlendMode>(list[i]);
        return true;
    });
}

// Primary stereo is the only view configuration, so exactly one value is reported.
XRAPI_ATTR XrResult XRAPI_CALL enumerateViewConfigurations(XrInstance handle, XrSystemId systemId,
                                                           uint32_t capacity, uint32_t* count,
                                                           XrViewConfigurationType* types)
{
    LOCK_RUNTIME;
    GET_INSTANCE(instance, handle);
    (void)instance;
    if (systemId != SYSTEM_ID) return XR_ERROR_SYSTEM_INVALID;
    return fillArray(capacity, count, types, 1, [](XrViewConfigurationType& t, size_t) {
        t = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
        return true;
    });
}

// Primary stereo with a fixed field of view: locateViews always returns the same frustum.
XRAPI_ATTR XrResult XRAPI_CALL getViewConfigurationProperties(XrInstance handle, XrSystemId systemId,
                                                              XrViewConfigurationType viewType,
                                                              XrViewConfigurationProperties* props)
{
    LOCK_RUNTIME;
    GET_INSTANCE(instance, handle);
    (void)instance;
    if (systemId != SYSTEM_ID) return XR_ERROR_SYSTEM_INVALID;
    if (viewType != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
        return XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED;
    if (!props || props->type != XR_TYPE_VIEW_CONFIGURATION_PROPERTIES) return XR_ERROR_VALIDATION_FAILURE;
    props->viewConfigurationType = viewType;
    props->fovMutable = XR_FALSE;
    return XR_SUCCESS;
}

// Reports two identical eye views sized from the config, each allowing one sample only, which is
// what createSwapchain requires.
XRAPI_ATTR XrResult XRAPI_CALL enumerateViewConfigurationViews(XrInstance handle, XrSystemId systemId,
                                                               XrViewConfigurationType viewType,
                                                               uint32_t capacity, uint32_t* count,
                                                               XrViewConfigurationView* views)
{
    LOCK_RUNTIME;
    GET_INSTANCE(instance, handle);
    if (systemId != SYSTEM_ID) return XR_ERROR_SYSTEM_INVALID;
    if (viewType != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
        return XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED;
    const SimConfig& c = instance->config;
    // Both views use the same size, so the view index is ignored; an element with the wrong type
    // field makes the callback return false.
    return fillArray(capacity, count, views, 2, [&](XrViewConfigurationView& v, size_t) {
        if (v.type != XR_TYPE_VIEW_CONFIGURATION_VIEW) return false;
        v.recommendedImageRectWidth = static_cast<uint32_t>(c.eyeWidth);
        v.recommendedImageRectHeight = static_cast<uint32_t>(c.eyeHeight);
        v.maxImageRectWidth = 4096;
        v.maxImageRectHeight = 4096;
        v.recommendedSwapchainSampleCount = 1;
        v.maxSwapchainSampleCount = 1;
        return true;
    });
}

// Reports the OpenGL range 3.3 to 4.6 and records the query, which createSession requires before
// it will create a session.
XRAPI_ATTR XrResult XRAPI_CALL getOpenGLGraphicsRequirements(XrInstance handle, XrSystemId systemId,
                                                             XrGraphicsRequirementsOpenGLKHR* requirements)
{
    LOCK_RUNTIME;
    GET_INSTANCE(instance, handle);
    if (systemId != SYSTEM_ID) return XR_ERROR_SYSTEM_INVALID;
    if (!requirements || requirements->type != XR_TYPE_GRAPHICS_REQUIREMENTS_OPENGL_KHR)
        return XR_ERROR_VALIDATION_FAILURE;
    requirements->minApiVersionSupported = XR_MAKE_VERSION(3, 3, 0);
    requirements->maxApiVersionSupported = XR_MAKE_VERSION(4, 6, 0);
    // Set only here; createSession fails with XR_ERROR_GRAPHICS_REQUIREMENTS_CALL_MISSING until
    // this has run.
    instance->graphicsRequirementsQueried = true;
    return XR_SUCCESS;
}

// ---- Session ----------------------------------------------------------------------------------

XRAPI_ATTR XrResult XRAPI_CALL createSession(XrInstance handle, const XrSessionCreateInfo* info,
                                             XrSession* out)
{
    LOCK_RUNTIME;
    GET_INSTANCE(instance, handle);
    if (!info || !out || info->type != XR_TYPE_SESSION_CREATE_INFO) return XR_ERROR_VALIDATION_FAILURE;
    if (info->systemId != SYSTEM_ID) return XR_ERROR_SYSTEM_INVALID;
    // Without the OpenGL extension enabled there is no graphics binding this runtime accepts.
    if (!instance->openglEnabled) return XR_ERROR_GRAPHICS_DEVICE_INVALID;
    if (!instance->graphicsRequirementsQueried) return XR_ERROR_GRAPHICS_REQUIREMENTS_CALL_MISSING;
    // Only the Xlib OpenGL binding is accepted, and it must carry both a display and a context.
    auto* binding =
        findNext<XrGraphicsBindingOpenGLXlibKHR>(info->next, XR_TYPE_GRAPHICS_BINDING_OPENGL_XLIB_KHR);
    if (!binding || !binding->xDisplay || !binding->glxContext) return XR_ERROR_GRAPHICS_DEVICE_INVALID;
    Runtime& rt = runtime();
    bool busy = false;
    // An instance may hold one session at a time; a second createSession while the first exists
    // fails with XR_ERROR_LIMIT_REACHED.
    rt.sessions.forEach([&](Session* s) { busy |= s->instance == instance; });
    if (busy) return XR_ERROR_LIMIT_REACHED;
    auto* session = new Session;
    session->instance = instance;
    const XrSession sessionHandle = rt.sessions.insert<XrSession>(session);
    rt.currentSession = session;
    // Remembered so that swapchain textures are deleted only while this context is current.
    g_sessionContext = binding->glxContext;
    // Queues the IDLE and READY state events in that order, so the application may begin the
    // session once it has read them.
    setSessionState(*session, XR_SESSION_STATE_IDLE);
    setSessionState(*session, XR_SESSION_STATE_READY);
    *out = sessionHandle;
    return XR_SUCCESS;
}

// Entry point for xrDestroySession; the teardown itself is shared with destroyInstance.
XRAPI_ATTR XrResult XRAPI_CALL destroySessionEntry(XrSession handle)
{
    LOCK_RUNTIME;
    GET_SESSION(session, handle);
    destroySession(session);
    return XR_SUCCESS;
}

// Starts the frame loop. The timeline is built from the instance's script plus commands queued
// since, and simulated time zero for the script is the clock value at this call.
XRAPI_ATTR XrResult XRAPI_CALL beginSession(XrSession handle, const XrSessionBeginInfo* info)
{
    LOCK_RUNTIME;
    GET_LIVE_SESSION(session, handle);
    if (!info || info->type != XR_TYPE_SESSION_BEGIN_INFO) return XR_ERROR_VALIDATION_FAILURE;
    if (info->primaryViewConfigurationType != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
        return XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED;
    // A running session is rejected before the state is checked, so a second begin reports
    // SESSION_RUNNING rather than NOT_READY.
    if (session->running) return XR_ERROR_SESSION_RUNNING;
    if (session->state != XR_SESSION_STATE_READY) return XR_ERROR_SESSION_NOT_READY;
    Runtime& rt = runtime();
    session->running = true;
    // Script command times count from here, and waitFrame's first prediction must lie after
    // lastPredicted.
    session->beginTime = rt.clock;
    session->lastPredicted = rt.clock;
    session->frames = 0;
    // A fresh copy of the script on every begin, so a session that is ended and begun again
    // replays it from the start.
    session->timeline = rt.script;
    session->timeline.insert(session->timeline.end(), rt.pendingCommands.begin(), rt.pendingCommands.end());
    rt.pendingCommands.clear();
    // Sorted by time; stable, so commands with equal times keep their script order with pending
    // commands after them.
    std::stable_sort(session->timeline.begin(), session->timeline.end(),
                     [](const SimCommand& a, const SimCommand& b) { return a.t < b.t; });
    session->nextCommand = 0;
    // Pacing restarts here: the simulated clock and the wall clock are paired at the moment of
    // beginning.
    g_realStart = std::chrono::steady_clock::now();
    g_realStartClock = rt.clock;
    return XR_SUCCESS;
}

// Stops the frame loop; allowed only from STOPPING, which the application reaches through
// requestExitSession or a scripted exit request.
XRAPI_ATTR XrResult XRAPI_CALL endSession(XrSession handle)
{
    LOCK_RUNTIME;
    GET_LIVE_SESSION(session, handle);
    if (!session->running) return XR_ERROR_SESSION_NOT_RUNNING;
    // Ending is refused until the session has been moved to STOPPING.
    if (session->state != XR_SESSION_STATE_STOPPING) return XR_ERROR_SESSION_NOT_STOPPING;
    session->running = false;
    session->waitedFrames = 0;
    session->frameBegun = false;
    // Passes through IDLE, then goes to EXITING if an exit was requested, otherwise back to READY
    // so that beginSession may run again.
    setSessionState(*session, XR_SESSION_STATE_IDLE);
    if (session->exitRequested)
        setSessionState(*session, XR_SESSION_STATE_EXITING);
    else
        setSessionState(*session, XR_SESSION_STATE_READY);
    return XR_SUCCESS;
}

// Application-side exit request on a running session; the state steps down to STOPPING inside
// requestExit.
XRAPI_ATTR XrResult XRAPI_CALL requestExitSession(XrSession handle)
{
    LOCK_RUNTIME;
    GET_LIVE_SESSION(session, handle);
    if (!session->running) return XR_ERROR_SESSION_NOT_RUNNING;
    requestExit(*session);
    return XR_SUCCESS;
}

// ---- Spaces -----------------------------------------------------------------------------------

XRAPI_ATTR XrResult XRAPI_CALL enumerateReferenceSpaces(XrSession handle, uint32_t capacity, uint32_t* count,
                                                        XrReferenceSpaceType* spaces)
{
    // Lists reference space types in a fixed order: view, local, then stage when offered.
    LOCK_RUNTIME;
    GET_LIVE_SESSION(session, handle);
    std::vector<XrReferenceSpaceType> list{XR_REFERENCE_SPACE_TYPE_VIEW, XR_REFERENCE_SPACE_TYPE_LOCAL};
    if (stageOffered(*session)) list.push_back(XR_REFERENCE_SPACE_TYPE_STAGE);
    return fillArray(capacity, count, spaces, list.size(), [&](XrReferenceSpaceType& t, size_t i) {
        t = list[i];
        return true;
    });
}

// Creates a view, local or stage space with the application's offset pose. The orientation must be
// a unit quaternion, otherwise XR_ERROR_POSE_INVALID.
XRAPI_ATTR XrResult XRAPI_CALL createReferenceSpace(XrSession handle, const XrReferenceSpaceCreateInfo* info,
                                                    XrSpace* out)
{
    LOCK_RUNTIME;
    GET_LIVE_SESSION(session, handle);
    if (!info || !out || info->type != XR_TYPE_REFERENCE_SPACE_CREATE_INFO)
        return XR_ERROR_VALIDATION_FAILURE;
    if (!referenceTypeOffered(*session, info->referenceSpaceType))
        return XR_ERROR_REFERENCE_SPACE_UNSUPPORTED;
    if (!isUnitQuat(info->poseInReferenceSpace.orientation)) return XR_ERROR_POSE_INVALID;
    auto* space = new Space;
    space->session = session;
    space->referenceType = info->referenceSpaceType;
    space->offset = info->poseInReferenceSpace;
    *out = runtime().spaces.insert<XrSpace>(space);
    return XR_SUCCESS;
}

// Stage bounds are a fixed rectangle; the other offered types have no bounds.
XRAPI_ATTR XrResult XRAPI_CALL getReferenceSpaceBoundsRect(XrSession handle, XrReferenceSpaceType type,
                                                           XrExtent2Df* bounds)
{
    LOCK_RUNTIME;
    GET_LIVE_SESSION(session, handle);
    if (!bounds) return XR_ERROR_VALIDATION_FAILURE;
    if (!referenceTypeOffered(*session, type)) return XR_ERROR_REFERENCE_SPACE_UNSUPPORTED;
    // A 3 by 2.5 rectangle, width along x and height along z by the XrExtent2Df convention for
    // bounds.
    if (type == XR_REFERENCE_SPACE_TYPE_STAGE) {
        *bounds = {3.0f, 2.5f};
        return XR_SUCCESS;
    }
    *bounds = {0, 0};
    // A success code that tells the application no bounds exist, with the extent zeroed above.
    return XR_SPACE_BOUNDS_UNAVAILABLE;
}

// Creates a space that follows a pose action, optionally narrowed to one subaction path; its pose
// is resolved each time it is located.
XRAPI_ATTR XrResult XRAPI_CALL createActionSpace(XrSession handle, const XrActionSpaceCreateInfo* info,
                                                 XrSpace* out)
{
    LOCK_RUNTIME;
    GET_LIVE_SESSION(session, handle);
    if (!info || !out || info->type != XR_TYPE_ACTION_SPACE_CREATE_INFO) return XR_ERROR_VALIDATION_FAILURE;
    Action* action = runtime().actions.find(info->action);
    if (!action) return XR_ERROR_HANDLE_INVALID;
    if (action->type != XR_ACTION_TYPE_POSE_INPUT) return XR_ERROR_ACTION_TYPE_MISMATCH;
    // A non-null subaction path must be one the action was created with; the null path means any
    // of them.
    if (info->subactionPath != XR_NULL_PATH &&
        std::find(action->subactionPaths.begin(), action->subactionPaths.end(), info->subactionPath) ==
            action->subactionPaths.end())
        return XR_ERROR_PATH_UNSUPPORTED;
    if (!isUnitQuat(info->poseInActionSpace.orientation)) return XR_ERROR_POSE_INVALID;
    auto* space = new Space;
    space->session = session;
    space->isAction = true;
    space->action = action;
    space->subactionPath = info->subactionPath;
    space->offset = info->poseInActionSpace;
    *out = runtime().spaces.insert<XrSpace>(space);
    return XR_SUCCESS;
}

// Locates space relative to base from current device state; the time is only checked to be
// positive, and poses are not predicted for it.
XRAPI_ATTR XrResult XRAPI_CALL locateSpace(XrSpace spaceHandle, XrSpace baseHandle, XrTime time,
                                           XrSpaceLocation* location)
{
    LOCK_RUNTIME;
    GET_SPACE(space, spaceHandle);
    GET_SPACE(base, baseHandle);
    if (!location || location->type != XR_TYPE_SPACE_LOCATION) return XR_ERROR_VALIDATION_FAILURE;
    // Checked before session loss, so a non-positive time reports TIME_INVALID even on a lost
    // session.
    if (time <= 0) return XR_ERROR_TIME_INVALID;
    if (space->session->lost) return XR_ERROR_SESSION_LOST;
    XrPosef a;
    XrPosef b;
    // Velocity is never computed: a chained XrSpaceVelocity is returned with zero flags.
    if (auto* velocity = findNext<XrSpaceVelocity>(location->next, XR_TYPE_SPACE_VELOCITY))
        velocity->velocityFlags = 0;
    // If either space cannot be located, the call still succeeds, with no valid flags and an
    // identity pose.
    if (!spaceWorldPose(*space, a) || !spaceWorldPose(*base, b)) {
        location->locationFlags = 0;
        location->pose = identityPose();
        return XR_SUCCESS;
    }
    // The space's world pose expressed in the base's frame. For example, a view space with
    // identity offset located in a local space gives the head pose minus the 1.6 height of the
    // local origin.
    location->pose = inverse(b) * a;
    location->locationFlags = XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_POSITION_VALID_BIT |
                              XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT |
                              XR_SPACE_LOCATION_POSITION_TRACKED_BIT;
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL destroySpace(XrSpace handle)
{
    LOCK_RUNTIME;
    GET_SPACE(space, handle);
    runtime().spaces.erase(space);
    delete space;
    return XR_SUCCESS;
}

// Returns two eye poses in the given space, plus a symmetric field of view derived from the
// config's eye image size. When the base space cannot be located, the views sit at an identity
// head and the state flags are zero.
XRAPI_ATTR XrResult XRAPI_CALL locateViews(XrSession handle, const XrViewLocateInfo* info, XrViewState* state,
                                           uint32_t capacity, uint32_t* count, XrView* views)
{
    LOCK_RUNTIME;
    GET_LIVE_SESSION(session, handle);
    if (!info || info->type != XR_TYPE_VIEW_LOCATE_INFO || !state || state->type != XR_TYPE_VIEW_STATE)
        return XR_ERROR_VALIDATION_FAILURE;
    if (info->viewConfigurationType != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
        return XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED;
    if (info->displayTime <= 0) return XR_ERROR_TIME_INVALID;
    // Looked up in the whole registry; the base space is not checked to belong to this session.
    Space* base = runtime().spaces.find(info->space);
    if (!base) return XR_ERROR_HANDLE_INVALID;
    XrPosef basePose;
    const bool located = spaceWorldPose(*base, basePose);
    // The head pose expressed in the base space, on which both eye offsets are composed.
    const XrPosef head = located ? inverse(basePose) * runtime().device.head : identityPose();
    state->viewStateFlags = located ? XR_VIEW_STATE_ORIENTATION_VALID_BIT | XR_VIEW_STATE_POSITION_VALID_BIT |
                                          XR_VIEW_STATE_ORIENTATION_TRACKED_BIT |
                                          XR_VIEW_STATE_POSITION_TRACKED_BIT
                                    : 0;
    const SimConfig& c = session->instance->config;
    // A symmetric frustum, 90 degrees tall, as wide as the eye image's aspect makes it.
    const float halfV = std::atan(1.0f);
    const float halfH = std::atan(static_cast<float>(c.eyeWidth) / static_cast<float>(c.eyeHeight));
    return fillArray(capacity, count, views, 2, [&](XrView& v, size_t i) {
        if (v.type != XR_TYPE_VIEW) return false;
        // Left eye first: each eye sits half the interpupillary distance along the head's x axis,
        // negative for left.
        const XrPosef eye{{0, 0, 0, 1}, {(i == 0 ? -0.5f : 0.5f) * IPD_M, 0, 0}};
        v.pose = head * eye;
        // XrFovf order is left, right, up, down. With a 1920 by 1080 eye image, halfH is about
        // 60.6 degrees while halfV stays at 45.
        v.fov = {-halfH, halfH, halfV, -halfV};
        return true;
    });
}

// ---- Swapchains -------------------------------------------------------------------------------

XRAPI_ATTR XrResult XRAPI_CALL enumerateSwapchainFormats(XrSession handle, uint32_t capacity, uint32_t* count,
                                                         int64_t* formats)
{
    // Reports SWAPCHAIN_FORMATS in its own order.
    LOCK_RUNTIME;
    GET_LIVE_SESSION(session, handle);
    (void)session;
    return fillArray(capacity, count, formats, std::size(SWAPCHAIN_FORMATS), [](int64_t& f, size_t i) {
        f = SWAPCHAIN_FORMATS[i];
        return true;
    });
}

// Creates the swapchain's textures in the application's current OpenGL context, with every mip
// level allocated up front. On any OpenGL error the textures are deleted and nothing is
// registered.
XRAPI_ATTR XrResult XRAPI_CALL createSwapchain(XrSession handle, const XrSwapchainCreateInfo* info,
                                               XrSwapchain* out)
{
    LOCK_RUNTIME;
    GET_LIVE_SESSION(session, handle);
    if (!info || !out || info->type != XR_TYPE_SWAPCHAIN_CREATE_INFO) return XR_ERROR_VALIDATION_FAILURE;
    if (session->instance->config.swapchainFail) {
        std::fprintf(stderr, "xrsim: refusing to create a swapchain (swapchain_fail)\n");
        return XR_ERROR_RUNTIME_FAILURE;
    }
    if (std::find(std::begin(SWAPCHAIN_FORMATS), std::end(SWAPCHAIN_FORMATS), info->format) ==
        std::end(SWAPCHAIN_FORMATS))
        return XR_ERROR_SWAPCHAIN_FORMAT_UNSUPPORTED;
    // Zero or oversized dimensions and zero counts are invalid input, while unsupported but valid
    // settings are rejected below as unsupported features.
    if (info->width == 0 || info->height == 0 || info->width > 4096 || info->height > 4096 ||
        info->arraySize == 0 || info->mipCount == 0 || info->faceCount == 0)
        return XR_ERROR_VALIDATION_FAILURE;
    // 13 levels is the full chain for the 4096 limit (4096 down to 1). Cube maps and multisampling
    // are not supported.
    if (info->sampleCount != 1 || info->faceCount != 1 || info->mipCount > 13)
        return XR_ERROR_FEATURE_UNSUPPORTED;
    // glGetString returns null when no context is current, which would make every following OpenGL
    // call meaningless.
    if (!glGetString(GL_VERSION)) {
        std::fprintf(stderr, "xrsim: xrCreateSwapchain needs the application's OpenGL context current\n");
        return XR_ERROR_GRAPHICS_DEVICE_INVALID;
    }
    const bool depth = isDepthFormat(info->format);
    // Pixel format and type used only to allocate storage with no data: a packed depth-stencil
    // layout for depth24 stencil8, float for depth32F, unsigned int for other depth formats and
    // bytes for the color formats.
    const GLenum format = info->format == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL
                          : depth                             ? GL_DEPTH_COMPONENT
                                                              : GL_RGBA;
    const GLenum type = info->format == GL_DEPTH24_STENCIL8     ? GL_UNSIGNED_INT_24_8
                        : info->format == GL_DEPTH_COMPONENT32F ? GL_FLOAT
                        : depth                                 ? GL_UNSIGNED_INT
                                                                : GL_UNSIGNED_BYTE;
    auto* swapchain = new Swapchain;
    swapchain->session = session;
    swapchain->info = *info;
    // The stored copy must not point into the caller's chain, which may be gone after this call
    // returns.
    swapchain->info.next = nullptr;
    swapchain->target = info->arraySize > 1 ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
    swapchain->textures.resize(SWAPCHAIN_IMAGES);
    // Drains errors left by the application, so the check after allocation sees only errors from
    // this call.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint previous = 0;
    // The application's current binding for the target used, restored after allocation so its own
    // state is undisturbed.
    glGetIntegerv(info->arraySize > 1 ? GL_TEXTURE_BINDING_2D_ARRAY : GL_TEXTURE_BINDING_2D, &previous);
    glGenTextures(SWAPCHAIN_IMAGES, swapchain->textures.data());
    for (GLuint texture : swapchain->textures) {
        glBindTexture(swapchain->target, texture);
        for (uint32_t level = 0; level < info->mipCount; ++level) {
            // Each level halves both sides, but never below 1: a 1024 by 256 image at level 9 is 2
            // by 1.
            const GLsizei w = std::max<GLsizei>(1, static_cast<GLsizei>(info->width >> level));
            const GLsizei h = std::max<GLsizei>(1, static_cast<GLsizei>(info->height >> level));
            if (info->arraySize > 1)
                glTexImage3D(GL_TEXTURE_2D_ARRAY, static_cast<GLint>(level), static_cast<GLint>(info->format),
                             w, h, static_cast<GLsizei>(info->arraySize), 0, format, type, nullptr);
            else
                glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(info->format), w, h,
                             0, format, type, nullptr);
        }
        // Limits sampling to the allocated levels; with a single level, the filter below avoids
        // mipmaps so the texture is complete.
        glTexParameteri(swapchain->target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(info->mipCount - 1));
        glTexParameteri(swapchain->target, GL_TEXTURE_MIN_FILTER,
                        info->mipCount > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        glTexParameteri(swapchain->target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(swapchain->target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(swapchain->target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glBindTexture(swapchain->target, static_cast<GLuint>(previous));
    // One check covers every call above; a failure anywhere rolls back the whole swapchain.
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        std::fprintf(stderr, "xrsim: OpenGL error 0x%x while creating swapchain textures\n", error);
        glDeleteTextures(SWAPCHAIN_IMAGES, swapchain->textures.data());
        delete swapchain;
        return XR_ERROR_RUNTIME_FAILURE;
    }
    *out = runtime().swapchains.insert<XrSwapchain>(swapchain);
    return XR_SUCCESS;
}

// Entry point for xrDestroySwapchain, sharing the teardown used by destroySession.
XRAPI_ATTR XrResult XRAPI_CALL destroySwapchainEntry(XrSwapchain handle)
{
    LOCK_RUNTIME;
    GET_SWAPCHAIN(swapchain, handle);
    destroySwapchain(swapchain);
    return XR_SUCCESS;
}

// Reports the OpenGL texture names in index order, which acquireSwapchainImage's indices refer to.
XRAPI_ATTR XrResult XRAPI_CALL enumerateSwapchainImages(XrSwapchain handle, uint32_t capacity,
                                                        uint32_t* count, XrSwapchainImageBaseHeader* images)
{
    LOCK_RUNTIME;
    GET_SWAPCHAIN(swapchain, handle);
    // With XR_KHR_opengl_enable the caller's array holds XrSwapchainImageOpenGLKHR elements; the
    // callback checks each element's type before filling it.
    auto* gl = reinterpret_cast<XrSwapchainImageOpenGLKHR*>(images);
    return fillArray(capacity, count, gl, swapchain->textures.size(),
                     [&](XrSwapchainImageOpenGLKHR& image, size_t i) {
                         if (image.type != XR_TYPE_SWAPCHAIN_IMAGE_OPENGL_KHR) return false;
                         image.image = swapchain->textures[i];
                         return true;
                     });
}

// Hands out images round-robin and records each acquired index in order; at most as many images as
// the swapchain has may be outstanding.
XRAPI_ATTR XrResult XRAPI_CALL acquireSwapchainImage(XrSwapchain handle,
                                                     const XrSwapchainImageAcquireInfo* info, uint32_t* index)
{
    LOCK_RUNTIME;
    GET_SWAPCHAIN(swapchain, handle);
    if (!index || (info && info->type != XR_TYPE_SWAPCHAIN_IMAGE_ACQUIRE_INFO))
        return XR_ERROR_VALIDATION_FAILURE;
    if (swapchain->session->lost) return XR_ERROR_SESSION_LOST;
    // Every image already acquired and not yet released means there is none left to hand out.
    if (swapchain->acquired.size() >= swapchain->textures.size()) return XR_ERROR_CALL_ORDER_INVALID;
    *index = swapchain->nextIndex;
    swapchain->acquired.push_back(swapchain->nextIndex);
    // Wraps to index 0 after the last image, so release order must follow acquire order for
    // indices to match.
    swapchain->nextIndex = (swapchain->nextIndex + 1) % static_cast<uint32_t>(swapchain->textures.size());
    return XR_SUCCESS;
}

// Waiting never blocks, and the timeout is ignored; only the call order is enforced.
XRAPI_ATTR XrResult XRAPI_CALL waitSwapchainImage(XrSwapchain handle, const XrSwapchainImageWaitInfo* info)
{
    LOCK_RUNTIME;
    GET_SWAPCHAIN(swapchain, handle);
    if (!info || info->type != XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO) return XR_ERROR_VALIDATION_FAILURE;
    if (swapchain->session->lost) return XR_ERROR_SESSION_LOST;
    // Exactly one wait is allowed per release: a second wait before releasing fails.
    if (swapchain->acquired.empty() || swapchain->waited) return XR_ERROR_CALL_ORDER_INVALID;
    swapchain->waited = true;
    return XR_SUCCESS;
}

// Releases the oldest acquired image, which must have been waited on.
XRAPI_ATTR XrResult XRAPI_CALL releaseSwapchainImage(XrSwapchain handle,
                                                     const XrSwapchainImageReleaseInfo* info)
{
    LOCK_RUNTIME;
    GET_SWAPCHAIN(swapchain, handle);
    if (info && info->type != XR_TYPE_SWAPCHAIN_IMAGE_RELEASE_INFO) return XR_ERROR_VALIDATION_FAILURE;
    if (swapchain->session->lost) return XR_ERROR_SESSION_LOST;
    if (!swapchain->waited) return XR_ERROR_CALL_ORDER_INVALID;
    // The index remembered here is what checkSubImage requires before a swapchain may appear in a
    // layer.
    swapchain->lastReleased = static_cast<int>(swapchain->acquired.front());
    swapchain->acquired.pop_front();
    swapchain->waited = false;
    return XR_SUCCESS;
}

// ---- Frame loop -------------------------------------------------------------------------------

XRAPI_ATTR XrResult XRAPI_CALL waitFrame(XrSession handle, const XrFrameWaitInfo* info, XrFrameState* state)
{
    using Clock = std::chrono::steady_clock;
    // Set only when realtime pacing is on; the sleep happens after the lock is released.
    std::optional<Clock::time_point> wakeAt;
    {
        LOCK_RUNTIME;
        GET_LIVE_SESSION(session, handle);
        if ((info && info->type != XR_TYPE_FRAME_WAIT_INFO) || !state || state->type != XR_TYPE_FRAME_STATE)
            return XR_ERROR_VALIDATION_FAILURE;
        if (!session->running) return XR_ERROR_SESSION_NOT_RUNNING;
        Runtime& rt = runtime();
        // Each call advances the simulated clock by one display period, whatever the pacing.
        const XrTime period = periodNs();
        rt.clock += period;
        const bool realtime = session->instance->config.realtime;
        if (realtime) {
            // An application slower than the display misses frames: the clock catches up with
            // real time in whole periods, as a headset's display keeps its own pace.
            const XrTime real =
                g_realStartClock +
                std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - g_realStart).count();
            // Whole missed periods are added. With a 10 ms period, clock at 100 ms and real time
            // at 140 ms, the clock moves to 140 ms; with real time at 105 ms, nothing is added and
            // the caller sleeps until 110 ms.
            if (real > rt.clock + period) rt.clock += (real - rt.clock) / period * period;
            // Wall time corresponding to the new clock value; the call sleeps until then, so
            // frames come no faster than the display rate.
            wakeAt = g_realStart + std::chrono::nanoseconds(rt.clock - g_realStartClock);
        }
        // One period ahead of the clock, but always later than the previous prediction, so
        // predicted display times strictly increase even after a refresh rate change.
        const XrTime predicted = std::max(rt.clock + period, session->lastPredicted + 1);
        session->lastPredicted = predicted;
        applyDueCommands(*session, predicted);
        // The first wait after beginning moves a ready session through SYNCHRONIZED and VISIBLE to
        // FOCUSED, queuing three events, unless it is leaving or lost.
        if (session->state == XR_SESSION_STATE_READY && !session->exitRequested && !session->lost) {
            setSessionState(*session, XR_SESSION_STATE_SYNCHRONIZED);
            setSessionState(*session, XR_SESSION_STATE_VISIBLE);
            setSessionState(*session, XR_SESSION_STATE_FOCUSED);
        }
        state->predictedDisplayTime = predicted;
        state->predictedDisplayPeriod = period;
        // Rendering is asked for only while the session is VISIBLE or FOCUSED; a session stepping
        // down through requestExit gets false.
        state->shouldRender =
            session->state == XR_SESSION_STATE_VISIBLE || session->state == XR_SESSION_STATE_FOCUSED
                ? XR_TRUE
                : XR_FALSE;
        // Counts waits not yet consumed by beginFrame, which fails when this is zero.
        ++session->waitedFrames;
    }
    // Outside the lock, so that the control function is never held up by the pacing.
    if (wakeAt) std::this_thread::sleep_until(*wakeAt);
    return XR_SUCCESS;
}

// Consumes one waitFrame. A second begin without an endFrame still succeeds, but returns
// XR_FRAME_DISCARDED and leaves the frame open.
XRAPI_ATTR XrResult XRAPI_CALL beginFrame(XrSession handle, const XrFrameBeginInfo* info)
{
    LOCK_RUNTIME;
    GET_LIVE_SESSION(session, handle);
    if (info && info->type != XR_TYPE_FRAME_BEGIN_INFO) return XR_ERROR_VALIDATION_FAILURE;
    if (!session->running) return XR_ERROR_SESSION_NOT_RUNNING;
    // Each begin must follow its own wait: two begins after a single wait fail on the second.
    if (session->waitedFrames == 0) return XR_ERROR_CALL_ORDER_INVALID;
    --session->waitedFrames;
    // The open frame is discarded in favor of this one; frameBegun stays true for endFrame.
    if (session->frameBegun) return XR_FRAME_DISCARDED;
    session->frameBegun = true;
    return XR_SUCCESS;
}

// Checks that a layer's sub-image names a live swapchain that has released at least one image, and
// that its rectangle and array index fit the swapchain.
XrResult checkSubImage(const XrSwapchainSubImage& sub)
{
    Swapchain* swapchain = runtime().swapchains.find(sub.swapchain);
    if (!swapchain) return XR_ERROR_HANDLE_INVALID;
    // lastReleased is negative until the first releaseSwapchainImage.
    if (swapchain->lastReleased < 0) return XR_ERROR_LAYER_INVALID;
    const XrRect2Di& r = sub.imageRect;
    // The rectangle must lie inside the image: with width 1024, offset 512 and extent 600 the
    // right edge 1112 exceeds 1024, so it is rejected.
    if (r.offset.x < 0 || r.offset.y < 0 || r.extent.width <= 0 || r.extent.height <= 0 ||
        r.offset.x + r.extent.width > static_cast<int32_t>(swapchain->info.width) ||
        r.offset.y + r.extent.height > static_cast<int32_t>(swapchain->info.height))
        return XR_ERROR_SWAPCHAIN_RECT_INVALID;
    // Array index counts from zero, so it must be less than the swapchain's array size.
    if (sub.imageArrayIndex >= swapchain->info.arraySize) return XR_ERROR_VALIDATION_FAILURE;
    return XR_SUCCESS;
}

// Validates one composition layer against the session: its space must belong to the session, and
// only projection layers with exactly two views and quad layers are accepted.
XrResult checkLayer(const XrCompositionLayerBaseHeader* layer, const Session& session)
{
    if (!layer) return XR_ERROR_LAYER_INVALID;
    Space* space = runtime().spaces.find(layer->space);
    // A space of another session counts as an invalid handle.
    if (!space || space->session != &session) return XR_ERROR_HANDLE_INVALID;
    if (layer->type == XR_TYPE_COMPOSITION_LAYER_PROJECTION) {
        auto* projection = reinterpret_cast<const XrCompositionLayerProjection*>(layer);
        // Primary stereo is the only configuration, so exactly two views are required.
        if (projection->viewCount != 2 || !projection->views) return XR_ERROR_VALIDATION_FAILURE;
        for (uint32_t i = 0; i < 2; ++i) {
            const XrCompositionLayerProjectionView& view = projection->views[i];
            if (view.type != XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW) return XR_ERROR_VALIDATION_FAILURE;
            if (!isUnitQuat(view.pose.orientation)) return XR_ERROR_POSE_INVALID;
            if (XrResult r = checkSubImage(view.subImage); XR_FAILED(r)) return r;
        }
        return XR_SUCCESS;
    }
    if (layer->type == XR_TYPE_COMPOSITION_LAYER_QUAD) {
        auto* quad = reinterpret_cast<const XrCompositionLayerQuad*>(layer);
        if (!isUnitQuat(quad->pose.orientation)) return XR_ERROR_POSE_INVALID;
        return checkSubImage(quad->subImage);
    }
    return XR_ERROR_LAYER_INVALID;
}

// Closes the open frame after validating the blend mode and every layer, then presents the last
// projection layer to the mirror and may lose the session when the configured frame count is
// reached.
XRAPI_ATTR XrResult XRAPI_CALL endFrame(XrSession handle, const XrFrameEndInfo* info)
{
    LOCK_RUNTIME;
    GET_LIVE_SESSION(session, handle);
    if (!info || info->type != XR_TYPE_FRAME_END_INFO) return XR_ERROR_VALIDATION_FAILURE;
    if (!session->running) return XR_ERROR_SESSION_NOT_RUNNING;
    if (!session->frameBegun) return XR_ERROR_CALL_ORDER_INVALID;
    if (info->displayTime <= 0) return XR_ERROR_TIME_INVALID;
    const auto& modes = session->instance->config.blendModes;
    if (std::find(modes.begin(), modes.end(), static_cast<int>(info->environmentBlendMode)) == modes.end())
        return XR_ERROR_ENVIRONMENT_BLEND_MODE_UNSUPPORTED;
    if (info->layerCount > MAX_LAYERS) return XR_ERROR_LAYER_LIMIT_EXCEEDED;
    if (info->layerCount > 0 && !info->layers) return XR_ERROR_VALIDATION_FAILURE;
    // Only the last projection layer in the list is presented; earlier ones and all quads are
    // validated but not shown.
    const XrCompositionLayerProjection* shown = nullptr;
    for (uint32_t i = 0; i < info->layerCount; ++i) {
        if (XrResult r = checkLayer(info->layers[i], *session); XR_FAILED(r)) return r;
        if (info->layers[i]->type == XR_TYPE_COMPOSITION_LAYER_PROJECTION)
            shown = reinterpret_cast<const XrCompositionLayerProjection*>(info->layers[i]);
    }
    Runtime& rt = runtime();
    session->frameBegun = false;
    ++session->frames;
    rt.lastBlendMode = blendModeName(info->environmentBlendMode);
    // The reference space name is updated only when a projection layer was submitted; the blend
    // mode is recorded on every frame.
    if (shown) {
        Space* space = rt.spaces.find(shown->space);
        rt.lastReferenceSpace = space->isAction ? "action" : referenceSpaceName(space->referenceType);
    }
    // Called on every ended frame, with nullptr when no projection layer was submitted.
    presentFrame(*session, shown);
    const long long loseAt = session->instance->config.loseSessionAtFrame;
    // A negative setting disables loss; 0 loses the session after the first ended frame, and N
    // after the Nth.
    if (loseAt >= 0 && session->frames >= loseAt && !session->lost) {
        std::fprintf(stderr, "xrsim: losing the session after frame %lld (lose_session_at_frame)\n",
                     session->frames);
        loseSession(*session);
    }
    return XR_SUCCESS;
}

// ---- XR_FB_display_refresh_rate ---------------------------------------------------------------

XRAPI_ATTR XrResult XRAPI_CALL enumerateDisplayRefreshRates(XrSession handle, uint32_t capacity,
                                                            uint32_t* count, float* rates)
{
    // Lists the configured refresh rates, in config order.
    LOCK_RUNTIME;
    GET_LIVE_SESSION(session, handle);
    const auto& list = session->instance->config.refreshRates;
    return fillArray(capacity, count, rates, list.size(), [&](float& r, size_t i) {
        r = list[i];
        return true;
    });
}

// Reports the runtime-wide rate, shared by every session and reset by createInstance.
XRAPI_ATTR XrResult XRAPI_CALL getDisplayRefreshRate(XrSession handle, float* rate)
{
    LOCK_RUNTIME;
    GET_LIVE_SESSION(session, handle);
    (void)session;
    if (!rate) return XR_ERROR_VALIDATION_FAILURE;
    *rate = runtime().refreshRate;
    return XR_SUCCESS;
}

// Switches the display rate to one of the configured values; the change takes effect on the next
// waitFrame through periodNs.
XRAPI_ATTR XrResult XRAPI_CALL requestDisplayRefreshRate(XrSession handle, float rate)
{
    LOCK_RUNTIME;
    GET_LIVE_SESSION(session, handle);
    const auto& list = session->instance->config.refreshRates;
    // 0 stands for no preference and selects the configured default.
    if (rate == 0.0f) rate = list.front(); // no preference: the system's default
    // The rate must equal a configured value exactly; a close float such as 89.99 for 90 is
    // rejected.
    if (std::find(list.begin(), list.end(), rate) == list.end())
        return XR_ERROR_DISPLAY_REFRESH_RATE_UNSUPPORTED_FB;
    Runtime& rt = runtime();
    // An event is queued only when the rate actually changes; asking for the current rate does
    // nothing.
    if (rate != rt.refreshRate) {
        XrEventDataDisplayRefreshRateChangedFB event{XR_TYPE_EVENT_DATA_DISPLAY_REFRESH_RATE_CHANGED_FB};
        event.fromDisplayRefreshRate = rt.refreshRate;
        event.toDisplayRefreshRate = rate;
        rt.refreshRate = rate;
        pushEvent(*session->instance, &event, sizeof event);
    }
    return XR_SUCCESS;
}

} // namespace

// ---- Shared helpers ---------------------------------------------------------------------------

void pushEvent(Instance& instance, const void* event, size_t size)
{
    // Copies at most one XrEventDataBuffer's worth; a shorter event leaves the rest zeroed.
    XrEventDataBuffer buffer{};
    std::memcpy(&buffer, event, std::min(size, sizeof buffer));
    // With 256 unread events, the oldest is dropped for each new one.
    if (instance.events.size() >= 256) // the application stopped reading: keep the newest
        instance.events.pop_front();
    instance.events.push_back(buffer);
}

// Every state change queues a state-changed event stamped with the current simulated clock, so a
// chain of changes yields one event per step, in order.
void setSessionState(Session& session, XrSessionState state)
{
    session.state = state;
    XrEventDataSessionStateChanged event{XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED};
    event.session = toHandle<XrSession>(session.handle);
    event.state = state;
    event.time = runtime().clock;
    pushEvent(*session.instance, &event, sizeof event);
}

// Moves the session to LOSS_PENDING once; later calls do nothing.
void loseSession(Session& session)
{
    if (session.lost) return;
    setSessionState(session, XR_SESSION_STATE_LOSS_PENDING);
    // Set after the event is queued; frame, swapchain and space calls then report the loss.
    session.lost = true;
}

// Steps the session toward STOPPING, or to EXITING when it is not running. Ignored for a lost
// session or once an exit is already requested.
void requestExit(Session& session)
{
    if (session.lost || session.exitRequested) return;
    session.exitRequested = true;
    // A session that was never begun, or has been ended, goes straight through IDLE to EXITING.
    if (!session.running) {
        setSessionState(session, XR_SESSION_STATE_IDLE);
        setSessionState(session, XR_SESSION_STATE_EXITING);
        return;
    }
    // Each test sees the state left by the line before, so FOCUSED cascades through VISIBLE and
    // SYNCHRONIZED to STOPPING, queuing three events, and READY goes through SYNCHRONIZED to
    // STOPPING.
    if (session.state == XR_SESSION_STATE_FOCUSED) setSessionState(session, XR_SESSION_STATE_VISIBLE);
    if (session.state == XR_SESSION_STATE_VISIBLE) setSessionState(session, XR_SESSION_STATE_SYNCHRONIZED);
    if (session.state == XR_SESSION_STATE_READY) setSessionState(session, XR_SESSION_STATE_SYNCHRONIZED);
    if (session.state == XR_SESSION_STATE_SYNCHRONIZED) setSessionState(session, XR_SESSION_STATE_STOPPING);
}

// Carries out a scripted command's effect on the session; any other request value does nothing.
void applySessionRequest(Session& session, SessionRequest request)
{
    if (request == SessionRequest::LoseSession)
        loseSession(session);
    else if (request == SessionRequest::RequestExit)
        requestExit(session);
}

// Names a blend mode for lastBlendMode; values outside the three core modes become unknown.
const char* blendModeName(XrEnvironmentBlendMode mode)
{
    switch (mode) {
    case XR_ENVIRONMENT_BLEND_MODE_OPAQUE:
        return "opaque";
    case XR_ENVIRONMENT_BLEND_MODE_ADDITIVE:
        return "additive";
    case XR_ENVIRONMENT_BLEND_MODE_ALPHA_BLEND:
        return "alpha_blend";
    default:
        return "unknown";
    }
}

const char* referenceSpaceName(XrReferenceSpaceType type)
{
    switch (type) {
    case XR_REFERENCE_SPACE_TYPE_VIEW:
        return "view";
    case XR_REFERENCE_SPACE_TYPE_LOCAL:
        return "local";
    case XR_REFERENCE_SPACE_TYPE_STAGE:
        return "stage";
    default:
        return "unknown";
    }
}

// Lower-case names for the session states; the two values not listed fall to unknown.
const char* sessionStateName(XrSessionState state)
{
    switch (state) {
    case XR_SESSION_STATE_IDLE:
        return "idle";
    case XR_SESSION_STATE_READY:
        return "ready";
    case XR_SESSION_STATE_SYNCHRONIZED:
        return "synchronized";
    case XR_SESSION_STATE_VISIBLE:
        return "visible";
    case XR_SESSION_STATE_FOCUSED:
        return "focused";
    case XR_SESSION_STATE_STOPPING:
        return "stopping";
    case XR_SESSION_STATE_LOSS_PENDING:
        return "loss_pending";
    case XR_SESSION_STATE_EXITING:
        return "exiting";
    default:
        return "unknown";
    }
}

// Appends every entry point defined here to the dispatch table, each with its OpenXR name and the
// extension tag it is filed under; core functions use ExtNone.
void addCoreFunctions(std::vector<ProcEntry>& table)
{
// Function pointers are stored as PFN_xrVoidFunction, the generic type xrGetInstanceProcAddr hands
// out.
#define XRSIM_FN(name, fn, ext) table.push_back({name, reinterpret_cast<PFN_xrVoidFunction>(fn), ext})
    XRSIM_FN("xrEnumerateApiLayerProperties", enumerateApiLayerProperties, ExtNone);
    XRSIM_FN("xrEnumerateInstanceExtensionProperties", enumerateInstanceExtensionProperties, ExtNone);
    XRSIM_FN("xrCreateInstance", createInstance, ExtNone);
    XRSIM_FN("xrDestroyInstance", destroyInstance, ExtNone);
    XRSIM_FN("xrGetInstanceProperties", getInstanceProperties, ExtNone);
    XRSIM_FN("xrPollEvent", pollEvent, ExtNone);
    XRSIM_FN("xrResultToString", resultToString, ExtNone);
    XRSIM_FN("xrStructureTypeToString", structureTypeToString, ExtNone);
    XRSIM_FN("xrGetSystem", getSystem, ExtNone);
    XRSIM_FN("xrGetSystemProperties", getSystemProperties, ExtNone);
    XRSIM_FN("xrEnumerateEnvironmentBlendModes", enumerateEnvironmentBlendModes, ExtNone);
    XRSIM_FN("xrEnumerateViewConfigurations", enumerateViewConfigurations, ExtNone);
    XRSIM_FN("xrGetViewConfigurationProperties", getViewConfigurationProperties, ExtNone);
    XRSIM_FN("xrEnumerateViewConfigurationViews", enumerateViewConfigurationViews, ExtNone);
    XRSIM_FN("xrCreateSession", createSession, ExtNone);
    // Maps to destroySessionEntry, the entry point, not the internal destroySession helper.
    XRSIM_FN("xrDestroySession", destroySessionEntry, ExtNone);
    XRSIM_FN("xrBeginSession", beginSession, ExtNone);
    XRSIM_FN("xrEndSession", endSession, ExtNone);
    XRSIM_FN("xrRequestExitSession", requestExitSession, ExtNone);
    XRSIM_FN("xrEnumerateReferenceSpaces", enumerateReferenceSpaces, ExtNone);
    XRSIM_FN("xrCreateReferenceSpace", createReferenceSpace, ExtNone);
    XRSIM_FN("xrGetReferenceSpaceBoundsRect", getReferenceSpaceBoundsRect, ExtNone);
    XRSIM_FN("xrCreateActionSpace", createActionSpace, ExtNone);
    XRSIM_FN("xrLocateSpace", locateSpace, ExtNone);
    XRSIM_FN("xrDestroySpace", destroySpace, ExtNone);
    XRSIM_FN("xrLocateViews", locateViews, ExtNone);
    XRSIM_FN("xrEnumerateSwapchainFormats", enumerateSwapchainFormats, ExtNone);
    XRSIM_FN("xrCreateSwapchain", createSwapchain, ExtNone);
    XRSIM_FN("xrDestroySwapchain", destroySwapchainEntry, ExtNone);
    XRSIM_FN("xrEnumerateSwapchainImages", enumerateSwapchainImages, ExtNone);
    XRSIM_FN("xrAcquireSwapchainImage", acquireSwapchainImage, ExtNone);
    XRSIM_FN("xrWaitSwapchainImage", waitSwapchainImage, ExtNone);
    XRSIM_FN("xrReleaseSwapchainImage", releaseSwapchainImage, ExtNone);
    XRSIM_FN("xrWaitFrame", waitFrame, ExtNone);
    XRSIM_FN("xrBeginFrame", beginFrame, ExtNone);
    XRSIM_FN("xrEndFrame", endFrame, ExtNone);
    XRSIM_FN("xrGetOpenGLGraphicsRequirementsKHR", getOpenGLGraphicsRequirements, ExtOpenGL);
    XRSIM_FN("xrEnumerateDisplayRefreshRatesFB", enumerateDisplayRefreshRates, ExtRefreshRate);
    XRSIM_FN("xrGetDisplayRefreshRateFB", getDisplayRefreshRate, ExtRefreshRate);
    XRSIM_FN("xrRequestDisplayRefreshRateFB", requestDisplayRefreshRate, ExtRefreshRate);
#undef XRSIM_FN
}

} // namespace xrsim
