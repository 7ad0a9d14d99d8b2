// The simulated headset as an application sees it: loaded by the OpenXR loader from its manifest,
// every call checked by the Khronos core validation layer, which must report nothing.

#include "XrClient.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

using namespace xrtest;

namespace {

const char* const GL_EXT = XR_KHR_OPENGL_ENABLE_EXTENSION_NAME;
const char* const HANDS_EXT = XR_EXT_HAND_TRACKING_EXTENSION_NAME;
const char* const REFRESH_EXT = XR_FB_DISPLAY_REFRESH_RATE_EXTENSION_NAME;

std::vector<std::string> offeredExtensions()
{
    uint32_t count = 0;
    EXPECT_EQ(xrEnumerateInstanceExtensionProperties(nullptr, 0, &count, nullptr), XR_SUCCESS);
    std::vector<XrExtensionProperties> props(count, {XR_TYPE_EXTENSION_PROPERTIES});
    EXPECT_EQ(xrEnumerateInstanceExtensionProperties(nullptr, count, &count, props.data()), XR_SUCCESS);
    std::vector<std::string> names;
    for (const auto& p : props)
        names.emplace_back(p.extensionName);
    return names;
}

bool contains(const std::vector<std::string>& list, const std::string& s)
{
    return std::find(list.begin(), list.end(), s) != list.end();
}

float distance(const XrVector3f& a, const XrVector3f& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

class XrSim : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        gl = new GlContext;
        ASSERT_TRUE(gl->create()) << "needs an X display with GLX (ctest runs under xvfb-run)";
    }
    static void TearDownTestSuite()
    {
        gl->destroy();
        delete gl;
        gl = nullptr;
    }

    // Configures the runtime for this test (key=value lines; mirror=0 is always set).
    void configure(const std::string& config)
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_log = (std::filesystem::temp_directory_path() /
                 ("vellora-xrsim-validation-" + std::to_string(getpid()) + "-" + info->name() + ".txt"))
                    .string();
        prepareEnvironment(config, m_log);
        client.gl = gl;
    }

    // Instance with all three extensions, session, and a running frame loop in FOCUSED.
    void startFocused(const std::string& config = "eye_size=64x72\n")
    {
        configure(config);
        ASSERT_EQ(client.createInstance({GL_EXT, HANDS_EXT, REFRESH_EXT}), XR_SUCCESS);
        ASSERT_EQ(client.createSession(), XR_SUCCESS);
        client.begin();
        ASSERT_EQ(client.frame(), XR_SUCCESS);
        client.pollEvents();
        ASSERT_EQ(client.state(), XR_SESSION_STATE_FOCUSED);
    }

    void TearDown() override
    {
        client.destroy();
        if (!m_log.empty()) {
            EXPECT_EQ(validationErrors(m_log), "") << "validation layer log: " << m_log;
        }
    }

    static GlContext* gl;
    Client client;
    std::string m_log;
};

GlContext* XrSim::gl = nullptr;

TEST_F(XrSim, SessionRunsThroughItsStatesOnASimulatedClock)
{
    configure("eye_size=64x72\n");
    const auto offered = offeredExtensions();
    EXPECT_TRUE(contains(offered, GL_EXT) && contains(offered, HANDS_EXT) && contains(offered, REFRESH_EXT));
    ASSERT_EQ(client.createInstance({GL_EXT, HANDS_EXT, REFRESH_EXT}), XR_SUCCESS);

    XrInstanceProperties props{XR_TYPE_INSTANCE_PROPERTIES};
    ASSERT_EQ(xrGetInstanceProperties(client.instance, &props), XR_SUCCESS);
    EXPECT_STREQ(props.runtimeName, "Vellora simulated headset");

    ASSERT_EQ(client.createSession(), XR_SUCCESS);
    XrSystemHandTrackingPropertiesEXT hands{XR_TYPE_SYSTEM_HAND_TRACKING_PROPERTIES_EXT};
    XrSystemProperties system{XR_TYPE_SYSTEM_PROPERTIES, &hands};
    ASSERT_EQ(xrGetSystemProperties(client.instance, client.system, &system), XR_SUCCESS);
    EXPECT_TRUE(hands.supportsHandTracking);
    EXPECT_EQ(query("hand_tracking"), "1");
    EXPECT_EQ(client.eyeWidth, 64);
    EXPECT_EQ(client.eyeHeight, 72);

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
    client.begin();
    EXPECT_EQ(xrBeginFrame(client.session, &beginInfo), XR_ERROR_CALL_ORDER_INVALID);

    ASSERT_EQ(client.frame(), XR_SUCCESS);
    const XrTime first = client.lastFrame.predictedDisplayTime;
    EXPECT_TRUE(client.lastFrame.shouldRender);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(client.frame(), XR_SUCCESS);
    EXPECT_EQ(client.lastFrame.predictedDisplayTime - first, 4 * client.lastFrame.predictedDisplayPeriod);
    EXPECT_EQ(query("frames"), "5");
    EXPECT_EQ(query("blend_mode"), "opaque");
    EXPECT_EQ(query("reference_space"), "local");

    client.pollEvents();
    const std::vector<XrSessionState> started{XR_SESSION_STATE_IDLE, XR_SESSION_STATE_READY,
                                              XR_SESSION_STATE_SYNCHRONIZED, XR_SESSION_STATE_VISIBLE,
                                              XR_SESSION_STATE_FOCUSED};
    EXPECT_EQ(client.states, started);

    // Two eyes 63 mm apart, level with the head, which starts 1.6 m above the floor.
    XrViewLocateInfo locate{XR_TYPE_VIEW_LOCATE_INFO};
    locate.viewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
    locate.displayTime = client.lastFrame.predictedDisplayTime;
    locate.space = client.local;
    XrViewState viewState{XR_TYPE_VIEW_STATE};
    XrView views[2] = {{XR_TYPE_VIEW}, {XR_TYPE_VIEW}};
    ASSERT_EQ(xrLocateViews(client.session, &locate, &viewState, 2, &count, views), XR_SUCCESS);
    EXPECT_NEAR(distance(views[0].pose.position, views[1].pose.position), 0.063f, 1e-5f);
    EXPECT_LT(views[0].pose.position.x, views[1].pose.position.x);
    EXPECT_FLOAT_EQ(views[0].fov.angleLeft, -views[0].fov.angleRight);
    EXPECT_FLOAT_EQ(views[0].fov.angleUp, -views[0].fov.angleDown);

    ASSERT_EQ(xrRequestExitSession(client.session), XR_SUCCESS);
    client.pollEvents();
    const std::vector<XrSessionState> stopping{XR_SESSION_STATE_VISIBLE, XR_SESSION_STATE_SYNCHRONIZED,
                                               XR_SESSION_STATE_STOPPING};
    EXPECT_TRUE(std::equal(stopping.begin(), stopping.end(), client.states.end() - 3));
    ASSERT_EQ(xrEndSession(client.session), XR_SUCCESS);
    client.pollEvents();
    EXPECT_EQ(client.states[client.states.size() - 2], XR_SESSION_STATE_IDLE);
    EXPECT_EQ(client.state(), XR_SESSION_STATE_EXITING);
}

} // namespace
