/*
 * Wraps one OpenXR instance and session bound to the current GLX OpenGL context, and turns each
 * headset frame into head, eye and controller or hand poses in a floor-level space before
 * submitting one projection layer. A private Impl holds every handle. probe creates the instance,
 * or reuses one that already exists, and finds the head-mounted system; createSession binds the GL
 * context and records what the runtime offers; prepare builds the spaces, actions, hand trackers
 * and per-eye swapchains. After that, pollEvents drives the session lifecycle, and each frame is a
 * beginFrame followed by an endFrame. destroySession tears down both session and instance, so the
 * next probe starts afresh.
 */
#include "xr/OpenXrSession.h"

// Qt before the X11 headers: those define macros (Bool, None, Status) that Qt's headers use as
// names, which a build without precompiled Qt headers would otherwise trip over.
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <GL/glx.h>
#include <X11/Xlib.h>
#define XR_USE_PLATFORM_XLIB
#define XR_USE_GRAPHICS_API_OPENGL
#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace xr {

namespace {

// Swapchain formats reported by the runtime are matched against these two in order, the first
// preferred. The second is also the fallback when the runtime reports no formats at all.
constexpr GLenum GL_SRGB8_ALPHA8_FORMAT = 0x8C43;
constexpr GLenum GL_RGBA8_FORMAT = 0x8058;
// Metres by which the LOCAL space is lowered when no STAGE space can be made, so that y = 0 lies
// roughly at the floor.
constexpr float DEFAULT_EYE_HEIGHT = 1.6f;

// Falls back to the raw numeric code, as "XrResult " followed by the number, when there is no
// instance to ask or the name lookup fails.
QString resultText(XrInstance instance, XrResult result)
{
    char name[XR_MAX_RESULT_STRING_SIZE] = {};
    if (instance == XR_NULL_HANDLE || XR_FAILED(xrResultToString(instance, result, name)))
        return QStringLiteral("XrResult %1").arg(int(result));
    return QString::fromLatin1(name);
}

// OpenXR stores quaternions as x, y, z, w while QQuaternion takes the scalar first, hence the
// reordering.
Pose toPose(const XrPosef& p)
{
    return {QVector3D(p.position.x, p.position.y, p.position.z),
            QQuaternion(p.orientation.w, p.orientation.x, p.orientation.y, p.orientation.z)};
}

// A zero-initialised pose has an all-zero quaternion, which is not a rotation; setting w = 1 makes
// it the identity.
XrPosef identityPose()
{
    XrPosef p{};
    p.orientation.w = 1;
    return p;
}

} // namespace

// Every OpenXR handle and extension function lives here. A null handle means the object was never
// made or has been destroyed, and destroySession nulls everything it destroys, so teardown can run
// more than once.
struct OpenXrSession::Impl
{
    XrInstance instance = XR_NULL_HANDLE;
    XrSystemId system = XR_NULL_SYSTEM_ID;
    // Filled by probe from the runtime's instance extensions, and copied into the session offer by
    // createSession.
    std::vector<std::string> extensions; // offered by the runtime
    // Each flag is true only when the runtime lists the extension. The extension is then enabled
    // on the instance and its functions are looked up.
    bool handTrackingEnabled = false, refreshRateEnabled = false;
    // Stored as ints so that the mode choice and the blend mode lookup can work without OpenXR
    // types.
    std::vector<int> blendModes;
    Mode mode = Mode::Vr;

    XrSession session = XR_NULL_HANDLE;
    // Last session state reported through pollEvents. beginFrame reads input only while this is
    // FOCUSED.
    XrSessionState state = XR_SESSION_STATE_UNKNOWN;
    // True from a successful xrBeginSession until the STOPPING state ends the session. Frames are
    // begun only while it is true.
    bool running = false;
    // Pairs beginFrame with endFrame: a second beginFrame is refused and a lone endFrame does
    // nothing.
    bool frameBegun = false;
    // floor is the base space for head, eyes, aim poses, hand joints and the submitted layer; view
    // follows the head.
    XrSpace floor = XR_NULL_HANDLE, view = XR_NULL_HANDLE;
    std::array<XrViewConfigurationView, 2> configViews{};

    // Per-eye swapchain state. Framebuffers are made lazily in endFrame, one per swapchain
    // texture, and they share a single depth renderbuffer sized like the swapchain.
    struct Eye
    {
        XrSwapchain swapchain = XR_NULL_HANDLE;
        std::vector<XrSwapchainImageOpenGLKHR> images;
        // Keyed by GL texture name, so each swapchain image gets its framebuffer on first use and
        // reuses it afterwards.
        std::map<GLuint, GLuint> fbos; // image texture -> framebuffer
        GLuint depth = 0;
        QSize size;
    };
    std::array<Eye, 2> eyes;

    XrActionSet actionSet = XR_NULL_HANDLE;
    XrAction selectAction = XR_NULL_HANDLE, squeezeAction = XR_NULL_HANDLE, stickAction = XR_NULL_HANDLE,
             faceAction = XR_NULL_HANDLE, aimAction = XR_NULL_HANDLE, buzzAction = XR_NULL_HANDLE;
    // Index 0 is the left hand and 1 the right. These paths are the subaction paths of every
    // action and match the input slot order used by beginFrame and buzz.
    std::array<XrPath, 2> hands{};
    std::array<XrSpace, 2> aimSpaces{};
    std::array<XrHandTrackerEXT, 2> trackers{};

    // Looked up through xrGetInstanceProcAddr. Each stays null when its extension is absent or the
    // lookup fails, and every caller checks for null first.
    PFN_xrGetOpenGLGraphicsRequirementsKHR getGlRequirements = nullptr;
    PFN_xrCreateHandTrackerEXT createHandTracker = nullptr;
    PFN_xrDestroyHandTrackerEXT destroyHandTracker = nullptr;
    PFN_xrLocateHandJointsEXT locateHandJoints = nullptr;
    PFN_xrEnumerateDisplayRefreshRatesFB enumerateRates = nullptr;
    PFN_xrGetDisplayRefreshRateFB getRate = nullptr;
    PFN_xrRequestDisplayRefreshRateFB requestRate = nullptr;

    // Predicted display time of the current frame, taken from xrWaitFrame. It is used to locate
    // spaces and is handed back to xrEndFrame.
    XrTime displayTime = 0;

    bool has(const char* ext) const
    {
        return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
    }
    // Leaves `out` untouched when the lookup fails, which is why probe nulls every pointer before
    // calling it.
    template <typename F> void proc(const char* name, F& out)
    {
        PFN_xrVoidFunction f = nullptr;
        if (XR_SUCCEEDED(xrGetInstanceProcAddr(instance, name, &f))) out = reinterpret_cast<F>(f);
    }
    // Yields text of the form "call: result name", with the numeric fallback when the name cannot
    // be looked up.
    QString fail(XrResult r, const char* what) const
    {
        return QStringLiteral("%1: %2").arg(QLatin1String(what), resultText(instance, r));
    }
    // GL objects can only be deleted while a context is current. Without one the names are simply
    // forgotten, and the maps are cleared in either case so that a later prepare starts without
    // stale framebuffers.
    void releaseGl()
    {
        QOpenGLContext* context = QOpenGLContext::currentContext();
        for (Eye& eye : eyes) {
            if (context) {
                QOpenGLExtraFunctions* f = context->extraFunctions();
                for (auto& [texture, fbo] : eye.fbos)
                    f->glDeleteFramebuffers(1, &fbo);
                if (eye.depth) f->glDeleteRenderbuffers(1, &eye.depth);
            }
            eye.fbos.clear();
            eye.depth = 0;
        }
    }
    // Releases the GL objects first, then the swapchains, trackers, spaces and action set, and the
    // session last, since the other objects are children of the session. It then resets the flags
    // so that hasSession and running report false.
    void destroySession()
    {
        releaseGl();
        for (Eye& eye : eyes) {
            if (eye.swapchain) xrDestroySwapchain(eye.swapchain);
            // Resetting the Eye also drops its image list and size, so eyeSize reports an empty
            // size until prepare runs again.
            eye = Eye{};
        }
        for (auto& tracker : trackers) {
            // A tracker can only be destroyed through the loaded extension function; its handle is
            // nulled either way.
            if (tracker && destroyHandTracker) destroyHandTracker(tracker);
            tracker = XR_NULL_HANDLE;
        }
        for (auto& space : aimSpaces) {
            if (space) xrDestroySpace(space);
            space = XR_NULL_HANDLE;
        }
        if (floor) xrDestroySpace(floor);
        if (view) xrDestroySpace(view);
        floor = view = XR_NULL_HANDLE;
        if (actionSet) xrDestroyActionSet(actionSet);
        actionSet = XR_NULL_HANDLE;
        if (session) xrDestroySession(session);
        session = XR_NULL_HANDLE;
        state = XR_SESSION_STATE_UNKNOWN;
        running = false;
        frameBegun = false;
    }
};

OpenXrSession::OpenXrSession() : m_impl(std::make_unique<Impl>()) {}

OpenXrSession::~OpenXrSession()
{
    // The session is torn down before the instance it was created from.
    m_impl->destroySession();
    if (m_impl->instance) xrDestroyInstance(m_impl->instance);
}

// Reuses an existing instance, so a repeated call only queries the system and blend modes again.
// Returns an empty Availability when no runtime answers or no head-mounted display is available,
// and an error for any other failure, such as a runtime without an OpenGL binding.
base::Result<OpenXrSession::Availability> OpenXrSession::probe()
{
    Impl& d = *m_impl;
    Availability a;
    if (!d.instance) {
        // Uses the two-call idiom: the first call only reports the count, and the second fills a
        // buffer of that size.
        uint32_t count = 0;
        if (XR_FAILED(xrEnumerateInstanceExtensionProperties(nullptr, 0, &count, nullptr)))
            return a; // no runtime
        // Each element must carry its structure type before the runtime will fill it.
        std::vector<XrExtensionProperties> props(count, {XR_TYPE_EXTENSION_PROPERTIES});
        if (XR_FAILED(xrEnumerateInstanceExtensionProperties(nullptr, count, &count, props.data()))) return a;
        d.extensions.clear();
        for (const auto& p : props)
            d.extensions.emplace_back(p.extensionName);
        // The OpenGL binding is the only required extension. Hand tracking and refresh-rate
        // control are enabled only when offered.
        if (!d.has(XR_KHR_OPENGL_ENABLE_EXTENSION_NAME))
            return base::fail(QStringLiteral("the headset runtime offers no OpenGL binding"));
        std::vector<const char*> enable{XR_KHR_OPENGL_ENABLE_EXTENSION_NAME};
        d.handTrackingEnabled = d.has(XR_EXT_HAND_TRACKING_EXTENSION_NAME);
        d.refreshRateEnabled = d.has(XR_FB_DISPLAY_REFRESH_RATE_EXTENSION_NAME);
        if (d.handTrackingEnabled) enable.push_back(XR_EXT_HAND_TRACKING_EXTENSION_NAME);
        if (d.refreshRateEnabled) enable.push_back(XR_FB_DISPLAY_REFRESH_RATE_EXTENSION_NAME);
        XrInstanceCreateInfo info{XR_TYPE_INSTANCE_CREATE_INFO};
        // strncpy stops one byte short of the field, and the create info is zero-initialised, so
        // the names stay terminated.
        std::strncpy(info.applicationInfo.applicationName, "Vellora", XR_MAX_APPLICATION_NAME_SIZE - 1);
        std::strncpy(info.applicationInfo.engineName, "Vellora", XR_MAX_ENGINE_NAME_SIZE - 1);
        info.applicationInfo.apiVersion = XR_CURRENT_API_VERSION;
        info.enabledExtensionCount = uint32_t(enable.size());
        info.enabledExtensionNames = enable.data();
        const XrResult r = xrCreateInstance(&info, &d.instance);
        if (XR_FAILED(r)) {
            d.instance = XR_NULL_HANDLE;
            if (r != XR_ERROR_RUNTIME_UNAVAILABLE && r != XR_ERROR_RUNTIME_FAILURE)
                return base::fail(d.fail(r, "xrCreateInstance"));
            // With the instance already nulled, the result name cannot be looked up, so this
            // message carries the numeric code.
            return base::fail(QStringLiteral("xrCreateInstance: ") + resultText(XR_NULL_HANDLE, r));
        }
        // Functions of the last instance are gone with it.
        d.getGlRequirements = nullptr;
        d.createHandTracker = nullptr;
        d.destroyHandTracker = nullptr;
        d.locateHandJoints = nullptr;
        d.enumerateRates = nullptr;
        d.getRate = nullptr;
        d.requestRate = nullptr;
        // Fetched for every instance, because createSession cannot proceed without it.
        d.proc("xrGetOpenGLGraphicsRequirementsKHR", d.getGlRequirements);
        if (d.handTrackingEnabled) {
            d.proc("xrCreateHandTrackerEXT", d.createHandTracker);
            d.proc("xrDestroyHandTrackerEXT", d.destroyHandTracker);
            d.proc("xrLocateHandJointsEXT", d.locateHandJoints);
        }
        if (d.refreshRateEnabled) {
            d.proc("xrEnumerateDisplayRefreshRatesFB", d.enumerateRates);
            d.proc("xrGetDisplayRefreshRateFB", d.getRate);
            d.proc("xrRequestDisplayRefreshRateFB", d.requestRate);
        }
    }
    XrSystemGetInfo systemInfo{XR_TYPE_SYSTEM_GET_INFO};
    systemInfo.formFactor = XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY;
    // XR_ERROR_FORM_FACTOR_UNAVAILABLE means no head-mounted display is available right now. It
    // yields an empty Availability rather than an error, so a later probe can try again.
    const XrResult r = xrGetSystem(d.instance, &systemInfo, &d.system);
    if (XR_FAILED(r)) {
        if (r != XR_ERROR_FORM_FACTOR_UNAVAILABLE) return base::fail(d.fail(r, "xrGetSystem"));
        return a;
    }
    uint32_t count = 0;
    // Errors from the count query are not checked. The count then stays 0 and the blend mode list
    // is empty.
    xrEnumerateEnvironmentBlendModes(d.instance, d.system, XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO, 0,
                                     &count, nullptr);
    std::vector<XrEnvironmentBlendMode> modes(count);
    if (count)
        xrEnumerateEnvironmentBlendModes(d.instance, d.system, XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO,
                                         count, &count, modes.data());
    d.blendModes.clear();
    for (auto m : modes)
        d.blendModes.push_back(int(m));
    a.blendModes = d.blendModes;
    a.mode = chooseMode(d.blendModes);
    return a;
}

// Must run with the window's GLX context current, because the session is bound to that display,
// context and drawable. The graphics-requirements query is made before session creation as OpenXR
// demands. On success it records what the session offers and the feature set that prepare will
// use.
base::Result<void> OpenXrSession::createSession(Mode mode)
{
    Impl& d = *m_impl;
    d.mode = mode;
    Display* display = glXGetCurrentDisplay();
    GLXContext context = glXGetCurrentContext();
    GLXDrawable drawable = glXGetCurrentDrawable();
    if (!display || !context) {
        return base::fail(QStringLiteral("the window's OpenGL context is not a GLX context"));
    }
    if (!d.getGlRequirements) {
        return base::fail(QStringLiteral("xrGetOpenGLGraphicsRequirementsKHR is missing"));
    }
    XrGraphicsRequirementsOpenGLKHR requirements{XR_TYPE_GRAPHICS_REQUIREMENTS_OPENGL_KHR};
    XrResult r = d.getGlRequirements(d.instance, d.system, &requirements);
    if (XR_FAILED(r)) {
        return base::fail(d.fail(r, "xrGetOpenGLGraphicsRequirementsKHR"));
    }
    int fbConfigId = 0;
    // The FB config is found by the context's own config ID, so the binding names the config the
    // context was made with. If none is found, the config and visual fields stay zero.
    glXQueryContext(display, context, GLX_FBCONFIG_ID, &fbConfigId);
    const int attributes[] = {GLX_FBCONFIG_ID, fbConfigId, None};
    int configs = 0;
    GLXFBConfig* fbConfigs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &configs);
    XrGraphicsBindingOpenGLXlibKHR binding{XR_TYPE_GRAPHICS_BINDING_OPENGL_XLIB_KHR};
    binding.xDisplay = display;
    binding.glxContext = context;
    binding.glxDrawable = drawable;
    if (fbConfigs && configs > 0) {
        binding.glxFBConfig = fbConfigs[0];
        if (XVisualInfo* visual = glXGetVisualFromFBConfig(display, fbConfigs[0])) {
            binding.visualid = uint32_t(visual->visualid);
            XFree(visual);
        }
    }
    XrSessionCreateInfo info{XR_TYPE_SESSION_CREATE_INFO};
    info.next = &binding;
    info.systemId = d.system;
    r = xrCreateSession(d.instance, &info, &d.session);
    // Freed only after xrCreateSession, because the binding holds a config taken from this array.
    if (fbConfigs) XFree(fbConfigs);
    if (XR_FAILED(r)) {
        d.session = XR_NULL_HANDLE;
        return base::fail(d.fail(r, "xrCreateSession"));
    }

    // What the session can grant.
    uint32_t count = 0;
    xrEnumerateReferenceSpaces(d.session, 0, &count, nullptr);
    std::vector<XrReferenceSpaceType> spaces(count);
    if (count) xrEnumerateReferenceSpaces(d.session, count, &count, spaces.data());
    const auto offered = [&](XrReferenceSpaceType t) {
        return std::find(spaces.begin(), spaces.end(), t) != spaces.end();
    };
    m_offer = {};
    m_offer.extensions = d.extensions;
    m_offer.stageSpace = offered(XR_REFERENCE_SPACE_TYPE_STAGE);
    m_offer.localFloorSpace = offered(XR_REFERENCE_SPACE_TYPE_LOCAL); // lowered to the floor when needed
    if (d.handTrackingEnabled) {
        XrSystemHandTrackingPropertiesEXT hand{XR_TYPE_SYSTEM_HAND_TRACKING_PROPERTIES_EXT};
        XrSystemProperties props{XR_TYPE_SYSTEM_PROPERTIES};
        props.next = &hand;
        if (XR_SUCCEEDED(xrGetSystemProperties(d.instance, d.system, &props)))
            m_offer.handTrackingSystem = hand.supportsHandTracking == XR_TRUE;
    }
    // Stored for prepare, which reads the matching rung of featureLadder.
    m_featureSet = chooseFeatureSet(m_offer);
    return {};
}

// Must follow a successful createSession. fbScale multiplies the runtime's recommended eye image
// size. On failure it returns early and leaves the objects already made in place, for
// destroySession to release.
base::Result<void> OpenXrSession::prepare(double fbScale)
{
    Impl& d = *m_impl;
    const auto& set = featureLadder()[std::size_t(m_featureSet)];
    const auto wants = [&](Feature f) { return std::find(set.begin(), set.end(), f) != set.end(); };

    // Floor space: bounded floor (STAGE) when the runtime has it, else the local space lowered to
    // the floor (the loader's headers predate LOCAL_FLOOR).
    XrReferenceSpaceCreateInfo spaceInfo{XR_TYPE_REFERENCE_SPACE_CREATE_INFO};
    spaceInfo.poseInReferenceSpace = identityPose();
    // Starts as a failure, so the LOCAL fallback runs both when STAGE is not offered and when
    // creating it fails.
    XrResult r = XR_ERROR_VALIDATION_FAILURE;
    if (m_offer.stageSpace) {
        spaceInfo.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_STAGE;
        r = xrCreateReferenceSpace(d.session, &spaceInfo, &d.floor);
        if (XR_SUCCEEDED(r)) m_floorSpace = FloorSpace::Stage;
    }
    if (XR_FAILED(r)) {
        spaceInfo.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_LOCAL;
        // Places the new space's origin 1.6 m below the LOCAL origin. A head at LOCAL y = 0 then
        // reads y = 1.6 in the floor space.
        spaceInfo.poseInReferenceSpace.position.y = -DEFAULT_EYE_HEIGHT;
        r = xrCreateReferenceSpace(d.session, &spaceInfo, &d.floor);
        m_floorSpace = FloorSpace::LocalWithOffset;
        if (XR_FAILED(r)) {
            return base::fail(d.fail(r, "xrCreateReferenceSpace"));
        }
    }
    // The VIEW space tracks the head; beginFrame locates it in the floor space to get the head
    // pose.
    spaceInfo.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_VIEW;
    spaceInfo.poseInReferenceSpace = identityPose();
    if (XR_FAILED(r = xrCreateReferenceSpace(d.session, &spaceInfo, &d.view))) {
        return base::fail(d.fail(r, "xrCreateReferenceSpace(VIEW)"));
    }

    // Controllers.
    XrActionSetCreateInfo setInfo{XR_TYPE_ACTION_SET_CREATE_INFO};
    std::strcpy(setInfo.actionSetName, "globe");
    std::strcpy(setInfo.localizedActionSetName, "Globe");
    if (XR_FAILED(r = xrCreateActionSet(d.instance, &setInfo, &d.actionSet))) {
        return base::fail(d.fail(r, "xrCreateActionSet"));
    }
    xrStringToPath(d.instance, "/user/hand/left", &d.hands[0]);
    xrStringToPath(d.instance, "/user/hand/right", &d.hands[1]);
    const auto makeAction = [&](XrAction& action, const char* name, const char* label, XrActionType type) {
        XrActionCreateInfo ai{XR_TYPE_ACTION_CREATE_INFO};
        std::strcpy(ai.actionName, name);
        std::strcpy(ai.localizedActionName, label);
        ai.actionType = type;
        // Both hands are subaction paths, so each action can be read, or buzzed, for one hand at a
        // time.
        ai.countSubactionPaths = 2;
        ai.subactionPaths = d.hands.data();
        return xrCreateAction(d.actionSet, &ai, &action);
    };
    // The chain stops at the first failure, and r then holds that call's result for the message.
    if (XR_FAILED(r = makeAction(d.selectAction, "select", "Select", XR_ACTION_TYPE_FLOAT_INPUT)) ||
        XR_FAILED(r = makeAction(d.squeezeAction, "squeeze", "Squeeze", XR_ACTION_TYPE_FLOAT_INPUT)) ||
        XR_FAILED(r = makeAction(d.stickAction, "stick", "Stick", XR_ACTION_TYPE_VECTOR2F_INPUT)) ||
        XR_FAILED(r = makeAction(d.faceAction, "face_button", "Face button", XR_ACTION_TYPE_BOOLEAN_INPUT)) ||
        XR_FAILED(r = makeAction(d.aimAction, "aim", "Aim", XR_ACTION_TYPE_POSE_INPUT)) ||
        XR_FAILED(r = makeAction(d.buzzAction, "buzz", "Buzz", XR_ACTION_TYPE_VIBRATION_OUTPUT))) {
        return base::fail(d.fail(r, "xrCreateAction"));
    }
    // Paths that fail to convert are dropped from the suggestion. The result is returned, but both
    // calls below discard it, so an unsuggested profile does not stop prepare.
    const auto suggest = [&](const char* profile, std::vector<std::pair<XrAction, const char*>> pairs) {
        std::vector<XrActionSuggestedBinding> bindings;
        for (auto& [action, path] : pairs) {
            XrPath p = XR_NULL_PATH;
            if (XR_SUCCEEDED(xrStringToPath(d.instance, path, &p))) bindings.push_back({action, p});
        }
        XrInteractionProfileSuggestedBinding s{XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING};
        xrStringToPath(d.instance, profile, &s.interactionProfile);
        s.countSuggestedBindings = uint32_t(bindings.size());
        s.suggestedBindings = bindings.data();
        return xrSuggestInteractionProfileBindings(d.instance, &s);
    };
    // This profile binds only select, aim and haptics. Squeeze, stick and face-button actions then
    // read as inactive, and beginFrame leaves those inputs at their defaults.
    suggest("/interaction_profiles/khr/simple_controller",
            {{d.selectAction, "/user/hand/left/input/select/click"},
             {d.selectAction, "/user/hand/right/input/select/click"},
             {d.aimAction, "/user/hand/left/input/aim/pose"},
             {d.aimAction, "/user/hand/right/input/aim/pose"},
             {d.buzzAction, "/user/hand/left/output/haptic"},
             {d.buzzAction, "/user/hand/right/output/haptic"}});
    // On this profile trigger and squeeze bind to analog values, and all four face buttons feed
    // the single boolean face-button action.
    suggest("/interaction_profiles/oculus/touch_controller",
            {{d.selectAction, "/user/hand/left/input/trigger/value"},
             {d.selectAction, "/user/hand/right/input/trigger/value"},
             {d.squeezeAction, "/user/hand/left/input/squeeze/value"},
             {d.squeezeAction, "/user/hand/right/input/squeeze/value"},
             {d.stickAction, "/user/hand/left/input/thumbstick"},
             {d.stickAction, "/user/hand/right/input/thumbstick"},
             {d.faceAction, "/user/hand/left/input/x/click"},
             {d.faceAction, "/user/hand/left/input/y/click"},
             {d.faceAction, "/user/hand/right/input/a/click"},
             {d.faceAction, "/user/hand/right/input/b/click"},
             {d.aimAction, "/user/hand/left/input/aim/pose"},
             {d.aimAction, "/user/hand/right/input/aim/pose"},
             {d.buzzAction, "/user/hand/left/output/haptic"},
             {d.buzzAction, "/user/hand/right/output/haptic"}});
    // One aim space per hand lets beginFrame locate that hand's aim pose directly in the floor
    // space.
    for (int i = 0; i < 2; ++i) {
        XrActionSpaceCreateInfo ai{XR_TYPE_ACTION_SPACE_CREATE_INFO};
        ai.action = d.aimAction;
        ai.subactionPath = d.hands[std::size_t(i)];
        ai.poseInActionSpace = identityPose();
        if (XR_FAILED(r = xrCreateActionSpace(d.session, &ai, &d.aimSpaces[std::size_t(i)]))) {
            return base::fail(d.fail(r, "xrCreateActionSpace"));
        }
    }
    // Attaching freezes the action set for this session, so it must come after the actions are
    // created and the bindings suggested.
    XrSessionActionSetsAttachInfo attach{XR_TYPE_SESSION_ACTION_SETS_ATTACH_INFO};
    attach.countActionSets = 1;
    attach.actionSets = &d.actionSet;
    if (XR_FAILED(r = xrAttachSessionActionSets(d.session, &attach))) {
        return base::fail(d.fail(r, "xrAttachSessionActionSets"));
    }

    // Hands, when the granted set has them.
    if (wants(Feature::HandTracking) && d.createHandTracker) {
        for (int i = 0; i < 2; ++i) {
            XrHandTrackerCreateInfoEXT hi{XR_TYPE_HAND_TRACKER_CREATE_INFO_EXT};
            hi.hand = i == 0 ? XR_HAND_LEFT_EXT : XR_HAND_RIGHT_EXT;
            hi.handJointSet = XR_HAND_JOINT_SET_DEFAULT_EXT;
            // A tracker that cannot be created stays null. That hand then has no hand tracking,
            // and the rest of prepare goes on.
            if (XR_FAILED(d.createHandTracker(d.session, &hi, &d.trackers[std::size_t(i)])))
                d.trackers[std::size_t(i)] = XR_NULL_HANDLE;
        }
    }

    // One swapchain per eye.
    uint32_t count = 0;
    xrEnumerateViewConfigurationViews(d.instance, d.system, XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO, 0,
                                      &count, nullptr);
    // Rendering is built for exactly two views, left and right.
    if (count != 2) {
        return base::fail(QStringLiteral("the headset does not offer two views"));
    }
    // Each structure needs its type set before the runtime fills it.
    d.configViews.fill({XR_TYPE_VIEW_CONFIGURATION_VIEW});
    xrEnumerateViewConfigurationViews(d.instance, d.system, XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO, 2,
                                      &count, d.configViews.data());
    xrEnumerateSwapchainFormats(d.session, 0, &count, nullptr);
    std::vector<int64_t> formats(count);
    if (count) xrEnumerateSwapchainFormats(d.session, count, &count, formats.data());
    // If neither preferred format is listed, the runtime's first format is used.
    int64_t format = formats.empty() ? GL_RGBA8_FORMAT : formats.front();
    for (int64_t wanted : {int64_t(GL_SRGB8_ALPHA8_FORMAT), int64_t(GL_RGBA8_FORMAT)})
        if (std::find(formats.begin(), formats.end(), wanted) != formats.end()) {
            format = wanted;
            break;
        }
    for (int i = 0; i < 2; ++i) {
        const auto& v = d.configViews[std::size_t(i)];
        // For example, a recommended width of 1832 with fbScale 0.5 gives 916, which is then
        // clamped to [16, max]. Taking max(16u, ...) keeps the upper bound at least the lower one,
        // as std::clamp requires.
        const int w = std::clamp(int(std::lround(v.recommendedImageRectWidth * fbScale)), 16,
                                 int(std::max(16u, v.maxImageRectWidth)));
        const int h = std::clamp(int(std::lround(v.recommendedImageRectHeight * fbScale)), 16,
                                 int(std::max(16u, v.maxImageRectHeight)));
        XrSwapchainCreateInfo si{XR_TYPE_SWAPCHAIN_CREATE_INFO};
        si.usageFlags = XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT | XR_SWAPCHAIN_USAGE_TRANSFER_DST_BIT;
        si.format = format;
        si.sampleCount = 1;
        si.width = uint32_t(w);
        si.height = uint32_t(h);
        si.faceCount = 1;
        si.arraySize = 1;
        si.mipCount = 1;
        Impl::Eye& eye = d.eyes[std::size_t(i)];
        if (XR_FAILED(r = xrCreateSwapchain(d.session, &si, &eye.swapchain))) {
            eye.swapchain = XR_NULL_HANDLE;
            return base::fail(d.fail(r, "xrCreateSwapchain"));
        }
        eye.size = QSize(w, h);
        uint32_t images = 0;
        xrEnumerateSwapchainImages(eye.swapchain, 0, &images, nullptr);
        // Each image structure needs its type set before the runtime fills it. The OpenGL variant
        // is passed through the base-header pointer.
        eye.images.assign(images, {XR_TYPE_SWAPCHAIN_IMAGE_OPENGL_KHR});
        if (XR_FAILED(r = xrEnumerateSwapchainImages(
                          eye.swapchain, images, &images,
                          reinterpret_cast<XrSwapchainImageBaseHeader*>(eye.images.data())))) {
            return base::fail(d.fail(r, "xrEnumerateSwapchainImages"));
        }
    }
    return {};
}

QSize OpenXrSession::eyeSize() const
{
    // Reports the left eye's size; it is empty before prepare and after destroySession.
    return m_impl->eyes[0].size;
}

bool OpenXrSession::hasSession() const
{
    return m_impl->session != XR_NULL_HANDLE;
}

bool OpenXrSession::running() const
{
    return m_impl->running;
}

// Drains every queued event and returns the last notable one, so a READY followed by FOCUSED in
// one call reports Presenting. READY begins the session and STOPPING ends it. EXITING, session
// loss and instance loss return at once, leaving any later events queued.
base::Result<SessionEvent> OpenXrSession::pollEvents()
{
    Impl& d = *m_impl;
    SessionEvent last = SessionEvent::Quiet;
    XrEventDataBuffer event{XR_TYPE_EVENT_DATA_BUFFER};
    // The loop ends when xrPollEvent returns anything other than XR_SUCCESS, which includes the
    // empty-queue result.
    while (d.instance && xrPollEvent(d.instance, &event) == XR_SUCCESS) {
        if (event.type == XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED) {
            const auto& changed = *reinterpret_cast<XrEventDataSessionStateChanged*>(&event);
            // State changes that belong to any other session are ignored.
            if (changed.session == d.session) {
                d.state = changed.state;
                switch (d.state) {
                case XR_SESSION_STATE_READY: {
                    XrSessionBeginInfo begin{XR_TYPE_SESSION_BEGIN_INFO};
                    begin.primaryViewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
                    const XrResult r = xrBeginSession(d.session, &begin);
                    d.running = XR_SUCCEEDED(r);
                    if (!d.running) return base::fail(d.fail(r, "xrBeginSession"));
                    last = SessionEvent::Ready;
                    break;
                }
                case XR_SESSION_STATE_VISIBLE:
                case XR_SESSION_STATE_FOCUSED:
                    last = SessionEvent::Presenting;
                    break;
                case XR_SESSION_STATE_SYNCHRONIZED:
                    last = SessionEvent::Hidden;
                    break;
                case XR_SESSION_STATE_STOPPING:
                    xrEndSession(d.session);
                    d.running = false;
                    last = SessionEvent::Stopping;
                    break;
                case XR_SESSION_STATE_EXITING:
                    return SessionEvent::Ended;
                case XR_SESSION_STATE_LOSS_PENDING:
                    return base::fail(QStringLiteral("XR_SESSION_STATE_LOSS_PENDING"));
                default:
                    break;
                }
            }
        } else if (event.type == XR_TYPE_EVENT_DATA_INSTANCE_LOSS_PENDING) {
            return base::fail(QStringLiteral("XR_TYPE_EVENT_DATA_INSTANCE_LOSS_PENDING"));
        }
        // xrPollEvent expects the buffer's type to be reset before each call.
        event = {XR_TYPE_EVENT_DATA_BUFFER};
    }
    return last;
}

// Returns false without touching the runtime when the session is not running or a frame is already
// begun. Once it returns true, endFrame must follow to close the frame. A failing xrBeginFrame
// leaves frameBegun false.
base::Result<bool> OpenXrSession::beginFrame(HeadsetFrame& frame)
{
    Impl& d = *m_impl;
    if (!d.running || d.frameBegun) return false;
    XrFrameState state{XR_TYPE_FRAME_STATE};
    XrResult r = xrWaitFrame(d.session, nullptr, &state);
    if (XR_FAILED(r)) return base::fail(d.fail(r, "xrWaitFrame"));
    if (XR_FAILED(r = xrBeginFrame(d.session, nullptr))) return base::fail(d.fail(r, "xrBeginFrame"));
    d.frameBegun = true;
    d.displayTime = state.predictedDisplayTime;
    frame.shouldRender = state.shouldRender == XR_TRUE;
    // Converts nanoseconds to seconds, so 2 500 000 000 becomes 2.5.
    frame.displayTimeS = double(state.predictedDisplayTime) * 1e-9;

    XrSpaceLocation head{XR_TYPE_SPACE_LOCATION};
    if (XR_SUCCEEDED(xrLocateSpace(d.view, d.floor, d.displayTime, &head))) {
        // Requires both position and orientation to be valid. Otherwise frame.head keeps whatever
        // value it already held.
        frame.headValid = (head.locationFlags & XR_SPACE_LOCATION_POSITION_VALID_BIT) &&
                          (head.locationFlags & XR_SPACE_LOCATION_ORIENTATION_VALID_BIT);
        if (frame.headValid) frame.head = toPose(head.pose);
    }
    XrViewLocateInfo li{XR_TYPE_VIEW_LOCATE_INFO};
    li.viewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
    li.displayTime = d.displayTime;
    li.space = d.floor;
    XrViewState viewState{XR_TYPE_VIEW_STATE};
    std::array<XrView, 2> views{};
    views.fill({XR_TYPE_VIEW});
    uint32_t count = 0;
    // Without both eye poses nothing is rendered, but endFrame still ends the frame.
    if (XR_SUCCEEDED(xrLocateViews(d.session, &li, &viewState, 2, &count, views.data())) && count == 2) {
        for (std::size_t i = 0; i < 2; ++i) {
            frame.eyes[i].pose = toPose(views[i].pose);
            frame.eyes[i].angleLeft = views[i].fov.angleLeft;
            frame.eyes[i].angleRight = views[i].fov.angleRight;
            frame.eyes[i].angleUp = views[i].fov.angleUp;
            frame.eyes[i].angleDown = views[i].fov.angleDown;
        }
    } else {
        frame.shouldRender = false;
    }

    // Controllers: only while the session has the input focus.
    XrActiveActionSet active{d.actionSet, XR_NULL_PATH};
    XrActionsSyncInfo sync{XR_TYPE_ACTIONS_SYNC_INFO};
    sync.countActiveActionSets = 1;
    sync.activeActionSets = &active;
    // Input is read only when the sync succeeds and the session holds focus. Otherwise each slot
    // is reset to defaults with only its side set.
    const bool focused = XR_SUCCEEDED(xrSyncActions(d.session, &sync)) && d.state == XR_SESSION_STATE_FOCUSED;
    for (std::size_t i = 0; i < 2; ++i) {
        SlotInput& in = frame.inputs[i];
        in = {};
        in.left = i == 0;
        if (!focused) continue;
        XrInteractionProfileState profile{XR_TYPE_INTERACTION_PROFILE_STATE};
        // A hand counts as holding a controller when the runtime reports an interaction profile
        // for it.
        const bool controller =
            XR_SUCCEEDED(xrGetCurrentInteractionProfile(d.session, d.hands[i], &profile)) &&
            profile.interactionProfile != XR_NULL_PATH;
        XrActionStateGetInfo gi{XR_TYPE_ACTION_STATE_GET_INFO};
        gi.subactionPath = d.hands[i];
        if (controller) {
            XrSpaceLocation aim{XR_TYPE_SPACE_LOCATION};
            if (XR_SUCCEEDED(xrLocateSpace(d.aimSpaces[i], d.floor, d.displayTime, &aim)) &&
                (aim.locationFlags & XR_SPACE_LOCATION_POSITION_VALID_BIT)) {
                in.connected = true;
                in.rayVisible = true;
                in.ray = toPose(aim.pose);
            }
            XrActionStateFloat f{XR_TYPE_ACTION_STATE_FLOAT};
            gi.action = d.selectAction;
            // isActive is false when the current profile binds nothing to the action; the input
            // then keeps its default.
            if (XR_SUCCEEDED(xrGetActionStateFloat(d.session, &gi, &f)) && f.isActive)
                in.trigger = f.currentState;
            gi.action = d.squeezeAction;
            f = {XR_TYPE_ACTION_STATE_FLOAT};
            if (XR_SUCCEEDED(xrGetActionStateFloat(d.session, &gi, &f)) && f.isActive)
                in.grip = f.currentState;
            XrActionStateVector2f v{XR_TYPE_ACTION_STATE_VECTOR2F};
            gi.action = d.stickAction;
            if (XR_SUCCEEDED(xrGetActionStateVector2f(d.session, &gi, &v)) && v.isActive) {
                in.hasStick = true;
                in.stick = QVector2D(v.currentState.x, v.currentState.y);
            }
            XrActionStateBoolean b{XR_TYPE_ACTION_STATE_BOOLEAN};
            gi.action = d.faceAction;
            if (XR_SUCCEEDED(xrGetActionStateBoolean(d.session, &gi, &b)) && b.isActive)
                in.faceButton = b.currentState == XR_TRUE;
        }
        // Hand joints are used only when no controller aim was located for that side.
        if (!in.connected && d.trackers[i] && d.locateHandJoints) {
            std::array<XrHandJointLocationEXT, XR_HAND_JOINT_COUNT_EXT> joints{};
            XrHandJointLocationsEXT locations{XR_TYPE_HAND_JOINT_LOCATIONS_EXT};
            locations.jointCount = XR_HAND_JOINT_COUNT_EXT;
            locations.jointLocations = joints.data();
            XrHandJointsLocateInfoEXT hi{XR_TYPE_HAND_JOINTS_LOCATE_INFO_EXT};
            hi.baseSpace = d.floor;
            hi.time = d.displayTime;
            if (XR_SUCCEEDED(d.locateHandJoints(d.trackers[i], &hi, &locations)) && locations.isActive) {
                in.connected = true;
                in.tracked = true;
                for (std::size_t j = 0; j < HAND_JOINT_COUNT; ++j) {
                    const auto& jl = joints[j];
                    in.hand.valid[j] = (jl.locationFlags & XR_SPACE_LOCATION_POSITION_VALID_BIT) != 0;
                    const Pose p = toPose(jl.pose);
                    in.hand.position[j] = p.position;
                    in.hand.orientation[j] = p.orientation;
                    in.hand.radius[j] = jl.radius;
                }
                // The hand's ray: from the knuckle of the index along the palm's forward direction.
                if (in.hand.valid[WRIST] && in.hand.valid[INDEX_PROXIMAL] && in.hand.valid[PALM]) {
                    in.rayVisible = true;
                    in.ray.position = in.hand.position[INDEX_PROXIMAL];
                    in.ray.orientation = in.hand.orientation[PALM];
                }
            }
        }
    }
    return true;
}

// Does nothing unless beginFrame began a frame. The frame is always ended, even when an eye cannot
// be drawn. In that case no layer is submitted, and the eye's error is returned only after
// xrEndFrame succeeds.
base::Result<void> OpenXrSession::endFrame(const HeadsetFrame& frame, const EyeRenderer& draw)
{
    Impl& d = *m_impl;
    if (!d.frameBegun) return {};
    d.frameBegun = false;
    QString error; // an eye that could not be drawn; the frame still ends
    std::array<XrCompositionLayerProjectionView, 2> views{};
    XrCompositionLayerProjection layer{XR_TYPE_COMPOSITION_LAYER_PROJECTION};
    bool drawn = false;
    XrResult r = XR_SUCCESS;
    if (frame.shouldRender && draw) {
        // Assumes a current GL context, which the draw callback also renders into.
        QOpenGLExtraFunctions* f = QOpenGLContext::currentContext()->extraFunctions();
        drawn = true;
        for (std::size_t i = 0; i < 2; ++i) {
            Impl::Eye& eye = d.eyes[i];
            uint32_t index = 0;
            XrSwapchainImageAcquireInfo ai{XR_TYPE_SWAPCHAIN_IMAGE_ACQUIRE_INFO};
            // On failure the loop breaks and the other eye is skipped. With drawn false, the frame
            // ends with no layers.
            if (XR_FAILED(r = xrAcquireSwapchainImage(eye.swapchain, &ai, &index))) {
                error = d.fail(r, "xrAcquireSwapchainImage");
                drawn = false;
                break;
            }
            XrSwapchainImageWaitInfo wi{XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO};
            wi.timeout = XR_INFINITE_DURATION;
            if (XR_FAILED(r = xrWaitSwapchainImage(eye.swapchain, &wi))) {
                error = d.fail(r, "xrWaitSwapchainImage");
                drawn = false;
                break;
            }
            const GLuint texture = eye.images[index].image;
            // operator[] inserts 0 for a texture seen for the first time, which is what the check
            // below tests.
            GLuint& fbo = eye.fbos[texture];
            // Created once per eye and shared by all its framebuffers, sized to the swapchain.
            if (!eye.depth) {
                f->glGenRenderbuffers(1, &eye.depth);
                f->glBindRenderbuffer(GL_RENDERBUFFER, eye.depth);
                f->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, eye.size.width(),
                                         eye.size.height());
            }
            if (!fbo) {
                f->glGenFramebuffers(1, &fbo);
                f->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
                f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
                f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                             eye.depth);
            }
            draw(frame.eyes[i], fbo, eye.size);
            XrSwapchainImageReleaseInfo ri{XR_TYPE_SWAPCHAIN_IMAGE_RELEASE_INFO};
            // The image must be released before xrEndFrame can submit it.
            xrReleaseSwapchainImage(eye.swapchain, &ri);
            XrCompositionLayerProjectionView& v = views[i];
            v = {XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW};
            // The layer carries the pose and field of view the eye was rendered with, so the
            // compositor can reproject it.
            v.pose.position = {frame.eyes[i].pose.position.x(), frame.eyes[i].pose.position.y(),
                               frame.eyes[i].pose.position.z()};
            const QQuaternion& q = frame.eyes[i].pose.orientation;
            // Back to OpenXR's x, y, z, w order.
            v.pose.orientation = {q.x(), q.y(), q.z(), q.scalar()};
            v.fov = {frame.eyes[i].angleLeft, frame.eyes[i].angleRight, frame.eyes[i].angleUp,
                     frame.eyes[i].angleDown};
            v.subImage.swapchain = eye.swapchain;
            v.subImage.imageRect = {{0, 0}, {eye.size.width(), eye.size.height()}};
        }
    }
    XrFrameEndInfo end{XR_TYPE_FRAME_END_INFO};
    end.displayTime = d.displayTime;
    end.environmentBlendMode = XrEnvironmentBlendMode(blendModeFor(d.mode, d.blendModes));
    const XrCompositionLayerBaseHeader* layers[] = {reinterpret_cast<XrCompositionLayerBaseHeader*>(&layer)};
    // When nothing was drawn, layerCount stays 0 and an empty frame is submitted.
    if (drawn) {
        layer.space = d.floor;
        // In Ar mode the texture's alpha is used for blending against the environment.
        layer.layerFlags = d.mode == Mode::Ar ? XR_COMPOSITION_LAYER_BLEND_TEXTURE_SOURCE_ALPHA_BIT : 0;
        layer.viewCount = 2;
        layer.views = views.data();
        end.layerCount = 1;
        end.layers = layers;
    }
    const XrResult er = xrEndFrame(d.session, &end);
    // A failing xrEndFrame takes precedence over an eye's error.
    if (XR_FAILED(er)) return base::fail(d.fail(er, "xrEndFrame"));
    if (!error.isEmpty()) return base::fail(error);
    return {};
}

void OpenXrSession::requestExit()
{
    // Only asks the runtime to stop. The session then passes through STOPPING in pollEvents, which
    // ends it.
    if (m_impl->session && m_impl->running) xrRequestExitSession(m_impl->session);
}

void OpenXrSession::destroySession()
{
    // The instance goes with the session: the next press finds the runtime afresh (one installed
    // or reconfigured meanwhile).
    Impl& d = *m_impl;
    d.destroySession();
    if (d.instance) xrDestroyInstance(d.instance);
    d.instance = XR_NULL_HANDLE;
    d.system = XR_NULL_SYSTEM_ID;
}

// Slot 0 buzzes the left hand and slot 1 the right. The duration is converted to nanoseconds, so
// 0.05 s becomes 50 000 000.
void OpenXrSession::buzz(int slot, float strength, double seconds)
{
    Impl& d = *m_impl;
    if (!d.session || !d.buzzAction) return;
    XrHapticActionInfo info{XR_TYPE_HAPTIC_ACTION_INFO};
    info.action = d.buzzAction;
    info.subactionPath = d.hands[std::size_t(slot)];
    XrHapticVibration v{XR_TYPE_HAPTIC_VIBRATION};
    v.amplitude = strength;
    v.duration = XrDuration(seconds * 1e9);
    v.frequency = XR_FREQUENCY_UNSPECIFIED;
    xrApplyHapticFeedback(d.session, &info, reinterpret_cast<XrHapticBaseHeader*>(&v)); // errors ignored
}

// Uses the two-call idiom. The list is empty when there is no session, the extension is missing,
// or either call fails.
std::vector<float> OpenXrSession::refreshRates()
{
    Impl& d = *m_impl;
    std::vector<float> rates;
    if (!d.session || !d.enumerateRates) return rates;
    uint32_t count = 0;
    if (XR_FAILED(d.enumerateRates(d.session, 0, &count, nullptr))) return rates;
    rates.resize(count);
    if (XR_FAILED(d.enumerateRates(d.session, count, &count, rates.data()))) rates.clear();
    return rates;
}

float OpenXrSession::refreshRate()
{
    Impl& d = *m_impl;
    float rate = 0;
    // Stays 0 when there is no session, the extension is missing, or the query fails.
    if (d.session && d.getRate) d.getRate(d.session, &rate);
    return rate;
}

void OpenXrSession::requestRefreshRate(float rate)
{
    Impl& d = *m_impl;
    if (d.session && d.requestRate) d.requestRate(d.session, rate); // a refusal is ignored
}

} // namespace xr
