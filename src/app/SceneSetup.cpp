#include "app/SceneSetup.h"

#include "app/StarField.h"

namespace app {

namespace {

const QColor BACKGROUND(0x05, 0x07, 0x0d);
constexpr float FOG_DENSITY = 0.018f;

QVector3D rgb(unsigned hex)
{
    return QVector3D(float((hex >> 16) & 0xff) / 255.0f, float((hex >> 8) & 0xff) / 255.0f,
                     float(hex & 0xff) / 255.0f);
}

gfx::NodePtr makeStarShell()
{
    const StarField field = makeStarField();
    auto geometry = std::make_shared<gfx::Geometry>();
    geometry->setAttribute("position", field.positions, 3);
    geometry->setAttribute("color", field.colors, 3);
    auto material = gfx::makeMaterial(gfx::Material::Points);
    material->name = "stars";
    material->vertexColors = true;
    material->pointSize = 1.6f;
    material->sizeAttenuation = false;
    material->transparent = true;
    material->opacity = float(STAR_OPACITY);
    material->depthWrite = false;
    material->fog = false;
    auto stars = gfx::makePoints(geometry, material);
    stars->name = "stars";
    stars->renderOrder = -1;
    stars->frustumCulled = false;
    return stars;
}

gfx::NodePtr makeCoreShell(const gfx::GeometryPtr& unitSphere, unsigned color, float opacity, const char* name)
{
    auto material = gfx::makeMaterial(gfx::Material::Basic, rgb(color));
    material->name = name;
    material->transparent = true;
    material->opacity = opacity;
    auto mesh = gfx::makeMesh(unitSphere, material);
    mesh->name = name;
    return mesh;
}

} // namespace

SceneObjects initScene(QSize windowSize)
{
    SceneObjects o;
    o.scene.background = BACKGROUND;
    o.scene.fog = {true, BACKGROUND, FOG_DENSITY};

    o.stars = makeStarShell();
    o.scene.root->add(o.stars);

    const float aspect = windowSize.height() > 0 ? float(windowSize.width()) / float(windowSize.height()) : 1.0f;
    o.camera = gfx::PerspectiveCamera(float(CAMERA_FOV_DEG), aspect, float(CAMERA_NEAR), float(CAMERA_FAR));
    o.camera.position = CAMERA_START;
    o.camera.lookAt({0, 0, 0});

    o.scene.lights = {gfx::ambientLight(QColor(0x44, 0x55, 0x77), 1.1f),
                      gfx::directionalLight(Qt::white, 1.4f, {10, 8, 6}),
                      gfx::pointLight(QColor(0x4f, 0xd1, 0xff), 0.6f, {-12, -4, -10}, 60.0f)};

    o.globe = gfx::makeGroup("globe");
    o.scene.root->add(o.globe);

    const gfx::GeometryPtr unitSphere = gfx::makeSphereGeometry(1.0f, 32, 32);
    o.coreMesh = makeCoreShell(unitSphere, 0xff5a3c, 0.12f, "core");
    o.innerCoreMesh = makeCoreShell(unitSphere, 0xffb27a, 0.22f, "innerCore");
    o.scene.root->add(o.coreMesh);
    o.scene.root->add(o.innerCoreMesh);

    o.quakeGroup = gfx::makeGroup("quakeGroup");
    o.pulseGroup = gfx::makeGroup("pulseGroup");
    o.scene.root->add(o.quakeGroup);
    o.scene.root->add(o.pulseGroup);
    return o;
}

void applyCoreVisuals(SceneObjects& objects, const geo::CoreVisuals& visuals)
{
    objects.coreMesh->scale = QVector3D(1, 1, 1) * float(visuals.outerRadius);
    objects.coreMesh->material->opacity = float(visuals.outerOpacity);
    objects.coreMesh->visible = visuals.outerVisible;
    objects.innerCoreMesh->scale = QVector3D(1, 1, 1) * float(visuals.innerRadius);
    objects.innerCoreMesh->material->opacity = float(visuals.innerOpacity);
    objects.innerCoreMesh->visible = visuals.innerVisible;
}

void applyStarShell(SceneObjects& objects, double morph, double easedMorph, bool inXr)
{
    objects.stars->visible = !inXr && morph < STAR_HIDE_MORPH;
    objects.stars->material->opacity = float(STAR_OPACITY * (1.0 - easedMorph));
}

} // namespace app
