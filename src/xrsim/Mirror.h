#pragma once
// What the headset "displays": the mirror window (both eyes side by side, driven by keyboard and
// mouse) and the screenshot of both eyes. Both read the submitted swapchain images back in the
// application's current OpenGL context at xrEndFrame.

#include <openxr/openxr.h>

namespace xrsim {

struct Session;

// Called at the end of every frame with the projection layer shown (or null).
void presentFrame(Session& session, const XrCompositionLayerProjection* layer);
// The mirror window's X id, 0 while there is none.
unsigned long mirrorWindow();
// Closes the mirror window, if open.
void closeMirror();

} // namespace xrsim
