#pragma once
// The simulated headset's configuration, read once per xrCreateInstance from the key=value file
// named by VELLORA_XRSIM_CONFIG, then overridden key by key by VELLORA_XRSIM_<KEY> variables.
// Every key is optional; an unknown key or a bad value is reported on stderr and ignored.

#include <string>
#include <vector>

namespace xrsim {

struct SimConfig
{
    std::vector<std::string> refusedExtensions;
    std::vector<int> blendModes{1, 2, 3}; // XrEnvironmentBlendMode: opaque, additive, alpha_blend
    bool stage = true;
    std::vector<float> refreshRates{72.0f, 80.0f, 90.0f};
    int eyeWidth = 1280;
    int eyeHeight = 1440;
    bool mirror = false;
    bool realtime = false; // follows `mirror` unless set
    bool realtimeSet = false;
    std::string script;
    long long loseSessionAtFrame = -1; // -1: never
    bool swapchainFail = false;
    bool failCreateInstance = false;
    std::string screenshotPath;
    long long screenshotFrame = 90;

    bool refuses(const std::string& extension) const;
};

// Parses the text of a configuration file over `config`. Each problem adds one line to `errors`
// ("line 3: unknown key 'foo'").
void applyConfigText(SimConfig& config, const std::string& text, std::vector<std::string>& errors);
// Applies one key. Returns false with `error` set when the key is unknown or the value bad.
bool applyConfigValue(SimConfig& config, const std::string& key, const std::string& value,
                      std::string& error);
// The whole configuration as xrCreateInstance sees it: defaults, the file, then the environment.
// With `report`, problems are written to stderr.
SimConfig loadConfig(bool report);

} // namespace xrsim
