// Entry point for tests that need a Qt application object (event loop, windows, OpenGL).
#include "gfx/SurfaceFormat.h"

#include <QApplication>
#include <QQuickWindow>
#include <QSettings>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__) && defined(__linux__)
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

namespace {

// Mesa unloads its OpenGL driver when the display connection closes, which is before the leak
// check at exit: the driver's process-lifetime allocations then show as leaks of an unknown
// module, which no suppression can name. Kept loaded, they match tests/sanitizers/lsan.supp.
void keepOpenGlDriversLoaded()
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

} // namespace
#else
namespace {
void keepOpenGlDriversLoaded() {}
} // namespace
#endif

int main(int argc, char** argv)
{
    QSurfaceFormat::setDefaultFormat(gfx::openGL33CoreFormat());
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    qputenv("QSG_RENDER_LOOP", "basic");

    // Every test process keeps its settings in a folder of its own, in which the onboarding tour
    // was already seen: a window test that is not about the tour finds the window uncovered.
    // Tour tests remove the mark before they start the application.
    QTemporaryDir config;
    if (config.isValid()) qputenv("XDG_CONFIG_HOME", config.path().toUtf8());

    QApplication app(argc, argv);
    // A named organisation: without one the settings file lands in a folder Qt cannot write to.
    QCoreApplication::setOrganizationName(QStringLiteral("vellora-tests"));
    QSettings(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
              QCoreApplication::applicationName())
        .setValue(QStringLiteral("vellora_onboarding_seen_v1"), QStringLiteral("1"));
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    keepOpenGlDriversLoaded();
    return result;
}
