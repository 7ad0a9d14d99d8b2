#pragma once
// Mesa unloads its OpenGL driver when the display connection closes, which is before the leak
// check at exit: the driver's process-lifetime allocations then show as leaks of an unknown
// module, which no suppression can name. Kept loaded, they match tests/sanitizers/lsan.supp.
// Call keepOpenGlDriversLoaded() while the display is still open; it does nothing outside
// AddressSanitizer builds.

#if defined(__SANITIZE_ADDRESS__) && defined(__linux__)
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

inline void keepOpenGlDriversLoaded()
{
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.ends_with("_dri.so")) static_cast<std::vector<std::string>*>(found)->push_back(name);
            return 0;
        },
        &drivers);
    for (const std::string& driver : drivers)
        dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
#else
inline void keepOpenGlDriversLoaded() {}
#endif
