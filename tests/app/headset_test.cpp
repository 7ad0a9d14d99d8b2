// Headset mode in the real window against the simulated headset, through the system's OpenXR
// loader with the Khronos core validation layer on: the button and notice, the request ladder,
// the main view given back exactly, a second session, failures, and input from the headset.
#include "AppWindowRun.h"
#include "ui/HeadsetModel.h"
#include "ui/LayersModel.h"
#include "ui/PanelState.h"
#include "xr/HandVisuals.h"

#include <QTemporaryDir>
#include <dlfcn.h>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

using namespace apptest;

// The simulated headset as the loader will find it, configured for one session.
struct SimHeadset
{
    // Holds the config file and one validation log per configure call; each test's fixture gets
    // its own SimHeadset, so every test writes into a fresh directory.
    QTemporaryDir dir;
    // Empty until configure runs, and then the ifstream in validationErrors opens nothing and
    // returns "", so tests that never configure pass the TearDown check.
    QString log;

    // Call before the button is pressed: the runtime manifest, the API layer and the log file are
    // all passed through the environment.
    void configure(const std::string& config)
    {
        const QString configPath = dir.filePath(QStringLiteral("xrsim.conf"));
        // The fixed lines come first and the case's lines follow. With eye_size=64x72, the 1.2
        // frame-buffer factor gives the 77x86 that one test expects. The temporary stream is
        // closed at the end of the statement, so the file is complete before any session reads it.
        std::ofstream(configPath.toStdString()) << "mirror=0\neye_size=64x72\n" << config << "\n";
        // ++m_run names the logs validation-1.txt, validation-2.txt and so on, so a check after a
        // later configure reads only that session's log.
        log = dir.filePath(QStringLiteral("validation-%1.txt").arg(++m_run));
        qputenv("VELLORA_XRSIM_CONFIG", configPath.toUtf8());
        qputenv("XR_RUNTIME_JSON", VELLORA_XRSIM_MANIFEST);
        // XR_ENABLE_API_LAYERS makes the OpenXR loader insert the core validation layer between
        // the app and the simulated runtime.
        qputenv("XR_ENABLE_API_LAYERS", "XR_APILAYER_LUNARG_core_validation");
        qputenv("XR_CORE_VALIDATION_EXPORT_TYPE", "text");
        qputenv("XR_CORE_VALIDATION_FILE_NAME", log.toUtf8());
    }
    // The validation layer's complaints (empty when there are none).
    std::string validationErrors() const
    {
        std::ifstream file(log.toStdString());
        std::string line, errors;
        // Matching is case-sensitive: only lines containing "VUID", "ERROR" or "Error" are kept.
        while (std::getline(file, line))
            if (line.find("VUID") != std::string::npos || line.find("ERROR") != std::string::npos ||
                line.find("Error") != std::string::npos)
                errors += line + "\n";
        return errors;
    }
    // RTLD_NOLOAD returns a handle only if the loader has already loaded the simulated runtime;
    // otherwise it returns null. So control and query work only once a session has been started in
    // this process.
    static void* library() { return dlopen(VELLORA_XRSIM_LIBRARY, RTLD_NOLOAD | RTLD_NOW); }
    static bool control(const char* line)
    {
        void* lib = library();
        auto fn = lib ? reinterpret_cast<int (*)(const char*)>(dlsym(lib, "vellora_xrsim_control")) : nullptr;
        // True only when the library is loaded, the symbol is found and the call returns 0.
        return fn && fn(line) == 0;
    }
    static std::string query(const char* key)
    {
        void* lib = library();
        auto fn = lib ? reinterpret_cast<int (*)(const char*, char*, int)>(dlsym(lib, "vellora_xrsim_query"))
                      : nullptr;
        // The buffer is zeroed and its size is passed in; on any failure the result is an empty
        // string, which never equals an expected value.
        char out[256] = {};
        return fn && fn(key, out, sizeof out) == 0 ? std::string(out) : std::string();
    }

  private:
    int m_run = 0;
};

// What the main view must get back exactly.
struct MainView
{
    QVector3D cameraPosition;
    QQuaternion cameraOrientation;
    float fov = 0, viewOffsetY = 0;
    QColor background;
    bool fog = false;
    bool controls = false;
    QString feed;
    QString depthMode;
    double earthTex = 0, backDarken = 0;
    int trail = 0, trailMax = 0;
    bool volcanoes = false;
    QVector3D globePosition;

    // The braces fill the fields in declaration order, so reordering the fields or these values
    // mixes them up without a compile error wherever the types convert.
    static MainView of(app::App& a)
    {
        const gfx::PerspectiveCamera& c = a.world().scene.camera;
        const ui::GlobeSettings& s = *a.shell().globe();
        const ui::TimeSettings& time = *a.shell().time();
        return {c.position,
                c.quaternion,
                c.fov,
                c.viewOffsetY,
                a.world().scene.scene.background,
                a.world().scene.scene.fog.enabled,
                a.view().camera().controls.enabled,
                a.shell().feedChoice()->currentValue(),
                s.depthScaleMode(),
                s.earthTexOpacity(),
                s.backDarken(),
                time.dayTrailLength(),
                time.dayTrailMax(),
                a.shell().layers()->isOn(QStringLiteral("volcanoesToggle")),
                a.world().scene.globe->position};
    }
    // Every field is compared with exact equality, floats included, because a session must restore
    // the view bit for bit. Each EXPECT goes on after a mismatch, so all differing fields are
    // reported, labelled with when.
    void expectEqual(const MainView& o, const char* when) const
    {
        EXPECT_EQ(cameraPosition, o.cameraPosition) << when;
        EXPECT_EQ(cameraOrientation, o.cameraOrientation) << when;
        EXPECT_EQ(fov, o.fov) << when;
        EXPECT_EQ(viewOffsetY, o.viewOffsetY) << when;
        EXPECT_EQ(background, o.background) << when;
        EXPECT_EQ(fog, o.fog) << when;
        EXPECT_EQ(controls, o.controls) << when;
        EXPECT_EQ(feed, o.feed) << when;
        EXPECT_EQ(depthMode, o.depthMode) << when;
        EXPECT_EQ(earthTex, o.earthTex) << when;
        EXPECT_EQ(backDarken, o.backDarken) << when;
        EXPECT_EQ(trail, o.trail) << when;
        EXPECT_EQ(trailMax, o.trailMax) << when;
        EXPECT_EQ(volcanoes, o.volcanoes) << when;
        EXPECT_EQ(globePosition, o.globePosition) << when;
    }
};

// One Window is shared by every test in the suite, so headset, rig, stored settings and frame
// steps persist from test to test; TearDown ends any leftover session and closes the modal.
class Headset : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        window = new Window();
        // The result is kept rather than asserted here, so each test fails on its own in SetUp
        // instead of the whole suite failing.
        ready = window->ready();
    }
    static void TearDownTestSuite()
    {
        delete window;
        window = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(ready); }
    void TearDown() override
    {
        // Reads the log before ending a leftover session, so it covers what the test itself did.
        EXPECT_EQ(sim.validationErrors(), "") << "validation layer log: " << sim.log.toStdString();
        if (headset().active()) {
            press();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !headset().active(); }, WAIT_MS));
        }
        window->vellora->shell().panels()->closeModal();
    }

    app::App& app() { return *window->vellora; }
    xr::Headset& headset() { return app().headset().headset(); }
    ui::HeadsetModel& model() { return app().headset().model(); }
    // The same click starts a session when none is active and ends the one that is running.
    void press() { QTest::mouseClick(window->window(), Qt::LeftButton, {}, window->centreOf("toolXR")); }
    // Presses the button and waits for the session to present a few frames.
    bool startSession(int frames = 8)
    {
        press();
        // Waiting for presented frames, not just for active(), means the session has really
        // rendered; qWaitFor returns false on timeout.
        return QTest::qWaitFor([&] { return headset().active() && headset().sessionFrames() >= frames; },
                               WAIT_MS);
    }
    bool endSession()
    {
        press();
        return QTest::qWaitFor([&] { return !headset().active(); }, WAIT_MS);
    }
    bool waitFrames(int n)
    {
        // The target is fixed from the current count. The wait also stops when the session ends,
        // so a true result alone does not prove the frames came.
        const int until = headset().sessionFrames() + n;
        return QTest::qWaitFor([&] { return headset().sessionFrames() >= until || !headset().active(); },
                               WAIT_MS);
    }

    static Window* window;
    static bool ready;
    SimHeadset sim;
};

Window* Headset::window = nullptr;
bool Headset::ready = false;

TEST_F(Headset, WithoutARuntimeTheButtonOpensTheNoticeWithAnEmptyErrorLine)
{
    // This test never configures, so the environment variable stays set for the process until a
    // later configure overrides it.
    qputenv("XR_RUNTIME_JSON", "/nonexistent/openxr_runtime.json");
    QQuickItem* button = window->item("toolXR");
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isVisible());
    press();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app().shell().panels()->modal() == u"xrModal"; }, WAIT_MS));
    // A missing runtime is not an error: the line stays empty and xrErr stays hidden.
    EXPECT_EQ(model().errorLine(), QString());
    EXPECT_FALSE(window->item("xrErr")->isVisible());
    EXPECT_FALSE(headset().active());
}

TEST_F(Headset, ASessionChangesTheMainViewAndGivesItBackExactly)
{
    ui::GlobeSettings& globe = *app().shell().globe();
    ui::TimeSettings& time = *app().shell().time();
    // Trail 60 and volcanoes on differ from the headset defaults checked below (30 and off), so
    // the final comparison catches a failure to restore them.
    time.setDayTrailLength(60);
    app().shell().layers()->setOn(QStringLiteral("volcanoesToggle"), true);
    const MainView before = MainView::of(app());

    sim.configure("");
    ASSERT_TRUE(startSession());
    // The ladder: hit testing is nowhere offered, so the set with hand tracking is granted.
    EXPECT_EQ(headset().featureSet(), 2);
    EXPECT_EQ(headset().floorSpace(), xr::FloorSpace::Stage);
    EXPECT_EQ(headset().mode(), xr::Mode::Ar);
    // Confirms from the runtime's side that the stage reference space was the one created.
    EXPECT_EQ(SimHeadset::query("reference_space"), "stage");
    EXPECT_TRUE(model().active());
    // The headset defaults.
    EXPECT_EQ(app().shell().feedChoice()->currentValue(), QStringLiteral("2.5_day"));
    EXPECT_EQ(globe.depthScaleMode(), QStringLiteral("exaggerated"));
    EXPECT_DOUBLE_EQ(globe.earthTexOpacity(), 0.4);
    EXPECT_EQ(time.dayTrailLength(), 30);
    EXPECT_EQ(time.dayTrailMax(), 30);
    EXPECT_FALSE(app().shell().layers()->isOn(QStringLiteral("volcanoesToggle")));
    EXPECT_FALSE(app().view().camera().controls.enabled);
    // The globe at table-top size in front of the viewer, the frame buffer 1.2 times the eye.
    EXPECT_TRUE(headset().rig().placed);
    EXPECT_DOUBLE_EQ(headset().rig().scale, xr::SCALE_HOME);
    EXPECT_NEAR(headset().rig().globeAt.z(), -1.0, 0.05);
    // 64x72 times 1.2 is 76.8x86.4, and the expected size is 77x86.
    EXPECT_EQ(headset().runtime().eyeSize(), QSize(77, 86));
    EXPECT_FLOAT_EQ(headset().targetRate(), 90);
    // Every drawn marker within the budget.
    EXPECT_LE(window->records().size(), std::size_t(render::XR_MAX_MARKERS));

    ASSERT_TRUE(endSession());
    MainView::of(app()).expectEqual(before, "after the session");
    EXPECT_FALSE(model().active());
    EXPECT_EQ(app().shell().panels()->modal(), QString());
    // Finishing a session records the help as seen.
    EXPECT_EQ(app().shell().store().read(u"vlr_vr_help_seen"), QStringLiteral("1"));
}

TEST_F(Headset, ASecondSessionFindsTheGlobeWhereTheFirstLeftIt)
{
    sim.configure("");
    ASSERT_TRUE(startSession());
    // globeAt is read after setScale, so the second session must reproduce both the scale and
    // whatever position the rig holds then.
    xr::setScale(headset().rig(), 20);
    const QVector3D at = headset().rig().globeAt;
    ASSERT_TRUE(endSession());

    // Reconfiguring gives the second session its own validation log.
    sim.configure("");
    ASSERT_TRUE(startSession());
    EXPECT_DOUBLE_EQ(headset().rig().scale, 20);
    EXPECT_EQ(headset().rig().globeAt, at);
    // The headset itself may end the session.
    ASSERT_TRUE(SimHeadset::control("now request_exit"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !headset().active(); }, WAIT_MS));
    // The rig belongs to the shared headset, so the scale is put back for the tests that follow.
    xr::setScale(headset().rig(), xr::SCALE_HOME);
}

TEST_F(Headset, RefusedFeaturesFallThroughTheLadderAndTheStoredScaleIsChecked)
{
    struct Case
    {
        const char* config;
        const char* storedFbScale; // nullptr: none
        int featureSet;
        xr::FloorSpace floor;
        xr::Mode mode;
        double fbScale;
    };
    // Worked cases. Without hand tracking, set 3 is granted and no stored value leaves 1.2. With
    // stage=0 and only opaque blending, the floor falls to LocalWithOffset and the mode to Vr, and
    // the stored "2" is not taken (1.2 stays). With additive blending the mode stays Ar and the
    // stored 1.5 is used.
    const Case cases[] = {
        {"refuse_extensions=XR_EXT_hand_tracking", nullptr, 3, xr::FloorSpace::Stage, xr::Mode::Ar, 1.2},
        {"refuse_extensions=XR_EXT_hand_tracking,XR_FB_display_refresh_rate\nstage=0\nblend_modes=opaque",
         "2", 3, xr::FloorSpace::LocalWithOffset, xr::Mode::Vr, 1.2},
        {"blend_modes=additive", "1.5", 2, xr::FloorSpace::Stage, xr::Mode::Ar, 1.5},
    };
    for (const Case& c : cases) {
        // The key is written or removed on every pass, so one case's stored scale never leaks into
        // the next.
        if (c.storedFbScale)
            app().shell().store().write(u"vlr_vr_fb", QString::fromLatin1(c.storedFbScale));
        else
            app().shell().store().remove(u"vlr_vr_fb");
        sim.configure(c.config);
        ASSERT_TRUE(startSession()) << c.config << ": " << model().errorLine().toStdString();
        EXPECT_EQ(headset().featureSet(), c.featureSet) << c.config;
        EXPECT_EQ(headset().floorSpace(), c.floor) << c.config;
        EXPECT_EQ(headset().mode(), c.mode) << c.config;
        EXPECT_DOUBLE_EQ(headset().fbScale(), c.fbScale) << c.config;
        ASSERT_TRUE(endSession()) << c.config;
        EXPECT_EQ(sim.validationErrors(), "") << c.config;
    }
    // Leaves no stored scale behind for later tests.
    app().shell().store().remove(u"vlr_vr_fb");
}

TEST_F(Headset, FailuresShowTheNoticeAndLeaveTheMainViewWorking)
{
    struct Case
    {
        const char* config;
        const char* errorStart;
        bool afterStart; // the session presented before it failed
    };
    const Case cases[] = {
        {"fail_create_instance=1", "XR: xrCreateInstance", false},
        {"swapchain_fail=1", "XR start error: xrCreateSwapchain", false},
        {"lose_session_at_frame=20", "XR: ", true},
    };
    for (const Case& c : cases) {
        const MainView before = MainView::of(app());
        sim.configure(c.config);
        // press is used, not startSession, because these sessions are meant to fail.
        press();
        ASSERT_TRUE(QTest::qWaitFor([&] { return app().shell().panels()->modal() == u"xrModal"; }, WAIT_MS))
            << c.config;
        EXPECT_TRUE(model().errorLine().startsWith(QLatin1String(c.errorStart)))
            << c.config << ": " << model().errorLine().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !headset().active(); }, WAIT_MS));
        MainView::of(app()).expectEqual(before, c.config);
        // Closing here matters: otherwise the next case's wait for xrModal would succeed at once
        // on the old notice.
        app().shell().panels()->closeModal();
        if (c.afterStart) {
            // The loss is set at frame 20, so at least 10 presented frames show the session ran
            // before it failed; the count is still readable afterwards.
            EXPECT_GE(headset().sessionFrames(), 10) << c.config;
        }
        EXPECT_EQ(sim.validationErrors(), "") << c.config;
    }
    // Working again: a session starts.
    sim.configure("");
    ASSERT_TRUE(startSession());
    ASSERT_TRUE(endSession());
}

TEST_F(Headset, AnUpdateErrorIsShownOnceAndTheFramesGoOn)
{
    sim.configure("");
    ASSERT_TRUE(startSession());
    // The step stays with the headset, which the following tests share: it owns its switch.
    const auto failing = std::make_shared<bool>(true);
    headset().addFrameStep([failing](double) {
        if (*failing) throw std::runtime_error("board broke");
    });
    ASSERT_TRUE(waitFrames(30));
    EXPECT_EQ(headset().lastError(), QStringLiteral("board broke"));
    // The step throws on every one of about 30 frames, yet the notice is shown once and the
    // session stays active.
    EXPECT_EQ(headset().errorsShown(), 1);
    EXPECT_TRUE(headset().active());
    *failing = false;
    ASSERT_TRUE(endSession());
}

TEST_F(Headset, ControllersTurnTheGlobeAndHandsAreDrawn)
{
    sim.configure("");
    ASSERT_TRUE(startSession());
    const QQuaternion before = app().world().scene.globe->quaternion;
    // Trigger held, the right controller swept 20 cm to the side, then let go: the globe turns
    // and coasts on.
    ASSERT_TRUE(SimHeadset::control("now right.trigger 1"));
    // The waited frames let the trigger press be seen before the controller moves.
    ASSERT_TRUE(waitFrames(3));
    for (int i = 1; i <= 10; ++i) {
        // x goes 0.22, 0.24, … 0.40 while y and z stay fixed; std::to_string writes six decimals,
        // such as "0.220000".
        const std::string line = "now right.pose " + std::to_string(0.2 + 0.02 * i) + " 1.3 -0.35 0 0 0 1";
        ASSERT_TRUE(SimHeadset::control(line.c_str()));
        // One frame per pose makes each position a separate sample for the drag.
        ASSERT_TRUE(waitFrames(1));
    }
    ASSERT_TRUE(SimHeadset::control("now right.trigger 0"));
    ASSERT_TRUE(waitFrames(2));
    const QQuaternion released = app().world().scene.globe->quaternion;
    EXPECT_GT(angleBetween(before, released), 0.3);
    ASSERT_TRUE(waitFrames(5));
    // After release the globe keeps turning over the next 5 frames.
    EXPECT_GT(angleBetween(released, app().world().scene.globe->quaternion), 0.001);
    // The quake group must carry exactly the globe's rotation.
    EXPECT_EQ(app().world().scene.quakeGroup->quaternion, app().world().scene.globe->quaternion);
    EXPECT_EQ(SimHeadset::query("interaction_profile_right"),
              "/interaction_profiles/oculus/touch_controller");

    // Bare hands: the hand models follow the tracked joints.
    ASSERT_TRUE(SimHeadset::control("now controllers off"));
    ASSERT_TRUE(SimHeadset::control("now right.hand open"));
    ASSERT_TRUE(waitFrames(4));
    ASSERT_TRUE(headset().hands());
    EXPECT_TRUE(headset().hands()->modelLoaded(1));
    EXPECT_TRUE(headset().hands()->handShown(1));
    EXPECT_FALSE(headset().hands()->controllerShown(1));
    ASSERT_TRUE(endSession());
}

// Last: the loader keeps the extension list of a runtime it could not use for the rest of the
// process, so nothing may start after this one.
TEST_F(Headset, ARuntimeWithoutOpenGlIsNamedInTheNotice)
{
    const MainView before = MainView::of(app());
    // Refusing the OpenGL binding fails before any session exists; the loader's cached extension
    // list makes this test the last.
    sim.configure("refuse_extensions=XR_KHR_opengl_enable");
    press();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app().shell().panels()->modal() == u"xrModal"; }, WAIT_MS));
    EXPECT_EQ(model().errorLine(), QStringLiteral("XR: the headset runtime offers no OpenGL binding"));
    // Unlike the missing-runtime case, an actual error line makes xrErr visible.
    EXPECT_TRUE(window->item("xrErr")->isVisible());
    EXPECT_FALSE(headset().active());
    MainView::of(app()).expectEqual(before, "no OpenGL");
}

} // namespace
