// The simulated headset as an application sees it: loaded by the OpenXR loader from its manifest,
// every call checked by the Khronos core validation layer, which must report nothing.

#include <QColor>
#include <QImage>

#include "OpenGlDrivers.h"
#include "XrClient.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

using namespace xrtest;

namespace {

// Names of the three extensions the tests enable; the runtime's configuration can refuse the last
// two.
const char* const GL_EXT = XR_KHR_OPENGL_ENABLE_EXTENSION_NAME;
const char* const HANDS_EXT = XR_EXT_HAND_TRACKING_EXTENSION_NAME;
const char* const REFRESH_EXT = XR_FB_DISPLAY_REFRESH_RATE_EXTENSION_NAME;

// Uses the usual two-call enumeration: first the count, then a buffer of that size. With no layer
// name, the list is what the loader reports.
std::vector<std::string> offeredExtensions()
{
    uint32_t count = 0;
    EXPECT_EQ(xrEnumerateInstanceExtensionProperties(nullptr, 0, &count, nullptr), XR_SUCCESS);
    // Each element gets its type set before the fill call, as OpenXR requires for output
    // structures.
    std::vector<XrExtensionProperties> props(count, {XR_TYPE_EXTENSION_PROPERTIES});
    EXPECT_EQ(xrEnumerateInstanceExtensionProperties(nullptr, count, &count, props.data()), XR_SUCCESS);
    std::vector<std::string> names;
    for (const auto& p : props)
        names.emplace_back(p.extensionName);
    return names;
}

// Exact string match against a list of extension names.
bool contains(const std::vector<std::string>& list, const std::string& s)
{
    return std::find(list.begin(), list.end(), s) != list.end();
}

// Euclidean distance in metres between two positions.
float distance(const XrVector3f& a, const XrVector3f& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// All tests share one GL context, created once for the suite and reached through the static gl.
// Each test gets a fresh Client and its own validation log, which TearDown checks.
class XrSim : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // If the context cannot be made, the suite's setup fails and the message names the likely
        // cause.
        gl = new GlContext;
        ASSERT_TRUE(gl->create()) << "needs an X display with GLX (ctest runs under xvfb-run)";
    }
    static void TearDownTestSuite()
    {
        keepOpenGlDriversLoaded();
        // The context outlives every test's Client, so it is destroyed only here, after the last
        // test.
        gl->destroy();
        delete gl;
        gl = nullptr;
    }

    // Configures the runtime for this test (key=value lines; mirror=0 is always set).
    void configure(const std::string& config)
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The pid and the test's name in the file name give each test, and each run, its own log.
        m_log = (std::filesystem::temp_directory_path() /
                 ("vellora-xrsim-validation-" + std::to_string(getpid()) + "-" + info->name() + ".txt"))
                    .string();
        // Clears every VELLORA_XRSIM_* variable before writing the new file, so values set with
        // setenv in an earlier step or test do not leak. Tests that need such a variable set it
        // after calling configure.
        prepareEnvironment(config, m_log);
        // The client's session binding is built from this shared context.
        client.gl = gl;
    }

    // Instance with all three extensions, session, and a running frame loop in FOCUSED.
    void startFocused(const std::string& config = "eye_size=64x72\n")
    {
        // Enables all three extensions, so extension functions are available through proc in the
        // tests that use this.
        configure(config);
        ASSERT_EQ(client.createInstance({GL_EXT, HANDS_EXT, REFRESH_EXT}), XR_SUCCESS);
        ASSERT_EQ(client.createSession(), XR_SUCCESS);
        client.begin();
        // One frame is enough for the runtime to walk the session up to FOCUSED; the poll then
        // collects the state changes.
        ASSERT_EQ(client.frame(), XR_SUCCESS);
        client.pollEvents();
        ASSERT_EQ(client.state(), XR_SESSION_STATE_FOCUSED);
    }

    void TearDown() override
    {
        // The client is destroyed first, so the log check also covers the calls made while tearing
        // down.
        client.destroy();
        // m_log stays empty in a test that never called configure, and then no log is checked.
        if (!m_log.empty()) {
            EXPECT_EQ(validationErrors(m_log), "") << "validation layer log: " << m_log;
        }
    }

    static GlContext* gl;
    Client client;
    std::string m_log;
};

// Definition of the fixture's static context pointer.
GlContext* XrSim::gl = nullptr;

TEST_F(XrSim, SessionRunsThroughItsStatesOnASimulatedClock)
{
    configure("eye_size=64x72\n");
    const auto offered = offeredExtensions();
    // The extensions are checked before any instance exists, so they come from the loader's
    // enumeration with the runtime loaded through its manifest.
    EXPECT_TRUE(contains(offered, GL_EXT) && contains(offered, HANDS_EXT) && contains(offered, REFRESH_EXT));
    ASSERT_EQ(client.createInstance({GL_EXT, HANDS_EXT, REFRESH_EXT}), XR_SUCCESS);

    XrInstanceProperties props{XR_TYPE_INSTANCE_PROPERTIES};
    ASSERT_EQ(xrGetInstanceProperties(client.instance, &props), XR_SUCCESS);
    // The runtime's name, reported through the loader.
    EXPECT_STREQ(props.runtimeName, "Vellora simulated headset");
    char name[XR_MAX_RESULT_STRING_SIZE];
    // The string conversions are answered through the instance, not worked out by the test.
    ASSERT_EQ(xrResultToString(client.instance, XR_ERROR_SESSION_LOST, name), XR_SUCCESS);
    EXPECT_STREQ(name, "XR_ERROR_SESSION_LOST");
    char typeName[XR_MAX_STRUCTURE_NAME_SIZE];
    ASSERT_EQ(xrStructureTypeToString(client.instance, XR_TYPE_FRAME_STATE, typeName), XR_SUCCESS);
    EXPECT_STREQ(typeName, "XR_TYPE_FRAME_STATE");

    // A session before the graphics requirements were asked for is refused.
    XrSystemGetInfo systemInfo{XR_TYPE_SYSTEM_GET_INFO};
    systemInfo.formFactor = XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY;
    ASSERT_EQ(xrGetSystem(client.instance, &systemInfo, &client.system), XR_SUCCESS);
    const XrGraphicsBindingOpenGLXlibKHR binding = client.binding();
    // The binding is chained through next, as xrCreateSession expects for OpenGL.
    XrSessionCreateInfo early{XR_TYPE_SESSION_CREATE_INFO, &binding};
    early.systemId = client.system;
    EXPECT_EQ(xrCreateSession(client.instance, &early, &client.session),
              XR_ERROR_GRAPHICS_REQUIREMENTS_CALL_MISSING);
    // The refused call must leave no session behind; the handle is reset so createSession and
    // destroy start clean.
    client.session = XR_NULL_HANDLE;

    ASSERT_EQ(client.createSession(), XR_SUCCESS);
    XrSystemHandTrackingPropertiesEXT hands{XR_TYPE_SYSTEM_HAND_TRACKING_PROPERTIES_EXT};
    XrSystemProperties system{XR_TYPE_SYSTEM_PROPERTIES, &hands};
    ASSERT_EQ(xrGetSystemProperties(client.instance, client.system, &system), XR_SUCCESS);
    EXPECT_TRUE(hands.supportsHandTracking);
    // query reads the runtime's own state through its test hook, here agreeing with the system
    // properties.
    EXPECT_EQ(query("hand_tracking"), "1");
    EXPECT_EQ(client.eyeWidth, 64);
    EXPECT_EQ(client.eyeHeight, 72);

    // The array has room for four, so a fourth mode would show as a count of 4 and fail the check.
    XrEnvironmentBlendMode modes[4];
    uint32_t count = 0;
    ASSERT_EQ(xrEnumerateEnvironmentBlendModes(client.instance, client.system,
                                               XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO, 4, &count, modes),
              XR_SUCCESS);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(modes[0], XR_ENVIRONMENT_BLEND_MODE_OPAQUE);
    EXPECT_EQ(modes[1], XR_ENVIRONMENT_BLEND_MODE_ADDITIVE);
    EXPECT_EQ(modes[2], XR_ENVIRONMENT_BLEND_MODE_ALPHA_BLEND);

    // A frame before xrWaitFrame is out of order.
    XrFrameBeginInfo beginInfo{XR_TYPE_FRAME_BEGIN_INFO};
    // Begins the session so that the out-of-order xrBeginFrame below is refused for the order
    // alone.
    client.begin();
    EXPECT_EQ(xrBeginFrame(client.session, &beginInfo), XR_ERROR_CALL_ORDER_INVALID);

    ASSERT_EQ(client.frame(), XR_SUCCESS);
    const XrTime first = client.lastFrame.predictedDisplayTime;
    EXPECT_TRUE(client.lastFrame.shouldRender);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(client.frame(), XR_SUCCESS);
    // Five frames step the display time by one period each: 4 periods from the first to the fifth.
    // This holds exactly because the clock is simulated, not read from the wall.
    EXPECT_EQ(client.lastFrame.predictedDisplayTime - first, 4 * client.lastFrame.predictedDisplayPeriod);
    // Five frame() calls, five ended frames; the refused xrBeginFrame added none.
    EXPECT_EQ(query("frames"), "5");
    EXPECT_EQ(query("blend_mode"), "opaque");
    EXPECT_EQ(query("reference_space"), "local");

    client.pollEvents();
    const std::vector<XrSessionState> started{XR_SESSION_STATE_IDLE, XR_SESSION_STATE_READY,
                                              XR_SESSION_STATE_SYNCHRONIZED, XR_SESSION_STATE_VISIBLE,
                                              XR_SESSION_STATE_FOCUSED};
    // Every state change from creation to FOCUSED, in order and with none missing.
    EXPECT_EQ(client.states, started);

    // Two eyes 63 mm apart, level with the head, which starts 1.6 m above the floor.
    XrViewLocateInfo locate{XR_TYPE_VIEW_LOCATE_INFO};
    locate.viewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
    locate.displayTime = client.lastFrame.predictedDisplayTime;
    locate.space = client.local;
    XrViewState viewState{XR_TYPE_VIEW_STATE};
    XrView views[2] = {{XR_TYPE_VIEW}, {XR_TYPE_VIEW}};
    ASSERT_EQ(xrLocateViews(client.session, &locate, &viewState, 2, &count, views), XR_SUCCESS);
    // The eyes are placed 0.063 m apart; the tolerance allows only for float rounding.
    EXPECT_NEAR(distance(views[0].pose.position, views[1].pose.position), 0.063f, 1e-5f);
    // The first view is the left eye, with the smaller x.
    EXPECT_LT(views[0].pose.position.x, views[1].pose.position.x);
    // Each eye's field of view is symmetric, left against right and up against down.
    EXPECT_FLOAT_EQ(views[0].fov.angleLeft, -views[0].fov.angleRight);
    EXPECT_FLOAT_EQ(views[0].fov.angleUp, -views[0].fov.angleDown);

    ASSERT_EQ(xrRequestExitSession(client.session), XR_SUCCESS);
    client.pollEvents();
    const std::vector<XrSessionState> stopping{XR_SESSION_STATE_VISIBLE, XR_SESSION_STATE_SYNCHRONIZED,
                                               XR_SESSION_STATE_STOPPING};
    // The last three states after the exit request; earlier entries are from the start.
    EXPECT_TRUE(std::equal(stopping.begin(), stopping.end(), client.states.end() - 3));
    ASSERT_EQ(xrEndSession(client.session), XR_SUCCESS);
    client.pollEvents();
    // xrEndSession moves the state through IDLE to EXITING; the second-to-last entry is IDLE.
    EXPECT_EQ(client.states[client.states.size() - 2], XR_SESSION_STATE_IDLE);
    EXPECT_EQ(client.state(), XR_SESSION_STATE_EXITING);

    // A second session in the same instance starts from IDLE again.
    client.destroySession();
    ASSERT_EQ(client.createSession(), XR_SUCCESS);
    client.begin();
    ASSERT_EQ(client.frame(), XR_SUCCESS);
    client.pollEvents();
    EXPECT_EQ(client.state(), XR_SESSION_STATE_FOCUSED);
    // The frame count restarts with each session: one frame in the new session reads "1".
    EXPECT_EQ(query("frames"), "1");
}

// xrEndFrame checks what it is given and refuses a bad frame without ending it.
TEST_F(XrSim, EndFrameRefusesBadFrames)
{
    // Only opaque and alpha blend are offered, so additive can be refused below.
    startFocused("eye_size=64x72\nblend_modes=opaque,alpha_blend\n");
    XrFrameEndInfo endInfo{XR_TYPE_FRAME_END_INFO};
    endInfo.displayTime = client.lastFrame.predictedDisplayTime;
    endInfo.environmentBlendMode = XR_ENVIRONMENT_BLEND_MODE_OPAQUE;
    EXPECT_EQ(xrEndFrame(client.session, &endInfo), XR_ERROR_CALL_ORDER_INVALID); // no xrBeginFrame

    XrFrameWaitInfo waitInfo{XR_TYPE_FRAME_WAIT_INFO};
    XrFrameState frameState{XR_TYPE_FRAME_STATE};
    XrFrameBeginInfo beginInfo{XR_TYPE_FRAME_BEGIN_INFO};
    ASSERT_EQ(xrWaitFrame(client.session, &waitInfo, &frameState), XR_SUCCESS);
    ASSERT_EQ(xrBeginFrame(client.session, &beginInfo), XR_SUCCESS);
    endInfo.displayTime = frameState.predictedDisplayTime;

    // Each view covers its eye's full 64 x 72 image, matching the configured eye size.
    XrCompositionLayerProjectionView views[2] = {{XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW},
                                                 {XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW}};
    for (int eye = 0; eye < 2; ++eye) {
        views[eye].pose.orientation.w = 1;
        // XrFovf's order is angleLeft, angleRight, angleUp, angleDown: 0.7 rad to each side.
        views[eye].fov = {-0.7f, 0.7f, 0.7f, -0.7f};
        views[eye].subImage.swapchain = client.swapchains[eye];
        views[eye].subImage.imageRect = {{0, 0}, {64, 72}};
    }
    XrCompositionLayerProjection layer{XR_TYPE_COMPOSITION_LAYER_PROJECTION};
    layer.space = client.local;
    layer.viewCount = 2;
    layer.views = views;
    // One projection layer, passed through its base header as xrEndFrame takes it.
    const XrCompositionLayerBaseHeader* layers[] = {reinterpret_cast<XrCompositionLayerBaseHeader*>(&layer)};
    endInfo.layerCount = 1;
    endInfo.layers = layers;

    // A swapchain with no released image cannot be shown.
    XrSwapchainCreateInfo fresh{XR_TYPE_SWAPCHAIN_CREATE_INFO};
    // Same size and usage as the eye swapchains, so the missing release is the only fault in the
    // layer.
    fresh.usageFlags = XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT;
    fresh.format = 0x8058; // GL_RGBA8
    fresh.sampleCount = fresh.faceCount = fresh.arraySize = fresh.mipCount = 1;
    fresh.width = 64;
    fresh.height = 72;
    XrSwapchain unreleased = XR_NULL_HANDLE;
    ASSERT_EQ(xrCreateSwapchain(client.session, &fresh, &unreleased), XR_SUCCESS);
    views[0].subImage.swapchain = unreleased;
    // The refusal leaves the frame open, so the same frame can be ended again by the cases below.
    EXPECT_EQ(xrEndFrame(client.session, &endInfo), XR_ERROR_LAYER_INVALID);
    views[0].subImage.swapchain = client.swapchains[0];
    // The eye swapchain is put back first, so the later cases use only released images.
    ASSERT_EQ(xrDestroySwapchain(unreleased), XR_SUCCESS);

    struct Case
    {
        const char* what;
        XrEnvironmentBlendMode blend;
        XrRect2Di rect;
        bool releaseImages;
        XrResult expected;
    };
    const XrRect2Di full{{0, 0}, {64, 72}};
    // The cases: blend mode additive, which is not offered; an offset of 8 plus width 64 reaching
    // to 72 on a 64-wide image; a width of 0; and finally a valid frame.
    const Case cases[] = {
        {"blend mode not offered", XR_ENVIRONMENT_BLEND_MODE_ADDITIVE, full, true,
         XR_ERROR_ENVIRONMENT_BLEND_MODE_UNSUPPORTED},
        {"rectangle past the image",
         XR_ENVIRONMENT_BLEND_MODE_OPAQUE,
         {{8, 0}, {64, 72}},
         true,
         XR_ERROR_SWAPCHAIN_RECT_INVALID},
        {"empty rectangle",
         XR_ENVIRONMENT_BLEND_MODE_OPAQUE,
         {{0, 0}, {0, 72}},
         true,
         XR_ERROR_SWAPCHAIN_RECT_INVALID},
        {"a good frame", XR_ENVIRONMENT_BLEND_MODE_ALPHA_BLEND, full, true, XR_SUCCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Before each attempt, one image in each eye's swapchain is acquired, waited on and
        // released, so every layer refers to a released image.
        if (c.releaseImages) {
            for (XrSwapchain swapchain : client.swapchains) {
                uint32_t index = 0;
                XrSwapchainImageAcquireInfo acquire{XR_TYPE_SWAPCHAIN_IMAGE_ACQUIRE_INFO};
                ASSERT_EQ(xrAcquireSwapchainImage(swapchain, &acquire, &index), XR_SUCCESS);
                XrSwapchainImageWaitInfo wait{XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO};
                wait.timeout = XR_INFINITE_DURATION;
                ASSERT_EQ(xrWaitSwapchainImage(swapchain, &wait), XR_SUCCESS);
                XrSwapchainImageReleaseInfo release{XR_TYPE_SWAPCHAIN_IMAGE_RELEASE_INFO};
                ASSERT_EQ(xrReleaseSwapchainImage(swapchain, &release), XR_SUCCESS);
            }
        }
        endInfo.environmentBlendMode = c.blend;
        // Only the left eye's rectangle changes; the right stays full.
        views[0].subImage.imageRect = c.rect;
        EXPECT_EQ(xrEndFrame(client.session, &endInfo), c.expected);
    }
    // Only the accepted frame sets the reported blend mode; the refused ones leave no trace.
    EXPECT_EQ(query("blend_mode"), "alpha_blend");
    // Two frames: the one from startFocused and the good one here. No refused xrEndFrame counted.
    EXPECT_EQ(query("frames"), "2");
}

// Extensions and spaces that the configuration refuses are absent, and asking for them fails as
// the OpenXR specification says.
TEST_F(XrSim, ConfigurationRefusesExtensionsAndTheStage)
{
    struct Case
    {
        const char* config;
        std::vector<const char*> enable;
        XrResult expected;
        std::vector<const char*> absent;
    };
    // A refused extension is missing from the enumeration and enabling it fails. Enabling only
    // unrefused extensions still succeeds. An unknown name fails in the same way. The runtime's
    // own refusal to create an instance shows up as the loader's code.
    const Case cases[] = {
        {"refuse_extensions=XR_EXT_hand_tracking\n",
         {GL_EXT, HANDS_EXT},
         XR_ERROR_EXTENSION_NOT_PRESENT,
         {HANDS_EXT}},
        {"refuse_extensions=XR_EXT_hand_tracking, XR_FB_display_refresh_rate\n",
         {GL_EXT, REFRESH_EXT},
         XR_ERROR_EXTENSION_NOT_PRESENT,
         {HANDS_EXT, REFRESH_EXT}},
        {"refuse_extensions=XR_EXT_hand_tracking\n", {GL_EXT, REFRESH_EXT}, XR_SUCCESS, {HANDS_EXT}},
        {"", {GL_EXT, "XR_EXT_no_such_extension"}, XR_ERROR_EXTENSION_NOT_PRESENT, {}},
        // The loader reports the runtime's refusal as its own failure code.
        {"fail_create_instance=1\n", {GL_EXT}, XR_ERROR_INITIALIZATION_FAILED, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        // Each case writes a fresh configuration and clears earlier variables before enumerating.
        configure(c.config);
        const auto offered = offeredExtensions();
        for (const char* name : c.absent)
            EXPECT_FALSE(contains(offered, name)) << name;
        EXPECT_TRUE(contains(offered, GL_EXT));
        EXPECT_EQ(client.createInstance(c.enable), c.expected);
        // The instance is destroyed between cases, so each case creates its own.
        client.destroy();
    }

    // The same key as an environment variable wins over the file.
    configure("stage=1\nblend_modes=additive, opaque\n");
    // Set after configure, since configure clears the VELLORA_XRSIM_* variables.
    setenv("VELLORA_XRSIM_STAGE", "0", 1);
    ASSERT_EQ(client.createInstance({GL_EXT}), XR_SUCCESS);
    ASSERT_EQ(client.createSession(), XR_SUCCESS);
    uint32_t count = 0;
    XrReferenceSpaceType types[4];
    // VIEW and LOCAL only: with the stage off, STAGE is not offered.
    ASSERT_EQ(xrEnumerateReferenceSpaces(client.session, 4, &count, types), XR_SUCCESS);
    EXPECT_EQ(
        std::vector<XrReferenceSpaceType>(types, types + count),
        (std::vector<XrReferenceSpaceType>{XR_REFERENCE_SPACE_TYPE_VIEW, XR_REFERENCE_SPACE_TYPE_LOCAL}));
    // Also reused after the stage is turned back on below.
    XrReferenceSpaceCreateInfo stageInfo{XR_TYPE_REFERENCE_SPACE_CREATE_INFO};
    stageInfo.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_STAGE;
    stageInfo.poseInReferenceSpace.orientation.w = 1;
    XrSpace stage = XR_NULL_HANDLE;
    EXPECT_EQ(xrCreateReferenceSpace(client.session, &stageInfo, &stage),
              XR_ERROR_REFERENCE_SPACE_UNSUPPORTED);
    XrEnvironmentBlendMode modes[3];
    ASSERT_EQ(xrEnumerateEnvironmentBlendModes(client.instance, client.system,
                                               XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO, 3, &count, modes),
              XR_SUCCESS);
    // The modes come back in the order the configuration listed them, additive first.
    EXPECT_EQ(std::vector<XrEnvironmentBlendMode>(modes, modes + count),
              (std::vector<XrEnvironmentBlendMode>{XR_ENVIRONMENT_BLEND_MODE_ADDITIVE,
                                                   XR_ENVIRONMENT_BLEND_MODE_OPAQUE}));
    client.destroy();

    // With the stage: a 3 x 2.5 m play area whose floor is 1.6 m below LOCAL's origin.
    configure("eye_size=64x72\n");
    ASSERT_EQ(client.createInstance({GL_EXT}), XR_SUCCESS);
    ASSERT_EQ(client.createSession(), XR_SUCCESS);
    ASSERT_EQ(xrCreateReferenceSpace(client.session, &stageInfo, &stage), XR_SUCCESS);
    XrExtent2Df bounds{};
    EXPECT_EQ(xrGetReferenceSpaceBoundsRect(client.session, XR_REFERENCE_SPACE_TYPE_STAGE, &bounds),
              XR_SUCCESS);
    EXPECT_FLOAT_EQ(bounds.width, 3.0f);
    EXPECT_FLOAT_EQ(bounds.height, 2.5f);
    client.begin();
    ASSERT_EQ(client.frame(), XR_SUCCESS);
    XrSpaceLocation location{XR_TYPE_SPACE_LOCATION};
    // LOCAL located in STAGE: y = 1.6 puts LOCAL's origin 1.6 m above the stage floor.
    ASSERT_EQ(xrLocateSpace(client.local, stage, client.lastFrame.predictedDisplayTime, &location),
              XR_SUCCESS);
    EXPECT_TRUE(location.locationFlags & XR_SPACE_LOCATION_POSITION_VALID_BIT);
    EXPECT_FLOAT_EQ(location.pose.position.y, 1.6f);
    // frame() submits its layer in layerSpace when that is set, and the runtime reports the space
    // it was given.
    client.layerSpace = stage;
    ASSERT_EQ(client.frame(), XR_SUCCESS);
    EXPECT_EQ(query("reference_space"), "stage");
    xrDestroySpace(stage);
}

// Controllers driven by a timeline file and by the control function, read back through actions
// bound with the Touch controller profile.
TEST_F(XrSim, ScriptedInputReachesTheActions)
{
    // The pid keeps concurrent runs from sharing one script file.
    const auto script =
        std::filesystem::temp_directory_path() / ("vellora-xrsim-script-" + std::to_string(getpid()));
    // The bogus line must be skipped while the lines around it still apply. The grip value 2 is
    // out of range.
    std::ofstream(script) << "# a press of the right trigger and a push of the left stick\n"
                             "0.05 right.trigger 0.8\n"
                             "0.05 left.stick 0 1\n"
                             "0.05 right.pose 0.1 1.2 -0.5 0 0 0 1\n"
                             "0.10 right.trigger 0\n"
                             "0.10 right.a 1\n"
                             "0.10 bogus line\n"
                             "0.12 left.grip 2\n";
    configure("eye_size=64x72\nscript=" + script.string() + "\n");
    ASSERT_EQ(client.createInstance({GL_EXT}), XR_SUCCESS);

    XrActionSetCreateInfo setInfo{XR_TYPE_ACTION_SET_CREATE_INFO};
    std::strcpy(setInfo.actionSetName, "globe");
    std::strcpy(setInfo.localizedActionSetName, "Globe");
    XrActionSet set = XR_NULL_HANDLE;
    ASSERT_EQ(xrCreateActionSet(client.instance, &setInfo, &set), XR_SUCCESS);
    // Every action gets both hands as subaction paths, so one hand can be read at a time through
    // sync.
    const XrPath hands[2] = {client.path("/user/hand/left"), client.path("/user/hand/right")};
    auto makeAction = [&](const char* name, XrActionType type) {
        XrActionCreateInfo info{XR_TYPE_ACTION_CREATE_INFO};
        std::strcpy(info.actionName, name);
        std::strcpy(info.localizedActionName, name);
        info.actionType = type;
        info.countSubactionPaths = 2;
        info.subactionPaths = hands;
        XrAction action = XR_NULL_HANDLE;
        EXPECT_EQ(xrCreateAction(set, &info, &action), XR_SUCCESS) << name;
        return action;
    };
    const XrAction trigger = makeAction("trigger", XR_ACTION_TYPE_FLOAT_INPUT);
    const XrAction select = makeAction("select", XR_ACTION_TYPE_BOOLEAN_INPUT);
    const XrAction squeeze = makeAction("squeeze", XR_ACTION_TYPE_FLOAT_INPUT);
    const XrAction stick = makeAction("stick", XR_ACTION_TYPE_VECTOR2F_INPUT);
    const XrAction button = makeAction("button", XR_ACTION_TYPE_BOOLEAN_INPUT);
    const XrAction aim = makeAction("aim", XR_ACTION_TYPE_POSE_INPUT);

    const char* touch = "/interaction_profiles/oculus/touch_controller";
    // button is bound to the right A and the left X, so the hand read tells the two apart.
    std::vector<XrActionSuggestedBinding> bindings = {
        {trigger, client.path("/user/hand/right/input/trigger/value")},
        {select, client.path("/user/hand/right/input/trigger")},
        {squeeze, client.path("/user/hand/left/input/squeeze/value")},
        {stick, client.path("/user/hand/left/input/thumbstick")},
        {button, client.path("/user/hand/right/input/a/click")},
        {button, client.path("/user/hand/left/input/x/click")},
        {aim, client.path("/user/hand/right/input/aim/pose")},
    };
    XrInteractionProfileSuggestedBinding suggested{XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING};
    suggested.interactionProfile = client.path(touch);
    // The left Touch controller has no A button: the whole suggestion is refused.
    std::vector<XrActionSuggestedBinding> wrong = bindings;
    // One binding to an input the profile lacks.
    wrong.push_back({button, client.path("/user/hand/left/input/a/click")});
    suggested.countSuggestedBindings = static_cast<uint32_t>(wrong.size());
    suggested.suggestedBindings = wrong.data();
    // The bad binding makes the runtime reject the whole list; it then accepts the correct one.
    EXPECT_EQ(xrSuggestInteractionProfileBindings(client.instance, &suggested), XR_ERROR_PATH_UNSUPPORTED);
    suggested.countSuggestedBindings = static_cast<uint32_t>(bindings.size());
    suggested.suggestedBindings = bindings.data();
    ASSERT_EQ(xrSuggestInteractionProfileBindings(client.instance, &suggested), XR_SUCCESS);

    ASSERT_EQ(client.createSession(), XR_SUCCESS);
    XrSessionActionSetsAttachInfo attach{XR_TYPE_SESSION_ACTION_SETS_ATTACH_INFO};
    attach.countActionSets = 1;
    attach.actionSets = &set;
    // Attached before the session begins, so the runtime can choose a profile at the start.
    ASSERT_EQ(xrAttachSessionActionSets(client.session, &attach), XR_SUCCESS);
    XrActionSpaceCreateInfo aimInfo{XR_TYPE_ACTION_SPACE_CREATE_INFO};
    aimInfo.action = aim;
    // The aim space follows the right hand only.
    aimInfo.subactionPath = hands[1];
    aimInfo.poseInActionSpace.orientation.w = 1;
    XrSpace aimSpace = XR_NULL_HANDLE;
    ASSERT_EQ(xrCreateActionSpace(client.session, &aimInfo, &aimSpace), XR_SUCCESS);

    client.begin();
    client.pollEvents();
    // Beginning the session raises exactly one event other than the state changes: the profile
    // change.
    ASSERT_EQ(client.otherEvents.size(), 1u);
    EXPECT_EQ(client.otherEvents[0].type, XR_TYPE_EVENT_DATA_INTERACTION_PROFILE_CHANGED);
    XrInteractionProfileState profile{XR_TYPE_INTERACTION_PROFILE_STATE};
    ASSERT_EQ(xrGetCurrentInteractionProfile(client.session, hands[1], &profile), XR_SUCCESS);
    EXPECT_EQ(profile.interactionProfile, client.path(touch));
    EXPECT_EQ(query("interaction_profile_right"), touch);

    struct Snapshot
    {
        float trigger = 0;
        bool select = false;
        bool selectChanged = false;
        float squeeze = 0;
        XrVector2f stick{};
        bool button = false;
        bool aimActive = false;
        XrVector3f aimPosition{};
    };
    // With XR_NULL_PATH the reads combine both hands; with a hand path, only that hand counts.
    auto sync = [&](XrPath hand = XR_NULL_PATH) {
        XrActiveActionSet active{set, XR_NULL_PATH};
        XrActionsSyncInfo syncInfo{XR_TYPE_ACTIONS_SYNC_INFO};
        syncInfo.countActiveActionSets = 1;
        syncInfo.activeActionSets = &active;
        EXPECT_EQ(xrSyncActions(client.session, &syncInfo), XR_SUCCESS);
        Snapshot s;
        XrActionStateGetInfo get{XR_TYPE_ACTION_STATE_GET_INFO};
        get.subactionPath = hand;
        XrActionStateFloat f{XR_TYPE_ACTION_STATE_FLOAT};
        XrActionStateBoolean b{XR_TYPE_ACTION_STATE_BOOLEAN};
        XrActionStateVector2f v{XR_TYPE_ACTION_STATE_VECTOR2F};
        XrActionStatePose p{XR_TYPE_ACTION_STATE_POSE};
        get.action = trigger;
        EXPECT_EQ(xrGetActionStateFloat(client.session, &get, &f), XR_SUCCESS);
        s.trigger = f.currentState;
        get.action = select;
        EXPECT_EQ(xrGetActionStateBoolean(client.session, &get, &b), XR_SUCCESS);
        s.select = b.currentState;
        s.selectChanged = b.changedSinceLastSync;
        get.action = squeeze;
        EXPECT_EQ(xrGetActionStateFloat(client.session, &get, &f), XR_SUCCESS);
        s.squeeze = f.currentState;
        get.action = stick;
        EXPECT_EQ(xrGetActionStateVector2f(client.session, &get, &v), XR_SUCCESS);
        s.stick = v.currentState;
        get.action = button;
        EXPECT_EQ(xrGetActionStateBoolean(client.session, &get, &b), XR_SUCCESS);
        s.button = b.currentState;
        get.action = aim;
        EXPECT_EQ(xrGetActionStatePose(client.session, &get, &p), XR_SUCCESS);
        s.aimActive = p.isActive;
        // The aim is located in LOCAL at the last frame's predicted time, so its position moves
        // only as frames advance the clock.
        XrSpaceLocation location{XR_TYPE_SPACE_LOCATION};
        EXPECT_EQ(xrLocateSpace(aimSpace, client.local, client.lastFrame.predictedDisplayTime, &location),
                  XR_SUCCESS);
        s.aimPosition = location.pose.position;
        return s;
    };

    // The clock starts at the session's begin; at 90 Hz frame n shows at n / 90 s.
    ASSERT_EQ(client.frame(), XR_SUCCESS); // 11 ms
    // Before 0.05 s: the trigger is released and the right aim starts 0.2 m to the right of
    // LOCAL's origin.
    Snapshot s = sync();
    EXPECT_EQ(s.trigger, 0.0f);
    EXPECT_FALSE(s.select);
    EXPECT_TRUE(s.aimActive);
    EXPECT_NEAR(s.aimPosition.x, 0.2f, 1e-5f);
    // Four more frames carry the clock past the 0.05 s commands.
    for (int i = 0; i < 4; ++i) // 56 ms
        ASSERT_EQ(client.frame(), XR_SUCCESS);
    s = sync();
    EXPECT_FLOAT_EQ(s.trigger, 0.8f);
    EXPECT_TRUE(s.select);
    // The first sync after the press reports the change.
    EXPECT_TRUE(s.selectChanged);
    EXPECT_FLOAT_EQ(s.stick.y, 1.0f);
    EXPECT_FALSE(s.button);
    // The aim pose sits 5 cm ahead of the grip; LOCAL's origin is 1.6 m above the floor.
    EXPECT_NEAR(s.aimPosition.x, 0.1f, 1e-5f);
    EXPECT_NEAR(s.aimPosition.y, 1.2f - 1.6f, 1e-5f);
    // The grip is at z -0.5, and 5 cm further forward gives -0.55.
    EXPECT_NEAR(s.aimPosition.z, -0.55f, 1e-5f);
    // A second sync with no new frame keeps select pressed but no longer reports a change.
    s = sync();
    EXPECT_TRUE(s.select);
    EXPECT_FALSE(s.selectChanged);
    // Six more frames pass 0.10 and 0.12 s: the trigger is released, A is pressed and the grip is
    // set, even though the bogus line sits between them.
    for (int i = 0; i < 6; ++i) // 122 ms
        ASSERT_EQ(client.frame(), XR_SUCCESS);
    s = sync();
    EXPECT_EQ(s.trigger, 0.0f);
    EXPECT_FALSE(s.select);
    // Read with both hands combined: the right A is pressed.
    EXPECT_TRUE(s.button);
    EXPECT_FLOAT_EQ(s.squeeze, 1.0f); // clamped from 2
    // Read per hand: the left X is still up and the right A is down.
    EXPECT_FALSE(sync(hands[0]).button);
    EXPECT_TRUE(sync(hands[1]).button);

    // Commands through the control function take effect at once.
    EXPECT_EQ(control("now left.x 1"), 0);
    EXPECT_EQ(control("now right.a 0"), 0);
    EXPECT_TRUE(sync(hands[0]).button);
    EXPECT_FALSE(sync(hands[1]).button);
    // A line that is refused returns 1: two values for a trigger, or a time that is not a number.
    EXPECT_EQ(control("now left.trigger 7 8"), 1);
    EXPECT_EQ(control("soon right.a 1"), 1);

    // Hands only: the controllers' inputs and poses go inactive and the profile is gone.
    EXPECT_EQ(control("now controllers off"), 0);
    s = sync();
    // With the controllers off, the aim pose is no longer active.
    EXPECT_FALSE(s.aimActive);
    client.pollEvents();
    // Dropping the controllers raises another profile change.
    EXPECT_EQ(client.otherEvents.back().type, XR_TYPE_EVENT_DATA_INTERACTION_PROFILE_CHANGED);
    ASSERT_EQ(xrGetCurrentInteractionProfile(client.session, hands[1], &profile), XR_SUCCESS);
    // XR_NULL_PATH as the current profile means there is none.
    EXPECT_EQ(profile.interactionProfile, XR_NULL_PATH);

    // The aim space is the test's own and goes before TearDown destroys the session.
    xrDestroySpace(aimSpace);
    std::filesystem::remove(script);
}

// Hand joints for each hand shape, in hands-only mode, at the hand's grip pose.
TEST_F(XrSim, HandJointsFollowTheHandShape)
{
    startFocused();
    // Extension functions come through the instance, which enabled hand tracking in startFocused.
    auto createTracker = client.proc<PFN_xrCreateHandTrackerEXT>("xrCreateHandTrackerEXT");
    auto locateJoints = client.proc<PFN_xrLocateHandJointsEXT>("xrLocateHandJointsEXT");
    auto destroyTracker = client.proc<PFN_xrDestroyHandTrackerEXT>("xrDestroyHandTrackerEXT");
    XrHandTrackerCreateInfoEXT info{XR_TYPE_HAND_TRACKER_CREATE_INFO_EXT};
    info.hand = XR_HAND_RIGHT_EXT;
    info.handJointSet = XR_HAND_JOINT_SET_DEFAULT_EXT;
    XrHandTrackerEXT tracker = XR_NULL_HANDLE;
    ASSERT_EQ(createTracker(client.session, &info, &tracker), XR_SUCCESS);

    // Filled by each locate call for every joint of the default set.
    XrHandJointLocationEXT joints[XR_HAND_JOINT_COUNT_EXT];
    // Returns whether the runtime reports the right hand as tracked right now.
    auto locate = [&]() {
        XrHandJointsLocateInfoEXT locateInfo{XR_TYPE_HAND_JOINTS_LOCATE_INFO_EXT};
        locateInfo.baseSpace = client.local;
        locateInfo.time = client.lastFrame.predictedDisplayTime;
        XrHandJointLocationsEXT locations{XR_TYPE_HAND_JOINT_LOCATIONS_EXT};
        locations.jointCount = XR_HAND_JOINT_COUNT_EXT;
        locations.jointLocations = joints;
        EXPECT_EQ(locateJoints(tracker, &locateInfo, &locations), XR_SUCCESS);
        return locations.isActive == XR_TRUE;
    };
    // Holding controllers, the hands are not tracked.
    EXPECT_FALSE(locate());
    ASSERT_EQ(control("now controllers off"), 0);
    // The right hand's grip pose, 1.4 m above the floor, places the palm.
    ASSERT_EQ(control("now right.pose 0.3 1.4 -0.4 0 0 0 1"), 0);

    auto position = [&](XrHandJointEXT j) { return joints[j].pose.position; };
    // The bend at a finger's knuckle: the angle between its metacarpal and its proximal phalanx.
    auto knuckleBend = [&](int metacarpal) {
        // Relies on each finger's joints being consecutive in XrHandJointEXT: metacarpal, then
        // proximal, then intermediate.
        const XrVector3f a = position(XrHandJointEXT(metacarpal)),
                         b = position(XrHandJointEXT(metacarpal + 1)),
                         c = position(XrHandJointEXT(metacarpal + 2));
        const XrVector3f u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - b.x, c.y - b.y, c.z - b.z};
        // Cosine of the angle between the two bones. Bones in line give 0 degrees and a
        // right-angle bend gives 90. The clamp keeps rounding from pushing acos past ±1.
        const float cosine = (u.x * v.x + u.y * v.y + u.z * v.z) / (distance(a, b) * distance(b, c));
        // Radians to degrees.
        return std::acos(std::clamp(cosine, -1.0f, 1.0f)) * 180.0f / 3.14159265f;
    };
    struct Case
    {
        const char* shape;
        bool pinching;   // thumb tip on the index tip
        bool indexBent;  // index knuckle bent at least 70 degrees
        bool othersBent; // middle, ring and little knuckles bent
    };
    // Open bends no knuckle. Fist bends all four. Pinch brings the thumb and index tips together.
    // Point bends all but the index.
    const Case cases[] = {
        {"open", false, false, false},
        {"fist", false, true, true},
        {"pinch", true, false, false},
        {"point", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        ASSERT_EQ(control(std::string("now right.hand ") + c.shape), 0);
        ASSERT_TRUE(locate());
        // Each of the joints must have a valid position and a positive radius.
        for (const auto& j : joints) {
            EXPECT_EQ(j.locationFlags & XR_SPACE_LOCATION_POSITION_VALID_BIT,
                      XR_SPACE_LOCATION_POSITION_VALID_BIT);
            EXPECT_GT(j.radius, 0.0f);
        }
        // The palm sits at the grip position (LOCAL is 1.6 m above the floor).
        EXPECT_LT(distance(position(XR_HAND_JOINT_PALM_EXT), {0.3f, -0.2f, -0.4f}), 0.03f);
        const float pinch =
            distance(position(XR_HAND_JOINT_THUMB_TIP_EXT), position(XR_HAND_JOINT_INDEX_TIP_EXT));
        // Tips closer than 1.5 cm count as a pinch.
        EXPECT_EQ(pinch < 0.015f, c.pinching) << pinch;
        EXPECT_EQ(knuckleBend(XR_HAND_JOINT_INDEX_METACARPAL_EXT) >= 70.0f, c.indexBent);
        for (int finger : {XR_HAND_JOINT_MIDDLE_METACARPAL_EXT, XR_HAND_JOINT_RING_METACARPAL_EXT,
                           XR_HAND_JOINT_LITTLE_METACARPAL_EXT})
            EXPECT_EQ(knuckleBend(finger) >= 70.0f, c.othersBent) << finger;
        // Fingers point along the grip's -Z: the open middle tip is ahead of the wrist.
        if (std::string(c.shape) == "open") {
            // The open middle tip must be more than 12 cm ahead of the wrist.
            EXPECT_LT(position(XR_HAND_JOINT_MIDDLE_TIP_EXT).z, position(XR_HAND_JOINT_WRIST_EXT).z - 0.12f);
        }
    }
    ASSERT_EQ(control("now right.hand none"), 0);
    // With the shape set to none, the hand is not tracked even in hands-only mode.
    EXPECT_FALSE(locate());
    ASSERT_EQ(destroyTracker(tracker), XR_SUCCESS);
}

TEST_F(XrSim, RefreshRateChangesAreAnnouncedAndPaceTheClock)
{
    startFocused();
    auto enumerate = client.proc<PFN_xrEnumerateDisplayRefreshRatesFB>("xrEnumerateDisplayRefreshRatesFB");
    auto get = client.proc<PFN_xrGetDisplayRefreshRateFB>("xrGetDisplayRefreshRateFB");
    auto request = client.proc<PFN_xrRequestDisplayRefreshRateFB>("xrRequestDisplayRefreshRateFB");
    float rates[4];
    uint32_t count = 0;
    ASSERT_EQ(enumerate(client.session, 4, &count, rates), XR_SUCCESS);
    // The offered rates come back in ascending order.
    EXPECT_EQ(std::vector<float>(rates, rates + count), (std::vector<float>{72, 80, 90}));
    float rate = 0;
    ASSERT_EQ(get(client.session, &rate), XR_SUCCESS);
    EXPECT_EQ(rate, 72.0f);

    // 60 Hz is not offered and is refused.
    EXPECT_EQ(request(client.session, 60.0f), XR_ERROR_DISPLAY_REFRESH_RATE_UNSUPPORTED_FB);
    ASSERT_EQ(request(client.session, 90.0f), XR_SUCCESS);
    client.pollEvents();
    ASSERT_FALSE(client.otherEvents.empty());
    // The change of rate is announced as an event, which pollEvents keeps among the other events.
    ASSERT_EQ(client.otherEvents.back().type, XR_TYPE_EVENT_DATA_DISPLAY_REFRESH_RATE_CHANGED_FB);
    const auto* changed =
        reinterpret_cast<XrEventDataDisplayRefreshRateChangedFB*>(&client.otherEvents.back());
    EXPECT_EQ(changed->fromDisplayRefreshRate, 72.0f);
    EXPECT_EQ(changed->toDisplayRefreshRate, 90.0f);
    ASSERT_EQ(client.frame(), XR_SUCCESS);
    // At 90 Hz the period is 1e9 / 90 ns, which truncates to 11111111.
    EXPECT_EQ(client.lastFrame.predictedDisplayPeriod, XrDuration(11111111));
    EXPECT_EQ(query("refresh_rate"), "90");

    // Asking for the rate already set announces nothing.
    const size_t events = client.otherEvents.size();
    ASSERT_EQ(request(client.session, 90.0f), XR_SUCCESS);
    client.pollEvents();
    EXPECT_EQ(client.otherEvents.size(), events);
}

// A lost session reports LOSS_PENDING, then its calls fail; it can still be destroyed, and a new
// session then starts normally.
TEST_F(XrSim, LostSessionsAndFailingSwapchains)
{
    // startFocused ends frame 1 and these are frames 2 and 3; once frame 3 has run, the runtime
    // reports the coming loss.
    startFocused("eye_size=64x72\nlose_session_at_frame=3\n");
    ASSERT_EQ(client.frame(), XR_SUCCESS);
    ASSERT_EQ(client.frame(), XR_SUCCESS);
    client.pollEvents();
    EXPECT_EQ(client.state(), XR_SESSION_STATE_LOSS_PENDING);
    EXPECT_EQ(query("session_state"), "loss_pending");
    // Once loss is pending, the next frame fails with session lost.
    EXPECT_EQ(client.frame(), XR_ERROR_SESSION_LOST);
    // Everything goes, including the instance, so startFocused can build a fresh one.
    client.destroy();

    startFocused();
    // Loses the session at once, with no loss-pending frame in between.
    ASSERT_EQ(control("now lose_session"), 0);
    EXPECT_EQ(client.frame(), XR_ERROR_SESSION_LOST);
    // A lost session can still be destroyed, and a new one in the same instance runs normally.
    client.destroySession();
    ASSERT_EQ(client.createSession(), XR_SUCCESS);
    client.begin();
    EXPECT_EQ(client.frame(), XR_SUCCESS);
    client.destroy();

    configure("eye_size=64x72\nswapchain_fail=1\n");
    ASSERT_EQ(client.createInstance({GL_EXT}), XR_SUCCESS);
    // Swapchains are made inside createSession, so their failure becomes its result.
    EXPECT_EQ(client.createSession(), XR_ERROR_RUNTIME_FAILURE);
}

// An exit asked for by the headset (the timeline here, Escape in the mirror window).
TEST_F(XrSim, HeadsetRequestsTheExit)
{
    startFocused();
    // The exit is scheduled at 0.05 s of the session clock; the loop runs frames until the state
    // reaches STOPPING, at most five.
    ASSERT_EQ(control("0.05 request_exit"), 0);
    for (int i = 0; i < 5 && client.state() != XR_SESSION_STATE_STOPPING; ++i) {
        ASSERT_EQ(client.frame(), XR_SUCCESS);
        client.pollEvents();
    }
    EXPECT_EQ(client.state(), XR_SESSION_STATE_STOPPING);
    // The last frame that was waited for no longer asks the application to render.
    EXPECT_FALSE(client.lastFrame.shouldRender);
    ASSERT_EQ(xrEndSession(client.session), XR_SUCCESS);
    client.pollEvents();
    EXPECT_EQ(client.state(), XR_SESSION_STATE_EXITING);
}

// The screenshot: both eyes side by side after the configured frame, then the headset asks the
// session to end.
TEST_F(XrSim, ScreenshotShowsBothEyesAndEndsTheSession)
{
    const auto png =
        std::filesystem::temp_directory_path() / ("vellora-xrsim-shot-" + std::to_string(getpid()) + ".png");
    // Removes a file left by an earlier run, so the existence checks below mean something.
    std::filesystem::remove(png);
    configure("eye_size=64x72\n");
    // Set after configure, which would otherwise clear them.
    setenv("VELLORA_XRSIM_SCREENSHOT", png.c_str(), 1);
    setenv("VELLORA_XRSIM_SCREENSHOT_FRAME", "3", 1);
    ASSERT_EQ(client.createInstance({GL_EXT}), XR_SUCCESS);
    ASSERT_EQ(client.createSession(), XR_SUCCESS);
    client.begin();
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(client.frame(), XR_SUCCESS);
    // Nothing is written after frames 1 and 2; the shot is taken at frame 3.
    EXPECT_FALSE(std::filesystem::exists(png));
    ASSERT_EQ(client.frame(0.2f, 0.4f, 0.8f), XR_SUCCESS);
    ASSERT_TRUE(std::filesystem::exists(png));
    client.pollEvents();
    // Taking the shot also makes the headset ask the session to end.
    EXPECT_EQ(client.state(), XR_SESSION_STATE_STOPPING);

    const QImage image(QString::fromStdString(png.string()));
    // Width 128 is the two 64-pixel eyes side by side.
    ASSERT_EQ(image.width(), 128);
    ASSERT_EQ(image.height(), 72);
    // The client clears the left eye to (0.2, 0.4, 0.8) and the right to (0.2, 0.4, 0.2).
    EXPECT_EQ(QColor(image.pixel(10, 10)), QColor(51, 102, 204));
    EXPECT_EQ(QColor(image.pixel(100, 60)), QColor(51, 102, 51));
    std::filesystem::remove(png);
}

// The mirror window shows both eyes and walks the head with the keys.
TEST_F(XrSim, MirrorWindowShowsTheEyesAndTakesKeys)
{
    startFocused("eye_size=64x72\nmirror=1\nrealtime=0\n");
    // The mirror window's X id as a decimal string, empty when there is none.
    const std::string id = query("mirror_window");
    ASSERT_FALSE(id.empty());
    const Window window = std::stoul(id);
    Display* display = gl->display;

    // Sends a synthetic key event to the mirror window. XSync waits until the server has handled
    // it, so the runtime can see it by the next frame.
    auto send = [&](KeySym key, bool press) {
        XEvent e{};
        e.xkey.type = press ? KeyPress : KeyRelease;
        e.xkey.display = display;
        e.xkey.window = window;
        e.xkey.root = DefaultRootWindow(display);
        e.xkey.keycode = XKeysymToKeycode(display, key);
        e.xkey.same_screen = True;
        XSendEvent(display, window, True, press ? KeyPressMask : KeyReleaseMask, &e);
        XSync(display, False);
    };
    auto headZ = [&]() {
        XrViewLocateInfo locate{XR_TYPE_VIEW_LOCATE_INFO};
        locate.viewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
        locate.displayTime = client.lastFrame.predictedDisplayTime;
        locate.space = client.local;
        XrViewState state{XR_TYPE_VIEW_STATE};
        XrView views[2] = {{XR_TYPE_VIEW}, {XR_TYPE_VIEW}};
        uint32_t count = 0;
        EXPECT_EQ(xrLocateViews(client.session, &locate, &state, 2, &count, views), XR_SUCCESS);
        return views[0].pose.position.z;
    };
    // The head position before walking; the eye's z follows the head.
    const float before = headZ();
    send(XK_w, true);
    // The key is held for ten frames of simulated time.
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(client.frame(), XR_SUCCESS);
    send(XK_w, false);
    ASSERT_EQ(client.frame(), XR_SUCCESS);
    const float after = headZ();
    // W walks forward (-Z) at 1 m/s; the frames run at 72 Hz.
    EXPECT_LT(after, before - 0.05f);
    ASSERT_EQ(client.frame(), XR_SUCCESS);
    // With the key released, a further frame leaves the head where it was.
    EXPECT_FLOAT_EQ(headZ(), after);

    // Both eyes are on screen: 64-pixel eyes are shown at full size.
    XWindowAttributes attributes;
    XGetWindowAttributes(gl->display, window, &attributes);
    EXPECT_EQ(attributes.width, 128);
    if (XImage* shot = XGetImage(display, window, 0, 0, 128, 72, AllPlanes, ZPixmap)) {
        // The mask drops the bits above the 24 colour bits: 0x3366cc is 51, 102, 204 for the left
        // eye, and 0x336633 is the right eye's colour.
        EXPECT_EQ(XGetPixel(shot, 10, 10) & 0xffffff, 0x3366ccu);
        EXPECT_EQ(XGetPixel(shot, 100, 60) & 0xffffff, 0x336633u);
        XDestroyImage(shot);
    } else {
        ADD_FAILURE() << "cannot read the mirror window";
    }

    // Escape in the mirror window asks for the exit, as the timeline did in the exit test.
    send(XK_Escape, true);
    ASSERT_EQ(client.frame(), XR_SUCCESS);
    client.pollEvents();
    EXPECT_EQ(client.state(), XR_SESSION_STATE_STOPPING);
}

} // namespace
