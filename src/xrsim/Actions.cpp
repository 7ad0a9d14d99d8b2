// Paths, the action system and hand tracking of the simulated headset. Two interaction profiles
// are offered: the Khronos simple controller and the Oculus Touch controller; the runtime picks
// the Touch profile when the application suggested bindings for it, else the simple one, and none
// while only hands are tracked.

#include "Entry.h"
#include "HandJoints.h"
#include "Runtime.h"
#include "SimMath.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace xrsim {

namespace {

// Bindings may be suggested for these two profiles only; suggestBindings rejects any other
// profile.
const char* const SIMPLE_PROFILE = "/interaction_profiles/khr/simple_controller";
const char* const TOUCH_PROFILE = "/interaction_profiles/oculus/touch_controller";
// Index 0 is left and 1 is right, the same hand index the action states, bindings and device hands
// use.
const char* const HAND_PATHS[2] = {"/user/hand/left", "/user/hand/right"};

// The kind of value a profile component gives; kindFits matches it against an action's type.
enum class SourceKind { Boolean, Float, Vector2, Pose, Haptic };

// One input or output of a profile, looked up by its full component name after the hand part of
// the path.
struct Component
{
    const char* name;
    SourceKind kind;
    int hands; // bit 0 left, bit 1 right
};

const Component SIMPLE_COMPONENTS[] = {
    {"select/click", SourceKind::Boolean, 3}, {"menu/click", SourceKind::Boolean, 3},
    {"grip/pose", SourceKind::Pose, 3},       {"aim/pose", SourceKind::Pose, 3},
    {"haptic", SourceKind::Haptic, 3},
};

// The Touch profile splits its face buttons: x, y and menu exist only on the left (mask 1), and a,
// b and system only on the right (mask 2).
const Component TOUCH_COMPONENTS[] = {
    {"squeeze/value", SourceKind::Float, 3},
    {"trigger/value", SourceKind::Float, 3},
    {"trigger/touch", SourceKind::Boolean, 3},
    {"thumbstick", SourceKind::Vector2, 3},
    {"thumbstick/x", SourceKind::Float, 3},
    {"thumbstick/y", SourceKind::Float, 3},
    {"thumbstick/click", SourceKind::Boolean, 3},
    {"thumbstick/touch", SourceKind::Boolean, 3},
    {"thumbrest/touch", SourceKind::Boolean, 3},
    {"grip/pose", SourceKind::Pose, 3},
    {"aim/pose", SourceKind::Pose, 3},
    {"haptic", SourceKind::Haptic, 3},
    {"x/click", SourceKind::Boolean, 1},
    {"x/touch", SourceKind::Boolean, 1},
    {"y/click", SourceKind::Boolean, 1},
    {"y/touch", SourceKind::Boolean, 1},
    {"menu/click", SourceKind::Boolean, 1},
    {"a/click", SourceKind::Boolean, 2},
    {"a/touch", SourceKind::Boolean, 2},
    {"b/click", SourceKind::Boolean, 2},
    {"b/touch", SourceKind::Boolean, 2},
    {"system/click", SourceKind::Boolean, 2},
};

// An input named without its component ("/input/trigger") means its main component.
std::string fullComponent(const std::string& c)
{
    // Maps a bare input to its main component: "trigger" becomes "trigger/value" and "aim" becomes
    // "aim/pose"; "thumbstick" stays, because it is itself the 2D component.
    if (c == "trigger" || c == "squeeze") return c + "/value";
    if (c == "select" || c == "menu" || c == "x" || c == "y" || c == "a" || c == "b" || c == "system")
        return c + "/click";
    if (c == "grip" || c == "aim") return c + "/pose";
    return c;
}

// Null for any other profile or for a component this hand lacks; for example "x/click" on hand 1
// fails because 1 << 1 is 2 and its mask is 1.
const Component* findComponent(const std::string& profile, int hand, const std::string& component)
{
    auto search = [&](const auto& list) -> const Component* {
        for (const Component& c : list)
            if (component == c.name && (c.hands & (1 << hand))) return &c;
        return nullptr;
    };
    if (profile == SIMPLE_PROFILE) return search(SIMPLE_COMPONENTS);
    if (profile == TOUCH_PROFILE) return search(TOUCH_COMPONENTS);
    return nullptr;
}

// Splits "/user/hand/left/input/trigger/value" into hand 0 and "trigger/value".
bool splitBinding(const std::string& path, int& hand, std::string& component)
{
    // The 7 skips "/input/", so "/user/hand/right/input/a" gives hand 1 and "a/click". The only
    // output accepted is the exact haptic path; anything outside the two hand paths fails.
    for (int h = 0; h < 2; ++h) {
        const std::string prefix = HAND_PATHS[h];
        if (path.rfind(prefix + "/input/", 0) == 0) {
            hand = h;
            component = fullComponent(path.substr(prefix.size() + 7));
            return true;
        }
        if (path == prefix + "/output/haptic") {
            hand = h;
            component = "haptic";
            return true;
        }
    }
    return false;
}

// Boolean and float actions take either a boolean or a float source, because readSource fills both
// fields; vector, pose and vibration actions need a source of their own kind.
bool kindFits(XrActionType type, SourceKind kind)
{
    switch (type) {
    case XR_ACTION_TYPE_BOOLEAN_INPUT:
    case XR_ACTION_TYPE_FLOAT_INPUT:
        return kind == SourceKind::Boolean || kind == SourceKind::Float;
    case XR_ACTION_TYPE_VECTOR2F_INPUT:
        return kind == SourceKind::Vector2;
    case XR_ACTION_TYPE_POSE_INPUT:
        return kind == SourceKind::Pose;
    case XR_ACTION_TYPE_VIBRATION_OUTPUT:
        return kind == SourceKind::Haptic;
    default:
        return false;
    }
}

// A single reading carries both the boolean and the float form, so the same source can feed a
// boolean action and a float action.
struct SourceValue
{
    bool boolean = false;
    float value = 0;
    XrVector2f vector{0, 0};
};

SourceValue readSource(int hand, const std::string& c)
{
    const HandInput& in = runtime().device.hands[hand];
    SourceValue v;
    auto set = [&](bool b) {
        v.boolean = b;
        v.value = b ? 1.0f : 0.0f;
    };
    auto setValue = [&](float f) {
        v.value = f;
        v.boolean = f >= 0.5f;
    };
    // The simple profile's select is the device trigger pressed past half.
    if (c == "select/click")
        set(in.trigger >= 0.5f);
    else if (c == "menu/click")
        set(in.menu);
    else if (c == "trigger/value")
        setValue(in.trigger);
    else if (c == "trigger/touch")
        set(in.trigger > 0.0f);
    else if (c == "squeeze/value")
        setValue(in.squeeze);
    else if (c == "thumbstick")
        v.vector = in.stick;
    else if (c == "thumbstick/x")
        v.value = in.stick.x, v.boolean = std::fabs(in.stick.x) >= 0.5f;
    else if (c == "thumbstick/y")
        v.value = in.stick.y, v.boolean = std::fabs(in.stick.y) >= 0.5f;
    else if (c == "thumbstick/click")
        set(in.stickClick);
    else if (c == "thumbstick/touch")
        set(in.stickClick || in.stick.x != 0 || in.stick.y != 0);
    else if (c == "x/click" || c == "x/touch" || c == "a/click" || c == "a/touch")
        set(in.buttonLower);
    else if (c == "y/click" || c == "y/touch" || c == "b/click" || c == "b/touch")
        set(in.buttonUpper);
    return v;
}

// Maps a subaction path to a state slot: the null path gives 2, the combined slot of both hands. A
// path that is not interned, or is not a hand path, gives -1.
int slotOf(const Instance& instance, XrPath subactionPath)
{
    if (subactionPath == XR_NULL_PATH) return 2;
    const std::string* s = pathString(instance, subactionPath);
    if (!s) return -1;
    for (int h = 0; h < 2; ++h)
        if (*s == HAND_PATHS[h]) return h;
    return -1;
}

// The null path is always accepted. Any other path must be listed, so an action made without
// subaction paths refuses every hand path.
bool hasSubaction(const Action& action, XrPath path)
{
    return path == XR_NULL_PATH || std::find(action.subactionPaths.begin(), action.subactionPaths.end(),
                                             path) != action.subactionPaths.end();
}

bool attachedTo(const Session& session, const Action& action)
{
    return std::find(session.attachedSets.begin(), session.attachedSets.end(), action.set) !=
           session.attachedSets.end();
}

// The length search is bounded by the buffer size, and a length equal to max means no terminator
// inside the buffer, which is refused. Only lowercase letters, digits, '-', '_' and '.' are
// allowed.
bool wellFormedName(const char* name, size_t max)
{
    const size_t n = strnlen(name, max);
    if (n == 0 || n == max) return false;
    for (size_t i = 0; i < n; ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.'))
            return false;
    }
    return true;
}

// The names of a new action set or action: both given, the name well formed.
XrResult checkNames(const char* name, size_t max, const char* localizedName)
{
    // An empty name is reported as NAME_INVALID before the format check, which would otherwise
    // call it a format error.
    if (name[0] == '\0') return XR_ERROR_NAME_INVALID;
    if (!wellFormedName(name, max)) return XR_ERROR_PATH_FORMAT_INVALID;
    if (localizedName[0] == '\0') return XR_ERROR_LOCALIZED_NAME_INVALID;
    return XR_SUCCESS;
}

// Neither name already taken by one of `siblings` (the action sets of an instance, the actions of
// a set).
template <class Named>
XrResult checkUnique(const std::vector<Named*>& siblings, const char* name, const char* localizedName)
{
    // Each sibling is checked for the name first and the localized name second, so the first
    // sibling that clashes on either decides which error comes back.
    for (const Named* sibling : siblings) {
        if (sibling->name == name) return XR_ERROR_NAME_DUPLICATED;
        if (sibling->localizedName == localizedName) return XR_ERROR_LOCALIZED_NAME_DUPLICATED;
    }
    return XR_SUCCESS;
}

// A path needs at least 2 characters, a leading slash and no trailing slash. Every segment must be
// non-empty, not "." or "..", and use the name characters. For example "/user//hand" fails on the
// empty segment, and "/user/Hand" fails on the capital.
bool wellFormedPath(const char* s)
{
    const size_t n = strnlen(s, XR_MAX_PATH_LENGTH);
    if (n < 2 || n == XR_MAX_PATH_LENGTH || s[0] != '/' || s[n - 1] == '/') return false;
    size_t start = 1;
    // Running to i == n treats the end of the string as a final separator, so the last segment is
    // checked too.
    for (size_t i = 1; i <= n; ++i) {
        if (i == n || s[i] == '/') {
            const std::string part(s + start, i - start);
            if (part.empty() || part == "." || part == "..") return false;
            start = i + 1;
            continue;
        }
        const char c = s[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.'))
            return false;
    }
    return true;
}

// Rebuilds every attached action's bindings from the instance's suggestions for each hand's
// current profile; a hand with no profile adds nothing. A suggestion is kept when it names this
// action, parses to the hand being scanned, exists in the profile for that hand, and fits the
// action's type. It is called whenever the profiles or the attached sets change.
void recomputeBindings(Session& session)
{
    Instance& instance = *session.instance;
    for (ActionSet* set : session.attachedSets) {
        for (Action* action : set->actions) {
            action->bindings.clear();
            for (int h = 0; h < 2; ++h) {
                const XrPath profile = session.profiles[h];
                if (profile == XR_NULL_PATH) continue;
                auto it = instance.suggestions.find(profile);
                if (it == instance.suggestions.end()) continue;
                for (const auto& [bound, path] : it->second) {
                    int hand = 0;
                    std::string component;
                    // The hand check makes each suggestion count once, under the profile of its
                    // own hand.
                    if (bound != action || !splitBinding(path, hand, component) || hand != h) continue;
                    // An action with subaction paths ignores bindings of other hands.
                    if (!action->subactionPaths.empty() &&
                        !hasSubaction(*action, internPath(instance, HAND_PATHS[h])))
                        continue;
                    // findComponent also drops a component the profile lacks for that hand, and
                    // kindFits drops one of the wrong kind.
                    const Component* c = findComponent(*pathString(instance, profile), hand, component);
                    if (c && kindFits(action->type, c->kind)) action->bindings.push_back({hand, component});
                }
            }
        }
    }
}

// ---- Paths ------------------------------------------------------------------------------------

XRAPI_ATTR XrResult XRAPI_CALL stringToPath(XrInstance handle, const char* string, XrPath* path)
{
    LOCK_RUNTIME;
    GET_INSTANCE(instance, handle);
    if (!string || !path) return XR_ERROR_VALIDATION_FAILURE;
    // Interning gives the same id for the same string each time, so ids can be compared directly.
    if (!wellFormedPath(string)) return XR_ERROR_PATH_FORMAT_INVALID;
    *path = internPath(*instance, string);
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL pathToString(XrInstance handle, XrPath path, uint32_t capacity,
                                            uint32_t* count, char* buffer)
{
    LOCK_RUNTIME;
    GET_INSTANCE(instance, handle);
    const std::string* s = pathString(*instance, path);
    if (!s) return XR_ERROR_PATH_INVALID;
    // The string length plus one counts the terminating zero, which the filler writes past the
    // last character.
    return fillArray(capacity, count, buffer, s->size() + 1, [&](char& c, size_t i) {
        c = i < s->size() ? (*s)[i] : '\0';
        return true;
    });
}

// ---- Action sets and actions ------------------------------------------------------------------

XRAPI_ATTR XrResult XRAPI_CALL createActionSet(XrInstance handle, const XrActionSetCreateInfo* info,
                                               XrActionSet* out)
{
    LOCK_RUNTIME;
    GET_INSTANCE(instance, handle);
    // The checks run in a fixed order: the structure, then the name format, then uniqueness within
    // the instance.
    if (!info || !out || info->type != XR_TYPE_ACTION_SET_CREATE_INFO) return XR_ERROR_VALIDATION_FAILURE;
    if (XrResult r =
            checkNames(info->actionSetName, XR_MAX_ACTION_SET_NAME_SIZE, info->localizedActionSetName))
        return r;
    if (XrResult r = checkUnique(instance->actionSets, info->actionSetName, info->localizedActionSetName))
        return r;
    // The set goes into the instance's list, used for uniqueness, the attach check in
    // suggestBindings and destruction, and into the runtime's handle table.
    auto* set = new ActionSet;
    set->instance = instance;
    set->name = info->actionSetName;
    set->localizedName = info->localizedActionSetName;
    set->priority = info->priority;
    instance->actionSets.push_back(set);
    *out = runtime().actionSets.insert<XrActionSet>(set);
    return XR_SUCCESS;
}

// Clears every reference to the action before freeing it: spaces made from it, its place in its
// set, and each profile's suggestions that name it. A space made from the action survives and
// simply stops locating.
void destroyAction(Action* action)
{
    Runtime& rt = runtime();
    rt.spaces.forEach([&](Space* space) {
        if (space->action == action) space->action = nullptr; // the space stays valid but is not located
    });
    auto& list = action->set->actions;
    list.erase(std::remove(list.begin(), list.end(), action), list.end());
    for (auto& [profile, bindings] : action->set->instance->suggestions)
        bindings.erase(std::remove_if(bindings.begin(), bindings.end(),
                                      [&](const auto& b) { return b.first == action; }),
                       bindings.end());
    rt.actions.erase(action);
    delete action;
}

XRAPI_ATTR XrResult XRAPI_CALL destroyActionSetEntry(XrActionSet handle)
{
    LOCK_RUNTIME;
    GET_ACTION_SET(set, handle);
    destroyActionSet(set);
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL createAction(XrActionSet handle, const XrActionCreateInfo* info, XrAction* out)
{
    LOCK_RUNTIME;
    GET_ACTION_SET(set, handle);
    if (!info || !out || info->type != XR_TYPE_ACTION_CREATE_INFO) return XR_ERROR_VALIDATION_FAILURE;
    // Once a set is attached, its actions are fixed.
    if (set->attached) return XR_ERROR_ACTIONSETS_ALREADY_ATTACHED;
    if (XrResult r = checkNames(info->actionName, XR_MAX_ACTION_NAME_SIZE, info->localizedActionName))
        return r;
    switch (info->actionType) {
    case XR_ACTION_TYPE_BOOLEAN_INPUT:
    case XR_ACTION_TYPE_FLOAT_INPUT:
    case XR_ACTION_TYPE_VECTOR2F_INPUT:
    case XR_ACTION_TYPE_POSE_INPUT:
    case XR_ACTION_TYPE_VIBRATION_OUTPUT:
        break;
    default:
        return XR_ERROR_VALIDATION_FAILURE;
    }
    if (XrResult r = checkUnique(set->actions, info->actionName, info->localizedActionName)) return r;
    // A non-zero count needs an array. Each entry must be one of the two hand paths and appear
    // once; listing left twice gives PATH_UNSUPPORTED.
    if (info->countSubactionPaths > 0 && !info->subactionPaths) return XR_ERROR_VALIDATION_FAILURE;
    std::vector<XrPath> subactions;
    for (uint32_t i = 0; i < info->countSubactionPaths; ++i) {
        const XrPath p = info->subactionPaths[i];
        const std::string* s = pathString(*set->instance, p);
        if (!s) return XR_ERROR_PATH_INVALID;
        if ((*s != HAND_PATHS[0] && *s != HAND_PATHS[1]) ||
            std::find(subactions.begin(), subactions.end(), p) != subactions.end())
            return XR_ERROR_PATH_UNSUPPORTED;
        subactions.push_back(p);
    }
    auto* action = new Action;
    action->set = set;
    action->name = info->actionName;
    action->localizedName = info->localizedActionName;
    action->type = info->actionType;
    // The paths are kept in the order given; hasSubaction and recomputeBindings only test
    // membership.
    action->subactionPaths = subactions;
    set->actions.push_back(action);
    *out = runtime().actions.insert<XrAction>(action);
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL destroyActionEntry(XrAction handle)
{
    LOCK_RUNTIME;
    GET_ACTION(action, handle);
    destroyAction(action);
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL suggestBindings(XrInstance handle,
                                               const XrInteractionProfileSuggestedBinding* info)
{
    LOCK_RUNTIME;
    GET_INSTANCE(instance, handle);
    // An empty suggestion list is refused outright rather than clearing the profile's bindings.
    if (!info || info->type != XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING ||
        info->countSuggestedBindings == 0 || !info->suggestedBindings)
        return XR_ERROR_VALIDATION_FAILURE;
    const std::string* profile = pathString(*instance, info->interactionProfile);
    if (!profile) return XR_ERROR_PATH_INVALID;
    if (*profile != SIMPLE_PROFILE && *profile != TOUCH_PROFILE) return XR_ERROR_PATH_UNSUPPORTED;
    // Suggestions are frozen as soon as any set of this instance is attached to a session.
    for (const ActionSet* set : instance->actionSets)
        if (set->attached) return XR_ERROR_ACTIONSETS_ALREADY_ATTACHED;
    std::vector<std::pair<Action*, std::string>> bindings;
    // Every entry is checked before anything is stored, so a single bad entry rejects the whole
    // call and leaves earlier suggestions in place.
    for (uint32_t i = 0; i < info->countSuggestedBindings; ++i) {
        const XrActionSuggestedBinding& b = info->suggestedBindings[i];
        Action* action = runtime().actions.find(b.action);
        if (!action || action->set->instance != instance) return XR_ERROR_HANDLE_INVALID;
        const std::string* path = pathString(*instance, b.binding);
        if (!path) return XR_ERROR_PATH_INVALID;
        int hand = 0;
        std::string component;
        if (!splitBinding(*path, hand, component) || !findComponent(*profile, hand, component)) {
            // Writes the unsupported path to stderr, so a typo in an application's bindings can be
            // seen.
            std::fprintf(stderr, "xrsim: %s has no input %s\n", profile->c_str(), path->c_str());
            return XR_ERROR_PATH_UNSUPPORTED;
        }
        bindings.emplace_back(action, *path);
    }
    // Replaces whatever was suggested for this profile before; suggestions are never merged.
    instance->suggestions[info->interactionProfile] = bindings;
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL attachActionSets(XrSession handle, const XrSessionActionSetsAttachInfo* info)
{
    LOCK_RUNTIME;
    GET_LIVE_SESSION(session, handle);
    if (!info || info->type != XR_TYPE_SESSION_ACTION_SETS_ATTACH_INFO || info->countActionSets == 0 ||
        !info->actionSets)
        return XR_ERROR_VALIDATION_FAILURE;
    // A session attaches action sets once only.
    if (session->actionSetsAttached) return XR_ERROR_ACTIONSETS_ALREADY_ATTACHED;
    std::vector<ActionSet*> sets;
    // All handles are checked before any set is marked, so a bad handle leaves the session and the
    // sets untouched.
    for (uint32_t i = 0; i < info->countActionSets; ++i) {
        ActionSet* set = runtime().actionSets.find(info->actionSets[i]);
        if (!set || set->instance != session->instance) return XR_ERROR_HANDLE_INVALID;
        sets.push_back(set);
    }
    for (ActionSet* set : sets) {
        set->attached = true;
        // Clears the actions' states, so nothing from before the attach is reported.
        for (Action* a : set->actions)
            for (ActionState& s : a->states)
                s = ActionState{};
    }
    session->attachedSets = sets;
    session->actionSetsAttached = true;
    chooseInteractionProfiles(*session);
    // Also called directly, because chooseInteractionProfiles returns early, without rebuilding,
    // when the profiles have not changed.
    recomputeBindings(*session);
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL getCurrentInteractionProfile(XrSession handle, XrPath topLevelUserPath,
                                                            XrInteractionProfileState* state)
{
    LOCK_RUNTIME;
    GET_LIVE_SESSION(session, handle);
    if (!state || state->type != XR_TYPE_INTERACTION_PROFILE_STATE) return XR_ERROR_VALIDATION_FAILURE;
    if (!session->actionSetsAttached) return XR_ERROR_ACTIONSET_NOT_ATTACHED;
    const std::string* path = pathString(*session->instance, topLevelUserPath);
    if (!path) return XR_ERROR_PATH_INVALID;
    const int slot = slotOf(*session->instance, topLevelUserPath);
    // Either hand reports the shared profile, which is null while only hands are tracked.
    if (slot == 0 || slot == 1) {
        state->interactionProfile = session->profiles[slot];
        return XR_SUCCESS;
    }
    // These top-level paths are known but never bound, so their profile is null; any other path is
    // unsupported.
    if (*path == "/user/head" || *path == "/user/gamepad" || *path == "/user/treadmill") {
        state->interactionProfile = XR_NULL_PATH;
        return XR_SUCCESS;
    }
    return XR_ERROR_PATH_UNSUPPORTED;
}

// Refreshes every attached action's state for each slot from the device, as filtered by focus,
// controller presence and which hands each listed set activates. Pose and vibration actions are
// skipped; getActionStatePose and the haptic calls read their bindings directly.
XRAPI_ATTR XrResult XRAPI_CALL syncActions(XrSession handle, const XrActionsSyncInfo* info)
{
    LOCK_RUNTIME;
    GET_LIVE_SESSION(session, handle);
    if (!info || info->type != XR_TYPE_ACTIONS_SYNC_INFO ||
        (info->countActiveActionSets > 0 && !info->activeActionSets))
        return XR_ERROR_VALIDATION_FAILURE;
    if (!session->running) return XR_ERROR_SESSION_NOT_RUNNING;
    // Which slots of which sets are active: bit 0 left, bit 1 right.
    std::vector<std::pair<ActionSet*, int>> active;
    for (uint32_t i = 0; i < info->countActiveActionSets; ++i) {
        const XrActiveActionSet& a = info->activeActionSets[i];
        ActionSet* set = runtime().actionSets.find(a.actionSet);
        if (!set) return XR_ERROR_HANDLE_INVALID;
        if (std::find(session->attachedSets.begin(), session->attachedSets.end(), set) ==
            session->attachedSets.end())
            return XR_ERROR_ACTIONSET_NOT_ATTACHED;
        const int slot = slotOf(*session->instance, a.subactionPath);
        if (slot < 0) return XR_ERROR_PATH_UNSUPPORTED;
        // A hand path sets its own bit (left 1, right 2); the null path sets both, giving 3.
        active.emplace_back(set, slot == 2 ? 3 : 1 << slot);
    }
    // Choosing the profiles again at each sync means a change in the device's controllers switches
    // the profile and queues the change event before the states are read.
    chooseInteractionProfiles(*session);
    const bool focused = session->state == XR_SESSION_STATE_FOCUSED;
    const bool controllers = runtime().device.controllers;
    for (ActionSet* set : session->attachedSets) {
        int handsActive = 0;
        for (const auto& [s, bits] : active)
            if (s == set) handsActive |= bits;
        for (Action* action : set->actions) {
            if (action->type == XR_ACTION_TYPE_POSE_INPUT || action->type == XR_ACTION_TYPE_VIBRATION_OUTPUT)
                continue;
            for (int slot = 0; slot < 3; ++slot) {
                ActionState next;
                // Slots 0 and 1 take only their own hand's bindings; slot 2 merges both hands.
                for (const Binding& b : action->bindings) {
                    // A source counts only when its hand is active in the set, the session is
                    // focused and controllers are present; otherwise the slot stays inactive and
                    // zero.
                    if ((slot < 2 && b.hand != slot) || !(handsActive & (1 << b.hand)) || !focused ||
                        !controllers)
                        continue;
                    const SourceValue v = readSource(b.hand, b.component);
                    next.active = true;
                    next.boolean = next.boolean || v.boolean;
                    // Booleans are ORed, floats keep the largest magnitude and vectors keep the
                    // longest. For example, thumbstick/x at 0.3 on the left and -0.8 on the right
                    // gives -0.8 in the combined slot.
                    if (std::fabs(v.value) > std::fabs(next.value)) next.value = v.value;
                    if (length({v.vector.x, v.vector.y, 0}) > length({next.vector.x, next.vector.y, 0}))
                        next.vector = v.vector;
                }
                ActionState& state = action->states[slot];
                bool differs = false;
                // Compares only the field that matches the action's type; the default case covers
                // vector actions.
                switch (action->type) {
                case XR_ACTION_TYPE_BOOLEAN_INPUT:
                    differs = next.boolean != state.boolean;
                    break;
                case XR_ACTION_TYPE_FLOAT_INPUT:
                    differs = next.value != state.value;
                    break;
                default:
                    differs = next.vector.x != state.vector.x || next.vector.y != state.vector.y;
                    break;
                }
                // A change is reported only when the slot was active at both syncs. A slot that
                // has just become active is not marked changed, but its change time moves to this
                // sync.
                next.changed = next.active && state.active && differs;
                // lastPredicted is the session's last predicted display time; otherwise the time
                // of the earlier change is kept.
                next.lastChange = next.changed || (next.active && !state.active) ? session->lastPredicted
                                                                                 : state.lastChange;
                state = next;
            }
        }
    }
    // Not being focused is a success code, with every state inactive.
    return focused ? XR_SUCCESS : XR_SESSION_NOT_FOCUSED;
}

// Looks up an action for a state query: handle, attachment, type and subaction path.
XrResult stateAction(Session& session, const XrActionStateGetInfo* info, XrActionType type, Action*& action,
                     int& slot)
{
    if (!info || info->type != XR_TYPE_ACTION_STATE_GET_INFO) return XR_ERROR_VALIDATION_FAILURE;
    action = runtime().actions.find(info->action);
    if (!action) return XR_ERROR_HANDLE_INVALID;
    if (!attachedTo(session, *action)) return XR_ERROR_ACTIONSET_NOT_ATTACHED;
    if (action->type != type) return XR_ERROR_ACTION_TYPE_MISMATCH;
    // The null path is accepted here and maps to slot 2, the merged state of both hands.
    if (!hasSubaction(*action, info->subactionPath)) return XR_ERROR_PATH_UNSUPPORTED;
    slot = slotOf(*session.instance, info->subactionPath);
    return slot < 0 ? XR_ERROR_PATH_UNSUPPORTED : XR_SUCCESS;
}

// The state of a boolean, float or 2D vector action from the last xrSyncActions.
template <typename State, typename Read>
XrResult readActionState(XrSession handle, const XrActionStateGetInfo* info, State* state,
                         XrStructureType type, XrActionType actionType, Read read)
{
    // Shares the validation for the boolean, float and vector getters. Values come from the last
    // xrSyncActions, not from the device at the time of the call.
    LOCK_RUNTIME;
    GET_LIVE_SESSION(session, handle);
    if (!state || state->type != type) return XR_ERROR_VALIDATION_FAILURE;
    Action* action = nullptr;
    int slot = 0;
    if (XrResult r = stateAction(*session, info, actionType, action, slot); XR_FAILED(r)) return r;
    const ActionState& s = action->states[slot];
    state->currentState = read(s);
    state->changedSinceLastSync = s.changed ? XR_TRUE : XR_FALSE;
    state->lastChangeTime = s.lastChange;
    state->isActive = s.active ? XR_TRUE : XR_FALSE;
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL getActionStateBoolean(XrSession handle, const XrActionStateGetInfo* info,
                                                     XrActionStateBoolean* state)
{
    return readActionState(handle, info, state, XR_TYPE_ACTION_STATE_BOOLEAN, XR_ACTION_TYPE_BOOLEAN_INPUT,
                           [](const ActionState& s) { return s.boolean ? XR_TRUE : XR_FALSE; });
}

XRAPI_ATTR XrResult XRAPI_CALL getActionStateFloat(XrSession handle, const XrActionStateGetInfo* info,
                                                   XrActionStateFloat* state)
{
    return readActionState(handle, info, state, XR_TYPE_ACTION_STATE_FLOAT, XR_ACTION_TYPE_FLOAT_INPUT,
                           [](const ActionState& s) { return s.value; });
}

XRAPI_ATTR XrResult XRAPI_CALL getActionStateVector2f(XrSession handle, const XrActionStateGetInfo* info,
                                                      XrActionStateVector2f* state)
{
    return readActionState(handle, info, state, XR_TYPE_ACTION_STATE_VECTOR2F, XR_ACTION_TYPE_VECTOR2F_INPUT,
                           [](const ActionState& s) { return s.vector; });
}

XRAPI_ATTR XrResult XRAPI_CALL getActionStatePose(XrSession handle, const XrActionStateGetInfo* info,
                                                  XrActionStatePose* state)
{
    LOCK_RUNTIME;
    GET_LIVE_SESSION(session, handle);
    if (!state || state->type != XR_TYPE_ACTION_STATE_POSE) return XR_ERROR_VALIDATION_FAILURE;
    Action* action = nullptr;
    int slot = 0;
    // Pose actions have no synced state; whether the pose is active is worked out now.
    if (XrResult r = stateAction(*session, info, XR_ACTION_TYPE_POSE_INPUT, action, slot); XR_FAILED(r))
        return r;
    int hand = 0;
    std::string component;
    // The pose is active when controllers are present and the action has a binding for the
    // requested hand, or for either hand with the null path. It does not depend on focus or on
    // syncing.
    state->isActive =
        poseActive(*action, info->subactionPath, *session, hand, component) ? XR_TRUE : XR_FALSE;
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL enumerateBoundSources(XrSession handle,
                                                     const XrBoundSourcesForActionEnumerateInfo* info,
                                                     uint32_t capacity, uint32_t* count, XrPath* sources)
{
    LOCK_RUNTIME;
    GET_LIVE_SESSION(session, handle);
    if (!info || info->type != XR_TYPE_BOUND_SOURCES_FOR_ACTION_ENUMERATE_INFO)
        return XR_ERROR_VALIDATION_FAILURE;
    Action* action = runtime().actions.find(info->action);
    if (!action) return XR_ERROR_HANDLE_INVALID;
    if (!attachedTo(*session, *action)) return XR_ERROR_ACTIONSET_NOT_ATTACHED;
    std::vector<XrPath> paths;
    // Rebuilds each binding's full path and interns it, which can add new path ids. The result is
    // empty when nothing is bound.
    for (const Binding& b : action->bindings) {
        const std::string path = std::string(HAND_PATHS[b.hand]) +
                                 (b.component == "haptic" ? "/output/haptic" : "/input/" + b.component);
        paths.push_back(internPath(*session->instance, path));
    }
    return fillArray(capacity, count, sources, paths.size(), [&](XrPath& p, size_t i) {
        p = paths[i];
        return true;
    });
}

// Capitalises each word and turns '/' and '_' into spaces: "trigger/value" becomes "Trigger
// Value".
std::string capitalised(std::string s)
{
    bool start = true;
    for (char& c : s) {
        if (c == '/' || c == '_') {
            c = ' ';
            start = true;
        } else if (start) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            start = false;
        }
    }
    return s;
}

XRAPI_ATTR XrResult XRAPI_CALL getInputSourceLocalizedName(XrSession handle,
                                                           const XrInputSourceLocalizedNameGetInfo* info,
                                                           uint32_t capacity, uint32_t* count, char* buffer)
{
    LOCK_RUNTIME;
    GET_LIVE_SESSION(session, handle);
    if (!info || info->type != XR_TYPE_INPUT_SOURCE_LOCALIZED_NAME_GET_INFO || info->whichComponents == 0)
        return XR_ERROR_VALIDATION_FAILURE;
    if (!session->actionSetsAttached) return XR_ERROR_ACTIONSET_NOT_ATTACHED;
    const std::string* path = pathString(*session->instance, info->sourcePath);
    if (!path) return XR_ERROR_PATH_INVALID;
    int hand = 0;
    std::string component;
    if (!splitBinding(*path, hand, component)) return XR_ERROR_PATH_UNSUPPORTED;
    std::string name;
    // Joins the parts with spaces in a fixed order (user path, profile, component); with all three
    // bits, the left Touch trigger gives "Left Hand Touch Controller Trigger Value".
    auto add = [&](const std::string& part) { name += (name.empty() ? "" : " ") + part; };
    if (info->whichComponents & XR_INPUT_SOURCE_LOCALIZED_NAME_USER_PATH_BIT)
        add(hand == 0 ? "Left Hand" : "Right Hand");
    if (info->whichComponents & XR_INPUT_SOURCE_LOCALIZED_NAME_INTERACTION_PROFILE_BIT) {
        const std::string* profile = pathString(*session->instance, session->profiles[hand]);
        // Any profile other than Touch, a null one included, is named Simple Controller.
        add(profile && *profile == TOUCH_PROFILE ? "Touch Controller" : "Simple Controller");
    }
    if (info->whichComponents & XR_INPUT_SOURCE_LOCALIZED_NAME_COMPONENT_BIT) add(capitalised(component));
    return fillArray(capacity, count, buffer, name.size() + 1, [&](char& c, size_t i) {
        c = i < name.size() ? name[i] : '\0';
        return true;
    });
}

// The checks shared by starting and stopping a vibration. The result is returned without changing
// any device state; not being focused is again a success code.
XrResult hapticAction(Session& session, const XrHapticActionInfo* info)
{
    if (!info || info->type != XR_TYPE_HAPTIC_ACTION_INFO) return XR_ERROR_VALIDATION_FAILURE;
    Action* action = runtime().actions.find(info->action);
    if (!action) return XR_ERROR_HANDLE_INVALID;
    if (!attachedTo(session, *action)) return XR_ERROR_ACTIONSET_NOT_ATTACHED;
    if (action->type != XR_ACTION_TYPE_VIBRATION_OUTPUT) return XR_ERROR_ACTION_TYPE_MISMATCH;
    if (!hasSubaction(*action, info->subactionPath)) return XR_ERROR_PATH_UNSUPPORTED;
    if (!session.running) return XR_ERROR_SESSION_NOT_RUNNING;
    return session.state == XR_SESSION_STATE_FOCUSED ? XR_SUCCESS : XR_SESSION_NOT_FOCUSED;
}

XRAPI_ATTR XrResult XRAPI_CALL applyHapticFeedback(XrSession handle, const XrHapticActionInfo* info,
                                                   const XrHapticBaseHeader* feedback)
{
    LOCK_RUNTIME;
    GET_LIVE_SESSION(session, handle);
    // Only the plain vibration structure is accepted for starting a vibration.
    if (!feedback || feedback->type != XR_TYPE_HAPTIC_VIBRATION) return XR_ERROR_VALIDATION_FAILURE;
    return hapticAction(*session, info);
}

XRAPI_ATTR XrResult XRAPI_CALL stopHapticFeedback(XrSession handle, const XrHapticActionInfo* info)
{
    LOCK_RUNTIME;
    GET_LIVE_SESSION(session, handle);
    return hapticAction(*session, info);
}

// ---- XR_EXT_hand_tracking ---------------------------------------------------------------------

XRAPI_ATTR XrResult XRAPI_CALL createHandTracker(XrSession handle, const XrHandTrackerCreateInfoEXT* info,
                                                 XrHandTrackerEXT* out)
{
    LOCK_RUNTIME;
    GET_LIVE_SESSION(session, handle);
    if (!info || !out || info->type != XR_TYPE_HAND_TRACKER_CREATE_INFO_EXT)
        return XR_ERROR_VALIDATION_FAILURE;
    // Only the left or right hand with the default joint set can be tracked; the tracker keeps the
    // hand as index 0 or 1.
    if (info->hand != XR_HAND_LEFT_EXT && info->hand != XR_HAND_RIGHT_EXT) return XR_ERROR_VALIDATION_FAILURE;
    if (info->handJointSet != XR_HAND_JOINT_SET_DEFAULT_EXT) return XR_ERROR_VALIDATION_FAILURE;
    auto* tracker = new HandTracker;
    tracker->session = session;
    tracker->hand = info->hand == XR_HAND_LEFT_EXT ? 0 : 1;
    *out = runtime().handTrackers.insert<XrHandTrackerEXT>(tracker);
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL destroyHandTracker(XrHandTrackerEXT handle)
{
    LOCK_RUNTIME;
    GET_HAND_TRACKER(tracker, handle);
    runtime().handTrackers.erase(tracker);
    delete tracker;
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL locateHandJoints(XrHandTrackerEXT handle,
                                                const XrHandJointsLocateInfoEXT* info,
                                                XrHandJointLocationsEXT* locations)
{
    LOCK_RUNTIME;
    GET_HAND_TRACKER(tracker, handle);
    // The caller must supply exactly XR_HAND_JOINT_COUNT_EXT joint slots.
    if (!info || info->type != XR_TYPE_HAND_JOINTS_LOCATE_INFO_EXT || !locations ||
        locations->type != XR_TYPE_HAND_JOINT_LOCATIONS_EXT || !locations->jointLocations ||
        locations->jointCount != XR_HAND_JOINT_COUNT_EXT)
        return XR_ERROR_VALIDATION_FAILURE;
    if (tracker->session->lost) return XR_ERROR_SESSION_LOST;
    if (info->time <= 0) return XR_ERROR_TIME_INVALID;
    Space* base = runtime().spaces.find(info->baseSpace);
    if (!base) return XR_ERROR_HANDLE_INVALID;
    auto* velocities = static_cast<XrHandJointVelocitiesEXT*>(nullptr);
    // A velocities structure is found by walking the next chain; if one is found, it must also
    // have the full joint count.
    for (auto* h = static_cast<const XrBaseInStructure*>(locations->next); h; h = h->next)
        if (h->type == XR_TYPE_HAND_JOINT_VELOCITIES_EXT)
            velocities = reinterpret_cast<XrHandJointVelocitiesEXT*>(const_cast<XrBaseInStructure*>(h));
    if (velocities && (velocities->jointCount != XR_HAND_JOINT_COUNT_EXT || !velocities->jointVelocities))
        return XR_ERROR_VALIDATION_FAILURE;
    const SimDevice& device = runtime().device;
    XrPosef basePose;
    // A hand counts as tracked only when the device tracks it and the base space can be located;
    // otherwise every joint is reported with no flags, an identity pose and zero radius.
    const bool tracked = device.handTracked(tracker->hand) && spaceWorldPose(*base, basePose);
    locations->isActive = tracked ? XR_TRUE : XR_FALSE;
    XrPosef poses[XR_HAND_JOINT_COUNT_EXT];
    float radii[XR_HAND_JOINT_COUNT_EXT];
    // Joint poses come in the hand's local frame, built from the device's hand shape.
    if (tracked) handJointsLocal(device.hands[tracker->hand].shape, tracker->hand, poses, radii);
    // Moves the local joints through the world grip pose and then into the base space: base from
    // world (the inverse of the base pose) times world from hand (the grip).
    const XrPosef toBase = tracked ? inverse(basePose) * device.hands[tracker->hand].grip : identityPose();
    for (uint32_t j = 0; j < XR_HAND_JOINT_COUNT_EXT; ++j) {
        XrHandJointLocationEXT& l = locations->jointLocations[j];
        if (!tracked) {
            l.locationFlags = 0;
            l.pose = identityPose();
            l.radius = 0;
            continue;
        }
        l.pose = toBase * poses[j];
        l.radius = radii[j];
        l.locationFlags = XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_POSITION_VALID_BIT |
                          XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT | XR_SPACE_LOCATION_POSITION_TRACKED_BIT;
    }
    // When tracked, the velocities are flagged valid but are always zero.
    if (velocities)
        for (uint32_t j = 0; j < XR_HAND_JOINT_COUNT_EXT; ++j) {
            XrHandJointVelocityEXT& v = velocities->jointVelocities[j];
            v.velocityFlags =
                tracked ? XR_SPACE_VELOCITY_LINEAR_VALID_BIT | XR_SPACE_VELOCITY_ANGULAR_VALID_BIT : 0;
            v.linearVelocity = {0, 0, 0};
            v.angularVelocity = {0, 0, 0};
        }
    return XR_SUCCESS;
}

} // namespace

// ---- Shared -----------------------------------------------------------------------------------

XrPath internPath(Instance& instance, const std::string& path)
{
    // Ids start at 1 and equal the index plus one in pathStrings, so 0 stays XR_NULL_PATH; ids are
    // never reused or removed.
    auto it = instance.pathIds.find(path);
    if (it != instance.pathIds.end()) return it->second;
    instance.pathStrings.push_back(path);
    const XrPath id = instance.pathStrings.size();
    instance.pathIds.emplace(path, id);
    return id;
}

// The pointer points into pathStrings, so it is valid only until the next internPath on the same
// instance grows the vector.
const std::string* pathString(const Instance& instance, XrPath path)
{
    if (path == XR_NULL_PATH || path > instance.pathStrings.size()) return nullptr;
    return &instance.pathStrings[path - 1];
}

// Both hands always share one profile: Touch if the application suggested bindings for it, else
// simple, else none. It is none whenever the device has no controllers. Bindings are rebuilt and a
// change event queued only when the profiles actually change, and nothing happens before
// attachment.
void chooseInteractionProfiles(Session& session)
{
    if (!session.actionSetsAttached) return;
    Instance& instance = *session.instance;
    XrPath chosen = XR_NULL_PATH;
    if (runtime().device.controllers) {
        const XrPath touch = internPath(instance, TOUCH_PROFILE);
        const XrPath simple = internPath(instance, SIMPLE_PROFILE);
        if (instance.suggestions.count(touch))
            chosen = touch;
        else if (instance.suggestions.count(simple))
            chosen = simple;
    }
    // Returning here keeps a sync with an unchanged device from queuing an event every frame.
    if (session.profiles[0] == chosen && session.profiles[1] == chosen) return;
    session.profiles[0] = chosen;
    session.profiles[1] = chosen;
    recomputeBindings(session);
    XrEventDataInteractionProfileChanged event{XR_TYPE_EVENT_DATA_INTERACTION_PROFILE_CHANGED};
    event.session = toHandle<XrSession>(session.handle);
    pushEvent(instance, &event, sizeof event);
}

XrPosef devicePose(int hand, const std::string& component)
{
    const SimDevice& device = runtime().device;
    // The aim component takes the device's aim pose; grip and any other component take the hand's
    // grip.
    return component == "aim/pose" ? device.aimPose(hand) : device.hands[hand].grip;
}

bool poseActive(const Action& action, XrPath subactionPath, Session& session, int& hand,
                std::string& component)
{
    // Returns the first binding that matches the requested hand, writing its hand and component
    // for the caller; the combined slot accepts either hand. A path that maps to no slot matches
    // nothing.
    if (!runtime().device.controllers || !attachedTo(session, action)) return false;
    const int slot = slotOf(*session.instance, subactionPath);
    for (const Binding& b : action.bindings) {
        if (slot < 2 && b.hand != slot) continue;
        hand = b.hand;
        component = b.component;
        return true;
    }
    return false;
}

void destroyActionSet(ActionSet* set)
{
    // Each action is destroyed first, so its spaces and suggestions are cleared before the set
    // goes away.
    while (!set->actions.empty())
        destroyAction(set->actions.back());
    auto& list = set->instance->actionSets;
    list.erase(std::remove(list.begin(), list.end(), set), list.end());
    // The set is also removed from every session that attached it, so syncing never reaches freed
    // memory.
    runtime().sessions.forEach([&](Session* s) {
        auto& attached = s->attachedSets;
        attached.erase(std::remove(attached.begin(), attached.end(), set), attached.end());
    });
    runtime().actionSets.erase(set);
    delete set;
}

// Adds each action, path and hand-tracking entry point under its OpenXR name. The three
// hand-tracking entries are tagged ExtHandTracking and the rest ExtNone.
void addActionFunctions(std::vector<ProcEntry>& table)
{
#define XRSIM_FN(name, fn, ext) table.push_back({name, reinterpret_cast<PFN_xrVoidFunction>(fn), ext})
    XRSIM_FN("xrStringToPath", stringToPath, ExtNone);
    XRSIM_FN("xrPathToString", pathToString, ExtNone);
    XRSIM_FN("xrCreateActionSet", createActionSet, ExtNone);
    XRSIM_FN("xrDestroyActionSet", destroyActionSetEntry, ExtNone);
    XRSIM_FN("xrCreateAction", createAction, ExtNone);
    XRSIM_FN("xrDestroyAction", destroyActionEntry, ExtNone);
    XRSIM_FN("xrSuggestInteractionProfileBindings", suggestBindings, ExtNone);
    XRSIM_FN("xrAttachSessionActionSets", attachActionSets, ExtNone);
    XRSIM_FN("xrGetCurrentInteractionProfile", getCurrentInteractionProfile, ExtNone);
    XRSIM_FN("xrSyncActions", syncActions, ExtNone);
    XRSIM_FN("xrGetActionStateBoolean", getActionStateBoolean, ExtNone);
    XRSIM_FN("xrGetActionStateFloat", getActionStateFloat, ExtNone);
    XRSIM_FN("xrGetActionStateVector2f", getActionStateVector2f, ExtNone);
    XRSIM_FN("xrGetActionStatePose", getActionStatePose, ExtNone);
    XRSIM_FN("xrEnumerateBoundSourcesForAction", enumerateBoundSources, ExtNone);
    XRSIM_FN("xrGetInputSourceLocalizedName", getInputSourceLocalizedName, ExtNone);
    XRSIM_FN("xrApplyHapticFeedback", applyHapticFeedback, ExtNone);
    XRSIM_FN("xrStopHapticFeedback", stopHapticFeedback, ExtNone);
    XRSIM_FN("xrCreateHandTrackerEXT", createHandTracker, ExtHandTracking);
    XRSIM_FN("xrDestroyHandTrackerEXT", destroyHandTracker, ExtHandTracking);
    XRSIM_FN("xrLocateHandJointsEXT", locateHandJoints, ExtHandTracking);
#undef XRSIM_FN
}

} // namespace xrsim
