#pragma once
// The simulated headset's objects behind the OpenXR handles, and the state shared by the entry
// points. Every entry point takes the one runtime lock first: the application, the tests' control
// function and the mirror window all reach the same state, from any thread.
//
// A handle is a number the runtime never gives out twice, looked up in the table of its type: a
// stale or foreign handle gives XR_ERROR_HANDLE_INVALID, never a crash, and never reaches an
// object that happens to live where a destroyed one did.

#include "SimConfig.h"
#include "SimDevice.h"

#include <openxr/openxr.h>

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace xrsim {

struct Instance;
struct Session;
struct ActionSet;
class Mirror;

// Handle values come from one sequence for every type.
inline uint64_t& nextHandleValue()
{
    static uint64_t value = 0x5E0001;
    return value;
}

// The live objects of one type by handle.
template <typename T> class HandleTable
{
  public:
    template <typename Handle> Handle insert(T* object)
    {
        object->handle = nextHandleValue()++;
        m_objects.emplace(object->handle, object);
        return reinterpret_cast<Handle>(object->handle);
    }
    template <typename Handle> T* find(Handle handle) const
    {
        const auto it = m_objects.find(reinterpret_cast<uint64_t>(handle));
        return it == m_objects.end() ? nullptr : it->second;
    }
    void erase(const T* object) { m_objects.erase(object->handle); }
    bool empty() const { return m_objects.empty(); }
    // Every object, in order of creation; erasing the object just visited is allowed.
    template <typename F> void forEach(F f) const
    {
        for (auto it = m_objects.begin(); it != m_objects.end();)
            f((it++)->second);
    }

  private:
    std::map<uint64_t, T*> m_objects;
};

template <typename Handle> Handle toHandle(uint64_t value)
{
    return reinterpret_cast<Handle>(value);
}

inline constexpr XrSystemId SYSTEM_ID = 1;
inline constexpr uint32_t MAX_LAYERS = 16;
inline constexpr uint32_t SWAPCHAIN_IMAGES = 3;
inline constexpr float IPD_M = 0.063f;

// A bound input: which hand and which component of the current interaction profile
// ("trigger/value", "thumbstick", "grip/pose", "haptic").
struct Binding
{
    int hand = 0;
    std::string component;
};

struct ActionState
{
    bool active = false;
    bool boolean = false;
    float value = 0;
    XrVector2f vector{0, 0};
    bool changed = false;
    XrTime lastChange = 0;
};

struct Action
{
    uint64_t handle = 0;
    ActionSet* set = nullptr;
    std::string name;
    std::string localizedName;
    XrActionType type = XR_ACTION_TYPE_BOOLEAN_INPUT;
    std::vector<XrPath> subactionPaths;
    std::vector<Binding> bindings; // in the current profile, set when the sets are attached
    ActionState states[3];         // left hand, right hand, both (XR_NULL_PATH)
};

struct ActionSet
{
    uint64_t handle = 0;
    Instance* instance = nullptr;
    std::string name;
    std::string localizedName;
    uint32_t priority = 0;
    std::vector<Action*> actions;
    bool attached = false;
};

struct Space
{
    uint64_t handle = 0;
    Session* session = nullptr;
    bool isAction = false;
    XrReferenceSpaceType referenceType = XR_REFERENCE_SPACE_TYPE_LOCAL;
    Action* action = nullptr;
    XrPath subactionPath = XR_NULL_PATH;
    XrPosef offset{};
};

struct Swapchain
{
    uint64_t handle = 0;
    Session* session = nullptr;
    XrSwapchainCreateInfo info{};
    unsigned target = 0; // GL_TEXTURE_2D or GL_TEXTURE_2D_ARRAY
    std::vector<uint32_t> textures;
    std::deque<uint32_t> acquired; // in order of acquisition
    bool waited = false;           // the oldest acquired image has been waited on
    uint32_t nextIndex = 0;
    int lastReleased = -1;
};

struct HandTracker
{
    uint64_t handle = 0;
    Session* session = nullptr;
    int hand = 0;
};

struct Session
{
    uint64_t handle = 0;
    Instance* instance = nullptr;
    XrSessionState state = XR_SESSION_STATE_UNKNOWN;
    bool running = false;
    bool exitRequested = false;
    bool lost = false;
    XrViewConfigurationType viewConfiguration = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
    // Frame loop: xrWaitFrame calls not yet matched by xrBeginFrame, and a frame in progress.
    int waitedFrames = 0;
    bool frameBegun = false;
    XrTime lastPredicted = 0;
    XrTime beginTime = 0;
    long long frames = 0;
    std::vector<SimCommand> timeline;
    size_t nextCommand = 0;
    bool actionSetsAttached = false;
    std::vector<ActionSet*> attachedSets;
    XrPath profiles[2] = {XR_NULL_PATH, XR_NULL_PATH};
    bool screenshotTaken = false;
};

struct Instance
{
    uint64_t handle = 0;
    SimConfig config;
    bool openglEnabled = false;
    bool handTrackingEnabled = false;
    bool refreshRateEnabled = false;
    bool graphicsRequirementsQueried = false;
    std::string applicationName;
    std::deque<XrEventDataBuffer> events;
    std::vector<std::string> pathStrings; // XrPath n is pathStrings[n - 1]
    std::unordered_map<std::string, XrPath> pathIds;
    std::vector<ActionSet*> actionSets;
    // Suggested bindings per interaction profile: (action, full binding path).
    std::map<XrPath, std::vector<std::pair<Action*, std::string>>> suggestions;
};

struct Runtime
{
    std::recursive_mutex mutex;
    HandleTable<Instance> instances;
    HandleTable<Session> sessions;
    HandleTable<Space> spaces;
    HandleTable<Swapchain> swapchains;
    HandleTable<ActionSet> actionSets;
    HandleTable<Action> actions;
    HandleTable<HandTracker> handTrackers;

    SimDevice device;
    std::vector<SimCommand> script;          // from the configured script file, replayed by every session
    std::vector<SimCommand> pendingCommands; // timed commands sent before a session began
    XrTime clock = 1'000'000'000;            // the simulated display clock, nanoseconds
    float refreshRate = 90.0f;
    Instance* currentInstance = nullptr;
    Session* currentSession = nullptr;
    std::string lastBlendMode = "none";
    std::string lastReferenceSpace = "none";
    Mirror* mirror = nullptr;
};

Runtime& runtime();

// Paths.
XrPath internPath(Instance& instance, const std::string& path);
const std::string* pathString(const Instance& instance, XrPath path);

// Events and session states.
void pushEvent(Instance& instance, const void* event, size_t size);
void setSessionState(Session& session, XrSessionState state);
void loseSession(Session& session);
void requestExit(Session& session);
void applySessionRequest(Session& session, SessionRequest request);

// The pose of a space in the STAGE frame; false while it cannot be located.
bool spaceWorldPose(const Space& space, XrPosef& out);

// Actions (Actions.cpp).
void chooseInteractionProfiles(Session& session);
XrPosef devicePose(int hand, const std::string& component); // grip/pose or aim/pose
bool poseActive(const Action& action, XrPath subactionPath, Session& session, int& hand,
                std::string& component);
void destroyActionSet(ActionSet* set);

const char* blendModeName(XrEnvironmentBlendMode mode);
const char* referenceSpaceName(XrReferenceSpaceType type);
const char* sessionStateName(XrSessionState state);

} // namespace xrsim
