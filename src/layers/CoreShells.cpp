/*
 * Builds translucent sphere meshes for the outer and inner core, each with its own basic material,
 * and later sets their radius, opacity and visibility from geo::CoreVisuals.
 */
#include "layers/CoreShells.h"

namespace layers {

namespace {

gfx::NodePtr makeCoreShell(const gfx::GeometryPtr& unitSphere, unsigned color, float opacity,
                           const char* name)
{
    auto material = gfx::makeMaterial(gfx::Material::Basic, gfx::rgb(color));
    material->name = name;
    material->transparent = true;
    material->opacity = opacity;
    auto mesh = gfx::makeMesh(unitSphere, material);
    mesh->name = name;
    return mesh;
}

} // namespace

CoreShells makeCoreShells()
{
    // One 32 × 32 unit sphere is shared by both meshes, so a core's radius comes only from its
    // scale.
    const gfx::GeometryPtr unitSphere = gfx::makeSphereGeometry(1.0f, 32, 32);
    return {makeCoreShell(unitSphere, 0xff5a3c, 0.12f, "core"),
            makeCoreShell(unitSphere, 0xffb27a, 0.22f, "innerCore")};
}

void applyCoreVisuals(const CoreShells& shells, const geo::CoreVisuals& visuals)
{
    // A uniform scale of the unit sphere, so outerRadius is the drawn radius.
    shells.coreMesh->scale = QVector3D(1, 1, 1) * float(visuals.outerRadius);
    shells.coreMesh->material->opacity = float(visuals.outerOpacity);
    shells.coreMesh->visible = visuals.outerVisible;
    shells.innerCoreMesh->scale = QVector3D(1, 1, 1) * float(visuals.innerRadius);
    shells.innerCoreMesh->material->opacity = float(visuals.innerOpacity);
    shells.innerCoreMesh->visible = visuals.innerVisible;
}

} // namespace layers
