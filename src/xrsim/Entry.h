#pragma once
// Helpers shared by the entry points: the runtime lock, handle look-up, the two-call idiom for
// arrays, and the table of functions that xrGetInstanceProcAddr hands out.

#include "Runtime.h"

#include <openxr/openxr.h>

#include <cstddef>
#include <vector>

namespace xrsim {

#define LOCK_RUNTIME std::lock_guard<std::recursive_mutex> runtimeLock(::xrsim::runtime().mutex)

#define XRSIM_GET_HANDLE(var, table, handle)                                                                 \
    auto* var = ::xrsim::runtime().table.find(handle);                                                       \
    if (!var) return XR_ERROR_HANDLE_INVALID;

#define GET_INSTANCE(var, handle) XRSIM_GET_HANDLE(var, instances, handle)
#define GET_SESSION(var, handle) XRSIM_GET_HANDLE(var, sessions, handle)
#define GET_SPACE(var, handle) XRSIM_GET_HANDLE(var, spaces, handle)
#define GET_SWAPCHAIN(var, handle) XRSIM_GET_HANDLE(var, swapchains, handle)
#define GET_ACTION_SET(var, handle) XRSIM_GET_HANDLE(var, actionSets, handle)
#define GET_ACTION(var, handle) XRSIM_GET_HANDLE(var, actions, handle)
#define GET_HAND_TRACKER(var, handle) XRSIM_GET_HANDLE(var, handTrackers, handle)
// A session that has not been lost: after LOSS_PENDING its calls fail with XR_ERROR_SESSION_LOST.
#define GET_LIVE_SESSION(var, handle)                                                                        \
    GET_SESSION(var, handle)                                                                                 \
    if (var->lost) return XR_ERROR_SESSION_LOST;

// The two-call idiom: with capacity 0 only the count is returned; a smaller capacity is an error.
// `fill(element, index)` returns false when the element's type field is wrong.
template <typename T, typename Fill>
XrResult fillArray(uint32_t capacity, uint32_t* count, T* out, size_t size, Fill fill)
{
    if (!count) return XR_ERROR_VALIDATION_FAILURE;
    *count = static_cast<uint32_t>(size);
    if (capacity == 0) return XR_SUCCESS;
    if (capacity < size) return XR_ERROR_SIZE_INSUFFICIENT;
    if (!out) return XR_ERROR_VALIDATION_FAILURE;
    for (size_t i = 0; i < size; ++i)
        if (!fill(out[i], i)) return XR_ERROR_VALIDATION_FAILURE;
    return XR_SUCCESS;
}

enum ExtensionId { ExtNone, ExtOpenGL, ExtHandTracking, ExtRefreshRate };

struct ProcEntry
{
    const char* name;
    PFN_xrVoidFunction function;
    ExtensionId extension;
};

void addCoreFunctions(std::vector<ProcEntry>& table);
void addActionFunctions(std::vector<ProcEntry>& table);

} // namespace xrsim
