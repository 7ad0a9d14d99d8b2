// The simulated headset's settings and timeline commands: what is accepted, what is refused with
// a reason, and that a refusal leaves the earlier value in place.

#include "SimConfig.h"
#include "SimDevice.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace xrsim;

namespace {

// Each case parses one line and checks two things: whether a command comes back, and that the
// error text contains the case's reason fragment.
TEST(XrSimCommands, AcceptsWellFormedLinesAndRefusesTheRest)
{
    struct Case
    {
        const char* line;
        bool ok;
        // A fragment the error text must contain, so a test keeps passing when the wording around
        // it changes.
        const char* reason; // part of the error
    };
    // The refusals cover unknown values, a time that is neither "now" nor a non-negative number,
    // too few or too many values, NaN, a button value other than 0 or 1, an all-zero quaternion,
    // an unknown target and a line holding only a time. The accepted lines include stray spaces
    // and a tab.
    const Case cases[] = {
        {"0.5 head 0 1.6 0 0 0 0 1", true, ""},
        {"now right.trigger 0.7", true, ""},
        {"2 left.hand fist", true, ""},
        {"2 controllers off", true, ""},
        {"3 lose_session", true, ""},
        {"  1.25\tright.stick -1 0.5  ", true, ""},
        {"2 controllers sideways", false, "bad value"},
        {"2 left.hand wave", false, "bad value"},
        {"soon right.trigger 1", false, "bad time"},
        {"-1 right.trigger 1", false, "bad time"},
        {"1 right.trigger", false, "takes 1 values"},
        {"1 right.trigger 0.5 0.5", false, "takes 1 values"},
        {"1 right.trigger nan", false, "bad number"},
        {"1 right.a 0.5", false, "0 or 1"},
        {"1 right.pose 0 1 0 0 0 0 0", false, "not a rotation"},
        {"1 middle.trigger 1", false, "unknown target"},
        {"1 lose_session now", false, "takes 0 values"},
        {"1", false, "expected"},
    };
    for (const Case& c : cases) {
        // Tags every failure in this iteration with the line being parsed.
        SCOPED_TRACE(c.line);
        std::string error;
        const auto command = parseCommand(c.line, error);
        EXPECT_EQ(command.has_value(), c.ok);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(XrSimCommands, ApplyClampsValuesAndNormalisesRotations)
{
    SimDevice device;
    std::string error;
    // Parses and applies one line; a failed parse counts as a test failure, applies nothing and
    // returns SessionRequest::None.
    auto apply = [&](const char* line) {
        auto command = parseCommand(line, error);
        EXPECT_TRUE(command) << line << ": " << error;
        return command ? applyCommand(device, *command) : SessionRequest::None;
    };
    // Each value is out of range on purpose: the trigger 3 is clamped to 1, the grip -1 to 0, the
    // stick's x of 2 to 1 while y -0.5 stays, and the quaternion (0,0,0,2) is normalised to w = 1.
    apply("now right.trigger 3");
    apply("now left.grip -1");
    apply("now left.stick 2 -0.5");
    apply("now right.pose 0.1 1.2 -0.3 0 0 0 2");
    apply("now left.y 1");
    // As these checks show, hands[0] is the left hand and hands[1] the right.
    EXPECT_EQ(device.hands[1].trigger, 1.0f);
    EXPECT_EQ(device.hands[0].squeeze, 0.0f);
    EXPECT_EQ(device.hands[0].stick.x, 1.0f);
    EXPECT_EQ(device.hands[0].stick.y, -0.5f);
    EXPECT_FLOAT_EQ(device.hands[1].grip.orientation.w, 1.0f);
    // Only the left hand's upper button is set by left.y; the right hand's stays false.
    EXPECT_TRUE(device.hands[0].buttonUpper);
    EXPECT_FALSE(device.hands[1].buttonUpper);
    // Hands are tracked only without controllers, and not when their shape is none.
    EXPECT_FALSE(device.handTracked(1));
    apply("now controllers off");
    EXPECT_TRUE(device.handTracked(1));
    apply("now right.hand none");
    EXPECT_FALSE(device.handTracked(1));
    // Session commands come back as a SessionRequest for the caller to act on.
    EXPECT_EQ(apply("now request_exit"), SessionRequest::RequestExit);
    EXPECT_EQ(apply("now lose_session"), SessionRequest::LoseSession);
}

TEST(XrSimCommands, ScriptsAreSortedByTimeAndReportBadLinesByNumber)
{
    std::vector<std::string> errors;
    // Source lines are: 1 comment, 2 trigger at 2 s with a trailing comment, 3 blank, 4 pose at 1
    // s, 5 trigger with no value, 6 "now", 7 exit at 0.5 s.
    const auto commands = parseScript("# timeline\n"
                                      "2 right.trigger 1   # press\n"
                                      "\n"
                                      "1 right.pose 0 1 0 0 0 0 1\n"
                                      "1 right.trigger\n"
                                      "now left.x 1\n"
                                      "0.5 request_exit\n",
                                      errors);
    // Four of the five command lines parse; the comment line and the blank line produce neither a
    // command nor an error.
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[0].target, "left.x"); // "now" in a file is the session's start
    EXPECT_EQ(commands[1].target, "request_exit");
    EXPECT_EQ(commands[2].target, "right.pose");
    // Sorted by time: now (0), 0.5, 1, 2.
    EXPECT_EQ(commands[3].target, "right.trigger");
    // line keeps the source line number, 2, not the command's sorted position.
    EXPECT_EQ(commands[3].line, 2);
    ASSERT_EQ(errors.size(), 1u);
    // rfind(prefix, 0) == 0 checks that the error starts with the line prefix.
    EXPECT_EQ(errors[0].rfind("line 5: ", 0), 0u) << errors[0];
}

TEST(XrSimSettings, BadLinesAreReportedAndLeaveTheDefaults)
{
    SimConfig config;
    std::vector<std::string> errors;
    applyConfigText(config,
                    "# settings\n"
                    "refuse_extensions = XR_EXT_hand_tracking , XR_FB_display_refresh_rate\n"
                    "refresh_rates=90, 72,90\n"
                    "eye_size=640x720\n"
                    "stage=0\n"
                    "blend_modes=opaque,sideways\n"
                    "eye_size=10x10\n"
                    "mirror=maybe\n"
                    "lose_session_at_frame=-2\n"
                    "colour=blue\n"
                    "just words\n"
                    "realtime=1\n",
                    errors);
    // Spaces around the comma-separated names are trimmed.
    EXPECT_TRUE(config.refuses("XR_EXT_hand_tracking"));
    EXPECT_TRUE(config.refuses("XR_FB_display_refresh_rate"));
    EXPECT_FALSE(config.refuses("XR_KHR_opengl_enable"));
    // The rates 90, 72, 90 come back sorted and with the duplicate dropped.
    EXPECT_EQ(config.refreshRates, (std::vector<float>{72, 90}));
    EXPECT_EQ(config.eyeWidth, 640);
    EXPECT_EQ(config.eyeHeight, 720);
    EXPECT_FALSE(config.stage);
    // The refused blend_modes line leaves the default list, which holds the OpenXR enum values 1,
    // 2 and 3 (opaque, additive, alpha blend).
    EXPECT_EQ(config.blendModes, (std::vector<int>{1, 2, 3}));
    // The refused -2 leaves the default -1.
    EXPECT_EQ(config.loseSessionAtFrame, -1);
    // realtimeSet records that the key was given at all, separately from its value.
    EXPECT_TRUE(config.realtime && config.realtimeSet);
    const std::vector<std::string> expected = {
        "line 6: ", "line 7: ", "line 8: ", "line 9: ", "line 10: ", "line 11: "};
    ASSERT_EQ(errors.size(), expected.size());
    for (size_t i = 0; i < errors.size(); ++i)
        EXPECT_EQ(errors[i].rfind(expected[i], 0), 0u) << errors[i];
    EXPECT_NE(errors[4].find("unknown key 'colour'"), std::string::npos);
}

} // namespace
