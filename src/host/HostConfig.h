/*
 * Compile-time naming, identifiers and window sizes for the desktop host; the version string comes
 * from a macro the build defines, and the initial size exceeds the minimum.
 */
#pragma once
// Fixed facts about the desktop host.

#include <QSize>

namespace host {

inline constexpr const char* PRODUCT_NAME = "Vellora";
inline constexpr const char* VERSION = VELLORA_VERSION;
inline constexpr const char* ORGANIZATION_DOMAIN = "vellora.app";
inline constexpr const char* BUNDLE_IDENTIFIER = "app.vellora.desktop";
inline constexpr const char* WINDOW_TITLE = "3D Vellora";
inline constexpr QSize INITIAL_WINDOW_SIZE{1440, 900};
inline constexpr QSize MINIMUM_WINDOW_SIZE{900, 600};

} // namespace host
