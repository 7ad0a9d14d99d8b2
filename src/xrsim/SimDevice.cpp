/*
 * Turns text commands into changes of the simulated head, controllers and hands. parseCommand
 * splits a line into words, checks the time, looks the target up in TARGETS to learn how many
 * numbers or whether a single word it takes, then checks button values and orientation length.
 * applyCommand writes an already parsed command into a SimDevice and hands session-level targets
 * back instead of applying them. It indexes values and dereferences the shape lookup unchecked, so
 * it relies on parseCommand's checks having passed. parseScript runs parseCommand over each line
 * of a file, collects errors with line numbers and orders the result by time.
 */
#include "SimDevice.h"

#include "SimMath.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace xrsim {

namespace {

// Accepts only when the whole string is one finite number: "1.5x" stops early and fails the
// pointer check, "inf" and "nan" fail isfinite, and from_chars itself rejects a leading '+' or
// whitespace.
bool parseFloat(const std::string& s, float& out)
{
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// How many values parseCommand demands after a target name; 0 means the target takes nothing, as
// lose_session and request_exit do.
struct TargetSpec
{
    const char* name;
    int valueCount; // -1: takes a word
};

// Looked up by exact name in parseCommand, so a target missing here is rejected as unknown. Counts
// of 7 are x y z followed by qx qy qz qw.
const TargetSpec TARGETS[] = {
    {"head", 7},          {"left.pose", 7},       {"right.pose", 7},       {"left.trigger", 1},
    {"right.trigger", 1}, {"left.grip", 1},       {"right.grip", 1},       {"left.stick", 2},
    {"right.stick", 2},   {"left.stickclick", 1}, {"right.stickclick", 1}, {"right.a", 1},
    {"right.b", 1},       {"left.x", 1},          {"left.y", 1},           {"left.menu", 1},
    {"right.menu", 1},    {"left.hand", -1},      {"right.hand", -1},      {"controllers", -1},
    {"lose_session", 0},  {"request_exit", 0},
};

// The words a .hand command may carry; nullopt makes parseCommand reject the value, which is why
// applyCommand can dereference the result unchecked.
std::optional<HandShape> shapeFromName(const std::string& s)
{
    if (s == "open") return HandShape::Open;
    if (s == "fist") return HandShape::Fist;
    if (s == "pinch") return HandShape::Pinch;
    if (s == "point") return HandShape::Point;
    if (s == "none") return HandShape::None;
    return std::nullopt;
}

// Targets whose single value must be exactly 0 or 1; trigger, grip and stick values are not
// checked this way but clamped later by applyCommand.
bool isButton(const std::string& target)
{
    return target.ends_with(".stickclick") || target.ends_with(".menu") || target == "right.a" ||
           target == "right.b" || target == "left.x" || target == "left.y";
}

} // namespace

// The final return covers values outside the enum's five cases, which the switch does not match.
const char* handShapeName(HandShape shape)
{
    switch (shape) {
    case HandShape::None:
        return "none";
    case HandShape::Open:
        return "open";
    case HandShape::Fist:
        return "fist";
    case HandShape::Pinch:
        return "pinch";
    case HandShape::Point:
        return "point";
    }
    return "none";
}

// Start pose: head 1.6 m above the floor at the origin, controllers 0.2 m to either side at 1.3 m
// and 0.35 m in front along -Z, all unrotated.
SimDevice::SimDevice()
{
    head = {{0, 0, 0, 1}, {0, 1.6f, 0}};
    hands[0].grip = {{0, 0, 0, 1}, {-0.2f, 1.3f, -0.35f}};
    hands[1].grip = {{0, 0, 0, 1}, {0.2f, 1.3f, -0.35f}};
}

// The offset is in the grip's own frame, so it follows the controller's rotation; an unrotated
// left grip at (-0.2, 1.3, -0.35) gives an aim at (-0.2, 1.3, -0.4). `hand` must be 0 or 1.
XrPosef SimDevice::aimPose(int hand) const
{
    const XrPosef offset{{0, 0, 0, 1}, {0, 0, -0.05f}};
    return hands[hand].grip * offset;
}

std::optional<SimCommand> parseCommand(const std::string& line, std::string& error)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    // Splitting on whitespace makes extra spaces and tabs between words harmless.
    for (std::string w; in >> w;)
        words.push_back(w);
    // A time and a target are the minimum: "now lose_session" is two words and passes.
    if (words.size() < 2) {
        error = "expected '<t> <target> <values...>'";
        return std::nullopt;
    }
    SimCommand command;
    if (words[0] == "now") {
        // -1 stands for "now"; no written time can collide with it because negative times are
        // rejected below.
        command.t = -1;
    } else {
        float t = 0;
        if (!parseFloat(words[0], t) || t < 0) {
            error = "bad time '" + words[0] + "' (seconds since the session began, or now)";
            return std::nullopt;
        }
        command.t = t;
    }
    command.target = words[1];
    const auto spec = std::find_if(std::begin(TARGETS), std::end(TARGETS),
                                   [&](const TargetSpec& s) { return command.target == s.name; });
    if (spec == std::end(TARGETS)) {
        error = "unknown target '" + command.target + "'";
        return std::nullopt;
    }
    // Values after time and target: "1.5 right.stick 0.2 -0.8" gives 2, matching the stick's
    // count.
    const size_t given = words.size() - 2;
    if (spec->valueCount < 0) {
        if (given != 1) {
            error = command.target + " takes one word";
            return std::nullopt;
        }
        command.word = words[2];
        // "controllers" accepts only on or off; the .hand targets accept any name shapeFromName
        // knows.
        const bool ok = command.target == "controllers" ? (command.word == "on" || command.word == "off")
                                                        : shapeFromName(command.word).has_value();
        if (!ok) {
            error = "bad value '" + command.word + "' for " + command.target;
            return std::nullopt;
        }
        return command;
    }
    if (given != static_cast<size_t>(spec->valueCount)) {
        error = command.target + " takes " + std::to_string(spec->valueCount) + " values, got " +
                std::to_string(given);
        return std::nullopt;
    }
    for (size_t i = 2; i < words.size(); ++i) {
        float v = 0;
        if (!parseFloat(words[i], v)) {
            error = "bad number '" + words[i] + "'";
            return std::nullopt;
        }
        command.values.push_back(v);
    }
    // values[0] exists here because every button target has a count of 1; "0.5" for right.a is
    // refused, not rounded.
    if (isButton(command.target) && command.values[0] != 0 && command.values[0] != 1) {
        error = command.target + " takes 0 or 1";
        return std::nullopt;
    }
    // Only the pose targets take 7 values. The quaternion need not be unit length, since
    // applyCommand normalizes it, but a near-zero one such as 0 0 0 0 has no direction to
    // normalize to.
    if (command.values.size() == 7) {
        const XrQuaternionf q{command.values[3], command.values[4], command.values[5], command.values[6]};
        const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        if (!(n > 1e-3f)) {
            error = "orientation is not a rotation";
            return std::nullopt;
        }
    }
    return command;
}

SessionRequest applyCommand(SimDevice& device, const SimCommand& c)
{
    const std::string& t = c.target;
    // Session-level targets leave the device untouched and are returned for the caller to act on.
    if (t == "lose_session") return SessionRequest::LoseSession;
    if (t == "request_exit") return SessionRequest::RequestExit;
    if (t == "controllers") {
        device.controllers = c.word == "on";
        return SessionRequest::None;
    }
    // Shared by head and the .pose targets; values are x y z qx qy qz qw.
    auto pose = [&]() {
        const XrQuaternionf q = normalized(XrQuaternionf{c.values[3], c.values[4], c.values[5], c.values[6]});
        return XrPosef{q, {c.values[0], c.values[1], c.values[2]}};
    };
    if (t == "head") {
        device.head = pose();
        return SessionRequest::None;
    }
    // Every remaining target begins with left. or right.; anything not starting with left. goes to
    // the right hand.
    HandInput& hand = device.hands[t.starts_with("left.") ? 0 : 1];
    // The part after the first dot selects the field: "left.stickclick" gives "stickclick".
    const std::string what = t.substr(t.find('.') + 1);
    auto clamp01 = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    // Trigger and grip are clamped into 0..1 and stick axes into -1..1, so 1.7 becomes 1.0; a and
    // x both set buttonLower and b and y buttonUpper because the lower button is a on the right
    // hand and x on the left.
    if (what == "pose")
        hand.grip = pose();
    else if (what == "trigger")
        hand.trigger = clamp01(c.values[0]);
    else if (what == "grip")
        hand.squeeze = clamp01(c.values[0]);
    else if (what == "stick")
        hand.stick = {std::clamp(c.values[0], -1.0f, 1.0f), std::clamp(c.values[1], -1.0f, 1.0f)};
    else if (what == "stickclick")
        hand.stickClick = c.values[0] != 0;
    else if (what == "a" || what == "x")
        hand.buttonLower = c.values[0] != 0;
    else if (what == "b" || what == "y")
        hand.buttonUpper = c.values[0] != 0;
    else if (what == "menu")
        hand.menu = c.values[0] != 0;
    else if (what == "hand")
        hand.shape = *shapeFromName(c.word);
    return SessionRequest::None;
}

std::vector<SimCommand> parseScript(const std::string& text, std::vector<std::string>& errors)
{
    std::vector<SimCommand> commands;
    std::istringstream in(text);
    std::string line;
    // Counts every line, blank and comment lines included, so reported numbers match the file.
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Everything from '#' on is a comment, so "1 head 0 1.6 0 0 0 0 1 # look ahead" still
        // parses.
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::string error;
        auto command = parseCommand(line, error);
        if (!command) {
            // A bad line is reported and dropped without stopping the rest of the script.
            errors.push_back("line " + std::to_string(number) + ": " + error);
            continue;
        }
        if (command->t < 0) command->t = 0; // "now" in a file means the session's start
        command->line = number;
        commands.push_back(*command);
    }
    // stable_sort keeps file order among equal times, so two commands at t = 2 apply in the order
    // they were written.
    std::stable_sort(commands.begin(), commands.end(),
                     [](const SimCommand& a, const SimCommand& b) { return a.t < b.t; });
    return commands;
}

} // namespace xrsim
