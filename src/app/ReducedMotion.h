#pragma once

namespace app {

// The desktop's "reduce animations" preference where it can be read; false otherwise.
bool systemPrefersReducedMotion();

} // namespace app
