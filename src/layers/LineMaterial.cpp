/*
 * Builds the shader material for lines that dim on the globe's far side. Every such material is
 * kept in a FacingShadedMaterials list, so backDarken and flatMorph can be pushed to all of them
 * together. The vertex shader computes a facing value from the blended normal and the camera
 * direction. The fragment shader blends from a far colour to the front colour by that value.
 */
#include "layers/LineMaterial.h"

#include <QVector3D>

namespace layers {

namespace {

// vFacing is positive where the line faces the camera. The pixel offset is scaled by 2 / viewport,
// because clip space spans 2 units, and then by clip.w, so the shift stays constant in pixels
// after the perspective divide. For example, 1 px on an 800-wide viewport is 0.0025.
const char* const VERTEX = R"(
uniform float flatMorph;
uniform vec2 pixelOffset;
out float vFacing;

void main()
{
    // A flat-map vertex can sit at the globe centre: it has no radial direction.
    float len = length(position);
    vec3 radial = len > 0.0001 ? position / len : vec3(0.0, 0.0, 1.0);
    // Radial on the globe, the map face's normal on the flat map.
    vec3 blended = mix(radial, vec3(0.0, 0.0, 1.0), flatMorph);
    vec3 localNormal = length(blended) > 1e-6 ? normalize(blended) : vec3(0.0, 0.0, 1.0);
    vec3 worldNormal = normalize(mat3(modelMatrix) * localNormal);
    vec4 worldPosition = modelMatrix * vec4(position, 1.0);
    vFacing = dot(worldNormal, normalize(cameraPosition - worldPosition.xyz));
    vec4 clip = projectionMatrix * viewMatrix * worldPosition;
    clip.xy += pixelOffset * 2.0 / max(viewportSize, vec2(1.0)) * clip.w;
    gl_Position = clip;
}
)";

// The smoothstep over ±0.12 softens the change at the rim: vFacing 0 gives t = 0.5, an even mix.
// backDarken 0 makes the far colour backColor, and 1 makes it frontColor, so there is no
// darkening.
const char* const FRAGMENT = R"(
uniform vec3 frontColor;
uniform vec3 backColor;
uniform float backDarken;
uniform float opacity;
in float vFacing;

void main()
{
    float t = smoothstep(-0.12, 0.12, vFacing);
    vec3 farColor = mix(backColor, frontColor, backDarken);
    fragColor = vec4(mix(farColor, frontColor, t), opacity);
}
)";

using gfx::rgb;

} // namespace

gfx::MaterialPtr makeFacingShadedLineMaterial(FacingShadedMaterials& materials, QColor frontColor,
                                              QColor backColor, double opacity, QVector2D pixelOffset)
{
    // The uniforms start from the list's current backDarken and flatMorph, so a material made
    // after a change matches the existing ones.
    auto material = gfx::makeShaderMaterial(VERTEX, FRAGMENT,
                                            {{"frontColor", rgb(frontColor)},
                                             {"backColor", rgb(backColor)},
                                             {"backDarken", float(materials.backDarken)},
                                             {"opacity", float(opacity)},
                                             {"flatMorph", float(materials.flatMorph)},
                                             {"pixelOffset", pixelOffset}});
    material->name = "facingShadedLine";
    material->transparent = true;
    material->depthTest = true;
    material->depthWrite = false;
    material->fog = false;
    // Registering the material is what lets setBackDarken and setLineFlatMorph reach it later.
    materials.facingShadedMaterials.push_back(material);
    return material;
}

void setBackDarken(FacingShadedMaterials& materials, double backDarken)
{
    materials.backDarken = backDarken;
    for (const auto& material : materials.facingShadedMaterials)
        material->uniforms["backDarken"] = float(backDarken);
}

void setLineFlatMorph(FacingShadedMaterials& materials, double easedMorph)
{
    materials.flatMorph = easedMorph;
    for (const auto& material : materials.facingShadedMaterials)
        material->uniforms["flatMorph"] = float(easedMorph);
}

gfx::MaterialPtr makeCoastlineMaterial(FacingShadedMaterials& materials, QVector2D pixelOffset)
{
    // The coastline, graticule and plate-boundary makers differ only in colours, opacity and pixel
    // offset.
    return makeFacingShadedLineMaterial(materials, QColor(0xdc, 0xdc, 0xdc), QColor(0x2a, 0x2a, 0x2a), 0.85,
                                        pixelOffset);
}

gfx::MaterialPtr makeGraticuleMaterial(FacingShadedMaterials& materials)
{
    return makeFacingShadedLineMaterial(materials, QColor(0x9a, 0xa0, 0xa6), QColor(0x1a, 0x1d, 0x21), 0.22);
}

gfx::MaterialPtr makePlateBoundaryMaterial(FacingShadedMaterials& materials)
{
    return makeFacingShadedLineMaterial(materials, QColor(0xff, 0x8a, 0x4a), QColor(0x4a, 0x27, 0x12), 0.5);
}

} // namespace layers
