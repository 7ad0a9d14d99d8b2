#include "layers/Atmosphere.h"

#include "geo/MorphDriver.h"

#include <QVector3D>
#include <cmath>
#include <string>

namespace layers {

namespace {

const QVector3D ATMOSPHERE_COLOR(0x5f / 255.0f, 0xb4 / 255.0f, 0xff / 255.0f);

const char* const VERTEX = R"(
out vec3 vNormal;

void main()
{
    vNormal = normalize(normalMatrix * normal);
    gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
}
)";

// n.z is the view-space normal's component towards the viewer; on the far inside faces it is
// negative, and around the globe's limb it is near 0, where the rim is brightest.
const char* const RIM_FRAGMENT = R"(
uniform vec3 atmosphereColor;
uniform float opacity;
in vec3 vNormal;

void main()
{
    float i = pow(clamp(0.85 + normalize(vNormal).z, 0.0, 1.0), 3.0);
    fragColor = vec4(atmosphereColor, i * opacity);
}
)";

// Rises from nothing at the shell's own silhouette (c = 0) to a peak where the globe's limb falls
// on the shell, then fades out inside it.
std::string haloFragment()
{
    const double limb = std::sqrt(1.0 - 1.0 / (HALO_SCALE * HALO_SCALE));
    return "const float LIMB = " + std::to_string(limb) + R"(;
uniform vec3 atmosphereColor;
uniform float opacity;
in vec3 vNormal;

void main()
{
    float c = -normalize(vNormal).z;
    float i = c < LIMB ? pow(clamp(c / LIMB, 0.0, 1.0), 2.2)
                       : pow(clamp(1.0 - (c - LIMB) / 0.18, 0.0, 1.0), 2.0);
    fragColor = vec4(atmosphereColor, i * opacity * 0.55);
}
)";
}

gfx::MaterialPtr makeShell(const char* name, std::string fragment)
{
    auto material = gfx::makeShaderMaterial(
        VERTEX, std::move(fragment),
        {{"atmosphereColor", ATMOSPHERE_COLOR}, {"opacity", float(geo::ATMOSPHERE_OPACITY)}});
    material->name = name;
    material->side = gfx::Material::Back;
    material->blending = gfx::Material::Additive;
    material->transparent = true;
    material->depthWrite = false;
    material->fog = false;
    return material;
}

} // namespace

gfx::MaterialPtr makeAtmosphereRimMaterial()
{
    return makeShell("atmosphere", RIM_FRAGMENT);
}

gfx::MaterialPtr makeHaloMaterial()
{
    return makeShell("halo", haloFragment());
}

} // namespace layers
