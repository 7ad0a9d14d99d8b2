#pragma once
// Loads the OpenGL driver on a worker thread while the UI thread builds the interface.
//
// The first OpenGL context of a process pays for loading the driver. With Mesa's software
// rasteriser that is loading and relocating LLVM and setting up its code generator: about 100 ms
// that would otherwise fall on the UI thread between the interface and the first frame. The warm-up
// makes one context of the default format on a worker thread and deletes it; the driver stays
// loaded for the display connection, so the window's own context finds it ready. Nothing it makes
// is used afterwards, and if it fails the window's context reports the error as it always does.
// While the driver loads, the worker holds the dynamic loader's lock: a thread started or a plugin
// loaded on the UI thread meanwhile waits for it, so the gain is the UI thread's work without those.
//
// It runs only where the platform says contexts may live on other threads. On X11 Qt answers that
// by making a throwaway context on the UI thread, which loads the driver there, unless
// QT_OPENGL_NO_SANITY_CHECK is set (main sets it: the render loop is fixed, so the answer decides
// nothing else).
#include <thread>

namespace gfx {

class DriverWarmUp
{
  public:
    // Call on the UI thread once the application object exists.
    DriverWarmUp();
    // Waits for the worker; the application object must outlive the warm-up.
    ~DriverWarmUp() = default;
    DriverWarmUp(const DriverWarmUp&) = delete;
    DriverWarmUp& operator=(const DriverWarmUp&) = delete;

    bool started() const { return m_worker.joinable(); }

  private:
    std::jthread m_worker;
};

} // namespace gfx
