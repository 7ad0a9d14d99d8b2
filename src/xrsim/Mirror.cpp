#include "Mirror.h"

namespace xrsim {

void presentFrame(Session&, const XrCompositionLayerProjection*) {}

void closeMirror() {}

} // namespace xrsim
