#pragma once
// What the simulated person does: the head pose, two controllers and two hands, all in the STAGE
// frame (floor at y = 0, viewer looking down -Z). A timeline of commands drives it; the mirror
// window's keys and the control function write the same commands.
//
// Command lines: "<t> <target> <values...>", t in simulated seconds since the session began or
// "now". Targets: head x y z qx qy qz qw; left.pose / right.pose x y z qx qy qz qw (grip pose);
// left|right .trigger v, .grip v, .stick x y, .stickclick 0|1, .menu 0|1; right.a, right.b,
// left.x, left.y 0|1; left|right .hand open|fist|pinch|point|none; controllers on|off;
// lose_session; request_exit.

#include <openxr/openxr.h>

#include <optional>
#include <string>
#include <vector>

namespace xrsim {

enum class HandShape { None, Open, Fist, Pinch, Point };

const char* handShapeName(HandShape shape);

struct HandInput
{
    XrPosef grip{};
    float trigger = 0;
    float squeeze = 0;
    XrVector2f stick{0, 0};
    bool stickClick = false;
    bool buttonLower = false; // a (right) or x (left)
    bool buttonUpper = false; // b (right) or y (left)
    bool menu = false;
    HandShape shape = HandShape::Open;
};

struct SimDevice
{
    XrPosef head{};
    HandInput hands[2]; // 0 left, 1 right
    bool controllers = true;

    SimDevice();
    // Aim pose of a controller: the grip pose moved 5 cm along its pointing axis (-Z).
    XrPosef aimPose(int hand) const;
    // Hands are tracked in hands-only mode, when their shape is not None.
    bool handTracked(int hand) const { return !controllers && hands[hand].shape != HandShape::None; }
};

struct SimCommand
{
    double t = 0; // seconds since the session began; negative for "now"
    int line = 0; // line of the script file, 0 when it came from elsewhere
    std::string target;
    std::vector<float> values;
    std::string word; // hand shape, controllers on/off
};

enum class SessionRequest { None, LoseSession, RequestExit };

// Parses one command line; nullopt with `error` set when it is malformed.
std::optional<SimCommand> parseCommand(const std::string& line, std::string& error);
// Applies a parsed command to the device; session-level commands are handed back.
SessionRequest applyCommand(SimDevice& device, const SimCommand& command);
// Reads a script file: commands sorted by time, every bad line reported in `errors`.
std::vector<SimCommand> parseScript(const std::string& text, std::vector<std::string>& errors);

} // namespace xrsim
