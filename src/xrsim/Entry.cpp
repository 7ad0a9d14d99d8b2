// The library's exported symbols: the loader negotiation, xrGetInstanceProcAddr (through which
// every other entry point is reached), and the control and query functions that tests find with
// dlsym.

#include "Entry.h"

#include "LoaderInterface.h"
#include "Mirror.h"
#include "Runtime.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

// Marks a function as exported with an unmangled C name and default visibility, so the loader and
// tests can find it by name with dlsym even when the library hides its other symbols.
#define XRSIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace xrsim {

namespace {

const std::vector<ProcEntry>& procTable()
{
    // Built once, on the first call, from the core and action entries; later calls return the same
    // vector.
    static const std::vector<ProcEntry> table = [] {
        std::vector<ProcEntry> t;
        addCoreFunctions(t);
        addActionFunctions(t);
        return t;
    }();
    return table;
}

XRAPI_ATTR XrResult XRAPI_CALL getInstanceProcAddr(XrInstance handle, const char* name,
                                                   PFN_xrVoidFunction* function)
{
    // Clearing the output first means every failure below leaves the caller holding a null
    // pointer.
    if (!name || !function) return XR_ERROR_VALIDATION_FAILURE;
    *function = nullptr;
    // Handled before the table and the lock, so this entry point comes back for any handle,
    // including a null or unknown one.
    if (std::strcmp(name, "xrGetInstanceProcAddr") == 0) {
        *function = reinterpret_cast<PFN_xrVoidFunction>(getInstanceProcAddr);
        return XR_SUCCESS;
    }
    const auto& table = procTable();
    // A linear search by exact name; the result is `table.end()` when the name is unknown.
    const auto entry = std::find_if(table.begin(), table.end(),
                                    [&](const ProcEntry& e) { return std::strcmp(e.name, name) == 0; });
    // Without an instance, only the three global functions are handed out; any other name gives
    // XR_ERROR_HANDLE_INVALID, not XR_ERROR_FUNCTION_UNSUPPORTED.
    if (handle == XR_NULL_HANDLE) {
        const bool global = std::strcmp(name, "xrCreateInstance") == 0 ||
                            std::strcmp(name, "xrEnumerateInstanceExtensionProperties") == 0 ||
                            std::strcmp(name, "xrEnumerateApiLayerProperties") == 0;
        if (!global) return XR_ERROR_HANDLE_INVALID;
        *function = entry->function;
        return XR_SUCCESS;
    }
    // The lock is held while the handle is looked up and the instance's enabled flags are read.
    LOCK_RUNTIME;
    // An unknown instance handle is reported before an unknown name.
    GET_INSTANCE(instance, handle);
    if (entry == table.end()) return XR_ERROR_FUNCTION_UNSUPPORTED;
    // A function that belongs to an extension is returned only if this instance enabled that
    // extension.
    const bool enabled = entry->extension == ExtNone ||
                         (entry->extension == ExtOpenGL && instance->openglEnabled) ||
                         (entry->extension == ExtHandTracking && instance->handTrackingEnabled) ||
                         (entry->extension == ExtRefreshRate && instance->refreshRateEnabled);
    if (!enabled) return XR_ERROR_FUNCTION_UNSUPPORTED;
    *function = entry->function;
    return XR_SUCCESS;
}

// Major and minor of a version, without the patch.
uint64_t majorMinor(XrVersion v)
{
    // XrVersion keeps major and minor in the upper 32 bits and the patch in the lower 32, so
    // 1.0.34 and 1.0.2 both give 65536 here.
    return static_cast<uint64_t>(v) >> 32;
}

bool copyOut(const std::string& value, char* out, int outSize)
{
    // The buffer must hold the terminating NUL as well: "90" needs an outSize of at least 3, and
    // even an empty value needs 1.
    if (!out || outSize <= 0 || value.size() + 1 > static_cast<size_t>(outSize)) return false;
    std::memcpy(out, value.c_str(), value.size() + 1);
    return true;
}

} // namespace

} // namespace xrsim

using namespace xrsim;

XRSIM_EXPORT XrResult xrNegotiateLoaderRuntimeInterface(const XrNegotiateLoaderInfo* loaderInfo,
                                                        XrNegotiateRuntimeRequest* runtimeRequest)
{
    // Every header field of both structures must match exactly; any mismatch fails the
    // negotiation.
    if (!loaderInfo || !runtimeRequest || loaderInfo->structType != XR_LOADER_INTERFACE_STRUCT_LOADER_INFO ||
        loaderInfo->structVersion != XR_LOADER_INFO_STRUCT_VERSION ||
        loaderInfo->structSize != sizeof(XrNegotiateLoaderInfo) ||
        runtimeRequest->structType != XR_LOADER_INTERFACE_STRUCT_RUNTIME_REQUEST ||
        runtimeRequest->structVersion != XR_RUNTIME_INFO_STRUCT_VERSION ||
        runtimeRequest->structSize != sizeof(XrNegotiateRuntimeRequest))
        return XR_ERROR_INITIALIZATION_FAILED;
    // The loader's accepted interface range must include ours.
    if (loaderInfo->minInterfaceVersion > XR_CURRENT_LOADER_RUNTIME_VERSION ||
        loaderInfo->maxInterfaceVersion < XR_CURRENT_LOADER_RUNTIME_VERSION)
        return XR_ERROR_INITIALIZATION_FAILED;
    const uint64_t ours = majorMinor(XR_CURRENT_API_VERSION);
    // Only major and minor are compared, so a loader range of 1.0.0 to 1.0.0 still accepts our
    // 1.0.x.
    if (majorMinor(loaderInfo->minApiVersion) > ours || majorMinor(loaderInfo->maxApiVersion) < ours)
        return XR_ERROR_INITIALIZATION_FAILED;
    runtimeRequest->runtimeInterfaceVersion = XR_CURRENT_LOADER_RUNTIME_VERSION;
    runtimeRequest->runtimeApiVersion = XR_CURRENT_API_VERSION;
    // From here on, the loader reaches every other function through this one pointer.
    runtimeRequest->getInstanceProcAddr = getInstanceProcAddr;
    return XR_SUCCESS;
}

// Runs one timeline command ("now right.trigger 1", "2.5 head 0 1.6 0 0 0 0 1"). Timed commands
// count from the running session's begin, or from the next session's when none runs.
// Returns 0 on success, 1 for a malformed command, 2 for a session command without a session.
XRSIM_EXPORT int vellora_xrsim_control(const char* line)
{
    if (!line) return 1;
    LOCK_RUNTIME;
    std::string error;
    auto command = parseCommand(line, error);
    if (!command) {
        std::fprintf(stderr, "xrsim: control: %s: %s\n", line, error.c_str());
        return 1;
    }
    Runtime& rt = runtime();
    Session* session = rt.currentSession;
    // A negative time means the command applies at once instead of joining a timeline.
    if (command->t < 0) {
        const bool sessionCommand = command->target == "lose_session" || command->target == "request_exit";
        if (sessionCommand && !session) return 2;
        // The simulated device changes even without a session; only the session request is dropped
        // when none exists.
        const SessionRequest request = applyCommand(rt.device, *command);
        if (session) applySessionRequest(*session, request);
        return 0;
    }
    if (session && session->running) {
        // Searching only from `nextCommand` keeps new commands after those already run, and
        // `upper_bound` places a command after others with the same time, so they run in arrival
        // order.
        auto first = session->timeline.begin() + static_cast<std::ptrdiff_t>(session->nextCommand);
        auto at = std::upper_bound(first, session->timeline.end(), *command,
                                   [](const SimCommand& a, const SimCommand& b) { return a.t < b.t; });
        session->timeline.insert(at, *command);
    } else {
        // Queued here, the command waits for the next session, as the comment above the function
        // says.
        rt.pendingCommands.push_back(*command);
    }
    return 0;
}

// Reads one value of the simulated headset as text. Returns 0 on success, 1 for an unknown key,
// 2 when `out` is too small.
XRSIM_EXPORT int vellora_xrsim_query(const char* key, char* out, int outSize)
{
    if (!key) return 1;
    LOCK_RUNTIME;
    Runtime& rt = runtime();
    const std::string k = key;
    const Session* session = rt.currentSession;
    const Instance* instance = rt.currentInstance;
    std::string value;
    char number[64];
    if (k == "frames") {
        value = std::to_string(session ? session->frames : 0);
    } else if (k == "refresh_rate") {
        // `%g` drops a trailing zero fraction: 90 becomes "90" and 72.5 stays "72.5".
        std::snprintf(number, sizeof number, "%g", static_cast<double>(rt.refreshRate));
        value = number;
    } else if (k == "blend_mode") {
        value = rt.lastBlendMode;
    } else if (k == "reference_space") {
        value = rt.lastReferenceSpace;
    } else if (k == "session_state") {
        value = session ? sessionStateName(session->state) : "none";
    } else if (k == "eye_size") {
        value = instance ? std::to_string(instance->config.eyeWidth) + "x" +
                               std::to_string(instance->config.eyeHeight)
                         : "";
    } else if (k == "hand_tracking") {
        value = instance && instance->handTrackingEnabled ? "1" : "0";
    } else if (k == "interaction_profile_left" || k == "interaction_profile_right") {
        // Index 0 is the left hand and 1 the right.
        const int hand = k.ends_with("left") ? 0 : 1;
        const std::string* path = session ? pathString(*session->instance, session->profiles[hand]) : nullptr;
        // When there is no session or the profile has no path string, the value is empty.
        value = path ? *path : "";
    } else if (k == "mirror_window") {
        const unsigned long window = mirrorWindow();
        // A window id of 0 means no mirror window and is reported as an empty string.
        value = window ? std::to_string(window) : "";
    } else {
        return 1;
    }
    // A null `out` or a non-positive size also returns 2, the same as a buffer that is too small.
    return copyOut(value, out, outSize) ? 0 : 2;
}
