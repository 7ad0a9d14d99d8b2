/*
 * Builds the start-up scene graph once and returns it by value. It sets the background and fog,
 * then the star shell, then a camera sized to the window's aspect and aimed at the origin, then
 * three lights. After that it creates the globe group, the core shells, and empty quake and pulse
 * groups, and adds each to the scene root.
 */
#include "app/SceneSetup.h"

#include "layers/StarSky.h"

namespace app {

namespace {

// One colour for both the clear and the fog, so distant geometry fades into the background rather
// than into a visible band.
const QColor BACKGROUND(0x05, 0x07, 0x0d);
constexpr float FOG_DENSITY = 0.018f;

} // namespace

SceneObjects initScene(QSize windowSize)
{
    SceneObjects o;
    o.scene.background = BACKGROUND;
    o.scene.fog = {true, BACKGROUND, FOG_DENSITY};

    o.stars = layers::makeStarShell();
    o.scene.root->add(o.stars);

    // A window of zero height gives aspect 1 rather than a division by zero.
    const float aspect =
        windowSize.height() > 0 ? float(windowSize.width()) / float(windowSize.height()) : 1.0f;
    o.camera = gfx::PerspectiveCamera(float(CAMERA_FOV_DEG), aspect, float(CAMERA_NEAR), float(CAMERA_FAR));
    o.camera.position = CAMERA_START;
    o.camera.lookAt({0, 0, 0});

    o.scene.lights = {gfx::ambientLight(QColor(0x44, 0x55, 0x77), 1.1f),
                      gfx::directionalLight(Qt::white, 1.4f, {10, 8, 6}),
                      gfx::pointLight(QColor(0x4f, 0xd1, 0xff), 0.6f, {-12, -4, -10}, 60.0f)};

    // The globe, quake and pulse groups are left empty here.
    o.globe = gfx::makeGroup("globe");
    o.scene.root->add(o.globe);

    o.core = layers::makeCoreShells();
    o.scene.root->add(o.core.coreMesh);
    o.scene.root->add(o.core.innerCoreMesh);

    o.quakeGroup = gfx::makeGroup("quakeGroup");
    o.pulseGroup = gfx::makeGroup("pulseGroup");
    o.scene.root->add(o.quakeGroup);
    o.scene.root->add(o.pulseGroup);
    return o;
}

} // namespace app
