/*
 * Builds the simulator's SimConfig in three layers: built-in defaults, then an optional key=value
 * file named by VELLORA_XRSIM_CONFIG, then one environment variable per known key. Both the file
 * path and the environment path pass each setting through applyConfigValue, which checks it and
 * stores it only when valid. The environment is read after the file, so its values override the
 * file's. Rejected entries are reported only when asked and are skipped, which keeps the earlier
 * value. Unless realtime is given explicitly, it follows mirror.
 */
#include "SimConfig.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace xrsim {

namespace {

// Casting to unsigned char keeps isspace defined for bytes above 127; an all-space string gives
// "".
std::string trim(const std::string& s)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// Each item is trimmed and empty items are dropped, so " a, ,b," gives {"a", "b"}.
std::vector<std::string> splitList(const std::string& s)
{
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, ',')) {
        item = trim(item);
        if (!item.empty()) out.push_back(item);
    }
    return out;
}

// Only these exact lower-case spellings are accepted; anything else returns false and leaves out
// unchanged.
bool parseBool(const std::string& v, bool& out)
{
    if (v == "1" || v == "true" || v == "on" || v == "yes") {
        out = true;
        return true;
    }
    if (v == "0" || v == "false" || v == "off" || v == "no") {
        out = false;
        return true;
    }
    return false;
}

// Succeeds only if the whole string is the number: "90hz" fails because ptr stops short of the
// end. from_chars also rejects leading spaces and '+', which is why callers trim first.
template <typename T> bool parseNumber(const std::string& v, T& out)
{
    const char* end = v.data() + v.size();
    auto [ptr, ec] = std::from_chars(v.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// loadConfig upper-cases each key and puts VELLORA_XRSIM_ before it to get its environment
// variable, e.g. eye_size becomes VELLORA_XRSIM_EYE_SIZE.
const char* const KEYS[] = {"refuse_extensions",
                            "blend_modes",
                            "stage",
                            "refresh_rates",
                            "eye_size",
                            "mirror",
                            "realtime",
                            "script",
                            "lose_session_at_frame",
                            "swapchain_fail",
                            "fail_create_instance",
                            "screenshot",
                            "screenshot_frame"};

} // namespace

bool SimConfig::refuses(const std::string& extension) const
{
    return std::find(refusedExtensions.begin(), refusedExtensions.end(), extension) !=
           refusedExtensions.end();
}

// The value is trimmed but the key is used as given. On failure this fills error, returns false
// and leaves config untouched, because each branch assigns only after every check has passed.
bool applyConfigValue(SimConfig& config, const std::string& key, const std::string& rawValue,
                      std::string& error)
{
    const std::string value = trim(rawValue);
    auto bad = [&](const char* what) {
        error = "bad value '" + value + "' for " + key + " (" + what + ")";
        return false;
    };
    if (key == "refuse_extensions") {
        config.refusedExtensions = splitList(value);
    } else if (key == "blend_modes") {
        std::vector<int> modes;
        for (const std::string& m : splitList(value)) {
            // 0 marks an unknown name. A repeated mode is kept once, in first-seen order, so
            // "additive,opaque,additive" gives {2, 1}.
            int mode = m == "opaque" ? 1 : m == "additive" ? 2 : m == "alpha_blend" ? 3 : 0;
            if (mode == 0) return bad("opaque, additive, alpha_blend");
            if (std::find(modes.begin(), modes.end(), mode) == modes.end()) modes.push_back(mode);
        }
        if (modes.empty()) return bad("at least one mode");
        config.blendModes = modes;
    } else if (key == "stage" || key == "mirror" || key == "realtime" || key == "swapchain_fail" ||
               key == "fail_create_instance") {
        bool b = false;
        if (!parseBool(value, b)) return bad("1 or 0");
        // Records an explicit realtime setting so that loadConfig does not derive it from mirror.
        config.realtimeSet |= key == "realtime";
        (key == "stage"            ? config.stage
         : key == "mirror"         ? config.mirror
         : key == "realtime"       ? config.realtime
         : key == "swapchain_fail" ? config.swapchainFail
                                   : config.failCreateInstance) = b;
    } else if (key == "refresh_rates") {
        std::vector<float> rates;
        for (const std::string& r : splitList(value)) {
            float hz = 0;
            // The negated range test also rejects NaN. Rates are then sorted and deduplicated, so
            // "90,72,90" gives {72, 90}.
            if (!parseNumber(r, hz) || !(hz >= 1.0f && hz <= 1000.0f)) return bad("rates in Hz");
            rates.push_back(hz);
        }
        if (rates.empty()) return bad("at least one rate");
        std::sort(rates.begin(), rates.end());
        rates.erase(std::unique(rates.begin(), rates.end()), rates.end());
        config.refreshRates = rates;
    } else if (key == "eye_size") {
        // The value splits at the first 'x', so "1920x1080" gives w=1920 and h=1080; both must be
        // between 16 and 4096.
        const size_t x = value.find('x');
        int w = 0;
        int h = 0;
        if (x == std::string::npos || !parseNumber(value.substr(0, x), w) ||
            !parseNumber(value.substr(x + 1), h) || w < 16 || h < 16 || w > 4096 || h > 4096)
            return bad("WxH, 16 to 4096");
        config.eyeWidth = w;
        config.eyeHeight = h;
    } else if (key == "script") {
        config.script = value;
    } else if (key == "screenshot") {
        config.screenshotPath = value;
    } else if (key == "lose_session_at_frame" || key == "screenshot_frame") {
        long long n = 0;
        // Frame 0 is accepted; only negative numbers and non-numbers are rejected.
        if (!parseNumber(value, n) || n < 0) return bad("a frame number");
        (key == "screenshot_frame" ? config.screenshotFrame : config.loseSessionAtFrame) = n;
    } else {
        error = "unknown key '" + key + "'";
        return false;
    }
    return true;
}

// Reading goes on after a bad line, and each error carries its 1-based line number. A '#' anywhere
// starts a comment, so no value can contain '#'. The key ends at the first '='.
void applyConfigText(SimConfig& config, const std::string& text, std::vector<std::string>& errors)
{
    std::stringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        line = trim(line);
        if (line.empty()) continue;
        const size_t eq = line.find('=');
        std::string error;
        if (eq == std::string::npos)
            error = "expected key=value";
        else
            applyConfigValue(config, trim(line.substr(0, eq)), line.substr(eq + 1), error);
        if (!error.empty()) errors.push_back("line " + std::to_string(number) + ": " + error);
    }
}

// When report is false, every message is suppressed but parsing still happens.
SimConfig loadConfig(bool report)
{
    SimConfig config;
    const char* display = std::getenv("DISPLAY");
    // The mirror defaults to on only when DISPLAY is set and non-empty.
    config.mirror = display && *display;
    if (const char* path = std::getenv("VELLORA_XRSIM_CONFIG"); path && *path) {
        std::ifstream file(path);
        // An unreadable file is skipped, so the defaults and the environment variables still
        // apply.
        if (!file) {
            if (report) std::fprintf(stderr, "xrsim: cannot read the configuration file %s\n", path);
        } else {
            std::stringstream text;
            text << file.rdbuf();
            std::vector<std::string> errors;
            applyConfigText(config, text.str(), errors);
            for (const std::string& e : errors)
                if (report) std::fprintf(stderr, "xrsim: %s: %s (ignored)\n", path, e.c_str());
        }
    }
    for (const char* key : KEYS) {
        std::string name = "VELLORA_XRSIM_";
        for (const char* c = key; *c; ++c)
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        // A variable that is set but empty is still applied: an empty script clears the path,
        // while an empty stage is rejected.
        if (const char* value = std::getenv(name.c_str())) {
            std::string error;
            if (!applyConfigValue(config, key, value, error) && report)
                std::fprintf(stderr, "xrsim: %s: %s (ignored)\n", name.c_str(), error.c_str());
        }
    }
    if (!config.realtimeSet)
        config.realtime = config.mirror; // a person watching the mirror wants frames at the display's pace
    return config;
}

} // namespace xrsim
