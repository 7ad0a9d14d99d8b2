#pragma once
// The handshake between the OpenXR loader and a runtime library, as the loader documentation
// defines it ("Loader/Runtime interface negotiation"). The Debian headers do not ship these
// declarations, so they are written out here. The loader fills XrNegotiateLoaderInfo with the
// range of interface and API versions it speaks; the runtime answers in XrNegotiateRuntimeRequest
// with the interface version it picked, its API version and its xrGetInstanceProcAddr.

#include <openxr/openxr.h>

#include <cstddef>
#include <cstdint>

extern "C" {

enum XrLoaderInterfaceStructs {
    XR_LOADER_INTERFACE_STRUCT_UNINTIALIZED = 0,
    XR_LOADER_INTERFACE_STRUCT_LOADER_INFO = 1,
    XR_LOADER_INTERFACE_STRUCT_API_LAYER_REQUEST = 2,
    XR_LOADER_INTERFACE_STRUCT_RUNTIME_REQUEST = 3,
    XR_LOADER_INTERFACE_STRUCT_API_LAYER_CREATE_INFO = 4,
    XR_LOADER_INTERFACE_STRUCT_API_LAYER_NEXT_INFO = 5,
    XR_LOADER_INTERFACE_STRUCTS_MAX_ENUM = 0x7FFFFFFF
};

#define XR_LOADER_INFO_STRUCT_VERSION 1
#define XR_RUNTIME_INFO_STRUCT_VERSION 1
#define XR_CURRENT_LOADER_RUNTIME_VERSION 1

struct XrNegotiateLoaderInfo
{
    XrLoaderInterfaceStructs structType; // XR_LOADER_INTERFACE_STRUCT_LOADER_INFO
    uint32_t structVersion;              // XR_LOADER_INFO_STRUCT_VERSION
    size_t structSize;                   // sizeof(XrNegotiateLoaderInfo)
    uint32_t minInterfaceVersion;
    uint32_t maxInterfaceVersion;
    XrVersion minApiVersion;
    XrVersion maxApiVersion;
};

struct XrNegotiateRuntimeRequest
{
    XrLoaderInterfaceStructs structType;           // XR_LOADER_INTERFACE_STRUCT_RUNTIME_REQUEST
    uint32_t structVersion;                        // XR_RUNTIME_INFO_STRUCT_VERSION
    size_t structSize;                             // sizeof(XrNegotiateRuntimeRequest)
    uint32_t runtimeInterfaceVersion;              // filled by the runtime
    XrVersion runtimeApiVersion;                   // filled by the runtime
    PFN_xrGetInstanceProcAddr getInstanceProcAddr; // filled by the runtime
};

} // extern "C"
